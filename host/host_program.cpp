#include "host_program.h"

#include "app_entry.h"
#include "host_platform.h"
#include "plugins/desktop_url_launcher.h"
#include "plugins/keychain_secure_storage.h"
#include "plugins/qt_clipboard.h"
#include "plugins/qt_connectivity.h"
#include "plugins/quick_media_picker.h"
#include "plugins/qt_screen_info.h"
#include "plugins/quick_window_manager.h"

#include "core/platform/plugin_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace HostProgram {

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "Marlowfen: %s\n", qPrintable(message));
    return 1;
}

} // namespace

QString appLibraryPath(const QString& programDir)
{
#if defined(Q_OS_WIN)
    return QDir(programDir).filePath(QStringLiteral("data/app.so"));
#else
    return QDir(programDir).filePath(QStringLiteral("data/libapp.so"));
#endif
}

QList<QByteArray> collectArguments(const QStringList& arguments)
{
    QList<QByteArray> result;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        result.append(arguments.at(i).toUtf8());
    return result;
}

void registerNativePlugins(QQmlEngine* engine, QQuickWindow* window)
{
    // Fixed order: connectivity, file selection, secure storage, gallery, media libraries, video output,
    // audio recording, screen information, URL launching, window management.
    PluginRegistry::set<Connectivity>(std::make_shared<QtConnectivity>());
    PluginRegistry::set<MediaPicker>(std::make_shared<QuickMediaPicker>(engine, window));
    PluginRegistry::set<SecureStorage>(std::make_shared<KeychainSecureStorage>(QStringLiteral("Marlowfen")));
    PluginRegistry::set<ScreenInfo>(std::make_shared<QtScreenInfo>(window));
    PluginRegistry::set<UrlLauncher>(std::make_shared<DesktopUrlLauncher>());
    PluginRegistry::set<WindowManager>(std::make_shared<QuickWindowManager>(window));
    PluginRegistry::set<Clipboard>(std::make_shared<QtClipboard>());
}

int run(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Before any thread starts: one malloc arena until the media module loads (it allows four for the players).
    // Otherwise glibc gives the render thread and each worker an arena of their own, about 2.5 MB more resident
    // at the login page.
    mallopt(M_ARENA_MAX, 1);
#endif
    const std::unique_ptr<HostPlatform> platform = HostPlatform::create();
    platform->setUpConsole();
    QGuiApplication application(argc, argv);
    application.setApplicationName(QString::fromLatin1(kTitle));
    application.setOrganizationName(QString::fromLatin1(kTitle));
    if (!platform->claimSingleInstance())
        return 0;

    const QString libraryPath = appLibraryPath(QCoreApplication::applicationDirPath());
    if (!QFileInfo::exists(libraryPath))
        return fail(QStringLiteral("cannot load the app library: %1 is missing").arg(libraryPath));
    QLibrary library(libraryPath);
    if (!library.load())
        return fail(QStringLiteral("cannot load the app library: %1").arg(library.errorString()));
    auto entry = reinterpret_cast<MarlowfenAppMain>(library.resolve(kMarlowfenAppMainSymbol));
    if (!entry)
        return fail(QStringLiteral("the app library has no entry: %1").arg(library.errorString()));
    const QList<QByteArray> arguments = platform->arguments(application.arguments());

    QQmlEngine engine;
    QQuickWindow window;
    window.setTitle(QString::fromLatin1(kTitle));
    window.setGeometry(10, 10, 1280, 720);
    window.create();
    if (!window.handle())
        return fail(QStringLiteral("the main window cannot be created"));
    QObject::connect(&engine, &QQmlEngine::quit, &application, &QGuiApplication::quit);
    QObject::connect(&engine, &QQmlEngine::exit, &application, &QGuiApplication::exit);

    registerNativePlugins(&engine, &window);

    std::vector<const char*> argPointers;
    for (const QByteArray& a : arguments)
        argPointers.push_back(a.constData());
    if (entry(&engine, &window, static_cast<int>(argPointers.size()), argPointers.data()) != 0)
        return 1;
    // A hidden window never draws a first frame: it shows once the root view exists.
    if (!window.isVisible())
        window.show();
    // Termination requests and second starts are handled before anyone is told the program is ready.
    platform->adoptWindow(&window);
    std::fprintf(stderr, "[Host] root view ready\n");
    std::fflush(stderr);
    // The root view is a child of the window, which goes before the engine it came from.
    return application.exec();
}

} // namespace HostProgram

namespace HostWindow {

void bringForward(QQuickWindow* window)
{
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace HostWindow

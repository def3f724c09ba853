#include "host_program.h"

#include "app_entry.h"
#include "plugins/desktop_url_launcher.h"
#include "plugins/keychain_secure_storage.h"
#include "plugins/qt_connectivity.h"
#include "plugins/qt_screen_info.h"
#include "plugins/quick_window_manager.h"

#include "core/platform/plugin_registry.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace HostProgram {

namespace {

int g_signalFds[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(g_signalFds[0], &byte, 1);
}

// SIGTERM and SIGINT close the window like the member would, so the program ends the normal way (exit 0).
void closeWindowOnTermination(QQuickWindow* window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char byte = 0;
        [[maybe_unused]] auto got = ::read(g_signalFds[1], &byte, 1);
        window->close();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int fail(const QString& message)
{
    std::fprintf(stderr, "Marlowfen: %s\n", qPrintable(message));
    return 1;
}

} // namespace

QString appLibraryPath(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("data/libapp.so"));
}

QList<QByteArray> collectArguments(const QStringList& arguments)
{
    QList<QByteArray> result;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        result.append(arguments.at(i).toUtf8());
    return result;
}

void registerNativePlugins(QQuickWindow* window)
{
    // Fixed order: connectivity, file selection, secure storage, gallery, media libraries, video output,
    // audio recording, screen information, URL launching, window management.
    PluginRegistry::set<Connectivity>(std::make_shared<QtConnectivity>());
    PluginRegistry::set<SecureStorage>(std::make_shared<KeychainSecureStorage>(QStringLiteral("Marlowfen")));
    PluginRegistry::set<ScreenInfo>(std::make_shared<QtScreenInfo>(window));
    PluginRegistry::set<UrlLauncher>(std::make_shared<DesktopUrlLauncher>());
    PluginRegistry::set<WindowManager>(std::make_shared<QuickWindowManager>(window));
}

int run(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    application.setApplicationName(QString::fromLatin1(kTitle));
    application.setOrganizationName(QString::fromLatin1(kTitle));

    QQmlEngine engine;
    QQuickWindow window;
    window.setTitle(QString::fromLatin1(kTitle));
    window.setGeometry(10, 10, 1280, 720);
    window.create();
    if (!window.handle())
        return fail(QStringLiteral("the main window cannot be created"));
    QObject::connect(&engine, &QQmlEngine::quit, &application, &QGuiApplication::quit);
    QObject::connect(&engine, &QQmlEngine::exit, &application, &QGuiApplication::exit);

    registerNativePlugins(&window);

    QLibrary library(appLibraryPath(QCoreApplication::applicationDirPath()));
    if (!library.load())
        return fail(QStringLiteral("cannot load the app library: %1").arg(library.errorString()));
    auto entry = reinterpret_cast<MarlowfenAppMain>(library.resolve(kMarlowfenAppMainSymbol));
    if (!entry)
        return fail(QStringLiteral("the app library has no entry: %1").arg(library.errorString()));

    const QList<QByteArray> arguments = collectArguments(application.arguments());
    std::vector<const char*> argPointers;
    for (const QByteArray& a : arguments)
        argPointers.push_back(a.constData());
    if (entry(&engine, &window, static_cast<int>(argPointers.size()), argPointers.data()) != 0)
        return 1;
    // Termination requests are handled before anyone is told the program is ready.
    closeWindowOnTermination(&window);
    std::fprintf(stderr, "[Host] root view ready\n");
    std::fflush(stderr);

    if (!window.isVisible())
        window.show();
    // The root view is a child of the window, which goes before the engine it came from.
    return application.exec();
}

} // namespace HostProgram

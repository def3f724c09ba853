/*
 * Wires the app into the host's engine, then runs an awaitable start-up to its end and turns its
 * result into an exit code. The step that builds the root view is handed over as a callback, so
 * the start-up decides when it runs. The flags and the loop live on the entry's stack, which stays
 * in place until drive has finished with them.
 */
#include "app_entry.h"

#include "core/config/build_variant.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/window_manager.h"
#include "core/widgets/popup_focus_return.h"
#include "features/main/app_startup.h"
#include "features/main/app_wiring.h"
#include "features/main/error_hooks.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

namespace {

constexpr auto kRootView = "qrc:/qt/qml/Marlowfen/SkelbyApp.qml";

int fail(const QString& message)
{
    std::fprintf(stderr, "Marlowfen: %s\n", qPrintable(message));
    return 1;
}

bool buildRootView(QQmlEngine* engine, QQuickWindow* window)
{
    QQmlComponent component(engine, QUrl(QString::fromLatin1(kRootView)));
    if (component.isError()) {
        fail(component.errorString().trimmed());
        return false;
    }
    // Creation is split in two so that the item has its window and parent before completeCreate
    // finishes the bindings and runs Component.onCompleted.
    QObject* object = component.beginCreate(engine->rootContext());
    auto* root = qobject_cast<QQuickItem*>(object);
    if (!root) {
        delete object;
        fail(QStringLiteral("the root view is not an item"));
        return false;
    }
    root->setParentItem(window->contentItem());
    // setParentItem only places the item in the scene; this makes the window its owner.
    root->setParent(window);
    PopupFocusReturn::install(window);
    component.completeCreate();
    return true;
}

QCoro::Task<> drive(QCoro::Task<bool> startup, bool& ok, bool& done, QEventLoop& loop)
{
    ok = co_await std::move(startup);
    done = true;
    loop.quit();
}

} // namespace

extern "C" Q_DECL_EXPORT int marlowfen_app_main(QQmlEngine* engine, QQuickWindow* window, int, const char* const*)
{
    if (!engine || !window)
        return fail(QStringLiteral("no engine or window"));
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    AppWiring::install(engine, AppWiring::forApp());

    StartupSteps steps = AppWiring::startupSteps();
    steps.runRootView = [engine, window] { return buildRootView(engine, window); };

    // The start-up awaits the database worker and the stores, so it runs on an event loop of its own before the
    // host's loop starts.
    QEventLoop loop;
    bool ok = false;
    bool done = false;
    drive(AppStartup::run(std::move(steps), PluginRegistry::get<WindowManager>()), ok, done, loop);
    // quit() has no effect on a loop that is not running, so exec() after a start-up that ended
    // without suspending would wait forever.
    if (!done)
        loop.exec();
    return ok ? 0 : 1;
}

#include "features/main/root_view.h"

#include "core/l10n/language_controller.h"
#include "core/platform/platform_service.h"
#include "core/router/app_router.h"
#include "features/main/app_controllers.h"
#include "features/main/app_wiring.h"

#include <QDebug>
#include <QQuickWindow>

RootView& RootView::instance()
{
    static RootView* view = new RootView;
    return *view;
}

RootView* RootView::create(QQmlEngine*, QJSEngine*)
{
    RootView* view = &instance();
    QJSEngine::setObjectOwnership(view, QJSEngine::CppOwnership);
    return view;
}

void RootView::mounted(QQuickItem* root) { mounted(root, AppWiring::of(root ? qmlEngine(root) : nullptr).root); }

void RootView::mounted(QQuickItem* root, RootViewHooks hooks)
{
    m_hooks = std::move(hooks);
    const RootViewHooks& h = m_hooks;
    // The app view asks for the language first: its locale and the toolkit's texts follow every switch.
    LanguageController::instance()->addEngine(root ? qmlEngine(root) : nullptr);
    QQuickWindow* window = root ? root->window() : nullptr;
    if (window) {
        // A threaded render loop swaps on its own thread: a single-shot connection breaks at the first emission,
        // before later frames can queue further calls.
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [init = h.desktopInit, root = QPointer<QObject>(root)] {
                // Start-up measurements look for this line.
                qInfo().noquote() << "[Startup] first frame" << AppRouter::of(root).location();
                if (PlatformService::isDesktop() && init)
                    init();
            },
            Qt::SingleShotConnection);
    }
    if (h.startStoryQueue)
        h.startStoryQueue();
    if (h.isLogined && h.isLogined() && h.refreshSelfPerm)
        h.refreshSelfPerm();
}

void RootView::released()
{
    if (m_hooks.stopStoryQueue)
        m_hooks.stopStoryQueue();
    m_hooks = {};
    AppControllers::instance().releaseAll();
}

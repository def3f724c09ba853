#include "features/main/root_view.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <thread>

// A threaded render loop reports swapped frames from its own thread, so several may be queued before the first
// reaches the main thread: the desktop's start-up still runs once.
TEST(RootViewTest, DesktopStartUpRunsOnceWhenFramesArriveFromTheRenderThread)
{
    int inits = 0;
    RootViewHooks hooks;
    hooks.desktopInit = [&inits] { ++inits; };

    QQuickWindow window;
    RootView::instance().mounted(window.contentItem(), std::move(hooks));
    for (int frame = 0; frame < 3; ++frame)
        std::thread([&window] { emit window.frameSwapped(); }).join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(inits, 1);
    RootView::instance().released();
}

// A stand-in for the app library, so the host tests start the real host quickly: it reports the arguments it got
// and the window's state changes on stderr, and fails or starts minimised when the test asks.
#include "app_entry.h"

#include <QQuickWindow>

#include <cstdio>

extern "C" Q_DECL_EXPORT int marlowfen_app_main(QQmlEngine*, QQuickWindow* window, int argc, const char* const* argv)
{
    for (int i = 0; i < argc; ++i)
        std::fprintf(stderr, "[FakeApp] argument %s\n", QByteArray(argv[i]).toHex().constData());
    if (qEnvironmentVariableIsSet("MARLOWFEN_FAKE_APP_FAIL")) {
        std::fprintf(stderr, "[FakeApp] no root view\n");
        return 1;
    }
    QObject::connect(window, &QWindow::windowStateChanged, window, [](Qt::WindowState state) {
        std::fprintf(stderr, "[FakeApp] window state %d\n", static_cast<int>(state));
        std::fflush(stderr);
    });
    if (qEnvironmentVariableIsSet("MARLOWFEN_FAKE_APP_MINIMISED"))
        window->showMinimized();
    return 0;
}

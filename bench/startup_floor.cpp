// The floor of the start-up benchmark: an empty Qt Quick window (an ApplicationWindow with one Label) on the Qt
// modules the client's window needs, announcing its first frame the way the client does.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

namespace {

constexpr auto kWindow = R"(
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    width: 450
    height: 845
    visible: true
    title: "Marlowfen"

    Label {
        anchors.centerIn: parent
        text: "Marlowfen"
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(kWindow));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "startup_floor: the window cannot be created\n");
        return 1;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            std::fprintf(stderr, "[Startup] first frame\n");
            std::fflush(stderr);
        },
        Qt::SingleShotConnection);
    return application.exec();
}

// A hand-run look at the video engine in a real window (under Xvfb: xvfb-run with the xcb platform, so the scene
// graph runs OpenGL): play, pause, play to the end and again, resize, a broken file. Screenshots and the log go to
// the folder given as the first argument; the "[VIDEO#" trail is in its app.log.
#include "core/debug_log/log_file.h"
#include "features/media/video_engines.h"
#include "features/media/video_surface.h"
#include "support/media_fixtures.h"
#include "support/run_task.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

namespace {

// Keeps the event loop turning for realMs of wall time, so timers, playback and window updates go
// on between two steps; a plain sleep here would freeze them.
void pump(int realMs)
{
    QDeadlineTimer until(realMs);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Grabs what the window shows at that moment, so pump first to let the last change reach the
// screen.
void shoot(QQuickWindow& window, const QString& folder, const char* name)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    window.grabWindow().save(path);
    std::printf("screenshot %s\n", qPrintable(path));
}

} // namespace

// Leaves QT_QPA_PLATFORM as the caller set it, since the offscreen platform would not give the
// real window this run is about.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/video_engine_walkthrough");
    QDir().mkpath(folder);
    setLogDir(folder);
    // The space, the non-ASCII letter and the # test the path handling: in an unescaped URL the #
    // would start a fragment and cut the name.
    const QString clip = MediaFixtures::makeClip(folder, QStringLiteral("portrait 中 #1.mp4"), 2.0, 720, 1280);
    if (clip.isEmpty()) {
        std::printf("ffmpeg could not make the clip\n");
        return 1;
    }

    QQuickWindow window;
    window.resize(450, 600);
    window.setColor(Qt::darkGray);
    auto* surface = new VideoSurface(window.contentItem());
    surface->setSize(QSizeF(450, 600));
    window.show();
    pump(300);
    std::printf("graphics api: %d (OpenGL=%d, Software=%d)\n", window.rendererInterface()->graphicsApi(),
                QSGRendererInterface::OpenGL, QSGRendererInterface::Software);

    // The outer optional is empty when the task did not end in time, the inner pointer when no
    // engine came back.
    auto engine = runTask(VideoEngines::create(clip, {}), 30000);
    if (!engine || !*engine)
        return 1;
    VideoEngine* video = engine->get();
    runVoidTask(video->initialize(), 10000);
    surface->setEngine(video);
    pump(500);
    shoot(window, folder, "1-initialised");
    video->play();
    pump(1000);
    shoot(window, folder, "2-playing");
    video->pause();
    pump(300);
    shoot(window, folder, "3-paused");
    video->play();
    // With the 1000 ms before the pause this makes 3500 ms of playing, well past the end of the
    // 2.0 s clip.
    pump(2500);
    shoot(window, folder, "4-ended");
    // Played again from the end without a seek.
    video->play();
    pump(700);
    shoot(window, folder, "5-again");
    window.resize(800, 400);
    // The surface does not follow the window by itself here, so both are resized.
    surface->setSize(QSizeF(800, 400));
    pump(700);
    shoot(window, folder, "6-resized");
    video->dispose();
    // The surface holds a bare pointer, and engine is destroyed before window when main returns.
    surface->setEngine(nullptr);

    QFile broken(QDir(folder).filePath(QStringLiteral("broken.mp4")));
    broken.open(QIODevice::WriteOnly);
    broken.write("no video here\n");
    broken.close();
    auto second = runTask(VideoEngines::create(broken.fileName(), {}), 30000);
    try {
        // The failure is expected here, as an exception passed on by runVoidTask.
        runVoidTask((*second)->initialize(), 10000);
        std::printf("broken file opened?\n");
    } catch (const std::exception& e) {
        std::printf("broken file: %s\n", e.what());
    }
    (*second)->dispose();
    pump(300);
    flushLog();
    std::printf("trail: %s\n", qPrintable(QDir(folder).filePath(QStringLiteral("app.log"))));
    return 0;
}

// The story time sheet in its wheel form (a year wheel of 10,001 entries) in an offscreen window, software
// rendered: opening it until its first frame is drawn, and turning the year wheel by hand frame by frame through 600
// frames (24 px a frame, a slow turn, and 72 px, almost two years a frame, a fast one), with the longest frame, the
// 99th percentile and the frames over 16 ms.
#include "support/bench_account.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <memory>

namespace {

// Each openSheet() builds a new sheet and closeSheet() destroys it, so every opening pays for
// creating the wheels. The null enter and exit transitions leave no animation between opening and
// the first frame.
constexpr auto kScene = R"(
import QtQuick
import QtQuick.Controls
import Marlowfen
ApplicationWindow {
    width: 450
    height: 845
    visible: true
    property var sheet: null
    function openSheet() {
        sheet = sheetComponent.createObject(contentItem, { initial: "20240307091502", desktopForm: false })
        sheet.open()
    }
    function closeSheet() {
        sheet.close()
        sheet.destroy()
        sheet = null
    }
    Component {
        id: sheetComponent
        StoryTimePickerSheet { enter: null; exit: null }
    }
}
)";

// Members are destroyed in reverse order, so the window goes before the engine that made it.
struct Scene {
    BenchAccount account;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    Scene()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/StoryTimeSheetBench.qml")));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            qFatal("[Bench] the scene cannot be made: %s", qPrintable(component.errorString()));
        // Draws the window once without a sheet, so its first rendering is not charged to the
        // first opening measured.
        window->grabWindow();
    }

    // Draws one frame now (the software renderer draws inside grabWindow).
    void frame()
    {
        // Delivers pending events first, so the work they trigger shows in this frame and counts
        // in its time.
        QCoreApplication::processEvents();
        window->grabWindow();
    }

    QQuickItem* yearWheel() const { return window->findChild<QQuickItem*>(QStringLiteral("storyTimeYearWheel")); }
};

void BM_WheelSheetOpenToFirstFrame(benchmark::State& state)
{
    Scene scene;
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Runs openSheet() directly, as the window lives on this thread, so creating the sheet
        // falls inside the timed span.
        QMetaObject::invokeMethod(scene.window.get(), "openSheet");
        scene.frame();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        worstMs = std::max(worstMs, ms);
        if (!scene.yearWheel() || scene.yearWheel()->property("count").toInt() != 10001)
            state.SkipWithError("no year wheel of 10,001 entries");
        // Closing and the frame after it come once the time is set, so they are not measured.
        QMetaObject::invokeMethod(scene.window.get(), "closeSheet");
        scene.frame();
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_WheelSheetOpenToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_YearWheelTurnedFrameByFrame(benchmark::State& state)
{
    Scene scene;
    QMetaObject::invokeMethod(scene.window.get(), "openSheet");
    scene.frame();
    QQuickItem* wheel = scene.yearWheel();
    // The wheel's list view.
    QQuickItem* view = nullptr;
    // The class name is compared by prefix because QML can append a suffix to it. Without a wheel
    // the list is empty and the run ends at the check below.
    for (QQuickItem* child : wheel ? wheel->findChildren<QQuickItem*>() : QList<QQuickItem*>()) {
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickListView")) {
            view = child;
            break;
        }
    }
    if (!view) {
        state.SkipWithError("no year wheel view");
        return;
    }
    constexpr int kFrames = 600;
    const qreal step = qreal(state.range(0));
    std::vector<double> frames;
    int turned = 0;
    for (auto _ : state) {
        const qreal start = view->property("contentY").toReal();
        const int firstIndex = wheel->property("currentIndex").toInt();
        for (int i = 1; i <= kFrames; ++i) {
            QElapsedTimer timer;
            timer.start();
            // Positions are counted from the start, not from the last frame: at 24 px, frame 10
            // sits 240 px beyond it.
            view->setProperty("contentY", start + step * i);
            scene.frame();
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // Read before the position is put back, as the turn would otherwise be undone. Restoring
        // the start lets each iteration cover the same stretch of the wheel.
        turned = std::abs(wheel->property("currentIndex").toInt() - firstIndex);
        view->setProperty("contentY", start);
        scene.frame();
    }
    // Checks that the current index followed the scrolling: at 24 px a frame it must have moved by
    // at least 180 (600 * 24 / 40 / 2), at 72 px by at least 540.
    if (turned < kFrames * step / 40 / 2)
        state.SkipWithError("the year wheel did not turn");
    double total = 0;
    for (const double ms : frames)
        total += ms;
    const auto over = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.0; });
    std::sort(frames.begin(), frames.end());
    state.counters["years_turned"] = turned;
    state.counters["worst_frame_ms"] = frames.empty() ? 0 : frames.back();
    // The frames of all iterations are sorted together: 3 iterations of 600 give 1,800 frames and
    // index 1782.
    state.counters["p99_frame_ms"] = frames.empty() ? 0 : frames[frames.size() * 99 / 100];
    state.counters["mean_frame_ms"] = total / double(std::max<size_t>(1, frames.size()));
    state.counters["frames_over_16ms"] = double(over);
}
BENCHMARK(BM_YearWheelTurnedFrameByFrame)->Arg(24)->Arg(72)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

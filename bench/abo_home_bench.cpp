// The ABO home page with a dashboard of 50 results already held by the controller: from creating the page (its
// state, the nine rings and the nine curves) to its first frame drawn, in the phone layout and in the desktop
// layout at 1280 pixels. Software rendering, offscreen; real time.
#include "core/storage/app_prefs.h"
#include "features/abo/abo_controller.h"
#include "features/main/app_wiring.h"

#include "support/account_fixture.h"
#include "support/qml_harness.h"
#include "support/standin_abo_model.h"
#include "support/standin_server.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kResults = 50;

struct Fixture {
    AccountFixture account;
    StandinServer server;
    StandinAboModel model{server};
    AboController controller;

    Fixture()
    {
        account.setAccount(QStringLiteral("me"));
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host()));
        for (int i = 0; i < kResults; ++i) {
            const QString a = QString::number(i % 10);
            const QString b = QString::number((i * 7) % 11);
            model.addHappyTest("me", {"30", "20", "10", "15", "15", "10"}, {a, b, a, b, a, b},
                               1'700'000'000'000 + i * 86'400'000LL);
        }
        runVoidTask(controller.loadDashboard());
    }
};

Fixture& fixture()
{
    static auto* f = new Fixture;
    return *f;
}

void drawFirstFrame(benchmark::State& state, bool desktop, QSize window)
{
    Fixture& f = fixture();
    if (f.controller.dashboard().values.size() != kResults) {
        state.SkipWithError("the dashboard did not load");
        return;
    }
    QmlHarness harness(window);
    AppWiring wiring;
    wiring.abo = AboPageServices::forApp(&f.controller);
    wiring.abo.desktopStyle = [desktop] { return desktop; };
    // No team lookups: the page's own drawing is measured.
    wiring.abo.checkTeamTodo = nullptr;
    wiring.abo.teamCount = nullptr;
    AppWiring::install(harness.engine(), wiring);
    for (auto _ : state) {
        QQuickItem* page = harness.loadType(QStringLiteral("AboPage"));
        const QImage frame = harness.grab();
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        if (!page || frame.isNull()) {
            state.SkipWithError("the page did not load");
            break;
        }
        harness.unload();
        // Lets the dashboard reload the page asked for on its first frame end before the next round.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        state.ResumeTiming();
    }
}

void BM_PhoneDashboardOf50ResultsToFirstFrame(benchmark::State& state)
{
    drawFirstFrame(state, false, QSize(450, 845));
}
BENCHMARK(BM_PhoneDashboardOf50ResultsToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DesktopDashboardOf50ResultsToFirstFrame(benchmark::State& state)
{
    drawFirstFrame(state, true, QSize(1280, 800));
}
BENCHMARK(BM_DesktopDashboardOf50ResultsToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The reader over the generated 5 MB Latin book served by the stand-in library on loopback: opening it to its first
// page, turning a page, and 20 window sizes in a row (one every frame, as a window being dragged gives them) with the
// longest stall of the UI thread meanwhile. Real time: the work is spread over the worker, the stand-in and the
// event loop.
#include "core/storage/app_prefs.h"
#include "features/contacts/user_dao.h"
#include "features/ebook/ebook_reader_state.h"

#include "support/account_fixture.h"
#include "support/ebook_book.h"
#include "support/standin_ebook_library.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kBook = 1;

struct Fixture {
    AccountFixture account;
    StandinServer server;
    StandinEbookLibrary library{server};

    Fixture()
    {
        account.setAccount(QStringLiteral("alice"));
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host()));
        User user;
        user.username = QStringLiteral("alice");
        runVoidTask(UserDao::instance().saveUser(user));
        UserPerm perm;
        perm.username = user.username;
        perm.canReadBook = 1;
        runVoidTask(UserDao::instance().saveUserPerm(perm));
        nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
        for (const Block& b : bench_ebook::book(false))
            blocks.push_back(StandinEbookLibrary::block(b.type.isEmpty() ? QStringLiteral("text") : b.type, b.text,
                                                        b.anchorId, b.level));
        library.chapters[kBook] = StandinEbookLibrary::chapterOf(kBook, QStringLiteral("Generated"), blocks);
    }
};

Fixture& fixture()
{
    static auto* f = new Fixture;
    return *f;
}

// Opened at the phone size and laid out; null when it did not open.
std::unique_ptr<EbookReaderState> openedReader()
{
    auto reader = std::make_unique<EbookReaderState>();
    reader->setBookId(kBook);
    reader->layoutArea(390, 700);
    if (!runVoidTask(reader->open(nullptr), 60000) ||
        !waitUntil([&] { return !reader->paginating() && reader->pageCount() > 0; }, 60000))
        return nullptr;
    return reader;
}

// The longest gap between two turns of the event loop while it runs, in ms.
struct StallMeter {
    QTimer beat;
    QElapsedTimer since;
    qint64 longestNs = 0;

    StallMeter()
    {
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [this] {
            longestNs = std::max(longestNs, since.nsecsElapsed());
            since.restart();
        });
        since.start();
        beat.start();
    }
    double longestMs() const { return double(longestNs) / 1e6; }
};

void BM_OpenToFirstPage(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        auto reader = openedReader();
        if (!reader)
            state.SkipWithError("the book did not open");
        state.PauseTiming();
        state.counters["pages"] = reader ? double(reader->pageCount()) : 0;
        reader.reset();
        waitUntil([] { return false; }, 200); // the closing writes end
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A page turn with the page's blocks made ready to draw.
void BM_PageTurn(benchmark::State& state)
{
    fixture();
    auto reader = openedReader();
    if (!reader) {
        state.SkipWithError("the book did not open");
        return;
    }
    for (auto _ : state) {
        reader->nextPage();
        benchmark::DoNotOptimize(reader->pageBlocks());
    }
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

// 20 sizes, one a frame, until the pages of the last one are shown; the counter is the longest UI-thread stall.
void BM_TwentyResizes(benchmark::State& state)
{
    fixture();
    auto reader = openedReader();
    if (!reader) {
        state.SkipWithError("the book did not open");
        return;
    }
    double longest = 0;
    int round = 0;
    for (auto _ : state) {
        StallMeter meter;
        const int shift = (round++ % 2) * 5;
        for (int i = 0; i < 20; ++i) {
            reader->layoutArea(390 + 20 * i + shift, 700 - 10 * i);
            waitUntil([] { return false; }, 16);
        }
        waitUntil([&] { return !reader->paginating(); }, 60000);
        longest = std::max(longest, meter.longestMs());
    }
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_TwentyResizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/ebook_keys.h"
#include "features/ebook/ebook_paginator.h"

#include "ebook_reader_fixture.h"

namespace {

using EbookReaderStateTest = EbookReaderFixture;

// Records what the reader asks of the volume keys and lets the test press one.
struct FakeEbookKeys final : EbookKeys {
    QList<bool> enabled;
    std::function<void(const QString&)> handler;
    void setEnabled(bool on) override { enabled << on; }
    void setVolumeKeyHandler(std::function<void(const QString&)> h) override { handler = std::move(h); }
};

} // namespace

TEST_F(EbookReaderStateTest, OpensAfterTheGateWithTheChapterFirstThenTheServersPlaceAndBookmarks)
{
    EbookReaderState& r = open();
    EXPECT_EQ(actions().mid(0, 1), QStringList{"GET chapter"});
    QStringList after = actions().mid(1);
    after.sort();
    EXPECT_EQ(after, (QStringList{"GET bookmarks", "GET progress"}));
    EXPECT_EQ(r.body(), "page");
    EXPECT_EQ(r.pageIndex(), 0);
    EXPECT_EQ(r.counterText(), "1/" + QString::number(r.pageCount()));
    EXPECT_EQ(r.titleText(), "Reader") << "no title given";
    EXPECT_EQ(r.currentAnchor(), "h1");
    EXPECT_GT(r.pageCount(), 5);
}

TEST_F(EbookReaderStateTest, AMemberWithoutTheRightLoadsNothing)
{
    allowReading(0);
    EbookReaderState& r = make();
    EXPECT_TRUE(runVoidTask(r.open(nullptr)));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(r.body(), "loading");
}

TEST_F(EbookReaderStateTest, ThePlaceToOpen)
{
    struct Case {
        const char* name;
        QString local;       // stored here; empty: none
        bool localIsNewer;   // written after the server last took a place of the book
        json serverProgress; // the server's answer
        QString expected;    // the shown page holds it
    };
    const Case cases[] = {
        {"a place never sent", "p20", true, json::object(), "p20"},
        {"the server's place replaces an older local one", "p20", false, {{"anchorId", "p40"}}, "p40"},
        {"a place read offline stays", "p20", true, {{"anchorId", "p40"}}, "p20"},
        {"a server place by block index", "p20", false, {{"paragraphIndex", 45}}, "p44"},
        {"a block index of a block without anchor leaves the reader", "p20", false, {{"paragraphIndex", 999}}, "p20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A book of its own for each case: the last case's closing writes go to its own book.
        ++book;
        library.chapters[book] = library.chapters[kBook];
        ASSERT_TRUE(runVoidTask(EbookStores::saveAnchor(book, c.local)));
        if (!c.localIsNewer) {
            clock.advance(10);
            ASSERT_TRUE(runVoidTask(EbookStores::markPlaceAccepted(book)));
        }
        library.progress[{"alice", book}] = c.serverProgress;
        EbookReaderState& r = open();
        EXPECT_EQ(r.pageIndex(), r.pageForAnchor(c.expected));
        EXPECT_GT(r.pageIndex(), 0);
        clock.advance(10);
    }
}

TEST_F(EbookReaderStateTest, APlaceReadOfflineReachesTheServerWithTheNextProgressWrite)
{
    ASSERT_TRUE(runVoidTask(EbookStores::saveAnchor(kBook, "p20")));
    library.progress[{"alice", kBook}] = {{"anchorId", "p40"}};
    EbookReaderState& r = open();
    ASSERT_EQ(r.pageIndex(), r.pageForAnchor("p20"));
    r.persistProgress();
    ASSERT_TRUE(waitUntil([&] { return !library.progressWrites.isEmpty(); }));
    const json& written = library.progressWrites.last();
    EXPECT_EQ(written.value("anchorId", ""), r.currentAnchor().toStdString());
    EXPECT_EQ(written["position"].value("blockIndex", -1), r.currentPosition().blockIndex);
    // Once the server took it, the server's place applies again at the next opening.
    ASSERT_TRUE(waitUntil([&] {
        const auto place = runTask(EbookStores::loadPlace(kBook));
        return place && *place && (*place)->acceptedAtMs >= (*place)->writtenAtMs;
    }));
}

TEST_F(EbookReaderStateTest, ProgressOnlyWithALoadedChapterAndAnAnchor)
{
    library.holdChapters = true;
    EbookReaderState& r = make();
    r.layoutArea(kArea.width(), kArea.height());
    auto opening = startTask(r.open(nullptr));
    ASSERT_TRUE(waitUntil([&] { return actions().contains("GET chapter"); }));
    // The page closes while the chapter is on its way; nothing changes afterwards and nothing is written.
    r.close();
    server.sendMore(1 << 20);
    ASSERT_TRUE(waitUntil([&] { return opening->done; }));
    drain();
    EXPECT_EQ(r.body(), "loading");
    EXPECT_EQ(r.pageCount(), 0);
    EXPECT_EQ(actions(), QStringList{"GET chapter"});
    EXPECT_TRUE(storedPlace().isEmpty());

    // A loaded book writes its place when the app goes inactive and when the page closes.
    library.holdChapters = false;
    EbookReaderState& second = open();
    second.goToPage(3);
    const QString anchor = second.currentAnchor();
    second.onApplicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(waitUntil([&] { return library.progressWrites.size() == 1; }));
    second.nextPage();
    reader.reset();
    ASSERT_TRUE(waitUntil([&] { return library.progressWrites.size() == 2; }));
    EXPECT_EQ(library.progressWrites.at(0).value("anchorId", ""), anchor.toStdString());
    EXPECT_NE(library.progressWrites.at(1).value("anchorId", ""), anchor.toStdString());
    EXPECT_EQ(library.progressWrites.at(1).value("anchorId", ""), storedPlace().toStdString());
}

TEST_F(EbookReaderStateTest, AMissingBookShowsItsErrorAndRetries)
{
    library.chapters.remove(kBook);
    EbookReaderState& r = make();
    r.layoutArea(kArea.width(), kArea.height());
    ASSERT_TRUE(runVoidTask(r.open(nullptr)));
    EXPECT_EQ(r.body(), "error");
    EXPECT_EQ(r.error(), "Book not found");
    library.chapters[kBook] = StandinEbookLibrary::chapterOf(kBook, "Walden", StandinEbookLibrary::paragraphs(3, "q"));
    ASSERT_TRUE(runVoidTask(r.loadChapter()));
    laidOut();
    EXPECT_EQ(r.body(), "page");

    // A book without blocks, or only blank ones, is empty.
    library.chapters[kBook] =
        StandinEbookLibrary::chapterOf(kBook, "Blank", json::array({StandinEbookLibrary::block("text", "   ", "b1")}));
    ASSERT_TRUE(runVoidTask(r.loadChapter()));
    ASSERT_TRUE(waitUntil([&] { return !r.paginating(); }));
    EXPECT_EQ(r.body(), "empty");
}

TEST_F(EbookReaderStateTest, FontSizeKeepsThePlaceAndStopsAtItsBounds)
{
    EbookReaderState& r = open();
    r.goToPage(5);
    for (const double size : {20.0, 22.0, 24.0, 26.0, 28.0, 30.0}) {
        const QString anchor = r.currentAnchor();
        r.adjustFont(EbookReaderState::kFontStep);
        EXPECT_EQ(r.fontSize(), size);
        laidOut();
        EXPECT_EQ(r.pageForAnchor(anchor), r.pageIndex()) << size;
    }
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(runTask(EbookStores::loadConfig())->fontSize, 30);
    const int page = r.pageIndex();
    r.adjustFont(EbookReaderState::kFontStep);
    EXPECT_EQ(toasts, QStringList{"Font size reached limit"});
    EXPECT_EQ(r.fontSize(), 30);
    EXPECT_FALSE(r.paginating());
    EXPECT_EQ(r.pageIndex(), page);
}

TEST_F(EbookReaderStateTest, ThemesCycleAndLayOutAgain)
{
    EbookReaderState& r = open();
    const QStringList order{"green", "sepia", "night", "paper"};
    for (const QString& theme : order) {
        r.cycleTheme();
        EXPECT_EQ(r.theme(), theme);
        EXPECT_EQ(r.backgroundColor(), EbookPalette::of(theme).background);
    }
    r.applyConfig(r.config().copyWith({}, QStringLiteral("blue")));
    EXPECT_EQ(r.backgroundColor(), QColor(Qt::white)) << "drawn as paper";
    r.cycleTheme();
    EXPECT_EQ(r.theme(), "green");
    EXPECT_EQ(EbookPalette::of("night").highlight, QColor::fromRgba(0x66FFEB3B));
}

TEST_F(EbookReaderStateTest, TapsDragsAndKeys)
{
    EbookReaderState& r = open();
    const qreal w = kArea.width();
    r.goToPage(2);
    struct Tap {
        qreal x;
        int page;
        bool menu;
    };
    for (const Tap t :
         {Tap{w / 3, 2, true}, Tap{2 * w / 3, 2, true}, Tap{w / 3 - 0.5, 1, false}, Tap{2 * w / 3 + 0.5, 2, false}}) {
        r.tap(t.x, w);
        EXPECT_EQ(r.pageIndex(), t.page) << t.x;
        EXPECT_EQ(r.tools()->dialog(), t.menu ? "menu" : "") << t.x;
        r.tools()->dismiss();
    }
    struct Drag {
        qreal distance;
        int page;
    };
    for (const Drag d : {Drag{-w / 8, 2}, Drag{w / 8, 2}, Drag{-w / 8 - 1, 3}, Drag{w / 8 + 1, 2}}) {
        r.dragStarted();
        r.dragMoved(d.distance / 2);
        r.dragMoved(d.distance / 2);
        r.dragEnded(w);
        EXPECT_EQ(r.pageIndex(), d.page) << d.distance;
    }
    // A held key turns one page; other keys pass on.
    EXPECT_TRUE(r.keyPressed(Qt::Key_PageDown, false));
    EXPECT_TRUE(r.keyPressed(Qt::Key_PageDown, true));
    EXPECT_TRUE(r.keyPressed(Qt::Key_PageDown, true));
    EXPECT_EQ(r.pageIndex(), 3);
    EXPECT_TRUE(r.keyPressed(Qt::Key_Space, false));
    EXPECT_TRUE(r.keyPressed(Qt::Key_Right, false));
    EXPECT_EQ(r.pageIndex(), 5);
    EXPECT_TRUE(r.keyPressed(Qt::Key_Left, false));
    EXPECT_TRUE(r.keyPressed(Qt::Key_PageUp, false));
    EXPECT_EQ(r.pageIndex(), 3);
    EXPECT_FALSE(r.keyPressed(Qt::Key_A, false));
    // No wrap at either end.
    r.goToPage(0);
    r.prevPage();
    EXPECT_EQ(r.pageIndex(), 0);
    r.goToPage(10000);
    EXPECT_EQ(r.pageIndex(), r.pageCount() - 1);
    r.nextPage();
    EXPECT_EQ(r.pageIndex(), r.pageCount() - 1);
    drain();
    EXPECT_EQ(storedPlace(), r.currentAnchor());
}

// The server's place arrives after the pages (held until the test lets it go), the member reads on before or after
// it, and twenty sizes follow while the first of their paginations runs: one more run for the newest size, the
// shown pages stay until it ends, and the place is the member's unless the server's was the last word.
TEST_F(EbookReaderStateTest, QuickResizesCoalesceAndKeepThePlace)
{
    struct Case {
        const char* name;
        json serverProgress;
        bool readOnBeforeTheAnswer;
        bool readOnAfterTheAnswer;
        QString expected; // empty: the first anchor of the page the member read on to
    };
    const Case cases[] = {
        {"no server place (block 0), then the member reads on", json::object(), false, true, ""},
        {"the member reads on before the server's place arrives", {{"anchorId", "p40"}}, true, false, ""},
        {"a server place just applied opens at the first resize", {{"anchorId", "p40"}}, false, false, "p40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++book;
        library.chapters[book] = library.chapters[kBook];
        library.progress[{"alice", book}] = c.serverProgress;
        library.holdProgress = true;
        const qsizetype asked = actions().count("GET progress");
        EbookReaderState& r = make();
        r.layoutArea(kArea.width(), kArea.height());
        ASSERT_TRUE(runVoidTask(r.open(nullptr)));
        laidOut();
        ASSERT_TRUE(waitUntil([&] { return actions().count("GET progress") > asked; }));
        if (c.readOnBeforeTheAnswer)
            r.goToPage(6);
        server.sendMore(1 << 20);
        ASSERT_TRUE(waitUntil([&] { return placeChecks > 0; }));
        if (c.readOnAfterTheAnswer)
            r.goToPage(6);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(r.pageIndex(), 6);
        }
        const QString anchor = c.expected.isEmpty() ? r.currentAnchor() : c.expected;
        const int before = r.pageCount();
        for (int i = 0; i < 20; ++i)
            r.layoutArea(390 + 20 * i, 700 - 10 * i);
        EXPECT_EQ(r.pageCount(), before);
        ASSERT_TRUE(waitUntil([&] { return !r.paginating(); }));
        const QSizeF last(390 + 20 * 19, 700 - 10 * 19);
        EXPECT_EQ(r.pages(), EbookPaginator::paginate(r.chapter()->blocks, r.config(), last));
        EXPECT_EQ(r.pageIndex(), r.pageForAnchor(anchor)) << anchor.toStdString();
        EXPECT_GT(r.pageIndex(), 0);
        library.holdProgress = false;
        reader.reset();
        ASSERT_TRUE(waitUntil([] { return EbookReaderState::writesRunning() == 0; }));
    }
}

TEST_F(EbookReaderStateTest, VolumeKeysTurnPagesWhileThePageIsShown)
{
    auto keys = std::make_shared<FakeEbookKeys>();
    PluginRegistry::set<EbookKeys>(keys);
    EbookReaderState& r = make();
    r.layoutArea(kArea.width(), kArea.height());
    r.start(nullptr);
    ASSERT_TRUE(waitUntil([&] { return placeChecks > 0; }));
    laidOut();
    EXPECT_EQ(keys->enabled, QList<bool>{true});
    keys->handler("next");
    keys->handler("other");
    EXPECT_EQ(r.pageIndex(), 1);
    keys->handler("prev");
    EXPECT_EQ(r.pageIndex(), 0);
    r.close();
    EXPECT_EQ(keys->enabled, (QList<bool>{true, false}));
    EXPECT_FALSE(keys->handler);
    PluginRegistry::remove<EbookKeys>();
}

/*
 * Walks through the reader's menu and dialogs as a user would: open a dialog, pick an entry by its
 * position with choose() or reply to a prompt with answer(), then check the title, labels, toasts
 * and page. Entry positions are therefore part of what is checked, and a new menu entry shifts
 * them. Bookmarks, notes and contents finish asynchronously, so their results are awaited with
 * waitUntil(), while search results are read straight after the answer. The text matching behind
 * the search is tested first, on hand-made blocks without a reader.
 */
#include "features/ebook/ebook_reader_tools.h"
#include "features/ebook/ebook_search.h"

#include "ebook_reader_fixture.h"

namespace {

using EbookReaderToolsTest = EbookReaderFixture;

// Keeps the dialog's order, so a position in this list is the number choose() takes. An entry
// without a label gives an empty text instead of being dropped, which would shift the positions
// after it.
QStringList labels(const EbookReaderTools& tools)
{
    QStringList out;
    for (const QVariant& entry : tools.entries())
        out << entry.toMap().value("label").toString();
    return out;
}

Block textBlock(const QString& text, const QString& anchor, const QString& type = QStringLiteral("text"))
{
    Block b;
    b.type = type;
    b.text = text;
    b.anchorId = anchor;
    return b;
}

} // namespace

TEST(EbookSearchTest, OneHitPerBlockWithItsSurroundings)
{
    // 100 characters with the match at 5 to 9: fewer than 20 stand before it and more than 20
    // after it, so only the end of the snippet is cut.
    const QString hundred = QStringLiteral("abcdeRIVER") + QString(90, QLatin1Char('x'));
    Block picture;
    picture.type = QStringLiteral("image");
    picture.imageCaption = QStringLiteral("river");
    // Five of these blocks contain the word, but the picture's caption is not searched, which
    // leaves four hits. The first block has the word twice and still counts once.
    const QList<Block> blocks{textBlock("the river and the river again", "a1"),
                              picture,
                              textBlock("River", "h1", "heading"),
                              textBlock("RiVeR bank", ""),
                              textBlock(hundred, "a2"),
                              textBlock("no match here", "a3")};
    const QList<SearchHit> hits = EbookSearch::search(blocks, QStringLiteral("RIVER"));
    ASSERT_EQ(hits.size(), 4);
    EXPECT_EQ(hits[0], (SearchHit{"a1", "the river and the river again", false}));
    EXPECT_EQ(hits[1], (SearchHit{"h1", "River", true}));
    EXPECT_EQ(hits[2].anchorId, "") << "a hit without anchor is listed all the same";
    EXPECT_EQ(hits[3].snippet, "abcdeRIVER" + QString(20, QLatin1Char('x')) + "…");
    const QString long60 = QString(40, QLatin1Char('y')) + "river" + QString(40, QLatin1Char('z'));
    // The match starts at 40 and is 5 long, so characters 20 to 64 of the 85 are kept and both
    // ends get an ellipsis.
    EXPECT_EQ(EbookSearch::snippet(long60, 40, 5), "…" + QString(20, 'y') + "river" + QString(20, 'z') + "…");
    // An empty text is contained in every string, so the search has to treat an empty query as a
    // case of its own.
    EXPECT_TRUE(EbookSearch::search(blocks, QString()).isEmpty());
}

TEST_F(EbookReaderToolsTest, TheMenuAndItsFontAndThemeEntries)
{
    EbookReaderState& r = open();
    EbookReaderTools& tools = *r.tools();
    r.tap(kArea.width() / 2, kArea.width());
    EXPECT_EQ(tools.dialogTitle(), "Reader");
    EXPECT_EQ(labels(tools),
              (QStringList{"Contents", "Bookmarks", "Notes", "Search", "Font −", "Font +", "Switch Theme", "Close"}));
    // Choosing an entry closes the menu, so it has to be opened again before the next choose().
    tools.choose(5);
    EXPECT_EQ(tools.dialog(), "");
    EXPECT_EQ(r.fontSize(), 20);
    r.tools()->openMenu();
    tools.choose(6);
    EXPECT_EQ(r.theme(), "green");
    tools.openMenu();
    tools.choose(7);
    EXPECT_EQ(tools.dialog(), "");
}

TEST_F(EbookReaderToolsTest, HighlightsAndNotes)
{
    EbookReaderState& r = open();
    EbookReaderTools& tools = *r.tools();
    tools.openMenu();
    tools.choose(2);
    // takeLast() also removes the toast, so it cannot satisfy a later check.
    EXPECT_EQ(toasts.takeLast(), "No highlights or notes yet");

    // The block actions of the page's second block (p1), titled by its first 40 characters.
    const Block p1 = r.pages().first().blocks.at(1);
    r.longPress(1);
    EXPECT_EQ(tools.dialogTitle(), p1.text.left(40) + "…");
    EXPECT_EQ(labels(tools), (QStringList{"Copy section", "Highlight section", "Add note", "Cancel"}));
    tools.choose(1);
    // The page's blocks are read only after the toast, because the highlight is stored
    // asynchronously.
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("Highlighted"); }));
    EXPECT_TRUE(r.pageBlocks().at(1).toMap().value("highlighted").toBool());
    tools.openNotes();
    EXPECT_EQ(tools.dialogTitle(), "Notes (1)");
    // A highlight without a note is listed by the first 30 characters of its block, shorter than
    // the 40 in the dialog title above.
    EXPECT_EQ(labels(tools).first(), "[Highlight] " + p1.text.left(30) + "…");
    tools.dismiss();

    r.longPress(1);
    EXPECT_EQ(labels(tools).at(1), "Remove highlight");
    tools.choose(2);
    // The prompt does not open at once; an answer given earlier would not reach it.
    ASSERT_TRUE(waitUntil([&] { return tools.dialog() == "note"; }));
    tools.answer(true, "  worth reading twice  ");
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("Note saved"); }));
    tools.openNotes();
    // Once there is a note, its text replaces the block's text in the label, without the blanks
    // typed around it.
    EXPECT_EQ(labels(tools).first(), "[Highlight · Note] worth reading twice");
    tools.dismiss();

    // Removing the highlight keeps the note; the block's background goes.
    r.longPress(1);
    tools.choose(1);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("Highlight removed"); }));
    EXPECT_FALSE(r.pageBlocks().at(1).toMap().value("highlighted").toBool());
    tools.openNotes();
    EXPECT_EQ(labels(tools).first(), "[Note] worth reading twice");

    // Only the page's second block carries a note: the page's place (its first block) has none.
    tools.choose(1);
    ASSERT_TRUE(waitUntil([&] { return toasts.last() == "No note on this page"; }));
    EXPECT_EQ(r.notes().size(), 1);
}

TEST_F(EbookReaderToolsTest, BookmarksOfTheCurrentPage)
{
    EbookReaderState& r = open();
    EbookReaderTools& tools = *r.tools();
    r.goToPage(3);
    tools.openBookmarks();
    EXPECT_EQ(labels(tools),
              (QStringList{"+ Add bookmark on current page", "Remove bookmark on current page", "Close"}));
    EXPECT_EQ(tools.dialogTitle(), "Bookmarks (0)");
    // The second round repeats the same choice on the same page and must be refused. The dialog is
    // opened anew in each round.
    for (const char* expected : {"Bookmark added", "This page is already bookmarked"}) {
        tools.openBookmarks();
        tools.choose(0);
        // last() must not be called on an empty list, hence the size check in front.
        ASSERT_TRUE(waitUntil([&] { return toasts.size() && toasts.last() == expected; }));
    }
    ASSERT_TRUE(waitUntil([&] { return library.bookmarks.value("alice").size() == 1; }));
    const json mark = library.bookmarks.value("alice").at(0);
    EXPECT_EQ(mark.value("anchorId", ""), r.currentAnchor().toStdString());
    tools.openBookmarks();
    EXPECT_EQ(tools.dialogTitle(), "Bookmarks (1)");

    // From another page the mark takes the reader back.
    r.goToPage(0);
    // Bookmarks are listed between the add and remove entries. With one mark, entry 1 jumps to it
    // and entry 2 removes; with none, as at the end of this test, entry 1 removes.
    tools.choose(1);
    EXPECT_EQ(r.pageIndex(), 3);
    tools.openBookmarks();
    // Removal acts on the current page, so it relies on the jump back to page 3 just before.
    tools.choose(2);
    ASSERT_TRUE(waitUntil([&] { return toasts.last() == "Bookmark removed"; }));
    ASSERT_TRUE(waitUntil([&] { return library.bookmarks.value("alice").empty(); }));
    tools.openBookmarks();
    tools.choose(1);
    ASSERT_TRUE(waitUntil([&] { return toasts.last() == "No bookmark on this page"; }));
}

TEST_F(EbookReaderToolsTest, SearchAndItsToasts)
{
    EbookReaderState& r = open();
    EbookReaderTools& tools = *r.tools();
    struct Case {
        QString query;
        QString title; // of the results; empty: none shown
        QString toast;
    };
    // Blanks alone give neither results nor a toast. "paragraph 1" also matches inside 10 to 19,
    // which makes 11 hits with paragraph 1 itself.
    const Case cases[] = {
        {"   ", "", ""},
        {"zebra", "", "Not found: \"zebra\""},
        {"PART TWO", "Search results (1)", ""},
        {"paragraph 1", "Search results (11)", ""},
    };
    for (const Case& c : cases) {
        toasts.clear();
        tools.openSearch();
        ASSERT_EQ(tools.dialog(), "search");
        tools.answer(true, c.query);
        EXPECT_EQ(tools.dialogTitle(), c.title) << c.query.toStdString();
        EXPECT_EQ(toasts.join(""), c.toast) << c.query.toStdString();
    }
    // Reads the results left open by the last case, so the order of the cases matters here.
    EXPECT_EQ(labels(tools).first().left(19), "Paragraph 1: mornin");
    tools.dismiss();
    tools.openSearch();
    tools.answer(true, "part two");
    EXPECT_EQ(labels(tools).first(), "[Heading] Part Two");
    tools.choose(0);
    EXPECT_EQ(r.pageIndex(), r.pageForAnchor("h2"));
    // Keeps the comparison above from passing merely because both sides are the first page.
    EXPECT_GT(r.pageIndex(), 0);
}

TEST_F(EbookReaderToolsTest, ContentsAreAskedForEachTime)
{
    EbookReaderState& r = open();
    EbookReaderTools& tools = *r.tools();
    tools.openToc();
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.takeLast(), "No contents available");

    // The first call found no contents; the next one must see these, so an empty answer may not be
    // remembered. "gone" is an anchor the book does not have.
    library.tocs[kBook] = json::array({{{"id", "h1"}, {"title", "Part One"}, {"level", 0}},
                                       {{"id", "p31"}, {"title", "A section"}, {"level", 2}},
                                       {{"id", "gone"}, {"title", "Elsewhere"}, {"level", 1}}});
    tools.openToc();
    ASSERT_TRUE(waitUntil([&] { return tools.dialog() == "toc"; }));
    EXPECT_EQ(labels(tools), (QStringList{"Part One", "A section", "Elsewhere", "Close"}));
    EXPECT_EQ(tools.entries().at(1).toMap().value("indent").toReal(), 32);
    tools.choose(1);
    EXPECT_EQ(r.pageIndex(), r.pageForAnchor("p31"));
    tools.openToc();
    ASSERT_TRUE(waitUntil([&] { return tools.dialog() == "toc"; }));
    // Remembered to show that a failed jump leaves the reader where it was.
    const int page = r.pageIndex();
    tools.choose(2);
    EXPECT_EQ(toasts.takeLast(), "Chapter location not found");
    EXPECT_EQ(r.pageIndex(), page);

    server.onServlet(QStringLiteral("ebook"), [](const StandinRequest&) { return StandinReply::withStatus(500); });
    tools.openToc();
    // Waiting for any toast works because takeLast() has removed each earlier one.
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.takeLast(), "Failed to load contents: Server error: 500");
}

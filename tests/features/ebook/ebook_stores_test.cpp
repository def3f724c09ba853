/*
 * Checks what EbookStores keeps in the app's preferences: bookmarks, highlights with their notes,
 * reading places and display settings. Each test runs the store's coroutines to their end through
 * run() and then looks at the result through the store, through AppPrefs or in the file on disk.
 * The fake clock supplies the times and the ids made from them, so the moment it is advanced
 * matters. Highlights and notes belong to one account and outlive a log-out; the other data does
 * not.
 */
#include "features/ebook/ebook_stores.h"

#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct EbookStoresTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;

    // The account has to be set before a test touches the stores, because the notes are kept per
    // account.
    void SetUp() override { account.setAccount(QStringLiteral("alice")); }

    template <typename T>
    T run(QCoro::Task<T> task)
    {
        // A task can be moved but not copied, so it is handed on with std::move.
        return *runTask(std::move(task));
    }
    // Chosen over the template for tasks without a result. ASSERT_TRUE needs a function returning
    // void, and on failure it leaves only this helper, not the test that called it.
    void run(QCoro::Task<> task) { ASSERT_TRUE(runVoidTask(std::move(task))); }
    // Writes the raw text past EbookStores, which lets a test plant damaged values.
    void store(const QString& key, const QString& text) { run(AppPrefs::setValue(key, text)); }
    QString stored(const QString& key) { return AppPrefs::value(key).toString(); }
    // What the preference file on disk holds for key.
    QString onDisk(const QString& key)
    {
        // Pending changes have to be written out first, or the file could still hold the old
        // state.
        run(AppPrefs::flush());
        QFile file(AppPrefs::storeFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // With exceptions switched off, broken JSON gives a discarded value in which find() finds
        // nothing, so the result is an empty text.
        const auto doc = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
        const auto it = doc.find(key.toStdString());
        // dump() returns JSON, not the bare value: a stored text comes back with its quotes, and
        // quotes inside it are escaped.
        return it == doc.end() ? QString() : QString::fromStdString(it->dump());
    }
};

// The id is made from the time, so marks with the same time share an id. The position keeps its
// default.
Bookmark mark(qint64 bookId, const QString& anchor, qint64 time, const QString& title = {})
{
    Bookmark b;
    b.id = "bm_" + QString::number(time);
    b.bookId = bookId;
    b.anchorId = anchor;
    b.title = title;
    b.time = time;
    return b;
}

QStringList anchorsOf(const QList<Bookmark>& marks)
{
    QStringList anchors;
    for (const Bookmark& b : marks)
        anchors << b.anchorId;
    return anchors;
}

} // namespace

TEST_F(EbookStoresTest, BookmarksAreOnePerAnchorAndNewestFirst)
{
    EXPECT_TRUE(run(EbookStores::addBookmark(mark(1, "a", 10))));
    EXPECT_TRUE(run(EbookStores::addBookmark(mark(1, "b", 30))));
    EXPECT_TRUE(run(EbookStores::addBookmark(mark(2, "a", 20))));
    // An anchor is unique within its book: book 2 may have its own "a", but a second one in book 1
    // is refused even with a newer time.
    EXPECT_FALSE(run(EbookStores::addBookmark(mark(1, "a", 40)))) << "the second mark of an anchor";
    EXPECT_FALSE(run(EbookStores::addBookmark(mark(1, "", 50)))) << "an empty anchor is never stored";
    EXPECT_EQ(anchorsOf(run(EbookStores::loadBookmarks(1))), (QStringList{"b", "a"}));
    // Still 10: the refused mark with time 40 did not refresh the stored one.
    EXPECT_EQ(run(EbookStores::loadBookmarks(1)).last().time, 10);
    EXPECT_TRUE(run(EbookStores::hasBookmarkAnchor(1, "a")));
    EXPECT_FALSE(run(EbookStores::hasBookmarkAnchor(3, "a")));
    EXPECT_FALSE(run(EbookStores::hasBookmarkAnchor(1, "")));

    run(EbookStores::removeBookmarkAnchor(1, "a"));
    EXPECT_EQ(anchorsOf(run(EbookStores::loadBookmarks(1))), QStringList{"b"});
    // Removal is limited to the given book, so the same anchor in book 2 stays.
    EXPECT_EQ(anchorsOf(run(EbookStores::loadBookmarks(2))), QStringList{"a"});
    EXPECT_TRUE(onDisk("ebook_bookmarks").contains("position")) << "the local form, with the nested position";
}

TEST_F(EbookStoresTest, MergingLetsTheServersEqualOrNewerCopyWin)
{
    run(EbookStores::addBookmark(mark(1, "same", 100, "local")));
    run(EbookStores::addBookmark(mark(1, "newer", 101, "local")));
    run(EbookStores::addBookmark(mark(1, "only-here", 5, "local")));
    const QList<Bookmark> server{mark(1, "same", 100, "server"), mark(1, "newer", 100, "server"),
                                 mark(1, "new", 7, "server"), mark(2, "other-book", 9, "server"),
                                 mark(1, "", 8, "server")};
    const QList<Bookmark> merged = run(EbookStores::mergeBookmarks(1, server));
    // Sorted by time: 101, 100, 7, 5. The mark missing on the server is kept, and the server's
    // mark without an anchor is dropped.
    EXPECT_EQ(anchorsOf(merged), (QStringList{"newer", "same", "new", "only-here"}));
    EXPECT_EQ(merged[0].title, "local") << "a local mark 1 ms newer stays";
    EXPECT_EQ(merged[1].title, "server") << "the same time takes the server's copy";
    EXPECT_TRUE(run(EbookStores::loadBookmarks(2)).isEmpty()) << "another book's marks are left out";

    // A mark removed here whose deletion on the server failed comes back at the next merge.
    run(EbookStores::removeBookmarkAnchor(1, "new"));
    EXPECT_TRUE(anchorsOf(run(EbookStores::mergeBookmarks(1, server))).contains("new"));
}

TEST_F(EbookStoresTest, HighlightSwitchKeepsANote)
{
    const auto record = run(EbookStores::toggleHighlight(1, "p1", "Title"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->color, "yellow");
    EXPECT_EQ(record->note, "");
    EXPECT_EQ(record->id, "hn_" + QString::number(clock.nowMs()));
    // Without a note nothing is left to keep, so the whole record goes and the result is empty.
    EXPECT_EQ(run(EbookStores::toggleHighlight(1, "p1", "Title")), std::nullopt) << "switched off without a note";
    EXPECT_FALSE(run(EbookStores::hasNote(1, "p1")));

    // The clock has not moved since the first switch, so this new record gets the same id. The id
    // check below, which compares with the first record, depends on that.
    run(EbookStores::toggleHighlight(1, "p1", "Title"));
    // Advanced only now, so that the time of the note differs from the time in the id.
    clock.advance(1000);
    run(EbookStores::saveNote(1, "p1", "Title 2", "  my note \n"));
    auto found = run(EbookStores::findNote(1, "p1"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->note, "my note");
    EXPECT_EQ(found->color, "yellow") << "a note keeps the highlight";
    EXPECT_EQ(found->id, record->id) << "and the id";
    EXPECT_EQ(found->time, clock.nowMs());

    clock.advance(1000);
    const auto off = run(EbookStores::toggleHighlight(1, "p1", "Title 3"));
    // With a note the record survives the switch: the colour is emptied, and the title is taken
    // from this call.
    ASSERT_TRUE(off.has_value()) << "switching off keeps the note";
    EXPECT_EQ(off->color, "");
    EXPECT_EQ(off->note, "my note");
    EXPECT_EQ(off->title, "Title 3");
    EXPECT_EQ(run(EbookStores::loadNotes(1)).size(), 1);
    EXPECT_EQ(run(EbookStores::toggleHighlight(1, "p1", "T"))->color, "yellow") << "and on again";

    // A note without a highlight, an empty note, and removing both.
    run(EbookStores::saveNote(1, "p2", "T", ""));
    // A record with neither a colour nor a text is stored all the same and counts as a note.
    EXPECT_TRUE(run(EbookStores::hasNote(1, "p2")));
    EXPECT_FALSE(run(EbookStores::findNote(1, "p2"))->hasHighlight());
    // Takes the highlight and the note together; only the record of p2 remains.
    run(EbookStores::removeNote(1, "p1"));
    EXPECT_FALSE(run(EbookStores::hasNote(1, "p1")));
    EXPECT_EQ(run(EbookStores::loadNotes(1)).size(), 1);

    // Empty anchors are never stored.
    EXPECT_EQ(run(EbookStores::toggleHighlight(1, "", "T")), std::nullopt);
    run(EbookStores::saveNote(1, "", "T", "n"));
    EXPECT_EQ(run(EbookStores::findNote(1, "")), std::nullopt);
    EXPECT_EQ(run(EbookStores::loadNotes(1)).size(), 1);
}

TEST_F(EbookStoresTest, NotesStayWithTheirAccountAcrossLogOuts)
{
    // One item of each kind is stored, the font size off its default, so that its loss at log-out
    // can be seen.
    run(EbookStores::toggleHighlight(1, "p1", "Mine"));
    run(EbookStores::addBookmark(mark(1, "a", 1)));
    run(EbookStores::saveAnchor(1, "p1"));
    run(EbookStores::markPlaceAccepted(1));
    run(EbookStores::saveConfig(LayoutConfig().copyWith(20.0)));
    run(AppPrefs::logout());

    account.setAccount("bob");
    EXPECT_TRUE(run(EbookStores::loadNotes(1)).isEmpty()) << "another account sees none";
    // Gives the second account a list of its own; the count of one further down shows that the two
    // do not mix.
    run(EbookStores::saveNote(1, "p9", "Bob's", "n"));

    account.setAccount("alice");
    const auto notes = run(EbookStores::loadNotes(1));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].title, "Mine");
    // The key is asked for after the switch back, so it is the one for alice.
    EXPECT_TRUE(onDisk(EbookStores::highlightsKey()).contains("Mine"));
    // Bookmarks, places and settings go with the log-out.
    EXPECT_TRUE(run(EbookStores::loadBookmarks(1)).isEmpty());
    EXPECT_EQ(run(EbookStores::loadPlace(1)), std::nullopt);
    EXPECT_EQ(run(EbookStores::loadConfig()), LayoutConfig());
    // An invalid QVariant means that the key is gone, not that it holds an empty value.
    EXPECT_EQ(AppPrefs::value("ebook_pos_accepted_1"), QVariant());
}

TEST_F(EbookStoresTest, DamagedListsReadAsEmptyUntilTheNextWrite)
{
    struct Case {
        QString stored;
        int count;
    };
    // A list cut short, a map in place of a list and a title of the wrong type each make the whole
    // list read as empty. Items that are no maps, as in the last case, do not hide the valid one.
    const std::vector<Case> cases{{"", 0},
                                  {"not json", 0},
                                  {R"([{"id":"bm_1","bookId":1,"anchorId":"a")", 0},
                                  {R"({"id":"bm_1"})", 0},
                                  {R"([{"bookId":1,"anchorId":"a","title":5}])", 0},
                                  {R"([5,"x",{"bookId":1,"anchorId":"a","blockIndex":3}])", 1}};
    for (const Case& c : cases) {
        store("ebook_bookmarks", c.stored);
        EXPECT_EQ(run(EbookStores::loadBookmarks(1)).size(), c.count) << c.stored.toStdString();
        store(EbookStores::highlightsKey(), c.stored);
        EXPECT_EQ(run(EbookStores::loadNotes(1)).size(), c.count) << c.stored.toStdString();
    }
    store("ebook_bookmarks", "not json");
    EXPECT_FALSE(run(EbookStores::hasBookmarkAnchor(1, "a")));
    // Reading does not repair the stored text; only the write below replaces it.
    EXPECT_EQ(stored("ebook_bookmarks"), "not json") << "left as it was";
    EXPECT_TRUE(run(EbookStores::addBookmark(mark(1, "a", 1))));
    EXPECT_EQ(run(EbookStores::loadBookmarks(1)).size(), 1) << "replaced at the next write";
}

TEST_F(EbookStoresTest, PlacesAreNeverEmptyAndCarryTheirTimes)
{
    EXPECT_EQ(run(EbookStores::loadAnchor(4)), std::nullopt);
    run(EbookStores::saveAnchor(4, ""));
    EXPECT_FALSE(AppPrefs::value("pos_4").isValid()) << "an empty anchor is not stored";
    // Plants the empty text that saveAnchor() refuses to write; reading must treat it as no place
    // as well.
    store("pos_4", "");
    EXPECT_EQ(run(EbookStores::loadAnchor(4)), std::nullopt);

    run(EbookStores::saveAnchor(4, "p7"));
    EXPECT_EQ(onDisk("pos_4"), "\"p7\"") << "a plain text";
    EXPECT_EQ(run(EbookStores::loadAnchor(4)), "p7");
    // The place holds the anchor, the time it was saved and the time it was accepted, which is 0
    // until then.
    EXPECT_EQ(run(EbookStores::loadPlace(4)), (EbookPlace{"p7", clock.nowMs(), 0}));
    clock.advance(500);
    run(EbookStores::markPlaceAccepted(4));
    // Accepting sets only the second time; the time of saving stays 500 ms behind.
    EXPECT_EQ(run(EbookStores::loadPlace(4)), (EbookPlace{"p7", clock.nowMs() - 500, clock.nowMs()}));
}

TEST_F(EbookStoresTest, SettingsAreClampedAndKeepUnknownThemes)
{
    struct Case {
        QString stored;
        double fontSize;
        QString theme;
    };
    // Sizes are held between 12 and 30. The text "20" is not taken as a number, unlike in the
    // records, and a theme of the wrong type discards the valid size beside it.
    const std::vector<Case> cases{
        {"", 18, "paper"},
        {R"({"font_size": 40})", 30, "paper"},
        {R"({"font_size": 3})", 12, "paper"},
        {R"({"font_size": 21.5, "theme": "night"})", 21.5, "night"},
        {R"({"font_size": "20"})", 18, "paper"},
        {R"({"theme": "blue"})", 18, "blue"},
        {R"({"theme": 3, "font_size": 20})", 18, "paper"},
        {R"({"font_size": null, "theme": null})", 18, "paper"},
        {R"([1])", 18, "paper"},
        {"{broken", 18, "paper"},
    };
    for (const Case& c : cases) {
        store("ebook_settings", c.stored);
        const LayoutConfig config = run(EbookStores::loadConfig());
        // Whole configurations are compared, so the settings that are not stored must be at their
        // defaults.
        EXPECT_EQ(config, LayoutConfig().copyWith(c.fontSize, c.theme)) << c.stored.toStdString();
    }
    run(EbookStores::saveConfig(LayoutConfig().copyWith(24.0, QString("sepia"))));
    // The settings are JSON kept inside a text, hence the escaped quotes. Only the size and the
    // theme are written.
    EXPECT_EQ(onDisk("ebook_settings"), R"("{\"font_size\":24.0,\"theme\":\"sepia\"}")");
}

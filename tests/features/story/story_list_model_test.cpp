/*
 * Checks how the story list model turns one list after another into rows and Qt signals. The
 * helpers build stored and pending stories, and keys() reads the row keys back from the model, so
 * a whole order is compared in one step. The signal tests set a list, clear or create the spies,
 * then set the next list, so that the counts belong to that one step. The others look at the
 * values of the roles, at stories sharing an id and at the map given to the editor.
 */
#include "features/story/story_list_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Empty content means the default text, "s7" for id 7, so two calls with the same id give equal
// stories. The photos mix a server path with a local one, since the model treats them differently.
StoryItem stored(qint64 id, const QString& content = {})
{
    StoryItem s;
    s.storyId = id;
    s.username = "alice";
    s.storyTime = "20240102030405";
    s.content = content.isEmpty() ? QStringLiteral("s%1").arg(id) : content;
    s.photos = "story/photo/a.jpg,/home/alice/b.jpg";
    return s;
}

StoryItem pending(const QString& pendingId, const QString& content = "queued")
{
    StoryItem s;
    s.isPending = true;
    s.pendingId = pendingId;
    s.content = content;
    s.storyTime = "20240601000000";
    s.photos = "blob:http://x/1";
    return s;
}

QStringList keys(const StoryListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), StoryListModel::ItemKeyRole).toString();
    return out;
}

// Counts the signals a view would receive from the model. It hears only what comes after its
// construction, so it has to be made before the change under test.
struct Spies {
    explicit Spies(StoryListModel& m)
        : resets(&m, &QAbstractItemModel::modelReset)
        , inserts(&m, &QAbstractItemModel::rowsInserted)
        , removes(&m, &QAbstractItemModel::rowsRemoved)
        , moves(&m, &QAbstractItemModel::rowsMoved)
        , changes(&m, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy resets, inserts, removes, moves, changes;
    void clear()
    {
        // The loop goes over pointers because an initializer list copies its elements and a
        // QSignalSpy, being a QObject, cannot be copied.
        for (QSignalSpy* s : {&resets, &inserts, &removes, &moves, &changes})
            s->clear();
    }
};

} // namespace

TEST(StoryListModelTest, RowsAreReadyToShow)
{
    StoryListModel model;
    model.setStories({pending("alice-1"), stored(7), pending("alice-2", "")}, true, "h.test");
    EXPECT_EQ(keys(model), QStringList({"p:alice-1", "s:7", "p:alice-2"}));
    const QModelIndex s = model.index(1);
    EXPECT_EQ(model.data(s, StoryListModel::TimeTextRole).toString(), "2024-01-02 03:04:05");
    EXPECT_EQ(model.data(s, StoryListModel::PhotosRole).toStringList(),
              QStringList({"story/photo/a.jpg", "/home/alice/b.jpg"}));
    const QStringList urls = model.data(s, StoryListModel::PhotoUrlsRole).toStringList();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(urls[0].startsWith("http://h.test") && urls[0].endsWith("/story/photo/a.jpg")) << urls[0].toStdString();
    // A stored story's local path names nothing on this machine: the tile shows its error.
    EXPECT_EQ(urls[1], "");
    EXPECT_EQ(model.data(model.index(0), StoryListModel::PhotoUrlsRole).toStringList(), QStringList{"blob:http://x/1"});
    EXPECT_TRUE(model.data(s, StoryListModel::ShowsActionsRole).toBool());
    EXPECT_FALSE(model.data(model.index(0), StoryListModel::ShowsActionsRole).toBool());
    // The marker needs text as well as the pending state: row 0 has "queued" and shows it, row 2
    // is pending with empty content and does not.
    EXPECT_TRUE(model.data(model.index(0), StoryListModel::ShowsPendingMarkerRole).toBool());
    EXPECT_FALSE(model.data(model.index(2), StoryListModel::ShowsPendingMarkerRole).toBool());
    EXPECT_EQ(model.data(model.index(0), StoryListModel::PendingIdRole).toString(), "alice-1");

    // Same stories, only the flag differs: the actions of a stored row must follow the flag even
    // when no story changed.
    model.setStories(model.stories(), false, "h.test");
    EXPECT_FALSE(model.data(model.index(1), StoryListModel::ShowsActionsRole).toBool());
}

TEST(StoryListModelTest, ANewListChangesRowsInPlaceNeverByAReset)
{
    StoryListModel model;
    Spies spies(model);
    model.setStories({stored(1), stored(2), stored(3)}, true, "h");
    // Three new rows in a row arrive as one inserted range, not as three signals.
    EXPECT_EQ(spies.inserts.size(), 1);
    spies.clear();

    // A queued story on top and an edit in place.
    model.setStories({pending("alice-9"), stored(1), stored(2, "edited"), stored(3)}, true, "h");
    EXPECT_EQ(keys(model), QStringList({"p:alice-9", "s:1", "s:2", "s:3"}));
    EXPECT_EQ(spies.inserts.size(), 1);
    EXPECT_EQ(spies.removes.size(), 0);
    ASSERT_EQ(spies.changes.size(), 1);
    // Story 2 now sits in row 2, below the queued story and story 1. The changed range begins and
    // ends there, so the unchanged rows around it are not redrawn.
    EXPECT_EQ(spies.changes[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(spies.changes[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(model.data(model.index(2), StoryListModel::ContentRole).toString(), "edited");
    spies.clear();

    // The queued one uploaded (a stored story now), one deleted, one moved up.
    model.setStories({stored(3), stored(10), stored(1)}, true, "h");
    EXPECT_EQ(keys(model), QStringList({"s:3", "s:10", "s:1"}));
    EXPECT_EQ(spies.resets.size(), 0);
    // Once p:alice-9 and s:2 are removed, s:1 and s:3 remain, and a single move puts s:3 on top.
    // Removing and inserting it again would lose a view's selection of that row.
    EXPECT_EQ(spies.moves.size(), 1);
    spies.clear();

    // The same list again: nothing at all.
    model.setStories(model.stories(), true, "h");
    EXPECT_EQ(spies.inserts.size() + spies.removes.size() + spies.moves.size() + spies.changes.size(), 0);
    EXPECT_EQ(spies.resets.size(), 0);
}

TEST(StoryListModelTest, AWholeNewOrderIsOneLayoutChangeWithPersistentRowsFollowingTheirStories)
{
    StoryListModel model;
    QList<StoryItem> byTime;
    for (int id = 1; id <= 200; ++id)
        byTime << stored(id);
    model.setStories(byTime, true, "h");
    // Created after the first fill, so the insertion of the 200 rows is not counted.
    Spies spies(model);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    // Ids start at 1 and rows at 0, so story 5 is in row 4 and story 200 in row 199. Qt keeps
    // persistent indexes right only if the model updates them during a layout change, which is
    // what these two check.
    const QPersistentModelIndex story5(model.index(4));
    const QPersistentModelIndex story200(model.index(199));

    // The server's order (reversed here), one story gone, one new, one edited.
    QList<StoryItem> byId;
    for (int id = 200; id >= 1; --id) {
        if (id != 7)
            byId << stored(id, id == 50 ? "edited" : QString());
    }
    // Without story 7 there are 199 stories, and this one makes 200 again. It lands in row 10,
    // between 191 and 190.
    byId.insert(10, stored(999));
    model.setStories(byId, true, "h");

    QStringList expected;
    for (const StoryItem& s : byId)
        expected << StoryListModel::itemKey(s);
    EXPECT_EQ(keys(model), expected);
    EXPECT_EQ(layouts.size(), 1);
    // Nearly every row changes place, so moving them singly would send a long run of signals; the
    // reordering has to come as the one layoutChanged counted above.
    EXPECT_EQ(spies.moves.size(), 0);
    EXPECT_EQ(spies.resets.size(), 0);
    EXPECT_EQ(spies.removes.size(), 1);
    EXPECT_EQ(spies.inserts.size(), 1);
    EXPECT_EQ(model.data(story5, StoryListModel::ItemKeyRole).toString(), "s:5");
    EXPECT_EQ(model.data(story200, StoryListModel::ItemKeyRole).toString(), "s:200");
    const int edited = static_cast<int>(expected.indexOf("s:50"));
    EXPECT_EQ(model.data(model.index(edited), StoryListModel::ContentRole).toString(), "edited");
    // A change signal may span several rows, so any range that covers the edited row counts. That
    // row is 151: 150 stories with higher ids and the new 999 stand before it.
    bool editedSignalled = false;
    for (const QList<QVariant>& change : spies.changes)
        editedSignalled |= change[0].toModelIndex().row() <= edited && change[1].toModelIndex().row() >= edited;
    EXPECT_TRUE(editedSignalled);

    // Back to the stored order.
    spies.clear();
    model.setStories(byTime, true, "h");
    EXPECT_EQ(keys(model).first(), "s:1");
    EXPECT_EQ(model.rowCount(), 200);
    // The layouts spy is not part of Spies and was not cleared, so this is 1 from before plus 1
    // for the way back.
    EXPECT_EQ(layouts.size(), 2);
    EXPECT_EQ(spies.moves.size(), 0);
    EXPECT_EQ(model.data(story5, StoryListModel::ItemKeyRole).toString(), "s:5");
    // Story 5 was in row 195 of the reversed list and is back in row 4, so its index followed it
    // both ways.
    EXPECT_EQ(story5.row(), 4);
}

TEST(StoryListModelTest, StoriesStoredTwiceStayRowsOfTheirOwn)
{
    StoryListModel model;
    model.setStories({stored(0, "a"), stored(0, "b"), stored(4), stored(4)}, true, "h");
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(keys(model), QStringList({"s:0", "s:0", "s:4", "s:4"}));
    // Keys are not unique here, so the new s:0 could be paired with either old row. Whichever one
    // is kept, it must end up showing "b", and the surplus rows must go.
    model.setStories({stored(0, "b"), stored(4)}, true, "h");
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0), StoryListModel::ContentRole).toString(), "b");
}

TEST(StoryListModelTest, QueuedLocalPhotosShowAndEntryAtGivesTheEditorsMap)
{
    StoryItem queued = pending("alice-3");
    queued.photos = "/data/story_pending/alice-3/1.jpg,story/photo/a.jpg";
    queued.storyTime = "20240102030405";
    StoryListModel model;
    model.setStories({queued, stored(7)}, true, "h.test");
    const QStringList urls = model.data(model.index(0), StoryListModel::PhotoUrlsRole).toStringList();
    ASSERT_EQ(urls.size(), 2);
    // The story is pending, so its local photo becomes a file url; the same kind of path in a
    // stored story gives an empty one. The third slash is the start of the absolute path.
    EXPECT_EQ(urls[0], "file:///data/story_pending/alice-3/1.jpg");

    const QVariantMap entry = model.entryAt(0);
    EXPECT_TRUE(entry["isPending"].toBool());
    EXPECT_EQ(entry["pendingId"].toString(), "alice-3");
    StoryItem back = StoryItem::fromMap(entry);
    // The pending state and id are set by hand, so the comparison below tests how the other
    // fields, such as time, content and photos, survive the way through the map.
    back.isPending = true;
    back.pendingId = "alice-3";
    EXPECT_EQ(back, queued);
    EXPECT_EQ(StoryItem::fromMap(model.entryAt(1)), stored(7));
    // With two rows, 2 is just past the end and -1 is Qt's "no row"; both give an empty map.
    EXPECT_TRUE(model.entryAt(2).isEmpty());
    EXPECT_TRUE(model.entryAt(-1).isEmpty());
}

/*
 * Checks the plain records of stories and queued stories: formatting of the packed time text,
 * reading from loosely typed rows, and conversion between the two. A queued story goes to a row
 * and back through toMap() and fromMap(), and becomes a list entry through toStoryItem(). Image
 * lists change their separator on the way, from newlines in the queue row to commas in the story.
 */
#include "features/story/models/story_item.h"
#include "features/story/models/story_pending_item.h"

#include <gtest/gtest.h>

// Fourteen characters, or fifteen with a leading "-", are cut into date and time. Shorter text
// comes back unchanged, and the digits are not checked as a calendar date, so year 0000 passes.
TEST(StoryRecordsTest, ChangeStoryTimeFormsEachLengthAndSign)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"", ""},
        {"20240102030405", "2024-01-02 03:04:05"},
        {"00000101000000", "0000-01-01 00:00:00"},
        {"-05000102030405", "-0500-01-02 03:04:05"},
        {"2024010203040599", "2024-01-02 03:04:05"},  // beyond the fourteenth dropped
        {"-050001020304059", "-0500-01-02 03:04:05"}, // beyond the fifteenth dropped
        {"2024010203040", "2024010203040"},           // 13 characters
        {"-0500010203040", "-0500010203040"},         // 14 characters with a "-"
        {"2024-01-02", "2024-01-02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(changeStoryTime(c.in), c.out) << c.in.toStdString();
}

TEST(StoryRecordsTest, StoryItemReadsRowsLenientlyAndListsItsPhotos)
{
    // Values arrive in mixed types: "7" is read as 7, 12.9 is cut to 12 and 42 becomes text.
    // Missing keys leave their fields empty.
    const StoryItem item = StoryItem::fromMap({{"id", "7"},
                                               {"story_id", 12.9},
                                               {"username", "ann"},
                                               {"content", 42},
                                               {"story_time", "20240102030405"},
                                               {"photos", "a/photo/1.jpg, ,,/tmp/b.jpg "}});
    EXPECT_EQ(item.id, 7);
    EXPECT_EQ(item.storyId, 12);
    EXPECT_EQ(item.content, "42");
    EXPECT_TRUE(item.name.isEmpty());
    EXPECT_TRUE(item.createTime.isEmpty());
    EXPECT_FALSE(item.isPending);
    // Blank pieces between commas are dropped, but a kept piece is not trimmed, so the space after
    // "/tmp/b.jpg" stays.
    EXPECT_EQ(item.photoList(), QStringList({"a/photo/1.jpg", "/tmp/b.jpg "}));
    EXPECT_EQ(StoryItem::fromMap(item.toMap()), item);
    EXPECT_EQ(StoryItem::fromMap({{"id", "x"}, {"story_id", true}}).storyId, 1);

    const struct {
        QString content;
        QString photos;
        bool empty;
    } cases[] = {{"", "", true}, {"", ", ", true}, {"", "p/photo/1.jpg", false}, {"words", "", false}};
    // A photo list of nothing but separators counts as no photos, so ", " without words is still
    // empty.
    for (const auto& c : cases) {
        StoryItem s;
        s.content = c.content;
        s.photos = c.photos;
        EXPECT_EQ(s.isEmpty(), c.empty) << c.content.toStdString() << "|" << c.photos.toStdString();
    }
}

TEST(StoryRecordsTest, PendingItemRoundTripsAndStandsForItsStory)
{
    EXPECT_EQ(StoryPendingItem::splitImages("a\nb\n"), QStringList({"a", "b"}));
    EXPECT_TRUE(StoryPendingItem::splitImages("").isEmpty());

    StoryPendingItem pending;
    pending.id = 3;
    pending.pendingId = "ann-1700000000000";
    pending.username = "ann";
    pending.content = "note";
    pending.storyTime = "20240102030405";
    pending.images = {"http://h/x.jpg", "/q/0.jpg"};
    pending.retryCount = 4;
    pending.state = StoryPendingItem::kSetAside;
    pending.createTimeDb = "20240102030406";
    QVariantMap row = pending.toMap();
    // The row leaves out the id, so it is put back by hand before the round trip is compared.
    EXPECT_FALSE(row.contains("id"));
    EXPECT_EQ(row.value("images").toString(), "http://h/x.jpg\n/q/0.jpg");
    row.insert("id", 3);
    EXPECT_EQ(StoryPendingItem::fromMap(row), pending);
    // Padded digits are still read as 9, while a word where a number belongs gives 0.
    row.insert("retry_count", " 9 ");
    row.insert("state", "aside");
    EXPECT_EQ(StoryPendingItem::fromMap(row).retryCount, 9);
    EXPECT_EQ(StoryPendingItem::fromMap(row).state, 0);

    // Negative story ids are shown as 0 and 31 stays 31. The queue's own id of 3 must not leak
    // into the shown item, whose id remains 0.
    for (const qint64 storyId : {qint64(0), qint64(-5), qint64(31)}) {
        pending.storyId = storyId;
        const StoryItem shown = pending.toStoryItem();
        EXPECT_EQ(shown.storyId, qMax<qint64>(storyId, 0));
        EXPECT_EQ(shown.id, 0);
        EXPECT_TRUE(shown.isPending);
        EXPECT_EQ(shown.pendingId, pending.pendingId);
        EXPECT_EQ(shown.photos, "http://h/x.jpg,/q/0.jpg");
        EXPECT_EQ(shown.storyTime, pending.storyTime);
    }
}

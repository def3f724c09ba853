/*
 * Checks which photo addresses are chosen for loading ahead of time and how their downloads are
 * run. The first test calls urlsOf directly on hand-built stories. The second hands the prefetcher
 * a fetch that notes its url and then waits at a gate, so the test decides when a download ends
 * and can count those started in between.
 */
#include "features/story/story_image_prefetcher.h"

#include "support/pause_gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

StoryItem withPhotos(const QString& photos, bool queued = false)
{
    StoryItem s;
    s.storyId = 1;
    s.storyTime = "20240101000000";
    s.photos = photos;
    s.isPending = queued;
    return s;
}

} // namespace

TEST(StoryImagePrefetcherTest, TakesTwoPhotosOfTheFirstTenStoredStories)
{
    const QString host = "h.test";
    EXPECT_EQ(StoryImagePrefetcher::urlsOf({withPhotos("a,b,c,d,e")}, host).size(), 2);
    QList<StoryItem> queued(10, withPhotos("q1,q2", true));
    EXPECT_TRUE(StoryImagePrefetcher::urlsOf(queued, host).isEmpty());
    // The ten pending stories give no urls yet still use up the ten places, so the stored eleventh
    // is not reached.
    queued << withPhotos("eleventh");
    EXPECT_TRUE(StoryImagePrefetcher::urlsOf(queued, host).isEmpty());

    // Spaces are trimmed, and blob and empty entries are dropped before the limit of two is
    // applied: 1 url from the first story and 2 from the second make 3.
    const QStringList urls = StoryImagePrefetcher::urlsOf(
        {withPhotos(" blob:http://x/1 , story/photo/a.jpg"), withPhotos("http://cdn.test/b.jpg,,c.jpg")}, host);
    ASSERT_EQ(urls.size(), 3);
    EXPECT_TRUE(urls[0].startsWith("http://h.test") && urls[0].endsWith("/story/photo/a.jpg")) << urls[0].toStdString();
    EXPECT_EQ(urls[1], "http://cdn.test/b.jpg");
    EXPECT_TRUE(urls[2].endsWith("/c.jpg"));
}

TEST(StoryImagePrefetcherTest, ThreeDownloadsAtATimeOneRunAtATimeOnlyOnlineAndFailuresIgnored)
{
    PauseGate gate;
    gate.close();
    QStringList started;
    bool online = false;
    StoryImagePrefetcher prefetcher({.fetch = [&](QString url) -> QCoro::Task<> {
                                         started << url;
                                         co_await gate.pass();
                                         if (url.endsWith("bad"))
                                             throw std::runtime_error("404");
                                     },
                                     .online = [&] { return online; }});
    QList<StoryItem> list;
    for (const char* photos : {"1,bad", "3,4", "5"})
        list << withPhotos(QString::fromLatin1(photos));

    ASSERT_TRUE(runVoidTask(prefetcher.prefetch(list)));
    EXPECT_TRUE(started.isEmpty());

    online = true;
    const auto run = startTask(prefetcher.prefetch(list));
    EXPECT_EQ(started.size(), 3);
    EXPECT_TRUE(prefetcher.running());
    // The gate is still shut, so this call can finish only by turning away at once; waiting for
    // the first run would hang.
    ASSERT_TRUE(runVoidTask(prefetcher.prefetch(list)));
    EXPECT_EQ(started.size(), 3);
    // One finished download frees one place: 3 started becomes 4, and the fifth still waits.
    gate.releaseOne();
    EXPECT_TRUE(waitUntil([&] { return started.size() == 4; }));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    EXPECT_FALSE(run->error);
    EXPECT_EQ(started.size(), 5);
    EXPECT_FALSE(prefetcher.running());
}

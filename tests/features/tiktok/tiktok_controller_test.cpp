#include "features/tiktok/tiktok_controller.h"

#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_server.h"
#include "support/standin_video_library.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Video = StandinVideoLibrary::Video;

// Member order matters: the library is built on the server, and the controller comes last so that
// it is destroyed before both. The controller also exists before SetUp has set the account and the
// host, so loads belong in the test body.
struct TikTokControllerTest : ::testing::Test {
    AccountFixture account;
    FakeClock clock;
    StandinServer server;
    StandinVideoLibrary library{server};
    std::unique_ptr<TikTokController> controller = std::make_unique<TikTokController>();

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }

    // The task has to finish normally even when the request fails, which FailedPagesChangeNothing
    // depends on. A failed ASSERT here leaves only this helper, and the test itself goes on.
    void first() { ASSERT_TRUE(runVoidTask(controller->loadFirstPage())); }
    void next() { ASSERT_TRUE(runVoidTask(controller->loadNextPage())); }

    QList<QString> authors() const
    {
        QList<QString> out;
        for (const TikTokVideo& v : controller->videos())
            out << v.username;
        return out;
    }
    QList<qint64> ids() const
    {
        QList<qint64> out;
        for (const TikTokVideo& v : controller->videos())
            out << v.id;
        return out;
    }
    // The page and query id of every feed request, in order.
    QList<std::pair<QString, QString>> pagesAsked() const
    {
        QList<std::pair<QString, QString>> out;
        for (const StandinRequest& r : server.requests()) {
            // Play reports are skipped by their method. The dash marks a request without a queryId
            // parameter, which an empty value could not be told from.
            if (r.method == QLatin1String("GET"))
                out.append({r.queryValue("page"), r.target.contains("queryId=") ? r.queryValue("queryId") : "-"});
        }
        return out;
    }
    // Waits for the setPlay reports sent so far to land.
    void settle(qsizetype plays)
    {
        // The result is ignored on purpose: if reports are missing after two seconds, the
        // comparison of plays that follows fails and shows them.
        waitUntil([&] { return library.plays.size() >= plays; }, 2000);
    }
};

} // namespace

TEST_F(TikTokControllerTest, StartsLoadingMutedAndVisible)
{
    // Loading is the state even before any request, and it is what makes an early loadNextPage do
    // nothing.
    EXPECT_EQ(controller->state(), TikTokController::State::loading);
    EXPECT_TRUE(controller->muted());
    EXPECT_TRUE(controller->tabVisible());
    EXPECT_EQ(controller->page(), 0);
    EXPECT_EQ(controller->totalPages(), 0);
    EXPECT_EQ(controller->activeIndex(), 0);
}

TEST_F(TikTokControllerTest, PagesThroughAndStartsOverAfterTheLastPage)
{
    // The second argument is the first id and the rest count up, so the three pages hold the ids 1
    // and 2, then 3, then 4.
    library.pages = {StandinVideoLibrary::videosBy({"a", "b"}, 1), StandinVideoLibrary::videosBy({"c"}, 3),
                     StandinVideoLibrary::videosBy({"d"}, 4)};
    library.queryIds = {"q1", "", "q3"};
    first();
    EXPECT_EQ(controller->state(), TikTokController::State::ready);
    settle(1);
    // Each report pairs a video id with its position. The first page reports the video at index 0
    // without any call to setActiveIndex.
    EXPECT_EQ(library.plays, (QList<std::pair<QString, QString>>{{"1", "0"}}));
    next();
    next();
    EXPECT_EQ(controller->page(), 3);
    EXPECT_EQ(controller->queryId(), "q3");
    next();
    EXPECT_EQ(controller->page(), 1);
    // Starting over after page 3 of 3 appends page 1 again, so ids 1 and 2 occur twice. An id is
    // therefore not a unique key in this list.
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(controller->videoModel()->rowCount(), 6);
    // Page 2 sent no query id, so the one of page 1 went on with page 3; the start-over sends none.
    EXPECT_EQ(pagesAsked(), (QList<std::pair<QString, QString>>{{"1", "-"}, {"2", "q1"}, {"3", "q1"}, {"1", "-"}}));
    EXPECT_EQ(controller->queryId(), "q1");
    EXPECT_EQ(library.plays.size(), 1) << "paging reports nothing by itself";
}

TEST_F(TikTokControllerTest, UnknownTotalNeverStartsOver)
{
    library.pages = {StandinVideoLibrary::videosBy({"a"}, 1)};
    // A total of 0 means unknown, not reached: comparing the page with it as a limit would send
    // every next page back to 1. Here the page number climbs to 3.
    library.totalPages = 0;
    first();
    next();
    next();
    EXPECT_EQ(controller->page(), 3);
    EXPECT_EQ(controller->totalPages(), 0);
    EXPECT_EQ(pagesAsked().back().first, "3");
}

TEST_F(TikTokControllerTest, FailedPagesChangeNothing)
{
    library.pages = {StandinVideoLibrary::videosBy({"a", "b"}, 1), StandinVideoLibrary::videosBy({"c"}, 3)};
    library.queryIds = {"q1"};
    first();
    server.onServlet("tiktok", [](const StandinRequest&) { return StandinReply::withStatus(503); });
    next();
    // The page number moves only on success, so the next attempt asks for page 2 again. The
    // loading flag must be cleared as well, or paging would stay blocked.
    EXPECT_EQ(controller->page(), 1);
    EXPECT_FALSE(controller->loadingMore());
    first();
    // A failed reload goes back to ready because the older videos are still there to show.
    EXPECT_EQ(controller->state(), TikTokController::State::ready);
    EXPECT_EQ(ids(), (QList<qint64>{1, 2}));
    EXPECT_EQ(controller->page(), 1);
    EXPECT_EQ(controller->queryId(), "") << "a first page clears the query id before it asks";

    // This answer arrives with a good status but cannot be decoded, since the title is a number.
    // It has to leave the list alone just as a 503 does.
    server.onServlet("tiktok", [](const StandinRequest&) { return StandinReply::json(R"({"data":[{"title":1}]})"); });
    next();
    EXPECT_EQ(ids(), (QList<qint64>{1, 2}));
}

TEST_F(TikTokControllerTest, RemovingAnAuthorKeepsTheSameVideoOnScreen)
{
    library.pages = {StandinVideoLibrary::videosBy({"a", "b", "a", "b", "c"}, 1)};
    first();
    // Index 3 is the second "b", so the active video is itself among those removed. Three videos
    // remain, and index 2 is "c", the one that followed it.
    controller->setActiveIndex(3);
    QSignalSpy changed(controller.get(), &TikTokController::changed);
    controller->removeVideosOf("b");
    EXPECT_EQ(authors(), (QList<QString>{"a", "a", "c"}));
    EXPECT_EQ(controller->activeIndex(), 2);
    EXPECT_EQ(controller->videoModel()->rowCount(), 3);
    // Only a lower bound is checked, so the removal may signal more than once.
    EXPECT_GE(changed.size(), 1);

    controller->setActiveIndex(2);
    controller->removeVideosOf("c");
    EXPECT_EQ(controller->activeIndex(), 1) << "the active video went: the last one takes its place";
    controller->removeVideosOf("a");
    EXPECT_TRUE(controller->videos().isEmpty());
    // An empty list has index 0, not -1, so the index alone does not tell that a video exists.
    EXPECT_EQ(controller->activeIndex(), 0);
    EXPECT_EQ(controller->videoModel()->rowCount(), 0);
}

TEST_F(TikTokControllerTest, ActiveIndexOutsideTheListReportsNothing)
{
    library.pages = {StandinVideoLibrary::videosBy({"a", "b", "c"}, 1)};
    first();
    settle(1);
    QSignalSpy changed(controller.get(), &TikTokController::changed);
    // An index past the end is accepted and signalled, but there is no video to name in a report,
    // so none is sent.
    controller->setActiveIndex(5);
    EXPECT_EQ(changed.size(), 1);
    controller->setActiveIndex(-1);
    controller->setActiveIndex(2);
    settle(2);
    // Comparing the whole list also catches a report sent for 5 or -1; only index 2, the video
    // with id 3, may follow the first one.
    EXPECT_EQ(library.plays, (QList<std::pair<QString, QString>>{{"1", "0"}, {"3", "2"}}));
}

TEST_F(TikTokControllerTest, ReportIsSentWithoutWaitingAndFailuresAreLost)
{
    library.pages = {StandinVideoLibrary::videosBy({"a", "b"}, 1)};
    first();
    // Only the POST is stalled, so feed requests would still be answered while the report hangs.
    server.on("/plugins/SkelbyPlugin/tiktok", [](const StandinRequest& r) {
        return r.method == QLatin1String("POST") ? StandinReply::stall() : StandinReply::json("{}");
    });
    // The report hangs on the server; the member's change is recorded at once.
    controller->setActiveIndex(1);
    EXPECT_EQ(controller->activeIndex(), 1);
    // Now the connection is dropped instead, so the report fails outright; the index must change
    // all the same and no error may reach the caller.
    server.on("/plugins/SkelbyPlugin/tiktok", [](const StandinRequest&) { return StandinReply::drop(); });
    controller->setActiveIndex(0);
    EXPECT_EQ(controller->activeIndex(), 0);
    // A stalled reply does not end by itself, so the open connection is closed before the fixture
    // is torn down.
    server.closeConnections();
}

TEST_F(TikTokControllerTest, BlockedAuthorsNeverReachTheList)
{
    ASSERT_TRUE(runVoidTask(AppPrefs::addBlockedUser("x")));
    library.pages = {StandinVideoLibrary::videosBy({"x", "x"}, 1), StandinVideoLibrary::videosBy({"y", "x", "z"}, 3)};
    first();
    // A page whose authors are all blocked is still a successful load: the state is ready with an
    // empty list, and the next page can be asked for.
    EXPECT_EQ(controller->state(), TikTokController::State::ready);
    EXPECT_TRUE(controller->videos().isEmpty());
    next();
    EXPECT_EQ(authors(), (QList<QString>{"y", "z"}));
    // The condition is never true, so this waits out the full 50 ms and gives an unwanted report
    // time to land.
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(library.plays.isEmpty());
}

TEST_F(TikTokControllerTest, SecondFirstPageStartsOverFromPageOne)
{
    library.pages = {StandinVideoLibrary::videosBy({"a", "b"}, 1), StandinVideoLibrary::videosBy({"c", "d"}, 3),
                     StandinVideoLibrary::videosBy({"e"}, 5)};
    library.queryIds = {"q1", "q2", "q3"};
    first();
    next();
    next();
    // The last of five videos is made active so that the reset to 0 is visible after the reload.
    controller->setActiveIndex(4);
    first();
    EXPECT_EQ(pagesAsked().back(), (std::pair<QString, QString>{"1", "-"}));
    // A reload replaces the list, unlike the start-over after the last page, which appends to it.
    EXPECT_EQ(ids(), (QList<qint64>{1, 2}));
    EXPECT_EQ(controller->page(), 1);
    EXPECT_EQ(controller->activeIndex(), 0);
    EXPECT_EQ(controller->queryId(), "q1");
}

TEST_F(TikTokControllerTest, NextPageAskedBeforeAFirstPageIsDropped)
{
    library.pages = {StandinVideoLibrary::videosBy({"a"}, 1), StandinVideoLibrary::videosBy({"b"}, 2)};
    first();
    bool reloaded = false;
    // The hook starts a reload while the server is still answering page 2, which puts the two
    // loads in flight together. The flag limits this to one reload.
    library.whileAnswering = [&](const StandinRequest& r) {
        if (r.queryValue("page") == "2" && !reloaded) {
            reloaded = true;
            startTask(controller->loadFirstPage());
        }
    };
    const auto nextPage = startTask(controller->loadNextPage());
    ASSERT_TRUE(waitUntil([&] { return nextPage->done && controller->state() == TikTokController::State::ready; }));
    waitUntil([&] { return server.requests().size() >= 3; }, 2000);
    // The dropped page must also clear its loading flag, so both conditions are awaited before the
    // list is read.
    ASSERT_TRUE(
        waitUntil([&] { return controller->state() == TikTokController::State::ready && !controller->loadingMore(); }));
    // Video 2 came with an answer meant for the list before the reload; adding it would mix two
    // runs of the feed and put the page number out of step.
    EXPECT_EQ(ids(), (QList<qint64>{1}));
    EXPECT_EQ(controller->page(), 1);
}

TEST_F(TikTokControllerTest, NextPageWaitsForTheFirstAndForItself)
{
    library.pages = {StandinVideoLibrary::videosBy({"a"}, 1), StandinVideoLibrary::videosBy({"b"}, 2)};
    next();
    EXPECT_TRUE(server.requests().isEmpty()) << "still loading: nothing asked";
    first();
    const auto one = startTask(controller->loadNextPage());
    // The second call comes while the first is still in flight and must finish without a request.
    // That leaves two feed requests in all, page 1 and page 2; otherwise page 2 would be fetched
    // and added twice.
    const auto two = startTask(controller->loadNextPage());
    ASSERT_TRUE(waitUntil([&] { return one->done && two->done; }));
    EXPECT_EQ(pagesAsked().size(), 2);
}

TEST_F(TikTokControllerTest, TabVisibleAndMuteNotify)
{
    QSignalSpy changed(controller.get(), &TikTokController::changed);
    // The tab is visible from the start, so setting the same value must not signal; only a real
    // change does.
    controller->setTabVisible(true);
    EXPECT_EQ(changed.size(), 0);
    controller->setTabVisible(false);
    EXPECT_EQ(changed.size(), 1);
    controller->toggleMute();
    EXPECT_FALSE(controller->muted());
    EXPECT_EQ(changed.size(), 2);
}

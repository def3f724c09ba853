#include "features/tiktok/tiktok_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "features/tiktok/tiktok_controller.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/standin_video_library.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

namespace {

// Members are built in the order written and destroyed in reverse: the library needs the server,
// and the controller must go before both.
struct TikTokPageStateTest : ::testing::Test {
    AccountFixture account;
    FakeClock clock;
    StandinServer server;
    StandinVideoLibrary library{server};
    TikTokController controller;
    std::set<QString> blocked;
    QStringList calls;
    // Shared by notifyBlock and submitReport; block and unblock do not wait on it.
    PauseGate reportGate;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        // The controller member already exists here, so the host has to be in the preferences
        // before the first load, not before construction.
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }

    VideoPageServices services()
    {
        VideoPageServices s;
        s.controller = [this] { return &controller; };
        s.isBlocked = [this](QString u) { return blocked.count(u) > 0; };
        s.block = keptFake([this](QString u) -> QCoro::Task<> {
            calls << "block " + u;
            blocked.insert(u);
            co_return;
        });
        s.unblock = keptFake([this](QString u) -> QCoro::Task<> {
            calls << "unblock " + u;
            blocked.erase(u);
            co_return;
        });
        // The line in calls is written after the gate, so a closed gate leaves "block b" there
        // without its "notify true b".
        s.notifyBlock = keptFake([this](bool b, QString u) -> QCoro::Task<> {
            co_await reportGate.pass();
            calls << QStringLiteral("notify %1 %2").arg(b ? "true" : "false", u);
        });
        s.submitReport = keptFake([this](QString reason, QString u) -> QCoro::Task<> {
            co_await reportGate.pass();
            calls << "report " + reason + " " + u;
        });
        // This lambda captures nothing, so no closure has to outlive the coroutine, unlike the
        // ones that use the fixture.
        s.avatarOf = [](QString u) -> QCoro::Task<QString> { co_return "avatar/" + u + ".jpg"; };
        return s;
    }

    std::unique_ptr<TikTokPageState> page()
    {
        auto state = std::make_unique<TikTokPageState>(services());
        state->start();
        return state;
    }

    void loadFirst() { ASSERT_TRUE(runVoidTask(controller.loadFirstPage())); }
    // Counts GET requests since the server started, so a test takes the count before a step and
    // compares it afterwards.
    qsizetype feedRequests() const
    {
        qsizetype n = 0;
        for (const StandinRequest& r : server.requests())
            n += r.method == QLatin1String("GET") ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(TikTokPageStateTest, ViewsFollowTheController)
{
    auto state = page();
    EXPECT_EQ(state->view(), "loading");
    library.pages = {};
    loadFirst();
    EXPECT_EQ(state->view(), "empty");
    EXPECT_FALSE(state->hasActive());

    // The 500 answer takes over from the library's, so the second load fails where the first one
    // found an empty list.
    server.onServlet(QStringLiteral("tiktok"), [](const StandinRequest&) { return StandinReply::withStatus(500); });
    loadFirst();
    EXPECT_EQ(state->view(), "failed");

    // A second library on the same server puts working answers back in place of the 500, which
    // lets retry() succeed.
    StandinVideoLibrary again{server};
    again.pages = {StandinVideoLibrary::videosBy({"a", "b"}, 1)};
    again.pages[0][0].title = QStringLiteral("first clip");
    state->retry();
    ASSERT_TRUE(waitUntil([&] { return state->view() == "feed"; }, 5000));
    EXPECT_EQ(state->activeTitle(), "first clip");
    EXPECT_EQ(state->activeAuthor(), "a");
    // The avatar comes from its own coroutine and may arrive after the view has turned to "feed",
    // so it gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return !state->activeAvatarUrl().isEmpty(); }, 2000));
    EXPECT_TRUE(state->activeAvatarUrl().contains("avatar/a.jpg")) << state->activeAvatarUrl().toStdString();
}

TEST_F(TikTokPageStateTest, TheSecondToLastVideoAsksForTheNextPage)
{
    QList<QString> authors;
    for (int i = 0; i < 10; ++i)
        authors << QStringLiteral("u%1").arg(i);
    library.pages = {StandinVideoLibrary::videosBy(authors, 1), StandinVideoLibrary::videosBy({"x"}, 100)};
    library.totalPages = 2;
    auto state = page();
    loadFirst();
    const qsizetype before = feedRequests();
    // With ten videos, index 7 still has two after it and asks for nothing; index 8, the second to
    // last, does.
    state->pageChanged(7);
    EXPECT_EQ(controller.activeIndex(), 7);
    EXPECT_FALSE(controller.loadingMore());
    EXPECT_EQ(feedRequests(), before);
    state->pageChanged(8);
    EXPECT_EQ(controller.activeIndex(), 8);
    // Ten videos of the first page and one of the second make 11, for one more GET.
    ASSERT_TRUE(waitUntil([&] { return controller.count() == 11; }, 5000));
    EXPECT_EQ(feedRequests(), before + 1);

    // The video already on screen is not a change.
    controller.setActiveIndex(0);
    state->pageChanged(0);
    EXPECT_EQ(feedRequests(), before + 1);
}

TEST_F(TikTokPageStateTest, ASingleVideoNeverAsksForMore)
{
    library.pages = {StandinVideoLibrary::videosBy({"a"}, 1)};
    auto state = page();
    loadFirst();
    const qsizetype before = feedRequests();
    state->pageChanged(0);
    EXPECT_EQ(feedRequests(), before);
    // The list has one video and the pager is on it, so -1 says there is nowhere to jump.
    EXPECT_EQ(state->jumpTarget(0), -1);
}

TEST_F(TikTokPageStateTest, BlockingRemovesTheAuthorAndTheFeedJumps)
{
    library.pages = {StandinVideoLibrary::videosBy({"a", "b", "a", "c", "b"}, 1)};
    auto state = page();
    loadFirst();
    controller.setActiveIndex(3); // c, after one video of b and two of a
    QSignalSpy toasts(state.get(), &TikTokPageState::toast);

    controller.setActiveIndex(4); // b
    state->openBlockDialog();
    EXPECT_EQ(state->dialog(), "block");
    EXPECT_EQ(state->dialogTitle(), AppStrings::blockConfirmTitle());
    EXPECT_EQ(state->dialogText(), AppStrings::blockConfirmDesc());
    reportGate.close();
    const auto running = startTask(state->blockOrUnblock());
    // The dialog closes at once, while the notification is still held at the gate.
    EXPECT_EQ(state->dialog(), "");
    // The videos go only after the block is recorded.
    EXPECT_EQ(controller.count(), 5);
    reportGate.open();
    ASSERT_TRUE(waitUntil([&] { return running->done; }, 2000));
    EXPECT_EQ(calls, (QStringList{"block b", "notify true b"}));
    // Of a, b, a, c, b both videos by b go, which leaves a, a, c. The active index 4 is now past
    // the end and falls back to 2.
    EXPECT_EQ(controller.count(), 3);
    EXPECT_EQ(controller.activeIndex(), 2); // the last video left: c
    // The argument is where the pager still stands; 4 no longer exists, so the answer is the
    // controller's index.
    EXPECT_EQ(state->jumpTarget(4), 2);
    EXPECT_EQ(state->activeAuthor(), "c");
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), AppStrings::blockedTip());
}

TEST_F(TikTokPageStateTest, UnblockingLeavesTheListAsItIs)
{
    library.pages = {StandinVideoLibrary::videosBy({"a", "b"}, 1)};
    auto state = page();
    loadFirst();
    // The set changes without any signal to the page, so activeBlocked() has to ask the service
    // when it is read.
    blocked.insert("a");
    EXPECT_TRUE(state->activeBlocked());
    QSignalSpy toasts(state.get(), &TikTokPageState::toast);
    state->openBlockDialog();
    EXPECT_EQ(state->dialogTitle(), AppStrings::unblockUser());
    EXPECT_EQ(state->dialogText(), AppStrings::unblockConfirmDesc());
    ASSERT_TRUE(runVoidTask(state->blockOrUnblock()));
    EXPECT_EQ(calls, (QStringList{"unblock a", "notify false a"}));
    EXPECT_EQ(controller.count(), 2);
    EXPECT_FALSE(state->activeBlocked());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), AppStrings::unblockedTip());

    // Cancel does nothing.
    state->openBlockDialog();
    state->closeDialog();
    // blockOrUnblock() acts for the open dialog; once that is closed it must end without a call,
    // so calls keeps its two lines from before.
    ASSERT_TRUE(runVoidTask(state->blockOrUnblock()));
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(TikTokPageStateTest, AReportNamesTheReasonAndThanksWhileThePageLives)
{
    library.pages = {StandinVideoLibrary::videosBy({"a"}, 1)};
    auto state = page();
    loadFirst();
    state->openReportDialog();
    EXPECT_EQ(state->dialogTitle(), AppStrings::reportTitle());
    EXPECT_EQ(state->reportReasons(), (QStringList{AppStrings::reportReasonHarass(), AppStrings::reportReasonPorn(),
                                                   AppStrings::reportReasonIllegal(), AppStrings::reportReasonSpam(),
                                                   AppStrings::reportReasonOther()}));
    QSignalSpy toasts(state.get(), &TikTokPageState::toast);
    ASSERT_TRUE(runVoidTask(state->report(AppStrings::reportReasonSpam())));
    // The service gets the reason as the text the user saw, together with the author of the active
    // video.
    EXPECT_EQ(calls, QStringList{"report " + AppStrings::reportReasonSpam() + " a"});
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), AppStrings::reportSubmitted());

    // The page goes while the report is on its way: the report is still made, nothing touches the page.
    state->openReportDialog();
    reportGate.close();
    const auto running = startTask(state->report(AppStrings::reportReasonOther()));
    // The coroutine is held inside submitReport here. When it resumes, its page is gone, so
    // anything it does after the wait has to check for that first.
    state.reset();
    reportGate.open();
    ASSERT_TRUE(waitUntil([&] { return running->done; }, 2000));
    // One line from the first report and one from this one: losing the page does not lose the
    // report.
    EXPECT_EQ(calls.size(), 2);
}

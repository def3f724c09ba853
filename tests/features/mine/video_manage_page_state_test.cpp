/*
 * Drives the state behind a member's own works page against scripted services and reads back what
 * the page would show. A test fills the fixture's profile, worksFailure and record, builds the
 * state with page(), and waits until loading() drops before it looks. A load asks for the works
 * first and for the member record second, and asked keeps that order. Closing worksGate holds the
 * works answer back, so a test can look at a running reload or destroy the state in the middle of
 * one.
 */
#include "features/mine/video_manage_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// services() hands out callbacks that capture this fixture, so a state must not outlive it; the
// tests keep theirs in a local variable.
struct VideoManagePageStateTest : ::testing::Test {
    AccountFixture account;
    TikTokUserProfile profile;
    // Empty lets the works call succeed; other text is thrown as the error message.
    QString worksFailure;
    // No value makes the record call throw.
    std::optional<User> record;
    PauseGate worksGate;
    QStringList asked;

    void SetUp() override { account.setAccount(QStringLiteral("me")); }

    VideoPageServices services()
    {
        VideoPageServices s;
        s.username = [] { return QStringLiteral("me"); };
        s.storedNickname = [] { return QStringLiteral("Stored Me"); };
        s.storedAvatar = [] { return QStringLiteral("avatar/stored.jpg"); };
        // Fields are read when the call runs, so a test can change them between two loads of one
        // state.
        s.userTikToks = keptFake([this](QString name) -> QCoro::Task<TikTokUserProfile> {
            // Noted before the gate and the failure, so a held or failed call is listed too.
            asked << "works " + name;
            co_await worksGate.pass();
            if (!worksFailure.isEmpty())
                throw std::runtime_error(worksFailure.toStdString());
            // A copy: GCC 12 moves a member named in a lambda coroutine's co_return.
            co_return TikTokUserProfile(profile);
        });
        s.memberProfile = keptFake([this](QString name) -> QCoro::Task<MemberProfile> {
            asked << "record " + name;
            if (!record)
                throw std::runtime_error("no record");
            MemberProfile p;
            p.user = *record;
            co_return p;
        });
        return s;
    }

    std::unique_ptr<VideoManagePageState> page()
    {
        auto state = std::make_unique<VideoManagePageState>(services());
        state->start();
        return state;
    }

    static QList<TikTokVideo> works(int n)
    {
        QList<TikTokVideo> out;
        for (int i = 1; i <= n; ++i)
            out.append({i, "me", QStringLiteral("work %1").arg(i), QStringLiteral("img/%1.jpg").arg(i),
                        QStringLiteral("v/%1.mp4").arg(i)});
        return out;
    }
};

} // namespace

// The unit is picked from the raw value and only then rounded, so 9999 reads 10.0K rather than
// 1.0W, and 999999, divided by 10000, reads 100.0W. K and W keep one decimal and M keeps two: 1049
// gives 1.0K, 1050 gives 1.1K.
TEST(VideoManageCountTest, CountersReadAsTheServerShowsThem)
{
    const std::vector<std::pair<qint64, QString>> cases{
        {0, "0"},           {999, "999"},       {1000, "1.0K"},     {1049, "1.0K"},
        {1050, "1.1K"},     {9999, "10.0K"},    {10000, "1.0W"},    {123456, "12.3W"},
        {999999, "100.0W"}, {1000000, "1.00M"}, {1500000, "1.50M"}, {123456789, "123.46M"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(VideoManagePageState::formatCount(value), text) << value;
}

TEST_F(VideoManagePageStateTest, LoadsWorksCountersAndTheRecord)
{
    profile.userWorks = works(3);
    profile.likeCount = 1000;
    profile.followCount = 999;
    profile.followersCount = 10000;
    User me;
    me.nickname = QStringLiteral("Server Me");
    me.avatar = QStringLiteral("avatar/server.jpg");
    me.level = 3;
    record = me;
    auto state = page();
    ASSERT_TRUE(waitUntil([&] { return !state->loading(); }, 2000));
    EXPECT_EQ(asked, (QStringList{"works me", "record me"}));
    EXPECT_EQ(state->view(), "grid");
    EXPECT_EQ(state->works().size(), 3);
    EXPECT_EQ(state->works()[0].toMap()["title"], "work 1");
    EXPECT_EQ(state->likesText(), "1.0K");
    EXPECT_EQ(state->followingText(), "999");
    EXPECT_EQ(state->followersText(), "1.0W");
    EXPECT_EQ(state->name(), "Server Me");
    EXPECT_TRUE(state->avatarUrl().contains("avatar/server.jpg")) << state->avatarUrl().toStdString();

    // A reload keeps the grid while it runs; a failed record shows the stored name and lets any member publish.
    record.reset();
    // Closed before the refresh, or the reload could end before its running state is read.
    worksGate.close();
    state->refresh();
    EXPECT_TRUE(state->loading());
    EXPECT_EQ(state->view(), "grid");
    worksGate.open();
    ASSERT_TRUE(waitUntil([&] { return !state->loading(); }, 2000));
    EXPECT_EQ(state->name(), "Stored Me");
    EXPECT_TRUE(state->avatarUrl().contains("avatar/stored.jpg"));
    EXPECT_TRUE(state->addTapped());
}

TEST_F(VideoManagePageStateTest, AFailedLoadShowsItsErrorWhereTheWorksWouldBe)
{
    profile.likeCount = 1500;
    auto state = page();
    ASSERT_TRUE(waitUntil([&] { return !state->loading(); }, 2000));
    EXPECT_EQ(state->view(), "empty");
    EXPECT_EQ(state->emptyText(), AppStrings::noWorks());

    worksFailure = QStringLiteral("receiveTimeout: nothing for 30000 ms");
    // Loads the same state again, so there are earlier counters to keep: 1500 likes still read
    // 1.5K.
    ASSERT_TRUE(runVoidTask(state->load()));
    EXPECT_EQ(state->emptyText(), worksFailure);
    EXPECT_EQ(state->likesText(), "1.5K"); // the counters keep their last values
}

TEST_F(VideoManagePageStateTest, TheLevelGatesPublishingAndOnlyAPublicationReloads)
{
    // Publishing is open below level 15: 14 passes silently, 15 is refused with one toast.
    for (const auto& [level, opens] : std::vector<std::pair<qint64, bool>>{{0, true}, {14, true}, {15, false}}) {
        User me;
        me.level = level;
        record = me;
        auto state = page();
        ASSERT_TRUE(waitUntil([&] { return !state->loading(); }, 2000));
        QSignalSpy toasts(state.get(), &VideoManagePageState::toast);
        EXPECT_EQ(state->addTapped(), opens) << level;
        EXPECT_EQ(toasts.size(), opens ? 0 : 1) << level;
        if (!opens) {
            EXPECT_EQ(toasts[0][0].toString(), AppStrings::tiktokNotPublish());
        }
    }
    auto state = page();
    ASSERT_TRUE(waitUntil([&] { return !state->loading(); }, 2000));
    // Drops the calls of the four pages loaded so far, so that what follows shows one reload
    // alone.
    asked.clear();
    state->publishClosed(false);
    EXPECT_TRUE(asked.isEmpty());
    state->publishClosed(true);
    ASSERT_TRUE(waitUntil([&] { return !state->loading(); }, 2000));
    EXPECT_EQ(asked, (QStringList{"works me", "record me"}));
}

TEST_F(VideoManagePageStateTest, APageThatGoesDuringTheLoadIsLeftAlone)
{
    worksGate.close();
    auto state = page();
    state.reset();
    worksGate.open();
    // The held works call is the only one made; the record call that comes next in a load has not
    // followed.
    EXPECT_EQ(asked, QStringList{"works me"});
}

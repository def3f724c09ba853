/*
 * Runs the member page's state over fake services and checks its rows, permissions, errors, block
 * flow and pushed updates. One world object holds the answers and logs the calls; the fakes read
 * it at call time, so a test can change an answer and act again on the same state. The usual path
 * is open(), which builds a state, names the chat and the member and completes one load.
 */
#include "features/user_detail/section_entries.h"
#include "features/user_detail/user_info_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/state/user_avatar_bus.h"
#include "core/state/user_score_bus.h"
#include "features/permission/permission_version.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// One member's records, the permission answers by chat key and the safety steps of one test.
struct FakeMemberWorld {
    MemberProfile profile;
    bool profileFails = false;
    // Open unless a test closes it; closed, it holds a profile fetch before any answer is chosen.
    PauseGate profiles;
    bool chatAllowed = true;
    // "chatKey/key" answered true; everything else false.
    QStringList allowed;
    // Permission keys in the order they were asked, without the chat they were asked for.
    QStringList asked;
    QStringList blockedNames;
    // One log shared by the block, record, delete, video and report fakes, so a single comparison
    // checks both which calls were made and their order.
    QStringList steps;
    bool deleteFails = false;

    UserInfoServices services()
    {
        UserInfoServices s;
        s.fetchProfile = keptFake([this](QString) -> QCoro::Task<MemberProfile> {
            co_await profiles.pass();
            // Read after the gate, so the outcome is decided when the fetch resumes, not when it
            // starts.
            if (profileFails)
                throw ApiException(QStringLiteral("offline"));
            // Hands out a copy, so the world's record stays as the test set it.
            co_return MemberProfile(profile);
        });
        s.canChat = keptFake([this](QString) -> QCoro::Task<bool> { co_return bool(chatAllowed); });
        s.canSee = keptFake([this](QString chat, QString, QString key) -> QCoro::Task<bool> {
            asked << key;
            co_return allowed.contains(chat + QLatin1Char('/') + key);
        });
        // Knows a single code, 1 in "sex"; every other lookup gives an empty label, which lets the
        // rows show what they do without one.
        s.dictionaryLabel = [](QString dictionary, QString code) {
            return dictionary == QLatin1String("sex") && code == QLatin1String("1") ? QStringLiteral("Male")
                                                                                    : QString();
        };
        s.isBlocked = [this](QString name) { return blockedNames.contains(name); };
        s.block = keptFake([this](QString name) -> QCoro::Task<> {
            steps << "block";
            // isBlocked reads this same list, so the change is visible to the state as soon as the
            // block call ends.
            blockedNames << name;
            co_return;
        });
        s.unblock = keptFake([this](QString name) -> QCoro::Task<> {
            steps << "unblock";
            blockedNames.removeAll(name);
            co_return;
        });
        s.notifyBlock = keptFake([this](bool blocked, QString) -> QCoro::Task<> {
            steps << (blocked ? "record block" : "record unblock");
            co_return;
        });
        s.deleteConversation = keptFake([this](QString name) -> QCoro::Task<> {
            // Logged before the possible throw, so a failed delete still appears among the steps.
            steps << "delete " + name;
            if (deleteFails)
                throw std::runtime_error("chat store gone");
            co_return;
        });
        s.removeVideosOf = [this](QString name) { steps << "videos " + name; };
        s.submitReport = keptFake([this](QString reason, QString name) -> QCoro::Task<> {
            steps << "report " + name + ": " + reason;
            co_return;
        });
        return s;
    }
};

// The world is declared before the state, so the state is destroyed first and its services do not
// outlive the world they read.
struct UserInfoPageStateTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    FakeMemberWorld world;
    std::unique_ptr<UserInfoPageState> state;
    QStringList toasts;

    void SetUp() override
    {
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        world.profile.user.username = QStringLiteral("bob");
        world.profile.user.nickname = QStringLiteral("Bobby");
        world.profile.user.sex = 1;
        world.profile.user.score = 12;
        world.profile.info.intro = QStringLiteral("I walk");
        // Zero on purpose: the city row must show the number 0 rather than the not-filled text.
        world.profile.info.city = 0;
    }
    // Each call replaces the previous state, so a reference returned by an earlier call must not
    // be used afterwards.
    UserInfoPageState& open(const QString& chatName = {})
    {
        state = std::make_unique<UserInfoPageState>(world.services());
        // Connected before the names are set and the load runs, so a toast from those steps would
        // be caught too.
        QObject::connect(state.get(), &UserInfoPageState::toastRequested,
                         [this](const QString& message) { toasts << message; });
        state->setChatName(chatName);
        state->setUsername(QStringLiteral("bob"));
        EXPECT_TRUE(runVoidTask(state->load()));
        return *state;
    }
    static QString value(const UserInfoPageState& s, int row)
    {
        // A row out of range, or one without a value, comes back as an empty string.
        return s.rows().value(row).toMap().value(QStringLiteral("value")).toString();
    }
    static QStringList enabledSections(const UserInfoPageState& s)
    {
        QStringList out;
        for (const QVariant& v : s.sections()) {
            if (v.toMap().value(QStringLiteral("enabled")).toBool())
                out << v.toMap().value(QStringLiteral("key")).toString();
        }
        return out;
    }
};

TEST_F(UserInfoPageStateTest, TheTableShowsLabelsNumbersAndNotFilled)
{
    world.allowed = {"bob/info"};
    UserInfoPageState& s = open();
    EXPECT_EQ(s.error(), QString());
    EXPECT_EQ(s.title(), QStringLiteral("Bobby"));
    EXPECT_EQ(s.scoreText(), AppStrings::scoreLabel(QStringLiteral("12")));
    ASSERT_EQ(s.rows().size(), 26);
    EXPECT_EQ(value(s, 0), QStringLiteral("Bobby"));
    EXPECT_EQ(value(s, 1), AppStrings::notFilled()); // level 0
    // The record holds sex 1, which the dictionary fake turns into "Male".
    EXPECT_EQ(value(s, 2), QStringLiteral("Male"));
    EXPECT_EQ(value(s, 9), QStringLiteral("0")); // the city is its number
    EXPECT_EQ(value(s, 11), AppStrings::notFilled());
    EXPECT_EQ(s.textBlocks().value(0).toMap().value("text").toString(), QStringLiteral("I walk"));
    EXPECT_EQ(s.textBlocks().value(1).toMap().value("text").toString(), AppStrings::notFilled());
    EXPECT_TRUE(s.canSeeInfo());
}

TEST_F(UserInfoPageStateTest, PermissionsFollowTheChatTheMemberWasReachedThrough)
{
    // The same member has different rights per chat. Opened directly the key prefix is "bob",
    // which gives happy; opened through "walkers" it gives story and goal, and bob's own happy
    // does not carry over.
    world.allowed = {"bob/happy", "walkers/story", "walkers/goal"};
    struct Case {
        QString chatName;
        QStringList sections;
    } cases[] = {
        {{}, {"happy"}},
        {"walkers", {"story", "goal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chatName.toStdString());
        // The world is shared by both cases, so keys from the previous one would otherwise be
        // counted here.
        world.asked.clear();
        UserInfoPageState& s = open(c.chatName);
        EXPECT_EQ(world.asked, UserInfoPageState::permissionKeys());
        EXPECT_EQ(enabledSections(s), c.sections);
        // "info" refused: the table gives way, the texts stay.
        EXPECT_FALSE(s.canSeeInfo());
        EXPECT_EQ(s.textBlocks().size(), 3);
    }
}

TEST_F(UserInfoPageStateTest, FailedLoadsShowTheErrorAndKeepEarlierData)
{
    world.allowed = {"bob/happy"};
    UserInfoPageState& s = open();
    world.profileFails = true;
    ASSERT_TRUE(runVoidTask(s.load()));
    // The fetch error's message becomes the page's error, while the title from the first load
    // remains.
    EXPECT_EQ(s.error(), QStringLiteral("offline"));
    EXPECT_EQ(s.title(), QStringLiteral("Bobby"));

    // An answer without the member's name is no profile.
    world.profileFails = false;
    // The fetch itself succeeds this time, so the error must come from checking the answer and not
    // from the call.
    world.profile.user.username.clear();
    ASSERT_TRUE(runVoidTask(s.load()));
    EXPECT_EQ(s.error(), AppStrings::parseFailed());
}

TEST_F(UserInfoPageStateTest, APageClosedDuringTheLoadTakesNothing)
{
    state = std::make_unique<UserInfoPageState>(world.services());
    state->setUsername(QStringLiteral("bob"));
    world.profiles.close();
    state->start();
    // Proves the fetch is really waiting at the gate; without that, closing the page would not
    // fall inside the load.
    ASSERT_EQ(world.profiles.held(), 1);
    state.reset();
    world.profiles.open();
    // Permissions are asked after the profile arrives, so an empty list shows that the resumed
    // load stopped there.
    EXPECT_TRUE(world.asked.isEmpty());
}

TEST_F(UserInfoPageStateTest, AWithdrawnSectionIsRefusedAndChatNeedsItsPermission)
{
    world.allowed = {"bob/happy"};
    world.chatAllowed = false;
    UserInfoPageState& s = open();
    // Withdrawn after the load, when happy was already enabled. The guard has to ask again instead
    // of relying on the loaded sections.
    world.allowed.clear();
    ASSERT_TRUE(runVoidTask(s.guardSection(QStringLiteral("happy"))));
    EXPECT_EQ(toasts, QStringList{AppStrings::userRestricted()});
    s.openChat();
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_EQ(toasts.last(), AppStrings::userRestricted());
}

TEST_F(UserInfoPageStateTest, SectionRoutes)
{
    // The member name "bob b" becomes "bob%20b", and the "#" in a chat name becomes "%23", since a
    // bare one would start a URL fragment. The chat name is passed on for happy but not for story,
    // and a key that is not known falls back to the Goal route.
    struct Case {
        QString key;
        QString chatName;
        QString route;
    } cases[] = {
        {"happy", "", "/user-happy/bob%20b"},
        {"happy", "walk#ers", "/user-happy/bob%20b?chatName=walk%23ers"},
        {"story", "walkers", "/story-list/bob%20b"},
        {"story_note", "", "/abo/StoryNote?username=bob%20b"},
        {"result", "", "/abo/Results?username=bob%20b"},
        {"unknown", "", "/abo/Goal?username=bob%20b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SectionEntries::routeOf(c.key, QStringLiteral("bob b"), c.chatName), c.route) << c.key.toStdString();
    EXPECT_EQ(SectionEntries::all().size(), 9);
}

TEST_F(UserInfoPageStateTest, BlockingRecordsDeletesDropsVideosAndUnblockingLeavesTheHistoryDeleted)
{
    // A failing delete must not stop the flow: the videos are still dropped, the tip still appears
    // and the member stays blocked.
    world.deleteFails = true;
    UserInfoPageState& s = open();
    s.askToggleBlock();
    s.answerToggleBlock(true);
    // The toast marks the end of the flow, so the steps are complete once it is there.
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(world.steps, (QStringList{"block", "record block", "delete bob", "videos bob"}));
    EXPECT_EQ(toasts, QStringList{AppStrings::blockedTip()});
    EXPECT_TRUE(s.blocked());

    world.steps.clear();
    // Cleared because the next wait ends on the first toast; an old one would end it at once.
    toasts.clear();
    s.askToggleBlock();
    // Declining the question runs no step at all.
    s.answerToggleBlock(false);
    EXPECT_TRUE(world.steps.isEmpty());
    s.askToggleBlock();
    s.answerToggleBlock(true);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    // Two steps only: unblocking neither deletes nor restores anything.
    EXPECT_EQ(world.steps, (QStringList{"unblock", "record unblock"}));
    EXPECT_EQ(toasts, QStringList{AppStrings::unblockedTip()});
    EXPECT_FALSE(s.blocked());
}

// The view binds `blocked` before the page is told whose it is; a page opened on a blocked member must say so.
TEST_F(UserInfoPageStateTest, APageOpenedOnABlockedMemberTellsTheViewItIsBlocked)
{
    world.blockedNames << QStringLiteral("bob");
    state = std::make_unique<UserInfoPageState>(world.services());
    // No member is named yet, so there is nobody to look up as blocked.
    EXPECT_FALSE(state->blocked());
    QSignalSpy changed(state.get(), &UserInfoPageState::blockedChanged);
    state->setUsername(QStringLiteral("bob"));
    // At least one signal is required; how often it fires is left open.
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(state->blocked());
}

TEST_F(UserInfoPageStateTest, PushedScoresAndAvatarsOfThisMemberOnly)
{
    UserInfoPageState& s = open();
    // The buses are shared by all members, so another name is published first to show that the
    // page filters by its own.
    UserScoreBus::instance().publish(QStringLiteral("carol"), 99);
    EXPECT_EQ(s.scoreText(), AppStrings::scoreLabel(QStringLiteral("12")));
    UserScoreBus::instance().publish(QStringLiteral("bob"), 40);
    EXPECT_EQ(s.scoreText(), AppStrings::scoreLabel(QStringLiteral("40")));
    UserAvatarBus::instance().publish(QStringLiteral("carol"), QStringLiteral("/a/c.jpg"));
    EXPECT_EQ(s.user()->avatar, QString());
    UserAvatarBus::instance().publish(QStringLiteral("bob"), QStringLiteral("/a/b.jpg"));
    EXPECT_EQ(s.user()->avatar, QStringLiteral("/a/b.jpg"));

    // A permission refresh re-asks without passing through loading.
    world.asked.clear();
    world.allowed = {"bob/wisdom"};
    PermissionVersion::instance().raise();
    // The refresh runs on its own after the version is raised, so the test waits for the ten keys:
    // info and the nine sections.
    ASSERT_TRUE(waitUntil([&] { return world.asked.size() == 10; }));
    EXPECT_FALSE(s.loading());
    EXPECT_EQ(enabledSections(s), QStringList{"wisdom"});
}

TEST_F(UserInfoPageStateTest, AReportGoesOutWithItsReasonAndThanks)
{
    UserInfoPageState& s = open();
    ASSERT_TRUE(runVoidTask(s.submitReport(QStringLiteral("Spam"))));
    // The log entry puts the name before the reason, so swapped arguments would show.
    EXPECT_EQ(world.steps, QStringList{"report bob: Spam"});
    EXPECT_EQ(toasts, QStringList{AppStrings::reportSubmitted()});
}

} // namespace

/*
 * Drives the state behind the happiness page with fake permission, load and view services. The
 * load fake notes the name, waits at a gate, replaces the held map and then calls the change
 * callback the page registered. Closing the gate lets a test look at the state in the middle of a
 * pull, or destroy it there.
 */
#include "features/user_detail/user_happy_page_state.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct UserHappyPageStateTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    QStringList allowed; // "chatKey/key"
    QStringList asked;
    QStringList loaded;
    PauseGate loads;
    QVariantMap held;
    // Empty until listenDashboard is called, which is why the load fake checks it before calling.
    std::function<void()> changed;

    UserHappyServices services()
    {
        UserHappyServices s;
        s.canSee = keptFake([this](QString chat, QString, QString key) -> QCoro::Task<bool> {
            asked << key;
            co_return allowed.contains(chat + QLatin1Char('/') + key);
        });
        s.loadDashboard = keptFake([this](QString username) -> QCoro::Task<> {
            loaded << username;
            co_await loads.pass();
            // Replaced before the callback runs, so a listener that reads dashboardView at once
            // gets the new map.
            held = {{QStringLiteral("hasLatest"), true}};
            if (changed)
                changed();
        });
        s.dashboardView = [this](QString) { return held; };
        s.listenDashboard = [this](QObject* context, std::function<void()> onChange) {
            changed = onChange;
            // The slot is empty; it only provides a genuine connection to return, while changes
            // travel through the stored callback.
            return QObject::connect(context, &QObject::destroyed, [] {});
        };
        return s;
    }
    static QStringList enabled(const UserHappyPageState& s)
    {
        QStringList out;
        for (const QVariant& v : s.sections()) {
            if (v.toMap().value(QStringLiteral("enabled")).toBool())
                out << v.toMap().value(QStringLiteral("key")).toString();
        }
        return out;
    }
};

TEST_F(UserHappyPageStateTest, SectionsFollowTheChatAndThisPagesOwnIsNeverEnabled)
{
    // Without a chat name the member's own name is the chat key, so "bob/goal" enables goal; with
    // "walkers" only "walkers/story" counts. Both chats grant happy, yet it stays disabled.
    allowed = {"bob/happy", "bob/goal", "walkers/story", "walkers/happy"};
    struct Case {
        QString chatName;
        QStringList enabled;
    } cases[] = {{{}, {"goal"}}, {"walkers", {"story"}}};
    for (const Case& c : cases) {
        asked.clear();
        UserHappyPageState state(services());
        state.setChatName(c.chatName);
        state.setUsername(QStringLiteral("bob"));
        EXPECT_TRUE(enabled(state).isEmpty());
        ASSERT_TRUE(runVoidTask(state.loadPerms()));
        EXPECT_EQ(asked, UserHappyPageState::sectionKeys());
        EXPECT_EQ(enabled(state), c.enabled) << c.chatName.toStdString();
    }
}

TEST_F(UserHappyPageStateTest, APullShowsUntilTheLoadEndsAndTheViewFollowsTheController)
{
    UserHappyPageState state(services());
    state.setUsername(QStringLiteral("bob"));
    QSignalSpy dashboards(&state, &UserHappyPageState::dashboardChanged);
    loads.close();
    state.reload();
    EXPECT_TRUE(state.refreshing());
    // The name is noted before the gate, so the load has visibly started while it is still held.
    EXPECT_EQ(loaded, QStringList{"bob"});
    loads.open();
    EXPECT_FALSE(state.refreshing());
    EXPECT_TRUE(state.dashboard().value(QStringLiteral("hasLatest")).toBool());
    EXPECT_GE(dashboards.size(), 1);
}

TEST_F(UserHappyPageStateTest, APageClosedDuringTheLoadIsLeftAlone)
{
    auto state = std::make_unique<UserHappyPageState>(services());
    state->setUsername(QStringLiteral("bob"));
    loads.close();
    state->reload();
    state.reset();
    // The fixture's copy of the callback outlives the page, so it is dropped before the held load
    // resumes and would call it.
    changed = nullptr;
    loads.open();
    EXPECT_EQ(loaded.size(), 1);
}

} // namespace

/*
 * Drives a conversation list page state through fake services and checks its start sequence,
 * connection strip, chat routes and delete dialog. The fakes write their calls into one shared
 * list, so a test can compare order as well as number. Work that goes on after a call returns is
 * followed with waitUntil() before the list is checked.
 */
#include "features/chat/conversation_list_page_state.h"

#include "core/router/route_table.h"

#include "chat_test_account.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct ConversationListPageStateTest : ::testing::Test {
    QStringList calls;
    ConversationListModel model;
    XmppConnectionState connection = XmppConnectionState::disconnected;
    PauseGate syncGate;
    bool syncFails = false;
    bool deleteAnswer = true;
    // Empty until a page subscribes through listenBlocked; calling it before that would throw
    // std::bad_function_call.
    std::function<void()> blockedChanged;
    // Optional because a plain member would be built before SetUp(), and so before
    // useChatAccount() has opened the preferences it writes to.
    std::optional<EnglishTexts> english;

    void SetUp() override
    {
        useChatAccount(QStringLiteral("alice"));
        english.emplace();
    }

    // The lambdas capture the fixture and read its fields when called, so a test can change
    // connection, syncFails or deleteAnswer after the page is built.
    ConversationListServices services()
    {
        ConversationListServices s;
        s.model = [this] { return &model; };
        s.connectionState = [this] { return connection; };
        s.ensureStarted = keptFake([this]() -> QCoro::Task<> {
            calls << QStringLiteral("ensureStarted");
            co_return;
        });
        s.syncContacts = keptFake([this]() -> QCoro::Task<> {
            calls << QStringLiteral("sync");
            // The call is logged before the gate and the failure flag is read after it, so "sync"
            // in the list means started, not finished.
            co_await syncGate.pass();
            if (syncFails)
                throw std::runtime_error("contact store cannot open");
        });
        s.refreshConversations = keptFake([this]() -> QCoro::Task<> {
            calls << QStringLiteral("refresh");
            co_return;
        });
        s.openConversation = keptFake([this](QString name) -> QCoro::Task<> {
            calls << QStringLiteral("open ") + name;
            co_return;
        });
        s.deleteConversation = keptFake([this](QString name) -> QCoro::Task<bool> {
            calls << QStringLiteral("delete ") + name;
            co_return deleteAnswer;
        });
        s.listenBlocked = [this](QObject* context, std::function<void()> onChange) {
            blockedChanged = onChange;
            // The caller needs a real connection back. This one does nothing and ends with
            // context; the test triggers the change by calling blockedChanged itself.
            return QObject::connect(context, &QObject::destroyed, [] {});
        };
        return s;
    }
};

TEST_F(ConversationListPageStateTest, FirstFrameStartsTheChatThenReloadsOnlyAfterTheSync)
{
    syncGate.close();
    ConversationListPageState page(services());
    ASSERT_TRUE(runVoidTask([&]() -> QCoro::Task<> {
        page.firstFrame();
        co_return;
    }()));
    // The sync is held at the closed gate, so the list has to stop at two entries; the refresh may
    // follow only once the gate opens.
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (QStringList{"ensureStarted", "sync"}));
    syncGate.open();
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls.last(), "refresh");

    // A sync call that fails outright skips the reload; a change of the blocked list reloads.
    calls.clear();
    syncFails = true;
    // Awaited to its end with the gate still open, so a missing "refresh" means it was skipped and
    // is not merely late.
    ASSERT_TRUE(runVoidTask(page.startSequence()));
    EXPECT_EQ(calls, (QStringList{"ensureStarted", "sync"}));
    blockedChanged();
    // The two entries of the failed start are still in the list, so the reload is the third.
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls.last(), "refresh");
}

TEST_F(ConversationListPageStateTest, StripFollowsTheConnectionState)
{
    // One page serves all cases: no signal is sent between them, so the strip has to ask
    // connectionState afresh on each read.
    ConversationListPageState page(services());
    const struct {
        XmppConnectionState state;
        bool shown;
        const char* text;
        const char* colour;
    } cases[] = {
        {XmppConnectionState::connected, false, "", "#F44336"},
        {XmppConnectionState::disconnected, true, "Offline", "#F44336"},
        {XmppConnectionState::connecting, true, "Connecting", "#FF9800"},
        {XmppConnectionState::failed, true, "Connection failed", "#F44336"},
    };
    for (const auto& c : cases) {
        connection = c.state;
        EXPECT_EQ(page.statusShown(), c.shown);
        EXPECT_EQ(page.statusText(), QString::fromUtf8(c.text));
        if (c.shown) {
            EXPECT_EQ(page.statusColor(), QString::fromLatin1(c.colour));
            // Same colour with an alpha of hex 14 in front, in Qt's #AARRGGBB form: "#F44336"
            // becomes "#14F44336", about 8% opaque.
            EXPECT_EQ(page.statusBackground(), "#14" + QString::fromLatin1(c.colour).mid(1));
        }
    }
}

TEST_F(ConversationListPageStateTest, ChatRouteCarriesAnyNameAndTitleThroughTheRouteTable)
{
    // A raw slash would split the path, a percent sign would start an escape, and plus, ampersand,
    // equals and question mark have meanings of their own in a query. Each value must come back
    // from the route table exactly as it went in.
    const QString cases[][2] = {
        {"bob", "Bob"},
        {"a/b", "50% off"},
        {"with blanks", "a+b&c=d?"},
        {"张三", "小明 <b>x</b>"},
    };
    for (const auto& c : cases) {
        const QString route = ConversationListPageState::chatRoute(c[0], c[1]);
        const std::optional<RouteMatch> match = RouteTable::match(route);
        ASSERT_TRUE(match) << route.toStdString();
        EXPECT_EQ(match->page, "ChatPage");
        EXPECT_EQ(match->arguments.value("chatName").toString(), c[0]) << route.toStdString();
        EXPECT_EQ(match->arguments.value("title").toString(), c[1]) << route.toStdString();
    }
}

TEST_F(ConversationListPageStateTest, DeleteRunsOnlyAfterYesAndToastsItsOutcome)
{
    ConversationListPageState page(services());
    QSignalSpy toasts(&page, &ConversationListPageState::toast);
    page.askDelete(QStringLiteral("bob"), QStringLiteral("Bob"));
    // The dialog shows the title "Bob", while the deletion further down goes by the chat name
    // "bob".
    EXPECT_EQ(page.confirmText(), QString::fromUtf8("Confirm deletion\"Bob\"？"));
    page.answerDelete(false);
    EXPECT_EQ(page.confirming(), "");
    // Gives a deletion that was wrongly queued the chance to run, so the empty lists below mean
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());

    const struct {
        bool answer;
        const char* toast;
    } cases[] = {{true, "Deleted successfully"}, {false, "Deletion failed"}};
    for (const auto& c : cases) {
        deleteAnswer = c.answer;
        // Drops the toast of the previous round, so that a size of 1 can only come from this
        // answer.
        toasts.clear();
        page.askDelete(QStringLiteral("bob"), QStringLiteral("Bob"));
        page.answerDelete(true);
        ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
        EXPECT_EQ(toasts.first().first().toString(), QString::fromLatin1(c.toast));
    }
    // Never cleared in this test, so exactly two entries also confirm that the earlier "no"
    // deleted nothing.
    EXPECT_EQ(calls, (QStringList{"delete bob", "delete bob"}));
}

} // namespace

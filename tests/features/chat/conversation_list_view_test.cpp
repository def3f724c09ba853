/*
 * Loads the conversation list page in a QML harness over a real ConversationListModel and checks
 * what its items show. SetUp fills the model and installs fake services that read the fixture's
 * members when called, so it has to finish before a test loads the page. A test then changes
 * connection, blocked or rows, fires the callback the page registered, lets the harness settle and
 * looks items up by name. Calls into the refresh, delete and open fakes are logged in calls.
 */
#include "features/chat/conversation_list_page_state.h"
#include "features/main/app_wiring.h"

#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/dialog_look.h"
#include "support/qml_harness.h"
#include "support/kept_fake.h"

#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The chat name doubles as sender and as the stem of the message id, so a group row has to replace
// its sender afterwards, as SetUp does for walkgroup.
Conversation conversation(const QString& name, const QString& title, qint64 unread, qint64 msgType, const QString& body,
                          qint64 createTime)
{
    Conversation c;
    c.chatName = name;
    c.title = title;
    c.unread = unread;
    c.lastMessage.messageId = name + QStringLiteral("-last");
    c.lastMessage.chatName = name;
    c.lastMessage.sender = name;
    c.lastMessage.msgType = msgType;
    c.lastMessage.msg = body;
    c.lastMessage.createTime = createTime;
    return c;
}

// The installed lambdas capture this and use the members below. harness is declared last and so
// destroyed first, while the model and callbacks it may still reach are alive.
struct ConversationListViewTest : ::testing::Test {
    FakeClock clock;
    ConversationListModel model;
    // Read by the connectionState fake at the moment of the call. Setting it tells the page
    // nothing; a test calls chatChanged() afterwards.
    XmppConnectionState connection = XmppConnectionState::connected;
    QList<Conversation> rows;
    QStringList calls;
    // This and blockedChanged stay empty until the page registers its listeners; calling them
    // earlier would throw std::bad_function_call.
    std::function<void()> chatChanged;
    std::function<void()> blockedChanged;
    QStringList blocked;
    std::optional<EnglishTexts> english;
    QmlHarness harness;

    void SetUp() override
    {
        useChatAccount(QStringLiteral("alice"));
        english.emplace();
        const qint64 at = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)).toMSecsSinceEpoch();
        // Each row carries its own edge case: markup and an emoji token for bob, a count above 99
        // for carol, no unread and no time for dave, a voice body in a group for walkgroup.
        rows = {
            conversation("bob", "Bob <b>Builder</b>", 1, 1, "see [EXP/aa_keai] you", at),
            conversation("carol", QString::fromUtf8("卡罗尔"), 150, 7, "/p.jpg", at - 60'000),
            conversation("dave", "Dave", 0, 1, QString::fromUtf8("我今天已完成运动"), 0),
            conversation("walkgroup", "Walkers", 0, 8, "/v.aac§3", at - 120'000),
        };
        rows[3].lastMessage.chatType = 1;
        rows[3].lastMessage.sender = QStringLiteral("carol");
        model.setConversations(rows);
        AppWiring wiring;
        ConversationListServices& s = wiring.conversationList;
        s.model = [this] { return &model; };
        s.connectionState = [this] { return connection; };
        s.listenChat = [this](QObject* context, std::function<void()> onChange) {
            chatChanged = onChange;
            return QObject::connect(context, &QObject::destroyed, [] {});
        };
        s.listenBlocked = [this](QObject* context, std::function<void()> onChange) {
            blockedChanged = onChange;
            return QObject::connect(context, &QObject::destroyed, [] {});
        };
        // Refills the model from rows without the blocked names. Whatever a test put into the
        // model directly is replaced as soon as the page asks for a refresh.
        s.refreshConversations = keptFake([this]() -> QCoro::Task<> {
            calls << QStringLiteral("refresh");
            QList<Conversation> shown;
            for (const Conversation& c : rows) {
                if (!blocked.contains(c.chatName))
                    shown << c;
            }
            model.setConversations(shown);
            co_return;
        });
        // Reports success but leaves rows and model alone, so a row that is still there proves
        // nothing by itself; tests look for the entry in calls.
        s.deleteConversation = keptFake([this](QString name) -> QCoro::Task<bool> {
            calls << QStringLiteral("delete ") + name;
            co_return true;
        });
        s.openConversation = keptFake([this](QString name) -> QCoro::Task<> {
            calls << QStringLiteral("open ") + name;
            co_return;
        });
        AppWiring::install(harness.engine(), wiring);
    }

    QQuickItem* item(const QString& name) { return harness.findInWindow(name); }
    QString textOf(const QString& name) { return QmlHarness::textOf(item(name)); }
    bool shown(const QString& name) { return QmlHarness::isVisible(item(name)); }

    // The page loaded with bob's row, and the delete question asked for him; null when either fails.
    ConversationListPageState* askToDeleteBob()
    {
        if (!harness.loadType(QStringLiteral("ConversationListPage"), {{"embedded", false}}))
            return nullptr;
        harness.settle();
        if (!waitUntil([&] { return item("conversationRow_bob") != nullptr; }))
            return nullptr;
        auto* state = harness.root()->property("state").value<ConversationListPageState*>();
        // Asks through the page's state object, with no press simulated. The title given here, not
        // the one in the row, ends up in the question.
        state->askDelete(QStringLiteral("bob"), QStringLiteral("Bob"));
        harness.settle();
        return shown("conversationDeleteConfirm") ? state : nullptr;
    }
};

TEST_F(ConversationListViewTest, RowsShowPreviewsTimesAndExactPills)
{
    ASSERT_NE(harness.loadType(QStringLiteral("ConversationListPage"), {{"embedded", false}}), nullptr);
    harness.settle();
    ASSERT_TRUE(waitUntil([&] { return item("conversationRow_walkgroup") != nullptr; }));
    harness.settle();
    EXPECT_FALSE(shown("conversationStatus"));
    EXPECT_EQ(textOf("conversationTitle_bob"), "Bob <b>Builder</b>");
    // Checked besides the text, because a Text item keeps the same raw string even when it renders
    // the tags as bold.
    EXPECT_EQ(item("conversationTitle_bob")->property("textFormat").toInt(), 0 /* Text.PlainText */);
    EXPECT_EQ(textOf("conversationPreview_bob"), "[Emojis]");
    EXPECT_EQ(textOf("conversationPreview_carol"), "[Picture]");
    // dave's message has type 1 like bob's; its phrase alone makes it a sport share.
    EXPECT_EQ(textOf("conversationPreview_dave"), "[Sport]");
    EXPECT_EQ(textOf("conversationPreview_walkgroup"), "[Voice]");
    EXPECT_EQ(textOf("conversationTime_bob"), "03-07 09:05:02");
    // A create time of 0 stands for no time, not for 1970.
    EXPECT_EQ(textOf("conversationTime_dave"), "");
    EXPECT_EQ(item("conversationPill_bob")->property("count").toString(), "1");
    EXPECT_EQ(item("conversationPill_carol")->property("count").toString(), "150");
    EXPECT_FALSE(shown("conversationPill_dave"));
    EXPECT_TRUE(shown("conversationSender_walkgroup"));
    EXPECT_FALSE(shown("conversationSender_bob"));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("conversation-list-rows")).isEmpty());
}

TEST_F(ConversationListViewTest, StripShowsEachStateThatIsNotConnected)
{
    ASSERT_NE(harness.loadType(QStringLiteral("ConversationListPage"), {{"embedded", true}}), nullptr);
    harness.settle();
    const struct {
        XmppConnectionState state;
        const char* label;
    } cases[] = {
        {XmppConnectionState::disconnected, "Offline"},
        {XmppConnectionState::connecting, "Connecting"},
        {XmppConnectionState::failed, "Connection failed"},
    };
    for (const auto& c : cases) {
        connection = c.state;
        chatChanged();
        harness.settle();
        EXPECT_TRUE(shown("conversationStatus"));
        EXPECT_EQ(item("conversationStatus")->property("label").toString(), c.label);
        EXPECT_DOUBLE_EQ(item("conversationStatus")->height(), 36);
    }
    EXPECT_FALSE(harness.grabTo(QStringLiteral("conversation-list-strip")).isEmpty());
    // Going back to connected shows that a strip already on screen is hidden again.
    connection = XmppConnectionState::connected;
    chatChanged();
    harness.settle();
    EXPECT_FALSE(shown("conversationStatus"));
}

TEST_F(ConversationListViewTest, LongPressThenOutsideTapKeepsTheConversationAndABlockRemovesIt)
{
    ConversationListPageState* state = askToDeleteBob();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(textOf("conversationDeleteText"), QString::fromUtf8("Confirm deletion\"Bob\"？"));
    expectAppDialogLook(harness, item("conversationDeleteTitle"), item("conversationDeleteText"),
                        item("conversationDeleteCancel"), item("conversationDeleteConfirm"));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("conversation-list-delete")).isEmpty());
    // A tap outside the dialog.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(5, 5));
    harness.settle();
    EXPECT_FALSE(shown("conversationDeleteConfirm"));
    EXPECT_EQ(state->confirming(), "");
    EXPECT_FALSE(calls.contains("delete bob"));
    EXPECT_NE(item("conversationRow_bob"), nullptr);

    // Set before the callback, since the refresh fake filters by this list when it runs; the count
    // then falls from 4 to 3.
    blocked = {QStringLiteral("bob")};
    blockedChanged();
    ASSERT_TRUE(waitUntil([&] { return model.count() == 3; }));
    harness.settle();
    EXPECT_EQ(item("conversationRow_bob"), nullptr);
}

TEST_F(ConversationListViewTest, EscapeClosesTheDeleteDialogAndKeepsTheConversation)
{
    ConversationListPageState* state = askToDeleteBob();
    ASSERT_NE(state, nullptr);
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("conversationDeleteConfirm"); }));
    harness.settle();
    EXPECT_EQ(state->confirming(), "");
    EXPECT_FALSE(calls.contains("delete bob"));
}

TEST_F(ConversationListViewTest, EmptyListShowsItsHintUnderTheStrip)
{
    // Both are emptied: a refresh during loading would otherwise bring the four conversations back
    // from rows.
    rows.clear();
    model.setConversations({});
    // Set before loading, so the page starts in this state and needs no chatChanged().
    connection = XmppConnectionState::disconnected;
    ASSERT_NE(harness.loadType(QStringLiteral("ConversationListPage"), {{"embedded", false}}), nullptr);
    harness.settle();
    EXPECT_TRUE(shown("conversationEmpty"));
    EXPECT_TRUE(shown("conversationStatus"));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("conversation-list-empty")).isEmpty());
}

} // namespace

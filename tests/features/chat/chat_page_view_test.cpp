#include "features/chat/chat_page_state.h"
#include "features/chat/message_content.h"
#include "features/main/app_wiring.h"

#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"

#include <QQmlProperty>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kStart = 1'700'000'000'000;

ChatMessage text(const QString& id, qint64 inOrOut, qint64 state, const QString& body)
{
    ChatMessage m;
    m.messageId = id;
    m.chatName = QStringLiteral("bob");
    m.sender = inOrOut == 1 ? QStringLiteral("alice") : QStringLiteral("bob");
    m.msgType = 1;
    m.msg = body;
    m.inOrOut = inOrOut;
    m.state = state;
    m.createTime = kStart + id.toLongLong() * 1000;
    return m;
}

// The chat page offscreen over a scripted conversation of alice's with bob.
struct ChatPageView {
    FakeClock clock{kStart};
    QList<ChatMessage> stored;
    QStringList retried;
    std::function<void()> chatChanged;
    std::optional<EnglishTexts> english;
    QmlHarness harness;

    explicit ChatPageView(QSize size)
        : harness(size)
    {
        useChatAccount(QStringLiteral("alice"));
        english.emplace();
        AppWiring wiring;
        wiring.chatPage.messagesOf = [this](QString) -> QCoro::Task<QList<ChatMessage>> {
            const QList<ChatMessage> copy = stored; // a member named in co_return would be moved from
            co_return copy;
        };
        wiring.chatPage.listenChat = [this](QObject* context, std::function<void()> onChange) {
            chatChanged = onChange;
            return QObject::connect(context, &QObject::destroyed, [] {});
        };
        wiring.chatPage.retryFailedMessage = [this](ChatMessage m) -> QCoro::Task<bool> {
            retried << m.messageId;
            co_return true;
        };
        AppWiring::install(harness.engine(), wiring);
    }

    QQuickItem* load()
    {
        QQuickItem* page =
            harness.loadType(QStringLiteral("ChatPage"), {{"chatName", "bob"}, {"title", "Bob"}, {"embedded", false}});
        harness.settle();
        return page;
    }
    ChatPageState* state() { return harness.root()->property("state").value<ChatPageState*>(); }
    QQuickItem* item(const QString& name) { return QmlHarness::findInTree(harness.window()->contentItem(), name); }
    bool shown(const QString& name)
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
};

TEST(ChatPageViewTest, BubbleBoxIsAtMost72PercentOfTheWindowAndNever620)
{
    const struct {
        int width;
        qreal box;
    } cases[] = {{400, 288}, {1200, 620}};
    for (const auto& c : cases) {
        ChatPageView view(QSize(c.width, 800));
        view.stored = {text("1", 0, 1, QString(400, QLatin1Char('w')).replace(7, 1, " ")),
                       text("2", 1, 3, QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"> <b>not bold</b>"))};
        ASSERT_NE(view.load(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return view.item("bubbleBox_1") && view.item("bubbleText_2"); }));
        view.harness.settle();
        EXPECT_DOUBLE_EQ(view.item("bubbleBox_1")->width(), c.box) << c.width;
        EXPECT_DOUBLE_EQ(view.item("bubbleText_1")->width(), c.box - 24) << c.width;
        // Markup stays text: escaped before it is styled, so it is drawn as written and nothing is loaded.
        QQuickItem* markup = view.item("bubbleText_2");
        EXPECT_EQ(markup->property("text").toString(), MessageContent::emojiRichText(view.stored.at(1).msg));
        EXPECT_FALSE(markup->property("text").toString().contains("<img"));
        EXPECT_FALSE(markup->property("text").toString().contains("<b>"));
        EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-page-%1").arg(c.width)).isEmpty());
    }
}

TEST(ChatPageViewTest, ArrowCountsMessagesThatCameWhileAwayAndTakesTheListBack)
{
    ChatPageView view(QSize(450, 845));
    for (int i = 1; i <= 30; ++i)
        view.stored << text(QString::number(i), i % 2, 1, QStringLiteral("message %1").arg(i));
    ASSERT_NE(view.load(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.state()->messages()->count() == 30; }));
    view.harness.settle();
    EXPECT_FALSE(view.shown("chatJumpArrow")); // the first load never counts
    auto* list = qobject_cast<QQuickItem*>(view.item("chatMessageList"));
    ASSERT_TRUE(QMetaObject::invokeMethod(list, "positionViewAtBeginning"));
    view.harness.settle();
    ASSERT_FALSE(view.state()->atBottom());

    for (int i = 31; i <= 33; ++i)
        view.stored << text(QString::number(i), 0, 1, QStringLiteral("new %1").arg(i));
    view.chatChanged();
    ASSERT_TRUE(waitUntil([&] { return view.shown("chatJumpArrow"); }));
    view.harness.settle();
    EXPECT_EQ(view.item("chatJumpBadge")->property("count").toString(), "3");
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-page-arrow")).isEmpty());

    ASSERT_TRUE(view.harness.clickItem(view.item("chatJumpArrow")));
    view.harness.settle();
    EXPECT_TRUE(view.state()->atBottom());
    EXPECT_FALSE(view.shown("chatJumpArrow"));
}

TEST(ChatPageViewTest, FailedRowOffersTheRetryAndASentRowDoesNot)
{
    ChatPageView view(QSize(450, 845));
    view.stored = {text("1", 1, 3, QStringLiteral("did not go")), text("2", 1, 1, QStringLiteral("went"))};
    ASSERT_NE(view.load(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.item("bubbleState_2") != nullptr; }));
    view.harness.settle();
    EXPECT_TRUE(view.shown("bubbleRetry_1"));
    EXPECT_EQ(view.item("bubbleRetry_1")->property("text").toString(), "Tap to reload");
    EXPECT_EQ(view.item("bubbleState_1")->property("mark").toString(), "failed");
    EXPECT_FALSE(view.shown("bubbleRetry_2"));
    ASSERT_TRUE(view.harness.clickItem(view.item("bubbleState_2")));
    ASSERT_TRUE(view.harness.clickItem(view.item("bubbleState_1")));
    ASSERT_TRUE(waitUntil([&] { return !view.retried.isEmpty(); }));
    EXPECT_EQ(view.retried, QStringList{"1"});
}

TEST(ChatPageViewTest, ASecondTipReplacesTheFirstAndGoesTwoSecondsLater)
{
    ChatPageView view(QSize(450, 845));
    ASSERT_NE(view.load(), nullptr);
    EXPECT_TRUE(view.shown("chatEmpty"));
    EXPECT_EQ(view.item("chatEmpty")->property("text").toString(), "No messages yet, say hi!");
    view.state()->showCenteredTip(QStringLiteral("first"));
    view.clock.advance(1000);
    view.state()->showCenteredTip(QStringLiteral("second"));
    view.harness.settle();
    EXPECT_EQ(view.item("chatTip")->property("text").toString(), "second");
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-page-tip")).isEmpty());
    view.clock.advance(1500);
    EXPECT_TRUE(view.shown("chatTip"));
    view.clock.advance(500);
    view.harness.settle();
    EXPECT_FALSE(view.shown("chatTip"));
}

} // namespace

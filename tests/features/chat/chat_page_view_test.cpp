#include "features/chat/chat_page_state.h"
#include "features/chat/message_content.h"
#include "features/chat/more_item_model.h"
#include "features/main/app_wiring.h"

#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/kept_fake.h"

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
    QStringList shared;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::function<void()> chatChanged;
    std::optional<EnglishTexts> english;
    QmlHarness harness;

    explicit ChatPageView(QSize size)
        : harness(size)
    {
        useChatAccount(QStringLiteral("alice"));
        english.emplace();
        AppWiring wiring;
        wiring.chatPage.messagesOf = keptFake([this](QString) -> QCoro::Task<QList<ChatMessage>> {
            const QList<ChatMessage> copy = stored; // a member named in co_return would be moved from
            co_return copy;
        });
        wiring.chatPage.listenChat = [this](QObject* context, std::function<void()> onChange) {
            chatChanged = onChange;
            return QObject::connect(context, &QObject::destroyed, [] {});
        };
        wiring.chatPage.retryFailedMessage = keptFake([this](ChatMessage m) -> QCoro::Task<bool> {
            retried << m.messageId;
            co_return true;
        });
        wiring.chatPage.sendShare = keptFake([this](QString, qint64 type, QString body) -> QCoro::Task<> {
            shared << QString::number(type) + "|" + body;
            co_return;
        });
        wiring.chatPage.latestHappy = [](QString) -> QCoro::Task<std::optional<HappyValueItem>> {
            HappyValueItem item;
            item.meaning = "80";
            item.efficiency = "70";
            item.value = "75";
            item.person = "60";
            item.family = "90";
            item.friend_ = "50";
            item.help = "40";
            item.money = "30";
            item.hobby = "20";
            co_return item;
        };
        wiring.chatPage.lectureDialog.storedLectures = []() -> QCoro::Task<QList<LectureItem>> {
            co_return QList<LectureItem>{{"v1", "Morning talk", "", "/video/a.mp4", "12:00", 2},
                                         {"v2", "Evening talk", "", "/video/b.mp4", "08:30", 1}};
        };
        PluginRegistry::set<Clipboard>(clipboard);
        AppWiring::install(harness.engine(), wiring);
    }
    ~ChatPageView() { PluginRegistry::remove<Clipboard>(); }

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

TEST(ChatPageViewTest, LongPressOnATextOpensTheCopyMenuInsideThePageAndCopyPutsTheBodyOnTheClipboard)
{
    ChatPageView view(QSize(450, 845));
    view.stored = {text("1", 0, 1, QStringLiteral("copy me [EXP/smile]"))};
    ASSERT_NE(view.load(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.item("bubble_1") && view.item("bubbleBox_1"); }));
    view.harness.settle();
    QQuickItem* box = view.item("bubbleBox_1");
    const QPointF corner = box->mapToScene(QPointF(0, 0));
    ASSERT_TRUE(QMetaObject::invokeMethod(view.item("bubble_1"), "longPressed", Q_ARG(QString, "1"),
                                          Q_ARG(qreal, corner.x()), Q_ARG(qreal, corner.y()),
                                          Q_ARG(qreal, box->width()), Q_ARG(qreal, box->height())));
    view.harness.settle();
    ASSERT_TRUE(view.shown("copyMenu"));
    QQuickItem* menu = view.item("copyMenu");
    EXPECT_GE(menu->x(), 8);
    EXPECT_LE(menu->x() + menu->width(), 450 - 8);
    // The bubble is more than 60 px from the page's top: the menu stands above it, its arrow down.
    EXPECT_TRUE(menu->property("arrowDown").toBool());
    EXPECT_LE(menu->y() + menu->height(), corner.y());
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-copy-menu")).isEmpty());
    ASSERT_TRUE(view.harness.clickItem(view.item("copyMenuCopy")));
    view.harness.settle();
    EXPECT_EQ(view.clipboard->copied, "copy me [EXP/smile]");
    EXPECT_FALSE(view.shown("copyMenu"));
    EXPECT_EQ(view.state()->tipText(), "Copied");
}

TEST(ChatPageViewTest, ShareCardAndHappinessDialogsSendOnlyWhenShared)
{
    ChatPageView view(QSize(450, 845));
    ASSERT_NE(view.load(), nullptr);
    const QList<MoreItem> items = MoreItemModel::items(false);
    const MoreItem card = items.at(2);
    view.state()->onMoreItemTap(card.id);
    view.harness.settle();
    ASSERT_TRUE(view.shown("shareCardDialog") || view.item("shareCardTitle"));
    ASSERT_TRUE(waitUntil([&] { return view.shown("shareCardShare"); }));
    EXPECT_EQ(view.item("shareCardTitle")->property("text").toString(), card.label);
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-share-card")).isEmpty());
    ASSERT_TRUE(view.harness.clickItem(view.item("shareCardShare")));
    ASSERT_TRUE(waitUntil([&] { return !view.shared.isEmpty(); }));
    EXPECT_EQ(view.shared, QStringList{QString::number(card.shareType) + "|" + card.shareText});

    view.state()->onMoreItemTap(QStringLiteral("happy48"));
    ASSERT_TRUE(waitUntil([&] { return view.shown("happyShareShare"); }));
    view.harness.settle();
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-happy-share")).isEmpty());
    ASSERT_TRUE(view.harness.clickItem(view.item("happyShareCancel")));
    view.harness.settle();
    EXPECT_EQ(view.shared.size(), 1);
}

TEST(ChatPageViewTest, LectureDialogShowsTheStoredLecturesAndOkWithoutAChoiceKeepsItOpen)
{
    ChatPageView view(QSize(450, 845));
    ASSERT_NE(view.load(), nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(view.state(), "lectureDialogRequested"));
    ASSERT_TRUE(waitUntil([&] { return view.shown("lectureCell_1"); }));
    view.harness.settle();
    ASSERT_TRUE(view.harness.clickItem(view.item("lectureConfirm")));
    view.harness.settle();
    EXPECT_TRUE(view.shown("lectureTabs"));
    EXPECT_EQ(view.item("lectureSnack")->property("text").toString(), "Please pick a lecture");
    ASSERT_TRUE(view.harness.clickItem(view.item("lectureCell_1")));
    view.harness.settle();
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-lecture-dialog")).isEmpty());
    ASSERT_TRUE(view.harness.clickItem(view.item("lectureCancel")));
    view.harness.settle();
    EXPECT_FALSE(view.shown("lectureTabs"));
}

} // namespace

/*
 * Loads the real chat page into an offscreen window and works it with keys and mouse clicks,
 * checking that items and page state agree. ChatInputView installs fake services into the QML
 * engine before the page is loaded, then finds items by object name. Clicks and swipes let the
 * scene settle before they return, so a test can read the result directly. Changes that are
 * animated or asynchronous are waited for with a time limit.
 */
#include "features/chat/chat_page_state.h"
#include "features/main/app_wiring.h"

#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/kept_fake.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kStart = 1'700'000'000'000;

// The chat page's input bar and panels offscreen, in alice's chat with bob.
struct ChatInputView {
    FakeClock clock{kStart};
    std::optional<EnglishTexts> english;
    QStringList sent;
    bool canLecture = false;
    // Declared last, so it is destroyed first: the page and its engine go while the clock, the
    // texts and the list used by the fakes still exist.
    QmlHarness harness;

    explicit ChatInputView(QSize size, const QString& chatName = QStringLiteral("bob"))
        : harness(size)
    {
        useChatAccount(QStringLiteral("alice"));
        english.emplace();
        // A draft left over for this chat would fill the field when the page loads and spoil the
        // expected texts.
        runVoidTask(AppPrefs::remove(QStringLiteral("temp_msg_") + chatName));
        AppWiring wiring;
        wiring.chatPage.sendText = keptFake([this](QString, QString text) -> QCoro::Task<> {
            sent << text;
            co_return;
        });
        // The flag is read at each call, so a test can change it after loading and have the
        // permissions loaded again.
        wiring.chatPage.checkCanSend = keptFake([this](int) -> QCoro::Task<bool> { co_return canLecture; });
        // The page takes its services from the engine, so they are installed before it is loaded.
        AppWiring::install(harness.engine(), wiring);
        harness.loadType(QStringLiteral("ChatPage"), {{"chatName", chatName}, {"title", "Bob"}, {"embedded", false}});
        harness.settle();
    }

    ChatPageState* state() { return harness.root()->property("state").value<ChatPageState*>(); }
    QQuickItem* item(const QString& name) { return harness.findInWindow(name); }
    bool shown(const QString& name) { return QmlHarness::isVisible(item(name)); }
    bool click(const QString& name)
    {
        // The result tells whether the click could be made, so tests assert it before they look at
        // the effect.
        const bool clicked = harness.clickItem(item(name));
        harness.settle();
        return clicked;
    }
    // Swipes the named pager one page to the left with the mouse.
    void swipeLeft(const QString& pager)
    {
        QQuickItem* view = item(pager);
        const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
        // Starts right of the centre so that the whole drag stays inside the pager: at a width of
        // 300 it runs from x = 250 to x = 70.
        const QPoint from = centre.toPoint() + QPoint(int(view->width() / 3), 0);
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, from);
        // The drag is split into twelve moves 16 ms apart, because a pager follows a moving
        // pointer and one jump would not look like a swipe.
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(harness.window(), from - QPoint(int(view->width() * 0.6) * step / 12, 0), 16);
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, from - QPoint(int(view->width() * 0.6), 0), 16);
        // The pager glides on after the release; its current page is settled only when it no
        // longer moves.
        waitUntil([view] { return !view->property("moving").toBool(); }, 3000);
        harness.settle();
    }
};

TEST(ChatInputViewTest, TypedTextAndAPanelEmojiShowAPictureAndSendAsTokens)
{
    ChatInputView view(QSize(450, 845));
    ASSERT_TRUE(view.shown("chatInputBar"));
    EXPECT_EQ(view.item("chatSendButton")->property("kind").toString(), "voice");
    ASSERT_TRUE(view.harness.typeText("chatInput", "hi"));
    view.harness.settle();
    EXPECT_EQ(view.item("chatSendButton")->property("kind").toString(), "send");

    ASSERT_TRUE(view.click("chatEmojiButton"));
    ASSERT_TRUE(view.shown("expressionPanel"));
    // Cell names hold the page and the place on it, both counted from 0.
    ASSERT_TRUE(view.click("emojiCell_0_0"));
    EXPECT_EQ(view.state()->input()->text(), "hi[EXP/aa_keai]");
    // The field keeps the token as plain text and a picture is laid over it, so the picture has to
    // be waited for separately.
    ASSERT_TRUE(waitUntil([&] { return view.shown("chatInputPicture_0"); }));
    QQuickItem* field = view.item("chatInput");
    EXPECT_EQ(field->property("text").toString(), "hi[EXP/aa_keai]");
    // The picture stands where the token starts and the token is one picture wide.
    QRectF tokenStart, tokenEnd;
    // Position 2 is behind "hi" and 15 is behind the 13 characters of the token.
    QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, tokenStart), Q_ARG(int, 2));
    QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, tokenEnd), Q_ARG(int, 15));
    EXPECT_DOUBLE_EQ(view.item("chatInputPicture_0")->x(), tokenStart.x());
    // The token's characters together take up about the 30 pixels of one picture, so the text
    // after it starts right beside the picture.
    EXPECT_NEAR(tokenEnd.x() - tokenStart.x(), 30, 1.5);
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-input-emoji-panel")).isEmpty());

    // One press removes the whole token; taking off a single character would leave a broken token
    // in the text.
    ASSERT_TRUE(view.click("emojiDelete_0"));
    EXPECT_EQ(view.state()->input()->text(), "hi");
    ASSERT_TRUE(view.click("emojiCell_0_1"));
    ASSERT_TRUE(view.click("chatSendButton"));
    ASSERT_TRUE(waitUntil([&] { return !view.sent.isEmpty(); }));
    EXPECT_EQ(view.sent, QStringList{"hi[EXP/ab_haha]"});
    // The panel closes after the send has completed, which is later than the moment the fake notes
    // the text.
    ASSERT_TRUE(waitUntil([&] { return view.state()->panel() == 0; }));
    view.harness.settle();
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_FALSE(view.shown("expressionPanel"));
}

TEST(ChatInputViewTest, EmojiPanelPagesDotsAndTheDeleteKeyInTheCorner)
{
    ChatInputView view(QSize(450, 845));
    ASSERT_TRUE(view.click("chatEmojiButton"));
    QQuickItem* del = view.item("emojiDelete_0");
    ASSERT_NE(del, nullptr);
    QQuickItem* panel = view.item("expressionPanel");
    // The key's lower right corner in the panel's coordinates. It lies 8 pixels from the right
    // edge and at a height of 5 + 140 - 4 = 141.
    const QPointF corner = del->mapToItem(panel, QPointF(del->width(), del->height()));
    EXPECT_NEAR(corner.x(), panel->width() - 8, 0.5);
    EXPECT_NEAR(corner.y(), 5 + 140 - 4, 0.5);
    EXPECT_TRUE(view.item("expressionDot_0")->property("current").toBool());

    view.swipeLeft("expressionPager");
    view.swipeLeft("expressionPager");
    // Two swipes lead from page 0 to page 2, and exactly that dot is marked.
    EXPECT_TRUE(view.item("expressionDot_2")->property("current").toBool());
    EXPECT_FALSE(view.item("expressionDot_0")->property("current").toBool());
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-emoji-page-3")).isEmpty());
    view.swipeLeft("expressionPager");
    ASSERT_TRUE(view.item("expressionDot_3")->property("current").toBool());
    // Tests a cell far down the last page visited, to show that later pages insert their own
    // tokens.
    ASSERT_TRUE(view.click("emojiCell_3_22"));
    EXPECT_EQ(view.state()->input()->text(), "[EXP/el_weifeng]");
    ASSERT_TRUE(view.click("emojiDelete_3"));
    EXPECT_EQ(view.state()->input()->text(), "");
}

TEST(ChatInputViewTest, MorePanelCellsPagesAndTheLectureItem)
{
    // Each round loads a new page, so the second one starts without a panel and on the first page
    // again.
    for (const bool lecture : {false, true}) {
        ChatInputView view(QSize(416, 845)); // an inner width of 408
        view.canLecture = lecture;
        // Loaded again because the page was created while the flag was still false.
        ASSERT_TRUE(runVoidTask(view.state()->loadPermissions()));
        ASSERT_TRUE(view.click("chatMoreButton"));
        ASSERT_TRUE(view.shown("morePanel"));
        QQuickItem* first = view.item("moreCell_img48");
        ASSERT_NE(first, nullptr);
        // A cell is a fifth of the inner width, 408 / 5 = 81.6, and its height is 1.025 times
        // that, 83.64.
        EXPECT_DOUBLE_EQ(first->width(), 81.6);
        EXPECT_NEAR(first->height(), 83.64, 1e-9);
        EXPECT_EQ(view.item("morePageNumber")->property("text").toString(), "1/2");
        EXPECT_FALSE(view.item("morePrevious")->isEnabled());
        EXPECT_TRUE(view.item("moreNext")->isEnabled());
        if (!lecture) {
            EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-more-panel")).isEmpty());
        }

        ASSERT_TRUE(view.click("moreNext"));
        // Turning the page is animated, so the number changes some time after the click.
        ASSERT_TRUE(waitUntil([&] { return view.item("morePageNumber")->property("text").toString() == "2/2"; }, 3000));
        EXPECT_TRUE(view.item("morePrevious")->isEnabled());
        EXPECT_FALSE(view.item("moreNext")->isEnabled());
        EXPECT_NE(view.item("moreCell_space48"), nullptr);
        // Without the permission the lecture cell does not exist at all, which is why the item is
        // compared with null and not tested for visibility.
        EXPECT_EQ(view.item("moreCell_lecture48") != nullptr, lecture);
        EXPECT_EQ(view.item("moreCell_crossout48")->property("visible").toBool(), true);

        ASSERT_TRUE(view.click("moreCell_space48"));
        EXPECT_EQ(view.state()->panel(), 0);
        EXPECT_FALSE(view.shown("morePanel"));
    }
}

// Whether a shown text item (a tool tip's) reads the given text anywhere in the window.
bool textShown(QQuickItem* item, const QString& text)
{
    // A hidden item hides its children too, so its whole branch is skipped.
    if (!item->isVisible())
        return false;
    // Other items, such as buttons, may have a text property as well; only a real text item counts
    // as something that can be read.
    if (item->property("text").toString() == text && item->inherits("QQuickText"))
        return true;
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem* c) { return textShown(c, text); });
}

TEST(ChatInputViewTest, AButtonsTipGoesOnPressSoItDoesNotCoverThePanel)
{
    ChatInputView view(QSize(416, 845));
    QQuickWindow* window = view.harness.window();
    const auto hover = [&](const QString& name) {
        QQuickItem* button = view.item(name);
        // Moves the mouse to the middle of the button without pressing, which is what brings up
        // its tip.
        QTest::mouseMove(window, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    };
    hover("chatMoreButton");
    // Tips appear after a delay, so the wait is generous.
    ASSERT_TRUE(waitUntil([&] { return textShown(window->contentItem(), "More"); }, 5000));
    ASSERT_TRUE(view.click("chatMoreButton"));
    ASSERT_TRUE(view.shown("morePanel"));
    // Checked right after the click, without waiting: the press itself has to take the tip away.
    EXPECT_FALSE(textShown(window->contentItem(), "More"));

    // Controls follow the platform's hover hint, which the offscreen platform leaves off.
    view.item("moreNext")->setProperty("hoverEnabled", true);
    hover("moreNext");
    ASSERT_TRUE(waitUntil([&] { return textShown(window->contentItem(), QString::fromUtf8("下一页")); }, 5000));
    ASSERT_TRUE(view.click("moreNext"));
    EXPECT_FALSE(textShown(window->contentItem(), QString::fromUtf8("下一页")));
}

TEST(ChatInputViewTest, HoldToTalkShowsTheRecordingTextAndCentreRoomsHaveNoBar)
{
    {
        ChatInputView view(QSize(450, 845));
        // With an empty field the send button is the voice button, so one click enters voice mode.
        ASSERT_TRUE(view.click("chatSendButton"));
        ASSERT_TRUE(view.state()->voiceMode());
        EXPECT_TRUE(view.shown("chatHoldToTalk"));
        // The text field is replaced by the hold-to-talk area, not merely covered by it.
        EXPECT_FALSE(view.shown("chatFieldBox"));
        EXPECT_EQ(view.item("chatHoldToTalkText")->property("text").toString(), "Hold to Talk");
        EXPECT_EQ(view.item("chatSendButton")->property("kind").toString(), "key");
        EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-input-voice")).isEmpty());
    }
    {
        ChatInputView view(QSize(450, 845), QStringLiteral("the_center_1"));
        EXPECT_FALSE(view.shown("chatInputBar"));
        // The slot gives up its height as well, so a room without a bar shows no empty strip.
        EXPECT_EQ(view.item("chatBottomSlot")->height(), 0);
    }
}

} // namespace

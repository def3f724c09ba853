#include "core/config/build_variant.h"
#include "features/chat/chat_page_state.h"
#include "features/chat/media_saver_io.h"
#include "features/chat/message_content.h"
#include "features/chat/more_item_model.h"
#include "core/theme/app_theme.h"
#include "features/main/app_wiring.h"

#include "../../core/network/image_fixtures.h"
#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/kept_fake.h"
#include "support/standin_server.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Also ends up in the name of a saved picture, because the save test never advances the clock.
constexpr qint64 kStart = 1'700'000'000'000;

// The direction picks the sender: 1 is alice, anything else is bob. The id must be a number, since
// it sets the time too: "31" lies 31 seconds after kStart, so higher ids are newer. The row is a
// plain text unless the test changes msgType.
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
    // Read afresh on each load of the chat. A test that adds rows after loading calls
    // chatChanged() to make the page notice them.
    QList<ChatMessage> stored;
    QStringList retried;
    QStringList shared;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeMediaPicker> picker = std::make_shared<FakeMediaPicker>();
    bool canVideo = false;
    QStringList sent;    // "image|path" and "video|path"
    QStringList reports; // "reason|member|text"
    QByteArray served;   // what a save downloads
    QTemporaryDir downloads;
    // Empty until the page subscribes through listenChat, so it can only be called after the page
    // has been loaded.
    std::function<void()> chatChanged;
    std::optional<EnglishTexts> english;
    // The last member, so it is destroyed first, while the fields that the page's callbacks use
    // still exist.
    QmlHarness harness;

    explicit ChatPageView(QSize size)
        : harness(size)
    {
        // The harness already exists here because its engine is needed for the install at the end.
        // The page itself must wait until this constructor is done, or it would load without the
        // scripted services.
        useChatAccount(QStringLiteral("alice"));
        english.emplace();
        AppWiring wiring;
        wiring.chatPage.messagesOf = keptFake([this](QString) -> QCoro::Task<QList<ChatMessage>> {
            const QList<ChatMessage> copy = stored; // a member named in co_return would be moved from
            co_return copy;
        });
        // Keeps the page's change handler so a test can fire it by hand. The caller expects a
        // connection back, so an empty one is made that ends with the context object.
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
        // Only type 24 depends on canVideo. With canVideo false, 24 is refused and any other type
        // is still allowed.
        wiring.chatPage.checkCanSend =
            keptFake([this](int type) -> QCoro::Task<bool> { co_return type != 24 || canVideo; });
        // Hands the path back unchanged, so sent shows exactly the path that the picker gave.
        wiring.chatPage.prepareImage = [](QString path) -> QCoro::Task<QString> { co_return path; };
        wiring.chatPage.sendImage = keptFake([this](QString, QString path) -> QCoro::Task<> {
            sent << "image|" + path;
            co_return;
        });
        wiring.chatPage.sendVideo = keptFake([this](QString, QString path) -> QCoro::Task<> {
            sent << "video|" + path;
            co_return;
        });
        wiring.chatPage.submitReport = keptFake([this](QString reason, QString member, QString body) -> QCoro::Task<> {
            reports << reason + "|" + member + "|" + body;
            co_return;
        });
        wiring.chatPage.checkCanSave = []() -> QCoro::Task<bool> { co_return true; };
        // The copy keeps served intact, so a second download gets the same bytes.
        wiring.chatPage.downloadBytes = keptFake([this](QUrl) -> QCoro::Task<QByteArray> {
            const QByteArray copy = served;
            co_return copy;
        });
        // The real saver, pointed at a temporary folder, so a save leaves a file that the test can
        // list.
        wiring.chatPage.mediaSaver = std::make_shared<MediaSaverImpl>([this] { return downloads.path(); });
        PluginRegistry::set<Clipboard>(clipboard);
        PluginRegistry::set<MediaPicker>(picker);
        AppWiring::install(harness.engine(), wiring);
    }
    ~ChatPageView()
    {
        // The fakes were registered through static calls and do not go away with this object.
        // Without the removal, a later test in the same process would still find them.
        PluginRegistry::remove<Clipboard>();
        PluginRegistry::remove<MediaPicker>();
    }

    // Returns null when the page cannot be loaded, so each test asserts the result before it looks
    // for items. The window is settled either way.
    QQuickItem* load()
    {
        QQuickItem* page =
            harness.loadType(QStringLiteral("ChatPage"), {{"chatName", "bob"}, {"title", "Bob"}, {"embedded", false}});
        harness.settle();
        return page;
    }
    // The page as the desktop chat tab holds it: embedded in the pane right of the rail, the list and the splitter.
    QQuickItem* loadInPane(qreal left)
    {
        // The wrapper repeats the page's state as a property of its own root, so state() works the
        // same whether the page is the root or sits inside the pane. The page starts at x = left
        // and takes the remaining width.
        const QByteArray qml = "import QtQuick\nimport Marlowfen\nItem {\n"
                               "    readonly property ChatPageState state: chat.state\n"
                               "    ChatPage { id: chat; x: " +
                               QByteArray::number(left) +
                               "; width: parent.width - x; height: parent.height; chatName: \"bob\"; title: \"Bob\";"
                               " embedded: true }\n}\n";
        QQuickItem* root = harness.loadQml(qml);
        harness.settle();
        return root ? item(QStringLiteral("chatPage")) : nullptr;
    }
    ChatPageState* state() { return harness.root()->property("state").value<ChatPageState*>(); }
    QQuickItem* item(const QString& name) { return harness.findInWindow(name); }
    bool shown(const QString& name) { return QmlHarness::isVisible(item(name)); }
};

// At 400 wide, 72 percent is 288, which is under the limit. At 1200 it would be 864, so the limit
// of 620 applies. The text is 24 narrower than its box: 264 and 596.
TEST(ChatPageViewTest, BubbleBoxIsAtMost72PercentOfTheWindowAndNever620)
{
    const struct {
        int width;
        qreal box;
    } cases[] = {{400, 288}, {1200, 620}};
    for (const auto& c : cases) {
        ChatPageView view(QSize(c.width, 800));
        // Seven letters, a space and then 392 letters with no break: a line long enough to push
        // the box to its full width and a word that cannot wrap at a space.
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

TEST(ChatPageViewTest, TheBackGlyphIsInTheBarsColourUnderALightVeilOnlyWhileHovered)
{
    ChatPageView view(QSize(450, 845));
    ASSERT_NE(view.load(), nullptr);
    QQuickItem* back = view.item("chatBack");
    ASSERT_NE(back, nullptr);
    auto* glyph = back->property("contentItem").value<QQuickItem*>();
    auto* veil = back->property("background").value<QQuickItem*>();
    ASSERT_TRUE(glyph && veil);
    EXPECT_EQ(glyph->property("color").value<QColor>(), AppTheme::appBarForeground());
    EXPECT_EQ(veil->opacity(), 0);
    // The offscreen platform turns hover off; a desktop has it.
    back->setProperty("hoverEnabled", true);
    const QPoint middle = back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint();
    // The pointer first goes to a spot 300 px below the button, so that the second move really
    // enters it and starts the hover.
    QTest::mouseMove(view.harness.window(), middle + QPoint(0, 300));
    QTest::mouseMove(view.harness.window(), middle);
    ASSERT_TRUE(waitUntil([&] { return back->property("hovered").toBool(); }));
    EXPECT_GT(veil->opacity(), 0);
    // The veil has the same colour as the glyph, so it must stay faint or the glyph would vanish
    // into it.
    EXPECT_LT(veil->opacity(), 0.5);
    EXPECT_EQ(veil->property("color").value<QColor>(), AppTheme::appBarForeground());
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-back-hovered")).isEmpty());
}

TEST(ChatPageViewTest, ArrowCountsMessagesThatCameWhileAwayAndTakesTheListBack)
{
    ChatPageView view(QSize(450, 845));
    // Odd ids are alice's and even ids are bob's. Thirty rows are more than this window can show,
    // so there is something to scroll away from.
    for (int i = 1; i <= 30; ++i)
        view.stored << text(QString::number(i), i % 2, 1, QStringLiteral("message %1").arg(i));
    ASSERT_NE(view.load(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.state()->messages()->count() == 30; }));
    view.harness.settle();
    EXPECT_FALSE(view.shown("chatJumpArrow")); // the first load never counts
    auto* list = qobject_cast<QQuickItem*>(view.item("chatMessageList"));
    // Scrolls through the list's own method. The page's state must learn from the list that the
    // end is out of view, which the assertion below checks before new rows arrive.
    ASSERT_TRUE(QMetaObject::invokeMethod(list, "positionViewAtBeginning"));
    view.harness.settle();
    ASSERT_FALSE(view.state()->atBottom());

    // All three are bob's and newer than message 30, so the badge has to read 3.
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
    // The sent row is clicked first. Had that click started a retry, "2" would stand in the list
    // before "1" and the comparison below would fail.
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
    // The first tip starts at 0 and would end at 2000. The second starts at 1000, is still shown
    // at 2500 and is gone at 3000.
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
    // Raises the bubble's signal directly with the box's place and size in window coordinates,
    // from which the menu works out its own place. The argument types must match the signal's, or
    // the call finds nothing to invoke.
    ASSERT_TRUE(QMetaObject::invokeMethod(view.item("bubble_1"), "longPressed", Q_ARG(QString, "1"),
                                          Q_ARG(qreal, corner.x()), Q_ARG(qreal, corner.y()),
                                          Q_ARG(qreal, box->width()), Q_ARG(qreal, box->height())));
    view.harness.settle();
    ASSERT_TRUE(view.shown("copyMenu"));
    QQuickItem* menu = view.item("copyMenu");
    // The menu keeps at least 8 px from both sides of the page, even though the bubble it belongs
    // to may sit close to an edge.
    EXPECT_GE(menu->x(), 8);
    EXPECT_LE(menu->x() + menu->width(), 450 - 8);
    // The bubble is more than 60 px from the page's top: the menu stands above it, its arrow down.
    EXPECT_TRUE(menu->property("arrowDown").toBool());
    EXPECT_LE(menu->y() + menu->height(), corner.y());
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-copy-menu")).isEmpty());
    ASSERT_TRUE(view.harness.clickItem(view.item("copyMenuCopy")));
    view.harness.settle();
    // The stored body is copied, so the emoji stays as its code and is not replaced by what the
    // bubble draws.
    EXPECT_EQ(view.clipboard->copied, "copy me [EXP/smile]");
    EXPECT_FALSE(view.shown("copyMenu"));
    EXPECT_EQ(view.state()->tipText(), "Copied");
}

TEST(ChatPageViewTest, ShareCardAndHappinessDialogsSendOnlyWhenShared)
{
    ChatPageView view(QSize(450, 845));
    ASSERT_NE(view.load(), nullptr);
    const QList<MoreItem> items = MoreItemModel::items(false);
    // The expected title, type and text are taken from the model's own entry, so the test follows
    // the model if the wording of the card changes.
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
    // Still the one entry from the card above: cancelling the happiness dialog adds nothing.
    EXPECT_EQ(view.shared.size(), 1);
}

TEST(ChatPageViewTest, LectureDialogShowsTheStoredLecturesAndOkWithoutAChoiceKeepsItOpen)
{
    ChatPageView view(QSize(450, 845));
    ASSERT_NE(view.load(), nullptr);
    // Raises the signal on the state itself, which skips the menu entry and any check in front of
    // it. Only the dialog is under test here.
    ASSERT_TRUE(QMetaObject::invokeMethod(view.state(), "lectureDialogRequested"));
    ASSERT_TRUE(waitUntil([&] { return view.shown("lectureCell_1"); }));
    view.harness.settle();
    // Nothing is chosen yet, so confirming must keep the dialog open and show the hint. Choosing a
    // lecture and then cancelling closes it.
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

TEST(ChatPageViewTest, TheMediaChoiceDialogSendsAPictureOrAVideoAndADismissSendsNothing)
{
    ChatPageView view(QSize(450, 845));
    // Without this, type 24 would be refused and the video path could not be tested.
    view.canVideo = true;
    view.picker->images = {QStringLiteral("/pics/a.jpg")};
    view.picker->video = QStringLiteral("/clips/v.mp4");
    ASSERT_NE(view.load(), nullptr);
    const struct {
        const char* row; // empty: a press outside the dialog
        QStringList sent;
    } cases[] = {{"mediaChoice_image", {"image|/pics/a.jpg"}}, {"mediaChoice_video", {"video|/clips/v.mp4"}}, {"", {}}};
    for (const auto& c : cases) {
        view.sent.clear();
        view.state()->onMoreItemTap(QStringLiteral("img48"));
        ASSERT_TRUE(waitUntil([&] { return view.shown("mediaChoice_video"); }));
        view.harness.settle();
        // A Qt Quick popup is an object but not an item, so it is searched for among the root's
        // children and not with item().
        const QObject* dialog = view.harness.root()->findChild<QObject*>("mediaChoiceDialog");
        ASSERT_TRUE(dialog) << c.row;
        EXPECT_TRUE(dialog->property("opened").toBool());
        // Leaves at least 50 px of the 450 px window free beside the dialog.
        EXPECT_LE(dialog->property("width").toReal(), 450 - 50);
        if (c.row == std::string_view("mediaChoice_image")) {
            EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-media-choice")).isEmpty());
        }
        if (*c.row)
            ASSERT_TRUE(view.harness.clickItem(view.item(QString::fromLatin1(c.row))));
        else
            QTest::mouseClick(view.harness.window(), Qt::LeftButton, {}, QPoint(225, 20));
        // The result is not used on purpose of the wait itself: if nothing arrives within two
        // seconds, the comparison below fails and names the row. In the dismissed case the sizes
        // already match at 0.
        waitUntil([&] { return view.sent.size() == c.sent.size() && !view.state()->sending(); }, 2000);
        view.harness.settle();
        EXPECT_EQ(view.sent, c.sent) << c.row;
        EXPECT_FALSE(view.shown("mediaChoice_video")) << c.row;
    }
}

TEST(ChatPageViewTest, ThePictureSaveDialogCancelsReportsThroughTheReasonsAndSavesIntoDownloads)
{
    ChatPageView view(QSize(450, 845));
    ChatMessage picture = text("1", 0, 1, QStringLiteral("/chat/p.jpg"));
    // Turns the text into a picture message, whose body is the picture's path.
    picture.msgType = 7;
    view.stored = {picture};
    view.served = jpegBytes(64, 48, Qt::darkGreen);
    ASSERT_NE(view.load(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view.item("bubble_1") != nullptr; }));
    view.harness.settle();
    // A real press held on the picture, whose tap handler takes the press from the bubble.
    const auto longPress = [&] {
        QQuickItem* picture = view.item("contentPicture_1");
        ASSERT_TRUE(picture);
        const QPoint at = picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2)).toPoint();
        QTest::mousePress(view.harness.window(), Qt::LeftButton, {}, at);
        // The button stays down until the dialog is seen, because the hold is what opens it.
        // Releasing earlier would make the press an ordinary tap. An ASSERT in this lambda leaves
        // only the lambda, not the test.
        EXPECT_TRUE(waitUntil([&] { return view.shown("saveMedia_save"); }, 5000));
        QTest::mouseRelease(view.harness.window(), Qt::LeftButton, {}, at);
        view.harness.settle();
    };
    const QStringList nothing;

    longPress();
    EXPECT_EQ(view.item("saveMediaTitle")->property("text").toString(), "Save image");
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-save-dialog")).isEmpty());
    ASSERT_TRUE(view.harness.clickItem(view.item("saveMedia_cancel")));
    view.harness.settle();
    EXPECT_FALSE(view.shown("saveMedia_save"));
    EXPECT_FALSE(view.shown("reportReasonDialog"));
    // A cancelled dialog must leave the folder empty and must not lead on to the report.
    EXPECT_EQ(QDir(view.downloads.path()).entryList(QDir::Files), nothing);

    longPress();
    ASSERT_TRUE(view.harness.clickItem(view.item("saveMedia_report")));
    ASSERT_TRUE(waitUntil([&] { return view.shown("reportReason_0"); }));
    view.harness.settle();
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-save-report-reasons")).isEmpty());
    const QString reason = view.item("reportReason_0")->property("text").toString();
    ASSERT_TRUE(view.harness.clickItem(view.item("reportReason_0")));
    ASSERT_TRUE(waitUntil([&] { return !view.reports.isEmpty(); }));
    // The report names the sender of the picture as the member and gives the message body as the
    // text.
    EXPECT_EQ(view.reports, QStringList{reason + "|bob|/chat/p.jpg"});

    longPress();
    ASSERT_TRUE(view.harness.clickItem(view.item("saveMedia_save")));
    ASSERT_TRUE(waitUntil([&] { return view.state()->tipText() == "Saved"; }));
    // The name is built from the fake clock's time, which is still kStart, and the folder must
    // hold this one file and no other.
    EXPECT_EQ(QDir(view.downloads.path()).entryList(QDir::Files), QStringList{QString("chat_%1.jpg").arg(kStart)});
    view.harness.settle();
    EXPECT_FALSE(view.harness.grabTo(QStringLiteral("chat-save-saved")).isEmpty());
}

// The chat's dialogs open over the chat page: in the desktop build the page is the pane beside the conversation
// list, so they centre on the pane and fit it; in the phone build the page is the window. Escape closes each.
TEST(ChatPageViewTest, EveryDialogOpensCentredOnTheChatPageFitsItAndGoesOnEscape)
{
    const bool desktop = BuildVariant::desktopLayout();
    ChatPageView view(desktop ? QSize(1280, 800) : QSize(450, 845));
    view.canVideo = true;
    // The pane starts at 68 + 296 + 6 = 370, so in a window 1280 wide it is 910 wide. A dialog
    // centred on the window and not on the pane would be 185 px off, far beyond the tolerance
    // below.
    QQuickItem* page = desktop ? view.loadInPane(68 + 296 + 6) : view.load();
    ASSERT_NE(page, nullptr);
    const QRectF pane = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
    EXPECT_EQ(pane.width(), desktop ? 1280 - 370 : 450);
    ChatPageState* state = view.state();
    const QString card = MoreItemModel::items(false).at(2).id;
    // Each entry names the dialog object, an item to wait for and the way to open it. No message
    // is stored in this test, so the id "1" only fills the signals' argument.
    const struct {
        const char* dialog;
        const char* shown; // an item of the dialog that is there once its content is
        std::function<void()> open;
    } cases[] = {
        {"mediaChoiceDialog", "mediaChoice_video", [&] { state->onMoreItemTap(QStringLiteral("img48")); }},
        {"lectureDialog", "lectureCell_1", [&] { QMetaObject::invokeMethod(state, "lectureDialogRequested"); }},
        {"shareCardDialog", "shareCardShare", [&] { state->onMoreItemTap(card); }},
        {"happyShareDialog", "happyShareShare", [&] { state->onMoreItemTap(QStringLiteral("happy48")); }},
        {"saveMediaDialog", "saveMedia_save",
         [&] {
             QMetaObject::invokeMethod(state, "saveDialogRequested", Q_ARG(QString, QStringLiteral("1")),
                                       Q_ARG(QString, QStringLiteral("Save image")));
         }},
        {"reportReasonDialog", "reportReason_0",
         [&] { QMetaObject::invokeMethod(state, "reportDialogRequested", Q_ARG(QString, QStringLiteral("1"))); }},
    };
    for (const auto& c : cases) {
        c.open();
        ASSERT_TRUE(waitUntil([&] { return view.shown(QString::fromLatin1(c.shown)); })) << c.dialog;
        view.harness.settle();
        // The lecture dialog goes with its loader once closed.
        const QPointer<QObject> dialog = view.harness.root()->findChild<QObject*>(QString::fromLatin1(c.dialog));
        ASSERT_NE(dialog, nullptr) << c.dialog;
        ASSERT_TRUE(dialog->property("opened").toBool()) << c.dialog;
        // The popup has no item geometry of its own to map, so its background item stands for the
        // drawn box.
        auto* box = dialog->property("background").value<QQuickItem*>();
        ASSERT_NE(box, nullptr) << c.dialog;
        const QRectF shown = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        EXPECT_TRUE(pane.contains(shown.center())) << c.dialog;
        // One pixel of play allows for rounding when an odd remainder is halved.
        EXPECT_NEAR(shown.center().x(), pane.center().x(), 1) << c.dialog;
        EXPECT_NEAR(shown.center().y(), pane.center().y(), 1) << c.dialog;
        EXPECT_TRUE(pane.contains(shown)) << c.dialog;
        EXPECT_FALSE(
            view.harness.grabTo(QStringLiteral("chat-centred-%1-%2").arg(c.dialog, BuildVariant::layoutVariant()))
                .isEmpty());
        QTest::keyClick(view.harness.window(), Qt::Key_Escape);
        // Two endings count as closed: the object has been destroyed, which clears the QPointer,
        // or it is still alive and no longer visible. Reading the property through a plain pointer
        // would fail in the first case.
        ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->property("visible").toBool(); })) << c.dialog;
        view.harness.settle();
    }
}

// The full-screen picture against the stand-in's files.
struct ImagePreviewView : ::testing::Test {
    FakeClock clock{kStart};
    StandinServer server;
    std::optional<EnglishTexts> english;
    // Declared after the server, so the page is destroyed while the server it loads from is still
    // there.
    QmlHarness harness{QSize(450, 845)};

    void SetUp() override
    {
        // An ASSERT that fails in SetUp skips the test body, so no test waits for pictures from a
        // server that is not listening.
        ASSERT_TRUE(server.isListening());
        useChatAccount(QStringLiteral("alice"));
        english.emplace();
    }
    QQuickItem* item(const QString& name) { return harness.findInWindow(name); }
    bool shown(const QString& name) { return QmlHarness::isVisible(item(name)); }
    // Looks the item up without checking it, so the preview page must be loaded first.
    qreal zoom() { return item("imagePreviewFlick")->property("zoom").toReal(); }
    // A positive delta turns the wheel forward and 120 is one notch of an ordinary mouse. The
    // event is delivered straight to the window at a fixed point near the middle of the page.
    void wheel(int delta)
    {
        const QPointF at(225, 450);
        QWheelEvent event(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(harness.window(), &event);
        harness.settle();
    }
    void doubleTap()
    {
        QTest::mouseDClick(harness.window(), Qt::LeftButton, {}, QPoint(225, 450));
        harness.settle();
    }
};

TEST_F(ImagePreviewView, APictureZoomsByWheelAndDoubleTapAndStaysWithinOneToFive)
{
    // Files are registered without the "/images" part that the address carries.
    server.onStatic("chat/wide.jpg", jpegBytes(800, 400, QColor("#E57373")), "image/jpeg");
    ASSERT_NE(harness.loadType("ImagePreviewPage", {{"url", server.filesUrl("/images/chat/wide.jpg")}}), nullptr);
    // 1 is the value of Image.Ready in QML, so the picture has arrived and been decoded.
    ASSERT_TRUE(waitUntil([&] { return item("imagePreviewRemote")->property("status").toInt() == 1; }));
    harness.settle();
    // Contained: the whole width, centred in the page below the bar.
    const QImage shot = harness.grab();
    // At 450 wide, the 2:1 picture is 225 high. Its middle lies at 52 + 396 = 448, so it covers
    // about 336 to 560: the middle is red, and y = 80 falls on the dark background above it.
    EXPECT_GT(QColor(shot.pixel(225, 52 + (845 - 52) / 2)).red(), 200);
    EXPECT_LT(QColor(shot.pixel(225, 80)).lightness(), 20);
    EXPECT_FALSE(harness.grabTo(QStringLiteral("chat-image-preview")).isEmpty());

    wheel(120);
    EXPECT_NEAR(zoom(), 1.2, 0.001);
    EXPECT_NEAR(item("imagePreviewFlick")->property("contentWidth").toReal(), 450 * 1.2, 0.5);
    // One notch gives 1.2, and twenty more would go beyond 5, so the exact 5 shows the upper limit
    // at work.
    for (int i = 0; i < 20; ++i)
        wheel(120);
    EXPECT_DOUBLE_EQ(zoom(), 5);
    // About the middle: the picture's middle still fills the view.
    QQuickItem* flick = item("imagePreviewFlick");
    // The content is 2250 wide in a view of 450, so a zoom about the middle leaves (2250 - 450) /
    // 2 = 900 on the left.
    EXPECT_NEAR(flick->property("contentX").toReal(), (450 * 5 - 450) / 2.0, 1);
    EXPECT_GT(QColor(harness.grab().pixel(225, 450)).red(), 200);
    EXPECT_FALSE(harness.grabTo(QStringLiteral("chat-image-preview-zoomed")).isEmpty());
    // A double tap goes back to 1 when zoomed in, and to 2 when already at 1. The wheel turn
    // between the two shows that 1 is the lower limit.
    doubleTap();
    EXPECT_DOUBLE_EQ(zoom(), 1);
    wheel(-120);
    EXPECT_DOUBLE_EQ(zoom(), 1);
    doubleTap();
    EXPECT_DOUBLE_EQ(zoom(), 2);
}

TEST_F(ImagePreviewView, AFailedPictureSaysSoAndATapLoadsItAgain)
{
    // Nothing is registered under this name yet, so the first request fails.
    ASSERT_NE(harness.loadType("ImagePreviewPage", {{"url", server.filesUrl("/images/chat/late.jpg")}}), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown("imagePreviewFailed"); }));
    harness.settle();
    EXPECT_EQ(item("imagePreviewFailed")->property("text").toString(), "Failed to load image");
    EXPECT_TRUE(harness.root()->property("failed").toBool());
    EXPECT_FALSE(harness.grabTo(QStringLiteral("chat-image-preview-failed")).isEmpty());

    // The file appears under the same address only now, so success after the tap proves that the
    // picture was requested again.
    server.onStatic("chat/late.jpg", jpegBytes(300, 300, QColor("#4DB6AC")), "image/jpeg");
    ASSERT_TRUE(harness.clickItem(item("imagePreviewFailed")));
    ASSERT_TRUE(waitUntil([&] { return item("imagePreviewRemote")->property("status").toInt() == 1; }));
    harness.settle();
    EXPECT_FALSE(shown("imagePreviewFailed"));
    EXPECT_FALSE(harness.root()->property("failed").toBool());

    // A file of this machine that is no picture says so too.
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    // Closing writes out the buffered bytes before the page reads the file.
    junk.close();
    // Changes the address on the page that is already open. A local file has its own failure item,
    // separate from the one for remote pictures.
    harness.root()->setProperty("url", QUrl::fromLocalFile(junk.fileName()).toString());
    ASSERT_TRUE(waitUntil([&] { return shown("imagePreviewLocalFailed"); }));
    EXPECT_EQ(item("imagePreviewLocalFailed")->property("text").toString(), "Failed to load image");
}

} // namespace

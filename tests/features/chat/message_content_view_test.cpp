/*
 * Puts sample messages through a MessageListModel into a QML scene of message bubbles and checks,
 * at window widths 400 and 1200, which content view draws them and how large it is. A table of
 * bodies is turned into messages, each body once as incoming and once as own, and the checks find
 * the drawn items by a view prefix plus the message id. The fixture prepares the clock, account,
 * texts and served pictures first, because the bubbles need them as soon as a scene loads. The
 * second test taps a photo and inspects the page that the scene's own navigator opened.
 */
#include "features/chat/message_list_model.h"
#include "features/story/story_photo_viewer_state.h"

#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include "../../core/network/image_fixtures.h"

#include <gtest/gtest.h>

namespace {

// The fake clock, the message times and the lecture limits all use this value, so "a minute ago"
// and "tomorrow" stay fixed whatever the real date is.
constexpr qint64 kNow = 1'700'000'000'000;

struct Sample {
    qint64 code;
    QString body;
    QString view; // objectName prefix of the content view
};

// photos(3) gives "s/p1.jpg,s/p2.jpg,s/p3.jpg". The numbers start at 1 to match the files SetUp()
// serves, which end at 12.
QString photos(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("s/p%1.jpg").arg(i);
    return list.join(',');
}

// One message of every kind the bubble draws, in three groups that each fit one screenshot.
QList<QList<Sample>> groups()
{
    // Left open at "limit_time≫" so that each sample appends its own limit: 0 for no end, a time
    // one minute before kNow, or one a day after it. The order of the samples matters too, since
    // the ids in the checks follow from their positions.
    const QString lecture = QStringLiteral("video_name≫Breathing well∯img_path≫/images/thumb.jpg∯duration≫95∯"
                                           "video_path≫/video/l.mp4∯limit_time≫");
    return {
        {
            {1, "Hello [EXP/aa_keai] and [EXP/zz_none] <b>not bold</b> <img src=\"http://127.0.0.1:9/x.png\">",
             "contentText_"},
            {7, "/images/chat/pic.jpg", "contentPicture_"},
            {7, "blob:http://x/1", "contentPicture_"},
            {8, "/tmp/v.m4a§12", "contentVoice_"},
            {24, "video_path≫/video/v.mp4∯img_path≫/images/thumb.jpg∯duration≫15", "contentVideo_"},
            {24, "video_path≫/video/v.mp4∯img_path≫∯", "contentVideo_"},
            {23, "quarterly report with a rather long name.pdf", "contentFile_"},
        },
        {
            {25, lecture + "0", "contentVideo_"},
            {25, lecture + QString::number(kNow - 60'000), "contentVideo_"},
            {25, lecture + QString::number(kNow + 86'400'000), "contentVideo_"},
            {25, "video_name≫No picture∯img_path≫∯limit_time≫0", "contentVideo_"},
        },
        {
            {9, "username≫bob∯content≫A walk by the river∯story_time≫20240105083000∯photos≫s/p1.jpg∯", "contentStory_"},
            {9, "username≫bob∯content≫Twelve listed∯story_time≫20240105083000∯photos≫" + photos(12) + "∯",
             "contentStory_"},
            {3, "85.5-x-30-40-50-60-70-80-90", "contentHappy_"},
            {3, "1-2-3", "contentPlain_"},
        },
        {
            {15, "x", "contentShare_"},
            {18, "x", "contentShare_"},
            {19, "x", "contentShare_"},
            {20, "x", "contentShare_"},
            {21, "x", "contentShare_"},
        },
        {
            {22, "x", "contentShare_"},
            {26, "x", "contentShare_"},
            {27, "x", "contentShare_"},
            {30, "x", "contentShare_"},
            {2, "Run a marathon this year", "contentLabelled_"},
            {9, "username≫bob∯", "contentPlain_"},
        },
    };
}

// The navigator stands in for the application's page stack: openPage() creates the named type over
// the whole scene, copies the properties onto it one by one after creation, and keeps the item in
// "opened" for the test to read. It is registered when the root completes, so a tap before that
// would not reach it.
const QByteArray kScene = R"(
import QtQuick
import Marlowfen
Rectangle {
    id: root
    color: "#F2F2F2"
    property var messages
    property var opened: null
    Item {
        id: navigator
        function openPage(page, properties) {
            const item = Qt.createQmlObject("import Marlowfen\n" + page + " { anchors.fill: parent }", root)
            for (const key in properties)
                item[key] = properties[key]
            root.opened = item
            return item
        }
    }
    Component.onCompleted: PageNavigation.rootNavigator = navigator
    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        Column {
            id: column
            width: parent.width
            Repeater {
                model: root.messages
                MessageBubble { windowWidth: root.width }
            }
        }
    }
}
)";

class MessageContentViewTest : public ::testing::TestWithParam<int> {
protected:
    // Declared first, so it is built before the other members and destroyed after them.
    FakeClock clock{kNow};
    StandinServer server;
    // Optional so that SetUp() can build it after the account is chosen instead of together with
    // the fixture. The checks compare English phrases such as "Expired".
    std::optional<EnglishTexts> english;

    void SetUp() override
    {
        // The later steps need the server's address. A fatal failure here also keeps the test body
        // from running.
        ASSERT_TRUE(server.isListening());
        useChatAccount(QStringLiteral("alice"));
        english.emplace();
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        // Twice as wide as high: scaled to a height of 120 it becomes 240 wide, which differs from
        // the 180 of the box without a picture.
        server.onStatic("chat/pic.jpg", jpegBytes(400, 200, QColor("#E57373")), "image/jpeg");
        server.onStatic("thumb.jpg", jpegBytes(160, 120, QColor("#4DB6AC")), "image/jpeg");
        // The hue reaches 12 * 28 = 336. QColor::fromHsv() takes hues up to 359, so a thirteenth
        // photo would need a smaller step.
        for (int i = 1; i <= 12; ++i)
            server.onStatic(QStringLiteral("s/p%1.jpg").arg(i), jpegBytes(120, 120, QColor::fromHsv(i * 28, 160, 220)),
                            "image/jpeg");
    }

    // Numbers the messages from 1 through the whole list, incoming before own, so odd ids are
    // bob's and even ids are alice's. Sample 0 becomes messages 1 and 2, sample 1 becomes 3 and 4.
    static QList<ChatMessage> messagesOf(const QList<Sample>& samples)
    {
        QList<ChatMessage> out;
        int n = 0;
        for (const Sample& s : samples) {
            for (int own = 0; own <= 1; ++own) {
                ChatMessage m;
                m.messageId = QString::number(++n);
                m.chatName = QStringLiteral("bob");
                m.sender = own ? QStringLiteral("alice") : QStringLiteral("bob");
                m.msgType = s.code;
                m.msg = s.body;
                m.inOrOut = own;
                m.state = 1;
                m.createTime = kNow;
                out << m;
            }
        }
        return out;
    }
};

} // namespace

TEST_P(MessageContentViewTest, EveryKindOwnAndIncomingDrawsItsView)
{
    const int width = GetParam();
    const QList<QList<Sample>> all = groups();
    for (qsizetype g = 0; g < all.size(); ++g) {
        // Ids start again at 1 in each group, so a failure needs the group index to be traced to
        // its sample.
        SCOPED_TRACE(g);
        // Declared before the harness so that it outlives the scene, which holds only a pointer to
        // it.
        MessageListModel model;
        model.setMessages(messagesOf(all.at(g)));
        QmlHarness harness(QSize(width, 1900));
        QQuickItem* root = harness.loadQml(kScene, {{"messages", QVariant::fromValue(&model)}});
        ASSERT_NE(root, nullptr);
        harness.settle();
        for (qsizetype i = 0; i < all.at(g).size(); ++i) {
            for (int own = 0; own <= 1; ++own) {
                // Repeats the numbering of messagesOf(): the sample at index 3 has the ids 7 and
                // 8.
                const QString id = QString::number(2 * i + own + 1);
                QQuickItem* view = QmlHarness::findInTree(root, all.at(g).at(i).view + id);
                EXPECT_TRUE(view && view->isVisible()) << all.at(g).at(i).view.toStdString() << id.toStdString();
            }
        }
        // The ids written out below are tied to sample positions. Adding a sample anywhere but at
        // the end of a group shifts them.
        const auto item = [&](const QString& name) { return QmlHarness::findInTree(root, name); };
        if (g == 0) {
            // Text: escaped, one known emoji picture, the unknown token as text; the incoming one has its shadow.
            EXPECT_TRUE(item("contentTextShadow_1")->isVisible());
            EXPECT_FALSE(item("contentTextShadow_2")->isVisible());
            EXPECT_TRUE(item("bubbleText_1")->property("text").toString().contains("[EXP/zz_none]"));
            // The served picture: 120 high, at most 240 wide; a blob body shows the 180 x 120 box.
            EXPECT_TRUE(waitUntil([&] { return item("contentPicture_3")->width() == 240; }))
                << item("contentPicture_3")->width();
            EXPECT_DOUBLE_EQ(item("contentPicture_3")->height(), 120);
            EXPECT_DOUBLE_EQ(item("contentPicture_5")->width(), 180);
            EXPECT_EQ(QmlHarness::findInTree(item("contentPicture_5"), "contentBroken") != nullptr, true);
            // The body "/tmp/v.m4a§12" carries the length after the "§".
            EXPECT_EQ(item("contentVoiceText_7")->property("text").toString(), "Voice 12\"");
            EXPECT_DOUBLE_EQ(item("contentThumb_9")->width(), 80);
            EXPECT_DOUBLE_EQ(item("contentThumb_9")->height(), 60);
            // Id 11 is the sample at index 5, whose img_path is empty: it gets the box instead of
            // a thumbnail.
            EXPECT_DOUBLE_EQ(item("contentVideoBox_11")->width(), 200);
        } else if (g == 1) {
            EXPECT_DOUBLE_EQ(item("contentThumb_1")->width(), 120);
            EXPECT_DOUBLE_EQ(item("contentThumb_1")->height(), 90);
            EXPECT_EQ(item("contentValidity_1")->property("text").toString(), "Long term effective");
            // Its limit lies 60 000 ms before the fake clock's time.
            EXPECT_EQ(item("contentValidity_3")->property("text").toString(), "Expired");
            EXPECT_EQ(item("contentThumbIcon_3")->property("kind").toString(), "playStruck");
            EXPECT_TRUE(item("contentValidity_5")->property("text").toString().startsWith("Effective："));
            EXPECT_EQ(item("contentLectureTitle_1")->property("text").toString(), "Breathing well");
            EXPECT_DOUBLE_EQ(item("contentVideoBox_7")->width(), 200);
        } else if (g == 2) {
            // One photo 100 px; twelve listed show nine tiles of 66 px.
            EXPECT_DOUBLE_EQ(QmlHarness::findInTree(item("contentStory_1"), "contentStoryPhoto_0")->width(), 100);
            // Tiles count from 0, so tile 8 is the ninth, and the missing tile 9 shows that the
            // other three photos are left out.
            EXPECT_DOUBLE_EQ(QmlHarness::findInTree(item("contentStory_3"), "contentStoryPhoto_8")->width(), 66);
            EXPECT_EQ(QmlHarness::findInTree(item("contentStory_3"), "contentStoryPhoto_9"), nullptr);
            QQuickItem* ring = QmlHarness::findInTree(item("contentHappy_5"), "contentRing_1");
            ASSERT_NE(ring, nullptr);
            // The second field of that body is "x", which is no number, and its ring falls back to
            // zero. The nine fields give rings 0 to 8, while the three fields of "1-2-3" are drawn
            // as plain text.
            EXPECT_EQ(QmlHarness::findInTree(ring, "ringValue")->property("text").toString(), "0.0%");
            EXPECT_NE(QmlHarness::findInTree(item("contentHappy_5"), "contentRing_8"), nullptr);
        } else if (g == 4) {
            EXPECT_EQ(item("contentSharePhrase_5")->property("text").toString(), "I have finished my meditation today");
            EXPECT_EQ(item("contentShareImage_1")->property("status").toInt(), 1 /* Image.Ready */);
        }
        // Let the pictures arrive before the screenshot.
        waitUntil([&] { return false; }, 600);
        harness.settle();
        EXPECT_FALSE(harness.grabTo(QStringLiteral("message-contents-%1-%2").arg(width).arg(g)).isEmpty());
    }
}

TEST_P(MessageContentViewTest, AStoryPhotoTapOpensTheViewerAtThatPhotoWithNinePhotos)
{
    MessageListModel model;
    model.setMessages(messagesOf({{9, "content≫Twelve∯photos≫" + photos(12) + "∯", "contentStory_"}}));
    QmlHarness harness(QSize(GetParam(), 800));
    QQuickItem* root = harness.loadQml(kScene, {{"messages", QVariant::fromValue(&model)}});
    ASSERT_NE(root, nullptr);
    harness.settle();
    // Searched inside the incoming bubble, because the own copy of the message has tiles of the
    // same names.
    QQuickItem* tile = QmlHarness::findInTree(QmlHarness::findInTree(root, "contentStory_1"), "contentStoryPhoto_2");
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(harness.clickItem(tile));
    // Read straight after the tap without waiting, so the page must be opened while the click is
    // handled.
    auto* opened = qvariant_cast<QQuickItem*>(root->property("opened"));
    ASSERT_NE(opened, nullptr);
    auto* state = opened->property("state").value<StoryPhotoViewerState*>();
    ASSERT_NE(state, nullptr);
    // The viewer gets the nine photos the bubble shows, not the twelve in the body.
    EXPECT_EQ(state->count(), 9);
    EXPECT_EQ(state->current(), 2);
    EXPECT_FALSE(state->allowLocalFiles());
    harness.settle();
    // The counter text starts at 1 where current() starts at 0: index 2 reads as "3/9".
    EXPECT_EQ(QmlHarness::findInTree(opened, "storyPhotoCounterText")->property("text").toString(), "3/9");
    EXPECT_EQ(QmlHarness::findInTree(opened, "storyPhotoPager")->property("currentIndex").toInt(), 2);
    waitUntil([&] { return false; }, 400);
    harness.settle();
    EXPECT_FALSE(harness.grabTo(QStringLiteral("story-viewer-from-chat-%1").arg(GetParam())).isEmpty());
}

// Each TEST_P above runs once per value, which it reads through GetParam().
INSTANTIATE_TEST_SUITE_P(Widths, MessageContentViewTest, ::testing::Values(400, 1200));

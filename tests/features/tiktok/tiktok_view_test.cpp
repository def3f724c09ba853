#include "features/main/app_wiring.h"
#include "features/mine/video_manage_page_state.h"
#include "features/tiktok/tiktok_controller.h"
#include "features/tiktok/tiktok_page_state.h"
#include "features/tiktok/tiktok_publish_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/router/page_navigation.h"
#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/dialog_look.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/pause_gate.h"
#include "support/qml_harness.h"
#include "support/standin_server.h"
#include "support/standin_video_library.h"
#include "support/kept_fake.h"

#include <QBuffer>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// A cover picture of its own colour and number, so the screenshots show which video is on screen.
QByteArray coverJpeg(int n)
{
    QImage image(270, 480, QImage::Format_RGB32);
    // 47 shares no factor with 360, so no two of the twenty covers get the same hue: 1 gives 47, 8
    // gives 376 % 360 = 16, 9 gives 63.
    image.fill(QColor::fromHsv((n * 47) % 360, 160, 200));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 64, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    // The painter has to let go of the image before it is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// The short-video views offscreen over a real feed controller and the stand-in; no player (the covers show).
struct TikTokViewTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    FakePlugins plugins;
    StandinServer server;
    // Built on the server, so it has to be declared after it.
    StandinVideoLibrary library{server};
    TikTokController controller;
    std::unique_ptr<QmlHarness> harness;
    std::set<QString> blocked;
    // What the notify, report and publish fakes were asked, in order, as lines such as "notify
    // true c". Block and unblock change blocked instead.
    QStringList calls;
    // While closed, holds a publish between its first progress report and its end.
    PauseGate uploadGate;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // The tests compare English text such as "Select video (mp4)", so the language is set
        // before a page is built.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        account.setAccount(QStringLiteral("me"));
        for (int n = 1; n <= 20; ++n)
            server.onStatic(QStringLiteral("tiktok/%1.jpg").arg(n), coverJpeg(n), "image/jpeg");
    }
    // The views go first, by hand: blocked, calls and uploadGate are declared after harness and
    // would otherwise be destroyed before it, while the pages' services still point to them.
    void TearDown() override { harness.reset(); }

    // A coroutine lambda reads its captures from the closure object, also after it has been
    // suspended, so that object must outlive the call. The coroutine fakes that capture this
    // therefore go through keptFake; those without a capture need no such care.
    VideoPageServices services()
    {
        VideoPageServices s;
        s.controller = [this] { return &controller; };
        // Looks the name up at each call, so a block or unblock in the middle of a test counts
        // from the next question on.
        s.isBlocked = [this](QString u) { return blocked.count(u) > 0; };
        s.block = keptFake([this](QString u) -> QCoro::Task<> {
            blocked.insert(u);
            co_return;
        });
        s.unblock = keptFake([this](QString u) -> QCoro::Task<> {
            blocked.erase(u);
            co_return;
        });
        s.notifyBlock = keptFake([this](bool b, QString u) -> QCoro::Task<> {
            calls << QStringLiteral("notify %1 %2").arg(b ? "true" : "false", u);
            co_return;
        });
        s.submitReport = keptFake([this](QString reason, QString u) -> QCoro::Task<> {
            calls << "report " + reason + " " + u;
            co_return;
        });
        s.videoTypes = []() -> QCoro::Task<QList<VideoType>> { co_return QList<VideoType>{{"7", "生活", "Life"}}; };
        s.durationOf = [](QString) -> QCoro::Task<qint64> { co_return 8000; };
        s.publishVideo = keptFake(
            [this](VideoPublication p, std::function<void(double)> progress) -> QCoro::Task<QMap<QString, QString>> {
                calls << "publish " + p.fileName;
                // Reports 37 %, then waits at the gate, so a test can look at the page in
                // mid-upload for as long as it likes.
                progress(0.37);
                co_await uploadGate.pass();
                progress(1.0);
                co_return QMap<QString, QString>{{"result", "true"}, {"publish", "1"}};
            });
        s.userTikToks = [](QString) -> QCoro::Task<TikTokUserProfile> {
            TikTokUserProfile profile;
            // Five works numbered 1 to 5; the "3/5" in the works player rests on this length.
            for (const auto& v : StandinVideoLibrary::videosBy({"me", "me", "me", "me", "me"}, 1))
                profile.userWorks.append({v.id, v.username, v.title, v.imgPath, v.videoPath});
            profile.likeCount = 12345;
            profile.followCount = 999;
            profile.followersCount = 1000000;
            co_return profile;
        };
        s.username = [] { return QStringLiteral("me"); };
        s.storedNickname = [] { return QStringLiteral("Mira"); };
        return s;
    }

    QQuickItem* load(const QByteArray& qml)
    {
        harness = std::make_unique<QmlHarness>(QSize(450, 845));
        AppWiring wiring;
        wiring.video = services();
        // The services must be installed before loadQml, which creates the page that uses them.
        AppWiring::install(harness->engine(), wiring);
        QQuickItem* root = harness->loadQml(qml);
        harness->settle();
        return root;
    }
    QQuickItem* item(const QString& name) const { return harness->findInWindow(name); }
    bool shown(const QString& name) const { return QmlHarness::isLaidOut(item(name)); }
    QString textOf(const QString& name) const { return QmlHarness::textOf(item(name)); }
    bool click(const QString& name) { return harness->clickItem(item(name)); }
    // Lets the scene settle first, so the picture shows a finished state; a grab that yields
    // nothing fails the test without ending it.
    void shoot(const QString& name)
    {
        harness->settle();
        EXPECT_FALSE(harness->grabTo(name).isEmpty());
    }

    // A finger's swipe up over most of the pager, as a member moves to the next video.
    void swipeUp(QQuickItem* pager)
    {
        // On a pager 800 high the press lands at 640 and the finger travels 480, in twelve moves
        // of 40, to let go at 160.
        const QPoint from = pager->mapToScene(QPointF(pager->width() / 2, pager->height() * 0.8)).toPoint();
        const int distance = int(pager->height() * 0.6);
        QTest::mousePress(harness->window(), Qt::LeftButton, {}, from);
        // Multiplying before dividing makes the twelfth move land exactly on the full distance,
        // where the release follows. The 16 ms between events spread the swipe over time instead
        // of one jump.
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(harness->window(), from - QPoint(0, distance * step / 12), 16);
        QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, from - QPoint(0, distance), 16);
        // Gives up after five seconds without telling the caller, who has to check the index
        // afterwards.
        waitUntil([&] { return !pager->property("moving").toBool(); }, 5000);
    }
    // Goes by method and page parameter and not by path, so 0 means that no GET has asked for that
    // page yet.
    qsizetype requestsForPage(int page) const
    {
        qsizetype n = 0;
        for (const StandinRequest& r : server.requests())
            n += r.method == QLatin1String("GET") && r.queryValue("page") == QString::number(page) ? 1 : 0;
        return n;
    }
};

} // namespace

// One feed goes through paging, block, unblock, report and sound in turn; each step starts from
// the state the step before it left.
TEST_F(TikTokViewTest, SwipingAsksForTheNextPageAtTheSecondToLastAndBlockingJumps)
{
    // c made the videos at index 2 and 8, and j, blocked below before the page loads, the one at
    // index 9. With ten on the first page the second-to-last is index 8.
    library.pages = {StandinVideoLibrary::videosBy({"a", "b", "c", "d", "e", "f", "g", "h", "c", "j"}, 1),
                     StandinVideoLibrary::videosBy({"k", "l"}, 11)};
    library.totalPages = 2;
    blocked.insert("j");
    QQuickItem* root = load("import Marlowfen\nTikTokPage {}\n");
    ASSERT_NE(root, nullptr);
    auto* state = root->property("state").value<TikTokPageState*>();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(waitUntil([&] { return state->view() == "feed"; }, 5000));
    QQuickItem* pager = item(QStringLiteral("tikTokPager"));
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(textOf(QStringLiteral("tikTokTitle")), "video 1");
    shoot(QStringLiteral("tiktok-feed-first"));

    for (int i = 1; i <= 7; ++i) {
        swipeUp(pager);
        // Waiting for each index in turn catches a swipe that sticks or skips a video.
        ASSERT_TRUE(waitUntil([&] { return controller.activeIndex() == i; }, 3000)) << "swipe " << i;
    }
    EXPECT_EQ(pager->property("currentIndex").toInt(), 7);
    // Index 7 is the third-to-last of ten, one short of the point where page 2 is asked for.
    EXPECT_EQ(requestsForPage(2), 0);
    EXPECT_EQ(textOf(QStringLiteral("tikTokTitle")), "video 8");
    swipeUp(pager);
    // The two videos of page 2 join the ten, and the member stays at index 8 while the list grows
    // behind it.
    ASSERT_TRUE(waitUntil([&] { return controller.count() == 12; }, 5000));
    EXPECT_EQ(controller.activeIndex(), 8);
    EXPECT_EQ(requestsForPage(2), 1);
    shoot(QStringLiteral("tiktok-feed-index-8"));

    // Blocking c (index 2 and the video on screen) removes both; the feed stays on the video now at the index.
    ASSERT_TRUE(click(QStringLiteral("tikTokBlock")));
    harness->settle();
    ASSERT_EQ(state->dialog(), "block");
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tikTokBlockConfirm")); }, 3000));
    shoot(QStringLiteral("tiktok-block-dialog"));
    {
        // In the app's dialog look: the title above the text on white, Cancel a text button, OK filled.
        QQuickItem* title = item(QStringLiteral("tikTokBlockTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString(), AppStrings::blockConfirmTitle());
        expectAppDialogLook(*harness, title, item(QStringLiteral("tikTokBlockText")),
                            item(QStringLiteral("tikTokBlockCancel")), item(QStringLiteral("tikTokBlockConfirm")));
    }
    ASSERT_TRUE(click(QStringLiteral("tikTokBlockConfirm")));
    // Of twelve videos, two by c go. One of them lay before the active index and the active one
    // itself is gone, so the video after it slides from index 9 to 7: j's, number 10.
    ASSERT_TRUE(waitUntil([&] { return controller.count() == 10; }, 3000));
    EXPECT_EQ(controller.activeIndex(), 7);
    // The pager may follow the controller a little later, so it gets its own wait before the title
    // is read.
    ASSERT_TRUE(waitUntil([&] { return pager->property("currentIndex").toInt() == 7; }, 3000));
    EXPECT_EQ(textOf(QStringLiteral("tikTokTitle")), "video 10");
    EXPECT_EQ(calls, QStringList{"notify true c"});
    shoot(QStringLiteral("tiktok-after-block"));

    // j is blocked already: the same button unblocks, and the list stays.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("tikTokBlockConfirm")); }, 3000));
    ASSERT_TRUE(click(QStringLiteral("tikTokBlock")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tikTokBlockConfirm")); }, 3000));
    EXPECT_EQ(state->dialogTitle(), AppStrings::unblockUser());
    ASSERT_TRUE(click(QStringLiteral("tikTokBlockConfirm")));
    // Count and index are meant to stay as they are here, so the new entry in calls is the sign
    // that the unblock went through.
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; }, 3000));
    EXPECT_EQ(calls.last(), "notify false j");
    EXPECT_EQ(controller.count(), 10);
    EXPECT_EQ(pager->property("currentIndex").toInt(), 7);

    // The next button is clicked once the dialog is gone, not while it still lies over the page.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("tikTokBlockConfirm")); }, 3000));
    ASSERT_TRUE(click(QStringLiteral("tikTokReport")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("reportReason_1")); }, 3000));
    shoot(QStringLiteral("tiktok-report-dialog"));
    ASSERT_TRUE(click(QStringLiteral("reportReason_1")));
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 3; }, 3000));
    // The fake writes the reason first and then the author of the video on screen, who is still j.
    EXPECT_EQ(calls.last(), "report Sexually explicit content j");

    // The feed starts muted, so one tap turns the sound on.
    ASSERT_TRUE(click(QStringLiteral("tikTokSound")));
    EXPECT_FALSE(controller.muted());
}

// The controls lie over the video: a tap on one must not also pause or play the video beneath.
TEST_F(TikTokViewTest, ATapOnAControlDoesNotReachTheVideoBeneath)
{
    library.pages = {StandinVideoLibrary::videosBy({"a", "b"}, 1)};
    QQuickItem* root = load("import Marlowfen\nTikTokPage {}\n");
    ASSERT_NE(root, nullptr);
    auto* state = root->property("state").value<TikTokPageState*>();
    ASSERT_TRUE(waitUntil([&] { return state->view() == "feed"; }, 5000));
    QQuickItem* page = item(QStringLiteral("videoFeedPage"));
    ASSERT_NE(page, nullptr);
    // Looked up as a plain QObject below the page; its tapCount tells how many taps got through to
    // the video.
    auto* videoTap = page->findChild<QObject*>(QStringLiteral("videoFeedTap"));
    ASSERT_NE(videoTap, nullptr);

    ASSERT_TRUE(click(QStringLiteral("tikTokSound")));
    EXPECT_FALSE(controller.muted());
    ASSERT_TRUE(click(QStringLiteral("tikTokAvatar")));
    EXPECT_EQ(videoTap->property("tapCount").toInt(), 0);

    // The same counter has to move for a tap on the video itself; without this step a tapCount
    // stuck at 0 would pass the check above.
    ASSERT_TRUE(click(QStringLiteral("tikTokPager")));
    EXPECT_EQ(videoTap->property("tapCount").toInt(), 1);
}

// A failed load and an empty feed are different views: the first offers a retry, and the retry
// here leads to the second.
TEST_F(TikTokViewTest, AFailedFirstPageOffersRetry)
{
    server.onServlet(QStringLiteral("tiktok"), [](const StandinRequest&) { return StandinReply::withStatus(503); });
    QQuickItem* root = load("import Marlowfen\nTikTokPage {}\n");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tikTokFailed")); }, 5000));
    shoot(QStringLiteral("tiktok-load-failed"));
    // A second library on the same server takes the place of the 503 answer, so the retry succeeds
    // with no videos.
    StandinVideoLibrary again{server};
    again.pages = {};
    ASSERT_TRUE(click(QStringLiteral("tikTokRetry")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("tikTokEmpty")); }, 5000));
    shoot(QStringLiteral("tiktok-empty"));
}

TEST_F(TikTokViewTest, PublishingShowsItsProgressAndCloses)
{
    plugins.mediaPicker->video = QStringLiteral("/home/me/Videos/evening walk.mp4");
    QQuickItem* root = load("import QtQuick\nimport Marlowfen\nDesktopPaneNavigator { child: Component { Item { "
                            "objectName: \"host\" } } }\n");
    ASSERT_NE(root, nullptr);
    // Opened from an item inside the navigator, so the page lies on top of the host and depth can
    // later tell that it has closed.
    QQuickItem* page = PageNavigation::instance().openPanePage(item(QStringLiteral("host")), "TikTokPublishPage");
    ASSERT_NE(page, nullptr);
    // The navigator is busy while the page comes in; clicks wait until that is over.
    ASSERT_TRUE(waitUntil([&] { return !root->property("busy").toBool(); }, 5000));
    harness->settle();
    auto* state = page->property("state").value<TikTokPublishPageState*>();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !state->loadingCategories(); }, 3000));
    EXPECT_EQ(textOf(QStringLiteral("publishHint")), "Select video (mp4)");
    shoot(QStringLiteral("publish-empty"));

    // With no video picked the button takes the click but publishes nothing.
    ASSERT_TRUE(click(QStringLiteral("publishButton")));
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_TRUE(click(QStringLiteral("publishPicker")));
    ASSERT_TRUE(waitUntil([&] { return !state->videoPath().isEmpty(); }, 3000));
    EXPECT_EQ(textOf(QStringLiteral("publishPickedName")), "evening walk.mp4");
    EXPECT_EQ(textOf(QStringLiteral("publishHint")), "Tap to reselect");
    ASSERT_TRUE(harness->typeText(QStringLiteral("publishTitle"), QStringLiteral("Along the river")));
    // Set on the state and not by a click; index 0 is the one category that the fake offers.
    state->setCategoryIndex(0);
    ASSERT_TRUE(click(QStringLiteral("publishVisibility2")));
    EXPECT_EQ(state->visibility(), 2);

    // Must be closed before the click, or the fake would run straight from 37 % to the end and the
    // progress view could be missed.
    uploadGate.close();
    ASSERT_TRUE(click(QStringLiteral("publishButton")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("publishPercent")); }, 3000));
    EXPECT_EQ(textOf(QStringLiteral("publishPercent")), "37%");
    // A disabled button keeps a second click from starting another upload; the single entry in
    // calls at the end confirms it.
    EXPECT_FALSE(item(QStringLiteral("publishButton"))->isEnabled());
    shoot(QStringLiteral("publish-progress"));
    uploadGate.open();
    // Depth 1 is the host alone: the page closed itself after the upload's answer.
    ASSERT_TRUE(waitUntil([&] { return root->property("depth").toInt() == 1; }, 5000));
    EXPECT_EQ(calls, QStringList{"publish evening walk.mp4"});
}

TEST_F(TikTokViewTest, MyVideosShowsTheWorksAndPlaysTheTappedOne)
{
    QQuickItem* root =
        load("import QtQuick\nimport Marlowfen\nDesktopPaneNavigator { child: Component { VideoManagePage {} } }\n");
    ASSERT_NE(root, nullptr);
    // Work 4 is the last of the five, so once it is laid out the whole grid is there.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("videoManageWork4")); }, 5000));
    EXPECT_EQ(textOf(QStringLiteral("videoManageTitle")), "My Videos");
    EXPECT_EQ(textOf(QStringLiteral("videoManageName")), "Mira");
    QQuickItem* first = item(QStringLiteral("videoManageWork0"));
    QQuickItem* fourth = item(QStringLiteral("videoManageWork3"));
    // The window is 450 wide, which makes three square tiles of 150; the fourth therefore starts
    // the second row.
    EXPECT_NEAR(first->width(), 150, 1);
    EXPECT_NEAR(first->height(), first->width(), 1);
    EXPECT_GT(fourth->mapToScene({0, 0}).y(), first->mapToScene({0, 0}).y()); // three a row
    shoot(QStringLiteral("my-videos"));

    ASSERT_TRUE(click(QStringLiteral("videoManageWork2")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("worksPlayerPage")); }, 3000));
    // Position and title are read after the navigator has come to rest.
    ASSERT_TRUE(waitUntil([&] { return !root->property("busy").toBool(); }, 5000));
    harness->settle();
    EXPECT_EQ(textOf(QStringLiteral("worksPlayerTitle")), "3/5");
    QQuickItem* pager = item(QStringLiteral("worksPlayerPager"));
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->property("currentIndex").toInt(), 2);
    // The pager runs sideways, so the third work starts two page widths in; the index alone would
    // not show that the view really stands there.
    EXPECT_NEAR(pager->property("contentX").toDouble(), 2 * pager->width(), 1);
    shoot(QStringLiteral("works-player"));
}

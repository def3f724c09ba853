#include "features/chat/chat_page_state.h"
#include "features/chat/copy_menu.h"
#include "features/chat/lecture_dialog_state.h"
#include "features/chat/media_saver_io.h"

#include "core/config/app_config.h"
#include "core/storage/app_prefs.h"
#include "features/chat/more_item_model.h"
#include "features/contacts/report_service.h"
#include "features/xmpp/xmpp_settings.h"

#include "chat_test_account.h"
#include "../../core/network/image_fixtures.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/standin_community.h"
#include "support/standin_server.h"
#include "support/kept_fake.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Milliseconds, and a whole number of seconds, so the report test can compare with kStart / 1000
// without losing a remainder.
constexpr qint64 kStart = 1'700'000'000'000;

// The chat page with bob over scripted messages and services; sends, shares and reports are recorded.
struct ChatPageMediaTest : ::testing::Test {
    // Declared first, so it is constructed before the other members and destroyed after them.
    FakeClock clock{kStart};
    // The picker and the clipboard of this test (the chat tests' account keeps the other fakes).
    struct {
        // The fixture keeps its own handles next to the registry's, so a test can change what the
        // picker answers, or read what was copied, at any moment.
        std::shared_ptr<FakeMediaPicker> mediaPicker = std::make_shared<FakeMediaPicker>();
        std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    } plugins;
    QTemporaryDir dir;
    // Optional so that it can be made in SetUp, after the account, and not together with the
    // members. The tests compare tips and labels with their English wording.
    std::optional<EnglishTexts> english;
    QList<ChatMessage> messages;
    // Answers the send permission for type 24 only; the other types are always permitted here.
    bool canVideo = true;
    bool canSave = true;
    bool canChat = false;
    QSet<QString> visibleKinds;
    // The questions in the order they were asked; the chat question is noted as "chat" beside the
    // kinds of checkCanSee.
    QStringList askedKinds;
    QStringList sent; // "kind|chat|..." per send
    // When not empty, a recorded send throws this text, which the page shows after "Send failed:
    // ".
    QString sendFailure;
    // Empty means the member has no happiness result yet.
    std::optional<HappyValueItem> latest;
    // "reason|member|text" per report.
    QStringList reports;

    // The account comes first and the two plugins after it, so these two are the ones registered
    // when the test body starts.
    void SetUp() override
    {
        useChatAccount(QStringLiteral("alice"));
        PluginRegistry::set<MediaPicker>(plugins.mediaPicker);
        PluginRegistry::set<Clipboard>(plugins.clipboard);
        english.emplace();
    }
    // The registry is reached through static calls and is not part of the fixture, so the fakes
    // have to be taken out by hand or a later test could find them.
    void TearDown() override
    {
        PluginRegistry::remove<MediaPicker>();
        PluginRegistry::remove<Clipboard>();
    }

    // The callbacks hold this and read the fields when they are called, so a test may change a
    // field such as sendFailure or canSave after the page is built; the page must not outlive the
    // fixture. A coroutine lambda reads its captures from the closure object and not from its own
    // frame, so that closure has to stay alive for as long as the coroutine may still run.
    ChatPageServices services()
    {
        ChatPageServices s;
        s.messagesOf = keptFake([this](QString) -> QCoro::Task<QList<ChatMessage>> {
            const QList<ChatMessage> copy = messages;
            co_return copy;
        });
        // Type 24 is the chat video, whose body carries a video_path field. With canVideo false
        // the picture item goes straight to the picture picker.
        s.checkCanSend = keptFake([this](int type) -> QCoro::Task<bool> { co_return type == 24 ? canVideo : true; });
        s.checkCanChat = keptFake([this](QString) -> QCoro::Task<bool> {
            askedKinds << QStringLiteral("chat");
            co_return canChat;
        });
        s.checkCanSee = keptFake([this](QString, QString, QString kind) -> QCoro::Task<bool> {
            askedKinds << kind;
            co_return visibleKinds.contains(kind);
        });
        s.checkCanSave = keptFake([this]() -> QCoro::Task<bool> { co_return canSave; });
        // Shared by the send callbacks below. The line is added before the failure is thrown, so a
        // failed send also shows up in the list. The exception travels through the task to whoever
        // awaits it.
        const auto record = [this](QString line) -> QCoro::Task<> {
            sent << line;
            if (!sendFailure.isEmpty())
                throw std::runtime_error(sendFailure.toStdString());
            co_return;
        };
        s.sendImage = [record](QString chat, QString path) { return record("image|" + chat + "|" + path); };
        s.sendVideo = [record](QString chat, QString path) { return record("video|" + chat + "|" + path); };
        s.sendLecture = [record](QString chat, QString path, qint64 limit, QString title) {
            return record("lecture|" + chat + "|" + path + "|" + QString::number(limit) + "|" + title);
        };
        // The body comes before the chat in these parameters, while the recorded line puts the
        // chat second as the other kinds do.
        s.sendLectureFromServer = [record](QString body, QString chat) {
            return record("library|" + chat + "|" + body);
        };
        s.sendShare = [record](QString chat, qint64 type, QString body) {
            return record("share|" + chat + "|" + QString::number(type) + "|" + body);
        };
        // The added suffix shows in the sent line that the prepared picture went out and not the
        // picked one: "/pics/a.jpg" is sent as "/pics/a.jpg.small.jpg".
        s.prepareImage = [](QString path) -> QCoro::Task<QString> { co_return path + ".small.jpg"; };
        s.latestHappy = keptFake([this](QString) -> QCoro::Task<std::optional<HappyValueItem>> {
            const std::optional<HappyValueItem> copy = latest;
            co_return copy;
        });
        s.submitReport = keptFake([this](QString reason, QString member, QString text) -> QCoro::Task<> {
            reports << reason + "|" + member + "|" + text;
            co_return;
        });
        return s;
    }

    // The chat is bob's in each message. The own flag sets only the direction, so a message of the
    // member's own also needs "alice" passed as its sender.
    static ChatMessage message(const QString& id, int type, const QString& body, bool own = false,
                               const QString& sender = QStringLiteral("bob"))
    {
        ChatMessage m;
        m.messageId = id;
        m.chatName = QStringLiteral("bob");
        m.sender = sender;
        m.msgType = type;
        m.msg = body;
        m.inOrOut = own ? 1 : 0;
        m.state = 1;
        m.createTime = kStart;
        return m;
    }

    // Runs both loads to their end, so the page knows its messages and permissions before the
    // first tap. A field that the loads depend on has to be set before this call. EXPECT is used
    // because a fatal assertion can only stand in a function that returns void.
    std::unique_ptr<ChatPageState> page(ChatPageServices s)
    {
        auto p = std::make_unique<ChatPageState>(std::move(s), QStringLiteral("bob"), QString());
        EXPECT_TRUE(runVoidTask(p->load()));
        EXPECT_TRUE(runVoidTask(p->loadPermissions()));
        return p;
    }
};

// Without the video permission the tap picks and sends a picture at once. With it the page first
// asks which of the two is wanted, and an empty answer, a dismissed dialog, picks and sends
// nothing.
TEST_F(ChatPageMediaTest, MoreItemsDispatchByIdAndThePictureItemAsksForTheChoiceOnlyWithTheVideoPermission)
{
    plugins.mediaPicker->images = {QStringLiteral("/pics/a.jpg")};
    plugins.mediaPicker->video = QStringLiteral("/clips/v.mp4");
    const struct {
        const char* id;
        bool canVideo;
        const char* choice; // answered to the choice dialog when it opens
        bool choiceShown;
        QStringList sent;
    } cases[] = {
        {"img48", false, "", false, {"image|bob|/pics/a.jpg.small.jpg"}},
        {"img48", true, "image", true, {"image|bob|/pics/a.jpg.small.jpg"}},
        {"img48", true, "video", true, {"video|bob|/clips/v.mp4"}},
        {"img48", true, "", true, {}},
    };
    for (const auto& c : cases) {
        canVideo = c.canVideo;
        sent.clear();
        // The picker is shared by the rows, so its count of picks has to start again for each.
        plugins.mediaPicker->picks = 0;
        auto p = page(services());
        // A panel is opened first so that the tap can be seen to close it.
        p->setPanel(2);
        QSignalSpy choice(p.get(), &ChatPageState::mediaChoiceRequested);
        p->onMoreItemTap(QString::fromLatin1(c.id));
        EXPECT_EQ(p->panel(), 0);
        // Waits for whichever comes first: the first row sends directly, the others stop at the
        // dialog. The checks after it tell which one happened.
        waitUntil([&] { return !choice.isEmpty() || !sent.isEmpty(); }, 2000);
        EXPECT_EQ(choice.size(), c.choiceShown ? 1 : 0) << c.id << c.choice;
        if (c.choiceShown)
            p->answerMediaChoice(QString::fromLatin1(c.choice));
        waitUntil([&] { return sent.size() == c.sent.size() && !p->sending(); }, 2000);
        EXPECT_EQ(sent, c.sent) << c.choice;
        EXPECT_FALSE(p->sending());
        if (c.sent.isEmpty()) {
            EXPECT_EQ(plugins.mediaPicker->picks, 0);
        }
    }
}

// The picker cannot hold a video to 30 minutes: the file's length decides, for a chat video and a lecture's.
TEST_F(ChatPageMediaTest, AVideoOverThirtyMinutesIsRefusedInTheChatAndInTheLectureDialog)
{
    // The limit is inclusive: 30 minutes are 30 * 60 * 1000 = 1'800'000 ms and are taken, one
    // millisecond more is refused. A length of 0 or a probe that throws gives no usable length,
    // and the video is then taken.
    const struct {
        qint64 ms; // -1: the probe fails
        bool taken;
    } cases[] = {{1'800'000, true}, {1'800'001, false}, {7'200'000, false}, {0, true}, {-1, true}};
    for (const auto& c : cases) {
        // The short clip has a fixed length of one minute, so the lecture dialog's first pick is
        // accepted in each row. Only the long clip follows the row.
        const VideoDurationProbe probe = [ms = c.ms](QString path) -> QCoro::Task<qint64> {
            if (path.endsWith(u"short.mp4"))
                co_return 60'000;
            if (ms < 0)
                throw std::runtime_error("no stream");
            co_return ms;
        };
        sent.clear();
        plugins.mediaPicker->video = QStringLiteral("/clips/long.mp4");
        ChatPageServices s = services();
        s.lectureDialog.videoDurationMs = probe;
        auto p = page(s);
        QSignalSpy choice(p.get(), &ChatPageState::mediaChoiceRequested);
        p->onMoreItemTap(QStringLiteral("img48"));
        ASSERT_TRUE(waitUntil([&] { return !choice.isEmpty(); }, 2000));
        p->answerMediaChoice(QStringLiteral("video"));
        // Ends on either outcome: a finished send when the video is taken, or a tip when it is
        // refused.
        waitUntil([&] { return (!sent.isEmpty() && !p->sending()) || !p->tipText().isEmpty(); }, 2000);
        EXPECT_EQ(sent, c.taken ? QStringList{"video|bob|/clips/long.mp4"} : QStringList{}) << c.ms;
        EXPECT_EQ(p->tipText(), c.taken ? QString() : QStringLiteral("The video may be at most 30 minutes long"))
            << c.ms;

        // The same probe now serves the lecture dialog, which reports a refusal through its snack
        // signal and not through the page's tip.
        LectureDialogServices ls;
        ls.videoDurationMs = probe;
        LectureDialogState dialog(ls);
        // Picks the short clip and then the long one, so that a refusal has an earlier choice to
        // fall back on.
        plugins.mediaPicker->video = QStringLiteral("/clips/short.mp4");
        dialog.setTab(LectureDialogState::kLocalTab);
        QSignalSpy snack(&dialog, &LectureDialogState::snack);
        ASSERT_TRUE(runVoidTask(dialog.pickVideoFile()));
        plugins.mediaPicker->video = QStringLiteral("/clips/long.mp4");
        ASSERT_TRUE(runVoidTask(dialog.pickVideoFile()));
        // A refused pick keeps the video picked before.
        EXPECT_EQ(dialog.videoPath(), c.taken ? "/clips/long.mp4" : "/clips/short.mp4") << c.ms;
        // One message for the refused long pick and none for the accepted short one.
        EXPECT_EQ(snack.size(), c.taken ? 0 : 1) << c.ms;
        if (!c.taken) {
            EXPECT_EQ(snack.at(0).at(0).toString(), "The video may be at most 30 minutes long");
        }
    }
}

// A share request carries the phrase, the image and the label. Nothing is sent until the dialog is
// answered with true, and each showing takes one answer: after false, a late true is ignored until
// the card is tapped again.
TEST_F(ChatPageMediaTest, OtherItemsOpenTheirDialogsAndAShareCardSendsItsPhraseOnlyWhenShared)
{
    auto p = page(services());
    QSignalSpy lecture(p.get(), &ChatPageState::lectureDialogRequested);
    QSignalSpy share(p.get(), &ChatPageState::shareDialogRequested);
    p->onMoreItemTap(QStringLiteral("lecture48"));
    EXPECT_EQ(lecture.size(), 1);

    const QList<MoreItem> items = MoreItemModel::items(true);
    // Takes the first item that is not the picture, lecture or happiness entry, so the test
    // depends on no particular card.
    const auto card = std::find_if(items.begin(), items.end(), [](const MoreItem& i) {
        return i.id != "img48" && i.id != "lecture48" && i.id != "happy48";
    });
    ASSERT_NE(card, items.end());
    p->onMoreItemTap(card->id);
    ASSERT_EQ(share.size(), 1);
    EXPECT_EQ(share.at(0).at(0).toString(), card->shareText);
    // A card without a share image of its own shows its icon instead.
    EXPECT_EQ(share.at(0).at(1).toString(), card->shareImage.isEmpty() ? card->icon : card->shareImage);
    EXPECT_EQ(share.at(0).at(2).toString(), card->label);
    p->answerShareDialog(false);
    p->answerShareDialog(true); // a second answer of the same showing does nothing
    EXPECT_TRUE(sent.isEmpty());

    p->onMoreItemTap(card->id);
    p->answerShareDialog(true);
    waitUntil([&] { return !sent.isEmpty(); });
    EXPECT_EQ(sent, QStringList{"share|bob|" + QString::number(card->shareType) + "|" + card->shareText});
    waitUntil([&] { return !p->tipText().isEmpty(); });
    EXPECT_EQ(p->tipText(), "Share successful");

    // Read at the moment of sending, so the page built earlier fails its next send.
    sendFailure = QStringLiteral("offline");
    p->onMoreItemTap(card->id);
    p->answerShareDialog(true);
    // The clock stands still, so the tip of the previous share is still showing. Waiting for just
    // some text would end at once on the old one.
    waitUntil([&] { return p->tipText() != "Share successful"; });
    EXPECT_EQ(p->tipText(), "Send failed: offline");
}

// A share needs a result first: without one, the tip appears and no dialog is requested.
TEST_F(ChatPageMediaTest, HappinessShareSendsTheNineValuesInTheShareOrderAndWithoutAResultOnlyTheTip)
{
    auto p = page(services());
    QSignalSpy dialog(p.get(), &ChatPageState::happyDialogRequested);
    ASSERT_TRUE(runVoidTask(p->shareHappy()));
    EXPECT_EQ(dialog.size(), 0);
    EXPECT_EQ(p->tipText(), "No happiness data");

    HappyValueItem item;
    // The nine numbers all differ, so two values that changed places would show in the body.
    item.meaning = "80";
    item.efficiency = "70";
    item.value = "75";
    item.person = "60";
    item.family = "90";
    item.friend_ = "50";
    item.help = "40";
    item.money = "30";
    item.hobby = "20";
    latest = item;
    ASSERT_TRUE(runVoidTask(p->shareHappy()));
    ASSERT_EQ(dialog.size(), 1);
    // The dialog gets a list of rows, each a list of cells with a label and a value. Three rows
    // are expected, the first starting with the meaning value of 80.
    const QVariantList rows = dialog.at(0).at(0).toList();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).toList().at(0).toMap().value("value"), "80");
    EXPECT_EQ(rows.at(0).toList().at(2).toMap().value("label"), "Happiness Index");
    EXPECT_EQ(rows.at(2).toList().at(0).toMap().value("label"), "Society Index");
    p->answerHappyDialog(true);
    waitUntil([&] { return !sent.isEmpty(); });
    // Meaning, efficiency, value, person, family, friend, help, money and hobby, joined by "-" and
    // sent as share type 3.
    EXPECT_EQ(sent, QStringList{"share|bob|3|80-70-75-60-90-50-40-30-20"});

    // An empty value keeps its place, which leaves two dashes in a row. If it were dropped, the
    // values after it would move one position and be read as others.
    item.efficiency.clear();
    EXPECT_EQ(ChatPageState::happyBody(item), "80--75-60-90-50-40-30-20");
}

// The limit is the present time plus the chosen span. A span of zero gives 0, which means no
// limit, and not the present time, which would expire at once.
TEST_F(ChatPageMediaTest, LectureLimitTimesFromTheClock)
{
    const struct {
        int days, hours, minutes;
        qint64 added;
    } cases[] = {{0, 0, 0, -1}, {1, 0, 0, 86'400'000}, {30, 23, 59, 2'678'340'000}, {0, 0, 1, 60'000}};
    // The largest choice is 30 * 86'400'000 + 23 * 3'600'000 + 59 * 60'000 = 2'678'340'000 ms.
    // That is already more than a signed 32-bit number holds. The -1 in the first row only marks
    // that a limit of 0 is expected.
    for (const auto& c : cases) {
        LectureDialogState dialog{LectureDialogServices{}};
        dialog.setTab(LectureDialogState::kLibraryTab);
        LectureItem item;
        item.videoId = "v1";
        dialog.setDays(c.days);
        dialog.setHours(c.hours);
        dialog.setMinutes(c.minutes);
        EXPECT_EQ(LectureDialogState::limitTimeMs(c.days, c.hours, c.minutes, kStart),
                  c.added < 0 ? 0 : kStart + c.added);
        EXPECT_EQ(dialog.noteText(), c.added < 0 ? "Long term effective" : "Will expire after the set duration");
    }
    // 64 bits: the largest span from a late clock does not wrap.
    EXPECT_GT(LectureDialogState::limitTimeMs(30, 23, 59, 4'000'000'000'000), 4'000'000'000'000);
}

// Follows one dialog through both tabs. Which tab shows at the moment of confirming decides
// whether the lecture or the picked file counts; switching tabs loses neither choice.
TEST_F(ChatPageMediaTest, LectureDialogConfirmsByTheShowingTabAndFallsBackToStoredLectures)
{
    LectureItem a{"v1", "First", "/images/a.jpg", "/video/a.mp4", "01:00", 2};
    LectureItem b{"v2", "Second", "http://cdn.example/b.jpg", "/video/b.mp4", "02:00", 1};
    LectureDialogServices s;
    s.syncFromWeb = []() -> QCoro::Task<QList<LectureItem>> {
        throw std::runtime_error("unreachable");
        // Never reached, but a co_return has to be in the body to make the lambda a coroutine. The
        // exception is then carried by the task and met on awaiting it, instead of leaving the
        // call itself.
        co_return QList<LectureItem>();
    };
    s.storedLectures = keptFake([a, b]() -> QCoro::Task<QList<LectureItem>> { co_return QList<LectureItem>{a, b}; });
    LectureDialogState dialog(s);
    // The web list fails, so the two stored lectures are shown and loading still ends.
    ASSERT_TRUE(runVoidTask(dialog.loadServerList()));
    EXPECT_FALSE(dialog.loading());
    ASSERT_EQ(dialog.lectures().size(), 2);
    // A full address is used for the thumbnail as it stands.
    EXPECT_EQ(dialog.lectureRows().at(1).toMap().value("thumbUrl"), "http://cdn.example/b.jpg");

    QSignalSpy snack(&dialog, &LectureDialogState::snack);
    // No tab has been set yet, and the message shows that a new dialog starts on the library tab.
    EXPECT_FALSE(dialog.confirm());
    // takeFirst empties the spy, so the next check sees only its own message.
    EXPECT_EQ(snack.takeFirst().at(0).toString(), "Please pick a lecture");
    dialog.select("v2");
    EXPECT_TRUE(dialog.lectureRows().at(1).toMap().value("selected").toBool());
    // A library choice does not count on the local tab.
    dialog.setTab(LectureDialogState::kLocalTab);
    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(snack.takeFirst().at(0).toString(), "Please pick a video first");

    // Only a path is built here, no file is created: the dialog hands the path on and takes the
    // pick.
    plugins.mediaPicker->video = dir.filePath("talk.mp4");
    ASSERT_TRUE(runVoidTask(dialog.pickVideoFile()));
    plugins.mediaPicker->video.reset(); // a cancelled second pick keeps the first
    ASSERT_TRUE(runVoidTask(dialog.pickVideoFile()));
    EXPECT_EQ(dialog.videoPath(), dir.filePath("talk.mp4"));
    EXPECT_EQ(dialog.pickText(), "Video picked, tap to reselect");
    // Message bodies put ∯ between fields and ≫ between a name and its value, so a title holding
    // either would be split up when the body is read.
    dialog.setTitle("  A ≫ B ");
    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(snack.takeFirst().at(0).toString(), "The title may not contain ∯ or ≫");
    // A title of spaces is trimmed to an empty one, and an empty title is allowed.
    dialog.setTitle("   ");
    dialog.setDays(1);
    ASSERT_TRUE(dialog.confirm());
    ASSERT_TRUE(dialog.result());
    EXPECT_EQ(dialog.result()->path, dir.filePath("talk.mp4"));
    EXPECT_EQ(dialog.result()->title, "");
    EXPECT_EQ(dialog.result()->limitTime, kStart + 86'400'000);
    // A local result has a path and no item, a library result an item and no path.
    EXPECT_FALSE(dialog.result()->item);

    // Back on the library tab the picked video does not count, the selected lecture does.
    dialog.setTab(LectureDialogState::kLibraryTab);
    ASSERT_TRUE(dialog.confirm());
    ASSERT_TRUE(dialog.result()->item);
    // The lecture selected before the tab changes is still the chosen one.
    EXPECT_EQ(dialog.result()->item->videoId, "v2");
    EXPECT_EQ(dialog.result()->path, "");

    // The chat page sends a library lecture as its body, a local one through the upload.
    auto p = page(services());
    p->onMoreItemTap("lecture48");
    p->answerLectureDialog(&dialog);
    waitUntil([&] { return !sent.isEmpty(); });
    ASSERT_EQ(sent.size(), 1);
    // The day was set while the local tab was showing, yet it applies to the library lecture too:
    // the duration belongs to the dialog and not to a tab.
    EXPECT_EQ(sent.at(0), "library|bob|" + b.toMsgString(kStart + 86'400'000));
    p->answerLectureDialog(&dialog); // no dialog open: nothing
    sent.clear();
    // A result with a path and no item goes to the upload, where a limit of 0 is passed on as it
    // is.
    ASSERT_TRUE(runVoidTask(p->sendLectureResult(LectureResult{"/v.mp4", "Talk", 0, std::nullopt})));
    EXPECT_EQ(sent, QStringList{"lecture|bob|/v.mp4|0|Talk"});
}

// resolveMediaUrl puts a path under /images/ unless it already starts there, while resolveRootUrl
// joins it directly to the root. Full https addresses pass unchanged, and an empty path gives an
// empty address.
TEST_F(ChatPageMediaTest, AddressRulesKeepTheServerHostAndJoinImagesOnce)
{
    ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(QStringLiteral("server.test"))));
    const QString root = AppConfig::rootUrl("server.test");
    // The rows starting with "@", ":" and "." show why a slash must stand between root and path.
    // Joined directly, "server.test" would become a user name, get another port or grow into a
    // longer host name. The httpx row begins with "http" but has a different scheme, and gives
    // nothing.
    const struct {
        const char* path;
        QString media;
        QString rootUrl;
    } cases[] = {
        {"a/b.jpg", root + "/images/a/b.jpg", root + "/a/b.jpg"},
        {"/images/x.jpg", root + "/images/x.jpg", root + "/images/x.jpg"},
        {"/video/v.mp4", root + "/images/video/v.mp4", root + "/video/v.mp4"},
        {"https://cdn.example/v.mp4", "https://cdn.example/v.mp4", "https://cdn.example/v.mp4"},
        {"@evil.net/x", root + "/images/@evil.net/x", root + "/@evil.net/x"},
        {":81/x", root + "/images/:81/x", root + "/:81/x"},
        {".evil.net/", root + "/images/.evil.net/", root + "/.evil.net/"},
        {"httpx://evil.net/a", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatPageState::resolveMediaUrl(c.path), c.media) << c.path;
        EXPECT_EQ(ChatPageState::resolveRootUrl(c.path), c.rootUrl) << c.path;
        if (!c.media.isEmpty()) {
            // Parses the finished address, so the check covers what a URL reader takes as the host
            // and not just how the text begins.
            EXPECT_EQ(QUrl(ChatPageState::resolveMediaUrl(c.path)).host(),
                      QString(c.path).startsWith("https") ? "cdn.example" : "server.test");
        }
    }
    // The body is split at ∯ into fields and each at ≫ into name and value. Spaces around the name
    // are ignored, as the second line shows, and a body without such a field is taken whole as the
    // path.
    EXPECT_EQ(ChatPageState::videoPathOf("video_path≫/video/a.mp4∯img_path≫/t.jpg∯duration≫12"), "/video/a.mp4");
    EXPECT_EQ(ChatPageState::videoPathOf("x≫y∯ video_path≫http://h/v.mp4"), "http://h/v.mp4");
    EXPECT_EQ(ChatPageState::videoPathOf("http://h/whole.mp4"), "http://h/whole.mp4");
}

TEST_F(ChatPageMediaTest, VideoTapPlaysTheResolvedPathAndAnExpiredLectureOnlyShowsTheTip)
{
    ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(QStringLiteral("server.test"))));
    const QString root = AppConfig::rootUrl("server.test");
    // A limit_time of 0 never expires. The one in "old" lies a minute before the clock's present
    // time, so that lecture no longer opens.
    messages = {
        message("v", 24, "video_path≫/video/a.mp4∯img_path≫/t.jpg∯duration≫12"),
        message("open", 25, "video_name≫T∯video_path≫/video/l.mp4∯limit_time≫0"),
        message("old", 25, "video_name≫T∯video_path≫/video/l.mp4∯limit_time≫" + QString::number(kStart - 60'000)),
        message("pic", 7, "/images/p.jpg")};
    auto p = page(services());
    QSignalSpy opened(p.get(), &ChatPageState::openFullScreenPage);
    p->openVideoPreview("v");
    p->openVideoPreview("open");
    p->openVideoPreview("old");
    p->openImagePreview("pic");
    // Four taps, three pages: the expired lecture shows the tip in place of a page.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.at(0).at(0).toString(), "VideoPreviewPage");
    EXPECT_EQ(opened.at(0).at(1).toMap().value("url"), root + "/video/a.mp4");
    EXPECT_EQ(opened.at(1).at(1).toMap().value("url"), root + "/video/l.mp4");
    EXPECT_EQ(opened.at(2).at(0).toString(), "ImagePreviewPage");
    // The picture's path already starts with /images/, which must not be added twice.
    EXPECT_EQ(opened.at(2).at(1).toMap().value("url"), root + "/images/p.jpg");
    EXPECT_EQ(p->tipText(), "The lecture has expired");
}

TEST_F(ChatPageMediaTest, CopyMenuStaysInsideItsOverlayWithTheArrowTowardsTheBubble)
{
    // Labels 30 and 40 wide, 16 high: the menu is 132 x 42.
    const struct {
        QRectF bubble;
        QSizeF overlay;
        CopyMenuPlace want;
    } cases[] = {
        // Near the top: below the bubble, the arrow up.
        {{100, 40, 80, 30}, {400, 800}, {74, 72, 132, 42, false, 66}},
        // Further down: above it, the arrow down.
        {{100, 300, 80, 30}, {400, 800}, {74, 256, 132, 42, true, 66}},
        // At the left edge: left 8, the arrow as near the bubble's centre as 12 px from the end allows.
        {{0, 300, 10, 30}, {400, 800}, {8, 256, 132, 42, true, 12}},
        // At the right edge.
        {{380, 300, 20, 30}, {400, 800}, {260, 256, 132, 42, true, 120}},
        // Near the bottom: pulled up inside.
        {{100, 790, 80, 30}, {400, 800}, {74, 746, 132, 42, true, 66}},
        // Overlay narrower than the menu and 16 px: at left 8.
        {{10, 300, 60, 30}, {140, 800}, {8, 256, 132, 42, true, 32}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopyMenu::place(c.bubble, c.overlay, 30, 40, 16), c.want) << c.bubble.x() << "," << c.bubble.y();
}

// A long press on a text opens the copy menu, and on a picture, video or lecture the save dialog;
// a voice message opens neither of the two. Reports name the sender of the message.
TEST_F(ChatPageMediaTest, LongPressByKindCopyAndReport)
{
    messages = {message("t", 1, "hi [EXP/smile]"),     message("p", 7, "/images/p.jpg"),
                message("v", 24, "video_path≫/v.mp4"), message("l", 25, "video_path≫/l.mp4"),
                message("voice", 8, "/a.m4a§3"),       message("mine", 1, "own text", true, "alice")};
    auto p = page(services());
    QSignalSpy copy(p.get(), &ChatPageState::copyMenuRequested);
    QSignalSpy save(p.get(), &ChatPageState::saveDialogRequested);
    QSignalSpy reason(p.get(), &ChatPageState::reportDialogRequested);
    QSignalSpy toast(p.get(), &ChatPageState::toast);
    for (const char* id : {"t", "p", "v", "l", "voice"})
        p->onMessageLongPress(id);
    EXPECT_EQ(copy.size(), 1);
    ASSERT_EQ(save.size(), 3);
    EXPECT_EQ(save.at(0).at(1).toString(), "Save image");
    EXPECT_EQ(save.at(1).at(1).toString(), "Save video");
    EXPECT_EQ(save.at(2).at(1).toString(), "Save video");

    p->copyText("t");
    // The text is copied as it is stored, with the emoticon still in its bracketed form.
    EXPECT_EQ(plugins.clipboard->copied, "hi [EXP/smile]");
    EXPECT_EQ(p->tipText(), "Copied");

    p->showReportDialog("mine");
    ASSERT_EQ(reason.size(), 1);
    p->answerReportDialog("mine", QVariant()); // dismissed
    // Unlike the share dialog, a dismissal does not use up the answer: the message is named by its
    // id again, and this reason is still submitted. The list below holds one report, so the
    // dismissal sent none.
    p->answerReportDialog("mine", QStringLiteral("Spam or scam"));
    waitUntil([&] { return !toast.isEmpty(); });
    EXPECT_EQ(reports, QStringList{"Spam or scam|alice|own text"});
    EXPECT_EQ(toast.at(0).at(0).toString(), "Report submitted. Thank you for your feedback.");

    // Choosing to report in the save dialog leads to the same reason dialog, the second request
    // here.
    p->answerSaveDialog("p", "report");
    EXPECT_EQ(reason.size(), 2);
    // Changed after the page was loaded and still obeyed, so the permission is asked when saving.
    canSave = false;
    p->answerSaveDialog("p", "save");
    waitUntil([&] { return p->tipText() == "Permission restricted"; });
    EXPECT_EQ(p->tipText(), "Permission restricted");
}

// The member's page opens when at least one of the ten answers is yes. The questions do not stop
// at the first yes: with "info" visible all ten are still asked, the chat question last. A tap on
// one's own avatar asks nothing and opens nothing.
TEST_F(ChatPageMediaTest, AvatarTapAsksAllTenInTurnAndOpensTheMemberWhenAnyAnswerIsYes)
{
    messages = {message("b", 1, "x", false, "bob@server/res"), message("me", 1, "y", true, "alice")};
    const QStringList all = {"info", "happy", "story", "goal", "strategy", "abo12", "result", "todo", "wisdom", "chat"};
    const struct {
        const char* id;
        QStringList visible;
        bool chat;
        bool opens;
        int asked;
    } cases[] = {
        {"b", {}, false, false, 10}, {"b", {"info"}, false, true, 10}, {"b", {"wisdom"}, false, true, 10},
        {"b", {}, true, true, 10},   {"me", {"info"}, true, false, 0},
    };
    for (const auto& c : cases) {
        visibleKinds = QSet<QString>(c.visible.begin(), c.visible.end());
        canChat = c.chat;
        auto p = page(services());
        // Cleared after the page is built, so that anything asked while loading does not count.
        askedKinds.clear();
        QSignalSpy opened(p.get(), &ChatPageState::openPage);
        const std::optional<ChatMessage> m = c.id == QString("b") ? messages.at(0) : messages.at(1);
        ASSERT_TRUE(runVoidTask(p->avatarTap(*m)));
        // With 0 expected questions mid gives an empty list, so this also checks that nothing was
        // asked.
        EXPECT_EQ(askedKinds, all.mid(0, c.asked)) << c.id;
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(opened.at(0).at(0).toString(), "UserInfoPage");
            // The sender was "bob@server/res": the page is opened with the bare name, without
            // domain and resource.
            EXPECT_EQ(opened.at(0).at(1).toMap().value("username"), "bob");
            EXPECT_EQ(opened.at(0).at(1).toMap().value("chatName"), "bob");
        } else if (c.asked > 0) {
            EXPECT_EQ(p->tipText(), "Permission restricted");
        }
    }
}

// Saves against the stand-in's files port, into a downloads folder of the test's own.
struct ChatPageSaveTest : ChatPageMediaTest {
    StandinServer server;
    QString downloads;
    QString temp;

    void SetUp() override
    {
        ChatPageMediaTest::SetUp();
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        downloads = dir.filePath("Downloads");
        temp = dir.filePath("tmp");
        QDir().mkpath(temp);
    }

    // Messages, permissions and sends stay scripted, while the downloads are the app's own. The
    // saver and the page get the same temporary folder, so a leftover of either would show in
    // temporary().
    ChatPageServices saving()
    {
        ChatPageServices s = services();
        const ChatPageServices app = ChatPageServices::forApp();
        s.downloadBytes = app.downloadBytes;
        s.downloadFile = app.downloadFile;
        s.mediaSaver = std::make_shared<MediaSaverImpl>([this] { return downloads; }, [this] { return temp; });
        s.saveTempFolder = temp;
        return s;
    }
    // Sorted by name, so a test can compare the whole list. A folder that does not exist yet gives
    // an empty one.
    QStringList saved() const { return QDir(downloads).entryList(QDir::Files, QDir::Name); }
    QStringList temporary() const { return QDir(temp).entryList(QDir::Files); }
};

// A saved file is called "chat_", the clock's milliseconds and the extension. The picture and the
// first video share a time and differ only in their extension.
TEST_F(ChatPageSaveTest, PicturesAndVideosLandInDownloadsUnderTheirTimeNamesAndTwoVideoSavesMakeTwoFiles)
{
    const QByteArray jpeg = jpegBytes(40, 30, Qt::red);
    server.onStatic("p.jpg", jpeg, "image/jpeg");
    const QByteArray clip(4096, 'v');
    server.on("/video/v.mp4", [clip](const StandinRequest&) { return StandinReply::bytes(clip, "video/mp4"); });
    messages = {message("p", 7, "p.jpg"), message("v", 24, "video_path≫/video/v.mp4∯duration≫3")};
    auto p = page(saving());
    ASSERT_TRUE(runVoidTask(p->saveMedia(messages.at(0))));
    EXPECT_EQ(p->tipText(), "Saved");
    ASSERT_TRUE(runVoidTask(p->saveMedia(messages.at(1))));
    // Without this step the second save would take the same time and so the same name as the
    // first.
    clock.advance(5);
    ASSERT_TRUE(runVoidTask(p->saveMedia(messages.at(1))));
    const QString ms = QString::number(kStart);
    // In name order: the picture, the video of the same millisecond, then the video of 5 ms later.
    EXPECT_EQ(saved(), (QStringList{"chat_" + ms + ".jpg", "chat_" + ms + ".mp4",
                                    "chat_" + QString::number(kStart + 5) + ".mp4"}));
    QFile picture(downloads + "/chat_" + ms + ".jpg");
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // The bytes are the served ones: the picture is stored without being encoded again.
    EXPECT_EQ(picture.readAll(), jpeg);
    EXPECT_TRUE(temporary().isEmpty());
}

// Each failure must leave both folders empty, which covers a download that broke off part way as
// well as one refused after it arrived.
TEST_F(ChatPageSaveTest, FailedSavesShowTheReasonAndLeaveNoFile)
{
    server.on("/images/missing.jpg", [](const StandinRequest&) { return StandinReply::withStatus(404, "gone"); });
    server.onStatic("page.jpg", "<html>login</html>", "text/html");
    server.onStatic("empty.jpg", "", "image/jpeg");
    // One byte more than 20 MiB: 20 * 1024 * 1024 + 1 = 20'971'521.
    server.onStatic("huge.jpg", QByteArray(20 * 1024 * 1024 + 1, 'x'), "image/jpeg");
    server.on("/video/cut.mp4",
              [](const StandinRequest&) { return StandinReply::truncated(QByteArray(8192, 'v'), 1000); });
    const struct {
        ChatMessage m;
        const char* tipPart;
    } cases[] = {
        {message("a", 7, "missing.jpg"), "Save failed: "},
        {message("b", 7, "page.jpg"), "Save failed: not a picture"},
        {message("c", 7, "empty.jpg"), "Save failed: empty download"},
        {message("d", 7, "huge.jpg"), "Save failed: "},
        {message("e", 24, "video_path≫/video/cut.mp4"), "Save failed: "},
    };
    for (const auto& c : cases) {
        messages = {c.m};
        // A new page per row, so the tip checked below cannot be left over from the row before.
        auto p = page(saving());
        ASSERT_TRUE(runVoidTask(p->saveMedia(c.m)));
        EXPECT_TRUE(p->tipText().startsWith(c.tipPart)) << p->tipText().toStdString();
        EXPECT_TRUE(saved().isEmpty()) << c.m.msg.toStdString();
        EXPECT_TRUE(temporary().isEmpty());
    }
}

TEST_F(ChatPageSaveTest, AStalledVideoSaveEndsAfterSixtySecondsOfSilenceAndLeavesNothing)
{
    server.on("/video/stall.mp4", [](const StandinRequest&) { return StandinReply::headersThenStall(10000); });
    const ChatMessage m = message("s", 24, "video_path≫/video/stall.mp4");
    messages = {m};
    auto p = page(saving());
    // Every tip as it shows: on a loaded machine the answer's head may still be on its way when the clock moves,
    // and the tip of the failure then comes and goes (after 2 s) within the one advance.
    QStringList tips;
    QObject::connect(p.get(), &ChatPageState::tipChanged, [&tips, &p] {
        if (!p->tipText().isEmpty())
            tips << p->tipText();
    });
    // Started and not run to its end, because the save cannot finish until the clock is moved
    // further down. From here on the name means this task and no longer the fixture's method.
    const auto saving = startTask(p->saveMedia(m));
    // The request has to be on its way before the clock moves, as silence can only be measured
    // once the download has begun. The wait after it gives the temporary file up to a second to
    // appear, but does not insist on it.
    ASSERT_TRUE(server.waitForRequests(1));
    waitUntil([&] { return !temporary().isEmpty(); }, 1000);
    // One millisecond past the sixty seconds.
    clock.advance(60'001);
    waitUntil([&] { return saving->done; });
    ASSERT_TRUE(saving->done);
    ASSERT_EQ(tips.size(), 1) << tips.join(" / ").toStdString();
    EXPECT_TRUE(tips.first().startsWith("Save failed: ")) << tips.first().toStdString();
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(temporary().isEmpty());
}

// The message menu's report through the real report service to the stand-in's safety servlet.
TEST_F(ChatPageSaveTest, AReportFromThePictureMenuReachesTheSafetyServletAndFallsBackToTheAdministratorsWhenRefused)
{
    StandinCommunity community;
    community.serve(server);
    QStringList fallback; // "to|body" per chat the service sent
    // The fallback takes the body before the receiver; the recorded line turns them round.
    auto service =
        std::make_shared<ReportService>(ReportServiceDeps{[&fallback](QString body, QString to) -> QCoro::Task<> {
            fallback << to + "|" + body;
            co_return;
        }});
    ChatPageServices s = services();
    // The callback holds a share of the service, which keeps it alive as long as the page can
    // report.
    s.submitReport = [service](QString reason, QString member, QString text) {
        return service->submitReport(std::move(reason), std::move(member), std::move(text));
    };
    messages = {message("p", 7, "/chat/p.jpg", false, "bob@server/phone")};
    auto p = page(s);
    QSignalSpy save(p.get(), &ChatPageState::saveDialogRequested);
    QSignalSpy reason(p.get(), &ChatPageState::reportDialogRequested);
    QSignalSpy toast(p.get(), &ChatPageState::toast);

    p->onMessageLongPress("p");
    ASSERT_EQ(save.size(), 1);
    p->answerSaveDialog("p", "report");
    ASSERT_EQ(reason.size(), 1);
    p->answerReportDialog("p", QStringLiteral("Spam or scam"));
    ASSERT_TRUE(waitUntil([&] { return !toast.isEmpty(); }));
    ASSERT_EQ(community.reports.size(), 1);
    // A reference into the list, good only until another report is added, so its fields are read
    // before the second report below. It also hides the fixture's list of the same name.
    const StandinRequest& sent = community.reports.first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.formValue("type"), "report");
    EXPECT_EQ(sent.formValue("reporter"), "alice");
    // The sender "bob@server/phone" is reduced to the bare name.
    EXPECT_EQ(sent.formValue("target"), "bob");
    EXPECT_EQ(sent.formValue("reason"), "Spam or scam");
    EXPECT_EQ(sent.formValue("message_text"), "/chat/p.jpg");
    // The servlet gets seconds, not milliseconds: 1'700'000'000.
    EXPECT_EQ(sent.formValue("create_time"), QString::number(kStart / 1000));
    EXPECT_TRUE(fallback.isEmpty());
    EXPECT_EQ(toast.at(0).at(0).toString(), "Report submitted. Thank you for your feedback.");

    // A servlet that does not confirm: the report goes to the administrators' chat, and the member still hears it
    // was submitted.
    community.safetyReply = StandinReply::withStatus(503);
    p->answerReportDialog("p", QStringLiteral("Spam or scam"));
    ASSERT_TRUE(waitUntil([&] { return toast.size() == 2; }));
    // The refused request still reached the servlet, so it counts here; the fallback follows it
    // and does not replace it.
    EXPECT_EQ(community.reports.size(), 2);
    ASSERT_EQ(fallback.size(), 1);
    EXPECT_TRUE(fallback.first().startsWith(XmppSettings::shared().administratorsAddress + "|【用户举报】"));
    // The line break right after the name shows that the domain was cut off here too.
    EXPECT_TRUE(fallback.first().contains("对象用户: bob\n"));
}

} // namespace

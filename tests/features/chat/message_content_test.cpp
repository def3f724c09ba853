/*
 * Follows a message from its type code and packed body to the map of values a chat bubble is drawn
 * from. Single steps come first: splitting bodies, choosing the view, finding picture sources,
 * escaping text. rolesOf then joins them into one map, and MessageListModel returns that map under
 * ContentRole for each row. rolesOf is given no time and no language, so tests that depend on them
 * set the account, a FakeClock or EnglishTexts beforehand.
 */
#include "features/chat/message_content.h"
#include "features/chat/message_list_model.h"

#include "core/config/app_config.h"
#include "core/storage/app_prefs.h"

#include "chat_test_account.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QSignalSpy>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Incoming by default; 1 in inOrOut makes it the user's own. The id is m1 each time, so a second
// message in the same model needs its own id set.
ChatMessage message(qint64 code, const QString& body, qint64 inOrOut = 0)
{
    ChatMessage m;
    m.messageId = QStringLiteral("m1");
    m.chatName = QStringLiteral("bob");
    m.msgType = code;
    m.msg = body;
    m.inOrOut = inOrOut;
    return m;
}

const QString kHost = QStringLiteral("srv.example");
// A function, so AppConfig is asked while a test runs and not during static initialisation.
QString images() { return AppConfig::imagesUrl(kHost); }
QString root() { return AppConfig::rootUrl(kHost); }

QString joinedHappy(const QStringList& parts) { return parts.join(QLatin1Char('-')); }

} // namespace

TEST(MessageContentTest, StoryBodiesInBothFormsWithTheirFaults)
{
    // Fields end with ∯ and split at their first ≫; the old form uses §§ and §: instead. Values
    // are trimmed, a later field of the same name wins, and a piece without separator or without
    // name is dropped, so "content≫a∯no pair here∯≫lead∯content≫b" leaves only content = b.
    const struct {
        const char* body;
        QHash<QString, QString> expected;
    } cases[] = {
        {"username≫bob∯content≫ hi ∯story_time≫20240105083000∯photos≫a.jpg,b.jpg∯",
         {{"username", "bob"}, {"content", "hi"}, {"story_time", "20240105083000"}, {"photos", "a.jpg,b.jpg"}}},
        {"content§:old words§§story_time§:20240105083000",
         {{"content", "old words"}, {"story_time", "20240105083000"}}},
        // Braces stay: no character but the separators is removed.
        {"{content§:x§§photos§:a.jpg}", {{"{content", "x"}, {"photos", "a.jpg}"}}},
        {"∯∯≫", {}},
        {"content≫a∯no pair here∯≫lead∯content≫b", {{"content", "b"}}},
        {"content≫a≫b", {{"content", "a≫b"}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageContent::parseStoryTvModel(QString::fromUtf8(c.body)), c.expected) << c.body;
    // The key-value reader of videos keeps values as they are.
    EXPECT_EQ(MessageContent::parseTvModel(QStringLiteral("img_path≫ a.jpg ∯duration≫12")),
              (QHash<QString, QString>{{"img_path", " a.jpg "}, {"duration", "12"}}));
}

TEST(MessageContentTest, PhotosAreTrimmedWithoutBlanksAndAtMostNine)
{
    EXPECT_EQ(MessageContent::splitPhotos("a.jpg, ,b.jpg,"), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(MessageContent::splitPhotos(" a.jpg "), QStringList{"a.jpg"});
    EXPECT_TRUE(MessageContent::splitPhotos("").isEmpty());
    EXPECT_TRUE(MessageContent::splitPhotos(" , ,").isEmpty());
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("p%1.jpg").arg(i);
    // The limit cuts from the end: p1 to p9 stay in order.
    EXPECT_EQ(MessageContent::splitPhotos(twelve.join(',')), twelve.mid(0, 9));
}

TEST(MessageContentTest, VoiceLengthFromTheBodyElseTheStoredSeconds)
{
    // A positive number after the § wins. With 0, -3 or no § the stored seconds are used, and when
    // those are 0 too the result is empty. Two separators, as in "a§b§9", are not read as a
    // length, so the stored 2 is given.
    const struct {
        const char* body;
        qint64 voiceTime;
        const char* expected;
    } cases[] = {
        {"/tmp/v.m4a§7", 0, "7"}, {"/tmp/v.m4a§ 12 ", 0, "12"}, {"/tmp/v.m4a§0", 3, "3"}, {"/tmp/v.m4a§abc", 0, ""},
        {"/tmp/v.m4a§-3", 0, ""}, {"/tmp/v.m4a§-3", 4, "4"},    {"/tmp/v.m4a", 5, "5"},   {"/tmp/v.m4a", 0, ""},
        {"a§b§9", 2, "2"},        {"/tmp/v.m4a§", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageContent::voiceSeconds(QString::fromUtf8(c.body), c.voiceTime), c.expected) << c.body;
}

TEST(MessageContentTest, TheViewFollowsTheKindAndCode)
{
    const QString happy = joinedHappy({"10", "20", "30", "40", "50", "60", "70", "80", "90"});
    // The code alone does not settle the view. Code 3 with fewer than nine numbers falls back to
    // plain text, and code 9 does so when it has neither content nor photos. Code 1 is searched
    // for a happiness share or a meditation phrase, and an unknown code such as 999 is shown as
    // text.
    const struct {
        qint64 code;
        QString body;
        ContentView view;
    } cases[] = {
        {1, "hello", ContentView::text},
        {1, happy, ContentView::happy}, // nine numbers make a happiness share
        {3, happy, ContentView::happy},
        {3, "1-2-3", ContentView::plainText},
        {3, happy + "-100-110-120", ContentView::happy},
        {9, "content≫x∯", ContentView::storyCard},
        {9, "photos≫a.jpg∯", ContentView::storyCard},
        {9, "username≫bob∯", ContentView::plainText},
        {8, "v§3", ContentView::voice},
        {7, "a.jpg", ContentView::picture},
        {23, "report.pdf", ContentView::file},
        {24, "img_path≫t.jpg", ContentView::video},
        {25, "img_path≫t.jpg", ContentView::lecture},
        {15, "x", ContentView::shareCard},
        {1, "今天冥想了一会", ContentView::shareCard},
        {30, "x", ContentView::shareCard},
        {2, "goal", ContentView::labelledShare},
        {10, "result", ContentView::labelledShare},
        {11, "fwd", ContentView::text},
        {16, "call", ContentView::text},
        {999, "odd", ContentView::text},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageContent::viewOf(message(c.code, c.body)), c.view) << c.code << " " << c.body.toStdString();
}

TEST(MessageContentTest, PicturesAndThumbnailsByTheirSourceRules)
{
    QTemporaryDir ours;
    ASSERT_TRUE(ours.isValid());
    const QString file = ours.filePath("pic.jpg");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The temporary folder is named as a place own files may be shown from; without it the first
    // row below would give no file URL.
    const ContentPlace place{kHost, {ours.path()}, {}};
    const QString fileUrl = QUrl::fromLocalFile(file).toString();
    using Source = MessageContent::Source;

    // A Source holds the local URL first, then the remote one. A local file is used only for an
    // own message; the same path in an incoming one is joined to images(). A path that already
    // starts with /images goes to root(), and blob: and file: bodies give neither.
    const struct {
        QString body;
        bool own;
        Source picture;
    } pictures[] = {
        {file, true, {fileUrl, {}}},
        {file, false, {{}, images() + file}}, // an incoming local path is a server path
        {"/images/chat/a.jpg", true, {{}, root() + "/images/chat/a.jpg"}},
        {"chat/a.jpg", false, {{}, images() + "/chat/a.jpg"}},
        {"https://cdn.example/a.jpg", false, {{}, "https://cdn.example/a.jpg"}},
        {"blob:http://x/1", true, {}},
        {"file:///etc/passwd", true, {}},
        {"@evil.net/a.jpg", false, {{}, images() + "/@evil.net/a.jpg"}},
        {"", false, {}},
    };
    for (const auto& c : pictures)
        EXPECT_EQ(MessageContent::pictureSource(c.body, c.own, place), c.picture) << c.body.toStdString();

    // Thumbnails use root() where pictures use images(). The slash put in front matters for
    // "@evil.net/t.jpg": joined straight to a bare host, everything before the @ would be read as
    // user information and the host would change.
    const struct {
        QString path;
        bool own;
        Source thumb;
    } thumbs[] = {
        {file, true, {fileUrl, {}}},
        {file, false, {{}, root() + file}},
        {"/video/t.jpg", true, {{}, root() + "/video/t.jpg"}},
        {"/images/t.jpg", false, {{}, root() + "/images/t.jpg"}},
        {"t.jpg", false, {{}, root() + "/t.jpg"}},
        {"@evil.net/t.jpg", false, {{}, root() + "/@evil.net/t.jpg"}},
        {"http://cdn.example/t.jpg", false, {{}, "http://cdn.example/t.jpg"}},
        {"", true, {}},
    };
    for (const auto& c : thumbs)
        EXPECT_EQ(MessageContent::thumbnailSource(c.path, c.own, place), c.thumb) << c.path.toStdString();
    // Story photos always come from the server.
    EXPECT_EQ(MessageContent::photoUrl("s/a.jpg", kHost), images() + "/s/a.jpg");
    EXPECT_EQ(MessageContent::photoUrl("/images/s/a.jpg", kHost), root() + "/images/s/a.jpg");
}

TEST(MessageContentTest, TextIsEscapedAndOnlyKnownEmojiBecomePictures)
{
    const QString rich = MessageContent::emojiRichText(
        QStringLiteral("<img src=\"http://x/y.png\"> <b>b</b> [EXP/aa_keai][EXP/zz_none]\nline  two"));
    EXPECT_FALSE(rich.contains("<b>"));
    EXPECT_FALSE(rich.contains("<img src=\"http://x"));
    EXPECT_TRUE(rich.contains("&lt;b&gt;b&lt;/b&gt;"));
    EXPECT_TRUE(rich.contains("<img src=\"qrc:/qt/qml/Marlowfen/assets/expressions/aa_keai.png\" width=\"30\" "
                              "height=\"30\""));
    EXPECT_TRUE(rich.contains("[EXP/zz_none]"));
    // The img typed in the message is escaped, so the single tag left is the emoji's.
    EXPECT_EQ(rich.count("<img"), 1);
    // Rich text folds a run of spaces into one, so the first of the two becomes a non-breaking
    // space to keep the width.
    EXPECT_TRUE(rich.contains("<br>line&nbsp; two"));
}

TEST(MessageContentTest, RolesOfEachKind)
{
    useChatAccount(QStringLiteral("alice"));
    FakeClock clock(1'700'000'000'000);
    EnglishTexts english;
    const ContentPlace place{kHost, {}, {}};
    const auto roles = [&](qint64 code, const QString& body, qint64 inOrOut = 0) {
        return MessageContent::rolesOf(message(code, body, inOrOut), place);
    };

    EXPECT_EQ(roles(1, "hi")["textColour"], "#191A1B");
    EXPECT_EQ(roles(1, "hi")["shadow"], true);
    // An own message is white without a shadow, an incoming one dark with it.
    EXPECT_EQ(roles(1, "hi", 1)["textColour"], "#FFFFFF");
    EXPECT_EQ(roles(1, "hi", 1)["shadow"], false);
    EXPECT_EQ(roles(2, "goal")["textColour"], "#DE000000");

    EXPECT_EQ(roles(8, "v§12")["voiceText"], "Voice 12\"");
    EXPECT_EQ(roles(8, "v")["voiceText"], "Voice ");

    // Happiness: the parts as they stand, labels and colours in order, later parts left out.
    const QVariantList rings =
        roles(3, joinedHappy({"85.5", "x", "30", "40", "50", "60", "70", "80", "90", "99"}))["rings"].toList();
    // Ten parts went in: the tenth, 99, is left out, while x stays in its place although it is no
    // number, so later labels do not shift.
    ASSERT_EQ(rings.size(), 9);
    EXPECT_EQ(rings[0].toMap()["value"], "85.5");
    EXPECT_EQ(rings[0].toMap()["label"], "Meaning Index");
    EXPECT_EQ(rings[0].toMap()["colour"], "#FF0000");
    EXPECT_EQ(rings[1].toMap()["value"], "x");
    EXPECT_EQ(rings[2].toMap()["colour"], "#00FF00");
    EXPECT_EQ(rings[8].toMap()["label"], "Hobby Index");
    EXPECT_EQ(rings[8].toMap()["value"], "90");
    EXPECT_EQ(roles(3, "1-2-3")["plain"], "1-2-3");

    // Lectures: long term, expired a minute ago, valid; a limit the calendar cannot write is long term.
    const auto lecture = [&](const QString& limit) {
        // The limit is put in as text, so cases can also pass what is not a number.
        return roles(25, "video_name≫ Talk ∯img_path≫/video/t.jpg∯limit_time≫" + limit + "∯duration≫65");
    };
    EXPECT_EQ(lecture("0")["validityText"], "Long term effective");
    EXPECT_EQ(lecture("0")["expired"], false);
    // The limit is a time in milliseconds since 1970 and lies 60 seconds before the fake clock.
    EXPECT_EQ(lecture(QString::number(clock.nowMs() - 60'000))["validityText"], "Expired");
    EXPECT_EQ(lecture(QString::number(clock.nowMs() - 60'000))["expired"], true);
    EXPECT_TRUE(lecture(QString::number(clock.nowMs() + 60'000))["validityText"].toString().startsWith("Effective："));
    // A limit that does not parse counts like 0.
    EXPECT_EQ(lecture("12a")["validityText"], "Long term effective");
    // Far beyond the year 9999 the limit is still a date, with a year of more digits.
    EXPECT_TRUE(lecture("300000000000000")["validityText"].toString().startsWith("Effective：11")) // year 11476
        << lecture("300000000000000")["validityText"].toString().toStdString();
    // Still below the largest qint64, about 9.22e18, so it parses as a number.
    EXPECT_TRUE(lecture("9000000000000000000")["validityText"].toString().startsWith("Effective："));
    EXPECT_EQ(lecture("0")["title"], "Talk");
    EXPECT_EQ(lecture("0")["duration"], "65");
    EXPECT_EQ(lecture("0")["thumbRemote"], root() + "/video/t.jpg");
    // A name of spaces only counts as missing.
    EXPECT_EQ(roles(25, "img_path≫t.jpg∯video_name≫  ")["title"], "[Untitled]");
    EXPECT_EQ(roles(24, "img_path≫∯duration≫3")["hasThumb"], false);
    EXPECT_EQ(roles(24, "video_path≫v.mp4")["boxLabel"], "Video");

    // Story: nine of twelve photos, time through the story time form, the old form too.
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("s/p%1.jpg").arg(i);
    const QVariantMap story =
        roles(9, "username≫bob∯content≫ Walk ∯story_time≫20240105083000∯photos≫" + twelve.join(',') + "∯");
    EXPECT_EQ(story["view"], "storyCard");
    // The digits are read as year, month, day, hour, minute and second and written out with no
    // shift for a time zone.
    EXPECT_EQ(story["storyTime"], "2024-01-05 08:30:00");
    EXPECT_EQ(story["storyContent"], "Walk");
    EXPECT_EQ(story["photos"].toStringList(), twelve.mid(0, 9));
    EXPECT_EQ(story["photoUrls"].toStringList().at(0), images() + "/s/p1.jpg");
    const QVariantMap old = roles(9, "content§:old§§story_time§:20240105083000");
    EXPECT_EQ(old["storyContent"], "old");
    EXPECT_EQ(old["storyTime"], "2024-01-05 08:30:00");
    // Without content or photos the card falls back to the body itself, trimmed outside but with
    // its separators.
    EXPECT_EQ(roles(9, "  username≫bob∯  ")["plain"], "username≫bob∯");

    // Share cards: this app's own phrase, whatever the body says; picture at its asset path.
    const QVariantMap share = roles(1, "我在冥想中找到平静");
    EXPECT_EQ(share["view"], "shareCard");
    EXPECT_EQ(share["sharePhrase"], "I have finished my meditation today");
    EXPECT_EQ(share["shareImage"], "qrc:/qt/qml/Marlowfen/assets/ui/share_meditation.jpg");
    // Switched last, because the texts expected above are English. The phrase follows the language
    // when the roles are next built.
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("zh")));
    EXPECT_EQ(roles(15, "whatever")["sharePhrase"], "我今天已完成运动");
}

TEST(MessageContentTest, TheListModelHandsEveryRowItsContentRoles)
{
    useChatAccount(QStringLiteral("alice"));
    MessageListModel model;
    ChatMessage second = message(7, "a.jpg");
    second.messageId = "m2";
    model.setMessages({message(7, "blob:http://x/1", 1), second});
    const QVariantMap first = model.data(model.index(0), MessageListModel::ContentRole).toMap();
    EXPECT_EQ(first["view"], "picture");
    // The view stays a picture though a blob: body has no source to load.
    EXPECT_EQ(first["remote"], "");
    EXPECT_EQ(first["localFile"], "");
    const QVariantMap picture = model.data(model.index(1), MessageListModel::ContentRole).toMap();
    // The model takes the host from AppPrefs itself; the test hands it none.
    EXPECT_EQ(picture["remote"], AppConfig::imagesUrl(AppPrefs::serverHostOrDefault()) + "/a.jpg");
    EXPECT_TRUE(model.roleNames().values().contains("content"));

    // A picture still queued for upload, outside the app's folders: shown from this machine once the page hands
    // the queue's paths in, and only in the own bubble.
    QTemporaryDir picked;
    const QString file = picked.filePath("picked.jpg");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    f.close();
    // Both messages name the same file, so only inOrOut can make their results differ.
    ChatMessage own = message(7, file, 1);
    ChatMessage theirs = message(7, file, 0);
    theirs.messageId = "m2";
    model.setMessages({own, theirs});
    EXPECT_EQ(model.data(model.index(0), MessageListModel::ContentRole).toMap()["localFile"], "");
    MessageRowContext context;
    context.queuedPaths = {file};
    // The messages are not set again: rows already in the model pick up the new context.
    model.setContext(context);
    EXPECT_EQ(model.data(model.index(0), MessageListModel::ContentRole).toMap()["localFile"],
              QUrl::fromLocalFile(file).toString());
    EXPECT_EQ(model.data(model.index(1), MessageListModel::ContentRole).toMap()["localFile"], "");
}

TEST(MessageContentTest, AShownLectureTurnsExpiredWhenItsLimitPassesWhileTheChatStaysOpen)
{
    useChatAccount(QStringLiteral("alice"));
    FakeClock clock(1'700'000'000'000);
    const auto lecture = [&](const char* id, qint64 limit) {
        ChatMessage m =
            message(25, "video_name≫Talk∯img_path≫/video/t.jpg∯limit_time≫" + QString::number(limit) + "∯duration≫65");
        m.messageId = QString::fromLatin1(id);
        return m;
    };
    MessageListModel model;
    // Limits of 60 and 120 seconds ahead, one of 0 that never runs out, and a message that has no
    // limit.
    model.setMessages({lecture("soon", clock.nowMs() + 60'000), lecture("later", clock.nowMs() + 120'000),
                       lecture("always", 0), message(1, "hello")});
    const auto expired = [&](int row) {
        return model.data(model.index(row), MessageListModel::ContentRole).toMap()["expired"].toBool();
    };
    // Attached after setMessages, so filling the model is not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    clock.advance(60'000); // the limit's own millisecond is still valid
    EXPECT_FALSE(expired(0));
    EXPECT_EQ(changed.size(), 0);
    // One millisecond past the limit. The row is not asked for here; the model has to announce the
    // change itself.
    clock.advance(1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed.at(0).at(2).value<QList<int>>().contains(MessageListModel::ContentRole));
    EXPECT_TRUE(expired(0));
    EXPECT_FALSE(expired(1));
    // Now 120,001 ms after the start, 1 ms past the second limit.
    clock.advance(60'000);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_TRUE(expired(1));
    EXPECT_FALSE(expired(2));
    clock.advance(7LL * 24 * 3600 * 1000); // nothing left to run out: no more changes
    EXPECT_EQ(changed.size(), 2);
}

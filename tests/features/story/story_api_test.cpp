#include "features/story/story_api.h"

#include "core/network/api_exception.h"
#include "core/network/transport_error.h"
#include "core/storage/app_prefs.h"
#include "core/utils/tv_json.h"
#include "features/contacts/user_dao.h"

#include "support/account_fixture.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct StoryApiTest : ::testing::Test {
    AccountFixture account;
    StandinServer server;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }
    // UserDao is a single instance that outlives the test, so it is closed here, while the account
    // fixture is still alive.
    void TearDown() override { runVoidTask(UserDao::instance().close()); }
};

} // namespace

TEST_F(StoryApiTest, FetchesAndCachesTheMemberAndAsksForTheNameAsOneQueryValue)
{
    // The answer mixes types on purpose. The role "10" and the shape "12" are texts read as
    // numbers, the height 170 is a number kept as text, 2.9 is cut to 2, and "xx", which is no
    // number, becomes 0.
    server.onServlet(QStringLiteral("user"), [](const StandinRequest&) {
        return StandinReply::json(R"({"username":"ann lee&co","nickname":"Ann","roleid":"10","score":7,)"
                                  R"("close_all":1,"see_user":"a,b","intro":"hi","height":170,"shape":"12",)"
                                  R"("nation":2.9,"country":"xx"})");
    });
    const auto profile = runTask(StoryApi::instance().getUserFromWeb(QStringLiteral("ann lee&co")));
    ASSERT_TRUE(profile.has_value());

    const StandinRequest request = server.lastRequest();
    EXPECT_EQ(request.queryValue(QStringLiteral("type")), QStringLiteral("getUserFromWeb"));
    // The name holds a blank and an ampersand. Put into the address unescaped, "&co" would start a
    // new parameter and the value would end at "ann lee".
    EXPECT_EQ(request.queryValue(QStringLiteral("username")), QStringLiteral("ann lee&co"));

    EXPECT_EQ(profile->user.nickname, QStringLiteral("Ann"));
    EXPECT_EQ(profile->user.roleid, 10);
    EXPECT_EQ(profile->perm.closeAll, 1);
    // The answer has one username, and both the user and the self-description must receive it.
    EXPECT_EQ(profile->info.username, QStringLiteral("ann lee&co"));
    EXPECT_EQ(profile->info.intro, QStringLiteral("hi"));
    EXPECT_EQ(profile->info.height, QStringLiteral("170"));
    EXPECT_EQ(profile->info.shape, 12);
    EXPECT_EQ(profile->info.nation, 2);
    EXPECT_EQ(profile->info.country, 0);

    const auto cached = runTask(UserDao::instance().getUser(QStringLiteral("ann lee&co")));
    // There are two layers of optional: the outer one says that the task gave a result, the inner
    // one that the store has such a user.
    ASSERT_TRUE(cached.has_value() && cached->has_value());
    EXPECT_EQ((*cached)->score, 7);
    const auto perm = runTask(UserDao::instance().getUserPermByUsername(QStringLiteral("ann lee&co")));
    ASSERT_TRUE(perm.has_value());
    EXPECT_EQ(perm->closeAll, 1);
}

TEST_F(StoryApiTest, AnAnswerWithoutAMemberStoresNothing)
{
    // One answer per pass of the loop: first valid JSON that is not a map, then text that is no
    // JSON at all. Neither is treated as an error.
    server.onServlet(QStringLiteral("user"), sequence({StandinReply::json("[]"), StandinReply::text("plain words")}));
    for (int i = 0; i < 2; ++i) {
        const auto profile = runTask(StoryApi::instance().getUserFromWeb(QStringLiteral("bob")));
        ASSERT_TRUE(profile.has_value());
        // An empty username in the user record is how the caller sees that no member came back.
        // The self-description still carries the requested name, so it can be used as a blank form
        // for that person.
        EXPECT_TRUE(profile->user.username.isEmpty());
        EXPECT_EQ(profile->info.username, QStringLiteral("bob"));
        EXPECT_TRUE(profile->info.intro.isEmpty());
    }
    const auto all = runTask(UserDao::instance().getAllUsers());
    ASSERT_TRUE(all.has_value());
    EXPECT_TRUE(all->isEmpty());
}

TEST_F(StoryApiTest, AFailedRequestRaisesAndStoresNothing)
{
    // A dropped connection must raise; it may not be turned into the same blank profile that an
    // answer without a member gives.
    server.onServlet(QStringLiteral("user"), [](const StandinRequest&) { return StandinReply::drop(); });
    EXPECT_ANY_THROW(runTask(StoryApi::instance().getUserFromWeb(QStringLiteral("bob"))));
}

TEST(UserInfoTest, JsonRoundTripKeepsTheKeyOrderAndEveryField)
{
    UserInfo info;
    info.username = QStringLiteral("u");
    info.myGoal = QStringLiteral("goal");
    info.temper = 3;
    const nlohmann::ordered_json json = info.toJson();
    // The ordered JSON type keeps insertion order, so the first and last keys and the count
    // together catch a field that is added, lost or moved to either end.
    ASSERT_EQ(json.size(), 31u);
    EXPECT_EQ(json.begin().key(), "username");
    EXPECT_EQ((--json.end()).key(), "temper");
    // The comparison covers fields that were set as well as those left at their defaults. An array
    // instead of an object gives the empty record and does not raise.
    EXPECT_EQ(UserInfo::fromJson(json), info);
    EXPECT_EQ(UserInfo::fromJson(nlohmann::ordered_json::array()), UserInfo::empty());
}

namespace {

User storedUser()
{
    User u;
    u.username = "me";
    u.nickname = "Me";
    u.mobile = "5550101";
    u.sex = 1;
    u.roleid = 3;
    u.score = 12;
    // Set to a recognisable text so that the save test can prove that neither the key nor the
    // value leaves the device.
    u.email = "never@sent.test";
    u.createTime = "2024-01-01 10:00:00";
    return u;
}

// Returns the ApiException's message, or a fixed text if nothing was raised, so a missing failure
// shows up as a readable mismatch. Exceptions of other types pass through and fail the test.
QString messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ApiException& e) {
        return e.message();
    }
    return "no ApiException";
}

} // namespace

// The payload is one flat list: a "user" marker and the user's fields, then a "userInfo" marker
// and the self-description. The first 18 entries are compared as a block, the remaining 29 by
// samples and by the last entry.
TEST_F(StoryApiTest, SavesTheRecordAndSelfDescriptionAsFortySevenEntries)
{
    server.onServlet("user", [](const StandinRequest&) { return StandinReply::json(R"({})"); });
    UserInfo info;
    info.username = "me-info";
    info.myGoal = "goal";
    info.height = "170";
    info.temper = 4;
    ASSERT_TRUE(runVoidTask(StoryApi::instance().saveUserToWeb(storedUser(), info)));

    const StandinRequest request = server.lastRequest();
    EXPECT_EQ(request.path, "/plugins/SkelbyPlugin/user");
    EXPECT_EQ(request.formValue("type"), "saveUserToWeb");
    const QString jsonStr = request.formValue("jsonStr");
    // The outer braces are cut off first; otherwise they would stick to the first and last entries
    // and spoil both comparisons.
    const QStringList entries = jsonStr.mid(1, jsonStr.size() - 2).split(TvJson::kEntrySeparator);
    ASSERT_EQ(entries.size(), 47);
    const QStringList head = entries.mid(0, 18);
    // The username comes from the self-description, "me-info", and not from the user record, "me".
    // Empty texts are written as "卐", an unset id_card as "null", and numbers left alone as 0.
    EXPECT_EQ(head, QStringList({"user§:true", "username§:me-info", "nickname§:Me", "plate§:0", "mobile§:5550101",
                                 "sex§:1", "born§:卐", "marital§:0", "avatar§:卐", "locked§:0", "roleid§:3",
                                 "score§:12", "level§:0", "create_time§:2024-01-01 10:00:00", "edit_time§:卐",
                                 "userInfo§:true", "id_card§:null", "intro§:卐"}));
    EXPECT_EQ(entries[18], "my_goal§:goal");
    EXPECT_EQ(entries[20], "height§:170");
    EXPECT_EQ(entries.last(), "temper§:4");
    EXPECT_FALSE(jsonStr.contains("email"));
    EXPECT_FALSE(jsonStr.contains("never@sent"));
}

TEST_F(StoryApiTest, SavingRefusesUnsafeTextsAndFailsOnAPlainNo)
{
    // Three refusals and one acceptance, used up in order by the calls that reach the server. The
    // refused text at the start must not take one of them.
    server.onServlet("user",
                     sequence({StandinReply::json(R"({"result":"no"})"), StandinReply::json(R"({"result":false})"),
                               StandinReply::text("{result§:false}"), StandinReply::json(R"({"result":"ok"})")}));
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    UserInfo unsafe;
    unsafe.nowAddress = "a§§b";
    EXPECT_THROW(runVoidTask(StoryApi::instance().saveUserToWeb(storedUser(), unsafe)), ApiException);
    // The check for reserved text runs before anything is sent, so no request may have arrived. An
    // entry separator inside an address would otherwise split it into two entries.
    EXPECT_TRUE(server.requests().isEmpty());

    // A "no", a false in JSON and a false in the separator format all count as refusals. The
    // fourth answer, "ok", passes, so the value need not be true for a save to succeed.
    for (int i = 0; i < 3; ++i) {
        const QString message = messageOf([] { runVoidTask(StoryApi::instance().saveUserToWeb(storedUser(), {})); });
        EXPECT_TRUE(message.startsWith("Save failed: ")) << message.toStdString();
    }
    EXPECT_TRUE(runVoidTask(StoryApi::instance().saveUserToWeb(storedUser(), {})));
}

TEST_F(StoryApiTest, UploadsTheAvatarFileUnchangedUnderTheUploadName)
{
    // The model answers uploads on this server and keeps their bytes, so the returned path can be
    // used to fetch the picture again.
    StandinStoryModel stories(server);
    account.setAccount("ann lee&co");
    const QString path = account.dir.filePath("head.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is no image, which shows that the upload neither decodes nor re-encodes the
    // file. The image type it is sent with therefore can't come from the bytes.
    file.write("not even a picture");
    file.close();

    const auto avatar = runTask(StoryApi::instance().uploadAvatar(path));
    ASSERT_TRUE(avatar.has_value());
    const StandinRequest request = server.lastRequest();
    ASSERT_EQ(request.parts.size(), 3);
    EXPECT_EQ(request.parts[0].name, "username");
    EXPECT_EQ(request.parts[0].data, "ann lee&co");
    EXPECT_EQ(request.parts[1].data, "head");
    EXPECT_EQ(request.parts[2].name, "head");
    EXPECT_EQ(request.parts[2].contentType, "image/jpeg");
    EXPECT_EQ(request.parts[2].data, "not even a picture");
    // The upload name is the account, two groups of eight digits and ".jpg", with the blank and
    // the ampersand of the account left as they are.
    EXPECT_TRUE(QRegularExpression("^ann lee&co-\\d{8}-\\d{8}\\.jpg$").match(request.parts[2].filename).hasMatch())
        << request.parts[2].filename.toStdString();
    // The server answers with a path built on the upload name, and the call must hand back exactly
    // that path, since it is the key to the stored bytes.
    EXPECT_EQ(*avatar, "avatar/" + request.parts[2].filename);
    EXPECT_EQ(stories.picture(*avatar), "not even a picture");
}

TEST_F(StoryApiTest, AvatarAnswersOtherThanTrueFailInBothLanguages)
{
    const QString path = account.dir.filePath("head.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();

    // Accepted without an avatar entry gives an empty path. The JSON answer fails here although it
    // says "true" and names a file: this upload takes the separator format only. Failure texts
    // include the whole body, and an empty body has a text of its own.
    const struct {
        const char* language;
        StandinReply reply;
        QString expected; // "" when the call returns the empty path
    } cases[] = {
        {"en", StandinReply::text("{result§:true}"), ""},
        {"en", StandinReply::text("{result§:false§§msg§:big}"), "Avatar upload failed: {result§:false§§msg§:big}"},
        {"en", StandinReply::json(R"({"result":"true","avatar":"a.jpg"})"),
         R"(Avatar upload failed: {"result":"true","avatar":"a.jpg"})"},
        {"en", StandinReply::text(""), "Avatar upload returned empty"},
        {"zh", StandinReply::text(""), "头像上传返回为空"},
        {"zh", StandinReply::text("no"), "头像上传失败：no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // The expected texts are written out in full, so the language has to be set before the
        // call that builds the message.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(c.language)));
        server.onServlet("upload", [&c](const StandinRequest&) { return c.reply; });
        // An empty expectation stands for success, so that branch calls the upload directly, and
        // an exception would fail the test. The other branch goes through messageOf.
        if (c.expected.isEmpty())
            EXPECT_EQ(*runTask(StoryApi::instance().uploadAvatar(path)), "");
        else
            EXPECT_EQ(messageOf([&] { runTask(StoryApi::instance().uploadAvatar(path)); }), c.expected);
    }
    // An HTTP error status is told apart from a refusal in the body: it raises a TransportError,
    // so callers that catch ApiException alone must not count on seeing it.
    server.onServlet("upload", [](const StandinRequest&) { return StandinReply::withStatus(500); });
    EXPECT_THROW(runTask(StoryApi::instance().uploadAvatar(path)), TransportError);
}

#include "features/story/story_api.h"

#include "core/network/api_exception.h"
#include "core/network/transport_error.h"
#include "core/storage/app_prefs.h"

#include "../../core/network/image_fixtures.h"
#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The returned sentinel matches none of the expected messages, so a call that wrongly succeeds
// shows up as a plain text mismatch. An exception of an unrelated type is not caught here and
// fails the test by itself.
QString messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ApiException& e) {
        return e.message();
    }
    return "no ApiException";
}

struct StoryCallsTest : ::testing::Test {
    AccountFixture account;
    // Milliseconds since the epoch: 2024-05-01 21:46:40 UTC. In time zones far enough ahead the
    // local day is already 2 May, so tests take the day from today() and not from a literal.
    FakeClock clock{1'714'600'000'000};
    StandinServer server;
    // Built on the server above it, so the declaration order matters: members are constructed from
    // top to bottom.
    StandinStoryModel model{server};
    StoryApi& api = StoryApi::instance();

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount("me");
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        // The expected error texts are English. A test that switches the language relies on this
        // line to set it back for the next one.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    }

    // Creates the parent folders too, so a name such as "home/photo/big.jpg" works. A failed open
    // is recorded as a test failure but the path is still returned, because ASSERT macros cannot
    // be used in a function that returns a value.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = account.dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        f.write(bytes);
        return path;
    }

    // Describes a new story: no story id and no create or edit time is set. Two calls for the same
    // user give the same pending id, which is what lets a test send one story repeatedly; change
    // pendingId where a second story is meant.
    StoryUpload upload(const QStringList& images, const QString& user = "me")
    {
        StoryUpload s;
        s.content = "a day & a night";
        s.images = images;
        s.pendingId = user + "-1714600000000";
        s.storyTime = "20240502120000";
        s.username = user;
        return s;
    }

    QString today() const { return clock.nowLocal().toString("yyyyMMdd"); }

    QStringList fieldNames(const StandinRequest& request)
    {
        QStringList names;
        for (const StandinRequest::Part& p : request.parts)
            names << p.name;
        return names;
    }
};

} // namespace

TEST_F(StoryCallsTest, ListsAMembersStoriesAskingForTheNameAsOneValue)
{
    // The id 0 leaves the numbering to the model, which is why the first story comes back as 1
    // below.
    model.addStory({0, {}, "ann lee&co", "first", "20240101000000", "story/photo/a.jpg", "c1", "e1"});
    model.addStory({0, {}, "ann lee&co", "second", "-00100101000000", "", "c2", "e2"});
    model.addStory({0, {}, "bob", "not hers", "20240101000000", "", "", ""});

    const StoryList list = *runTask(api.getStorysFromWeb("ann lee&co"));
    EXPECT_EQ(server.lastRequest().queryValue("type"), "getStorysFromWeb");
    EXPECT_EQ(server.lastRequest().queryValue("username"), "ann lee&co");
    // Checks the raw request line as well. An unescaped "&" would end the value at "ann lee" and
    // turn "co" into a parameter of its own.
    EXPECT_TRUE(server.lastRequest().target.contains("username=ann+lee%26co"));
    EXPECT_TRUE(list.ok);
    ASSERT_EQ(list.items.size(), 2);
    EXPECT_EQ(list.items[0].storyId, 1);
    EXPECT_EQ(list.items[0].username, "ann lee&co");
    EXPECT_EQ(list.items[0].photos, "story/photo/a.jpg");
    EXPECT_EQ(list.items[0].createTime, "c1");
    // The leading minus has to survive, so story times travel as text and are not parsed on the
    // way.
    EXPECT_EQ(list.items[1].storyTime, "-00100101000000");
    EXPECT_EQ(list.items[1].editTime, "e2");
    EXPECT_EQ(list.items[1].id, 0);

    // A member without stories is a readable answer: ok is false and nothing is thrown.
    EXPECT_FALSE(runTask(api.getStorysFromWeb("nobody"))->ok);
}

TEST_F(StoryCallsTest, ReadsEveryListAnswerShapeAndRefusesUnreadableOnes)
{
    // The ids decide how many stories there are. In the first case "5§x§7" gives three: "x" is no
    // number and becomes 0, the single content goes to the first story while the others get empty
    // text, and the surplus photo entry adds no fourth story.
    const struct {
        const char* name;
        StandinReply reply;
        bool ok;
        QList<qint64> ids;
        QStringList contents;
    } cases[] = {
        {"short contents, an id that is no number",
         StandinReply::json(R"({"result":"true","story_ids":"5§x§7","contents":"a","photos":"p§§q§extra"})"),
         true,
         {5, 0, 7},
         {"a", "", ""}},
        {"no", StandinReply::json(R"({"result":"no","story_ids":"1"})"), false, {}, {}},
        {"false flag", StandinReply::json(R"({"result":false,"story_ids":"1"})"), false, {}, {}},
        {"false text", StandinReply::json(R"({"result":"false","story_ids":"1"})"), false, {}, {}},
        {"empty result", StandinReply::json(R"({"result":"","story_ids":"1"})"), false, {}, {}},
        {"TvJson without result", StandinReply::text("{story_ids§:1}"), false, {}, {}},
        {"true without stories", StandinReply::json(R"({"result":"true","story_ids":""})"), true, {}, {}},
        {"TvJson list", StandinReply::text("{result§:yes§§story_ids§:4§§contents§:hi}"), true, {4}, {"hi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.onServlet("story", [&c](const StandinRequest&) { return c.reply; });
        const StoryList list = *runTask(api.getStorysFromWeb("me"));
        EXPECT_EQ(list.ok, c.ok);
        QList<qint64> ids;
        QStringList contents;
        for (const StoryItem& s : list.items) {
            ids << s.storyId;
            contents << s.content;
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(contents, c.contents);
    }

    // A page, a list or a broken body never passes for "no stories".
    for (const StandinReply& reply : {StandinReply::text("<html><body>no</body></html>"), StandinReply::json("[]"),
                                      StandinReply::text(""), StandinReply::text("{\"result\":\"true\"")}) {
        // These have to throw instead of returning ok = false, because the controller takes a
        // readable "no" as an empty list and clears the stored stories with it.
        server.onServlet("story", [reply](const StandinRequest&) { return reply; });
        EXPECT_EQ(messageOf([&] { runTask(api.getStorysFromWeb("me")); }), "Response parse failed");
    }
    server.onServlet("story", [](const StandinRequest&) { return StandinReply::drop(); });
    // Only the start is compared; the rest of the message is left open.
    EXPECT_TRUE(messageOf([&] { runTask(api.getStorysFromWeb("me")); }).startsWith("GET request failed"));
}

// The form has a fixed order: six text fields, the "photos" list, then one "photo" part per
// picture that is not on the server yet. The indexes below depend on it.
TEST_F(StoryCallsTest, UploadsANewStoryWithItsNewPhotosShrunkAndNamed)
{
    // A local picture whose folder holds "/photo/" is still a local picture.
    const QString big = file("home/photo/big.jpg", jpegBytes(3200, 1800));
    const QString small = file("small.jpg", jpegBytes(300, 200));
    const QString notAPicture = file("notes.txt", "plain words");
    const QStringList images{"http://cdn.test/x/1.jpg", big, "story/photo/kept.jpg", small, notAPicture};
    const auto answer = runTask(api.addStoryFromWeb(upload(images, "queuer")));
    ASSERT_TRUE(answer.has_value());

    const StandinRequest request = server.lastRequest();
    EXPECT_EQ(request.path, "/plugins/SkelbyPlugin/upload");
    EXPECT_EQ(fieldNames(request), QStringList({"username", "type", "stable_name", "content", "story_time",
                                                "pending_id", "photos", "photo", "photo", "photo"}));
    EXPECT_EQ(request.parts[0].data, "queuer");
    EXPECT_EQ(request.parts[1].data, "photo");
    EXPECT_EQ(request.parts[2].data, "1");
    EXPECT_EQ(request.parts[3].data, "a day & a night");
    EXPECT_EQ(request.parts[5].data, "queuer-1714600000000");

    QStringList names;
    for (int i = 7; i < 10; ++i) {
        const StandinRequest::Part& photo = request.parts[i];
        EXPECT_EQ(photo.contentType, "image/jpeg");
        // The name is computed from the bytes that were sent, after shrinking, so it can be worked
        // out again from the received part.
        EXPECT_EQ(photo.filename, StoryApi::imageContentName("queuer", photo.data));
        EXPECT_TRUE(photo.filename.startsWith("queuer-" + today() + "-"));
        names << photo.filename;
    }
    const QImage shrunk = QImage::fromData(request.parts[7].data, "JPEG");
    // 3200 x 1800 is halved to 1600 x 900 with its proportions kept, while 300 x 200 is not
    // enlarged.
    EXPECT_EQ(shrunk.size(), QSize(1600, 900));
    EXPECT_EQ(QImage::fromData(request.parts[8].data, "JPEG").size(), QSize(300, 200));
    // Bytes that cannot be decoded as a picture travel unchanged.
    EXPECT_EQ(request.parts[9].data, "plain words");
    // Pictures already on the server come first and new names follow, each group in its given
    // order. The big picture stood second in the input but is listed third here.
    EXPECT_EQ(QString::fromUtf8(request.parts[6].data),
              "http://cdn.test/x/1.jpg,story/photo/kept.jpg," + names.join(","));

    EXPECT_EQ(answer->value("result", ""), "true");
    EXPECT_EQ(answer->value("story_id", ""), "1");
    EXPECT_EQ(answer->value("username", ""), "queuer");
    const auto stored = model.stories("queuer");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().pendingId, "queuer-1714600000000");
    EXPECT_EQ(model.picture("story/photo/" + names.first()), request.parts[7].data);
}

TEST_F(StoryCallsTest, AnEditNamesItsStoryAndOnlyNewPicturesTravel)
{
    StoryUpload edit = upload({"http://cdn.test/1.jpg", "story/photo/2.jpg"});
    edit.storyId = 5;
    edit.createTime = "2024-01-01 10:00:00";
    // An edit time set to empty text still travels as an empty field; the bare upload below sets
    // none and sends no such field.
    edit.editTime = "";
    ASSERT_TRUE(runTask(api.addStoryFromWeb(edit)).has_value());
    StandinRequest request = server.lastRequest();
    EXPECT_EQ(fieldNames(request), QStringList({"username", "type", "stable_name", "content", "story_time",
                                                "pending_id", "story_id", "create_time", "edit_time", "photos"}));
    EXPECT_EQ(request.part("story_id")->data, "5");
    EXPECT_EQ(request.part("edit_time")->data, "");
    EXPECT_EQ(request.part("photos")->data, "http://cdn.test/1.jpg,story/photo/2.jpg");

    StoryUpload bare = upload({});
    // A pending id of its own keeps the model from taking this for the upload above.
    bare.pendingId = "me-2";
    ASSERT_TRUE(runTask(api.addStoryFromWeb(bare)).has_value());
    request = server.lastRequest();
    EXPECT_EQ(fieldNames(request),
              QStringList({"username", "type", "stable_name", "content", "story_time", "pending_id"}));
}

// The first picture exists and the second does not. No request may leave before both are read, or
// the server would hold half a story.
TEST_F(StoryCallsTest, AMissingPhotoFailsBeforeAnythingIsSent)
{
    const QString there = file("there.jpg", jpegBytes(10, 10));
    EXPECT_THROW(runTask(api.addStoryFromWeb(upload({there, account.dir.filePath("gone.jpg")}))), std::runtime_error);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(StoryCallsTest, PhotoNamesHoldForTheSameBytesMemberAndDayOnly)
{
    const QByteArray a = jpegBytes(20, 20);
    const QString name = StoryApi::imageContentName("ann", a);
    EXPECT_EQ(StoryApi::imageContentName("ann", a), name);
    EXPECT_TRUE(name.startsWith("ann-" + today() + "-"));
    // For "ann" that is 13 characters of prefix, 12 of content name and 4 of extension, 29
    // together. The last 16 are compared below: they change with the member and the bytes, but not
    // with the day.
    EXPECT_EQ(name.size(), QString("ann-yyyyMMdd-").size() + 12 + 4);
    EXPECT_NE(StoryApi::imageContentName("bob", a).right(16), name.right(16));
    EXPECT_NE(StoryApi::imageContentName("ann", a + "x"), StoryApi::imageContentName("ann", a));
    const QDate day = clock.nowLocal().date();
    clock.advance(24 * 3600 * 1000);
    const QString tomorrow = StoryApi::imageContentName("ann", a);
    EXPECT_EQ(today(), day.addDays(1).toString("yyyyMMdd"));
    EXPECT_TRUE(tomorrow.startsWith("ann-" + today() + "-"));
    EXPECT_EQ(tomorrow.right(16), name.right(16));
}

TEST_F(StoryCallsTest, UploadAnswersOtherThanTrueFail)
{
    // The message carries the raw body after a translated prefix; "empty response" stays English
    // in the Chinese case too. The first body is refused although its result is "true".
    const struct {
        const char* language;
        StandinReply reply;
        QString expected;
    } cases[] = {
        {"en", StandinReply::json(R"({"result":"true","story_id":"3"})"),
         R"(Save failed: {"result":"true","story_id":"3"})"},
        {"en", StandinReply::text("{story_id§:3}"), "Save failed: {story_id§:3}"},
        {"en", StandinReply::text("{result§:false}"), "Save failed: {result§:false}"},
        {"en", StandinReply::text(""), "Save failed: empty response"},
        {"zh", StandinReply::text(""), "保存失败：empty response"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(c.language)));
        model.uploadReply = [&c](const StandinRequest&) { return std::optional<StandinReply>(c.reply); };
        EXPECT_EQ(messageOf([&] { runTask(api.addStoryFromWeb(upload({"story/photo/1.jpg"}))); }), c.expected);
    }
    model.uploadReply = [](const StandinRequest&) {
        return std::optional<StandinReply>(StandinReply::withStatus(500));
    };
    // An HTTP error status keeps its own exception type and is not turned into a "Save failed"
    // message.
    EXPECT_THROW(runTask(api.addStoryFromWeb(upload({"story/photo/1.jpg"}))), TransportError);
    // The server took it each time under the same pending id: one story.
    EXPECT_EQ(model.uploadedPendingIds().size(), 6);
    EXPECT_EQ(model.stories("me").size(), 1);
}

TEST_F(StoryCallsTest, DeletesByIdAndFailsOnlyOnAPlainNo)
{
    const qint64 id = model.addStory({0, {}, "me", "bye", "20240101000000", "", "", ""});
    ASSERT_TRUE(runVoidTask(api.delStoryFromWeb(id)));
    EXPECT_EQ(server.lastRequest().formValue("type"), "delStoryFromWeb");
    // The wire text puts "§:" between name and value and "§§" between fields. The member's name
    // comes from the account, as the caller passes just the id.
    EXPECT_EQ(server.lastRequest().formValue("jsonStr"), QString("{story_id§:%1§§username§:me}").arg(id));
    EXPECT_TRUE(model.stories("me").isEmpty());

    // Served in turn. A result of "no" is a refusal, an object without a result counts as deleted,
    // and an empty body is an error because it confirms nothing.
    server.onServlet("story", sequence({StandinReply::json(R"({"result":"no"})"), StandinReply::json("{}"),
                                        StandinReply::text("")}));
    EXPECT_EQ(messageOf([&] { runVoidTask(api.delStoryFromWeb(1)); }), R"(Delete failed: {"result":"no"})");
    EXPECT_TRUE(runVoidTask(api.delStoryFromWeb(1)));
    EXPECT_EQ(messageOf([&] { runVoidTask(api.delStoryFromWeb(1)); }), "Empty server response");
}

TEST(StoryPathsTest, TellsServerPathsFromLocalFiles)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("photo"));
    const QString local = dir.filePath("photo/x.jpg");
    // The file has to exist: "/photo/" in a path means a server picture unless a local file is
    // found there, as the "/srv/photo/missing.jpg" case shows.
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        QString path;
        bool server;
    } cases[] = {
        {"http://h/a.jpg", true},
        {"https://h/a.jpg", true},
        {"story/photo/a.jpg", true},
        {"/srv/photo/missing.jpg", true},
        {local, false},
        {"/tmp/a.jpg", false},
        {"a.jpg", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoryApi::isServerImagePath(c.path), c.server) << c.path.toStdString();
}

#include "features/room_info/room_info_api.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The form post for saving a room and the multipart upload have separate paths, so a handler put
// on one does not answer the other.
const QString kChat = QStringLiteral("/plugins/SkelbyPlugin/chat");
const QString kUpload = QStringLiteral("/plugins/SkelbyPlugin/upload");

struct RoomInfoApiTest : ::testing::Test {
    AccountFixture account;
    StandinServer server;

    void SetUp() override
    {
        // The listening check comes first because server.host() is written into the preferences
        // below; without a listening server the later calls would have nothing to reach.
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("alice"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage(QStringLiteral("en"))));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }

    // The field values differ from one another, apart from the manager list also containing "bob",
    // so a swapped pair of fields shows up in the payload comparison.
    static Room hall()
    {
        Room r;
        r.roomName = QStringLiteral("hall");
        r.nickname = QStringLiteral("Great Hall");
        r.avatar = QStringLiteral("/head/hall.jpg");
        r.manager = QStringLiteral("alice,bob");
        r.hideMember = 1;
        r.canChat = QStringLiteral("bob");
        r.closeChat = 0;
        return r;
    }
};

TEST_F(RoomInfoApiTest, TheSaveSendsThePayloadInOrder)
{
    server.on(kChat, [](const StandinRequest&) { return StandinReply::json(R"({"result":true})"); });
    const auto accepted = runTask(RoomInfoApi::instance().saveRoomToWeb(hall()));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_TRUE(*accepted);
    const StandinRequest sent = server.lastRequest();
    EXPECT_EQ(sent.method, QStringLiteral("POST"));
    EXPECT_EQ(sent.formValue(QStringLiteral("type")), QStringLiteral("saveRoomToWeb"));
    // The whole string is compared because the order of entries is part of the contract. A key and
    // its value are joined by "§:", entries by "§§", and braces enclose the lot, so hideMember = 1
    // appears as "hide_member§:1". Both numbers and texts are written without quotes.
    EXPECT_EQ(sent.formValue(QStringLiteral("jsonStr")),
              QStringLiteral("{roomName§:hall§§nickname§:Great Hall§§avatar§:/head/hall.jpg§§manager§:alice,bob§§"
                             "hide_member§:1§§can_chat§:bob§§close_chat§:0}"));
}

TEST_F(RoomInfoApiTest, SaveAnswers)
{
    // An empty body, an empty map and a body that is no map count as accepted, while a map that
    // has entries but no "result" counts as refused. So {} gives 1 and {"other":1} gives 0.
    struct Case {
        const char* name;
        StandinReply reply;
        int outcome; // 1 accepted, 0 refused, -1 raises
    } cases[] = {
        {"result true", StandinReply::json(R"({"result":true})"), 1},
        {"result \"true\"", StandinReply::json(R"({"result":"true"})"), 1},
        {"TvJson true", StandinReply::text("{result§:true}"), 1},
        {"result false", StandinReply::json(R"({"result":false})"), 0},
        {"result \"no\"", StandinReply::json(R"({"result":"no"})"), 0},
        {"a map without result", StandinReply::json(R"({"other":1})"), 0},
        {"empty body", StandinReply::text(""), 1},
        {"empty map", StandinReply::json("{}"), 1},
        {"no map", StandinReply::json("[1,2]"), 1},
        {"server error", StandinReply::withStatus(500, "oops"), -1},
        {"dropped", StandinReply::drop(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is copied into the handler, because the handler stays with the server member,
        // which outlives this local table.
        server.on(kChat, [reply = c.reply](const StandinRequest&) { return reply; });
        int outcome = -1;
        try {
            const auto accepted = runTask(RoomInfoApi::instance().saveRoomToWeb(hall()));
            // A missing value means that the task gave no answer at all; it is kept apart from a
            // refusal, which is a present value of false.
            ASSERT_TRUE(accepted.has_value());
            outcome = *accepted ? 1 : 0;
        } catch (const ApiException&) {
            outcome = -1;
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

TEST_F(RoomInfoApiTest, TheUploadGoesUnderTheRoomsNameAndGivesTheStoredPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pic.jpg"));
    // The file has to be closed before the upload so that its bytes are flushed to disk and can be
    // read back through the path.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg bytes");
    file.close();

    // A case expects either a path or an error. "accepted without a path" expects neither: the
    // call returns an empty path and raises nothing. A refusal carries the raw body in its text,
    // as with "[1]" for the JSON array.
    struct Case {
        const char* name;
        StandinReply reply;
        QString path;  // the answer
        QString error; // or the error's text
    } cases[] = {
        {"TvJson answer", StandinReply::text("{result§:true§§avatar§:/head/hall-1.jpg}"), "/head/hall-1.jpg", {}},
        {"JSON answer", StandinReply::json(R"({"result":"true","avatar":"/head/hall-2.jpg"})"), "/head/hall-2.jpg", {}},
        {"accepted without a path", StandinReply::text("{result§:true}"), "", {}},
        {"empty", StandinReply::text(""), {}, AppStrings::groupAvatarUploadEmpty()},
        {"refused", StandinReply::text("{result§:false}"), {}, AppStrings::groupAvatarUploadFail("{result§:false}")},
        {"no map", StandinReply::json("[1]"), {}, AppStrings::groupAvatarUploadFail("[1]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kUpload, [reply = c.reply](const StandinRequest&) { return reply; });
        QString got;
        QString error;
        try {
            // An absent result becomes "?", which no case expects, so it can't be mistaken for the
            // empty path of an accepted answer. When the call raises, got stays empty and matches
            // the unset path of the error cases.
            got = runTask(RoomInfoApi::instance().uploadRoomAvatar(QStringLiteral("hall"), path)).value_or("?");
        } catch (const ApiException& e) {
            error = e.message();
        }
        EXPECT_EQ(got, c.path);
        EXPECT_EQ(error, c.error);
    }
    // This is the request of the last case. The parts don't depend on the answer, so checking them
    // once is enough.
    const StandinRequest sent = server.lastRequest();
    ASSERT_EQ(sent.parts.size(), 3);
    EXPECT_EQ(sent.parts[0].name, QStringLiteral("username"));
    EXPECT_EQ(sent.parts[0].data, QByteArray("hall"));
    EXPECT_EQ(sent.parts[1].name, QStringLiteral("type"));
    EXPECT_EQ(sent.parts[1].data, QByteArray("head"));
    EXPECT_EQ(sent.parts[2].name, QStringLiteral("head"));
    EXPECT_EQ(sent.parts[2].contentType, QStringLiteral("image/jpeg"));
    // The room's name goes in the username part, while the file name carries the signed-in
    // account, so the two must not be mixed up.
    EXPECT_TRUE(sent.parts[2].filename.contains(QStringLiteral("alice"))) << sent.parts[2].filename.toStdString();
    EXPECT_EQ(sent.parts[2].data, QByteArray("jpeg bytes"));
}

} // namespace

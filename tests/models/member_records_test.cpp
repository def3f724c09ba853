/*
 * Feeds loosely typed server values to the User and UserPerm records and checks what they hold and
 * what they write back. JSON input goes through fromJson, table rows through fromDb, and both ways
 * have to give equal records. The JSON type is ordered_json, which keeps insertion order, so the
 * order of the written keys can be compared too.
 */
#include "models/user.h"
#include "models/user_perm.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

} // namespace

// One table of readings: every field of both records goes through the same two readers, from a server map and
// from a table row alike.
TEST(MemberRecordsTest, ReadsEveryFormLeniently)
{
    struct Case {
        const char* what;
        json value; // discarded: absent key
        qint64 asInt;
        QString asText;
    };
    // The number and the text are read independently: " 12 " counts as 12 but keeps its blanks as
    // text. A real number is cut, so -2.7 gives -2, while the text "1.5" is not taken as a number
    // and gives 0. Null and an absent key both end as 0 and empty text.
    const std::vector<Case> cases{
        {"integer", 12, 12, "12"},
        {"decimal text", "12", 12, "12"},
        {"text with blanks", " 12 ", 12, " 12 "},
        {"negative text", "-3", -3, "-3"},
        {"real number", 1.0, 1, "1"},
        {"real cut toward zero", -2.7, -2, "-2.7"},
        {"text with a decimal point", "1.5", 0, "1.5"},
        {"empty text", "", 0, ""},
        {"letters", "abc", 0, "abc"},
        {"flag", true, 0, "true"},
        {"null", nullptr, 0, ""},
        {"absent", json(json::value_t::discarded), 0, ""},
    };
    for (const Case& c : cases) {
        json map = json::object();
        // A discarded value only marks the case; leaving the keys out is what makes them absent.
        if (!c.value.is_discarded()) {
            map["score"] = c.value;
            map["avatar"] = c.value;
            map["send_video"] = c.value;
            map["see_user"] = c.value;
        }
        // The same input as a table row, so each case is checked on four records: two users and
        // two permission records.
        const QVariantMap row = User::mapOf(map);
        for (const User& u : {User::fromJson(map), User::fromDb(row)}) {
            EXPECT_EQ(u.score, c.asInt) << c.what;
            EXPECT_EQ(u.avatar, c.asText) << c.what;
        }
        for (const UserPerm& p : {UserPerm::fromJson(map), UserPerm::fromDb(row)}) {
            EXPECT_EQ(p.sendVideo, c.asInt) << c.what;
            EXPECT_EQ(p.seeUser, c.asText) << c.what;
        }
    }
}

TEST(MemberRecordsTest, AUserWritesItsFifteenKeysInOrderWithNumbersAsNumbers)
{
    const json server = json::parse(R"({"username":"alice","score":"12","locked":1.0,"roleid":"10",
        "create_time":20240101,"unknown":"x"})");
    const User u = User::fromJson(server);
    EXPECT_EQ(u.locked, 1);
    EXPECT_EQ(u.createTime, "20240101");

    const json out = u.toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected{"username", "nickname", "mobile", "sex",         "born",
                                            "marital",  "avatar",   "locked", "roleid",      "score",
                                            "level",    "plate",    "email",  "create_time", "edit_time"};
    EXPECT_EQ(keys, expected);
    // The server sent "12" and "10" as text. A JSON string does not equal a number, so these
    // comparisons also prove the type written.
    EXPECT_EQ(out["score"], 12);
    EXPECT_EQ(out["roleid"], 10);
    EXPECT_EQ(out["avatar"], "");

    EXPECT_EQ(User::fromDb(u.toDb()), u) << "a stored row reads back the same record";
    // Only the avatar is replaced; the score has to carry over from the original.
    const User patched = u.copyWith(QStringLiteral("av/new.jpg"), std::nullopt);
    EXPECT_EQ(patched.avatar, "av/new.jpg");
    EXPECT_EQ(patched.score, 12);
}

TEST(MemberRecordsTest, APermissionRecordRoundTripsThroughItsThirtyKeys)
{
    UserPerm perm;
    perm.username = "alice";
    perm.canReadBook = 1;
    perm.closeAll = 2;
    perm.seeRoom = "r1,r2";
    const QVariantMap row = perm.toDb();
    // Four fields were set, yet the row has all 30 columns, so defaults are written as well.
    EXPECT_EQ(row.size(), 30);
    EXPECT_EQ(row.value("can_read_book").toLongLong(), 1);
    EXPECT_EQ(UserPerm::fromDb(row), perm);
    EXPECT_EQ(UserPerm::fromJson(perm.toJson()), perm);
    EXPECT_EQ(perm.toJson().begin().key(), "username");
    EXPECT_EQ(UserPerm::fromDb({}), UserPerm{}) << "the empty record";
}

#include "features/contacts/contact_api.h"

#include "core/network/api_exception.h"
#include "core/utils/lenient.h"
#include "features/xmpp/xmpp_settings.h"

#include "support/account_fixture.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

json answer(const char* text) { return json::parse(text); }

TEST(ContactApiSplit, ReadsTheParallelListForm)
{
    // Null and empty text give no items at all, while separators count pieces: three "§" in
    // "a§§b§" make four items, two of them empty. Spaces stay part of an item.
    EXPECT_EQ(ContactApi::split(json()), QStringList());
    EXPECT_EQ(ContactApi::split(json("")), QStringList());
    EXPECT_EQ(ContactApi::split(json("a§§b§")), (QStringList{"a", "", "b", ""}));
    EXPECT_EQ(ContactApi::split(json(" a ")), QStringList{" a "});
    EXPECT_EQ(ContactApi::split(json(7)), QStringList{"7"});
}

// `friends` is the number of records expected, so 0 stands for an answer that was read but gave no
// rows.
struct ResultCase {
    const char* name;
    const char* answer;
    qsizetype friends;
};

class ContactApiResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ContactApiResult, OnlyTrueOrTheTextTrueGivesRecords)
{
    const ResultCase& c = GetParam();
    EXPECT_EQ(ContactApi::readFriends(answer(c.answer), "me").size(), c.friends);
}

// The last case has a good result and a name list but no `friends`; without the leading list there
// are no rows to attach names to.
INSTANTIATE_TEST_SUITE_P(Results, ContactApiResult,
                         ::testing::Values(ResultCase{"true", R"({"result":true,"friends":"a§b"})", 2},
                                           ResultCase{"textTrue", R"({"result":"true","friends":"a§b"})", 2},
                                           ResultCase{"false", R"({"result":false,"friends":"a§b"})", 0},
                                           ResultCase{"textFalse", R"({"result":"false","friends":"a§b"})", 0},
                                           ResultCase{"no", R"({"result":"no","friends":"a§b"})", 0},
                                           ResultCase{"absent", R"({"friends":"a§b"})", 0},
                                           ResultCase{"noLeadingList", R"({"result":"true","friend_names":"A§B"})", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// `friends` has three items, so there are three rows. `usernames` covers row 0 only, leaving row 1
// with the owner passed in, and the fourth item of `create_times` belongs to no row and is
// dropped.
TEST(ContactApiFriends, ShortListsTakeTheirFallbacksAndLongOnesAreCut)
{
    const QList<Friend> friends =
        ContactApi::readFriends(answer(R"({"result":"true","friends":"ann§bob§cy","friend_ids":"1§2","usernames":"me",
                   "friend_names":"Ann§§C§extra","hide_friends":" 1 §x§+2","see_abos":"-3§1.5",
                   "create_times":"t1§t2§t3§t4"})"),
                                "owner");
    ASSERT_EQ(friends.size(), 3);
    EXPECT_EQ(friends[0].friendId, "1");
    EXPECT_EQ(friends[0].username, "me");
    EXPECT_EQ(friends[1].username, "owner");
    // An empty item is an empty name; a missing one falls back to the user name.
    EXPECT_EQ(friends[1].friendName, "");
    EXPECT_EQ(friends[2].friendName, "C");
    // Numbers inside lists are read leniently: " 1 " gives 1, "x" gives 0 and "+2" gives 2.
    EXPECT_EQ(friends[0].hideFriend, 1);
    EXPECT_EQ(friends[1].hideFriend, 0);
    EXPECT_EQ(friends[2].hideFriend, 2);
    EXPECT_EQ(friends[0].seeAbo, -3);
    // The text "1.5" is no whole number and gives 0; it is not cut to 1.
    EXPECT_EQ(friends[1].seeAbo, 0);
    // The answer has no list for this column, which reads as 0 in each row.
    EXPECT_EQ(friends[2].canChat, 0);
    EXPECT_EQ(friends[2].createTime, "t3");
}

// An empty value splits into no items, so row 0 counts as missing its name and falls back to
// "ann". This differs from an empty item between two separators, which stays an empty name.
TEST(ContactApiFriends, AnEmptyNamesValueGivesTheUserNames)
{
    const QList<Friend> friends =
        ContactApi::readFriends(answer(R"({"result":"true","friends":"ann","friend_names":""})"), "me");
    ASSERT_EQ(friends.size(), 1);
    EXPECT_EQ(friends[0].friendName, "ann");
}

// One id for three links leaves two without. Theirs are built as owner/friend, such as "me/bob",
// because rows sharing one empty id would replace each other when saved.
TEST(ContactApiFriends, LinksWithoutIdsKeepRowsOfTheirOwn)
{
    const QList<Friend> friends =
        ContactApi::readFriends(answer(R"({"result":"true","friends":"ann§bob§cy","friend_ids":"9"})"), "me");
    ASSERT_EQ(friends.size(), 3);
    EXPECT_EQ(friends[0].friendId, "9");
    EXPECT_EQ(friends[1].friendId, "me/bob");
    EXPECT_EQ(friends[2].friendId, "me/cy");
}

TEST(ContactApiFriends, TenThousandItems)
{
    QStringList names;
    for (int i = 0; i < 10'000; ++i)
        names << QStringLiteral("m%1").arg(i);
    json big = {{"result", "true"}, {"friends", names.join(QStringLiteral("§")).toStdString()}};
    const QList<Friend> friends = ContactApi::readFriends(big, "me");
    ASSERT_EQ(friends.size(), 10'000);
    // The last item is checked because a list cut short or shifted would show there first.
    EXPECT_EQ(friends.last().friendUser, "m9999");
    EXPECT_EQ(friends.last().friendId, "me/m9999");
}

TEST(ContactApiRooms, ChatTypeFromTheAddressGroupServiceFirst)
{
    XmppSettings settings;
    settings.groupRoomService = QStringLiteral("grp");
    settings.centreRoomService = QStringLiteral("ctr");
    XmppSettings::setShared(settings);
    const QList<Room> rooms = ContactApi::readRooms(
        answer(R"({"result":"true","roomNames":"a§b§c§d","roomJids":"a@grp.x§b@ctr.x§c@other.x§ctr@grp.x",
                   "naturalNames":"A","hideMembers":"1§z","canChats":"","roomAvatars":"/r/a.jpg"})"),
        "me");
    // The settings are shared by the whole process, so they are put back before the first
    // assertion that could end the test early.
    XmppSettings::setShared(XmppSettings());
    ASSERT_EQ(rooms.size(), 4);
    EXPECT_EQ(rooms[0].chatType, 1);
    EXPECT_EQ(rooms[1].chatType, 2);
    EXPECT_EQ(rooms[2].chatType, 0);
    EXPECT_EQ(rooms[3].chatType, 1);
    EXPECT_EQ(rooms[0].nickname, "A");
    // `naturalNames` has a single item, so the second room shows its room name.
    EXPECT_EQ(rooms[1].nickname, "b");
    EXPECT_EQ(rooms[0].hideMember, 1);
    EXPECT_EQ(rooms[1].hideMember, 0);
    EXPECT_EQ(rooms[0].avatar, "/r/a.jpg");
    EXPECT_EQ(rooms[1].avatar, "");
    EXPECT_EQ(rooms[2].whos, "me");
    EXPECT_EQ(rooms[2].createTime, "");
}

// Blank text, an error page, a cut-off object and valid JSON of another kind all have to throw, so
// that a caller can tell a failed answer from one that lists nothing.
TEST(ContactApiAnswer, WhatIsNoMapFails)
{
    for (const char* text : {"", "   ", "<html><body>502</body></html>", "[1,2]", "\"true\"", "{\"result\":", "42"})
        EXPECT_THROW(ContactApi::readAnswer(QString::fromUtf8(text)), ApiException) << text;
    // Besides JSON, a map written with "§:" between key and value and "§§" between entries is
    // accepted. The single "§" inside the value survives, so `friends` still splits into two.
    EXPECT_EQ(textAt(ContactApi::readAnswer(QStringLiteral(" {result§:true§§friends§:a§b} ")), "friends"), "a§b");
    // An empty map is a valid answer and must not throw.
    EXPECT_TRUE(ContactApi::readAnswer(QStringLiteral("{}")).empty());
}

TEST(ContactApiQuery, SendsTypeAndTheMemberAndReadsTheAnswer)
{
    AccountFixture account;
    StandinServer server;
    // The space and the ampersand reach the server intact only if the name is encoded in the
    // query; a bare "&" would start another parameter.
    account.setAccount(QStringLiteral("a b&c"));
    ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    server.onServlet(QStringLiteral("user"),
                     [](const StandinRequest&) { return StandinReply::json(R"({"result":"true","friends":"x"})"); });
    const auto friends = runTask(ContactApi::instance().getFriendsFromServer());
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->size(), 1);
    // The reply has no `usernames`, so the owner is the signed-in account.
    EXPECT_EQ(friends->first().username, "a b&c");
    const StandinRequest request = server.lastRequest();
    EXPECT_EQ(request.path, "/plugins/SkelbyPlugin/user");
    // Comparing the whole list of pairs fixes the order of the parameters and rules out extra
    // ones.
    EXPECT_EQ(request.query, (QList<QPair<QString, QString>>{{"type", "getFriends"}, {"username", "a b&c"}}));
}

} // namespace

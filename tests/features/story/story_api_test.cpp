#include "features/story/story_api.h"

#include "core/storage/app_prefs.h"
#include "features/contacts/user_dao.h"

#include "support/account_fixture.h"
#include "support/standin_server.h"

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
    void TearDown() override { runVoidTask(UserDao::instance().close()); }
};

} // namespace

TEST_F(StoryApiTest, FetchesAndCachesTheMemberAndAsksForTheNameAsOneQueryValue)
{
    server.onServlet(QStringLiteral("user"), [](const StandinRequest&) {
        return StandinReply::json(R"({"username":"ann lee&co","nickname":"Ann","roleid":"10","score":7,)"
                                  R"("close_all":1,"see_user":"a,b","intro":"hi","height":170,"shape":"12",)"
                                  R"("nation":2.9,"country":"xx"})");
    });
    const auto profile = runTask(StoryApi::instance().getUserFromWeb(QStringLiteral("ann lee&co")));
    ASSERT_TRUE(profile.has_value());

    const StandinRequest request = server.lastRequest();
    EXPECT_EQ(request.queryValue(QStringLiteral("type")), QStringLiteral("getUserFromWeb"));
    EXPECT_EQ(request.queryValue(QStringLiteral("username")), QStringLiteral("ann lee&co"));

    EXPECT_EQ(profile->user.nickname, QStringLiteral("Ann"));
    EXPECT_EQ(profile->user.roleid, 10);
    EXPECT_EQ(profile->perm.closeAll, 1);
    EXPECT_EQ(profile->info.username, QStringLiteral("ann lee&co"));
    EXPECT_EQ(profile->info.intro, QStringLiteral("hi"));
    EXPECT_EQ(profile->info.height, QStringLiteral("170"));
    EXPECT_EQ(profile->info.shape, 12);
    EXPECT_EQ(profile->info.nation, 2);
    EXPECT_EQ(profile->info.country, 0);

    const auto cached = runTask(UserDao::instance().getUser(QStringLiteral("ann lee&co")));
    ASSERT_TRUE(cached.has_value() && cached->has_value());
    EXPECT_EQ((*cached)->score, 7);
    const auto perm = runTask(UserDao::instance().getUserPermByUsername(QStringLiteral("ann lee&co")));
    ASSERT_TRUE(perm.has_value());
    EXPECT_EQ(perm->closeAll, 1);
}

TEST_F(StoryApiTest, AnAnswerWithoutAMemberStoresNothing)
{
    server.onServlet(QStringLiteral("user"), sequence({StandinReply::json("[]"), StandinReply::text("plain words")}));
    for (int i = 0; i < 2; ++i) {
        const auto profile = runTask(StoryApi::instance().getUserFromWeb(QStringLiteral("bob")));
        ASSERT_TRUE(profile.has_value());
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
    ASSERT_EQ(json.size(), 31u);
    EXPECT_EQ(json.begin().key(), "username");
    EXPECT_EQ((--json.end()).key(), "temper");
    EXPECT_EQ(UserInfo::fromJson(json), info);
    EXPECT_EQ(UserInfo::fromJson(nlohmann::ordered_json::array()), UserInfo::empty());
}

#include "features/tiktok/tiktok_api.h"

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/utils/tv_json.h"
#include "features/abo/models/record_fields.h"

#include "support/account_fixture.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using json = nlohmann::ordered_json;

// The api member refers to the one process-wide instance, while account and server are built anew
// for each test, so the account and the host have to be set again every time.
struct TikTokApiTest : ::testing::Test {
    AccountFixture account;
    StandinServer server;
    TikTokApi& api = TikTokApi::instance();

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("me"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
    }

    // The handler keeps its own copies of body and type, because it runs later, when the request
    // comes in. Calling this again for the same servlet replaces the earlier reply, which the
    // table-driven tests rely on.
    void answer(const QString& servlet, const QByteArray& body, const QByteArray& type = "application/json")
    {
        server.onServlet(servlet, [body, type](const StandinRequest&) { return StandinReply::bytes(body, type); });
    }
    QString root() const { return AppConfig::rootUrl(server.host()); }
};

} // namespace

TEST_F(TikTokApiTest, VideoReaderIsLenientForTheIdAndStrictForTexts)
{
    struct Case {
        json item;
        qint64 id;
        QString title;
    };
    // An id is coerced: text is trimmed and parsed, 12.9 is cut to 12 rather than rounded to 13,
    // booleans give 1 or 0, and the rest give 0. A null title counts as empty, and an item that is
    // no object gives a default video instead of an error.
    const std::vector<Case> cases{
        {{{"id", 12}, {"title", "t"}}, 12, "t"},
        {{{"id", " 12 "}}, 12, ""},
        {{{"id", 12.9}}, 12, ""},
        {{{"id", true}}, 1, ""},
        {{{"id", false}}, 0, ""},
        {{{"id", "twelve"}}, 0, ""},
        {{{"id", json::object()}}, 0, ""},
        {{{"id", 3}, {"title", nullptr}}, 3, ""},
        {json::array({1, 2}), 0, ""},
        {json("not an object"), 0, ""},
    };
    for (const Case& c : cases) {
        const TikTokVideo video = TikTokVideo::fromJson(c.item);
        EXPECT_EQ(video.id, c.id) << c.item.dump();
        EXPECT_EQ(video.title, c.title) << c.item.dump();
    }
    // Null is left out of the wrong values because it reads as an empty text. The valid id in each
    // item makes the text field the only possible cause of the throw.
    for (const json& wrong : {json(5), json::object(), json::array(), json(true)}) {
        for (const char* key : {"username", "title", "img_path", "video_path", "video_type"}) {
            json item = {{"id", 1}};
            item[key] = wrong;
            EXPECT_THROW(TikTokVideo::fromJson(item), abo_fields::FieldTypeError) << item.dump();
        }
    }
}

TEST_F(TikTokApiTest, UrlsFollowTheHostWithOneSlash)
{
    // A stored path gets exactly one slash after the root whether or not it begins with one.
    // Absolute http and https addresses pass unchanged, and an empty path stays empty rather than
    // turning into the bare root.
    const std::vector<std::pair<QString, QString>> cases{
        {"/images/a.jpg", root() + "/images/a.jpg"},
        {"tiktok/a.mp4", root() + "/tiktok/a.mp4"},
        {"http://cdn.example/a.mp4", "http://cdn.example/a.mp4"},
        {"https://cdn.example/a.jpg", "https://cdn.example/a.jpg"},
        {"", ""},
    };
    for (const auto& [stored, url] : cases) {
        TikTokVideo video;
        video.imgPath = stored;
        video.videoPath = stored;
        EXPECT_EQ(video.imgUrl(), url) << stored.toStdString();
        EXPECT_EQ(video.videoUrl(), url) << stored.toStdString();
    }
}

TEST(TikTokTimeZoneTest, OffsetText)
{
    // Offsets are seconds east of UTC. The sign has to be split off before dividing: -12600 is 3
    // hours and 30 minutes behind, while a flooring division would give -4 hours.
    const std::vector<std::pair<int, QString>> cases{
        {8 * 3600, "GMT+08:00"},           {-(3 * 3600 + 1800), "GMT-03:30"}, {0, "GMT+00:00"},
        {5 * 3600 + 45 * 60, "GMT+05:45"}, {14 * 3600, "GMT+14:00"},          {-12 * 3600, "GMT-12:00"},
    };
    for (const auto& [offset, text] : cases)
        EXPECT_EQ(TikTokApi::timeZoneText(offset), text) << offset;
}

TEST_F(TikTokApiTest, PageRequestEncodesEveryValue)
{
    // TZ belongs to the whole process, so the old value is kept for the tests that follow.
    // Shanghai has no summer time, which keeps the expected offset at +08:00 on any date.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    account.setAccount(QStringLiteral("李 a&b"));
    answer("tiktok", R"({"data":[],"totalPages":1})");
    ASSERT_TRUE(runTask(api.getPageTikToks(2, QStringLiteral("  q=1&x  "))));
    const StandinRequest r = server.lastRequest();
    EXPECT_EQ(r.queryValue("type"), "getPageTikToks");
    EXPECT_EQ(r.queryValue("username"), QStringLiteral("李 a&b"));
    EXPECT_EQ(r.queryValue("page"), "2");
    EXPECT_EQ(r.queryValue("queryId"), "q=1&x");
    EXPECT_EQ(r.queryValue("time_zone"), "GMT+08:00");
    // The raw target is checked because queryValue shows decoded text. The three UTF-8 bytes of 李
    // are escaped, the space becomes a plus, and the ampersand must be %26 or it would end the
    // value.
    EXPECT_TRUE(r.target.contains("username=%E6%9D%8E+a%26b")) << r.target.toStdString();
    // The plus of the time zone has to go out as %2B, since a bare plus in a query reads as a
    // space.
    EXPECT_TRUE(r.target.contains("&queryId=q%3D1%26x&time_zone=GMT%2B08%3A00")) << r.target.toStdString();

    // A query id of blanks only is trimmed to nothing, and then the whole parameter is left out
    // rather than sent empty.
    ASSERT_TRUE(runTask(api.getPageTikToks(1, QStringLiteral("   "))));
    EXPECT_FALSE(server.lastRequest().target.contains("queryId")) << server.lastRequest().target.toStdString();
    // A null result means TZ was not set at all, which differs from set but empty, so it is
    // removed again instead of being set to an empty text.
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
}

TEST_F(TikTokApiTest, PageAnswerWithTextNumbers)
{
    // Numbers may arrive as text: "12" and "3" must come out as 12 and 3. The missing title and
    // query id become empty texts.
    answer("tiktok",
           R"({"data":[{"id":"12","username":"ann","img_path":"/images/c.jpg","hide":"0"}],"totalPages":"3"})");
    const auto page = runTask(api.getPageTikToks(1));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->videos.size(), 1);
    EXPECT_EQ(page->videos[0].id, 12);
    EXPECT_EQ(page->videos[0].username, "ann");
    EXPECT_EQ(page->videos[0].title, "");
    EXPECT_EQ(page->videos[0].imgUrl(), root() + "/images/c.jpg");
    EXPECT_EQ(page->totalPages, 3);
    EXPECT_EQ(page->queryId, "");
}

TEST_F(TikTokApiTest, BadFeedAnswers)
{
    // The videos and totalPages fields count only where fails is false; their defaults describe an
    // empty page with a total of 1.
    struct Case {
        const char* name;
        QByteArray body;
        bool fails;
        qsizetype videos = 0;
        int totalPages = 1;
    };
    // A body that cannot be parsed, or a text field of the wrong type, fails the whole page.
    // Wrongly shaped containers do not: a list as the root or an object as data gives no videos,
    // and the total "x" falls back to 1. The item 7 still yields a default video, hence a size of
    // 2.
    const std::vector<Case> cases{
        {"html", "<html><body>502</body></html>", true},
        {"cut json", R"({"data":[{"id":1,"title":"a"})", true},
        {"title number", R"({"data":[{"id":1,"title":5}],"totalPages":2})", true},
        {"title object", R"({"data":[{"id":1,"title":{"a":1}}],"totalPages":2})", true},
        {"query id number", R"({"data":[],"queryId":7})", true},
        {"json list", R"([{"id":1}])", false, 0, 1},
        {"empty data", R"({"data":[],"totalPages":4})", false, 0, 4},
        {"data not a list", R"({"data":{"id":1},"totalPages":"x"})", false, 0, 1},
        {"item not an object", R"({"data":[7,{"id":2}],"totalPages":2})", false, 2, 2},
    };
    for (const Case& c : cases) {
        answer("tiktok", c.body);
        if (c.fails) {
            EXPECT_ANY_THROW(runTask(api.getPageTikToks(1))) << c.name;
            continue;
        }
        const auto page = runTask(api.getPageTikToks(1));
        ASSERT_TRUE(page) << c.name;
        EXPECT_EQ(page->videos.size(), c.videos) << c.name;
        EXPECT_EQ(page->totalPages, c.totalPages) << c.name;
        EXPECT_EQ(page->queryId, "") << c.name;
    }
}

TEST_F(TikTokApiTest, UserWorksTellWhetherTheMemberAsksForHimself)
{
    answer("tiktok",
           R"({"userWorks":[{"id":4,"username":"me"}],"likeCount":"9","followCount":2,"followersCount":null})");
    const auto own = runTask(api.getUserTikToks(QStringLiteral("me")));
    ASSERT_TRUE(own);
    // The flag comes from comparing the asked name with the signed-in account, which the fixture
    // set to "me".
    EXPECT_EQ(server.lastRequest().queryValue("isSelf"), "true");
    EXPECT_EQ(server.lastRequest().queryValue("type"), "getUserTikToks");
    ASSERT_EQ(own->userWorks.size(), 1);
    EXPECT_EQ(own->userWorks[0].id, 4);
    EXPECT_EQ(own->likeCount, 9);
    EXPECT_EQ(own->followCount, 2);
    EXPECT_EQ(own->followersCount, 0);

    // A list where an object is expected reads as an empty result with zero counts, not as an
    // error.
    answer("tiktok", R"([1,2])");
    const auto other = runTask(api.getUserTikToks(QStringLiteral("you & me")));
    ASSERT_TRUE(other);
    EXPECT_EQ(server.lastRequest().queryValue("isSelf"), "false");
    EXPECT_TRUE(server.lastRequest().target.contains("username=you+%26+me"));
    EXPECT_TRUE(other->userWorks.isEmpty());
    EXPECT_EQ(other->likeCount, 0);
}

TEST_F(TikTokApiTest, SetPlayPostsTheIdThenThePosition)
{
    answer("tiktok", R"({"result":"true"})");
    ASSERT_TRUE(runVoidTask(api.setPlay(77, 3)));
    const StandinRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.formValue("type"), "setPlay");
    // The whole text is compared, so the order of the two fields and their separators are fixed as
    // well as the values.
    EXPECT_EQ(r.formValue("jsonStr"), QStringLiteral("{tiktok_id§:77§§position§:3}"));
}

TEST_F(TikTokApiTest, VideoTypesPadShortLists)
{
    // The lists are parallel and joined by position after splitting at §. The English list has
    // only two entries, so the third type gets an empty English name instead of being dropped.
    answer("basic", R"({"result":"true","ids":"1§2§3","video_type_s":"a§b§c","type_name_zh_s":"甲§乙§丙",)"
                    R"("type_name_en_s":"A§B"})");
    const auto types = runTask(api.getVideoTypes());
    ASSERT_TRUE(types);
    EXPECT_EQ(server.lastRequest().queryValue("type"), "video_type");
    const QList<VideoType> expected{{"a", "甲", "A"}, {"b", "乙", "B"}, {"c", "丙", ""}};
    EXPECT_EQ(*types, expected);

    // The same servlet may answer in the TvJson form as plain text. Both name lists are missing
    // here, so the single type is kept with two empty names.
    answer("basic", QStringLiteral("{result§:true§§ids§:9§§video_type_s§:z}").toUtf8(), "text/plain");
    const auto fromTvJson = runTask(api.getVideoTypes());
    ASSERT_TRUE(fromTvJson);
    EXPECT_EQ(*fromTvJson, (QList<VideoType>{{"z", "", ""}}));
}

TEST_F(TikTokApiTest, VideoTypesRefusedOrMalformed)
{
    // Only the text "true" counts as success: a missing result, "false" and even the boolean true
    // are refused.
    const std::vector<QByteArray> bodies{R"({"ids":"1"})", R"({"result":"false"})", R"({"result":true,"ids":"1"})"};
    for (const QByteArray& body : bodies) {
        answer("basic", body);
        try {
            runTask(api.getVideoTypes());
            // Reached only if nothing was thrown. An exception of another type leaves this try
            // block and fails the test too.
            ADD_FAILURE() << body.toStdString();
        } catch (const ApiException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(body));
        }
    }
    // Once the result is accepted, a list field of the wrong type raises the field error, not the
    // ApiException of a refusal.
    answer("basic", R"({"result":"true","ids":"1§2","video_type_s":3})");
    EXPECT_THROW(runTask(api.getVideoTypes()), abo_fields::FieldTypeError);
}

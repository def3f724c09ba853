#include "core/dict/dict_service.h"
#include "core/storage/app_prefs.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// The "basic" servlet of the stand-in; dictionaries by the requested type. The service is one per process, so
// every test uses dictionary names of its own.
class DictServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("MARLOWFEN_CHINA_HOST", server.host().toUtf8());
        AppPrefs::setStoreFolder(m_dir.path());
        ASSERT_TRUE(runVoidTask(AppPrefs::init()));
        // The handler looks into answers when a request arrives, so a test can fill or change the
        // map after SetUp. A type without an entry gets "{}", which lets preload run without a
        // reply for every name.
        server.onServlet("basic", [this](const StandinRequest& request) {
            const auto it = answers.find(request.queryValue("type"));
            return it == answers.end() ? StandinReply::text("{}") : it->second;
        });
    }
    void TearDown() override { qunsetenv("MARLOWFEN_CHINA_HOST"); }

    // Counts only requests that also carry last_time 0, so a load sent with another value would
    // show up as a missing one.
    int requestsFor(const QString& type) const
    {
        int n = 0;
        for (const StandinRequest& r : server.requestsTo("/plugins/SkelbyPlugin/basic"))
            n += r.queryValue("type") == type && r.queryValue("last_time") == "0";
        return n;
    }

    QTemporaryDir m_dir;
    FakePlugins plugins;
    StandinServer server;
    std::map<QString, StandinReply> answers;
    DictService& dict = DictService::instance();
};

} // namespace

TEST_F(DictServiceTest, LabelsComeInTheMembersLanguageWithChineseAsFallback)
{
    // Fields are parted by §§, a name from its values by §: and the values by a single §. Ids and
    // labels pair up by position: 1 and 2 have Chinese labels, 3 has none, and only 1 has an
    // English one.
    answers["t_sex"] = StandinReply::text("{ids§:1§2§3§§t_sex_zh_s§:男§女§§t_sex_en_s§:Male}");
    ASSERT_TRUE(runVoidTask(dict.ensure("t_sex", "ids")));
    EXPECT_EQ(dict.label("t_sex", "1"), QString::fromUtf8("男"));
    EXPECT_EQ(dict.label("t_sex", "3"), QString());

    // No second ensure follows: the labels of both languages came with the first load, and label
    // picks one at each call.
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    EXPECT_EQ(dict.label("t_sex", "1"), QString("Male"));
    EXPECT_EQ(dict.label("t_sex", "2"), QString::fromUtf8("女"));
    EXPECT_EQ(dict.label("t_other", "1"), QString());
}

TEST_F(DictServiceTest, ItemsAreTrimmedEmptyLabelsDropTheirIdAndZeroOrNullIsNoChoice)
{
    // Id " 1 " is trimmed and found as "1". The second label is only a blank, so id 2 has no text.
    // Id 0 does have the label "none", yet asking for "0" gives nothing.
    answers["t_car"] = StandinReply::text("{sids§: 1 §2§0§§cn_car§:a§ §none}");
    ASSERT_TRUE(runVoidTask(dict.ensure("t_car", "sids", "cn_car")));
    EXPECT_EQ(dict.label("t_car", "1"), QString("a"));
    EXPECT_EQ(dict.label("t_car", "2"), QString());
    EXPECT_EQ(dict.label("t_car", "0"), QString());
    EXPECT_EQ(dict.label("t_car", "null"), QString());
    EXPECT_EQ(dict.label("t_car", ""), QString());
}

TEST_F(DictServiceTest, AJsonAnswerLeavesTheDictionaryEmptyButAFailedLoadIsTriedAgain)
{
    // This counts as loaded with no entries, so isLoaded is true although no id has a label.
    answers["t_json"] = StandinReply::json(R"({"ids":"1","t_json_zh_s":"x"})");
    ASSERT_TRUE(runVoidTask(dict.ensure("t_json", "ids")));
    EXPECT_TRUE(dict.isLoaded("t_json"));
    EXPECT_EQ(dict.label("t_json", "1"), QString());

    answers["t_down"] = StandinReply::withStatus(502);
    ASSERT_TRUE(runVoidTask(dict.ensure("t_down", "ids")));
    EXPECT_FALSE(dict.isLoaded("t_down"));
    // The byte 0xff can't occur in UTF-8, so this reply counts as a failed load even though the
    // server answered it normally. ensure itself still completes, as it does after the 502.
    answers["t_bytes"] = StandinReply::bytes("{ids\xff§:1}", "text/plain");
    ASSERT_TRUE(runVoidTask(dict.ensure("t_bytes", "ids")));
    EXPECT_FALSE(dict.isLoaded("t_bytes"));

    answers["t_down"] = StandinReply::text("{ids§:4§§t_down_zh_s§:四}");
    ASSERT_TRUE(runVoidTask(dict.ensure("t_down", "ids")));
    EXPECT_EQ(dict.label("t_down", "4"), QString::fromUtf8("四"));
    EXPECT_EQ(requestsFor("t_down"), 2);
}

TEST_F(DictServiceTest, PreloadFetchesEachOfTheNineteenOnceAndAJoinedLoadIsShared)
{
    // The field names aren't uniform: the Chinese labels of have_children come under children_zh_s
    // but the English ones under have_children_en_s, and profession lists its ids under sids.
    answers["have_children"] = StandinReply::text("{ids§:1§§children_zh_s§:有§§have_children_en_s§:Yes}");
    answers["profession"] = StandinReply::text("{sids§:7§§profession_zh_s§:医生}");
    ASSERT_TRUE(runVoidTask(dict.preload()));
    ASSERT_TRUE(runVoidTask(dict.preload()));
    EXPECT_EQ(server.requestsTo("/plugins/SkelbyPlugin/basic").size(), 19);
    for (const char* name : {"sex", "shape", "character", "sport", "nation", "country", "education", "profession",
                             "monthly", "constellation", "house", "car", "smoke", "drink", "how_marital",
                             "have_children", "want_children", "marital", "level"})
        EXPECT_EQ(requestsFor(name), 1) << name;
    EXPECT_EQ(dict.label("have_children", "1"), QString::fromUtf8("有"));
    EXPECT_EQ(dict.label("profession", "7"), QString::fromUtf8("医生"));

    // The closure needs a name: the coroutine reaches this through it, so it has to live until the
    // task is done.
    auto twoAtOnce = [this]() -> QCoro::Task<> {
        QCoro::Task<> first = dict.ensure("t_shared", "ids");
        // Asked for before the first task is awaited, so this call meets a load still under way
        // and must join it instead of sending its own request.
        QCoro::Task<> second = dict.ensure("t_shared", "ids");
        co_await std::move(first);
        co_await std::move(second);
    };
    ASSERT_TRUE(runVoidTask(twoAtOnce()));
    EXPECT_EQ(requestsFor("t_shared"), 1);
}

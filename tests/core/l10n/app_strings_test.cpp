/*
 * Compares a sample of the app's texts with their exact wording in English and Chinese. The table
 * in spots pairs a call with both expected results, and two tests walk through it, one under the
 * setting "en" and one under six other settings. LanguageScope supplies the language setting, and
 * the texts are fetched only after it has been set. The remaining tests check that a change shows
 * with the next call, and that the house rules are complete and handed out as separate lists.
 */
#include "core/l10n/app_strings.h"

#include "language_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One row of the table. The member name only serves to identify the row when a comparison fails,
// since the loops would otherwise not say which text was wrong.
struct Spot {
    const char* member;
    // Holds the call, not its result, so the same row can be read again after the language has
    // changed.
    std::function<QString()> text;
    QString en;
    QString zh;
};

// A few members of every area, with the oddities that are easy to lose: blanks that callers join on,
// full-width punctuation, line feeds, inner quotes and the argument order of the Chinese templates.
const std::vector<Spot>& spots()
{
    // Built once and used under every setting, which works because the rows hold functions. Texts
    // that take arguments are wrapped in a lambda with fixed values. The argument order differs by
    // language: updateBy("ann", "10:00") reads "Update by ann 10:00" in English, but in Chinese
    // the name and time come first, then two blanks and the verb. An empty argument leaves the
    // rest standing, so deleteFail gives "Delete failed: " with its last blank. Some rows, such as
    // "english" and "msgAbo", read the same in both languages.
    static const std::vector<Spot> table = {
        // Several features
        {"cancel", AppStrings::cancel, "Cancel", QStringLiteral("取消")},
        {"sure", AppStrings::sure, "OK", QStringLiteral("确定")},
        {"delete_", AppStrings::delete_, "Delete", QStringLiteral("删除")},
        {"chatWidgetWater", AppStrings::chatWidgetWater, "Water of Love", "zar"},
        {"teamTodo", AppStrings::teamTodo, "Team Todo", QStringLiteral("团队Todo")},
        {"infoSport", AppStrings::infoSport, "Sport", QStringLiteral("运动")},
        // Core services
        {"parseFailed", AppStrings::parseFailed, "Response parse failed", QStringLiteral("响应解析失败")},
        {"getFail", [] { return AppStrings::getFail("timeout"); }, "GET request failed: timeout",
         QStringLiteral("GET 请求失败：timeout")},
        {"jsonPostFail", [] { return AppStrings::jsonPostFail("500"); }, "JSON POST failed: 500",
         QStringLiteral("JSON POST 失败：500")},
        // App shell and login
        {"agreeAnd", AppStrings::agreeAnd, " and the ", QStringLiteral("和")},
        {"english", AppStrings::english, "English", "English"},
        {"serverSwitchRemind", AppStrings::serverSwitchRemind,
         "Account not found on the current server.\nSwitch to the other server and log in again?",
         QStringLiteral("当前服务器不存在该账号。\n是否切换到另一个服务器登录？")},
        {"loginFailWith", [] { return AppStrings::loginFailWith("-3"); }, "Login failed (-3)",
         QStringLiteral("登录失败（-3）")},
        // Messaging engine
        {"msgAbo", AppStrings::msgAbo, "ABO", "ABO"},
        {"msgPlan", AppStrings::msgPlan, "Diary", QStringLiteral("计划")},
        {"uploadNetworkFail", [] { return AppStrings::uploadNetworkFail("x"); },
         "Upload failed, will retry when network recovers: x", QStringLiteral("上传失败，网络恢复后将自动重试：x")},
        // Chat screens
        {"inputHint", AppStrings::inputHint, QStringLiteral("Type a message…"), QStringLiteral("输入消息…")},
        {"lectureEffectiveTo", AppStrings::lectureEffectiveTo, QStringLiteral("Effective："),
         QStringLiteral("有效至：")},
        {"voiceTime", [] { return AppStrings::voiceTime("0:07"); }, "Voice 0:07", QStringLiteral("语音 0:07")},
        // Contacts and rooms
        {"noProfilePermission", AppStrings::noProfilePermission, "Profile viewing disabled by user",
         QStringLiteral("对方已设置禁止查看资料")},
        {"unblockConfirmTitle", AppStrings::unblockConfirmTitle, "Unblock User", QStringLiteral("解除拉黑")},
        {"scoreLabel", [] { return AppStrings::scoreLabel("120"); }, "Score 120", QStringLiteral("积分 120")},
        // Story notes
        {"editStoryTitle", AppStrings::editStoryTitle, "Edit Story", QStringLiteral("编辑塔芬故事")},
        {"storyOf", [] { return AppStrings::storyOf("Ann"); }, "Ann's Story", QStringLiteral("Ann 的故事")},
        {"deleteFail", [] { return AppStrings::deleteFail(QString()); },
         "Delete failed: ", QStringLiteral("删除失败：")},
        // ABO plates
        {"aboFinishConfirmMsg", AppStrings::aboFinishConfirmMsg,
         "Congratulations, you have \"Crossed Out\" the selected item", QStringLiteral("恭喜您Cross Out了所选的项目")},
        {"aboAllDone", AppStrings::aboAllDone, "Selected items are already Crossed Out",
         QStringLiteral("所选项目已 Cross Out")},
        {"addPlate", [] { return AppStrings::addPlate("Goal"); }, "Add Goal", QStringLiteral("新增Goal")},
        // Team todo
        {"teamName", AppStrings::teamName, "TeamTodo name:", QStringLiteral("TeamTodo名称：")},
        {"updateBy", [] { return AppStrings::updateBy("ann", "10:00"); }, "Update by ann 10:00",
         QStringLiteral("ann 10:00  更新")},
        {"deleteBy", [] { return AppStrings::deleteBy("ann", "10:00"); }, "Delete by ann 10:00",
         QStringLiteral("ann 10:00  删除")},
        {"doneBy", [] { return AppStrings::doneBy("ann", "10:00"); }, "Done by ann 10:00",
         QStringLiteral("ann 10:00  完成")},
        {"openWith", [] { return AppStrings::openWith("ann"); }, "Open by ann", QStringLiteral("ann  打开")},
        // Short video and lectures
        {"public_", AppStrings::public_, "Public", QStringLiteral("公开")},
        {"tiktokFans", AppStrings::tiktokFans, "Followers", QStringLiteral("粉丝")},
        {"publishFailWith", [] { return AppStrings::publishFailWith("e"); }, "Publish failed: e",
         QStringLiteral("发布失败：e")},
        // Ebook reader
        {"ebookTocTitle", AppStrings::ebookTocTitle, "Contents", QStringLiteral("目录")},
        {"ebookServerErrorCode", [] { return AppStrings::ebookServerErrorCode(503); }, "Server error: 503",
         QStringLiteral("服务器响应错误: 503")},
        {"ebookSearchNotFound", [] { return AppStrings::ebookSearchNotFound("tea"); }, "Not found: \"tea\"",
         QStringLiteral("未找到「tea」")},
        {"ebookBookmarksCount", [] { return AppStrings::ebookBookmarksCount(12); }, "Bookmarks (12)",
         QStringLiteral("书签（12）")},
        // Profile
        {"rules", AppStrings::rules, "House Rules", QStringLiteral("家 规")},
        {"logout", AppStrings::logout, "Log Out", QStringLiteral("退出")},
        {"switchCountryConfirm", [] { return AppStrings::switchCountryConfirm("China", "Overseas"); },
         "Switching country will log you out and reload the app. Continue?\n\nChina → Overseas",
         QStringLiteral("切换国家后将退出登录并重新加载应用，确定要切换吗？\n\nChina → Overseas")},
        {"clearCacheMsgSize", [] { return AppStrings::clearCacheMsgSize("3.2 MB"); },
         "Images and videos will reload after clearing cache\nCurrent usage: 3.2 MB",
         QStringLiteral("清除缓存后所有图片与视频将重新加载\n当前占用：3.2 MB")},
    };
    return table;
}

} // namespace

TEST(AppStringsTest, EnglishOnlyForExactlyEn)
{
    // Set before the loop, because each text is looked up in the setting that holds at the moment
    // of the call.
    LanguageScope scope(QStringLiteral("en"));
    for (const Spot& spot : spots())
        EXPECT_EQ(spot.text(), spot.en) << spot.member;
}

TEST(AppStringsTest, ChineseForEveryOtherSetting)
{
    LanguageScope scope;
    // Chinese is the default, not just the answer to "zh". "EN" and "en " show that the setting is
    // compared as it stands, with neither case nor blanks evened out, and the list has both a null
    // and an empty string.
    for (const QString& setting : {QString(), QStringLiteral("system"), QStringLiteral("zh"), QStringLiteral("EN"),
                                   QStringLiteral("en "), QString(QLatin1String(""))}) {
        scope.set(setting);
        // The setting goes into the message in quotes, so that a trailing blank or an empty value
        // can be seen.
        for (const Spot& spot : spots())
            EXPECT_EQ(spot.text(), spot.zh) << spot.member << " with setting '" << qPrintable(setting) << "'";
    }
}

TEST(AppStringsTest, AChangeTakesEffectWithTheNextCall)
{
    LanguageScope scope(QStringLiteral("zh"));
    EXPECT_EQ(AppStrings::cancel(), QStringLiteral("取消"));
    // The same scope is changed between two calls of the same text, so a result kept from the
    // first call would show up here.
    scope.set(QStringLiteral("en"));
    EXPECT_EQ(AppStrings::cancel(), QStringLiteral("Cancel"));
}

TEST(AppStringsTest, HouseRulesAreFifteenInEitherLanguageAndEachCallGivesAFreshList)
{
    LanguageScope scope(QStringLiteral("en"));
    // Not const, because the list is emptied further down.
    QStringList english = AppStrings::houseRules();
    // Stops the test when the count is wrong, as the checks below index up to 14 and would
    // otherwise run past the end.
    ASSERT_EQ(english.size(), 15);
    EXPECT_EQ(english[1], QStringLiteral("Watch Tavenor weekly lecture in App."));
    EXPECT_EQ(english[14], QStringLiteral("Everybody must learn, must know and must use tavenor tradition."));
    EXPECT_TRUE(english[0].startsWith(QStringLiteral("Watch news in ")));
    // Emptying this list must not touch the next one: if callers shared a single list, the
    // following call would return 0 entries instead of 15.
    english.clear();
    EXPECT_EQ(AppStrings::houseRules().size(), 15);

    // From here the same checks run on the Chinese list, which must have the same number of rules.
    scope.set(QStringLiteral("zh"));
    const QStringList chinese = AppStrings::houseRules();
    ASSERT_EQ(chinese.size(), 15);
    EXPECT_EQ(chinese[3], QStringLiteral("守时。"));
    // The first rule is checked only at its start and end, in both languages loosely, so a change
    // in its middle doesn't fail the test.
    EXPECT_TRUE(chinese[0].startsWith(QStringLiteral("看")));
    EXPECT_TRUE(chinese[0].endsWith(QStringLiteral("）。")));
}

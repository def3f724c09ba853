// Profile.
#include "core/l10n/app_strings.h"

// Supplies the wording for the profile, password, cache, logout and country switching screens,
// plus two whole lists of lines. The language is picked by en() on each call and no result is
// stored, so texts already on screen must be fetched again after a language change. Functions with
// a parameter join it to a fixed text by plain concatenation. They neither translate nor format
// it, so the caller has to pass it ready to show and in the matching language.
QString AppStrings::basicInfo() { return en() ? QStringLiteral("Basic Info") : QStringLiteral("基本资料"); }

QString AppStrings::born() { return en() ? QStringLiteral("Birth Date") : QStringLiteral("出生日期"); }

QString AppStrings::bornAddress() { return en() ? QStringLiteral("Born Address") : QStringLiteral("出生地址"); }

QString AppStrings::cacheCleared() { return en() ? QStringLiteral("Cache cleared") : QStringLiteral("缓存已清除"); }

// The wording speaks of some files, so it suits a clearing that left files behind. cacheCleared()
// is the text for one that succeeded.
QString AppStrings::cacheClearFailed()
{
    return en() ? QStringLiteral("Some cached files could not be deleted") : QStringLiteral("部分缓存文件无法删除");
}

QString AppStrings::carSituation() { return en() ? QStringLiteral("Car") : QStringLiteral("买车情况"); }

// Fixed text for when no reason is known; changeFailWith() is the variant that shows one.
QString AppStrings::changeFail() { return en() ? QStringLiteral("Failed!") : QStringLiteral("修改失败！"); }

QString AppStrings::changeFailWith(const QString& error)
{
    // An empty error still leaves the colon at the end, as in "Change failed: ", so changeFail()
    // reads better when there is nothing to add.
    if (en())
        return QStringLiteral("Change failed: ") + error;
    return QStringLiteral("修改失败：") + error;
}

QString AppStrings::changePassword() { return en() ? QStringLiteral("Change Password") : QStringLiteral("修改密码"); }

QString AppStrings::clearCache() { return en() ? QStringLiteral("Clear Cache") : QStringLiteral("清除缓存"); }

QString AppStrings::clearCacheMsgSize(const QString& size)
{
    // The size must arrive with its unit, because none is added here: "12 MB" gives "Current
    // usage: 12 MB". The line break puts the usage on a second line, so the control showing it
    // needs room for two.
    if (en())
        return QStringLiteral("Images and videos will reload after clearing cache\nCurrent usage: ") + size;
    return QStringLiteral("清除缓存后所有图片与视频将重新加载\n当前占用：") + size;
}

QString AppStrings::confirmClearCache()
{
    return en() ? QStringLiteral("Clear Cache?") : QStringLiteral("确认清除缓存");
}

QString AppStrings::confirmLogout() { return en() ? QStringLiteral("Confirm Log Out") : QStringLiteral("确认退出"); }

// Full question for the body of a prompt, while confirmLogout() is the short wording that suits a
// title or button.
QString AppStrings::confirmLogoutQ()
{
    return en() ? QStringLiteral("Log out?") : QStringLiteral("确定要退出登录吗？");
}

QString AppStrings::confirmSwitchCountry()
{
    return en() ? QStringLiteral("Switch Country?") : QStringLiteral("确认切换国家");
}

// This label and countryOverseas() change with the language, so they are for display and can't
// serve as a stored key for the chosen country.
QString AppStrings::countryChina() { return en() ? QStringLiteral("China") : QStringLiteral("中国"); }

QString AppStrings::countryOverseas() { return en() ? QStringLiteral("Overseas") : QStringLiteral("海外"); }

// Worded as a finished switch that also ended the session, so it should appear only once both are
// true.
QString AppStrings::countrySwitched()
{
    return en() ? QStringLiteral("Country switched, please log in again") : QStringLiteral("国家已切换，请重新登录");
}

QString AppStrings::detailInfo() { return en() ? QStringLiteral("Detail Info") : QStringLiteral("详细资料"); }

QString AppStrings::drinkOrNot() { return en() ? QStringLiteral("Drink or not") : QStringLiteral("是否饮酒"); }

QString AppStrings::ebook() { return en() ? QStringLiteral("E-Books") : QStringLiteral("塔芬书"); }

QString AppStrings::editUserProfile() { return en() ? QStringLiteral("Edit Profile") : QStringLiteral("编辑用户资料"); }

QString AppStrings::enterNewPwd()
{
    return en() ? QStringLiteral("Enter new password") : QStringLiteral("请输入新密码");
}

QString AppStrings::enterOldPwd()
{
    return en() ? QStringLiteral("Enter old password") : QStringLiteral("请输入旧密码");
}

QString AppStrings::haveChild() { return en() ? QStringLiteral("Have children or not") : QStringLiteral("是否有孩子"); }

QStringList AppStrings::houseRules()
{
    // A whole list is chosen at once, never single entries, and each language has 15 rules. The
    // entries carry no numbers, so a numbered display has to count them by position, and moving an
    // entry changes its number. Adjacent literals inside one QStringLiteral are joined by the
    // compiler into a single entry; the trailing space in each piece keeps the words apart, and a
    // comma put between the pieces would break the call.
    if (en()) {
        return {
            QStringLiteral("Watch news in news.tavenor.org."),
            QStringLiteral("Watch Tavenor weekly lecture in App."),
            QStringLiteral("Obey the rules of Tavenor society."),
            QStringLiteral("Be on time."),
            QStringLiteral("Tavenor centre is for personal development use only. No other special "
                           "relationship is allowed to establish, such as new business relationship, "
                           "borrowing money, dating and so on. If any people find out such ativity is going "
                           "on, please kindly contact Tavenor office and we will take care of it."),
            QStringLiteral("Respect others, also respect other people's properties."),
            QStringLiteral("No gossip."),
            QStringLiteral("Open up, share your experiences and keep all other's secret."),
            QStringLiteral("Show up in all tavenor meeting and stick to your Tavenor small group that you "
                           "are assigned to."),
            QStringLiteral("Please hands up before speaking."),
            QStringLiteral("Each person pays their own expenses when going out."),
            QStringLiteral("Be humble."),
            QStringLiteral("Financial problems, infection deseases and spreading unhealthy ideas are not "
                           "allowed in tavenor society."),
            QStringLiteral("Line up."),
            QStringLiteral("Everybody must learn, must know and must use tavenor tradition."),
        };
    }
    // Kept as its own text, not a line by line translation: the last entry is about health here
    // and about tradition in the English list. A rule added to one list therefore needs its
    // counterpart written by hand in the other. The long entries are split in mid-sentence without
    // a space, since Chinese needs none where the pieces join.
    return {
        QStringLiteral("看塔芬新闻网（news.tavenor.org）。"),
        QStringLiteral("每周看APP里的塔芬讲座。"),
        QStringLiteral("同意，跟从和尊重塔芬的游戏规则。"),
        QStringLiteral("守时。"),
        QStringLiteral("这里是自我提升的地方，不允许其它的特殊关系，如做生意或借钱或谈情说爱等等。如果有人违"
                       "背了，你可以反映给中心，中心会处理。"),
        QStringLiteral("彼此尊重，以及尊重各自的财产。"),
        QStringLiteral("不说坏话。"),
        QStringLiteral("敞开你的心扉，分享你的经验，相互支持。你必须保护他人在这里的隐私，如果说出去，我们有"
                       "权要求你离开，并且视情况要求赔偿。"),
        QStringLiteral("不要缺课和离开小组，沉下心好好在小组学习。"),
        QStringLiteral("要说话请举手。"),
        QStringLiteral("在外所有的费用都实行AA制。"),
        QStringLiteral("要谦虚。"),
        QStringLiteral("没有经济问题，没有传染病，不能传播不好的事情，禁止传销。"),
        QStringLiteral("做什么事情都要排队。"),
        QStringLiteral("对自己的健康负责，确保在塔芬期间有充足的睡眠和营养，并依照医生的指示服用处方药物。"),
    };
}

QString AppStrings::housingSituation() { return en() ? QStringLiteral("Housing") : QStringLiteral("住房情况"); }

QString AppStrings::infoCharacter() { return en() ? QStringLiteral("Character") : QStringLiteral("性格"); }

QString AppStrings::infoShape() { return en() ? QStringLiteral("Shape") : QStringLiteral("体型"); }

QString AppStrings::jobChoiceOfFunction()
{
    return en() ? QStringLiteral("Select Function") : QStringLiteral("选择职能");
}

QString AppStrings::loggedOut() { return en() ? QStringLiteral("Logged out") : QStringLiteral("已退出登录"); }

QString AppStrings::logout() { return en() ? QStringLiteral("Log Out") : QStringLiteral("退出"); }

// First half of a sentence that maxSelectSuffix() ends, with the caller putting the limit between
// them. For 3 the result is "You can only select a maximum of 3 options!" or "最多只能选3项！". The
// English halves bring their own spaces, so the caller must add none.
QString AppStrings::maxSelectCount()
{
    return en() ? QStringLiteral("You can only select a maximum of ") : QStringLiteral("最多只能选");
}

// The leading space in the English text separates it from the number; trimming it would give
// "3options!".
QString AppStrings::maxSelectSuffix() { return en() ? QStringLiteral(" options!") : QStringLiteral("项！"); }

QString AppStrings::newPassword() { return en() ? QStringLiteral("New Password") : QStringLiteral("新密码"); }

// The Chinese text equals that of contentNotEmpty(), but the English differs, so replacing one by
// the other changes what English users read.
QString AppStrings::notEmpty()
{
    return en() ? QStringLiteral("Content cannot be empty") : QStringLiteral("内容不能为空");
}

QString AppStrings::nowAddress() { return en() ? QStringLiteral("Current Address") : QStringLiteral("现居地址"); }

QString AppStrings::profession() { return en() ? QStringLiteral("Profession") : QStringLiteral("职业"); }

QString AppStrings::pwdChanged()
{
    return en() ? QStringLiteral("Password changed, keep it in mind!")
                : QStringLiteral("密码修改成功，请记住您的新密码！");
}

// The space between the two Chinese characters is part of the returned text, so a comparison with
// the word written without it fails.
QString AppStrings::rules() { return en() ? QStringLiteral("House Rules") : QStringLiteral("家 规"); }

// Day, month and year have separate messages, so the caller can name the part that is wrong. The
// check itself is left to the caller.
QString AppStrings::selectValidDay()
{
    return en() ? QStringLiteral("Select a valid day") : QStringLiteral("请选择有效的日");
}

QString AppStrings::selectValidMonth()
{
    return en() ? QStringLiteral("Select a valid month") : QStringLiteral("请选择有效的月");
}

QString AppStrings::selectValidYear()
{
    return en() ? QStringLiteral("Select a valid year") : QStringLiteral("请选择有效的年");
}

QString AppStrings::settings() { return en() ? QStringLiteral("Settings") : QStringLiteral("设置"); }

QString AppStrings::sex() { return en() ? QStringLiteral("Sex") : QStringLiteral("性别"); }

QString AppStrings::smokeOrNot() { return en() ? QStringLiteral("Smoke or not") : QStringLiteral("是否吸烟"); }

QString AppStrings::switchCountry() { return en() ? QStringLiteral("Switch Country") : QStringLiteral("切换国家"); }

QString AppStrings::switchCountryConfirm(const QString& from, const QString& to)
{
    // Both names are inserted as given, the current country first: with countryChina() and
    // countryOverseas() the last line reads "China → Overseas". The two line breaks leave an empty
    // line between the question and the names. Swapping the arguments would still compile, since
    // both are strings, but would show the switch backwards.
    if (en())
        return QStringLiteral("Switching country will log you out and reload the app. Continue?\n\n") + from +
               QStringLiteral(" → ") + to;
    return QStringLiteral("切换国家后将退出登录并重新加载应用，确定要切换吗？\n\n") + from + QStringLiteral(" → ") + to;
}

QString AppStrings::tavenorLevel() { return en() ? QStringLiteral("Tavenor Level") : QStringLiteral("塔芬等级"); }

QString AppStrings::userEditNickname()
{
    return en() ? QStringLiteral("Edit Nickname") : QStringLiteral("修改用户名称");
}

QString AppStrings::verifyOldPwd()
{
    return en() ? QStringLiteral("Verify old password") : QStringLiteral("验证旧密码");
}

QString AppStrings::versionLabel(const QString& version)
{
    // The version is appended as it comes, so "2.1" gives "Version: 2.1" and an empty string
    // leaves just the label.
    if (en())
        return QStringLiteral("Version: ") + version;
    return QStringLiteral("版本号：") + version;
}

QString AppStrings::wantChild() { return en() ? QStringLiteral("Want Children") : QStringLiteral("是否想要孩子"); }

QString AppStrings::whenMarry() { return en() ? QStringLiteral("When to marry") : QStringLiteral("何时结婚"); }

// Same message as wrongPassword() with an exclamation mark added; a change of wording should be
// made in both.
QString AppStrings::wrongPasswordBang()
{
    return en() ? QStringLiteral("Wrong password!") : QStringLiteral("密码错误！");
}

QString AppStrings::pageNotReady()
{
    return en() ? QStringLiteral("This page is on its way.") : QStringLiteral("此页面即将推出。");
}

QStringList AppStrings::versionNotices()
{
    if (en())
        return {QStringLiteral("© Tavenor Community. All rights reserved."),
                QStringLiteral("For members of the community only.")};
    return {QStringLiteral("© 塔芬社区 版权所有"), QStringLiteral("仅供社区会员使用")};
}

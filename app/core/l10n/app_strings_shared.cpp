// Texts shown by several features.
#include "core/l10n/app_strings.h"

// Supplies the wording that several features have in common: menu and tab labels, profile fields,
// index names, report reasons and short status messages. Each call reads en() anew and returns one
// of two fixed texts; only saving errors add text from the caller. Nothing here signals a change
// of language. For QML, AppStringsQml passes on LanguageController's langChanged as
// languageChanged, and other callers have to fetch their texts again themselves. Several functions
// return identical words for different places, so editing one leaves its twins as they were.
QString AppStrings::aboMenuAbo12() { return en() ? QStringLiteral("Daily Action") : QStringLiteral("ABO12"); }

// The goal, result, strategy and wisdom entries of this menu return the same pairs as plateGoal(),
// plateResults(), plateStrategy() and plateWisdom(). Rewording one side alone makes the two sets
// differ.
QString AppStrings::aboMenuGoal() { return en() ? QStringLiteral("Goal") : QStringLiteral("目标"); }

QString AppStrings::aboMenuResult() { return en() ? QStringLiteral("Results") : QStringLiteral("结果"); }

QString AppStrings::aboMenuStory() { return en() ? QStringLiteral("Story") : QStringLiteral("故事"); }

QString AppStrings::aboMenuStrategy() { return en() ? QStringLiteral("Strategy") : QStringLiteral("策略"); }

QString AppStrings::aboMenuTodo() { return en() ? QStringLiteral("Dairy") : QStringLiteral("日记"); }

// Shares its English word with msgWu(), but the Chinese is 悟记 here and 悟 there, so the two can't
// be merged.
QString AppStrings::aboMenuWisdom() { return en() ? QStringLiteral("Wisdom") : QStringLiteral("悟记"); }

QString AppStrings::add() { return en() ? QStringLiteral("Add") : QStringLiteral("新增"); }

QString AppStrings::birthday() { return en() ? QStringLiteral("Birthday") : QStringLiteral("生日"); }

QString AppStrings::birthplace() { return en() ? QStringLiteral("Birthplace") : QStringLiteral("出生地"); }

QString AppStrings::blockedTip()
{
    // States that the messages are already gone from view. This function only returns the text, so
    // the caller must have removed them for it to be true.
    return en() ? QStringLiteral("Blocked. Their messages are now removed from your view.")
                : QStringLiteral("已拉黑，其消息已从你的界面移除");
}

QString AppStrings::blockListTitle() { return en() ? QStringLiteral("Blocked Users") : QStringLiteral("黑名单管理"); }

QString AppStrings::cancel() { return en() ? QStringLiteral("Cancel") : QStringLiteral("取消"); }

QString AppStrings::chatWidgetEarth() { return en() ? QStringLiteral("Care Earth") : QStringLiteral("爱护地球"); }

QString AppStrings::chatWidgetFamily() { return en() ? QStringLiteral("Family") : QStringLiteral("家庭"); }

QString AppStrings::chatWidgetLearn() { return en() ? QStringLiteral("Learn") : QStringLiteral("学习"); }

// Same pair of texts as lecture(), under a separate name for the chat widget.
QString AppStrings::chatWidgetLecture() { return en() ? QStringLiteral("Lecture") : QStringLiteral("讲座"); }

QString AppStrings::chatWidgetMeditation() { return en() ? QStringLiteral("Meditation") : QStringLiteral("冥想"); }

QString AppStrings::chatWidgetPictures() { return en() ? QStringLiteral("Picture") : QStringLiteral("图片"); }

QString AppStrings::chatWidgetQuiet() { return en() ? QStringLiteral("Quiet") : QStringLiteral("静修"); }

QString AppStrings::chatWidgetSpace() { return en() ? QStringLiteral("Develop Space") : QStringLiteral("发展太空"); }

// sport() and infoSport() return this same pair, so a new wording has to be entered three times to
// stay uniform.
QString AppStrings::chatWidgetSport() { return en() ? QStringLiteral("Sport") : QStringLiteral("运动"); }

QString AppStrings::chatWidgetWater() { return en() ? QStringLiteral("Water of Love") : QStringLiteral("zar"); }

QString AppStrings::city() { return en() ? QStringLiteral("City") : QStringLiteral("城市"); }

QString AppStrings::close() { return en() ? QStringLiteral("Close") : QStringLiteral("关闭"); }

// sure() returns the same pair, so a button reads alike whichever of the two it uses.
QString AppStrings::confirm() { return en() ? QStringLiteral("OK") : QStringLiteral("确定"); }

QString AppStrings::constellation() { return en() ? QStringLiteral("Constellation") : QStringLiteral("星座"); }

QString AppStrings::contacts() { return en() ? QStringLiteral("Contacts") : QStringLiteral("通讯录"); }

QString AppStrings::contentNotEmpty()
{
    // The Chinese text matches notEmpty(), while the English is the shorter "Content required".
    return en() ? QStringLiteral("Content required") : QStringLiteral("内容不能为空");
}

QString AppStrings::copied() { return en() ? QStringLiteral("Copied") : QStringLiteral("已复制"); }

QString AppStrings::country() { return en() ? QStringLiteral("Country") : QStringLiteral("国家"); }

QString AppStrings::currentResidence() { return en() ? QStringLiteral("Current Residence") : QStringLiteral("现居地"); }

// The trailing underscore is needed because delete is a reserved word in C++ and can't name a
// function.
QString AppStrings::delete_() { return en() ? QStringLiteral("Delete") : QStringLiteral("删除"); }

// Equal to search() in both languages at present.
QString AppStrings::ebookMenuSearch() { return en() ? QStringLiteral("Search") : QStringLiteral("搜索"); }

QString AppStrings::education() { return en() ? QStringLiteral("Education") : QStringLiteral("教育"); }

QString AppStrings::efficiencyIndex() { return en() ? QStringLiteral("Efficiency Index") : QStringLiteral("效率指数"); }

// The brackets belong to the text, plain ones in English and full-width ones in Chinese, so the
// caller should not add its own.
QString AppStrings::emptyContentParen() { return en() ? QStringLiteral("(Empty)") : QStringLiteral("（空内容）"); }

QString AppStrings::emptyResponse()
{
    // Meant for a reply that arrived without content. networkUnavailable() covers the case where
    // there is no connection.
    return en() ? QStringLiteral("Empty server response") : QStringLiteral("服务器返回为空");
}

QString AppStrings::familyIndex() { return en() ? QStringLiteral("Family Index") : QStringLiteral("亲情指数"); }

QString AppStrings::financeIndex() { return en() ? QStringLiteral("Finance Index") : QStringLiteral("理财指数"); }

QString AppStrings::friendshipIndex() { return en() ? QStringLiteral("Friendship Index") : QStringLiteral("友情指数"); }

// The Chinese text is the same as for sex(); only the English label differs.
QString AppStrings::gender() { return en() ? QStringLiteral("Gender") : QStringLiteral("性别"); }

QString AppStrings::happyCurve()
{
    return en() ? QStringLiteral("Happiness Index Curve") : QStringLiteral("开心指数曲线");
}

QString AppStrings::happyIndex() { return en() ? QStringLiteral("Happiness Index") : QStringLiteral("开心指数"); }

QString AppStrings::happyLoadFail()
{
    // Reports that loading went wrong. noHappyData() is the text for having nothing to show, and
    // mixing them up would tell users with no records that an error occurred.
    return en() ? QStringLiteral("Failed to load happiness index") : QStringLiteral("开心指数加载失败");
}

QString AppStrings::happyTest() { return en() ? QStringLiteral("Happiness Test") : QStringLiteral("开心测试"); }

QString AppStrings::height() { return en() ? QStringLiteral("Height") : QStringLiteral("身高"); }

QString AppStrings::hobbyIndex() { return en() ? QStringLiteral("Hobby Index") : QStringLiteral("爱好指数"); }

QString AppStrings::imageRecord() { return en() ? QStringLiteral("Image Records") : QStringLiteral("图像记录"); }

QString AppStrings::infoSport() { return en() ? QStringLiteral("Sport") : QStringLiteral("运动"); }

QString AppStrings::lecture() { return en() ? QStringLiteral("Lecture") : QStringLiteral("讲座"); }

QString AppStrings::loadFailed() { return en() ? QStringLiteral("Load failed") : QStringLiteral("加载失败"); }

// tabMine() returns the same pair. reportReasonOther() shares the English word but writes the
// Chinese one as 其他 instead of 其它.
QString AppStrings::mainFragMine() { return en() ? QStringLiteral("Other") : QStringLiteral("其它"); }

QString AppStrings::marital() { return en() ? QStringLiteral("Marital Status") : QStringLiteral("婚姻"); }

QString AppStrings::meaningIndex() { return en() ? QStringLiteral("Meaning Index") : QStringLiteral("意义指数"); }

QString AppStrings::myGoal() { return en() ? QStringLiteral("My Goal") : QStringLiteral("我的目标"); }

QString AppStrings::nation() { return en() ? QStringLiteral("Nation") : QStringLiteral("民族"); }

QString AppStrings::networkUnavailable()
{
    // Announces an automatic retry without starting one, so it fits only where the caller does try
    // again.
    return en() ? QStringLiteral("Network unavailable, will retry automatically")
                : QStringLiteral("网络不可用，等待网络恢复自动重试");
}

QString AppStrings::nickname() { return en() ? QStringLiteral("Nickname") : QStringLiteral("昵称"); }

QString AppStrings::noHappyData()
{
    return en() ? QStringLiteral("No happiness data") : QStringLiteral("暂无开心指数数据");
}

QString AppStrings::noMatch() { return en() ? QStringLiteral("Not found") : QStringLiteral("没有找到"); }

// The Chinese equals that of profession(), though the English labels differ.
QString AppStrings::occupation() { return en() ? QStringLiteral("Occupation") : QStringLiteral("职业"); }

QString AppStrings::personalIndex() { return en() ? QStringLiteral("Personal Index") : QStringLiteral("个人指数"); }

QString AppStrings::personality() { return en() ? QStringLiteral("Personality") : QStringLiteral("性格"); }

QString AppStrings::plateGoal() { return en() ? QStringLiteral("Goal") : QStringLiteral("目标"); }

QString AppStrings::plateNav() { return en() ? QStringLiteral("Section Navigation") : QStringLiteral("板块导航"); }

QString AppStrings::plateResults() { return en() ? QStringLiteral("Results") : QStringLiteral("结果"); }

QString AppStrings::plateStrategy() { return en() ? QStringLiteral("Strategy") : QStringLiteral("策略"); }

QString AppStrings::plateWisdom() { return en() ? QStringLiteral("Wisdom") : QStringLiteral("悟记"); }

QString AppStrings::report() { return en() ? QStringLiteral("Report") : QStringLiteral("举报"); }

// The reasons for a report are display texts that change with the language. A caller needs its own
// fixed code for the chosen reason, because comparing or storing the label would break after a
// language switch.
QString AppStrings::reportReasonHarass()
{
    return en() ? QStringLiteral("Harassment or abuse") : QStringLiteral("骚扰或辱骂");
}

QString AppStrings::reportReasonIllegal()
{
    return en() ? QStringLiteral("Illegal content") : QStringLiteral("违法内容");
}

QString AppStrings::reportReasonOther() { return en() ? QStringLiteral("Other") : QStringLiteral("其他"); }

QString AppStrings::reportReasonPorn()
{
    return en() ? QStringLiteral("Sexually explicit content") : QStringLiteral("色情内容");
}

QString AppStrings::reportReasonSpam()
{
    return en() ? QStringLiteral("Spam or scam") : QStringLiteral("垃圾广告或诈骗");
}

QString AppStrings::reportSubmitted()
{
    // Worded as a completed submission, so it should wait until the report has really been
    // accepted.
    return en() ? QStringLiteral("Report submitted. Thank you for your feedback.")
                : QStringLiteral("举报已提交，感谢你的反馈");
}

QString AppStrings::reportTitle()
{
    return en() ? QStringLiteral("Report Inappropriate Content") : QStringLiteral("举报不当内容");
}

QString AppStrings::restrictedPermissions()
{
    return en() ? QStringLiteral("Permission restricted") : QStringLiteral("权限受限");
}

QString AppStrings::retry() { return en() ? QStringLiteral("Retry") : QStringLiteral("重试"); }

QString AppStrings::save() { return en() ? QStringLiteral("Save") : QStringLiteral("保存"); }

QString AppStrings::saveFail(const QString& error)
{
    // The error is appended untouched: "disk full" gives "Save failed: disk full". An empty error
    // leaves the prefix with its colon.
    if (en())
        return QStringLiteral("Save failed: ") + error;
    return QStringLiteral("保存失败：") + error;
}

QString AppStrings::saveSuccess() { return en() ? QStringLiteral("Saved") : QStringLiteral("保存成功"); }

QString AppStrings::search() { return en() ? QStringLiteral("Search") : QStringLiteral("搜索"); }

QString AppStrings::searchContentTitle()
{
    return en() ? QStringLiteral("Enter search content") : QStringLiteral("输入搜索内容");
}

QString AppStrings::selectAll() { return en() ? QStringLiteral("Select All") : QStringLiteral("全选"); }

QString AppStrings::shareConfirm() { return en() ? QStringLiteral("Share") : QStringLiteral("分享"); }

QString AppStrings::shareSuccess() { return en() ? QStringLiteral("Share successful") : QStringLiteral("分享成功"); }

QString AppStrings::societyIndex() { return en() ? QStringLiteral("Society Index") : QStringLiteral("社会指数"); }

QString AppStrings::sport() { return en() ? QStringLiteral("Sport") : QStringLiteral("运动"); }

QString AppStrings::supportEarth()
{
    // The Chinese is a full phrase of 21 characters and the English has two words, so a layout
    // sized for the English text may cut off or wrap the Chinese.
    return en() ? QStringLiteral("Support Earth") : QStringLiteral("我准备做什么来爱护地球、发展太空、明白宇宙");
}

QString AppStrings::sure() { return en() ? QStringLiteral("OK") : QStringLiteral("确定"); }

// Unlike msgAbo(), which returns "ABO" in both languages, this tab has a different label in
// Chinese.
QString AppStrings::tabAbo() { return en() ? QStringLiteral("ABO") : QStringLiteral("个人管理"); }

QString AppStrings::tabCenter() { return en() ? QStringLiteral("Vezuzi Dedoz") : QStringLiteral("zar"); }

// A shorter word than contacts() in English and a different one in Chinese, so the tab and the
// contacts title don't have to match.
QString AppStrings::tabContacts() { return en() ? QStringLiteral("Comm") : QStringLiteral("通信"); }

QString AppStrings::tabMine() { return en() ? QStringLiteral("Other") : QStringLiteral("其它"); }

QString AppStrings::tabStory() { return en() ? QStringLiteral("My Story") : QStringLiteral("塔芬故事"); }

// Tells the user to tap, so it suits an area that reacts to a tap, while retry() is the bare label
// for a button. In Chinese both use the word 重试.
QString AppStrings::tapToReload() { return en() ? QStringLiteral("Tap to reload") : QStringLiteral("点击重试"); }

QString AppStrings::teamTodo() { return en() ? QStringLiteral("Team Todo") : QStringLiteral("团队Todo"); }

QString AppStrings::unblockedTip() { return en() ? QStringLiteral("Unblocked.") : QStringLiteral("已解除拉黑"); }

QString AppStrings::userRestricted()
{
    // The Chinese names two possible causes, a restricted user or speaking turned off by the
    // system, while the English mentions just the first.
    return en() ? QStringLiteral("User is restricted") : QStringLiteral("该用户已被限制发言或系统关闭了发言功能");
}

QString AppStrings::video() { return en() ? QStringLiteral("Video") : QStringLiteral("视频"); }

QString AppStrings::videoManage() { return en() ? QStringLiteral("My Videos") : QStringLiteral("视频管理"); }

QString AppStrings::weight() { return en() ? QStringLiteral("Weight") : QStringLiteral("体重"); }

QString AppStrings::whoAmI() { return en() ? QStringLiteral("Who am I") : QStringLiteral("我是谁"); }

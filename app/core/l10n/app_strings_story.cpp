// Story notes.
#include "core/l10n/app_strings.h"

// en() is asked on every call and nothing is kept here, so a text fetched earlier stays in the
// language it was built in until the caller fetches it again.
QString AppStrings::avatarUpdated() { return en() ? QStringLiteral("Avatar updated") : QStringLiteral("头像已更新"); }

QString AppStrings::avatarUploadEmpty()
{
    // Says that the answer was empty, so it takes no detail, unlike avatarUploadFail().
    return en() ? QStringLiteral("Avatar upload returned empty") : QStringLiteral("头像上传返回为空");
}

// The detail is appended unchanged in both languages: "timeout" gives "Avatar upload failed:
// timeout". An empty detail leaves the text ending at its colon.
QString AppStrings::avatarUploadFail(const QString& detail)
{
    if (en())
        return QStringLiteral("Avatar upload failed: ") + detail;
    // The full-width colon brings its own spacing, so no blank follows it as in the English text.
    return QStringLiteral("头像上传失败：") + detail;
}

QString AppStrings::bodyShape() { return en() ? QStringLiteral("Body Shape") : QStringLiteral("体形"); }

// The Chinese text speaks of buying a car, the English one only of the car; house() differs in the
// same way.
QString AppStrings::car() { return en() ? QStringLiteral("Car") : QStringLiteral("购车"); }

QString AppStrings::children() { return en() ? QStringLiteral("Children") : QStringLiteral("子女"); }

QString AppStrings::confirmDeleteStory()
{
    return en() ? QStringLiteral("Delete this story?") : QStringLiteral("确定删除这条故事吗？");
}

// Built like avatarUploadFail(): the error follows the colon as it comes and is not translated, so
// a Chinese sentence can end in an English error.
QString AppStrings::deleteFail(const QString& error)
{
    if (en())
        return QStringLiteral("Delete failed: ") + error;
    return QStringLiteral("删除失败：") + error;
}

QString AppStrings::drink() { return en() ? QStringLiteral("Drinking") : QStringLiteral("喝酒"); }

QString AppStrings::edit() { return en() ? QStringLiteral("Edit") : QStringLiteral("编辑"); }

// The Chinese title has an extra word before "story" that the English one leaves out;
// insertStoryTitle(), myStory(), newStory() and shareStoryTitle() do the same.
QString AppStrings::editStoryTitle() { return en() ? QStringLiteral("Edit Story") : QStringLiteral("编辑塔芬故事"); }

QString AppStrings::enterContentHint()
{
    // The ellipsis is one character, not three dots, so a search or comparison for "..." does not
    // find it.
    return en() ? QStringLiteral("Type something…") : QStringLiteral("请输入内容…");
}

QString AppStrings::house() { return en() ? QStringLiteral("House") : QStringLiteral("购房"); }

QString AppStrings::insert() { return en() ? QStringLiteral("Insert") : QStringLiteral("插入"); }

QString AppStrings::insertStoryTitle()
{
    return en() ? QStringLiteral("Insert Story") : QStringLiteral("插入塔芬故事");
}

QString AppStrings::level() { return en() ? QStringLiteral("Level") : QStringLiteral("等级"); }

// Reads as personal information in both languages, not as a story heading; profileInfo() is a
// separate text with close but different wording.
QString AppStrings::mainFragStory() { return en() ? QStringLiteral("Personal Info") : QStringLiteral("个人资料"); }

QString AppStrings::marriageTiming() { return en() ? QStringLiteral("Marriage Timing") : QStringLiteral("何时结婚"); }

QString AppStrings::menu() { return en() ? QStringLiteral("Menu") : QStringLiteral("菜单"); }

QString AppStrings::missionShort() { return en() ? QStringLiteral("My mission") : QStringLiteral("我为使命做什么"); }

QString AppStrings::monthlyIncome() { return en() ? QStringLiteral("Monthly Income") : QStringLiteral("月薪"); }

QString AppStrings::myStory() { return en() ? QStringLiteral("My Story") : QStringLiteral("我的塔芬故事"); }

QString AppStrings::newStory() { return en() ? QStringLiteral("New Story") : QStringLiteral("新增塔芬故事"); }

QString AppStrings::noStory() { return en() ? QStringLiteral("No stories yet") : QStringLiteral("还没有故事"); }

QString AppStrings::notFound() { return en() ? QStringLiteral("Not found") : QStringLiteral("未找到"); }

// The label ends in a blank in English and in a full-width colon in Chinese, so a number can be
// joined straight on in either language.
QString AppStrings::pointsLabel() { return en() ? QStringLiteral("Integral: ") : QStringLiteral("积分："); }

QString AppStrings::profileInfo() { return en() ? QStringLiteral("Profile Info") : QStringLiteral("个人信息"); }

QString AppStrings::searchByContent()
{
    return en() ? QStringLiteral("Search by content") : QStringLiteral("按内容搜索");
}

QString AppStrings::searchByDate() { return en() ? QStringLiteral("Search by date") : QStringLiteral("按日期搜索"); }

QString AppStrings::shareFail()
{
    return en() ? QStringLiteral("Share failed, please retry") : QStringLiteral("分享失败，请重试");
}

QString AppStrings::shareGroupPerson() { return en() ? QStringLiteral("People") : QStringLiteral("个人"); }

QString AppStrings::shareGroupRoom() { return en() ? QStringLiteral("Groups") : QStringLiteral("群"); }

QString AppStrings::shareSelectTarget()
{
    return en() ? QStringLiteral("Please select a target first") : QStringLiteral("请先选择分享对象");
}

QString AppStrings::shareStoryTitle() { return en() ? QStringLiteral("Share Story") : QStringLiteral("分享塔芬故事"); }

QString AppStrings::smoke() { return en() ? QStringLiteral("Smoking") : QStringLiteral("抽烟"); }

QString AppStrings::storyContentHint()
{
    return en() ? QStringLiteral("Enter story description") : QStringLiteral("请输入故事描述");
}

QString AppStrings::storyContentNotEmpty()
{
    return en() ? QStringLiteral("Story content is required!") : QStringLiteral("故事内容不能为空！");
}

// The name comes first in both languages: "Ann" gives "Ann's Story" or "Ann 的故事". An empty name
// leaves only the ending.
QString AppStrings::storyOf(const QString& name)
{
    if (en())
        return name + QStringLiteral("'s Story");
    return name + QStringLiteral(" 的故事");
}

QString AppStrings::storyPendingUpload() { return en() ? QStringLiteral("Not uploaded") : QStringLiteral("未上传"); }

// Ours: the server's story list separates stories with "§", so one in a text would shift every later story.
QString AppStrings::storyContentSeparator()
{
    // Both refused characters are spelled out in each literal, so a change to the set has to be
    // made in both.
    return en() ? QStringLiteral("Story text must not contain \"§\" or \"卐\"")
                : QStringLiteral("故事内容不能包含“§”或“卐”");
}

QString AppStrings::storyPhotoNotEmpty()
{
    return en() ? QStringLiteral("Story photos are required!") : QStringLiteral("故事相片不能为空！");
}

QString AppStrings::storyRetryNow()
{
    return en() ? QStringLiteral("Retrying upload…") : QStringLiteral("正在立即重试上传…");
}

QString AppStrings::storyTimePickerTitle()
{
    return en() ? QStringLiteral("Select story time") : QStringLiteral("请选择故事时间");
}

QString AppStrings::storyTimeTitle() { return en() ? QStringLiteral("Story Time") : QStringLiteral("故事时间"); }

QString AppStrings::storyUploadInBackground()
{
    return en() ? QStringLiteral("Saved, uploading in background") : QStringLiteral("已保存，正在后台上传");
}

QString AppStrings::timePickerInputYear() { return en() ? QStringLiteral("Input Year") : QStringLiteral("请输入年份"); }

QString AppStrings::timePickerNotFormat()
{
    return en() ? QStringLiteral("Invalid year format") : QStringLiteral("输入的年份格式不正确");
}

QString AppStrings::timePickerYearHint()
{
    // The bounds are plain text in both literals, not taken from a constant, so a new range has to
    // be written here in each language.
    return en() ? QStringLiteral("Year range: -5000 to 5000") : QStringLiteral("年份范围：-5000 至 5000");
}

QString AppStrings::uploadFailedRetry()
{
    return en() ? QStringLiteral("Upload failed, please try again!") : QStringLiteral("上传失败，请重试！");
}

QString AppStrings::wantChildren() { return en() ? QStringLiteral("Want Children") : QStringLiteral("想有孩子"); }

// Short video and lectures.
#include "core/l10n/app_strings.h"

// The error follows the colon unchanged, as in pickVideoFailWith() and publishFailWith():
// "timeout" gives "Failed to load categories: timeout".
QString AppStrings::categoryLoadFailWith(const QString& error)
{
    if (en())
        return QStringLiteral("Failed to load categories: ") + error;
    return QStringLiteral("分类加载失败：") + error;
}

QString AppStrings::friendsOnly() { return en() ? QStringLiteral("Friends Only") : QStringLiteral("仅好友"); }

QString AppStrings::loadingCategory()
{
    return en() ? QStringLiteral("Loading categories…") : QStringLiteral("加载分类中…");
}

// Reports a finished upload that waits for review, not a refusal; tiktokNotPublish() is the text
// that refuses.
QString AppStrings::noPublishRight()
{
    return en() ? QStringLiteral("Video uploaded, pending review") : QStringLiteral("视频上传成功，等待审核");
}

QString AppStrings::noVideo() { return en() ? QStringLiteral("No videos") : QStringLiteral("暂无视频"); }

QString AppStrings::noWorks() { return en() ? QStringLiteral("No works") : QStringLiteral("暂无作品"); }

QString AppStrings::onlySelf() { return en() ? QStringLiteral("Only Me") : QStringLiteral("仅自己"); }

QString AppStrings::pickVideoFailWith(const QString& error)
{
    if (en())
        return QStringLiteral("Failed to pick video: ") + error;
    return QStringLiteral("选择视频失败：") + error;
}

QString AppStrings::pickVideoHint()
{
    // The format is only named in the hint; nothing here checks the chosen file.
    return en() ? QStringLiteral("Select video (mp4)") : QStringLiteral("选择视频（mp4）");
}

// The trailing underscore is needed because public is a C++ keyword.
QString AppStrings::public_() { return en() ? QStringLiteral("Public") : QStringLiteral("公开"); }

QString AppStrings::publish() { return en() ? QStringLiteral("Publish") : QStringLiteral("发布"); }

QString AppStrings::publishFailWith(const QString& error)
{
    if (en())
        return QStringLiteral("Publish failed: ") + error;
    return QStringLiteral("发布失败：") + error;
}

QString AppStrings::publishing() { return en() ? QStringLiteral("Publishing…") : QStringLiteral("发布中…"); }

QString AppStrings::publishSuccess() { return en() ? QStringLiteral("Published") : QStringLiteral("发布成功"); }

// Same English word as publish(), but the Chinese text adds "work", so the two cannot be merged.
QString AppStrings::publishWork() { return en() ? QStringLiteral("Publish") : QStringLiteral("发布作品"); }

QString AppStrings::retapReselect()
{
    return en() ? QStringLiteral("Tap to reselect") : QStringLiteral("点击可重新选择");
}

QString AppStrings::selectCategory() { return en() ? QStringLiteral("Select category") : QStringLiteral("请选择分类"); }

QString AppStrings::selectCategoryFirst()
{
    // The Chinese text names the video category, the English one just the category.
    return en() ? QStringLiteral("Select a category first") : QStringLiteral("请选择视频分类");
}

QString AppStrings::selectVideoFirst()
{
    return en() ? QStringLiteral("Select a video first") : QStringLiteral("请先选择视频");
}

QString AppStrings::tabMyWorks() { return en() ? QStringLiteral("Works") : QStringLiteral("作品"); }

// Followers are the people who follow the account; tiktokFollow() is the other direction, the
// people it follows. Swapping the two still compiles and reads plausibly.
QString AppStrings::tiktokFans() { return en() ? QStringLiteral("Followers") : QStringLiteral("粉丝"); }

QString AppStrings::tiktokFollow() { return en() ? QStringLiteral("Following") : QStringLiteral("关注"); }

QString AppStrings::tiktokLikes() { return en() ? QStringLiteral("Likes") : QStringLiteral("获赞"); }

QString AppStrings::tiktokNotPublish()
{
    // Blames the member's level, so it fits only a refusal for that reason.
    return en() ? QStringLiteral("Your Tavenor level cannot publish videos")
                : QStringLiteral("你的塔芬等级无法发布视频");
}

QString AppStrings::titleOptional()
{
    // Tells the member that blank is accepted, so it has to change if a title becomes required.
    return en() ? QStringLiteral("Title (optional)") : QStringLiteral("标题（可留空）");
}

QString AppStrings::videoCategory() { return en() ? QStringLiteral("Video Category") : QStringLiteral("视频分类"); }

QString AppStrings::visibility() { return en() ? QStringLiteral("Visibility") : QStringLiteral("可见范围"); }

// Speaks of an answer without content, so there is no detail to add; workUploadFail() is the text
// with one.
QString AppStrings::workUploadEmpty()
{
    return en() ? QStringLiteral("Work upload returned empty") : QStringLiteral("作品上传返回为空");
}

// An empty detail leaves the text ending at its colon.
QString AppStrings::workUploadFail(const QString& detail)
{
    if (en())
        return QStringLiteral("Work upload failed: ") + detail;
    return QStringLiteral("作品上传失败：") + detail;
}

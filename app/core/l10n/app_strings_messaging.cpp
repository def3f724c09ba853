// Messaging engine.
#include "core/l10n/app_strings.h"

// Returns the interface words for chat messages, calls and uploads as an English or a Chinese
// string. Each function asks en() at the moment of the call and keeps nothing, so a string fetched
// earlier stays in its old language until the caller asks again. The two upload failure texts also
// carry a detail from the caller.
QString AppStrings::file() { return en() ? QStringLiteral("File") : QStringLiteral("文件"); }

QString AppStrings::forward() { return en() ? QStringLiteral("Forward") : QStringLiteral("转发"); }

QString AppStrings::graphic() { return en() ? QStringLiteral("Graphic") : QStringLiteral("图文"); }

QString AppStrings::imageUploadEmpty()
{
    return en() ? QStringLiteral("Image upload returned empty") : QStringLiteral("图片上传返回为空");
}

QString AppStrings::imageUploadFail(const QString& detail)
{
    // The detail goes last and unchanged: "timeout" gives "Image upload failed: timeout". The
    // Chinese prefix needs no space after its full-width colon.
    if (en())
        return QStringLiteral("Image upload failed: ") + detail;
    return QStringLiteral("图片上传失败：") + detail;
}

QString AppStrings::innerStory() { return en() ? QStringLiteral("Inner Story") : QStringLiteral("内心故事"); }

QString AppStrings::msgAbo() { return en() ? QStringLiteral("ABO") : QStringLiteral("ABO"); }

QString AppStrings::msgDate() { return en() ? QStringLiteral("Date") : QStringLiteral("日期"); }

QString AppStrings::msgPlan() { return en() ? QStringLiteral("Diary") : QStringLiteral("计划"); }

QString AppStrings::msgResult() { return en() ? QStringLiteral("Result") : QStringLiteral("结果"); }

QString AppStrings::msgVideoCall() { return en() ? QStringLiteral("Video Call") : QStringLiteral("视频通话"); }

QString AppStrings::msgVoiceCall() { return en() ? QStringLiteral("Voice Call") : QStringLiteral("语音通话"); }

QString AppStrings::msgWu() { return en() ? QStringLiteral("Wisdom") : QStringLiteral("悟"); }

QString AppStrings::uploadNetworkFail(const QString& detail)
{
    // The retry is only announced here, so the caller has to arrange it.
    if (en())
        return QStringLiteral("Upload failed, will retry when network recovers: ") + detail;
    return QStringLiteral("上传失败，网络恢复后将自动重试：") + detail;
}

QString AppStrings::viewProfile() { return en() ? QStringLiteral("View Profile") : QStringLiteral("查看资料"); }

QString AppStrings::voice() { return en() ? QStringLiteral("Voice") : QStringLiteral("语音"); }

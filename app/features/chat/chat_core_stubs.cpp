/*
 * Supplies the chat's network and upload error texts in English or Chinese, chosen anew at each
 * call from the app's language setting.
 */
#include "features/chat/chat_core_stubs.h"

#include "core/storage/app_prefs.h"

#include <QStringDecoder>

namespace chatstub {

// The readiness test comes first, so the language is not read too early; until then the texts are
// Chinese.
bool textsInEnglish() { return AppPrefs::isReady() && AppPrefs::language() == QLatin1String("en"); }

} // namespace chatstub

namespace chatstub {
namespace {
QString pick(const char* en, const char* zh) { return QString::fromUtf8(textsInEnglish() ? en : zh); }
} // namespace

QString networkUnavailable()
{
    return pick("Network unavailable, will retry automatically", "网络不可用，等待网络恢复自动重试");
}
QString uploadNetworkFail(const QString& error)
{
    return pick("Upload failed, will retry when network recovers: ", "上传失败，网络恢复后将自动重试：") + error;
}
QString imageUploadEmpty() { return pick("Image upload returned empty", "图片上传返回为空"); }
QString imageUploadFail(const QString& text) { return pick("Image upload failed: ", "图片上传失败：") + text; }
} // namespace chatstub

#include "features/chat/chat_core_stubs.h"

#include "core/storage/app_prefs.h"

#include <QStringDecoder>

namespace chatstub {

QString repairUtf8Mojibake(const QString& text)
{
    if (text.isEmpty())
        return text;
    bool high = false;
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return text;
        if (c.unicode() >= 0x80)
            high = true;
    }
    if (!high)
        return text;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString out = decoder.decode(text.toLatin1());
    if (decoder.hasError())
        return text;
    return out;
}

QString repairMojibakeOrNull(const QString& text) { return text.isEmpty() ? text : repairUtf8Mojibake(text); }

bool textsInEnglish() { return qEnvironmentVariable("MARLOWFEN_STUB_LANG") == QLatin1String("en"); }

} // namespace chatstub

namespace chatstub {
namespace {
bool& onlineFlag()
{
    static bool b = true;
    return b;
}
QString pick(const char* en, const char* zh) { return QString::fromUtf8(textsInEnglish() ? en : zh); }
} // namespace

bool networkOnline() { return onlineFlag(); }
void setNetworkOnline(bool online) { onlineFlag() = online; }
QString chatDbFileName()
{
    const QString prefix = AppPrefs::country() == QLatin1String("China") ? QStringLiteral("tavenor") : QStringLiteral("skelby");
    return prefix + QLatin1Char('_') + AppPrefs::username() + QStringLiteral("_chat.db");
}

nlohmann::ordered_json decodeResponse(const QString& text)
{
    try {
        return nlohmann::ordered_json::parse(text.toStdString());
    } catch (const nlohmann::json::parse_error&) {
        return nlohmann::ordered_json::object();
    }
}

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

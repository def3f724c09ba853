/*
 * Builds the texts of server-call errors in English or Chinese. The language setting is asked anew
 * on every call, so a change shows in the next text built while existing ones stay as they are.
 * Functions with a detail append it unchanged to a localised prefix.
 */
#include "core/network/api_messages.h"

#include "core/storage/app_prefs.h"

namespace {

// An exact, case-sensitive match: a value such as "en_US" gives Chinese.
bool en() { return AppPrefs::language() == QLatin1String("en"); }

} // namespace

namespace ApiMessages {

QString emptyResponse() { return en() ? QStringLiteral("Empty server response") : QStringLiteral("服务器返回为空"); }

QString parseFailed() { return en() ? QStringLiteral("Response parse failed") : QStringLiteral("响应解析失败"); }

QString networkFail(const QString& detail)
{
    return (en() ? QStringLiteral("Network request failed: ") : QStringLiteral("网络请求失败：")) + detail;
}

QString getFail(const QString& detail)
{
    return (en() ? QStringLiteral("GET request failed: ") : QStringLiteral("GET 请求失败：")) + detail;
}

QString jsonPostFail(const QString& detail)
{
    return (en() ? QStringLiteral("JSON POST failed: ") : QStringLiteral("JSON POST 失败：")) + detail;
}

QString tvJsonReservedText()
{
    return en() ? QStringLiteral("The text must not contain \"§§\" or \"§:\", nor be \"卐\" alone")
                : QStringLiteral("内容不能包含“§§”或“§:”，也不能只是“卐”");
}

} // namespace ApiMessages

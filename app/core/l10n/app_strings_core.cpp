// Core services.
#include "core/l10n/app_strings.h"

// Names the HTTP method so that a failed GET can be told from a failed post: "timeout" gives "GET
// request failed: timeout".
QString AppStrings::getFail(const QString& detail)
{
    if (en())
        return QStringLiteral("GET request failed: ") + detail;
    return QStringLiteral("GET 请求失败：") + detail;
}

QString AppStrings::jsonPostFail(const QString& detail)
{
    if (en())
        return QStringLiteral("JSON POST failed: ") + detail;
    return QStringLiteral("JSON POST 失败：") + detail;
}

QString AppStrings::networkFail(const QString& detail)
{
    if (en())
        return QStringLiteral("Network request failed: ") + detail;
    return QStringLiteral("网络请求失败：") + detail;
}

// States three rules: neither "§§" nor "§:" anywhere, and "卐" not as the whole text, though it may
// stand among other characters. Both literals must match the check behind them.
QString AppStrings::tvJsonReservedText()
{
    return en() ? QStringLiteral("The text must not contain \"§§\" or \"§:\", nor be \"卐\" alone")
                : QStringLiteral("内容不能包含“§§”或“§:”，也不能只是“卐”");
}

QString AppStrings::parseFailed()
{
    return en() ? QStringLiteral("Response parse failed") : QStringLiteral("响应解析失败");
}

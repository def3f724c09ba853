/*
 * Picks each login text in one of two languages. The language setting is asked again on every
 * call, so a text fetched after a language change already comes in the new language.
 */
#include "login_messages.h"

#include "core/storage/app_prefs.h"

namespace {

// Only the exact text "en" gives English; an empty setting or "en_US" falls to Chinese.
bool en() { return AppPrefs::language() == QLatin1String("en"); }

} // namespace

namespace LoginMessages {

QString enterMobile() { return en() ? QStringLiteral("Please enter mobile number") : QStringLiteral("请输入手机号"); }
QString enterPassword() { return en() ? QStringLiteral("Please enter password") : QStringLiteral("请输入密码"); }
QString accountNotFound() { return en() ? QStringLiteral("Account Not Found") : QStringLiteral("该用户不存在"); }
QString wrongPassword() { return en() ? QStringLiteral("Wrong password") : QStringLiteral("密码错误"); }
QString loginFailedRetry()
{
    return en() ? QStringLiteral("Login failed, please retry later") : QStringLiteral("登录失败，请稍后重试");
}
QString loginFailedWith(const QString& result)
{
    // The result stands in brackets: "x" gives "Login failed (x)", with full-width brackets in
    // Chinese.
    return en() ? QStringLiteral("Login failed (") + result + QLatin1Char(')')
                : QStringLiteral("登录失败（") + result + QStringLiteral("）");
}
QString networkError(const QString& detail)
{
    return (en() ? QStringLiteral("Network error: ") : QStringLiteral("网络异常：")) + detail;
}

} // namespace LoginMessages

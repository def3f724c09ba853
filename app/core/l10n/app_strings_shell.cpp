// App shell and login.
#include "core/l10n/app_strings.h"

// Supplies the wording for login, the agreement line, choice of language and server, offline state
// and version updates. Each function picks English or Chinese through en() when called. Most
// return a finished text, but the agreement line is delivered in four pieces, which the caller
// joins in a fixed order. The login and network errors can also take in a reason from the caller.
QString AppStrings::accountOtherLogin()
{
    return en() ? QStringLiteral("Your account has been signed in on another device")
                : QStringLiteral("账号已在其它设备上登录");
}

QString AppStrings::agreeAnd() { return en() ? QStringLiteral(" and the ") : QStringLiteral("和"); }

QString AppStrings::agreePrivacyPolicy()
{
    // Only the Chinese name carries title marks, which belong to the text and so to any link made
    // from it.
    return en() ? QStringLiteral("Privacy Policy") : QStringLiteral("《隐私政策》");
}

QString AppStrings::agreeTermsFirst()
{
    // Spells out both document names itself, so renaming one in the separate pieces means changing
    // it here too.
    return en() ? QStringLiteral("Please agree to the User Agreement and Privacy Policy first.")
                : QStringLiteral("请先同意《用户协议》和《隐私政策》后再登录");
}

QString AppStrings::agreeTermsPrefix()
{
    return en() ? QStringLiteral("I have read and agree to the ") : QStringLiteral("我已阅读并同意");
}

QString AppStrings::agreeUserAgreement()
{
    return en() ? QStringLiteral("User Agreement") : QStringLiteral("《用户协议》");
}

QString AppStrings::desktopSelectChat()
{
    return en() ? QStringLiteral("Select a conversation") : QStringLiteral("选择一个会话开始聊天");
}

QString AppStrings::desktopSelectChatHint()
{
    return en() ? QStringLiteral("Recent chats are listed on the left")
                : QStringLiteral("左侧列表显示最近会话，点击即可在此查看");
}

// Reads the same in both languages, so a user can find this entry even when the interface is in
// Chinese.
QString AppStrings::english() { return en() ? QStringLiteral("English") : QStringLiteral("English"); }

QString AppStrings::enterMobile()
{
    return en() ? QStringLiteral("Please enter mobile number") : QStringLiteral("请输入手机号");
}

QString AppStrings::enterPassword()
{
    return en() ? QStringLiteral("Please enter password") : QStringLiteral("请输入密码");
}

QString AppStrings::followSystem() { return en() ? QStringLiteral("Follow System") : QStringLiteral("跟随系统"); }

QString AppStrings::login() { return en() ? QStringLiteral("LOG IN") : QStringLiteral("登录"); }

QString AppStrings::loginAccountHint()
{
    // Same English text as enterMobile(), but the Chinese differs slightly, so the two aren't
    // interchangeable.
    return en() ? QStringLiteral("Please enter mobile number") : QStringLiteral("请输入手机号码");
}

QString AppStrings::loginFail() { return en() ? QStringLiteral("Login failed") : QStringLiteral("登录失败"); }

QString AppStrings::loginFailRetry()
{
    return en() ? QStringLiteral("Login failed, please retry later") : QStringLiteral("登录失败，请稍后重试");
}

QString AppStrings::loginFailWith(const QString& result)
{
    // The result is wrapped in brackets, full-width ones in Chinese: "E1" gives "Login failed
    // (E1)". An empty result leaves an empty pair, where loginFail() would be the better choice.
    if (en())
        return QStringLiteral("Login failed (") + result + QStringLiteral(")");
    return QStringLiteral("登录失败（") + result + QStringLiteral("）");
}

QString AppStrings::loginLocked()
{
    return en() ? QStringLiteral("Your account has been locked, please contact the administrator")
                : QStringLiteral("您的账号已锁，请联系管理员");
}

QString AppStrings::loginPasswordHint()
{
    return en() ? QStringLiteral("Please enter login password") : QStringLiteral("请输入登录密码");
}

QString AppStrings::networkException(const QString& error)
{
    // The error follows the prefix as it is, in whatever language the caller supplies.
    if (en())
        return QStringLiteral("Network error: ") + error;
    return QStringLiteral("网络异常：") + error;
}

QString AppStrings::offlineBanner()
{
    return en() ? QStringLiteral("Offline mode: showing local data. Network features are unavailable.")
                : QStringLiteral("当前离线，正在显示本地数据；需要网络的功能暂不可用");
}

QString AppStrings::serverSwitchRemind()
{
    // The wording assumes exactly two servers, as it speaks of "the other server". The line break
    // separates the finding from the question.
    return en() ? QStringLiteral(
                      "Account not found on the current server.\nSwitch to the other server and log in again?")
                : QStringLiteral("当前服务器不存在该账号。\n是否切换到另一个服务器登录？");
}

QString AppStrings::simplifiedChinese()
{
    return en() ? QStringLiteral("Simplified Chinese") : QStringLiteral("简体中文");
}

QString AppStrings::switchLanguage() { return en() ? QStringLiteral("Language") : QStringLiteral("切换语言"); }

QString AppStrings::switchServerLogin()
{
    return en() ? QStringLiteral("Switch & Login") : QStringLiteral("切换服务器并登录");
}

QString AppStrings::userNotFoundOnServer()
{
    return en() ? QStringLiteral("Account Not Found") : QStringLiteral("该用户不存在");
}

QString AppStrings::versionUpdateContent()
{
    return en() ? QStringLiteral("New version discovered, please upgrade in a timely manner!")
                : QStringLiteral("发现新版本，请及时升级！");
}

QString AppStrings::versionUpdateDownloadFail()
{
    return en() ? QStringLiteral("Download failed, please try again") : QStringLiteral("下载失败，请重试");
}

QString AppStrings::versionUpdateDownloading()
{
    // Carries no progress figure, so a caller that wants to show a percentage must display it
    // separately.
    return en() ? QStringLiteral("Downloading, please wait...") : QStringLiteral("正在下载，请稍候...");
}

QString AppStrings::versionUpdateTitle()
{
    return en() ? QStringLiteral("Version Upgrade") : QStringLiteral("版本升级");
}

QString AppStrings::versionUpdateUpgrade() { return en() ? QStringLiteral("Upgrade") : QStringLiteral("升级"); }

// The plain form of wrongPasswordBang(), without the exclamation mark.
QString AppStrings::wrongPassword() { return en() ? QStringLiteral("Wrong password") : QStringLiteral("密码错误"); }

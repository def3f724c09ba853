/*
 * Holds the login form's values and runs a login from them. At start the stored mobile number
 * fills its field and the controller is asked for a server; a login then sends the fields to the
 * controller and turns the outcome into a navigation, a switch prompt or a toast. A yes to the
 * prompt changes the host and runs the same login again. The first attempt with the terms agreed
 * sets two flags that are not cleared afterwards: one hides the route's notices, the other shuts
 * out a late server choice.
 */
#include "login_page_state.h"

#include "core/config/app_config.h"
#include "core/debug_log/log_file.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/language_controller.h"
#include "core/network/geo_server_selector.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/login/login_controller.h"

LoginPageState::LoginPageState(QObject* parent)
    : LoginPageState(LoginController::instance(), parent)
{
}

LoginPageState::LoginPageState(LoginController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_serverHost(AppConfig::chinaHost())
{
    // The controller has one signal for its changes, and both the banner and the busy state are
    // read from it, so both are announced.
    connect(&controller, &LoginController::changed, this, [this] {
        emit bannerChanged();
        emit busyChanged();
    });
    // These texts are built when read, so the view must read them again after a language change;
    // the checked row moves as well.
    connect(LanguageController::instance(), &LanguageController::langChanged, this, [this] {
        emit bannerChanged();
        emit languageRowsChanged();
    });
}

LoginPageState::~LoginPageState() { logToFile(QStringLiteral("[Login] dispose")); }

void LoginPageState::setOtherLogin(bool flag)
{
    if (m_otherLogin == flag)
        return;
    m_otherLogin = flag;
    emit bannerChanged();
}

void LoginPageState::setLocked(bool flag)
{
    if (m_routeLocked == flag)
        return;
    m_routeLocked = flag;
    emit bannerChanged();
}

void LoginPageState::setMobile(const QString& text)
{
    if (m_mobile == text)
        return;
    m_mobile = text;
    emit mobileChanged();
}

void LoginPageState::setPassword(const QString& text)
{
    if (m_password == text)
        return;
    m_password = text;
    emit passwordChanged();
}

void LoginPageState::setTermsAgreed(bool agreed)
{
    if (m_termsAgreed == agreed)
        return;
    m_termsAgreed = agreed;
    emit termsAgreedChanged();
}

void LoginPageState::setServerHost(const QString& host)
{
    if (m_serverHost == host)
        return;
    m_serverHost = host;
    emit serverHostChanged();
}

void LoginPageState::setSwitchPromptShown(bool shown)
{
    if (m_switchPromptShown == shown)
        return;
    m_switchPromptShown = shown;
    emit switchPromptShownChanged();
}

QString LoginPageState::bannerText() const
{
    // The controller's lock comes first and ignores the dismissal. With both route flags set the
    // lock text shows; after the first attempt both route notices are gone and only a lock
    // reported by the controller still shows.
    if (m_controller.locked() || (m_routeLocked && !m_noticesDismissed))
        return AppStrings::loginLocked();
    if (m_otherLogin && !m_noticesDismissed)
        return AppStrings::accountOtherLogin();
    return QString();
}

bool LoginPageState::busy() const { return m_controller.status() == LoginController::Status::Loading; }

QVariantList LoginPageState::languageRows() const
{
    const AppLang current = LanguageController::instance()->lang();
    auto row = [current](const QString& label, AppLang lang) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("checked"), current == lang}};
    };
    return {row(AppStrings::followSystem(), AppLang::System), row(AppStrings::simplifiedChinese(), AppLang::Zh),
            row(AppStrings::english(), AppLang::En)};
}

void LoginPageState::chooseLanguage(int row)
{
    // Same order as languageRows(), as the view passes back only the row's index: 1 means Zh. Rows
    // outside 0 to 2 change nothing.
    static constexpr AppLang kRows[] = {AppLang::System, AppLang::Zh, AppLang::En};
    if (row < 0 || row >= 3)
        return;
    LanguageController::instance()->setLang(kRows[row]);
}

void LoginPageState::start()
{
    const QString mobile = AppPrefs::mobile();
    logToFile(QStringLiteral("[Login] initState mounted, mobile=") + mobile);
    setMobile(mobile);
    spawn(chooseServer(), QStringLiteral("[Login] server choice"));
}

QCoro::Task<> LoginPageState::chooseServer()
{
    // Whether the choice is stored is the controller's decision, taken also when this page is gone by then.
    const QString chosen = co_await guarded(this, m_controller.chooseServer());
    // A login that started meanwhile keeps its host.
    if (m_loginStarted)
        co_return;
    setServerHost(chosen);
}

void LoginPageState::login() { spawn(runLogin(), QStringLiteral("[Login] login")); }

QCoro::Task<> LoginPageState::runLogin()
{
    // Checked before the flags are set, so a refused attempt leaves the banner and a pending
    // server choice as they were.
    if (!m_termsAgreed) {
        emit toastRequested(AppStrings::agreeTermsFirst());
        co_return;
    }
    m_noticesDismissed = true;
    // Set before the first wait, so a server choice that ends during the login finds it.
    m_loginStarted = true;
    emit bannerChanged();

    LoginController& controller = m_controller;
    // The mobile number loses its outer blanks; the password goes as typed, since blanks may
    // belong to it.
    const bool loggedIn =
        co_await guarded(this, controller.login(m_mobile.trimmed(), m_password, m_serverHost, AppPrefs::zone()));
    if (loggedIn) {
        emit navigationRequested(QStringLiteral("/"));
        co_return;
    }
    if (controller.accountNotFound()) {
        setSwitchPromptShown(true);
        co_return;
    }
    // No toast here: bannerText() already shows the lock.
    if (controller.locked())
        co_return;
    const QString message = controller.errorMessage();
    emit toastRequested(message.isEmpty() ? AppStrings::loginFail() : message);
}

void LoginPageState::answerSwitchPrompt(bool switchServer)
{
    spawn(runSwitchAnswer(switchServer), QStringLiteral("[Login] server switch"));
}

QCoro::Task<> LoginPageState::runSwitchAnswer(bool switchServer)
{
    // Closed before the login runs again. If the prompt were still marked as shown, a second "not
    // found" would be no change and send no signal.
    setSwitchPromptShown(false);
    if (!switchServer)
        co_return;
    // A host that is not a China host, whatever it is, switches to the China host.
    const QString other =
        GeoServerSelector::isChinaHost(m_serverHost) ? AppConfig::overseasHost() : AppConfig::chinaHost();
    co_await guarded(this, AppPrefs::setServerHost(other));
    // Must come before runLogin(), which reads the host from this field.
    setServerHost(other);
    co_await runLogin();
}

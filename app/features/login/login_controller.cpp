/*
 * Runs a login attempt and publishes its state to the login page through properties that share the
 * changed signal. An attempt checks its input, stores the host, asks the server and then either
 * stores the account or ends in fail with a message. chooseServer works beside it, and the two
 * meet in m_loginsStarted, which tells a slow server choice that a login has begun. The member's
 * records are fetched afterwards in the background.
 */
#include "login_controller.h"

#include "core/errors/error_kind.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/geo_server_selector.h"
#include "core/config/app_config.h"
#include "core/debug_log/log_file.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "login_api.h"
#include "core/l10n/app_strings.h"
#include "self_records_source.h"

#include <QJSEngine>

namespace {

QString errorText(const std::exception& error)
{
    // ApiException carries its text in message(), so it is asked for that instead of what().
    if (auto api = dynamic_cast<const ApiException*>(&error))
        return api->message();
    return QString::fromUtf8(error.what());
}

// The member's records come in the background; the login's outcome does not depend on them.
QCoro::Task<> fetchRecordsQuietly(SelfRecordsSource::Fetch fetch, QString username)
{
    try {
        co_await fetch(username);
    } catch (...) {
        logToFile(QStringLiteral("[Login] member records failed: ") + errorKind(std::current_exception()));
    }
}

} // namespace

LoginController::LoginController(SelfRecordsSource::Fetch fetch)
    : m_fetchRecords(SelfRecordsSource::orServer(std::move(fetch)))
{
}

LoginController& LoginController::instance()
{
    static LoginController* controller = new LoginController({});
    return *controller;
}

LoginController* LoginController::create(QQmlEngine*, QJSEngine*)
{
    // Without this the QML engine could take ownership of the object and delete it, while
    // instance() would still hand it out.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

QCoro::Task<QString> LoginController::chooseServer()
{
    const quint64 loginsBefore = m_loginsStarted;
    try {
        const GeoResult choice = co_await GeoServerSelector::currentOrGeo();
        // Compared after the wait: if the count was 2 before and a login made it 3, the choice is
        // returned to the caller but not stored.
        if (m_loginsStarted == loginsBefore)
            co_await GeoServerSelector::keep(choice);
        co_return choice.host;
    } catch (...) {
        logToFile(QStringLiteral("[Login] server choice failed: ") + errorKind(std::current_exception()));
    }
    co_return AppConfig::chinaHost();
}

// The login count is left as it is, so a server choice still under way does not miss a login that
// began before the reset.
void LoginController::reset()
{
    m_status = Status::Idle;
    m_errorMessage.clear();
    m_accountNotFound = false;
    m_locked = false;
    emit changed();
}

// Sets the message and status before the signal, so listeners see both together. It returns false
// so that login can end with its result directly.
bool LoginController::fail(QString message)
{
    m_errorMessage = std::move(message);
    m_status = Status::Error;
    emit changed();
    return false;
}

QCoro::Task<bool> LoginController::login(QString mobile, QString password, QString serverHost, QString zone)
{
    // Counted before the input checks, so even an attempt refused for an empty field stops a
    // pending choice from being stored.
    ++m_loginsStarted;
    m_accountNotFound = false;
    m_locked = false;
    if (mobile.isEmpty())
        co_return fail(AppStrings::enterMobile());
    if (password.isEmpty())
        co_return fail(AppStrings::enterPassword());
    // The server knows the account as zone and number joined: "86" and "123" are sent as "86123".
    const QString account = zone + mobile;
    // Refused before anything is sent or stored: the text would change what the account check says.
    try {
        ApiClient::checkMemberText(account);
        ApiClient::checkMemberText(password);
    } catch (const ApiException& e) {
        co_return fail(e.message());
    }

    m_status = Status::Loading;
    m_errorMessage.clear();
    emit changed();

    try {
        co_await AppPrefs::setServerHost(serverHost);
        const QString resource = AppPrefs::getOrCreateResource();
        const LoginApiResult answer = co_await LoginApi::checkAccount(account, password, resource);
        // The lock is looked at before the result, so it wins even over a "success". The flag is
        // set ahead of fail, whose signal makes the page read it; the message stays empty.
        if (answer.locked == 1) {
            m_locked = true;
            co_return fail(QString());
        }
        if (answer.isSuccess() && answer.user) {
            const User& user = *answer.user;
            co_await AppPrefs::setLoginedData(user.username, zone, mobile, password, user.nickname, user.avatar,
                                              user.roleid);
            // Written again after the account data, so that the host this login used is the one
            // left stored.
            co_await AppPrefs::setServerHost(serverHost);
            // Started without waiting: the login succeeds at once, and a failed fetch is only
            // logged.
            spawn(fetchRecordsQuietly(m_fetchRecords, user.username), QStringLiteral("[Login] member records"));
            m_status = Status::Success;
            emit changed();
            co_return true;
        }
        if (answer.result == QLatin1String("mobile_error")) {
            m_accountNotFound = true;
            co_return fail(AppStrings::userNotFoundOnServer());
        }
        if (answer.result == QLatin1String("pwd_error"))
            co_return fail(AppStrings::wrongPassword());
        if (answer.result == QLatin1String("fail"))
            co_return fail(AppStrings::loginFailRetry());
        // A result with no text of its own is shown to the member as the server sent it.
        co_return fail(AppStrings::loginFailWith(answer.result));
    } catch (const std::exception& e) {
        // Exceptions from storing the preferences land here too and are worded as a network
        // failure.
        co_return fail(AppStrings::networkException(errorText(e)));
    }
}

/*
 * Takes the member out of an account in a fixed order: the stop hooks run, the stored account data
 * is cleared, loggedOut is emitted and the navigator opens the login page. logout and switchServer
 * share the first and last steps and differ in what they clear and keep. Failures of hooks and of
 * preference writes are logged, so that the member still reaches the login page.
 */
#include "account_logout.h"

#include "core/network/media_cache_cleanup.h"
#include "core/router/app_router.h"
#include "core/storage/app_prefs.h"

#include <QDebug>

namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

AccountLogout::Navigator defaultNavigator()
{
    return [](const QString& location) { AppRouter::instance().go(location); };
}

} // namespace

// An empty navigator tests false and gives way to the app router.
AccountLogout::AccountLogout(Navigator navigator)
    : m_navigate(navigator ? std::move(navigator) : defaultNavigator())
{
}

AccountLogout& AccountLogout::instance()
{
    // Allocated once and not deleted, so no destructor runs at program exit while other objects
    // may still refer to it.
    static AccountLogout* logout = new AccountLogout;
    return *logout;
}

void AccountLogout::addStopHook(QObject* context, StopHook hook) { m_hooks.append(Hook{context, std::move(hook)}); }

QString AccountLogout::locationOf(LogoutReason reason)
{
    switch (reason) {
    case LogoutReason::Locked:
        return QStringLiteral("/login?locked=1");
    case LogoutReason::OtherLogin:
        return QStringLiteral("/login?otherLogin=1");
    case LogoutReason::Member:
        break;
    }
    return QStringLiteral("/login");
}

// Hooks run one after another in the order they were added, each finished before the next begins.
QCoro::Task<> AccountLogout::runStopHooks()
{
    m_hooks.removeIf([](const Hook& hook) { return hook.context.isNull(); });
    // The loop walks a copy because a hook may suspend, and a hook added meanwhile would change
    // m_hooks under the iteration. Such a hook first runs at the next log-out.
    const QList<Hook> hooks = m_hooks;
    for (const Hook& hook : hooks) {
        // Checked again here: a context alive at the clean-up above may have been destroyed while
        // an earlier hook was awaited.
        if (hook.context.isNull())
            continue;
        try {
            co_await hook.run();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("[Login] logout stop error: ") + errorText(e);
        }
    }
}

void AccountLogout::leaveTo(const QString& location)
{
    // Listeners hear of the log-out before the page changes.
    emit loggedOut(location);
    m_navigate(location);
}

QCoro::Task<> AccountLogout::logout(LogoutReason reason)
{
    const QString location = locationOf(reason);
    qInfo().noquote() << QStringLiteral("[Login] logout to ") + location;
    co_await runStopHooks();

    // The member's own log-out also forgets the account's media; the forced ones leave them.
    if (reason == LogoutReason::Member)
        co_await clearAllMediaCaches();
    try {
        co_await AppPrefs::logout();
    } catch (const std::exception& e) {
        // Signed out for the rest of the run all the same: the flag is held in memory.
        qWarning().noquote() << QStringLiteral("[Login] logout prefs error: ") + errorText(e);
    }
    leaveTo(location);
}

QCoro::Task<> AccountLogout::switchServer(QString host)
{
    const QString location = locationOf(LogoutReason::Member);
    qInfo().noquote() << QStringLiteral("[Login] server switch to ") + location;
    co_await runStopHooks();

    // A failure to store the host is only logged; the account is still cleared and the login page
    // opened.
    try {
        co_await AppPrefs::setServerHost(host);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Login] server switch host error: ") + errorText(e);
    }
    // The member signs in again on the other server with the same number.
    const QString mobile = AppPrefs::mobile();
    const QString zone = AppPrefs::zone();
    // Both values were read before this clearing and are written back after it; the other order
    // would lose them. An empty one is not written. The steps share one try, so a failure skips
    // those after it.
    try {
        co_await AppPrefs::logout();
        co_await AppPrefs::clearAccountForCountrySwitch();
        if (!mobile.isEmpty())
            co_await AppPrefs::setMobile(mobile);
        if (!zone.isEmpty())
            co_await AppPrefs::setZone(zone);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[Login] server switch prefs error: ") + errorText(e);
    }
    leaveTo(location);
}

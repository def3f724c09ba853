#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

// Why the member leaves: the member's own choice, a locked account, or a login of the same account elsewhere.
enum class LogoutReason { Member, Locked, OtherLogin };

// The one way out of an account. Every log-out first runs the registered stop hooks (chat stops for the old
// account there), then clears the account's data and goes to the login page with the reason's notice. UI thread
// only.
class AccountLogout : public QObject {
    Q_OBJECT

public:
    using StopHook = std::function<QCoro::Task<>()>;
    using Navigator = std::function<void(const QString& location)>;

    // The app's log-out leads through the app router; a log-out of its own takes where it leads (tests).
    explicit AccountLogout(Navigator navigator = {});

    static AccountLogout& instance();

    // Runs hook at every log-out, before anything is cleared, for as long as context lives. A failing hook is
    // logged and the log-out goes on.
    void addStopHook(QObject* context, StopHook hook);

    // Stops, clears and navigates; never fails.
    QCoro::Task<> logout(LogoutReason reason = LogoutReason::Member);
    // The member's move to the other country's server: stops like a log-out, stores host as the server, clears
    // the account but keeps MOBILE and ZONE and the media caches, then goes to "/login"; never fails.
    QCoro::Task<> switchServer(QString host);

    // "/login", with the notice of a locked account or of a login elsewhere.
    static QString locationOf(LogoutReason reason);

signals:
    // Told after the account's data was cleared, with the location about to be shown.
    void loggedOut(const QString& location);

private:
    QCoro::Task<> runStopHooks();
    void leaveTo(const QString& location);

    struct Hook {
        QPointer<QObject> context;
        StopHook run;
    };
    QList<Hook> m_hooks;
    Navigator m_navigate;
};

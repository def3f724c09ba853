#pragma once

#include "features/login/self_records_source.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

// The state of a login attempt for the login page. One per app; the page disables its controls while loading.
// UI thread only.
class LoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool accountNotFound READ accountNotFound NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)

public:
    enum class Status { Idle, Loading, Success, Error };
    Q_ENUM(Status)

    // fetch brings the member's records after a login (the profile call when empty).
    // Not default-constructible on purpose: QML would then build its own singleton instead of calling create.
    explicit LoginController(SelfRecordsSource::Fetch fetch);

    static LoginController& instance();
    static LoginController* create(QQmlEngine*, QJSEngine*);

    Status status() const { return m_status; }
    // Null when there is nothing to show.
    QString errorMessage() const { return m_errorMessage; }
    bool accountNotFound() const { return m_accountNotFound; }
    bool locked() const { return m_locked; }

    // True when the member is now logged in. Never throws; every failure ends in Error with its message.
    QCoro::Task<bool> login(QString mobile, QString password, QString serverHost, QString zone);

    // The server choice of the login page: the stored host or the geolocation choice. A service's choice is
    // stored unless a login started meanwhile (that login keeps its own host), also when the page that asked is
    // gone by then. Never throws; the China host when the choice fails.
    QCoro::Task<QString> chooseServer();

    // Back to the state at creation (tests).
    void reset();

signals:
    void changed();

private:
    SelfRecordsSource::Fetch m_fetchRecords;

    bool fail(QString message);

    Status m_status = Status::Idle;
    QString m_errorMessage;
    bool m_accountNotFound = false;
    bool m_locked = false;
    quint64 m_loginsStarted = 0;
};

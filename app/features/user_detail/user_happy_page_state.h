#pragma once

#include "features/user_detail/user_happy_services.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// Another member's happiness index: the rings of the latest test and the curves of its history as the app-wide ABO
// controller holds them, and a menu on to the member's other sections in place of this page.
class UserHappyPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY argumentsChanged)
    Q_PROPERTY(QString chatName READ chatName WRITE setChatName NOTIFY argumentsChanged)
    // The controller's view of the dashboard: error, hasLatest, latest (the nine values), series.
    Q_PROPERTY(QVariantMap dashboard READ dashboard NOTIFY dashboardChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // [{key, icon, label, enabled}], nine entries; this page's own is never enabled.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)

public:
    static const QStringList& sectionKeys();

    // From QML: services from the app's wiring of the engine.
    explicit UserHappyPageState(QObject* parent = nullptr);
    // Tests: services of their own; nothing loads until asked.
    UserHappyPageState(UserHappyServices services, QObject* parent = nullptr);

    QString username() const { return m_username; }
    void setUsername(const QString& username);
    QString chatName() const { return m_chatName; }
    void setChatName(const QString& chatName);
    QString chatKey() const { return m_chatName.isEmpty() ? m_username : m_chatName; }
    QVariantMap dashboard() const;
    bool refreshing() const { return m_refreshing; }
    QVariantList sections() const;

    // The view's first frame: the dashboard loads.
    Q_INVOKABLE void firstFrame() { reload(); }
    // The dashboard load, also by Retry and by pulling.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openSection(const QString& key);

    QCoro::Task<> loadDashboard();
    QCoro::Task<> loadPerms();

    void classBegin() override;
    void componentComplete() override;

signals:
    void argumentsChanged();
    void dashboardChanged();
    void refreshingChanged();
    void sectionsChanged();

private:
    UserHappyServices m_services;
    QString m_username;
    QString m_chatName;
    QHash<QString, bool> m_permissions;
    bool m_refreshing = false;
    bool m_complete = false;
};

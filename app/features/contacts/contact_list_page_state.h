#pragma once

#include "features/contacts/contact_list_model.h"
#include "features/contacts/contact_list_services.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSet>

#include <qcoro/qcorotask.h>

// The contact list page: the controller's three sections, each open or closed, rebuilt on every change of the
// controller; a section with entries opens again at every change. Pull to sync; a tap opens a chat, a long
// press a member's or a room's details.
class ContactListPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ContactListModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString pullText READ pullText CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    // From QML: services from the app's wiring of the engine.
    explicit ContactListPageState(QObject* parent = nullptr);
    // Tests: services of their own; start() begins listening.
    explicit ContactListPageState(ContactListServices services, QObject* parent = nullptr);

    ContactListModel* rows() { return &m_rows; }
    bool empty() const;
    QString emptyText() const;
    QString pullText() const;
    QString title() const;
    bool refreshing() const { return m_refreshing; }
    bool isExpanded(const QString& sectionKey) const { return m_expanded.contains(sectionKey); }

    void start();
    // After the page's first frame: the local rows at once, then a sync.
    Q_INVOKABLE void firstFrame();
    // An over-pull at the top: a sync; the indicator stays until it ends.
    Q_INVOKABLE void pull();
    Q_INVOKABLE void toggle(const QString& sectionKey);
    // A centre room has no chat to open.
    Q_INVOKABLE void tap(const QString& id, const QString& name, const QString& kind);
    Q_INVOKABLE void longPress(const QString& id, const QString& kind);

    QCoro::Task<> refresh();

    void classBegin() override;
    void componentComplete() override;

signals:
    void changed();

private:
    void rebuild();

    ContactListServices m_services;
    bool m_started = false;
    ContactListModel m_rows;
    QList<ContactGroup> m_groups;
    QSet<QString> m_expanded;
    bool m_refreshing = false;
};

#pragma once

#include "features/contacts/contact_list_model.h"
#include "features/contacts/models/contact_entry.h"
#include "features/contacts/models/friend.h"
#include "features/contacts/models/room.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

template <typename T>
class SharedJob;

// The app-wide friends-and-rooms list: shows the local rows at once, then syncs them with the server and groups
// them into the centre-room, group-room and friend sections. One sync runs at a time; a sync asked meanwhile joins
// it. A sync writes nothing once the signed-in member changed.
class ContactController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(ContactListModel* rows READ rows CONSTANT)

public:
    explicit ContactController(QObject* parent = nullptr);
    ~ContactController() override;

    // After the first load always the three sections "center", "group", "friend", also when empty.
    QList<ContactGroup> groups() const { return m_groups; }
    ContactListModel* rows() { return &m_rows; }
    // The text of the last failed sync; empty when the last sync did not fail.
    QString error() const { return m_error; }
    std::optional<QString> loadedUser() const { return m_loadedUser; }
    // The friends' avatar paths known to the list (tests, views).
    QString avatarOf(const QString& username) const { return m_avatars.value(username); }

    // Shows the local rows of the signed-in member and starts a sync, unless they are already shown.
    QCoro::Task<> ensureLoaded();
    // Opens the store and syncs; ends when the sync (or the running one it joined) has ended.
    QCoro::Task<> refresh();
    // One sync; failures go to `error`, except a store that cannot be opened.
    QCoro::Task<> syncFromServer();

    // For views: the same without waiting.
    Q_INVOKABLE void load();
    Q_INVOKABLE void sync();

signals:
    void changed();

private:
    QCoro::Task<> runSync();
    // Adds the friend renamed from the profile to `renamed` when its name was empty.
    QCoro::Task<> fillFromProfile(Friend link, std::shared_ptr<QList<Friend>> renamed);
    QCoro::Task<> loadLocal(QString owner);
    void rebuild(const QList<Room>& centre, const QList<Room>& group, const QList<Friend>& friends);
    void applyAvatar(const QString& username, const QString& avatar);
    void publish();

    ContactListModel m_rows;
    QList<ContactGroup> m_groups;
    QHash<QString, QString> m_avatars;
    QString m_error;
    std::optional<QString> m_loadedUser;
    std::shared_ptr<SharedJob<void>> m_sync;
};

#pragma once

#include "features/contacts/models/room.h"
#include "features/room_info/room_info_services.h"
#include "models/user.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

// The room information page: the room's picture, name, chat setting, member visibility and member grid, and the
// changes its managers (and administrators) may make. One change is saved at a time. The view asks for its dialogs
// through the signals below and hands the answers back.
class RoomInfoPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString chatName READ chatName WRITE setChatName NOTIFY chatNameChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool hasRoom READ hasRoom NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString nameText READ nameText NOTIFY stateChanged)
    Q_PROPERTY(QString closeChatText READ closeChatText NOTIFY stateChanged)
    Q_PROPERTY(QString hideMembersText READ hideMembersText NOTIFY stateChanged)
    Q_PROPERTY(bool membersShown READ membersShown NOTIFY stateChanged)
    Q_PROPERTY(bool centreRoom READ centreRoom NOTIFY stateChanged)
    // The picture's address; "" when the room has no stored picture.
    Q_PROPERTY(QString pictureUrl READ pictureUrl NOTIFY stateChanged)
    // [{username, label, avatarUrl, letter}], one per member name in order.
    Q_PROPERTY(QVariantList members READ members NOTIFY membersChanged)

public:
    static constexpr int kPictureMaxSide = 1024;
    // The plates asked, in order, whether a member's page may be opened from the grid.
    static const QStringList& seePlates();

    // From QML: services from the app's wiring of the engine.
    explicit RoomInfoPageState(QObject* parent = nullptr);
    // Tests: services of their own; nothing loads until start().
    RoomInfoPageState(RoomInfoServices services, QObject* parent = nullptr);

    QString chatName() const { return m_chatName; }
    void setChatName(const QString& chatName);
    // chatName up to its first "@".
    QString roomName() const;
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool hasRoom() const { return m_room.has_value(); }
    const std::optional<Room>& room() const { return m_room; }
    bool saving() const { return m_saving; }
    QString title() const;
    QString nameText() const;
    QString closeChatText() const;
    QString hideMembersText() const;
    bool membersShown() const { return m_room && m_room->hideMember != 1; }
    bool centreRoom() const { return m_room && m_room->chatType == 2; }
    QString pictureUrl() const;
    QVariantList members() const { return m_members; }
    const QHash<QString, User>& users() const { return m_users; }
    // Administrators, and members named among the room's managers.
    bool canSet() const;

    // The load, from the page's opening, Retry and pull-to-refresh.
    Q_INVOKABLE void start();
    Q_INVOKABLE void tapName();
    // The name dialog's OK.
    Q_INVOKABLE void answerName(const QString& text);
    Q_INVOKABLE void tapCloseChat();
    Q_INVOKABLE void tapHideMembers();
    // The setting dialog's OK with the chosen option.
    Q_INVOKABLE void answerSetting(const QString& key, int choice);
    Q_INVOKABLE void tapPicture();
    Q_INVOKABLE void tapMember(const QString& username);

    // The steps behind them; each ends when its work has ended (tests).
    QCoro::Task<> load();
    QCoro::Task<> save(Room room);
    QCoro::Task<> changePicture();
    QCoro::Task<> openMember(QString username);

    void classBegin() override;
    void componentComplete() override;

signals:
    void chatNameChanged();
    void stateChanged();
    void membersChanged();
    void toastRequested(const QString& message);
    void nameRequested(const QString& title, const QString& initial);
    void settingRequested(const QString& key, const QString& title, const QStringList& options, int start);

private:
    QCoro::Task<> loadMembers(Room room);
    // Refuses, with its toast, every change while a save runs or the member may not change the room.
    bool mayChange();
    void rebuildMembers();

    RoomInfoServices m_services;
    QString m_chatName;
    std::optional<Room> m_room;
    QHash<QString, User> m_users;
    QVariantList m_members;
    QString m_error;
    bool m_loading = true;
    bool m_saving = false;
    bool m_started = false;
    // Changes with every load, so an older load never overwrites a newer one.
    quint64 m_loadGeneration = 0;
};

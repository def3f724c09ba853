#pragma once

#include "features/chat/chat_models.h"
#include "features/chat/message_content.h"
#include "core/utils/clock.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QQmlEngine>
#include <QString>

// What a bubble needs besides its message: who is who on this page. The chat page's state fills it.
struct MessageRowContext {
    bool isRoom = false;
    QString selfAvatar;
    qint64 selfScore = 0;
    // One-to-one chats: the peer's nickname and score.
    QString peerNickname;
    qint64 peerScore = 0;
    // Keyed by user name only.
    QHash<QString, QString> senderAvatars;
    QHash<QString, QString> senderNicknames;
    QHash<QString, qint64> senderScores;
    // Local files of own messages still queued for upload: the bubble may show them from this machine.
    QSet<QString> queuedPaths;

    bool operator==(const MessageRowContext&) const = default;
};

// The messages of the chat page as bubble rows ready to draw, oldest first. A reload that keeps a message redraws
// its row only when the message changed; new messages are inserted, so the list keeps its place.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat page's state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        KindRole,
        IsDateRole,
        BodyRole,
        TimeTextRole,
        OutgoingRole,
        AvatarUrlRole,
        BadgeRole,
        NameRole,
        StateMarkRole,
        RetryRole,
        LongPressRole,
        ContentRole, // the content view's roles by name (MessageContent::rolesOf)
    };

    explicit MessageListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<ChatMessage>& messages() const { return m_rows; }

    void setMessages(const QList<ChatMessage>& messages);
    void setContext(const MessageRowContext& context);
    const MessageRowContext& context() const { return m_context; }

    // "MM-dd HH:mm:ss" in local time; empty for 0 or less and for times the calendar cannot hold. The conversation
    // list writes its times with the same rule.
    static QString timeText(qint64 createTime);
    // The send-state mark of an own message: "read", "unread", "sending", "failed" or "withdrawn"; empty for an
    // incoming one.
    static QString stateMarkOf(const ChatMessage& message);
    // Text, picture, video and lecture messages open the message menu on a long press.
    static bool hasLongPress(const ChatMessage& message);

signals:
    void countChanged();

private:
    void refreshPlace();
    void watchLectureLimits();
    QString avatarPathOf(const ChatMessage& message) const;
    qint64 scoreOf(const ChatMessage& message) const;
    QString nameOf(const ChatMessage& message) const;

    QList<ChatMessage> m_rows;
    MessageRowContext m_context;
    // Server host and own folders are read once per reload, not per row.
    ContentPlace m_place;
    // Fires when the next shown lecture runs out, so its bubble turns expired while the chat stays open.
    TimerHandle m_lectureLimit;
};

#pragma once

#include "features/chat/chat_models.h"
#include "models/user.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QQmlEngine>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// The chat controller's conversation list as rows ready to draw: one per partner or room, newest first.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ChatNameRole = Qt::UserRole + 1,
        TitleRole,
        AvatarRole,
        AvatarUrlRole,
        PreviewRole,
        TimeRole,
        TimeTextRole,
        UnreadRole,
        UnreadBadgeRole,
        IsRoomRole,
        FailedRole,
        RoomMessageRole,
        LastSenderRole,
        SenderAvatarUrlRole,
    };

    using Lookup = std::function<QCoro::Task<std::optional<User>>(QString username)>;

    explicit ConversationListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<Conversation>& conversations() const { return m_rows; }

    // Replaces the rows; rows that kept their place and content are not redrawn.
    void setConversations(const QList<Conversation>& rows);
    // Where the small avatars of room senders come from; each sender is looked up once while the model lives.
    void setSenderLookup(Lookup lookup) { m_lookup = std::move(lookup); }

    // The last message as one line: the bracketed label of a card, story, file, media or emoji message, else the
    // text as stored.
    static QString previewOf(const ChatMessage& message);
    // "" for 0, the number up to 99, "99+" from 100 on.
    static QString badgeOf(qint64 unread);

signals:
    void countChanged();

private:
    // Whether rows hold the same conversations as the model, in any order.
    bool sameChats(const QList<Conversation>& rows) const;
    QString senderAvatarUrl(const QString& sender) const;
    QCoro::Task<> lookUp(QString sender);

    QList<Conversation> m_rows;
    Lookup m_lookup;
    // The resolved avatar path per sender once the look-up ended ("" when none).
    mutable QHash<QString, QString> m_senderAvatars;
};

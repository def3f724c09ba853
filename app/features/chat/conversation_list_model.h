#pragma once

#include "features/chat/chat_models.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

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
        PreviewRole,
        TimeRole,
        UnreadRole,
        UnreadBadgeRole,
        IsRoomRole,
        FailedRole,
    };

    explicit ConversationListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<Conversation>& conversations() const { return m_rows; }

    // Replaces the rows; rows that kept their place and content are not redrawn.
    void setConversations(const QList<Conversation>& rows);

    // The last message as one line: its text, or the label of its kind.
    static QString previewOf(const ChatMessage& message);
    // "" for 0, the number up to 99, "99+" from 100 on.
    static QString badgeOf(qint64 unread);

signals:
    void countChanged();

private:
    QList<Conversation> m_rows;
};

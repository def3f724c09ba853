#include "features/chat/conversation_list_model.h"

#include "features/chat/chat_controller.h"

ConversationListModel::ConversationListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ConversationListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Conversation& c = m_rows.at(index.row());
    switch (role) {
    case ChatNameRole:
        return c.chatName;
    case Qt::DisplayRole:
    case TitleRole:
        return c.title;
    case AvatarRole:
        return c.avatar;
    case PreviewRole:
        return previewOf(c.lastMessage);
    case TimeRole:
        return c.lastMessage.createTime;
    case UnreadRole:
        return c.unread;
    case UnreadBadgeRole:
        return badgeOf(c.unread);
    case IsRoomRole:
        return ChatController::isRoomName(c.chatName);
    case FailedRole:
        return c.lastMessage.inOrOut == 1 && c.lastMessage.state == 3;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {
        {ChatNameRole, "chatName"},       {TitleRole, "title"},   {AvatarRole, "avatar"},
        {PreviewRole, "preview"},         {TimeRole, "time"},     {UnreadRole, "unread"},
        {UnreadBadgeRole, "unreadBadge"}, {IsRoomRole, "isRoom"}, {FailedRole, "failed"},
    };
}

void ConversationListModel::setConversations(const QList<Conversation>& rows)
{
    if (rows.size() == m_rows.size()) {
        // Same length: redraw only the rows that changed.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == m_rows.at(i))
                continue;
            m_rows[i] = rows.at(i);
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at);
        }
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
    emit countChanged();
}

QString ConversationListModel::previewOf(const ChatMessage& message)
{
    const QString label = message.typeLabel();
    return label.isEmpty() ? message.msg : label;
}

QString ConversationListModel::badgeOf(qint64 unread)
{
    if (unread <= 0)
        return {};
    return unread > 99 ? QStringLiteral("99+") : QString::number(unread);
}

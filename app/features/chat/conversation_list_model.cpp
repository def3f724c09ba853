/*
 * Holds the conversations as rows for a Qt view and updates them with narrower signals than a
 * reset where it can. setConversations moves and refreshes rows in place while the set of chats is
 * unchanged, and resets the model otherwise. data() derives preview, time text, badge and avatar
 * address when a view asks for them. A room sender's avatar is fetched on demand: senderAvatarUrl
 * marks the sender in m_senderAvatars and queues lookUp, which stores the path and signals the
 * rows showing that sender.
 */
#include "features/chat/conversation_list_model.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "features/chat/avatar_service.h"
#include "features/chat/chat_controller.h"
#include "features/chat/message_list_model.h"

ConversationListModel::ConversationListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ConversationListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, meaning one of the rows, has no children.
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
    case AvatarUrlRole:
        return AvatarService::resolve(c.avatar);
    case PreviewRole:
        return previewOf(c.lastMessage);
    case TimeRole:
        return c.lastMessage.createTime;
    case TimeTextRole:
        return MessageListModel::timeText(c.lastMessage.createTime);
    case UnreadRole:
        return c.unread;
    case UnreadBadgeRole:
        return badgeOf(c.unread);
    case IsRoomRole:
        return ChatController::isRoomName(c.chatName);
    case FailedRole:
        return c.lastMessage.inOrOut == 1 && c.lastMessage.state == 3;
    case RoomMessageRole:
        return c.lastMessage.chatType == 1;
    case LastSenderRole:
        return c.lastMessage.sender;
    case SenderAvatarUrlRole:
        // Outside room messages no sender avatar is requested, so drawing such a row starts no
        // look-up.
        return c.lastMessage.chatType == 1 ? senderAvatarUrl(c.lastMessage.sender) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {
        {ChatNameRole, "chatName"},       {TitleRole, "title"},
        {AvatarRole, "avatar"},           {AvatarUrlRole, "avatarUrl"},
        {PreviewRole, "preview"},         {TimeRole, "time"},
        {TimeTextRole, "timeText"},       {UnreadRole, "unread"},
        {UnreadBadgeRole, "unreadBadge"}, {IsRoomRole, "isRoom"},
        {FailedRole, "failed"},           {RoomMessageRole, "roomMessage"},
        {LastSenderRole, "lastSender"},   {SenderAvatarUrlRole, "senderAvatarUrl"},
    };
}

void ConversationListModel::setConversations(const QList<Conversation>& rows)
{
    // The size test is needed as well, because sameChats alone would also accept a shorter list
    // whose chats are all in the model.
    if (rows.size() == m_rows.size() && sameChats(rows)) {
        // The same conversations: a conversation with news moves up, and only rows that changed are redrawn.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (m_rows.at(i).chatName == rows.at(i).chatName)
                continue;
            // Rows 0 to i-1 are already in their final order, so the match can only lie further
            // down. The search needs no bound because both lists hold the same names equally
            // often. Going from A, B, C to C, A, B, step 0 finds C at 2 and moves it to 0; the
            // other rows then fit without a move.
            qsizetype from = i + 1;
            while (m_rows.at(from).chatName != rows.at(i).chatName)
                ++from;
            // `from` is greater than i, so i is a valid target and the row lands directly before
            // the one now at i. The list itself must change between the begin and end calls.
            beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(i));
            m_rows.move(from, i);
            endMoveRows();
        }
        // Contents are compared only after the moves, when index i means the same conversation in
        // both lists.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == m_rows.at(i))
                continue;
            // Stored before the signal, since views read data() again in response to it.
            m_rows[i] = rows.at(i);
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at);
        }
        return;
    }
    // A conversation came or went, so the views start over. countChanged follows even when one
    // chat merely took another's place and the number stayed equal.
    beginResetModel();
    m_rows = rows;
    endResetModel();
    emit countChanged();
}

bool ConversationListModel::sameChats(const QList<Conversation>& rows) const
{
    // Counts names instead of keeping a set, so duplicates matter: with A, B in the model and A, A
    // in rows, the second A brings its count to -1 and the answer is false.
    QHash<QString, int> counts;
    for (const Conversation& c : m_rows)
        ++counts[c.chatName];
    for (const Conversation& c : rows) {
        auto it = counts.find(c.chatName);
        if (it == counts.end() || --*it < 0)
            return false;
    }
    return true;
}

QString ConversationListModel::previewOf(const ChatMessage& message)
{
    const auto bracketed = [](const QString& label) { return QLatin1Char('[') + label + QLatin1Char(']'); };
    const ChatMessageType type = message.type();
    // The order of the tests decides the label: a share is labelled as such even if a later test
    // would match too, and story and file get their own text before the general media case.
    if (message.isShare())
        return bracketed(message.typeLabel());
    if (type == ChatMessageType::insideStory)
        return AppStrings::msgInnerStory();
    if (type == ChatMessageType::file)
        return AppStrings::msgFile();
    if (message.isMedia())
        return bracketed(message.typeLabel());
    if (type == ChatMessageType::imgText)
        return bracketed(AppStrings::msgStory());
    // The marker may stand anywhere in the text; the whole message is then shown as the emoji
    // label, including any words around it.
    if (message.msg.contains(QLatin1String("[EXP/")))
        return bracketed(AppStrings::emojis());
    return message.msg;
}

QString ConversationListModel::badgeOf(qint64 unread)
{
    if (unread <= 0)
        return {};
    return unread > 99 ? QStringLiteral("99+") : QString::number(unread);
}

QString ConversationListModel::senderAvatarUrl(const QString& sender) const
{
    if (sender.isEmpty())
        return {};
    // An empty entry counts as known too. It means the look-up is queued, still running, failed or
    // found no avatar, and in none of these cases is the sender asked for again.
    const auto known = m_senderAvatars.constFind(sender);
    if (known != m_senderAvatars.constEnd())
        return AvatarService::resolve(*known);
    // Without a look-up function the sender is not marked, so a function set later can still fetch
    // the avatar.
    if (m_lookup) {
        // Marked before the look-up starts, so a row drawn meanwhile asks no second time.
        m_senderAvatars.insert(sender, QString());
        // Asked from inside data(): the look-up starts from the event loop, so a row never changes while it is read.
        auto* self = const_cast<ConversationListModel*>(this);
        // The model is also the context object, so the queued call is dropped if the model is
        // destroyed first. The sender is captured by value because the caller's reference may be
        // gone by then.
        QMetaObject::invokeMethod(
            self, [self, sender] { spawn(self->lookUp(sender), QStringLiteral("[ConversationList] sender avatar")); },
            Qt::QueuedConnection);
    }
    return {};
}

// Takes the sender by value: the coroutine's own copy stays valid while it is suspended.
QCoro::Task<> ConversationListModel::lookUp(QString sender)
{
    std::optional<User> user;
    try {
        // OwnerGone is caught ahead of the catch-all and passed on, so it is not mistaken for a
        // sender without a record.
        user = co_await guarded(this, m_lookup(sender));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // No record: the empty space stays.
        co_return;
    }
    if (!user || user->avatar.isEmpty())
        co_return;
    // Replaces the empty mark before any signal goes out, so the data() calls that follow find the
    // path.
    m_senderAvatars.insert(sender, user->avatar);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const ChatMessage& last = m_rows.at(i).lastMessage;
        // The rows are searched only after the wait, because they may have been moved or replaced
        // meanwhile. Several rooms can share the same last sender, so the loop does not stop at
        // the first hit.
        if (last.chatType == 1 && last.sender == sender) {
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, {SenderAvatarUrlRole});
        }
    }
}

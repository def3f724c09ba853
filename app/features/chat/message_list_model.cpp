/*
 * Holds the chat page's messages as list rows and computes each role on request from the message,
 * the page's context and a cached ContentPlace. setMessages turns the present rows into a new list
 * by single removals, updates and inserts, or resets the model when ids repeat or kept messages
 * changed order. setContext replaces who is who and redraws the roles that depend on it. One
 * timer, armed again after each reload and each firing, redraws the content when a shown lecture
 * passes its limit.
 */
#include "features/chat/message_list_model.h"

#include "core/network/body_address.h"
#include "core/storage/app_prefs.h"
#include "features/chat/avatar_service.h"
#include "features/lecture/lecture_body.h"

#include <QDateTime>
#include <QSet>

MessageListModel::MessageListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ChatMessage& m = m_rows.at(index.row());
    switch (role) {
    case MessageIdRole:
        return m.messageId;
    case KindRole:
        return chatMessageTypeIndex(m.type());
    case IsDateRole:
        return m.type() == ChatMessageType::date;
    case Qt::DisplayRole:
    case BodyRole:
        return m.msg;
    case TimeTextRole:
        return timeText(m.createTime);
    case OutgoingRole:
        return m.inOrOut == 1;
    case AvatarUrlRole:
        return AvatarService::resolve(avatarPathOf(m));
    case BadgeRole: {
        // A score of 0, which an unknown sender also gets, leaves the badge empty.
        const qint64 score = scoreOf(m);
        return score > 0 ? QString::number(score) : QString();
    }
    case NameRole:
        return nameOf(m);
    case StateMarkRole:
        return stateMarkOf(m);
    case RetryRole:
        return m.inOrOut == 1 && m.state == 3;
    case LongPressRole:
        return hasLongPress(m);
    case ContentRole:
        return MessageContent::rolesOf(m, m_place);
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        {MessageIdRole, "messageId"}, {KindRole, "kind"},         {IsDateRole, "isDate"},
        {BodyRole, "body"},           {TimeTextRole, "timeText"}, {OutgoingRole, "outgoing"},
        {AvatarUrlRole, "avatarUrl"}, {BadgeRole, "badge"},       {NameRole, "senderName"},
        {StateMarkRole, "stateMark"}, {RetryRole, "canRetry"},    {LongPressRole, "longPress"},
        {ContentRole, "content"},
    };
}

void MessageListModel::setMessages(const QList<ChatMessage>& messages)
{
    // Comes before any row signal, since a view may call data() while handling one and would
    // otherwise read the old host and folders.
    refreshPlace();
    QSet<QString> incoming;
    for (const ChatMessage& m : messages)
        incoming.insert(m.messageId);
    QSet<QString> present;
    // The ids both lists share, here in the old order and in keptInNew in the new one. Rows A B C
    // against B C D give B C twice, so A is removed and D inserted. Against C B the orders differ
    // and the model is reset.
    QStringList kept;
    for (const ChatMessage& m : std::as_const(m_rows)) {
        present.insert(m.messageId);
        if (incoming.contains(m.messageId))
            kept << m.messageId;
    }
    QStringList keptInNew;
    for (const ChatMessage& m : messages) {
        if (present.contains(m.messageId))
            keptInNew << m.messageId;
    }
    // Replacing one message by another leaves the count as it was, and then countChanged is not
    // emitted.
    const int before = count();
    // Kept messages that moved against each other (or duplicate ids): draw the list afresh.
    if (kept != keptInNew || incoming.size() != messages.size() || present.size() != m_rows.size()) {
        beginResetModel();
        m_rows = messages;
        endResetModel();
        if (before != count())
            emit countChanged();
        watchLectureLimits();
        return;
    }
    // Goes from the end so that a removal does not shift the rows still to be visited.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (incoming.contains(m_rows.at(i).messageId))
            continue;
        beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // The rows left are the kept ones, already in their new order, so position i holds either the
    // wanted message or a later one, and then the wanted one is new. Rows B C against B D C: B
    // stays, D is inserted before C, and C matches at 2.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const ChatMessage& next = messages.at(i);
        if (i < m_rows.size() && m_rows.at(i).messageId == next.messageId) {
            if (m_rows.at(i) == next)
                continue;
            m_rows[i] = next;
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at);
            continue;
        }
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
        m_rows.insert(i, next);
        endInsertRows();
    }
    if (before != count())
        emit countChanged();
    watchLectureLimits();
}

void MessageListModel::watchLectureLimits()
{
    // Drops the timer set for the earlier rows, so at most one is pending.
    m_lectureLimit.cancel();
    const qint64 now = Clock::instance().nowMs();
    qint64 next = 0;
    for (const ChatMessage& m : std::as_const(m_rows)) {
        if (MessageContent::viewOf(m) != ContentView::lecture)
            continue;
        const qint64 limit = lectureLimitTimeFromMsg(m.msg);
        // A limit equal to now still counts, as the lecture is valid through that millisecond.
        // Limits already past are left out, so they cannot arm the timer again and again.
        if (limit >= now && (next == 0 || limit < next))
            next = limit;
    }
    if (next == 0)
        return;
    // A lecture is valid through its limit's millisecond; far limits are looked at again each day.
    const qint64 wait = std::min<qint64>(next - now + 1, 24LL * 3600 * 1000);
    // With now at 2000 and the nearest limit at 5000 the wait is 3001, so the timer is due at
    // 5001, the first moment past the limit. A wait cut to one day redraws the content as well and
    // then looks for the next limit again.
    m_lectureLimit = Clock::instance().singleShot(wait, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(count() - 1), {ContentRole});
        watchLectureLimits();
    });
}

void MessageListModel::setContext(const MessageRowContext& context)
{
    if (context == m_context)
        return;
    // Has to be compared before the assignment below overwrites the old paths.
    const bool queuedChanged = context.queuedPaths != m_context.queuedPaths;
    m_context = context;
    // Copies the queued paths out of m_context, so it follows the assignment, and it precedes the
    // signal that makes views read content again.
    refreshPlace();
    if (m_rows.isEmpty())
        return;
    // These three roles are read from the context through avatarPathOf, scoreOf and nameOf. Of the
    // context, content uses only the queued paths.
    QList<int> roles{AvatarUrlRole, BadgeRole, NameRole};
    if (queuedChanged)
        roles << ContentRole;
    emit dataChanged(index(0), index(count() - 1), roles);
}

void MessageListModel::refreshPlace()
{
    m_place.host = AppPrefs::serverHostOrDefault();
    m_place.ownFolders = BodyAddress::appFolders();
    m_place.queuedPaths = m_context.queuedPaths;
}

QString MessageListModel::timeText(qint64 createTime)
{
    if (createTime <= 0)
        return {};
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(createTime).toLocalTime();
    if (!at.isValid())
        return {};
    return at.toString(QStringLiteral("MM-dd HH:mm:ss"));
}

QString MessageListModel::stateMarkOf(const ChatMessage& message)
{
    if (message.inOrOut != 1)
        return {};
    // There is no default branch, so a state outside the enumeration also ends as "withdrawn".
    switch (message.status()) {
    case ChatMessageState::read:
        return QStringLiteral("read");
    case ChatMessageState::unread:
        return QStringLiteral("unread");
    case ChatMessageState::sending:
        return QStringLiteral("sending");
    case ChatMessageState::failed:
        return QStringLiteral("failed");
    case ChatMessageState::withdrawn:
        break;
    }
    return QStringLiteral("withdrawn");
}

bool MessageListModel::hasLongPress(const ChatMessage& message)
{
    switch (message.type()) {
    case ChatMessageType::text:
    case ChatMessageType::image:
    case ChatMessageType::video:
    case ChatMessageType::lecture:
        return true;
    default:
        return false;
    }
}

QString MessageListModel::avatarPathOf(const ChatMessage& message) const
{
    if (message.inOrOut == 1)
        return m_context.selfAvatar;
    // A sender missing from the map gives an empty path, which is passed on to
    // AvatarService::resolve as it is.
    return m_context.senderAvatars.value(message.sender);
}

qint64 MessageListModel::scoreOf(const ChatMessage& message) const
{
    if (message.inOrOut == 1)
        return m_context.selfScore;
    return m_context.isRoom ? m_context.senderScores.value(message.sender) : m_context.peerScore;
}

QString MessageListModel::nameOf(const ChatMessage& message) const
{
    if (message.inOrOut == 1 || message.chatType != 1)
        return {};
    // The context's nickname wins; the one carried by the message fills in when the sender is not
    // in the map or the name is empty.
    const QString shown = m_context.isRoom ? m_context.senderNicknames.value(message.sender) : m_context.peerNickname;
    return shown.isEmpty() ? message.nickname : shown;
}

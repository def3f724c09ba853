/*
 * Checks what MessageListModel offers a view, reading its roles and watching its change signals
 * without any QML. Small helpers build a message and read one role of a row; the tests fill the
 * model, sometimes with a context of names, avatars and scores, and compare the results. The last
 * test fills the same model again and expects row changes instead of a reset.
 */
#include "features/chat/message_list_model.h"

#include "features/chat/avatar_service.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Only an inOrOut of 1 makes alice the sender; other values give bob.
ChatMessage message(const QString& id, qint64 inOrOut, qint64 state, qint64 msgType = 1, const QString& body = "hi")
{
    ChatMessage m;
    m.messageId = id;
    m.chatName = QStringLiteral("bob");
    m.sender = inOrOut == 1 ? QStringLiteral("alice") : QStringLiteral("bob");
    m.msgType = msgType;
    m.msg = body;
    m.inOrOut = inOrOut;
    m.state = state;
    // The id must be a number: "3" gives a time 3 ms after the base, so times rise with the ids.
    // Text that is no number counts as 0.
    m.createTime = 1'700'000'000'000 + id.toLongLong();
    return m;
}

QVariant roleOf(const MessageListModel& model, int row, MessageListModel::Role role)
{
    return model.data(model.index(row), role);
}

TEST(MessageListModelTest, TimeTextIsMonthDayAndTimeWithTwoDigitsOrEmpty)
{
    // Built in local time, so the expected text does not depend on the time zone of the machine.
    // Each part except the year has one digit, which shows the padding.
    const qint64 morning = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)).toMSecsSinceEpoch();
    const struct {
        qint64 createTime;
        QString text;
    } cases[] = {
        {morning, QStringLiteral("03-07 09:05:02")},
        {0, QString()},
        {-5, QString()},
        // Far ahead still gives a time.
        {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)).toMSecsSinceEpoch(), QStringLiteral("12-31 23:59:59")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageListModel::timeText(c.createTime), c.text) << c.createTime;
}

TEST(MessageListModelTest, StateMarkAndRetryFollowTheStoredStateOfOwnMessagesOnly)
{
    // Retry is offered only for an own message in state 3. The states 7 and -1 both read as
    // withdrawn, and an incoming message has an empty mark even in state 3.
    const struct {
        qint64 inOrOut;
        qint64 state;
        const char* mark;
        bool retry;
    } cases[] = {
        {1, 0, "read", false},      {1, 1, "unread", false},     {1, 2, "sending", false}, {1, 3, "failed", true},
        {1, 7, "withdrawn", false}, {1, -1, "withdrawn", false}, {0, 3, "", false},        {0, 1, "", false},
    };
    for (const auto& c : cases) {
        MessageListModel model;
        model.setMessages({message(QStringLiteral("1"), c.inOrOut, c.state)});
        EXPECT_EQ(roleOf(model, 0, MessageListModel::StateMarkRole).toString(), QString::fromLatin1(c.mark))
            << c.inOrOut << "/" << c.state;
        EXPECT_EQ(roleOf(model, 0, MessageListModel::RetryRole).toBool(), c.retry) << c.inOrOut << "/" << c.state;
    }
}

TEST(MessageListModelTest, SideAvatarBadgeNameAndLongPressComeFromTheContext)
{
    MessageRowContext context;
    context.isRoom = true;
    context.selfAvatar = QStringLiteral("http://127.0.0.1/me.png");
    context.selfScore = 12;
    context.senderAvatars.insert(QStringLiteral("bob"), QStringLiteral("http://127.0.0.1/bob.png"));
    context.senderScores.insert(QStringLiteral("bob"), 7);
    MessageListModel model;
    model.setContext(context);
    ChatMessage in = message(QStringLiteral("1"), 0, 1);
    in.chatType = 1;
    in.nickname = QStringLiteral("<b>Bobby</b>");
    // An own voice message: its avatar and badge come from the self fields of the context, and it
    // has neither a name nor a long press.
    ChatMessage voice = message(QStringLiteral("2"), 1, 1, 8, QStringLiteral("/v.aac§3"));
    model.setMessages({in, voice});

    EXPECT_FALSE(roleOf(model, 0, MessageListModel::OutgoingRole).toBool());
    // Compared with the service's own result, so the test does not fix the form of a resolved
    // address.
    EXPECT_EQ(roleOf(model, 0, MessageListModel::AvatarUrlRole).toString(),
              AvatarService::resolve("http://127.0.0.1/bob.png"));
    EXPECT_EQ(roleOf(model, 0, MessageListModel::BadgeRole).toString(), "7");
    // No nickname on the page: the message's own, as it stands.
    EXPECT_EQ(roleOf(model, 0, MessageListModel::NameRole).toString(), "<b>Bobby</b>");
    EXPECT_TRUE(roleOf(model, 0, MessageListModel::LongPressRole).toBool());
    EXPECT_TRUE(roleOf(model, 1, MessageListModel::OutgoingRole).toBool());
    EXPECT_EQ(roleOf(model, 1, MessageListModel::AvatarUrlRole).toString(),
              AvatarService::resolve("http://127.0.0.1/me.png"));
    EXPECT_EQ(roleOf(model, 1, MessageListModel::BadgeRole).toString(), "12");
    EXPECT_EQ(roleOf(model, 1, MessageListModel::NameRole).toString(), "");
    EXPECT_FALSE(roleOf(model, 1, MessageListModel::LongPressRole).toBool());

    // A nickname in the context takes precedence over the one the message carries.
    context.senderNicknames.insert(QStringLiteral("bob"), QStringLiteral("Bob B."));
    // Without an entry for bob the badge must be empty, not "0".
    context.senderScores.clear();
    // The rows are already in place here, so the new context has to reach them without another
    // setMessages().
    model.setContext(context);
    EXPECT_EQ(roleOf(model, 0, MessageListModel::NameRole).toString(), "Bob B.");
    EXPECT_EQ(roleOf(model, 0, MessageListModel::BadgeRole).toString(), "");
}

TEST(MessageListModelTest, AChangedMessageRedrawsOnlyItsRowAndNewOnesAreInserted)
{
    MessageListModel model;
    model.setMessages({message("1", 1, 2), message("2", 0, 1), message("3", 1, 3)});
    // The spies are created after the first fill, so its signals are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // Only message 3 differs, its state going from 3 to 1.
    model.setMessages({message("1", 1, 2), message("2", 0, 1), message("3", 1, 1)});
    ASSERT_EQ(changed.size(), 1);
    // The first two arguments of dataChanged are the corners of the changed range; row 2 in both
    // means that one row alone is redrawn.
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed.first().at(1).value<QModelIndex>().row(), 2);

    // The window of the newest moves on: the oldest leaves, two new come, nothing is drawn afresh.
    model.setMessages({message("2", 0, 1), message("3", 1, 1), message("4", 0, 1), message("5", 0, 1)});
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(removed.size(), 1);
    // This counts signals, not rows: messages 4 and 5 are expected as two separate inserts, and
    // one insert of both would give 1.
    EXPECT_EQ(inserted.size(), 2);
    QStringList ids;
    // The signal counts say nothing about the final order, so the ids are read back as well.
    for (const ChatMessage& m : model.messages())
        ids << m.messageId;
    EXPECT_EQ(ids, (QStringList{"2", "3", "4", "5"}));
}

} // namespace

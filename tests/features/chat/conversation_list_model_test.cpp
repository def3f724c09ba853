/*
 * Checks how a conversation list model turns last messages into preview texts and role values, and
 * which signals it emits when a changed list replaces the one it holds. Messages come from one
 * small helper, and each test overwrites only the fields it cares about.
 */
#include "features/chat/conversation_list_model.h"

#include "core/storage/app_prefs.h"

#include "chat_test_account.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Leaves sender, time and chat type at their defaults, so rows built from it count as messages
// without a time unless a test sets more.
ChatMessage last(qint64 msgType, const QString& body)
{
    ChatMessage m;
    m.messageId = QStringLiteral("1");
    m.chatName = QStringLiteral("bob");
    m.msgType = msgType;
    m.msg = body;
    return m;
}

TEST(ConversationListModelTest, PreviewTakesTheFirstRuleThatApplies)
{
    useChatAccount(QStringLiteral("alice"));
    // Must come after useChatAccount(), because its constructor writes the language into the
    // preferences opened there.
    EnglishTexts english;
    // Type 1 is decided by the text itself: a share phrase first, then an emoji code, else the
    // body unchanged, even if it looks like markup. A type without a rule, such as 99, also shows
    // its body.
    const struct {
        qint64 msgType;
        QString body;
        QString preview;
    } cases[] = {
        {2, "g", "[Goal]"},
        {1, "我今天已完成运动 [EXP/aa_keai]", "[Sport]"}, // a share phrase wins over the emoji
        {25, "video_name≫x", "[Lecture]"},
        {14, "s", "[Inner Story]"},
        {23, "f.pdf", "[File]"},
        {7, "/p.jpg", "[Picture]"},
        {24, "video_path≫v", "[Video]"},
        {8, "/v.aac§3", "[Voice]"},
        {9, "title≫t∯", "[Story]"},
        {1, "look [EXP/aa_keai] here", "[Emojis]"},
        {1, "<img src=http://127.0.0.1/x.png>", "<img src=http://127.0.0.1/x.png>"},
        {99, "unknown kind", "unknown kind"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConversationListModel::previewOf(last(c.msgType, c.body)), c.preview)
            << c.msgType << c.body.toStdString();
}

TEST(ConversationListModelTest, RowsCarryTimeTextLastSenderAndTheExactUnreadCount)
{
    ConversationListModel model;
    Conversation room;
    room.chatName = QStringLiteral("walkgroup");
    room.lastMessage = last(1, QStringLiteral("hi"));
    room.lastMessage.chatType = 1;
    room.lastMessage.sender = QStringLiteral("carol");
    // Three digits, so a count cut off at 99 would fail the check below.
    room.unread = 150;
    Conversation silent;
    silent.chatName = QStringLiteral("bob");
    silent.lastMessage = last(1, QStringLiteral("yo"));
    model.setConversations({room, silent});
    const auto at = [&](int row, ConversationListModel::Role role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(0, ConversationListModel::UnreadRole).toLongLong(), 150);
    EXPECT_TRUE(at(0, ConversationListModel::RoomMessageRole).toBool());
    EXPECT_EQ(at(0, ConversationListModel::LastSenderRole).toString(), "carol");
    EXPECT_EQ(at(1, ConversationListModel::TimeTextRole).toString(), "");
    EXPECT_FALSE(at(1, ConversationListModel::RoomMessageRole).toBool());
}

TEST(ConversationListModelTest, NewsInOneConversationMovesItsRowUpWithoutDrawingTheListAfresh)
{
    QList<Conversation> rows;
    for (const char* name : {"a", "b", "c", "d"}) {
        Conversation c;
        c.chatName = QString::fromLatin1(name);
        c.lastMessage = last(1, QStringLiteral("x"));
        rows << c;
    }
    ConversationListModel model;
    model.setConversations(rows);
    // The spies start after the first fill, so they count only what the second setConversations()
    // emits.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Takes "c" out of a, b, c, d and puts it in front, giving c, a, b, d. That should cost one
    // row move plus one data change at row 0 for the new unread count.
    Conversation news = rows.takeAt(2);
    news.unread = 1;
    rows.prepend(news);
    model.setConversations(rows);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(moved.size(), 1);
    // Stops the test here on a mismatch, since first() on an empty spy would be undefined
    // behaviour.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(model.conversations(), rows);
}

} // namespace

/*
 * Pins how the chat models are built from loosely typed input and what they derive from it. Raw
 * type and state codes stay as integers in a message, and type(), status(), typeLabel() and the
 * share and media flags are worked out from them on demand. Database rows and offline JSON answers
 * pass through readers that turn odd values into defaults, and rows written back must read as
 * equal objects. Most tests are tables of cases, so a new rule usually means one more row.
 */
#include "features/chat/chat_models.h"
#include "features/chat/chat_pending_item.h"

#include <gtest/gtest.h>

namespace {

// The id and chat name are fixed because type() and the flags under test depend on just the code
// and the body.
ChatMessage textMessage(qint64 msgType, const QString& body)
{
    ChatMessage m;
    m.messageId = QStringLiteral("1");
    m.chatName = QStringLiteral("bob");
    m.msgType = msgType;
    m.msg = body;
    return m;
}

// parse throws on malformed text, so a typo in a test literal shows up as an error and not as a
// default value.
nlohmann::ordered_json json(const char* text) { return nlohmann::ordered_json::parse(text); }

} // namespace

TEST(ChatMessageTypeTest, CodesMapToMembersAndPositions)
{
    struct Case {
        qint64 code;
        ChatMessageType type;
        int position;
    };
    // Code and position agree up to 27 and then part. Codes 28 and 29 have no member, so crossOut,
    // code 30, takes position 28, and unknown sits last at 29. Code 29 landing on position 29 is
    // therefore the unknown slot and not a match.
    const Case cases[] = {
        {0, ChatMessageType::date, 0},      {1, ChatMessageType::text, 1},         {12, ChatMessageType::delete_, 12},
        {24, ChatMessageType::video, 24},   {27, ChatMessageType::meditation, 27}, {28, ChatMessageType::unknown, 29},
        {29, ChatMessageType::unknown, 29}, {30, ChatMessageType::crossOut, 28},   {31, ChatMessageType::unknown, 29},
        {-1, ChatMessageType::unknown, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(chatMessageTypeFromCode(c.code), c.type);
        EXPECT_EQ(chatMessageTypeIndex(chatMessageTypeFromCode(c.code)), c.position);
    }
    // The way back gives the code, 30, and not the position, 28; mixing the two up would store a
    // wrong type.
    EXPECT_EQ(chatMessageTypeCode(ChatMessageType::crossOut), 30);
    // The underscore is there because delete is a C++ keyword; it must not leak into the text
    // form.
    EXPECT_EQ(toString(ChatMessageType::delete_), QStringLiteral("ChatMessageType.delete"));
    EXPECT_EQ(toString(ChatMessageType::crossOut), QStringLiteral("ChatMessageType.crossOut"));
}

TEST(ChatMessageTypeTest, TextBodiesAreClassifiedByContent)
{
    struct Case {
        qint64 msgType;
        const char* body;
        ChatMessageType type;
    };
    // Nine numeric parts joined by dashes make a happy message, and decimals are accepted. Eight
    // parts, a letter among them, or an empty part as in "1--3" leave it plain text. The body
    // counts just for code 1: the same nine numbers under code 9 stay imgText, and a meditation
    // word under code 7 stays an image.
    const Case cases[] = {
        {1, "5-6-7-8-9-8-7-6-5", ChatMessageType::happy},
        {1, "1.5-2-3-4-5-6-7-8-9", ChatMessageType::happy},
        {9, "5-6-7-8-9-8-7-6-5", ChatMessageType::imgText},
        {1, "1-2-3-4-5-6-7-8", ChatMessageType::text},
        {1, "1-2-x-4-5-6-7-8-9", ChatMessageType::text},
        {1, "1--3-4-5-6-7-8-9", ChatMessageType::text},
        {1, "我关心家人，也在静修", ChatMessageType::family},
        {1, "我今天已完成运动", ChatMessageType::sport},
        {1, "浇zar", ChatMessageType::water},
        {1, "爱护地球", ChatMessageType::careEarth},
        {1, "为发展太空付出", ChatMessageType::developSpace},
        {1, "学习塔芬", ChatMessageType::learning},
        {1, "今天冥想了", ChatMessageType::meditation},
        {1, "Cross Out: x", ChatMessageType::crossOut},
        {1, "cross out", ChatMessageType::text},
        {7, "冥想", ChatMessageType::image},
        {1, "hello", ChatMessageType::text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(textMessage(c.msgType, QString::fromUtf8(c.body)).type(), c.type);
    }
}

TEST(ChatMessageTypeTest, LabelsAndShareFlagFollowTheType)
{
    // The code says plain text, yet label and share flag follow the type found in the body.
    const ChatMessage meditation = textMessage(1, QStringLiteral("冥想"));
    EXPECT_EQ(meditation.typeLabel(), QStringLiteral("冥想"));
    EXPECT_TRUE(meditation.isShare());
    EXPECT_TRUE(textMessage(1, QStringLiteral("hello")).typeLabel().isEmpty());
    EXPECT_FALSE(textMessage(1, QStringLiteral("hello")).isShare());
    // A code without a member gives an empty label, just as plain text does.
    EXPECT_TRUE(textMessage(31, QStringLiteral("x")).typeLabel().isEmpty());
    EXPECT_EQ(textMessage(7, {}).typeLabel(), QStringLiteral("图片"));
    EXPECT_TRUE(textMessage(7, {}).isMedia());
    EXPECT_TRUE(textMessage(8, {}).isMedia());
    EXPECT_TRUE(textMessage(24, {}).isMedia());
    // Code 25 separates the two flags: it is shareable without being media.
    EXPECT_FALSE(textMessage(25, {}).isMedia());
    EXPECT_TRUE(textMessage(25, {}).isShare());
}

TEST(ChatMessageStateTest, CodesMapToMembers)
{
    struct Case {
        qint64 code;
        ChatMessageState state;
    };
    // The last case shows the fallback: a code outside the known ones reads as withdrawn, the same
    // member as code 4.
    const Case cases[] = {
        {0, ChatMessageState::read},   {1, ChatMessageState::unread},    {2, ChatMessageState::sending},
        {3, ChatMessageState::failed}, {4, ChatMessageState::withdrawn}, {-1, ChatMessageState::withdrawn},
    };
    for (const Case& c : cases) {
        ChatMessage m;
        m.state = c.code;
        EXPECT_EQ(m.status(), c.state) << c.code;
    }
    EXPECT_EQ(toString(ChatMessageState::withdrawn), QStringLiteral("ChatMessageState.withdrawn"));
}

TEST(ChatMessageTest, FromDbReadsRowsLeniently)
{
    // The row leaves out voice_time and edit_time and holds a null nickname, so the checks below
    // cover both an absent column and a null one.
    QVariantMap row{{"message_id", "m1"}, {"chat_name", "bob"}, {"sender", "bob"},    {"nickname", QVariant()},
                    {"whos", "me"},       {"chat_type", 1LL},   {"msg_type", 7LL},    {"msg", "/a.jpg"},
                    {"in_or_out", 0LL},   {"state", 1LL},       {"create_time", 17LL}};
    const ChatMessage m = ChatMessage::fromDb(row);
    EXPECT_EQ(m.messageId, "m1");
    EXPECT_EQ(m.nickname, "");
    EXPECT_FALSE(m.toDbValues()[3].toString().isNull()); // would bind as NULL
    EXPECT_EQ(m.chatType, 1);
    EXPECT_EQ(m.voiceTime, 0);
    EXPECT_EQ(m.editTime, 0);
    EXPECT_EQ(m.createTime, 17);
    // A full round trip: a field forgotten in either direction would break the equality if it held
    // a value other than its default.
    EXPECT_EQ(ChatMessage::fromDb(m.toDb()), m);

    // The chat name is the exception to the lenient reading: a missing column and a value of the
    // wrong type both throw, where other fields fall back to a default.
    row.remove("chat_name");
    EXPECT_THROW(ChatMessage::fromDb(row), std::invalid_argument);
    row.insert("chat_name", 5LL);
    EXPECT_THROW(ChatMessage::fromDb(row), std::invalid_argument);
}

TEST(ChatMessageTest, FromDbRepairsMojibake)
{
    // The three UTF-8 bytes of one character are read as Latin-1, which gives three separate
    // characters. The reader has to put them back together.
    const QString mangled = QString::fromLatin1(QByteArray("\xE4\xBD\xA0"));
    const ChatMessage m =
        ChatMessage::fromDb({{"message_id", "m"}, {"chat_name", "c"}, {"msg", mangled}, {"nickname", mangled}});
    EXPECT_EQ(m.msg, QStringLiteral("你"));
    EXPECT_EQ(m.nickname, QStringLiteral("你"));
    // Correct text must survive the repair. The é alone is one Latin-1 byte, E9, with no
    // continuation bytes after it, so it is not valid UTF-8 and the text stays as it is.
    EXPECT_EQ(ChatMessage::fromDb({{"message_id", "m"}, {"chat_name", "c"}, {"msg", "café"}}).msg, "café");
}

TEST(ChatMessageTest, OfflineAnswerDirectionAndState)
{
    struct Case {
        const char* element;
        qint64 inOrOut;
        qint64 state;
    };
    // The direction is turned round: 1 in the answer becomes 0 here, and other values become 1.
    // With 1 the state is kept, while the other direction gives 0 for states 0 and 1 but 1 for
    // state 5. The string "0x1" counts as 1, whereas the boolean true does not.
    const Case cases[] = {
        {R"({"inOrOut": 1, "state": "1"})", 0, 1},  {R"({"inOrOut": 1, "state": 0})", 0, 0},
        {R"({"inOrOut": 0, "state": 1})", 1, 0},    {R"({"inOrOut": 2, "state": 0})", 1, 0},
        {R"({"inOrOut": 2, "state": 5})", 1, 1},    {R"({"inOrOut": "0x1", "state": 1})", 0, 1},
        {R"({"inOrOut": true, "state": 1})", 1, 0}, {R"({})", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const ChatMessage m = ChatMessage::fromOfflineJson(json(c.element));
        EXPECT_EQ(m.inOrOut, c.inOrOut);
        EXPECT_EQ(m.state, c.state);
    }
}

TEST(ChatMessageTest, OfflineAnswerFieldsAreReadLeniently)
{
    // Each field has an unexpected shape: a numeric id becomes text, 7.9 is cut to 7, " 12 " is
    // trimmed, and a word or an array gives 0. The escapes in msg are the mangled form of a single
    // character, so the repair applies to this reader as well.
    const ChatMessage m = ChatMessage::fromOfflineJson(json(R"({
        "message_id": 1700000000123, "chatName": "room1", "sender": "bob", "nickname": null,
        "chatType": "1", "msgType": 7.9, "msg": "\u00e4\u00bd\u00a0", "voice_time": " 12 ",
        "create_time": "abc", "edit_time": [1]})"));
    EXPECT_EQ(m.messageId, "1700000000123");
    EXPECT_EQ(m.chatName, "room1");
    EXPECT_EQ(m.nickname, "");
    EXPECT_EQ(m.whos, "");
    EXPECT_EQ(m.chatType, 1);
    EXPECT_EQ(m.msgType, 7);
    EXPECT_EQ(m.msg, QStringLiteral("你"));
    EXPECT_EQ(m.voiceTime, 12);
    EXPECT_EQ(m.createTime, 0);
    EXPECT_EQ(m.editTime, 0);
}

TEST(ChatMessageTest, NumFromTable)
{
    struct Case {
        const char* value;
        qint64 expected;
    };
    // JSON numbers are cut towards zero, so -12.9 gives -12. Strings must hold a whole integer,
    // with spaces around it or a hex prefix allowed, so "12.5" gives 0 and not 12.
    const Case cases[] = {
        {"null", 0},     {"12.9", 12}, {"-12.9", -12}, {"\" 42 \"", 42}, {"\"0x1F\"", 31},
        {"\"12.5\"", 0}, {"true", 0},  {"\"-7\"", -7}, {"\"\"", 0},      {"{}", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatMessage::numFrom(json(c.value)), c.expected) << c.value;
}

TEST(ChatPendingItemTest, RowsReadWithDefaults)
{
    const ChatPendingItem item = ChatPendingItem::fromDb(
        {{"id", "m1"}, {"chat_name", "bob"}, {"msg_type", 24LL}, {"title", QVariant()}, {"stage", 1LL}});
    EXPECT_EQ(item.id, "m1");
    EXPECT_EQ(item.title, "");
    EXPECT_EQ(item.retryCount, 0);
    EXPECT_FALSE(item.uploaded()); // stage 1 but no content

    // uploaded() needs both stage 1 and a content path, so each is tried without the other.
    ChatPendingItem done = item;
    done.content = QStringLiteral("/v.mp4");
    EXPECT_TRUE(done.uploaded());
    done.stage = 0;
    EXPECT_FALSE(done.uploaded());
    EXPECT_EQ(ChatPendingItem::fromDb(done.toDb()), done);
    // Column names and values are matched by position, so a field added to one list must be added
    // to the other.
    EXPECT_EQ(ChatPendingItem::columns().size(), done.toDbValues().size());
}

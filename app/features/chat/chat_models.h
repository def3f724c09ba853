#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <nlohmann/json.hpp>

class ChatRow;

// Kinds of chat message. The position of a member is its code for 0..27; `crossOut` (code 30) sits at 28 and
// `unknown` (every other code) at 29. Views select by position, so the order is part of the type.
enum class ChatMessageType {
    date,
    text,
    goal,
    happy,
    plan,
    abo,
    wu,
    image,
    voice,
    imgText,
    result,
    forward,
    delete_, // "delete" is a C++ keyword; its text form is still "ChatMessageType.delete"
    seeInfo,
    insideStory,
    sport,
    vchatVoice,
    vchatVideo,
    family,
    water,
    careEarth,
    developSpace,
    learning,
    file,
    video,
    lecture,
    quiet,
    meditation,
    crossOut,
    unknown,
};

// The member for a stored code; a code that is not in the table gives `unknown`.
ChatMessageType chatMessageTypeFromCode(qint64 code);
// The stored code of a member; -1 for `unknown`, which stands for every other code.
qint64 chatMessageTypeCode(ChatMessageType type);
// Position in declaration order.
inline int chatMessageTypeIndex(ChatMessageType type) { return static_cast<int>(type); }
// "ChatMessageType." followed by the member's name.
QString toString(ChatMessageType type);

// Send and read states; the chat bubble picks its mark by position.
enum class ChatMessageState {
    read,
    unread,
    sending,
    failed,
    withdrawn,
};

// 0 read, 1 unread, 2 sending, 3 failed; every other code is `withdrawn`.
ChatMessageState chatMessageStateFromCode(qint64 code);
inline int chatMessageStateIndex(ChatMessageState state) { return static_cast<int>(state); }
QString toString(ChatMessageState state);

// One stored chat message, one row of `chat_msg`. Texts are never null: a missing text is empty.
struct ChatMessage {
    QString messageId;
    QString chatName;
    QString sender;
    QString nickname;
    QString whos;
    qint64 chatType = 0;
    qint64 msgType = 0;
    QString msg;
    qint64 inOrOut = 0;
    qint64 state = 0;
    qint64 voiceTime = 0;
    qint64 createTime = 0;
    qint64 editTime = 0;

    // The `chat_msg` columns in table order.
    static const QStringList& columns();

    // From a database row; a row whose message_id or chat_name is not a text raises std::invalid_argument.
    static ChatMessage fromDb(const QVariantMap& row);
    static ChatMessage fromDb(const ChatRow& row);
    QVariantMap toDb() const;
    // The values of toDb() in column order, for positional statements.
    QVariantList toDbValues() const;

    // From one element (an object) of the server's offline-message answer.
    static ChatMessage fromOfflineJson(const nlohmann::ordered_json& map);

    // Lenient integer of the offline answers: none 0; numbers truncated; anything else parsed from its text form
    // (decimal with optional sign, or hexadecimal after "0x"), 0 when that fails. A boolean gives 0.
    static qint64 numFrom(const nlohmann::ordered_json& value);

    ChatMessageType type() const;
    ChatMessageState status() const;
    // Label of `type` in the current language; empty for `text` and `unknown`.
    QString typeLabel() const;
    bool isMedia() const;
    bool isShare() const;

    bool operator==(const ChatMessage&) const = default;
};

// One entry of the conversation list. Entries are replaced, never changed in place.
struct Conversation {
    QString chatName;
    QString title;
    QString avatar;
    ChatMessage lastMessage;
    qint64 unread = 0;

    bool operator==(const Conversation&) const = default;
};

// Text form of a row value: none as the empty text, integral numbers without fraction.
QString chatValueText(const QVariant& value);
// The text itself, or a non-null empty text (a null one would bind as SQL NULL).
QString chatNonNullText(const QString& text);
// Text form of a decoded answer value: texts as they are, numbers in decimal, none as the empty text.
QString chatJsonText(const nlohmann::ordered_json& value);

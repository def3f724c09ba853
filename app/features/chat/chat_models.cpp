/*
 * Turns stored rows and decoded server answers into chat messages and back, and works out what
 * kind of message each one is. Rows and offline JSON both end up as a ChatMessage holding raw
 * integer codes, which type() and status() turn into enum members on demand. The type enum doubles
 * as an index into the name and label tables, while the column positions tie reading a row to the
 * list of column names. Orders therefore have to agree: enum with tables, and column names with
 * positions and written values. Plain text messages get a second look, because some shares can be
 * told only by their body.
 */
#include "features/chat/chat_models.h"

#include "core/l10n/app_strings.h"
#include "core/text_encoding/text_encoding.h"
#include "core/utils/lenient.h"
#include "features/chat/chat_row.h"

#include <QMetaType>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// Works only while `unknown` stays the last member; a member added after it would index past both
// tables below.
constexpr int kTypeCount = static_cast<int>(ChatMessageType::unknown) + 1;

// Indexed by enum position. A name too many fails to compile, but one too few silently leaves a
// null pointer at the end, so change this list together with the enum.
constexpr std::array<const char*, kTypeCount> kTypeNames = {
    "date",       "text",       "goal",   "happy",      "plan",      "abo",          "wu",          "image",
    "voice",      "imgText",    "result", "forward",    "delete",    "seeInfo",      "insideStory", "sport",
    "vchatVoice", "vchatVideo", "family", "water",      "careEarth", "developSpace", "learning",    "file",
    "video",      "lecture",    "quiet",  "meditation", "crossOut",  "unknown",
};

QString crossOutLabel() { return QStringLiteral("Cross Out"); } // the same in both languages

// Indexed by position; none for `text` and `unknown`.
using LabelText = QString (*)();
// Holds functions rather than texts, so a label is fetched when it is asked for and can follow a
// change of language.
const std::array<LabelText, kTypeCount> kTypeLabels = {
    AppStrings::msgDate,
    nullptr,
    AppStrings::plateGoal,
    AppStrings::happyIndex,
    AppStrings::msgPlan,
    AppStrings::msgAbo,
    AppStrings::msgWu,
    AppStrings::chatWidgetPictures,
    AppStrings::voice,
    AppStrings::graphic,
    AppStrings::msgResult,
    AppStrings::forward,
    AppStrings::delete_,
    AppStrings::viewProfile,
    AppStrings::innerStory,
    AppStrings::chatWidgetSport,
    AppStrings::msgVoiceCall,
    AppStrings::msgVideoCall,
    AppStrings::chatWidgetFamily,
    AppStrings::chatWidgetWater,
    AppStrings::chatWidgetEarth,
    AppStrings::chatWidgetSpace,
    AppStrings::chatWidgetLearn,
    AppStrings::file,
    AppStrings::video,
    AppStrings::lecture,
    AppStrings::chatWidgetQuiet,
    AppStrings::chatWidgetMeditation,
    crossOutLabel,
    nullptr,
};

// Phrases of the share messages that travel as plain text, tested in this order.
struct SharePhrase {
    const char* phrase;
    ChatMessageType type;
};
// The first phrase found wins, so order matters: a body holding both "关心家人" and "静修" is a `family`
// share, not a `quiet` one.
const std::array<SharePhrase, 9> kSharePhrases = {{
    {"我今天已完成运动", ChatMessageType::sport},
    {"关心家人", ChatMessageType::family},
    {"浇zar", ChatMessageType::water},
    {"爱护地球", ChatMessageType::careEarth},
    {"为发展太空付出", ChatMessageType::developSpace},
    {"学习塔芬", ChatMessageType::learning},
    {"静修", ChatMessageType::quiet},
    {"冥想", ChatMessageType::meditation},
    {"Cross Out", ChatMessageType::crossOut},
}};

// Recognises a body of exactly nine numbers joined by dashes, such as "7-8-6-5-9-7-8-6-7". Spaces
// around a number are fine. A leading minus sign yields an empty first piece, which is no number,
// so such a body is rejected; a date like "2024-01-02" has just three pieces.
bool isHappinessShare(const QString& body)
{
    const QStringList pieces = body.split(QLatin1Char('-'));
    if (pieces.size() != 9)
        return false;
    for (const QString& piece : pieces) {
        bool ok = false;
        piece.trimmed().toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// Looks for the phrases first and tries the number pattern last; no value means the body is
// ordinary text.
std::optional<ChatMessageType> shareTypeByContent(const QString& body)
{
    for (const SharePhrase& p : kSharePhrases) {
        if (body.contains(QString::fromUtf8(p.phrase)))
            return p.type;
    }
    if (isHappinessShare(body))
        return ChatMessageType::happy;
    return std::nullopt;
}

// Positions in `chat_msg`.
enum Column {
    // These positions index ChatMessage::columns(), so both must keep the same order. A column
    // inserted in one alone would make fromDb read its neighbour's value.
    MessageId,
    ChatName,
    Sender,
    Nickname,
    Whos,
    ChatType,
    MsgType,
    Msg,
    InOrOut,
    State,
    VoiceTime,
    CreateTime,
    EditTime
};

// Reads a column the message cannot do without. The exception names the column, which helps to
// find the bad row.
QString requiredText(const ChatRow& row, Column column)
{
    std::optional<QString> text = row.storedText(column);
    if (!text)
        throw std::invalid_argument(
            ("chat_msg row: " + ChatMessage::columns().at(column) + " is not a text").toStdString());
    return *std::move(text);
}

// Drops the fraction towards zero (-3.9 gives -3) and limits the result to the qint64 range. The
// checks must come before the cast, since casting NaN or an out-of-range double is undefined
// behaviour.
qint64 clampToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    const double t = std::trunc(d);
    // The bound is 2^63, one above the largest qint64, because that largest value has no exact
    // double. Hence `>=`: 2^63 itself must not reach the cast.
    if (t >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (t <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(t);
}

// Decimal with an optional sign, or hexadecimal after "0x"; surrounding white space allowed.
std::optional<qint64> parseInteger(const QString& raw)
{
    QString s = raw.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) {
        negative = s.startsWith(QLatin1Char('-'));
        // Just one sign is removed. A second one, as in "+-5", is then refused by the digit checks
        // below.
        s = s.mid(1);
    }
    bool ok = false;
    qint64 n = 0;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = s.mid(2);
        // toLongLong would accept a sign of its own here, so "0x-5" has to be turned away by hand.
        if (digits.isEmpty() || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
            return std::nullopt;
        n = digits.toLongLong(&ok, 16);
    } else {
        for (QChar c : s) {
            // isDigit also accepts digits of other scripts, so the second test keeps to ASCII 0 to
            // 9.
            if (!c.isDigit() || c.unicode() > 0x7F)
                return std::nullopt;
        }
        n = s.toLongLong(&ok, 10);
    }
    if (!ok)
        return std::nullopt;
    // n is not negative at this point, so negating it cannot overflow.
    return negative ? -n : n;
}

} // namespace

// Codes and positions part ways after 27. Code 28 must not be cast, as position 28 is `crossOut`;
// it gives `unknown`, while code 30 gives `crossOut`.
ChatMessageType chatMessageTypeFromCode(qint64 code)
{
    if (code >= 0 && code <= 27)
        return static_cast<ChatMessageType>(code);
    if (code == 30)
        return ChatMessageType::crossOut;
    return ChatMessageType::unknown;
}

// Undoes chatMessageTypeFromCode for every member but `unknown`, whose original code is lost; its
// -1 still maps back to `unknown`.
qint64 chatMessageTypeCode(ChatMessageType type)
{
    switch (type) {
    case ChatMessageType::crossOut:
        return 30;
    case ChatMessageType::unknown:
        return -1;
    default:
        return static_cast<qint64>(type);
    }
}

QString toString(ChatMessageType type)
{
    return QStringLiteral("ChatMessageType.") + QLatin1String(kTypeNames[chatMessageTypeIndex(type)]);
}

ChatMessageState chatMessageStateFromCode(qint64 code)
{
    switch (code) {
    case 0:
        return ChatMessageState::read;
    case 1:
        return ChatMessageState::unread;
    case 2:
        return ChatMessageState::sending;
    case 3:
        return ChatMessageState::failed;
    default:
        return ChatMessageState::withdrawn;
    }
}

QString toString(ChatMessageState state)
{
    static const std::array<const char*, 5> names = {"read", "unread", "sending", "failed", "withdrawn"};
    return QStringLiteral("ChatMessageState.") + QLatin1String(names[chatMessageStateIndex(state)]);
}

QString chatValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Below 9.0e15, which is under 2^53, a whole double converts to an integer exactly, so 3.0
        // becomes "3" rather than gaining a fraction or exponent.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        // Seventeen significant digits are enough to read the same double back, at the price of
        // longer texts: 0.1 becomes "0.10000000000000001".
        return QString::number(d, 'g', 17);
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

QString chatJsonText(const nlohmann::ordered_json& value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    // Booleans become "true" or "false"; arrays and objects become their compact JSON text.
    return QString::fromStdString(value.dump());
}

const QStringList& ChatMessage::columns()
{
    static const QStringList cols = {
        QStringLiteral("message_id"), QStringLiteral("chat_name"),  QStringLiteral("sender"),
        QStringLiteral("nickname"),   QStringLiteral("whos"),       QStringLiteral("chat_type"),
        QStringLiteral("msg_type"),   QStringLiteral("msg"),        QStringLiteral("in_or_out"),
        QStringLiteral("state"),      QStringLiteral("voice_time"), QStringLiteral("create_time"),
        QStringLiteral("edit_time"),
    };
    return cols;
}

ChatMessage ChatMessage::fromDb(const QVariantMap& row) { return fromDb(ChatRow(row, columns())); }

// Only the message id and chat name are mandatory and can raise from here. Nickname and body also
// pass through the mojibake repair, so the message may hold other text than the row did.
ChatMessage ChatMessage::fromDb(const ChatRow& row)
{
    ChatMessage m;
    m.messageId = requiredText(row, MessageId);
    m.chatName = requiredText(row, ChatName);
    m.sender = row.text(Sender);
    m.nickname = repairMojibakeOrNull(row.text(Nickname));
    m.whos = row.text(Whos);
    m.chatType = row.integer(ChatType);
    m.msgType = row.integer(MsgType);
    m.msg = repairUtf8Mojibake(row.text(Msg));
    m.inOrOut = row.integer(InOrOut);
    m.state = row.integer(State);
    m.voiceTime = row.integer(VoiceTime);
    m.createTime = row.integer(CreateTime);
    m.editTime = row.integer(EditTime);
    return m;
}

QString chatNonNullText(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// Values must follow the order of columns(), because toDb() and positional statements pair them by
// position alone.
QVariantList ChatMessage::toDbValues() const
{
    // A null QString binds as SQL NULL; the text columns hold the empty text instead.
    return {chatNonNullText(messageId),
            chatNonNullText(chatName),
            chatNonNullText(sender),
            chatNonNullText(nickname),
            chatNonNullText(whos),
            chatType,
            msgType,
            chatNonNullText(msg),
            inOrOut,
            state,
            voiceTime,
            createTime,
            editTime};
}

QVariantMap ChatMessage::toDb() const { return ChatRow::toMap(columns(), toDbValues()); }

ChatMessage ChatMessage::fromOfflineJson(const nlohmann::ordered_json& map)
{
    // Shared null value, static so that the references returned by `at` stay valid. With it a
    // missing key, or an answer that is no object, reads like an explicit null: empty text or 0.
    static const nlohmann::ordered_json none;
    auto at = [&map](const char* key) -> const nlohmann::ordered_json& {
        if (!map.is_object())
            return none;
        const auto it = map.find(key);
        return it == map.end() ? none : *it;
    };
    // Both raw values are kept in locals because the stored state depends on the server's
    // direction, not on the flipped one.
    const qint64 direction = numFrom(at("inOrOut"));
    const qint64 answerState = numFrom(at("state"));

    ChatMessage m;
    m.messageId = chatJsonText(at("message_id"));
    m.chatName = chatJsonText(at("chatName"));
    m.sender = chatJsonText(at("sender"));
    m.whos = chatJsonText(at("whos"));
    m.nickname = repairMojibakeOrNull(chatJsonText(at("nickname")));
    m.msg = repairUtf8Mojibake(chatJsonText(at("msg")));
    m.chatType = numFrom(at("chatType"));
    m.msgType = numFrom(at("msgType"));
    m.voiceTime = numFrom(at("voice_time"));
    m.createTime = numFrom(at("create_time"));
    m.editTime = numFrom(at("edit_time"));
    // The server's direction is seen from the other side: its 1 is an incoming message here.
    m.inOrOut = direction == 1 ? 0 : 1;
    // Unread needs both values to be non-zero. Direction 1 with state 3 is stored as incoming and
    // unread (0 and 1); direction 0 is stored as outgoing and read, whatever its state.
    m.state = (direction != 0 && answerState != 0) ? 1 : 0;
    return m;
}

qint64 ChatMessage::numFrom(const nlohmann::ordered_json& value)
{
    if (value.is_null())
        return 0;
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                  : static_cast<qint64>(u);
    }
    if (value.is_number_float())
        return clampToInt64(value.get<double>());
    // Texts are parsed here: "0x1F" gives 31 and "-12" gives -12, but "12.5" gives 0 because the
    // dot is no digit. Booleans arrive as "true" or "false" and fail the same way.
    return parseInteger(chatJsonText(value)).value_or(0);
}

// Only messages coded as text are searched, so a body cannot override another code. With msgType 1
// and "冥想" in the body this returns `meditation`, yet msgType stays 1 and is written back as 1.
// The search runs again on each call.
ChatMessageType ChatMessage::type() const
{
    const ChatMessageType byCode = chatMessageTypeFromCode(msgType);
    if (byCode != ChatMessageType::text)
        return byCode;
    return shareTypeByContent(msg).value_or(ChatMessageType::text);
}

ChatMessageState ChatMessage::status() const { return chatMessageStateFromCode(state); }

QString ChatMessage::typeLabel() const
{
    const LabelText label = kTypeLabels[chatMessageTypeIndex(type())];
    // `text` and `unknown` have a null entry in the table, which must not be called.
    return label ? label() : QString();
}

// Files and lectures do not count as media; a lecture is a share instead.
bool ChatMessage::isMedia() const
{
    const ChatMessageType t = type();
    return t == ChatMessageType::image || t == ChatMessageType::video || t == ChatMessageType::voice;
}

// Goes by type(), so a text message recognised by its body counts as a share too. No type is both
// media and share, and some, such as `forward` and `file`, are neither.
bool ChatMessage::isShare() const
{
    switch (type()) {
    case ChatMessageType::goal:
    case ChatMessageType::happy:
    case ChatMessageType::plan:
    case ChatMessageType::abo:
    case ChatMessageType::wu:
    case ChatMessageType::result:
    case ChatMessageType::sport:
    case ChatMessageType::family:
    case ChatMessageType::water:
    case ChatMessageType::careEarth:
    case ChatMessageType::developSpace:
    case ChatMessageType::learning:
    case ChatMessageType::quiet:
    case ChatMessageType::meditation:
    case ChatMessageType::lecture:
    case ChatMessageType::crossOut:
        return true;
    default:
        return false;
    }
}

/*
 * Turns a location string into a page name with its arguments, and decides whether the login state
 * sends it elsewhere. match cuts the path off the location, compares it with each table pattern
 * segment by segment, and lets the matching route build the arguments from the decoded path
 * parameters and query. Decoding is strict inside; its callers fall back to the raw text when it
 * fails. redirect works on the path alone and leaves following the target to its caller.
 */
#include "core/router/route_table.h"

#include "models/abo_plate.h"

#include <QStringList>
#include <QStringDecoder>

#include <array>
#include <cctype>
#include <functional>

namespace RouteTable {

namespace {

using Params = QMap<QString, QString>;
using Query = QMap<QString, QString>;

// One table row. A pattern segment that starts with ":" is a parameter, and its name without the
// colon is the key under which arguments finds the decoded value.
struct Route {
    const char* pattern;
    const char* page;
    std::function<QVariantMap(const Params&, const Query&)> arguments;
};

std::optional<QString> queryValue(const Query& query, const QString& key)
{
    auto it = query.constFind(key);
    return it == query.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

// Leaves the key out when there is no value, so the page keeps its own default; a key present with
// an empty value is still inserted.
void putOptional(QVariantMap& map, const QString& key, const std::optional<QString>& value)
{
    if (value)
        map.insert(key, *value);
}

// Missing, non-numeric and out-of-range text all give 0, so "pos=abc" opens at 0.
int integerOr0(const std::optional<QString>& value)
{
    if (!value)
        return 0;
    bool ok = false;
    const int n = value->toInt(&ok);
    return ok ? n : 0;
}

const std::array<Route, 9>& routes()
{
    // The first match wins, but no path fits two of these rows because their first segments are
    // different literals. A row that begins with a parameter would make the order matter.
    static const std::array<Route, 9> table = {{
        {"/login", "LoginPage",
         [](const Params&, const Query& q) {
             return QVariantMap{
                 {QStringLiteral("otherLogin"), queryValue(q, QStringLiteral("otherLogin")) == QStringLiteral("1")},
                 {QStringLiteral("locked"), queryValue(q, QStringLiteral("locked")) == QStringLiteral("1")}};
         }},
        {"/", "MainShell", [](const Params&, const Query&) { return QVariantMap{}; }},
        {"/chat/:chatName", "ChatPage",
         [](const Params& p, const Query& q) {
             return QVariantMap{
                 {QStringLiteral("chatName"), p.value(QStringLiteral("chatName"))},
                 {QStringLiteral("title"), queryValue(q, QStringLiteral("nickname")).value_or(QString())},
                 {QStringLiteral("embedded"), false}};
         }},
        {"/story-list/:username", "StoryListPage",
         [](const Params& p, const Query& q) {
             return QVariantMap{{QStringLiteral("username"), p.value(QStringLiteral("username"))},
                                {QStringLiteral("pos"), integerOr0(queryValue(q, QStringLiteral("pos")))}};
         }},
        {"/user-happy/:username", "UserHappyPage",
         [](const Params& p, const Query& q) {
             QVariantMap m{{QStringLiteral("username"), p.value(QStringLiteral("username"))}};
             putOptional(m, QStringLiteral("chatName"), queryValue(q, QStringLiteral("chatName")));
             return m;
         }},
        {"/abo/:plate", "AboListPage",
         [](const Params& p, const Query& q) {
             QVariantMap m{
                 {QStringLiteral("plate"), QVariant::fromValue(AboPlate::byKey(p.value(QStringLiteral("plate"))))},
                 {QStringLiteral("embedded"), false}};
             putOptional(m, QStringLiteral("username"), queryValue(q, QStringLiteral("username")));
             return m;
         }},
        {"/user-info/:username", "UserInfoPage",
         [](const Params& p, const Query& q) {
             QVariantMap m{{QStringLiteral("username"), p.value(QStringLiteral("username"))}};
             putOptional(m, QStringLiteral("chatName"), queryValue(q, QStringLiteral("chatName")));
             return m;
         }},
        {"/block-list", "BlockListPage", [](const Params&, const Query&) { return QVariantMap{}; }},
        {"/room-info/:chatName", "RoomInfoPage",
         [](const Params& p, const Query&) {
             return QVariantMap{{QStringLiteral("chatName"), p.value(QStringLiteral("chatName"))}};
         }},
    }};
    return table;
}

// Percent-decoding that fails instead of guessing: a "%" without two hex digits, or bytes that are not UTF-8.
std::optional<QString> strictDecode(const QString& value, bool plusIsSpace)
{
    // Works on bytes, because one character can span several escapes: "%C3%A9" is two bytes and
    // one letter. Text is made from them at the end.
    const QByteArray in = value.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '%') {
            // Near the end mid gives fewer than two bytes, which the size test catches. The digits
            // are tested first because fromHex skips invalid characters instead of failing.
            const QByteArray hex = in.mid(i + 1, 2);
            if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex.at(0))) ||
                !std::isxdigit(static_cast<unsigned char>(hex.at(1))))
                return std::nullopt;
            out.append(QByteArray::fromHex(hex));
            // Skips the two digits; the loop's own step skips the "%".
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    // Stateless makes a sequence cut off at the end, such as a lone "%C3", count as an error
    // instead of waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result in a QString is what runs the decoder, so hasError has to be asked after
    // this line.
    QString text = utf8.decode(out);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// Splits on "&" and "=" before decoding, so an escaped "%26" or "%3D" stays part of its value. "+"
// becomes a space here, unlike in paths.
Query parseQuery(const QString& location)
{
    Query query;
    qsizetype start = location.indexOf(QLatin1Char('?'));
    if (start < 0)
        return query;
    QString text = location.mid(start + 1);
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.truncate(hash);
    for (const QString& pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // The first "=" separates, so "a=b=c" gives "b=c" for "a"; a pair without "=" is a key
        // with an empty value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString rawKey = eq < 0 ? pair : pair.left(eq);
        const QString rawValue = eq < 0 ? QString() : pair.mid(eq + 1);
        // A key that cannot be decoded is kept as written instead of being dropped; its value is
        // treated the same way below.
        const QString key = strictDecode(rawKey, true).value_or(rawKey);
        // The first occurrence of a key wins.
        if (!query.contains(key))
            query.insert(key, strictDecode(rawValue, true).value_or(rawValue));
    }
    return query;
}

std::optional<Params> matchPattern(const QString& pattern, const QString& path)
{
    // Splitting before decoding keeps "/chat/a%2Fb" at three segments, with "a/b" as the chat
    // name. "/" splits into two empty segments, and "/login/" has one too many to match "/login".
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return std::nullopt;
    Params params;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want.at(i).startsWith(QLatin1Char(':'))) {
            // A parameter needs text: "/chat/" has the right number of segments but no chat name,
            // so it does not match.
            if (have.at(i).isEmpty())
                return std::nullopt;
            params.insert(want.at(i).mid(1), safeDecode(have.at(i)));
        } else if (want.at(i) != have.at(i)) {
            return std::nullopt;
        }
    }
    return params;
}

} // namespace

QString pathOf(const QString& location)
{
    qsizetype end = location.size();
    // Takes whichever mark comes first, so "/chat/bob?x=1#top" gives "/chat/bob". A location with
    // nothing before the mark counts as "/".
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QString path = location.left(end);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

std::optional<RouteMatch> match(const QString& location)
{
    const QString path = pathOf(location);
    for (const Route& route : routes()) {
        const QString pattern = QString::fromLatin1(route.pattern);
        if (auto params = matchPattern(pattern, path))
            return RouteMatch{path, pattern, QString::fromLatin1(route.page),
                              route.arguments(*params, parseQuery(location))};
    }
    return std::nullopt;
}

RedirectDecision redirect(const QString& matchedPath, bool logged)
{
    const bool atLogin = matchedPath == QLatin1String(kLogin);
    std::optional<QString> target;
    // Signed out, each path but the login path goes to login; signed in, the login path goes home.
    // Neither target is redirected again while the login state stays the same.
    if (!logged && !atLogin)
        target = QString::fromLatin1(kLogin);
    else if (logged && atLogin)
        target = QString::fromLatin1(kHome);
    // All three values go into one arg call, so an escape in the path, such as the "%2" in
    // "a%2Fb", is not taken for a place marker.
    const QString line = QStringLiteral("[Router] redirect loc=%1 logged=%2 -> %3")
                             .arg(matchedPath, logged ? QStringLiteral("true") : QStringLiteral("false"),
                                  target.value_or(QStringLiteral("null")));
    return {target, line};
}

QString safeDecode(const std::optional<QString>& value)
{
    if (!value || value->isEmpty())
        return QString();
    // "+" stays a plus sign here, as paths require.
    return strictDecode(*value, false).value_or(*value);
}

} // namespace RouteTable

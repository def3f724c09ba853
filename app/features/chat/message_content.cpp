/*
 * Turns a chat message into the map of named values its bubble draws from. viewOf chooses the view
 * from the message type and, for story and happiness bodies, from whether the body has the needed
 * form. rolesOf then starts the map with the view's name and text colour and adds the roles of
 * that one view, using the helpers below for videos, stories and happiness cards. No state is kept
 * between calls: the host, own folders and queued paths that decide between a local file and a
 * server address come in with ContentPlace.
 */
#include "features/chat/message_content.h"

#include "core/l10n/app_strings.h"
#include "core/network/body_address.h"
#include "features/chat/expression_util.h"
#include "features/lecture/lecture_body.h"
#include "features/lecture/lecture_validity.h"
#include "features/story/models/story_item.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kAssets = QStringLiteral("qrc:/qt/qml/Marlowfen/assets/");
constexpr int kMaxPhotos = 9;
// Sizes both tables below and is also the least number of "-" separated parts viewOf asks for
// before it chooses the happiness card.
constexpr int kHappyParts = 9;

QString fileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

// The texts of a happiness card, in the order of its nine parts.
using Text = QString (*)();
// Holds functions, not strings, so each label is fetched when a card's roles are built and not
// once at program start.
constexpr Text kHappyLabels[kHappyParts] = {
    AppStrings::meaningIndex,  AppStrings::efficiencyIndex, AppStrings::happyIndex,
    AppStrings::personalIndex, AppStrings::familyIndex,     AppStrings::friendshipIndex,
    AppStrings::societyIndex,  AppStrings::financeIndex,    AppStrings::hobbyIndex,
};
const char* const kHappyColours[kHappyParts] = {
    "#FF0000", "#FFFF00", "#00FF00", "#0000FF", "#0000FF", "#0000FF", "#0000FF", "#0000FF", "#0000FF",
};

QString escaped(const QString& text)
{
    // Escaping has to come first: the replacements below add "&" and "<" of their own, which would
    // otherwise be escaped too and show up as text.
    QString out = text.toHtmlEscaped();
    // Styled text folds runs of blanks and ignores line breaks; the body keeps both.
    out.replace(QLatin1String("  "), QLatin1String("&nbsp; "));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return out;
}

// Serves videos and lectures alike. A plain video leaves early with "expired" fixed to false,
// while a lecture goes on to its title and validity.
void addVideoRoles(QVariantMap& roles, const ChatMessage& m, bool lecture, const ContentPlace& place)
{
    const QHash<QString, QString> body = MessageContent::parseTvModel(m.msg);
    const bool own = m.inOrOut == 1;
    const QString thumb = body.value(QStringLiteral("img_path"));
    const MessageContent::Source source = MessageContent::thumbnailSource(thumb, own, place);
    roles.insert(QStringLiteral("hasThumb"), !thumb.isEmpty());
    roles.insert(QStringLiteral("thumbLocal"), source.localFile);
    roles.insert(QStringLiteral("thumbRemote"), source.remote);
    roles.insert(QStringLiteral("duration"), body.value(QStringLiteral("duration")));
    if (!lecture) {
        roles.insert(QStringLiteral("expired"), false);
        roles.insert(QStringLiteral("boxLabel"), AppStrings::video());
        return;
    }
    // Trimmed before the test, so a name made only of blanks also gets the untitled text.
    const QString title = body.value(QStringLiteral("video_name")).trimmed();
    roles.insert(QStringLiteral("title"), title.isEmpty() ? AppStrings::lectureUntitled() : title);
    roles.insert(QStringLiteral("boxLabel"), AppStrings::lecture());
    qint64 limit = lectureLimitTimeFromMsg(m.msg);
    // A limit the calendar cannot write never comes: it counts as long term.
    if (limit > 0 && !QDateTime::fromMSecsSinceEpoch(limit).date().isValid())
        limit = 0;
    // The same corrected limit feeds the state and its text, so the two cannot disagree about a
    // limit that was set to 0 above.
    const LectureValidity validity = lectureValidity(limit, Clock::instance().nowMs());
    roles.insert(QStringLiteral("expired"), validity == LectureValidity::expired);
    roles.insert(QStringLiteral("validityText"), lectureValidityText(limit));
}

// "photos" and "photoUrls" have the same length and order, so an index into one fits the other.
// Both hold at most nine entries because splitPhotos stops there.
void addStoryRoles(QVariantMap& roles, const ChatMessage& m, const ContentPlace& place)
{
    const QHash<QString, QString> body = MessageContent::parseStoryTvModel(m.msg);
    const QStringList photos = MessageContent::splitPhotos(body.value(QStringLiteral("photos")));
    QStringList urls;
    for (const QString& photo : photos)
        urls << MessageContent::photoUrl(photo, place.host);
    const QString time = body.value(QStringLiteral("story_time"));
    // A story without a time gets an empty text, and changeStoryTime is called only with something
    // to convert.
    roles.insert(QStringLiteral("storyTime"), time.isEmpty() ? QString() : changeStoryTime(time));
    roles.insert(QStringLiteral("storyContent"), body.value(QStringLiteral("content")));
    roles.insert(QStringLiteral("photos"), photos);
    roles.insert(QStringLiteral("photoUrls"), urls);
}

void addHappyRoles(QVariantMap& roles, const QString& body)
{
    // split keeps empty parts, so the number of parts is the number of "-" plus one, the same sum
    // viewOf checks. That makes at(i) valid for all nine rings, and this must only be called for a
    // body viewOf accepted. Parts after the ninth are ignored.
    const QStringList parts = body.split(QLatin1Char('-'));
    QVariantList rings;
    for (int i = 0; i < kHappyParts; ++i) {
        rings << QVariantMap{
            {QStringLiteral("value"), parts.at(i)},
            {QStringLiteral("label"), kHappyLabels[i]()},
            {QStringLiteral("colour"), QString::fromLatin1(kHappyColours[i])},
        };
    }
    roles.insert(QStringLiteral("rings"), rings);
}

} // namespace

QString toString(ContentView view)
{
    // Without a default branch the compiler can warn when a new view has no name here. The return
    // after the switch covers a value outside the enumeration.
    switch (view) {
    case ContentView::text:
        return QStringLiteral("text");
    case ContentView::plainText:
        return QStringLiteral("plainText");
    case ContentView::voice:
        return QStringLiteral("voice");
    case ContentView::picture:
        return QStringLiteral("picture");
    case ContentView::video:
        return QStringLiteral("video");
    case ContentView::lecture:
        return QStringLiteral("lecture");
    case ContentView::happy:
        return QStringLiteral("happy");
    case ContentView::storyCard:
        return QStringLiteral("storyCard");
    case ContentView::shareCard:
        return QStringLiteral("shareCard");
    case ContentView::labelledShare:
        return QStringLiteral("labelledShare");
    case ContentView::file:
        return QStringLiteral("file");
    }
    return QStringLiteral("text");
}

ContentView MessageContent::viewOf(const ChatMessage& message)
{
    switch (message.type()) {
    case ChatMessageType::imgText: {
        const QHash<QString, QString> body = parseStoryTvModel(message.msg);
        // One photo or some content is enough for the card. A body that holds only a story_time,
        // or no readable pairs at all, falls back to plain text.
        const bool empty = splitPhotos(body.value(QStringLiteral("photos"))).isEmpty() &&
                           body.value(QStringLiteral("content")).isEmpty();
        return empty ? ContentView::plainText : ContentView::storyCard;
    }
    case ChatMessageType::voice:
        return ContentView::voice;
    case ChatMessageType::image:
        return ContentView::picture;
    case ChatMessageType::happy:
        // Nine parts need eight "-". "3-4-5" counts two, plus one makes three, so it is shown as
        // plain text.
        return message.msg.count(QLatin1Char('-')) + 1 < kHappyParts ? ContentView::plainText : ContentView::happy;
    case ChatMessageType::file:
        return ContentView::file;
    case ChatMessageType::video:
        return ContentView::video;
    case ChatMessageType::lecture:
        return ContentView::lecture;
    case ChatMessageType::sport:
    case ChatMessageType::family:
    case ChatMessageType::water:
    case ChatMessageType::careEarth:
    case ChatMessageType::developSpace:
    case ChatMessageType::learning:
    case ChatMessageType::quiet:
    case ChatMessageType::meditation:
    case ChatMessageType::crossOut:
        return ContentView::shareCard;
    case ChatMessageType::goal:
    case ChatMessageType::plan:
    case ChatMessageType::abo:
    case ChatMessageType::wu:
    case ChatMessageType::result:
        return ContentView::labelledShare;
    // Types without a case of their own are drawn as text with emoji, which is why rolesOf still
    // looks at the type inside the text view.
    default:
        return ContentView::text;
    }
}

QHash<QString, QString> MessageContent::parseTvModel(const QString& body) { return readMsgBody(body); }

QHash<QString, QString> MessageContent::parseStoryTvModel(const QString& body)
{
    // Each separator is chosen once for the whole body: a single new mark anywhere switches all
    // pieces to it. "content≫Hi∯photos≫a.jpg,b.jpg" gives content "Hi" and photos "a.jpg,b.jpg".
    const QString pieceSeparator = body.contains(QStringLiteral("∯")) ? QStringLiteral("∯") : QStringLiteral("§§");
    const QString pairSeparator = body.contains(QStringLiteral("≫")) ? QStringLiteral("≫") : QStringLiteral("§:");
    QHash<QString, QString> out;
    for (const QStringView piece : QStringView(body).split(pieceSeparator)) {
        const qsizetype at = piece.indexOf(pairSeparator);
        // -1 means the piece has no pair separator and 0 means nothing stands before it; neither
        // yields a key, so the piece is dropped.
        if (at <= 0)
            continue;
        // Only the first separator splits the pair, so a value may contain the pair separator
        // itself.
        out.insert(piece.left(at).trimmed().toString(), piece.mid(at + pairSeparator.size()).trimmed().toString());
    }
    return out;
}

QStringList MessageContent::splitPhotos(const QString& text)
{
    QStringList out;
    for (const QStringView piece : QStringView(text).split(QLatin1Char(','))) {
        const QStringView photo = piece.trimmed();
        // Blanks are skipped before counting, so they use up none of the nine places: "a.jpg,
        // ,b.jpg" gives two photos.
        if (photo.isEmpty())
            continue;
        out << photo.toString();
        if (out.size() == kMaxPhotos)
            break;
    }
    return out;
}

QString MessageContent::voiceSeconds(const QString& body, qint64 voiceTime)
{
    const qsizetype at = body.indexOf(QStringLiteral("§"));
    if (at >= 0) {
        bool ok = false;
        // The rest of the body must be a number as a whole. "x§ 12" gives 12, while "x§12s", "x§"
        // and "x§0" fall through to the stored time.
        const qint64 seconds = body.mid(at + 1).trimmed().toLongLong(&ok);
        if (ok && seconds > 0)
            return QString::number(seconds);
    }
    // The chat store keeps the clip's length in seconds.
    return voiceTime > 0 ? QString::number(voiceTime) : QString();
}

QString MessageContent::textColour(bool own, ChatMessageType type)
{
    if (own)
        return QStringLiteral("#FFFFFF");
    return type == ChatMessageType::text ? QStringLiteral("#191A1B") : QStringLiteral("#DE000000");
}

MessageContent::Source MessageContent::pictureSource(const QString& body, bool own, const ContentPlace& place)
{
    // Web addresses and "/images/" paths are settled before the local test, so a body that starts
    // like one is never looked up as a file on this machine.
    const bool remote = body.startsWith(QLatin1String("http://")) || body.startsWith(QLatin1String("https://")) ||
                        body.startsWith(QLatin1String("/images/"));
    // A path becomes a file URL only when BodyAddress accepts it for this sender, these folders
    // and these queued uploads. A refused path carries on to the checks below.
    if (!remote && BodyAddress::isOwnLocalFile(body, own, place.ownFolders, place.queuedPaths))
        return {fileUrl(body), {}};
    // "blob:" and other schemes name nothing this app may load.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // A drive path such as "C:\pics\a.jpg" matches as well, because "C:" has the form of a scheme.
    // If it was refused as a local file it ends here with both fields empty and is not joined to
    // the host.
    if (!remote && scheme.match(body).hasMatch())
        return {};
    return {{}, BodyAddress::imageUrl(place.host, body).toString()};
}

MessageContent::Source MessageContent::thumbnailSource(const QString& path, bool own, const ContentPlace& place)
{
    // Leaves both fields empty, in step with the "hasThumb" role, which is false for the same
    // empty path.
    if (path.isEmpty())
        return {};
    // As for pictures, server paths are recognised before the local test; here "/video/" counts as
    // one too. The address is built with rootUrl, where pictures use imageUrl.
    const bool server = path.startsWith(QLatin1String("/video/")) || path.startsWith(QLatin1String("/images/")) ||
                        path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
    if (!server && BodyAddress::isOwnLocalFile(path, own, place.ownFolders, place.queuedPaths))
        return {fileUrl(path), {}};
    return {{}, BodyAddress::rootUrl(place.host, path).toString()};
}

QString MessageContent::photoUrl(const QString& path, const QString& host)
{
    return BodyAddress::imageUrl(host, path).toString();
}

// The kinds here, in sharePhrase and in the share card group of viewOf have to stay the same set.
// A kind added only to viewOf would get a card with an empty picture and an empty phrase.
QString MessageContent::shareImage(ChatMessageType type)
{
    const char* name = nullptr;
    switch (type) {
    case ChatMessageType::sport:
        name = "share_sport.png";
        break;
    case ChatMessageType::family:
        name = "share_family.png";
        break;
    case ChatMessageType::water:
        name = "share_water.png";
        break;
    case ChatMessageType::careEarth:
        name = "share_earth.jpg";
        break;
    case ChatMessageType::developSpace:
        name = "share_space.jpg";
        break;
    case ChatMessageType::learning:
        name = "share_learn.jpg";
        break;
    case ChatMessageType::quiet:
        name = "share_quiet.jpg";
        break;
    case ChatMessageType::meditation:
        name = "share_meditation.jpg";
        break;
    case ChatMessageType::crossOut:
        name = "share_crossout.png";
        break;
    default:
        // Leaving here means the concatenation below is reached only with a name set.
        return {};
    }
    return kAssets + QStringLiteral("ui/") + QLatin1String(name);
}

QString MessageContent::sharePhrase(ChatMessageType type)
{
    switch (type) {
    case ChatMessageType::sport:
        return AppStrings::shareSportContent();
    case ChatMessageType::family:
        return AppStrings::shareFamilyContent();
    case ChatMessageType::water:
        return AppStrings::shareWaterContent();
    case ChatMessageType::careEarth:
        return AppStrings::shareEarthContent();
    case ChatMessageType::developSpace:
        return AppStrings::shareSpaceContent();
    case ChatMessageType::learning:
        return AppStrings::shareLearnContent();
    case ChatMessageType::quiet:
        return AppStrings::shareQuietContent();
    case ChatMessageType::meditation:
        return AppStrings::shareMeditationContent();
    case ChatMessageType::crossOut:
        return AppStrings::shareCrossOutContent();
    default:
        return {};
    }
}

// Text spans go through escaped and emoji spans become image tags, so the tags and line breaks in
// the result come from this code and not from the sender's text.
QString MessageContent::emojiRichText(const QString& body)
{
    QString out;
    for (const ExpressionSpan& span : buildExpressionSpans(body)) {
        // kAssets already ends in "assets/", so that prefix is cut from the span's path:
        // "assets/a/b.png" becomes kAssets followed by "a/b.png". The cut goes by length alone, so
        // an emoji asset has to start with "assets/".
        if (span.isEmoji)
            out += QStringLiteral("<img src=\"%1%2\" width=\"30\" height=\"30\" align=\"middle\">")
                       .arg(kAssets, span.asset.mid(QStringLiteral("assets/").size()));
        else
            out += escaped(span.text);
    }
    return out;
}

QVariantMap MessageContent::rolesOf(const ChatMessage& message, const ContentPlace& place)
{
    const ContentView view = viewOf(message);
    const ChatMessageType type = message.type();
    const bool own = message.inOrOut == 1;
    QVariantMap roles{
        {QStringLiteral("view"), toString(view)},
        {QStringLiteral("textColour"), textColour(own, type)},
    };
    // Each case adds only its own view's roles; the others are absent from the map, not empty. A
    // view must therefore bind only the roles of its own kind.
    switch (view) {
    case ContentView::text:
        roles.insert(QStringLiteral("richText"), emojiRichText(message.msg));
        // Other types also reach this view through the default of viewOf, so the type is tested
        // again: only an incoming message of type text gets the shadow.
        roles.insert(QStringLiteral("shadow"), !own && type == ChatMessageType::text);
        break;
    case ContentView::plainText:
        // Two kinds end up here: a story body is trimmed, a happiness body is shown as it came.
        roles.insert(QStringLiteral("plain"), type == ChatMessageType::imgText ? message.msg.trimmed() : message.msg);
        break;
    case ContentView::voice: {
        const QString seconds = voiceSeconds(message.msg, message.voiceTime);
        // A length of 12 is passed on as 12 followed by a double quote. An unknown length stays
        // empty, so no lone quote mark appears.
        roles.insert(QStringLiteral("voiceText"),
                     AppStrings::voiceTime(seconds.isEmpty() ? QString() : seconds + QLatin1Char('"')));
        break;
    }
    case ContentView::picture: {
        const Source source = pictureSource(message.msg, own, place);
        roles.insert(QStringLiteral("localFile"), source.localFile);
        roles.insert(QStringLiteral("remote"), source.remote);
        break;
    }
    case ContentView::video:
    case ContentView::lecture:
        addVideoRoles(roles, message, view == ContentView::lecture, place);
        break;
    case ContentView::happy:
        addHappyRoles(roles, message.msg);
        break;
    case ContentView::storyCard:
        addStoryRoles(roles, message, place);
        break;
    case ContentView::shareCard:
        roles.insert(QStringLiteral("typeLabel"), message.typeLabel());
        roles.insert(QStringLiteral("shareImage"), shareImage(type));
        roles.insert(QStringLiteral("sharePhrase"), sharePhrase(type));
        break;
    case ContentView::labelledShare:
        roles.insert(QStringLiteral("typeLabel"), message.typeLabel());
        roles.insert(QStringLiteral("plain"), message.msg);
        break;
    case ContentView::file:
        roles.insert(QStringLiteral("plain"), message.msg);
        break;
    }
    return roles;
}

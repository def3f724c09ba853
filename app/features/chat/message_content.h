#pragma once

#include "features/chat/chat_models.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The view a bubble's content takes.
enum class ContentView {
    text,          // text with emoji pictures
    plainText,     // the body as plain text (a happiness or story body not in its form)
    voice,         // voice line
    picture,       // picture
    video,         // video thumbnail or box
    lecture,       // lecture column or box
    happy,         // happiness card of nine rings
    storyCard,     // shared story with its photos
    shareCard,     // share card with its picture and phrase
    labelledShare, // label and body
    file,          // file line
};

QString toString(ContentView view);

// What a body may reach beyond itself: the server host its paths are joined to, and the local files this
// installation wrote (its folders) or queued for upload.
struct ContentPlace {
    QString host;
    QStringList ownFolders;
    QSet<QString> queuedPaths;
};

// The content of a bubble by kind, read from its message. Every role a view binds is computed here.
class MessageContent {
public:
    // The view for a message's kind and body.
    static ContentView viewOf(const ChatMessage& message);

    // Key-value body of videos and lectures (the lecture body reader).
    static QHash<QString, QString> parseTvModel(const QString& body);
    // Story share body: "∯"/"≫", or the older "§§"/"§:"; keys and values trimmed, a later key wins.
    static QHash<QString, QString> parseStoryTvModel(const QString& body);
    // Split at ",", trimmed, blanks dropped, the first nine.
    static QStringList splitPhotos(const QString& text);
    // The length text of a voice clip: the whole seconds after the first "§" when above 0, else the stored
    // `voiceTime` (seconds) when above 0, else empty.
    static QString voiceSeconds(const QString& body, qint64 voiceTime);
    // The text colour: white for an own message; for an incoming one #191A1B on text, else black at 87 %.
    static QString textColour(bool own, ChatMessageType type);

    // The picture of a picture body: a local file (file URL) the rule allows, or an address for the image cache,
    // or neither (the broken-picture box).
    struct Source {
        QString localFile;
        QString remote;
        bool operator==(const Source&) const = default;
    };
    static Source pictureSource(const QString& body, bool own, const ContentPlace& place);
    static Source thumbnailSource(const QString& path, bool own, const ContentPlace& place);
    // The photo of a story share (always from the server) or of the story viewer (local when the rule allows).
    static QString photoUrl(const QString& path, const QString& host);

    // The share picture and the receiving app's own phrase of a share card kind; empty for other kinds.
    static QString shareImage(ChatMessageType type);
    static QString sharePhrase(ChatMessageType type);

    // Escaped rich text of a body with its known emoji as 30 px pictures; nothing else in a body becomes markup.
    static QString emojiRichText(const QString& body);

    // Every role of the content view, by name.
    static QVariantMap rolesOf(const ChatMessage& message, const ContentPlace& place);

private:
    MessageContent() = delete;
};

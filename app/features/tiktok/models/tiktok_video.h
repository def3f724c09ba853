#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// One short video of the feed. Read leniently for the id and strictly for texts: a text field holding a number,
// list or object makes the whole answer unreadable (abo_fields::FieldTypeError).
struct TikTokVideo {
    qint64 id = 0;
    QString username;
    QString title;
    QString imgPath;
    QString videoPath;

    // An item that is not an object reads as an empty one. Throws FieldTypeError.
    static TikTokVideo fromJson(const nlohmann::ordered_json& item);
    // A list of items; a value that is not a list gives none.
    static QList<TikTokVideo> listFromJson(const nlohmann::ordered_json& items);

    QString imgUrl() const { return absoluteUrl(imgPath); }
    QString videoUrl() const { return absoluteUrl(videoPath); }

    // A stored value beginning with "http" unchanged, an empty one stays empty (no picture to fetch); any other after
    // the server's root (the stored host, or the China host), with a "/" between them when the value lacks one.
    static QString absoluteUrl(const QString& stored);

    bool operator==(const TikTokVideo&) const = default;
};

// One page of the feed.
struct TikTokPageResult {
    int totalPages = 1;
    QList<TikTokVideo> videos;
    QString queryId;
};

// A member's works and counters.
struct TikTokUserProfile {
    QList<TikTokVideo> userWorks;
    qint64 likeCount = 0;
    qint64 followCount = 0;
    qint64 followersCount = 0;
};

// A video category: the code a publication sends as "video_type", and its Chinese and English names.
struct VideoType {
    QString code;
    QString nameZh;
    QString nameEn;

    bool operator==(const VideoType&) const = default;
};

#pragma once

#include <QString>
#include <QVariantMap>

#include <stdexcept>

// Thrown by LectureItem::fromMap for a value of another kind than its field (a number where a text belongs).
struct LectureFieldError : std::runtime_error {
    explicit LectureFieldError(const QString& key);
};

// One lecture of the server's library, as the store keeps it.
struct LectureItem {
    QString videoId; // the server's id; unique in the store
    QString videoName;
    QString imgPath;   // as the server sends it: a path under its web root, or a full URL
    QString videoPath; // as the server sends it
    QString duration;  // for display, as the server sends it
    qint64 createTime = 0;

    // The six columns (no "id").
    QVariantMap toMap() const;
    // A missing or null text is empty, a missing or null "create_time" 0; a value of another kind throws.
    static LectureItem fromMap(const QVariantMap& map);

    // The lecture's chat-message body: video_name, img_path, video_path, limit_time, duration in this order, "≫"
    // between key and value and "∯" between pairs, nothing escaped. limitTime in epoch ms, 0 for long term.
    QString toMsgString(qint64 limitTime) const;

    bool operator==(const LectureItem&) const = default;
};

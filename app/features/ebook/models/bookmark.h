#pragma once

#include "features/ebook/models/reader_position.h"

#include <QString>

#include <nlohmann/json.hpp>

// A marked page, kept locally and on the server.
struct Bookmark {
    QString id; // "bm_" + creation time in ms
    qint64 bookId = 0;
    ReaderPosition position;
    QString anchorId; // the first anchor of the marked page
    QString title;    // see markTitle
    QString note;     // always empty when made here
    qint64 time = 0;

    // The position from a nested "position" object, else from the flat keys of the bookmark itself.
    static Bookmark fromJson(const nlohmann::ordered_json& json);
    // The local form: id, bookId, position (nested), anchorId, title, note, time.
    nlohmann::ordered_json toJson() const;
    // The server's form: id, username, bookId, anchorId, title, note, time, position.
    nlohmann::ordered_json toCloudJson(const QString& username) const;

    // The title of a mark or note on a block: its first 30 characters, "…" appended when cut.
    static QString markTitle(const QString& blockText);

    bool operator==(const Bookmark&) const = default;
};

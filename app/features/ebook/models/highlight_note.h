#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// A highlight and/or a note on one block; kept on this machine only.
struct HighlightNote {
    QString id; // "hn_" + creation time in ms
    qint64 bookId = 0;
    QString anchorId;
    QString title;   // Bookmark::markTitle of the block's text
    QString note;    // trimmed; may be empty
    QString color;   // "yellow" when highlighted, empty when not
    qint64 time = 0; // of the last change

    static constexpr const char* kHighlightColor = "yellow";

    bool hasHighlight() const { return !color.isEmpty(); }

    static HighlightNote fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const HighlightNote&) const = default;
};

#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One line of a book's table of contents.
struct TocEntry {
    QString id; // the anchor of the block where the entry begins
    QString title;
    qint64 level = 0; // nesting depth

    static TocEntry fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const TocEntry&) const = default;
};

#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

// A place in a book: the chapter, the first block of the page and how far into the book that block lies.
struct ReaderPosition {
    qint64 chapterIndex = 0;
    qint64 blockIndex = 0; // index in the chapter's block list of the page's first block
    qint64 charOffset = 0; // always 0 when written here
    double percent = 0.0;  // blockIndex / the chapter's block count: a fraction, not a percentage

    // The place of block blockIndex in a chapter of blockCount blocks (fraction 0 without blocks).
    static ReaderPosition at(qint64 chapterIndex, qint64 blockIndex, qint64 blockCount);

    static ReaderPosition fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const ReaderPosition&) const = default;
};

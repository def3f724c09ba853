#pragma once

#include "features/ebook/models/block.h"

#include <QList>

#include <nlohmann/json.hpp>

// The whole text of a book, as the server sends it: one chapter of blocks.
struct Chapter {
    qint64 chapterIndex = 0;
    QList<Block> blocks;

    // A non-list "blocks" gives no blocks, an element that is not an object an empty block. The answer's "title"
    // is checked (a text or nothing) and not kept.
    static Chapter fromJson(const nlohmann::ordered_json& json);

    bool operator==(const Chapter&) const = default;
};

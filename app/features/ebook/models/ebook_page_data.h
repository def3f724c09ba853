#pragma once

#include "features/ebook/models/block.h"
#include "features/ebook/models/reader_position.h"

#include <QList>

// The lines of a text block that a page shows: all of them, or a slice of a block taller than the page.
struct LineRange {
    int from = 0;
    int count = -1; // -1: to the end

    bool isWhole() const { return from == 0 && count < 0; }
    bool operator==(const LineRange&) const = default;
};

// One laid-out page: its blocks in book order and the index (in the chapter's block list) of its first block. Only
// the first block of a page can be a slice of a taller block; every slice keeps the block's index and anchor.
struct EbookPageData {
    QList<Block> blocks;
    qint64 startIndex = 0;
    LineRange firstBlockLines;

    ReaderPosition toPosition(qint64 chapterIndex, qint64 blockCount) const
    {
        return ReaderPosition::at(chapterIndex, startIndex, blockCount);
    }

    bool operator==(const EbookPageData&) const = default;
};

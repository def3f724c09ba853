#pragma once

#include "features/ebook/models/block.h"
#include "features/ebook/models/search_hit.h"

#include <QList>
#include <QString>

// The in-book search: the first occurrence in each text or heading block, ignoring case, with its surroundings.
class EbookSearch {
public:
    static constexpr qsizetype kContext = 20; // characters kept on each side of a hit

    // Every block (pictures and blank texts aside) that holds query, in book order, one hit each. An empty query
    // finds nothing.
    static QList<SearchHit> search(const QList<Block>& blocks, const QString& query);
    // text around [at, at + length): kContext characters each side, "…" where the text was cut.
    static QString snippet(const QString& text, qsizetype at, qsizetype length);

private:
    EbookSearch() = delete;
};

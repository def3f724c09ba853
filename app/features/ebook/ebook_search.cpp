/*
 * Scans the blocks in order for a lower-cased query and cuts a short excerpt around the first
 * match in each.
 */
#include "features/ebook/ebook_search.h"

#include <algorithm>

QList<SearchHit> EbookSearch::search(const QList<Block>& blocks, const QString& query)
{
    QList<SearchHit> hits;
    const QString needle = query.toLower();
    if (needle.isEmpty())
        return hits;
    for (const Block& block : blocks) {
        if (block.isImage() || block.text.isEmpty())
            continue;
        // Only the position comes from the lower-cased copy; the excerpt keeps the original
        // capitals.
        const qsizetype at = block.text.toLower().indexOf(needle);
        if (at < 0)
            continue;
        hits.push_back({block.anchorId, snippet(block.text, at, needle.size()), block.isHeading()});
    }
    return hits;
}

QString EbookSearch::snippet(const QString& text, qsizetype at, qsizetype length)
{
    // Positions come from the lower-cased text; where lower case changed a length they may be off, never outside.
    const qsizetype start = std::clamp<qsizetype>(at - kContext, 0, text.size());
    // In 100 characters, a 4-character hit at 50 gives 30 to 74 with "…" on both sides.
    const qsizetype end = std::clamp<qsizetype>(at + length + kContext, start, text.size());
    QString cut = text.mid(start, end - start);
    if (start > 0)
        cut.prepend(QChar(0x2026));
    if (end < text.size())
        cut.append(QChar(0x2026));
    return cut;
}

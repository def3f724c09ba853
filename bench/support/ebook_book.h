/*
 * Builds a book as a list of blocks from one seeded random generator, which the paragraph
 * functions take by reference and advance. The text of a block therefore depends on the draws made
 * before it: adding, removing or reordering a draw changes what follows. Both scripts share the
 * same pattern of headings, paragraphs and anchors.
 */
#pragma once

#include "features/ebook/models/block.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

// The generated book of the ebook benchmarks: about 5 MB of UTF-8 in 20,000 paragraphs with a heading every 50,
// Latin words or CJK characters, the same every run.
namespace bench_ebook {

constexpr int kParagraphs = 20000;

inline const QStringList& latinWords()
{
    static const QStringList words =
        QStringLiteral(
            "the of and to in a is that for it as was with be by on not he this are or his from at which but have an "
            "they you were her she there been one all we their has would when if so no will more about its out up into "
            "them can only other new some what could time these two may then first any my now such like our over man "
            "me "
            "even most made after also did many before must through back years where much your way well down should "
            "because each just those people how too little state good very make world still own see men work long get "
            "here between both life being under never day same another know while last might us great old year off "
            "come since against go came right used take three extraordinarily incomprehensible")
            .split(' ');
    return words;
}

inline QString latinParagraph(QRandomGenerator& random)
{
    QString text;
    // A target of 200 to 299 characters; the last word may run past it.
    const int length = 200 + int(random.bounded(100));
    while (text.size() < length) {
        text += latinWords()[int(random.bounded(latinWords().size()))];
        text += random.bounded(12) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
    }
    text[0] = text[0].toUpper();
    return text.trimmed() + '.';
}

inline QString cjkParagraph(QRandomGenerator& random)
{
    QString text;
    const int length = 70 + int(random.bounded(30)); // about 250 bytes of UTF-8
    while (text.size() < length) {
        // Covers U+4E00 to U+9DFF, where each character takes three bytes in UTF-8.
        text += QChar(char16_t(0x4E00 + random.bounded(0x5000)));
        if (random.bounded(10) == 0)
            text += random.bounded(3) == 0 ? QChar(0x3002) : QChar(0xFF0C);
    }
    return text;
}

inline QList<Block> book(bool cjk)
{
    QRandomGenerator random(42);
    QList<Block> blocks;
    blocks.reserve(kParagraphs + kParagraphs / 50);
    for (int i = 0; i < kParagraphs; ++i) {
        Block block;
        if (i % 50 == 0) {
            block.type = QStringLiteral("heading");
            // Levels cycle through 1, 2 and 3: i = 0 gives 1, 50 gives 2, 100 gives 3 and 150
            // gives 1 again.
            block.level = 1 + (i / 50) % 3;
            block.text = cjk ? cjkParagraph(random).left(12) : latinParagraph(random).left(40);
            blocks.push_back(block);
            // Clears the heading's type and level, which would otherwise carry over to the
            // paragraph.
            block = Block();
        }
        block.text = cjk ? cjkParagraph(random) : latinParagraph(random);
        // Only paragraphs get an anchor, p0 to p19999; headings are added without one.
        block.anchorId = QStringLiteral("p") + QString::number(i);
        blocks.push_back(block);
    }
    return blocks;
}

// Encodes each text to count it, since QString::size() gives UTF-16 units, not bytes.
inline qint64 utf8Size(const QList<Block>& blocks)
{
    qint64 bytes = 0;
    for (const Block& b : blocks)
        bytes += b.text.toUtf8().size();
    return bytes;
}

} // namespace bench_ebook

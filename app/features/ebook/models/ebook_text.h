#pragma once

#include <QString>

// A text cut to at most `length` characters, "…" appended when cut; never splits a character in two.
inline QString ebookCut(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    const qsizetype cut = text.at(length - 1).isHighSurrogate() ? length - 1 : length;
    return text.left(cut) + QChar(0x2026);
}

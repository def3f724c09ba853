#pragma once

#include <QString>

// Repairs a text whose characters are really UTF-8 bytes read one byte per character ("ä½\xa0" back to "你").
// Texts with a character above U+00FF, plain ASCII and texts whose bytes are no valid UTF-8 come back unchanged.
QString repairUtf8Mojibake(const QString& text);
// The same; an empty text is returned unchanged.
QString repairMojibakeOrNull(const QString& text);

// UTF-8 in which every malformed or unfinished sequence (its longest valid start, or one bad byte) becomes one
// U+FFFD, as browsers decode; never fails.
QString decodeUtf8Lenient(const QByteArray& bytes);

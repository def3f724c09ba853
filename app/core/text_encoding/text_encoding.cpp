/*
 * Turns bytes, or characters that stand for bytes, into text as UTF-8. Both public paths first try
 * Qt's strict decoder. On an error the repair hands back its input untouched, while the lenient
 * decoder goes over the bytes again by hand and puts in replacement characters.
 */
#include "core/text_encoding/text_encoding.h"

#include <QStringDecoder>

QString repairUtf8Mojibake(const QString& text)
{
    if (text.isEmpty())
        return text;
    bool high = false;
    for (QChar c : text) {
        // Such a character cannot stand for a single byte, so the text was not misread this way.
        if (c.unicode() > 0xFF)
            return text;
        if (c.unicode() >= 0x80)
            high = true;
    }
    if (!high)
        return text;
    // Stateless makes a sequence cut off at the end count as an error instead of being held for
    // more input.
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = strict.decode(text.toLatin1());
    if (strict.hasError())
        return text;
    return decoded;
}

QString repairMojibakeOrNull(const QString& text) { return text.isEmpty() ? text : repairUtf8Mojibake(text); }

namespace {

// The slow path, for input that holds malformed sequences.
QString decodeWithReplacements(const QByteArray& bytes)
{
    constexpr char32_t kReplacement = 0xFFFD;
    QString out;
    out.reserve(bytes.size());
    const auto put = [&out](char32_t cp) {
        if (cp > 0xFFFF) {
            out += QChar::highSurrogate(cp);
            out += QChar::lowSurrogate(cp);
        } else {
            out += QChar(char16_t(cp));
        }
    };
    int needed = 0;
    int seen = 0;
    char32_t cp = 0;
    // The range allowed for the next byte. Only the first continuation byte may have a narrower
    // one: after E0 and F0 it bars overlong forms, after ED surrogates, after F4 values above
    // U+10FFFF.
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            ++i;
            if (b <= 0x7F) {
                put(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                lower = b == 0xE0 ? 0xA0 : 0x80;
                upper = b == 0xED ? 0x9F : 0xBF;
                needed = 2;
                cp = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                lower = b == 0xF0 ? 0x90 : 0x80;
                upper = b == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                cp = b & 0x07;
            } else {
                put(kReplacement);
            }
            continue;
        }
        // For E4 BD 41 the byte 41 breaks the sequence: one U+FFFD is put out, then 41 is read
        // again as "A".
        if (b < lower || b > upper) {
            // The sequence broke off: replace what was read and look at this byte afresh.
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            put(kReplacement);
            continue;
        }
        ++i;
        lower = 0x80;
        upper = 0xBF;
        // Each continuation byte adds six bits: E4 BD A0 goes from 4 to 0x13D to 0x4F60.
        cp = (cp << 6) | (b & 0x3F);
        if (++seen == needed) {
            put(cp);
            needed = seen = 0;
        }
    }
    // The input ended inside a sequence, which counts as one error however many of its bytes were
    // read.
    if (needed != 0)
        put(kReplacement);
    return out;
}

} // namespace

QString decodeUtf8Lenient(const QByteArray& bytes)
{
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = strict.decode(bytes);
    return strict.hasError() ? decodeWithReplacements(bytes) : text;
}

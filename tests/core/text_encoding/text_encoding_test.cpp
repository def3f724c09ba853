/*
 * Covers two ways to get readable text from UTF-8: repairing strings that hold one character per
 * byte, and decoding raw bytes that contain broken sequences.
 */
#include "core/text_encoding/text_encoding.h"

#include <gtest/gtest.h>

TEST(TextEncodingTest, RepairsOnlyTextsThatAreReallyUtf8Bytes)
{
    // The UTF-8 form of 你 is E4 BD A0; here each byte has become a character.
    const QString mojibake = QString(QChar(0xE4)) + QChar(0xBD) + QChar(0xA0);
    struct Case {
        QString text;
        QString expected;
    };
    // In "café" the é is E9, which would open a three-byte sequence, but nothing follows, so the
    // text stays as it is.
    const std::vector<Case> cases = {
        {mojibake, "你"},
        {"x" + mojibake + "y", "x你y"},
        {"café", "café"},                   // Latin-1 bytes that are no UTF-8
        {mojibake + "你", mojibake + "你"}, // a unit above 0xFF: left alone
        {"plain ascii", "plain ascii"},
        {"", ""},
        {QString(QChar(0xE4)) + QChar(0xBD), QString(QChar(0xE4)) + QChar(0xBD)}, // cut sequence
        {QString(QChar(0xC0)) + QChar(0x80), QString(QChar(0xC0)) + QChar(0x80)}, // overlong
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairUtf8Mojibake(c.text), c.expected) << c.text.toStdString();
        EXPECT_EQ(repairMojibakeOrNull(c.text), c.expected);
    }
}

TEST(TextEncodingTest, LenientDecodingReplacesEachBrokenSequenceOnce)
{
    const QString r(QChar(0xFFFD));
    struct Case {
        QByteArray bytes;
        QString expected;
    };
    // A valid start that breaks off gives one replacement: E4 BD before } becomes a single U+FFFD.
    // Bytes that cannot form a sequence are replaced one by one, so ED A0 80 gives three. The
    // literal after \xFF is split because the hex escape would take in the b.
    const std::vector<Case> cases = {
        {"plain \xE4\xBD\xA0 \xF0\x9F\x98\x80", QString("plain 你 ") + QString::fromUcs4(U"\U0001F600", 1)},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xE4\xBD}", r + "}"},              // unfinished three-byte sequence
        {"x\xE4\xBD", "x" + r},              // cut at the end
        {"\xC0\x80", r + r},                 // overlong: two bad bytes
        {"\xED\xA0\x80", r + r + r},         // an encoded surrogate
        {"\xF4\x90\x80\x80", r + r + r + r}, // above U+10FFFF
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeUtf8Lenient(c.bytes), c.expected) << c.bytes.toHex().constData();
}

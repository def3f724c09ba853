/*
 * Orders texts in three groups: those starting with an ASCII digit, then ASCII letters, then
 * everything else, including blank texts. Leading and trailing blanks are ignored for the group
 * and the key. Within a group the sort key decides, which for a Han character is its pinyin
 * initial from a table built on first use, and the full texts settle what is left.
 */
#include "core/utils/abo_sort.h"

#include "core/utils/pinyin_initials.h"

#include <array>

namespace {

constexpr char16_t kFirstHan = 0x4E00;
constexpr char16_t kLastHan = 0x9FA5;

// The blanks trimmed before grouping: the ASCII controls 9..13, the Unicode spaces and the byte-order mark.
bool isSortBlank(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0xFEFF;
}

// Returns a view into text, so it is valid only as long as text lives.
QStringView trimmedForSort(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSortBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && isSortBlank(text[end - 1].unicode()))
        --end;
    return QStringView(text).mid(begin, end - begin);
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

int groupOf(QStringView trimmed)
{
    if (trimmed.isEmpty())
        return 3;
    if (isAsciiDigit(trimmed.front()))
        return 1;
    if (isAsciiLetter(trimmed.front()))
        return 2;
    return 3;
}

using InitialTable = std::array<char, kLastHan - kFirstHan + 1>;

const InitialTable& initialTable()
{
    // Built once, at the first lookup, with one slot for each of the 20902 characters from U+4E00
    // to U+9FA5. Characters that no row lists keep 0.
    static const InitialTable table = [] {
        InitialTable t{};
        for (const PinyinInitialRow& row : pinyinInitialRows()) {
            // Each row must end in a zero character and hold only characters of that range, or the
            // index would leave the table.
            for (const char16_t* c = row.characters; *c; ++c)
                t[size_t(*c - kFirstHan)] = row.letter;
        }
        return t;
    }();
    return table;
}

int sign(int value) { return (value > 0) - (value < 0); }

} // namespace

char pinyinInitialOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < kFirstHan || u > kLastHan)
        return 0;
    return initialTable()[size_t(u - kFirstHan)];
}

int aboContentGroup(const QString& text) { return groupOf(trimmedForSort(text)); }

QString aboSortKey(const QString& text)
{
    const QStringView trimmed = trimmedForSort(text);
    switch (groupOf(trimmed)) {
    case 1:
        // Digits compare as text, not as numbers, so "10" comes before "9".
        return trimmed.toString();
    case 2:
        return trimmed.toString().toLower();
    default:
        break;
    }
    if (trimmed.isEmpty())
        return {};
    const QChar first = trimmed.front();
    // A 0 means no known initial; the character then serves as its own key.
    if (const char letter = pinyinInitialOf(first))
        return QString(QChar::fromLatin1(letter));
    return QString(first);
}

// "Bob" and "bob" share the key "bob", so the last comparison puts "Bob" first. The result is 0
// only for identical texts, which keeps the order stable between runs.
int compareAboContent(const QString& a, const QString& b)
{
    const int groupA = aboContentGroup(a);
    const int groupB = aboContentGroup(b);
    if (groupA != groupB)
        return groupA - groupB;
    if (const int byKey = QString::compare(aboSortKey(a), aboSortKey(b), Qt::CaseSensitive); byKey != 0)
        return sign(byKey);
    return sign(QString::compare(a, b, Qt::CaseSensitive));
}

/*
 * Fixes the order of lists that mix digits, Latin and Chinese text. A text gets a group, 1 for a
 * leading digit, 2 for an ASCII letter and 3 for the rest, then a key within the group; comparing
 * and sorting build on both. The last test sorts one list in two ways and expects the same order.
 */
#include "core/utils/abo_sort.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Makes a string of one UTF-16 unit, so that half of a surrogate pair can be written as a key.
QString hi(char16_t c) { return QString(QChar(c)); }

} // namespace

TEST(AboSortTest, GroupsAndKeys)
{
    struct Case {
        QString text;
        int group;
        QString key;
    };
    // Outer white space is dropped first, U+3000 and U+FEFF included. Groups 1 and 2 keep the
    // whole text as key, lower-cased in group 2. Group 3 keeps one unit: the pinyin initial if
    // there is one (张三 gives Z), otherwise the unit itself, so 😀 gives D83D.
    const std::vector<Case> cases{
        {"10x", 1, "10x"},
        {" 2 ", 1, "2"},
        {"Apple Pie", 2, "apple pie"},
        {"\t\u3000ÄBc\uFEFF", 3, "Ä"},
        {"ZÜRICH", 2, "zürich"},
        {"", 3, ""},
        {"  ", 3, ""},
        {"\u00A0\u2028", 3, ""},
        {"#x", 3, "#"},
        {"张三", 3, "Z"},
        {"啊", 3, "A"},
        {"冶炼", 3, "冶"},
        {"龟", 3, "G"},
        {"一二", 3, "Y"},
        {"１２", 3, "１"},
        {"\u9FA5", 3, "\u9FA5"},
        {QString::fromUtf8("😀x"), 3, hi(0xD83D)},
        {hi(0xDE00), 3, hi(0xDE00)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(aboContentGroup(c.text), c.group) << c.text.toStdString();
        EXPECT_EQ(aboSortKey(c.text), c.key) << c.text.toStdString();
    }
}

TEST(AboSortTest, TellingEntriesOfThePinyinTable)
{
    // 0 means no initial, as for 冶 and for a Latin letter.
    const std::vector<std::pair<char16_t, char>> cases{{u'一', 'Y'}, {u'阿', 'A'}, {u'哦', 'O'}, {u'长', 'C'},
                                                       {u'行', 'X'}, {u'重', 'Z'}, {u'会', 'H'}, {u'乐', 'L'},
                                                       {u'龟', 'G'}, {u'冶', 0},   {u'座', 'Z'}, {u'A', 0}};
    for (const auto& [c, letter] : cases)
        EXPECT_EQ(pinyinInitialOf(QChar(c)), letter) << int(c);
}

// Digits compare as text, so "10" comes before "2". Where the keys are equal, as for "Apple" and
// "apple", the original text decides. Units are compared rather than code points: 😀 starts with
// D83D and so precedes ！ (FF01).
TEST(AboSortTest, PairsCompareInTheOneOrder)
{
    // Each pair: the first sorts strictly before the second.
    const std::vector<std::pair<QString, QString>> before{
        {"10", "2"},
        {"9", "A"},
        {"Apple", "apple"},
        {" Goal", "Goal"},
        {"张三", "赵四"},
        {"座", "冶炼"},
        {"  ", "#x"},
        {"", "  "},
        {"#x", "啊"},
        {"Z", "["},
        {"啊", "["},
        {"[", "_"},
        {"_", "{"},
        {"冶", hi(0xD83D) + hi(0xDE00)},
        {hi(0xD83D) + hi(0xDE00), QString::fromUtf8("！")},
        {"z", "１"},
    };
    for (const auto& [a, b] : before) {
        EXPECT_LT(compareAboContent(a, b), 0) << a.toStdString() << " / " << b.toStdString();
        EXPECT_GT(compareAboContent(b, a), 0) << b.toStdString() << " / " << a.toStdString();
    }
    EXPECT_EQ(compareAboContent("same 内容", "same 内容"), 0);
}

TEST(AboSortTest, ASortGivesTheListedOrder)
{
    QStringList texts{"b", "A", "10", "2", "张三", "啊", "", "#x"};
    // The function passed in gives the text by which an element is sorted.
    sortByAboContent(texts, [](const QString& s) { return s; });
    EXPECT_EQ(texts, (QStringList{"10", "2", "A", "b", "", "#x", "啊", "张三"}));

    QStringList byComparison{"b", "A", "10", "2", "张三", "啊", "", "#x"};
    std::sort(byComparison.begin(), byComparison.end(),
              [](const QString& a, const QString& b) { return compareAboContent(a, b) < 0; });
    EXPECT_EQ(byComparison, texts);
}

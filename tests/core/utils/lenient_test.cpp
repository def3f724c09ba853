/*
 * Holds the readers of loosely typed JSON and database values to tables of input and expected
 * result. A value of the wrong kind is no error: numbers fall back to a given or zero default,
 * maps and lists to an empty one, texts to an empty string. Where a row's fallback differs from
 * its result, the row shows which of the two was used.
 */
#include "core/utils/lenient.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

TEST(LenientTest, NumFromReadsNumbersFlagsAndIntegerTexts)
{
    struct Case {
        ordered_json value;
        qint64 fallback;
        qint64 expected;
    };
    // A JSON number loses its fraction towards zero (-12.9 gives -12), but a text must be a whole
    // integer, so "12.5" and "1e3" give 0 here rather than 12 or 1000. The false row expects 0
    // beside a fallback of 9, so a flag counts as a value. The long row of nines exceeds what
    // qint64 holds and gives its fallback, 6.
    const std::vector<Case> cases = {
        {" 42 ", 0, 42},
        {"0x1F", 0, 31},
        {"0X1f", 0, 31},
        {"-7", 0, -7},
        {"+7", 0, 7},
        {"12.5", 0, 0},
        {"", 5, 5},
        {"abc", 0, 0},
        {12.9, 0, 12},
        {-12.9, 0, -12},
        {true, 0, 1},
        {false, 9, 0},
        {nullptr, -1, -1},
        {ordered_json::object(), 3, 3},
        {ordered_json::array({1}), 3, 3},
        {"0x", 4, 4},
        {"1e3", 0, 0},
        {"99999999999999999999", 6, 6},
        {1700000000000LL, 0, 1700000000000LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numFrom(c.value, c.fallback), c.expected) << c.value.dump();
}

TEST(LenientTest, NumFromAndDoubleFromReadDatabaseValues)
{
    EXPECT_EQ(numFrom(QVariant(qint64(7))), 7);
    EXPECT_EQ(numFrom(QVariant(QString(" 8 "))), 8);
    EXPECT_EQ(numFrom(QVariant(2.7)), 2);
    EXPECT_EQ(numFrom(QVariant(), -1), -1);
    EXPECT_EQ(numFrom(QVariant(true)), 1);
    EXPECT_DOUBLE_EQ(doubleFrom(QVariant(QString("3.5"))), 3.5);
    EXPECT_DOUBLE_EQ(doubleFrom(QVariant(4)), 4.0);
    EXPECT_DOUBLE_EQ(doubleFrom(QVariant()), 0.0);
}

TEST(LenientTest, DoubleFromReadsNumbersFlagsAndDecimalTexts)
{
    struct Case {
        ordered_json value;
        double expected;
    };
    const std::vector<Case> cases = {
        {"3.5", 3.5}, {" -2e3 ", -2000.0}, {"abc", 0.0}, {"", 0.0},    {"inf", 0.0},   {"0x10", 0.0},
        {7, 7.0},     {2.25, 2.25},        {true, 1.0},  {false, 0.0}, {nullptr, 0.0}, {ordered_json::array(), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(doubleFrom(c.value), c.expected) << c.value.dump();
}

TEST(LenientTest, MapFromAndListFromGiveTheValueOrAnEmptyOne)
{
    const ordered_json object = {{"b", 1}, {"a", 2}};
    // Equal addresses show that a value of the right kind comes back as a reference to the
    // argument, which must therefore outlive the use. The next line uses its temporary within one
    // expression.
    EXPECT_EQ(&mapFrom(object), &object) << "not copied";
    EXPECT_EQ(mapFrom(ordered_json::parse(R"({"z":1,"y":2})")).dump(), R"({"z":1,"y":2})");
    const ordered_json list = ordered_json::array({1, 2});
    EXPECT_EQ(&listFrom(list), &list);
    for (const ordered_json& other : {ordered_json(nullptr), ordered_json("x"), ordered_json(3), ordered_json(true)}) {
        // empty() is also true of a JSON null, so the type is checked as well.
        EXPECT_TRUE(mapFrom(other).is_object() && mapFrom(other).empty()) << other.dump();
        EXPECT_TRUE(listFrom(other).is_array() && listFrom(other).empty()) << other.dump();
    }
    EXPECT_TRUE(mapFrom(list).empty());
    EXPECT_TRUE(listFrom(object).empty());
}

TEST(LenientTest, TextFromGivesEmptyForMissingTexts)
{
    const ordered_json map = {{"name", "张三"}, {"age", 30}, {"vip", true}, {"none", nullptr}, {"score", 2.5}};
    EXPECT_EQ(textAt(map, "name"), "张三");
    EXPECT_EQ(textAt(map, "age"), "30");
    EXPECT_EQ(textAt(map, "vip"), "true");
    EXPECT_EQ(textAt(map, "none"), "");
    EXPECT_EQ(textAt(map, "missing"), "");
    EXPECT_EQ(textAt(map, "score"), "2.5");
    EXPECT_EQ(textAt(ordered_json::array(), "name"), "");
}

TEST(LenientTest, ServerListFromKeepsEveryItemsPlace)
{
    struct Case {
        ordered_json value;
        QStringList expected;
    };
    // The three separators in " a §§b§" make four items, with blanks and empty ones kept, so
    // positions hold. Empty text gives no items, while a lone § gives two empty ones.
    const std::vector<Case> cases = {
        {nullptr, {}},   {"", {}},     {"a", {"a"}},     {"a§b", {"a", "b"}}, {" a §§b§", {" a ", "", "b", ""}},
        {"§", {"", ""}}, {12, {"12"}}, {true, {"true"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serverListFrom(c.value), c.expected) << c.value.dump();
}

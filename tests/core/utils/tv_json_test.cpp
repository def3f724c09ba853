/*
 * Fixes the text format that TvJson reads and writes: entries joined by §§, key and value by §:,
 * and 卐 standing for an empty value. decode() turns unusable text into an empty map. encode()
 * writes entries in map order with nothing escaped, so isUnsafeMemberText() tells which texts
 * would not survive the trip.
 */
#include "core/utils/tv_json.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

struct DecodeCase {
    const char* name;
    QString text;
    ordered_json expected;
};

// Assigning through o[k] keeps the order of insertion, which the tables rely on when dumps are
// compared.
ordered_json obj(std::initializer_list<std::pair<std::string, std::string>> entries)
{
    ordered_json o = ordered_json::object();
    for (const auto& [k, v] : entries)
        o[k] = v;
    return o;
}

} // namespace

TEST(TvJsonTest, DecodesAsTheServerWritesAndNeverThrows)
{
    // The outer two characters are dropped unexamined, the rest is cut at §§, and each piece at
    // its first §:, so "{a§:x§:y}" gives a = "x§:y". In "{§:x§§b}" the first piece has an empty
    // key and the second no separator, and both are left out. A repeated key takes the later value
    // but stays in its first place.
    const std::vector<DecodeCase> cases = {
        {"empty text", "", obj({})},
        {"single blank", " ", obj({})},
        {"lone brace", "{", obj({})},
        {"empty map", "{}", obj({})},
        {"two entries, empty marker", "{a§:1§§b§:卐}", obj({{"a", "1"}, {"b", ""}})},
        {"white space and BOM around", QString(QChar(0xFEFF)) + "  {a§:1§§b§:卐}\n", obj({{"a", "1"}, {"b", ""}})},
        {"outer characters not examined", "(a§:1)", obj({{"a", "1"}})},
        {"value holds the key separator", "{a§:x§:y}", obj({{"a", "x§:y"}})},
        {"empty key, then no separator", "{§:x§§b}", obj({})},
        {"repeated key keeps first place", "{a§:1§§a§:2§§b§:3}", obj({{"a", "2"}, {"b", "3"}})},
        {"null stays a text", "{a§:null}", obj({{"a", "null"}})},
        {"nothing trimmed inside", "{a§: 1 }", obj({{"a", " 1 "}})},
        {"plain word", "success", obj({})},
        {"empty items allowed", "{§§a§:1§§§§}", obj({{"a", "1"}})},
        {"empty value without marker", "{a§:}", obj({{"a", ""}})},
        {"order of first appearance", "{z§:1§§a§:2§§m§:3}", obj({{"z", "1"}, {"a", "2"}, {"m", "3"}})},
        {"non-ASCII keys and values", "{名字§:张三}", obj({{"名字", "张三"}})},
    };
    for (const DecodeCase& c : cases) {
        const ordered_json decoded = TvJson::decode(c.text);
        EXPECT_EQ(decoded, c.expected) << c.name << ": " << decoded.dump();
        EXPECT_EQ(decoded.dump(), c.expected.dump()) << c.name << " (order)";
    }
}

TEST(TvJsonTest, EncodesInTheMapsOrderWithoutEscaping)
{
    struct Case {
        ordered_json map;
        QString expected;
    };
    ordered_json mixed = ordered_json::object();
    mixed["a"] = nullptr;
    mixed["b"] = "";
    mixed["c"] = 5;
    mixed["d"] = true;
    ordered_json example = ordered_json::object();
    example["type"] = "save";
    example["remark"] = "";
    example["page"] = 3;
    const std::vector<Case> cases = {
        {ordered_json::object(), "{}"},
        {mixed, "{a§:null§§b§:卐§§c§:5§§d§:true}"},
        {example, "{type§:save§§remark§:卐§§page§:3}"},
        {obj({{"a", "x§§y§:z"}}), "{a§:x§§y§:z}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvJson::encode(c.map), c.expected);
    // This is the text encoded from the one-entry map above, so a round trip turns a = "x§§y§:z"
    // into two entries.
    EXPECT_EQ(TvJson::decode("{a§:x§§y§:z}"), obj({{"a", "x"}, {"y", "z"}})) << "unescaped separators split the value";
}

TEST(TvJsonTest, TellsMemberTextThatWouldChangeTheEncodedText)
{
    // A trailing § runs into the separator after it: "pw§" followed by §§ ends in §§§, where a cut
    // at the first two loses the character. 卐 matters as the whole text, so the next list has it
    // doubled and inside other words.
    for (const QString& unsafe : {QString("a§§b"), QString("key§:value"), QString("卐"), QString("pw§")})
        EXPECT_TRUE(TvJson::isUnsafeMemberText(unsafe)) << unsafe.toStdString();
    for (const QString& safe : {QString(), QString("§ alone"), QString("卐卐"), QString("a 卐 b"), QString("{}")})
        EXPECT_FALSE(TvJson::isUnsafeMemberText(safe)) << safe.toStdString();
}

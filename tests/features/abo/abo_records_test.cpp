/*
 * Checks the plain records behind the plates: finding a plate by key, titles by language, and
 * reading and writing items as JSON. Reading is lenient with numbers, which fall back to defaults,
 * but strict with text, where another kind of value throws. Written records go through dump and
 * parse and must compare equal to the original.
 */
#include "core/storage/app_prefs.h"
#include "features/abo/models/abo_item.h"
#include "features/abo/models/happy_base_item.h"
#include "features/abo/models/happy_value_item.h"
#include "features/abo/models/record_fields.h"
#include "models/abo_plate.h"

#include "support/account_fixture.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

// The ordered JSON type keeps keys in the order they were added, so this shows the order in which
// toJson writes them; the default JSON type would sort them.
std::vector<std::string> keysOf(const json& map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

// An unknown key still gives a usable plate: the key doubles as title, crossing out is off and the
// permission key is empty. "abo12" shows that case matters, and "Goal&x=1" that a known start is
// not enough.
TEST(AboRecordsTest, PlatesAreFoundByExactKeyWithTheirPermissionKeys)
{
    struct Case {
        QString key;
        QString zhTitle;
        bool canCrossOut;
        QString permission;
    };
    const std::vector<Case> cases{
        {"Goal", "目标", false, "goal"},
        {"Abo12", "ABO12", true, "abo12"},
        {"Results", "结果", false, "result"},
        {"Todo", "日记", true, "todo"},
        {"Wisdom", "悟记", false, "wisdom"},
        {"Strategy", "策略", false, "strategy"},
        {"StoryNote", "故事", false, "story_note"},
        {"abo12", "abo12", false, ""},
        {"Goal&x=1", "Goal&x=1", false, ""},
    };
    for (const Case& c : cases) {
        const AboPlate plate = AboPlate::byKey(c.key);
        EXPECT_EQ(plate.key, c.key);
        EXPECT_EQ(plate.zhTitle, c.zhTitle) << c.key.toStdString();
        EXPECT_EQ(plate.canCrossOut, c.canCrossOut) << c.key.toStdString();
        EXPECT_EQ(plate.permissionKey(), c.permission) << c.key.toStdString();
    }
}

// The preference is switched between the checks, and the plates are fetched again after each
// switch. An unknown plate shows its key in both languages.
TEST(AboRecordsTest, DisplayTitlesFollowTheLanguageExceptForUnknownPlates)
{
    AccountFixture account;
    runVoidTask(AppPrefs::setLanguage("en"));
    EXPECT_EQ(AboPlate::byKey("Todo").displayTitle(), "Dairy");
    EXPECT_EQ(AboPlate::byKey("Abo12").displayTitle(), "Daily Action");
    EXPECT_EQ(AboPlate::byKey("abo12").displayTitle(), "abo12");
    runVoidTask(AppPrefs::setLanguage("zh"));
    EXPECT_EQ(AboPlate::byKey("Todo").displayTitle(), "日记");
    EXPECT_EQ(AboPlate::byKey("StoryNote").displayTitle(), "故事");
    EXPECT_EQ(AboPlate::byKey("abo12").displayTitle(), "abo12");
}

// A missing or unreadable number becomes 1, while item id and state become 0. The real 12.9 is cut
// to 12, but the text "12.9" is not a whole number and gives 0. Blanks around a text number are
// ignored, so " 7 " is 7.
TEST(AboRecordsTest, AboItemReadsTheEdgeCases)
{
    struct Case {
        const char* what;
        const char* json;
        qint64 itemId;
        qint64 number;
        qint64 state;
        QString content;
    };
    const std::vector<Case> cases{
        {"empty map", "{}", 0, 1, 0, ""},
        {"not a map", "[1,2]", 0, 1, 0, ""},
        {"id as text, null number", R"({"item_id":"42","number":null,"content":"x"})", 42, 1, 0, "x"},
        {"real id cut", R"({"item_id":12.9})", 12, 1, 0, ""},
        {"decimal-point text", R"({"item_id":"12.9"})", 0, 1, 0, ""},
        {"flag state", R"({"state":true})", 0, 1, 1, ""},
        {"text number with blanks", R"({"number":" 7 ","content":null})", 0, 7, 0, ""},
        {"letters number", R"({"number":"x"})", 0, 1, 0, ""},
    };
    for (const Case& c : cases) {
        const AboItem item = AboItem::fromJson(json::parse(c.json));
        EXPECT_EQ(item.itemId, c.itemId) << c.what;
        EXPECT_EQ(item.number, c.number) << c.what;
        EXPECT_EQ(item.state, c.state) << c.what;
        EXPECT_EQ(item.content, c.content) << c.what;
        // None of the cases supplies these fields, so they show the defaults, even for input that
        // is not a map.
        EXPECT_EQ(item.id, 0) << c.what;
        EXPECT_EQ(item.username, "") << c.what;
        EXPECT_EQ(item.createTime, "") << c.what;
    }
}

// Null counts as empty text, as the cases above show, but a number, list or flag does not. This
// holds for shares and scores too: they are kept as text, so a bare 12 or 80 is refused.
TEST(AboRecordsTest, ATextFieldOfAnotherKindFailsTheRead)
{
    for (const char* text : {R"({"content":5})", R"({"username":[]})", R"({"edit_time":true})"})
        EXPECT_THROW(AboItem::fromJson(json::parse(text)), abo_fields::FieldTypeError) << text;
    EXPECT_THROW(HappyBaseItem::fromJson(json::parse(R"({"money":12})")), abo_fields::FieldTypeError);
    EXPECT_THROW(HappyValueItem::fromJson(json::parse(R"({"value":80})")), abo_fields::FieldTypeError);
}

TEST(AboRecordsTest, RecordsWriteTheirKeysInFieldOrderAndReadBackEqual)
{
    // The content has a line break and a non-ASCII sign, so escaping is tested along with the
    // fields. Nearly every field has its own value, so swapped fields would show up.
    AboItem item{1700000000000,         17, 3,       "a b",           "line1\nline2 §", "1700000000000",
                 "2024-05-03T10:00:00", 2,  "Abo12", "1700000000001", "author"};
    const json itemJson = item.toJson();
    EXPECT_EQ(keysOf(itemJson),
              (std::vector<std::string>{"id", "item_id", "number", "username", "content", "create_time", "edit_time",
                                        "state", "come", "token", "author"}));
    // Reading also accepts an id as text, but writing must give a real number.
    EXPECT_TRUE(itemJson["item_id"].is_number_integer());
    EXPECT_EQ(AboItem::fromJson(json::parse(itemJson.dump())), item);

    // The six shares are texts, in the same order as their keys below; only the two ids and the
    // flag are numbers.
    HappyBaseItem base{0, 9, "bob", "10", "20", "30", "10", "20", "10", "c", "e", 0};
    const json baseJson = base.toJson();
    EXPECT_EQ(keysOf(baseJson),
              (std::vector<std::string>{"id", "hb_id", "username", "person", "family", "friend", "help", "money",
                                        "hobby", "create_time", "edit_time", "flag"}));
    EXPECT_EQ(HappyBaseItem::fromJson(json::parse(baseJson.dump())), base);

    // Scores and results are texts as well, so "80.5" comes back exactly as written, with no
    // rounding.
    HappyValueItem value{0, 5, "bob", "8", "7", "6", "5", "4", "3", "80.5", "9", "8", "c", "1714700000000", 0};
    const json valueJson = value.toJson();
    EXPECT_EQ(keysOf(valueJson), (std::vector<std::string>{"id", "hv_id", "username", "person", "family", "friend",
                                                           "help", "money", "hobby", "value", "meaning", "efficiency",
                                                           "create_time", "edit_time", "flag"}));
    EXPECT_EQ(HappyValueItem::fromJson(json::parse(valueJson.dump())), value);
}

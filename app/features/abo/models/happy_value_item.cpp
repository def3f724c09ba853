/*
 * Maps one test result between JSON and HappyValueItem; fromJson takes integers through the
 * lenient reader and texts through the strict one, and toJson writes the same fifteen keys from
 * the members without computing anything.
 */
#include "features/abo/models/happy_value_item.h"

#include "features/abo/models/record_fields.h"

HappyValueItem HappyValueItem::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    HappyValueItem item;
    item.id = abo_fields::integer(map, "id");
    item.hvId = abo_fields::integer(map, "hv_id");
    item.username = abo_fields::text(map, "username");
    item.person = abo_fields::text(map, "person");
    item.family = abo_fields::text(map, "family");
    item.friend_ = abo_fields::text(map, "friend");
    item.help = abo_fields::text(map, "help");
    item.money = abo_fields::text(map, "money");
    item.hobby = abo_fields::text(map, "hobby");
    // The index is copied as text, so "72.50" keeps its last zero when written back; a number here
    // instead of a text makes the whole read throw.
    item.value = abo_fields::text(map, "value");
    item.meaning = abo_fields::text(map, "meaning");
    item.efficiency = abo_fields::text(map, "efficiency");
    item.createTime = abo_fields::text(map, "create_time");
    item.editTime = abo_fields::text(map, "edit_time");
    item.flag = abo_fields::integer(map, "flag");
    return item;
}

nlohmann::ordered_json HappyValueItem::toJson() const
{
    // Starting from an explicit object and inserting in this sequence fixes the key order, so a
    // new field belongs at its place in the struct.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["hv_id"] = hvId;
    j["username"] = username;
    j["person"] = person;
    j["family"] = family;
    j["friend"] = friend_;
    j["help"] = help;
    j["money"] = money;
    j["hobby"] = hobby;
    j["value"] = value;
    j["meaning"] = meaning;
    j["efficiency"] = efficiency;
    j["create_time"] = createTime;
    j["edit_time"] = editTime;
    j["flag"] = flag;
    return j;
}

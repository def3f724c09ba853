/*
 * Maps one set of percentages between JSON and HappyBaseItem, with the percentages carried as
 * texts in both directions, so no parsing or rounding alters them on the way through.
 */
#include "features/abo/models/happy_base_item.h"

#include "features/abo/models/record_fields.h"

HappyBaseItem HappyBaseItem::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    HappyBaseItem item;
    item.id = abo_fields::integer(map, "id");
    item.hbId = abo_fields::integer(map, "hb_id");
    // A missing or null text becomes "", but a JSON number such as 20 throws FieldTypeError, and
    // the caller then gets no partly filled item.
    item.username = abo_fields::text(map, "username");
    item.person = abo_fields::text(map, "person");
    item.family = abo_fields::text(map, "family");
    // The member has a trailing underscore because friend is a C++ keyword; the JSON key has none.
    item.friend_ = abo_fields::text(map, "friend");
    item.help = abo_fields::text(map, "help");
    item.money = abo_fields::text(map, "money");
    item.hobby = abo_fields::text(map, "hobby");
    item.createTime = abo_fields::text(map, "create_time");
    item.editTime = abo_fields::text(map, "edit_time");
    item.flag = abo_fields::integer(map, "flag");
    return item;
}

nlohmann::ordered_json HappyBaseItem::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["hb_id"] = hbId;
    j["username"] = username;
    j["person"] = person;
    j["family"] = family;
    j["friend"] = friend_;
    j["help"] = help;
    j["money"] = money;
    j["hobby"] = hobby;
    j["create_time"] = createTime;
    j["edit_time"] = editTime;
    j["flag"] = flag;
    return j;
}

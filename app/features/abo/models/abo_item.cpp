/*
 * Converts a note between its JSON record and an AboItem; fromJson and toJson use the same eleven
 * keys, so a key changed in one must change in the other or that field is lost on a round trip.
 */
#include "features/abo/models/abo_item.h"

#include "features/abo/models/record_fields.h"

AboItem AboItem::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    AboItem item;
    item.id = abo_fields::integer(map, "id");
    item.itemId = abo_fields::integer(map, "item_id");
    // A record without this key counts as 1, where the other integers start from 0.
    item.number = abo_fields::integer(map, "number", 1);
    item.username = abo_fields::text(map, "username");
    item.content = abo_fields::text(map, "content");
    item.createTime = abo_fields::text(map, "create_time");
    item.editTime = abo_fields::text(map, "edit_time");
    item.state = abo_fields::integer(map, "state");
    item.come = abo_fields::text(map, "come");
    item.token = abo_fields::text(map, "token");
    item.author = abo_fields::text(map, "author");
    return item;
}

nlohmann::ordered_json AboItem::toJson() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the key order of
    // the output.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["item_id"] = itemId;
    j["number"] = number;
    j["username"] = username;
    j["content"] = content;
    j["create_time"] = createTime;
    j["edit_time"] = editTime;
    j["state"] = state;
    j["come"] = come;
    j["token"] = token;
    j["author"] = author;
    return j;
}

/*
 * Converts a table of contents entry to and from JSON under the same three keys, with the nesting
 * given only by the level number, not by nested entries.
 */
#include "features/ebook/models/toc_entry.h"

#include "features/abo/models/record_fields.h"

TocEntry TocEntry::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    TocEntry entry;
    entry.id = abo_fields::text(map, "id");
    entry.title = abo_fields::text(map, "title");
    entry.level = abo_fields::integer(map, "level");
    return entry;
}

nlohmann::ordered_json TocEntry::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["title"] = title;
    j["level"] = level;
    return j;
}

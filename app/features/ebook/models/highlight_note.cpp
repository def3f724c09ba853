/*
 * Converts a highlight or note record to and from the JSON object that EbookStores keeps in its
 * list; both directions use the same seven keys.
 */
#include "features/ebook/models/highlight_note.h"

#include "features/abo/models/record_fields.h"

HighlightNote HighlightNote::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    HighlightNote record;
    record.id = abo_fields::text(map, "id");
    record.bookId = abo_fields::integer(map, "bookId");
    record.anchorId = abo_fields::text(map, "anchorId");
    record.title = abo_fields::text(map, "title");
    record.note = abo_fields::text(map, "note");
    // Carries the highlight state too: hasHighlight only asks whether this text is empty, so any
    // other color text also counts as highlighted.
    record.color = abo_fields::text(map, "color");
    record.time = abo_fields::integer(map, "time");
    return record;
}

nlohmann::ordered_json HighlightNote::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["bookId"] = bookId;
    j["anchorId"] = anchorId;
    j["title"] = title;
    j["note"] = note;
    j["color"] = color;
    j["time"] = time;
    return j;
}

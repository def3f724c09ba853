/*
 * Reads bookmarks from nested or flat JSON and writes them in two forms: toJson for the local
 * list, toCloudJson for the server.
 */
#include "features/ebook/models/bookmark.h"

#include "features/abo/models/record_fields.h"
#include "features/ebook/models/ebook_text.h"

Bookmark Bookmark::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    Bookmark mark;
    mark.id = abo_fields::text(map, "id");
    mark.bookId = abo_fields::integer(map, "bookId");
    const auto position = map.find("position");
    // A "position" that is missing or not an object falls back to the bookmark's own keys:
    // {"bookId": 3, "blockIndex": 12} gives block 12.
    mark.position = ReaderPosition::fromJson(position != map.end() && position->is_object() ? *position : map);
    mark.anchorId = abo_fields::text(map, "anchorId");
    mark.title = abo_fields::text(map, "title");
    mark.note = abo_fields::text(map, "note");
    mark.time = abo_fields::integer(map, "time");
    return mark;
}

nlohmann::ordered_json Bookmark::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["bookId"] = bookId;
    j["position"] = position.toJson();
    j["anchorId"] = anchorId;
    j["title"] = title;
    j["note"] = note;
    j["time"] = time;
    return j;
}

// The user name is passed in because the struct does not hold it, so the local form has none.
nlohmann::ordered_json Bookmark::toCloudJson(const QString& username) const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["username"] = username;
    j["bookId"] = bookId;
    j["anchorId"] = anchorId;
    j["title"] = title;
    j["note"] = note;
    j["time"] = time;
    j["position"] = position.toJson();
    return j;
}

// A text of 30 stays whole; one of 31 becomes 30 plus "…", or 29 plus "…" when the cut would split
// a surrogate pair.
QString Bookmark::markTitle(const QString& blockText) { return ebookCut(blockText, 30); }

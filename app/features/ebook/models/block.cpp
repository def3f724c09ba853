/*
 * Converts a block of book text between JSON and its struct, and decides whether it has anything
 * to show.
 */
#include "features/ebook/models/block.h"

#include "features/abo/models/record_fields.h"

// The type decides which field counts: a picture with a caption but a blank path has no content,
// and a heading is judged by its text like a paragraph.
bool Block::hasContent() const { return isImage() ? !imageUrl.trimmed().isEmpty() : !text.trimmed().isEmpty(); }

Block Block::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    Block block;
    // Read only when present and not null, so that otherwise the member's default "text" stays in
    // place.
    const auto type = map.find("type");
    if (type != map.end() && !type->is_null())
        block.type = abo_fields::text(map, "type");
    block.text = abo_fields::text(map, "text");
    block.level = abo_fields::integer(map, "level");
    block.listIndex = abo_fields::integer(map, "listIndex");
    block.imageUrl = abo_fields::text(map, "imageUrl");
    block.imageCaption = abo_fields::text(map, "imageCaption");
    block.anchorId = abo_fields::text(map, "anchorId");
    return block;
}

nlohmann::ordered_json Block::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["type"] = type;
    j["text"] = text;
    j["level"] = level;
    j["listIndex"] = listIndex;
    j["imageUrl"] = imageUrl;
    j["imageCaption"] = imageCaption;
    j["anchorId"] = anchorId;
    return j;
}

/*
 * Builds the chapter from the server's answer, block by block in the order sent.
 */
#include "features/ebook/models/chapter.h"

#include "features/abo/models/record_fields.h"

Chapter Chapter::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    // Called only for its check: a title of the wrong kind throws here, before any block is read.
    abo_fields::text(map, "title");
    Chapter chapter;
    chapter.chapterIndex = abo_fields::integer(map, "chapterIndex");
    const auto blocks = map.find("blocks");
    if (blocks == map.end())
        return chapter;
    const nlohmann::ordered_json& list = listFrom(*blocks);
    chapter.blocks.reserve(qsizetype(list.size()));
    // No element is skipped, as page starts and reader positions are indexes into this list.
    for (const nlohmann::ordered_json& element : list)
        chapter.blocks.push_back(Block::fromJson(element));
    return chapter;
}

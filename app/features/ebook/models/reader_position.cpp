/*
 * Computes a reading position from block numbers and converts positions to and from JSON.
 */
#include "features/ebook/models/reader_position.h"

#include "features/abo/models/record_fields.h"

ReaderPosition ReaderPosition::at(qint64 chapterIndex, qint64 blockIndex, qint64 blockCount)
{
    // Both numbers are converted first, as an integer division would give 0: block 25 of 200 is
    // 0.125. The last one, 199, gives 0.995, so a valid index stays below 1.
    return {chapterIndex, blockIndex, 0, blockCount > 0 ? double(blockIndex) / double(blockCount) : 0.0};
}

ReaderPosition ReaderPosition::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    ReaderPosition position;
    position.chapterIndex = abo_fields::integer(map, "chapterIndex");
    position.blockIndex = abo_fields::integer(map, "blockIndex");
    position.charOffset = abo_fields::integer(map, "charOffset");
    // Taken as it comes, not worked out again from blockIndex, since the block count is not known
    // here.
    position.percent = doubleFrom(map.value("percent", nlohmann::ordered_json()));
    return position;
}

nlohmann::ordered_json ReaderPosition::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["chapterIndex"] = chapterIndex;
    j["blockIndex"] = blockIndex;
    j["charOffset"] = charOffset;
    j["percent"] = percent;
    return j;
}

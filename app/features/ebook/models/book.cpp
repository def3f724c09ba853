/*
 * Converts one book entry from the server's JSON and back, using the same key names in both
 * directions, so what toJson writes can be read by fromJson.
 */
#include "features/ebook/models/book.h"

#include "features/abo/models/record_fields.h"

Book Book::fromJson(const nlohmann::ordered_json& json)
{
    const nlohmann::ordered_json& map = mapFrom(json);
    Book book;
    book.id = abo_fields::integer(map, "id");
    book.title = abo_fields::text(map, "title");
    book.author = abo_fields::text(map, "author");
    book.coverPath = abo_fields::text(map, "coverPath");
    book.fileName = abo_fields::text(map, "fileName");
    book.description = abo_fields::text(map, "description");
    book.category = abo_fields::text(map, "category");
    book.publishDate = abo_fields::text(map, "publishDate");
    // A missing rating is handed to doubleFrom as null, the same as an explicit null. value()
    // throws on anything but an object, so it has to work on the result of mapFrom.
    book.rating = doubleFrom(map.value("rating", nlohmann::ordered_json()));
    book.filePath = abo_fields::text(map, "filePath");
    book.parsed = abo_fields::integer(map, "parsed");
    book.contentType = abo_fields::text(map, "contentType");
    return book;
}

nlohmann::ordered_json Book::toJson() const
{
    // An ordered object keeps insertion order, so the order of these assignments is the order of
    // the keys in the output.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id;
    j["title"] = title;
    j["author"] = author;
    j["coverPath"] = coverPath;
    j["fileName"] = fileName;
    j["description"] = description;
    j["category"] = category;
    j["publishDate"] = publishDate;
    j["rating"] = rating;
    j["filePath"] = filePath;
    j["parsed"] = parsed;
    j["contentType"] = contentType;
    return j;
}

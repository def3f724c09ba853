#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One entry of the server's book list. fileName, filePath, parsed and contentType are the server's own and carried
// as they come.
struct Book {
    qint64 id = 0;
    QString title;
    QString author;
    QString coverPath; // stored path of the cover picture (see EbookApi::coverUrl)
    QString fileName;
    QString description;
    QString category;
    QString publishDate;
    double rating = 0.0; // shown when above 0
    QString filePath;
    qint64 parsed = 0;
    QString contentType;

    // Numbers leniently; a text field holding another kind throws FieldTypeError.
    static Book fromJson(const nlohmann::ordered_json& json);
    // The twelve keys in field order.
    nlohmann::ordered_json toJson() const;

    bool operator==(const Book&) const = default;
};

#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// One unit of a book's text: a paragraph, a heading or a picture. Any type but "heading" and "image" is drawn as
// a paragraph. A block without anchor can be shown but never be the target of a place, mark or search hit.
struct Block {
    QString type = QStringLiteral("text");
    QString text;
    qint64 level = 0; // heading level, 1 the highest
    qint64 listIndex = 0;
    QString imageUrl; // stored path of the picture (see EbookApi::imageUrl)
    QString imageCaption;
    QString anchorId;

    bool isHeading() const { return type == QLatin1String("heading"); }
    bool isImage() const { return type == QLatin1String("image"); }
    // A picture without a path, or a text that is blank, shows nothing and belongs to no page.
    bool hasContent() const;

    static Block fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const Block&) const = default;
};

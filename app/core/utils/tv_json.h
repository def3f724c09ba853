#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// The server's compact text form of a flat map: "{" key "§:" value ("§§" between entries) "}". Every value is a
// text; an empty value is written "卐". Nothing is escaped, so callers must keep member-typed text free of the
// separators (see TvJson::checkMemberText). Neither operation ever throws.
class TvJson {
public:
    static const QString kEntrySeparator; // "§§"
    static const QString kKeySeparator;   // "§:"
    static const QString kEmptyValue;     // "卐"

    // Entries in the object's order; null as "null", texts as they are, other values in their text form.
    static QString encode(const nlohmann::ordered_json& map);
    // An object of texts, keys in order of first appearance; unreadable input gives fewer or no entries.
    static nlohmann::ordered_json decode(const QString& text);

    // Whether a member-typed text would change what an encoded text says: it holds a separator, ends in "§" or
    // is "卐" alone.
    static bool isUnsafeMemberText(const QString& text);
};

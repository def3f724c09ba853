#pragma once

#include "core/utils/lenient.h"

#include <QString>

#include <stdexcept>

#include <nlohmann/json.hpp>

// The reading rules the ABO records share: integers leniently, texts strictly (a number where a text belongs is a
// fault of the answer, not a value to guess at).
namespace abo_fields {

// Thrown when a text field holds a value of another kind.
struct FieldTypeError : std::runtime_error {
    explicit FieldTypeError(const char* key)
        : std::runtime_error(std::string("type error: field \"") + key + "\" is not a text")
    {
    }
};

// The text under key; absent or null gives "".
inline QString text(const nlohmann::ordered_json& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw FieldTypeError(key);
    return QString::fromStdString(it->get<std::string>());
}

inline qint64 integer(const nlohmann::ordered_json& map, const char* key, qint64 fallback = 0)
{
    const auto it = map.find(key);
    return it == map.end() ? fallback : numFrom(*it, fallback);
}

} // namespace abo_fields

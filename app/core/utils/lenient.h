#pragma once

#include "core/utils/qt_json.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include <nlohmann/json.hpp>

// Lenient readers of decoded answers and database rows: they never throw; what does not fit gives the fallback.

// The object itself when it is one (not copied), else an empty object.
const nlohmann::ordered_json& mapFrom(const nlohmann::ordered_json& value);
nlohmann::ordered_json mapFrom(nlohmann::ordered_json&& value);

// The array itself when it is one (not copied), else an empty array.
const nlohmann::ordered_json& listFrom(const nlohmann::ordered_json& value);
nlohmann::ordered_json listFrom(nlohmann::ordered_json&& value);

// Numbers truncated toward zero; true 1, false 0; trimmed decimal or 0x-hex texts; everything else the fallback.
qint64 numFrom(const nlohmann::ordered_json& value, qint64 fallback = 0);
qint64 numFrom(const QVariant& value, qint64 fallback = 0);

// Numbers; true 1.0, false 0.0; trimmed decimal texts (sign, fraction, exponent); everything else 0.0.
double doubleFrom(const nlohmann::ordered_json& value);
double doubleFrom(const QVariant& value);

// The text form of a value: texts as they are, integers in decimal, flags "true"/"false", other numbers, lists
// and maps as JSON; null (or a missing member) gives the empty text.
QString textFrom(const nlohmann::ordered_json& value);
// Member `key` of `map` by textFrom; empty when map is not an object or lacks the key.
QString textAt(const nlohmann::ordered_json& map, const char* key);

// One field of the server's parallel-list answers: null or an empty text gives no items; any other value's text
// form is split at every "§", items untrimmed and empty ones kept (they hold a record's place).
QStringList serverListFrom(const nlohmann::ordered_json& value);

// A stored JSON text (a preference) as an object; none when the text is empty, no JSON or no object.
std::optional<nlohmann::ordered_json> objectFromText(const QString& text);

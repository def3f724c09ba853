/*
 * Converts between a JSON object and a flat text of the form {key§:value§§key§:value}. encode
 * writes each member by textFrom, with a marker for empty values; decode splits the text back into
 * an object whose values are all strings, so numbers, flags and nested values return as their
 * text. Nothing is escaped, hence isUnsafeMemberText tells which texts would not survive the trip.
 */
#include "core/utils/tv_json.h"

#include "core/utils/lenient.h"

#include <string>
#include <string_view>
#include <unordered_map>

const QString TvJson::kEntrySeparator = QStringLiteral("§§");
const QString TvJson::kKeySeparator = QStringLiteral("§:");
const QString TvJson::kEmptyValue = QStringLiteral("卐");

namespace {

bool isTrimmed(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

} // namespace

QString TvJson::encode(const nlohmann::ordered_json& map)
{
    QString out = QStringLiteral("{");
    bool first = true;
    if (map.is_object()) {
        for (const auto& [key, value] : map.items()) {
            if (!first)
                out += kEntrySeparator;
            first = false;
            out += QString::fromStdString(key);
            out += kKeySeparator;
            // Null is written as the word, since textFrom would give an empty text and so the
            // empty marker. decode returns it as the string "null".
            const QString text = value.is_null() ? QStringLiteral("null") : textFrom(value);
            out += text.isEmpty() ? kEmptyValue : text;
        }
    }
    out += QLatin1Char('}');
    return out;
}

// Drops blanks and byte order marks at both ends, then the first and last characters, without
// checking that they are braces. Texts with nothing between those two give an empty object.
nlohmann::ordered_json TvJson::decode(const QString& text)
{
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    if (end - begin < 2)
        return result;
    if (end - begin == 2)
        return result;
    // The separators are plain byte sequences in UTF-8, so the inner text is split as bytes: one conversion, and
    // every key and value copied once.
    const std::string inner = QStringView(text).mid(begin + 1, end - begin - 2).toUtf8().toStdString();
    static const std::string entrySeparator = kEntrySeparator.toStdString();
    static const std::string keySeparator = kKeySeparator.toStdString();
    static const std::string emptyValue = kEmptyValue.toStdString();

    // Entries go straight into the object's storage; the index keeps a repeated key at its first place, so long
    // answers decode in linear time.
    using Object = nlohmann::ordered_json::object_t;
    // Writes to the storage directly, as the object's own insertion would search all earlier keys
    // each time.
    auto& entries = result.get_ref<Object&>();
    const std::string_view all(inner);
    // One more than the separators: an upper bound, as malformed items are skipped later.
    size_t items = 1;
    for (size_t at = all.find(entrySeparator); at != std::string_view::npos;
         at = all.find(entrySeparator, at + entrySeparator.size()))
        ++items;
    entries.reserve(items);
    // The keys are views into inner, which must stay unchanged while the index is in use.
    std::unordered_map<std::string_view, size_t> index;
    index.reserve(items);
    size_t pos = 0;
    for (;;) {
        const size_t next = all.find(entrySeparator, pos);
        const std::string_view item =
            all.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        // The first key separator splits the item, so "a§:b§:c" gives key "a" and value "b§:c".
        // Items without a separator or with an empty key are skipped.
        const size_t colon = item.find(keySeparator);
        if (colon != std::string_view::npos && colon > 0) {
            const std::string_view key = item.substr(0, colon);
            const std::string_view raw = item.substr(colon + keySeparator.size());
            nlohmann::ordered_json value = raw == emptyValue ? std::string() : std::string(raw);
            const auto found = index.find(key);
            // The last value wins at the first position: a=1, b=2, a=3 decodes to a=3, b=2.
            if (found != index.end()) {
                (entries.begin() + std::ptrdiff_t(found->second))->second = std::move(value);
            } else {
                index.emplace(key, entries.size());
                entries.Container::emplace_back(std::string(key), std::move(value));
            }
        }
        if (next == std::string_view::npos)
            break;
        pos = next + entrySeparator.size();
    }
    return result;
}

// For example, the value "x§" before another entry is written as "x§§§"; decode cuts at the first
// "§§", giving "x" and a next key that starts with "§".
bool TvJson::isUnsafeMemberText(const QString& text)
{
    // A value ending in "§" runs into the "§§" that follows it.
    return text.contains(kEntrySeparator) || text.contains(kKeySeparator) || text == kEmptyValue ||
           text.endsWith(QChar(0x00A7));
}

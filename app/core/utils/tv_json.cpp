#include "core/utils/tv_json.h"

#include "core/utils/lenient.h"

#include <QHash>

#include <vector>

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
            const QString text = value.is_null() ? QStringLiteral("null") : textFrom(value);
            out += text.isEmpty() ? kEmptyValue : text;
        }
    }
    out += QLatin1Char('}');
    return out;
}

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
    const QStringView inner = QStringView(text).mid(begin + 1, end - begin - 2);
    if (inner.isEmpty())
        return result;

    // Entries go straight into the object's storage; the index keeps a repeated key at its first place, so long
    // answers decode in linear time.
    using Object = nlohmann::ordered_json::object_t;
    auto& entries = result.get_ref<Object&>();
    QHash<QStringView, qsizetype> index;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype next = inner.indexOf(kEntrySeparator, pos);
        const QStringView item = inner.mid(pos, next < 0 ? -1 : next - pos);
        const qsizetype colon = item.indexOf(kKeySeparator);
        if (colon > 0) {
            const QStringView key = item.left(colon);
            const QStringView raw = item.mid(colon + kKeySeparator.size());
            nlohmann::ordered_json value = raw == kEmptyValue ? std::string() : raw.toString().toStdString();
            const auto found = index.constFind(key);
            if (found != index.constEnd()) {
                (entries.begin() + *found)->second = std::move(value);
            } else {
                index.insert(key, qsizetype(entries.size()));
                entries.Container::emplace_back(
                    key.toString().toStdString(), std::move(value));
            }
        }
        if (next < 0)
            break;
        pos = next + kEntrySeparator.size();
    }
    return result;
}

bool TvJson::isUnsafeMemberText(const QString& text)
{
    return text.contains(kEntrySeparator) || text.contains(kKeySeparator) || text == kEmptyValue;
}

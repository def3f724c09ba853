/*
 * Turns JSON values and QVariants of uncertain type into maps, lists, numbers and texts by testing
 * the type before each read, so a mismatch ends in a default instead of an exception. The integer
 * readers share truncated and parseInteger, the real ones parseReal. textFrom is the base of
 * textAt and serverListFrom.
 */
#include "core/utils/lenient.h"

#include <cmath>
#include <limits>

namespace {

// A static value, so the reference mapFrom returns stays valid after the call.
const nlohmann::ordered_json& emptyObject()
{
    static const nlohmann::ordered_json value = nlohmann::ordered_json::object();
    return value;
}

const nlohmann::ordered_json& emptyArray()
{
    static const nlohmann::ordered_json value = nlohmann::ordered_json::array();
    return value;
}

// Casting a double outside the qint64 range is undefined, so NaN, infinities and anything from
// 9.2e18 up in size, just short of 2^63, give the fallback. Otherwise the fraction is dropped:
// -2.7 becomes -2.
qint64 truncated(double d, qint64 fallback)
{
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        return fallback;
    return static_cast<qint64>(std::trunc(d));
}

// Takes the sign off first, then reads the rest as hex or decimal: "-0x1F" gives -31 and " +42 "
// gives 42, while "12.5", "1e3" and "--5" give the fallback.
qint64 parseInteger(const QString& raw, qint64 fallback)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    qint64 result = 0;
    QStringView body(text);
    bool negative = false;
    if (body.startsWith(u'-') || body.startsWith(u'+')) {
        negative = body.startsWith(u'-');
        body = body.mid(1);
    }
    if (body.startsWith(u"0x") || body.startsWith(u"0X")) {
        const QStringView digits = body.mid(2);
        // Hex digits only: no second sign after the prefix.
        if (digits.isEmpty() || digits.startsWith(u'-') || digits.startsWith(u'+'))
            return fallback;
        const quint64 magnitude = digits.toULongLong(&ok, 16);
        // The magnitude is read unsigned and must fit a qint64 before the sign is applied, so the
        // negation cannot overflow.
        if (!ok || magnitude > quint64(std::numeric_limits<qint64>::max()))
            return fallback;
        result = qint64(magnitude);
        return negative ? -result : result;
    }
    if (body.isEmpty() || body.startsWith(u'-') || body.startsWith(u'+'))
        return fallback;
    // Checked by hand so that nothing but ASCII digits follows the sign.
    for (QChar c : body)
        if (c < u'0' || c > u'9')
            return fallback;
    // Parses the text with its sign, not body: the lowest qint64, -9223372036854775808, has a
    // magnitude that would not fit on its own. Overflow clears ok and gives the fallback.
    result = text.toLongLong(&ok, 10);
    return ok ? result : fallback;
}

bool parseReal(const QString& raw, double* out)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return false;
    // Decimal form only: no hex, infinity or NaN words.
    for (QChar c : text)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return false;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

} // namespace

// Returns a reference to the argument or to the shared empty object. Temporaries go to the
// overload below, which returns by value, so the result does not dangle.
const nlohmann::ordered_json& mapFrom(const nlohmann::ordered_json& value)
{
    return value.is_object() ? value : emptyObject();
}

nlohmann::ordered_json mapFrom(nlohmann::ordered_json&& value)
{
    return value.is_object() ? std::move(value) : nlohmann::ordered_json::object();
}

const nlohmann::ordered_json& listFrom(const nlohmann::ordered_json& value)
{
    return value.is_array() ? value : emptyArray();
}

nlohmann::ordered_json listFrom(nlohmann::ordered_json&& value)
{
    return value.is_array() ? std::move(value) : nlohmann::ordered_json::array();
}

qint64 numFrom(const nlohmann::ordered_json& value, qint64 fallback)
{
    // Integers are read as such rather than through double, which would lose digits beyond 2^53.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
    if (value.is_number_float())
        return truncated(value.get<double>(), fallback);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string())
        return parseInteger(QString::fromStdString(value.get_ref<const std::string&>()), fallback);
    return fallback;
}

qint64 numFrom(const QVariant& value, qint64 fallback)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return qint64(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return truncated(value.toDouble(), fallback);
    case QMetaType::QString:
        return parseInteger(value.toString(), fallback);
    case QMetaType::QByteArray:
        return parseInteger(QString::fromUtf8(value.toByteArray()), fallback);
    // An invalid QVariant, as a row gives for a missing column, ends here too.
    default:
        return fallback;
    }
}

double doubleFrom(const nlohmann::ordered_json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    double d = 0.0;
    if (value.is_string() && parseReal(QString::fromStdString(value.get_ref<const std::string&>()), &d))
        return d;
    return 0.0;
}

double doubleFrom(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        double d = 0.0;
        // toString reads a byte array as UTF-8, so both text types share one path.
        return parseReal(value.toString(), &d) ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

QString textFrom(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    if (value.is_null())
        return {};
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers, lists and maps are dumped compactly. The replace handler puts U+FFFD for invalid
    // UTF-8, where the default one would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

QString textAt(const nlohmann::ordered_json& map, const char* key)
{
    if (!map.is_object())
        return {};
    const auto it = map.find(key);
    return it == map.end() ? QString() : textFrom(*it);
}

QStringList serverListFrom(const nlohmann::ordered_json& value)
{
    const QString text = textFrom(value);
    if (text.isEmpty())
        return {};
    // Empty parts are kept, so positions still match those of the parallel lists: "a§§b" gives
    // "a", "" and "b".
    return text.split(QStringLiteral("§"));
}

std::optional<nlohmann::ordered_json> objectFromText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // With exceptions turned off, a syntax error yields a discarded value, which is tested next.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

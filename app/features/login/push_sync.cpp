/*
 * Listens to one XMPP client and starts a task of the subclass's onPush() for each event. The
 * static helpers serve those subclasses: a payload is read into an object, its entries are taken
 * out as trimmed text, and a changed value is written back into the stored own record.
 */
#include "push_sync.h"

#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/tv_json.h"
#include "features/xmpp/xmpp_service.h"

using nlohmann::ordered_json;

void PushSync::attach(XmppService* service)
{
    // Without this, attaching twice to one client would handle each push twice.
    QObject::disconnect(m_subscription);
    m_subscription = connect(service, &XmppService::pushEvents, this, [this](const XmppPushEvent& event) {
        spawn(onPush(event), QStringLiteral("[Push] ") + event.type);
    });
}

QCoro::Task<> PushSync::detach()
{
    QObject::disconnect(m_subscription);
    m_subscription = {};
    co_return;
}

std::optional<ordered_json> PushSync::readPayload(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    ordered_json map = TvJson::decode(text);
    if (map.is_object() && map.contains("username"))
        return map;
    // With the last argument false, bad text gives a discarded value instead of an exception.
    const ordered_json parsed = ordered_json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    ordered_json out = ordered_json::object();
    if (!parsed.is_object())
        return out;
    // Values that are not strings become their JSON text, as entryOf() takes strings only: 12
    // turns into "12" and null into "null".
    for (const auto& [key, value] : parsed.items())
        out[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return out;
}

QString PushSync::entryOf(const ordered_json& map, const char* key)
{
    auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

namespace {

// A score stored as text or as a number counts as equal when the numbers are.
bool sameValue(const ordered_json& stored, const ordered_json& value)
{
    if (stored == value)
        return true;
    // Only a new number is compared loosely: stored "12.0" equals a new 12, but a stored 12
    // differs from a new "12".
    if (!value.is_number())
        return false;
    if (stored.is_number())
        return stored.get<double>() == value.get<double>();
    if (stored.is_string()) {
        bool ok = false;
        const double number = QString::fromStdString(stored.get<std::string>()).trimmed().toDouble(&ok);
        return ok && number == value.get<double>();
    }
    return false;
}

} // namespace

QCoro::Task<> PushSync::patchUserJson(const char* key, ordered_json value)
{
    const QString stored = AppPrefs::userJson();
    if (stored.isEmpty())
        co_return;
    // Broken text throws here; the avatar and score handlers catch and log it.
    ordered_json record = ordered_json::parse(stored.toStdString());
    if (!record.is_object())
        throw std::runtime_error("stored record is not a JSON object");
    if (auto it = record.find(key); it != record.end() && sameValue(*it, value))
        co_return;
    record[key] = std::move(value);
    // Nothing is awaited between reading the record and this call, so no other patch on the UI
    // thread runs in between.
    co_await AppPrefs::setUserJson(QString::fromStdString(record.dump()));
}

/*
 * Sends note and happy-record calls to the abo and happy servlets and turns the answers into
 * items. Changes go through postCall, which packs the fields with TvJson, posts them and throws
 * when the server refuses. Reads are GETs with query parameters: a page of notes comes back as a
 * JSON array, while happy records come as parallel lists that are joined by index. The server host
 * and the user's own name are read from AppPrefs.
 */
#include "features/abo/abo_api.h"

#include "core/config/app_config.h"
#include "core/l10n/app_strings.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/utils/lenient.h"
#include "core/utils/tv_json.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

namespace {

using json = nlohmann::ordered_json;

// Serves the GETs, which need the full address; postCall gives postForm the bare servlet name.
QString servletUrl(const char* servlet)
{
    return AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) + QLatin1String(servlet);
}

// Posts one call with its TvJson payload. A `result` of false (flag or text) is the server refusing the change.
QCoro::Task<json> postCall(const char* servlet, const char* type, json payload)
{
    // The payload travels as one text field beside the type: plate A and item_id 5 become
    // {plate§:A§§item_id§:5} in jsonStr.
    json form = json::object();
    form["type"] = type;
    form["jsonStr"] = TvJson::encode(payload);
    json answer = co_await ApiClient::instance().postForm(QLatin1String(servlet), std::move(form));
    AboApi::ensureAccepted(answer);
    co_return answer;
}

// The text form of answer[key] when it is there and not null, else fallback.
QString textOr(const json& answer, const char* key, const QString& fallback)
{
    const auto it = answer.find(key);
    return it == answer.end() || it->is_null() ? fallback : textFrom(*it);
}

// Accepts the flag true or the text "true". Anything else, a missing result included, counts as
// no, and the happy reads then return an empty list instead of throwing.
bool resultIsTrue(const json& answer)
{
    const auto it = answer.find("result");
    return it != answer.end() && ((it->is_boolean() && it->get<bool>()) || (it->is_string() && *it == "true"));
}

// The whole entry must be a decimal number: "12" gives 12, while "12a" or an empty text gives 0.
// The record is kept either way.
qint64 idOf(const QString& entry)
{
    bool ok = false;
    const qint64 id = entry.toLongLong(&ok, 10);
    return ok ? id : 0;
}

QCoro::Task<json> happyQuery(const char* type, const QString& username)
{
    // username is a reference, so it is copied into the options before the first co_await; after
    // that the caller's text may be gone.
    ApiClient::GetOptions options;
    options.query = {{QStringLiteral("type"), QLatin1String(type)},
                     {QStringLiteral("username"), username},
                     {QStringLiteral("last_time"), QStringLiteral("0")}};
    const QString text = co_await ApiClient::instance().getText(servletUrl("happy"), options);
    co_return mapFrom(ApiClient::decodeResponse(text));
}

} // namespace

AboApi& AboApi::instance()
{
    static AboApi api;
    return api;
}

std::optional<qint64> AboApi::toInt(const json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Casting a double outside the qint64 range is undefined. The limit lies just under 2^63,
        // about 9.22e18, and NaN and infinity are turned away too.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    const QString text = textFrom(value);
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Only an explicit false is a refusal. An answer without a result passes, unlike in resultIsTrue.
void AboApi::ensureAccepted(const json& answer)
{
    const auto result = answer.find("result");
    if (result != answer.end() && textFrom(*result) == QLatin1String("false"))
        throw ApiException(AppStrings::serverRefused());
}

QStringList AboApi::split(const json& value) { return serverListFrom(value); }

// Lets a list be shorter than the id list: an index past its end gives an empty text. The index
// must not be negative.
QString AboApi::at(const QStringList& list, qsizetype i) { return i < list.size() ? list[i] : QString(); }

QCoro::Task<QList<AboItem>> AboApi::getAllAbosFromWeb(QString plate, QString username, int page)
{
    ApiClient::GetOptions options;
    options.query = {{QStringLiteral("type"), QStringLiteral("getAllAbosFromWeb")},
                     {QStringLiteral("username"), username},
                     {QStringLiteral("plate"), plate},
                     {QStringLiteral("page"), QString::number(page)},
                     {QStringLiteral("pageSize"), QString::number(kPageSize)}};
    const QString text = co_await ApiClient::instance().getText(servletUrl("abo"), options);
    // With exceptions turned off, parse marks bad input as discarded, and the next check turns
    // that into this call's own error.
    const json decoded = json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded())
        throw std::runtime_error("FormatException: the plate answer is not JSON");
    QList<AboItem> items;
    // Valid JSON that is not an array counts as a page without notes, not as an error.
    if (!decoded.is_array())
        co_return items;
    // A page holds at most what was asked for; more is a server fault, and the rest would never be paged right.
    if (decoded.size() > size_t(kPageSize))
        qWarning().noquote()
            << QStringLiteral("[AboList] page of %1 notes cut to %2").arg(decoded.size()).arg(kPageSize);
    for (const json& element : decoded) {
        if (items.size() == kPageSize)
            break;
        // An element that is not an object still yields an item, built from an empty object, so
        // the page keeps its length.
        items.push_back(AboItem::fromJson(element.is_object() ? element : json::object()));
    }
    co_return items;
}

QCoro::Task<AboSaveResult> AboApi::saveAboToWeb(QString plate, AboItem item)
{
    // TvJson escapes nothing, so a "§§" in the content would start a new entry. The check
    // therefore comes before the payload is built.
    ApiClient::checkMemberText(item.content);
    const QString own = AppPrefs::username();
    // True when the note carries another user's name. username then still names that user, and
    // edit_user adds who makes the change.
    const bool otherChange = item.username != own;
    json payload = json::object();
    payload["plate"] = plate;
    payload["username"] = item.username;
    payload["content"] = item.content;
    payload["create_time"] = item.createTime;
    payload["token"] = item.token;
    // An id of 0 marks a note the server does not have yet: it is sent as "Add" without item_id. A
    // note with id 5 goes as "Edit" with item_id 5.
    payload["action"] = item.itemId != 0 ? "Edit" : "Add";
    if (item.itemId != 0)
        payload["item_id"] = item.itemId;
    payload["OtherChange"] = otherChange;
    if (otherChange)
        payload["edit_user"] = own;
    // Sent for this plate alone; finishAboFromWeb stores there the plate the note came from.
    if (plate == QLatin1String("Results"))
        payload["come"] = item.come;

    const json answer = co_await postCall("abo", "save", std::move(payload));
    AboSaveResult result;
    // contains has to come first, because operator[] on a const object must not be given a missing
    // key.
    const auto itemId = answer.contains("item_id") ? toInt(answer["item_id"]) : std::nullopt;
    // The server's values win, and the item's own fill the gaps. If no readable id comes back for
    // a new note, the result keeps 0.
    result.itemId = itemId.value_or(item.itemId);
    result.createTime = textOr(answer, "create_time", item.createTime);
    result.editTime = textOr(answer, "edit_time", item.editTime);
    co_return result;
}

QCoro::Task<> AboApi::delAboFromWebForItemID(QString plate, qint64 itemId)
{
    json payload = json::object();
    payload["plate"] = plate;
    payload["item_id"] = itemId;
    // The answer holds nothing the caller needs, but the wait lets a refusal reach it as an
    // exception.
    co_await postCall("abo", "delAboFromWebForItemID", std::move(payload));
}

QCoro::Task<> AboApi::finishAboFromWeb(AboItem item, QString plate)
{
    // The copy is built field by field and leaves out the item's id, which belongs to the old
    // plate and would not fit in Results.
    AboItem copy;
    copy.username = item.username;
    copy.content = item.content;
    copy.createTime = item.createTime;
    copy.editTime = item.editTime;
    copy.state = 1;
    copy.come = plate;
    copy.token = item.token;
    copy.author = item.author;
    // Saving comes before deleting: if the save throws, the delete is not reached and the note
    // stays on its plate.
    co_await saveAboToWeb(QStringLiteral("Results"), copy);
    // A note without an id has no entry on the old plate to delete.
    if (item.itemId != 0)
        co_await delAboFromWebForItemID(plate, item.itemId);
}

QCoro::Task<QList<HappyBaseItem>> AboApi::getHappyBaseFromWeb(QString username)
{
    const json answer = co_await happyQuery("getHappyBaseFromWeb", username);
    QList<HappyBaseItem> items;
    if (!resultIsTrue(answer))
        co_return items;
    // value() supplies a null for an absent key, so an answer that lacks one of the lists does not
    // throw here.
    const QStringList ids = split(answer.value("hb_ids", json()));
    const QStringList persons = split(answer.value("persons", json()));
    const QStringList familys = split(answer.value("familys", json()));
    const QStringList friends = split(answer.value("friends", json()));
    const QStringList helps = split(answer.value("helps", json()));
    const QStringList moneys = split(answer.value("moneys", json()));
    const QStringList hobbys = split(answer.value("hobbys", json()));
    const QStringList createTimes = split(answer.value("create_times", json()));
    const QStringList editTimes = split(answer.value("edit_times", json()));
    // The ids set the number of records. With ids 7 and 8 and a single person, the second record
    // gets an empty person; entries beyond the last id are ignored.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        HappyBaseItem item;
        item.hbId = idOf(ids[i]);
        item.username = username;
        item.person = at(persons, i);
        item.family = at(familys, i);
        item.friend_ = at(friends, i);
        item.help = at(helps, i);
        item.money = at(moneys, i);
        item.hobby = at(hobbys, i);
        item.createTime = at(createTimes, i);
        item.editTime = at(editTimes, i);
        items.push_back(item);
    }
    co_return items;
}

// Works like getHappyBaseFromWeb, with hv_ids as the leading list and three more lists for value,
// meaning and efficiency.
QCoro::Task<QList<HappyValueItem>> AboApi::getHappyItemsFromWeb(QString username)
{
    const json answer = co_await happyQuery("getHappyItemsFromWeb", username);
    QList<HappyValueItem> items;
    if (!resultIsTrue(answer))
        co_return items;
    const QStringList ids = split(answer.value("hv_ids", json()));
    const QStringList persons = split(answer.value("persons", json()));
    const QStringList familys = split(answer.value("familys", json()));
    const QStringList friends = split(answer.value("friends", json()));
    const QStringList helps = split(answer.value("helps", json()));
    const QStringList moneys = split(answer.value("moneys", json()));
    const QStringList hobbys = split(answer.value("hobbys", json()));
    const QStringList values = split(answer.value("values", json()));
    const QStringList meanings = split(answer.value("meanings", json()));
    const QStringList efficiencys = split(answer.value("efficiencys", json()));
    const QStringList createTimes = split(answer.value("create_times", json()));
    const QStringList editTimes = split(answer.value("edit_times", json()));
    // Index i must mean the same record in each list, so a list that lost an entry in the middle
    // would shift its later values to the wrong records.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        HappyValueItem item;
        item.hvId = idOf(ids[i]);
        item.username = username;
        item.person = at(persons, i);
        item.family = at(familys, i);
        item.friend_ = at(friends, i);
        item.help = at(helps, i);
        item.money = at(moneys, i);
        item.hobby = at(hobbys, i);
        item.value = at(values, i);
        item.meaning = at(meanings, i);
        item.efficiency = at(efficiencys, i);
        item.createTime = at(createTimes, i);
        item.editTime = at(editTimes, i);
        items.push_back(item);
    }
    co_return items;
}

QCoro::Task<HappySaveResult> AboApi::saveHappyTest(HappyTestInput in)
{
    // Pairs each server key with its input field, so one loop can check and copy them. The
    // pointers lead into the by-value parameter, which lives as long as the coroutine.
    const std::vector<std::pair<const char*, const QString*>> fields{
        {"username", &in.username},  {"hb_person", &in.hbPerson},   {"hb_family", &in.hbFamily},
        {"hb_friend", &in.hbFriend}, {"hb_money", &in.hbMoney},     {"hb_help", &in.hbHelp},
        {"hb_hobby", &in.hbHobby},   {"hv_meaning", &in.hvMeaning}, {"hv_efficiency", &in.hvEfficiency},
        {"hv_person", &in.hvPerson}, {"hv_family", &in.hvFamily},   {"hv_friend", &in.hvFriend},
        {"hv_money", &in.hvMoney},   {"hv_help", &in.hvHelp},       {"hv_hobby", &in.hvHobby},
    };
    json payload = json::object();
    for (const auto& [key, value] : fields) {
        // Checked before the post, as a separator in one field would change how the entries after
        // it are read.
        ApiClient::checkMemberText(*value);
        payload[key] = *value;
    }
    const json answer = co_await postCall("happy", "save", std::move(payload));
    HappySaveResult result;
    // A missing or unreadable id becomes 0. A refusal does not get this far, since postCall has
    // already thrown.
    result.hbId = answer.contains("hb_id") ? toInt(answer["hb_id"]).value_or(0) : 0;
    result.hvId = answer.contains("hv_id") ? toInt(answer["hv_id"]).value_or(0) : 0;
    result.hvValue = textAt(answer, "hv_value");
    result.createTime = textAt(answer, "create_time");
    result.editTime = textAt(answer, "edit_time");
    co_return result;
}

/*
 * Keeps the notes of each plate and the happiness results of each member in memory and hands them
 * to the views as lists, rows and maps. A load marks its state, awaits AboApi through inSession,
 * stores the answer, writes the cache and emits changed; a failure falls back to what is held or
 * cached before it becomes an error text. Saving, deleting and finishing await the server first
 * and touch the held list only afterwards. A log-out can empty the maps during an await, so code
 * after one looks its entry up again instead of keeping a reference.
 */
#include "features/abo/abo_controller.h"

#include "core/storage/app_prefs.h"
#include "core/utils/abo_sort.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"
#include "features/abo/abo_api.h"
#include "features/login/account_logout.h"
#include "models/abo_plate.h"

#include <QDateTime>
#include <QDebug>

namespace {

using json = nlohmann::ordered_json;

// JavaScript's date range: edit times beyond it have no day.
constexpr qint64 kMaxDateMs = 8'640'000'000'000'000;

// Runs after pages are joined, a note is stored or a cache is read, so the held order does not
// depend on the server's.
void sortNotes(QList<AboItem>& items)
{
    sortByAboContent(items, [](const AboItem& item) { return item.content; });
}

// Plate "Work" of member "ann" gives "abo_list_Work_ann", so viewing another member's plate does
// not overwrite the own cached page.
QString plateCacheName(const QString& plate, const QString& member)
{
    return QStringLiteral("abo_list_") + plate + QLatin1Char('_') + member;
}

// A cache entry as JSON; nothing for an absent or empty entry or one that does not parse.
std::optional<json> cachedJson(const QString& name)
{
    const std::optional<QString> text = AppPrefs::getCachedJson(name);
    if (!text || text->isEmpty())
        return std::nullopt;
    // With exceptions turned off the parser returns a discarded value for broken text instead of
    // throwing.
    json value = json::parse(text->toStdString(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Writes a cache entry; a failed write only costs the offline copy.
QCoro::Task<> writeCache(QString name, json value)
{
    // The conversion to text stands inside the try as well, so a std::exception from either step
    // is logged and does not turn a successful load into a failed one.
    try {
        co_await AppPrefs::setCachedJson(name, QString::fromStdString(value.dump()));
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[AboList] cache write failed: ") + QString::fromUtf8(e.what());
    }
}

template <typename Record>
json arrayOf(const QList<Record>& records)
{
    // Starts as an array so that no records give [] and not null; the restoring code accepts
    // arrays only.
    json out = json::array();
    for (const Record& r : records)
        out.push_back(r.toJson());
    return out;
}

// The object elements of a JSON array read as records; throws on a field of the wrong kind.
template <typename Record>
QList<Record> recordsOf(const json& array)
{
    QList<Record> out;
    for (const json& element : array) {
        // Other elements are skipped, while an exception from fromJson leaves the loop and makes
        // the restoring caller give up the whole entry.
        if (element.is_object())
            out.push_back(Record::fromJson(element));
    }
    return out;
}

// Reads the edit time as decimal milliseconds and gives the day in the device's time zone, such as
// "03-01". Text that is not a number, zero, negative values and values above kMaxDateMs give an
// empty day.
QString dayText(const QString& editTime)
{
    bool ok = false;
    const qint64 ms = editTime.toLongLong(&ok, 10);
    if (!ok || ms < 1 || ms > kMaxDateMs)
        return {};
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("MM-dd"));
}

} // namespace

// Ties the held state to the account: the log-out hook clears it, so the next member starts with
// empty maps.
AboController::AboController(QObject* parent)
    : QObject(parent)
{
    AccountLogout::instance().addStopHook(this, [this]() -> QCoro::Task<> {
        dropAll();
        co_return;
    });
}

template <typename T>
QCoro::Task<T> AboController::inSession(QCoro::Task<T> task)
{
    // The number is copied when the step begins and compared with the member variable later. A
    // step begun in session 0 finds 1 after a log-out, the condition fails and the caller gets
    // OwnerGone instead of the answer.
    const quint64 session = m_session;
    return guarded(this, std::move(task), [this, session] { return m_session == session; });
}

// An empty name and the own name written out lead to the same entry, so both spellings share one
// state.
QString AboController::memberOf(const QString& username)
{
    return username.isEmpty() ? AppPrefs::username() : username;
}

AboController::PlateKey AboController::keyOf(const QString& plate, const QString& username) const
{
    // The pair holds the member first and the plate second, the reverse of the parameter order;
    // restorePlate and loadPlate rely on this when they read first and second.
    return {memberOf(username), plate};
}

const AboController::PlateState* AboController::plateState(const QString& plate, const QString& username) const
{
    // Uses find because operator[] would create an entry; a null result means that nothing was
    // loaded or stored for this plate in the session.
    const auto it = m_plates.find(keyOf(plate, username));
    return it == m_plates.end() ? nullptr : &it->second;
}

void AboController::dropAll()
{
    // The number must change along with the clearing, or an answer still on its way would fill the
    // emptied maps with the former member's data. The signal comes last so that listeners read the
    // empty state.
    ++m_session;
    m_plates.clear();
    m_dashboards.clear();
    emit changed();
}

QCoro::Task<> AboController::loadPlate(QString plate, int page, QString username)
{
    const PlateKey key = keyOf(plate, username);
    // The lookup creates the entry on first use, and the flag it tests covers all pages of the
    // plate: page 3 asked for while page 2 runs is dropped, not queued.
    if (m_plates[key].loading)
        co_return;
    {
        PlateState& state = m_plates[key];
        state.loading = true;
        state.error.reset();
        if (page == 1)
            state.usingCache = false;
    }
    emit changed();

    try {
        QList<AboItem> fetched = co_await inSession(AboApi::instance().getAllAbosFromWeb(plate, key.first, page));
        PlateState& state = m_plates[key];
        // Page 1 replaces the held notes, which makes it the refresh; later pages are joined to
        // them.
        QList<AboItem> items = page == 1 ? fetched : state.items + fetched;
        sortNotes(items);
        state.items = items;
        // A full page is taken as a sign of more: 50 notes keep hasMore true, 49 end it. A plate
        // of exactly 50 therefore needs one further load, whose empty answer clears the flag.
        state.hasMore = fetched.size() >= AboApi::kPageSize;
        if (page == 1) {
            state.usingCache = false;
            sortNotes(fetched);
            // Only the first page is cached, so a restored plate can be shorter than the one last
            // seen.
            co_await inSession(writeCache(plateCacheName(plate, key.first), arrayOf(fetched)));
        }
    } catch (const OwnerGone&) {
        // Leaves without touching m_plates, since a lookup would create an entry for a session
        // that has ended. This handler must stay ahead of the general one, which would treat the
        // log-out as a failed load.
        co_return;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        // Notes already in memory also count as restored, so a failed refresh keeps them and marks
        // them as cached. Clearing hasMore then stops further paging until page 1 loads again. A
        // failed later page only records its error and leaves the list as it was.
        if (page == 1 && restorePlate(key)) {
            PlateState& state = m_plates[key];
            state.usingCache = true;
            state.hasMore = false;
            state.error.reset();
        } else {
            m_plates[key].error = text;
        }
    }
    m_plates[key].loading = false;
    emit changed();
}

// Lets QML start a load without awaiting it; the outcome is read through the state getters after
// changed.
void AboController::requestPlate(const QString& plate, int page, const QString& username)
{
    spawn(loadPlate(plate, page, username), QStringLiteral("[AboList] load"));
}

bool AboController::restorePlate(const PlateKey& key)
{
    PlateState& state = m_plates[key];
    // Held notes win over the cache, which may be older and holds the first page alone.
    if (!state.items.isEmpty())
        return true;
    try {
        const std::optional<json> cached = cachedJson(plateCacheName(key.second, key.first));
        if (!cached || !cached->is_array())
            return false;
        QList<AboItem> items = recordsOf<AboItem>(*cached);
        // An empty cached page counts as nothing to show, so the caller reports the error rather
        // than an empty offline plate.
        if (items.isEmpty())
            return false;
        sortNotes(items);
        state.items = items;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QList<AboItem> AboController::itemsOf(const QString& plate, const QString& username) const
{
    const PlateState* state = plateState(plate, username);
    return state ? state->items : QList<AboItem>();
}

bool AboController::loadingOf(const QString& plate, const QString& username) const
{
    const PlateState* state = plateState(plate, username);
    return state && state->loading;
}

bool AboController::hasMoreOf(const QString& plate, const QString& username) const
{
    const PlateState* state = plateState(plate, username);
    // A plate without state answers true, the same as the default in PlateState, so it does not
    // look fully loaded before its first page was requested.
    return !state || state->hasMore;
}

std::optional<QString> AboController::errorOf(const QString& plate, const QString& username) const
{
    const PlateState* state = plateState(plate, username);
    return state ? state->error : std::nullopt;
}

QString AboController::errorTextOf(const QString& plate, const QString& username) const
{
    return errorOf(plate, username).value_or(QString());
}

bool AboController::usingCacheOf(const QString& plate, const QString& username) const
{
    const PlateState* state = plateState(plate, username);
    return state && state->usingCache;
}

QVariantList AboController::noteRows(const QString& plate, const QString& username) const
{
    QVariantList rows;
    for (const AboItem& item : itemsOf(plate, username)) {
        // comeTitle stays empty for a note without an origin, which avoids looking up a plate by
        // an empty key.
        rows.push_back(QVariantMap{{QStringLiteral("content"), item.content},
                                   {QStringLiteral("itemId"), item.itemId},
                                   {QStringLiteral("author"), item.author},
                                   {QStringLiteral("comeTitle"),
                                    item.come.isEmpty() ? QString() : AboPlate::byKey(item.come).displayTitle()}});
    }
    return rows;
}

QCoro::Task<> AboController::saveItem(QString plate, AboItem item)
{
    // An exception here leaves the method before the held list is touched. After it, the id and
    // times of the answer replace those sent, as a new note goes out with itemId 0.
    const AboSaveResult saved = co_await inSession(AboApi::instance().saveAboToWeb(plate, item));
    AboItem stored = item;
    stored.itemId = saved.itemId;
    stored.createTime = saved.createTime;
    stored.editTime = saved.editTime;
    stored.state = 0;

    // Creates the plate's state when it was never loaded; the list then holds this note alone and
    // hasMore stays true.
    PlateState& state = m_plates[keyOf(plate, item.username)];
    QList<AboItem> items = state.items;
    // Matching by the server's id replaces a changed note in place and appends a new one. Sorting
    // follows because changed content can move the note.
    const auto same =
        std::find_if(items.begin(), items.end(), [&](const AboItem& held) { return held.itemId == stored.itemId; });
    if (same != items.end())
        *same = stored;
    else
        items.push_back(stored);
    sortNotes(items);
    state.items = items;
    emit changed();
}

QCoro::Task<> AboController::deleteItem(QString plate, AboItem item)
{
    // Id 0 marks a note the server does not know, so there is nothing to delete there.
    if (item.itemId != 0)
        co_await inSession(AboApi::instance().delAboFromWebForItemID(plate, item.itemId));
    m_plates[keyOf(plate, item.username)].items.removeIf(
        [&](const AboItem& held) { return held.itemId == item.itemId; });
    emit changed();
}

QCoro::Task<> AboController::finishItem(QString plate, AboItem item)
{
    // Only the list of the given plate changes below; the held list of Results gains the copy when
    // that plate is loaded again.
    co_await inSession(AboApi::instance().finishAboFromWeb(item, plate));
    m_plates[keyOf(plate, item.username)].items.removeIf(
        [&](const AboItem& held) { return held.itemId == item.itemId; });
    emit changed();
}

QString AboController::newToken() const { return QString::number(Clock::instance().nowMs()); }

QString AboController::dashboardCacheName(const QString& member, const QString& ownName)
{
    if (member == ownName)
        return QStringLiteral("happy_dashboard");
    return QStringLiteral("happy_dashboard_") + member;
}

QCoro::Task<> AboController::loadDashboard(QString username)
{
    const QString member = memberOf(username);
    m_dashboards[member].error.reset();
    // Fills the dashboard from the cache before the request, so the signal below already lets
    // views draw something while the server is asked.
    restoreDashboard(member);
    m_dashboards[member].offline = false;
    emit changed();

    try {
        // The answers are stored only once both have arrived. If the second request fails, the
        // first answer is dropped and the shown sets and results still belong together.
        QList<HappyBaseItem> bases = co_await inSession(AboApi::instance().getHappyBaseFromWeb(member));
        QList<HappyValueItem> values = co_await inSession(AboApi::instance().getHappyItemsFromWeb(member));
        Dashboard& dashboard = m_dashboards[member];
        dashboard.bases = bases;
        dashboard.values = values;
        dashboard.offline = false;
        dashboard.error.reset();
        json cache = json::object();
        cache["values"] = arrayOf(values);
        cache["bases"] = arrayOf(bases);
        co_await inSession(writeCache(dashboardCacheName(member, AppPrefs::username()), std::move(cache)));
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        Dashboard& dashboard = m_dashboards[member];
        // Succeeds as well when the dashboard already holds data, which then stays on view with
        // the offline flag instead of an error.
        if (restoreDashboard(member)) {
            dashboard.offline = true;
            dashboard.error.reset();
        } else {
            dashboard.error = text;
        }
    }
    emit changed();
}

void AboController::requestDashboard(const QString& username)
{
    spawn(loadDashboard(username), QStringLiteral("[AboList] dashboard"));
}

// Tries three sources in turn: what is held, the cache entry and, for the own member, the locally
// kept happy base. The last is reached only when the cache entry is absent or empty; an entry that
// cannot be used ends the search.
bool AboController::restoreDashboard(const QString& member)
{
    Dashboard& dashboard = m_dashboards[member];
    if (!dashboard.values.isEmpty() || !dashboard.bases.isEmpty())
        return true;
    const QString own = AppPrefs::username();
    const std::optional<QString> text = AppPrefs::getCachedJson(dashboardCacheName(member, own));
    if (text && !text->isEmpty()) {
        try {
            const json cached = json::parse(text->toStdString(), nullptr, false);
            if (!cached.is_object())
                return false;
            // A missing key reads as an empty array, so an entry with only one of the two lists
            // can still be restored.
            const json values = cached.value("values", json::array());
            const json bases = cached.value("bases", json::array());
            if (!values.is_array() || !bases.is_array())
                return false;
            QList<HappyValueItem> readValues = recordsOf<HappyValueItem>(values);
            QList<HappyBaseItem> readBases = recordsOf<HappyBaseItem>(bases);
            if (readValues.isEmpty() && readBases.isEmpty())
                return false;
            dashboard.values = readValues;
            dashboard.bases = readBases;
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // The local happy base belongs to the own member alone.
    if (member != own)
        return false;
    // This source gives one importance set and no test results, so latest stays empty after it.
    const json local = AppPrefs::happyBase();
    if (!local.is_object() || local.empty())
        return false;
    HappyBaseItem base;
    base.username = own;
    base.person = textAt(local, "person");
    base.family = textAt(local, "family");
    base.friend_ = textAt(local, "friend");
    base.help = textAt(local, "help");
    base.money = textAt(local, "money");
    base.hobby = textAt(local, "hobby");
    dashboard.bases = {base};
    return true;
}

AboController::Dashboard AboController::dashboard(const QString& username) const
{
    const auto it = m_dashboards.find(memberOf(username));
    return it == m_dashboards.end() ? Dashboard() : it->second;
}

std::optional<HappyValueItem> AboController::latest(const QString& username) const
{
    const Dashboard d = dashboard(username);
    if (d.values.isEmpty())
        return std::nullopt;
    // The last entry in the server's order is taken; edit times are not compared.
    return d.values.back();
}

QList<QStringList> AboController::dimensionSeries(const QString& username) const
{
    QList<QStringList> series(9);
    for (const HappyValueItem& v : dashboard(username).values) {
        // The position in this array is the series number that views use, so its order must match
        // the one promised in the header. Three results give nine lists of three texts.
        const QString fields[9] = {v.value,   v.meaning, v.efficiency, v.person, v.family,
                                   v.friend_, v.money,   v.help,       v.hobby};
        for (int i = 0; i < 9; ++i)
            series[i] << fields[i];
    }
    return series;
}

QList<QStringList> AboController::dimensionLabels(const QString& username) const
{
    QStringList labels;
    QString previousDay;
    int counter = 1;
    for (const HappyValueItem& v : dashboard(username).values) {
        const QString day = dayText(v.editTime);
        // The counter compares neighbours only. Days 03-01, 03-01, 03-02 give "03-01(1)",
        // "03-01(2)", "03-02(1)", and results without a day are counted in the same way, as "(1)",
        // "(2)".
        if (day != previousDay)
            counter = 1;
        labels << day + QLatin1Char('(') + QString::number(counter) + QLatin1Char(')');
        ++counter;
        previousDay = day;
    }
    // The same labels are repeated nine times so that one index fits both the series and its
    // labels.
    return QList<QStringList>(9, labels);
}

QVariantMap AboController::dashboardView(const QString& username) const
{
    const Dashboard d = dashboard(username);
    QVariantList series;
    for (const QStringList& s : dimensionSeries(username))
        series << s;
    QVariantList labels;
    for (const QStringList& l : dimensionLabels(username))
        labels << l;
    QVariantMap latestMap;
    if (const std::optional<HappyValueItem> last = latest(username)) {
        latestMap = {{QStringLiteral("value"), last->value},
                     {QStringLiteral("meaning"), last->meaning},
                     {QStringLiteral("efficiency"), last->efficiency},
                     {QStringLiteral("person"), last->person},
                     {QStringLiteral("family"), last->family},
                     {QStringLiteral("friend"), last->friend_},
                     {QStringLiteral("money"), last->money},
                     {QStringLiteral("help"), last->help},
                     {QStringLiteral("hobby"), last->hobby}};
    }
    return {{QStringLiteral("offline"), d.offline},
            {QStringLiteral("error"), d.error.value_or(QString())},
            {QStringLiteral("hasLatest"), !latestMap.isEmpty()},
            {QStringLiteral("latest"), latestMap},
            {QStringLiteral("series"), series},
            {QStringLiteral("labels"), labels}};
}

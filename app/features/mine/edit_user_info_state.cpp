/*
 * Drives a profile editing page from one table of rows. load() fetches the member, lays locally
 * stored values over the result and looks up display names. A tap then asks the page for a wheel,
 * text, birthday or profession dialog through a signal, and the matching answer method writes the
 * choice into the user and info records held in memory. Only save() stores these records and sends
 * them. Work that waits runs as spawned coroutines whose waits are guarded by this object, so
 * members are not touched once it is gone.
 */
#include "features/mine/edit_user_info_state.h"

#include "core/l10n/app_strings.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/lenient.h"
#include "features/main/app_wiring.h"
#include "features/mine/basic_db.h"

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

namespace {

// The kind decides how rows() shows a row, which dialog runTap() asks for and which answer method
// accepts it.
enum class Kind { Section, Nickname, Level, Option, Born, Height, Weight, Address, Profession };

using CodeField = qint64& (*)(User&, UserInfo&);
using TextField = QString& (*)(User&, UserInfo&);

// Describes one row. Option rows set table and code, the profession row sets code alone, and
// nickname, address, height and weight rows set text. The accessors return references, so one
// function serves for reading and writing, and they take both records because the fields are
// spread over the two.
struct RowSpec {
    const char* key;
    QString (*label)();
    Kind kind;
    const char* table = nullptr;
    CodeField code = nullptr;
    TextField text = nullptr;
};

// The rows top to bottom; option rows name their table and the field that keeps the code.
const std::array<RowSpec, 26>& rowSpecs()
{
    // Built once and kept for the whole run, so the pointers specOf() returns stay valid across
    // waits. Labels are held as functions and called when needed, so the text is not fixed when
    // the table is built.
    static const std::array<RowSpec, 26> specs = {{
        {"basicInfo", &AppStrings::basicInfo, Kind::Section},
        {"nickname", &AppStrings::nickname, Kind::Nickname, nullptr, nullptr,
         [](User& u, UserInfo&) -> QString& { return u.nickname; }},
        {"level", &AppStrings::tavenorLevel, Kind::Level},
        {"sex", &AppStrings::sex, Kind::Option, "t_sex", [](User& u, UserInfo&) -> qint64& { return u.sex; }},
        {"born", &AppStrings::born, Kind::Born},
        {"marital", &AppStrings::marital, Kind::Option, "t_marital",
         [](User& u, UserInfo&) -> qint64& { return u.marital; }},
        {"detailInfo", &AppStrings::detailInfo, Kind::Section},
        {"country", &AppStrings::country, Kind::Option, "t_country",
         [](User&, UserInfo& i) -> qint64& { return i.country; }},
        {"nation", &AppStrings::nation, Kind::Option, "t_nation",
         [](User&, UserInfo& i) -> qint64& { return i.nation; }},
        {"height", &AppStrings::height, Kind::Height, nullptr, nullptr,
         [](User&, UserInfo& i) -> QString& { return i.height; }},
        {"weight", &AppStrings::weight, Kind::Weight, nullptr, nullptr,
         [](User&, UserInfo& i) -> QString& { return i.weight; }},
        {"shape", &AppStrings::infoShape, Kind::Option, "t_shape",
         [](User&, UserInfo& i) -> qint64& { return i.shape; }},
        {"character", &AppStrings::infoCharacter, Kind::Option, "t_character",
         [](User&, UserInfo& i) -> qint64& { return i.disposition; }},
        {"constellation", &AppStrings::constellation, Kind::Option, "t_constellation",
         [](User&, UserInfo& i) -> qint64& { return i.constellation; }},
        {"bornAddress", &AppStrings::bornAddress, Kind::Address, nullptr, nullptr,
         [](User&, UserInfo& i) -> QString& { return i.bornAddress; }},
        {"nowAddress", &AppStrings::nowAddress, Kind::Address, nullptr, nullptr,
         [](User&, UserInfo& i) -> QString& { return i.nowAddress; }},
        {"education", &AppStrings::education, Kind::Option, "t_education",
         [](User&, UserInfo& i) -> qint64& { return i.education; }},
        {"profession", &AppStrings::profession, Kind::Profession, nullptr,
         [](User&, UserInfo& i) -> qint64& { return i.profession; }},
        {"sport", &AppStrings::sport, Kind::Option, "t_sport", [](User&, UserInfo& i) -> qint64& { return i.sport; }},
        {"isSmoke", &AppStrings::smokeOrNot, Kind::Option, "t_smoke",
         [](User&, UserInfo& i) -> qint64& { return i.isSmoke; }},
        {"isDrink", &AppStrings::drinkOrNot, Kind::Option, "t_drink",
         [](User&, UserInfo& i) -> qint64& { return i.isDrink; }},
        {"house", &AppStrings::housingSituation, Kind::Option, "t_house",
         [](User&, UserInfo& i) -> qint64& { return i.house; }},
        {"car", &AppStrings::carSituation, Kind::Option, "t_car", [](User&, UserInfo& i) -> qint64& { return i.car; }},
        {"howMarital", &AppStrings::whenMarry, Kind::Option, "t_how_marital",
         [](User&, UserInfo& i) -> qint64& { return i.howMarital; }},
        {"isChildren", &AppStrings::haveChild, Kind::Option, "t_havechildren",
         [](User&, UserInfo& i) -> qint64& { return i.isChildren; }},
        {"wantChildren", &AppStrings::wantChild, Kind::Option, "t_want_children",
         [](User&, UserInfo& i) -> qint64& { return i.wantChildren; }},
    }};
    return specs;
}

// Gives nullptr for an unknown key; keys come from the page, so callers check this first.
const RowSpec* specOf(const QString& key)
{
    for (const RowSpec& spec : rowSpecs()) {
        if (key == QLatin1String(spec.key))
            return &spec;
    }
    return nullptr;
}

// The fetched self-description with the page's nineteen fields of the stored one on top, where those are set.
UserInfo merged(UserInfo fetched, const std::optional<UserInfo>& local)
{
    // Empty text and code 0 count as "not set". A stored height of "175cm" replaces the fetched
    // one, while a stored "" or 0 leaves the fetched value alone.
    if (!local)
        return fetched;
    const auto text = [](QString& into, const QString& mine) {
        if (!mine.isEmpty())
            into = mine;
    };
    const auto code = [](qint64& into, qint64 mine) {
        if (mine != 0)
            into = mine;
    };
    text(fetched.height, local->height);
    text(fetched.weight, local->weight);
    text(fetched.bornAddress, local->bornAddress);
    text(fetched.nowAddress, local->nowAddress);
    for (auto field :
         {&UserInfo::country, &UserInfo::nation, &UserInfo::shape, &UserInfo::disposition, &UserInfo::constellation,
          &UserInfo::education, &UserInfo::profession, &UserInfo::sport, &UserInfo::isSmoke, &UserInfo::isDrink,
          &UserInfo::house, &UserInfo::car, &UserInfo::howMarital, &UserInfo::isChildren, &UserInfo::wantChildren})
        code(fetched.*field, (*local).*field);
    // The other way round from the fields above: the fetched name wins, and the stored one only
    // fills a gap.
    text(fetched.username, fetched.username.isEmpty() ? local->username : QString());
    return fetched;
}

} // namespace

EditUserInfoState::EditUserInfoState(QObject* parent)
    : EditUserInfoState(ProfileEditorServices{}, parent)
{
}

EditUserInfoState::EditUserInfoState(ProfileEditorServices services, QObject* parent)
    : QObject(parent)
    , m_services(services.filled())
{
}

// The QML engine is not yet known in the constructor, so the services set there are replaced here
// by those wired to the engine.
void EditUserInfoState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).profile.filled(); }

QVariantList EditUserInfoState::rows() const
{
    QVariantList rows;
    // Copies, because the accessors need records they could write to and this method is const.
    User user = m_user;
    UserInfo info = m_info;
    for (const RowSpec& spec : rowSpecs()) {
        QString value;
        switch (spec.kind) {
        case Kind::Section:
            break;
        case Kind::Nickname:
        case Kind::Address:
            value = spec.text(user, info);
            break;
        case Kind::Level:
            value = QString::number(user.level);
            break;
        case Kind::Born:
            value = user.born;
            break;
        case Kind::Height:
            // "0cm" is for display only. The record stays empty, and runTap() relies on that to
            // open the wheel on its placeholder.
            value = info.height.isEmpty() ? QStringLiteral("0cm") : info.height;
            break;
        case Kind::Weight:
            value = info.weight.isEmpty() ? QStringLiteral("0kg") : info.weight;
            break;
        case Kind::Option:
        case Kind::Profession:
            // Names come from the cache because looking one up means waiting, which this method
            // cannot do. Whoever changes a code must therefore update m_names as well.
            value = m_names.value(QLatin1String(spec.key));
            break;
        }
        rows << QVariantMap{{QStringLiteral("key"), QLatin1String(spec.key)},
                            {QStringLiteral("label"), spec.label()},
                            {QStringLiteral("value"), value},
                            {QStringLiteral("section"), spec.kind == Kind::Section},
                            {QStringLiteral("tappable"), spec.kind != Kind::Section && spec.kind != Kind::Level}};
    }
    return rows;
}

void EditUserInfoState::start() { spawn(load(), QStringLiteral("[Mine] profile load")); }

// Turns a code into text for a row. nameById() gives an empty name for 0 or an unknown code, and
// the placeholder stands in for both.
QCoro::Task<QString> EditUserInfoState::nameOrPlaceholder(QString table, qint64 code)
{
    QCoro::Task<QString> looking = m_services.basic->nameById(table, code);
    const QString name = co_await guarded(this, std::move(looking));
    co_return name.isEmpty() ? BasicDb::placeholder() : name;
}

QCoro::Task<> EditUserInfoState::load()
{
    std::optional<UserInfo> localInfo;
    if (const auto json = objectFromText(AppPrefs::userInfoJson()))
        localInfo = UserInfo::fromJson(*json);
    std::optional<User> localUser;
    if (const auto json = objectFromText(AppPrefs::userJson()))
        localUser = User::fromJson(*json);
    try {
        QCoro::Task<MemberProfile> fetching = m_services.fetch(AppPrefs::username());
        const MemberProfile fetched = co_await guarded(this, std::move(fetching));

        // The page's four fields from the stored record; everything else as the server has it now.
        User user = fetched.user;
        // These four are taken over even when empty or 0, unlike the fields in merged(), where
        // unset values do not count.
        if (localUser) {
            user.nickname = localUser->nickname;
            user.sex = localUser->sex;
            user.born = localUser->born;
            user.marital = localUser->marital;
            if (user.username.isEmpty())
                user.username = localUser->username;
        }
        if (user.username.isEmpty())
            user.username = AppPrefs::username();
        // Merged before any name is looked up, so the names below belong to the codes that will be
        // shown.
        UserInfo info = merged(fetched.info, localInfo);

        // Names are gathered in a local map, and the members are set together after the last wait.
        // A failure halfway leaves the page's records untouched and m_loaded false.
        QHash<QString, QString> names;
        User u = user;
        for (const RowSpec& spec : rowSpecs()) {
            if (spec.kind == Kind::Option)
                names.insert(QLatin1String(spec.key),
                             co_await nameOrPlaceholder(QLatin1String(spec.table), spec.code(u, info)));
        }
        QString profession;
        // Professions have a table of their own and are not an Option row, so the loop above
        // passes them over.
        if (info.profession != 0) {
            QCoro::Task<QString> looking = m_services.basic->functionNameById(info.profession);
            profession = co_await guarded(this, std::move(looking));
        }
        names.insert(QStringLiteral("profession"), profession.isEmpty() ? BasicDb::placeholder() : profession);

        m_user = user;
        m_info = info;
        m_names = names;
        m_loaded = true;
    } catch (const OwnerGone&) {
        // The object no longer exists here, so even the lines after the try block must not run.
        co_return;
    } catch (...) {
        m_error = ::errorText(std::current_exception());
    }
    // Reached after success and failure alike, so the page leaves its loading state either way;
    // m_loaded tells the two apart.
    m_loading = false;
    emit stateChanged();
    emit rowsChanged();
}

void EditUserInfoState::tap(const QString& key) { spawn(runTap(key), QStringLiteral("[Mine] profile row")); }

QCoro::Task<> EditUserInfoState::runTap(QString key)
{
    const RowSpec* spec = specOf(key);
    // Before a successful load there are no records to edit, and during a save a new dialog could
    // change what is being saved.
    if (!spec || !m_loaded || m_saving)
        co_return;
    switch (spec->kind) {
    case Kind::Section:
    case Kind::Level:
        co_return;
    case Kind::Option: {
        const QString table = QLatin1String(spec->table);
        // Each table's options are read once and reused for later taps.
        if (!m_options.contains(table)) {
            QCoro::Task<QStringList> reading = m_services.basic->options(table);
            const QStringList options = co_await guarded(this, std::move(reading));
            m_options.insert(table, options);
        }
        const QStringList options = m_options.value(table);
        // Looked up from the code rather than taken from m_names, which may hold the placeholder
        // or an answer's own text.
        QCoro::Task<QString> looking = m_services.basic->nameById(table, spec->code(m_user, m_info));
        const QString name = co_await guarded(this, std::move(looking));
        const int at = name.isEmpty() ? -1 : int(options.indexOf(name));
        // The wheel needs a valid position, so a name that is missing from the list gives 0, the
        // placeholder, instead of -1.
        emit wheelRequested(key, spec->label(), options, std::max(at, 0));
        co_return;
    }
    case Kind::Height:
    case Kind::Weight: {
        const QStringList list = spec->kind == Kind::Height ? BasicDb::heights() : BasicDb::weights();
        const QString stored = spec->text(m_user, m_info);
        // A stored "175cm" opens at position 46, since 130cm stands at 1. Text that is not in the
        // list opens on the placeholder.
        emit wheelRequested(key, spec->label(), list, stored.isEmpty() ? 0 : std::max(0, int(list.indexOf(stored))));
        co_return;
    }
    case Kind::Born: {
        QCoro::Task<QMap<QString, QStringList>> reading = m_services.basic->birthdayData();
        const QMap<QString, QStringList> lists = co_await guarded(this, std::move(reading));
        // Months go before years, the order BirthdayWheelState::start() takes them in.
        emit birthdayRequested(m_user.born, lists.value(QStringLiteral("month")), lists.value(QStringLiteral("year")));
        co_return;
    }
    case Kind::Nickname:
        emit textRequested(key, AppStrings::userEditNickname(), m_user.nickname);
        co_return;
    case Kind::Address:
        emit textRequested(key, spec->label(), spec->text(m_user, m_info));
        co_return;
    case Kind::Profession:
        emit professionRequested();
        co_return;
    }
}

void EditUserInfoState::answerWheel(const QString& key, const QString& choice)
{
    spawn(runWheelAnswer(key, choice), QStringLiteral("[Mine] profile wheel"));
}

QCoro::Task<> EditUserInfoState::runWheelAnswer(QString key, QString choice)
{
    const RowSpec* spec = specOf(key);
    if (!spec)
        co_return;
    if (spec->kind == Kind::Height || spec->kind == Kind::Weight) {
        // Choosing the placeholder clears the field, so the placeholder text itself never reaches
        // the record.
        spec->text(m_user, m_info) = choice == BasicDb::placeholder() ? QString() : choice;
        emit rowsChanged();
        co_return;
    }
    if (spec->kind != Kind::Option)
        co_return;
    QCoro::Task<qint64> looking = m_services.basic->idByName(QLatin1String(spec->table), choice);
    const qint64 code = co_await guarded(this, std::move(looking));
    // Name and code change together after the wait, so a failed lookup leaves the row as it was. A
    // choice the table does not know, such as the placeholder, gives code 0.
    m_names.insert(key, choice);
    spec->code(m_user, m_info) = code;
    emit rowsChanged();
}

void EditUserInfoState::answerBirthday(const QString& born)
{
    // BirthdayWheelState::confirm() gives an empty text while a wheel is on its placeholder; the
    // stored date is then kept.
    if (born.isEmpty())
        return;
    m_user.born = born;
    emit rowsChanged();
}

void EditUserInfoState::answerText(const QString& key, const QVariant& text)
{
    const RowSpec* spec = specOf(key);
    // An invalid or null answer is dropped silently, whereas blank text gets a toast below.
    // Checking the kind keeps height and weight out, since these rows have a text accessor too.
    if (!spec || !spec->text || (spec->kind != Kind::Nickname && spec->kind != Kind::Address) || !text.isValid() ||
        text.isNull())
        return;
    const QString trimmed = text.toString().trimmed();
    if (trimmed.isEmpty()) {
        emit toastRequested(AppStrings::notEmpty());
        return;
    }
    // Refused here rather than by the server call at Save, where the member could no longer tell which row.
    try {
        ApiClient::checkMemberText(trimmed);
    } catch (const ApiException& e) {
        emit toastRequested(e.message());
        return;
    }
    spec->text(m_user, m_info) = trimmed;
    emit rowsChanged();
}

void EditUserInfoState::answerProfession(const QVariant& answer)
{
    if (!answer.isValid() || answer.isNull())
        return;
    QStringList names;
    qint64 code = 0;
    // The answer is a chain of name%code pieces joined by "-". "Tech%3-Engineer%12" gives the name
    // "Tech-Engineer" and code 12, because each piece overwrites the code and the last one counts.
    // Pieces that do not split into two parts are skipped, and a last code that is no number gives
    // 0.
    for (const QString& piece : answer.toString().split(QLatin1Char('-'))) {
        const QStringList parts = piece.split(QLatin1Char('%'));
        if (parts.size() != 2)
            continue;
        names << parts[0];
        bool ok = false;
        const qint64 parsed = parts[1].toLongLong(&ok);
        code = ok ? parsed : 0;
    }
    // Without one usable piece the current profession stays.
    if (names.isEmpty())
        return;
    m_names.insert(QStringLiteral("profession"), names.join(QLatin1Char('-')));
    m_info.profession = code;
    emit rowsChanged();
}

void EditUserInfoState::save() { spawn(runSave(), QStringLiteral("[Mine] profile save")); }

QCoro::Task<> EditUserInfoState::runSave()
{
    if (!canSave())
        co_return;
    // Set before the first wait, so taps arriving during the save are turned away by runTap().
    m_saving = true;
    emit stateChanged();
    // Copies taken before any wait, so what is stored and what is sent are the same even if an
    // answer arrives in between.
    const User user = m_user;
    const UserInfo info = m_info;
    try {
        // Both records are stored locally before the server is asked. If sending fails they stay
        // stored, and the next load() lays them over the fetched profile.
        QCoro::Task<> storingUser = AppPrefs::setUserJson(QString::fromStdString(user.toJson().dump()));
        co_await guarded(this, std::move(storingUser));
        QCoro::Task<> storingInfo = AppPrefs::setUserInfoJson(QString::fromStdString(info.toJson().dump()));
        co_await guarded(this, std::move(storingInfo));
        QCoro::Task<> sending = m_services.save(user, info);
        co_await guarded(this, std::move(sending));
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        // Cleared on failure too, or the page would stay locked; the edits are still in the
        // members for another try.
        m_saving = false;
        emit stateChanged();
        // The server's own refusal already reads "Save failed: ...".
        const QString text = ::errorText(std::current_exception());
        // saveFail() with an empty reason gives the bare prefix. A message already starting with
        // it is shown as it is, so the prefix does not appear twice.
        const QString prefix = AppStrings::saveFail(QString());
        emit toastRequested(text.startsWith(prefix) ? text : AppStrings::saveFail(text));
        co_return;
    }
    m_saving = false;
    emit stateChanged();
    emit toastRequested(AppStrings::saveSuccess());
    // Comes last, after the state is reset and the toast is requested, because the page may go
    // away in answer to it.
    emit closeRequested(true);
}

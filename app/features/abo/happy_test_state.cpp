/*
 * Drives the happiness test from the first answers to the saved result. start() fills the
 * importance texts from local storage and then, if that base is incomplete, asks the server for
 * one to fill the gaps. Edits to importance are stored as they are made, next() lets the member
 * past step 1 only when the six plates are valid, and submit() sends everything in a coroutine.
 * Texts, scores, questions, toasts and storage keys are matched purely by index, so their order
 * must stay the same throughout.
 */
#include "features/abo/happy_test_state.h"

#include "core/l10n/app_strings.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "features/abo/abo_controller.h"
#include "features/main/app_wiring.h"

#include <QDebug>

#include <cmath>

namespace {

using json = nlohmann::ordered_json;

// Must list the fields in the order of kKeys, because the result is indexed alongside
// m_importance.
QStringList baseValuesOf(const HappyBaseItem& item)
{
    return {item.person, item.family, item.friend_, item.money, item.help, item.hobby};
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Halves away from zero, as decimal text.
QString roundedText(double value) { return QString::number(static_cast<qint64>(std::round(value))); }

} // namespace

// These are also the key names in the stored happy base, so renaming one would orphan the values
// already saved under it.
const std::array<const char*, HappyTestState::kDimensions> HappyTestState::kKeys = {"person", "family", "friend",
                                                                                    "money",  "help",   "hobby"};

HappyTestState::HappyTestState(QObject* parent)
    : QObject(parent)
{
}

HappyTestState::HappyTestState(AboPageServices services, QObject* parent)
    : QObject(parent)
{
    start(std::move(services));
}

void HappyTestState::classBegin() { start(AppWiring::of(qmlEngine(this)).abo); }

void HappyTestState::start(AboPageServices services)
{
    m_services = std::move(services);
    // The local base has to be read first: the server's values only go into fields that are still
    // blank.
    loadHappyBase();
    spawn(loadServerBaseIfNeeded(), QStringLiteral("[Happy] base"));
}

QString HappyTestState::title() const
{
    switch (m_step) {
    case 1:
        return AppStrings::happySixPlate();
    case 2:
        return AppStrings::happyScoreTitle();
    default:
        return AppStrings::happyYyxlTitle();
    }
}

QStringList HappyTestState::importanceQuestions() const
{
    return {AppStrings::happySixPersonBase(), AppStrings::happySixFamilyBase(), AppStrings::happySixFriendBase(),
            AppStrings::happySixMoneyBase(),  AppStrings::happySixHelpBase(),   AppStrings::happySixHobbyBase()};
}

QStringList HappyTestState::scoreQuestions() const
{
    return {AppStrings::happyScorePerson(), AppStrings::happyScoreFamily(), AppStrings::happyScoreFriend(),
            AppStrings::happyScoreMoney(),  AppStrings::happyScoreHelp(),   AppStrings::happyScoreHobby()};
}

void HappyTestState::setMeaning(double value)
{
    // Rounds, then limits: 72.6 becomes 73 and 130 becomes 100. The signal goes out even when the
    // result is unchanged, so a bound control reads back the value actually held.
    m_meaning = std::clamp(std::round(value), 0.0, 100.0);
    emit valuesChanged();
}

void HappyTestState::setEfficiency(double value)
{
    m_efficiency = std::clamp(std::round(value), 0.0, 100.0);
    emit valuesChanged();
}

void HappyTestState::setScore(int index, double value)
{
    if (index < 0 || index >= kDimensions)
        return;
    m_scores[index] = std::clamp(std::round(value), 0.0, 100.0);
    emit valuesChanged();
}

// Unchanged text is dropped, which stops a field that echoes its own value from causing another
// signal and write. The text is kept as typed; trimming happens only when it is stored or sent.
void HappyTestState::setImportance(int index, const QString& text)
{
    if (index < 0 || index >= kDimensions || m_importance[index] == text)
        return;
    m_importance[index] = text;
    emit importanceChanged();
    saveHappyBase();
}

// " -3 " gives -3, while "12.5" and an empty text give none. The range is left to the caller.
std::optional<int> HappyTestState::wholeNumberOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString HappyTestState::valueOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("0") : trimmed;
}

// Runs along while the member types, so a blank or unreadable field counts as 0 instead of
// spoiling the sum.
int HappyTestState::total() const
{
    int sum = 0;
    for (const QString& text : m_importance)
        sum += wholeNumberOf(text).value_or(0);
    return sum;
}

void HappyTestState::setStep(int step)
{
    if (m_step == step)
        return;
    m_step = step;
    emit stepChanged();
}

// Step 2 is the last one; leaving step 1 is the only move that is checked.
void HappyTestState::next()
{
    if (m_step == 1 && !checkSixPlate())
        return;
    if (m_step < 2)
        setStep(m_step + 1);
}

void HappyTestState::prev()
{
    if (m_step > 0)
        setStep(m_step - 1);
}

bool HappyTestState::backRequested()
{
    if (m_step == 0)
        return true;
    prev();
    return false;
}

// Goes from the most specific complaint to the most general and stops at the first, so one call
// raises at most one toast.
bool HappyTestState::checkSixPlate()
{
    static const std::array<QString (*)(), kDimensions> emptyToasts = {
        &AppStrings::happyToastPersonBase, &AppStrings::happyToastFamilyBase, &AppStrings::happyToastFriendBase,
        &AppStrings::happyToastMoneyBase,  &AppStrings::happyToastHelpBase,   &AppStrings::happyToastHobbyBase};
    for (int i = 0; i < kDimensions; ++i) {
        if (isBlank(m_importance[i])) {
            emit toastRequested(emptyToasts[i]());
            return false;
        }
    }
    // Only whole percentages 0..100 may reach the server, whatever the field or the stored base holds.
    for (const QString& text : m_importance) {
        const std::optional<int> value = wholeNumberOf(text);
        if (!value || *value < 0 || *value > 100) {
            emit toastRequested(AppStrings::happyToastPlateTotal());
            return false;
        }
    }
    // The sum alone would not do: 150, -50 and four zeros also make 100, and only the range check
    // above stops them.
    if (total() != 100) {
        emit toastRequested(AppStrings::happyToastPlateTotal());
        return false;
    }
    return true;
}

// A score of 0 counts as not answered. Since setScore() rounds, 0.4 is held as 0 and refused as
// well.
bool HappyTestState::checkScores()
{
    static const std::array<QString (*)(), kDimensions> zeroToasts = {
        &AppStrings::happyToastPerson, &AppStrings::happyToastFamily, &AppStrings::happyToastFriend,
        &AppStrings::happyToastMoney,  &AppStrings::happyToastHelp,   &AppStrings::happyToastHobby};
    for (int i = 0; i < kDimensions; ++i) {
        if (m_scores[i] == 0) {
            emit toastRequested(zeroToasts[i]());
            return false;
        }
    }
    return true;
}

void HappyTestState::submit() { spawn(runSubmit(), QStringLiteral("[Happy] submit")); }

QCoro::Task<> HappyTestState::runSubmit()
{
    // The saving test comes first, so a second tap during a request neither sends again nor raises
    // a toast.
    if (m_saving || !checkScores() || !m_services.saveHappyTest)
        co_return;
    // Set before the first wait; otherwise a second call could pass the test above while the
    // request is under way.
    m_saving = true;
    emit savingChanged();

    HappyTestInput input;
    input.username = AppPrefs::username();
    input.hbPerson = valueOf(m_importance[0]);
    input.hbFamily = valueOf(m_importance[1]);
    input.hbFriend = valueOf(m_importance[2]);
    input.hbMoney = valueOf(m_importance[3]);
    input.hbHelp = valueOf(m_importance[4]);
    input.hbHobby = valueOf(m_importance[5]);
    input.hvMeaning = roundedText(m_meaning);
    input.hvEfficiency = roundedText(m_efficiency);
    input.hvPerson = roundedText(m_scores[0]);
    input.hvFamily = roundedText(m_scores[1]);
    input.hvFriend = roundedText(m_scores[2]);
    input.hvMoney = roundedText(m_scores[3]);
    input.hvHelp = roundedText(m_scores[4]);
    input.hvHobby = roundedText(m_scores[5]);
    try {
        const HappySaveResult result = co_await guarded(this, m_services.saveHappyTest(input));
        saveHappyBase();
        m_resultText = result.hvValue;
        emit resultTextChanged();
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        // The answers and the step are left as they are, so the member can submit again.
        emit toastRequested(errorText(std::current_exception()));
    }
    // Reached after success and after a failed request alike, which makes submitting possible
    // again.
    m_saving = false;
    emit savingChanged();
}

// Writes all six keys, with "0" for a blank field. Once that is stored, hasLocalHappyBase() holds
// and later openings do not ask the server for a base.
void HappyTestState::saveHappyBase()
{
    json map = json::object();
    for (int i = 0; i < kDimensions; ++i)
        map[kKeys[i]] = valueOf(m_importance[i]).toStdString();
    spawn(AppPrefs::saveHappyBase(map), QStringLiteral("[Happy] save base"));
}

void HappyTestState::loadHappyBase()
{
    const json stored = AppPrefs::happyBase();
    bool changed = false;
    for (int i = 0; i < kDimensions; ++i) {
        // A missing key, a value that is not a string or a store that is not an object leaves the
        // field as it was.
        const auto found = stored.find(kKeys[i]);
        if (found == stored.end() || !found->is_string())
            continue;
        const QString text = QString::fromStdString(found->get<std::string>());
        if (!text.isEmpty()) {
            m_importance[i] = text;
            changed = true;
        }
    }
    if (changed)
        emit importanceChanged();
}

// One missing or blank dimension is enough to make the local base incomplete and the server worth
// asking.
bool HappyTestState::hasLocalHappyBase() const
{
    const json stored = AppPrefs::happyBase();
    for (const char* key : kKeys) {
        const auto found = stored.find(key);
        if (found == stored.end() || !found->is_string() || isBlank(QString::fromStdString(found->get<std::string>())))
            return false;
    }
    return true;
}

QCoro::Task<> HappyTestState::loadServerBaseIfNeeded()
{
    if (m_serverBaseTried || hasLocalHappyBase() || !m_services.happyBaseFromWeb)
        co_return;
    // Stays set even if the request fails, so one object sends this request at most once.
    m_serverBaseTried = true;
    try {
        const QList<HappyBaseItem> bases = co_await guarded(this, m_services.happyBaseFromWeb(AppPrefs::username()));
        if (bases.isEmpty())
            co_return;
        const HappyBaseItem* newest = &bases.front();
        for (const HappyBaseItem& item : bases) {
            // With >= the later of two equal times wins: 5, 9, 9 picks the third item. A time that
            // is not a number reads as 0.
            if (item.editTime.toLongLong() >= newest->editTime.toLongLong())
                newest = &item;
        }
        const QStringList values = baseValuesOf(*newest);
        if (std::all_of(values.begin(), values.end(), isBlank))
            co_return;
        QList<int> filled;
        for (int i = 0; i < kDimensions; ++i) {
            // Checked after the wait, so anything the member typed in the meantime is kept.
            if (isBlank(m_importance[i]) && !isBlank(values[i])) {
                m_importance[i] = values[i];
                filled << i;
            }
        }
        if (filled.isEmpty())
            co_return;
        emit importanceChanged();
        // Only the filled keys are added to the stored base. Calling saveHappyBase() here would
        // write "0" for fields that are still blank and make the base look complete.
        json copy = AppPrefs::happyBase();
        for (int i : filled)
            copy[kKeys[i]] = values[i].toStdString();
        co_await AppPrefs::saveHappyBase(copy);
    } catch (const OwnerGone&) {
        co_return;
    } catch (...) {
        qDebug().noquote() << "[Happy] server base not taken:" << errorText(std::current_exception());
    }
}

// Reloads only when the opener asked for it through the flag, and does so whether or not a test
// was submitted.
void HappyTestState::closing()
{
    if (!m_reloadDashboardOnClose || !m_services.controller)
        return;
    if (AboController* controller = m_services.controller())
        controller->requestDashboard(AppPrefs::username());
}

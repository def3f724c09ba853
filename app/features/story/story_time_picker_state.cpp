/*
 * Holds the date and time being picked and keeps it a real one while the parts change one by one.
 * start() reads the initial text into m_parts and builds the day list; the setters then clamp
 * their value, and a change of year or month goes through refreshDays(), which refits the day.
 * Years come in by wheel index, typed field or dialog, and the two text ways treat bad input
 * differently. confirm() formats m_parts, after the desktop form has checked that its field text
 * still names the same year.
 */
#include "features/story/story_time_picker_state.h"

#include "core/l10n/app_strings.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Takes ASCII digits only, where QChar::isDigit() would let digits of other scripts through.
// "12-3" gives "123".
QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

QString p2s(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QStringList labels(int first, int last)
{
    QStringList list;
    for (int n = first; n <= last; ++n)
        list << p2s(n);
    return list;
}

// Needs four year digits, else the year is 2000. "-00440315" leaves the digits "00440315", of
// which "0044" counts, so -44; "199" is too short.
int parseInitialYear(const QString& text)
{
    if (text.isEmpty())
        return 2000;
    const bool negative = text.startsWith(u'-');
    const QString digits = digitsOf(negative ? text.mid(1) : text);
    if (digits.size() < 4)
        return 2000;
    const int year = digits.left(4).toInt();
    return negative ? -year : year;
}

// The part at characters [from, from + 2) of text, or the default when text is too short or it is no number.
int partAt(const QString& text, int from, int fallback)
{
    if (text.size() < from + 2)
        return fallback;
    bool ok = false;
    // toInt also takes a sign, so "-3" reads as -3; the caller's clamp brings it into range.
    const int value = text.mid(from, 2).toInt(&ok);
    return ok ? value : fallback;
}

const QRegularExpression& wholeNumber()
{
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+$"));
    return pattern;
}

} // namespace

StoryTimePickerState::StoryTimePickerState(QObject* parent)
    : QObject(parent)
{
    // Fills the day list and the year text even when no initial text is ever set.
    start();
}

void StoryTimePickerState::setInitial(const QString& initial)
{
    // Setting the same text again does not start over, which would discard the parts picked so
    // far.
    if (initial == m_initial)
        return;
    m_initial = initial;
    start();
}

void StoryTimePickerState::setDesktopForm(bool desktop)
{
    if (desktop == m_desktopForm)
        return;
    m_desktopForm = desktop;
    emit changed();
}

void StoryTimePickerState::start()
{
    m_parts = parseInitial(m_initial);
    // Kept apart from m_parts.year, so the text the field starts with does not change while the
    // member types.
    m_startYear = m_parts.year;
    m_days = labels(1, daysInMonth(m_parts.year, m_parts.month));
    m_yearText = yearStr(m_parts.year);
    emit daysChanged();
    emit changed();
}

StoryTimePickerState::Parts StoryTimePickerState::parseInitial(const QString& text)
{
    Parts parts;
    parts.year = std::clamp(parseInitialYear(text), kMinYear, kMaxYear);
    // Positions of the parts after the year, one later behind a leading "-".
    const int shift = text.startsWith(u'-') ? 1 : 0;
    parts.month = std::clamp(partAt(text, 4 + shift, 1), 1, 12);
    parts.day = std::clamp(partAt(text, 6 + shift, 1), 1, 31);
    parts.hour = std::clamp(partAt(text, 8 + shift, 0), 0, 23);
    parts.minute = std::clamp(partAt(text, 10 + shift, 0), 0, 59);
    parts.second = std::clamp(partAt(text, 12 + shift, 0), 0, 59);
    // Comes last because it needs the final year and month: "20230231" has day 31 after the clamp
    // and 28 after this line.
    parts.day = std::min(parts.day, daysInMonth(parts.year, parts.month));
    return parts;
}

QString StoryTimePickerState::yearStr(int year)
{
    // The sign is added afterwards, as a minus inside the padded number would use up one of the
    // four places.
    const QString padded = QStringLiteral("%1").arg(std::abs(year), 4, 10, QLatin1Char('0'));
    return year < 0 ? QStringLiteral("-") + padded : padded;
}

int StoryTimePickerState::daysInMonth(int year, int month)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 2: {
        const int a = std::abs(year);
        return (a % 400 == 0 || (a % 4 == 0 && a % 100 != 0)) ? 29 : 28;
    }
    default:
        return 30;
    }
}

std::optional<int> StoryTimePickerState::typedYear(const QString& text)
{
    const bool negative = text.trimmed().startsWith(u'-');
    // Five digits are enough to see that a year is too large: "123456" becomes 12345 and gives
    // none, and the number cannot overflow an int.
    const QString digits = digitsOf(text).left(5);
    if (digits.isEmpty())
        return std::nullopt;
    const int n = digits.toInt();
    if (n > kMaxYear)
        return std::nullopt;
    return negative ? -n : n;
}

StoryTimePickerState::DialogOutcome StoryTimePickerState::dialogYear(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    // Comes before the pattern test, which would let "12-3" pass silently as no change. A
    // misplaced minus is refused, while "abc" or a lone "-" changes nothing.
    if (typed.lastIndexOf(u'-') > 0)
        return {DialogAnswer::Refused, 0};
    if (!wholeNumber().match(typed).hasMatch())
        return {};
    bool ok = false;
    const qlonglong n = typed.toLongLong(&ok);
    if (!ok || n < kMinYear || n > kMaxYear)
        return {DialogAnswer::Refused, 0};
    return {DialogAnswer::Accepted, int(n)};
}

QString StoryTimePickerState::formatResult(const Parts& p)
{
    return yearStr(p.year) + u'-' + p2s(p.month) + u'-' + p2s(p.day) + u' ' + p2s(p.hour) + u':' + p2s(p.minute) +
           u':' + p2s(p.second);
}

QString StoryTimePickerState::partLabel(int part) const { return p2s(part); }

QStringList StoryTimePickerState::monthLabels()
{
    static const QStringList list = labels(1, 12);
    return list;
}

QStringList StoryTimePickerState::hourLabels()
{
    static const QStringList list = labels(0, 23);
    return list;
}

QStringList StoryTimePickerState::minuteLabels()
{
    static const QStringList list = labels(0, 59);
    return list;
}

void StoryTimePickerState::setYear(int year)
{
    year = std::clamp(year, kMinYear, kMaxYear);
    if (year != m_parts.year) {
        m_parts.year = year;
        emit changed();
    }
    refreshDays();
}

void StoryTimePickerState::setMonth(int month)
{
    month = std::clamp(month, 1, 12);
    if (month != m_parts.month) {
        m_parts.month = month;
        emit changed();
    }
    refreshDays();
}

// Fits the day list, then the day, to the current year and month. From 31 January 2023, month 2
// gives a list of 28 days and moves the day to 28.
void StoryTimePickerState::refreshDays()
{
    const int count = daysInMonth(m_parts.year, m_parts.month);
    if (count == m_days.size())
        return;
    m_days = labels(1, count);
    emit daysChanged();
    if (m_parts.day > count) {
        m_parts.day = count;
        emit changed();
    }
}

void StoryTimePickerState::setYearIndex(int index) { setYear(index + kMinYear); }

void StoryTimePickerState::setMonthIndex(int index) { setMonth(index + 1); }

void StoryTimePickerState::setDayIndex(int index)
{
    // The upper bound is the current month's list: index 30 in a 28-day month gives day 28.
    const int day = std::clamp(index + 1, 1, int(m_days.size()));
    if (day == m_parts.day)
        return;
    m_parts.day = day;
    emit changed();
}

void StoryTimePickerState::setHour(int hour)
{
    hour = std::clamp(hour, 0, 23);
    if (hour == m_parts.hour)
        return;
    m_parts.hour = hour;
    emit changed();
}

void StoryTimePickerState::setMinute(int minute)
{
    minute = std::clamp(minute, 0, 59);
    if (minute == m_parts.minute)
        return;
    m_parts.minute = minute;
    emit changed();
}

void StoryTimePickerState::setSecond(int second)
{
    second = std::clamp(second, 0, 59);
    if (second == m_parts.second)
        return;
    m_parts.second = second;
    emit changed();
}

void StoryTimePickerState::typeYear(const QString& text)
{
    // Stored even when no year can be read from it, because confirm() compares this text with the
    // year in use.
    m_yearText = text;
    if (const std::optional<int> year = typedYear(text))
        setYear(*year);
}

void StoryTimePickerState::answerYearDialog(const QVariant& text)
{
    if (text.isNull() || !text.isValid())
        return;
    const DialogOutcome outcome = dialogYear(text.toString());
    switch (outcome.answer) {
    case DialogAnswer::NoChange:
        return;
    case DialogAnswer::Refused:
        emit toastRequested(AppStrings::timePickerNotFormat());
        return;
    case DialogAnswer::Accepted:
        setYear(outcome.year);
        return;
    }
}

QString StoryTimePickerState::confirm()
{
    if (m_desktopForm) {
        // The member never saves a year other than the one the field shows.
        const QString shown = m_yearText.trimmed();
        bool ok = false;
        const qlonglong typed = shown.toLongLong(&ok);
        // After typing "6000" the year in use stays the former one, so the two differ and OK is
        // refused. "2024x" sets 2024 but fails the pattern, and "0050" passes as 50.
        if (!wholeNumber().match(shown).hasMatch() || !ok || typed != m_parts.year) {
            emit toastRequested(AppStrings::timePickerNotFormat());
            return {};
        }
    }
    return formatResult(m_parts);
}

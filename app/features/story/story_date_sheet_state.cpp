/*
 * Holds a calendar date for a picker by clamping each part as it is set and then pulling the day
 * back into its month. One signal serves all the properties, because a change of year or month can
 * also alter the day, the day count and the result.
 */
#include "features/story/story_date_sheet_state.h"

#include "core/utils/clock.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

StoryDateSheetState::StoryDateSheetState(QObject* parent)
    : QObject(parent)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs()).date();
    m_year = std::clamp(today.year(), kFirstYear, kLastYear);
    m_month = today.month();
    m_day = today.day();
}

int StoryDateSheetState::daysIn(int year, int month)
{
    // For February 2024 this takes 1 March and steps back one day, giving 29.
    const QDate first(year, std::clamp(month, 1, 12), 1);
    return first.addMonths(1).addDays(-1).day();
}

void StoryDateSheetState::keepDay() { m_day = std::clamp(m_day, 1, dayCount()); }

void StoryDateSheetState::setYear(int year)
{
    year = std::clamp(year, kFirstYear, kLastYear);
    if (year == m_year)
        return;
    m_year = year;
    // Runs before the signal, so going from 29 February 2024 to 2023 already shows day 28.
    keepDay();
    emit dateChanged();
}

void StoryDateSheetState::setMonth(int month)
{
    month = std::clamp(month, 1, 12);
    if (month == m_month)
        return;
    m_month = month;
    keepDay();
    emit dateChanged();
}

void StoryDateSheetState::setDay(int day)
{
    day = std::clamp(day, 1, dayCount());
    if (day == m_day)
        return;
    m_day = day;
    emit dateChanged();
}

QString StoryDateSheetState::result() const
{
    return QString::number(m_year) + QStringLiteral("%1").arg(m_month, 2, 10, QLatin1Char('0')) +
           QStringLiteral("%1").arg(m_day, 2, 10, QLatin1Char('0'));
}

/*
 * Sorts a limit time into long term, expired or valid and words it for display. The rule takes the
 * moment as an argument, and only lectureValidityText reads the clock.
 */
#include "features/lecture/lecture_validity.h"

#include "core/l10n/app_strings.h"
#include "core/utils/clock.h"

#include <QDateTime>

LectureValidity lectureValidity(qint64 limitTime, qint64 nowMs)
{
    if (limitTime <= 0)
        return LectureValidity::longTerm;
    // The comparison is strict: with now at 1000, a limit of 999 is expired and one of 1000 still
    // valid.
    if (limitTime < nowMs)
        return LectureValidity::expired;
    return LectureValidity::valid;
}

QString lectureLimitTimeText(qint64 epochMs)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    const QDate d = at.date();
    const QTime t = at.time();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The first arg fills %1, then the five padded texts fill %2 to %6, so month 3 shows as "03".
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(two(d.month()), two(d.day()), two(t.hour()), two(t.minute()), two(t.second()));
}

QString lectureValidityText(qint64 limitTime)
{
    switch (lectureValidity(limitTime, Clock::instance().nowMs())) {
    case LectureValidity::longTerm:
        return AppStrings::lectureLongTerm();
    case LectureValidity::expired:
        return AppStrings::lectureExpired();
    case LectureValidity::valid:
        break;
    }
    return AppStrings::lectureEffectiveTo() + lectureLimitTimeText(limitTime);
}

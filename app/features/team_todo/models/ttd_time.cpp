#include "features/team_todo/models/ttd_time.h"

#include <QDateTime>

namespace {

// 100,000,000 days after 1970: the end of the calendar times the records may hold.
constexpr qint64 kMaxMs = 8'640'000'000'000'000;

} // namespace

QString formatTtdTime(qint64 epochMs)
{
    if (epochMs <= 0 || epochMs > kMaxMs)
        return {};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs).toLocalTime();
    if (!local.isValid())
        return {};
    const QDate date = local.date();
    return QString::number(date.year()) + local.toString(QStringLiteral("/MM/dd HH:mm:ss"));
}

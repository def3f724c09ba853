#pragma once

#include <QString>

// How the ABO pages show a note's stored time (epoch ms as digits, an ISO date-time, or any other text).
namespace AboTimeText {

// The list row's short label: month-day hour:minute.
QString timeLabel(const QString& stored);
// The editor's full line: year/month/day hour:minute:second.
QString formatTime(const QString& stored);

} // namespace AboTimeText

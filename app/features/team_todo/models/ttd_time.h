#pragma once

#include <QString>

// A record time as "yyyy/MM/dd HH:mm:ss" in local time (the year without leading zeros); "" for 0, negative values
// and times beyond the calendar's range.
QString formatTtdTime(qint64 epochMs);

#pragma once

#include "core/utils/lenient.h"

#include <QVariantMap>

// Lenient readers of one database row: a missing or null text is empty, an unreadable number 0.
namespace RowValues {

inline QString text(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

inline qint64 number(const QVariantMap& row, const char* column)
{
    return numFrom(row.value(QLatin1String(column)), 0);
}

} // namespace RowValues

/*
 * Joins a user name, the app clock's local date and a random number into one .jpg file name.
 */
#include "core/utils/upload_naming.h"

#include "core/utils/clock.h"

#include <QRandomGenerator>

QString androidUploadImageName(const QString& name)
{
    const QString user = name.isEmpty() ? QStringLiteral("88888888") : name;
    const QString date = Clock::instance().nowLocal().toString(QStringLiteral("yyyyMMdd"));
    // The sum runs from 10000000 to 99999999, so it needs no padding.
    const int digits = 10'000'000 + QRandomGenerator::global()->bounded(90'000'000);
    return QStringLiteral("%1-%2-%3.jpg").arg(user, date).arg(digits);
}

/*
 * Works out the version and date shown for the running program and formats them as one line.
 * current() fills both on its first call; the other functions are pure text helpers.
 */
#include "features/mine/build_info.h"

#include "core/config/build_variant.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

const BuildInfo& BuildInfo::current()
{
    static const BuildInfo info = [] {
        BuildInfo read;
        read.version = displayVersion(BuildVariant::version());
        // The date is the executable's last modification time, so copying or touching the file can
        // change it.
        read.buildDate = dateOf(QFileInfo(QCoreApplication::applicationFilePath()).lastModified());
        return read;
    }();
    return info;
}

QString BuildInfo::displayVersion(const QString& version)
{
    QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return version;
    bool ok = false;
    const int patch = parts[2].toInt(&ok);
    // "1.0.4" becomes "1.0.04" and "1.0.12" stays. An already padded "04" parses to 4 and comes
    // out the same.
    if (ok && patch >= 0 && patch < 10)
        parts[2] = QStringLiteral("0") + QString::number(patch);
    return parts.join(QLatin1Char('.'));
}

QString BuildInfo::dateOf(const QDateTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString BuildInfo::versionText(const QString& version, const QString& buildDate)
{
    if (version.isEmpty())
        return {};
    if (buildDate.isEmpty())
        return QStringLiteral("v") + version;
    return QStringLiteral("v") + version + QStringLiteral(" (") + buildDate + QLatin1Char(')');
}

#pragma once

#include <QDateTime>
#include <QString>

// The version line under the "Other" page: the build's version and the date of the program file.
class BuildInfo {
public:
    // Read once per run, then reused.
    static const BuildInfo& current();

    // "1.0.4" is shown as "1.0.04": the patch number takes two digits, as the releases are named.
    static QString displayVersion(const QString& version);
    // "yyyy-MM-dd" of the time; empty when the time is not valid.
    static QString dateOf(const QDateTime& time);
    // "v" + version + " (" + date + ")", without the date part when it is empty; empty without a version.
    static QString versionText(const QString& version, const QString& buildDate);

    QString version;
    QString buildDate;
};

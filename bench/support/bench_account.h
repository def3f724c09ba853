#pragma once

#include <QString>
#include <QTemporaryDir>

// A member signed in for a benchmark: the preference store and the databases in a temporary folder of its own.
struct BenchAccount {
    explicit BenchAccount(const QString& user = QStringLiteral("bench"));

    QTemporaryDir dir;
};

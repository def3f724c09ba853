#pragma once

#include "support/standin_abo_model.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

// The walk-through server's client.env as name -> value.
inline QMap<QString, QString> readEnvFile(const QString& path)
{
    QMap<QString, QString> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            out.insert(QString::fromUtf8(line.left(eq)).remove(QStringLiteral("export ")),
                       QString::fromUtf8(line.mid(eq + 1)));
    }
    return out;
}

// What the walk-through server holds for a member before abo_walkthrough reads it: 120 notes on Abo12 of every
// kind the plate's order sorts (digit-led, letters of both cases, Chinese, other) in no order, and two happiness
// tests a day apart.
inline void seedAboWalkthrough(StandinAboModel& model, const QString& user)
{
    const QStringList shapes{QStringLiteral("%1 steps a day"), QStringLiteral("banana %1"),
                             QStringLiteral("Apple %1"),       QStringLiteral("中文 %1"),
                             QStringLiteral("北京 %1"),        QStringLiteral("😀 smile %1"),
                             QStringLiteral("  cherry %1"),    QStringLiteral("安排 %1")};
    QStringList notes;
    for (int i = 0; i < 120; ++i)
        notes << shapes[i % shapes.size()].arg(120 - i);
    model.addNotes(user, QStringLiteral("Abo12"), notes);
    const QStringList bases{"30", "20", "10", "10", "20", "10"};
    model.addHappyTest(user, bases, {"6", "7", "5", "8", "4", "9"}, 1'714'600'000'000);
    model.addHappyTest(user, bases, {"7", "8", "6", "8", "5", "9"}, 1'714'686'400'000);
}

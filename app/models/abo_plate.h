#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// One of the seven ABO plates: its key, its Chinese title and whether its notes can be crossed out.
class AboPlate {
    Q_GADGET
    QML_VALUE_TYPE(aboPlate)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool canCrossOut MEMBER canCrossOut)

public:
    QString key;
    QString title;
    bool canCrossOut = false;

    // The plate of that exact key; an unknown key gives a plate of that name that cannot be crossed out.
    static AboPlate byKey(const QString& key);

    friend bool operator==(const AboPlate&, const AboPlate&) = default;
};

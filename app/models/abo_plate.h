#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// One of the seven ABO plates: its key, its Chinese title and whether its notes can be crossed out.
class AboPlate {
    Q_GADGET
    QML_VALUE_TYPE(aboPlate)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString zhTitle MEMBER zhTitle)
    Q_PROPERTY(bool canCrossOut MEMBER canCrossOut)
    Q_PROPERTY(QString displayTitle READ displayTitle)
    Q_PROPERTY(QString permissionKey READ permissionKey)

public:
    QString key;
    QString zhTitle;
    bool canCrossOut = false;

    // The plate of that exact key; an unknown key gives a plate of that name that cannot be crossed out.
    static AboPlate byKey(const QString& key);

    // The title in the member's language; a plate outside the seven shows its zhTitle in both.
    QString displayTitle() const;
    // The name the member's permissions give the plate ("goal", "story_note"); empty for a plate outside the seven.
    QString permissionKey() const;

    friend bool operator==(const AboPlate&, const AboPlate&) = default;
};

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Raised by one after every successful refresh of the member's own records, so that open pages decide again.
class PermissionVersion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int value READ value NOTIFY changed)

public:
    static PermissionVersion& instance();
    static PermissionVersion* create(QQmlEngine*, QJSEngine*);

    int value() const { return m_value; }
    void raise();

signals:
    // Told after the records are stored.
    void changed();

private:
    PermissionVersion() = default;
    int m_value = 0;
};

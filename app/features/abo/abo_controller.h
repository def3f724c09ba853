#pragma once

#include <QObject>
#include <QQmlEngine>

// The ABO plates' controller; stands in until the plates are built.
class AboController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")

public:
    explicit AboController(QObject* parent = nullptr);

signals:
    void changed();
};

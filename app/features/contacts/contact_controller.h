#pragma once

#include <QObject>
#include <QQmlEngine>

// The friends-and-rooms change notifier; stands in until contacts are built.
class ContactController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")

public:
    explicit ContactController(QObject* parent = nullptr);

signals:
    void changed();
};

#pragma once

#include <QObject>
#include <QQmlEngine>

// The team todo controller; stands in until team todo is built.
class TeamTodoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")

public:
    explicit TeamTodoController(QObject* parent = nullptr);

signals:
    void changed();
};

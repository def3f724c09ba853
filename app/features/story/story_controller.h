#pragma once

#include <QObject>
#include <QQmlEngine>

// The story pages' controller; stands in until the story notes are built.
class StoryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")

public:
    explicit StoryController(QObject* parent = nullptr);

signals:
    void changed();
};

#pragma once

#include <QObject>
#include <QQmlEngine>

// The ebook list's controller; stands in until the reader is built.
class EbookController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")

public:
    explicit EbookController(QObject* parent = nullptr);

signals:
    void changed();
};

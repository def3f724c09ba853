#pragma once

#include <QObject>
#include <QQmlEngine>

// The short-video feed's controller; stands in until the feed is built. Keeps only the tab-visible flag the main shell
// sets.
class TikTokController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")
    Q_PROPERTY(bool tabVisible READ tabVisible NOTIFY changed)

public:
    explicit TikTokController(QObject* parent = nullptr);

    bool tabVisible() const { return m_tabVisible; }
    // Notifies only when the flag changed.
    void setTabVisible(bool visible);

signals:
    void changed();

private:
    bool m_tabVisible = true;
};

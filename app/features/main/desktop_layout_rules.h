#pragma once

#include <QObject>
#include <QQmlEngine>

// For the views: whether the desktop layout applies at a window width (style, platform and at least 900 wide).
class DesktopLayoutRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal phoneFrameWidth READ phoneFrameWidth CONSTANT)
    Q_PROPERTY(qreal railWidth READ railWidth CONSTANT)

public:
    static bool usesDesktopLayout();
    Q_INVOKABLE bool applies(qreal windowWidth) const;

    qreal phoneFrameWidth() const;
    qreal railWidth() const;

    static DesktopLayoutRules* create(QQmlEngine*, QJSEngine*);

private:
    DesktopLayoutRules() = default;
};

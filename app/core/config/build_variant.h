#pragma once

#include <QObject>
#include <QQmlEngine>

// The layout variant chosen when the program was built, for C++ and QML alike.
class BuildVariant : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString layoutVariant READ layoutVariant CONSTANT)
    Q_PROPERTY(bool desktopLayout READ desktopLayout CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    static QString layoutVariant();
    static bool desktopLayout();
    static QString version();

    static BuildVariant* create(QQmlEngine*, QJSEngine*);

private:
    BuildVariant() = default;
};

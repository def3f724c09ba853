#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantMap>

// Opening pages from a view: into the nearest navigator around the view (a desktop right pane keeps its pages
// inside it) or over the whole window. A navigator is an item with `paneNavigator: true` and a function
// openPage(page, properties) that gives the opened page; the root view registers the app's own.
class PageNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QQuickItem* rootNavigator READ rootNavigator WRITE setRootNavigator NOTIFY rootNavigatorChanged)

public:
    static PageNavigation& instance();
    static PageNavigation* create(QQmlEngine*, QJSEngine*);

    QQuickItem* rootNavigator() const { return m_root; }
    void setRootNavigator(QQuickItem* navigator);

    // The nearest navigator around context: a pane's own, else the app's.
    static QQuickItem* nearestNavigator(QQuickItem* context);

    // page: the QML type name of the page. Both give the opened page (null when there is no navigator); it
    // signals its result by its own `closed(value)` where it has one.
    Q_INVOKABLE QQuickItem* openPanePage(QQuickItem* context, const QString& page, const QVariantMap& properties = {});
    Q_INVOKABLE QQuickItem* pushFullScreenPage(QQuickItem* context, const QString& page,
                                               const QVariantMap& properties = {});
    // Opens the page over the whole window in place of the app's top page (a navigator's replacePage).
    Q_INVOKABLE QQuickItem* replaceFullScreenPage(const QString& page, const QVariantMap& properties = {});

signals:
    void rootNavigatorChanged();

private:
    PageNavigation() = default;
    static QQuickItem* open(QQuickItem* navigator, const QString& page, const QVariantMap& properties,
                            const char* method = "openPage");

    QPointer<QQuickItem> m_root;
};

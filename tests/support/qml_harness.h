#pragma once

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

// Loads a view offscreen into a window of its own, finds items by objectName, clicks and types, grabs PNGs.
class QmlHarness {
public:
    explicit QmlHarness(QSize windowSize = QSize(450, 845));
    ~QmlHarness();

    QQmlEngine* engine() { return m_engine.get(); }
    QQuickWindow* window() { return m_window.get(); }
    QQuickItem* root() const { return m_root; }
    // Destroys the loaded item now (a page's closing steps run before the test's folders go).
    void unload();

    // Load a QML file or a type of the app's module ("Marlowfen") with initial properties; null on error
    // (the error is reported as a test failure).
    QQuickItem* loadUrl(const QUrl& url, const QVariantMap& properties = {});
    QQuickItem* loadType(const QString& typeName, const QVariantMap& properties = {});
    QQuickItem* loadQml(const QByteArray& qml, const QVariantMap& properties = {});

    QQuickItem* find(const QString& objectName) const;
    // Searches the visual tree below `item`: finds repeater delegates (no object parent) and popups (under the
    // window's overlay, below its content item), which `find` misses.
    static QQuickItem* findInTree(QQuickItem* item, const QString& objectName);
    template <typename T>
    T* findAs(const QString& objectName) const
    {
        return qobject_cast<T*>(find(objectName));
    }
    // The named item anywhere in the window: the page, repeater delegates and open popups.
    QQuickItem* findInWindow(const QString& objectName) const;
    // As findInWindow, then among the loaded item's object children (contents of popups not open).
    QQuickItem* findAnywhere(const QString& objectName) const;

    // Visible: there and shown (its parents too); laid out: visible with an area of its own.
    static bool isVisible(const QQuickItem* item) { return item && item->isVisible(); }
    static bool isLaidOut(const QQuickItem* item);
    // The item's "text", "<missing>" when there is no item (a failed expectation then names it).
    static QString textOf(const QQuickItem* item);
    // The text of the toast showing now; empty when none is.
    static QString toastText();

    // Clicks the centre of the named (visible) item; false when it is missing or not visible.
    bool click(const QString& objectName);
    bool clickItem(QQuickItem* item);
    // Gives the named item the focus and types text into it.
    bool typeText(const QString& objectName, const QString& text);

    // Lets bindings, layouts and rendering catch up.
    void settle();
    QImage grab();
    // Saves a PNG under the build's test-output/screenshots folder; returns its path (empty on failure).
    QString grabTo(const QString& name);

private:
    QQuickItem* create(QQmlComponent& component, const QVariantMap& properties);
    QQuickItem* adopt(QObject* object, const QString& errors);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_root = nullptr;
};

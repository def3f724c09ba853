#pragma once

#include "core/router/route_table.h"

#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariantList>

#include <functional>

// The app's one router: a stack of locations, each shown as a page. Every navigation is first matched against the
// route table, then passes the redirect rule (logged to the log file). The root view's page stack follows its
// signals; pages navigate with go (replace everything), push, replace (the top page) and pop.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(int depth READ depth NOTIFY locationChanged)

public:
    enum class Op { ReplaceAll, Push, ReplaceTop, Pop };
    Q_ENUM(Op)

    struct Entry {
        QString location;
        RouteMatch match;
    };

    // What the router reads outside itself: the login state the redirect rule reads, and where its line goes.
    // An empty slot takes the stored login state, the log file.
    struct Deps {
        std::function<bool()> isLogined;
        std::function<void(const QString&)> log;
    };

    // Not default-constructible on purpose: QML would then build its own singleton instead of calling create.
    explicit AppRouter(Deps deps);

    // The app's router; views get it unless their engine was given one of its own (`installOn`).
    static AppRouter& instance();
    static AppRouter* create(QQmlEngine* engine, QJSEngine*);
    // The router of the engine that built item (the app's when it has none of its own).
    static AppRouter& of(QObject* item);
    // Views built by engine use a router of their own with deps from now on (view tests); owned by engine.
    static AppRouter* installOn(QQmlEngine* engine, Deps deps);
    // Back to the first location "/" with an empty stack (a new run; tests).
    void reset();

    QString location() const;
    int depth() const { return static_cast<int>(m_stack.size()); }
    const QList<Entry>& stack() const { return m_stack; }

    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    Q_INVOKABLE void replace(const QString& location);
    Q_INVOKABLE void pop();

    // The stack as the view builds it: one {location, page, arguments} map per page, bottom first.
    Q_INVOKABLE QVariantList pages() const;
    // The component that builds a page type of the app's module, in the engine of context.
    Q_INVOKABLE QQmlComponent* pageComponent(QObject* context, const QString& page) const;

signals:
    // The view applies op; page is the new top page (empty for Pop).
    void navigated(AppRouter::Op op, const QVariantMap& page);
    void locationChanged();

private:
    // The entry the navigation ends at after redirects.
    Entry resolve(const QString& location) const;
    static QVariantMap toMap(const Entry& entry);
    void apply(Op op, const QString& location);

    QList<Entry> m_stack;
    std::function<bool()> m_isLogined;
    std::function<void(const QString&)> m_log;
};

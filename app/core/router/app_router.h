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

    static AppRouter& instance();
    static AppRouter* create(QQmlEngine*, QJSEngine*);

    // The login state the redirect rule reads, and where its line goes; empty restores the stored login state
    // and the log file.
    void setLoginState(std::function<bool()> isLogined);
    void setLogSink(std::function<void(const QString&)> sink);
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
    AppRouter();

    // The entry the navigation ends at after redirects.
    Entry resolve(const QString& location) const;
    static QVariantMap toMap(const Entry& entry);
    void apply(Op op, const QString& location);

    QList<Entry> m_stack;
    std::function<bool()> m_isLogined;
    std::function<void(const QString&)> m_log;
};

/*
 * Keeps the stack of pages and changes it for go, push, replace and pop. The first three run
 * through apply: resolve matches the location and follows redirects, the stack is edited, then
 * navigated and locationChanged are emitted in that order. pop resolves nothing and uncovers the
 * entry below. Views get their router from create, which prefers the one installed on their engine
 * over the process-wide instance.
 */
#include "core/router/app_router.h"

#include "core/debug_log/log_file.h"
#include "core/storage/app_prefs.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>

namespace {

// The router stops following redirects after this many hops (a rule that never settles).
constexpr int kMaxRedirects = 5;

const QString kNotFoundPage = QStringLiteral("NotFoundPage");

// The object name under which installOn stores an engine's own router and create finds it again.
constexpr const char* kEngineRouterName = "marlowfenEngineRouter";

} // namespace

AppRouter& AppRouter::instance()
{
    // Allocated once and not deleted, so it stays valid for engines and views torn down late at
    // exit.
    static AppRouter* router = new AppRouter(Deps{});
    return *router;
}

AppRouter* AppRouter::create(QQmlEngine* engine, QJSEngine*)
{
    AppRouter* own =
        engine ? engine->findChild<AppRouter*>(QString::fromLatin1(kEngineRouterName), Qt::FindDirectChildrenOnly)
               : nullptr;
    AppRouter* router = own ? own : &instance();
    // Without this the QML engine would own the singleton that create returns and delete it with
    // itself.
    QJSEngine::setObjectOwnership(router, QJSEngine::CppOwnership);
    return router;
}

AppRouter& AppRouter::of(QObject* item)
{
    QQmlEngine* engine = item ? qmlEngine(item) : nullptr;
    return *create(engine, engine);
}

AppRouter* AppRouter::installOn(QQmlEngine* engine, Deps deps)
{
    // The earlier router goes first, so that one direct child at most bears the name; deleting
    // null does nothing. Install before QML first uses the singleton, because an engine keeps the
    // instance it was given.
    delete engine->findChild<AppRouter*>(QString::fromLatin1(kEngineRouterName), Qt::FindDirectChildrenOnly);
    auto* router = new AppRouter(std::move(deps));
    router->setObjectName(QString::fromLatin1(kEngineRouterName));
    router->setParent(engine);
    return router;
}

AppRouter::AppRouter(Deps deps)
    : m_isLogined(deps.isLogined ? std::move(deps.isLogined) : std::function<bool()>(&AppPrefs::isLogined))
    , m_log(deps.log ? std::move(deps.log) : std::function<void(const QString&)>(&logToFile))
{
}

void AppRouter::reset()
{
    m_stack.clear();
    emit locationChanged();
}

QString AppRouter::location() const { return m_stack.isEmpty() ? QString() : m_stack.constLast().location; }

AppRouter::Entry AppRouter::resolve(const QString& location) const
{
    QString current = location;
    // Signed out, "/chat/bob" is matched on hop 0 and redirected to "/login"; hop 1 finds no
    // further target and ends with LoginPage. At hop 5 the location is taken even if the rule
    // still names a target, so the loop ends after six passes.
    for (int hop = 0;; ++hop) {
        const bool logged = m_isLogined();
        const std::optional<RouteMatch> matched = RouteTable::match(current);
        const QString path = matched ? matched->path : RouteTable::pathOf(current);
        const RedirectDecision decision = RouteTable::redirect(path, logged);
        m_log(decision.logLine);
        if (!decision.target || hop == kMaxRedirects) {
            if (matched)
                return {current, *matched};
            // An unknown location still becomes an entry, with the location as the page's
            // argument. The redirect rule comes first, so a signed-out user lands on the login
            // page instead.
            return {current, RouteMatch{path, QString(), kNotFoundPage, {{QStringLiteral("location"), current}}}};
        }
        current = *decision.target;
    }
}

QVariantMap AppRouter::toMap(const Entry& entry)
{
    return {{QStringLiteral("location"), entry.location},
            {QStringLiteral("page"), entry.match.page},
            {QStringLiteral("arguments"), entry.match.arguments}};
}

void AppRouter::apply(Op op, const QString& location)
{
    const Entry entry = resolve(location);
    switch (op) {
    case Op::ReplaceAll:
        m_stack = {entry};
        break;
    case Op::Push:
        m_stack.append(entry);
        break;
    case Op::ReplaceTop:
        if (m_stack.isEmpty())
            m_stack.append(entry);
        else
            m_stack.last() = entry;
        break;
    // pop edits the stack itself and does not come through here; the case completes the switch.
    case Op::Pop:
        break;
    }
    // The stack is already changed at this point, so handlers of both signals read the new
    // location and depth.
    emit navigated(op, toMap(entry));
    emit locationChanged();
}

void AppRouter::go(const QString& location) { apply(Op::ReplaceAll, location); }

void AppRouter::push(const QString& location) { apply(Op::Push, location); }

void AppRouter::replace(const QString& location) { apply(Op::ReplaceTop, location); }

void AppRouter::pop()
{
    // The first page stays: there is nothing to go back to.
    if (m_stack.size() <= 1)
        return;
    m_stack.removeLast();
    // The uncovered entry is shown as it was resolved earlier; the redirect rule is not asked
    // again.
    emit navigated(Op::Pop, {});
    emit locationChanged();
}

QVariantList AppRouter::pages() const
{
    QVariantList list;
    for (const Entry& e : m_stack)
        list.append(toMap(e));
    return list;
}

QQmlComponent* AppRouter::pageComponent(QObject* context, const QString& page) const
{
    QQmlEngine* engine = qmlEngine(context);
    if (!engine)
        return nullptr;
    // One component per page type and engine, kept by the engine. Building by type name keeps the router
    // independent of where a page's file lies in the module.
    const QString name = QStringLiteral("_page_component_") + page;
    if (auto* cached = engine->findChild<QQmlComponent*>(name, Qt::FindDirectChildrenOnly))
        return cached;
    auto* component = new QQmlComponent(engine, engine);
    component->setObjectName(name);
    // The URL gives the inline source a name for error messages and a base for relative paths. A
    // component with errors is cached and returned too, so the warning comes once per page and
    // engine.
    component->setData("import Marlowfen\n" + page.toUtf8() + " {}\n",
                       QUrl(QStringLiteral("qrc:/router/") + page + QStringLiteral(".qml")));
    if (component->isError())
        qWarning().noquote() << "[Router] page" << page << "cannot be built:" << component->errorString();
    // Keeps the JavaScript garbage collector from deleting a component that the cache will hand
    // out again.
    QJSEngine::setObjectOwnership(component, QJSEngine::CppOwnership);
    return component;
}

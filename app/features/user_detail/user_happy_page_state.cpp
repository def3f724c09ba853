/*
 * Drives a member's happiness page from two independent loads. The dashboard load leaves its
 * result with the service, and the view reads it back through dashboard() when dashboardChanged
 * fires; the permission load fills m_permissions, which sections() and openSection() consult.
 * Under QML, classBegin() has to supply the services before the setters and componentComplete()
 * use them.
 */
#include "features/user_detail/user_happy_page_state.h"

#include "core/router/app_router.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/user_detail/section_entries.h"

// These keys must match those of SectionEntries::all(): a section whose key is not asked here has
// no answer and stays disabled.
const QStringList& UserHappyPageState::sectionKeys()
{
    static const QStringList keys{QStringLiteral("happy"),  QStringLiteral("story"),    QStringLiteral("story_note"),
                                  QStringLiteral("goal"),   QStringLiteral("strategy"), QStringLiteral("abo12"),
                                  QStringLiteral("result"), QStringLiteral("todo"),     QStringLiteral("wisdom")};
    return keys;
}

UserHappyPageState::UserHappyPageState(QObject* parent)
    : QObject(parent)
{
}

UserHappyPageState::UserHappyPageState(UserHappyServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (m_services.listenDashboard)
        m_services.listenDashboard(this, [this] { emit dashboardChanged(); });
}

void UserHappyPageState::classBegin()
{
    // QML calls this before it assigns properties, so the setters already find the services in
    // place.
    m_services = AppWiring::of(qmlEngine(this)).userHappy;
    if (m_services.listenDashboard)
        m_services.listenDashboard(this, [this] { emit dashboardChanged(); });
}

void UserHappyPageState::componentComplete()
{
    // Until this is set, setUsername() starts no load; the first permission round therefore sees
    // both the username and the chat name that QML assigned.
    m_complete = true;
    if (!m_username.isEmpty())
        spawn(loadPerms(), QStringLiteral("[UserHappy] permissions"));
}

void UserHappyPageState::setUsername(const QString& username)
{
    if (username == m_username)
        return;
    m_username = username;
    emit argumentsChanged();
    // dashboard() looks up by username, so a new name changes its result before anything is
    // loaded.
    emit dashboardChanged();
    if (m_complete)
        spawn(loadPerms(), QStringLiteral("[UserHappy] permissions"));
}

void UserHappyPageState::setChatName(const QString& chatName)
{
    if (chatName == m_chatName)
        return;
    m_chatName = chatName;
    emit argumentsChanged();
}

QVariantMap UserHappyPageState::dashboard() const
{
    return m_services.dashboardView ? m_services.dashboardView(m_username) : QVariantMap();
}

QVariantList UserHappyPageState::sections() const
{
    QVariantList out;
    for (const SectionEntry& entry : SectionEntries::all()) {
        // The page is already showing this section, so its entry stays disabled whatever the
        // permission answer was.
        const bool own = entry.key == QLatin1String("happy");
        out << QVariantMap{{QStringLiteral("key"), entry.key},
                           {QStringLiteral("icon"), entry.icon},
                           {QStringLiteral("label"), entry.label},
                           {QStringLiteral("enabled"), !own && m_permissions.value(entry.key, false)}};
    }
    return out;
}

void UserHappyPageState::reload() { spawn(loadDashboard(), QStringLiteral("[UserHappy] dashboard")); }

QCoro::Task<> UserHappyPageState::loadDashboard()
{
    m_refreshing = true;
    emit refreshingChanged();
    if (m_services.loadDashboard)
        co_await guarded(this, m_services.loadDashboard(m_username));
    m_refreshing = false;
    emit refreshingChanged();
    emit dashboardChanged();
}

QCoro::Task<> UserHappyPageState::loadPerms()
{
    // Answers gather in a local map and replace the old ones together, so sections() never shows a
    // half-finished round, and an exception midway leaves the earlier answers standing.
    QHash<QString, bool> answers;
    for (const QString& key : sectionKeys()) {
        bool allowed = false;
        if (m_services.canSee)
            allowed = co_await guarded(this, m_services.canSee(chatKey(), m_username, key));
        answers.insert(key, allowed);
    }
    m_permissions = std::move(answers);
    emit sectionsChanged();
}

void UserHappyPageState::openSection(const QString& key)
{
    // An absent answer counts as no, so nothing opens before the first permission round has
    // finished.
    if (key == QLatin1String("happy") || !m_permissions.value(key, false))
        return;
    // In place of this page: back from the section returns past it.
    AppRouter::of(this).replace(SectionEntries::routeOf(key, m_username, m_chatName));
}

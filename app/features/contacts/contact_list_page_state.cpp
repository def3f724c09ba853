/*
 * Holds the state of the contact list page: which sections are open, what the rows show, and where
 * taps lead. Data comes in through the service callbacks, which may be unset and are checked
 * before use. Each contact change runs rebuild, which copies the groups, updates the open sections
 * and refills the row model. The services must be in place before start(); from QML, classBegin
 * sets them and componentComplete then starts.
 */
#include "features/contacts/contact_list_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/router/app_router.h"
#include "core/utils/async.h"
#include "features/main/app_wiring.h"

#include <QUrl>

namespace {

// Keeps separators inside an id or name from splitting the route: "a/b" becomes "a%2Fb".
QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

} // namespace

ContactListPageState::ContactListPageState(QObject* parent)
    : QObject(parent)
    , m_rows(this)
{
}

ContactListPageState::ContactListPageState(ContactListServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_rows(this)
{
}

// The engine cannot be reached from the constructor, so the services are fetched here.
void ContactListPageState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).contactList; }

void ContactListPageState::componentComplete() { start(); }

void ContactListPageState::start()
{
    // A second call returns here, so the listener is not registered twice.
    if (std::exchange(m_started, true))
        return;
    if (m_services.listenContacts)
        m_services.listenContacts(this, [this] { rebuild(); });
    rebuild();
}

// Counts entries rather than sections, so three empty sections still mean an empty page, and a
// closed section with entries does not.
bool ContactListPageState::empty() const
{
    for (const ContactGroup& group : m_groups) {
        if (!group.entries.isEmpty())
            return false;
    }
    return true;
}

QString ContactListPageState::emptyText() const
{
    const QString error = m_services.error ? m_services.error() : QString();
    return error.isEmpty() ? AppStrings::noContacts() : error;
}

QString ContactListPageState::pullText() const { return AppStrings::pullSync(); }

QString ContactListPageState::title() const { return AppStrings::contacts(); }

void ContactListPageState::rebuild()
{
    m_groups = m_services.groups ? m_services.groups() : QList<ContactGroup>();
    for (const ContactGroup& group : std::as_const(m_groups)) {
        // A section opens when it has entries, also one the member closed; an empty one is never opened so.
        if (!group.entries.isEmpty())
            m_expanded.insert(group.key);
    }
    m_rows.setSections(m_groups, m_expanded, AppStrings::none());
    emit changed();
}

void ContactListPageState::firstFrame()
{
    if (m_services.ensureLoaded)
        spawn(m_services.ensureLoaded(), QStringLiteral("[Contact] load"));
}

void ContactListPageState::pull()
{
    if (m_refreshing)
        return;
    spawn(refresh(), QStringLiteral("[Contact] refresh"));
}

QCoro::Task<> ContactListPageState::refresh()
{
    if (!m_services.refresh)
        co_return;
    // Raised before the first wait, which is what lets pull() turn away a second request.
    m_refreshing = true;
    emit changed();
    try {
        co_await guarded(this, m_services.refresh());
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // The controller keeps the failure's text.
    }
    // Lowered before rebuild, whose signal then reports both the new rows and the end of the
    // refresh.
    m_refreshing = false;
    rebuild();
}

void ContactListPageState::toggle(const QString& sectionKey)
{
    // remove() returns false for a closed section, which is then opened. The groups at hand are
    // reused without asking the services.
    if (!m_expanded.remove(sectionKey))
        m_expanded.insert(sectionKey);
    m_rows.setSections(m_groups, m_expanded, AppStrings::none());
}

void ContactListPageState::tap(const QString& id, const QString& name, const QString& kind)
{
    // The "none" row has an empty id and so opens nothing.
    if (kind == QLatin1String("centerRoom") || id.isEmpty())
        return;
    // Id "u1" with name "A B" leads to /chat/u1?nickname=A%20B.
    AppRouter::of(this).push(QStringLiteral("/chat/") + encoded(id) + QStringLiteral("?nickname=") + encoded(name));
}

void ContactListPageState::longPress(const QString& id, const QString& kind)
{
    if (id.isEmpty())
        return;
    // Every kind other than "friend" goes to the room page, so centre rooms have details although
    // a tap on them does nothing.
    const QString base =
        kind == QLatin1String("friend") ? QStringLiteral("/user-info/") : QStringLiteral("/room-info/");
    AppRouter::of(this).push(base + encoded(id));
}

/*
 * Holds the state behind the ABO tab and reaches the rest of the app through a bundle of
 * callbacks, any of which may be unset, so each is tested before it is called. start() takes the
 * bundle, seeds the two team flags, hooks up the change notices and launches the first team check.
 * That check is a coroutine whose answers go through setTeamFlags(), which decides the signals to
 * emit. The section list and the section on show are not stored but worked out from the flags and
 * m_selected on each read, so a flag change must be followed by the matching signal.
 */
#include "features/abo/abo_page_state.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "features/abo/abo_controller.h"
#include "features/abo/abo_plate_menu.h"
#include "features/main/app_wiring.h"

#include <QDebug>

namespace {

constexpr qint64 kAdministratorRole = 10;
const QString kTeam = QStringLiteral("team");
const QString kAddTeam = QStringLiteral("TTDAddTeam");

// The icon is a bare file name, completed here to a full resource URL that QML can load directly.
QVariantMap section(const QString& key, const QString& label, const char* icon)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), QStringLiteral("qrc:/qt/qml/Marlowfen/assets/ui/") + QLatin1String(icon)}};
}

} // namespace

// Leaves the services unset until classBegin(); until then the getters answer with their
// fallbacks, such as an empty map or role 0.
AboPageState::AboPageState(QObject* parent)
    : QObject(parent)
{
    m_split.setStoredWidth(kStartListWidth);
}

AboPageState::AboPageState(AboPageServices services, QObject* parent)
    : QObject(parent)
{
    m_split.setStoredWidth(kStartListWidth);
    start(std::move(services));
}

AboPageState::~AboPageState()
{
    // Either handle may still be default-constructed, when no service or controller was there to
    // listen to; disconnecting such a handle does nothing.
    disconnect(m_permissionListener);
    disconnect(m_controllerListener);
}

// The QML engine calls this before it assigns the properties declared in QML, so the services are
// in place when the first bindings write to the object.
void AboPageState::classBegin() { start(AppWiring::of(qmlEngine(this)).abo); }

void AboPageState::start(AboPageServices services)
{
    m_services = std::move(services);
    // Both flags get a first value without waiting, from the role and the remembered answer, so
    // the team entry can show before the check below has finished.
    m_canAddTeam = roleId() == kAdministratorRole;
    m_hasTeamTodo = m_services.hasTeamTodo && m_services.hasTeamTodo();
    connect(&m_split, &SplitPaneState::changed, this, &AboPageState::layoutChanged);
    if (AboController* c = controller())
        m_controllerListener = connect(c, &AboController::changed, this, &AboPageState::dashboardChanged);
    if (m_services.listenPermissionVersion)
        m_permissionListener = m_services.listenPermissionVersion(this, [this] { permissionsChanged(); });
    spawn(checkTeamAccess(kDefaultAttempts), QStringLiteral("[AboPage] team check"));
}

QString AboPageState::username() const { return m_services.username ? m_services.username() : QString(); }

// The fallback 0 differs from kAdministratorRole, so without a role service the member is treated
// as an ordinary one.
qint64 AboPageState::roleId() const { return m_services.roleId ? m_services.roleId() : 0; }

AboController* AboPageState::controller() const { return m_services.controller ? m_services.controller() : nullptr; }

void AboPageState::setWindowWidth(qreal width) { m_split.setWindowWidth(width); }

bool AboPageState::desktopDualPane() const
{
    const bool style = m_services.desktopStyle && m_services.desktopStyle();
    return DesktopLayout::applies(style, m_split.windowWidth());
}

QVariantMap AboPageState::dashboard() const
{
    const AboController* c = controller();
    return c ? c->dashboardView() : QVariantMap{};
}

QVariantMap AboPageState::badges() const
{
    const AboController* c = controller();
    if (!c)
        return {};
    // The list is held in a local so that the reference to its last item stays valid while the map
    // is built.
    const QList<HappyBaseItem> bases = c->dashboard().bases;
    if (bases.isEmpty())
        return {};
    const HappyBaseItem& last = bases.last();
    return {{QStringLiteral("person"), last.person},  {QStringLiteral("family"), last.family},
            {QStringLiteral("friend"), last.friend_}, {QStringLiteral("money"), last.money},
            {QStringLiteral("help"), last.help},      {QStringLiteral("hobby"), last.hobby}};
}

// The order is a contract with m_selected, which is an index into this list. The team entry goes
// last so that its coming and going does not shift indexes 0 to 7.
QVariantList AboPageState::sections() const
{
    QVariantList out{section(QStringLiteral("happy"), AppStrings::happyIndex(), "sub_bar_happy.png"),
                     section(QStringLiteral("StoryNote"), AppStrings::aboMenuStory(), "sub_bar_story_note.png"),
                     section(QStringLiteral("Goal"), AppStrings::aboMenuGoal(), "sub_bar_goal.png"),
                     section(QStringLiteral("Strategy"), AppStrings::aboMenuStrategy(), "sub_bar_strategy.png"),
                     section(QStringLiteral("Abo12"), AppStrings::aboMenuAbo12(), "sub_bar_abo.png"),
                     section(QStringLiteral("Results"), AppStrings::aboMenuResult(), "sub_bar_result.png"),
                     section(QStringLiteral("Todo"), AppStrings::aboMenuTodo(), "sub_bar_todo.png"),
                     section(QStringLiteral("Wisdom"), AppStrings::aboMenuWisdom(), "sub_bar_wisdom.png")};
    if (teamEntryShown())
        out << section(kTeam, AppStrings::teamTodo(), "folder_team_icon.png");
    return out;
}

int AboPageState::shownSection() const
{
    // These counts must match the length of sections(). With the team section selected (index 8)
    // and the team entry then hidden, 8 is no longer below 8 and the first section shows;
    // m_selected keeps its 8, so the team section returns with the entry.
    const int count = teamEntryShown() ? 9 : 8;
    return m_selected >= 0 && m_selected < count ? m_selected : 0;
}

QString AboPageState::shownSectionKey() const
{
    return sections().value(shownSection()).toMap().value(QStringLiteral("key")).toString();
}

// With no plate on show and the own plates viewed, entries() leaves out the entry meant for other
// members and disables none of the rest.
QVariantList AboPageState::menuEntries() const { return AboPlateMenu::entries({}, false, {}); }

// Only negative or unchanged indexes are turned away here; an index past the end is stored, and
// shownSection() maps it to 0.
void AboPageState::select(int index)
{
    if (index == m_selected || index < 0)
        return;
    m_selected = index;
    emit sectionsChanged();
}

QString AboPageState::menuLocation(const QString& key) { return AboPlateMenu::locationOf(key, false, {}); }

int AboPageState::menuLeftEdge(qreal overlayWidth) { return AboPlateMenu::leftEdge(overlayWidth); }

void AboPageState::firstFrame()
{
    if (m_dashboardRequested)
        return;
    // Set before the signal, because dashboardRequested is announced through dashboardChanged and
    // its readers must already see true. Later calls stop at the test above, while
    // reloadDashboard() can be called again at will.
    m_dashboardRequested = true;
    emit dashboardChanged();
    reloadDashboard();
}

void AboPageState::reloadDashboard()
{
    if (AboController* c = controller())
        c->requestDashboard(username());
}

void AboPageState::teamPageClosed()
{
    spawn(checkTeamAccess(kDefaultAttempts), QStringLiteral("[AboPage] team check"));
}

// The single place where the flags change after start(). The section list is announced only when
// the entry appears or goes: with canAdd true, a change of has from false to true emits
// teamEntryChanged but leaves the sections alone.
void AboPageState::setTeamFlags(bool canAdd, bool has)
{
    if (canAdd == m_canAddTeam && has == m_hasTeamTodo)
        return;
    const bool wasShown = teamEntryShown();
    m_canAddTeam = canAdd;
    m_hasTeamTodo = has;
    emit teamEntryChanged();
    if (wasShown != teamEntryShown())
        emit sectionsChanged();
}

// For an ordinary member a refresh triggers one lookup without retries. An administrator needs no
// lookup: the entry is switched on at once if it was hidden.
void AboPageState::permissionsChanged()
{
    if (roleId() != kAdministratorRole) {
        spawn(checkTeamAccess(1), QStringLiteral("[AboPage] team check"));
        return;
    }
    if (!m_canAddTeam && !m_hasTeamTodo)
        setTeamFlags(true, true);
}

// Works in two stages, the add permission first and the team count second, and applies each answer
// as soon as it is known. Failures are logged and leave the flag concerned as it was.
QCoro::Task<> AboPageState::checkTeamAccess(int attempts)
{
    // Starting from the current flag means that a missing service or a failed request keeps the
    // earlier answer.
    bool canAdd = m_canAddTeam;
    try {
        if (m_services.checkTeamTodo) {
            QCoro::Task<bool> check = m_services.checkTeamTodo(kAddTeam);
            canAdd = co_await guarded(this, std::move(check));
        }
    } catch (const OwnerGone&) {
        // The owner was destroyed during the wait, so no member may be touched from here on.
        co_return;
    } catch (...) {
        qDebug().noquote() << "TEAM_CHECK perm err=" + errorText(std::current_exception());
    }
    setTeamFlags(canAdd, m_hasTeamTodo);
    if (canAdd && roleId() == kAdministratorRole)
        co_return;

    // Remembered before the waits so that the answer can be matched against whoever is signed in
    // when it arrives.
    const QString member = username();
    for (int i = 0; i < attempts; ++i) {
        try {
            if (!m_services.teamCount)
                co_return;
            QCoro::Task<int> lookup = m_services.teamCount(member);
            const int teams = co_await guarded(this, std::move(lookup));
            const bool has = teams > 0;
            qDebug().noquote() << QStringLiteral("TEAM_CHECK attempt=%1 teams=%2 canAdd=%3")
                                      .arg(i)
                                      .arg(teams)
                                      .arg(m_canAddTeam ? QStringLiteral("true") : QStringLiteral("false"));
            // An answer for a member who has since signed out is not theirs to keep.
            if (member.isEmpty() || username() != member)
                co_return;
            // Stored before the flag is shown. If storing throws, the catch below treats the whole
            // attempt as failed, and the lookup runs again while attempts remain.
            if (m_services.setHasTeamTodo) {
                QCoro::Task<> store = m_services.setHasTeamTodo(has);
                co_await guarded(this, std::move(store));
            }
            // Reads m_canAddTeam anew rather than the local canAdd, since another check or a
            // permission refresh may have changed it during the waits.
            setTeamFlags(m_canAddTeam, has);
            co_return;
        } catch (const OwnerGone&) {
            co_return;
        } catch (...) {
            qDebug().noquote() << QStringLiteral("TEAM_CHECK attempt=%1 err=").arg(i) +
                                      errorText(std::current_exception());
        }
        // No wait follows the last attempt. With three attempts the pauses are 1 * 2000 = 2000 ms
        // and 2 * 2000 = 4000 ms; with one attempt there is none.
        if (i + 1 < attempts) {
            try {
                co_await guarded(this, Clock::instance().sleep((i + 1) * 2000LL));
            } catch (const OwnerGone&) {
                co_return;
            }
        }
    }
}

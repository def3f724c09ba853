/*
 * Runs the logged-in shell: keeps the selected tab, unread count and desktop chat, and starts the
 * background duties around them. The view calls mounted() for lifecycle tracking and
 * dependenciesResolved() to run the start steps once; later tab changes, chat signals, permission
 * rises and returns to the foreground trigger further checks. Coroutines wait through guarded() or
 * call ensureAlive() before touching members again, because the shell can be destroyed during a
 * wait. A locked account found by either check ends in logoutLocked().
 */
#include "features/main/main_shell_state.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "features/chat/chat_controller.h"
#include "features/main/app_wiring.h"

#include <QDebug>

#include <array>
#include <exception>

namespace {

struct TabSpec {
    // A function rather than a text, so each tabs() call reads the label in the current language.
    QString (*label)();
    const char* icon;
    const char* selectedIcon;
};

const std::array<TabSpec, MainShellState::kTabCount>& tabSpecs()
{
    static const std::array<TabSpec, MainShellState::kTabCount> specs = {{
        {&AppStrings::tabCenter, "assets/ui/tab1_normal.png", "assets/ui/tab1_unnormal.png"},
        {&AppStrings::tabContacts, "assets/ui/tab2_normal.png", "assets/ui/tab2_unnormal.png"},
        {&AppStrings::tabAbo, "assets/ui/tab3_normal.png", "assets/ui/tab3_unnormal.png"},
        {&AppStrings::tabStory, "assets/ui/tab4_normal.png", "assets/ui/tab4_unnormal.png"},
        {&AppStrings::tabMine, "assets/ui/tab5_normal.png", "assets/ui/tab5_unnormal.png"},
    }};
    return specs;
}

void console(const QString& line) { qInfo().noquote() << line; }

} // namespace

MainShellState::MainShellState(QObject* parent)
    : MainShellState(MainShellServices{}, parent)
{
}

MainShellState::MainShellState(MainShellServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // The steps capture only this and read m_services when they run, so services replaced later in
    // classBegin() still take effect.
    buildStartSteps();
}

// Called by the QML engine when a view creates the object, before its properties are set; a state
// built directly in C++ keeps the services passed to its constructor.
void MainShellState::classBegin() { m_services = AppWiring::of(qmlEngine(this)).shell; }

MainShellState::~MainShellState()
{
    if (m_services.logToFile)
        m_services.logToFile(QStringLiteral("[MainShell] dispose"));
    QObject::disconnect(m_lifecycleConnection);
    // These two connections are made only by the start steps.
    if (m_initialized) {
        QObject::disconnect(m_chatConnection);
        QObject::disconnect(m_permConnection);
    }
}

QString MainShellState::badgeText(int count)
{
    if (count <= 0)
        return QString();
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QVariantList MainShellState::tabs() const
{
    QVariantList list;
    for (int i = 0; i < kTabCount; ++i) {
        const TabSpec& spec = tabSpecs()[i];
        const bool selected = i == m_currentIndex;
        // Only the badge tab carries the count: with 120 unread, tab 1 gets "99+" and the others
        // an empty text.
        const int badge = i == kBadgeTab ? m_unreadCount : 0;
        list.append(QVariantMap{
            {QStringLiteral("label"), spec.label()},
            {QStringLiteral("icon"),
             QStringLiteral("qrc:/qt/qml/Marlowfen/") + QLatin1String(selected ? spec.selectedIcon : spec.icon)},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("badge"), badgeText(badge)},
        });
    }
    return list;
}

QString MainShellState::desktopPaneKey() const
{
    // The key follows the name alone: a new title for chat "a" leaves it at "desktop-chat-pane-a".
    return QStringLiteral("desktop-chat-pane-") +
           (m_desktopChatName.isEmpty() ? QStringLiteral("empty") : m_desktopChatName);
}

void MainShellState::selectTab(int index)
{
    if (index < 0 || index >= kTabCount)
        return;
    const int old = m_currentIndex;
    m_currentIndex = index;
    // Selecting the current tab again still signals and, on the badge tab, recounts; only the
    // permission refresh needs a real change.
    emit currentIndexChanged();
    emit tabsChanged();
    if (m_services.setVideoTabVisible)
        m_services.setVideoTabVisible(index == 0);
    if (index == kBadgeTab)
        spawn(refreshUnread(), QStringLiteral("[MainShell] unread"));
    if (index != old)
        refreshSelfPermissions();
}

void MainShellState::openDesktopChat(const QString& chatName, const QString& title)
{
    if (chatName == m_desktopChatName && title == m_desktopChatTitle)
        return;
    m_desktopChatName = chatName;
    m_desktopChatTitle = title;
    emit desktopChatChanged();
}

void MainShellState::refreshTexts() { emit tabsChanged(); }

void MainShellState::refreshSelfPermissions()
{
    // Passes 3000 ms as the minimum interval, since tab changes and resumes can follow each other
    // quickly.
    if (m_services.refreshSelfPerm)
        m_services.refreshSelfPerm(kShellPermIntervalMs);
}

QCoro::Task<> MainShellState::refreshUnread()
{
    try {
        // Before listenToChat() has stored a controller, or after that one was destroyed, the
        // service is asked instead.
        ChatController* chat = m_chatController ? m_chatController.data()
                                                : (m_services.chatController ? m_services.chatController() : nullptr);
        if (!chat || !m_services.unreadCount)
            co_return;
        const int count = co_await guarded(this, m_services.unreadCount(chat));
        // An unchanged count emits nothing, so the views are not updated for every chat signal.
        if (count == m_unreadCount)
            co_return;
        m_unreadCount = count;
        emit unreadCountChanged();
        emit tabsChanged();
    } catch (...) {
        // The badge keeps its last count (or the shell went).
    }
}

void MainShellState::mounted(QQuickItem* shell)
{
    // A repeated call would connect the lifecycle slot twice and start another update check.
    if (m_mounted)
        return;
    m_mounted = true;
    m_lifecycleConnection =
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &MainShellState::onApplicationStateChanged);
    if (m_services.checkUpdate)
        m_services.checkUpdate(shell);
}

void MainShellState::onApplicationStateChanged(Qt::ApplicationState state)
{
    // m_appState starts as Active, so a first Active report does nothing. The sequence Active,
    // Inactive, Hidden, Active resumes once, at the last change.
    const bool wasAway = m_appState != Qt::ApplicationActive;
    m_appState = state;
    if (state == Qt::ApplicationActive && wasAway)
        resumed();
}

void MainShellState::resumed()
{
    spawn(verifyAccount(), QStringLiteral("[MainShell] verifyAccount"));
    refreshSelfPermissions();
}

void MainShellState::dependenciesResolved()
{
    console(QStringLiteral("[MainShell] didChangeDependencies fired"));
    if (m_initialized)
        return;
    // Set before the signal and the steps, so a call that re-enters from either returns above.
    m_initialized = true;
    emit initializedChanged();
    for (const StartStep& step : m_startSteps)
        step.run();
}

void MainShellState::buildStartSteps()
{
    // Order matters: listenChat stores the controller that refreshUnread then uses. Each step only
    // starts its work; nothing here waits for a step's coroutine to finish.
    m_startSteps = {
        {QStringLiteral("verifyAccount"),
         [this] { spawn(verifyAccount(), QStringLiteral("[MainShell] verifyAccount")); }},
        {QStringLiteral("listenPermissions"),
         [this] {
             if (m_services.listenPermissionVersion)
                 m_permConnection = m_services.listenPermissionVersion(
                     this, [this] { spawn(checkLockedFromCache(), QStringLiteral("[MainShell] locked check")); });
         }},
        {QStringLiteral("listenChat"), [this] { listenToChat(); }},
        {QStringLiteral("refreshUnread"), [this] { spawn(refreshUnread(), QStringLiteral("[MainShell] unread")); }},
        {QStringLiteral("migrateDatabases"),
         [this] {
             // Catches what the call itself throws; the OK line means the job was handed over or
             // the slot is empty, not that the migration is done.
             try {
                 if (m_services.migrateDatabases)
                     spawn(m_services.migrateDatabases(), QStringLiteral("[MainShell] db migrate"));
                 console(QStringLiteral("[MainShell] db migrate called OK"));
             } catch (...) {
                 console(QStringLiteral("[MainShell] db migrate error: ") + errorText(std::current_exception()));
             }
         }},
        {QStringLiteral("startChat"),
         [this] {
             try {
                 ChatController* chat = m_services.chatController ? m_services.chatController() : nullptr;
                 if (chat && m_services.startChat)
                     spawn(m_services.startChat(chat), QStringLiteral("[MainShell] ensureStarted"));
                 console(QStringLiteral("[MainShell] ensureStarted called OK"));
             } catch (...) {
                 console(QStringLiteral("[MainShell] ensureStarted error: ") + errorText(std::current_exception()));
             }
         }},
    };
}

void MainShellState::listenToChat()
{
    try {
        ChatController* chat = m_services.chatController ? m_services.chatController() : nullptr;
        // The throw joins the log path below, so a missing controller is reported and the
        // remaining steps still run.
        if (!chat)
            throw std::runtime_error("no chat controller");
        m_chatController = chat;
        m_chatConnection = connect(chat, &ChatController::changed, this,
                                   [this] { spawn(refreshUnread(), QStringLiteral("[MainShell] unread")); });
        console(QStringLiteral("[MainShell] chat read OK"));
    } catch (...) {
        console(QStringLiteral("[MainShell] chat read error: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> MainShellState::logoutLocked()
{
    // The log-out may release the shell before it first waits, so the guard is taken before it starts.
    const QPointer<QObject> alive(this);
    if (m_services.logout)
        co_await m_services.logout();
    // Nothing of this object may be touched before this check, since the log-out may have
    // destroyed it; the callers catch OwnerGone.
    ensureAlive(alive);
    if (m_services.navigate)
        m_services.navigate(QStringLiteral("/login?locked=1"));
}

QCoro::Task<> MainShellState::checkLockedFromCache()
{
    try {
        if (!m_services.isSelfLocked)
            co_return;
        const bool locked = co_await guarded(this, m_services.isSelfLocked());
        console(QStringLiteral("[MainShell] locked check after perm refresh: locked=") +
                (locked ? QStringLiteral("true") : QStringLiteral("false")));
        // Awaited inside the try, so a failing log-out is logged here as well.
        if (locked)
            co_await logoutLocked();
    } catch (const OwnerGone&) {
        // The shell went meanwhile.
    } catch (...) {
        console(QStringLiteral("[MainShell] locked check error=") + errorText(std::current_exception()));
    }
}

QCoro::Task<> MainShellState::verifyAccount()
{
    try {
        const ShellAccount account = m_services.account ? m_services.account() : ShellAccount{};
        console(QStringLiteral("[MainShell] verifyAccount start zone=%1 mobile=%2").arg(account.zone, account.mobile));
        if (!m_services.checkAccount)
            co_return;
        // The account name is zone and mobile joined without a separator: "49" and "123" give
        // "49123".
        const AccountCheckAnswer answer = co_await guarded(
            this, m_services.checkAccount(account.zone + account.mobile, account.password, account.resource));
        console(QStringLiteral("[MainShell] verifyAccount result=%1 locked=%2").arg(answer.result).arg(answer.locked));
        // Only the value 1 logs out; any other answer, or a failed check, leaves the session
        // running.
        if (answer.locked == 1)
            co_await logoutLocked();
    } catch (const OwnerGone&) {
        // The shell went meanwhile.
    } catch (...) {
        console(QStringLiteral("[MainShell] verifyAccount error=") + errorText(std::current_exception()));
    }
}

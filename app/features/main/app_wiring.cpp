/*
 * Connects the hooks of the shell, the root view, the start-up and the pages to the app's real
 * services, and ties such a set to a QML engine. A set is built by forApp(), hung on an engine by
 * install() and looked up by of(), which falls back to one shared real set when the engine has
 * none. Views therefore get whatever set was installed before they asked. Most hooks are small
 * lambdas that reach their service only when called.
 */
#include "features/main/app_wiring.h"

#include "core/config/build_variant.h"
#include "core/debug_log/log_file.h"
#include "core/platform/windows_platform_init.h"
#include "core/storage/app_prefs.h"
#include "core/storage/database_factory.h"
#include "core/storage/db_migrator.h"
#include "core/utils/async.h"
#include "features/login/account_logout.h"
#include "features/login/login_api.h"
#include "features/main/app_controllers.h"
#include "features/main/error_hooks.h"
#include "features/permission/check_permission.h"
#include "features/permission/permission_version.h"
#include "features/story/story_upload_queue.h"
#include "features/tiktok/tiktok_controller.h"
#include "features/update/update_service.h"

#include <QQmlEngine>

namespace {

MainShellServices shellServices()
{
    MainShellServices s;
    s.checkUpdate = &UpdateService::checkOnMount;
    // The texts are taken by value because a coroutine keeps its parameters in its frame;
    // references could dangle once the caller moves on during the wait. The lambda captures
    // nothing for a like reason: captures live in the lambda object, not in the frame.
    s.checkAccount = [](QString account, QString password, QString resource) -> QCoro::Task<AccountCheckAnswer> {
        const LoginApiResult answer = co_await LoginApi::checkAccount(account, password, resource);
        co_return AccountCheckAnswer{answer.result, static_cast<int>(answer.locked)};
    };
    // The hook returns nothing to wait for, so the refresh runs as a task of its own under this
    // label.
    s.refreshSelfPerm = [](qint64 minIntervalMs) {
        spawn(CheckPermission::refreshSelfPerm(minIntervalMs), QStringLiteral("[MainShell] permission refresh"));
    };
    // The context bounds the connection: it ends when that object is destroyed, or earlier through
    // the returned handle.
    s.listenPermissionVersion = [](QObject* context, std::function<void()> onRise) {
        return QObject::connect(&PermissionVersion::instance(), &PermissionVersion::changed, context,
                                std::move(onRise));
    };
    s.isSelfLocked = &CheckPermission::isSelfLocked;
    s.migrateDatabases = &DbMigrator::migrateIfNeeded;
    // Asking through this hook creates the chat controller if there is none yet, unlike
    // startedChat().
    s.chatController = [] { return AppControllers::instance().chat(); };
    s.unreadCount = [](ChatController* chat) { return chat->getAllUnreadCount(); };
    s.startChat = [](ChatController* chat) { return chat->ensureStarted(); };
    // Creates the video controller on first use, even when told that the tab is hidden.
    s.setVideoTabVisible = [](bool visible) { AppControllers::instance().tikTok()->setTabVisible(visible); };
    s.logToFile = &logToFile;
    // The one log-out path: chat stops for the old account before the account data goes. It leads to the login
    // page itself, so `navigate` stays empty: a second move would build that page twice.
    s.logout = [] { return AccountLogout::instance().logout(LogoutReason::Locked); };
    // Read from the preferences at each call, so the answer follows a change of account. A
    // password that is not stored becomes an empty text.
    s.account = [] {
        return ShellAccount{AppPrefs::zone(), AppPrefs::mobile(), AppPrefs::password().value_or(QString()),
                            AppPrefs::getOrCreateResource()};
    };
    return s;
}

RootViewHooks rootHooks()
{
    RootViewHooks h;
    h.isLogined = &AppPrefs::isLogined;
    h.refreshSelfPerm = [] { spawn(CheckPermission::refreshSelfPerm(), QStringLiteral("[Root] permission refresh")); };
    h.desktopInit = [] { spawn(WindowsPlatformInit::initialize(), QStringLiteral("[Windows] init")); };
    // The queue is looked up when the hook runs, not while the hooks are being put together.
    h.startStoryQueue = [] { StoryUploadQueue::instance().start(); };
    h.stopStoryQueue = [] { StoryUploadQueue::instance().stop(); };
    return h;
}

// Hangs off the engine, so it lives as long as the views that use it.
class WiringHolder : public QObject {
public:
    // The class has no Q_OBJECT, so findChild() cannot tell it from other objects by type. The
    // name alone marks it, and of() casts on the strength of it: no other direct child of the
    // engine may carry this name.
    static constexpr const char* kName = "marlowfenAppWiring";

    WiringHolder(AppWiring wiring, QObject* engine)
        : QObject(engine)
        , wiring(std::move(wiring))
    {
        setObjectName(QString::fromLatin1(kName));
    }

    AppWiring wiring;
};

} // namespace

AppWiring AppWiring::forApp()
{
    // Values are matched by position, so a new member of AppWiring needs its entry at the same
    // place here.
    return AppWiring{shellServices(),
                     rootHooks(),
                     BlockListServices::forApp(),
                     MineServices::forApp(),
                     AboPageServices::forApp(),
                     ChatPageServices::forApp(),
                     ConversationListServices::forApp(),
                     TeamTodoPageServices::forApp(),
                     ProfileEditorServices{}.filled(),
                     ContactListServices::forApp(),
                     RoomInfoServices::forApp(),
                     UserInfoServices::forApp(),
                     VideoPageServices::forApp(),
                     UserHappyServices::forApp(),
                     StoryEditServices{},
                     StoryPageServices{},
                     StoryListServices::forApp()};
}

StartupSteps AppWiring::startupSteps()
{
    // The root view step stays unset here, and AppStartup::run() would count that as success, so a
    // caller that wants a view must fill it in.
    StartupSteps steps;
    steps.installErrorHooks = [] { ErrorHooks::install(&logToFile); };
    steps.setupDatabase = &setupDatabaseFactory;
    steps.initPrefs = &AppPrefs::init;
    steps.desktopStyle = [] { return BuildVariant::desktopLayout(); };
    steps.logToFile = &logToFile;
    return steps;
}

void AppWiring::install(QQmlEngine* engine, AppWiring wiring)
{
    if (!engine)
        return;
    // The earlier holder goes first, so only one carries the name; with none there, the delete
    // does nothing. References that of() gave out for this engine end with it.
    delete engine->findChild<QObject*>(QString::fromLatin1(WiringHolder::kName), Qt::FindDirectChildrenOnly);
    new WiringHolder(std::move(wiring), engine);
}

const AppWiring& AppWiring::of(QQmlEngine* engine)
{
    QObject* found =
        engine ? engine->findChild<QObject*>(QString::fromLatin1(WiringHolder::kName), Qt::FindDirectChildrenOnly)
               : nullptr;
    // The reference is good until the next install() on this engine or the engine's end.
    if (found)
        return static_cast<WiringHolder*>(found)->wiring;
    // Built on the first lookup that finds no holder, then shared by all such lookups, a null
    // engine included. A later install() still wins for its own engine.
    static const AppWiring real = forApp();
    return real;
}

/*
 * Keeps the account, login state and settings in one key-value store, and the password in memory
 * and the platform's secure store. init must finish first: it opens the file, or falls back to a
 * store in memory, and loads the password. Log-in and log-out writes go through persist, which
 * limits the wait and swallows errors; plain setters hand the store's task to the caller.
 * isLogined combines the stored flag with two flags of this run, so a log-out counts before its
 * write is done.
 */
#include "core/storage/app_prefs.h"

#include "core/config/app_config.h"
#include "core/debug_log/log_file.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/secure_storage.h"
#include "core/storage/db_naming.h"
#include "core/storage/json_file_pref_store.h"
#include "core/utils/app_folders.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"
#include "core/utils/time_limit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Bounds each wait for the preference file or the secure store, at start-up and in persist.
constexpr qint64 kWriteWaitMs = 3000;
constexpr auto kPreferenceFile = "prefs.json";
// Begins the keys of data kept on this machine only, which log-out leaves in place.
constexpr auto kLocalKeyMarker = "LOCAL_";

struct State {
    // Starts as a store in memory, so reads before init find an object and get defaults.
    std::shared_ptr<PrefStore> store = std::make_shared<PrefStore>();
    QString folder;
    std::optional<QString> password;
    bool ready = false;
    // Overrides the stored login flag from the start of a log-out until the next log-in completes.
    bool signedOut = false;
    // Set when a write outlasts the wait and cleared by the next write that completes; while set,
    // persist does not wait.
    bool slowStore = false;
    // Signed in for this run only: the password could not be kept in the secure store, so the login is not
    // remembered on disk.
    bool sessionOnlyLogin = false;
    BlockedUsersNotifier* blocked = nullptr;
};

State& state()
{
    static State s;
    return s;
}

PrefStore& store() { return *state().store; }

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

QStringList listValue(const char* key) { return store().value(QString::fromLatin1(key)).toStringList(); }

// Keeps the login from being remembered: the next start shows the login page.
void forgetRememberedLogin()
{
    // isLogined stays true for this run while the stored flag goes to false, so the user is not
    // thrown out mid-session.
    state().sessionOnlyLogin = true;
    // Spawned because savePassword calls this from a catch block, where co_await is not allowed.
    spawn([]() -> QCoro::Task<> { co_await store().setValue(QString::fromLatin1(AppPrefs::kIsLogined), false); }(),
          QStringLiteral("[Prefs] forget login"));
}

// Keeps the broken file for a look later, and starts from the defaults with a fresh file.
QCoro::Task<std::shared_ptr<PrefStore>> replaceBrokenFile(QString path, QString why)
{
    // Milliseconds in the name keep copies apart; QFile::rename does not overwrite an existing
    // file.
    const QString aside =
        path + QStringLiteral(".broken-") + Clock::instance().nowLocal().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    if (QFile::rename(path, aside))
        logToFile(QStringLiteral("[Prefs] broken preference file moved aside as ") + QFileInfo(aside).fileName() +
                  QStringLiteral(": ") + why);
    else if (QFile::remove(path))
        logToFile(QStringLiteral("[Prefs] broken preference file could not be moved aside and was removed: ") + why);
    else
        logToFile(QStringLiteral("[Prefs] broken preference file could not be moved aside: ") + why);
    std::shared_ptr<JsonFilePrefStore> fresh;
    try {
        // Assigned before the save, so if only the save fails, the file-backed store is still
        // used. If opening fails, fresh stays null and the run continues in memory.
        fresh = JsonFilePrefStore::open(path);
        co_await fresh->save();
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[Prefs] fresh preference file not written: ") + errorText(e));
    }
    if (!fresh)
        co_return std::make_shared<PrefStore>();
    co_return fresh;
}

} // namespace

// Takes effect at the next init, which works out the path; an already open store stays where it
// is.
void AppPrefs::setStoreFolder(const QString& folder) { state().folder = folder; }

QString AppPrefs::storeFilePath()
{
    QString folder = state().folder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder + QLatin1Char('/') + QLatin1String(kPreferenceFile);
}

QCoro::Task<> AppPrefs::init()
{
    State& s = state();
    // The state outlives a single init, so a repeated call has to clear what the earlier run left.
    s.ready = false;
    s.signedOut = false;
    s.slowStore = false;
    s.sessionOnlyLogin = false;
    s.password.reset();
    const QString path = storeFilePath();
    // A folder that cannot hold the preferences fails the start-up.
    AppFolders::ensureWritable(QFileInfo(path).absolutePath());
    // The error text is carried out of the handler because co_await is not allowed inside a catch
    // block. The handler for a broken file must stand before the general one, which would
    // otherwise take it.
    std::optional<QString> broken;
    try {
        s.store = JsonFilePrefStore::open(path);
    } catch (const PrefFileBroken& e) {
        broken = errorText(e);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("AppPrefs 降级为内存存储: ") + errorText(e);
        // Any other failure to open leaves the file alone and keeps this run's settings in memory.
        s.store = std::make_shared<PrefStore>();
    }
    if (broken)
        s.store = co_await replaceBrokenFile(path, *broken);
    blockedNotifier().setValue({});

    auto* secure = PluginRegistry::get<SecureStorage>();
    // Signed out, the login page asks for the password: the keyring (a D-Bus service) is left alone at start.
    if (secure && store().value(QString::fromLatin1(kIsLogined)).toBool()) {
        try {
            // An empty result means the wait ran out. Start-up then goes on without a password,
            // just as after a read error.
            if (auto read = co_await awaitWithin(secure->read(QString::fromLatin1(kPassword)), kWriteWaitMs))
                s.password = *read;
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("AppPrefs secure store read failed: ") + errorText(e);
        }
    }

    // An older build kept the password in the clear: move it into the secure store and never leave it behind.
    const QString legacyKey = QString::fromLatin1(kPassword);
    if (store().contains(legacyKey)) {
        const QString legacy = store().value(legacyKey).toString();
        // A password already read from the secure store wins over the old one in the file. The old
        // one is taken into memory before the move, so this run can use it even if the secure
        // store refuses it.
        if (!s.password && !legacy.isEmpty()) {
            s.password = legacy;
            bool moved = false;
            if (secure) {
                try {
                    moved = co_await awaitWithin(secure->write(legacyKey, legacy), kWriteWaitMs);
                } catch (const std::exception& e) {
                    logToFile(QStringLiteral("[Prefs] secure store failed, the login is not remembered: ") +
                              errorText(e));
                }
            }
            if (!moved)
                logToFile(QStringLiteral("[Prefs] old password not moved into the secure store; it is dropped"));
        }
        try {
            // Runs whether or not the move worked, so that the clear text is removed in both
            // cases.
            co_await awaitWithin(store().remove(legacyKey), kWriteWaitMs);
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("AppPrefs persist error: ") + errorText(e);
        }
    }
    // Set last, so isReady stays false while the steps above run and after an exception from the
    // folder check.
    s.ready = true;
}

bool AppPrefs::isReady() { return state().ready; }

QCoro::Task<> AppPrefs::flush()
{
    // The local copy keeps the store alive across the wait, even if init puts another one in its
    // place meanwhile.
    std::shared_ptr<PrefStore> current = state().store;
    co_await current->flush();
}

std::optional<QString> AppPrefs::password() { return state().password; }

// Waits for a write for a limited time and reports trouble as a warning instead of an exception. A
// write that runs over is not cancelled. A caller that must know the outcome needs its own
// channel, as savePassword has.
QCoro::Task<> AppPrefs::persist(QCoro::Task<> write)
{
    // The write is a parameter, not a capture: parameters live in the coroutine's frame, while the
    // lambda object is gone after this statement. The task starts at once, so the write is under
    // way before slowStore is tested.
    QCoro::Task<> observed = [](QCoro::Task<> w) -> QCoro::Task<> {
        try {
            co_await std::move(w);
            // A late write gets here too, and then persist waits again for the writes that follow.
            state().slowStore = false;
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("AppPrefs persist error: ") + errorText(e);
        }
    }(std::move(write));
    // Without this, the nine writes of a full log-in could wait 3000 ms each, 27 seconds together.
    // With it, a store that hangs costs the first 3000 ms, and later writes are started without
    // waiting.
    if (state().slowStore)
        co_return;
    if (!co_await awaitWithin(std::move(observed), kWriteWaitMs)) {
        state().slowStore = true;
        qWarning().noquote()
            << QStringLiteral("AppPrefs persist timeout: write not done within %1 ms").arg(kWriteWaitMs);
    }
}

// False means the password is known not to be kept: there is no secure store, or the write failed
// in time. A write still running after the wait gives true; if it fails later, the handler inside
// takes the remembered login back.
QCoro::Task<bool> AppPrefs::savePassword(QString text)
{
    // Set before the write, so password() answers for this run whatever the secure store does.
    state().password = text;
    auto* secure = PluginRegistry::get<SecureStorage>();
    if (!secure) {
        logToFile(QStringLiteral("[Prefs] no secure store, the login is not remembered"));
        co_return false;
    }
    // Shared because the write may outlive this function after a timeout and still set the flag.
    auto failed = std::make_shared<bool>(false);
    co_await persist([](SecureStorage* secure, QString text, std::shared_ptr<bool> failed) -> QCoro::Task<> {
        try {
            co_await secure->write(QString::fromLatin1(kPassword), text);
        } catch (const std::exception& e) {
            *failed = true;
            logToFile(QStringLiteral("[Prefs] secure store failed, the login is not remembered: ") + errorText(e));
            // A failure after the bounded wait gave up: the login was already remembered, take it back.
            if (state().password == text && !state().signedOut && !state().sessionOnlyLogin &&
                store().value(QString::fromLatin1(kIsLogined)).toBool())
                forgetRememberedLogin();
            throw;
        }
    }(secure, text, failed));
    co_return !*failed;
}

// Memory is cleared first, so password() is empty even while the secure store is still removing
// its copy.
QCoro::Task<> AppPrefs::clearPassword()
{
    state().password.reset();
    auto* secure = PluginRegistry::get<SecureStorage>();
    if (secure)
        co_await persist(secure->remove(QString::fromLatin1(kPassword)));
}

QString AppPrefs::text(const char* key) { return store().value(QString::fromLatin1(key)).toString(); }

std::optional<QString> AppPrefs::serverHost()
{
    // isValid tells a host that was not stored from one stored as empty text; only the former gets
    // the default.
    const QVariant v = store().value(QString::fromLatin1(kServerHost));
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QString AppPrefs::serverHostOrDefault() { return serverHost().value_or(AppConfig::chinaHost()); }

QCoro::Task<> AppPrefs::setServerHost(QString host)
{
    // The country follows from the host: any host but the China one counts as overseas. These
    // writes bypass persist, so a failure reaches the caller and, after the first write, leaves
    // the country unchanged.
    const QString country = host == AppConfig::chinaHost() ? QStringLiteral("China") : QStringLiteral("Overseas");
    co_await store().setValue(QString::fromLatin1(kServerHost), host);
    co_await store().setValue(QString::fromLatin1(kCountry), country);
}

QString AppPrefs::country()
{
    const QVariant v = store().value(QString::fromLatin1(kCountry));
    return v.isValid() ? v.toString() : QStringLiteral("China");
}

QString AppPrefs::language()
{
    const QVariant v = store().value(QString::fromLatin1(kLanguage));
    return v.isValid() ? v.toString() : QStringLiteral("system");
}

QCoro::Task<> AppPrefs::setLanguage(QString code) { return store().setValue(QString::fromLatin1(kLanguage), code); }

QString AppPrefs::username() { return text(kUserName); }
QString AppPrefs::mobile() { return text(kMobile); }
QString AppPrefs::zone() { return text(kZone); }
QString AppPrefs::nickname() { return text(kNickname); }
QString AppPrefs::avatar() { return text(kAvatar); }
QString AppPrefs::userJson() { return text(kUserJson); }
QString AppPrefs::userInfoJson() { return text(kUserInfoJson); }

QCoro::Task<> AppPrefs::setMobile(QString t) { return store().setValue(QString::fromLatin1(kMobile), t); }
QCoro::Task<> AppPrefs::setZone(QString t) { return store().setValue(QString::fromLatin1(kZone), t); }
QCoro::Task<> AppPrefs::setAvatar(QString t) { return store().setValue(QString::fromLatin1(kAvatar), t); }
QCoro::Task<> AppPrefs::setUserJson(QString t) { return store().setValue(QString::fromLatin1(kUserJson), t); }
QCoro::Task<> AppPrefs::setUserInfoJson(QString t) { return store().setValue(QString::fromLatin1(kUserInfoJson), t); }

qint64 AppPrefs::roleId() { return numFrom(store().value(QString::fromLatin1(kRoleId))); }

bool AppPrefs::hasTeamTodo() { return store().value(QString::fromLatin1(kHasTeamTodo)).toBool(); }

QCoro::Task<> AppPrefs::setHasTeamTodo(bool flag) { return store().setValue(QString::fromLatin1(kHasTeamTodo), flag); }

bool AppPrefs::isLogined()
{
    const State& s = state();
    // Tested first, so a log-out holds even if the stored flag still says true because its write
    // is slow or failed.
    if (s.signedOut)
        return false;
    return s.sessionOnlyLogin || store().value(QString::fromLatin1(kIsLogined)).toBool();
}

// Stores the account first and the login flag after it, so the flag follows the data it vouches
// for. The password's outcome decides whether the flag is written as true or the login lasts for
// this run.
QCoro::Task<> AppPrefs::setLoginedData(QString username, QString zone, QString mobile, QString password,
                                       QString nickname, QString avatar, std::optional<qint64> roleId)
{
    co_await persist(store().setValue(QString::fromLatin1(kUserName), username));
    co_await persist(store().setValue(QString::fromLatin1(kZone), zone));
    co_await persist(store().setValue(QString::fromLatin1(kMobile), mobile));
    const bool remembered = co_await savePassword(password);
    co_await persist(store().setValue(QString::fromLatin1(kNickname), nickname));
    co_await persist(store().setValue(QString::fromLatin1(kAvatar), avatar));
    // Without a role id, the stored one stays as it is.
    if (roleId)
        co_await persist(store().setValue(QString::fromLatin1(kRoleId), *roleId));
    co_await persist(store().setValue(QString::fromLatin1(kHasTeamTodo), false));
    co_await persist(store().setValue(QString::fromLatin1(kIsLogined), remembered));
    state().sessionOnlyLogin = !remembered;
    // Cleared last: after a log-out in the same run, isLogined stays false until the account data
    // has been handed to the store.
    state().signedOut = false;
}

// Ends the login in memory, then on disk, then removes the password and the account's other keys.
// The stored flag goes early, so a run cut short during the removal starts signed out next time.
QCoro::Task<> AppPrefs::logout()
{
    state().signedOut = true;
    state().sessionOnlyLogin = false;
    co_await persist(store().setValue(QString::fromLatin1(kIsLogined), false));
    co_await clearPassword();
    // Server, language, country and mobile number survive a log-out, as do keys with the local
    // marker; cached JSON and the blocked list do not.
    static const QStringList kept = {QString::fromLatin1(kServerHost), QString::fromLatin1(kLanguage),
                                     QString::fromLatin1(kCountry), QString::fromLatin1(kMobile)};
    // Works on a list taken beforehand, because the loop removes keys from the store it came from.
    const QStringList keys = store().keys();
    for (const QString& key : keys) {
        if (!kept.contains(key) && !key.startsWith(QLatin1String(kLocalKeyMarker)))
            co_await persist(store().remove(key));
    }
}

// Signs out like logout, but empties just the name, nickname and avatar; the caches and other keys
// stay.
QCoro::Task<> AppPrefs::clearAccountForCountrySwitch()
{
    state().signedOut = true;
    state().sessionOnlyLogin = false;
    co_await persist(store().setValue(QString::fromLatin1(kIsLogined), false));
    co_await clearPassword();
    co_await persist(store().setValue(QString::fromLatin1(kUserName), QString()));
    co_await persist(store().setValue(QString::fromLatin1(kNickname), QString()));
    co_await persist(store().setValue(QString::fromLatin1(kAvatar), QString()));
}

// With user "bob" and name "friends" the key is "CACHE_bob_friends". Keys follow the stored user
// name, so the same call gives another key after an account change.
QString AppPrefs::cacheKey(const QString& name) { return QStringLiteral("CACHE_") + username() + '_' + name; }
// The spelling is part of the stored key; changing it would cut off values already saved.
QString AppPrefs::installTimeKey() { return accountKey(QStringLiteral("Intall_Time_")); }
QString AppPrefs::happyBaseKey() { return accountKey(QStringLiteral("HAPPY_BASE_")); }
QString AppPrefs::accountKey(const QString& prefix) { return prefix + username(); }
QString AppPrefs::localAccountKey(const QString& name)
{
    // The marker in front is what makes logout keep the value.
    return QLatin1String(kLocalKeyMarker) + DbNaming::accountPrefix() + '_' + name;
}

std::optional<QString> AppPrefs::getCachedJson(const QString& name)
{
    const QVariant v = store().value(cacheKey(name));
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QCoro::Task<> AppPrefs::setCachedJson(QString name, QString json) { return store().setValue(cacheKey(name), json); }

QCoro::Task<> AppPrefs::removeCachedJson(QString name) { return store().remove(cacheKey(name)); }

// Gives the account's stored resource, or builds one from the platform prefix, a dash and the
// install time in milliseconds. Writes are spawned, so the result does not wait for them.
QString AppPrefs::getOrCreateResource()
{
    const QString key = accountKey(QStringLiteral("Resource_"));
    const QString prefix = QString::fromLatin1(kPlatformPrefix) + '-';
    QString stored = store().value(key).toString();
    if (!stored.isEmpty() && !stored.startsWith(prefix)) {
        // Started before the new value is written under the same key; the other way round, the
        // removal could take the new value away.
        spawn(store().remove(key), QStringLiteral("[Prefs] drop old resource"));
        stored.clear();
    }
    if (!stored.isEmpty())
        return stored;
    qint64 installed = installTime();
    // Zero stands for no install time yet; the current time is then stored and used from now on.
    if (installed == 0) {
        installed = Clock::instance().nowMs();
        spawn(store().setValue(installTimeKey(), installed), QStringLiteral("[Prefs] install time"));
    }
    const QString resource = prefix + QString::number(installed);
    spawn(store().setValue(key, resource), QStringLiteral("[Prefs] resource"));
    return resource;
}

// Uses the current time and leaves the install time alone. The new value has the expected prefix,
// so getOrCreateResource returns it once stored.
void AppPrefs::rotateResource()
{
    const QString resource = QString::fromLatin1(kPlatformPrefix) + '-' + QString::number(Clock::instance().nowMs());
    spawn(store().setValue(accountKey(QStringLiteral("Resource_")), resource),
          QStringLiteral("[Prefs] rotate resource"));
}

qint64 AppPrefs::installTime() { return numFrom(store().value(installTimeKey())); }

nlohmann::ordered_json AppPrefs::happyBase()
{
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    const QString raw = store().value(happyBaseKey()).toString();
    if (raw.isEmpty())
        return result;
    // The last argument turns exceptions off: broken text gives a discarded value, which is not an
    // object, and the result stays empty.
    const auto parsed = nlohmann::ordered_json::parse(raw.toStdString(), nullptr, false);
    if (!parsed.is_object())
        return result;
    // Values are flattened to text, so {"a":null} comes back as {"a":"null"}.
    for (const auto& [key, value] : parsed.items())
        result[key] = value.is_null() ? std::string("null") : textFrom(value).toStdString();
    return result;
}

QCoro::Task<> AppPrefs::saveHappyBase(nlohmann::ordered_json map)
{
    return store().setValue(happyBaseKey(), QString::fromStdString(map.dump()));
}

QStringList AppPrefs::blockedUsers() { return listValue(kBlockedUsers); }

bool AppPrefs::isBlocked(const QString& name) { return blockedUsers().contains(name); }

QCoro::Task<> AppPrefs::addBlockedUser(QString name)
{
    QStringList list = blockedUsers();
    // A name already on the list causes no write and no notice.
    if (list.contains(name))
        co_return;
    list << name;
    co_await store().setValue(QString::fromLatin1(kBlockedUsers), list);
    // Reached after the write succeeded; if the store throws, listeners are not told of a block
    // that was not saved.
    blockedNotifier().setValue(list);
}

QCoro::Task<> AppPrefs::removeBlockedUser(QString name)
{
    QStringList list = blockedUsers();
    // Removing an unknown name changes nothing, but the list is still written and announced.
    list.removeOne(name);
    co_await store().setValue(QString::fromLatin1(kBlockedUsers), list);
    blockedNotifier().setValue(list);
}

BlockedUsersNotifier& AppPrefs::blockedNotifier()
{
    State& s = state();
    // Built on first use and kept for the whole run, so listeners stay connected when init runs
    // again.
    if (!s.blocked)
        s.blocked = new BlockedUsersNotifier;
    return *s.blocked;
}

QStringList AppPrefs::reportLog() { return listValue(kReportLog); }

QCoro::Task<> AppPrefs::appendReportLog(QString entry)
{
    QStringList list = reportLog();
    // Repeated entries are kept, in the order they were added.
    list << entry;
    co_await store().setValue(QString::fromLatin1(kReportLog), list);
}

QVariant AppPrefs::value(const QString& key) { return store().value(key); }

QCoro::Task<> AppPrefs::setValue(QString key, QVariant value) { return store().setValue(key, value); }

QCoro::Task<> AppPrefs::remove(QString key) { return store().remove(key); }

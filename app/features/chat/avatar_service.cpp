/*
 * Answers questions about other members from two hashes keyed by the requested name, one of
 * records and one of avatar paths, and fills them from the member store or the server. A miss in
 * userOf goes to sharedUserLookup, which keeps one running job per name and runs either the
 * store-first or the server lookup. Both hashes may hold an empty entry, meaning that the member
 * is known to have no record, which differs from a missing entry. A pushed avatar changes memory,
 * then the store, then the stamp that resolve() puts into URLs, and is announced last.
 */
#include "features/chat/avatar_service.h"

#include "core/config/app_config.h"
#include "core/debug_log/log_file.h"
#include "core/errors/error_kind.h"
#include "core/network/api_client.h"
#include "core/state/user_avatar_bus.h"
#include "core/state/user_score_bus.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"
#include "core/utils/shared_job.h"
#include "features/contacts/user_dao.h"

AvatarVersion& AvatarVersion::instance()
{
    static auto* version = new AvatarVersion;
    return *version;
}

// The QML engine gets its singleton here. The object is the static one C++ also uses, so ownership
// stays with C++ and the engine does not delete it on shutdown.
AvatarVersion* AvatarVersion::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

qint64 AvatarVersion::bump()
{
    AvatarVersion& version = instance();
    // The stamp is set before the signal, so a binding that re-reads it from the signal sees the
    // new value.
    version.m_stamp = Clock::instance().nowMs();
    emit version.stampChanged();
    return version.m_stamp;
}

AvatarService& AvatarService::instance()
{
    static auto* service = new AvatarService;
    return *service;
}

AvatarService::AvatarService()
    : m_userDao(UserDao::instance())
{
}

AvatarService::~AvatarService() = default;

// Writes both hashes under the name that was asked for, replacing an entry that marked the member
// as missing.
void AvatarService::remember(const QString& username, const User& user)
{
    m_users.insert(username, user);
    m_avatars.insert(username, user.avatar);
}

// The member from the store, remembered when found; nothing when not there or on an error.
QCoro::Task<std::optional<User>> AvatarService::storedUser(QString username)
{
    // An error and a miss look the same to callers, which then go on to their next source. Neither
    // is written to memory, so the store is asked again next time.
    std::optional<User> stored;
    try {
        stored = co_await m_userDao.getUser(username);
    } catch (...) {
        logToFile(QStringLiteral("[Avatar] stored member failed: ") + errorKind(std::current_exception()));
        co_return std::nullopt;
    }
    if (stored)
        remember(username, *stored);
    co_return stored;
}

QCoro::Task<std::optional<User>> AvatarService::userOf(QString username)
{
    if (username.isEmpty())
        co_return std::nullopt;
    // A found entry may hold nothing, which is returned as the answer without a new lookup. The
    // iterator is used before any co_await, because another coroutine could change the hash during
    // a suspension.
    const auto known = m_users.constFind(username);
    if (known != m_users.constEnd())
        co_return *known;
    co_return co_await sharedUserLookup(username, false, nullptr);
}

QCoro::Task<std::optional<User>> AvatarService::refreshUser(QString username)
{
    if (username.isEmpty())
        co_return std::nullopt;
    // Stays false when a running lookup was joined, so several callers waiting for one fetch
    // publish the score once. A joined lookup may be a store-first one, whose record need not come
    // from the server.
    bool started = false;
    std::optional<User> user = co_await sharedUserLookup(username, true, &started);
    if (started && user)
        UserScoreBus::instance().publish(user->username, user->score);
    co_return user;
}

// Joins the running lookup of the name or starts one (the local-first one, or the server one); `started` tells
// which. The lookup leaves the map when it ends, whoever waits for it.
QCoro::Task<std::optional<User>> AvatarService::sharedUserLookup(QString username, bool fromServer, bool* started)
{
    // value() gives a null pointer when no lookup of this name is running.
    std::shared_ptr<UserJob> job = m_userFetches.value(username);
    if (!job) {
        job =
            UserJob::start(forgetWhenDone(username, fromServer ? serverLookup(username) : localFirstLookup(username)));
        // A lookup that ends without suspending has already run the removal in forgetWhenDone.
        // Inserting its finished job now would leave it in the map for good, and later calls would
        // get that old result.
        if (!job->isDone())
            m_userFetches.insert(username, job);
        if (started)
            *started = true;
    }
    // The local pointer keeps the job alive while waiting, even after its map entry is gone.
    co_return co_await job->wait();
}

// Wraps a lookup so that its map entry goes on success and on failure alike. The exception is
// passed on after the removal, and the next call can start afresh.
QCoro::Task<std::optional<User>> AvatarService::forgetWhenDone(QString username,
                                                               QCoro::Task<std::optional<User>> lookup)
{
    std::optional<User> user;
    try {
        user = co_await std::move(lookup);
    } catch (...) {
        m_userFetches.remove(username);
        throw;
    }
    m_userFetches.remove(username);
    co_return user;
}

// A store that fails to open does not end the lookup: a failing read counts as a miss in
// storedUser, and the server is asked.
QCoro::Task<std::optional<User>> AvatarService::localFirstLookup(QString username)
{
    try {
        co_await m_userDao.open();
    } catch (...) {
        logToFile(QStringLiteral("[Avatar] member cache open failed: ") + errorKind(std::current_exception()));
    }
    std::optional<User> stored = co_await storedUser(username);
    if (stored)
        co_return stored;
    co_return co_await serverLookup(username);
}

QCoro::Task<std::optional<User>> AvatarService::serverLookup(QString username)
{
    try {
        co_await m_userDao.open();
    } catch (...) {
        logToFile(QStringLiteral("[Avatar] member cache open failed: ") + errorKind(std::current_exception()));
    }
    std::optional<User> fetched;
    // Separates a failed request from an answer without a member. Only the failure falls back to
    // the store; the empty answer ends the lookup.
    bool serverFailed = false;
    // Request, decoding and conversion share one try block, so an unreadable answer is handled
    // like an unreachable server.
    try {
        ApiClient::GetOptions options;
        options.query = {{QStringLiteral("type"), QStringLiteral("getUserFromWeb")},
                         {QStringLiteral("username"), username}};
        const QString url = AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) + QStringLiteral("user");
        const QString text = co_await ApiClient::instance().getText(url, options);
        fetched = User::fromJson(mapFrom(ApiClient::decodeResponse(text)));
    } catch (...) {
        logToFile(QStringLiteral("[Avatar] member fetch failed: ") + errorKind(std::current_exception()));
        serverFailed = true;
    }
    // Without a failure the assignment above has run, so `fetched` holds a value and may be
    // dereferenced.
    if (!serverFailed) {
        // An answer without a member: nothing is cached, so the next look-up asks again.
        if (fetched->username.isEmpty())
            co_return std::nullopt;
        // Memory is filled before the store is written, so a failed save still leaves the record
        // usable for this run.
        remember(username, *fetched);
        try {
            co_await m_userDao.saveUser(*fetched);
        } catch (...) {
            logToFile(QStringLiteral("[Avatar] member save failed: ") + errorKind(std::current_exception()));
        }
        co_return fetched;
    }

    std::optional<User> stored = co_await storedUser(username);
    if (stored)
        co_return stored;
    // Neither source gave a record. The empty entries let userOf and userAvatarOf answer at once
    // from now on, while refreshUser still starts a new fetch.
    m_users.insert(username, std::nullopt);
    m_avatars.insert(username, QString());
    co_return std::nullopt;
}

QCoro::Task<QString> AvatarService::userAvatarOf(QString username)
{
    if (username.isEmpty())
        co_return QString();
    // The path can be known without a record, since applyRemoteAvatar stores it for members that
    // were never looked up.
    const auto known = m_avatars.constFind(username);
    if (known != m_avatars.constEnd())
        co_return *known;
    // userOf already joins a running look-up of the name.
    const std::optional<User> user = co_await userOf(username);
    co_return user ? user->avatar : QString();
}

QCoro::Task<QString> AvatarService::cachedAvatar(QString username)
{
    if (username.isEmpty())
        co_return QString();
    const auto known = m_avatars.constFind(username);
    if (known != m_avatars.constEnd())
        co_return *known;
    // Stops at the store: a miss gives "" and starts no server request.
    const std::optional<User> stored = co_await storedUser(username);
    co_return stored ? stored->avatar : QString();
}

std::optional<QString> AvatarService::cachedNickname(const QString& username) const
{
    if (username.isEmpty())
        return std::nullopt;
    const auto known = m_users.constFind(username);
    // A member not yet looked up and one known to be missing both give nothing.
    if (known == m_users.constEnd() || !known->has_value())
        return std::nullopt;
    return (*known)->nickname;
}

QCoro::Task<bool> AvatarService::applyRemoteAvatar(QString username, QString avatar)
{
    if (username.isEmpty())
        co_return false;
    const QString path = avatar.trimmed();
    if (path.isEmpty() || path == QLatin1String("null"))
        co_return false;
    // A repeated push of the known path ends here, so the stamp stays and pictures are not loaded
    // again.
    const auto known = m_avatars.constFind(username);
    if (known != m_avatars.constEnd() && *known == path)
        co_return false;

    // Memory changes before the first co_await, so the same push arriving during the store write
    // is already seen as known. The record iterator below is also finished with before that
    // suspension.
    m_avatars.insert(username, path);
    const auto record = m_users.find(username);
    if (record != m_users.end() && record->has_value())
        *record = (*record)->copyWith(path, std::nullopt);
    try {
        co_await m_userDao.open();
        co_await m_userDao.updateAvatar(username, path);
    } catch (...) {
        logToFile(QStringLiteral("[Avatar] avatar update failed: ") + errorKind(std::current_exception()));
    }
    // The stamp moves before the path is published, so a receiver that calls resolve() at once
    // gets a URL with the new stamp. A failed store write does not hold this back.
    AvatarVersion::bump();
    UserAvatarBus::instance().publish(username, path);
    co_return true;
}

QString AvatarService::resolve(const QString& path, std::optional<qint64> stamp)
{
    if (path.isEmpty())
        return QString();
    QString url = path;
    // Absolute URLs are kept. Other paths lose one leading slash, so "/a.png" and "a.png" give the
    // same URL.
    if (!path.startsWith(QLatin1String("http://")) && !path.startsWith(QLatin1String("https://"))) {
        const QString relative = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
        url = AppConfig::imagesUrl(AppPrefs::serverHostOrDefault()) + QLatin1Char('/') + relative;
    }
    // An explicit stamp of 0 gives a URL without one, whatever the app-wide stamp is. With 1700,
    // "a.png" ends in "a.png?t=1700" and "a.png?s=1" in "a.png?s=1&t=1700".
    const qint64 value = stamp.value_or(AvatarVersion::current());
    if (value < 1)
        return url;
    return url + (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QStringLiteral("t=") +
           QString::number(value);
}

#pragma once

#include "core/storage/blocked_users_notifier.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// The app's preferences and account state: a static facade over the preference store (a JSON file in the app's
// data folder) and the secure store that keeps the password. Per-account keys are formed at the moment of use from
// the stored USER_NAME. Reads are synchronous and see every write at once; writes complete asynchronously.
// UI thread only; everything but isReady needs init() first.
class AppPrefs {
public:
    static constexpr const char* kServerHost = "server_host";
    static constexpr const char* kCountry = "COUNTRY";
    static constexpr const char* kLanguage = "LANGUAGE";
    static constexpr const char* kMobile = "MOBILE";
    static constexpr const char* kZone = "ZONE";
    static constexpr const char* kUserName = "USER_NAME";
    static constexpr const char* kNickname = "NICKNAME";
    static constexpr const char* kAvatar = "AVATAR";
    static constexpr const char* kRoleId = "ROLE_ID";
    static constexpr const char* kHasTeamTodo = "HAS_TEAM_TODO";
    static constexpr const char* kIsLogined = "isLogined";
    static constexpr const char* kUserJson = "USER_JSON";
    static constexpr const char* kUserInfoJson = "USER_INFO_JSON";
    static constexpr const char* kBlockedUsers = "blocked_users";
    static constexpr const char* kReportLog = "report_log";
    static constexpr const char* kPassword = "PASSWORD";
    static constexpr const char* kPlatformPrefix = "Merisko-Windows";

    // Where the preference file lives (before init; tests). Empty: the app's data folder.
    static void setStoreFolder(const QString& folder);
    static QString storeFilePath();

    // Opens the store (an in-memory one for this run when that fails) and loads the password.
    static QCoro::Task<> init();
    static bool isReady();
    // Completes when every change made so far is on disk (tests, before their folder goes).
    static QCoro::Task<> flush();

    static std::optional<QString> password();

    static std::optional<QString> serverHost();
    // The stored server host, or the China host when none is stored.
    static QString serverHostOrDefault();
    // Also writes COUNTRY: "China" for the China host, else "Overseas".
    static QCoro::Task<> setServerHost(QString host);
    static QString country();
    static QString language();
    static QCoro::Task<> setLanguage(QString code);

    static QString username();
    static QString mobile();
    static QString zone();
    static QString nickname();
    static QString avatar();
    static QCoro::Task<> setMobile(QString text);
    static QCoro::Task<> setZone(QString text);
    static QCoro::Task<> setAvatar(QString text);
    static qint64 roleId();
    static bool hasTeamTodo();
    static QCoro::Task<> setHasTeamTodo(bool flag);
    static QString userJson();
    static QString userInfoJson();
    static QCoro::Task<> setUserJson(QString text);
    static QCoro::Task<> setUserInfoJson(QString text);

    static bool isLogined();
    static QCoro::Task<> setLoginedData(QString username, QString zone, QString mobile, QString password,
                                        QString nickname, QString avatar, std::optional<qint64> roleId = {});
    // Keeps only server_host, LANGUAGE, COUNTRY, MOBILE and the keys of localAccountKey; signed out for the rest
    // of the run.
    static QCoro::Task<> logout();
    static QCoro::Task<> clearAccountForCountrySwitch();

    // Per-account cached JSON under "CACHE_" + USER_NAME + "_" + name.
    static std::optional<QString> getCachedJson(const QString& name);
    static QCoro::Task<> setCachedJson(QString name, QString json);
    static QCoro::Task<> removeCachedJson(QString name);

    // The account's XMPP resource: "Merisko-Windows-" + the account's first-use time on this installation.
    static QString getOrCreateResource();
    static void rotateResource();
    static qint64 installTime();

    // The member's happiness bases; empty when absent or unreadable.
    static nlohmann::ordered_json happyBase();
    static QCoro::Task<> saveHappyBase(nlohmann::ordered_json map);

    static QStringList blockedUsers();
    static bool isBlocked(const QString& name);
    static QCoro::Task<> addBlockedUser(QString name);
    static QCoro::Task<> removeBlockedUser(QString name);
    static BlockedUsersNotifier& blockedNotifier();

    static QStringList reportLog();
    static QCoro::Task<> appendReportLog(QString entry);

    // Keys that features keep in the same store themselves (drafts, ebook data, migration flags).
    static QVariant value(const QString& key);
    static QCoro::Task<> setValue(QString key, QVariant value);
    static QCoro::Task<> remove(QString key);
    // prefix + the current USER_NAME ("db_migrated_v1_" + user, for example).
    static QString accountKey(const QString& prefix);
    // The key of data that exists only on this machine and so outlives log-outs: "LOCAL_", DbNaming's account
    // prefix, "_" and name ("LOCAL_tavenor_alice_ebook_highlights").
    static QString localAccountKey(const QString& name);

private:
    AppPrefs() = delete;

    static QCoro::Task<> persist(QCoro::Task<> write);
    static QCoro::Task<bool> savePassword(QString text);
    static QCoro::Task<> clearPassword();
    static QString cacheKey(const QString& name);
    static QString installTimeKey();
    static QString happyBaseKey();
    static QString text(const char* key);
};

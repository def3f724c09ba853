#pragma once

#include "features/story/models/user_info.h"
#include "features/user_detail/user_info_services.h"
#include "models/user.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

// Another member's page: avatar, score, self-descriptions, the profile table and the sections their permissions
// show, as reached through a chat (or directly); chat, report and block from here.
class UserInfoPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY argumentsChanged)
    Q_PROPERTY(QString chatName READ chatName WRITE setChatName NOTIFY argumentsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY stateChanged)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY stateChanged)
    // [{title, text}] of the three self-descriptions.
    Q_PROPERTY(QVariantList textBlocks READ textBlocks NOTIFY stateChanged)
    Q_PROPERTY(bool canSeeInfo READ canSeeInfo NOTIFY stateChanged)
    Q_PROPERTY(bool canChat READ canChat NOTIFY stateChanged)
    // [{label, value}], 26 rows.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)
    // [{key, icon, label, enabled}], nine entries.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY stateChanged)
    Q_PROPERTY(bool blocked READ blocked NOTIFY blockedChanged)

public:
    // The permission keys, asked in this order; "info" governs the table.
    static const QStringList& permissionKeys();

    // From QML: services from the app's wiring of the engine.
    explicit UserInfoPageState(QObject* parent = nullptr);
    // Tests: services of their own; nothing loads until load().
    UserInfoPageState(UserInfoServices services, QObject* parent = nullptr);

    QString username() const { return m_username; }
    void setUsername(const QString& username);
    QString chatName() const { return m_chatName; }
    void setChatName(const QString& chatName);
    // chatName when given, else the user name.
    QString chatKey() const { return m_chatName.isEmpty() ? m_username : m_chatName; }

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    const std::optional<User>& user() const { return m_user; }
    QString title() const;
    QString avatarUrl() const;
    QString scoreText() const;
    QVariantList textBlocks() const;
    bool canSeeInfo() const { return m_canSeeInfo; }
    bool canChat() const { return m_canChat; }
    QVariantList rows() const;
    QVariantList sections() const;
    bool blocked() const;
    Q_INVOKABLE bool desktopWide(int windowWidth) const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void openSection(const QString& key);
    // The reason from the report dialog.
    Q_INVOKABLE void report(const QString& reason);
    // The block toggle: asks for confirmation first.
    Q_INVOKABLE void askToggleBlock();
    Q_INVOKABLE void answerToggleBlock(bool yes);

    QCoro::Task<> load();
    QCoro::Task<> refreshPerms();
    QCoro::Task<> guardSection(QString key);
    QCoro::Task<> submitReport(QString reason);
    QCoro::Task<> toggleBlock(bool wasBlocked);

    void classBegin() override;
    void componentComplete() override;

signals:
    void argumentsChanged();
    void stateChanged();
    void blockedChanged();
    void toastRequested(const QString& message);
    void confirmRequested(const QString& title, const QString& text);

private:
    struct Permissions {
        bool canChat = false;
        QHash<QString, bool> map;
    };
    QCoro::Task<Permissions> askPermissions();
    void applyPermissions(const Permissions& permissions);
    void listen();
    void onAvatarChanged();
    void onScoreChanged();
    QString label(const char* dictionary, qint64 code) const;

    UserInfoServices m_services;
    QString m_username;
    QString m_chatName;
    bool m_loading = true;
    QString m_error;
    std::optional<User> m_user;
    UserInfo m_info;
    bool m_canSeeInfo = true;
    bool m_canChat = true;
    QHash<QString, bool> m_permissions;
    bool m_started = false;
    std::optional<bool> m_confirming; // the blocked state read when the confirmation opened
};

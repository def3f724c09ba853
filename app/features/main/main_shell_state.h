#pragma once

#include "features/main/desktop_layout.h"
#include "features/main/main_shell_services.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>

#include <functional>
#include <vector>

class ChatController;

// The main shell's state: the five tabs, the unread badge, the desktop chat pane and the duties of a logged-in
// run (update check, account checks, unread count, database migration, chat start). The view draws it. Built by
// a view, it takes its services from the app's wiring of that view's engine.
class MainShellState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(QString unreadBadge READ unreadBadge NOTIFY unreadCountChanged)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY initializedChanged)
    Q_PROPERTY(QString desktopChatName READ desktopChatName NOTIFY desktopChatChanged)
    Q_PROPERTY(QString desktopChatTitle READ desktopChatTitle NOTIFY desktopChatChanged)
    Q_PROPERTY(QString desktopPaneKey READ desktopPaneKey NOTIFY desktopChatChanged)
    Q_PROPERTY(SplitPaneState* chatList READ chatList CONSTANT)

public:
    static constexpr int kTabCount = 5;
    static constexpr int kBadgeTab = 1;
    static constexpr qint64 kShellPermIntervalMs = 3000;

    struct StartStep {
        QString name;
        std::function<void()> run;
    };

    explicit MainShellState(QObject* parent = nullptr);
    explicit MainShellState(MainShellServices services, QObject* parent = nullptr);
    ~MainShellState() override;

    int currentIndex() const { return m_currentIndex; }
    int unreadCount() const { return m_unreadCount; }
    QString unreadBadge() const { return badgeText(m_unreadCount); }
    QVariantList tabs() const;
    bool initialized() const { return m_initialized; }
    QString desktopChatName() const { return m_desktopChatName; }
    QString desktopChatTitle() const { return m_desktopChatTitle; }
    QString desktopPaneKey() const;
    SplitPaneState* chatList() { return &m_chatList; }

    // "" for 0, the number up to 99, "99+" from 100 on.
    static QString badgeText(int count);

    // The view calls these.
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void openDesktopChat(const QString& chatName, const QString& title);
    // The shell's view was mounted: lifecycle registration and the update check (its dialog opens over shell).
    Q_INVOKABLE void mounted(QQuickItem* shell = nullptr);
    // Right after mounting and after every change of window size or style; the start steps run only once.
    Q_INVOKABLE void dependenciesResolved();
    // The texts' language changed: labels are read again.
    Q_INVOKABLE void refreshTexts();

    // The once-per-shell steps in their order.
    const std::vector<StartStep>& startSteps() const { return m_startSteps; }

    // The app came back to the foreground.
    void resumed();
    QCoro::Task<> verifyAccount();
    QCoro::Task<> refreshUnread();

    void classBegin() override;
    void componentComplete() override {}

signals:
    void currentIndexChanged();
    void unreadCountChanged();
    void tabsChanged();
    void initializedChanged();
    void desktopChatChanged();

private:
    void buildStartSteps();
    void refreshSelfPermissions();
    void listenToChat();
    QCoro::Task<> checkLockedFromCache();
    QCoro::Task<> logoutLocked();
    void onApplicationStateChanged(Qt::ApplicationState state);

    MainShellServices m_services;
    std::vector<StartStep> m_startSteps;
    int m_currentIndex = 0;
    int m_unreadCount = 0;
    bool m_initialized = false;
    bool m_mounted = false;
    QString m_desktopChatName;
    QString m_desktopChatTitle;
    SplitPaneState m_chatList;
    QPointer<ChatController> m_chatController;
    QMetaObject::Connection m_chatConnection;
    QMetaObject::Connection m_permConnection;
    QMetaObject::Connection m_lifecycleConnection;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
};

#pragma once

#include "features/chat/chat_controller.h"

#include <QPointer>
#include <QQuickItem>

// Wraps every page: when the chat controller reports a login elsewhere it moves to "/login?otherLogin=1" once,
// after the current frame. Shows its children unchanged. The page frame hands it the app's chat controller.
class OtherLoginGuard : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatController* controller READ controller WRITE attach NOTIFY controllerChanged)
    Q_PROPERTY(bool noticePending READ noticePending NOTIFY noticePendingChanged)

public:
    explicit OtherLoginGuard(QQuickItem* parent = nullptr);

    ChatController* controller() const { return m_controller; }
    bool noticePending() const { return m_noticePending; }
    // Listens to controller and checks at once.
    void attach(ChatController* controller);

signals:
    void controllerChanged();
    void noticePendingChanged();

private:
    void check();
    void move();
    void setNoticePending(bool pending);

    QPointer<ChatController> m_controller;
    QMetaObject::Connection m_connection;
    bool m_noticePending = false;
};

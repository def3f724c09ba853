#pragma once

#include <QPointer>
#include <QQuickItem>

class ChatController;

// Wraps every page: when the chat controller reports a login elsewhere it moves to "/login?otherLogin=1" once,
// after the current frame. Shows its children unchanged.
class OtherLoginGuard : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool noticePending READ noticePending NOTIFY noticePendingChanged)

public:
    explicit OtherLoginGuard(QQuickItem* parent = nullptr);

    bool noticePending() const { return m_noticePending; }
    // Listens to controller (the app's chat controller unless a test hands another) and checks at once.
    void attach(ChatController* controller);

signals:
    void noticePendingChanged();

protected:
    void componentComplete() override;

private:
    void check();
    void move();
    void setNoticePending(bool pending);

    QPointer<ChatController> m_controller;
    QMetaObject::Connection m_connection;
    bool m_noticePending = false;
};

#pragma once

#include <QObject>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

// Stand-in for the app-wide chat controller; goes when the messaging engine lands (features/chat/chat_controller.h).
// It carries what the shell and the page guard read: the flag of a login elsewhere, the unread count and the
// once-per-run start. The real controller is built in AppControllers::makeChat over AppControllers::xmppService().
class ChatController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppControllers")
    Q_PROPERTY(bool kickedByOtherLogin READ kickedByOtherLogin NOTIFY changed)

public:
    explicit ChatController(QObject* parent = nullptr);

    bool kickedByOtherLogin() const { return m_kicked; }
    // Lowers the flag; notifies only when it was raised.
    Q_INVOKABLE void clearKickedByOtherLogin();

    QCoro::Task<int> getAllUnreadCount();
    QCoro::Task<> ensureStarted();

    // The server reported a login elsewhere.
    void raiseKickedByOtherLogin();

signals:
    void changed();

private:
    bool m_kicked = false;
};

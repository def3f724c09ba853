#include "features/chat/other_login_guard.h"

#include "core/router/app_router.h"
#include "core/utils/clock.h"

#include <QDebug>

OtherLoginGuard::OtherLoginGuard(QQuickItem* parent)
    : QQuickItem(parent)
{
}

void OtherLoginGuard::attach(ChatController* controller)
{
    if (controller != m_controller) {
        QObject::disconnect(m_connection);
        m_controller = controller;
        if (controller)
            m_connection = connect(controller, &ChatController::changed, this, &OtherLoginGuard::check);
        emit controllerChanged();
    }
    check();
}

void OtherLoginGuard::setNoticePending(bool pending)
{
    if (m_noticePending == pending)
        return;
    m_noticePending = pending;
    emit noticePendingChanged();
}

void OtherLoginGuard::check()
{
    if (!m_controller || !m_controller->kickedByOtherLogin() || m_noticePending)
        return;
    setNoticePending(true);
    qInfo().noquote() << "[Guard] kicked detected, scheduling notice";
    // Not while views are being built: the move waits for the end of this frame. A guard released before then
    // never moves (the timer dies with it).
    Clock::instance().singleShot(0, this, [this] { move(); });
}

void OtherLoginGuard::move()
{
    qInfo().noquote() << "[Guard] _showNotice executing, go /login";
    if (m_controller)
        m_controller->clearKickedByOtherLogin();
    setNoticePending(false);
    // The log-out has usually led there already; going again would only build the login page anew.
    const QString location = QStringLiteral("/login?otherLogin=1");
    AppRouter& router = AppRouter::of(this);
    if (router.location() == location && router.depth() == 1)
        return;
    router.go(location);
    qInfo().noquote() << "[Guard] go /login issued";
}

/*
 * Keeps one flag, which raising announces on each call and clearing only if it was set; unread
 * count and start answer at once.
 */
#include "features/main/chat_controller_standin.h"

ChatController::ChatController(QObject* parent)
    : QObject(parent)
{
}

void ChatController::clearKickedByOtherLogin()
{
    if (!m_kicked)
        return;
    m_kicked = false;
    emit changed();
}

void ChatController::raiseKickedByOtherLogin()
{
    m_kicked = true;
    emit changed();
}

QCoro::Task<int> ChatController::getAllUnreadCount() { co_return 0; }

QCoro::Task<> ChatController::ensureStarted() { co_return; }

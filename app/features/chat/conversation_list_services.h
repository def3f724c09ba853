#pragma once

#include "features/xmpp/xmpp_connection_state.h"
#include "models/user.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class ConversationListModel;

// What the conversation list page reaches outside itself; the app's wiring fills it from the chat and contact
// controllers. An empty slot makes its step do nothing.
struct ConversationListServices {
    using Listen = std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)>;

    // The chat controller's rows and connection state, and its change notifications.
    std::function<ConversationListModel*()> model;
    std::function<XmppConnectionState()> connectionState;
    Listen listenChat;
    std::function<QCoro::Task<>()> ensureStarted;
    std::function<QCoro::Task<>()> syncContacts;
    std::function<QCoro::Task<>()> refreshConversations;
    std::function<QCoro::Task<>(QString chatName)> openConversation;
    std::function<QCoro::Task<bool>(QString chatName)> deleteConversation;
    // Every change of the blocked-members list.
    Listen listenBlocked;
    // A room message's sender for the small avatar.
    std::function<QCoro::Task<std::optional<User>>(QString username)> userOf;

    static ConversationListServices forApp();
};

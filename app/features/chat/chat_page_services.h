#pragma once

#include "features/chat/chat_models.h"
#include "features/contacts/models/room.h"
#include "models/user.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class ContactDao;
class VoiceRecorder;

// What the chat page reaches outside itself; the app's wiring fills it from the chat controller, the permission
// rules, the member services and the contact store. An empty slot makes its step do nothing.
struct ChatPageServices {
    using Listen = std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)>;

    // The newest stored messages of a conversation (at most 100), oldest first.
    std::function<QCoro::Task<QList<ChatMessage>>(QString chatName)> messagesOf;
    std::function<QCoro::Task<QString>(QString chatName)> peerAvatarOf;
    // Every change notification of the chat controller.
    Listen listenChat;
    std::function<QCoro::Task<bool>(ChatMessage message)> retryFailedMessage;
    // Marks the conversation's unread incoming messages read (the list's count and the tab's badge).
    std::function<QCoro::Task<>(QString chatName)> markRead;
    // Sending; each throws when the message could not go.
    std::function<QCoro::Task<>(QString chatName, QString text)> sendText;
    std::function<QCoro::Task<>(QString chatName, QString path, QString seconds)> sendVoice;
    // The page's recorder of voice clips, made when the page starts.
    std::function<std::shared_ptr<VoiceRecorder>()> makeRecorder;
    // Where voice clips go; empty: the system's temporary folder.
    QString voiceFolder;

    std::function<QCoro::Task<bool>(QString chatName)> checkCanChat;
    // Local files of own messages still queued for upload (their bubbles may show them from this machine).
    std::function<QCoro::Task<QStringList>()> queuedLocalPaths;
    std::function<QCoro::Task<bool>(int msgType)> checkCanSend;
    std::function<QCoro::Task<bool>(QString chatName, QString username, QString kind)> checkCanSee;
    Listen listenPermissionVersion;

    // The member's public record from the server's profile call.
    std::function<QCoro::Task<User>(QString username)> profileOf;
    // The member's record from memory, the member cache or the server; nothing when unknown.
    std::function<QCoro::Task<std::optional<User>>(QString username)> userOf;
    // Fetches the member anew; its score arrives on the score bus.
    std::function<QCoro::Task<>(QString username)> refreshUser;
    // The member's stored score, for names the score bus has not heard of.
    std::function<QCoro::Task<std::optional<qint64>>(QString username)> storedScore;

    // The member's rooms from the server and the local contact store.
    std::function<QCoro::Task<QList<Room>>()> roomsFromWeb;
    ContactDao* contacts = nullptr;

    static ChatPageServices forApp();
};

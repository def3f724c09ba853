#pragma once

#include "features/abo/models/happy_value_item.h"
#include "features/chat/chat_models.h"
#include "features/chat/lecture_dialog_state.h"
#include "features/contacts/models/room.h"
#include "models/user.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class ContactDao;
class MediaSaver;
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

    // Media and shares; each throws when the message could not be stored and queued (or sent).
    std::function<QCoro::Task<>(QString chatName, QString path)> sendImage;
    std::function<QCoro::Task<>(QString chatName, QString path)> sendVideo;
    std::function<QCoro::Task<>(QString chatName, QString path, qint64 limitTime, QString title)> sendLecture;
    std::function<QCoro::Task<>(QString body, QString chatName)> sendLectureFromServer;
    std::function<QCoro::Task<>(QString chatName, qint64 msgType, QString body)> sendShare;
    // A smaller JPEG copy of a picked picture for the upload, or the picked path itself.
    std::function<QCoro::Task<QString>(QString path)> prepareImage;
    // The member's latest happiness result, after loading the dashboard; none when there is none.
    std::function<QCoro::Task<std::optional<HappyValueItem>>(QString username)> latestHappy;

    // The lecture dialog's library.
    LectureDialogServices lectureDialog;

    // Message actions.
    std::function<QCoro::Task<>(QString reason, QString username, QString messageText)> submitReport;
    std::function<QCoro::Task<bool>()> checkCanSave;
    // Saving: the bytes of a picture and a video into a file, each with the save's time limits and cap.
    std::function<QCoro::Task<QByteArray>(QUrl url)> downloadBytes;
    std::function<QCoro::Task<>(QUrl url, QString path)> downloadFile;
    std::shared_ptr<MediaSaver> mediaSaver;
    // Where a video waits before it is saved; empty: the system's temporary folder.
    QString saveTempFolder;

    static ChatPageServices forApp();
};

#pragma once

#include "features/contacts/models/room.h"
#include "models/user.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// What the room information page reaches outside itself; the app's wiring fills it. An empty slot makes its step
// do nothing (a missing answer counts as none, false or empty).
struct RoomInfoServices {
    std::function<QString()> signedInUser;
    std::function<qint64()> roleId;
    // The app-wide contact controller's store.
    std::function<QCoro::Task<>()> openStore;
    std::function<QCoro::Task<std::optional<Room>>(QString roomName, QString owner)> storedRoom;
    std::function<QCoro::Task<>(Room room)> storeRoom;
    // The signed-in member's rooms as the server lists them.
    std::function<QCoro::Task<QList<Room>>()> serverRooms;
    // A full contact sync; ends when it has ended.
    std::function<QCoro::Task<>()> fullSync;
    // A member's record (member cache first, then the server); nothing when unknown.
    std::function<QCoro::Task<std::optional<User>>(QString username)> userOf;
    std::function<QCoro::Task<bool>(QString chatName)> canChat;
    std::function<QCoro::Task<bool>(QString chatName, QString username, QString plate)> canSee;
    // True when the server took the room.
    std::function<QCoro::Task<bool>(Room room)> saveRoom;
    // The server's path of the uploaded picture.
    std::function<QCoro::Task<QString>(QString roomName, QString path)> uploadPicture;
    // One picture from the platform's picker; "" when nothing was picked.
    std::function<QCoro::Task<QString>()> pickImage;
    // A smaller JPEG copy of the picture, or the path itself.
    std::function<QCoro::Task<QString>(QString path)> preparePicture;
    // The image address of a stored room picture path.
    std::function<QString(QString path)> pictureUrl;
    // The image address of a member's stored avatar path.
    std::function<QString(QString path)> avatarUrl;

    static RoomInfoServices forApp();
};

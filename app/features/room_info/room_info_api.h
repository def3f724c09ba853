#pragma once

#include "features/contacts/models/room.h"

#include <QString>

#include <qcoro/qcorotask.h>

// A room's changes on their way to the server: the saved room and its new picture.
class RoomInfoApi {
public:
    static constexpr qint64 kUploadTimeoutMs = 30'000;

    static RoomInfoApi& instance();

    // True when the server took the room. The server answers a good save with an empty body, so an empty answer,
    // one that is no map and an empty map all count as taken; a map counts only with result true or "true".
    // Other failures raise ApiException.
    QCoro::Task<bool> saveRoomToWeb(Room room);
    // Uploads a prepared picture as the room's; the server's path of it ("" when it names none).
    QCoro::Task<QString> uploadRoomAvatar(QString roomName, QString filePath);

private:
    RoomInfoApi() = default;
};

#pragma once

#include "features/contacts/models/room.h"
#include "models/user.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class StoryController;

// What the story list page reaches outside itself; the app's wiring fills it. An empty slot makes its step do
// nothing (no controller: nothing shows; no check: refused; no store: no share target).
struct StoryListServices {
    std::function<StoryController*()> controller;
    // The signed-in member's user name, read afresh at each use.
    std::function<QString()> username;
    std::function<QCoro::Task<bool>(QString chatName, QString username, QString key)> canSee;
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)> listenPermissionVersion;
    std::function<QCoro::Task<>(QString pendingId)> retryNow;

    // Share targets: the cached members (most recently updated first) and the member's rooms (the store opened).
    std::function<QCoro::Task<QList<User>>()> users;
    std::function<QCoro::Task<QList<Room>>(QString owner)> rooms;
    std::function<QCoro::Task<bool>(QString chatName)> canChat;
    std::function<bool(QString username)> isBlocked;
    // Raises when the message could not go.
    std::function<QCoro::Task<>(QString chatName, qint64 msgType, QString body)> sendShare;

    static StoryListServices forApp();
};

#pragma once

#include "features/story/story_api.h"

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

// What another member's page reaches outside itself; the app's wiring fills it. An empty slot makes its step do
// nothing (a missing answer counts as none or false).
struct UserInfoServices {
    // The app-wide contact controller's store, which the permission rules read.
    std::function<QCoro::Task<>()> openStore;
    // The member's records; the member cache keeps the record and permissions.
    std::function<QCoro::Task<MemberProfile>(QString username)> fetchProfile;
    std::function<QCoro::Task<bool>(QString chatName)> canChat;
    std::function<QCoro::Task<bool>(QString chatName, QString username, QString key)> canSee;
    std::function<QCoro::Task<>()> preloadDictionaries;
    // The label of a code in a profile dictionary; empty when unknown.
    std::function<QString(QString dictionary, QString code)> dictionaryLabel;
    std::function<bool(QString username)> isBlocked;
    std::function<QCoro::Task<>(QString username)> block;
    std::function<QCoro::Task<>(QString username)> unblock;
    // The safety record of a block or unblock.
    std::function<QCoro::Task<>(bool blocked, QString username)> notifyBlock;
    std::function<QCoro::Task<>(QString reason, QString username)> submitReport;
    // Deletes the signed-in member's one-to-one conversation with the member.
    std::function<QCoro::Task<>(QString username)> deleteConversation;
    // Drops the member's videos from the short-video feed.
    std::function<void(QString username)> removeVideosOf;
    // The image address of a stored avatar path.
    std::function<QString(QString path)> avatarUrl;
    // Desktop Linux and Windows in the desktop layout on a window at least 900 wide.
    std::function<bool(int windowWidth)> desktopWide;

    static UserInfoServices forApp();
};

#pragma once

#include "features/media/video_engine.h"
#include "features/story/story_api.h"
#include "features/tiktok/models/tiktok_video.h"
#include "features/tiktok/tiktok_api.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class TikTokController;

// What the short-video pages (feed, publishing, my videos, the works player) reach outside themselves; the app's
// wiring fills it. An empty slot does nothing (no controller, no cached copy, no cover, nothing logged).
struct VideoPageServices {
    std::function<TikTokController*()> controller;

    // The video cache: a complete cached copy of url, or none (a miss starts the background download).
    std::function<std::optional<QString>(QString url)> prepareVideoPlayback;
    std::function<void(QString url)> discardCachedVideo;
    std::function<QCoro::Task<std::unique_ptr<VideoEngine>>(QString file, QString url, bool loop, double volume)>
        createEngine;
    // The length of a local video in milliseconds.
    std::function<QCoro::Task<qint64>(QString path)> durationOf;
    // A cover picture of a local video; its path.
    std::function<QCoro::Task<QString>(QString videoPath)> makeCover;

    std::function<QCoro::Task<QList<VideoType>>()> videoTypes;
    std::function<QCoro::Task<QMap<QString, QString>>(VideoPublication, std::function<void(double)>)> publishVideo;
    std::function<QCoro::Task<TikTokUserProfile>(QString username)> userTikToks;
    std::function<QCoro::Task<MemberProfile>(QString username)> memberProfile;
    // The avatar path of a member ("" when none).
    std::function<QCoro::Task<QString>(QString username)> avatarOf;

    std::function<bool(QString username)> isBlocked;
    std::function<QCoro::Task<>(QString username)> block;
    std::function<QCoro::Task<>(QString username)> unblock;
    std::function<QCoro::Task<>(QString reason, QString username)> submitReport;
    std::function<QCoro::Task<>(bool blocked, QString username)> notifyBlock;

    // The signed-in member's stored name, avatar and nickname.
    std::function<QString()> username;
    std::function<QString()> storedAvatar;
    std::function<QString()> storedNickname;
    std::function<void(const QString& line)> logToFile;

    static VideoPageServices forApp();
};

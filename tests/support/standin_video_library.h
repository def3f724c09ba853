#pragma once

#include "support/standin_server.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <tuple>
#include <utility>

// A stand-in of the server's `tiktok` feed and `lecture` library, served by a StandinServer: feed pages (from 1)
// with their query ids, the setPlay reports received, the members' works ("getUserTikToks"), the video categories
// (`basic`, "video_type"), the video uploads (`fileupload`, "tiktok"), and a lecture library answered by
// "getLectures" with the entries newer than the asked lastTime and the ids of all.
class StandinVideoLibrary {
public:
    struct Video {
        qint64 id = 0;
        QString username;
        QString title;
        QString imgPath;
        QString videoPath;
    };
    struct Lecture {
        QString videoId;
        QString videoName;
        QString imgPath;
        QString videoPath;
        QString duration;
        qint64 createTime = 0;
    };

    // Installs itself as the server's `tiktok` and `lecture` servlets; the library must outlive the server's use.
    explicit StandinVideoLibrary(StandinServer& server);

    // Page n of the feed is pages[n - 1]; a page past them is empty.
    QList<QList<Video>> pages;
    // The "totalPages" answered; below 0 the number of pages.
    int totalPages = -1;
    // The "queryId" answered with page n (queryIds[n - 1]); missing or empty leaves the key out.
    QList<QString> queryIds;
    // setPlay reports as (tiktok_id, position) texts, in arrival order.
    QList<std::pair<QString, QString>> plays;

    // A member's works and counters, as "getUserTikToks" answers them.
    struct Works {
        QList<Video> videos;
        qint64 likeCount = 0;
        qint64 followCount = 0;
        qint64 followersCount = 0;
    };
    QMap<QString, Works> works;
    // The categories "video_type" answers: (code, Chinese name, English name).
    QList<std::tuple<QString, QString, QString>> videoTypes;
    // Every video upload post, in arrival order; each is answered {"result":"true","publish":"1"}.
    QList<StandinRequest> uploads;
    // Real milliseconds before an upload is answered (a walk-through's screenshot of the progress).
    int uploadAnswerDelayMs = 0;

    QList<Lecture> lectures;
    // Runs inside a request's handling before the answer leaves (the member switches account, a second sync).
    std::function<void(const StandinRequest&)> whileAnswering;

    // The feed answer of page n, and the library answer for lastTime, as the server forms them.
    QByteArray pageAnswer(int page) const;
    QByteArray lecturesAnswer(qint64 lastTime) const;

    static QList<Video> videosBy(const QList<QString>& authors, qint64 firstId);

private:
    StandinReply tiktok(const StandinRequest& request);
    StandinReply lecture(const StandinRequest& request);
    StandinReply basic(const StandinRequest& request) const;
    StandinReply upload(const StandinRequest& request);
};

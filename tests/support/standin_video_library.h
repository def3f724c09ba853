#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class StandinServer;
struct StandinReply;
struct StandinRequest;

// A stand-in of the server's `tiktok` feed and `lecture` library, served by a StandinServer: feed pages (from 1)
// with their query ids, the setPlay reports received, and a lecture library answered by "getLectures" with the
// entries newer than the asked lastTime and the ids of all.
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
};

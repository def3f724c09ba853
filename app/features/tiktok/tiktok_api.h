#pragma once

#include "features/tiktok/models/tiktok_video.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// One video to publish: the cover (when one could be made) goes first, then the video.
struct VideoPublication {
    std::optional<QString> coverPath;
    QString fileName;
    QString filePath;
    int visibility = 0; // 0 public, 1 only the member, 2 friends only
    QString title;
    QString categoryCode;
};

// The one client of the server's `tiktok` servlet, of the video categories (`basic`) and of video uploads. No state,
// nothing caught: a failed request raises ApiException, a feed answer that is not JSON the JSON reader's error, a text
// field of the wrong kind abo_fields::FieldTypeError.
class TikTokApi {
public:
    static TikTokApi& instance();

    // Page `page` (from 1) of the feed; the query id (trimmed) only when not blank.
    QCoro::Task<TikTokPageResult> getPageTikToks(int page, QString queryId = {});
    QCoro::Task<TikTokUserProfile> getUserTikToks(QString username);
    // Reports that the video at `position` of the feed is being watched; the answer is not used.
    QCoro::Task<> setPlay(qint64 videoId, int position);
    QCoro::Task<QList<VideoType>> getVideoTypes();
    // Uploads the files one multipart POST each, streamed from disk; progress (0..1, never backwards) across them.
    // Gives {"result": "true", "publish": the last readable answer's "publish" or "0"}. Fails with the transport's
    // error (a dropped connection, a stall, a status of 400 or more), or ApiException for another status, an
    // empty answer or a redirect to anything but http(s); an answer that is not UTF-8 fails with a format error.
    QCoro::Task<QMap<QString, QString>> publishVideo(VideoPublication publication,
                                                     std::function<void(double)> onProgress);

    // "GMT", the sign, the offset's whole hours (two digits at least), ":" and its minutes: "GMT+08:00".
    static QString timeZoneText(int offsetSeconds);
    // The text of the local time zone now (on the project clock).
    static QString localTimeZoneText();

private:
    TikTokApi() = default;
};

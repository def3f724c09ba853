#pragma once

#include "features/tiktok/models/tiktok_video.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// The one client of the server's `tiktok` servlet and of the video categories (`basic`). No state, nothing caught:
// a failed request raises ApiException, a feed answer that is not JSON the JSON reader's error, a text field of
// the wrong kind abo_fields::FieldTypeError.
class TikTokApi {
public:
    static TikTokApi& instance();

    // Page `page` (from 1) of the feed; the query id (trimmed) only when not blank.
    QCoro::Task<TikTokPageResult> getPageTikToks(int page, QString queryId = {});
    QCoro::Task<TikTokUserProfile> getUserTikToks(QString username);
    // Reports that the video at `position` of the feed is being watched; the answer is not used.
    QCoro::Task<> setPlay(qint64 videoId, int position);
    QCoro::Task<QList<VideoType>> getVideoTypes();

    // "GMT", the sign, the offset's whole hours (two digits at least), ":" and its minutes: "GMT+08:00".
    static QString timeZoneText(int offsetSeconds);
    // The text of the local time zone now (on the project clock).
    static QString localTimeZoneText();

private:
    TikTokApi() = default;
};

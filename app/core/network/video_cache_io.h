#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// Videos kept on disk in "video_cache" of the application-support folder, one file per URL named by the URL's
// MD5 and the URL's extension. A miss plays from the network while a background job stores the file for next
// time: one job per URL, at most two downloads at once, three attempts 3 s and 6 s apart.

// Allows or forbids a background download.
using VideoWarmGate = std::function<QCoro::Task<bool>()>;
// Downloads url into file; throws on failure.
using VideoCacheDownloader = std::function<QCoro::Task<>(QString url, QString file)>;

// Module settings; tests replace them.
VideoWarmGate& videoWarmGate();
VideoCacheDownloader& videoCacheDownloader();
qint64& videoWarmRetryBaseMs();
// Puts the defaults back (tests).
void resetVideoCacheSettings();

QString videoCacheFolder();
// ".mp4" unless the URL's path ends in "." and 2 to 5 letters or digits (taken in lower case).
QString videoCacheExtensionOf(const QString& url);

// The cached copy's path (its modification time renewed) or nothing; on a miss the background job starts.
std::optional<QString> prepareVideoPlayback(const QString& url);
// Completes when the background job for url ends; a second call while it runs joins the same job. Never raises.
QCoro::Task<> warmVideoCache(QString url);
// Removes the entry and its partial file; never raises.
void discardCachedVideo(const QString& url);
// The entry's path when present.
std::optional<QString> cachedVideoPathOf(const QString& url);
// Deletes the folder with everything in it; never raises.
void clearVideoCache();
// The sum of the lengths of the files directly in the folder (partial files included); 0 on any failure.
qint64 videoCacheSize();

// Refuses while the monitor reports the server offline or the platform reports no link.
QCoro::Task<bool> defaultVideoWarmGate();
// Streams a GET into file with its own client (15 s to connect, 600 s of silence allowed while receiving).
QCoro::Task<> httpVideoCacheDownloader(QString url, QString file);

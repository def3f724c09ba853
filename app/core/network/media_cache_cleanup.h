#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Measuring and emptying both media caches, for the profile page and the log-out.

// Empties the decoded pictures held in memory (UI thread), then the image disk cache and the video cache on a
// worker thread (up to a gibibyte of files), and completes when both folders are gone. Never raises.
QCoro::Task<> clearAllMediaCaches();
// The same, telling whether both folders are gone: false when a file or folder could not be deleted.
QCoro::Task<bool> removeAllMediaCaches();
// The image disk cache's size plus the video cache's.
qint64 mediaCacheSize();
// mediaCacheSize measured on a worker thread; a folder that cannot be listed counts 0.
QCoro::Task<qint64> measureMediaCaches();
// "0 KB", "2 KB", "1.5 MB", "3.00 GB".
QString formatCacheSize(qint64 bytes);

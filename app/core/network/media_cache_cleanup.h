#pragma once

#include <QString>

// Measuring and emptying both media caches, for the profile page and the log-out.

// Empties the decoded pictures held in memory, then the image disk cache, then the video cache. Never raises.
void clearAllMediaCaches();
// The image disk cache's size plus the video cache's.
qint64 mediaCacheSize();
// "0 KB", "2 KB", "1.5 MB", "3.00 GB".
QString formatCacheSize(qint64 bytes);

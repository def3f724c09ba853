#pragma once

#include <QFuture>
#include <QString>

// The file-system side shared by the image and the video cache: entry names, sizes, trimming, removal.
// Everything here is plain file work without shared state, so it may run on any thread.
class CacheFolder {
public:
    // A cache folder is trimmed when its files add up to more than the bound, down to the target.
    static constexpr qint64 kBoundBytes = 1'073'741'824; // 1 GiB
    static constexpr qint64 kTargetBytes = 858'993'459;  // 80 % of 1 GiB, rounded

    // The entry name of a URL: the MD5 of its UTF-8 bytes as 32 lower-case hexadecimal digits.
    static QString keyOf(const QString& url);

    // Creates the folder with any missing parents; false when that failed.
    static bool ensure(const QString& dir);

    // The path of an entry when it exists and holds at least one byte, else an empty text.
    static QString presentFile(const QString& path);

    // The sum of the lengths of the files lying directly in the folder; 0 when anything fails.
    static qint64 sizeOf(const QString& dir);

    // Above the bound, deletes the oldest files (by modification time) until at most the target remains.
    // Never fails; a file that cannot be measured or deleted is passed over.
    static void trim(const QString& dir, qint64 boundBytes = kBoundBytes, qint64 targetBytes = kTargetBytes);
    // Runs trim on a worker thread; nobody has to wait for it.
    static QFuture<void> startTrim(const QString& dir);

    // Deletes the folder with everything in it; never fails. False when something is left (a missing folder
    // counts as removed).
    static bool remove(const QString& dir);

    // Replaces `to` by `from` in one step; false when that failed.
    static bool replace(const QString& from, const QString& to);

    // A file name in dir that no other download of this process or another uses: base + "." + random + ".part".
    static QString uniquePartialFile(const QString& dir, const QString& base);
};

#pragma once

#include <QString>

// The platform folders the app keeps files in. Tests point them at temporary folders of their own.
class AppFolders {
public:
    // Where the app keeps data of its own that survives restarts (the image and video caches).
    static QString applicationSupport();
    // The user's own folder for passing files (thumbnails, upload copies); never one shared with other users.
    static QString temporary();

    // Creates the folder when needed and proves that a file can be written in it; throws std::runtime_error
    // naming the folder when it cannot. For the folders the app cannot run without (start-up fails on it).
    static void ensureWritable(const QString& dir);

    // An empty path restores the platform's folder.
    static void setApplicationSupport(const QString& path);
    static void setTemporary(const QString& path);
};

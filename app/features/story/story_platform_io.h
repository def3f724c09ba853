#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

// File work and reachability of the story notes.

// The queue's folder ("story_pending" in the application-support folder), created with its parents when missing;
// raises what ensureDir raises.
QString storyPendingRoot();
// Creates the folder with its parents when it does not exist. On failure it writes a log-file line naming the
// folder, its parent and the system's reason, and raises std::runtime_error.
void ensureDir(const QString& path);
// Deletes the folder and everything in it when it exists; a link is removed, never followed. Refuses (does nothing
// for) any path that is not inside the queue's folder. Never raises.
void deleteDirTree(const QString& path);
// Copies the file over any file already at target; gives target. Raises std::runtime_error naming both paths.
QString copyFileTo(const QString& source, const QString& target);
// The file's bytes; raises std::runtime_error naming the path when it cannot be read.
QByteArray readLocalFileBytes(const QString& path);
// The image source of a local photo for the pages.
QUrl localFileImage(const QString& path);
// Whether host's server can be reached: a DNS answer within 6 s, else a TCP connection to the plug-in port within
// 3 s. An empty host counts as reachable. Never raises.
QCoro::Task<bool> hasNetwork(QString host);
// Whether name can be a folder name in the queue's folder as it is (no separators, no "..", nothing Windows reads
// as something else).
bool isPlainPendingName(const QString& name);

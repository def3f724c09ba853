#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Start-up of the SQLite layer: proves the library works (one in-memory database opened and closed), makes
// "data" beside the program the databases folder (created when missing) and closes every connection cleanly
// when the application ends. A failing library reaches the caller; a folder that cannot be made is ignored and
// the default folder stays.
QCoro::Task<> setupDatabaseFactory();

// The folder in which relative database paths are resolved.
QString databasesPath();
void setDatabasesPath(const QString& path);

// Finishes every queued request and closes every connection (also run when the application ends).
void shutdownDatabases();

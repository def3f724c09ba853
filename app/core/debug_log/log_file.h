#pragma once

#include <QString>

// Queues "<local ISO time> <message>\n" for app.log in the log folder and returns at once (the time is taken
// now); a writer thread of its own appends the lines in the order of the calls within 50 ms, rolls the file to
// app.log.1 once it has grown past 2 MiB, and syncs it to disk at least every quarter second and at exit. Safe
// from any thread; never throws and never reports a failure.
void logToFile(const QString& message);

// Returns once every line queued before the call is in the file and on the disk.
void flushLog();

// The log folder: "data" beside the running program ("./data" when that cannot be resolved), unless overridden.
QString logDir();
// Points the log folder elsewhere (tests); an empty folder restores the default. Lines queued before go where
// they were meant to.
void setLogDir(const QString& folder);

// Sends errors that escape spawned steps to the log file as well as to the console.
void installLogFileErrorSink();

#pragma once

#include <QString>

// Appends "<local ISO time> <message>\n" to app.log in the log folder; rolls the file to app.log.1 once it has
// grown past 2 MiB. Safe from any thread; never throws and never reports a failure.
void logToFile(const QString& message);

// The log folder: "data" beside the running program ("./data" when that cannot be resolved), unless overridden.
QString logDir();
// Points the log folder elsewhere (tests); an empty folder restores the default.
void setLogDir(const QString& folder);

// Sends errors that escape spawned steps to the log file as well as to the console.
void installLogFileErrorSink();

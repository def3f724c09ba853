#pragma once

#include <QString>

// The calling thread's stack as one log line, frames joined by " | "; a note where the system has no trace.
QString stackTrace();

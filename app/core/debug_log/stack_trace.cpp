/*
 * Collects up to 32 return addresses with glibc's backtrace and joins their symbol texts, or
 * returns a fixed note elsewhere.
 */
#include "core/debug_log/stack_trace.h"

#include <QStringList>

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

#include <cstdlib>

QString stackTrace()
{
#if defined(__GLIBC__)
    void* frames[32];
    const int count = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; symbols && i < count; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    // backtrace_symbols allocates one block for pointers and texts together.
    free(symbols);
    return lines.join(QStringLiteral(" | "));
#else
    return QStringLiteral("(no stack trace on this system)");
#endif
}

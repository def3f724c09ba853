#pragma once

#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

// Flushes Qt's buffer and asks the system to put the file's bytes on the disk, so a crash right after keeps them.
inline void syncToDisk(QFile& file)
{
    file.flush();
#ifdef Q_OS_WIN
    _commit(file.handle());
#else
    ::fsync(file.handle());
#endif
}

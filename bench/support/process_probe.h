#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <functional>

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in bytes; 0 where there is none.
inline qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// What the process holds in memory now, and the most it has held.
inline qint64 residentBytes() { return statusBytes("VmRSS:"); }
inline qint64 peakResidentBytes() { return statusBytes("VmHWM:"); }

// Runs the event loop until done holds or realMs of real time pass, then lets deleted objects go; whether done holds.
inline bool pumpUntil(const std::function<bool()>& done, int realMs)
{
    QDeadlineTimer until(realMs);
    while (!done() && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const bool held = done();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return held;
}

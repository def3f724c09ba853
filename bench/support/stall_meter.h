#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// The longest gap between the firings of a 1 ms timer on the UI thread: how long that thread was held at most.
// The gap's time splits into the thread running, waiting for a processor (a busy machine) and sleeping (waiting on
// a lock or a call), from the kernel's scheduler counters.
class StallMeter {
public:
    struct Split {
        double runningMs = 0;
        double queuedMs = 0;
        double sleepingMs = 0;
    };

    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const Sched sched = readSched();
            if (now - m_lastNs > m_longestNs) {
                m_longestNs = now - m_lastNs;
                const double running = static_cast<double>(sched.runNs - m_lastSched.runNs) / 1e6;
                const double queued = static_cast<double>(sched.waitNs - m_lastSched.waitNs) / 1e6;
                m_split = {running, queued, std::max(0.0, static_cast<double>(m_longestNs) / 1e6 - running - queued)};
            }
            m_lastNs = now;
            m_lastSched = sched;
        });
    }
    void start()
    {
        m_clock.start();
        m_lastNs = 0;
        m_longestNs = 0;
        m_lastSched = readSched();
        m_split = {};
        m_timer.start();
    }
    // How the longest gap between two firings was spent.
    Split longestSplit() const { return m_split; }
    // Counts the time since the last firing too: a block that has just ended.
    double longestMs()
    {
        m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed() - m_lastNs);
        return static_cast<double>(m_longestNs) / 1e6;
    }
    void stop() { m_timer.stop(); }

private:
    struct Sched {
        long long runNs = 0;
        long long waitNs = 0;
    };
    static Sched readSched()
    {
        Sched s;
        if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(f, "%lld %lld", &s.runNs, &s.waitNs) != 2)
                s = {};
            std::fclose(f);
        }
        return s;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    Sched m_lastSched;
    Split m_split;
};

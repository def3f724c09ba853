// The log file from the UI thread: 10,000 lines, timed on the calling thread only (the writer thread appends them
// meanwhile). The time per line is the mean iteration time; the goal is under 5 µs.
#include "core/debug_log/log_file.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 10'000;

void BM_LogToFileOnTheCallingThread(benchmark::State& state)
{
    QTemporaryDir dir;
    setLogDir(dir.path());
    const QString message = QStringLiteral("[Xmpp] state=XmppConnectionState.connected host=127.0.0.1 attempt=%1");
    int n = 0;
    for (auto _ : state)
        logToFile(message.arg(n++));
    // Writing what the calls queued is the writer's time, not the caller's: it is waited for after the timed loop.
    flushLog();
    setLogDir({});
}
BENCHMARK(BM_LogToFileOnTheCallingThread)->Iterations(kLines)->Unit(benchmark::kMicrosecond);

} // namespace

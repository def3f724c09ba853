#!/bin/sh
# Start-up of the real program, measured from outside: time from process start to the first frame of the first
# page (the login page for a member who is not logged in) and resident memory once it shows, over several runs.
# Usage: bench/startup_bench.sh [build dir, default build/dev] [runs, default 7]
set -eu
BUILD=${1:-build/dev}
RUNS=${2:-7}
exec python3 - "$BUILD/bin/Marlowfen" "$RUNS" <<'PY'
import os, signal, statistics, subprocess, sys, tempfile, time

program, runs = sys.argv[1], int(sys.argv[2])
frames, rss = [], []
for _ in range(runs):
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QUICK_BACKEND="software", HOME=home,
                   XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share")
        start = time.monotonic()
        proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seen = None
        for line in proc.stderr:
            if b"[Startup] first frame" in line:
                seen = time.monotonic() - start
                break
        if seen is None:
            sys.exit("the program ended before its first frame")
        # Resident memory once the page shows and the start-up work has settled.
        time.sleep(1.0)
        with open(f"/proc/{proc.pid}/status") as status:
            kb = next(int(l.split()[1]) for l in status if l.startswith("VmRSS:"))
        proc.send_signal(signal.SIGTERM)
        proc.stderr.read()
        proc.wait(30)
        frames.append(seen * 1000)
        rss.append(kb / 1024)

def describe(values, unit):
    return f"median {statistics.median(values):.1f} {unit}, min {min(values):.1f}, max {max(values):.1f}"

print(f"runs: {runs}")
print(f"process start to first frame of the login page: {describe(frames, 'ms')}")
print(f"resident memory after start: {describe(rss, 'MiB')}")
PY

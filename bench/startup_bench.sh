#!/bin/sh
# Start-up of the real program against the floor, measured from outside: the client to the first frame of the
# login page (a member who is not logged in) and an empty Qt Quick window (bench/startup_floor.cpp), run
# alternately, each run under a fresh Xvfb and a fresh HOME. Per program: time from process start to the first
# frame, the CPU time spent by then (all threads; steadier than the wall clock on a busy machine), resident memory a
# while after it, and the shared libraries mapped then; medians and the client's ratios. Each run starts the program
# twice on its HOME: cold (a member's first start: empty caches, the software rasteriser's shaders still to compile)
# and warm (every later start: the Mesa and Qt shader caches filled by the first).
# A benchmark, not a test: it never fails on a figure.
# Usage: bench/startup_bench.sh [build dir, default build/dev] [runs, default 7] [settle seconds, default 3]
set -eu
BUILD=${1:-build/dev}
RUNS=${2:-7}
SETTLE=${3:-3}
exec python3 - "$BUILD/bin/Marlowfen" "$BUILD/bench/startup_floor" "$RUNS" "$SETTLE" <<'PY'
import os, signal, statistics, subprocess, sys, tempfile, time

client, floor, runs, settle = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
for program in (client, floor):
    if not os.access(program, os.X_OK):
        sys.exit(f"no program {program}: build it first")


def start_xvfb():
    """A fresh X server; gives it and its display once it accepts clients."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        display = announced.readline().strip()
    if not display:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + display


def mapped_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return len({line.split()[-1] for line in maps if ".so" in line.rsplit("/", 1)[-1]})


def cpu_ms(pid):
    # utime and stime, in clock ticks, follow the command name, which may hold blanks.
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(l.split()[1]) for l in status if l.startswith("VmRSS:")) / 1024


def run_once(program, home):
    xvfb, display = start_xvfb()
    try:
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", DISPLAY=display, HOME=home,
                   XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
                   XDG_CACHE_HOME=home + "/.cache", XDG_RUNTIME_DIR=home,
                   # A fresh home has no server host, so the login page asks the geolocation services:
                   # a closed loopback port here, never the public ones.
                   MARLOWFEN_GEO_SERVICE_1="http://127.0.0.1:9/", MARLOWFEN_GEO_SERVICE_2="http://127.0.0.1:9/")
        start = time.monotonic()
        proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seen = None
        for line in proc.stderr:
            if b"[Startup] first frame" in line:
                seen = time.monotonic() - start
                cpu = cpu_ms(proc.pid)
                break
        if seen is None:
            sys.exit(f"{program} ended before its first frame")
        # Resident memory once the page shows and the start-up work has settled.
        time.sleep(settle)
        figures = (seen * 1000, cpu, resident_mib(proc.pid), mapped_libraries(proc.pid))
        proc.send_signal(signal.SIGTERM)
        proc.stderr.read()
        proc.wait(30)
        return figures
    finally:
        xvfb.terminate()
        xvfb.wait(30)


results = {(program, start): [] for program in (client, floor) for start in ("cold", "warm")}
for _ in range(runs):
    for program in (client, floor):
        with tempfile.TemporaryDirectory() as home:
            for start in ("cold", "warm"):
                results[(program, start)].append(run_once(program, home))


def medians(key):
    return [statistics.median(column) for column in zip(*results[key])]


def spread(key, index, unit):
    values = [r[index] for r in results[key]]
    return f"median {statistics.median(values):.1f} {unit} (min {min(values):.1f}, max {max(values):.1f})"


print(f"runs: {runs} each, alternately, a fresh Xvfb per start and a fresh HOME per run; "
      f"memory {settle:g} s after the first frame")
for start in ("cold", "warm"):
    for name, program in (("client to the login page", client), ("empty Qt Quick window", floor)):
        key = (program, start)
        print(f"{name}, {start} start:")
        print(f"  process start to first frame: {spread(key, 0, 'ms')}")
        print(f"  CPU time by the first frame: {spread(key, 1, 'ms')}")
        print(f"  resident memory: {spread(key, 2, 'MiB')}")
        print(f"  shared libraries mapped: {spread(key, 3, '')}")
for start in ("cold", "warm"):
    (c_ms, c_cpu, c_mib, c_libs), (f_ms, f_cpu, f_mib, f_libs) = medians((client, start)), medians((floor, start))
    print(f"ratio client / empty window, {start} start: time {c_ms / f_ms:.2f}x, CPU time {c_cpu / f_cpu:.2f}x, "
          f"memory {c_mib / f_mib:.2f}x (+{c_mib - f_mib:.1f} MiB), shared libraries {c_libs:.0f} / {f_libs:.0f}")
PY

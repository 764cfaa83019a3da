#!/usr/bin/env python3
"""Frame rate and CPU time a frame of the Windows build under wine64, against
the native viewer, on one private Xvfb; alternated runs of each.

The Windows build's frames are counted from Wine's relay trace of
gdi32.SwapBuffers (as the journeys under Wine count them), the native
viewer's by the preloaded state probe. CPU time a frame: the process's own
(llvmpipe's threads included); under Wine also the wineserver's, which serves
every message peek of the loop.

bench/run.sh --wine builds what it needs and runs this after bench.py.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINE64 = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def wineserver_pid(prefix):
    """The wineserver of our own prefix (others may run theirs)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if f"WINEPREFIX={prefix}".encode() in f.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(TOP, "build", "bench"))
    parser.add_argument("--exe", default=os.path.join(TOP, "build", "windows-x86_64", "app",
                                                      "shell-viewer.exe"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--warmup", type=int, default=30)
    args = parser.parse_args()

    prefix = os.path.join(args.build, "wine-prefix")
    os.environ.update({"WINEPREFIX": prefix, "WINEARCH": "win64", "WINEDEBUG": "-all",
                       "WINEDLLOVERRIDES": "mscoree,mshtml=", "SHELL_VIEWER_WINE": WINE64,
                       "SHELL_VIEWER_WINESERVER": WINESERVER,
                       "SHELL_VIEWER_COMMAND": f"'{WINE64}' '{args.exe}'"})
    if not os.path.isdir(prefix):
        subprocess.run([os.path.join(TOP, "tests", "windows", "wine_prefix.sh"), "create"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The harness reads the Wine settings when imported.
    sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
    sys.path.insert(0, os.path.join(TOP, "bench"))
    import harness  # noqa: E402
    from bench import Bench, frame_rate  # noqa: E402
    harness.use_build(args.build)  # the native side's preloads

    load_before = os.getloadavg()
    results = {"wine": [], "native": []}
    with harness.XServer(1920, 1080) as server:
        native = Bench(args.build, server, args.seconds, args.warmup)
        for round_number in range(args.rounds):
            order = ["wine", "native"] if round_number % 2 == 0 else ["native", "wine"]
            for side in order:
                if side == "native":
                    program, window = native.start_viewer()
                    try:
                        program.wait_swaps(args.warmup)
                        fps, cpu_ms = frame_rate(program, args.seconds)
                        native.quit_viewer(program, window)
                    finally:
                        program.close()
                    results[side].append((fps, cpu_ms, float("nan")))
                else:
                    viewer, window = harness.start_to_window(server, gui_timeout=300)
                    try:
                        viewer.wait_swaps(args.warmup, timeout=120)
                        pid, server_pid = viewer.viewer_pid(), wineserver_pid(prefix)
                        ticks0, served0 = cpu_ticks(pid), cpu_ticks(server_pid)
                        swaps0, time0 = viewer.swaps(), time.monotonic()
                        time.sleep(args.seconds)
                        swaps1, time1 = viewer.swaps(), time.monotonic()
                        ticks1, served1 = cpu_ticks(pid), cpu_ticks(server_pid)
                        frames = swaps1 - swaps0
                        tick_ms = 1000.0 / os.sysconf("SC_CLK_TCK")
                        results[side].append((frames / (time1 - time0),
                                              tick_ms * (ticks1 - ticks0) / max(frames, 1),
                                              tick_ms * (served1 - served0) / max(frames, 1)))
                        server.run("xdotool", "windowfocus", "--sync", str(window[0]))
                        server.run("xdotool", "key", "Escape")
                        viewer.wait_exit(15)
                    finally:
                        viewer.close()
                fps, cpu_ms, served_ms = results[side][-1]
                print(f"  round {round_number + 1} {side:6s} {fps:6.1f} fps, {cpu_ms:5.1f} CPU ms a "
                      f"frame" + (f" (+ wineserver {served_ms:.1f})" if side == "wine" else ""),
                      flush=True)
    load_after = os.getloadavg()

    print()
    print(f"Machine: {os.cpu_count()} cores, shared; load averages (1, 5, 15 min) "
          f"{'/'.join(f'{v:.2f}' for v in load_before)} before, "
          f"{'/'.join(f'{v:.2f}' for v in load_after)} after")
    print(f"Windows build under wine64 against the native viewer, {args.rounds} alternated runs "
          f"of {args.seconds:g} s each (medians):")
    for side in ("wine", "native"):
        runs = results[side]
        line = (f"  {side:6s} {statistics.median(r[0] for r in runs):6.1f} fps, "
                f"{statistics.median(r[1] for r in runs):5.1f} CPU ms a frame")
        if side == "wine":
            line += f" (+ wineserver {statistics.median(r[2] for r in runs):.1f})"
        print(line + f"   [{', '.join(f'{r[0]:.1f}' for r in runs)}]")
    ratios = [w[0] / n[0] for w, n in zip(results["wine"], results["native"]) if n[0] > 0]
    print(f"  wine / native: {statistics.median(ratios):.3f} (median of the rounds' ratios "
          f"{', '.join(f'{r:.3f}' for r in ratios)})")


if __name__ == "__main__":
    main()

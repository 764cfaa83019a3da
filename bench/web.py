#!/usr/bin/env python3
"""The web build's frame against the native one and against Chromium's floor,
side by side in one run: CPU time a frame while the model spins.

Native: the viewer as shipped on a private Xvfb (1920x1080, so an 864x864
window) on Mesa's llvmpipe, unpaced, frames counted by the harness's state
probe, CPU of its process. Web: headless Chromium with a 1920x1080 viewport
(so an 864x864 canvas), paced by the display (requestAnimationFrame), frames
counted by the page's swap counter, CPU of all of Chromium's processes, on
two WebGL backends: SwiftShader (the journeys' default) and ANGLE over Mesa's
OpenGL ES (--use-angle=gl-egl). On each backend two pages: the program's, and
Chromium's empty frame (bench/empty_frame.html: a WebGL canvas of the same
size and attributes, cleared and presented each animation frame), the floor
any WebGL page of that size pays here. Each round runs the five one after
another; reported are medians over the rounds, and the ratios.

Chromium run as root raises its own threads to nice -8 (CAP_SYS_NICE), which
makes it look faster on a shared machine than it is: bench/run.sh starts this
without that capability, and the lowest nice value among Chromium's threads
is printed.

bench/run.sh --web builds both and runs this with Debian's Python (Selenium).
Usage: bench/web.py --build BENCH_BUILD --site WEB_SITE [--rounds N] [--seconds S]
       [--warmup FRAMES]
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "bench"))
sys.path.insert(0, os.path.join(TOP, "tests", "web"))
import bench  # noqa: E402
import browser  # noqa: E402
import harness  # noqa: E402  (bench put tests/e2e on the path)

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# The page's flags come after the harness's, and the last --use-angle wins.
# Mesa's llvmpipe is on Chromium's GPU blocklist: without the override there
# is no WebGL on it.
BACKENDS = {
    "SwiftShader": ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
    "ANGLE-GLES": ["--use-angle=gl-egl", "--ignore-gpu-blocklist"],
}

RENDERER_JS = """(() => {
    const gl = document.createElement('canvas').getContext('webgl');
    if (!gl) return 'no WebGL';
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
})()"""


def descendants(pid):
    """pid's processes below it, by reading /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def kind(pid):
    """The kind of a Chromium process, from its --type; None for others
    (chromedriver). Chromium's children rewrite their command line into one
    string."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            arguments = f.read().replace(b"\0", b" ").split()
    except OSError:
        return None
    name = os.path.basename(arguments[0]) if arguments else b""
    if b"chrom" not in name or name.startswith(b"chromedriver"):
        return None
    for argument in arguments:
        if argument.startswith(b"--type="):
            return argument[len(b"--type="):].decode()
    return "browser"


def ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return 0


def chromium_ticks(driver_pid):
    """CPU ticks of Chromium's processes by kind (renderer, gpu-process, ...)."""
    by_kind = {}
    for pid in descendants(driver_pid):
        name = kind(pid)
        if name is not None:
            by_kind[name] = by_kind.get(name, 0) + ticks(pid)
    return by_kind


def lowest_nice(driver_pid):
    """The lowest nice value of any of Chromium's threads."""
    lowest = None
    for pid in descendants(driver_pid):
        if kind(pid) is None:
            continue
        try:
            threads = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for thread in threads:
            try:
                with open(f"/proc/{pid}/task/{thread}/stat") as f:
                    nice = int(f.read().rsplit(")", 1)[1].split()[16])
            except (OSError, IndexError, ValueError):
                continue
            lowest = nice if lowest is None else min(lowest, nice)
    return lowest


def web_run(site, flags, seconds, warmup, program, idle):
    """One page on one backend: CPU ms a frame by process kind, frames a
    second, the page thread's ms a frame; for the program, idle CPU after a
    click if asked."""
    with browser.Page(site=site, viewport=(1920, 1080), flags=flags) as page:
        if program:
            page.start()
        page.wait_swaps(warmup, "the warm-up frames")
        driver_pid = page.driver.service.process.pid

        def reading():
            return (chromium_ticks(driver_pid),
                    *page.js("[shellViewer.swaps, performance.now(), shellViewer.frameMilliseconds]"))
        before, swaps0, t0, busy0 = reading()
        time.sleep(seconds)
        after, swaps1, t1, busy1 = reading()
        frames = swaps1 - swaps0
        spent = {k: 1000.0 * (after.get(k, 0) - before.get(k, 0)) / CLOCK_TICKS / frames
                 for k in after}
        result = {"fps": frames / ((t1 - t0) / 1000.0), "spent": spent,
                  "cpu": sum(spent.values()), "page_thread": (busy1 - busy0) / frames,
                  "nice": lowest_nice(driver_pid), "renderer": page.js(RENDERER_JS)}
        if program and idle:
            side = page.canvas()["width"]
            result["side"] = side
            page.click(side // 2, side // 2)  # stops the model
            page.fence()
            idle0, idle_swaps0 = chromium_ticks(driver_pid), page.swaps()
            time.sleep(5.0)
            idle1, idle_swaps1 = chromium_ticks(driver_pid), page.swaps()
            result["idle_cpu"] = 100.0 * (sum(idle1.values()) - sum(idle0.values())) / CLOCK_TICKS / 5.0
            result["idle_frames"] = idle_swaps1 - idle_swaps0
        return result


def native_run(runner):
    (fps, cpu), idle = runner.viewer_run()
    return {"fps": fps, "cpu": cpu, "idle_cpu": idle["cpu_percent"], "idle_frames": idle["frames"]}


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the bench preset's build")
    parser.add_argument("--site", required=True, help="the web build's site (build/web)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--warmup", type=int, default=30)
    args = parser.parse_args()

    empty_site = tempfile.mkdtemp(prefix="empty-frame-")
    shutil.copy(os.path.join(TOP, "bench", "empty_frame.html"),
                os.path.join(empty_site, "index.html"))
    site = os.path.abspath(args.site)
    harness.use_build(os.path.abspath(args.build))
    rounds = []
    print(f"Load (1, 5, 15 min) before: {load()}")
    started = time.strftime("%H:%M:%S")
    try:
        with harness.XServer(1920, 1080) as server:
            runner = bench.Bench(os.path.abspath(args.build), server, args.seconds, args.warmup)
            for number in range(args.rounds):
                measured = {"native": native_run(runner)}
                for backend, flags in BACKENDS.items():
                    measured[backend] = web_run(site, flags, args.seconds, args.warmup,
                                                program=True, idle=number == 0)
                    measured[backend + " empty"] = web_run(empty_site, flags, args.seconds,
                                                           args.warmup, program=False, idle=False)
                measured["load"] = load()
                rounds.append(measured)
                print(f"round {number + 1}: native {measured['native']['cpu']:.1f}; " + "; ".join(
                    f"{b} {measured[b]['cpu']:.1f}, empty {measured[b + ' empty']['cpu']:.1f}"
                    for b in BACKENDS) + f" CPU ms a frame; load {measured['load']}", flush=True)
    finally:
        shutil.rmtree(empty_site, ignore_errors=True)
    print(f"Load (1, 5, 15 min) after: {load()}; measured {started} to {time.strftime('%H:%M:%S')}")

    native = median([r["native"]["cpu"] for r in rounds])
    side = rounds[0]["SwiftShader"].get("side", "?")
    print()
    print(f"The spinning shell, {side}x{side} pixels: CPU ms a frame (the native viewer's "
          f"process; all of Chromium's processes), medians of {len(rounds)} alternated rounds")
    print(f"{'':36} {'frame':>7} {'frames/s':>9} {'x native':>9} {'empty frame':>12} "
          f"{'x empty':>8} {'frame - empty':>14} {'x native':>9}")
    print(f"{'Native: Mesa llvmpipe, unpaced':36} {native:7.1f} "
          f"{median([r['native']['fps'] for r in rounds]):9.1f}")
    for backend in BACKENDS:
        frame = median([r[backend]["cpu"] for r in rounds])
        empty = median([r[backend + " empty"]["cpu"] for r in rounds])
        fps = median([r[backend]["fps"] for r in rounds])
        print(f"{'Web: ' + backend + ', rAF':36} {frame:7.1f} {fps:9.1f} {frame / native:8.1f}x "
              f"{empty:12.1f} {frame / empty:7.1f}x {frame - empty:14.1f} "
              f"{(frame - empty) / native:8.1f}x")
    print("Ratios of each round (web frame / native frame): " + "; ".join(
        f"{b} " + ", ".join(f"{r[b]['cpu'] / r['native']['cpu']:.1f}" for r in rounds)
        for b in BACKENDS))
    print("Where the web frame's CPU time goes (ms a frame, medians):")
    names = {"renderer": "renderer (WebAssembly, WebGL calls)",
             "gpu-process": "GPU process (drawing)",
             "browser": "browser (compositing, the rest)"}
    for backend in BACKENDS:
        kinds = sorted({k for r in rounds for k in r[backend]["spent"]})
        shares = {k: median([r[backend]["spent"].get(k, 0) for r in rounds]) for k in kinds}
        shown = ", ".join(f"{names.get(k, k)} {v:.1f}" for k, v in
                          sorted(shares.items(), key=lambda item: -item[1]) if v >= 0.05)
        page_thread = median([r[backend]["page_thread"] for r in rounds])
        print(f"  {backend}: {shown}; the page's thread from animation frame to swap "
              f"{page_thread:.2f}")
    print("WebGL renderers: " + "; ".join(
        f"{b}: {rounds[0][b]['renderer']}" for b in BACKENDS))
    nices = [r[k]["nice"] for r in rounds for k in r if isinstance(r[k], dict) and "nice" in r[k]]
    nices = [n for n in nices if n is not None]
    print(f"Lowest nice of Chromium's threads: {min(nices) if nices else '?'} "
          f"(CAP_SYS_NICE {'held' if can_raise_priority() else 'dropped'})")
    first = rounds[0]
    print(f"Idle for 5 s after a click: native {first['native']['idle_frames']} frames, "
          f"{first['native']['idle_cpu']:.1f} % CPU; " + "; ".join(
              f"{b} {first[b].get('idle_frames', '?')} frames, {first[b].get('idle_cpu', 0):.1f} % CPU"
              for b in BACKENDS))
    for note in runner.notes:
        print("Note:", note)


def can_raise_priority():
    """Whether this process holds CAP_SYS_NICE (bit 23 of its effective set)."""
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("CapEff:"):
                return (int(line.split()[1], 16) >> 23) & 1 == 1
    return False


if __name__ == "__main__":
    main()

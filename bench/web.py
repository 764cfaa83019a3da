#!/usr/bin/env python3
"""The web build against the Linux build, one run each: frames a second and
CPU time a frame while the model spins, and idle CPU after a click stopped it.

Linux: the viewer as shipped on a private Xvfb (1920x1080, so an 864x864
window) on Mesa's llvmpipe, unpaced, frames counted by the harness's state
probe, CPU of its process. Web: the page in headless Chromium with WebGL on
SwiftShader, its viewport 1920x1080 (so an 864x864 canvas), paced by the
display (requestAnimationFrame), frames counted by the page's swap counter,
CPU of all of Chromium's processes, split by kind: the renderer (the
program's WebAssembly and its WebGL calls), the GPU process (SwiftShader
drawing) and the browser (compositing, the rest).

bench/run.sh --web builds both and runs this with Debian's Python (Selenium).
Usage: bench/web.py --build BENCH_BUILD --site WEB_SITE [--seconds S] [--warmup FRAMES]
"""
import argparse
import os
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "bench"))
sys.path.insert(0, os.path.join(TOP, "tests", "web"))
import bench  # noqa: E402
import browser  # noqa: E402
import harness  # noqa: E402  (bench put tests/e2e on the path)

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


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


def web_run(site, seconds, warmup):
    with browser.Page(site=site, viewport=(1920, 1080)) as page:
        page.start()
        side = page.canvas()["width"]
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

        page.click(side // 2, side // 2)  # stops the model
        page.fence()
        idle0, idle_swaps0 = chromium_ticks(driver_pid), page.swaps()
        time.sleep(5.0)
        idle1, idle_swaps1 = chromium_ticks(driver_pid), page.swaps()
        idle = 100.0 * (sum(idle1.values()) - sum(idle0.values())) / CLOCK_TICKS / 5.0
        return {"side": side, "fps": frames / ((t1 - t0) / 1000.0), "spent": spent,
                "page_thread": (busy1 - busy0) / frames,
                "idle_cpu": idle, "idle_frames": idle_swaps1 - idle_swaps0}


def linux_run(build, seconds, warmup):
    harness.use_build(build)
    with harness.XServer(1920, 1080) as server:
        runner = bench.Bench(build, server, seconds, warmup)
        (fps, cpu), idle = runner.viewer_run()
        return {"fps": fps, "cpu": cpu, "idle_cpu": idle["cpu_percent"],
                "idle_frames": idle["frames"], "notes": runner.notes}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the bench preset's build")
    parser.add_argument("--site", required=True, help="the web build's site (build/web)")
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--warmup", type=int, default=30)
    args = parser.parse_args()

    linux = linux_run(os.path.abspath(args.build), args.seconds, args.warmup)
    web = web_run(os.path.abspath(args.site), args.seconds, args.warmup)
    web_cpu = sum(web["spent"].values())
    print(f"The spinning shell, {web['side']}x{web['side']} pixels, one run each:")
    print(f"{'':34} {'frames/s':>9} {'CPU ms/frame':>13} {'idle CPU':>9}")
    print(f"{'Linux: Mesa llvmpipe, unpaced':34} {linux['fps']:9.1f} {linux['cpu']:13.2f} "
          f"{linux['idle_cpu']:8.1f}%")
    print(f"{'Web: Chromium, SwiftShader, rAF':34} {web['fps']:9.1f} {web_cpu:13.2f} "
          f"{web['idle_cpu']:8.1f}%")
    print("Where the web frame's CPU time goes (ms a frame):")
    names = {"renderer": "renderer (WebAssembly, WebGL calls)",
             "gpu-process": "GPU process (SwiftShader drawing)",
             "browser": "browser (compositing, the rest)"}
    for name, spent in sorted(web["spent"].items(), key=lambda item: -item[1]):
        if spent < 0.005:
            continue  # processes that did nothing (zygote, utility)
        print(f"  {names.get(name, name):40} {spent:7.2f}")
    print(f"  of the renderer's: the page's thread from animation frame to swap "
          f"(the program's WebAssembly, its WebGL calls) {web['page_thread']:.2f}")
    print(f"Frames while idle for 5 s: Linux {linux['idle_frames']}, web {web['idle_frames']}")
    for note in linux["notes"]:
        print("Note:", note)


if __name__ == "__main__":
    main()

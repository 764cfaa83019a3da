#!/usr/bin/env python3
"""Benchmarks of the viewer under a private Xvfb; prints its figures.

bench/run.sh builds everything and runs this. Measured:
  frame rate  the viewer spinning unpaced vs. the bare SDL2 loop drawing the same
              frame, with the mesh in a display list as the viewer keeps it and
              in immediate mode as it was (and a vertex-array twin),
              alternated, medians and ratios; then the viewer and each loop at
              once, side by side, which cancels the load others put on the
              machine
  idle CPU    after a click has stopped the model, the process's CPU over 5 s
  start-up    Return on the start-up box -> first buffer swap, as a ratio to
              the display-list bare loop's own (same box, same key, same swap
              counter, the list compiled on both sides),
              alternated starts; and where the time goes on each side (a
              second preload stamps the steps in between)
  allocations per frame in steady spinning, over 100 and over 1,000 frames,
              by origin (the program's binary vs. SDL, X, Mesa)

Frames are counted by the harness's preloaded state probe (its shared record
times the swaps); the viewer is not changed.
"""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
import harness  # noqa: E402
from harness import STARTUP_CAPTION, STARTUP_TEXT, WINDOW_TITLE, ProbeRecord, XServer, wait_for  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# The bare loops: the mesh in a display list (the viewer's way, and the
# reference of its start-up and allocations), in immediate mode (the frame as
# it was), in client vertex arrays (information).
LIST_LOOP = "bare_loop_display_list"
IMMEDIATE_LOOP = "bare_loop"
ARRAYS_LOOP = "bare_loop_vertex_arrays"


class Program:
    """One run of a measured program, in a process group of its own, with the
    preloads given: by default the harness's state probe alone, which counts
    and times its swaps."""

    def __init__(self, server, command, extra_env, preloads=None):
        self.record = ProbeRecord()
        libraries = [harness.STATE_PROBE] if preloads is None else preloads
        env = server.env(LD_PRELOAD=" ".join(libraries), STATE_PROBE_RECORD=self.record.path,
                         STATE_PROBE_PROGRAM=os.path.basename(command[0]), **extra_env)
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)

    def swaps(self):
        """(swaps, first_ns, last_ns)."""
        return self.record.swap_times()

    def cpu_ticks(self):
        with open(f"/proc/{self.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    def wait_swaps(self, count, timeout=120):
        return wait_for(lambda: self.swaps()[0] >= count and self.swaps(), timeout,
                        what=f"{count} swaps")

    def finish(self, timeout=10):
        try:
            _, err = self.process.communicate(timeout=timeout)
            return self.process.returncode, err.decode(errors="replace")
        except subprocess.TimeoutExpired:
            self.kill()
            return None, "did not exit"

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.communicate()

    def close(self):
        if self.process.returncode is None:
            self.kill()
        self.record.close()


def frame_rate(program, seconds):
    """(frames per second, CPU milliseconds per frame) between two readings.
    Frames are timed by the swaps themselves; the CPU time is the whole
    process's (llvmpipe's threads included), which the load of others
    disturbs much less than the frame rate."""
    ticks0 = program.cpu_ticks()
    count0, _, last0 = program.swaps()
    time.sleep(seconds)
    count1, _, last1 = program.swaps()
    ticks1 = program.cpu_ticks()
    frames = count1 - count0
    if last1 == last0 or frames == 0:
        return 0.0, float("nan")
    return frames / ((last1 - last0) / 1e9), 1000.0 * (ticks1 - ticks0) / CLOCK_TICKS / frames


class Bench:
    def __init__(self, build, server, seconds, warmup):
        self.build = build
        self.server = server
        self.seconds = seconds
        self.warmup = warmup
        self.viewer = os.path.join(build, "app", "shell-viewer")
        self.tools = os.path.join(build, "bench")
        self.alloc_counter = os.path.join(self.tools, "liballoc_counter.so")
        self.notes = []

    def dismiss_startup_box(self):
        """Presses Return on the start-up box once it is up; returns the
        CLOCK_MONOTONIC time (ns) of the key's release."""
        box = self.server.wait_window(STARTUP_CAPTION)
        return int(subprocess.run([os.path.join(self.tools, "dismiss_box"), str(box[0])],
                                  env=self.server.env(), check=True, stdout=subprocess.PIPE,
                                  text=True).stdout)

    # --- the viewer -------------------------------------------------------
    def start_viewer(self, preloads=None, extra_env=None):
        """Starts the viewer, dismisses its box; returns (program, window)."""
        program = Program(self.server, [self.viewer], extra_env or {}, preloads)
        self.dismiss_startup_box()
        return program, self.server.wait_window(WINDOW_TITLE)

    def quit_viewer(self, program, window):
        # Real key input (XTest) to the window with the focus, which must be the
        # viewer's (another window shown after it may have taken it).
        self.server.run("xdotool", "windowfocus", "--sync", str(window[0]))
        self.server.run("xdotool", "key", "Escape")
        code, err = program.finish()
        if code != 0:
            self.notes.append(f"viewer ended with {code} after Esc: {err.strip()}")

    def viewer_run(self):
        """One viewer run: spinning frame rate, then idle CPU after a click."""
        program, window = self.start_viewer()
        try:
            program.wait_swaps(self.warmup)
            fps = frame_rate(program, self.seconds)

            # A click (press and release on one pixel) stops the model.
            x, y = window[2] + window[4] // 2, window[3] + window[5] // 2
            self.server.run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")
            settle_deadline = time.monotonic() + 10
            last = program.swaps()[0]
            while time.monotonic() < settle_deadline:  # the click's own frame, then none
                time.sleep(0.5)
                now = program.swaps()[0]
                if now == last:
                    break
                last = now
            ticks0, swaps0 = program.cpu_ticks(), program.swaps()[0]
            time.sleep(5.0)
            ticks1, swaps1 = program.cpu_ticks(), program.swaps()[0]
            idle = {"cpu_percent": 100.0 * (ticks1 - ticks0) / CLOCK_TICKS / 5.0,
                    "ticks": ticks1 - ticks0, "frames": swaps1 - swaps0}
            self.quit_viewer(program, window)
            return fps, idle
        finally:
            program.close()

    # --- start-up -----------------------------------------------------------
    def start(self, side, preloads=None, extra_env=None):
        """One start of the viewer or of the bare loop with its start-up box, up
        to the first swap; the program is ended again. Returns (ms from Return
        on the box to the end of the first swap, release time in ns)."""
        if side == "viewer":
            program = Program(self.server, [self.viewer], extra_env or {}, preloads)
        else:
            program = Program(self.server, [os.path.join(self.tools, LIST_LOOP)],
                              {"BARE_LOOP_STARTUP_BOX": STARTUP_CAPTION,
                               "BARE_LOOP_STARTUP_TEXT": STARTUP_TEXT, **(extra_env or {})},
                              preloads)
        try:
            released = self.dismiss_startup_box()
            _, first, _ = program.wait_swaps(1, timeout=30)
            if side == "viewer":
                self.quit_viewer(program, self.server.wait_window(WINDOW_TITLE))
            else:
                self.end_bare(program, LIST_LOOP)
        finally:
            program.close()
        return (first - released) / 1e6, released

    def startup_steps(self, side):
        """One start with the step stamps: {step: ms after Return on the box}."""
        handle, log_path = tempfile.mkstemp(prefix="stamps-")
        os.close(handle)
        stamps = os.path.join(self.tools, "libstartup_stamps.so")
        try:
            _, released = self.start(side, [harness.STATE_PROBE, stamps],
                                     {"STARTUP_STAMPS_LOG": log_path})
            steps = {}
            with open(log_path) as f:
                for line in f:
                    ns, step = line.split()
                    steps[step] = (int(ns) - released) / 1e6
            return steps
        finally:
            os.unlink(log_path)

    def side_by_side_run(self, loop):
        """The viewer and a bare loop at once, in windows side by side: both
        see the same load at the same moments. Returns (viewer fps, bare fps)."""
        viewer, window = self.start_viewer()
        bare = Program(self.server, [os.path.join(self.tools, loop)],
                       {"BARE_LOOP_X": str(window[2] + window[4] + 50)})
        try:
            viewer.wait_swaps(self.warmup)
            bare.wait_swaps(self.warmup)
            v0, b0 = viewer.swaps(), bare.swaps()
            time.sleep(self.seconds)
            v1, b1 = viewer.swaps(), bare.swaps()
            rates = tuple((end[0] - start[0]) / ((end[2] - start[2]) / 1e9) if end[2] > start[2]
                          else 0.0 for start, end in ((v0, v1), (b0, b1)))
            bare.process.send_signal(signal.SIGTERM)
            bare.finish()
            self.quit_viewer(viewer, window)
            return rates
        finally:
            viewer.close()
            bare.close()

    # --- the bare loops ----------------------------------------------------
    def end_bare(self, program, name):
        program.process.send_signal(signal.SIGTERM)  # SDL_QUIT
        code, err = program.finish()
        if code != 0:
            self.notes.append(f"{name} ended with {code}: {err.strip()}")

    def bare_run(self, name):
        program = Program(self.server, [os.path.join(self.tools, name)], {})
        try:
            program.wait_swaps(self.warmup)
            fps = frame_rate(program, self.seconds)
            self.end_bare(program, name)
            return fps
        finally:
            program.close()

    # --- allocations ---------------------------------------------------------
    def allocations(self, which):
        handle, log_path = tempfile.mkstemp(prefix="allocs-")
        os.close(handle)
        extra = {"ALLOC_COUNTER_LOG": log_path, "ALLOC_COUNTER_WARMUP": str(self.warmup)}
        try:
            if which == "viewer":
                program, window = self.start_viewer(preloads=[self.alloc_counter], extra_env=extra)
            else:
                program = Program(self.server, [os.path.join(self.tools, which)], extra,
                                  [self.alloc_counter])
                window = None
            try:
                def report():
                    with open(log_path) as f:
                        text = f.read()
                    return text if "frames 1000 " in text else None
                text = wait_for(report, timeout=600, interval=0.5, what="1,000 counted frames")
                if window is not None:
                    self.quit_viewer(program, window)
                else:
                    program.process.send_signal(signal.SIGTERM)
                    program.finish()
            finally:
                program.close()
            return parse_allocations(text)
        finally:
            os.unlink(log_path)


def resolve(frame):
    """'object+0xoffset' -> 'function (file:line)' where the object has symbols."""
    obj, _, offset = frame.rpartition("+")
    if obj in ("", "?"):
        return frame
    out = subprocess.run(["addr2line", "-f", "-C", "-e", obj, offset], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout.split("\n")
    if len(out) < 2 or out[0] == "??":
        return f"{os.path.basename(obj)}+{offset}"
    return f"{out[0]} ({os.path.basename(out[1])})"


def parse_allocations(text):
    """{frames: (counts by origin, [(count, site, [stack])])} from the counter's log."""
    windows = {}
    current = None
    for line in text.splitlines():
        words = line.split()
        if words[0] == "frames":
            current = int(words[1])
            windows[current] = (dict(zip(words[2::2], (int(v) for v in words[3::2]))), [])
        elif words[0] == "program-site" and current is not None:
            stack = [resolve(frame) for frame in words[3:]]
            # The first frame in the program is the site; the ones before it are
            # the allocator and the runtime.
            site = next((f for f, raw in zip(stack, words[3:]) if "shell-viewer" in raw
                         or "bare_loop" in raw), words[1])
            windows[current][1].append((int(words[2]), site, stack))
    return windows


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(TOP, "build", "bench"))
    parser.add_argument("--rounds", type=int, default=5, help="alternated runs of each side")
    parser.add_argument("--seconds", type=float, default=5.0, help="frame-rate window per run")
    parser.add_argument("--warmup", type=int, default=30, help="frames before measuring")
    parser.add_argument("--side-by-side", type=int, default=5,
                        help="runs of the viewer and the bare loop at the same time")
    parser.add_argument("--starts", type=int, default=10,
                        help="start-ups of each side, alternated, for the start-up ratio")
    parser.add_argument("--stamped-starts", type=int, default=5,
                        help="start-ups of each side with the steps stamped")
    parser.add_argument("--skip-vertex-arrays", action="store_true",
                        help="alternate only the viewer and the bare loop")
    parser.add_argument("--skip-allocations", action="store_true")
    parser.add_argument("--startup-only", action="store_true",
                        help="measure only the start-up (no frame rate, idle CPU, allocations)")
    args = parser.parse_args()
    harness.use_build(args.build)
    if args.startup_only:
        args.rounds = args.side_by_side = 0
        args.skip_allocations = True

    load_before = os.getloadavg()
    with XServer(1920, 1080) as server:
        bench = Bench(args.build, server, args.seconds, args.warmup)
        sides = ["viewer", LIST_LOOP, IMMEDIATE_LOOP]
        if not args.skip_vertex_arrays:
            sides.append(ARRAYS_LOOP)
        fps = {side: [] for side in sides}
        cpu = {side: [] for side in sides}
        idles = []
        for round_number in range(args.rounds):
            # Rotate the order so that no side always runs first or last.
            order = sides[round_number % len(sides):] + sides[:round_number % len(sides)]
            for side in order:
                if side == "viewer":
                    (rate, cpu_ms), idle = bench.viewer_run()
                    idles.append(idle)
                else:
                    rate, cpu_ms = bench.bare_run(side)
                fps[side].append(rate)
                cpu[side].append(cpu_ms)
                print(f"  round {round_number + 1} {side:24s} {rate:6.1f} fps, "
                      f"{cpu_ms:5.1f} CPU ms a frame", flush=True)

        side_by_side = {LIST_LOOP: [], IMMEDIATE_LOOP: []}
        for round_number in range(args.side_by_side):
            loops = list(side_by_side)
            for loop in loops if round_number % 2 == 0 else loops[::-1]:
                side_by_side[loop].append(bench.side_by_side_run(loop))
                print(f"  side by side {round_number + 1}: viewer "
                      f"{side_by_side[loop][-1][0]:6.1f} fps, {loop} "
                      f"{side_by_side[loop][-1][1]:6.1f} fps", flush=True)

        # Start-ups in pairs, the side that goes first swapping from pair to
        # pair: each pair's two starts are neighbours in time.
        startups = {"viewer": [], "bare_loop": []}
        breakdowns = {"viewer": [], "bare_loop": []}
        for pair in range(max(args.starts, args.stamped_starts)):
            order = ["viewer", "bare_loop"] if pair % 2 == 0 else ["bare_loop", "viewer"]
            if pair < args.starts:
                for side in order:
                    startups[side].append(bench.start(side)[0])
                print(f"  start {pair + 1}: viewer {startups['viewer'][-1]:6.1f} ms, bare loop "
                      f"{startups['bare_loop'][-1]:6.1f} ms", flush=True)
            if pair < args.stamped_starts:
                for side in order:
                    breakdowns[side].append(bench.startup_steps(side))

        allocations = {}
        if not args.skip_allocations:
            for which in ("viewer", LIST_LOOP):
                print(f"  counting allocations: {which} ...", flush=True)
                allocations[which] = bench.allocations(which)
    load_after = os.getloadavg()

    print()
    print(f"Machine: {os.cpu_count()} cores, shared; load averages (1, 5, 15 min) "
          f"{'/'.join(f'{v:.2f}' for v in load_before)} before, "
          f"{'/'.join(f'{v:.2f}' for v in load_after)} after")
    if args.rounds:
        print_frame_rates(args, sides, fps, cpu)
    if args.side_by_side:
        print(f"Frame rate side by side (the viewer and one loop at once, {args.seconds:g} s, "
              f"windows not overlapping):")
        for loop, target in ((LIST_LOOP, ">= 0.97"), (IMMEDIATE_LOOP, ">= 3")):
            runs = side_by_side[loop]
            pair_ratios = [v / b for v, b in runs if b > 0]
            print(f"  viewer {median([v for v, _ in runs]):.1f} fps, {loop} "
                  f"{median([b for _, b in runs]):.1f} fps; viewer / {loop} "
                  f"{median(pair_ratios):.3f} (median of "
                  f"{', '.join(f'{r:.3f}' for r in pair_ratios)})   target {target}")
    if idles:
        print("Idle CPU after a click stopped the model, over 5 s:")
        for idle in idles:
            print(f"  {idle['cpu_percent']:.1f} % ({idle['ticks']} ticks of 1/{CLOCK_TICKS} s), "
                  f"{idle['frames']} frames")
        print(f"  median {median([i['cpu_percent'] for i in idles]):.1f} %   target 0 %")
    if args.starts:
        print_startup(startups)
    if args.stamped_starts:
        print_startup_steps(breakdowns)
    print_allocations(allocations)

    for note in bench.notes:
        print("NOTE:", note)


def print_frame_rates(args, sides, fps, cpu):
    viewer_fps = median(fps["viewer"])
    print(f"Frame rate, {args.rounds} alternated runs of {args.seconds:g} s each (median, all runs):")
    for side in sides:
        runs = ", ".join(f"{v:.1f}" for v in fps[side])
        print(f"  {side:24s} {median(fps[side]):6.1f} fps   [{runs}]")
    # Each round's runs are neighbours in time: their ratio cancels most of
    # the load that others put on the machine.
    for loop, target in ((LIST_LOOP, "target >= 0.97"), (IMMEDIATE_LOOP, "target >= 3"),
                         (ARRAYS_LOOP, "(information)")):
        if loop not in fps:
            continue
        ratios = [v / b for v, b in zip(fps["viewer"], fps[loop]) if b > 0]
        print(f"  viewer / {loop}: {median(ratios):.3f} (median of the rounds' ratios "
              f"{', '.join(f'{r:.3f}' for r in ratios)}); {viewer_fps / median(fps[loop]):.3f} "
              f"(ratio of the medians)   {target}")
    print("CPU time a frame (the process, all threads), same runs:")
    for side in sides:
        runs = ", ".join(f"{v:.1f}" for v in cpu[side])
        print(f"  {side:24s} {median(cpu[side]):6.1f} ms   [{runs}]")
    for loop in (LIST_LOOP, IMMEDIATE_LOOP):
        cpu_ratios = [b / v for v, b in zip(cpu["viewer"], cpu[loop]) if v > 0]
        print(f"  {loop} / viewer: {median(cpu_ratios):.3f} (median of the rounds' ratios "
              f"{', '.join(f'{r:.3f}' for r in cpu_ratios)}; above 1: the viewer needs less)")


def print_startup(startups):
    viewer, bare = startups["viewer"], startups["bare_loop"]
    ratios = [v / b for v, b in zip(viewer, bare) if b > 0]
    print(f"Start-up, Return on the start-up box -> end of the first buffer swap, "
          f"{len(viewer)} alternated starts of each (the bare loop: {LIST_LOOP}):")
    print(f"  viewer    median {median(viewer):6.1f} ms   [{', '.join(f'{v:.1f}' for v in viewer)}]")
    print(f"  bare loop median {median(bare):6.1f} ms   [{', '.join(f'{v:.1f}' for v in bare)}]")
    print(f"  viewer / bare loop: {median(viewer) / median(bare):.3f} (ratio of the medians)   "
          f"target <= 1.10; {median(ratios):.3f} (median of the pairs' ratios "
          f"{', '.join(f'{r:.3f}' for r in ratios)})")


def print_startup_steps(breakdowns):
    count = len(breakdowns["viewer"])
    print(f"  where it goes, median of {count} starts of each with the steps stamped "
          f"(ms after Return):")
    print(f"    {'step':18s} {'viewer':>8s} {'bare loop':>10s}")
    for step in ("box-closed", "window-created", "context-created", "shown", "list-begun",
                 "first-draw-sent", "list-compiled", "first-swap-called", "first-swap-done"):
        cells = []
        for side in ("viewer", "bare_loop"):
            values = [b[step] for b in breakdowns[side] if step in b]
            cells.append(f"{median(values):.1f}" if values else "-")
        print(f"    {step:18s} {cells[0]:>8s} {cells[1]:>10s}")
    # What compiling the list costs once: from glNewList to glEndList's return.
    cells = []
    for side in ("viewer", "bare_loop"):
        values = [b["list-compiled"] - b["list-begun"] for b in breakdowns[side]
                  if "list-compiled" in b and "list-begun" in b]
        cells.append(f"{median(values):.1f}" if values else "-")
    print(f"    {'compiling the list':18s} {cells[0]:>8s} {cells[1]:>10s}")


def print_allocations(allocations):
    for which, windows in allocations.items():
        print(f"Allocations per frame while spinning, {which}:")
        for frames in sorted(windows):
            values, sites = windows[frames]
            parts = ", ".join(f"{name} {values[name] / frames:.3f}"
                              for name in ("program", "sdl", "x11", "mesa", "runtime", "other"))
            print(f"  over {frames:4d} frames: {parts}  "
                  f"(main thread {values['main-thread'] / frames:.2f}, "
                  f"other threads {values['other-threads'] / frames:.2f})")
            for count, site, stack in sites:
                print(f"    program site, {count} in {frames} frames: {site}")
                print(f"      stack as first seen: {' <- '.join(stack[:10])}")
        if which == "viewer":
            print("  target: program (our code and our layer) 0 per frame")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The viewer on a private virtual X server, driven like a user through the
end-to-end harness (tests/e2e/harness/): its box, its window, its input and
its signals are the tests' own.

  demo.py [--build DIR]
      for machines without a display (tools/run.sh): dismisses the start-up
      box, lets the shell spin, saves a screenshot of the window and a few
      seconds of the spinning shell as an animated GIF, and prints where both
      are. Environment: SHELL_VIEWER_SCREENSHOT, SHELL_VIEWER_ANIMATION (the
      files), SHELL_VIEWER_ANIMATION_SECONDS (default 8).
  demo.py --readme-pictures DIR [--build DIR]
      the README's pictures (tools/screenshots.sh): the shell turned by a drag
      so that the cut through the whorls shows, as DIR/screenshot.png at half
      size, and the same view with fog and in wireframe side by side, as
      DIR/screenshot-fog-wireframe.png.

The viewer and the harness's preloads are taken from the build directory
(default build/linux) unless the environment names them, as ctest does.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
import harness  # noqa: E402

GIF_SIDE = 360
# PNG files without time stamps: the same picture gives the same file.
PNG_OPTIONS = ["-strip", "-define", "png:exclude-chunks=date,time"]


def save_xwd(data, path):
    with open(path, "wb") as f:
        f.write(data)


def stop_viewer(server, viewer):
    server.key("Escape")
    viewer.wait_exit(10)


def spinning_demo():
    screenshot = os.environ.get("SHELL_VIEWER_SCREENSHOT",
                                os.path.join(TOP, "build", "shell-viewer-screenshot.png"))
    animation = os.environ.get("SHELL_VIEWER_ANIMATION",
                               os.path.join(TOP, "build", "shell-viewer-spinning.gif"))
    seconds = float(os.environ.get("SHELL_VIEWER_ANIMATION_SECONDS", "8"))
    with tempfile.TemporaryDirectory(prefix="shell-viewer-demo-") as work, \
            harness.XServer() as server:
        viewer, window = harness.start_to_window(server)
        with viewer:
            viewer.wait_swaps(viewer.swaps() + 10, what="the shell to spin a little")
            still = os.path.join(work, "still.xwd")
            save_xwd(server.client_xwd(window), still)
            # As many captures as the machine manages, each of a frame drawn
            # after the one before; each frame of the animation lasts as long
            # as a capture took, so it plays at the speed the viewer spun.
            frames = []
            start = time.monotonic()
            while len(frames) < 3 or time.monotonic() < start + seconds:
                viewer.wait_swaps(viewer.swaps() + 1, what="the spin to go on")
                frames.append(os.path.join(work, f"frame-{len(frames):04d}.xwd"))
                save_xwd(server.client_xwd(window), frames[-1])
            delay = max(1, round(100 * (time.monotonic() - start) / len(frames)))
            stop_viewer(server, viewer)
        subprocess.run(["convert", still, screenshot], check=True)
        # Each frame made small as it is read: a fast machine captures a few
        # hundred, and at full size they outgrow ImageMagick's pixel cache
        # ("cache resources exhausted").
        small = [f"{frame}[{GIF_SIDE}x{GIF_SIDE}]" for frame in frames]
        subprocess.run(["convert", "-delay", str(delay), "-loop", "0", *small,
                        "-layers", "Optimize", animation], check=True)
    print(f"Screenshot of the viewer window: {screenshot}")
    print(f"Animation of the spinning shell: {animation}")


def readme_pictures(directory):
    with tempfile.TemporaryDirectory(prefix="shell-viewer-pictures-") as work, \
            harness.XServer() as server:
        viewer, window = harness.start_to_window(server)
        with viewer:
            x, y, _, _ = server.client_area(window)

            def click(cx, cy):
                server.move(x + cx, y + cy)
                server.press()
                server.release()

            def capture(name):
                viewer.fence()  # every key and click taken, its frame drawn
                path = os.path.join(work, name)
                save_xwd(server.client_xwd(window), path)
                return path

            # The window is 864 pixels square on a 1080-line screen. A click
            # stops the spin; a drag to the right turns the shell's open side
            # towards the viewer; the release keeps it turning, so a second
            # click stops it there.
            click(432, 432)
            viewer.fence()
            server.move(x + 300, y + 432)
            server.press()
            for step in range(1, 11):
                server.move(x + 300 + 40 * step, y + 432)
                viewer.fence()
            server.release()
            click(600, 200)
            plain = capture("plain.xwd")
            server.key("f")
            fog = capture("fog.xwd")
            server.key("f", "p")
            wireframe = capture("wireframe.xwd")
            stop_viewer(server, viewer)
        os.makedirs(directory, exist_ok=True)
        subprocess.run(["convert", plain, "-resize", "50%", *PNG_OPTIONS,
                        os.path.join(directory, "screenshot.png")], check=True)
        subprocess.run(["convert", fog, wireframe, "-resize", "33.3333%", "+append", *PNG_OPTIONS,
                        os.path.join(directory, "screenshot-fog-wireframe.png")], check=True)
    print(f"Wrote {directory}/screenshot.png and {directory}/screenshot-fog-wireframe.png")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(TOP, "build", "linux"))
    parser.add_argument("--readme-pictures", metavar="DIR")
    args = parser.parse_args()
    harness.use_build(args.build)
    try:
        if args.readme_pictures:
            readme_pictures(args.readme_pictures)
        else:
            spinning_demo()
    except (AssertionError, RuntimeError, subprocess.CalledProcessError) as failure:
        print(f"shell-viewer demo: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

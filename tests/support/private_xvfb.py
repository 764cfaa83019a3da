#!/usr/bin/env python3
"""A private Xvfb: the one way the tests and tools get an X display.

The server takes a free display number (-displayfd), never resets when its last
client leaves (-noreset: a reset drops connections that arrive meanwhile) and
listens on no TCP port. It counts as started once xdpyinfo gets an answer.

  private_xvfb.py [--screen WxHxD] [--no-glx] [--if-no-display] -- COMMAND...
      runs COMMAND with DISPLAY set to the server, then stops the server;
      exits with COMMAND's status (77 when Xvfb is not installed).
      --if-no-display: a DISPLAY that answers is used as it is.
  private_xvfb.py [--screen WxHxD] [--no-glx]
      prints the display once the server answers and keeps it until
      terminated (for shell scripts: tools/xvfb.sh).

From Python: `with private_xvfb.start(width, height, glx=True) as server:`
server.display names it.
"""
import argparse
import ctypes
import os
import signal
import subprocess
import sys
import time

from stop_process import stop_process

MISSING = 77  # exit status when Xvfb is not installed; CTest counts it a skip


class XvfbMissing(RuntimeError):
    pass


def _die_with_parent():
    # The server goes with whoever started it, however that ends.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def answers(display):
    env = dict(os.environ, DISPLAY=display)
    return subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


class Server:
    def __init__(self, screen="1920x1080x24", glx=True, timeout=20):
        read_end, write_end = os.pipe()
        # No auto-repeat (-r): on a busy machine xdotool can be held up
        # between a key's press and its release for longer than the repeat
        # delay, and the server would type the key again.
        command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                   "-noreset", "-nolisten", "tcp", "-r"]
        if not glx:
            command += ["-extension", "GLX"]
        try:
            # The server as installed, whatever a test preloads into itself.
            env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
            self.process = subprocess.Popen(command, pass_fds=(write_end,), env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            preexec_fn=_die_with_parent)
        except FileNotFoundError:
            os.close(read_end)
            raise XvfbMissing("Xvfb is not installed")
        finally:
            os.close(write_end)
        try:
            number = b""
            with os.fdopen(read_end, "rb") as pipe:
                while not number.endswith(b"\n"):
                    chunk = pipe.read(1)
                    if not chunk:
                        raise RuntimeError(f"Xvfb exited with status {self.process.wait()}"
                                           " before it reported a display")
                    number += chunk
            self.display = ":" + number.decode().strip()
            deadline = time.monotonic() + timeout
            while not answers(self.display):
                if time.monotonic() > deadline:
                    raise RuntimeError(f"Xvfb on {self.display} does not answer")
                time.sleep(0.05)
        except BaseException:
            self.stop()
            raise

    def stop(self):
        stop_process(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def start(width=1920, height=1080, glx=True, depth=24):
    return Server(f"{width}x{height}x{depth}", glx)


def main(argv):
    parser = argparse.ArgumentParser(description="Runs COMMAND on a private Xvfb.")
    parser.add_argument("--screen", default="1920x1080x24", help="WIDTHxHEIGHTxDEPTH")
    parser.add_argument("--no-glx", action="store_true", help="a server without GLX")
    parser.add_argument("--if-no-display", action="store_true",
                        help="use DISPLAY as it is when a server answers there")
    parser.add_argument("command", nargs="*")
    options = parser.parse_args(argv)
    command = options.command
    display = os.environ.get("DISPLAY", "")
    # Listing a test program's tests needs no display.
    if command and ("--gtest_list_tests" in command
                    or options.if_no_display and display and answers(display)):
        os.execvp(command[0], command)
    try:
        server = Server(options.screen, not options.no_glx)
    except XvfbMissing as missing:
        print(f"private_xvfb: {missing}", file=sys.stderr)
        return MISSING
    with server:
        if not command:
            # Until terminated: a shell script's server.
            signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
            print(server.display, flush=True)
            server.process.wait()
            return 1
        env = dict(os.environ, DISPLAY=server.display)
        env.pop("WAYLAND_DISPLAY", None)
        status = subprocess.run(command, env=env).returncode
        return status if status >= 0 else 128 - status  # as a shell reports a signal


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

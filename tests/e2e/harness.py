"""Driving the real viewer under a private Xvfb with real X input.

Each test gets its own X server (-noreset, display picked with -displayfd), so
no state leaks between tests. Input goes through XTest (xdotool); pixels are
read back from the X server (xwd). Every viewer run sits under `timeout -s KILL`.

The same journeys drive the Windows build under Wine: SHELL_VIEWER_COMMAND is
then the Wine loader and the .exe, and SHELL_VIEWER_WINESERVER names the
wineserver of the prepared WINEPREFIX (see tests/windows/wine_prefix.sh).
"""
import codecs
import os
import re
import shlex
import signal
import struct
import subprocess
import sys
import tempfile
import time

VIEWER = os.environ.get("SHELL_VIEWER_BINARY", "")
VIEWER_COMMAND = shlex.split(os.environ.get("SHELL_VIEWER_COMMAND", "")) or [VIEWER]
WINESERVER = os.environ.get("SHELL_VIEWER_WINESERVER", "")
UNDER_WINE = bool(WINESERVER)
MESSAGEBOX_SPY = os.environ.get("MESSAGEBOX_SPY", "")
X11_CLOSE_REQUEST = os.environ.get("X11_CLOSE_REQUEST", "")
STATE_PROBE = os.environ.get("STATE_PROBE", "")
INPUT_STORM = os.environ.get("INPUT_STORM", "")

WINDOW_TITLE = " soft by Quillfen - press \u00b4p\u00b4 key "
STARTUP_CAPTION = "soft by Quillfen - quillfen@example.org "
STARTUP_TEXT = " mouse: touch the window image for movement----- "
PURPLE = (102, 0, 128)
DULL_RED = (128, 64, 64)

GUI_TIMEOUT = 60  # seconds before the whole viewer run is killed
WINE_TIMEOUT = 30  # for each wineserver command


def wait_for(predicate, timeout=10.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


class XServer:
    def __init__(self, width=1920, height=1080, glx=True):
        self.width = width
        self.height = height
        self.glx = glx
        self.process = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                   f"{self.width}x{self.height}x24", "-noreset", "-nolisten", "tcp"]
        if not self.glx:
            command += ["-extension", "GLX"]
        self.process = subprocess.Popen(command, pass_fds=(write_end,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not report a display")
                number += chunk
        self.display = ":" + number.decode().strip()
        wait_for(lambda: subprocess.run(["xdpyinfo"], env=self.env(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0,
                 timeout=10, what="Xvfb to answer")
        if UNDER_WINE:
            # One Wine session per X server: Wine's desktop process keeps the
            # screen size of the display it first met for the session's life.
            # Kept running between launches, it makes each start quick.
            self.wineserver("-p")
        return self

    def __exit__(self, *exc):
        if UNDER_WINE:
            self.wineserver("-k")
            self.wineserver("-w")
        if self.process:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def wineserver(self, option):
        subprocess.run(["timeout", "-k", "5", str(WINE_TIMEOUT), WINESERVER, option], env=self.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def env(self, **extra):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def run(self, *command, check=True):
        return subprocess.run(list(command), env=self.env(), check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    # --- windows -----------------------------------------------------------
    def top_windows(self):
        """[(id, title, x, y, width, height)] of the root's mapped children."""
        out = self.run("xwininfo", "-root", "-children").stdout
        found = []
        for line in out.splitlines():
            m = re.match(r'\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
            if not m:
                continue
            wid = int(m.group(1), 16)
            if not self.is_viewable(wid):
                continue
            found.append((wid, m.group(2), int(m.group(5)), int(m.group(6)),
                          int(m.group(3)), int(m.group(4))))
        return found

    def is_viewable(self, wid):
        out = self.run("xwininfo", "-id", str(wid), check=False).stdout
        return "IsViewable" in out

    def window_titled(self, title):
        for window in self.top_windows():
            if window[1] == title:
                return window
        return None

    def wait_window(self, title, timeout=15):
        return wait_for(lambda: self.window_titled(title), timeout, what=f"window {title!r}")

    def client_area(self, window):
        """(x, y, width, height) of a window's client area on the screen. Wine
        draws the frame itself and gives an OpenGL client area a child window;
        a window without children is all client area."""
        out = self.run("xwininfo", "-tree", "-id", str(window[0])).stdout
        children = re.findall(r"^\s+0x[0-9a-f]+ .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)$",
                              out, re.MULTILINE)
        if len(children) == 1:
            width, height, x, y = (int(v) for v in children[0])
            return (x, y, width, height)
        return window[2:]

    def wait_no_window(self, title, timeout=10):
        wait_for(lambda: self.window_titled(title) is None, timeout, what=f"{title!r} to go")

    def dismiss_box(self, wid, key="Return"):
        """Focuses a message box and types a key into it, until the box goes.
        A key typed into a box the very moment it gets the focus can be lost
        (Wine has dropped the press and delivered only the release), so the
        key is typed again while the box stays up."""
        for _ in range(3):
            focused = self.run("xdotool", "windowfocus", "--sync", str(wid), check=False)
            if focused.returncode == 0:
                self.run("xdotool", "key", "--window", str(wid), key, check=False)
            try:
                wait_for(lambda: not self.is_viewable(wid), timeout=3, what="the box to go")
                return
            except AssertionError:
                pass
        raise AssertionError(f"the box {wid:#x} did not go on {key}")

    # --- input -------------------------------------------------------------
    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "30", *keys)

    def move(self, x, y):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y))

    def press(self, button=1):
        self.run("xdotool", "mousedown", str(button))

    def release(self, button=1):
        self.run("xdotool", "mouseup", str(button))

    def close_request(self, wid):
        subprocess.run([X11_CLOSE_REQUEST, str(wid)], env=self.env(), check=True)

    # --- pixels ------------------------------------------------------------
    def screenshot(self):
        return Screenshot(self.run_bytes("xwd", "-root", "-silent"))

    def run_bytes(self, *command):
        return subprocess.run(list(command), env=self.env(), check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout


class Screenshot:
    """An XWD image of the root window (24-bit TrueColor, 32 bits a pixel)."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size = fields[0]
        self.width, self.height = fields[4], fields[5]
        self.little_endian = fields[7] == 0
        self.bits_per_pixel = fields[11]
        self.bytes_per_line = fields[12]
        self.masks = fields[14:17]
        colors = fields[19]
        self.pixels = data[header_size + 12 * colors:]

    def pixel(self, x, y):
        offset = y * self.bytes_per_line + x * (self.bits_per_pixel // 8)
        raw = self.pixels[offset:offset + 4]
        value = struct.unpack("<I" if self.little_endian else ">I", raw)[0]
        result = []
        for mask in self.masks:
            shift = (mask & -mask).bit_length() - 1
            result.append((value & mask) >> shift)
        return tuple(result)

    def region(self, x, y, width, height):
        """The pixels of a rectangle as bytes, for comparing two pictures."""
        row_bytes = width * (self.bits_per_pixel // 8)
        start = x * (self.bits_per_pixel // 8)
        return b"".join(self.pixels[(y + r) * self.bytes_per_line + start:
                                    (y + r) * self.bytes_per_line + start + row_bytes]
                        for r in range(height))

    def count_where(self, x, y, width, height, predicate):
        return sum(1 for yy in range(y, y + height) for xx in range(x, x + width)
                   if predicate(self.pixel(xx, yy)))


# Wine's relay trace of MessageBoxA, the one DLL entry point the prefix has it
# trace (window procedure calls are traced too, into the same file):
#   Call user32.MessageBoxA(owner,address "text",address "caption",type) ret=...
# Strings are C-escaped: \n, \", \\ and \xNN for other bytes.
RELAYED_MESSAGEBOX = re.compile(rb'Call user32\.MessageBoxA\([0-9a-f]+,[0-9a-f]+ "((?:[^"\\]|\\.)*)",'
                                rb'[0-9a-f]+ "((?:[^"\\]|\\.)*)",([0-9a-f]+)\)')


def unescape_relayed(text):
    return codecs.escape_decode(text)[0].decode("cp1252")


class Viewer:
    """One run of the real binary on a given X server."""

    def __init__(self, server, spy=True, extra_env=None, binary=None, preload=(),
                 gui_timeout=GUI_TIMEOUT):
        self.server = server
        self.spy_log = None
        env = server.env(**(extra_env or {}))
        libraries = list(preload)
        if spy and UNDER_WINE:
            env["WINEDEBUG"] = "-all,+relay"
        elif spy and MESSAGEBOX_SPY:
            handle, self.spy_log = tempfile.mkstemp(prefix="messagebox-")
            os.close(handle)
            libraries.append(MESSAGEBOX_SPY)
            env["MESSAGEBOX_SPY_LOG"] = self.spy_log
        if libraries:
            env["LD_PRELOAD"] = " ".join(libraries)
        self.spy = spy
        # Standard error goes to a file: a pipe nobody reads while the viewer
        # runs could fill up and stop it.
        self.stderr_file = tempfile.TemporaryFile(prefix="viewer-stderr-")
        # A session of its own, so that closing kills the viewer and not only timeout(1).
        command = [binary] if binary else VIEWER_COMMAND
        self.process = subprocess.Popen(["timeout", "-s", "KILL", str(gui_timeout), *command],
                                        env=env, stdout=subprocess.DEVNULL, stderr=self.stderr_file,
                                        start_new_session=True)
        self.stderr = b""

    def stderr_so_far(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read()

    def boxes_shown(self):
        """[(flags, title, message)] of every message box asked for so far."""
        if self.spy and UNDER_WINE:
            return [(int(kind, 16), unescape_relayed(caption), unescape_relayed(text))
                    for text, caption, kind in RELAYED_MESSAGEBOX.findall(self.stderr_so_far())]
        if not self.spy_log:
            return []
        with open(self.spy_log, "rb") as log:
            parts = log.read().split(b"\0")
        records = []
        for i in range(0, len(parts) - 2, 3):
            records.append((int(parts[i]), parts[i + 1].decode(), parts[i + 2].decode()))
        return records

    def wait_exit(self, timeout=10):
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError(f"viewer still running after {timeout}s")
        self.stderr = self.stderr_so_far()
        return self.process.returncode

    def report(self):
        """Tells on standard error how far the viewer got, for a failed test."""
        running = "running" if self.process.poll() is None else f"exited {self.process.returncode}"
        tail = self.stderr_so_far().decode(errors="replace").splitlines()[-15:]
        windows = [w[1] for w in self.server.top_windows()]
        sys.stderr.write(f"viewer {running}; windows {windows}; its last output:\n")
        sys.stderr.write("".join(f"  {line}\n" for line in tail))

    def viewer_pid(self):
        """The viewer's own process id (it runs as the child of timeout(1))."""
        out = subprocess.run(["pgrep", "-P", str(self.process.pid)], stdout=subprocess.PIPE,
                             text=True).stdout.split()
        return int(out[0]) if out else None

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()

    def close(self):
        if self.process.returncode is None:
            self.kill()
        self.stderr_file.close()
        if self.spy_log and os.path.exists(self.spy_log):
            os.unlink(self.spy_log)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def start_to_window(server, **viewer_options):
    """Starts the viewer, dismisses the start-up box with Return and returns
    (viewer, window) once the viewer window is up and drawn."""
    viewer = Viewer(server, **viewer_options)
    try:
        box = server.wait_window(STARTUP_CAPTION)
        server.dismiss_box(box[0])
        window = server.wait_window(WINDOW_TITLE)
        # The first frames follow the first paint at once.
        wait_for(lambda: background(server, window) == PURPLE, what="the first frame")
    except BaseException:
        viewer.report()
        viewer.close()
        raise
    return viewer, window


def background(server, window):
    """A pixel near the client area's top-left corner: the shell never
    reaches it, whatever its orientation."""
    x, y, _, _ = server.client_area(window)
    return server.screenshot().pixel(x + 5, y + 5)

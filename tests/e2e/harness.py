"""Driving the real viewer under a private Xvfb with real X input: the tests,
the demo (tools/demo.py) and the bench (bench/bench.py) all go through here.

Each test gets its own X server (-noreset, display picked with -displayfd), so
no state leaks between tests; under Wine, the tests of one process share one
server and Wine session of each size, unless a test changes them
(XServer.not_shared). Input goes through XTest (xdotool); pixels are
read back from the X server (xwd). Every viewer run sits under `timeout -s KILL`.

Tests wait on the viewer's own signals, never on time (see Viewer.fence,
Viewer.sync, Viewer.wait_swaps and Viewer.dismiss_box).

The same journeys drive the Windows build under Wine: SHELL_VIEWER_COMMAND is
then the Wine loader and the .exe, and SHELL_VIEWER_WINESERVER names the
wineserver of the prepared WINEPREFIX (see tests/windows/wine_prefix.sh).
An arm64 build runs under qemu-user on an amd64 machine: SHELL_VIEWER_COMMAND
is then qemu-aarch64-static and the program, and the preloads are arm64 ones.
"""
import atexit
import codecs
import ctypes
import mmap
import os
import re
import shlex
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import private_xvfb  # noqa: E402
import session_bus  # noqa: E402

VIEWER = os.environ.get("SHELL_VIEWER_BINARY", "")
VIEWER_COMMAND = shlex.split(os.environ.get("SHELL_VIEWER_COMMAND", "")) or [VIEWER]
WINESERVER = os.environ.get("SHELL_VIEWER_WINESERVER", "")
UNDER_WINE = bool(WINESERVER)
# qemu-user runs the program of another architecture: the preloads are for it
# alone, not for timeout(1) that starts it.
UNDER_QEMU = os.path.basename(VIEWER_COMMAND[0]).startswith("qemu-")
MESSAGEBOX_SPY = os.environ.get("MESSAGEBOX_SPY", "")
STATE_PROBE = os.environ.get("STATE_PROBE", "")
INPUT_STORM = os.environ.get("INPUT_STORM", "")

# The program's texts and names as the tests, the demo and the bench look
# for them: here alone.
APP_ID = "shell-viewer"  # its window class and Wayland app id
WINDOW_TITLE = " soft by Quillfen - press \u00b4p\u00b4 key "
STARTUP_CAPTION = "soft by Quillfen - quillfen@example.org "
STARTUP_TEXT = " mouse: touch the window image for movement----- "


def lost_display_line(display):
    """The program's last line when the display has gone: display is ":1" for
    an X server, "Wayland display wayland-1" for a compositor."""
    kind = "" if display.startswith("Wayland") else "display "
    return f"{APP_ID}: lost the connection to the {kind}{display}\n"


PURPLE = (102, 0, 128)
DULL_RED = (128, 64, 64)


def use_build(build):
    """Takes the viewer and the preloads from a build directory (the linux
    preset's, the bench's) wherever the environment names none, as ctest's
    does: for the demo and the bench."""
    global VIEWER, VIEWER_COMMAND, STATE_PROBE, MESSAGEBOX_SPY
    preloads = os.path.join(build, "tests", "e2e", "preloads")
    VIEWER = VIEWER or os.path.join(build, "app", "shell-viewer")
    VIEWER_COMMAND = shlex.split(os.environ.get("SHELL_VIEWER_COMMAND", "")) or [VIEWER]
    STATE_PROBE = STATE_PROBE or os.path.join(preloads, "libstate_probe.so")
    MESSAGEBOX_SPY = MESSAGEBOX_SPY or os.path.join(preloads, "libmessagebox_spy.so")


# How many times longer every step may take: tools/wine32-root.sh sets it
# where the 32-bit Wine tests run every i386 program under qemu-i386.
SLACK = int(os.environ.get("SHELL_VIEWER_SLACK", "1"))


def slack(seconds):
    """A time limit, with the slack that emulation needs."""
    return seconds * SLACK


GUI_TIMEOUT = slack(120)  # seconds before the whole viewer run is killed: a net for hangs
STARTING_TIMEOUT = 45  # for the viewer to show its box, its window, its first frame
WINE_TIMEOUT = slack(30)  # for each wineserver command


def wait_for(predicate, timeout=10.0, interval=0.05, what="condition"):
    """Waits until predicate() is true, for timeout seconds (with slack)."""
    timeout = slack(timeout)
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


class XServer:
    # Under Wine, the X server (with its Wine session) that the last test left
    # for the next one: {"kind": (width, height, glx), "parts": (...)}.
    kept = None

    def __init__(self, width=1920, height=1080, glx=True):
        self.width = width
        self.height = height
        self.glx = glx
        self.process = None
        self.display = None
        self.bus = None
        self.shareable = True

    def __enter__(self):
        kind = (self.width, self.height, self.glx)
        kept, XServer.kept = XServer.kept, None
        if kept and kept["kind"] == kind:
            self.server, self.bus = kept["parts"]
            self.process = self.server.process
            self.display = self.server.display
            return self
        if kept:
            # A prefix has one Wine session at a time.
            self.adopt(kept).stop()
        self.server = private_xvfb.start(self.width, self.height, glx=self.glx)
        self.process = self.server.process
        self.display = self.server.display
        try:
            self.bus = session_bus.start()
        except BaseException:
            self.server.stop()
            raise
        if UNDER_WINE:
            # One Wine session per X server: Wine's desktop process keeps the
            # screen size of the display it first met for the session's life.
            # Kept running between launches, it makes each start quick.
            self.wineserver("-p")
        return self

    def __exit__(self, exc_type, *exc):
        if UNDER_WINE and self.shareable and exc_type is None and self.unused():
            # A session's start (wineserver, Wine's desktop and services)
            # costs seconds, and ten under qemu-i386: the next test of this
            # process that asks for the same kind of server takes this one.
            XServer.kept = {"kind": (self.width, self.height, self.glx),
                            "parts": (self.server, self.bus)}
            return
        self.stop()

    def not_shared(self):
        """Says that a test changes what the next test would find (the
        keyboard's map, Wine's settings): the server and its session end with
        the test."""
        self.shareable = False

    def unused(self):
        """Whether the server is as a new one would be: no button or key
        held (a test may end in the middle of a drag), and no window of the
        test's programs left (Wine destroys a killed program's windows on
        its own time)."""
        if not self.input_at_rest():
            return False
        try:
            wait_for(lambda: not self.top_windows(), timeout=10,
                     what="the last test's windows to go")
        except AssertionError:
            return False
        return True

    def input_at_rest(self):
        """Whether no pointer button and no key is down on the server."""
        xlib = Xlib.library()
        display = xlib.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError(f"cannot open display {self.display}")
        try:
            windows = (ctypes.c_ulong * 2)()
            places = (ctypes.c_int * 4)()
            mask = ctypes.c_uint()
            xlib.XQueryPointer(display, xlib.XDefaultRootWindow(display),
                               ctypes.byref(windows, 0), ctypes.byref(windows, 8),
                               ctypes.byref(places, 0), ctypes.byref(places, 4),
                               ctypes.byref(places, 8), ctypes.byref(places, 12),
                               ctypes.byref(mask))
            keys = ctypes.create_string_buffer(32)
            xlib.XQueryKeymap(display, keys)
        finally:
            xlib.XCloseDisplay(display)
        buttons = mask.value & 0x1F00  # Button1Mask to Button5Mask
        return buttons == 0 and not any(keys.raw)

    @classmethod
    def adopt(cls, kept):
        server = cls(*kept["kind"])
        server.server, server.bus = kept["parts"]
        server.process = server.server.process
        server.display = server.server.display
        return server

    def stop(self):
        if UNDER_WINE:
            self.wineserver("-k")
            self.wineserver("-w")
        if self.bus:
            self.bus.close()
        if self.process:
            self.server.stop()

    @staticmethod
    def stop_kept():
        kept, XServer.kept = XServer.kept, None
        if kept:
            XServer.adopt(kept).stop()

    def wineserver(self, option):
        subprocess.run(["timeout", "-k", "5", str(WINE_TIMEOUT), WINESERVER, option], env=self.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def env(self, **extra):
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env["DISPLAY"] = self.display
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        # What zenity's GTK box would otherwise write into the viewer's
        # standard error about this desktop: that Xvfb has no DRI3 for GTK
        # 4's OpenGL (it draws without), and that no accessibility bus runs.
        env["GDK_DISABLE"] = "gl"
        env["GTK_A11Y"] = "none"
        env.update(extra)
        return env

    def run(self, *command, check=True):
        return subprocess.run(list(command), env=self.env(), check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    # --- windows -----------------------------------------------------------
    def top_windows(self):
        """[(id, title, x, y, width, height)] of the root's mapped children."""
        return self.viewable_windows(self.run("xwininfo", "-root", "-children").stdout)

    def viewable_windows(self, listing):
        """[(id, title, x, y, width, height)] of the named windows in an
        xwininfo listing (-children or -tree) that are mapped, with their
        places on the screen."""
        found = []
        for line in listing.splitlines():
            m = re.match(r'\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+'
                         r'\s+\+(-?\d+)\+(-?\d+)$', line)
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

    def client_child(self, window):
        """(id, x, y, width, height) of a window's one child, or None. Wine
        draws the frame itself and gives an OpenGL client area a child
        window."""
        out = self.run("xwininfo", "-tree", "-id", str(window[0])).stdout
        children = re.findall(r"^\s+(0x[0-9a-f]+) .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)$",
                              out, re.MULTILINE)
        if len(children) != 1:
            return None
        wid, width, height, x, y = children[0]
        return (int(wid, 16), int(x), int(y), int(width), int(height))

    def client_area(self, window):
        """(x, y, width, height) of a window's client area on the screen; a
        window without a child is all client area."""
        child = self.client_child(window)
        return child[1:] if child else window[2:]

    def client_shot(self, window):
        """The client area's pixels as the server has them, from the window
        that shows it alone: a quarter of a whole-screen capture, and as much
        quicker. Pixel (0, 0) is the client area's top-left corner."""
        return Screenshot(self.client_xwd(window))

    def client_xwd(self, window):
        """The client area as an XWD image file's bytes."""
        child = self.client_child(window)
        wid = child[0] if child else window[0]
        return self.run_bytes("xwd", "-id", str(wid), "-silent")

    def client_picture(self, window):
        """The client area's pixels as bytes, for comparing two pictures."""
        shot = self.client_shot(window)
        return shot.region(0, 0, shot.width, shot.height)

    def wait_no_window(self, title, timeout=10):
        wait_for(lambda: self.window_titled(title) is None, timeout, what=f"{title!r} to go")

    def window_title(self, wid):
        """The title of a window, or None once no such window exists."""
        out = self.run("xwininfo", "-id", str(wid), check=False).stdout
        m = re.search(r'^xwininfo: Window id: 0x[0-9a-f]+ "(.*)"$', out, re.MULTILINE)
        return m.group(1) if m else None

    def listens_to_keys(self, wid):
        """True once some client of a window selects its key events: a key
        sent before that is lost."""
        out = self.run("xwininfo", "-events", "-id", str(wid), check=False).stdout
        wanted = re.search(r"Someone wants these events:\n((?:\s+\S+\n)*)", out)
        return bool(wanted) and "KeyPress" in wanted.group(1).split()

    def window_class(self, wid):
        """The (instance, class) of a window's WM_CLASS, or None."""
        out = self.run("xprop", "-id", str(wid), "WM_CLASS", check=False).stdout
        m = re.search(r'^WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', out, re.MULTILINE)
        return (m.group(1), m.group(2)) if m else None

    def shown_by_zenity(self, wid):
        """Whether a box is zenity's GTK dialog: SDL's box on Wayland, and on
        X11 too where SDL 3 serves SDL 2. SDL 2's own X11 box draws itself.
        (GTK 3 names the class "Zenity", GTK 4 "zenity".)"""
        names = self.window_class(wid)
        return names is not None and names[0] == "zenity"

    def box_ready_for_keys(self, wid):
        """Whether a key typed into a box now is taken. SDL 2's box selects
        core key events once it can handle them; GTK takes keys through the
        X Input extension, which xwininfo does not show, from the moment it
        maps the window."""
        if self.shown_by_zenity(wid):
            return self.is_viewable(wid)
        return self.listens_to_keys(wid)

    def parent(self, wid):
        """A window's parent, or None for the root's children, the root
        itself (its parent is 0x0) and a window gone."""
        out = self.run("xwininfo", "-children", "-id", str(wid), check=False).stdout
        m = re.search(r"Parent window id: (0x[0-9a-f]+)( \(the root window\))?", out)
        return None if m is None or m.group(2) else int(m.group(1), 16) or None

    def focus_within(self, wid):
        """Whether the keyboard focus is on a window or inside it: GTK gives
        the focus to a child window of its own."""
        out = self.run("xdotool", "getwindowfocus", check=False).stdout.strip()
        # 0 is no focus at all (None) and 1 the pointer's window (PointerRoot):
        # no window to look up (xwininfo would wait for a click to pick one).
        focused = int(out) if out.isdigit() and int(out) > 1 else None
        while focused is not None:
            if focused == wid:
                return True
            focused = self.parent(focused)
        return False

    # --- input -------------------------------------------------------------
    def key(self, *keys):
        self.run("xdotool", "key", "--delay", "30", *keys)

    def pointer(self):
        """(x, y) of the pointer on the screen."""
        out = self.run("xdotool", "getmouselocation", "--shell").stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        """Moves the pointer and returns once the server has moved it. (A
        move to where the pointer already is moves nothing, and xdotool's
        --sync would wait for a motion that never comes.)"""
        if self.pointer() != (x, y):
            self.run("xdotool", "mousemove", "--sync", str(x), str(y))

    def press(self, button=1):
        self.run("xdotool", "mousedown", str(button))

    def release(self, button=1):
        self.run("xdotool", "mouseup", str(button))

    def close_request(self, wid):
        """Asks a top-level window to close the way a window manager does: a
        WM_PROTOCOLS client message carrying WM_DELETE_WINDOW."""
        self.send_protocol(wid, b"WM_DELETE_WINDOW")

    def take_focus(self, wid):
        """Hands a window the focus the way a window manager does for one
        that names WM_TAKE_FOCUS among its protocols, as Wine's do: Wine then
        makes it the active window, where the X focus alone does not."""
        self.send_protocol(wid, b"WM_TAKE_FOCUS")

    def send_protocol(self, wid, protocol):
        """Sends a window a WM_PROTOCOLS client message carrying protocol."""
        xlib = Xlib.library()
        display = xlib.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError(f"cannot open display {self.display}")
        try:
            event = Xlib.Event()
            event.xclient.type = Xlib.CLIENT_MESSAGE
            event.xclient.window = wid
            event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", False)
            event.xclient.format = 32
            event.xclient.data[0] = xlib.XInternAtom(display, protocol, False)
            event.xclient.data[1] = 0  # CurrentTime
            if not xlib.XSendEvent(display, wid, False, 0, ctypes.byref(event)):
                raise RuntimeError("XSendEvent failed")
            xlib.XSync(display, False)
        finally:
            xlib.XCloseDisplay(display)

    # --- pixels ------------------------------------------------------------
    def screenshot(self):
        return Screenshot(self.run_bytes("xwd", "-root", "-silent"))

    def run_bytes(self, *command):
        return subprocess.run(list(command), env=self.env(), check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout


atexit.register(XServer.stop_kept)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class Xlib:
    """The few Xlib calls the tests make (a close request, what is held
    down), through ctypes: no helper
    program to build, and so none for the Windows build's tests to borrow
    from a Linux build."""
    CLIENT_MESSAGE = 33  # ClientMessage
    Event = XEvent
    _library = None

    @classmethod
    def library(cls):
        if cls._library is None:
            xlib = ctypes.CDLL("libX11.so.6")
            xlib.XOpenDisplay.restype = ctypes.c_void_p
            xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            xlib.XInternAtom.restype = ctypes.c_ulong
            xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
            xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
            xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            xlib.XDefaultRootWindow.restype = ctypes.c_ulong
            xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            xlib.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
            xlib.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
            xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            cls._library = xlib
        return cls._library


class NoServer(XServer):
    """A display number that no X server answers on, held so for as long as
    the context lasts. Other X servers on the machine (other test runs) pick
    free numbers too: a number is kept from them by its lock file, which
    names this live process, as a running server's would."""

    FIRST = 400  # away from the low numbers that servers usually take

    def __enter__(self):
        XServer.stop_kept()
        for number in range(self.FIRST, self.FIRST + 200):
            lock = f"/tmp/.X{number}-lock"
            try:
                handle = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(handle, b"%10d\n" % os.getpid())
            os.close(handle)
            self.lock = lock
            self.display = f":{number}"
            if subprocess.run(["xdpyinfo"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode != 0:
                return self
            os.unlink(lock)  # a server without a lock file answers there
        raise RuntimeError("no free display number")

    def __exit__(self, *exc):
        os.unlink(self.lock)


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


# --- what the viewer is doing --------------------------------------------
#
# Tests wait on the viewer's own signals, never on time: how many frames it
# has swapped, whether it has taken a key, whether it sleeps waiting for
# input. The Linux build reports them through the preloaded state probe's
# shared record (state_probe.cpp); the Windows build under Wine through Wine's
# relay trace of the calls that show them.

# The fence key: one the viewer ignores, that types no character and asks for
# no frame, and that no window manager takes for itself.
FENCE_KEY = "Pause"
FENCE_VIRTUAL_KEY = 0x13  # VK_PAUSE


class ProbeRecord:
    """The state probe's shared record: native 64-bit words, each written
    atomically on its own (see SharedRecord in preloads/state_probe.cpp).
    The tests and the bench read it here alone."""
    WORDS = ("marks", "swaps", "fence_keys", "waiting_after",
             "swap_sequence", "timed_swaps", "first_swap_ns", "last_swap_ns")
    SIZE = 8 * len(WORDS)

    def __init__(self):
        handle, self.path = tempfile.mkstemp(prefix="probe-record-")
        os.write(handle, bytes(self.SIZE))
        self.map = mmap.mmap(handle, self.SIZE)
        os.close(handle)

    def word(self, name):
        at = 8 * self.WORDS.index(name)
        return struct.unpack_from("=Q", self.map, at)[0]

    def swaps(self):
        return self.word("swaps")

    def swap_times(self):
        """(swaps, first_ns, last_ns): the swaps so far and the CLOCK_MONOTONIC
        times at which the first and the latest returned, read consistently."""
        while True:
            before = self.word("swap_sequence")
            values = tuple(self.word(name) for name in ("timed_swaps", "first_swap_ns",
                                                          "last_swap_ns"))
            if before % 2 == 0 and self.word("swap_sequence") == before:
                return values

    def keys_taken(self):
        return self.word("fence_keys")

    def idle_after(self, keys):
        """True when the viewer sleeps in a wait it began after taking that
        many fence keys: it has handled all input up to the last of them and
        has no frame to draw."""
        return self.word("waiting_after") > keys

    def close(self):
        self.map.close()
        os.unlink(self.path)


# Wine's relay trace, one line per call and return of the DLL entry points
# the prefix names (tests/windows/wine_prefix.sh), and of window procedures:
#   0024:Call user32.MessageBoxA(owner,address "text",address "caption",type) ret=...
#   0024:Ret  user32.MessageBoxA() retval=00000001 ret=...
#   0024:Call window proc 0x... (hwnd=0x...,msg=WM_KEYUP,wp=00000013,lp=...)
# Strings are C-escaped: \n, \", \\ and \xNN for other bytes.
RELAYED_MESSAGEBOX = re.compile(rb'Call user32\.MessageBoxA\([0-9a-f]+,[0-9a-f]+ "((?:[^"\\]|\\.)*)",'
                                rb'[0-9a-f]+ "((?:[^"\\]|\\.)*)",([0-9a-f]+)\)')
RELAYED_CALL = re.compile(rb'^([0-9a-f]+):(Call|Ret)\s+(?:(\w+\.\w+)\(|window proc .*msg=(\w+),wp=([0-9a-f]+))'
                          rb'(?:.*retval=([0-9a-f]+))?')


def unescape_relayed(text):
    return codecs.escape_decode(text)[0].decode("cp1252")


class RelayTrace:
    """The same signals as ProbeRecord, read from Wine's relay trace as it
    grows. The program's loop peeks before it takes a message only while it
    has frames to draw; so a GetMessageA that does not follow a successful
    peek is the loop with nothing to draw, asleep until it returns."""

    def __init__(self, path_of_trace):
        self.read_trace = path_of_trace
        self.offset = 0
        self.partial = b""
        self.swap_count = 0
        self.fence_keys = 0
        self.waiting_after = 0
        self.peek_found = False
        self.boxes_returned = []
        self.main_thread = None
        self.in_box = False
        self.box_is_active = False

    def update(self):
        data = self.read_trace(self.offset)
        self.offset += len(data)
        lines = (self.partial + data).split(b"\n")
        self.partial = lines.pop()
        for line in lines:
            self.take(line)

    def take(self, line):
        m = RELAYED_CALL.match(line)
        if not m:
            return
        thread, kind, function, message, wparam, retval = m.groups()
        # The trace also holds the processes Wine starts for the session
        # (they inherit WINEDEBUG): only the viewer's main thread counts,
        # the one that shows the start-up box before anything else.
        if self.main_thread is None and function == b"user32.MessageBoxA":
            self.main_thread = thread
        if thread != self.main_thread:
            return
        if function is None:  # a window procedure
            self.peek_found = False
            if kind == b"Call" and message == b"WM_KEYUP" and int(wparam, 16) == FENCE_VIRTUAL_KEY:
                self.fence_keys += 1
            # While a box is up the thread's only top-level window is the box.
            if kind == b"Call" and message == b"WM_ACTIVATE" and self.in_box:
                self.box_is_active = int(wparam, 16) & 0xFFFF != 0  # WA_INACTIVE is 0
            return
        if function == b"user32.GetMessageA":
            if kind == b"Call":
                self.waiting_after = 0 if self.peek_found else self.fence_keys + 1
            else:
                self.waiting_after = 0
            self.peek_found = False
        elif function == b"user32.PeekMessageA":
            self.waiting_after = 0
            self.peek_found = kind == b"Ret" and retval is not None and int(retval, 16) != 0
        elif function == b"gdi32.SwapBuffers":
            self.peek_found = False
            if kind == b"Ret":
                self.swap_count += 1
        elif function == b"user32.MessageBoxA":
            self.in_box = kind == b"Call"
            self.box_is_active = False
            if kind == b"Ret":
                self.boxes_returned.append(int(retval, 16))

    def swaps(self):
        self.update()
        return self.swap_count

    def keys_taken(self):
        self.update()
        return self.fence_keys

    def idle_after(self, keys):
        self.update()
        return self.waiting_after > keys

    def box_active(self):
        """Whether the box up now is the active window, the one Wine hands
        the keys to: its window procedure's last WM_ACTIVATE said so."""
        self.update()
        return self.box_is_active

    def close(self):
        pass


class Viewer:
    """One run of the real binary on a given X server.

    The fences (fence, sync, wait_swaps, swaps) need the state probe on Linux
    (given by default) and the relay trace under Wine (spy=True, the default).
    """

    def __init__(self, server, spy=True, extra_env=None, binary=None, preload=(),
                 gui_timeout=GUI_TIMEOUT, probe=True):
        self.server = server
        self.spy_log = None
        self.signals = None
        env = server.env(**(extra_env or {}))
        libraries = list(preload)
        if spy and UNDER_WINE:
            env["WINEDEBUG"] = "-all,+relay"
        elif spy and MESSAGEBOX_SPY:
            handle, self.spy_log = tempfile.mkstemp(prefix="messagebox-")
            os.close(handle)
            libraries.append(MESSAGEBOX_SPY)
            env["MESSAGEBOX_SPY_LOG"] = self.spy_log
        command = [binary] if binary else VIEWER_COMMAND
        if probe and not UNDER_WINE and STATE_PROBE:
            self.signals = ProbeRecord()
            if STATE_PROBE not in libraries:
                libraries.append(STATE_PROBE)
            env["STATE_PROBE_RECORD"] = self.signals.path
            env["STATE_PROBE_PROGRAM"] = os.path.basename(command[-1])
        if libraries and UNDER_QEMU and not binary:
            env["QEMU_SET_ENV"] = "LD_PRELOAD=" + ":".join(libraries)
        elif libraries:
            env["LD_PRELOAD"] = " ".join(libraries)
        self.spy = spy
        # Standard error goes to a file: a pipe nobody reads while the viewer
        # runs could fill up and stop it.
        self.stderr_file = tempfile.TemporaryFile(prefix="viewer-stderr-")
        if spy and UNDER_WINE:
            self.signals = RelayTrace(self.stderr_from)
        # A session of its own, so that closing kills the viewer and not only timeout(1).
        self.process = subprocess.Popen(["timeout", "-s", "KILL", str(gui_timeout), *command],
                                        env=env, stdout=subprocess.DEVNULL, stderr=self.stderr_file,
                                        start_new_session=True)
        self.stderr = b""
        self.fences_sent = 0

    def stderr_from(self, offset):
        return os.pread(self.stderr_file.fileno(), 1 << 24, offset)

    def stderr_so_far(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read()

    # --- message boxes -----------------------------------------------------
    def spy_records(self):
        """[(kind, fields)] of the message-box spy's log (Linux)."""
        if not self.spy_log:
            return []
        with open(self.spy_log, "rb") as log:
            parts = log.read().split(b"\0")
        records = []
        i = 0
        while i < len(parts) - 1:
            kind = parts[i]
            width = 3 if kind == b"box" else 1
            if i + 1 + width > len(parts) - 1:
                break
            records.append((kind, parts[i + 1:i + 1 + width]))
            i += 1 + width
        return records

    def boxes_shown(self):
        """[(flags, title, message)] of every message box asked for so far."""
        if self.spy and UNDER_WINE:
            return [(int(kind, 16), unescape_relayed(caption), unescape_relayed(text))
                    for text, caption, kind in RELAYED_MESSAGEBOX.findall(self.stderr_so_far())]
        return [(int(f[0]), f[1].decode(), f[2].decode())
                for kind, f in self.spy_records() if kind == b"box"]

    def boxes_returned(self):
        """[value] that each message box call returned, once it has."""
        if self.spy and UNDER_WINE:
            self.signals.update()
            return list(self.signals.boxes_returned)
        return [int(f[0]) for kind, f in self.spy_records() if kind == b"ret"]

    def dismiss_box(self, box, key="Return"):
        """Types a key into a message box, (id, title, ...) as top_windows
        gives it, and waits until the program's box call has returned.

        The key goes to the box once the box listens to keys. A key typed
        into a box the very moment it gets the focus can still be lost (Wine
        has dropped the press and delivered only the release), so the key is
        typed again while the call has not returned, but only while the
        window is still up with the box's title: the next box, on a new
        connection, may get the same window id, and under Wine a key sent to
        a window that is going reaches whichever window has the focus."""
        if not self.spy:
            raise AssertionError("dismiss_box waits on the box call: start the viewer with spy=True")
        wid, title = box[0], box[1]
        returned = len(self.boxes_returned())
        server = self.server
        wait_for(lambda: server.box_ready_for_keys(wid) or server.window_title(wid) != title,
                 timeout=10, what="the box to listen to keys")
        # GTK takes no keys sent to a window (XSendEvent), only keys typed
        # (XTest) where the focus is; SDL 2's box takes either.
        typed = ["xdotool", "key", key] if server.shown_by_zenity(wid) else \
            ["xdotool", "key", "--window", str(wid), key]
        for _ in range(3):
            if len(self.boxes_returned()) > returned:
                return
            if server.window_title(wid) != title or not server.is_viewable(wid):
                break  # going, and the call about to return
            if UNDER_WINE and not self.activate_box(wid, returned):
                continue
            focused = server.run("xdotool", "windowfocus", "--sync", str(wid), check=False)
            if focused.returncode == 0 and len(self.boxes_returned()) == returned:
                server.run(*typed, check=False)
            try:
                wait_for(lambda: len(self.boxes_returned()) > returned, timeout=5,
                         what="the box call to return")
                return
            except AssertionError:
                pass
        wait_for(lambda: len(self.boxes_returned()) > returned, timeout=10,
                 what=f"the box {title!r} to return on {key}")

    def activate_box(self, wid, returned):
        """Makes the box the active window, as a window manager would, unless
        it is, and waits until its window procedure has been told so. Wine
        hands keys to the active window alone, wherever the X focus is; and
        a box stays inactive for good once the X focus has been on the root
        for a moment (Wine then activates its desktop), or once any other
        window of Wine's took the activation. False if the box did not
        become active, or its call returned meanwhile."""
        signals = self.need_signals()

        def active_or_returned():
            return signals.box_active() or len(self.boxes_returned()) > returned

        if not signals.box_active():
            self.server.take_focus(wid)
        try:
            self.wait_running(active_or_returned, 5, "the box to be the active window")
        except AssertionError:
            return False
        return signals.box_active()

    # --- fences ------------------------------------------------------------
    def need_signals(self):
        if self.signals is None:
            raise AssertionError("no signals from the viewer: start it with the probe (Linux) "
                                 "or the relay trace (spy=True under Wine)")
        return self.signals

    def swaps(self):
        """Buffer swaps so far."""
        return self.need_signals().swaps()

    def wait_swaps(self, count, timeout=15, what=None):
        """Waits until the viewer has swapped at least count frames in all;
        returns the count then."""
        signals = self.need_signals()
        self.wait_running(lambda: signals.swaps() >= count, timeout,
                          what or f"{count} swaps (at {signals.swaps()})")
        return signals.swaps()

    def send_fence_key(self):
        self.server.run("xdotool", "key", FENCE_KEY)
        self.fences_sent += 1
        return self.fences_sent

    def sync(self, timeout=15):
        """Sends the fence key and waits until the viewer has taken it, and so
        all input sent before it; returns the swap count then. For a model
        that spins (the viewer never waits for input then)."""
        signals = self.need_signals()
        sent = self.send_fence_key()
        self.wait_running(lambda: signals.keys_taken() >= sent, timeout,
                          "the viewer to take the fence key")
        return signals.swaps()

    def fence(self, timeout=15):
        """Sends the fence key and waits until the viewer has taken it and
        sleeps waiting for input: everything sent before is handled and every
        frame it asked for is drawn. Returns the swap count then."""
        signals = self.need_signals()
        sent = self.send_fence_key()
        self.wait_running(lambda: signals.idle_after(sent), timeout,
                          "the viewer to take the fence key and wait for input "
                          f"(keys taken {signals.keys_taken()} of {sent})")
        return signals.swaps()

    def wait_window(self, title):
        """Waits for the viewer's window (or box) with that title and returns
        it, as top_windows gives it. The first start on a new machine is slow
        (nothing cached: libraries, fonts, Mesa's shaders, the window
        manager's first run), and all the more on a busy one: the wait is long,
        and ends at once should the viewer end instead."""
        found = []

        def shown():
            window = self.server.window_titled(title)
            if window:
                found.append(window)
            return bool(window)

        self.wait_running(shown, STARTING_TIMEOUT, f"window {title!r}")
        return found[-1]

    def wait_running(self, predicate, timeout, what):
        """wait_for, failing at once if the viewer has ended."""
        def check():
            if predicate():
                return True
            if self.process.poll() is not None:
                raise AssertionError(f"the viewer ended ({self.process.returncode}) "
                                     f"while waiting for {what}")
            return False

        wait_for(check, timeout=timeout, interval=0.01, what=what)

    # --- the process -------------------------------------------------------
    def wait_exit(self, timeout=10):
        timeout = slack(timeout)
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
        sys.stderr.write(f"viewer {running}; windows {windows}; boxes asked for "
                         f"{self.boxes_shown() if self.spy else '(no spy)'}, returned "
                         f"{self.boxes_returned() if self.spy else '(no spy)'}; "
                         f"where it waits: {self.waiting_in()}; its last output:\n")
        sys.stderr.write("".join(f"  {line}\n" for line in tail))

    def waiting_in(self):
        """The kernel's word for where the viewer and its children sleep."""
        pid = self.viewer_pid()
        if pid is None:
            return "(gone)"
        found = []
        for process in [pid] + [int(p) for p in subprocess.run(
                ["pgrep", "-P", str(pid)], stdout=subprocess.PIPE, text=True).stdout.split()]:
            try:
                with open(f"/proc/{process}/comm") as comm, open(f"/proc/{process}/wchan") as wchan:
                    found.append(f"{comm.read().strip()}[{process}]: {wchan.read().strip() or '-'}")
            except OSError:
                pass
        return ", ".join(found)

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
        if self.signals is not None:
            self.signals.close()
            self.signals = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def child_processes(pid):
    """The process ids of a process's children (a message box's helper:
    SDL's forked X11 box, or zenity)."""
    out = subprocess.run(["pgrep", "-P", str(pid)], stdout=subprocess.PIPE, text=True).stdout
    return [int(child) for child in out.split()]


def process_exists(pid):
    """True while a process, a zombie too, has not been reaped."""
    return os.path.exists(f"/proc/{pid}")


def assert_ends_promptly(test, viewer, end, status, says="", helpers=0, others_first=False):
    """Ends the viewer by end() and checks how it goes: within a second, with
    the status given, and saying exactly says from its start; where a box's
    helper or SDL may tell of the end first in words of their own
    (others_first), says comes once, and last, after what the start said. The
    helpers (a box's: SDL's forked X11 box, or zenity) it had go too."""
    pid = viewer.viewer_pid()
    children = child_processes(pid)
    test.assertEqual(len(children), helpers, "the box's helper process")
    # What the start said (newer Mesas tell of the drivers they tried) is not
    # the end's.
    said_before = len(viewer.stderr_so_far()) if others_first else 0
    started = time.monotonic()
    end()
    code = viewer.wait_exit(5)
    elapsed = time.monotonic() - started

    said = viewer.stderr[said_before:].decode(errors="replace")
    test.assertLess(elapsed, 1.0, said)
    # Not a crash (timeout(1) reports a signal as 128+n).
    test.assertEqual(code, status, said)
    if others_first:
        test.assertTrue(said.endswith(says) and said.count(says) == 1, said)
    else:
        test.assertEqual(said, says)
    test.assertEqual([child for child in children if process_exists(child)], [],
                     "helpers left behind")


def start_to_window(server, dismiss=None, **viewer_options):
    """Starts the viewer, dismisses the start-up box (with Return typed into
    it, or by dismiss(viewer, box)) and returns (viewer, window) once the
    viewer window is up and its first frame drawn."""
    viewer = Viewer(server, **viewer_options)
    try:
        box = viewer.wait_window(STARTUP_CAPTION)
        if dismiss:
            dismiss(viewer, box)
        else:
            viewer.dismiss_box(box)
        window = viewer.wait_window(WINDOW_TITLE)
        viewer.wait_swaps(1, timeout=STARTING_TIMEOUT, what="the first frame")
        if UNDER_WINE and not server.focus_within(window[0]):
            # Wine gives its window the keyboard focus itself; with no window
            # manager, and slow enough (under qemu-i386), that can miss, and
            # the focus stays on the root where the box's going left it. Keys
            # then reach the viewer only while the pointer is over it.
            server.run("xdotool", "windowfocus", str(window[0]))
            wait_for(lambda: server.focus_within(window[0]), timeout=5,
                     what="the viewer window to have the keyboard focus")
    except BaseException:
        viewer.report()
        viewer.close()
        raise
    return viewer, window


def stop_model(server, viewer, window):
    """Clicks the middle of the client area, which stops the model, and
    returns the swap count once the viewer waits for input."""
    x, y, width, height = server.client_area(window)
    server.move(x + width // 2, y + height // 2)
    server.press()
    server.release()
    return viewer.fence()


def background(server, window):
    """A pixel near the client area's top-left corner: the shell never
    reaches it, whatever its orientation."""
    return server.client_shot(window).pixel(5, 5)


def model_box(side):
    """A client rectangle (x, y, width, height) that holds the shell at any
    orientation, with background around it."""
    return side * 3 // 10, side // 20, side * 4 // 10, side * 9 // 10


def purple_share(shot, box, step=3):
    """The share of background pixels in a box, from every step-th pixel."""
    x, y, width, height = box
    seen = purple = 0
    for yy in range(y, y + height, step):
        for xx in range(x, x + width, step):
            seen += 1
            purple += shot.pixel(xx, yy) == PURPLE
    return purple / seen


def read_report(path):
    """The report the state probe writes at exit where STATE_PROBE_LOG names a
    file: {first word of a line: the rest of it}."""
    report = {}
    with open(path) as f:
        for line in f:
            key, _, rest = line.rstrip("\n").partition(" ")
            report[key] = rest
    return report

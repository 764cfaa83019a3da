"""A private X server (Xvfb, with a session bus, and under Wine a Wine
session) and what the tests do on it: find windows, type, move and click,
read pixels; NoServer, a display that no server answers on."""
import atexit
import ctypes
import os
import re
import subprocess

from .config import UNDER_WINE, WINE_TIMEOUT, WINESERVER, wait_for
from .screenshot import Screenshot
from .xlib import Xlib

# From tests/support, on the path config sets.
import private_xvfb
import session_bus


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

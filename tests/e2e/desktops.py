"""Real desktops for the journeys: an X window manager on a private Xvfb, and
a headless Wayland compositor (sway) with the viewer as its native client.

Under a window manager client windows are reparented into frames, so they are
looked for in the whole window tree, with their places on the screen. Sway
refuses to run as root: run as root, the compositor runs as an unprivileged
user made for it, with a runtime directory of its own; the viewer (as root)
connects to its socket there.
"""
import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile

from harness import (APP_ID, FENCE_KEY, STARTUP_CAPTION, Viewer, XServer, start_to_window,
                     wait_for)
from stop_process import stop_process  # tests/support, on the path harness sets

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    """User plus system CPU time of a process so far, in clock ticks."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)


class ManagedXServer(XServer):
    """Xvfb with a window manager (openbox) that decorates, places and focuses
    windows and carries out EWMH requests (wmctrl, xdotool)."""

    def __init__(self, window_manager=("openbox", "--sm-disable"), **options):
        super().__init__(**options)
        self.window_manager = list(window_manager)
        self.manager = None
        self.home = None

    def __enter__(self):
        super().__enter__()
        try:
            # A configuration of the user's own must not change the desktop.
            self.home = tempfile.mkdtemp(prefix="window-manager-home-")
            self.configure(os.path.join(self.home, ".config"))
            self.manager = subprocess.Popen(self.window_manager, env=self.env(
                HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config")),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # wmctrl answers once the manager has announced itself (EWMH).
            wait_for(lambda: self.manager.poll() is None and
                     self.run("wmctrl", "-m", check=False).returncode == 0,
                     timeout=15, what="the window manager to manage the screen")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def configure(self, config_home):
        """The desktop's own settings. Openbox's, as installed, but without
        the animation of minimizing and restoring: the frame grows back over
        a few hundred milliseconds, and until it has, part of the restored
        window does not show however many frames the viewer has drawn."""
        if self.window_manager[0] != "openbox":
            return
        with open("/etc/xdg/openbox/rc.xml") as installed:
            settings = installed.read()
        if "<animateIconify>yes</animateIconify>" not in settings:
            raise AssertionError("openbox's settings no longer name animateIconify")
        os.makedirs(os.path.join(config_home, "openbox"))
        with open(os.path.join(config_home, "openbox", "rc.xml"), "w") as own:
            own.write(settings.replace("<animateIconify>yes</animateIconify>",
                                       "<animateIconify>no</animateIconify>"))

    def __exit__(self, *exc):
        if self.manager is not None and self.manager.poll() is None:
            stop_process(self.manager)
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
        super().__exit__(*exc)

    def top_windows(self):
        """[(id, title, x, y, width, height)] of the named, mapped windows
        anywhere in the tree (clients sit in the manager's frames), with
        their places on the screen."""
        listed = self.run("xwininfo", "-root", "-tree", check=False)
        if listed.returncode != 0:
            return []  # a window went while the tree was read: ask again
        return self.viewable_windows(listed.stdout)

    def geometry(self, wid):
        """(x, y, width, height) of a window on the screen."""
        out = self.run("xwininfo", "-id", str(wid)).stdout
        value = {key: int(number) for key, number in re.findall(
            r"^\s+(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)$",
            out, re.MULTILINE)}
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"],
                value["Height"])

    def frame_of(self, wid):
        """The manager's frame around a client: its ancestor below the root."""
        while True:
            out = self.run("xwininfo", "-children", "-id", str(wid)).stdout
            m = re.search(r"Parent window id: (0x[0-9a-f]+)( \(the root window\))?", out)
            if m.group(2):
                return wid
            wid = int(m.group(1), 16)

    def states(self, wid):
        """The _NET_WM_STATE atoms of a window, without the prefix."""
        out = self.run("xprop", "-id", str(wid), "_NET_WM_STATE").stdout
        return set(re.findall(r"_NET_WM_STATE_(\w+)", out))

    def iconic(self, wid):
        return "Iconic" in self.run("xprop", "-id", str(wid), "WM_STATE").stdout

    def focused_window(self):
        return int(self.run("xdotool", "getwindowfocus").stdout)

    def active_window(self):
        out = self.run("xprop", "-root", "_NET_ACTIVE_WINDOW").stdout
        m = re.search(r"(0x[0-9a-f]+)", out)
        return int(m.group(1), 16) if m else None

    def request(self, *wmctrl_arguments, wid):
        """An EWMH request to the window manager about a window (wmctrl)."""
        self.run("wmctrl", "-i", "-r", str(wid), *wmctrl_arguments)


def dismiss_untargeted(viewer, box):
    """Dismisses the box as a user would: the manager has given the box the
    focus, and a Return typed at no window in particular goes to it."""
    server = viewer.server
    wait_for(lambda: server.focus_within(box[0]) and server.box_ready_for_keys(box[0]),
             what="the box to have the focus")
    server.key("Return")
    wait_for(lambda: viewer.boxes_returned(), what="the box call to return")
    if viewer.boxes_returned() != [0]:
        raise AssertionError(f"the box call returned {viewer.boxes_returned()}")


def start_under_window_manager(server, **viewer_options):
    """Starts the viewer, dismisses its box with an untargeted Return and
    returns (viewer, window) once the viewer window has the focus and its
    first frame is drawn."""
    viewer, window = start_to_window(server, dismiss=dismiss_untargeted, **viewer_options)
    try:
        wait_for(lambda: server.focused_window() == window[0], what="the viewer to have the focus")
    except BaseException:
        viewer.report()
        viewer.close()
        raise
    return viewer, window


# --- Wayland ----------------------------------------------------------------

VIRTUAL_POINTER = os.environ.get("VIRTUAL_POINTER", "")


def package_version(package):
    """A library's version as pkg-config knows it: (major, minor, patch)."""
    text = subprocess.run(["pkg-config", "--modversion", package], stdout=subprocess.PIPE,
                          text=True).stdout
    return tuple(int(part) for part in re.findall(r"\d+", text)[:3])


def served_by_sdl3():
    """Whether SDL 3 serves the SDL 2 API (sdl2-compat, 2.32.50 and later)."""
    return package_version("sdl2") >= (2, 32, 50)


class PortablePixmap:
    """A binary PPM picture (grim's), 8 bits a channel."""

    def __init__(self, data):
        # One whitespace byte ends the header: the pixels may begin with more.
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        if header is None:
            raise AssertionError(f"not an 8-bit PPM: {data[:20]!r}")
        self.width, self.height = int(header[1]), int(header[2])
        self.pixels = data[header.end():]

    def pixel(self, x, y):
        offset = 3 * (y * self.width + x)
        return tuple(self.pixels[offset:offset + 3])


COMPOSITOR_USER = "shell-viewer-sway"


def unprivileged_user():
    """(uid, gid) of the user the compositor runs as: the caller unless that is
    root, else a system user made for the purpose (sway will not run as root)."""
    if os.geteuid() != 0:
        return os.geteuid(), os.getegid()
    try:
        entry = pwd.getpwnam(COMPOSITOR_USER)
    except KeyError:
        made = subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                               "--shell", "/usr/sbin/nologin", COMPOSITOR_USER],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            entry = pwd.getpwnam(COMPOSITOR_USER)  # another test may have made it meanwhile
        except KeyError:
            raise AssertionError(f"cannot create the user {COMPOSITOR_USER}: {made.stdout}")
    return entry.pw_uid, entry.pw_gid


# The viewer's window is not told to float: a window of fixed size floats
# by itself.
SWAY_CONFIG = """\
output HEADLESS-1 resolution {width}x{height} position 0 0 scale {scale}
"""
# Xwayland starts with the first X client: this one lets root's clients in
# (Xwayland lets in only the user it runs as) and then names the display.
XWAYLAND_CONFIG = """\
xwayland enable
exec sh -c 'xhost +si:localuser:root >/dev/null && echo "$DISPLAY" > "$XDG_RUNTIME_DIR/x-display"'
"""


class SwayCompositor:
    """A headless sway (software rendering, no input devices) for native
    Wayland clients, in a runtime directory of its own."""

    def __init__(self, width=1920, height=1080, xwayland=False, scale=1):
        self.width = width
        self.height = height
        self.scale = scale  # output pixels per logical unit
        self.xwayland = xwayland
        self.x_display = None
        self.runtime_dir = None
        self.process = None
        self.socket = None
        self.ipc_socket = None

    def __enter__(self):
        uid, gid = unprivileged_user()
        self.runtime_dir = tempfile.mkdtemp(prefix="sway-runtime-")
        try:
            config = os.path.join(self.runtime_dir, "config")
            with open(config, "w") as f:
                f.write(SWAY_CONFIG.format(width=self.width, height=self.height, scale=self.scale))
                f.write(XWAYLAND_CONFIG if self.xwayland else "xwayland disable\n")
            os.chown(self.runtime_dir, uid, gid)
            os.chown(config, uid, gid)
            os.chmod(self.runtime_dir, 0o700)
            environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                           "HOME": self.runtime_dir, "XDG_RUNTIME_DIR": self.runtime_dir,
                           "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                           "WLR_LIBINPUT_NO_DEVICES": "1"}
            command = ["sway", "-c", config]
            if os.geteuid() != uid:
                command = ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", *command]
            self.log = tempfile.TemporaryFile(prefix="sway-log-")
            self.process = subprocess.Popen(command, env=environment, cwd=self.runtime_dir,
                                            stdout=self.log, stderr=self.log)
            wait_for(self.started, timeout=20, what="sway to listen")
            if self.xwayland:
                wait_for(self.x_display_named, timeout=20, what="Xwayland to start")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def started(self):
        if self.process.poll() is not None:
            self.log.seek(0)
            raise AssertionError(f"sway ended ({self.process.returncode}): "
                                 f"{self.log.read()[-2000:].decode(errors='replace')}")
        names = os.listdir(self.runtime_dir)
        sockets = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
        ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
        if not sockets or not ipc:
            return False
        self.socket = sockets[0]
        self.ipc_socket = os.path.join(self.runtime_dir, ipc[0])
        return self.run("swaymsg", "-t", "get_version", check=False).returncode == 0

    def x_display_named(self):
        self.started()  # fails if sway has ended
        try:
            with open(os.path.join(self.runtime_dir, "x-display")) as f:
                self.x_display = f.read().strip() or None
        except FileNotFoundError:
            pass
        return self.x_display

    def __exit__(self, *exc):
        if self.process is not None:
            stop_process(self.process)
            self.log.close()
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)

    def env(self, **extra):
        """For a native Wayland client of this compositor (and its tools)."""
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.update(WAYLAND_DISPLAY=self.socket or "", XDG_RUNTIME_DIR=self.runtime_dir,
                   SWAYSOCK=self.ipc_socket or "", SDL_VIDEODRIVER="wayland")
        env.update(extra)
        return env

    def run(self, *command, check=True, **options):
        return subprocess.run(list(command), env=self.env(), check=check, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, **options)

    def command(self, text):
        """A sway command; true when sway carried it out."""
        out = self.run("swaymsg", "--raw", text, check=False).stdout
        try:
            return all(reply.get("success") for reply in json.loads(out))
        except ValueError:
            return False

    def windows(self):
        """{app_id: node} of the windows in sway's tree; an X window
        (Xwayland) goes by its class."""
        found = {}
        for node in self.nodes():
            name = node.get("app_id") or node.get("window_properties", {}).get("class")
            if name:
                found[name] = node
        return found

    def nodes(self):
        """Every node of sway's tree, outputs and workspaces too."""
        def walk(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from walk(child)

        return list(walk(json.loads(self.run("swaymsg", "--raw", "-t", "get_tree").stdout)))

    def wait_app(self, app_id, timeout=15):
        return wait_for(lambda: self.windows().get(app_id), timeout, what=f"a window of {app_id}")

    def top_windows(self):
        """For Viewer.report: [(id, app id)]."""
        return [(node.get("id"), app_id) for app_id, node in self.windows().items()]

    def keyboards(self):
        """Keyboards on the seats."""
        seats = json.loads(self.run("swaymsg", "--raw", "-t", "get_seats").stdout)
        return [device for seat in seats for device in seat.get("devices", [])
                if device.get("type") == "keyboard"]

    def pixel(self, x, y):
        """(r, g, b) on the screen, from a screenshot of that one pixel (grim).
        At a scale above 1 that pixel is the logical one's top-left."""
        return self.picture(x, y, 1, 1).pixel(0, 0)

    def picture(self, x, y, width, height):
        """A screenshot of a logical rectangle, in the output's pixels (grim)."""
        ppm = self.run("grim", "-t", "ppm", "-g", f"{x},{y} {width}x{height}", "-").stdout
        return PortablePixmap(ppm)

    def window_place(self, app_id):
        """(x, y, width, height) of a window's own surface on the screen (its
        container less the title bar and borders)."""
        node = self.windows()[app_id]
        outer, inner = node["rect"], node["window_rect"]
        return (outer["x"] + inner["x"], outer["y"] + inner["y"], inner["width"], inner["height"])

    def window_pixel(self, app_id, dx, dy):
        x, y, _, _ = self.window_place(app_id)
        return self.pixel(x + dx, y + dy)

    def wait_window_pixel(self, app_id, dx, dy, colour, timeout=10):
        """Waits until the screen shows a colour at (dx, dy) in a window. For
        a frame the viewer has already swapped: sway holds a client's new
        buffer back while it lays windows out (its transactions wait up to
        200 ms for the clients' answers), and places a new window only then,
        so the screen and the tree can lag behind the swap."""
        wait_for(lambda: self.window_pixel(app_id, dx, dy) == colour, timeout,
                 what=f"{colour} at {dx},{dy} in {app_id} "
                      f"(now {self.window_pixel(app_id, dx, dy)})")

    def type(self, *arguments):
        """Key input through a virtual keyboard (wtype)."""
        self.run("wtype", *arguments)


class KeyboardOnSeat:
    """A virtual keyboard that stays on the seat while it is open (wtype
    reading text from a pipe). Each wtype run brings its own keyboard and
    takes it away when it ends; a client that had none binds the new one only
    when the compositor tells it, and keys sent before that are lost. With
    this one present, other wtype runs type into a keyboard the viewer has."""

    def __init__(self, compositor):
        self.process = subprocess.Popen(["wtype", "-"], env=compositor.env(), stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        self.process.stdin.close()
        stop_process(self.process, terminate=False)  # wtype ends with its input

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class VirtualPointer:
    """A pointer on the seat while it is open (tests/e2e/virtual_pointer.c),
    placed and pressed in the compositor's logical units. A client binds it
    only when the compositor tells of it: open it before the viewer starts."""

    def __init__(self, compositor):
        self.layout = (compositor.width / compositor.scale, compositor.height / compositor.scale)
        self.process = subprocess.Popen([VIRTUAL_POINTER], env=compositor.env(), text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.answer("ready")

    def answer(self, expected):
        line = self.process.stdout.readline().strip()
        if line != expected:
            self.close()
            raise AssertionError(f"the virtual pointer said {line!r}, not {expected!r} "
                                 f"(it ended with {self.process.poll()})")

    def send(self, line):
        """One input, taken by the compositor once this returns."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        self.answer("done")

    def move(self, x, y):
        """To the logical unit (x, y): an eighth of a unit into it, where the
        compositor's arithmetic (the place as a share of the layout) cannot
        round it down into the unit before, and where a client that reads
        the place in pixels still finds the same pixel, up to scale 4."""
        width, height = (round(8 * extent) for extent in self.layout)
        self.send(f"to {8 * x + 1} {8 * y + 1} {width} {height}")

    def press(self):
        self.send("press")

    def release(self):
        self.send("release")

    def close(self):
        self.process.stdin.close()
        stop_process(self.process, terminate=False)  # it ends with its input

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def start_on_wayland(compositor, **viewer_options):
    """Starts the viewer as a native client of a SwayCompositor, closes its
    box through the compositor (a key typed into the GTK box would not reach
    it) and returns the viewer once its window is up and its first frame
    drawn."""
    viewer = WaylandViewer(compositor, **viewer_options)
    try:
        compositor.wait_app("zenity")
        wait_for(lambda: compositor.windows().get("zenity", {}).get("name") == STARTUP_CAPTION,
                 what=f"the box titled {STARTUP_CAPTION!r} (windows {compositor.windows().keys()})")
        compositor.command('[app_id="zenity"] kill')
        wait_for(lambda: viewer.boxes_returned(), what="the box call to return")
        compositor.wait_app(APP_ID)
        viewer.wait_swaps(1, what="the first frame")
    except BaseException:
        viewer.report()
        viewer.close()
        raise
    return viewer


class WaylandDesktop:
    """What a program started on a Wayland desktop that runs Xwayland finds:
    both displays, and SDL's driver left to the program (SDL's own choice is
    X11). Otherwise the SwayCompositor it runs on."""

    def __init__(self, compositor):
        self.compositor = compositor

    def env(self, **extra):
        env = self.compositor.env(DISPLAY=self.compositor.x_display, **extra)
        del env["SDL_VIDEODRIVER"]
        return env

    def __getattr__(self, name):
        return getattr(self.compositor, name)

    def titled(self, title):
        """The node of the window with that title, X or Wayland, or None."""
        return next((node for node in self.compositor.nodes()
                     if node.get("name") == title and node.get("shell")), None)


class WaylandViewer(Viewer):
    """The viewer as a native client of a SwayCompositor: the fence key comes
    from a virtual keyboard."""

    def send_fence_key(self):
        self.server.type("-k", FENCE_KEY)
        self.fences_sent += 1
        return self.fences_sent

    def take_keyboard(self, timeout=15):
        """Sends fence keys until the viewer takes one: it has bound the seat's
        keyboard (a KeyboardOnSeat) and keys reach it. A key sent before that is
        lost, and sent again."""
        signals = self.need_signals()
        taken = signals.keys_taken()

        def taken_now():
            if signals.keys_taken() > taken:
                return True
            self.send_fence_key()
            try:
                self.wait_running(lambda: signals.keys_taken() > taken, 1, "a fence key")
                return True
            except AssertionError:
                if self.process.poll() is not None:
                    raise
                return False

        wait_for(taken_now, timeout=timeout, interval=0, what="the viewer to take keys")
        self.fences_sent = signals.keys_taken()


# --- Tiling -----------------------------------------------------------------

# Focus goes where the manager puts it, not where the pointer happens to be.
I3_CONFIG = "focus_follows_mouse no\n"


class TilingXServer(ManagedXServer):
    """Xvfb with i3, which tiles every window that does not say its size is
    fixed."""

    def __init__(self, **options):
        self.config = tempfile.NamedTemporaryFile("w", prefix="i3-config-", suffix=".conf")
        self.config.write(I3_CONFIG)
        self.config.flush()
        super().__init__(window_manager=("i3", "-c", self.config.name), **options)

    def __exit__(self, *exc):
        try:
            super().__exit__(*exc)
        finally:
            self.config.close()


class XwaylandServer(XServer):
    """The X server of a headless sway (Xwayland), for X clients as on a
    Wayland desktop; sway is their window manager, and its tree tells where
    it shows them."""

    def __init__(self, width=1920, height=1080):
        super().__init__(width, height)
        self.compositor = SwayCompositor(width, height, xwayland=True)

    def __enter__(self):
        self.compositor.__enter__()
        self.display = self.compositor.x_display
        return self

    def __exit__(self, *exc):
        self.compositor.__exit__(*exc)

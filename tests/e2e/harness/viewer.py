"""One run of the real viewer: its process, its message boxes, and the
fences that wait on its own signals."""
import os
import signal
import subprocess
import sys
import tempfile

from . import config
from .config import FENCE_KEY, GUI_TIMEOUT, STARTING_TIMEOUT, UNDER_QEMU, UNDER_WINE, slack, wait_for
from .probe import ProbeRecord
from .relay_trace import RELAYED_MESSAGEBOX, RelayTrace, unescape_relayed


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
        elif spy and config.MESSAGEBOX_SPY:
            handle, self.spy_log = tempfile.mkstemp(prefix="messagebox-")
            os.close(handle)
            libraries.append(config.MESSAGEBOX_SPY)
            env["MESSAGEBOX_SPY_LOG"] = self.spy_log
        command = [binary] if binary else config.VIEWER_COMMAND
        if probe and not UNDER_WINE and config.STATE_PROBE:
            self.signals = ProbeRecord()
            if config.STATE_PROBE not in libraries:
                libraries.append(config.STATE_PROBE)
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

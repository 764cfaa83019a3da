"""A private D-Bus session bus, as every desktop session has one.

The start-up box is zenity's GTK dialog wherever SDL has no box of its own
(Wayland, and X11 under SDL 3). GTK registers the dialog on the session bus
and, without one, writes a warning to the standard error it shares with the
viewer. A test's desktop has a bus, so that standard error holds the viewer's
words alone.

From Python: `with session_bus.start() as bus:` bus.address is the value for
DBUS_SESSION_BUS_ADDRESS.
"""
import os
import subprocess
import tempfile

from stop_process import stop_process


class SessionBus:
    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="session-bus-")
        # The daemon prints its address once it listens.
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             f"--address=unix:dir={self.directory}"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.close()
            raise RuntimeError("dbus-daemon did not start a session bus")

    def close(self):
        stop_process(self.process)
        self.process.stdout.close()
        for name in os.listdir(self.directory):
            os.unlink(os.path.join(self.directory, name))
        os.rmdir(self.directory)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def start():
    return SessionBus()

"""What the viewer is doing under Wine, from Wine's relay trace: the same
signals as the state probe's (probe.py) and the message boxes shown."""
import codecs
import re

from .config import FENCE_VIRTUAL_KEY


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

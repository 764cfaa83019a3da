"""What the harness reads from Wine's relay trace: whether the box up is the
active window (Wine hands keys to it alone), and the box calls' returns.
Traces as Wine 8 writes them; no X server needed."""
import unittest

from harness import RelayTrace

CALL_BOX = (b'0024:Call user32.MessageBoxA(00000000,0040c100 " mouse ",'
            b'0040c0c0 "soft ",00000000) ret=004016cf')
RET_BOX = b"0024:Ret  user32.MessageBoxA() retval=00000001 ret=004016cf"


def activate(thread, wparam, hwnd=b"00030048"):
    return (thread + b":Call window proc 688A1870 (hwnd=" + hwnd +
            b",msg=WM_ACTIVATE,wp=" + wparam + b",lp=00000000)")


def read(lines):
    """A RelayTrace that has read these lines."""
    data = b"".join(line + b"\n" for line in lines)
    trace = RelayTrace(lambda offset: data[offset:])
    trace.update()
    return trace


# (what, trace lines, box active after them, box calls returned)
CASES = [
    ("shown, not yet activated", [CALL_BOX], False, []),
    ("activated", [CALL_BOX, activate(b"0024", b"00000001")], True, []),
    ("activated by a click", [CALL_BOX, activate(b"0024", b"00000002")], True, []),
    # The high word tells a minimized window; the low word alone is the state.
    ("activated, minimized flag", [CALL_BOX, activate(b"0024", b"00010001")], True, []),
    ("deactivated: Wine's desktop took the activation",
     [CALL_BOX, activate(b"0024", b"00000001"), activate(b"0024", b"00000000")], False, []),
    ("deactivated, minimized flag",
     [CALL_BOX, activate(b"0024", b"00000001"), activate(b"0024", b"00010000")], False, []),
    ("activated again after the desktop took it",
     [CALL_BOX, activate(b"0024", b"00000001"), activate(b"0024", b"00000000"),
      activate(b"0024", b"00000001")], True, []),
    # Wine's desktop runs in explorer, whose trace lines share the file.
    ("another process's window activated",
     [activate(b"0048", b"00000001", b"00010020"), CALL_BOX,
      activate(b"0048", b"00000001", b"00010020")], False, []),
    ("returned", [CALL_BOX, activate(b"0024", b"00000001"), RET_BOX], False, [1]),
    ("the program's window activated after the box",
     [CALL_BOX, activate(b"0024", b"00000001"), RET_BOX, activate(b"0024", b"00000001", b"00020050")],
     False, [1]),
    ("a second box, not yet activated",
     [CALL_BOX, activate(b"0024", b"00000001"), RET_BOX, CALL_BOX], False, [1]),
]


class RelayTraceTest(unittest.TestCase):
    def test_box_activation_and_returns(self):
        for what, lines, active, returned in CASES:
            with self.subTest(what):
                trace = read(lines)
                self.assertEqual(trace.box_active(), active)
                self.assertEqual(trace.boxes_returned, returned)

    def test_a_line_read_in_two_pieces_counts_once_whole(self):
        data = b"\n".join([CALL_BOX, activate(b"0024", b"00000001")]) + b"\n"
        cut = len(data) - 20
        shown = [data[:cut]]
        trace = RelayTrace(lambda offset: shown[0][offset:])
        self.assertFalse(trace.box_active(), "half an activation line")
        shown[0] = data
        self.assertTrue(trace.box_active())


if __name__ == "__main__":
    unittest.main()

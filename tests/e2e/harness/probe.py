"""What the viewer is doing, from the Linux build's preloaded state probe.

Tests wait on the viewer's own signals, never on time: how many frames it
has swapped, whether it has taken a key, whether it sleeps waiting for
input. The Linux build reports them through the preloaded state probe's
shared record (state_probe.cpp); the Windows build under Wine through Wine's
relay trace of the calls that show them (relay_trace.py).
"""
import mmap
import os
import struct
import tempfile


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


def read_report(path):
    """The report the state probe writes at exit where STATE_PROBE_LOG names a
    file: {first word of a line: the rest of it}."""
    report = {}
    with open(path) as f:
        for line in f:
            key, _, rest = line.rstrip("\n").partition(" ")
            report[key] = rest
    return report

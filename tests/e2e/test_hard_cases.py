"""A hard case for the real binary: a storm of random real input through the
whole message path. (The display going away under the viewer is
test_display_loss's.)

The storm is seeded (INPUT_STORM_SEED overrides the seed, to replay a run).
A preloaded probe checks viewerState after every frame and at exit."""
import math
import os
import tempfile
import unittest

from harness import INPUT_STORM, XServer, read_report, start_to_window

STORM_SEED = int(os.environ.get("INPUT_STORM_SEED", "0x5eed5"), 0)
STORM_EVENTS = 100_000


def pairs(text, convert=int):
    words = text.split()
    return {name: convert(value) for name, value in zip(words[::2], words[1::2])}


class InputStormTest(unittest.TestCase):
    def temporary_file(self):
        handle, path = tempfile.mkstemp(prefix="input-storm-")
        os.close(handle)
        self.addCleanup(os.unlink, path)
        return path

    def test_random_input_leaves_the_state_sound_and_esc_still_exits_with_0(self):
        log = self.temporary_file()
        # A wide screen, so that the pointer also goes far beside the window.
        with XServer(3840, 1080) as server:
            viewer, window = start_to_window(server, extra_env={"STATE_PROBE_LOG": log},
                                             gui_timeout=240)
            with viewer:
                x, y, width, height = window[2:]
                # The probe counts the storm's marks as the viewer takes them
                # in its shared record, so that the storm can keep in step
                # (see input_storm.c).
                storm = server.run(INPUT_STORM, hex(STORM_SEED), str(STORM_EVENTS),
                                   viewer.signals.path, str(x), str(y), str(width), str(height))
                sent = pairs(storm.stdout)
                self.assertIsNone(viewer.process.poll(),
                                  f"the viewer ended during the storm: {viewer.process.poll()}")
                server.key("Escape")
                self.assertEqual(viewer.wait_exit(180), 0, viewer.stderr.decode())

        report = read_report(log)
        self.assertNotIn("error", report)
        self.assertEqual(report.get("violations"), "0",
                         f"seed {STORM_SEED:#x}: {report.get('first-violation')}")
        self.assertGreater(int(report["frames"]), 0)

        # The input really went through the message path. (Not every release
        # of a key: SDL takes a release and a press of one key at one instant
        # for auto-repeat, and drops the release.)
        self.assertGreaterEqual(sent["events"], STORM_EVENTS)
        seen = pairs(report["events"])
        self.assertGreaterEqual(seen["keydown"], sent["strokes"], seen)
        # Characters come from the key presses; SDL's text input stays off.
        self.assertEqual(seen["text"], 0, seen)
        self.assertGreater(seen["buttondown"], sent["presses"] // 4, seen)
        self.assertGreater(seen["motion"], sent["moves"] // 4, seen)

        # The state as the process ended.
        for flag, value in pairs(report["flags"]).items():
            self.assertIn(value, (0, 1), flag)
        angle_and_axis = [float(v) for v in report["rotation"].split()]
        self.assertTrue(all(math.isfinite(v) for v in angle_and_axis), angle_and_axis)
        m = [float(v) for v in report["modelRotation"].split()]
        self.assertEqual(len(m), 16)
        self.assertTrue(all(math.isfinite(v) for v in m), m)
        # Still a rotation: orthonormal columns, nothing in the fourth row or column.
        columns = [m[4 * c:4 * c + 3] for c in range(3)]
        for i in range(3):
            for j in range(3):
                dot = sum(a * b for a, b in zip(columns[i], columns[j]))
                self.assertAlmostEqual(dot, 1.0 if i == j else 0.0, delta=1e-3, msg=m)
        self.assertEqual(m[3::4][:3], [0.0, 0.0, 0.0])
        self.assertEqual(m[12:16], [0.0, 0.0, 0.0, 1.0])


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/python3
"""The screens driver's side of the clock gate, against a stand-in unit that
speaks the gate as the unit does (it stands at 1,000 s until its first grant,
writes what falls due up to each grant, then "idle <ns>"), and the ENC boot's
reading of the chart task's renders. Nothing here waits in real time but for
the stand-in's answers.
"""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unit_driver as ud  # noqa: E402
import screens  # noqa: E402

START_NS = 1000 * 10**9

# The stand-in: a line "tick N" at each simulated second N after the start,
# the key records it read (code, value, stamp) as "key ...", and its end at
# 60 s (status 3). It answers each grant only once everything due is written.
STAND_IN = r'''
import os, socket, struct, sys
gate = socket.socket(fileno=int(os.environ["TORVEX_CLOCK_GATE"]))
keys = os.open(os.path.join(os.environ["TORVEX_ROOT"], "dev", "input", "event6"), os.O_RDONLY | os.O_NONBLOCK)
record = struct.Struct("<qqHHi")
now, ended = %(start)d, %(start)d + 60 * 10**9
pending = b""
gate.sendall(b"idle %%d\n" %% now)
buf = b""
while True:
    while b"\n" not in buf:
        got = gate.recv(4096)
        if not got:
            sys.exit(0)
        buf += got
    line, buf = buf.split(b"\n", 1)
    target = int(line.split()[1])
    try:
        pending += os.read(keys, 4096)
    except BlockingIOError:
        pass
    while len(pending) >= record.size:
        sec, usec, kind, code, value = record.unpack(pending[:record.size])
        pending = pending[record.size:]
        print("key %%d %%d %%d" %% (code, value, sec * 10**9 + usec * 1000), flush=True)
    second = (now - %(start)d) // 10**9 + 1
    while %(start)d + second * 10**9 <= min(target, ended):
        print("tick %%d" %% second, flush=True)
        second += 1
    now = target
    if now >= ended:
        sys.exit(3)
    gate.sendall(b"idle %%d\n" %% now)
''' % {"start": START_NS}


class GateTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="torvex-driver-test-")
        self.exe = os.path.join(self.dir, "stand_in.py")
        with open(self.exe, "w") as f:
            f.write("#!/usr/bin/python3\n" + STAND_IN)
        os.chmod(self.exe, 0o755)
        self.unit = ud.Unit(self.exe, os.path.join(self.dir, "root"), simulated=True)
        self.unit.start()

    def tearDown(self):
        self.unit.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_the_clock_is_the_units_from_its_first_stand(self):
        self.assertEqual(self.unit.sim_ns, START_NS)
        self.assertEqual(self.unit.now(), 1000.0)

    def test_a_wait_ends_at_the_step_its_line_came_in(self):
        found = self.unit.wait_log(r"tick (\d+)$|never", limit=120)
        self.assertEqual(found.group(1), "1")
        self.unit.wait_log(r"^tick 40$", limit=120)
        # The line was in the pipe when the unit stood at 1,040 s: the wait
        # saw it at that step, not one later.
        self.assertGreaterEqual(self.unit.now(), 1040.0)
        self.assertLessEqual(self.unit.now(), 1040.0 + ud.LOG_STEP + 1e-9)

    def test_a_deadline_is_simulated_time(self):
        with self.assertRaisesRegex(ud.DriverError, r"no log line /tick 30\$/ within 5 s"):
            self.unit.wait_log(r"tick 30$", limit=5)
        self.assertGreaterEqual(self.unit.now(), 1005.0)
        self.assertLess(self.unit.now(), 1005.0 + 2 * ud.LOG_STEP)
        # The wait one second short of the line fails; one on it holds.
        with self.assertRaises(ud.DriverError):
            self.unit.wait_log(r"^tick 9$", limit=3.9)
        self.unit.wait_log(r"^tick 10$", limit=1.2)

    def test_a_press_is_stamped_on_the_units_clock_its_hold_apart(self):
        self.unit.pause(2.5)
        at = self.unit.sim_ns
        since = self.unit.press("view", hold=0.15, confirm=None)
        self.assertEqual(self.unit.sim_ns, at + 300 * 10**6)
        down = self.unit.wait_log(r"^key (\d+) 1 (\d+)$", since)
        up = self.unit.wait_log(r"^key (\d+) 0 (\d+)$", since)
        self.assertEqual(int(down.group(1)), ud.KEY_CODES["view"])
        self.assertEqual(int(up.group(1)), ud.KEY_CODES["view"])
        self.assertEqual(int(down.group(2)), at)
        self.assertEqual(int(up.group(2)), at + 150 * 10**6)

    def test_a_held_key_goes_up_at_the_time_it_is_let_go(self):
        self.unit.hold("goto", r"^tick 3$", after=0.5)
        down = self.unit.wait_log(r"^key \d+ 1 (\d+)$")
        up = self.unit.wait_log(r"^key \d+ 0 (\d+)$")
        self.assertEqual(int(down.group(1)), START_NS)
        held = int(up.group(1)) - int(down.group(1))
        self.assertGreaterEqual(held, 3500 * 10**6)
        self.assertLessEqual(held, 3500 * 10**6 + int(ud.LOG_STEP * 1e9))

    def test_the_units_end_ends_every_wait(self):
        with self.assertRaisesRegex(ud.DriverError, "the unit ended before the log showed"):
            self.unit.wait_log(r"^tick 61$", limit=120)
        self.assertIsNotNone(self.unit.find(r"^tick 60$"))
        self.assertEqual(self.unit.proc.returncode, 3)
        # Past the end the driver's clock runs on alone.
        before = self.unit.now()
        self.unit.pause(10)
        self.assertEqual(self.unit.now(), before + 10)
        self.assertEqual(self.unit.stop(), 3)


class RenderTest(unittest.TestCase):
    """The ENC boot's reading of the chart task's renders (their start's
    completion, then their end)."""

    class Lines:
        def __init__(self, lines):
            import threading
            self.lines = lines
            self._lock = threading.Lock()

    def test_cases(self):
        end = "total rendering time in ms 0, scale 3.385124, pos -32.483327, 60.916809"
        cases = [
            ([], False),
            (["fast rendering 0"], False),
            (["fast rendering 0", end], False),
            (["fast rendering 0", end, "fast rendering 90"], False),
            (["fast rendering 0", end, "fast rendering 90", end], True),
            (["fast rendering 0", end, "fast rendering 90", end, "fast rendering 0"], False),
            (["fast rendering 0", end, "fast rendering 90", end, "fast rendering 0", end], False),
            (["fast rendering 90", end, "watch SNCS = 14 (valid)", "fast rendering 1", end], True),
            # An end without its start is no render of this boot's.
            ([end], False),
            (["fast rendering 90", end, None], True),
        ]
        for lines, fine in cases:
            with self.subTest(lines=lines):
                self.assertEqual(screens.last_render_fine(self.Lines(lines), 0), fine)
        lines = ["fast rendering 90", end, "fast rendering 0", end]
        self.assertFalse(screens.last_render_fine(self.Lines(lines), 0))
        self.assertFalse(screens.last_render_fine(self.Lines(lines), 2))
        self.assertTrue(screens.last_render_fine(self.Lines(lines[:2]), 0))


if __name__ == "__main__":
    unittest.main()

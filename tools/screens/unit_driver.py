"""Drives a headless `torvex` from outside: a root of its own, keys written
into the key device, the log read line by line and the screen read back from
its PNG. Used by the screens script; every wait is on a condition against a
deadline, never a fixed pause that must be long enough.

A unit started with `simulated=True` runs on simulated time behind the clock
gate (TORVEX_CLOCK=simulated, TORVEX_CLOCK_GATE=<fd>): its clock moves only
as far as the driver grants ("until <ns>"), and it answers "idle <ns>" when
everything in it waits at the granted time, its output in its pipe and its
screen PNG whole. Every wait and pause then counts the unit's clock, keys are
stamped on it, and nothing sleeps in real time; the one real limit is GUARD,
against a hung unit.
"""
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import zlib

import numpy as np

# The keypad's contacts as the key device reports them (Linux input codes).
KEY_CODES = {
    "power": 46, "menu": 50, "exit": 30, "view": 28, "zoom_in": 106, "zoom_out": 103, "mark": 36,
    "goto": 18, "info": 24, "up": 105, "down": 108, "left": 23, "right": 49,
}
EV_KEY = 1
# struct input_event on a 64-bit host: struct timeval (two longs), u16 type,
# u16 code, s32 value.
INPUT_EVENT = struct.Struct("<qqHHi")

# Every wait's default limit: generous, as a loaded machine is slow.
# The key clicks of the tone task: a key taken (1010 Hz) or refused (990 Hz).
CLICK = r"buzzer (?:1010|990) Hz"
DEADLINE = float(os.environ.get("TORVEX_SCREENS_DEADLINE", "60"))
# The real seconds one step of a unit on simulated time may take before the
# unit counts as hung.
GUARD = 300.0
# A wait's look at a unit on simulated time: the simulated seconds between two.
LOG_STEP = 0.02
SCREEN_STEP = 0.05


class DriverError(Exception):
    pass


def decode_png(data):
    """An 8-bit RGB or RGBA PNG as an array of rows (height, width, 3); None
    for anything else or a file caught half-written."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, width, height, channels, idat, ended = 8, 0, 0, 0, [], False
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            return None
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            channels = {2: 3, 6: 4}.get(colour, 0)
            if depth != 8 or channels == 0 or interlace != 0:
                return None
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            ended = True
            break
        pos += 12 + length
    if not ended or width == 0:
        return None
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error:
        return None
    stride = width * channels
    if len(raw) != height * (stride + 1):
        return None
    rows = np.frombuffer(raw, dtype=np.uint8).reshape(height, stride + 1)
    out = np.zeros((height, stride), dtype=np.uint8)
    prev = np.zeros(stride, dtype=np.uint8)
    for y in range(height):
        kind, line = rows[y, 0], rows[y, 1:]
        if kind == 0:
            cur = line.copy()
        elif kind == 1:
            # Each byte adds the one a pixel to its left: a running sum per channel.
            cur = np.cumsum(line.reshape(width, channels), axis=0, dtype=np.uint8).reshape(stride)
        elif kind == 2:
            cur = line + prev
        else:
            cur = _unfilter_sequential(kind, line.tobytes(), prev.tobytes(), channels)
            if cur is None:
                return None
        out[y] = cur
        prev = out[y]
    return out.reshape(height, width, channels)[:, :, :3]


def _unfilter_sequential(kind, line, prev, bpp):
    """The average and Paeth filters, which depend on the byte just decoded."""
    n = len(line)
    cur = bytearray(n)
    if kind == 3:
        for i in range(bpp):
            cur[i] = (line[i] + (prev[i] >> 1)) & 0xFF
        for i in range(bpp, n):
            cur[i] = (line[i] + ((cur[i - bpp] + prev[i]) >> 1)) & 0xFF
    elif kind == 4:
        for i in range(bpp):
            cur[i] = (line[i] + prev[i]) & 0xFF
        for i in range(bpp, n):
            a = cur[i - bpp]
            b = prev[i]
            c = prev[i - bpp]
            pa = b - c
            pb = a - c
            pc = pa + pb
            if pa < 0:
                pa = -pa
            if pb < 0:
                pb = -pb
            if pc < 0:
                pc = -pc
            if pa <= pb and pa <= pc:
                cur[i] = (line[i] + a) & 0xFF
            elif pb <= pc:
                cur[i] = (line[i] + b) & 0xFF
            else:
                cur[i] = (line[i] + c) & 0xFF
    else:
        return None
    return np.frombuffer(bytes(cur), dtype=np.uint8)


def encode_png(pixels, palette=None):
    """PNG bytes of rows (height, width, 3) of RGB, or, with `palette` (a list
    of RGB triples), of rows (height, width) of palette indexes."""
    height, width = pixels.shape[:2]
    if palette is None:
        header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    else:
        header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    rows = np.zeros((height, 1 + pixels[0].size), dtype=np.uint8)
    rows[:, 1:] = pixels.reshape(height, -1)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    if palette is not None:
        out += chunk(b"PLTE", bytes(v for rgb in palette for v in rgb))
    return out + chunk(b"IDAT", zlib.compress(rows.tobytes(), 9)) + chunk(b"IEND", b"")


def colours(pixels):
    """The number of distinct colours of rows of RGB."""
    flat = pixels.reshape(-1, 3).astype(np.uint32)
    return len(np.unique((flat[:, 0] << 16) | (flat[:, 1] << 8) | flat[:, 2]))


def rgb565(value):
    """The RGB a 16-bit colour of the unit shows as in its PNG."""
    r, g, b = (value >> 11) & 0x1F, (value >> 5) & 0x3F, value & 0x1F
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def count_colour(pixels, box, rgb):
    """Pixels of exactly `rgb` in the box (x0, y0, x1, y1), ends included,
    rows from the top."""
    x0, y0, x1, y1 = box
    area = pixels[y0:y1 + 1, x0:x1 + 1]
    return int(np.count_nonzero(np.all(area == np.array(rgb, dtype=np.uint8), axis=2)))


def _end_with_parent():
    """In the child before exec: a unit whose driver is killed gets SIGTERM
    (it saves its settings and ends) instead of running on alone."""
    import ctypes
    import signal
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


class Unit:
    """One run of the unit in a root of its own, started by `start`."""

    def __init__(self, exe, root, args=(), env=None, scene_from=None, verbose=False, simulated=False):
        self.exe = exe
        self.simulated = simulated
        self.root = root
        self.data = os.path.join(root, "usr", "torvex")
        self.args = list(args)
        self.env = dict(env or {})
        self.png = os.path.join(root, "screen.png")
        self.verbose = verbose
        self.lines = []
        self._lock = threading.Condition()
        self.proc = None
        self._keys = None
        # Simulated time: the driver's end of the gate, what it has read of
        # the gate and of the output, the unit's clock at its last stand, and
        # the time let pass after the gate ended.
        self._gate = None
        self._gate_in = b""
        self._out_in = b""
        self.sim_ns = 0
        self._dead_ns = 0
        # Called each time a unit on simulated time stands after a grant: a
        # peer that writes on the unit's clock (what it writes then is taken
        # at that time).
        self.on_stand = []
        os.makedirs(self.data, exist_ok=True)
        if scene_from:
            install_scene(scene_from, self.data)

    def start(self):
        # The key device: a FIFO held open for writing by this driver for
        # the whole run (the unit's reader ends when its writer goes).
        dev = os.path.join(self.root, "dev", "input")
        os.makedirs(dev, exist_ok=True)
        fifo = os.path.join(dev, "event6")
        if not os.path.exists(fifo):
            os.mkfifo(fifo, 0o600)
        self._keys = os.open(fifo, os.O_RDWR)
        env = dict(os.environ)
        for name in [n for n in env if n.startswith("TORVEX_")]:
            del env[name]
        env.update({"TORVEX_ROOT": self.root, "TORVEX_CWD": self.data, "TORVEX_HEADLESS": "1",
                    "TORVEX_SCREEN_PNG": self.png})
        env.update(self.env)
        theirs = None
        if self.simulated:
            # The gate: the unit's end inherited under its number (through a
            # script that execs the unit, too), the driver keeps the other.
            self._gate, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
            env["TORVEX_CLOCK"] = "simulated"
            env["TORVEX_CLOCK_GATE"] = str(theirs.fileno())
        self.proc = subprocess.Popen([self.exe] + self.args, cwd=self.data, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=_end_with_parent,
                                     pass_fds=(theirs.fileno(),) if theirs else ())
        if not self.simulated:
            threading.Thread(target=self._read, daemon=True).start()
            return self
        theirs.close()
        os.set_blocking(self.proc.stdout.fileno(), False)
        # The unit stands at its start until the first grant: from here on
        # the driver's clock is the unit's.
        self._wait_idle(0)
        return self

    # ---- The clock ----

    def now(self):
        """The unit's clock in seconds: simulated, or the host's monotonic one."""
        if not self.simulated:
            return time.monotonic()
        return (self.sim_ns + self._dead_ns) / 1e9

    def pause(self, seconds):
        """Lets `seconds` pass on the unit's clock: a grant of that much
        simulated time, answered once the unit stands again; real time for
        a unit on real time."""
        if not self.simulated:
            time.sleep(seconds)
            return
        step = max(1, int(round(seconds * 1e9)))
        if self._gate is None:
            # The unit has ended: its clock is the driver's alone.
            self._dead_ns += step
            self._drain()
            return
        target = self.sim_ns + step
        try:
            self._gate.sendall(b"until %d\n" % target)
        except OSError:
            self._gate_ended()
            self._dead_ns += step
            return
        if not self._wait_idle(target):
            self._dead_ns += step
            return
        for hook in list(self.on_stand):
            hook()

    def _wait_idle(self, target):
        """Reads the gate until the unit stands at `target` or later, keeping
        its output drained meanwhile (a unit blocked on a full pipe never
        stands); False when the gate ended first. Raises when the unit took
        more than GUARD real seconds."""
        guard = time.monotonic() + GUARD
        out = self.proc.stdout.fileno()
        while self._gate is not None:
            while b"\n" in self._gate_in:
                line, self._gate_in = self._gate_in.split(b"\n", 1)
                m = re.match(rb"idle (\d+)$", line)
                if m:
                    self.sim_ns = int(m.group(1))
                    if self.sim_ns >= target:
                        self._drain()
                        return True
            left = guard - time.monotonic()
            if left <= 0:
                raise DriverError("the unit's simulated clock did not stand still within %.0f s of real time" % GUARD)
            ready, _, _ = select.select([self._gate, out], [], [], min(left, 1.0))
            if out in ready:
                self._drain()
            if self._gate in ready:
                try:
                    got = self._gate.recv(4096)
                except OSError:
                    got = b""
                if got:
                    self._gate_in += got
                else:
                    self._gate_ended()
        return False

    def _gate_ended(self):
        """The gate closed: the unit has ended or is ending (it holds the gate
        to its last moment), so its output is read to its end."""
        if self._gate is not None:
            self._gate.close()
            self._gate = None
        guard = time.monotonic() + GUARD
        while not self._drain():
            if time.monotonic() >= guard:
                raise DriverError("the unit closed its clock gate but did not end within %.0f s" % GUARD)
            select.select([self.proc.stdout.fileno()], [], [], 1.0)
        try:
            self.proc.wait(GUARD)
        except subprocess.TimeoutExpired:
            raise DriverError("the unit closed its output but did not end within %.0f s" % GUARD)

    def _drain(self):
        """Takes everything the unit has written so far into the lines (to
        the end of the output once it ended); True at the output's end."""
        fd = self.proc.stdout.fileno()
        ended = False
        while True:
            try:
                chunk = os.read(fd, 65536)
            except BlockingIOError:
                break
            if not chunk:
                ended = True
                break
            self._out_in += chunk
        *whole, self._out_in = self._out_in.split(b"\n")
        if ended and self._out_in:
            whole.append(self._out_in)
            self._out_in = b""
        with self._lock:
            if self.lines and self.lines[-1] is None:
                return True
            for raw in whole:
                line = raw.decode("utf-8", "replace").rstrip("\r")
                if self.verbose:
                    print("   | " + line, flush=True)
                self.lines.append(line)
            if ended:
                self.lines.append(None)
        return ended

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            if self.verbose:
                print("   | " + line, flush=True)
            with self._lock:
                self.lines.append(line)
                self._lock.notify_all()
        with self._lock:
            self.lines.append(None)  # the end of the output
            self._lock.notify_all()

    def mark(self):
        """A position in the log: waits from here see only later lines."""
        with self._lock:
            return len(self.lines)

    def find(self, pattern, since=0):
        """The first line from `since` on that matches, or None."""
        rx = re.compile(pattern)
        with self._lock:
            for line in self.lines[since:]:
                if line is not None and rx.search(line):
                    return line
        return None

    def wait_log(self, pattern, since=0, limit=DEADLINE):
        """Waits for a line matching `pattern` at or after `since`; returns
        the match object. Raises on time-out or when the unit ended."""
        rx = re.compile(pattern)
        end = self.now() + limit
        at = since
        while True:
            with self._lock:
                while at < len(self.lines):
                    line = self.lines[at]
                    at += 1
                    if line is None:
                        raise DriverError("the unit ended before the log showed /%s/" % pattern)
                    m = rx.search(line)
                    if m:
                        return m
                left = end - self.now()
                if left <= 0:
                    raise DriverError("no log line /%s/ within %.0f s" % (pattern, limit))
                if not self.simulated:
                    self._lock.wait(min(left, 0.5))
                    continue
            self.pause(LOG_STEP)

    def screen(self):
        """The screen as rows of RGB, or None while there is none (or the
        file is caught being rewritten)."""
        try:
            with open(self.png, "rb") as f:
                data = f.read()
        except OSError:
            return None
        return decode_png(data)

    def screen_bytes(self):
        try:
            with open(self.png, "rb") as f:
                return f.read()
        except OSError:
            return b""

    def wait_screen(self, test, limit=DEADLINE, what="the screen"):
        """Waits until `test(pixels)` holds for the screen; returns them."""
        end = self.now() + limit
        last = None
        while True:
            data = self.screen_bytes()
            if data != last:
                last = data
                pixels = decode_png(data)
                if pixels is not None and test(pixels):
                    return pixels
            if self.proc.poll() is not None:
                raise DriverError("the unit ended (status %s) before %s showed" % (self.proc.returncode, what))
            if self.now() >= end:
                raise DriverError("%s did not show within %.0f s" % (what, limit))
            self.pause(SCREEN_STEP)

    def wait_new_screen(self, after, limit=DEADLINE):
        """Waits until the PNG is rewritten with other content than `after`."""
        end = self.now() + limit
        while self.screen_bytes() in (after, b""):
            if self.now() >= end:
                raise DriverError("the screen did not change within %.0f s" % limit)
            self.pause(SCREEN_STEP)

    def wait_still(self, quiet=0.6, limit=DEADLINE):
        """Waits until the PNG has not changed for `quiet` seconds (a screen
        without moving parts has been drawn whole)."""
        end = self.now() + limit
        last, since = self.screen_bytes(), self.now()
        while self.now() - since < quiet:
            if self.now() >= end:
                raise DriverError("the screen did not settle within %.0f s" % limit)
            self.pause(SCREEN_STEP)
            now = self.screen_bytes()
            if now != last:
                last, since = now, self.now()
        return decode_png(last)

    def _record(self, name, down, at_ns=None):
        """A key record: stamped on the unit's clock when it runs on
        simulated time (the unit times a press by its records' stamps),
        else unstamped (the unit times it as it reads it)."""
        if at_ns is None:
            at_ns = self.sim_ns if self.simulated else 0
        return INPUT_EVENT.pack(at_ns // 1000000000, at_ns % 1000000000 // 1000, EV_KEY, KEY_CODES[name],
                                1 if down else 0)

    def key(self, name, down):
        os.write(self._keys, self._record(name, down))

    def press(self, name, hold=0.15, confirm=CLICK):
        """Presses a contact for `hold` seconds, then waits until the unit
        has taken it: `confirm` in the log after the press (by default its
        key click, good or bad; None: nothing is waited for). Returns the
        log position of the press."""
        since = self.mark()
        if self.simulated:
            # Both records in one write, stamped `hold` apart as a keypad
            # stamps a press of that length; then up for as long.
            held = int(round(hold * 1e9))
            os.write(self._keys, self._record(name, True) + self._record(name, False, self.sim_ns + held))
            self.pause(2 * hold)
        else:
            self.key(name, True)
            time.sleep(hold)
            self.key(name, False)
        if confirm:
            self.wait_log(confirm, since)
        return since

    def hold(self, name, until, limit=DEADLINE, after=0.3):
        """Holds a contact until the log shows `until`, and `after` seconds
        more (the unit's answer, a menu say, takes the key over first);
        returns the match."""
        since = self.mark()
        self.key(name, True)
        try:
            found = self.wait_log(until, since, limit)
            self.pause(after)
            return found
        finally:
            self.key(name, False)

    def stop(self, limit=30):
        """Ends the run (SIGTERM: the unit saves its settings); the status.
        A unit on simulated time is given its clock meanwhile, `limit`
        simulated seconds, then the gate is closed and its clock runs free."""
        if self.proc is None:
            return None
        if self.proc.poll() is None:
            self.proc.terminate()
            if self.simulated:
                end = self.now() + limit
                try:
                    while self._gate is not None and self.now() < end:
                        self.pause(0.1)
                    self._gate_ended()
                except DriverError:
                    pass
            try:
                self.proc.wait(limit)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self._gate is not None:
            self._gate.close()
            self._gate = None
        if self.simulated and not self.proc.stdout.closed:
            self._drain()
            self.proc.stdout.close()
        if self._keys is not None:
            os.close(self._keys)
            self._keys = None
        return self.proc.returncode

    def log_text(self):
        with self._lock:
            return "\n".join(l for l in self.lines if l is not None)


def install_scene(build_root_data, data):
    """Copies what the build installs into a root's flash folder (the
    simulator's recorded scene, the store demo's photos) into `data`, file
    by file, never over a file that is there."""
    for folder in ("SONARSIM", "posphoto"):
        src = os.path.join(build_root_data, folder)
        if not os.path.isdir(src):
            continue
        for dirpath, _, files in os.walk(src):
            to = os.path.join(data, os.path.relpath(dirpath, build_root_data))
            os.makedirs(to, exist_ok=True)
            for name in files:
                if not os.path.exists(os.path.join(to, name)):
                    shutil.copy2(os.path.join(dirpath, name), os.path.join(to, name))


def fresh_root(parent=None):
    return tempfile.mkdtemp(prefix="torvex-screens-", dir=parent)

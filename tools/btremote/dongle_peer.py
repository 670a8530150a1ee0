#!/usr/bin/env python3
"""The wireless remote and its dongle, for tests: plays both on the peer side
of the unit's serial channel 2 and prints one JSON line per step.

    dongle_peer.py PEER STEP...

Steps (a button is one of mark, minus, plus, menu, data, view1, view2):
  hello                 the dongle's greeting ($PTSI102); the unit's answer to
                        it is read and acknowledged, as every sentence the unit
                        sends to the dongle is
  mode:HH               an operating-mode report ($PTSI101,01,HH)
  heartbeat:N           the remote's heartbeat with N % battery ($PTSI103)
  press:B / release:B   one button event ($PTSI100)
  click:B               press, then release
  hold:B:SECONDS        press, SECONDS later release
  expect:TEXT[:SECONDS] reads the line until the sentence holding TEXT came (default 20 s)
  sleep:SECONDS         reads the line for SECONDS
Each line: ["step", "what the unit sent meanwhile"]. Every sentence of the unit
to the dongle ($PTSI126 to $PTSI129) is acknowledged with $PTSI125 and its
checksum, as the dongle does.
"""
import json
import os
import re
import select
import sys
import time
import tty

BUTTONS = {"mark": 0, "minus": 1, "plus": 2, "menu": 3, "data": 4, "view1": 5, "view2": 6}
# The dongle numbers the buttons from 0x3A.
BUTTON_BASE = 0x3A
COMMAND = re.compile(rb"\$PTSI12[6-9],[0-9A-Fa-f]{2}\*([0-9A-Fa-f]{2})")


def sentence(body):
    """$BODY*CS CR LF with the NMEA checksum."""
    cs = 0
    for c in body.encode("ascii"):
        cs ^= c
    return ("$%s*%02X\r\n" % (body, cs)).encode("ascii")


class Line:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.seen = b""
        self.acked = 0

    def send(self, body):
        os.write(self.fd, sentence(body))

    def read(self, seconds, until=None):
        """Reads for `seconds` or until the line holding `until` came; acknowledges
        commands."""
        got = b""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    break
                got += chunk
                self.seen += chunk
                for m in list(COMMAND.finditer(self.seen))[self.acked:]:
                    self.send("PTSI125,%s" % m.group(1).decode().upper())
                    self.acked += 1
                # The whole sentence that holds `until`, not just its start:
                # the unit's write can arrive in pieces.
                at = got.find(until) if until is not None else -1
                if at >= 0 and b"\n" in got[at:]:
                    break
        return got


def button(line, name, pressed):
    key = BUTTONS[name] + BUTTON_BASE
    line.send("PTSI100,%02X,%02X" % (key, 1 if pressed else 0))


def run(line, step):
    kind, _, arg = step.partition(":")
    if kind == "hello":
        # The dongle greets until the unit acknowledges, then the unit asks
        # for the status.
        got = b""
        for _ in range(15):
            line.send("PTSI102")
            got += line.read(2.0, b"$PTSI125")
            if b"$PTSI125" in got:
                break
        return got + line.read(20.0, b"$PTSI127")
    if kind == "mode":
        line.send("PTSI101,01,%s" % arg)
        return line.read(0.5)
    if kind == "heartbeat":
        line.send("PTSI103,%02X" % int(arg))
        return line.read(0.5)
    if kind in ("press", "release"):
        button(line, arg, kind == "press")
        return line.read(0.3)
    if kind == "click":
        button(line, arg, True)
        got = line.read(0.2)
        button(line, arg, False)
        return got + line.read(0.5)
    if kind == "hold":
        name, _, seconds = arg.partition(":")
        button(line, name, True)
        got = line.read(float(seconds))
        button(line, name, False)
        return got + line.read(0.5)
    if kind == "expect":
        text, _, seconds = arg.partition(":")
        return line.read(float(seconds or 20), text.encode())
    if kind == "sleep":
        return line.read(float(arg))
    raise SystemExit("dongle_peer.py: unknown step %s" % step)


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    line = Line(argv[1])
    for step in argv[2:]:
        got = run(line, step)
        print(json.dumps([step, got.decode("latin-1")]), flush=True)


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/env python3
"""A factory test station, for tests: drives the unit's in-line test over the
peer side of its serial channel 2 and prints one JSON line per step.

    station.py PEER STEP...

Steps:
  take-over          "?" CR until "Unit Ready for Test" comes (120 s); the
                     lines received
  frame:TEXT         TEXT sent (\\r, \\n escapes); the reply collected until
                     the line is quiet for 0.5 s
  until:TEXT:MARK:S  TEXT sent; the reply collected until the line holding MARK has come
                     (at most S seconds)
  keys-quiet         the keypad check run for 4 s at a time until a run sees
                     no key at all (a key script has ended)
  exit:TEXT          TEXT sent; the reply collected until the unit closes
                     the line or 20 s pass
Each line: ["step", "reply"].
"""
import json
import os
import select
import sys
import time
import tty


def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    return fd


def read_for(fd, quiet=0.5, limit=20.0, until=None):
    out = b""
    end = time.monotonic() + limit
    last = time.monotonic()
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
            last = time.monotonic()
            # The whole line that holds `until`: the unit's reply can arrive
            # in pieces.
            at = out.find(until) if until is not None else -1
            if at >= 0 and b"\n" in out[at:]:
                break
        elif until is None and out and time.monotonic() - last >= quiet:
            break
        elif until is None and not out and time.monotonic() - last >= quiet * 4:
            break
    return out


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n")


def report(*items):
    print(json.dumps(list(items)), flush=True)


def main():
    fd = open_raw(sys.argv[1])
    for step in sys.argv[2:]:
        kind, _, rest = step.partition(":")
        if kind == "take-over":
            got = b""
            end = time.monotonic() + 120
            while time.monotonic() < end and b"Unit Ready for Test" not in got:
                if b"#ACK" not in got:
                    os.write(fd, b"\r?\r")
                got += read_for(fd, limit=2.0, until=b"seconds\r\n")
            got += read_for(fd, quiet=0.3, limit=1.0)
            report(step, got.decode("latin-1"))
        elif kind == "frame":
            os.write(fd, unescape(rest).encode("latin-1"))
            report(step, read_for(fd).decode("latin-1"))
        elif kind == "until":
            text, mark, seconds = rest.rsplit(":", 2)
            os.write(fd, unescape(text).encode("latin-1"))
            got = read_for(fd, limit=float(seconds), until=unescape(mark).encode("latin-1"))
            got += read_for(fd, quiet=0.3, limit=1.0)
            report(step, got.decode("latin-1"))
        elif kind == "keys-quiet":
            runs = 0
            while runs < 60:
                runs += 1
                os.write(fd, b"#t1,4000\r")
                got = read_for(fd, limit=15.0, until=b"Fail--Timeout occured\r\n")
                if b"Key--" not in got and b"Pass\r\n" not in got:
                    break
            report(step, "quiet after %d" % runs if runs < 60 else "never quiet")
        elif kind == "exit":
            os.write(fd, unescape(rest).encode("latin-1"))
            report(step, read_for(fd, quiet=2.0, limit=20.0).decode("latin-1"))
        else:
            report(step, "unknown step")
    os.close(fd)


if __name__ == "__main__":
    main()

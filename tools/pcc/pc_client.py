#!/usr/bin/env python3
"""A desktop program of the PC link, for tests: drives the unit over the peer
side of its serial channel 2 and prints one JSON line per step.

    pc_client.py PEER STEP...

Steps:
  connect                 "CR #T CR" until the loop-back reply comes (60 s)
  frame:TEXT              TEXT sent (\\r, \\n escapes; 16 characters at a time),
                          the reply collected until the line is quiet for 0.5 s
                          (none: after 8 s)
  frame@SECONDS:TEXT      as frame, the first reply byte awaited SECONDS (a
                          frame that stores settings on a busy machine)
  upload:LETTER:FILE[:k]  "#LETTER CR", its ACK, then "sx [-k] FILE"
  download:LETTER:FILE    "#LETTER CR", its ACK, then "rx -c FILE"
  download-kill:LETTER:FILE:BYTES  as download, rx ended (SIGTERM: it cancels
                          on the line as a PC program that is stopped does) once
                          FILE holds BYTES
  upload-cancel:LETTER    "#LETTER CR", its ACK, then no block: CAN CAN once the
                          unit asks for the first block
Each line: ["step", "reply"] or ["step", "rc", N].
"""
import json
import os
import select
import subprocess
import sys
import termios
import threading
import time
import tty


def open_raw(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    return fd


def read_quiet(fd, quiet=0.5, limit=20.0, until=None, first=None):
    """What arrives until the line is quiet for `quiet` seconds after some
    bytes, `until` arrived, `limit` passed, or nothing came within `first`
    seconds (4 x `quiet` when not given)."""
    if first is None:
        first = quiet * 4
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
            out += chunk
            last = time.monotonic()
            if until is not None and until in out:
                break
        elif out and time.monotonic() - last >= quiet:
            break
        elif not out and until is None and time.monotonic() - last >= first:
            break
    return out


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n")


def report(*items):
    print(json.dumps(list(items)), flush=True)


class Relay:
    """lrzsz on pipes, its bytes carried to the line by us, so that its own
    report can go to a log file."""

    def __init__(self, fd, args):
        self.fd = fd
        # lrzsz's own report goes to "lrzsz.log" in the working folder.
        with open("lrzsz.log", "ab") as log:
            start = log.tell()
            self.proc = subprocess.Popen(args[:1] + ["-vv"] + args[1:], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=log, bufsize=0)
        if args[0] == "sx":
            self.drop_asked_before_ready(start)

    def drop_asked_before_ready(self, start):
        """The unit asks for the first block ("C") once a second from the
        ACK of its command on. A PC program sends at once; sx, started anew
        on a loaded machine, may be ready seconds later and would take each
        "C" that waited for it as the answer to a block it sent, a block
        ahead of the unit from then on. What the line brought before sx is
        ready is dropped: the unit's next "C" starts the transfer."""
        end = time.monotonic() + 30
        while time.monotonic() < end and self.proc.poll() is None:
            with open("lrzsz.log", "rb") as log:
                log.seek(start)
                if b"Give your local XMODEM receive command now." in log.read():
                    break
            time.sleep(0.01)
        termios.tcflush(self.fd, termios.TCIFLUSH)

    def poll(self):
        return self.proc.poll()

    def terminate(self):
        self.proc.terminate()

    def wait(self, timeout=300):
        out = self.proc.stdout.fileno()
        end = time.monotonic() + timeout
        child_open = True
        while time.monotonic() < end:
            fds = [self.fd] + ([out] if child_open else [])
            r, _, _ = select.select(fds, [], [], 0.05)
            if self.fd in r:
                try:
                    data = os.read(self.fd, 4096)
                except OSError:
                    data = b""
                if data:
                    try:
                        self.proc.stdin.write(data)
                    except (BrokenPipeError, ValueError):
                        pass
            if child_open and out in r:
                data = os.read(out, 4096)
                if not data:
                    child_open = False
                else:
                    os.write(self.fd, data)
            if not child_open and self.proc.poll() is not None:
                break
        return self.proc.wait(timeout=5)


def run_peer(fd, args):
    return Relay(fd, args)


def kill_at(proc, path, want):
    end = time.monotonic() + 120
    while time.monotonic() < end and proc.poll() is None:
        if os.path.exists(path) and os.path.getsize(path) >= want:
            proc.terminate()
            return
        time.sleep(0.01)


def main():
    peer = sys.argv[1]
    fd = open_raw(peer)
    for step in sys.argv[2:]:
        kind, _, rest = step.partition(":")
        if kind == "connect":
            end = time.monotonic() + 60
            got = b""
            while time.monotonic() < end and b"#1234567890\r\n" not in got:
                os.write(fd, b"\r#T\r")
                got += read_quiet(fd, quiet=0.3, limit=1.0)
            report(step, "connected" if b"#1234567890\r\n" in got else "no reply")
        elif kind == "frame" or kind.startswith("frame@"):
            # The unit's receive queue holds 256 characters and loses what
            # comes while it is full: a long frame goes in small pieces, so
            # that a unit whose task stalls for most of a second on a busy
            # machine still takes each. Its answer may take seconds (a
            # setting stored first).
            data = unescape(rest).encode("latin-1")
            for at in range(0, len(data), 16):
                os.write(fd, data[at:at + 16])
                if at + 16 < len(data):
                    time.sleep(0.06)
            wait = float(kind[6:]) if kind.startswith("frame@") else 8.0
            # The whole read may last past the first byte's wait: a reply
            # that starts late still comes whole.
            report(step, read_quiet(fd, first=wait, limit=max(20.0, wait + 20.0)).decode("latin-1"))
        elif kind == "upload-cancel":
            os.write(fd, ("#" + rest + "\r").encode())
            got = read_quiet(fd, limit=10.0, until=b"#ACK\n\r")
            if b"#ACK\n\r" not in got:
                report(step, "no ack: " + got.decode("latin-1"))
                continue
            got = got.split(b"#ACK\n\r", 1)[1]
            if b"C" not in got:
                got += read_quiet(fd, limit=10.0, until=b"C")
            if b"C" not in got:
                report(step, "no C")
                continue
            os.write(fd, b"\x18\x18")
            read_quiet(fd, quiet=1.0, limit=10.0)
            report(step, "cancelled")
            termios.tcflush(fd, termios.TCIFLUSH)
        elif kind in ("upload", "download", "download-kill"):
            parts = rest.split(":")
            letter, path = parts[0], parts[1]
            os.write(fd, ("#" + letter + "\r").encode())
            ack = read_quiet(fd, limit=10.0, until=b"#ACK\n\r")
            if b"#ACK\n\r" not in ack:
                report(step, "no ack: " + ack.decode("latin-1"))
                continue
            if kind == "upload":
                args = ["sx"] + (["-k"] if len(parts) > 2 and parts[2] == "k" else []) + [path]
                proc = run_peer(fd, args)
                report(step, "rc", proc.wait(timeout=300))
            elif kind == "download":
                proc = run_peer(fd, ["rx", "-c", path])
                report(step, "rc", proc.wait(timeout=300))
            else:
                proc = run_peer(fd, ["rx", "-c", path])
                want = int(parts[2])
                killer = threading.Thread(target=kill_at, args=(proc, path, want))
                killer.start()
                proc.wait(timeout=120)
                killer.join()
                # The unit gives up on its own; what it still sends is read away.
                read_quiet(fd, quiet=2.0, limit=90.0)
                report(step, "killed")
            termios.tcflush(fd, termios.TCIFLUSH)
    os.close(fd)


if __name__ == "__main__":
    main()

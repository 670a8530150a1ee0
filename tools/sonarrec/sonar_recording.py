#!/usr/bin/python3
"""Sonar recordings on a card, written and checked independently of the unit.

A recording is the header file R%05d.DAT (64 bytes) and the folder R%05d with,
per beam slot, B%03d.SON (tagged ping records) and B%03d.IDX (8-byte entries:
time stamp, offset). Every multi-byte field is big-endian.

  write FOLDER LAYOUT.json   writes a recording (also a damaged one) from a layout
  check DATFILE [cut]      walks a recording: the header's fields, every index
                           entry at a record mark inside its SON file, rising
                           time stamps, counts matching the header; with
                           "cut", a recording ended by a write the card
                           refused, whose header also counts that last record

The layout is a JSON object: {"name": "R00001", "header": true|false,
"records": [{...}, ...]}. A record is an object of optional keys:
  slot (0), time (ms, 0), index (running), transducer (1), frequency (200000),
  cycles (8), power (3), period (26), noise (0), peak (0), samples (100),
  fill (byte value, or the record index when missing), lon/lat (Mercator
  metres; "no_position": true leaves both tags out), heading/speed/depth (the
  stored words), simulated (false), beam_field (the slot when missing),
  claimed (the sample count field, the sample number when missing),
  extra (a list of [tag, [bytes...]] inserted before the beam field),
  mark ([4 bytes]), truncate (bytes cut from the record's end),
  offset (the index entry's offset instead of the real one), no_index (true).
"""
import json
import os
import struct
import sys

MARK = bytes([0xC0, 0xDE, 0xAB, 0x21])
MARK_SIMULATED = bytes([0xC0, 0xDE, 0xAB, 0x20])
HEADER_BYTES = 64
RECORD_HEADER_BYTES = 67


def tag4(field, value):
    return bytes([0x80 | field]) + struct.pack(">I", value & 0xFFFFFFFF)


def tag1(field, value):
    return bytes([0x40 | field, value & 0xFF])


def record_bytes(r, index):
    samples = r.get("samples", 100)
    fill = r.get("fill", index & 0xFF)
    out = bytearray(bytes(r["mark"]) if "mark" in r else (MARK_SIMULATED if r.get("simulated") else MARK))
    out += tag4(0, r.get("index", index))
    out += tag4(1, r.get("time", 0))
    if not r.get("no_position"):
        out += tag4(2, r.get("lon", 0))
        out += tag4(3, r.get("lat", 0))
    out += tag4(4, r.get("heading", 0))
    out += tag4(5, r.get("speed", 0))
    out += tag4(7, r.get("depth", 0))
    for tag, values in r.get("extra", []):
        out += bytes([tag]) + bytes(values)
    out += tag1(16, r.get("beam_field", r.get("slot", 0)))
    out += tag1(17, r.get("transducer", 1))
    out += tag4(18, r.get("frequency", 200000))
    out += tag1(19, r.get("cycles", 8))
    out += tag1(20, r.get("power", 3))
    out += tag4(21, r.get("period", 26))
    out += tag1(22, r.get("noise", 0))
    out += tag1(23, r.get("peak", 0))
    out += tag4(32, r.get("claimed", samples))
    out += bytes([0x21])
    out += bytes([fill & 0xFF]) * samples
    cut = r.get("truncate", 0)
    return bytes(out[: len(out) - cut] if cut else out)


def write(folder, layout):
    name = layout.get("name", "R00001")
    rec_dir = os.path.join(folder, name)
    os.makedirs(rec_dir, exist_ok=True)
    son, idx = {}, {}
    mask, last_time, last_size, first_period = 0, 0, 0, 0
    for i, r in enumerate(layout["records"]):
        slot = r.get("slot", 0)
        son.setdefault(slot, bytearray())
        idx.setdefault(slot, bytearray())
        offset = len(son[slot])
        data = record_bytes(r, i)
        son[slot] += data
        if not r.get("no_index"):
            idx[slot] += struct.pack(">II", r.get("time", 0) & 0xFFFFFFFF, r.get("offset", offset) & 0xFFFFFFFF)
        mask |= 1 << slot
        last_time = r.get("time", 0)
        last_size = RECORD_HEADER_BYTES + r.get("samples", 100)
        if i == 1:
            first_period = last_time
    for slot in son:
        with open(os.path.join(rec_dir, "B%03d.SON" % slot), "wb") as f:
            f.write(son[slot])
        with open(os.path.join(rec_dir, "B%03d.IDX" % slot), "wb") as f:
            f.write(idx[slot])
    if layout.get("header", True):
        h = bytearray(HEADER_BYTES)
        h[0] = 0xC1
        h[32:32 + len(name) + 4] = (name + ".SON").encode()
        struct.pack_into(">IIIII", h, 44, len(layout["records"]), last_time, last_size, first_period, mask)
        with open(os.path.join(folder, name + ".DAT"), "wb") as f:
            f.write(h)


def check(dat, cut=False):
    """Returns a list of problems (empty when the recording is sound)."""
    problems = []
    with open(dat, "rb") as f:
        h = f.read()
    if len(h) != HEADER_BYTES:
        return ["header is %d bytes" % len(h)]
    if h[0] != 0xC1:
        problems.append("version 0x%02X" % h[0])
    pings, total_time, size, first_period, mask = struct.unpack_from(">IIIII", h, 44)
    name = os.path.basename(dat)[:-4]
    wp_name = h[32:44].split(b"\0")[0].decode("latin-1")
    if wp_name != name + ".SON":
        problems.append("waypoint name %r" % wp_name)
    folder = dat[:-4]
    count, times = 0, []
    for slot in range(5):
        son_path = os.path.join(folder, "B%03d.SON" % slot)
        idx_path = os.path.join(folder, "B%03d.IDX" % slot)
        present = os.path.exists(son_path) and os.path.exists(idx_path)
        if bool(mask & (1 << slot)) != present:
            problems.append("slot %d: mask bit %d, files %s" % (slot, (mask >> slot) & 1, present))
        if not present:
            continue
        son = open(son_path, "rb").read()
        idx = open(idx_path, "rb").read()
        if len(idx) % 8:
            problems.append("slot %d: index of %d bytes" % (slot, len(idx)))
        previous = -1
        for k in range(len(idx) // 8):
            t, off = struct.unpack_from(">II", idx, 8 * k)
            if off + RECORD_HEADER_BYTES > len(son) or son[off:off + 3] != MARK[:3]:
                problems.append("slot %d entry %d: no record at %d" % (slot, k, off))
                continue
            rec_time = struct.unpack_from(">I", son, off + 10)[0]
            rec_slot = son[off + 40]
            samples = struct.unpack_from(">I", son, off + 62)[0]
            if son[off + 9] != 0x81 or rec_time != t:
                problems.append("slot %d entry %d: time %d, record says %d" % (slot, k, t, rec_time))
            if rec_slot != slot:
                problems.append("slot %d entry %d: record of slot %d" % (slot, k, rec_slot))
            if son[off + 66] != 0x21 or off + RECORD_HEADER_BYTES + samples > len(son):
                problems.append("slot %d entry %d: samples run past the file" % (slot, k))
            if t < previous:
                problems.append("slot %d entry %d: time %d after %d" % (slot, k, t, previous))
            previous = t
            times.append(t)
            count += 1
    # The header takes a record before its write: a recording ended by a
    # refused write counts one record that the indexes do not hold.
    if count + (1 if cut else 0) != pings:
        problems.append("header counts %d records, the indexes %d" % (pings, count))
    if times and max(times) != total_time and not cut:
        problems.append("header's last time %d, the records' %d" % (total_time, max(times)))
    return problems


def main(argv):
    if len(argv) == 4 and argv[1] == "write":
        with open(argv[3]) as f:
            write(argv[2], json.load(f))
        return 0
    if len(argv) in (3, 4) and argv[1] == "check" and (len(argv) == 3 or argv[3] == "cut"):
        problems = check(argv[2], len(argv) == 4)
        for p in problems:
            print(p)
        print("%s: %s" % (argv[2], "sound" if not problems else "%d problems" % len(problems)))
        return 1 if problems else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/python3
"""Oracle of the downrigger protocol's composer: Python's own json module.

    downrigger_oracle.py check FILE

Each line of FILE is "<hex of the composed text> <field>=<value> ...", the
fields of the message that was composed (numbers in decimal, texts in hex):
apiver id type method result hdr pm dev addr name serial ver con fcid val
nb ak ad en items dp. The expected object is built here from the protocol's
names and rules, and json.loads must read the text to exactly that object,
members in the same order. Every disagreement is printed; the exit status is
1 when there was one.
"""
import json
import sys

TYPES = {0: "command", 1: "response", 2: "notify", 3: "nak"}
RESULTS = {0: "ok", 1: "more", 2: "complete", 3: "timeout", 4: "failure"}
METHODS = ["notifyDeviceInfo", "notifyDbItems", "setDbItem", "setWaterZero", "autoUp", "manualUp", "manualDown",
           "cycleMode", "bottomTracking", "powerOff", "restoreDefaults", "softwareUpdate", "authChallenge",
           "forgetPairing", "goToDepthPreset", "inlineTestMode", "identifyDownrigger"]
DEVICES = {0: "downriggerAll", 1: "downrigger1", 2: "downrigger2", 3: "downrigger3", 4: "downrigger4",
           5: "velmaro", 6: "phone", 7: "iPhone", 8: "android", 9: "test", 10: "controlHead", 86: "deleted"}
PRESETS = {0: "recall", 1: "preset1", 2: "preset2", 3: "preset3", 4: "preset4", 5: "preset5"}


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def s64(v):
    v &= 0xFFFFFFFFFFFFFFFF
    return v - (1 << 64) if v >= 1 << 63 else v


def text(hex_text):
    return "" if hex_text == "-" else bytes.fromhex(hex_text).decode("latin-1")


def named(table, value):
    return table.get(value, "unknown")


def fcid(hex_text):
    # The id's four bytes, lowest first, are its characters.
    return bytes.fromhex(hex_text).decode("latin-1")


def expected(f):
    pairs = [("apiver", s32(int(f["apiver"]))), ("id", s32(int(f["id"]))),
             ("type", named(TYPES, int(f["type"]))),
             ("method", named(dict(enumerate(METHODS)), int(f["method"])))]
    hdr = int(f["hdr"])
    pm = int(f["pm"])
    if hdr & 16:
        pairs.append(("result", named(RESULTS, int(f["result"]))))
    if hdr & 32:
        if pm == 0:
            pairs.append(("params", None))
        else:
            p = []
            if pm & 128:
                p.append(("deviceId", named(DEVICES, int(f["dev"]))))
            if pm & 512:
                a = bytes.fromhex(f["addr"])  # BD_ADDR5 first
                p.append(("address", ":".join("%02X" % b for b in a)))
            if pm & 1024:
                p.append(("name", text(f["name"])))
            if pm & 2048:
                p.append(("serial", text(f["serial"])))
            if pm & 4:
                p.append(("version", s32(int(f["ver"]))))
            if pm & 2:
                p.append(("connected", int(f["con"]) != 0))
            if pm & 64:
                p.append(("fcid", fcid(f["fcid"])))
            if pm & 8:
                p.append(("value", s32(int(f["val"]))))
            if pm & 32:
                p.append(("numBytes", s32(int(f["nb"]))))
            if pm & 16:
                p.append(("authKey", s32(int(f["ak"]))))
            if pm & 256:
                p.append(("authData", s64(int(f["ad"]))))
            if pm & 1:
                p.append(("enable", int(f["en"]) != 0))
            if pm & 4096:
                items = []
                if f["items"] != "-":
                    for item in f["items"].split(";"):
                        dev, fc, val = item.split(",")
                        items.append(("obj", [("deviceId", named(DEVICES, int(dev))), ("fcid", fcid(fc)),
                                              ("value", s32(int(val)))]))
                p.append(("dbItemArray", items))
            if pm & 8192:
                p.append(("depthPreset", named(PRESETS, int(f["dp"]))))
            pairs.append(("params", ("obj", p)))
    return ("obj", pairs)


def check(path):
    faults = 0
    count = 0
    with open(path, encoding="ascii") as fh:
        for line in fh:
            parts = line.split()
            if not parts:
                continue
            composed = bytes.fromhex(parts[0]).decode("latin-1")
            fields = dict(p.split("=", 1) for p in parts[1:])
            count += 1
            try:
                got = json.loads(composed, object_pairs_hook=lambda pairs: ("obj", pairs))
            except ValueError as e:
                faults += 1
                print(f"not JSON ({e}): {composed!r}")
                continue
            want = expected(fields)
            if got != want:
                faults += 1
                print(f"{composed!r}: read {got!r}, expected {want!r}")
    print(f"checked {count} composed texts")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(check(sys.argv[2]))

#!/usr/bin/python3
"""Oracle of the accessory JSON codec's round trip: Python's own json module.

    json_roundtrip_oracle.py gen COUNT SEED   prints COUNT lines "<text> <document>",
                                              both hexadecimal: a random text (UTF-8)
                                              and a JSON object {"t": text} whose
                                              string is written with every escape
                                              form JSON has, chosen at random
    json_roundtrip_oracle.py check RESULTS    reads lines "<text> <composed>" (hex)
                                              and prints every composed text that
                                              json.loads does not read to an object
                                              whose "t" member (and, when present,
                                              the member named by the text) holds
                                              the text

The texts hold every character that must be escaped (quote, backslash, the
control characters but NUL), the solidus, DEL, Latin, the edges of the two-
and three-byte UTF-8 forms, and characters beyond the Basic Multilingual
Plane (written as surrogate pairs when escaped). NUL and lone surrogates are
left out: a text of the unit ends at its first NUL, and a lone surrogate has
no UTF-8.
"""
import json
import random
import sys

SHORT = {'"': '\\"', "\\": "\\\\", "/": "\\/", "\b": "\\b", "\f": "\\f", "\n": "\\n", "\r": "\\r", "\t": "\\t"}
EDGES = [0x7F, 0x80, 0xA9, 0xE9, 0xFF, 0x7FF, 0x800, 0x20AC, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600,
         0x10FFFF]


def random_char(rng):
    r = rng.random()
    if r < 0.25:
        return rng.choice(list(SHORT))
    if r < 0.35:
        return chr(rng.randint(1, 0x1F))
    if r < 0.6:
        return chr(rng.randint(0x20, 0x7E))
    if r < 0.7:
        return chr(rng.choice(EDGES))
    if r < 0.85:
        while True:
            c = rng.randint(0x80, 0xFFFF)
            if not 0xD800 <= c <= 0xDFFF:
                return chr(c)
    return chr(rng.randint(0x10000, 0x10FFFF))


def random_text(rng):
    longest = 250 if rng.random() < 0.02 else 40  # at most 1000 bytes of UTF-8
    return "".join(random_char(rng) for _ in range(rng.randint(0, longest)))


def u_escape(rng, unit):
    form = rng.choice(["\\u%04x", "\\u%04X"])
    return form % unit


def escaped(rng, text):
    """The text as a JSON string, each character in a form chosen at random."""
    out = ['"']
    for c in text:
        cp = ord(c)
        forms = []
        if c in SHORT:
            forms.append(SHORT[c])
        elif cp >= 0x20:
            forms.append(c)
        if cp >= 0x10000:
            v = cp - 0x10000
            forms.append(u_escape(rng, 0xD800 + (v >> 10)) + u_escape(rng, 0xDC00 + (v & 0x3FF)))
        else:
            forms.append(u_escape(rng, cp))
        out.append(rng.choice(forms))
    out.append('"')
    return "".join(out)


def gen(count, seed):
    rng = random.Random(seed)
    for _ in range(count):
        text = random_text(rng)
        document = "{" + rng.choice(["", " ", "\n"]) + '"t":' + escaped(rng, text) + "}"
        # Python reads the document to the text: the generator itself is sound.
        assert json.loads(document)["t"] == text
        print(text.encode().hex() + " " + document.encode().hex())


def check(path):
    faults = 0
    count = 0
    with open(path, encoding="ascii") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            text = bytes.fromhex(parts[0]).decode("utf-8") if parts[0] != "-" else ""
            composed = bytes.fromhex(parts[1]).decode("utf-8")
            count += 1
            try:
                read = json.loads(composed)
            except ValueError as e:
                faults += 1
                print(f"{composed!r}: not JSON ({e})")
                continue
            if read.get("t") != text:
                faults += 1
                print(f"{composed!r}: \"t\" is {read.get('t')!r}, not {text!r}")
            named = [k for k in read if k != "t"]
            if named and named != [text]:
                faults += 1
                print(f"{composed!r}: the member named by the text is {named!r}, not {text!r}")
    print(f"checked {count} composed texts")
    return 1 if faults or count == 0 else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "gen":
        gen(int(argv[2]), int(argv[3]))
        return 0
    if len(argv) == 3 and argv[1] == "check":
        return check(argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

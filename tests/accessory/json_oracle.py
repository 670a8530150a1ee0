#!/usr/bin/python3
"""Oracle of the accessory JSON decoder: Python's own json module.

    json_oracle.py gen COUNT SEED   prints COUNT generated texts ("G <hex>") and
                                    as many mutants of them ("M <hex>")
    json_oracle.py check RESULTS    reads lines "<G|M> <hex text> <dump>" where
                                    the dump is the decoder's tree or "refused",
                                    and prints every disagreement with json.loads

A generated text must decode to the tree json.loads gives (pairs in order,
an INT where Python has an int, a REAL where it has a float, strings and keys
as the UTF-8 of Python's strings: the decoder decodes the escapes). A mutant
must be refused exactly when Python refuses it, or when a string or key
holds NUL (a text of the unit ends at its first NUL); a text that Python
reads to a top-level scalar is left aside (the decoder takes objects and
arrays only).
The dump: "obj N" then N pairs of "key HEX" and a value, "arr N" then N
values, "str HEX", "int V", "real V", "true", "false", "null"; an empty text or
string is written "-".
"""
import json
import random
import sys

ESCAPES = ['\\"', "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u00e9", "\\u20AC", "\\u0041"]
PLAIN = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-.:,{}[]#!~'"
WS = ["", "", "", " ", "\n", "\t", "\r\n", "  "]


def ws(rng):
    return rng.choice(WS)


def raw_string(rng, longest=12):
    parts = []
    for _ in range(rng.randint(0, longest)):
        parts.append(rng.choice(ESCAPES) if rng.random() < 0.15 else rng.choice(PLAIN))
    return '"' + "".join(parts) + '"'


def number(rng):
    kind = rng.random()
    if kind < 0.5:
        v = rng.choice([0, 1, -1, rng.randint(-1000, 1000), rng.randint(-2 ** 53, 2 ** 53)])
        return str(v)
    whole = rng.choice(["0", str(rng.randint(1, 99999))])
    frac = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 6)))
    return ("-" if rng.random() < 0.4 else "") + whole + "." + frac


def value(rng, depth):
    r = rng.random()
    if depth < 4 and r < 0.18:
        return obj(rng, depth + 1)
    if depth < 4 and r < 0.33:
        return arr(rng, depth + 1)
    if r < 0.55:
        return raw_string(rng)
    if r < 0.85:
        return number(rng)
    return rng.choice(["true", "false", "null"])


def obj(rng, depth):
    n = rng.choice([0, 1, 2, 3, 4, 6])
    members = [ws(rng) + raw_string(rng, 8) + ws(rng) + ":" + ws(rng) + value(rng, depth) + ws(rng) for _ in range(n)]
    return "{" + ",".join(members) + ws(rng) + "}"


def arr(rng, depth):
    n = rng.choice([0, 1, 2, 3, 5])
    return "[" + ",".join(ws(rng) + value(rng, depth) + ws(rng) for _ in range(n)) + ws(rng) + "]"


def mutate(rng, text):
    t = list(text)
    for _ in range(rng.randint(1, 3)):
        op = rng.random()
        pos = rng.randrange(len(t) + 1)
        if op < 0.3 and t:
            del t[min(pos, len(t) - 1)]
        elif op < 0.6:
            t.insert(pos, chr(rng.choice([rng.randrange(0, 128)] + [ord(c) for c in '{}[]:,"\\-.e0123 tfn'])))
        elif op < 0.85 and t:
            t[min(pos, len(t) - 1)] = chr(rng.randrange(0, 128))
        else:
            t = t[:pos]
    return "".join(t)


def gen(count, seed):
    rng = random.Random(seed)
    texts = []
    for i in range(count):
        top = obj(rng, 0) if i % 5 else arr(rng, 0)
        texts.append(ws(rng) + top + ws(rng))
    for text in texts:
        print("G " + text.encode().hex())
    for text in texts:
        print("M " + mutate(rng, text).encode().hex())


class Refused(Exception):
    pass


def no_constant(name):
    raise Refused(name)


def python_tree(text):
    def conv(v):
        if isinstance(v, list):
            return ("arr", [conv(x) for x in v])
        if isinstance(v, tuple) and v and v[0] == "obj":
            return v
        return v

    def hook(pairs):
        return ("obj", [(k, conv(v)) for k, v in pairs])

    return conv(json.loads(text, object_pairs_hook=hook, parse_constant=no_constant))


def ours(tokens):
    it = iter(tokens)

    def raw(hex_text):
        return "" if hex_text == "-" else bytes.fromhex(hex_text).decode("utf-8")

    def val():
        kind = next(it)
        if kind == "obj":
            n = int(next(it))
            pairs = []
            for _ in range(n):
                assert next(it) == "key"
                k = raw(next(it))
                pairs.append((k, val()))
            return ("obj", pairs)
        if kind == "arr":
            return ("arr", [val() for _ in range(int(next(it)))])
        if kind == "str":
            return raw(next(it))
        if kind == "int":
            return int(next(it))
        if kind == "real":
            return float(next(it))
        return {"true": True, "false": False, "null": None}[kind]

    v = val()
    return v


def holds_nul(v):
    if isinstance(v, str):
        return "\0" in v
    if isinstance(v, tuple):
        if v[0] == "obj":
            return any(holds_nul(k) or holds_nul(x) for k, x in v[1])
        return any(holds_nul(x) for x in v[1])
    return False


def same(a, b):
    if type(a) is not type(b):
        return False
    if isinstance(a, tuple):
        if a[0] != b[0] or len(a[1]) != len(b[1]):
            return False
        if a[0] == "obj":
            return all(ka == kb and same(va, vb) for (ka, va), (kb, vb) in zip(a[1], b[1]))
        return all(same(x, y) for x, y in zip(a[1], b[1]))
    return a == b


def check(path):
    faults = 0
    counts = {"G": 0, "M": 0, "aside": 0}
    with open(path, encoding="ascii") as f:
        for line in f:
            parts = line.split()
            kind, text_hex, dump = parts[0], parts[1] if len(parts) > 1 and parts[1] != "-" else "", parts[2:]
            text = bytes.fromhex(text_hex).decode("latin-1")
            try:
                expected = python_tree(text)
                accepted = not holds_nul(expected)
            except (ValueError, Refused, RecursionError):
                accepted = False
            if accepted and not (isinstance(expected, tuple)):
                counts["aside"] += 1
                continue
            counts[kind] += 1
            refused = dump == ["refused"]
            if accepted == refused:
                faults += 1
                print(f"{kind} {text!r}: Python {'reads' if accepted else 'refuses'} it, the decoder "
                      f"{'refuses' if refused else 'reads'} it")
                continue
            if kind == "G" and accepted:
                try:
                    got = ours(dump)
                except Exception as e:  # noqa: BLE001
                    faults += 1
                    print(f"G {text!r}: dump not readable ({e}): {' '.join(dump)}")
                    continue
                if not same(got, expected):
                    faults += 1
                    print(f"G {text!r}: decoder {got!r} != Python {expected!r}")
    print(f"checked {counts['G']} generated texts and {counts['M']} mutants ({counts['aside']} top-level scalars aside)")
    return 1 if faults else 0


def main():
    if sys.argv[1] == "gen":
        gen(int(sys.argv[2]), int(sys.argv[3]))
        return 0
    return check(sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Random label formats and values with the text Python's % operator makes of
them, for the S-52 label-format test.

One case a line, fields separated by blanks:
    <kind> <format utf-8 hex> <value> <result utf-8 hex | ERR>
kind s: value is the string's utf-8 in hex ("-" for the empty string);
kind i: a decimal integer; kind f: the 16 hex digits of the IEEE double.
The formats mix what a chart could hold with what the checker must refuse
(other conversions, length modifiers, two conversions, "*", a lone "%"), so
the test sees both sides. Python's result is ERR where it refuses the pair.
"""
import random
import struct
import sys

rng = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 20260118)

LITERALS = ["", "", "", "bn ", "Depth ", "m", " kn", "é", "中文", "%%", "%%x", "(", ")", "\U0001F41F", "a b"]
CONVERSIONS = "sdiuxXofFeEgG" + "sdfg" + "ncpaA%q"


def spec():
    flags = "".join(rng.choice("-+ #0") for _ in range(rng.choice([0, 0, 1, 2, 3, 5])))
    width = rng.choice(["", "", str(rng.randint(0, 9)), str(rng.randint(0, 70)), "*"])
    precision = rng.choice(["", "", ".", "." + str(rng.randint(0, 9)), "." + str(rng.randint(0, 36))])
    length = rng.choice(["", "", "", "l", "h", "ll", "L"])
    return "%" + flags + width + precision + length + rng.choice(CONVERSIONS)


def text_format():
    n = rng.choice([0, 1, 1, 1, 1, 1, 1, 2])
    out = rng.choice(LITERALS)
    for _ in range(n):
        out += spec() + rng.choice(LITERALS)
    if rng.random() < 0.02:
        out += "%"
    return out


def string_value():
    pool = "abcXYZ 019-é中\U0001F41F'"
    return "".join(rng.choice(pool) for _ in range(rng.choice([0, 1, 3, 8, 20, 80])))


def int_value():
    return rng.choice([
        0, 1, -1, 255, -255, 2**31 - 1, -2**31, 2**63 - 1, -2**63,
        rng.randint(-1000, 1000), rng.randint(-2**40, 2**40), rng.randint(-2**63, 2**63 - 1),
    ])


def float_value():
    while True:
        choice = rng.randrange(6)
        if choice == 0:
            v = rng.choice([0.0, -0.0, 0.5, 1.0, -1.5, 2.5, 5.26, 0.05, 1e16, 1.7976931348623157e308, 5e-324])
        elif choice == 1:
            v = rng.uniform(-1000, 1000)
        elif choice == 2:
            v = rng.uniform(-1, 1)
        elif choice == 3:
            v = rng.choice([1, -1]) * 10 ** rng.uniform(-310, 308)
        elif choice == 4:
            v = round(rng.uniform(-100, 100), rng.randint(0, 4))
        else:
            v = struct.unpack("<d", rng.getrandbits(64).to_bytes(8, "little"))[0]
        if v == v and v not in (float("inf"), float("-inf")):
            return v


def hexs(text):
    return text.encode("utf-8").hex() or "-"


def main():
    for _ in range(30000):
        fmt = text_format()
        kind = rng.choice("sif")
        if kind == "s":
            value = string_value()
            shown = hexs(value)
        elif kind == "i":
            value = int_value()
            shown = str(value)
        else:
            value = float_value()
            shown = struct.pack(">d", value).hex()
        try:
            result = fmt % value
        except (TypeError, ValueError, OverflowError):
            # Formats without conversion take no value.
            try:
                result = fmt % ()
            except (TypeError, ValueError, OverflowError):
                result = None
        print(kind, hexs(fmt), shown, "ERR" if result is None else hexs(result))


main()

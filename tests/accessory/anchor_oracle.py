#!/usr/bin/python3
"""Oracle of the anchor protocol's composer: Python's own json module.

    anchor_oracle.py FILE

FILE holds lines "<hex composed text> <hex expected text>". The composed text
must load with json.loads to the same members, in the same order, as the
expected text. In the expected text a transfer-data array is written
["__bytes__", "<hex>"]: the composed array must hold the standard Base64 text
of those bytes in pieces of 128 characters (the last one shorter).
Prints one line per disagreement, then "checked N".
"""
import base64
import json
import sys


def pairs(text):
    return json.loads(text, object_pairs_hook=lambda p: [list(x) for x in p])


def expand(value):
    if isinstance(value, list) and len(value) == 2 and value[0] == "__bytes__":
        b64 = base64.b64encode(bytes.fromhex(value[1])).decode()
        return [b64[i:i + 128] for i in range(0, len(b64), 128)] or [""]
    if isinstance(value, list):
        return [expand(v) for v in value]
    return value


def main():
    count = 0
    with open(sys.argv[1]) as f:
        for line in f:
            composed_hex, expected_hex = line.split()
            composed = bytes.fromhex(composed_hex).decode()
            expected = bytes.fromhex(expected_hex).decode()
            count += 1
            try:
                got = pairs(composed)
            except ValueError as e:
                print("not JSON:", repr(composed), e)
                continue
            want = expand(pairs(expected))
            if got != want:
                print("differs:", repr(composed), "expected", want)
    print("checked", count)


main()

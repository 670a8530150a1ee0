#!/usr/bin/python3
"""Writes the ten key pairs of the accessory challenge answer.

Each pair k is made from two primes p and q of 16 bits picked from SHA-256
digests of "torvex accessory key <k> <p|q> <counter>" (the first prime at or
above the digest's number in [46341, 65535]), so that the modulus n = p x q
lies in [2^31, 2^32): below 2^32, as the unit's 64-bit arithmetic needs. The
public exponent is 65537, the private one its inverse modulo (p - 1)(q - 1).
The output is the same on every run.

    /usr/bin/python3 tools/authkeys/gen_auth_keys.py [output.cpp]
"""
import hashlib
import os
import sys

E = 65537
LOW = 46341   # ceil(sqrt(2^31))
HIGH = 65535
COUNT = 10
DEFAULT_OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "accessory",
                           "u_authentication_keys.cpp")


def is_prime(n):
    if n < 2:
        return False
    f = 2
    while f * f <= n:
        if n % f == 0:
            return False
        f += 1
    return True


def pick_prime(k, which, counter):
    digest = hashlib.sha256(f"torvex accessory key {k} {which} {counter}".encode()).digest()
    start = LOW + int.from_bytes(digest[:4], "big") % (HIGH - LOW + 1)
    for n in range(start, HIGH + 1):
        if is_prime(n):
            return n
    return None


def make_pair(k):
    counter = 0
    while True:
        p = pick_prime(k, "p", counter)
        q = pick_prime(k, "q", counter)
        counter += 1
        if p is None or q is None or p == q:
            continue
        n = p * q
        phi = (p - 1) * (q - 1)
        if not (2 ** 31 <= n < 2 ** 32) or phi % E == 0:
            continue
        d = pow(E, -1, phi)
        return {"p": p, "q": q, "n": n, "e": E, "d": d}


def pairs():
    return [make_pair(k) for k in range(COUNT)]


def render(keys):
    lines = [
        "// The ten key pairs of the accessory challenge answer.",
        "// Written by tools/authkeys/gen_auth_keys.py: change the tool, not this file.",
        '#include "accessory/u_authentication.h"',
        "",
        "// {e, n}",
        "const RSA_PublicKey s_PublicKeys[AUTH_KEY_COUNT] = {",
    ]
    for k in keys:
        lines.append(f"    {{{k['e']}u, {k['n']}u}},  // {k['p']} x {k['q']}")
    lines += ["};", "", "// {e, n, d}", "const RSA_PrivateKey s_PrivateKeys[AUTH_KEY_COUNT] = {"]
    for k in keys:
        lines.append(f"    {{{k['e']}u, {k['n']}u, {k['d']}u}},")
    lines += ["};", ""]
    return "\n".join(lines)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    with open(out, "w", encoding="utf-8") as f:
        f.write(render(pairs()))
    return 0


if __name__ == "__main__":
    sys.exit(main())

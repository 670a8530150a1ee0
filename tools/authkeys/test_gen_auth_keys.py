#!/usr/bin/python3
"""Checks the accessory key pairs: each pair is sound (primes, modulus below
2^32, d the inverse of e, a round trip of values below n) and the committed
table src/accessory/u_authentication_keys.cpp is the generator's output."""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_auth_keys as gen  # noqa: E402


def main():
    faults = []
    keys = gen.pairs()
    if len(keys) != 10:
        faults.append(f"{len(keys)} pairs, not 10")
    moduli = set()
    for i, k in enumerate(keys):
        p, q, n, e, d = k["p"], k["q"], k["n"], k["e"], k["d"]
        if not (gen.is_prime(p) and gen.is_prime(q)) or p == q:
            faults.append(f"pair {i}: {p} and {q} are not two distinct primes")
        if n != p * q or not (2 ** 31 <= n < 2 ** 32):
            faults.append(f"pair {i}: modulus {n} outside [2^31, 2^32)")
        if (e * d) % ((p - 1) * (q - 1)) != 1:
            faults.append(f"pair {i}: d {d} is not the inverse of e")
        moduli.add(n)
        rng = random.Random(i)
        for x in [0, 1, 2, n - 1] + [rng.randrange(n) for _ in range(50)]:
            if pow(pow(x, e, n), d, n) != x:
                faults.append(f"pair {i}: {x} does not come back")
                break
    if len(moduli) != len(keys):
        faults.append("two pairs share a modulus")
    with open(gen.DEFAULT_OUT, encoding="utf-8") as f:
        committed = f.read()
    if committed != gen.render(keys):
        faults.append(f"{os.path.relpath(gen.DEFAULT_OUT)} is not the output of gen_auth_keys.py: run it again")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("the ten key pairs are sound and the committed table is the tool's output")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The battery percentage of every 12-bit supply reading, evaluated with
numpy's float32 arithmetic independently of the unit's code.

The raw item value is the reading shifted left by 4. Volts are
((raw // 64) * 227 + 7147) // 100 hundredths, times 0.01 in single precision.
Above 12.35 V the charge is 100 %, below 10.5 V 0 %; otherwise, with i the
first table index whose voltage exceeds the volts (table of 10 %..100 %),
high that voltage and low the one before (10.5 V for i = 0), the charge is
(i + (V - low) / (high - low)) * 10, truncated. Prints one line per reading:
"reading percentage".
"""
import numpy as np

TABLE = np.array([11.6, 11.65, 11.75, 11.85, 11.95, 12.05, 12.1, 12.2, 12.25, 12.35], dtype=np.float32)
EMPTY = np.float32(10.5)


def percentage(reading):
    raw = reading << 4
    hundredths = ((raw // 64) * 227 + 7147) // 100
    v = np.float32(hundredths) * np.float32(0.01)
    if v > TABLE[-1]:
        return 100
    if v < EMPTY:
        return 0
    above = [i for i in range(10) if TABLE[i] > v]
    if not above:
        return 100
    i = above[0]
    low = EMPTY if i == 0 else TABLE[i - 1]
    high = TABLE[i]
    fraction = np.float32(v - low) / np.float32(high - low)
    return int(np.float32(np.float32(i) + fraction) * np.float32(10))


if __name__ == "__main__":
    for r in range(4096):
        print(r, percentage(r))

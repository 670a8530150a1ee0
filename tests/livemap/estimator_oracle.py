#!/usr/bin/python3
"""Oracle of the bottom-type estimator: replays the recorded events (gain
changes, pings without an update, updates with their raw samples) through the
formulas with numpy and compares every value the unit reported, within 1e-9
relative. Prints nothing and exits 0 when all agree."""
import sys

import numpy as np

RUN = 10
PINGS_WITHOUT_UPDATE = 20


def index_of(two_way_micros, period):
    # Unsigned arithmetic: a negative time saturates at 0.
    micros = 0 if two_way_micros <= 0.0 else int(two_way_micros)
    micros = min(micros, 0xFFFFFFFF)
    return ((period // 2 + micros) & 0xFFFFFFFF) // period


def energy(samples, first, end, range_gain):
    i = np.arange(first, end, dtype=np.float64)
    s = samples[first:end].astype(np.float64)
    amp = np.power(10.0, 0.05 * (i * range_gain + 0.125 * s))
    return float(np.sum(amp * amp))


class Run:
    def __init__(self):
        self.end()

    def end(self):
        self.value, self.count, self.valid = -1.0, 0, False

    def take(self, sample):
        if self.count == 0:
            self.value, self.count = sample, 1
            return
        self.value = 0.88 * self.value + 0.12 * sample
        if self.count > RUN - 1:
            self.valid = True
        else:
            self.count += 1


def main(path):
    gain = 1.0
    pings = 0
    hard, veg = Run(), Run()
    errors = []
    checked = valid_seen = 0
    lines = open(path).read().split("\n")
    pos = 0
    while pos < len(lines) and lines[pos]:
        words = lines[pos].split()
        pos += 1
        if words[0] == "gain":
            gain = 10.0 ** (int(words[1]) * 0.1)
        elif words[0] == "invalid":
            if pings <= PINGS_WITHOUT_UPDATE:
                pings += 1
            else:
                hard.end()
        elif words[0] == "update":
            n, period, speed = int(words[1]), int(words[2]), int(words[3])
            depth = float(np.float32(float(words[4])))
            water = int(words[5])
            samples = np.array([int(v) for v in lines[pos].split()], dtype=np.int64)
            pos += 1
            if len(samples) != n:
                errors.append("event at line %d: %d samples, %d announced" % (pos, len(samples), n))
                break
            pings = 0
            k = float(np.float32(period) * np.float32(speed) * np.float32(5e-7))
            alpha = 0.04 if water == 0 else 0.08
            a = alpha * k
            h_first = index_of(1940000.0 * depth / speed, period)
            h_end = index_of(2600000.0 * depth / speed, period)
            v_first = index_of(2000000.0 * (depth - 0.44999999999999996) / speed, period)
            v_end = index_of(2000000.0 * (depth - 0.15) / speed, period)
            if h_end >= n:
                hard.end()
            else:
                h = 0.1 * gain * k * energy(samples, h_first, h_end, a) if h_first < h_end else 0.0
                hard.take(h)
            if v_end >= n or not depth > 1.0499999999999998:
                veg.end()
            else:
                v = 0.5 * gain * k * energy(samples, v_first, v_end, a) if v_first < v_end else 0.0
                veg.take(v)
        else:
            errors.append("unknown event %r" % words[0])
            break
        got = lines[pos].split()
        pos += 1
        if got[0] != "got":
            errors.append("line %d: no result" % pos)
            break
        for name, run, value, valid in (("hardness", hard, float(got[1]), got[2] == "1"),
                                        ("vegetation", veg, float(got[3]), got[4] == "1")):
            checked += 1
            valid_seen += 1 if run.valid else 0
            if valid != run.valid or abs(value - run.value) > 1e-9 * max(abs(run.value), 1e-300):
                errors.append("line %d %s: got %r %s, expected %r %s" % (pos, name, value, valid, run.value,
                                                                        run.valid))
    if checked < 400 or valid_seen < 100:
        errors.append("too few values compared (%d, %d valid)" % (checked, valid_seen))
    for e in errors[:20]:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

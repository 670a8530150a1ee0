#!/usr/bin/python3
"""Measures the tones of a buzzer WAV file (mono 16-bit PCM), independently of
the code that wrote it: one line per stretch of sound,
"start_ms length_ms frequency_hz", times from the file's first sample.

A stretch is a run of non-zero samples (silence is written as zeros); its
frequency is taken from the sign changes of the square wave between the first
and the last one, so that it is not bound to the run's edges.

usage: buzzer_wav.py FILE.wav
"""
import sys
import wave

import numpy as np


def main():
    with wave.open(sys.argv[1], "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            sys.exit("mono 16-bit PCM expected")
        rate = w.getframerate()
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.int32)
    sound = samples != 0
    edges = np.flatnonzero(np.diff(np.concatenate(([0], sound.astype(np.int8), [0]))))
    for start, end in zip(edges[0::2], edges[1::2]):
        run = samples[start:end]
        flips = np.flatnonzero(np.sign(run[1:]) != np.sign(run[:-1])) + 1
        if len(flips) >= 2:
            hz = (len(flips) - 1) / 2.0 / ((flips[-1] - flips[0]) / rate)
        else:
            hz = 0.0
        print("%.3f %.3f %.2f" % (start * 1000.0 / rate, (end - start) * 1000.0 / rate, hz))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The readouts' time and date texts, written independently with datetime.

Reads lines "instant zone_minutes dst time_format with_seconds with_ampm
date_format" (SITF and SIDF values; -1 for a setting that cannot be read,
"-" for SLTZ/SDST missing) and prints one line per case: "time|date".
"""
import datetime
import sys


def texts(instant, zone, dst, tf, secs, ampm, df):
    if instant == 0:
        return "", ""
    offset = 0
    if zone != "-" and dst != "-":
        offset = 60 * int(zone) + (3600 if int(dst) != 0 else 0)
    t = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=instant + offset)
    if tf == -1:
        time_text = "---"
    elif tf == 4:
        time_text = t.strftime("%H:%M:%S" if secs else "%H:%M")
    else:
        hour = t.hour % 12 or 12
        suffix = (" PM" if t.hour >= 12 else " AM") if ampm else ""
        time_text = ("%d:%02d:%02d" % (hour, t.minute, t.second) if secs else "%d:%02d" % (hour, t.minute)) + suffix
    yy = (t.year - 2000) % 100
    if df == -1:
        date_text = "---"
    elif df == 1:
        date_text = "%02d.%02d.%02d" % (t.day, t.month, yy)
    elif df == 2:
        date_text = "%02d.%02d.%02d" % (yy, t.month, t.day)
    else:
        date_text = "%02d/%02d/%02d" % (t.month, t.day, yy)
    return time_text, date_text


def main():
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        t, d = texts(int(f[0]), f[1], f[2], int(f[3]), f[4] == "1", f[5] == "1", int(f[6]))
        print("%s|%s" % (t, d))


main()

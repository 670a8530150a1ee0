#!/usr/bin/env python3
"""Models of the fishing-spot overlay's drawing steps, for the tests.

Written from the drawing rules alone (no code shared with the unit). Reads a
JSON request from the file named on the command line and prints the answer.

  {"rotated": {"w", "h", "rgba": [r, g, b, a, ...] (rows from the bottom),
               "width", "height" (the destination), "clip": [left, bottom,
               right, top], "dest": [565 words, logical rows from y 0 up],
               "anchor": [x, y], "centre": [x, y], "angle": radians}}
      -> the destination's words after the drawing, one line, blank-separated
      (a list of such requests: one line each)
  {"icons": {"L", "B", "R", "T", "cell", "mx", "my", "left", "bottom",
             "marks": [[column, position], ...]}}
      -> one line per drawn icon: the UTM easting and northing of the box's
         first marked cell (the box walk of the icon steps)
  {"pixels": {"zone", "cell", "left", "bottom", "marks": [[column, position], ...],
              "centre": [x, y] (Mercator metres), "ppm": pixels per metre in
              12.20, "offset": [x, y]}}
      -> one line per mark: the pixel of the cell's lower-left corner, the
         degrees from GeographicLib's GeoConvert, Mercator metres of the
         navigation data's sphere
"""
import json
import math
import subprocess
import sys

ONE = 65536


def rotated(q):
    w, h, src = q["w"], q["h"], q["rgba"]
    width, height = q["width"], q["height"]
    left, bottom, right, top = q["clip"]
    dest = list(q["dest"])
    ax, ay = q["anchor"]
    cx, cy = q["centre"]
    s, c = math.sin(q["angle"]), math.cos(q["angle"])
    xs, ys = [], []
    for dx in (-cx, w - cx):
        for dy in (-cy, h - cy):
            xs.append(ax + c * dx - s * dy)
            ys.append(ay + c * dy + s * dx)

    def span(lo, hi, size):
        a = max(0, min(size, math.trunc(lo) - 1))
        b = max(0, min(size, math.trunc(hi) + 2))
        return range(a, b)

    s16 = max(-ONE, min(ONE, math.trunc(s * ONE)))
    c16 = max(-ONE, min(ONE, math.trunc(c * ONE)))
    for x in span(min(xs), max(xs), width):
        for y in span(min(ys), max(ys), height):
            sx = cx * ONE + c16 * (x - ax) + s16 * (y - ay)
            sy = cy * ONE - s16 * (x - ax) + c16 * (y - ay)
            if not (-(ONE - 1) <= sx <= w * ONE + ONE - 1 and -(ONE - 1) <= sy <= h * ONE + ONE - 1):
                continue
            x0, y0 = sx >> 16, sy >> 16
            fx = (x0 * ONE + ONE - sx) >> 8
            fy = (y0 * ONE + ONE - sy) >> 8
            sums = [0, 0, 0, 0]
            for px, py, weight in ((x0, y0, fx * fy), (x0, y0 + 1, fx * (256 - fy)),
                                   (x0 + 1, y0, (256 - fx) * fy), (x0 + 1, y0 + 1, (256 - fx) * (256 - fy))):
                if not (0 <= px < w and 0 <= py < h):
                    continue
                r, g, b, a = src[4 * (py * w + px):4 * (py * w + px) + 4]
                if a == 0:
                    continue
                sums[0] += r * a * weight
                sums[1] += g * a * weight
                sums[2] += b * a * weight
                sums[3] += a * weight
            sa = sums[3]
            if sa <= ONE:
                continue
            if sa >= 16646144:
                red, green, blue = sums[0] >> 27, sums[1] >> 26, sums[2] >> 27
            else:
                inside = left <= x <= right and bottom <= y <= top
                under = dest[y * width + x] if inside else 0
                k = 16777216 - sa
                red = (sums[0] // 8 + ((under >> 11) & 31) * k) >> 24
                green = (sums[1] // 4 + ((under >> 5) & 63) * k) >> 24
                blue = (sums[2] // 8 + (under & 31) * k) >> 24
            if left <= x <= right and bottom <= y <= top:
                dest[y * width + x] = (min(red, 31) << 11) | (min(green, 63) << 5) | min(blue, 31)
    print(" ".join(str(v) for v in dest))


def first_mark(marks, cell, left, bottom, box):
    """The walk over a box: rows from the truncated bottom, columns from the
    truncated left, a cell size apart; the first marked position."""
    b_left, b_bottom, b_right, b_top = box
    y = math.trunc(b_bottom)
    while y < b_top:
        row = (y - bottom) / cell
        if 0 <= row < 10240:
            x = math.trunc(b_left)
            while x < b_right:
                col = (x - left) / cell
                if 0 <= col < 8192 and (int(col), int(row)) in marks:
                    return x, y
                x += cell
        y += cell
    return None


def icons(q):
    L, B, R, T, cell = q["L"], q["B"], q["R"], q["T"], q["cell"]
    marks = {tuple(m) for m in q["marks"]}
    sx = max(cell, math.trunc(32 * q["mx"]))
    sy = max(cell, math.trunc(32 * q["my"]))
    W, H = R - L, T - B
    if sx > W or sy > H:
        columns, rows, sx, sy = 1, 1, math.trunc(W), math.trunc(H)
    else:
        columns, rows = math.trunc(W / sx) + 1, math.trunc(H / sy) + 1
    for c in range(columns):
        for r in range(rows):
            left, bottom = L + c * sx, B + r * sy
            found = first_mark(marks, cell, q["left"], q["bottom"],
                               (left, bottom, min(left + sx, R), min(bottom + sy, T)))
            if found is not None:
                print("%.6f %.6f" % found)


def mercator(lat, lon):
    phi = math.atan(0.9932811555305968 * math.tan(math.radians(lat)))
    y = 6378388.0 * math.log(math.tan((phi + 1.570796327) * 0.5))
    return round(lon * 111323.8715697006), round(y)


def pixels(q):
    zone, cell = q["zone"], q["cell"]
    points = [(q["left"] + c * cell, q["bottom"] + r * cell) for c, r in q["marks"]]
    text = "".join("%d%s %.6f %.6f\n" % (abs(zone), "s" if zone < 0 else "n", x, y) for x, y in points)
    out = subprocess.run(["GeoConvert", "-p", "9"], input=text, capture_output=True, text=True, check=True).stdout
    ppm = q["ppm"] / 1048576.0
    for line in out.splitlines():
        lat, lon = (float(v) for v in line.split())
        x, y = mercator(lat, lon)
        dx = x - q["centre"][0]
        if dx > 20038300:
            dx -= 40076600
        if dx < -20038300:
            dx += 40076600
        dy = y - q["centre"][1]
        print("%d %d" % (math.floor(dx * ppm + 0.5) + q["offset"][0], math.floor(dy * ppm + 0.5) + q["offset"][1]))


def main(argv):
    with open(argv[1], encoding="utf-8") as f:
        request = json.load(f)
    for key, model in (("rotated", rotated), ("icons", icons), ("pixels", pixels)):
        if key in request:
            for one in request[key] if isinstance(request[key], list) else [request[key]]:
                model(one)
            return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

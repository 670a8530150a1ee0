"""The pictures of our synthetic lake's card (see lakecard.py card): the
symbol bitmaps of its point objects "<prefix><symbol>.bmp" and the shield
bitmaps "sh<number><a|b>.bmp" ('a' for texts shorter than 3 characters, 'b'
otherwise), 8-bit BMPs written by Pillow: a filled shape of one colour on a
white ground (white is transparent on the chart). With an oracle folder,
"pictures.txt" lists each file with its width, height and colour.
"""
import os

from PIL import Image

WHITE = (255, 255, 255)
# (file name without the prefix rule, width, height, colour, shape)
SYMBOLS = [
    (7, 7, 7, (200, 30, 30), "disc"),      # the marker
    (17, 5, 5, (30, 160, 30), "box"),      # the boat ramp
]
SHIELDS = [
    (7, "a", 21, 11, (20, 20, 180)),
    (7, "b", 31, 11, (20, 120, 180)),
    (5001, "a", 21, 11, (150, 0, 150)),
    (5001, "b", 31, 11, (230, 120, 0)),
    (5100, "a", 21, 11, (120, 80, 40)),
    (5100, "b", 31, 11, (90, 90, 10)),
]


def shape_image(width, height, color, shape):
    img = Image.new("P", (width, height))
    img.putpalette(list(WHITE) + list(color))
    for y in range(height):
        for x in range(width):
            if shape == "disc":
                dx, dy = 2 * x + 1 - width, 2 * y + 1 - height
                inside = dx * dx + dy * dy <= width * width
            else:
                inside = 0 < x < width - 1 and 0 < y < height - 1
            img.putpixel((x, y), 1 if inside else 0)
    return img


def write_pictures(folder, prefix, oracle=None):
    listing = []
    for symbol, width, height, color, shape in SYMBOLS:
        name = "%s%d.bmp" % (prefix, symbol)
        shape_image(width, height, color, shape).save(os.path.join(folder, name), format="BMP")
        listing.append((name, width, height, color))
    for number, letter, width, height, color in SHIELDS:
        name = "sh%d%s.bmp" % (number, letter)
        shape_image(width, height, color, "box").save(os.path.join(folder, name), format="BMP")
        listing.append((name, width, height, color))
    if oracle:
        with open(os.path.join(oracle, "pictures.txt"), "w") as f:
            for name, width, height, (r, g, b) in listing:
                f.write("%s %d %d %d %d %d\n" % (name, width, height, r, g, b))

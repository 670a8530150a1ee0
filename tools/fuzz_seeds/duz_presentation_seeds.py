#!/usr/bin/env python3
"""Writes the seeds of the duz_presentation fuzz target into fuzz/corpus/duz_presentation/.

Each seed is a presentation chain as it lies from offset 4096 of a chart (the
target puts its own header and dictionary before it): blocks linked through
their next-block offsets, the dictionary indices those of the target's names.

Usage: duz_presentation_seeds.py [FOLDER]   (run with /usr/bin/python3: Pillow draws the atlases)
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "duzgen"))

import container as K  # noqa: E402
import presentation as P  # noqa: E402
import records as R  # noqa: E402

CHAIN_OFFSET = 4096
NAMES = ["Day", "Night", "Night-Text", "Day_Large-Text", "Small-Icons", "BOYCAR01", "NAVARE51", "DIAMOND1",
         "svg0", "svg1", "LANDA", "CHBLK"]
N = {name: i for i, name in enumerate(NAMES)}


def chain(blocks):
    """The blocks (id, payload, uuid or None) linked from CHAIN_OFFSET on."""
    c = K.Chart(segment_size=1 << 20)
    c.end = CHAIN_OFFSET
    for block_id, payload, uuid in blocks:
        c.place(K.Block(block_id, payload, uuid=uuid, chain="presentation"))
    main = c.segments()[0]
    return main[CHAIN_OFFSET:]


def colours(theme, *words):
    return struct.pack("<I", theme & 0xFFFFFFFF) + b"".join(struct.pack("<I", w) for w in words)


def icons(theme, count):
    cells, atlas = P.icon_atlas([{"size": [2 + i, 2]} for i in range(count)])
    return P.texture_map_payload(theme, cells, atlas)


def texts(theme, fonts):
    return P.text_definitions_payload(theme, [P.text_definition_record(font=f, colour=1, outline=2,
                                                                       outline_thickness=1) for f in fonts])


def symbols(theme, kind):
    return P.vector_symbol_payload(theme, kind, [(N["BOYCAR01"], N["svg0"]), (N["NAVARE51"], N["svg1"])])


def themes():
    out = []
    for k, name in enumerate(["Day", "Night"]):
        t = N[name]
        out += [(768, colours(t, 0xFF102030, 0x80405060, 0xFF0000FF), None),
                (769, icons(t, 3 - k), K.name_guid("seed", name)),
                (776, texts(t, [1, 2]), None),
                (779, symbols(t, 1), None), (779, symbols(t, 2), None), (779, symbols(t, 3), None)]
    out += [(778, R.dictionary_payload(["NODTA", "LANDA", "CHBLK"], R.LANG_ANY), None),
            (774, P.vector_options_payload(background=2, sounding_text=0, query_theme=N["Day"]), None),
            (772, struct.pack("<ii", 8, 40) + struct.pack("<iiiiiHHHBBiII", -1, 1, 2, -1, 0, 0, 0, 0xFFFF, 0, 0,
                                                            -1, R.NO_INDEX, R.NO_INDEX), None),
            (777, P.line_patterns_payload([[3.0, 1.0]]), None),
            (780, b"alias", None), (793, b"assets", None)]
    return out


def broken():
    return [(768, colours(N["Night-Text"], 1, 2), None),
            (768, colours(N["Small-Icons"], 3, 4), None),
            (779, symbols(N["Small-Icons"], 1), None),
            (776, texts(0xFFFFFFFF, [3]), None),
            (769, icons(N["Day_Large-Text"], 2), None)]


def enc():
    svg = P.enc_svg_payload(1, [P.enc_svg_record(N["BOYCAR01"], N["svg0"], scale=1.5, pivot=(-7, 3))])
    return [(784, R.dictionary_payload(["a", "b"], R.LANG_ANY), None),
            (785, svg, None), (786, svg, None), (787, svg, None),
            (788, R.dictionary_payload(["Light"], R.LANG_ANY), None),
            (791, R.dictionary_payload(["COLOUR"], R.LANG_ANY), None),
            (792, P.mariner_payload(36, 1, 0, (1.0,) * 7), None),
            (800, P.attribute_enums_payload([(N["LANDA"], N["CHBLK"], [N["svg0"], N["svg1"]])]), None)]


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "..", "fuzz", "corpus", "duz_presentation")
    os.makedirs(folder, exist_ok=True)
    for name, blocks in (("themes", themes()), ("broken", broken()), ("enc", enc())):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(chain(blocks))


if __name__ == "__main__":
    main(sys.argv)

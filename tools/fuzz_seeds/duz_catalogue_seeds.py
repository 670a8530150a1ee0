#!/usr/bin/env python3
"""Writes the seeds of the duz_catalogue fuzz target into fuzz/corpus/duz_catalogue/.

Each seed is the files of one card folder cut at b"#next#\\n\\n": charts of our
chart writer (tools/duzgen) with the header texts the catalogue reads, a
chart without a dictionary and files that are no chart.

Usage: duz_catalogue_seeds.py [FOLDER]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "duzgen"))

import container as K  # noqa: E402
import records as R  # noqa: E402

CUT = b"#next#\n\n"
TEXTS = R.dictionary_payload(["", "ENG-7", "Build 42", "North Sea", "Skagerrak"], R.LANG_ANY)
FIELDS = {"SoftwareVersionMajor": 3, "SoftwareVersionMinor": 12, "EngineeringRevIndex": 1, "BuildNumberIndex": 2,
          "ChartNameIndex": 3, "PartNameIndex": 4, "ProductFamily": 0x00030001, "PartNumberMajor": 123,
          "PartNumberMinor": 45, "CreationTime": 1600000000123, "ModificationTime": 1700000000456}


def chart(fields, dictionaries):
    c = K.Chart(segment_size=1 << 20, header_fields=fields)
    for d in dictionaries:
        c.add(3, d)
    files = c.files("x.duz")
    return files["x.duz"]


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "..", "fuzz", "corpus", "duz_catalogue")
    os.makedirs(folder, exist_ok=True)
    card = chart(FIELDS, [R.dictionary_payload(["", "decoy"], R.LANG_ENGLISH), TEXTS])
    basemap = chart({"Uuid": "581d6f3a-04c2-4be7-9e21-7db055c8a316", "ProductFamily": 0x00030001}, [TEXTS])
    nodict = chart({}, [])
    seeds = {
        "one-chart": [card],
        "charts-and-others": [b"not a chart", card, nodict, b"", basemap],
        "cut-header": [card[:100], basemap],
    }
    for name, files in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(CUT.join(files))


if __name__ == "__main__":
    main(sys.argv)

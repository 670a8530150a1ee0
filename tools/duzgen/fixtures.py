"""Every description of a folder as test charts, and small ones as fuzz seeds.

Fixtures: OUTDIR/<name>/ holds the chart of descriptions/<name>.json (its
main file, segment files and settings file), and OUTDIR/<name>@<variant>/
each damaged variant that applies to it. Tests find charts by these names.

Seeds: CORPUS/<name>.duz and CORPUS/<name>@<variant>.duz for every chart
and variant that is one file of at most 8,192 bytes (the fuzzers' -max_len).
"""
import glob
import os

import damage
import duzgen

MAX_SEED = 8192


def _descriptions(folder):
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        yield os.path.splitext(os.path.basename(path))[0], path


def _variants(path):
    yield None, duzgen.build(duzgen.load(path))
    for v in damage.VARIANTS:
        try:
            yield v, duzgen.build(duzgen.load(path), v)
        except ValueError:
            continue  # the variant needs something this chart does not have


def write_fixtures(folder, outdir):
    os.makedirs(outdir, exist_ok=True)
    for name, path in _descriptions(folder):
        for v, files in _variants(path):
            duzgen.write_files(files, os.path.join(outdir, name if v is None else "%s@%s" % (name, v)))


def write_seeds(folder, corpus):
    os.makedirs(corpus, exist_ok=True)
    for name, path in _descriptions(folder):
        for v, files in _variants(path):
            charts = [n for n in files if not n.endswith(".ini")]
            if len(charts) != 1 or len(files[charts[0]]) > MAX_SEED:
                continue
            seed = name if v is None else "%s@%s" % (name, v)
            duzgen.write_files({seed + ".duz": files[charts[0]]}, corpus)

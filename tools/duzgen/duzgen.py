#!/usr/bin/python3
"""duzgen: vector chart files (*.duz and their segment files) from a JSON
description. Run with /usr/bin/python3.

    duzgen.py DESCRIPTION.json OUTDIR [--damage NAME]
    duzgen.py --fixtures DESCRIPTIONS_DIR OUTDIR     every description, and its damaged variants
    duzgen.py --seeds DESCRIPTIONS_DIR CORPUS_DIR    charts of at most 8,192 bytes as fuzz seeds

The description's keys are listed in README.md beside this file. The same
description always gives the same bytes.
"""
import argparse
import json
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import container as K  # noqa: E402
import records as R  # noqa: E402

FAMILIES = {"basemap": 0, "test": 0x00010001, "production": 0x00020001, "card": 0x00030001,
            "picker": 0x00030002}
LAYER_TYPES = {"unknown": 0, "vector": 1, "raster": 2, "enc": 3}
CATEGORY_TEXTS = ["Ports", "POIs", "Natural Features (Water)", "Nautical Objects", "Fishing Objects",
                  "Shoreline Objects", "Wrecks", "Oil/Gas Production Areas", "Roads",
                  "Caution and Routing Data", "Navaids", "Anchorage", "Obstructions",
                  "Nature of Seabed", "Natural Features (Land)", "Rocks"]


def _int(v):
    return int(v, 0) if isinstance(v, str) else int(v)


def depth_raw(metres):
    """A length in metres as the raw count of tenths of a millimetre."""
    return int(round(float(metres) * 10000.0))


class Builder:
    """One description made into a placed chart (container.Chart)."""

    def __init__(self, desc):
        self.d = desc
        self.name = desc.get("name", "chart")
        self.texts = R.Texts(desc.get("language", R.LANG_ENGLISH), desc.get("dictionary_uuid"))
        self.layer_texts = R.Texts(R.LANG_ANY)
        self.forms = {int(k): v for k, v in desc.get("block_forms", {}).items()}
        self.default_form = desc.get("block_form", {})
        self.uuid_count = 0
        self.definitions = []       # plain definitions, in order
        self.enc_definitions = []
        self.def_index = {}         # name -> (enc, index)
        self.features = []          # (enc, index in its table, feature description)
        self.layers = []            # layer descriptions; index 0 is the base layer
        self.tile_blocks = {}       # (x, y, level) -> {layer number: block}
        self.chart = K.Chart(_int(desc.get("segment_size", 1 << 30)),
                             _int(desc.get("header", {}).get("HeaderSize", K.HEADER_SIZE)))

    # -- blocks --
    # Blocks that readers read in place from the file (dictionaries, among
    # them the colour names, the feature table and values, the quad tree):
    # the chart-wide form never compresses them; only a form given for the id
    # itself can.
    IN_PLACE = {3, 2048, 1028, 778, 784, 788, 789, 790, 791, 793, 2304, 2306, 6, 513, 514, 529, 530}

    def block(self, block_id, payload, chain="auto", **over):
        form = dict(self.default_form)
        if block_id in self.IN_PLACE:
            form.pop("compress", None)
        form.update(self.forms.get(block_id, {}))
        form.update(over)
        uuid = form.get("uuid")
        if uuid is True:
            self.uuid_count += 1
            uuid = K.name_guid(self.name, block_id, self.uuid_count)
        elif uuid is False:
            uuid = None
        b = K.Block(block_id, payload, compress=form.get("compress", False),
                    compact=form.get("compact", False), uuid=uuid,
                    revision=form.get("revision", 0), flags=form.get("flags", 0),
                    chain=chain)
        self.chart.place(b)
        return b

    # -- the whole chart --
    def build(self):
        d = self.d
        self.prepare_features()
        # Texts named by the header come first so that their indices are small.
        hdr = {}
        for key, field in (("chart_name", "ChartNameIndex"), ("part_name", "PartNameIndex"),
                           ("part_number_text", "PartNumberTextIndex"),
                           ("build_number_text", "BuildNumberIndex"),
                           ("engineering_rev_text", "EngineeringRevIndex")):
            if key in d:
                hdr[field] = self.texts(d[key])
        fam = d.get("family", "test")
        hdr["ProductFamily"] = FAMILIES[fam] if fam in FAMILIES else _int(fam)
        hdr["Uuid"] = d.get("uuid") or K.name_guid(self.name)
        for k, v in d.get("header", {}).items():
            if k == "HeaderSize":
                hdr[k] = _int(v)
            elif k == "FormatId":
                hdr[k] = v.encode("latin-1") if isinstance(v, str) else bytes(v)
            elif k == "Uuid":
                hdr[k] = v
            else:
                hdr[k] = _int(v)
        self.chart.header_fields.update(hdr)

        feature_payloads = self.feature_blocks()
        self.layer_blocks()
        pres = None
        if "presentation" in d:
            import presentation
            pres = presentation.Presentation(d["presentation"], self)
            pres.prepare()
        # Dictionaries first (chain DictionaryOffset): the chart's, its other
        # languages, the ENC dictionary.
        self.block(3, self.texts.payload())
        for extra in d.get("extra_dictionaries", []):
            entries = [extra.get("replace", {}).get(t, t) for t in self.texts.entries]
            self.block(3, R.dictionary_payload(entries, extra.get("language", 0), extra.get("uuid")))
        if self.enc_definitions or d.get("enc_dictionary"):
            self.block(2048, self.enc_dictionary_payload())
        for bid, payload in feature_payloads:
            self.block(bid, payload)
        if pres is not None:
            pres.write()
        for extra in d.get("extra_blocks", []):
            self.block(_int(extra["id"]), _payload_of(extra), chain=extra.get("chain", "auto"),
                       **{k: extra[k] for k in ("compress", "compact", "uuid", "revision", "flags") if k in extra})
        self.tile_and_index()
        return self.chart

    # -- features --
    def prepare_features(self):
        for i, df in enumerate(self.d.get("definitions", [])):
            enc = bool(df.get("enc"))
            table = self.enc_definitions if enc else self.definitions
            self.def_index[df["name"]] = (enc, len(table))
            table.append(df)
        counts = [0, 0]
        self._variants = {}
        for f in self.d.get("features", []):
            enc, di = self.def_index[f["definition"]]
            if enc:
                f = self.enc_variant(f, di)
            if "scamin" in f:
                f = dict(f, render_level=max(f.get("render_level", 0), scamin_level(f["scamin"], _latitude(f))))
            self.features.append((enc, counts[enc], f))
            counts[enc] += 1
        self.layers = [{"id": "BASE_LAYER", "name": "Base Layer", "number": 0}]
        for n, lay in enumerate(self.d.get("layers", []), start=1):
            lay = dict(lay)
            lay["number"] = n
            self.layers.append(lay)

    def enc_variant(self, f, di):
        """The feature itself, or a copy naming a variant of its ENC
        definition: an S-57 attribute the feature does not give (and the
        definition gives no default for) is left out of the variant, never
        stored as 0; a byte list longer than four values is stored as a
        64-bit list (up to eight) or as the text of its values separated by
        commas."""
        df = self.enc_definitions[di]
        values = f.get("values", {})
        kept = []
        for a in df.get("attributes", []):
            key = a.get("name") or a.get("acronym") or str(a.get("code"))
            if a.get("enc") and key not in values and "default" not in a:
                continue
            flags = a["flags"]
            v = values.get(key)
            if _flags_of(flags) & 0x7FFF == 0x1502 and isinstance(v, (list, tuple)) and len(v) > 4:
                fits = len(v) <= 8 and all(0 <= int(x) <= 255 for x in v)
                flags = "ByteList64" if fits else "String"
            kept.append((a, flags))
        whole = df.get("attributes", [])
        if len(kept) == len(whole) and all(a["flags"] == fl for a, fl in kept):
            return f
        sig = (di, tuple((id(a), _flags_of(fl)) for a, fl in kept))
        name = self._variants.get(sig)
        if name is None:
            name = "%s\x00variant %d" % (df["name"], len(self._variants) + 1)
            attrs = []
            for a, fl in kept:
                b = dict(a, flags=fl)
                if fl != a["flags"]:
                    b.pop("value_size", None)  # sized by the wider flags
                attrs.append(b)
            variant = dict(df, attributes=attrs)
            self.def_index[name] = (True, len(self.enc_definitions))
            self.enc_definitions.append(variant)
            self._variants[sig] = name
        return dict(f, definition=name)

    def attribute_records(self, df):
        recs = []
        for a in df.get("attributes", []):
            flags = a["flags"] if isinstance(a["flags"], int) else R.ATTRIBUTE_FLAGS[a["flags"]]
            if a.get("enc"):
                flags |= R.ENC_ATTRIBUTE
                name_index = _int(a["code"])
            else:
                name_index = self.texts(a["name"])
            size = a.get("value_size")
            if size is None:
                size = len(R.attribute_value(flags, _sample(flags), lambda t: 0))
            recs.append((a, flags, R.attribute_struct(name_index, flags, size, a.get("processing", 0))))
        return recs

    def definition_record(self, df, enc):
        recs = self.attribute_records(df)
        s52 = [R.s52_symbology(R.S52_COMMANDS[c] if isinstance(c, str) else c, self.s52_index(text))
               for c, text in df.get("s52", [])]
        cats = 0
        for c in df.get("categories", []):
            cats |= 1 << self.category_bit(c, "categories")
        near = 0
        for c in df.get("find_nearest", []):
            near |= 1 << self.category_bit(c, "find_nearest_categories")
        name_index = _int(df["code"]) if enc else self.texts(df["name"])
        hdr = R.feature_definition_header(
            attributes_size=8 * len(recs), name_index=name_index,
            attribution_index=self.texts(df["attribution"]) if "attribution" in df else R.NO_INDEX,
            priority=df.get("priority", 0.0), feature_type=df.get("type", 0),
            point=df.get("point", -1), line=df.get("line", -1), area=df.get("area", -1),
            min_level=df.get("min_level", -1), max_level=df.get("max_level", -1),
            query_flags=df.get("query_flags", 7), s52_count=len(s52), categories=cats,
            feature_name_index=self.texts(df["feature_name"]) if "feature_name" in df else -1,
            zorder=df.get("zorder", 0.0), hazard_point=df.get("hazard_point", -1),
            hazard_line=df.get("hazard_line", -1), hazard_area=df.get("hazard_area", -1),
            render_flags=df.get("render_flags", 0), definition_flags=df.get("definition_flags", 0),
            source_id=_int(df.get("code", 0xFFFF)), find_nearest=near,
            data_credit_index=self.texts(df["data_credit"]) if "data_credit" in df else R.NO_INDEX,
            header_size=df.get("header_size", 72))
        return hdr + b"".join(r for _, _, r in recs) + b"".join(s52)

    def s52_index(self, text):
        return self.texts(text)

    def category_bit(self, name, key):
        names = self.d.get(key, CATEGORY_TEXTS)
        if name not in names:
            raise ValueError("category %r is not in %s" % (name, key))
        return names.index(name)

    def feature_values(self, df, values):
        out = b""
        for a, flags, _ in self.attribute_records(df):
            key = a.get("name") or a.get("acronym") or str(a.get("code"))
            v = values.get(key, a.get("default", _sample(flags)))
            if (flags & 0x7FFF) in (0x0602, 0x0F02, 0x1002, 0x1802, 0x0702) and isinstance(v, float):
                v = depth_raw(v)
            if (flags & 0xF) == R.T_STRING and isinstance(v, (list, tuple)):
                v = ",".join(str(x) for x in v)
            out += R.attribute_value(flags, v, self.texts)
        return out

    def feature_blocks(self):
        """Definitions, tables, values and categories of the feature chain."""
        d = self.d
        out = []
        table = {False: b"", True: b""}
        values = {False: b"", True: b""}
        self.value_bytes = {}
        for enc, idx, f in self.features:
            df = (self.enc_definitions if enc else self.definitions)[self.def_index[f["definition"]][1]]
            v = self.feature_values(df, f.get("values", {}))
            self.value_bytes[(enc, idx)] = v
            table[enc] += R.feature_struct(self.def_index[f["definition"]][1], len(values[enc]),
                                           f.get("top_bits", 0))
            values[enc] += v
        if self.definitions or self.features:
            out.append((515, b"".join(self.definition_record(df, False) for df in self.definitions)))
            out.append((513, table[False]))
            out.append((514, values[False]))
        if self.enc_definitions:
            out.append((528, b"".join(self.definition_record(df, True) for df in self.enc_definitions)))
            out.append((529, table[True]))
            out.append((530, values[True]))
        if "categories" in d or self.definitions or self.enc_definitions:
            out.append((517, R.categories_payload([self.texts(t) for t in d.get("categories", CATEGORY_TEXTS)])))
        if "find_nearest_categories" in d:
            out.append((518, R.categories_payload([self.texts(t) for t in d["find_nearest_categories"]])))
        return out

    def enc_dictionary_payload(self):
        """The ENC dictionary, indexed by S-57 code: entry c is the acronym
        of object class c (or of attribute c when no class has that code)."""
        names = {}
        for a in self.d.get("enc_dictionary", {}).items():
            names[_int(a[0])] = a[1]
        for df in self.enc_definitions:
            names.setdefault(_int(df["code"]), df.get("acronym", df["name"]))
            for a in df.get("attributes", []):
                if a.get("enc"):
                    names.setdefault(_int(a["code"]), a.get("acronym", a.get("name", "")))
        top = max(names) + 1 if names else 0
        return R.dictionary_payload([names.get(i, "") for i in range(top)], R.LANG_ENGLISH)

    # -- layers --
    def layer_blocks(self):
        if len(self.layers) == 1 and "zorders" not in self.d:
            return []
        self._layer_records = True
        lt = self.layer_texts
        for lay in self.layers[1:]:
            for k in ("id", "name", "version", "description", "default_zorder_name"):
                if k in lay:
                    lt(lay[k])
        for z in self.d.get("zorders", []):
            lt(z["name"])
            lt(z.get("description", ""))
        return [("layers", None)]  # written once the tiles are known (coverage)

    def layer_payload(self):
        lt = self.layer_texts
        recs = b""
        for lay in self.layers[1:]:
            cov = b""
            # A record stored shorter than its TileCoverageSize field carries no coverage.
            if lay.get("coverage", True) and lay.get("header_size", 60) >= 48:
                cells = self.coverage_cells(lay["number"], lay)
                if cells:
                    cov = R.coverage_map(cells[1], cells[0])
            hdr = R.layer_info_header(
                LAYER_TYPES[lay.get("type", "vector")], lay.get("revision", 0), lay.get("flags", 0),
                lay.get("uuid") or K.name_guid(self.name, "layer", lay["id"]),
                lt(lay["id"]), lt(lay.get("version", "1")), lt(lay["name"]),
                lt(lay.get("description", "")), lay.get("zorder", float(lay["number"])), len(cov),
                lay.get("layer_zorders", 0), lay.get("levels", [0, 0])[0], lay.get("levels", [0, 0])[1],
                lt(lay["default_zorder_name"]) if "default_zorder_name" in lay else R.NO_INDEX,
                header_size=lay.get("header_size", 60))
            recs += hdr + cov
        zo = [(lt(z["name"]), lt(z.get("description", "")), z.get("zorder", 0.0), z.get("id", i))
              for i, z in enumerate(self.d.get("zorders", []))]
        out = [(1028, R.dictionary_payload(lt.entries, R.LANG_ANY)), (1027, recs)]
        if zo:
            out.append((1030, R.layer_zorder_block(zo, self.d.get("zorder_header_size", 8),
                                                   self.d.get("zorder_entry_size", 16))))
        return out

    def coverage_cells(self, number, lay):
        """(level, cells) of a layer's coverage: its tiles at its deepest level."""
        tiles = [k for k, v in self.tile_blocks.items() if number in v]
        if not tiles:
            return None
        level = max(t[2] for t in tiles)
        return level, {(t[0], t[1]) for t in tiles if t[2] == level}

    # -- tiles and index --
    def tile_and_index(self):
        import layout
        layout.write_tiles(self)
        if getattr(self, "_layer_records", False):
            for bid, payload in self.layer_payload():
                self.block(bid, payload)
        layout.write_index(self)


def _flags_of(flags):
    return flags if isinstance(flags, int) else R.ATTRIBUTE_FLAGS[flags]


# Minimum display scale (SCAMIN): a feature is drawn only where the display
# scale is 1:SCAMIN or larger. A view's level is the deepest whose tiles are
# still at least 192 pixels on screen; at the coarse end of level L a pixel
# spans 40075016.69 / (192 × 2^L) Mercator metres, that many times cos(lat)
# on the ground, shown on a pixel of SCAMIN_PIXEL_MM millimetres.
SCAMIN_PIXEL_MM = 0.32
EQUATOR_M = 40075016.68557849


def scamin_level(scamin, lat=0.0):
    """The first level at which a feature of the given SCAMIN is drawn
    (0 … 31, the five bits of an object's minimum level)."""
    scamin = float(scamin)
    if scamin <= 0:
        return 0
    ground = EQUATOR_M * max(1e-6, math.cos(math.radians(lat)))
    need = ground / (192.0 * SCAMIN_PIXEL_MM / 1000.0 * scamin)
    if need <= 1.0:
        return 0
    return max(0, min(31, int(math.ceil(math.log2(need) - 1e-9))))


def _latitude(f):
    """Latitude in degrees of the middle of a feature's geometry."""
    import layout
    import tiles as T
    g = layout._geometry(f)
    if g.is_empty:
        return 0.0
    b = g.bounds
    return T.degrees_of_root(0.5, (b[1] + b[3]) / 2.0)[1]


def _sample(flags):
    t = flags & 0xF
    base = flags & 0x7FFF
    if base in (0x1502, 0x1503, 0x1602, 0x1603):
        return []
    return {R.T_STRING: R.NO_INDEX, R.T_INTEGER: 0, R.T_INT64: 0, R.T_SINGLE: 0.0, R.T_DOUBLE: 0.0}.get(t, 0)


def _payload_of(entry):
    if "hex" in entry:
        return bytes.fromhex(entry["hex"])
    if "text" in entry:
        return entry["text"].encode("utf-8")
    if "dictionary" in entry:
        return R.dictionary_payload(entry["dictionary"], entry.get("language", R.LANG_ENGLISH))
    return b""


# ---- Entry points ---------------------------------------------------------------

def build(desc, damage=None):
    """{file name: bytes} of a description (and a named damage)."""
    b = Builder(desc)
    name = desc.get("name", "chart") + ".duz"
    if damage:
        import damage as D
        return D.apply(damage, b, name)
    files = b.build().files(name)
    if "settings" in desc:
        files[desc.get("settings_file", "duz.ini")] = ini_text(desc["settings"]).encode("utf-8")
    return files


def ini_text(settings):
    lines = ["[DuzLib]"] + ["%s=%s" % (k, str(v).lower() if isinstance(v, bool) else v)
                            for k, v in settings.items()]
    return "\n".join(lines) + "\n"


def write_files(files, outdir):
    os.makedirs(outdir, exist_ok=True)
    for name, data in files.items():
        path = os.path.join(outdir, name)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("source", help="a description, or a folder of them with --fixtures/--seeds")
    ap.add_argument("outdir")
    ap.add_argument("--damage", help="write the named damaged variant")
    ap.add_argument("--fixtures", action="store_true")
    ap.add_argument("--seeds", action="store_true")
    a = ap.parse_args(argv)
    if a.fixtures or a.seeds:
        import fixtures
        (fixtures.write_fixtures if a.fixtures else fixtures.write_seeds)(a.source, a.outdir)
        return 0
    desc = load(a.source)
    write_files(build(desc, a.damage), a.outdir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

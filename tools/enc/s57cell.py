"""One ENC cell (IHO S-57, a base cell .000 and its updates .001 …) read
through GDAL's S-57 driver into plain records. This is the only module that
touches GDAL: the rest of the converter works on what it returns.

The driver applies the updates found beside the base cell, names every
attribute by its S-57 acronym, gives lists as lists and soundings as one 3-D
multipoint per feature. What the driver says while it reads a feature (a ring
that does not close, a node or edge that is missing, a value it could only
read in part, an attribute it does not know for the class) is kept with that
feature; what it says while opening the cell (an update record that could not
be applied) is kept with the cell.

Run with /usr/bin/python3 (Debian's python3-gdal).
"""
import os
import re

from osgeo import gdal, ogr

gdal.UseExceptions()

OPEN_OPTIONS = [
    "UPDATES=APPLY",            # the .001, .002 … beside the base cell, in order
    "SPLIT_MULTIPOINT=OFF",     # a SOUNDG feature stays one multipoint, depth as z
    "ADD_SOUNDG_DEPTH=OFF",
    "RETURN_PRIMITIVES=OFF",
    "RETURN_LINKAGES=OFF",
    "LNAM_REFS=OFF",
    "LIST_AS_STRING=OFF",       # list attributes (COLOUR, CATREA …) as lists
    "RECODE_BY_DSSI=YES",       # texts as UTF-8 from the cell's own character set
    "PRESERVE_EMPTY_NUMBERS=OFF",
]

# Fields the driver adds to every feature; all others are S-57 attributes.
RECORD_FIELDS = {"RCID", "PRIM", "GRUP", "OBJL", "RVER", "AGEN", "FIDN", "FIDS", "LNAM", "LNAM_REFS",
                 "FFPT_RIND", "NAME_RCNM", "NAME_RCID", "ORNT", "USAG", "MASK", "DEPTH"}


class CellError(Exception):
    """A cell that cannot be read at all."""


class Feature:
    __slots__ = ("rcid", "lnam", "objl", "acronym", "prim", "attributes", "geometry", "messages")

    def __init__(self, rcid, lnam, objl, acronym, prim, attributes, geometry, messages):
        self.rcid = rcid
        self.lnam = lnam
        self.objl = objl              # S-57 object class code
        self.acronym = acronym        # its acronym, as the driver names the layer
        self.prim = prim              # 1 point, 2 line, 3 area, 255 none
        self.attributes = attributes  # acronym -> value (int, float, str or list)
        self.geometry = geometry      # WKB of the feature's geometry, or None
        self.messages = messages      # what the driver said while reading it


class Cell:
    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        self.usage = 0           # DSID_INTU: 1 overview … 6 berthing
        self.scale = 0           # DSPM_CSCL: compilation scale 1:n
        self.depth_units = 1     # DSPM_DUNI: 1 metres, 2 fathoms and feet, 3 feet, 4 fathoms
        self.height_units = 1    # DSPM_HUNI: 1 metres, 2 feet
        self.updates = []        # update files found beside the base cell
        self.messages = []       # what the driver said while opening the cell
        self.features = []


def read(path):
    """A Cell read from the base cell at path; CellError when the driver
    cannot open it or it holds no data set description."""
    if not os.path.isfile(path):
        raise CellError("%s: no such file" % path)
    messages = []

    def handler(cls, number, text):
        if cls in (gdal.CE_Warning, gdal.CE_Failure, gdal.CE_Fatal):
            messages.append(" ".join(text.split()))

    cell = Cell(path)
    stem = os.path.splitext(path)[0]
    cell.updates = [os.path.basename(stem) + ".%03d" % n for n in range(1, 1000)
                    if os.path.isfile("%s.%03d" % (stem, n))]
    gdal.PushErrorHandler(handler)
    try:
        try:
            ds = gdal.OpenEx(path, gdal.OF_VECTOR | gdal.OF_READONLY, allowed_drivers=["S57"],
                             open_options=OPEN_OPTIONS)
        except RuntimeError as e:
            raise CellError("%s: not a readable S-57 cell (%s)" % (cell.name, _first_line(str(e))))
        if ds is None:
            raise CellError("%s: not a readable S-57 cell (%s)" % (cell.name, "; ".join(messages) or "no reason given"))
        cell.messages = list(messages)
        del messages[:]
        dsid = ds.GetLayerByName("DSID")
        rec = dsid.GetNextFeature() if dsid is not None else None
        if rec is None:
            raise CellError("%s: no data set description record (DSID)" % cell.name)
        cell.usage = _int(rec, "DSID_INTU")
        cell.scale = _int(rec, "DSPM_CSCL")
        cell.depth_units = _int(rec, "DSPM_DUNI") or 1
        cell.height_units = _int(rec, "DSPM_HUNI") or 1
        del messages[:]
        for i in range(ds.GetLayerCount()):
            layer = ds.GetLayer(i)
            name = layer.GetName()
            if name == "DSID":
                continue
            layer.ResetReading()
            while True:
                f = layer.GetNextFeature()
                if f is None:
                    del messages[:]
                    break
                try:
                    cell.features.append(_feature(f, name, list(messages)))
                except Exception as e:  # a record the driver hands over that we cannot take apart
                    cell.features.append(Feature(f.GetFID(), "", 0, name, 255, {}, None,
                                                 list(messages) + ["unreadable record (%s)" % e]))
                del messages[:]
    finally:
        gdal.PopErrorHandler()
    return cell


def _first_line(text):
    return text.strip().splitlines()[0] if text.strip() else "no reason given"


def _int(rec, field):
    i = rec.GetFieldIndex(field)
    if i < 0 or not rec.IsFieldSet(i) or rec.IsFieldNull(i):
        return 0
    return rec.GetFieldAsInteger(i)


def _feature(f, layer_name, messages):
    defn = f.GetDefnRef()
    attrs = {}
    for i in range(defn.GetFieldCount()):
        fd = defn.GetFieldDefn(i)
        name = fd.GetName()
        if name in RECORD_FIELDS or not f.IsFieldSet(i) or f.IsFieldNull(i):
            continue
        t = fd.GetType()
        if t == ogr.OFTInteger:
            v = f.GetFieldAsInteger(i)
        elif t == ogr.OFTInteger64:
            v = f.GetFieldAsInteger64(i)
        elif t == ogr.OFTReal:
            v = f.GetFieldAsDouble(i)
        elif t in (ogr.OFTIntegerList, ogr.OFTInteger64List):
            v = list(f.GetFieldAsIntegerList(i) or [])
        elif t == ogr.OFTRealList:
            v = list(f.GetFieldAsDoubleList(i) or [])
        elif t == ogr.OFTStringList:
            v = [x for x in (f.GetFieldAsStringList(i) or []) if x is not None and x != ""]
        else:
            v = f.GetFieldAsString(i)
        if v == []:
            continue
        attrs[name] = v
    g = f.GetGeometryRef()
    wkb = bytes(g.ExportToIsoWkb()) if g is not None and not g.IsEmpty() else None
    rcid = _int(f, "RCID")
    lnam = f.GetFieldAsString("LNAM") if f.GetFieldIndex("LNAM") >= 0 else ""
    return Feature(rcid, lnam, _int(f, "OBJL"), layer_name, _int(f, "PRIM"), attrs, wkb, messages)


# What the driver's messages about a feature mean, for the report.
MESSAGE_KINDS = [
    (re.compile(r"Non closed ring"), "an area ring does not close"),
    (re.compile(r"Polygon assembly has failed"), "the area's edges do not form rings"),
    (re.compile(r"Unable to fetch (start|end) node|Couldn't find spatial record|Failed to fetch .* geometry"),
     "its geometry names a spatial record the cell does not hold"),
    (re.compile(r"parsed incompletely"), "a value is not of its attribute's type"),
    (re.compile(r"not in expected schema"), "an attribute is not one of its class"),
]


def message_kind(text):
    for pattern, kind in MESSAGE_KINDS:
        if pattern.search(text):
            return kind
    return None

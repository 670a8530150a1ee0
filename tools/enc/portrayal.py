"""How each S-57 object class is portrayed in the in-house chart: the
engine's feature type, the category (the unit's "show" switches), the S-52
instructions per geometry, the display-base group and a drawing order. A
table of our own, kept small: classes it does not name are drawn with a
plain magenta outline or a question-mark symbol, so that nothing charted
goes unseen.

The conditional procedures named here (DEPARE02, QUALIN01, SLCONS03,
RESARE04, OBSTRN06, WRECKS04, TOPMAR01, LIGHTS05) are the engine's own; SY
names are symbols of encsymbols.py or of the chart writer's S-52 set.
"""

# Engine feature types of ENC definitions.
ENC_POINT, ENC_LINE, ENC_AREA, ENC_DEPARE, ENC_DEPCNT, ENC_SOUNDG = 10, 11, 12, 16, 17, 18
# Display-base group (definition flags): skin of the earth.
GROUP1_LAND, GROUP1_WATER, GROUP1_STRUCTURES = 1, 2, 4

CATEGORIES = {
    "Natural Features (Land)": "LNDARE LNDRGN LNDELV VEGATN SLOTOP SLOGRD CTRPNT",
    "Navaids": ("LIGHTS BOYCAR BOYINB BOYISD BOYLAT BOYSAW BOYSPP BCNCAR BCNISD BCNLAT BCNSAW BCNSPP "
                "TOPMAR DAYMAR FOGSIG RTPBCN RDOSTA RADSTA RETRFL LITFLT LITVES RADRFL"),
    "Wrecks": "WRECKS HULKES",
    "Obstructions": "OBSTRN",
    "Rocks": "UWTROC",
    "Shoreline Objects": "SLCONS BERTHS PONTON FLODOC CAUSWY DAMCON GATCON DRYDOC",
    "Caution and Routing Data": ("RESARE CTNARE NAVLNE RECTRC TSSLPT TSELNE TSSBND TSSCRS TSSRON TSEZNE DWRTCL "
                                 "DWRTPT RCRTCL RCTLPT TWRTPT FERYRT PRCARE ISTZNE MIPARE CBLARE PIPARE "
                                 "CBLSUB CBLOHD PIPSOL PIPOHD DMPGRD SWPARE TESARE SUBTLN RDOCAL RADLNE "
                                 "ARCSLN ASLXIS STSLNE EXEZNE CUSZNE ADMARE CONZNE COSARE TS_FEB TS_PAD "
                                 "TS_PNH TS_PRH TS_TIS T_HMON T_NHMN T_TIMS CURENT"),
    "Anchorage": "ACHARE ACHBRT",
    "Fishing Objects": "FSHFAC FSHZNE MARCUL FSHGRD",
    "Oil/Gas Production Areas": "PRDARE OFSPLF",
    "Nature of Seabed": "SBDARE WEDKLP SPRING",
    "Natural Features (Water)": "RIVERS LAKARE CANALS SEAARE TIDEWY WATTUR ICEARE LOCMAG MAGVAR",
    "Ports": "HRBARE HRBFAC SMCFAC MORFAC CGUSTA PILBOP PILPNT SISTAT SISTAW DOCARE",
    "Roads": "ROADWY RAILWY BRIDGE AIRARE RUNWAY TUNNEL",
    "POIs": "BUISGL LNDMRK BUAARE SILTNK FORSTC CHKPNT PYLONS CONVYR FNCLNE",
}
CATEGORY_OF = {acr: cat for cat, names in CATEGORIES.items() for acr in names.split()}

BUOYS = "BOYCAR BOYINB BOYISD BOYLAT BOYSAW BOYSPP".split()
BEACONS = "BCNCAR BCNISD BCNLAT BCNSAW BCNSPP".split()

# Plain instructions by class and geometry ("point", "line", "area").
AREAS = {
    "LNDARE": ["AC(LANDA)"], "DEPARE": ["CS(DEPARE02)"], "DRGARE": ["CS(DEPARE02)"],
    "UNSARE": ["AC(NODTA)"], "BUAARE": ["AC(CHBRN)"], "BUISGL": ["AC(CHBRN)", "LS(SOLD,1,LANDF)"],
    "LAKARE": ["AC(DEPVS)", "LS(SOLD,1,CHBLK)"], "RIVERS": ["AC(DEPVS)", "LS(SOLD,1,CHBLK)"],
    "CANALS": ["AC(DEPVS)", "LS(SOLD,1,CHBLK)"], "DOCARE": ["AC(DEPVS)", "LS(SOLD,1,CHBLK)"],
    "FLODOC": ["AC(CHBRN)", "LS(SOLD,1,CSTLN)"], "PONTON": ["AC(CHBRN)", "LS(SOLD,1,CSTLN)"],
    "HULKES": ["AC(CHBRN)", "LS(SOLD,2,CSTLN)"], "SLCONS": ["CS(SLCONS03)"], "RESARE": ["CS(RESARE04)"],
    "OBSTRN": ["CS(OBSTRN06)"], "UWTROC": ["CS(OBSTRN06)"], "WRECKS": ["CS(WRECKS04)"],
    "ACHARE": ["LS(DASH,2,CHMGF)", "SY(ACHARE02)"], "CTNARE": ["LS(DASH,2,CHMGD)", "SY(CTNARE51)"],
    "MARCUL": ["LS(DASH,1,CHGRD)", "SY(MARCUL02)"], "FSHFAC": ["LS(DASH,1,CHGRD)", "SY(FSHFAC03)"],
    "PRDARE": ["LS(DASH,1,CHBRN)", "SY(PRDINS02)"], "CBLARE": ["LS(DASH,1,CHMGD)"],
    "PIPARE": ["LS(DASH,1,CHMGD)"], "DMPGRD": ["LS(DASH,1,CHGRD)"], "BRIDGE": ["AC(CHGRD)"],
    "SILTNK": ["AC(CHBRN)", "LS(SOLD,1,LANDF)"], "AIRARE": ["AC(LANDA)", "LS(DASH,1,LANDF)"],
    "SBDARE": [], "SEAARE": [], "LNDRGN": [], "VEGATN": [], "M_COVR": [],
}
LINES = {
    "COALNE": ["CS(QUALIN01)"], "LNDARE": ["CS(QUALIN01)"], "SLCONS": ["CS(SLCONS03)"],
    "DEPARE": ["LS(SOLD,1,DEPCN)"], "NAVLNE": ["LS(DASH,1,CHGRD)"], "RECTRC": ["LS(DASH,1,CHBLK)"],
    "CBLSUB": ["LS(DASH,1,CHMGD)"], "CBLOHD": ["LS(DASH,1,CHGRD)"], "PIPSOL": ["LS(DASH,1,CHGRD)"],
    "PIPOHD": ["LS(DASH,1,CHGRD)"], "RIVERS": ["LS(SOLD,1,CHBLK)"], "CANALS": ["LS(SOLD,1,CHBLK)"],
    "LNDELV": ["LS(SOLD,1,LANDF)"], "BRIDGE": ["LS(SOLD,3,CHGRD)"], "CAUSWY": ["LS(SOLD,2,CSTLN)"],
    "DAMCON": ["LS(SOLD,2,CSTLN)"], "GATCON": ["LS(SOLD,2,CSTLN)"], "FNCLNE": ["LS(SOLD,1,LANDF)"],
    "CONVYR": ["LS(DASH,1,CHGRD)"], "RDOCAL": ["LS(DASH,1,CHMGD)"], "TSSLPT": ["LS(DASH,1,CHMGD)"],
    "DWRTCL": ["LS(DASH,1,CHMGD)"], "RCRTCL": ["LS(DASH,1,CHMGD)"], "FERYRT": ["LS(DASH,1,CHMGD)"],
    "LAKSHR": ["LS(SOLD,1,CSTLN)"], "RIVBNK": ["LS(SOLD,1,CSTLN)"], "CANBNK": ["LS(SOLD,1,CSTLN)"],
    "SLOTOP": ["LS(SOLD,1,CSTLN)"], "BERTHS": ["LS(SOLD,1,CHBLK)"], "PONTON": ["LS(SOLD,1,CSTLN)"],
    "RADLNE": ["LS(DOTT,1,CHGRD)"], "ARCSLN": ["LS(DASH,1,CHMGD)"], "ASLXIS": ["LS(DASH,1,CHMGD)"],
    "STSLNE": ["LS(DASH,1,CHGRD)"],
}
POINTS = {
    "LIGHTS": ["CS(LIGHTS05)"], "TOPMAR": ["CS(TOPMAR01)"], "WRECKS": ["CS(WRECKS04)"],
    "OBSTRN": ["CS(OBSTRN06)"], "UWTROC": ["CS(OBSTRN06)"], "DAYMAR": ["SY(DAYSQR01)"],
    "LNDMRK": ["SY(LNDMRK01)"], "MORFAC": ["SY(MORFAC03)"], "PILPNT": ["SY(PILPNT02)"],
    "FOGSIG": ["SY(FOGSIG01)"], "RTPBCN": ["SY(RTPBCN02)"], "RDOSTA": ["SY(RDOSTA02)"],
    "RADSTA": ["SY(RADSTA02)"], "CGUSTA": ["SY(CGUSTA02)"], "SISTAT": ["SY(SISTAT02)"],
    "SISTAW": ["SY(SISTAT02)"], "PILBOP": ["SY(PILBOP02)"], "BERTHS": ["SY(BRTHNO01)"],
    "ACHBRT": ["SY(ACHBRT07)"], "ACHARE": ["SY(ACHARE02)"], "SILTNK": ["SY(SILBUI11)"],
    "BUISGL": ["SY(BUISGL01)"], "BUAARE": ["SY(BUAARE02)"], "LNDELV": ["SY(POSGEN04)"],
    "CTRPNT": ["SY(POSGEN04)"], "FORSTC": ["SY(FORSTC01)"], "CURENT": ["SY(CURENT01)"],
    "LITFLT": ["SY(LITFLT01)"], "LITVES": ["SY(LITVES01)"], "WATTUR": ["SY(WATTUR02)"],
    "SPRING": ["SY(SPRING02)"], "HRBFAC": ["SY(HRBFAC09)"], "SMCFAC": ["SY(SMCFAC02)"],
    "RETRFL": ["SY(RETRFL01)"], "PYLONS": ["SY(POSGEN04)"], "SBDARE": ["SY(SNDWAV01)"],
    "LNDRGN": ["SY(POSGEN04)"], "FSHFAC": ["SY(FSHFAC03)"], "MARCUL": ["SY(MARCUL02)"],
    "PRDARE": ["SY(PRDINS02)"], "LOCMAG": ["SY(LOCMAG01)"], "MAGVAR": ["SY(MAGVAR01)"],
    "WEDKLP": ["SY(WEDKLP03)"], "VEGATN": ["SY(TREPNT04)"], "SEAARE": [], "SOUNDG": [],
}
UNKNOWN = {"point": ["SY(QUESMRK1)"], "line": ["LS(DASH,1,CHMGD)"], "area": ["LS(DASH,1,CHMGD)"]}

# Drawing order (z-order) by class: areas of the skin of the earth first.
ZORDER = {"DEPARE": 1.0, "DRGARE": 1.1, "UNSARE": 1.2, "LNDARE": 2.0, "BUAARE": 2.1, "LAKARE": 2.2,
          "RIVERS": 2.2, "CANALS": 2.2, "DEPCNT": 3.0, "COALNE": 3.5, "SLCONS": 3.6, "SOUNDG": 5.0,
          "LIGHTS": 7.0}
ZORDER_KIND = {"area": 2.5, "line": 4.0, "point": 6.0}

GROUP1 = {"LNDARE": GROUP1_LAND, "DEPARE": GROUP1_WATER, "DRGARE": GROUP1_WATER, "UNSARE": GROUP1_WATER,
          "FLODOC": GROUP1_STRUCTURES, "HULKES": GROUP1_STRUCTURES, "PONTON": GROUP1_STRUCTURES}


def feature_type(acronym, kind):
    if acronym == "DEPARE" and kind == "area":
        return ENC_DEPARE
    if acronym == "DEPCNT":
        return ENC_DEPCNT
    if acronym == "SOUNDG":
        return ENC_SOUNDG
    return {"point": ENC_POINT, "line": ENC_LINE, "area": ENC_AREA}[kind]


# Classes whose name (OBJNAM) is written beside them: to the right of a
# point's symbol, in the middle of an area.
NAMED = set(BUOYS + BEACONS + "LNDMRK SEAARE LNDRGN BUAARE ACHARE ACHBRT HRBARE HRBFAC SMCFAC BRIDGE "
                              "LNDELV PILBOP RDOSTA RADSTA CGUSTA SISTAT SISTAW LITFLT LITVES ADMARE "
                              "RIVERS LAKARE CANALS DOCARE BERTHS".split())
NAME_TEXT = {"point": "TX(OBJNAM,3,2,2,'15110',1,0,CHBLK,26)",
             "area": "TX(OBJNAM,1,2,2,'15110',0,0,CHBLK,26)",
             "line": "TX(OBJNAM,1,1,2,'15110',0,0,CHBLK,26)"}


def instructions(acronym, kind, attributes=None):
    """The S-52 instructions of a feature of the class drawn as kind; buoys
    and beacons take their symbol from their shape and colours; a named
    feature of a class in NAMED gets its name."""
    attributes = attributes or {}
    if kind == "point" and (acronym in BUOYS or acronym in BEACONS):
        import encsymbols
        out = ["SY(%s)" % encsymbols.aid_symbol_name(acronym, attributes)]
    else:
        table = {"point": POINTS, "line": LINES, "area": AREAS}[kind]
        if acronym in table:
            out = list(table[acronym])
        elif acronym == "DEPCNT":
            out = []
        else:
            out = list(UNKNOWN[kind])
    if acronym in NAMED and attributes.get("OBJNAM"):
        out.append(NAME_TEXT[kind])
    return out


def zorder(acronym, kind):
    return ZORDER.get(acronym, ZORDER_KIND[kind])

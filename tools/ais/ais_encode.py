#!/usr/bin/python3
"""An AIS encoder of ours: AIVDM sentences from message fields, written from
the ITU-R M.1371 bit layout (6-bit armouring, most significant bit first).

Usage:
  ais_encode.py oracle          the oracle set, one sentence a line (no CR LF)
  ais_encode.py seeds DIR       one fuzz seed a file (the sentence text as the
                                framing hands it on: talker through "*hh")
  ais_encode.py one FIELDS [PER_PART]
                                the sentences of one message, FIELDS being
                                name=value pairs joined by ',' (texts with
                                '_' for a space); PER_PART payload
                                characters a sentence (default 60)

The oracle set covers every type the unit decodes (1, 2, 3, 5 in two parts,
9, 18, 19, 24 A and B) with ordinary and edge values.
"""
import os
import sys

# (name, bits, signed) of each field, in order; "text:N" fields hold N characters.
LAYOUTS = {
    1: [("type", 6), ("repeat", 2), ("mmsi", 30), ("status", 4), ("turn", 8), ("speed", 10),
        ("accuracy", 1), ("lon", 28, True), ("lat", 27, True), ("course", 12), ("heading", 9),
        ("second", 6), ("maneuver", 2), ("spare", 3), ("raim", 1), ("radio", 19)],
    5: [("type", 6), ("repeat", 2), ("mmsi", 30), ("ais_version", 2), ("imo", 30), ("callsign", "text:7"),
        ("shipname", "text:20"), ("shiptype", 8), ("to_bow", 9), ("to_stern", 9), ("to_port", 6),
        ("to_starboard", 6), ("epfd", 4), ("month", 4), ("day", 5), ("hour", 5), ("minute", 6),
        ("draught", 8), ("destination", "text:20"), ("dte", 1), ("spare", 1)],
    9: [("type", 6), ("repeat", 2), ("mmsi", 30), ("alt", 12), ("speed", 10), ("accuracy", 1),
        ("lon", 28, True), ("lat", 27, True), ("course", 12), ("second", 6), ("regional", 8), ("dte", 1),
        ("spare", 3), ("assigned", 1), ("raim", 1), ("radio", 20)],
    18: [("type", 6), ("repeat", 2), ("mmsi", 30), ("reserved", 8), ("speed", 10), ("accuracy", 1),
         ("lon", 28, True), ("lat", 27, True), ("course", 12), ("heading", 9), ("second", 6), ("regional", 2),
         ("cs", 1), ("display", 1), ("dsc", 1), ("band", 1), ("msg22", 1), ("assigned", 1), ("raim", 1),
         ("radio", 20)],
    19: [("type", 6), ("repeat", 2), ("mmsi", 30), ("reserved", 8), ("speed", 10), ("accuracy", 1),
         ("lon", 28, True), ("lat", 27, True), ("course", 12), ("heading", 9), ("second", 6), ("regional", 4),
         ("shipname", "text:20"), ("shiptype", 8), ("to_bow", 9), ("to_stern", 9), ("to_port", 6),
         ("to_starboard", 6), ("epfd", 4), ("raim", 1), ("dte", 1), ("assigned", 1), ("spare", 4)],
    "24A": [("type", 6), ("repeat", 2), ("mmsi", 30), ("partno", 2), ("shipname", "text:20")],
    "24B": [("type", 6), ("repeat", 2), ("mmsi", 30), ("partno", 2), ("shiptype", 8), ("vendorid", "text:3"),
            ("model", 4), ("serial", 20), ("callsign", "text:7"), ("to_bow", 9), ("to_stern", 9),
            ("to_port", 6), ("to_starboard", 6), ("spare", 6)],
    # Types the unit skips.
    4: [("type", 6), ("repeat", 2), ("mmsi", 30), ("year", 14), ("month", 4), ("day", 5), ("hour", 5),
        ("minute", 6), ("second", 6), ("accuracy", 1), ("lon", 28, True), ("lat", 27, True), ("epfd", 4),
        ("spare", 10), ("raim", 1), ("radio", 19)],
    21: [("type", 6), ("repeat", 2), ("mmsi", 30), ("aid_type", 5), ("name", "text:20"), ("accuracy", 1),
         ("lon", 28, True), ("lat", 27, True), ("to_bow", 9), ("to_stern", 9), ("to_port", 6),
         ("to_starboard", 6), ("epfd", 4), ("second", 6), ("off_position", 1), ("regional", 8), ("raim", 1),
         ("virtual_aid", 1), ("assigned", 1), ("spare", 1)],
}
for t in (2, 3):
    LAYOUTS[t] = LAYOUTS[1]

SIXBIT = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ !\"#$%&'()*+,-./0123456789:;<=>?"


def layout_of(fields):
    t = fields["type"]
    if t == 24:
        return LAYOUTS["24A" if fields.get("partno", 0) == 0 else "24B"]
    return LAYOUTS[t]


def bits_of(fields):
    out = []
    for field in layout_of(fields):
        name, kind = field[0], field[1]
        value = fields.get(name, 0)
        if isinstance(kind, str):
            count = int(kind.split(":")[1])
            text = str(value).upper().ljust(count, "@")[:count]
            for ch in text:
                code = SIXBIT.index(ch)
                out.extend((code >> (5 - i)) & 1 for i in range(6))
            continue
        if len(field) > 2 and field[2]:
            value &= (1 << kind) - 1
        if value < 0 or value >= (1 << kind):
            raise ValueError(f"{name}={value} does not fit {kind} bits")
        out.extend((value >> (kind - 1 - i)) & 1 for i in range(kind))
    return out


def armour(bits):
    fill = (-len(bits)) % 6
    bits = bits + [0] * fill
    chars = []
    for i in range(0, len(bits), 6):
        v = 0
        for b in bits[i:i + 6]:
            v = (v << 1) | b
        chars.append(chr(v + 48 if v < 40 else v + 56))
    return "".join(chars), fill


def checksum(body):
    s = 0
    for ch in body:
        s ^= ord(ch)
    return f"{s:02X}"


def sentences(fields, channel="A", sequence="", per_part=60, talker="AI"):
    """The sentence texts (talker through "*hh") of one message."""
    payload, fill = armour(bits_of(fields))
    parts = [payload[i:i + per_part] for i in range(0, len(payload), per_part)] or [""]
    out = []
    for n, part in enumerate(parts, 1):
        f = fill if n == len(parts) else 0
        seq = sequence if len(parts) > 1 else ""
        body = f"{talker}VDM,{len(parts)},{n},{seq},{channel},{part},{f}"
        out.append(f"{body}*{checksum(body)}")
    return out


def degrees(value):
    """Degrees into 1/10000 minute."""
    return int(round(value * 600000))


def oracle_set():
    msgs = [
        dict(type=1, mmsi=366123456, status=0, turn=0, speed=0, accuracy=1, lon=degrees(-122.4194),
             lat=degrees(37.7749), course=0, heading=0, second=0),
        dict(type=1, mmsi=244670316, status=5, turn=127, speed=1022, accuracy=0, lon=degrees(4.3793),
             lat=degrees(51.8948), course=3599, heading=359, second=59),
        dict(type=2, mmsi=209000001, status=7, turn=10, speed=123, accuracy=1, lon=degrees(33.0),
             lat=degrees(34.7), course=1800, heading=180, second=30),
        dict(type=3, mmsi=503000002, status=15, turn=126, speed=1023, accuracy=0, lon=degrees(151.2),
             lat=degrees(-33.85), course=3600, heading=511, second=60),
        dict(type=1, mmsi=1, status=1, turn=64, speed=1, accuracy=1, lon=degrees(-179.99), lat=degrees(-79.9),
             course=1, heading=1, second=1),
        dict(type=1, mmsi=999999999, status=2, turn=128, speed=50, lon=108600000, lat=54600000,
             course=450, heading=45, second=61),
        dict(type=9, mmsi=111232511, alt=1500, speed=100, accuracy=1, lon=degrees(-5.5), lat=degrees(36.1),
             course=900, second=12),
        dict(type=9, mmsi=111232512, alt=4095, speed=1023, accuracy=0, lon=degrees(12.5), lat=degrees(55.0),
             course=3600, second=63),
        dict(type=18, mmsi=338123456, speed=55, accuracy=1, lon=degrees(-70.25), lat=degrees(41.5),
             course=2705, heading=270, second=10),
        dict(type=18, mmsi=235000099, speed=1023, accuracy=0, lon=108600000, lat=54600000, course=3600,
             heading=511, second=60),
        dict(type=19, mmsi=211222333, speed=87, accuracy=1, lon=degrees(9.99), lat=degrees(53.55), course=1234,
             heading=123, second=45, shipname="SEA BREEZE", shiptype=37, to_bow=10, to_stern=5, to_port=2,
             to_starboard=3),
        dict(type=19, mmsi=211222334, speed=0, lon=degrees(10.0), lat=degrees(54.0), course=0, heading=0,
             second=0, shipname="", shiptype=0, to_bow=0, to_stern=0, to_port=0, to_starboard=0),
        dict(type=24, partno=0, mmsi=367001234, shipname="LITTLE WING"),
        dict(type=24, partno=1, mmsi=367001234, shiptype=36, vendorid="ABC", callsign="WDX1234", to_bow=8,
             to_stern=4, to_port=2, to_starboard=2),
        dict(type=24, partno=1, mmsi=367001235, shiptype=100, callsign="", to_bow=0, to_stern=0, to_port=1,
             to_starboard=1),
    ]
    out = []
    for m in msgs:
        out.extend(sentences(m))
    type5 = [
        dict(type=5, mmsi=351759000, imo=9134270, callsign="3FOF8", shipname="EVER DIADEM", shiptype=70,
             to_bow=225, to_stern=70, to_port=1, to_starboard=31, epfd=1, month=5, day=15, hour=14, minute=0,
             draught=122, destination="NEW YORK"),
        dict(type=5, mmsi=227006760, imo=0, callsign="", shipname="", shiptype=0, to_bow=0, to_stern=0,
             to_port=0, to_starboard=0, month=0, day=0, hour=24, minute=60, draught=0, destination=""),
        dict(type=5, mmsi=636012345, imo=999999999, callsign="A8ZZ9", shipname="MAX LENGTH NAME HERE",
             shiptype=89, to_bow=511, to_stern=511, to_port=63, to_starboard=63, month=6, day=15, hour=24,
             minute=60, draught=255, destination="ROTTERDAM EUROPOORT"),
    ]
    for n, m in enumerate(type5):
        out.extend(sentences(m, sequence=str(n + 1), channel="B"))
    return out


def seed_set():
    seeds = oracle_set()
    seeds += sentences(dict(type=4, mmsi=2573105, year=2025, month=6, day=15, hour=12, lon=degrees(5.3),
                            lat=degrees(60.4)))
    seeds += sentences(dict(type=21, mmsi=992351000, name="BUOY", lon=degrees(1.0), lat=degrees(51.0)))
    return seeds


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "oracle":
        for s in oracle_set():
            print(s)
        return
    if len(sys.argv) == 3 and sys.argv[1] == "seeds":
        os.makedirs(sys.argv[2], exist_ok=True)
        for n, s in enumerate(seed_set()):
            with open(os.path.join(sys.argv[2], f"vdm{n:02d}"), "w", encoding="ascii") as f:
                f.write(s)
        return
    if len(sys.argv) in (3, 4) and sys.argv[1] == "one":
        fields = {}
        for pair in sys.argv[2].split(","):
            name, value = pair.split("=", 1)
            try:
                fields[name] = int(value)
            except ValueError:
                fields[name] = value.replace("_", " ")
        per_part = int(sys.argv[3]) if len(sys.argv) == 4 else 60
        for s in sentences(fields, sequence="7", per_part=per_part):
            print(s)
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main()

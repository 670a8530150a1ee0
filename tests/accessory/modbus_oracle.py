#!/usr/bin/python3
"""Oracle of the accessory register bus: pymodbus (Debian's python3-pymodbus).

Reads commands, one a line, and prints one answer a line:
    lrc HEX                      computeLRC of the bytes, two hex digits
    write UNIT START ITEM...     WriteMultipleRegistersRequest(START, registers,
                                 unit=UNIT).encode() in hex; an ITEM is u16:HEX,
                                 u32:HEX or f32:HEX (the float's bits), laid out
                                 by BinaryPayloadBuilder, big-endian words
    read START COUNT             ReadHoldingRegistersRequest(START, COUNT).encode()
    reply ITEM...                ReadHoldingRegistersResponse(registers).encode()
"""
import struct
import sys

from pymodbus.constants import Endian
from pymodbus.payload import BinaryPayloadBuilder
from pymodbus.register_read_message import ReadHoldingRegistersRequest, ReadHoldingRegistersResponse
from pymodbus.register_write_message import WriteMultipleRegistersRequest
from pymodbus.utilities import computeLRC


def registers(items):
    b = BinaryPayloadBuilder(byteorder=Endian.Big, wordorder=Endian.Big)
    for item in items:
        kind, value = item.split(":")
        v = int(value, 16)
        if kind == "u16":
            b.add_16bit_uint(v)
        elif kind == "u32":
            b.add_32bit_uint(v)
        else:
            b.add_32bit_float(struct.unpack(">f", v.to_bytes(4, "big"))[0])
    return b.to_registers()


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "lrc":
            print(f"{computeLRC(bytes.fromhex(words[1]) if len(words) > 1 else b''):02x}")
        elif words[0] == "write":
            req = WriteMultipleRegistersRequest(int(words[2]), registers(words[3:]), unit=int(words[1]))
            print(req.encode().hex())
        elif words[0] == "read":
            print(ReadHoldingRegistersRequest(int(words[1]), int(words[2])).encode().hex())
        elif words[0] == "reply":
            print(ReadHoldingRegistersResponse(registers(words[1:])).encode().hex())
    return 0


if __name__ == "__main__":
    sys.exit(main())

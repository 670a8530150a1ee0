// The payload reader: removes the 6-bit armouring of a VDM payload and reads
// the messages of types 1, 2, 3, 5, 9, 18, 19 and 24 with the bit layout of
// ITU-R M.1371. Fields are read straight from the armoured characters, most
// significant bit first, without building a bit array.
//
// A payload is read only as deep as it reaches: a payload that ends before
// the last field its type reads yields no message.
#pragma once

#include <cstdint>

#include "nmea/ais/ais_messages.h"

class AISReader {
 public:
  static constexpr int SINGLE_CHAR_BIT = AISMessage::SINGLE_CHAR_BIT;

  // A new decoded message (system allocator; the caller runs its destructor
  // and frees it with H_MEMORY_vFree), or null for an unsupported type or a
  // payload too short for its type. The integer is not used.
  AISMessage* ReadAISBlob(const char* payload, int unused);

  // Bits a payload of this type (and, for type 24, part) must carry; 0 for
  // an unsupported type.
  static int RequiredBits(int type, int part);

  // The per-message readers: the payload, the character index after the
  // type character, the message to fill.
  void ReadClassAPositionReport(const char* payload, int index, AISClassAPositionReport* msg);
  void ReadClassAExtendedPositionReport(const char* payload, int index, AISClassAExtendedPositionReport* msg);
  void ReadAircraftPositionReport(const char* payload, int index, AISAircraftPositionReport* msg);
  void ReadClassBPositionReport(const char* payload, int index, AISClassBPositionReport* msg);
  void ReadClassBExtendedPositionReport(const char* payload, int index, AISClassBExtendedPositionReport* msg);
  void ReadClassBStaticDataReport(const char* payload, int index, AISClassBExtendedPositionReport* msg);

  // The field readers: the payload and the bit where the field begins; the
  // raw value. The plain names carry the class A position layout; the
  // variants the layouts of the types they name.
  static std::uint32_t ReadBits(const char* payload, int bit, int count);
  static std::int32_t ReadSignedBits(const char* payload, int bit, int count);
  static std::uint32_t ReadMMSI(const char* p) { return ReadBits(p, 8, 30); }
  static std::uint32_t ReadRot(const char* p) { return ReadBits(p, 42, 8); }
  static std::uint32_t ReadSog(const char* p) { return ReadBits(p, 50, 10); }
  static std::int32_t ReadLongitude(const char* p) { return ReadSignedBits(p, 61, 28); }
  static std::int32_t ReadLatitude(const char* p) { return ReadSignedBits(p, 89, 27); }
  static std::uint32_t ReadCourseOverGround(const char* p) { return ReadBits(p, 116, 12); }
  static std::uint32_t ReadTrueHeading(const char* p) { return ReadBits(p, 128, 9); }
  static std::uint32_t ReadTimeStamp(const char* p) { return ReadBits(p, 137, 6); }
  static std::uint32_t ReadImoNumber(const char* p) { return ReadBits(p, 40, 30); }
  static std::uint32_t ReadShipType(const char* p) { return ReadBits(p, 232, 8); }
  static std::uint32_t ReadDimensionReference(const char* p) { return ReadBits(p, 240, 30); }
  static std::uint32_t ReadEta(const char* p) { return ReadBits(p, 274, 20); }
  static std::uint32_t ReadMaxDraught(const char* p) { return ReadBits(p, 294, 8); }
  static void ReadName(const char* p, char* out) { Read6BitString(p, 112, 20, out); }
  static void ReadCallSign(const char* p, char* out) { Read6BitString(p, 70, 7, out); }
  static void ReadDestination(const char* p, char* out) { Read6BitString(p, 302, 20, out); }
  static std::uint32_t ReadAltitude(const char* p) { return ReadBits(p, 38, 12); }
  static std::uint32_t ReadSog_Msg9(const char* p) { return ReadBits(p, 50, 10); }
  static std::uint32_t ReadTimeStamp_Msg9(const char* p) { return ReadBits(p, 128, 6); }
  static std::uint32_t ReadSog_Msg18(const char* p) { return ReadBits(p, 46, 10); }
  static std::int32_t ReadLongitude_Msg18(const char* p) { return ReadSignedBits(p, 57, 28); }
  static std::int32_t ReadLatitude_Msg18(const char* p) { return ReadSignedBits(p, 85, 27); }
  static std::uint32_t ReadCourseOverGround_Msg18(const char* p) { return ReadBits(p, 112, 12); }
  static std::uint32_t ReadTrueHeading_Msg18(const char* p) { return ReadBits(p, 124, 9); }
  static std::uint32_t ReadTimeStamp_Msg18(const char* p) { return ReadBits(p, 133, 6); }
  static void ReadName_Msg19(const char* p, char* out) { Read6BitString(p, 143, 20, out); }
  static std::uint32_t ReadShipType_Msg19(const char* p) { return ReadBits(p, 263, 8); }
  static std::uint32_t ReadDimensionReference_Msg19(const char* p) { return ReadBits(p, 271, 30); }
  static void ReadName_Msg24(const char* p, char* out) { Read6BitString(p, 40, 20, out); }
  static std::uint32_t ReadShipType_Msg24(const char* p) { return ReadBits(p, 40, 8); }
  static void ReadCallSign_Msg24(const char* p, char* out) { Read6BitString(p, 90, 7, out); }
  static std::uint32_t ReadDimensionReference_Msg24(const char* p) { return ReadBits(p, 132, 30); }

  // One text character of the 6-bit set at a bit: 0 to 31 become '@' to
  // '_', 32 to 63 stay.
  static char Read6BitChar(const char* payload, int bit);
  // Up to `length` characters from a bit, ending at the first '@'; NUL-terminated.
  static void Read6BitString(const char* payload, int bit, int length, char* out);
  // The 6-bit value of one armoured character.
  static std::uint32_t _8Bit_2_6Bit(char c);
  // The armouring back: nothing is encoded here.
  static void _6Bit_2_8Bit(char) {}
};

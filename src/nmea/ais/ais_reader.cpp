/*
 * Turns an armoured AIS payload into a newly allocated message object. ReadAISBlob takes the type
 * from the first character, compares the payload's length with RequiredBits, allocates the
 * matching class and hands it to the reader of that type, which fills it field by field through
 * ReadBits. The length is tested only there, so the field readers rely on that check having come
 * first. No state is kept between calls. The decoders at the end work separately, splitting raw
 * values such as Eta or DimensionReference into their parts.
 */
#include "nmea/ais/ais_reader.h"

#include <cstring>
#include <new>

#include "runtime/h_memory.h"

namespace {

// The object is built by placement new in a block of the system allocator, so a plain delete would
// not match it. T() gives the fields a reader does not fill their defaults of zero or empty text.
// A failed allocation yields null, which ReadAISBlob passes on.
template <class T>
T* new_message(int type) {
  void* block = H_MEMORY_pvMalloc(sizeof(T));
  if (block == nullptr) return nullptr;
  T* msg = new (block) T();
  msg->MessageType = type;
  return msg;
}

}  // namespace

// Maps '0' to 'W' onto 0 to 39 and '`' to 'w' onto 40 to 63. For 'w' (119): 159 after the first
// addition, 191 after the second, 63 modulo 64. Characters outside those ranges are not rejected;
// they also give some value from 0 to 63.
std::uint32_t AISReader::_8Bit_2_6Bit(char c) {
  unsigned v = (static_cast<unsigned char>(c) + 40u) % 256u;
  v += v <= 128u ? 40u : 32u;
  return v % 64u;
}

// Bit 0 is the top bit of the first character. Bit 38, for example, lies in character 6 (38 / 6)
// at position 2, hence a shift by 3. There is no bounds check, and the result holds at most 32
// bits.
std::uint32_t AISReader::ReadBits(const char* payload, int bit, int count) {
  std::uint32_t value = 0;
  for (int b = bit; b < bit + count; ++b) {
    const std::uint32_t six = _8Bit_2_6Bit(payload[b / SINGLE_CHAR_BIT]);
    value = (value << 1) | ((six >> (SINGLE_CHAR_BIT - 1 - b % SINGLE_CHAR_BIT)) & 1u);
  }
  return value;
}

std::int32_t AISReader::ReadSignedBits(const char* payload, int bit, int count) {
  const std::uint32_t raw = ReadBits(payload, bit, count);
  const std::uint32_t sign = 1u << (count - 1);
  // Flipping the sign bit and then subtracting its weight extends the sign. With 28 bits all set,
  // 0xFFFFFFF becomes 0x7FFFFFF, and less 0x8000000 that is -1. It holds for widths from 1 to 31.
  return static_cast<std::int32_t>(raw ^ sign) - static_cast<std::int32_t>(sign);
}

char AISReader::Read6BitChar(const char* payload, int bit) {
  const std::uint32_t v = ReadBits(payload, bit, SINGLE_CHAR_BIT);
  return static_cast<char>(v < 32 ? v + 64 : v);
}

// The buffer needs length + 1 bytes, since a text without '@' fills all of length before the NUL.
// Trailing spaces are kept.
void AISReader::Read6BitString(const char* payload, int bit, int length, char* out) {
  int n = 0;
  for (; n < length; ++n) {
    const char c = Read6BitChar(payload, bit + n * SINGLE_CHAR_BIT);
    if (c == '@') break;
    out[n] = c;
  }
  out[n] = '\0';
}

// Each figure is a count of bits, not characters: 168 needs 28 characters, 423 needs 71.
int AISReader::RequiredBits(int type, int part) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 18: return 168;  // through the communication state
    case 5: return 423;   // through the DTE flag
    case 19: return 308;  // through the assigned-mode flag
    case 24: return part == 0 ? 160 : 162;  // through the name / the dimensions
    default: return 0;
  }
}

void AISReader::ReadClassAPositionReport(const char* p, int, AISClassAPositionReport* m) {
  m->RepeatIndicator = static_cast<int>(ReadBits(p, 6, 2));
  m->MMSI = ReadMMSI(p);
  m->NavigationStatus = ReadBits(p, 38, 4);
  // Stays unsigned here, so a rate of -1 arrives as 255 and the user of the field must restore the
  // sign.
  m->RateOfTurn = ReadRot(p);
  m->SpeedOverGround = ReadSog(p);
  m->PositionAccuracy = ReadBits(p, 60, 1);
  m->Longitude = ReadLongitude(p);
  m->Latitude = ReadLatitude(p);
  m->CourseOverGround = ReadCourseOverGround(p);
  m->TrueHeading = ReadTrueHeading(p);
  m->TimeStamp = ReadTimeStamp(p);
  m->ManeuverIndicator = ReadBits(p, 143, 2);
  m->Raim = ReadBits(p, 148, 1);
  m->CommunicationState = ReadBits(p, 149, 19);
}

void AISReader::ReadClassAExtendedPositionReport(const char* p, int, AISClassAExtendedPositionReport* m) {
  m->RepeatIndicator = static_cast<int>(ReadBits(p, 6, 2));
  m->MMSI = ReadMMSI(p);
  m->AisVersion = ReadBits(p, 38, 2);
  m->ImoNumber = ReadImoNumber(p);
  ReadCallSign(p, m->CallSign);
  ReadName(p, m->Name);
  m->ShipType = ReadShipType(p);
  m->DimensionReference = ReadDimensionReference(p);
  m->FixingDevice = ReadBits(p, 270, 4);
  m->Eta = ReadEta(p);
  m->MaxDraught = ReadMaxDraught(p);
  ReadDestination(p, m->Destination);
  m->Dte = ReadBits(p, 422, 1);
}

void AISReader::ReadAircraftPositionReport(const char* p, int, AISAircraftPositionReport* m) {
  m->RepeatIndicator = static_cast<int>(ReadBits(p, 6, 2));
  m->MMSI = ReadMMSI(p);
  m->Altitude = ReadAltitude(p);
  m->SpeedOverGround = ReadSog_Msg9(p);
  m->PositionAccuracy = ReadBits(p, 60, 1);
  // Altitude (12 bits) takes the room of the class A status and rate of turn (4 + 8), so speed to
  // course share the class A offsets. There is no heading, so the time stamp follows at bit 128.
  m->Longitude = ReadLongitude(p);
  m->Latitude = ReadLatitude(p);
  m->CourseOverGround = ReadCourseOverGround(p);
  m->TimeStamp = ReadTimeStamp_Msg9(p);
  m->Dte = ReadBits(p, 142, 1);
  m->Raim = ReadBits(p, 147, 1);
  m->CommunicationState = ReadBits(p, 148, 20);
}

// The position block that the class B reports (types 18 and 19) share, bits
// 6 to 146.
namespace {
// A template because the two report classes have these fields in common by name only, not through
// a base. Speed to time stamp lie four bits earlier than in class A, hence the _Msg18 readers.
template <typename REPORT>
void ReadClassBPositionBlock(const char* p, REPORT* m) {
  using R = AISReader;
  m->RepeatIndicator = static_cast<int>(R::ReadBits(p, 6, 2));
  m->MMSI = R::ReadMMSI(p);
  m->SpeedOverGround = R::ReadSog_Msg18(p);
  m->PositionAccuracy = R::ReadBits(p, 56, 1);
  m->Longitude = R::ReadLongitude_Msg18(p);
  m->Latitude = R::ReadLatitude_Msg18(p);
  m->CourseOverGround = R::ReadCourseOverGround_Msg18(p);
  m->TrueHeading = R::ReadTrueHeading_Msg18(p);
  m->TimeStamp = R::ReadTimeStamp_Msg18(p);
}
}  // namespace

void AISReader::ReadClassBPositionReport(const char* p, int, AISClassBPositionReport* m) {
  ReadClassBPositionBlock(p, m);
  m->Raim = ReadBits(p, 147, 1);
  // One bit wider than in class A: the top bit is the selector flag that tells which kind of state
  // follows.
  m->CommunicationState = ReadBits(p, 148, 20);
}

void AISReader::ReadClassBExtendedPositionReport(const char* p, int, AISClassBExtendedPositionReport* m) {
  ReadClassBPositionBlock(p, m);
  ReadName_Msg19(p, m->Name);
  m->ShipType = ReadShipType_Msg19(p);
  m->DimensionReference = ReadDimensionReference_Msg19(p);
  m->FixingDevice = ReadBits(p, 301, 4);
  m->Raim = ReadBits(p, 305, 1);
}

void AISReader::ReadClassBStaticDataReport(const char* p, int, AISClassBExtendedPositionReport* m) {
  m->RepeatIndicator = static_cast<int>(ReadBits(p, 6, 2));
  m->MMSI = ReadMMSI(p);
  m->PartNumber = static_cast<int>(ReadBits(p, 38, 2));
  // Both parts reuse bits from 40 on, the name in part A and the ship type in part B, so the part
  // number must be known first. Any part other than 0 is read as part B. Position fields stay zero
  // in either case.
  if (m->PartNumber == 0) {
    ReadName_Msg24(p, m->Name);
    return;
  }
  m->ShipType = ReadShipType_Msg24(p);
  ReadCallSign_Msg24(p, m->CallSign);
  m->DimensionReference = ReadDimensionReference_Msg24(p);
}

AISMessage* AISReader::ReadAISBlob(const char* payload, int) {
  if (payload == nullptr) return nullptr;
  // Every character up to the NUL counts as six bits, so the string must hold the payload alone.
  const size_t length = std::strlen(payload);
  if (length == 0) return nullptr;
  const int type = static_cast<int>(_8Bit_2_6Bit(payload[0]));
  const long bits = static_cast<long>(length) * SINGLE_CHAR_BIT;
  // The part number of a type 24 lies within its first 40 bits.
  const int part = (type == 24 && bits >= 40) ? static_cast<int>(ReadBits(payload, 38, 2)) : 0;
  const int required = RequiredBits(type, part);
  // Gatekeeper for all unchecked reads below. Padding bits in the last character count towards the
  // length.
  if (required == 0 || bits < required || (type == 24 && bits < 40)) return nullptr;
  switch (type) {
    case 1:
    case 2:
    case 3: {
      auto* m = new_message<AISClassAPositionReport>(type);
      if (m != nullptr) ReadClassAPositionReport(payload, 1, m);
      return m;
    }
    case 5: {
      auto* m = new_message<AISClassAExtendedPositionReport>(type);
      if (m != nullptr) ReadClassAExtendedPositionReport(payload, 1, m);
      return m;
    }
    case 9: {
      auto* m = new_message<AISAircraftPositionReport>(type);
      if (m != nullptr) ReadAircraftPositionReport(payload, 1, m);
      return m;
    }
    case 18: {
      auto* m = new_message<AISClassBPositionReport>(type);
      if (m != nullptr) ReadClassBPositionReport(payload, 1, m);
      return m;
    }
    case 19: {
      auto* m = new_message<AISClassBExtendedPositionReport>(type);
      if (m != nullptr) ReadClassBExtendedPositionReport(payload, 1, m);
      return m;
    }
    case 24: {
      auto* m = new_message<AISClassBExtendedPositionReport>(type);
      if (m != nullptr) ReadClassBStaticDataReport(payload, 1, m);
      return m;
    }
    default: return nullptr;
  }
}

// One degree is 600000 units. A raw -4380000 gives 7 degrees, 18 minutes and Positive false; zero
// also gives Positive false. Widening to double before negating keeps the lowest 32-bit value from
// overflowing.
void DmDecoder::Init(std::int32_t raw) {
  const double absolute = raw < 0 ? -static_cast<double>(raw) : static_cast<double>(raw);
  Degrees = static_cast<int>(absolute / 600000.0);
  Minutes = absolute / 10000.0 - 60.0 * Degrees;
  Positive = raw > 0;
}

// 363358 gives month 5, day 17, hour 13, minute 30. Values are not range-checked, so an hour of 24
// or a month of 0 comes through as sent.
void ETADecoder::Init(std::uint32_t raw) {
  Minute = static_cast<int>(raw & 0x3F);
  Hour = static_cast<int>((raw >> 6) & 0x1F);
  Day = static_cast<int>((raw >> 11) & 0x1F);
  Month = static_cast<int>((raw >> 16) & 0x0F);
}

// 209797644 gives bow 100, stern 20, port 8, starboard 12. The field widths cap bow and stern at
// 511, port and starboard at 63.
void PosDimDecoder::Init(std::uint32_t raw) {
  Starboard = raw & 0x3F;
  Port = (raw >> 6) & 0x3F;
  Stern = (raw >> 12) & 0x1FF;
  Bow = (raw >> 21) & 0x1FF;
}

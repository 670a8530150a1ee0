// The decoded AIS messages: the raw integers of each message as read
// (unscaled) and its texts as NUL-terminated ASCII, and the three small
// decoders of packed fields (a coordinate, the ETA word, the dimension word).
#pragma once

#include <cstdint>

// The base of every decoded message.
class AISMessage {
 public:
  // The bits one armoured character carries.
  static constexpr int SINGLE_CHAR_BIT = 6;
  virtual ~AISMessage() = default;
  int MessageType = 0;      // 1 to 27
  int RepeatIndicator = 0;  // 0 to 3
  int PartNumber = 0;       // type 24 only: 0 part A, 1 part B
};

// Types 1, 2 and 3.
class AISClassAPositionReport : public AISMessage {
 public:
  std::uint32_t MMSI = 0;
  std::uint32_t NavigationStatus = 0;
  std::uint32_t RateOfTurn = 0;  // 8 bits, unsigned
  std::uint32_t SpeedOverGround = 0;
  std::uint32_t PositionAccuracy = 0;
  std::int32_t Longitude = 0;
  std::int32_t Latitude = 0;
  std::uint32_t CourseOverGround = 0;
  std::uint32_t TrueHeading = 0;
  std::uint32_t TimeStamp = 0;
  std::uint32_t ManeuverIndicator = 0;
  std::uint32_t Raim = 0;
  std::uint32_t CommunicationState = 0;
};

// Type 5.
class AISClassAExtendedPositionReport : public AISMessage {
 public:
  std::uint32_t MMSI = 0;
  std::uint32_t AisVersion = 0;
  std::uint32_t ImoNumber = 0;
  char CallSign[8] = {};
  char Name[21] = {};
  std::uint32_t ShipType = 0;
  std::uint32_t DimensionReference = 0;  // 30 bits
  std::uint32_t FixingDevice = 0;
  std::uint32_t Eta = 0;  // 20 bits
  std::uint32_t MaxDraught = 0;
  char Destination[21] = {};
  std::uint32_t Dte = 0;
};

// Type 9.
class AISAircraftPositionReport : public AISMessage {
 public:
  std::uint32_t MMSI = 0;
  std::uint32_t Altitude = 0;
  std::uint32_t SpeedOverGround = 0;
  std::uint32_t PositionAccuracy = 0;
  std::int32_t Longitude = 0;
  std::int32_t Latitude = 0;
  std::uint32_t CourseOverGround = 0;
  std::uint32_t TimeStamp = 0;
  std::uint32_t Dte = 0;
  std::uint32_t Raim = 0;
  std::uint32_t CommunicationState = 0;
};

// Type 18.
class AISClassBPositionReport : public AISMessage {
 public:
  std::uint32_t MMSI = 0;
  std::uint32_t SpeedOverGround = 0;
  std::uint32_t PositionAccuracy = 0;
  std::int32_t Longitude = 0;
  std::int32_t Latitude = 0;
  std::uint32_t CourseOverGround = 0;
  std::uint32_t TrueHeading = 0;
  std::uint32_t TimeStamp = 0;
  std::uint32_t Raim = 0;
  std::uint32_t CommunicationState = 0;
};

// Types 19 and 24.
class AISClassBExtendedPositionReport : public AISMessage {
 public:
  std::uint32_t MMSI = 0;
  std::uint32_t SpeedOverGround = 0;
  std::uint32_t PositionAccuracy = 0;
  std::int32_t Longitude = 0;
  std::int32_t Latitude = 0;
  std::uint32_t CourseOverGround = 0;
  std::uint32_t TrueHeading = 0;
  std::uint32_t TimeStamp = 0;
  char Name[21] = {};
  std::uint32_t ShipType = 0;
  std::uint32_t DimensionReference = 0;
  std::uint32_t FixingDevice = 0;
  std::uint32_t Raim = 0;
  char CallSign[8] = {};
};

// A coordinate in 1/10000 minute: whole degrees and the minutes beyond them
// of its absolute value, and its sign.
class DmDecoder {
 public:
  void Init(std::int32_t raw);
  double Minutes = 0.0;
  int Degrees = 0;
  bool Positive = false;
};

// The 20-bit ETA word: month 4 bits, day 5, hour 5, minute 6 from the top.
class ETADecoder {
 public:
  void Init(std::uint32_t raw);
  int Minute = 0;
  int Hour = 0;
  int Day = 0;
  int Month = 0;
};

// The 30-bit dimension word: bow A 9 bits, stern B 9, port C 6, starboard D
// 6 from the top.
class PosDimDecoder {
 public:
  void Init(std::uint32_t raw);
  unsigned Port = 0;
  unsigned Starboard = 0;
  unsigned Bow = 0;
  unsigned Stern = 0;
};

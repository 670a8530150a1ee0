// The AIS records shared by the decoder, the target pool and every reader of
// the pool (chart overlays, target list and limits dialogs, vessel window,
// navigation alarms): one decoded target, one pool entry, the pool.
//
// The record types keep their 32-bit widths on the 64-bit host: BOOL, ULONG
// and UINT are exactly four bytes (the host's long is eight).
#pragma once

#include <cstdint>

#include "runtime/types.h"
#include "vendorkit/ut_time.h"

// Four-byte truth value of the AIS records (FALSE 0, TRUE 1); not the
// one-byte BOOLEAN of the rest of the unit.
using BOOL = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using UCHAR = std::uint8_t;
using DOUBLE = double;
// Seconds of the database item 'IDTM', signed.
using UT_TIMEOFS = std::int32_t;
static_assert(sizeof(BOOL) == 4 && sizeof(ULONG) == 4 && sizeof(UINT) == 4, "32-bit fields of the AIS records");

// Result codes of the decoder and the pool.
inline constexpr U32 AIS_OK = 0x80000000u;
inline constexpr U32 AIS_ERR_NULL = 0x801u;
inline constexpr U32 AIS_ERR_NOTHING_MERGED = 0x10000801u;
inline constexpr U32 AIS_ERR_MALFORMED = 0x10000804u;
inline constexpr U32 AIS_ERR_CHECKSUM = 0x10000805u;
inline constexpr U32 AIS_WARN_NO_CHECKSUM = 0x10000806u;
inline constexpr U32 AIS_ERR_FIELD = 0x10000830u;

// The pool's room.
inline constexpr UINT AIS_MAX_TARGETS = 150;

enum enNavStatus : std::int32_t {
  UNDER_WAY_USING_ENGINE = 0,
  AT_ANCHOR = 1,
  NOT_UNDER_COMMAND = 2,
  RESTRICTED_MAN = 3,
  CONSTRAINED_BY_DRAUGHT = 4,
  MOORED = 5,
  AGROUND = 6,
  ENGAGED_IN_FISHING = 7,
  UNDER_WAY_SAILING = 8,
  FOR_FUTURE_HSC = 9,
  FOR_FUTURE_WIG = 10,
  FOR_FUTURE_11 = 11,
  FOR_FUTURE_12 = 12,
  FOR_FUTURE_13 = 13,
  FOR_FUTURE_14 = 14,
  NAV_STATUS_NOT_DEFINED = 15,
};

enum enPosAccuracy : std::int32_t {
  GREATER_TEN_METERS = 0,
  LOWER_TEN_METERS = 1,
};

enum enValFlagIndex : std::int32_t {
  MMSI_FLAG_INDEX = 0,
  LASTMSG_FLAG_INDEX = 1,
  NAVSTATUS_FLAG_INDEX = 2,
  ROT_FLAG_INDEX = 3,
  SOG_FLAG_INDEX = 4,
  COG_FLAG_INDEX = 5,
  POSACC_FLAG_INDEX = 6,
  SHIPPOS_FLAG_INDEX = 7,
  SHIPTYPE_FLAG_INDEX = 8,
  SHIPDIM_FLAG_INDEX = 9,
  TRUEHEAD_FLAG_INDEX = 10,
  UTCSEC_FLAG_INDEX = 11,
  ALTITUDE_FLAG_INDEX = 12,
  NAME_FLAG_INDEX = 13,
  IMO_FLAG_INDEX = 14,
  DEST_FLAG_INDEX = 15,
  ETA_FLAG_INDEX = 16,
  CALLSIGN_FLAG_INDEX = 17,
  DRAUGHT_FLAG_INDEX = 18,
  LAST_VALFLAG_INDEX = 19,
};

// Rate of turn: degrees per minute, TRUE when turning to starboard.
struct strRot {
  double Value;
  BOOL Right;
};

// Dimensions from the position reference point, metres.
struct strDimRefPos {
  UINT DimBow_A;
  UINT DimStern_B;
  UINT DimPort_C;
  UINT DimStarboard_D;
};

// For an ETA: Date = day × 10000 + month × 100, Time = hour × 10000 + minute × 100.

inline constexpr int AIS_NAME_BYTES = 21;
inline constexpr int AIS_CALLSIGN_BYTES = 8;
inline constexpr int AIS_DESTINATION_BYTES = 21;

// One decoded target.
struct aisTargetINFO {
  BOOL validTarget;
  ULONG MMSI;
  UCHAR LastMsg;
  enNavStatus NavStatus;
  strRot Rot;
  double Sog;  // knots
  enPosAccuracy PosAccuracy;
  double Latitude;   // degrees, north positive
  double Longitude;  // degrees, east positive
  double Cog;        // degrees
  UINT TrueHeading;
  UCHAR TimeStamp_UTCsec;
  UINT Altitude;  // metres
  UCHAR Name[AIS_NAME_BYTES];
  UCHAR ShipType;
  strDimRefPos ShipDimension;
  ULONG IMO;
  UCHAR CallSign[AIS_CALLSIGN_BYTES];
  UT_DATETIME Eta;
  UCHAR Destination[AIS_DESTINATION_BYTES];
  double Draught;  // metres
  DOUBLE CPA;      // nautical miles
  DOUBLE TCPA;     // minutes; 0 when the target does not approach
  BOOL validityFlag[LAST_VALFLAG_INDEX];
};

// The alarm banner's text: the language's "AIS Alarm for" and the whole
// MMSI in angle brackets, room for both also as wide text (the target's
// 21 bytes cut the number off).
inline constexpr int AIS_ALARM_STRING_BYTES = 128;

// One entry of the pool.
struct ais_DeviceInfo {
  aisTargetINFO aisInfo;
  UT_TIMEOFS ReceiveLastTime;
  BOOL bAisAlarmActive;
  BOOL bAisAlarmCleared;
  char sAlarmString[AIS_ALARM_STRING_BYTES];
};

// The pool: entries 0 to NumOfTargets − 1 hold the targets in ascending
// MMSI order, each MMSI once; the entries after them have validTarget FALSE.
struct AISPOOL {
  ais_DeviceInfo TargetStruct[AIS_MAX_TARGETS];
  UINT NumOfTargets;
};

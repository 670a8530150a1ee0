/*
 * Turns AIS sentences into records of a fixed-size target pool and computes how close the targets
 * will come. A VDM sentence passes through the one shared manager, which gives back a message
 * object; with the last part, this is decoded into a blank record that updates the entry of the
 * same MMSI or is inserted as a new one. The used entries come first, in ascending MMSI order, and
 * insertion and removal shift their neighbours to keep it so. The pool has to be initialised
 * before the first sentence. The collision routine stops at the first entry that is not a valid
 * target, so it relies on the used entries being contiguous.
 */
#include "nmea/ais/ais_exe.h"

#include <cmath>
#include <cstring>

#include "navdata/nv_math.h"
#include "nmea/ais/ais_regtbl.h"
#include "nmea/nmea_hooks.h"
#include "runtime/h_memory.h"
#include "runtime/h_tick.h"

using ais_manager::AISManager;

namespace {

// The destructor is called by hand because the memory goes back through H_MEMORY_vFree, which
// knows nothing of the object. Null is accepted, so callers can use it on every way out.
void free_message(AISMessage* message) {
  if (message == nullptr) return;
  message->~AISMessage();
  H_MEMORY_vFree(message);
}

// Moves entry `from` into entry `to`: the target record, the receive time
// and the alarm flags (the alarm text stays with its slot).
void move_entry(AISPOOL* pool, UINT to, UINT from) {
  ais_DeviceInfo& t = pool->TargetStruct[to];
  const ais_DeviceInfo& f = pool->TargetStruct[from];
  ais_CopyTarget(&t.aisInfo, &f.aisInfo);
  t.ReceiveLastTime = f.ReceiveLastTime;
  t.bAisAlarmActive = f.bAisAlarmActive;
  t.bAisAlarmCleared = f.bAisAlarmCleared;
}

void copy_text(UCHAR* to, const UCHAR* from, int bytes) {
  // Stops one short of the size to leave room for the terminator: with 8 bytes at most 7
  // characters are copied. The size must be at least 1.
  int i = 0;
  for (; i < bytes - 1 && from[i] != 0; ++i) to[i] = from[i];
  to[i] = 0;
}

}  // namespace

ais_manager::AISManager& ais_Manager() {
  static AISManager s_manager;
  return s_manager;
}

extern "C" {

// Owns the message object from the decoder on, so each return after that point has to free it.
// Part counts are reported even when decoding fails.
U32 ais_DecodeVDM(AISPOOL* pool, U32* pTotal, U32* pNumber, char* sentence, U32* pNow) {
  if (pool == nullptr || pTotal == nullptr || pNumber == nullptr || sentence == nullptr || pNow == nullptr) {
    return AIS_ERR_NULL;
  }
  ais_DeviceInfo fresh;
  std::memset(&fresh, 0, sizeof fresh);
  ais_manager::aisDataVDM data;
  // Zeroing makes the message pointer null, so the error path below may free it even if the
  // decoder created nothing.
  std::memset(&data, 0, sizeof data);
  AISManager& manager = ais_Manager();
  unsigned total = 0, number = 0;
  const U32 decoded = manager.ais_DecodeSentence(sentence, total, number, data);
  *pTotal = total;
  *pNumber = number;
  if (decoded != AIS_OK) {
    free_message(data.Message);
    return decoded;
  }
  if (data.Message == nullptr) return AIS_OK;
  // Part 1 of 2 ends here with AIS_OK; the pool is touched only when part number and total agree.
  if (total != number) {
    free_message(data.Message);
    return AIS_OK;
  }
  const U32 result = manager.DecodeData(data.Message, fresh.aisInfo);
  fresh.aisInfo.validTarget = result == AIS_OK ? TRUE : FALSE;
  fresh.ReceiveLastTime = static_cast<UT_TIMEOFS>(*pNow);
  fresh.bAisAlarmActive = FALSE;
  fresh.bAisAlarmCleared = FALSE;
  if (result != AIS_OK) {
    free_message(data.Message);
    return result;
  }
  // Limits the search to the array even if the stored count is larger.
  const UINT count = pool->NumOfTargets < AIS_MAX_TARGETS ? pool->NumOfTargets : AIS_MAX_TARGETS;
  for (UINT i = 0; i < count; ++i) {
    ais_DeviceInfo& entry = pool->TargetStruct[i];
    if (entry.aisInfo.validityFlag[MMSI_FLAG_INDEX] != FALSE && entry.aisInfo.MMSI == fresh.aisInfo.MMSI) {
      // Type and part number are read from the message, so it is freed only afterwards. An update
      // leaves the entry's alarm flags alone, whereas an insertion clears them.
      manager.UpdateData(data.Message->MessageType, data.Message->PartNumber, fresh.aisInfo, entry.aisInfo);
      entry.ReceiveLastTime = static_cast<UT_TIMEOFS>(*pNow);
      free_message(data.Message);
      return result;
    }
  }
  free_message(data.Message);
  return ais_InsertTarget(pool, &fresh.aisInfo, *pNow);
}

U32 ais_MsgCheck(char* sentence, ais_manager::enCode_ais* code) {
  ais_manager::enCode_ais found = ais_manager::AIS_CODE_NONE;
  AISManager& manager = ais_Manager();
  const U32 first = manager.ais_MsgCheck(sentence, found);
  if (code != nullptr) *code = found;
  if (first != AIS_ERR_CHECKSUM) return first;
  char* payload = nullptr;
  if (manager.ais_GetEncaplsulatedString(sentence, payload) != AIS_OK) return first;
  // The replacement ends with the payload field, leaving the checksum itself untouched. The
  // sentence stays changed even if the second check fails too.
  for (char* p = payload; *p != '\0' && *p != ',' && *p != '*' && *p != '\r'; ++p) {
    if (*p == '?') *p = '<';
  }
  const U32 second = manager.ais_MsgCheck(sentence, found);
  if (code != nullptr) *code = found;
  // When the retry fails, the caller gets the error of the first check.
  return (second == AIS_OK || second == AIS_WARN_NO_CHECKSUM) ? AIS_OK : first;
}

U32 ais_DecodeABM(AISPOOL*, U32* pTotal, U32* pNumber, char* sentence, U32*) {
  unsigned total = 0, number = 0;
  ais_manager::aisDataABM data{};
  const U32 result = ais_Manager().ais_DecodeSentence(sentence, total, number, data);
  if (pTotal != nullptr) *pTotal = total;
  if (pNumber != nullptr) *pNumber = number;
  return result;
}

U32 ais_DecodeBBM(AISPOOL*, U32* pTotal, U32* pNumber, char* sentence, U32*) {
  unsigned total = 0, number = 0;
  ais_manager::aisDataBBM data{};
  const U32 result = ais_Manager().ais_DecodeSentence(sentence, total, number, data);
  if (pTotal != nullptr) *pTotal = total;
  if (pNumber != nullptr) *pNumber = number;
  return result;
}

U32 ais_InitStruct(AISPOOL* pool) {
  if (pool == nullptr) return AIS_ERR_NULL;
  pool->NumOfTargets = 0;
  // Goes through all slots, not only the used ones. Texts are emptied by their first byte alone.
  for (ais_DeviceInfo& e : pool->TargetStruct) {
    aisTargetINFO& t = e.aisInfo;
    t.validTarget = FALSE;
    t.MMSI = 0;
    t.LastMsg = 0;
    t.NavStatus = NAV_STATUS_NOT_DEFINED;
    t.Rot.Value = 0.0;
    t.Rot.Right = FALSE;
    t.Sog = 0.0;
    t.PosAccuracy = LOWER_TEN_METERS;
    t.Latitude = 0.0;
    t.Longitude = 0.0;
    t.Cog = 0.0;
    t.TrueHeading = 0;
    t.TimeStamp_UTCsec = 0;
    t.Altitude = 0;
    t.Name[0] = 0;
    t.CallSign[0] = 0;
    t.Destination[0] = 0;
    t.ShipType = 0;
    t.ShipDimension = {0, 0, 0, 0};
    t.IMO = 0;
    t.Eta = {0, 0};
    t.Draught = 0.0;
    t.CPA = 0.0;
    t.TCPA = 0.0;
    for (BOOL& flag : t.validityFlag) flag = FALSE;
    e.ReceiveLastTime = 0;
    e.bAisAlarmActive = FALSE;
    e.bAisAlarmCleared = FALSE;
  }
  return AIS_OK;
}

U32 ais_ResetABM(AISPOOL* pool, unsigned*, unsigned*, char*) { return ais_InitStruct(pool); }

U32 ais_CopyTarget(aisTargetINFO* to, const aisTargetINFO* from) {
  if (to == nullptr || from == nullptr) return AIS_ERR_NULL;
  if (to == from) return AIS_OK;
  if (from->validTarget == FALSE) {
    to->validTarget = FALSE;
    return AIS_OK;
  }
  to->validTarget = TRUE;
  to->MMSI = from->MMSI;
  to->LastMsg = from->LastMsg;
  to->NavStatus = from->NavStatus;
  to->Rot = from->Rot;
  to->Sog = from->Sog;
  to->PosAccuracy = from->PosAccuracy;
  to->Latitude = from->Latitude;
  to->Longitude = from->Longitude;
  to->Cog = from->Cog;
  to->TrueHeading = from->TrueHeading;
  to->TimeStamp_UTCsec = from->TimeStamp_UTCsec;
  to->Altitude = from->Altitude;
  copy_text(to->Name, from->Name, AIS_NAME_BYTES);
  to->ShipType = from->ShipType;
  to->ShipDimension = from->ShipDimension;
  to->IMO = from->IMO;
  copy_text(to->CallSign, from->CallSign, AIS_CALLSIGN_BYTES);
  to->Eta = from->Eta;
  copy_text(to->Destination, from->Destination, AIS_DESTINATION_BYTES);
  to->Draught = from->Draught;
  to->CPA = from->CPA;
  to->TCPA = from->TCPA;
  // The flags travel with the values, as they tell which fields of the record count; ais_DecodeVDM
  // tests one before comparing an MMSI.
  std::memcpy(to->validityFlag, from->validityFlag, sizeof to->validityFlag);
  return AIS_OK;
}

// Makes room if needed, finds the place by MMSI, shifts the later entries up and fills the gap.
// With 100, 300 and 500 in the pool, 400 gets index 2 and 500 moves to index 3.
U32 ais_InsertTarget(AISPOOL* pool, aisTargetINFO* target, U32 now) {
  if (pool == nullptr || target == nullptr) return AIS_ERR_NULL;
  if (pool->NumOfTargets >= AIS_MAX_TARGETS) {
    // Full: the target heard least recently makes room.
    UINT oldest = 0;
    U32 oldestAge = 0;
    for (UINT i = 0; i < AIS_MAX_TARGETS; ++i) {
      const U32 age = H_TICK_u32ElapsedTime(static_cast<U32>(pool->TargetStruct[i].ReceiveLastTime), now);
      // The first entry is always taken as a candidate, even at age 0; among equal ages the lowest
      // index is kept.
      if (i == 0 || age > oldestAge) {
        oldest = i;
        oldestAge = age;
      }
    }
    // Read before the removal, which moves the next entry into this slot.
    const ULONG gone = pool->TargetStruct[oldest].aisInfo.MMSI;
    // Brings a count above the limit back to it, since ais_RemoveTarget refuses such a pool.
    pool->NumOfTargets = AIS_MAX_TARGETS;
    ais_RemoveTarget(pool, oldest);
    NMEA_hooks().deleteTargetListIndex(gone, static_cast<int>(oldest));
  }
  UINT p = 0;
  while (p < pool->NumOfTargets && pool->TargetStruct[p].aisInfo.MMSI < target->MMSI) ++p;
  // Runs from the top down so that each entry is moved before its slot is overwritten.
  for (UINT i = pool->NumOfTargets; i > p; --i) move_entry(pool, i, i - 1);
  ais_DeviceInfo& entry = pool->TargetStruct[p];
  ais_CopyTarget(&entry.aisInfo, target);
  entry.ReceiveLastTime = static_cast<UT_TIMEOFS>(now);
  entry.bAisAlarmActive = FALSE;
  entry.bAisAlarmCleared = FALSE;
  ++pool->NumOfTargets;
  return AIS_OK;
}

U32 ais_RemoveTarget(AISPOOL* pool, unsigned index) {
  if (pool == nullptr) return AIS_ERR_NULL;
  if (index >= pool->NumOfTargets || pool->NumOfTargets > AIS_MAX_TARGETS) return AIS_ERR_FIELD;
  for (UINT i = index; i + 1 < pool->NumOfTargets; ++i) move_entry(pool, i, i + 1);
  // The vacated slot still holds the last entry's data; clearing the flag ends the run of valid
  // targets for ais_Calculate_CollisionValue.
  pool->TargetStruct[pool->NumOfTargets - 1].aisInfo.validTarget = FALSE;
  --pool->NumOfTargets;
  return AIS_OK;
}

U32 ais_CopyData(const AISPOOL* from, AISPOOL* to) {
  if (from == nullptr || to == nullptr) return AIS_ERR_NULL;
  // memcpy does not allow overlapping areas, so a copy onto itself is skipped.
  if (from != to) std::memcpy(to, from, sizeof(AISPOOL));
  return AIS_OK;
}

U32 ais_Calculate_CollisionValue(double ownCourse, double ownSpeed, double ownLatitude, double ownLongitude,
                                 ais_DeviceInfo* entry, UINT count) {
  if (entry == nullptr) return AIS_ERR_NULL;
  U32 result = AIS_OK;
  const POSITION own{ownLatitude, ownLongitude};
  for (UINT n = 0; n < count && entry[n].aisInfo.validTarget != FALSE; ++n) {
    aisTargetINFO& t = entry[n].aisInfo;
    // A failure for an earlier target only skips it and leaves its CPA and TCPA as they were; a
    // failure for the last one is returned.
    const bool last = n + 1 >= count || entry[n + 1].aisInfo.validTarget == FALSE;
    // The target's motion is treated as a wind, named by where it comes from, hence the 180
    // degrees. fmod keeps the sign: course 90 against own course 0 gives -90, corrected to 270.
    double r = std::fmod(t.Cog - 180.0 - ownCourse, 360.0);
    if (r < 0.0) r += 360.0;
    double relSpeed = 0.0, relAngle = 0.0, relDirection = 0.0;
    result = nv_CalcAppWind(r, t.Sog, ownCourse, ownSpeed, &relSpeed, &relAngle, &relDirection);
    if (!NV_bSucceeded(result)) {
      if (last) return result;
      continue;
    }
    const POSITION target{t.Latitude, t.Longitude};
    double bearing = 0.0, distance = 0.0;
    result = nv_GeoRouteAngle(&own, &target, &bearing);
    if (!NV_bSucceeded(result) && result != NV_WARN_SAME_POINT) {
      if (last) return result;
      continue;
    }
    result = nv_CalcDistance(&own, &target, bearing, &distance);
    if (!NV_bSucceeded(result)) {
      if (last) return result;
      continue;
    }
    // The difference need not be wrapped: 350 degrees has the same cosine and the same absolute
    // sine as 10.
    const double delta = std::fabs(relDirection - bearing) * NV_DEG_TO_RAD;
    const double along = std::cos(delta) * distance;
    // A negative value means the closest point already lies behind, so the present distance is the
    // CPA.
    if (along < 0.0) {
      t.TCPA = 0.0;
      t.CPA = distance;
    } else {
      // Below 0.1 knots the division would give huge times, so 0 is stored. Otherwise, at 5 miles
      // and an angle of 36.87 degrees, 4 miles lie along the track and the CPA is 3; 8 knots make
      // 30 minutes.
      t.TCPA = relSpeed < 0.1 ? 0.0 : along / relSpeed * 60.0;
      t.CPA = std::fabs(std::sin(delta) * distance);
    }
  }
  return result;
}

// Leading zeros do not survive the conversion to text, so 3661234 and 366123456 both look up 366.
const char* GetRegInfoFromMMSI(ULONG mmsi) {
  unsigned char text[24];
  ut_ltoa(static_cast<long>(mmsi), text, 10);
  text[3] = '\0';  // the first three characters (fewer for a shorter number)
  const int mid = ut_atoi(text);
  for (int i = 0; i < regTableRows; ++i) {
    if (regTable[i].MID == mid) return regTable[i].Name;
  }
  return "UnKnown";
}

unsigned char* ut_ltoa(long value, unsigned char* text, int radix) {
  if (text == nullptr || (radix != 10 && radix != 2 && radix != 16)) return nullptr;
  char digits[72];
  int n = 0;
  const bool negative = radix == 10 && value < 0;
  // Negated as unsigned, because the smallest long has no positive counterpart. In radix 2 and 16
  // a negative value appears as its bit pattern, without a sign.
  unsigned long v = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  // Digits come out lowest first and are reversed below: 26 in radix 16 yields 'a', then '1', and
  // ends as "1a". The loop runs at least once, so zero gives "0".
  do {
    const unsigned d = static_cast<unsigned>(v % static_cast<unsigned long>(radix));
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    v /= static_cast<unsigned long>(radix);
  } while (v != 0);
  int at = 0;
  if (negative) text[at++] = '-';
  while (n > 0) text[at++] = static_cast<unsigned char>(digits[--n]);
  text[at] = '\0';
  return text;
}

int ut_atoi(const unsigned char* text) { return AISManager::ut_atoi(reinterpret_cast<const char*>(text)); }

}  // extern "C"

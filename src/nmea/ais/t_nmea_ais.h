// The NMEA task's AIS target pool: decoding into it, the collision values
// (CPA in nautical miles, TCPA in minutes) of every target, the CPA alarm
// test, the time-out of silent targets, and the accessors through which the
// other subsystems read the pool.
//
// RES_AIS_DATA guards the whole pool. Every function here but
// T_NMEA_s32GetAisIndex relies on its caller holding it; entry addresses
// must not be kept across a release of the mutex.
#pragma once

#include "nmea/ais/ais_types.h"
#include "runtime/language.h"
#include "runtime/types.h"

// Seconds without a message after which a target is removed.
inline constexpr U32 AIS_TARGET_TIMEOUT_S = 960;

// Empties the pool (the NMEA task's start).
void T_NMEA_vAisInit();
// Tests: the empty pool and an empty assembly buffer.
void T_NMEA_vAisResetForTest();
// The task's pool.
AISPOOL* T_NMEA_pAisPool();
// ais_DecodeVDM into the task's pool.
U32 T_NMEA_u32AisDecodeVDM(U32* pTotal, U32* pNumber, char* pSentence, U32* pNow);

// The fastest own speed the collision values are computed for.
inline constexpr double AIS_OWN_SPEED_LIMIT_KNOTS = 1000.0;

// Recomputes CPA and TCPA of every target from the own speed 'ISOG',
// heading 'IHDG' ('IHDC' when present) and position 'ILAT'/'ILON'; without
// one of them, or with a speed or heading that is not a finite number or a
// speed beyond AIS_OWN_SPEED_LIMIT_KNOTS, every value stays as it was.
void T_NMEA_vAisCalculateCollisionValue();
// TRUE when the target is within 'SCPA' (nautical miles) now, or will come
// within it inside 'STCP' (seconds). FALSE without an own position or with
// either limit unset.
BOOLEAN T_NMEA_bAisHasAlarm(ais_DeviceInfo* pAisInfo);
// TRUE when the target at index was silent for 960 s or more and was
// removed (the same index then holds the next target). FALSE while no time
// 'IDTM' is known.
BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pAisInfo, UINT index);

// TRUE and entry nIndex while 0 ≤ nIndex < NumOfTargets.
BOOLEAN T_NMEA_bScanAisPoints(S32 nIndex, ais_DeviceInfo** ppAisInfo);
U32 T_NMEA_u32GetAisNumOfTargets();
// The index of the MMSI, or −1. Takes RES_AIS_DATA itself.
int T_NMEA_s32GetAisIndex(ULONG nMMSI);
// TRUE, with its degrees, for a target whose position is valid.
BOOLEAN T_NMEA_bAisTargetPosition(const ais_DeviceInfo* pInfo, double* pdLatitude, double* pdLongitude);
// The ship type's phrase in language nLang (" " for an unlisted type).
void T_NMEA_vGetShipTypeStr(U32 nShipType, U32 nLang, char* pShipTypeStr);

// The ship-type phrases.
extern const ARRAY_OF_STRING_PTRS Wing_In_Ground, Fishing, Towing, Dredger, Dive_Vessel, Millitary, Sailing,
    Passenger, Reserved, High_Speed_Craft, Pilot_Vessel, Tugs, Port_Tenders, Vessel_With_Antipollution,
    Law_Enforcement, Spare_For_Assignment, Medical_Transport, RR_Resolution_N18, Cargo, Tanker, Unknown;

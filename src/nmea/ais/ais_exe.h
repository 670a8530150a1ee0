// The AIS entry functions: one VDM sentence into a target pool, the raw
// sentence check, the placeholders of the binary-message sentences, the
// pool operations (initialise, insert, copy, remove), the alternative
// collision computation and the country of an MMSI.
//
// The caller of every pool operation holds RES_AIS_DATA.
#pragma once

#include "nmea/ais/ais_manager.h"
#include "nmea/ais/ais_types.h"
#include "runtime/types.h"

extern "C" {

// One VDM sentence (talker through "*hh", NUL-terminated; a CR ends it too)
// into the pool: the number of parts and the part number out, *pNow (the
// 'IDTM' seconds) stored as the receive time. AIS_OK also for a part that
// is not the last and for an unsupported type (nothing changes).
U32 ais_DecodeVDM(AISPOOL* pool, U32* pTotal, U32* pNumber, char* sentence, U32* pNow);
// The check of a raw sentence ('!' … CR LF) and its formatter code; a
// checksum error is retried once with every '?' of the payload read as '<'
// (the payload is changed in place).
U32 ais_MsgCheck(char* sentence, ais_manager::enCode_ais* code);
// The binary-message sentences are split into fields and yield nothing.
U32 ais_DecodeABM(AISPOOL* pool, U32* pTotal, U32* pNumber, char* sentence, U32* pNow);
U32 ais_DecodeBBM(AISPOOL* pool, U32* pTotal, U32* pNumber, char* sentence, U32* pNow);

U32 ais_InitStruct(AISPOOL* pool);
// Does what ais_InitStruct does; the other arguments are not used.
U32 ais_ResetABM(AISPOOL* pool, unsigned* unused1, unsigned* unused2, char* unused3);
// Inserts in MMSI order (the MMSI must not be in the pool). A full pool
// gives up the target heard least recently for the newcomer.
U32 ais_InsertTarget(AISPOOL* pool, aisTargetINFO* target, U32 now);
// Copies a target record; a source that is not a target only clears
// validTarget of the destination.
U32 ais_CopyTarget(aisTargetINFO* to, const aisTargetINFO* from);
// Removes the entry at index (below NumOfTargets); the later ones move down.
U32 ais_RemoveTarget(AISPOOL* pool, unsigned index);
// The whole pool record.
U32 ais_CopyData(const AISPOOL* from, AISPOOL* to);
// CPA (nautical miles) and TCPA (minutes) of the targets from `entry` on,
// while they are targets and at most `count` entries, from the relative
// motion of each against the own course (degrees), speed (knots) and
// position (degrees). The code of the last routine called.
U32 ais_Calculate_CollisionValue(double ownCourse, double ownSpeed, double ownLatitude, double ownLongitude,
                                 ais_DeviceInfo* entry, UINT count);

// The country name of an MMSI's first three digits, "UnKnown" when none.
const char* GetRegInfoFromMMSI(ULONG mmsi);

// Decimal (with '-'), binary or lower-case hexadecimal; null for another radix.
unsigned char* ut_ltoa(long value, unsigned char* text, int radix);
// Optional '-' then optional '+', decimal digits; 0 unless they run to the end.
int ut_atoi(const unsigned char* text);

}  // extern "C"

// The manager that ais_DecodeVDM uses (its assembly buffer); created on first use.
ais_manager::AISManager& ais_Manager();

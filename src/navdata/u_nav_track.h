// The track ring: how a track (the current one or a saved one loaded into the
// saved-track buffer) keeps its points as 16-bit steps in a fixed ring of
// 21835 entries (navdata/nav_records.h), with gap markers, dropping of the
// oldest points when the ring is full, iteration and cutting back.
//
// No lock inside: the caller guards the track (RES_NAV_DATA for the current
// track, RES_STATIC_TRACK for the loaded saved track). Counts, first indexes
// and entries are never trusted to lie inside the ring: every index is taken
// modulo the ring, so a track read from a file cannot make these functions
// read or write outside it.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/types.h"

// x brought into -20038300..20038300 by adding or subtracting 40076600.
S32 U_NAV_s32WrapX(S64 x);
// y clamped to -15433198..15433198.
S32 U_NAV_s32ClampY(S64 y);

// Count 0 and first index 0.
void U_NAV_vClearTrack(TRACK_HEADER* pTrackHeader);

// Appends a point. An empty track takes it as its first and last point and
// stores no step. Otherwise a step from the last point is stored, halved into
// several steps while a component exceeds 32767 m; across the 180th meridian
// the step goes the short way. With bGapPoint the point (each step of a
// halved jump) is preceded by a marker pair and drawn without a line to it.
// A full ring forgets its oldest points first.
void U_NAV_vAddTrackPoint(TRACK* pTrack, POINT ptNew, U16 u16Depth, BOOLEAN bGapPoint);

// TRUE when the entry at nDeltaIndex is the first of a marker pair that lies
// inside the track's entries with the step it announces after it.
BOOLEAN U_NAV_bTrackDeltaIsGapPoint(const TRACK* pTrack, U16 nDeltaIndex);

// Iterates over the points: start with *pu16Iterator 0 and keep *ppt between
// calls. TRACKPOINT_NORMAL for a point joined to the previous one,
// TRACKPOINT_GAP for one that starts a new line, TRACKPOINT_INVALID at the
// end. The first point comes with depth 0.
TRACKPOINT_TYPE U_NAV_eScanTrack(const TRACK* pTrack, U16* pu16Iterator, POINT* ppt, U16* pu16Depth);

// Cuts the newest points back to a position: the newest point C whose step
// from its predecessor P passes through ptRemove is removed with every newer
// point, P becomes the last point and the box is recomputed. ptRemove equal to
// the first point empties the track. FALSE when the position lies on no step.
BOOLEAN U_NAV_bRemoveTrackPoint(TRACK* pTrack, POINT ptRemove);

// The ring index after `index` by `steps` entries.
constexpr U16 U_NAV_u16RingIndex(U32 index, U32 steps) {
  return static_cast<U16>((index % NAV_TRACK_RING_ENTRIES + steps % NAV_TRACK_RING_ENTRIES) % NAV_TRACK_RING_ENTRIES);
}
// The ring index of the newest entry of a track holding at least one entry.
U16 U_NAV_u16NewestDeltaIndex(const TRACK_HEADER* pHeader);

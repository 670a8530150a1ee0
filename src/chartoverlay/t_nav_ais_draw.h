// AIS targets on a 2-D chart pane: every target of the pool that lies in the
// pane, as an icon of its ship family (grey when it has not been heard for a
// while, red in collision alarm) turned to its course over ground, the
// course vector to where it will be after the set time ("STCL"), in alarm
// the lines to the predicted positions of the target and of the own boat at
// the closest point of approach, and a label with its call sign or MMSI.
#pragma once

#include "chart/nav_view_info.h"
#include "graphics/g_icon.h"
#include "nmea/ais/ais_types.h"
#include "runtime/types.h"

// The ship families, in the order of their icon tables.
enum AIS_SHIP_FAMILY : U32 {
  AIS_FAMILY_DREDGE = 0,
  AIS_FAMILY_CARGO = 1,
  AIS_FAMILY_PASSENGER = 2,
  AIS_FAMILY_TUG = 3,
  AIS_FAMILY_LAW = 4,
  AIS_FAMILY_TOW = 5,
  AIS_FAMILY_SAIL = 6,
  AIS_FAMILY_UNKNOWN = 7,
  AIS_FAMILY_COUNT = 8,
};

// The variant of a family's icon.
enum AIS_ICON_VARIANT : U32 {
  AIS_VARIANT_NORMAL = 0,
  AIS_VARIANT_GREY = 1,  // not heard for more than AIS_GREY_AFTER_S seconds
  AIS_VARIANT_RED = 2,   // collision alarm
  AIS_VARIANT_COUNT = 3,
};

// A target silent for more than this many seconds (by "IDTM") turns grey.
inline constexpr U32 AIS_GREY_AFTER_S = 659;
// The kit colour indexes of the course vector and of the closest-approach
// lines.
inline constexpr U32 T_NAV_AIS_VECTOR_COLOR = 0;
inline constexpr U32 T_NAV_AIS_CPA_COLOR = 9;
// The colour-table entry of the labels.
inline constexpr U32 T_NAV_AIS_LABEL_ENTRY = 101;
// The coarsest chart scale that shows labels.
inline constexpr S32 T_NAV_AIS_LABEL_SCALE = 17;

// The family of a ship type (first match of the family list wins).
AIS_SHIP_FAMILY T_NAV_eAisShipFamily(U32 u32ShipType);
// The variant a target is drawn in now: red in alarm; grey when "IDTM" is
// readable and valid and the target was last heard more than
// AIS_GREY_AFTER_S seconds before it; normal otherwise.
AIS_ICON_VARIANT T_NAV_eAisIconVariant(const ais_DeviceInfo* pTarget);
// The icon of a family and variant (null for values out of range).
const ICON* T_NAV_pAisIcon(AIS_SHIP_FAMILY eFamily, AIS_ICON_VARIANT eVariant);

// The pixel length of a distance in metres at the pane's scale and latitude;
// a length below 0 or above nCap (2 x the clip extent) becomes nCap.
S32 T_NAV_s32AisPixelLength(const NAV_VIEW_INFO* pNVI, double dMetres, S32 nCap);

// Draws every target of the AIS pool that lies in the pane. The caller holds
// RES_NAV_DATA and RES_AIS_DATA (taken in that order) and has checked that
// AIS targets are shown ("SAIS"); nothing here takes a lock.
void T_NAV_vRenderAisTargets(NAV_VIEW_INFO* pNVI);

// The store's tables (3000 waypoint-table slots, 50 routes, 50 saved-track
// headers) and the saved tracks: adding, renaming and deleting them, their
// list and count, the visible-track scan, and each track's visibility, line
// style and colour kept in database items.
//
// The tables are filled at start-up from the flash files
// (T_NAV_NVRAM_vScan) and guarded by RES_NAV_DATA; a saved track's ring lives
// only in its flash file and is read through the saved-track buffer.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/types.h"

// The three tables (RES_NAV_DATA).
WAYPOINT* T_NAV_pWaypointTable();
ROUTE* T_NAV_pRouteTable();
TRACK_HEADER* T_NAV_pTrackHeaderTable();

// Track appearance items.
inline constexpr FOURCHARID NAV_ITEM_TRACK_VISIBLE_0_31 = FOURCC("SNTV");
inline constexpr FOURCHARID NAV_ITEM_TRACK_VISIBLE_32_49 = FOURCC("SNV2");
inline constexpr FOURCHARID NAV_ITEM_DEFAULT_TRACK_STYLE = FOURCC("SNDS");
inline constexpr FOURCHARID NAV_ITEM_DEFAULT_TRACK_COLOR = FOURCC("SNRC");
inline constexpr FOURCHARID NAV_ITEM_DEFAULT_TRACK_VISIBLE = FOURCC("SNDV");
// SNS1..SNS8 and SNC1..SNC8: 4 bits a track, 8 tracks an item.
FOURCHARID T_NAV_idTrackStyleItem(U32 nIndex);
FOURCHARID T_NAV_idTrackColorItem(U32 nIndex);
inline constexpr U32 NAV_TRACK_STYLE_MISSING = 4;
inline constexpr U32 NAV_TRACK_COLOR_MISSING = 16;
inline constexpr U32 NAV_TRACK_COLOR_RANDOM = 16;  // SNRC: a random colour 0..14

// The header (name widened first in a wide language); null above 49. No lock.
TRACK_HEADER* T_NAV_pGetTrackHeader(U32 nIndex);
// Name (nLimit bytes, the last forced to zero, widened), count and date of a
// saved track; nothing above 49.
void T_NAV_vCopyTrackInfo(U32 nIndex, char* sName, U32 nLimit, U16* pu16Count, U32* pu32DateTime);
// Stores the track as a new saved track in the lowest free slot, with the
// date, the name (or "%02d" of slot + 1 without one) and the default style,
// colour and visibility. The slot, or 0xFFFF when all 50 are used.
U16 T_NAV_nAddTrack(TRACK* pTrack, U32 u32DateTime, const char* sName, BOOLEAN bOverridePointOfSale);
// Renames a saved track in its file and in the table. A track whose file
// cannot be read keeps its name.
void T_NAV_vRenameTrack(U32 nIndex, const char* sName);
// Deletes the file of a used slot, frees the slot and makes the slot's
// visibility bit set; style and colour are left.
void T_NAV_vDeleteTrack(U32 nIndex, BOOLEAN bOverridePointOfSale);

BOOLEAN T_NAV_bGetTrackVisibility(U32 nIndex);
void T_NAV_vSetTrackVisibility(U32 nIndex, BOOLEAN bVisible);
// Indexes 0..63: the track's 4 bits, or 4 / 16 when the item is missing.
U32 T_NAV_nGetTrackStyle(U32 nIndex);
U32 T_NAV_nGetTrackColor(U32 nIndex);
// Writes the low 4 bits into the track's nibble (the others kept when the
// item exists, 0 when it is missing). FALSE above 63.
BOOLEAN T_NAV_bSetTrackStyle(U32 nIndex, U32 u32Style);
BOOLEAN T_NAV_bSetTrackColor(U32 nIndex, U32 u32Color);

// The used slots sorted by name; pu16Indexes holds 50.
void T_NAV_vGetTracks(U32* pnCount, U16* pu16Indexes);
// Used slots that are visible.
int T_NAV_nGetTracksCount();
// Iterator (start *pnIndex at -1) over the visible slots whose box reaches
// the square of half-size nMMClipLimit around the centre. No lock.
BOOLEAN T_NAV_bScanVisibleTracks(const POINT* pptCenterMM, S32 nMMClipLimit, S32* pnIndex,
                                 TRACK_HEADER** ppTrackHeader);
// qsort comparator on U16 track indexes: the names, wide-aware.
int T_NAV_nCompareTracks(const void* pT1, const void* pT2);

// A name field widened in place within its size in a wide language: a
// narrow name keeps as many characters as fit with the zero unit.
void T_NAV_vWidenNameField(char* pField, U32 u32FieldBytes);
// TRUE when a name field of u32FieldBytes bytes (2 to 64) holds wide text:
// the wide-text test's answer, or a name whose first unit is a kanji, kana
// or hangul character and whose units, read whole up to a zero unit (or the
// field's end), are all characters of those scripts, ASCII units, full-width
// forms or ideographic blanks and marks. A narrow text of odd length ends
// with an ASCII byte and its zero byte: a last unit of that form is taken
// as narrow bytes. (A narrow name such as "Nord" whose byte pairs all read
// as ideographs is taken as wide.)
BOOLEAN T_NAV_bIsWideNameField(const char* pField, U32 u32FieldBytes);

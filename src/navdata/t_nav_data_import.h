// The card import of navigation data: the files of the card folder "TORVEX"
// (the record file "DATA.QWR" and the track files "nnn.QT") are read into
// the import buffer, then merged into the unit's groups, adding only what
// the unit does not hold yet, and a note says what was loaded.
//
// While the import runs the loading layer is up, the keys belong to the
// navigation task's mailbox (so no other view reacts) and
// T_NAV_DATA_vGetMMCLoading is TRUE. Damaged files never stop the unit: a
// record that cannot be read ends the reading of its file and keeps what was
// read before it; indexes beyond the tables are skipped; looping chains and
// groups that contain each other are entered once.
#pragma once

#include <cstddef>
#include <cstdio>

#include "navdata/nav_group_records.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_view.h"

enum GROUP_MMC_DISPLAY_STRING : U32 {
  MMC_STRING_INITIAL = 0,
  MMC_STRING_ONE_DOT = 1,
  MMC_STRING_TWO_DOT = 2,
  MMC_STRING_THREE_DOT = 3,
};

// The card is busy while this item reads nonzero: an import is not offered.
inline constexpr FOURCHARID NAV_ITEM_CARD_BUSY = FOURCC("CBMI");
// While TRUE the store's bulk-change flag is cleared for the card reading.
inline constexpr FOURCHARID NAV_ITEM_SEND = FOURCC("SEND");
// The merge slot once no card is being merged.
inline constexpr S32 NAV_IMPORT_NO_CARD = 2;
// The note is built in this many bytes.
inline constexpr size_t NAV_IMPORT_NOTE_BYTES = 255;
// The keys the import takes for the navigation task, and gives back.
inline constexpr U32 NAV_IMPORT_KEYS = 0x1ffef;
inline constexpr U32 NAV_IMPORT_CURSOR_KEYS = 0x10;
inline constexpr U32 NAV_IMPORT_RELEASED_KEYS = 0x1fffe;

// Asks "Upload Nav Data from SD card?" for the card slot; ignored while
// "CBMI" is nonzero. "Yes" runs T_NAV_DATA_vDoImportFromMMC.
void T_NAV_DATA_vImportFromMMC(S32 s32DeviceID);
// The whole import of the remembered slot.
void T_NAV_DATA_vDoImportFromMMC();
// Merges the import buffer into the unit under the unit group
// `u16ParentIndex`: by the import group's chain when `pGroupHeader` is given,
// else every waypoint, route and track of the buffer (a card written without
// groups).
void T_NAV_DATA_vInsertNewToUnit(GROUP_HEADER* pGroupHeader, U16 u16ParentIndex);
// The merge and note alone, on what the import buffer holds.
void T_NAV_DATA_vInsertFromRootToUnit();
// Copies the card's track file whose header matches into `pTrack` (a later
// match overwrites an earlier one); `pTrack` is left alone when none does.
void T_NAV_DATA_vGetTrackFromMMCByTrackHeader(S32 s32DeviceID, const TRACK_HEADER* pHeader, TRACK* pTrack);
// The final note: counts in the order groups, waypoints, routes, tracks.
void T_NAV_DATA_vShowImportStatus(U32 u32Groups, U32 u32Waypoints, U32 u32Routes, U32 u32Tracks, BOOLEAN bOutOfMemory);
// The note's text in the current language, into `pOut` of `size` bytes (at
// most NAV_IMPORT_NOTE_BYTES are used).
void T_NAV_DATA_vBuildImportStatus(char* pOut, size_t size, U32 u32Groups, U32 u32Waypoints, U32 u32Routes,
                                   U32 u32Tracks, BOOLEAN bOutOfMemory);

// The draw function of the loading layer (NAV_DATA_LOAD_MESSAGE_LAYER).
void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
BOOLEAN T_NAV_DATA_vGetMMCLoading();
// Steps the loading state 1 -> 2 -> 3 -> 1 (others unchanged); returns it.
GROUP_MMC_DISPLAY_STRING T_NAV_DATA_vDisplayMMCLoading();
// Loading state 0, the import's keys given back.
void T_NAV_DATA_vStopDisplayMMCLoading();
// Cuts `pTemplate` at each "#" (a 0 written in its place), recording the
// start of each piece; stops at nMaxPieces pieces or nMaxChars characters.
// Returns the number of pieces.
int T_NAV_DATA_nSplitString(char* pTemplate, char** ppPieces, int nMaxChars, int nMaxPieces);

// The reading of one record file's bytes into the import buffer (the pure
// part of the card reading, also fuzzed): TRUE when anything was read. The
// caller holds the import buffer (T_NAV_vInitializeImportingBuffer).
BOOLEAN T_NAV_DATA_bReadRecordFile(FILE* pFile);
// The same for one track file.
BOOLEAN T_NAV_DATA_bReadTrackFile(FILE* pFile);

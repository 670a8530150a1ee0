// The navigation store on the internal flash: one small file per stored
// waypoint-table slot, route and saved track, the start-up reader that
// rebuilds the tables from them, the one buffer through which a saved track's
// ring is read, the saved tracks' files read in place (mapped) by the record
// stream, and the two-file journal of the current track with its roll-over
// and replay.
//
// Directories are the unit's fixed paths under "/usr/torvex", mapped onto the
// host like every platform path (runtime/path_map.h). An item file is saved
// beside the old one and renamed over it once it is whole on the medium, so
// a power loss leaves the old item or the new one, never neither.
#pragma once

#include <cstddef>

#include "navdata/nav_records.h"
#include "runtime/types.h"

using FS_I32 = S32;

inline constexpr const char* NAV_WPTS_DIR = "/usr/torvex/wpts";
inline constexpr const char* NAV_ROUTES_DIR = "/usr/torvex/routes";
inline constexpr const char* NAV_TRACKS_DIR = "/usr/torvex/tracks";
inline constexpr const char* NAV_CR_TRACK_DIR = "/usr/torvex/cr_track";
inline constexpr const char* NAV_JOURNAL_OLD = "/usr/torvex/cr_track/track.1";
inline constexpr const char* NAV_JOURNAL_NEW = "/usr/torvex/cr_track/track.2";
// The ending of a file being saved; one left by an interrupted save is
// removed at start-up.
inline constexpr const char* NAV_SAVE_SUFFIX = ".part";

inline constexpr U32 NAV_FILE_SYSTEM_VERSION = 147984;  // 0x00024210

// The 8 bytes in front of every item file's record, little-endian.
struct FILE_HEADER {
  U32 U32FSVersion;
  U8 u8Type;  // 1 track, 2 waypoint-table slot, 3 route
  U8 u8Version;
  U16 u16Index;
};
static_assert(sizeof(FILE_HEADER) == 8);
static_assert(offsetof(FILE_HEADER, u8Type) == 4 && offsetof(FILE_HEADER, u8Version) == 5 &&
              offsetof(FILE_HEADER, u16Index) == 6);

inline constexpr U8 NAV_FILE_TYPE_TRACK = 1;
inline constexpr U8 NAV_FILE_TYPE_WAYPOINT = 2;
inline constexpr U8 NAV_FILE_TYPE_ROUTE = 3;

// Journal records: a 10-byte base point, then 6-byte steps.
inline constexpr U32 NAV_JOURNAL_BASE_BYTES = 10;
inline constexpr U32 NAV_JOURNAL_STEP_BYTES = 6;
// Above this many bytes "track.2" becomes "track.1": a base record and a full
// ring's worth of steps.
inline constexpr FS_I32 NAV_JOURNAL_ROLL_OVER = 10 + 6 * NAV_TRACK_RING_ENTRIES - 1;  // 131019

// Creates each of the four directories that does not exist, with the
// parents it lacks; one log line for a folder that cannot be made.
void T_NAV_NVRAM_vInit();
// TRUE when the four directories were there after the last T_NAV_NVRAM_vInit:
// FALSE means the store saves nothing of what is missing.
BOOLEAN T_NAV_NVRAM_bFoldersReady();
// Deletes every file of the four directories and the directories.
void T_NAV_NVRAM_vErase();
// Deletes every entry of a directory (a unit path) and the directory.
void T_NAV_NVRAM_vRemoveDir(const char* pFullDirName);

// Reads the waypoint, route and track directories into the three tables
// (3000 slots, 50 routes, 50 track headers); *pnWaypointsUsed is raised to
// the highest waypoint slot read + 1.
void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeader, WAYPOINT* pWaypoint, S32* pnWaypointsUsed, ROUTE* pRoute);
// The start-up reader of one of the three directories (a unit path): every
// file whose header names this directory's type and an index inside its
// table fills that slot (the index is the header's, not the file name's).
// Deleted: a file whose first word is wrong, one of a known type with an
// index beyond its table, leftovers of an interrupted save. Kept and not
// loaded: unknown types, another directory's type, a file shorter than its
// record. A track file gives its 60-byte header only.
void T_NAV_NVRAM_vScanData(void* pNavData, const char* pDirName, S32* s32Out);

// What the start-up reader does with an item file, from its first 8 bytes
// (fewer when the file is shorter) and its size.
enum NAV_FILE_VERDICT : U8 {
  NAV_FILE_LOAD,    // a whole record for this directory's table
  NAV_FILE_DELETE,  // wrong first word, or an index beyond its type's table
  NAV_FILE_KEEP,    // unknown type, or another directory's type
  NAV_FILE_SHORT,   // shorter than its record: not loaded, kept
};
NAV_FILE_VERDICT T_NAV_NVRAM_eCheckItemFile(const U8* pHeader, U32 u32FileBytes, U8 u8DirType, FILE_HEADER* pOut);

// Writers and deleters of the item files. Nothing for an index beyond the
// table, and nothing in the point-of-sale state (or when the system state
// cannot be read) unless bOverridePointOfSale.
void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteRoute(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteTrack(U16 u16Index, BOOLEAN bOverridePointOfSale);

// Takes RES_STATIC_TRACK (waiting) and reads saved track nIndex into the
// one saved-track buffer. A track whose file is missing, of another kind or
// cut short comes back empty (count 0). Every load is paired with one
// T_NAV_NVRAM_vReleaseTrack.
TRACK* T_NAV_NVRAM_pLoadTrack(S32 nIndex);
void T_NAV_NVRAM_vReleaseTrack();
// Saved track nIndex as its file holds it (sizeof(TRACK) bytes, host order),
// read in place without the saved-track buffer or its mutex: the file is
// mapped, and stays mapped while it is the same file, so a repeated view
// costs one look-up of the file and copies nothing (a file that cannot be
// mapped is read into a buffer of its own each time). nullptr when the file
// is missing, of another kind or cut short. A file saved, deleted or edited
// since the last view is seen as it now is. The bytes stay valid until the
// next view of the same track or T_NAV_NVRAM_vForgetTrackViews; the caller
// holds RES_NAV_DATA, which makes the callers one at a time.
const U8* T_NAV_NVRAM_pViewTrack(S32 nIndex);
// Unmaps every saved track kept mapped by T_NAV_NVRAM_pViewTrack.
void T_NAV_NVRAM_vForgetTrackViews();
// Tests only: FALSE reads each viewed file into a buffer of its own, as when
// it cannot be mapped; TRUE maps again. Forgets the views either way.
void T_NAV_NVRAM_vMapTrackFilesForTests(BOOLEAN bMap);

// Appends one entry of the current track to the journal. pTrack is the
// current track after the new points were appended, nDeltaIndex the ring
// index of the entry (the first of the marker pair when bGapPoint),
// nLastDeltaIndex the ring index of the newest entry (0xFFFF while the track
// holds only its first point). Called once per new entry: the index advances
// by 3 after a gap and by 1 otherwise.
void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK* pTrack, U16 nDeltaIndex, const U16 nLastDeltaIndex,
                                       BOOLEAN bGapPoint);
// In the normal-run state only: clears the track, replays "track.1" then
// "track.2" into it and continues the journal after what "track.2" held.
void T_NAV_NVRAM_vScanCurrentTrack(TRACK* pTrack);
// Replays one journal file (a unit path) into the track; the bytes used, 0
// for a missing, empty or invalid file (an invalid one is deleted).
FS_I32 T_NAV_NVRAM_vScanCurrentTrackFile(TRACK* pTrack, const char* pFullFileName);
// The replay's pure part: the bytes of a journal file appended to the track.
// Returns the bytes used (10 + 6 per step applied); *pbInvalid (when given)
// tells a file to delete. A step or gap mark cut short at the end is ignored;
// a file holding its base alone adds the base point.
FS_I32 T_NAV_NVRAM_nReplayJournal(TRACK* pTrack, const U8* pData, U32 u32Bytes, BOOLEAN* pbInvalid);
// In the normal-run state only: deletes both journal files; the next entry
// starts a new journal.
void T_NAV_NVRAM_vEraseCurrentTrack();

// Bytes written to "track.2" since it was started (0: the next write starts
// it with a base record).
FS_I32 T_NAV_NVRAM_nCurrentTrackOffset();
// Tests only: sets the offset as a roll-over boundary case needs.
void T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(FS_I32 offset);

// The fishing-data lake list: whether a card slot holds a fishing-data card
// ("lakes/lakelist.txt" and the marker "lakes/scqvcg.bin"), and the global
// list of the lakes of one or both slots, each with its card lakes folder,
// its package folder and the four corners the list gives.
//
// A list line is "name | lon1 | lat1 | ... | lon4 | lat4" (point 1 the
// lower-left corner of the lake's grid); numbers a line does not give keep the
// previous line's. Package folders are paired with the lines in byte order of
// their names, then every folder whose "grid.txt" disagrees with its line's
// corner is swapped with the folder whose grid agrees.
//
// Card text is bounded: a name is cut at 127 characters, a folder name at 19
// (each cut logged), and a list whose records would not fit the largest
// message-memory block is refused.
//
// The list is built by the navigation task and read by the menus without a
// lock, as the rest of the fishing-spot search.
#pragma once

#include <cstddef>

#include "chartoverlay/cfs_card_location.h"
#include "runtime/types.h"

inline constexpr std::size_t CG_LAKE_NAME_BYTES = 128;
inline constexpr std::size_t CG_LAKE_DIR_BYTES = 20;
// "lakelist.txt" is read in pieces of this many characters at most.
inline constexpr std::size_t CG_LIST_LINE_CHARS = 255;
// "grid.txt" is read in lines of this many characters at most.
inline constexpr std::size_t CG_GRID_LINE_CHARS = 127;
// '[' and ']' become '-' among this many leading characters of a name.
inline constexpr std::size_t CG_BRACKET_CHARS = 40;
// A corner agrees with a grid within this many degrees.
inline constexpr double CG_CORNER_TOLERANCE = 0.000001;

struct CGLakeListItem {
  char cLakeName[CG_LAKE_NAME_BYTES];
  char cPath[CG_LAKE_DIR_BYTES];     // the card lakes folder, "/mnt/mmc0/lakes"
  char cLakeDir[CG_LAKE_DIR_BYTES];  // the lake's package folder
  double dLon1;  // lower-left corner of the grid
  double dLat1;
  double dLon2;
  double dLat2;
  double dLon3;
  double dLat3;
  double dLon4;
  double dLat4;
};

struct CGLakeList {
  BOOLEAN bIsLoaded;
  U32 u32NumRecords;
  CGLakeListItem* pRecord;  // one block of message memory
};

struct CGLakeDir {
  char cLakeDir[CG_LAKE_DIR_BYTES];
};

// A record whose folder's grid disagrees with its line.
struct CGMismatchItem {
  U32 u32Index;
  char cLakeDir[CG_LAKE_DIR_BYTES];
  double dLat;  // the corner read from that folder's grid
  double dLon;
  BOOLEAN bMatched;
};

extern CGLakeList s_CFSLakeList;

// The most records one block of message memory holds.
U32 U_CFS_u32MaxRecords();

// TRUE when the slot's lakes folder holds both the list and the marker.
BOOLEAN U_CFS_bIsCatchSignalCard(U32 u32DeviceNum);
// Rebuilds s_CFSLakeList from one slot or both; FALSE, the list not loaded,
// when a list or a lakes folder cannot be read or the list is too large.
BOOLEAN U_CFS_bLoadLakeList(CFS_CARD_LOCATION eCardLocation);
// The first index after s32Index whose name begins with cNewLake; -1 at the
// first name that sorts after it, at the end, or with no list.
S32 U_CFS_s32ExistingLakeIndex(char* cNewLake, S32 s32Index);
BOOLEAN U_CFS_bIsRecordValid(U32 u32Index);
// The entry's texts; NULL when the list is not loaded or the index is out of range.
char* U_CFS_pGetPath(U32 u32Index);
char* U_CFS_pGetLakeName(U32 u32Index);
char* U_CFS_pGetLakeDirectory(U32 u32Index);
// The count; 0 when the list is not loaded.
U32 U_CFS_u32NumberOfRecords();

// ---- The readers of the card text (pure: bytes in, values out) ----
// The next piece of `len` bytes of list text from *pOffset, as a line reader
// with a buffer of CG_LIST_LINE_CHARS characters takes it (a piece ends after
// a '\n' or at that length); FALSE at the end. pcPiece gets the piece and its zero.
BOOLEAN U_CFS_bNextListPiece(const char* pcText, std::size_t len, std::size_t* pOffset,
                             char (&pcPiece)[CG_LIST_LINE_CHARS + 1]);
// One list line into pItem: the name (up to the first '|', blanks kept, cut at
// 127 characters, its brackets replaced) and the numbers the line gives; the
// numbers it lacks keep the values pItem holds. The path and folder are not touched.
void U_CFS_vReadLakeListLine(const char* pcLine, CGLakeListItem* pItem);
// The lower-left corner and zone of a "grid.txt": easting from the third line,
// northing from the fourth ("key,value"), the zone from the sixth (the number
// after its second '='). Values the text lacks are 0.
void U_CFS_vReadGridCorner(const char* pcText, std::size_t len, double* pdEasting, double* pdNorthing,
                           int* ps32Zone);

// Shared tiles: depth data other boats recorded, brought to the unit on a
// storage card.
//
// Packages ("mws" + digit + five characters + "zip", 12 characters, any
// case) found in the card's root folder or its recording folder are moved
// into the shared-tile folder "/mnt/mmc%d/mwsocial/", unpacked there and
// deleted (u_socialdatamng.cpp). Moving, unpacking and deleting never build a
// shell command from a file name: the move is rename(), the unpack runs
// unzip with an argument vector, and no entry of an archive may land outside
// the shared-tile folder (entries with "..", absolute paths or symbolic links
// are refused by a listing checked before anything is unpacked).
//
// The tile files "XXXXYYYY.mws" of the shared-tile folder (zoom-15 Web
// Mercator column and row in hexadecimal) are listed as an inventory of up to
// 50000 sorted quadkeys. A tile file holds a version word (20), a header word
// and a payload enciphered with AES-256 in CBC mode under the key and initial
// value of u_socialdatamng_tiles.cpp; deciphered, the payload carries the
// number of point records, a depth scale and 6-byte records (northward and
// eastward 16-bit fractions of the tile, 16-bit depth code). The loader of a
// map frame reads the tiles covering its box into its load buffer.
//
// The chart-frame enumeration (outlines of the tiles present, drawn by the
// chart overlay) uses the same inventory and tile corners.
//
// All folders are unit paths mapped onto the host (runtime/path_map.h).
// Everything but the chart-frame enumeration and U_SOCIALDATAMNG_bHasSocialData
// runs in the live-mapping task; the inventory count is atomic, so that a
// reader in another task sees either the previous count or the new one, never
// a count larger than the keys written.
#pragma once

#include <dirent.h>

#include <atomic>
#include <cstddef>
#include <cstdio>

#include "runtime/types.h"

inline constexpr U32 SOCIALDATAMNG_INVENTORY_SIZE = 50000;
inline constexpr int SOCIALDATAMNG_PATH_SIZE = 256;
inline constexpr int SOCIALDATAMNG_CHUNK_SIZE = 1200;
// The only tile file version read.
inline constexpr S32 SOCIALDATAMNG_TILE_VERSION = 20;
// The zoom of the tile files.
inline constexpr int SOCIALDATAMNG_TILE_ZOOM = 15;

struct SocialDataMng_Struct {
  BOOLEAN bUseSocialData;  // the current map load takes shared tiles (set by the loader)
  // Load enumeration at zoom 15: first column and row, one past the last,
  // columns, rows, tiles and the next tile's index.
  S32 s32TileX_UL;
  S32 s32TileY_UL;
  S32 s32TileX_LR;
  S32 s32TileY_LR;
  S32 s32SplitX;
  S32 s32SplitY;
  S32 s32TilesThisArea;
  S32 s32NextTile;
  char cBasePath[SOCIALDATAMNG_PATH_SIZE];  // "/mnt/mmc%d/mwsocial/"
  char cRootPath[SOCIALDATAMNG_PATH_SIZE];  // "/mnt/mmc%d/"
  char cMwPath[SOCIALDATAMNG_PATH_SIZE];    // "/mnt/mmc%d/mwdata/"
  // Box of the current load, WGS-84 degrees.
  double dLoadLatMin;
  double dLoadLatMax;
  double dLoadLongMin;
  double dLoadLongMax;
  char cLoadTilePath[SOCIALDATAMNG_PATH_SIZE];  // the tile file being read
  std::FILE* fpLoadTileFile;                    // the open tile file, or null
  U8 u8DecryptBuffer[SOCIALDATAMNG_CHUNK_SIZE];  // one chunk of a payload
  U8 u8IVBufferA[16];                            // chaining value
  U8 u8IVBufferB[16];                            // the cipher block being deciphered
  S32 nSLcnt;  // shoreline points taken from tiles in the current load
  std::atomic<BOOLEAN> bHasInventory;  // a scan was made since the last clear
  U32 u32InventoryQK[SOCIALDATAMNG_INVENTORY_SIZE];  // ascending after a scan
  std::atomic<U32> u32InventoryEntries;              // valid entries, 0 to 50000
  char cHexKey[9];                                   // key characters of the name being parsed
  // Chart-frame enumeration (chart task).
  S32 s32ChartTileX_UL;
  S32 s32ChartTileY_UL;
  S32 s32ChartTileX_LR;
  S32 s32ChartTileY_LR;
  S32 s32ChartSplitX;
  S32 s32ChartSplitY;
  S32 s32ChartTilesThisArea;
  S32 s32ChartNextTile;
  S32 s32ChartEnumZoom;
  BOOLEAN bHadPreviousTile;  // the previous tile of the chart enumeration was present
  std::atomic<BOOLEAN> bDisplaySocialFrames;  // frames may be drawn (set by the loader)
};

extern SocialDataMng_Struct SocialDataMng;

// The mask applied to inventory entries by U_SOCIALDATAMNG_u32CompFun; a
// lookup sets it right before its search. One per thread: the live-mapping
// task and the chart task search at the same time.
extern thread_local U32 nSocialQKeyMask;

// ---- Packages and inventory (u_socialdatamng.cpp) ----

// Fills the three folders of card slot s32DeviceNum: cBasePath
// "/mnt/mmc%d/mwsocial/", cRootPath "/mnt/mmc%d/", cMwPath "/mnt/mmc%d/mwdata/".
void U_SOCIALDATAMNG_vSetCardFolders(S32 s32DeviceNum);
// Runs the package intake, then rebuilds the inventory from cBasePath;
// returns the number of entries.
S32 U_SOCIALDATAMNG_s32ScanSocialData();
// The package intake: moves packages of cRootPath and cMwPath into cBasePath
// (created when the first one turns up), unpacks them there in alphabetical
// order, overwriting, and deletes them.
void U_SOCIALDATAMNG_vProcessZipFiles();
// 1 when the entry's name is a package name, else 0 (a listing filter).
int U_SOCIALDATAMNG_s32VerifyMwsZip(const dirent* entry);
// The package test on a name: exactly 12 characters, "mws" (any case), a
// decimal digit, five characters not tested, "zip" (any case). 1 or 0.
int U_SOCIALDATAMNG_s32VerifyMwsZipName(const char* pcName);
// Moves the package strFile of the folder strPath (unit path with trailing
// slash) into cBasePath, replacing a file of that name.
void U_SOCIALDATAMNG_vMoveFileToBase(char* strPath, char* strFile);
// Unpacks the package strFile of cBasePath into cBasePath (overwriting
// without asking) when its listing is safe, then deletes it.
void U_SOCIALDATAMNG_vUnzipAndWipe(char* strFile);
// Forgets the inventory: bHasInventory FALSE, no entries (the keys stay).
S32 U_SOCIALDATAMNG_s32ClearSocialData();
// TRUE when the inventory holds at least one entry.
BOOLEAN U_SOCIALDATAMNG_bHasSocialData();
// Ascending order of the inventory: *a - *b as signed 32-bit values.
int U_SOCIALDATAMNG_u32SortFun(const void* a, const void* b);
// The quadkey of zoom-15 tile (x, y): bit i of x to key bit 2i+1, bit i of y
// to key bit 2i.
U32 U_SOCIALDATAMNG_u32QuadKey(U32 x, U32 y);
// The tile-name test and key of a folder entry name: TRUE when the name has
// 5 to 128 characters and ends in "mws" (any case); then *pu32Key is the
// quadkey of the eight characters before the last four, read as hexadecimal
// (x the upper 16 bits, y the lower), or 0 for a name of 5 to 11 characters.
BOOLEAN U_SOCIALDATAMNG_bTileNameKey(const char* pcName, U32* pu32Key);

// ---- Tile files (u_socialdatamng_tiles.cpp) ----

// TRUE when cBasePath can be opened as a folder; then prepares the
// deciphering key schedule.
BOOLEAN U_SOCIALDATAMNG_bHasMWSocialData();
// Sets up the enumeration of the zoom-15 tiles covering the box (degrees),
// stores the box as the load box; returns the number of tiles.
S32 U_SOCIALDATAMNG_s32EnumerateTiles(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
// Reads the next tile of the enumeration and appends its points (depth
// points, or with bGetSL shoreline points) at *ps32AddIndex, never at or past
// s32AddBufferSize; TRUE while tiles remain.
BOOLEAN U_SOCIALDATAMNG_bLoadNextTileFile(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT,
                                          S32* ps32AddIndex, S32 s32AddBufferSize, BOOLEAN bGetSL);
// The north-west corner of tile (x, y) at zoom, degrees.
void U_SOCIALDATAMNG_XY2LatLong(double* dLat, double* dLong, int zoom, double x, double y);
// 0 when the key at a equals the entry at b masked with nSocialQKeyMask,
// else the key minus the entry as signed 32-bit values.
int U_SOCIALDATAMNG_u32CompFun(const void* a, const void* b);
// TRUE when the inventory holds a zoom-15 tile inside tile (kx, ky) of zoom
// 15 - nShift.
BOOLEAN U_SOCIALDATAMNG_bInventoryLookUpQK(U32 kx, U32 ky, U32 nShift);

// The tile reader on bytes (the whole content of a tile file), for tests
// and fuzzing: reads it as the tile (x, y) of the current load box and
// enumeration, appending at *ps32AddIndex like U_SOCIALDATAMNG_bLoadNextTileFile
// (which reads the file the same way). The key schedule must be prepared
// (U_SOCIALDATAMNG_vSetupTileKey). Returns the number of points taken.
S32 U_SOCIALDATAMNG_s32ReadTileBytes(const U8* pu8Data, size_t size, S32 x, S32 y, double* pdAddLat,
                                     double* pdAddLong, float* pfAddDpt, float* pfAddBT, S32* ps32AddIndex,
                                     S32 s32AddBufferSize, BOOLEAN bGetSL);
// Prepares the deciphering key schedule (as U_SOCIALDATAMNG_bHasMWSocialData
// does once the folder is found).
void U_SOCIALDATAMNG_vSetupTileKey();

// ---- Chart frames (u_socialdatamng_chart.cpp) ----

// TRUE when tile frames are drawn at nPixelsPerMMM (pixels per 2^20 Mercator
// metres); sets s32ChartEnumZoom (15 to 12).
BOOLEAN U_SOCIALDATAMNG_bDisplayChartTiles(S32 nPixelsPerMMM);
// Starts the enumeration of the tiles at s32ChartEnumZoom covering the box;
// returns their number.
S32 U_SOCIALDATAMNG_s32EnumerateChartTiles(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
// The next tile of the chart enumeration: bit 0 last, bit 1 present (bounds
// written), bit 2 draw the west edge, bit 3 draw the north edge.
U32 U_SOCIALDATAMNG_u32GetNextChartTile(double* pdLatMin, double* pdLatMax, double* pdLongMin, double* pdLongMax);

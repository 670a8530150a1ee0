// The shoreline reader of an edge-mark card: a lake-chart card whose chart
// folder "ScMaster" also carries a grid level (20, 40 or 80) in which the
// shore is drawn with a zero-depth symbol.
//
// Loading reads the card's set-up ("setup.bin"), its grid definitions
// ("%c%cgrddef.bin" with the two-letter map prefix) and its symbol depths
// ("%c%csymls2.bin"), and probes "mw20A.bin", "mw40A.bin", "mw80A.bin" for
// the shoreline level. Preparing a box (WGS-84 degrees) lists the level's
// cells that cover it and reads the sub-file bounds ("%c%c%dX.bin"); the
// extraction finds each cell's record in the sub-files ("%c%c%d%c.bin",
// letters from 'A'), expands it (LZO1X, then a byte run-length code) into a
// 256 × 256 image with its colour table, and turns the shore pixels, a band
// of one to three pixels around them and the cell's border pixels into points
// of depth 0.
//
// Every count of the card is bounded by the array it fills: a card with more
// than 18 grid levels, without the shoreline level, with a zero or negative
// cell size or column count, or a zone outside 1 to 60 is refused as
// unusable; a box lists at most 64 cells; at most 20 sub-files are used; a
// record above 67638 bytes, an index block of more than 64 entries and an
// index walk that leaves the file pass the cell over.
//
// A sub-file's 24-byte header is its last 24 bytes, unless the file ends in
// a 268-byte trailing block whose last 12 bytes are SCF_TRAILING_MARK; then
// the header lies just before that block, 292 bytes before the end.
//
// Paths are the unit's ("/mnt/mmc%d/"), mapped onto the host when opened.
// Everything runs in the live-mapping task; nothing is locked or allocated.
#pragma once

#include <cstddef>
#include <cstdio>

#include "lakechart/cl_card.h"
#include "lakechart/cl_grid.h"
#include "lakechart/cl_tiles.h"
#include "runtime/types.h"

inline constexpr S32 SCF_MAX_GRIDS = MAX_GRIDS;      // grid levels held
inline constexpr S32 SCF_MAX_SL_CELLS = 64;          // cells listed for a box
inline constexpr S32 SCF_MAX_SUBFILES = 20;          // sub-files 'A' to 'T'
inline constexpr S32 SCF_MAX_SYMBOLS = 4096;         // entries of SymDep
inline constexpr S32 SCF_FILE_LEVELS = 20;
inline constexpr S32 SCF_TILE_BUFFER = 67638;        // bytes of each image buffer
inline constexpr S32 SCF_TILE_SIDE = 256;
inline constexpr S32 SCF_TILE_HEAD = 1078;           // head with the colour table
inline constexpr S32 SCF_COLOR_TABLE_AT = 54;
inline constexpr S32 SCF_TILE_BYTES = SCF_TILE_HEAD + SCF_TILE_SIDE * SCF_TILE_SIDE;  // 66614
inline constexpr S32 SCF_SETUP_READ = 29;            // set-up head and the hemisphere word
inline constexpr S32 SCF_MNMXCORL_BYTES = 16;
inline constexpr S32 SCF_TRAILING_BLOCK = 268;
inline constexpr S32 SCF_TRAILING_MARK_BYTES = 12;
// Our mark of a sub-file that ends in the trailing block (its last 12 bytes).
inline constexpr char SCF_TRAILING_MARK[SCF_TRAILING_MARK_BYTES + 1] = "TVXTRAILBLK1";
static_assert(SCF_TILE_BYTES == 66614, "an expanded cell image");
static_assert(SCF_TILE_SIDE * SCF_TILE_SIDE <= SCF_TILE_BUFFER, "the class map fits a buffer");

// Pixel classes of the extraction's class map.
enum SCF_PIXEL_CLASS : U8 {
  SCF_CLASS_NONE = 0,    // neither shore nor marked
  SCF_CLASS_SHORE = 1,   // the zero-depth colour
  SCF_CLASS_MARKED = 2,  // the marked colour
  SCF_CLASS_BAND = 3,    // beside the shore or on the border
};

struct ScfSLWrapper_Struct {
  BOOLEAN bHasScfMW;
  char strScMasterPath[256];
  char strTempPath[256];
  SETUPDATA SetupData;
  S32 nUTMZoneHemisphere;
  GRIDDEF GridDefs[SCF_MAX_GRIDS];
  S32 nNumGrids;
  S32 nFileLevels[SCF_FILE_LEVELS];
  S16 SymDep[SCF_MAX_SYMBOLS][2];
  S16 minsym, maxsym;
  S32 s32ZoomSL;
  S32 s32ZoomSLIndex;
  double dResPixSL;
  FILE* ReadFile;
  MNMXCORL shoreExtractGridBounds;
  double dLoadLatMax, dLoadLatMin, dLoadLongMax, dLoadLongMin;
  S32 s32NumSLTiles;
  S32 s32NextSLTiles;
  S32 s32CellIDArraySL[SCF_MAX_SL_CELLS];
  S32 NumIndexBounds;
  MNMXCORL IndexBounds[SCF_MAX_SUBFILES];
  BYTE pTile[SCF_TILE_BUFFER];
  BYTE pTileTemp[SCF_TILE_BUFFER];
  BYTE pTileCompressed[SCF_TILE_BUFFER];
  S32 nLengthTileC;
  S32 nLengthTileDC;
};
extern ScfSLWrapper_Struct ScfSLWrapper;

// ---- The card ----
// Forgets the card (bHasScfMW FALSE); FALSE.
BOOLEAN U_SCFSLWRAPPER_bInvalidateMWZeroCard();
// TRUE while a usable card is loaded.
BOOLEAN U_SCFSLWRAPPER_bEdgeMarkSLAviable();
// Reads the card under the root `strPath` (with trailing slash); TRUE when it
// is usable. Any failure leaves no card.
BOOLEAN U_SCFSLWRAPPER_bLoadMWEdgeMarkCardScf(const char* strPath);
// Lists the shoreline cells of the box and reads the sub-file bounds; TRUE
// with at least one cell and one sub-file.
BOOLEAN U_SCFSLWRAPPER_bPrepareSLTiling(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
// Reads the compressed record of cell `nCellID` into pTileCompressed; its
// length, 0 when no sub-file holds it.
S32 U_SCFSLWRAPPER_s32GetScfTile(S32 nCellID);
// Appends the shoreline points of the prepared cells to the four arrays from
// `s32AddIndex` on, never at or past `s32AddBufferSize`; returns how many.
S32 U_SCFSLWRAPPER_s32GetSL(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT, S32 s32AddIndex,
                            S32 s32AddBufferSize);

// ---- Pure parsers of the card's files (bytes in, result out) ----
// "setup.bin" from its first `n` bytes (at most SCF_SETUP_READ are looked
// at): the head and the hemisphere (the word at 25 with 29 bytes or more, at
// 24 with exactly 28, else 1). FALSE below 24 bytes.
BOOLEAN U_SCFSLWRAPPER_bParseSetup(const U8* p, size_t n, SETUPDATA* pSetup, S32* ps32Hemisphere);
// The per-level counts from the prefix's third character.
void U_SCFSLWRAPPER_vFileLevels(char cLevels, S32 (&levels)[SCF_FILE_LEVELS]);
// The grid definition file: count, then 44-byte records. FALSE when a record
// is short or the count passes SCF_MAX_GRIDS; a count of 0 or less gives no
// grids.
BOOLEAN U_SCFSLWRAPPER_bParseGridDefs(const U8* p, size_t n, GRIDDEF (&defs)[SCF_MAX_GRIDS], S32* ps32Count);
// TRUE when the shoreline level `s32Index` is among the `s32Count` grids with
// a positive cell size and column count and an id range within 32 bits.
BOOLEAN U_SCFSLWRAPPER_bGridUsable(const GRIDDEF* defs, S32 s32Count, S32 s32Index);
// The symbol file: minsym, maxsym, then (maxsym - minsym + 1) depth pairs.
// FALSE for a count below 0 or from SCF_MAX_SYMBOLS, or short data.
BOOLEAN U_SCFSLWRAPPER_bParseSymbols(const U8* p, size_t n, S16* pMin, S16* pMax, S16 (&dep)[SCF_MAX_SYMBOLS][2]);
// The sub-file bounds: whole 16-byte records, at most SCF_MAX_SUBFILES.
S32 U_SCFSLWRAPPER_s32ParseBounds(const U8* p, size_t n, MNMXCORL (&bounds)[SCF_MAX_SUBFILES]);

// A sub-file as the index walk reads it: `size` bytes, read at an offset.
struct SCF_SOURCE {
  void* ctx;
  S64 size;
  // TRUE when all n bytes at offset were read.
  BOOLEAN (*read)(void* ctx, S64 offset, U8* buf, S32 n);
};
// Where a sub-file's header lies (size - 24, or size - 292 after the trailing
// block); -1 when the file is too short.
S64 U_SCFSLWRAPPER_s64HeaderOffset(const SCF_SOURCE& src);
// Finds the record of `nCellID` in a sub-file and copies it into pOut (at
// most SCF_TILE_BUFFER bytes); its length, 0 when absent or unusable.
S32 U_SCFSLWRAPPER_s32FindCell(const SCF_SOURCE& src, S32 nCellID, U8* pOut);
// The byte run-length code: c > 0 copies c bytes, c < 0 repeats the next byte
// -c times, c = 0 skips itself and the next byte. The length written, or -1
// when it would pass `cap`.
S32 U_SCFSLWRAPPER_s32RunLength(const U8* in, S32 n, U8* out, S32 cap);
// A compressed record to the image in `tile` (LZO into `temp`, then the
// run-length code): TRUE only for a whole SCF_TILE_BYTES image.
BOOLEAN U_SCFSLWRAPPER_bExpandCell(const U8* comp, S32 n, U8* temp, U8* tile);
// The class map of an image (65536 bytes into `cls`) for band width w: shore,
// marked, band and border classes.
void U_SCFSLWRAPPER_vClassMap(const U8* tile, S16 minsym, S16 maxsym, const S16 (*dep)[2], S32 w, U8* cls);

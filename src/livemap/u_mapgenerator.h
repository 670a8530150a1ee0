// The live map's gridder: scattered soundings into a regular depth grid and a
// matching bottom-type grid, and the shared grid its readers see.
//
// A map is 1015 × 1015 cells of 1 m around a centre (cell 507, 507), built as
// 5 × 5 sub-tiles of 203 m in a spiral from the centre. Each sub-tile is
// gridded in a 209 × 209 working array that reaches 3 cells into its
// neighbours: every other cell in both directions by inverse-distance weighting
// over 30 m (u_mapgenerator.cpp, in time slices on the service clock), the cells
// between filled and smoothed afterwards, then the core copied into the shared
// grid (u_mapgenerator_finish.cpp, u_mapgenerator_grid.cpp).
//
// Cell values: depth in 1/80 m, bottom type as value × 10, any negative value
// for no data; arrays are [x][y], x east, y south.
//
// Threads: everything here runs in the live-mapping task, except that readers
// in other threads hold RES_MWL_BUFFER while they read MWShmGrid (bValid,
// bValidBT and the counter they may test without it).
#pragma once

#include <array>
#include <atomic>

#include "runtime/types.h"

inline constexpr S32 MAPGENERATOR_SUB_SIZE = 209;     // working array side
inline constexpr S32 MAPGENERATOR_MAX_POINTS = 36000;  // points of one sub-tile
inline constexpr S32 MAPGENERATOR_WEIGHTS = 11300;
inline constexpr S32 MAPGENERATOR_TILES = 25;
inline constexpr S32 MWSHMGRID_SIZE = 1024;

struct MapGenerator_Struct {
  S16 s16SubArrayA[MAPGENERATOR_SUB_SIZE][MAPGENERATOR_SUB_SIZE];
  S16 s16SubArrayB[MAPGENERATOR_SUB_SIZE][MAPGENERATOR_SUB_SIZE];  // unused working array
  S16 s16SubArrayA_bt[MAPGENERATOR_SUB_SIZE][MAPGENERATOR_SUB_SIZE];
  S16 s16MapSize;
  S16 s16SubMapSizeNom;
  S16 s16SubMapSizeAct;
  S16 s16SubTiles;
  S16 s16TileOverLap;
  S16 s16M2MRange[4];  // x first, x end, y first, y end (ends exclusive)
  S16 s16TileNext;
  S16 s16TileProcessing;
  S16 s16TotalTiles;
  BOOLEAN bMapAvailable;
  BOOLEAN bNewTileAvailable;
  double dMapCenterLat, dMapCenterLong;
  double dLULat, dLULong;
  double dMapGridLatStep, dMapGridLongStep;
  double dDataBBLatStep, dDataBBLongStep;
  double dDataBBLatStep_LU, dDataBBLongStep_LU;
  double ddLat2dm, ddLong2dm;
  S32 s32LUDeltaX, s32LUDeltaY;
  S8 s8TileSeqX[MAPGENERATOR_TILES];
  S8 s8TileSeqY[MAPGENERATOR_TILES];
  double dLatUL, dLongUL, dLatLR, dLongLR;
  S32 s32ExRange;
  S32 s32ExRange10;
  S32 s32ExRangeSq;
  S32 s32ExRangeSq10;
  S32 s32IDWeights[MAPGENERATOR_WEIGHTS];
  S32 s32MapDataX[MAPGENERATOR_MAX_POINTS];
  S32 s32MapDataY[MAPGENERATOR_MAX_POINTS];
  S32 s32SquareArray[MAPGENERATOR_MAX_POINTS];
  S32 s32IndArray[MAPGENERATOR_MAX_POINTS];
  S32 s32MapperDataIndex;
  float fMapDataDpt[MAPGENERATOR_MAX_POINTS];
  float fMapDataBT[MAPGENERATOR_MAX_POINTS];
  BOOLEAN bSubTileHasBTData;
  // Raised and lowered in the live-mapping task only; atomic so that a
  // look from elsewhere is never a data race.
  std::atomic<BOOLEAN> bThreadOn;
  std::atomic<BOOLEAN> bThreadCancelFlag;
  BOOLEAN bLocalUpdate;
  BOOLEAN bNeedToSwitch;
  S32 s32ThreadCalls;
  S32 s32CurrentArray;  // the writer's pair, a MAPWEAVER_DATA_ARRAY value
  U32 u32SequenceNo;    // the writer's change counter
  S32 s32SLWeightMag;
  S16 s16SLShavingOffset;
};

struct MapGenerator_Tile_Struct {
  S16 s16xmin, s16xmax;  // gridding window in x, max exclusive
  S16 s16ymin, s16ymax;
  S16 s16xmin_next;
  S32 s32Data;
  S32 s32MidIndex;
  S32 s32RangeSquare;
  BOOLEAN bGridderDone;
};

enum MAPWEAVER_DATA_ARRAY : S32 {
  MAPWEAVER_DATA_ARRAY_INVALID = -1,
  MAPWEAVER_DATA_ARRAY_0 = 0,
  MAPWEAVER_DATA_ARRAY_1 = 1,
};

// Guarded by RES_MWL_BUFFER; bValid, bValidBT and u32SequencyNo are whole
// words that readers may test without it.
struct MWShmGrid_Struct {
  std::atomic<BOOLEAN> bValid;
  std::atomic<BOOLEAN> bValidBT;
  BOOLEAN bSurfaceIsRawData;
  S32 s32BTDataSelector;
  double dLat[4];   // [0], [1] north edge; [2], [3] south edge
  double dLong[4];  // [0], [1] east edge; [2], [3] west edge
  S16 s16Depth0[MWSHMGRID_SIZE][MWSHMGRID_SIZE];
  S16 s16Depth1[MWSHMGRID_SIZE][MWSHMGRID_SIZE];
  S16 s16BT0[MWSHMGRID_SIZE][MWSHMGRID_SIZE];
  S16 s16BT1[MWSHMGRID_SIZE][MWSHMGRID_SIZE];
  S32 s32CurrentArray;
  std::atomic<U32> u32SequencyNo;
  S16 s16UpdateRangeLast[4];
  S16 s16UpdateRangeTotalInTile[4];
};

extern MapGenerator_Struct MapGenerator;
extern MapGenerator_Tile_Struct MapGenerator_Tile;
extern MWShmGrid_Struct MWShmGrid;

// ---- Degrees and metres (a sphere of 6370000 m) ----
double U_MAPGENERATOR_dM2DegLat(double dMetres);
double U_MAPGENERATOR_dM2DegLong(double dMetres, double dLat);

// ---- The gridder ----
// Once at start: constants, tile sequence, weights, counters cleared, the
// writer's pair none yet and both depth arrays of the shared grid -1.
void U_MAPGENERATOR_vInit();
void U_MAPGENERATOR_vExit();
// A new map around (dLat, dLong): frame geometry, tile counters, and the
// shared grid's bValid and bValidBT cleared until its first sub-tile.
void U_MAPGENERATOR_vMappingPrepare(double dLat, double dLong);
// Drops the sub-tile in hand; a gridding under way ends at its next check.
void U_MAPGENERATOR_vCancelMapping();
// Prepares the gridding of the loaded points: window, bThreadOn, arrays -1.
void U_MAPGENERATOR_vTileMapper_V2_Setup();
// Grids columns until s32TimeInMs has passed on the millisecond clock (at
// least one column with data per call). TRUE when the window is done or a
// cancel was honoured.
BOOLEAN U_MAPGENERATOR_bTileMapper_V2_RunGridder(S32 s32TimeInMs);

// ---- Finishing and placement ----
// Fills, smooths and shaves the gridded sub-tile and places it into the shared
// grid; a cancel between the passes returns with nothing placed.
void U_MAPGENERATOR_vTileMapper_V2_Finalize();
// Set-up, gridding, finishing and placement in one call, depth only.
void U_MAPGENERATOR_vTileMapper_V2();

// ---- The shared grid ----
// Copies the window of the working arrays to map cells offset + k - 3 under
// RES_MWL_BUFFER; the first placement of a map switches and clears the pair.
void U_MAPGENERATOR_vTransferMapResultToShmGrid(BOOLEAN bFirstUD, S16 s16xmin, S16 s16xmax, S16 s16ymin,
                                                S16 s16ymax, S16 s16XDelta, S16 s16YDelta);
void U_MAPGENERATOR_vInvalidateBTLayer();
void U_MAPGENERATOR_vInvalidateMWLayer();

// ---- Map data and raw drawing (u_mapgenerator_data.cpp) ----
// Collects the points of the current sub-tile's box (or, with bLocalUpdate,
// the local update's) from the active log and the load buffer, thinning the
// load buffer's when there are too many. FALSE when the box is to be skipped.
BOOLEAN U_MAPGENERATOR_bAddMapData(const double* pdActiveLogLat, const double* pdActiveLogLong,
                                   const float* pfActiveLogDpt, const float* pfActiveLogBT, S32 s32ActiveLogIndex,
                                   const double* pdAddLat, const double* pdAddLong, const float* pfAddDpt,
                                   const float* pfAddBT, S32 s32AddIndex, BOOLEAN bUseActiveLog, U32 u32BTType);
// Places the local-update window on whole metres from the map centre; FALSE
// when the position is more than 507 m from it in either axis.
BOOLEAN U_MAPGENERATOR_bSetLUPos(double dLat, double dLong);
// A new raw surface of the shared grid: each point as a 3 × 3 block.
void U_MAPGENERATOR_vDrawAllRawData(const double* pdActiveLogLat, const double* pdActiveLogLong,
                                    const float* pfActiveLogDpt, S32 s32ActiveLogIndex, const double* pdAddLat,
                                    const double* pdAddLong, const float* pfAddDpt, S32 s32AddIndex,
                                    BOOLEAN bUseAllData);
// The active log's newest point added to the current raw surface.
void U_MAPGENERATOR_vDrawLatestRawData(const double* pdActiveLogLat, const double* pdActiveLogLong,
                                       const float* pfActiveLogDpt, S32 s32ActiveLogIndex);

// ---- Internals shared by the module's files and tests ----
// A weighted mean into a cell: truncated, at most 32767, no data (-1) when
// not finite or below the cell's range.
S16 U_MAPGENERATOR_s16CellOf(float fQuotient, double dScale);
// The extent of the map around the generator's centre into the shared grid
// (caller holds RES_MWL_BUFFER).
void U_MAPGENERATOR_vStoreExtent();
// Every cell of a 1024 × 1024 array set to -1.
void U_MAPGENERATOR_vClearArray(S16 (*pArray)[MWSHMGRID_SIZE]);

// ---- The weight formula, evaluated by the compiler ----
namespace mapgenerator_detail {
// √x in double by Newton's method from a power-of-two start; exact enough
// for the table's 100 small arguments (the test re-checks every entry).
constexpr double const_sqrt(double x) {
  if (x <= 0.0) return 0.0;
  double r = 1.0;
  while (r * r < x) r *= 2.0;
  for (int i = 0; i < 64; ++i) {
    const double next = 0.5 * (r + x / r);
    if (next == r) break;
    r = next;
  }
  return r;
}
}  // namespace mapgenerator_detail

// Weight of a point whose squared distance in dm² is r², at entry k = ⌊r²/8⌋:
// flat within about 1 m, linear to 3 m, 1/r² to 10 m, 1/r⁴ beyond.
constexpr S32 U_MAPGENERATOR_s32Weight(S32 k) {
  if (k < 13) k = 13;
  if (k <= 112) {
    return static_cast<S32>((5.0 - mapgenerator_detail::const_sqrt(8.0 * k) * 0.1423333333333333) * 12769156.0);
  }
  if (k <= 1249) return static_cast<S32>(1057592576.5440001 / k);
  const double d = static_cast<double>(k);
  return static_cast<S32>(1324799935000.0 / (d * d));
}

constexpr std::array<S32, MAPGENERATOR_WEIGHTS> U_MAPGENERATOR_makeWeights() {
  std::array<S32, MAPGENERATOR_WEIGHTS> t{};
  for (S32 k = 0; k < MAPGENERATOR_WEIGHTS; ++k) t[static_cast<std::size_t>(k)] = U_MAPGENERATOR_s32Weight(k);
  return t;
}

inline constexpr std::array<S32, MAPGENERATOR_WEIGHTS> kMapGeneratorWeights = U_MAPGENERATOR_makeWeights();
static_assert(kMapGeneratorWeights[0] == 45311083 && kMapGeneratorWeights[13] == 45311083);
static_assert(kMapGeneratorWeights[14] == 44611416 && kMapGeneratorWeights[112] == 9442783);
static_assert(kMapGeneratorWeights[113] == 9359226 && kMapGeneratorWeights[1249] == 846751);
static_assert(kMapGeneratorWeights[1250] == 847871 && kMapGeneratorWeights[11299] == 10376);

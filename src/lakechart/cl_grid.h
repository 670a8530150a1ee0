// The geometry kit of the lake-chart renderer between its four spaces:
// world (UTM metres of the card's zone), grid cell (col + nGridCol × row of
// the current level), tile point (ten-thousandths of a tile, or tile
// pixels) and image point (render-buffer pixels, y growing to the south,
// the buffer centre at the view centre). Also the list of names placed in
// the current render and the spare palette entries of a decoded tile.
#pragma once

#include <cstdint>

#include "lakechart/chartlib.h"
#include "lakechart/cl_types.h"

struct ImageTile;

// Bounds in UTM metres, every test inclusive. 32-bit card values.
struct MNMXCORL {
  std::int32_t xmn;
  std::int32_t ymn;
  std::int32_t xmx;
  std::int32_t ymx;
};

// ---- The current grid level (a copy of one GRIDDEF) ----
extern std::int32_t GridMinX, GridMinY, GridMaxX, GridMaxY;
extern std::int32_t GridWidth, GridHeight;  // cell size
extern std::int32_t nGridCol, nGridRow;     // 0 columns: no tile file open
extern int SameDepthFilter;
extern int DiffDepthFilter;

// ---- The image frame of the render ----
extern double MetersPerPixel;
extern int MetersPerPixel_100000;
extern CL_POINT QVImageCenter;           // half the buffer's width and height
extern CL_POINT QVImageCenterWorld;      // the view centre, metres
extern std::int64_t QVImageCenterWorld_100[2];  // the same × 100
extern MNMXCORL QVImageBounds;           // the buffer's world rectangle, one metre more each side
extern int ImageWidth;
extern int ImageHeight;
extern int PixelsPerScreen;

// ---- Display switches ----
extern int ShowContourLines;
extern int ShowDepthColors;
extern int HighlightDepth;

// ---- Names placed in this render ----
struct NAMEONSCREEN {
  MNMXCORL bounds;
  int priority;
  int fontSize;
  int color;
  int haloColor;
  int shield;
  char name[68];
};
extern NAMEONSCREEN* NamesOnScreenBuffer;
extern int nNamesOnScreen;
extern int MaxNamesOnScreen;
extern int MinDistBetweenShields;  // metres between two placements of one name

// The current level from GridDefs[level] and the filters of the scale.
void SetGridVals(int level);
// The cell of a world point, −1 east or north of the level (west and south
// are the caller's to exclude).
int GridCellID(int x, int y);
int GridCellRow(int x, int y);
// 1 and the cell's bounds; 0 (bounds untouched) with no columns.
int GetGridBounds(int id, MNMXCORL* bounds);
// The cell's corner (xmn, ymn); (0, 0) with no columns.
void GetGridPoint(CL_POINT* pt, int id);

// Tile point in 0 … 10000 (ty from the north edge) to world.
void TilePointToWorldPoint(CL_POINT* out, int tx, int ty, const MNMXCORL* b);
// Tile point in 0 … 10000 to image point.
void TilePointToImagePoint(CL_POINT* out, int tx, int ty, const MNMXCORL* b);
void WorldPointToImagePoint(CL_POINT* out, int x, int y);
void WorldPointToScreenPoint(CL_POINT* out, int x, int y);
void ScreenPointToWorldPoint(DPOINT* out, int x, int y);
// Tile pixel (ty from the south edge) of a decoded tile to image point.
void TilePointToImagePoint2(CL_POINT* out, int tx, int ty, const ImageTile* tile);
void TilePointToWorldPoint2(DPOINT* out, int tx, int ty, const ImageTile* tile);
void TilePointToWorldPoint64(CL_POINT* out, int tx, int ty, const ImageTile* tile);
void WorldPoint64ToTilePoint(CL_POINT* out, int x, int y, const ImageTile* tile);
void WorldPointToTilePoint(CL_POINT* out, double x, double y, const ImageTile* tile);

CL_BOOL PointInBound(int x, int y, const MNMXCORL* b);
// Mode 0: a inside b; mode 1: a and b overlap; any other mode: TRUE.
CL_BOOL BoundsInBound(const MNMXCORL* a, const MNMXCORL* b, int mode);
void InflateMnMxL(MNMXCORL* b, int d);

void SetShowContourLines(int value);
void SetShowDepthColors(int value);
void SetHighlightDepth(int value);

// TRUE when the name was appended to the placed list; FALSE when it meets a
// placed name (a lower-priority one is taken over), repeats a nearby
// placement of itself, or the list is full.
CL_BOOL RoomForNameOnScreen(const char* name, int len, int shield, int priority, int fontSize, int color,
                            int haloColor, const MNMXCORL* bounds);
// The number of palette entries of a decoded tile, and its two spare indexes.
int GetLeastUsedPaletteEntry(ImageTile* tile);

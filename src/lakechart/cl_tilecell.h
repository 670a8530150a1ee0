// Tiles by level and cell id for the contour-track code: one tile read
// straight from the card, a five-slot buffer of recent tiles, the step into
// a neighbouring tile, the recolouring that joins a selected contour across
// tile edges, the depth text of a pixel and the pixel and palette tests.
// Also the image tile buffer, whose entries are only ever invalidated.
#pragma once

#include <cstdint>

#include "lakechart/cl_tiles.h"

struct IHELMOCONTOUR;

inline constexpr int SCF_TILE_BUFFER_SLOTS = 5;
extern ImageTile* pSCFTileBuffer[SCF_TILE_BUFFER_SLOTS];
extern std::uint32_t lastUse;

extern unsigned char* ImageTileBuffer;

// Marker colours of tile palettes (blue, green, red, reserved).
inline constexpr CL_RGBQUAD HiDefColorIn = {251, 128, 0, 0};
inline constexpr CL_RGBQUAD StandardResColorIn = {240, 240, 0, 0};

// Status of a read by cell.
inline constexpr int TILE_FOUND = 0;
inline constexpr int TILE_NOT_FOUND = 1;
inline constexpr int TILE_NO_LEVEL = 2;

// Characters of the text GetTileElevAtPoint writes, with its NUL.
inline constexpr int ELEV_TEXT_SIZE = 64;

// Tile `id` of grid `level`. With useBuffer the tile belongs to the buffer,
// else to the caller (cl_free).
ImageTile* GetSCFImageTileFromScaleAndID(int level, int id, IHELMOCONTOUR* record, int* status, int useBuffer);
ImageTile* GetTileFromBuffer(int level, int id);
void AddTileToBuffer(ImageTile* tile);
// Frees every tile of the five slots.
void EmptySCFTileBuffer();

void AllocateImageTileBuffer(int count);
void ClearImageTileBuffer();
// Frees the image tile buffer (its count becomes 0).
void FreeImageTileBuffer();
void AddImageTileToBuffer(ImageTile* tile);
ImageTile* GetImageTileFromBuffer(int level, int id);
void AddCTextTileToBuffer(ImageTile* tile);
ImageTile* GetCTextTileFromBuffer(int level, int id);

// Moves (x, y) into the neighbouring tile it points into: 1 with *tile
// replaced by that (buffered) tile, else 0.
int GetAdjoiningTile(int* x, int* y, ImageTile** tile, IHELMOCONTOUR* record);
void FixTopAndRightEdge(ImageTile* tile, IHELMOCONTOUR* record, int value, int newValue);
// The edge recolouring for a selection colour (the record's part, given).
void FixTopAndRightEdgeColor(ImageTile* tile, const CL_RGBQUAD& selection, int value, int newValue);
// 0: outside, or no depth; 1: a depth band (or plain colour); 2: one depth.
// `color` gets the pixel's 4-byte entry, `text` (ELEV_TEXT_SIZE) its depth.
int GetTileElevAtPoint(int x, int y, const ImageTile* tile, unsigned char* color, char* text);
CL_BOOL IsPixelValue(int x, int y, int value, const ImageTile* tile);
CL_BOOL TilePointOnScreen(int x, int y, const ImageTile* tile);
int GetPaletteIndexForColor(const CL_RGBQUAD& color, const ImageTile* tile);

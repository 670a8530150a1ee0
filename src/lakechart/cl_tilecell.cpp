/*
 * Finds the picture tile of a grid cell by trying the level's sub-files in letter order, then
 * places it on screen and applies the contour record. Loaded tiles can be kept in a small buffer
 * that drops the least recently used one. A tile obtained with useBuffer belongs to that buffer,
 * while one obtained without it must be released by the caller with cl_free. The other functions
 * step to neighbouring cells, recolour edge pixels that border a selected colour, and read depths
 * from palette entries. Cell arithmetic relies on nGridCol, which must belong to the tile's level.
 */
#include "lakechart/cl_tilecell.h"

#include <cstdio>
#include <cstring>

#include "lakechart/cl_compose.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_helmo.h"

// Owning pointers, null where a slot is free.
ImageTile* pSCFTileBuffer[SCF_TILE_BUFFER_SLOTS] = {};
// A running counter, not a time: each buffer hit or insertion stamps the tile and moves it on, so
// the smallest stamp is the oldest use.
std::uint32_t lastUse = 0;
unsigned char* ImageTileBuffer = nullptr;

namespace {

// A tile of sub-file `letter` read straight from its file: the tile, or
// null (*decodeFailed TRUE when the record was there but did not decode).
ImageTile* read_from_subfile(int level, int id, char letter, CL_BOOL* decodeFailed) {
  *decodeFailed = FALSE;
  char name[300];
  std::snprintf(name, sizeof name, "%s%s%d%c.bin", SCFPath, MapPrefix, static_cast<int>(GridDefs[level].GridID),
                letter);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return nullptr;
  // Straight reads: the file layer's seeks and reads go to a cached file
  // while one is current (an object enumeration's, or the view's tile
  // file); that one is current again afterwards.
  const int current = CurrentOpenFile;
  // Every path from here on must reach the line that restores CurrentOpenFile, so do not add an
  // early return in between.
  CurrentOpenFile = -1;
  GRIDFILEHEADER h;
  std::int32_t length = 0;
  std::int32_t next = -1;
  ImageTile* tile = nullptr;
  // The record is read from where SearchTileIndex leaves the file position, so no seek or read may
  // come between the two.
  if (ReadGridFileHeader(f, &h) != FALSE && SearchTileIndex(f, &h, id, FALSE, &length, &next) == kIndexFound &&
      length > 0) {
    auto* bytes = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(length)));
    if (bytes != nullptr) {
      const bool whole = std::fread(bytes, 1, static_cast<std::size_t>(length), f) == static_cast<std::size_t>(length);
      if (whole) tile = DecodeTileRecord(bytes, length, &h, decodeFailed);
      cl_free(bytes);
    }
  }
  std::fclose(f);
  CurrentOpenFile = current;
  return tile;
}

// The reserved byte is left out, so quads that differ only there count as the same colour.
bool same_bgr(const CL_RGBQUAD& a, const CL_RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

}  // namespace

ImageTile* GetSCFImageTileFromScaleAndID(int level, int id, IHELMOCONTOUR* record, int* status, int useBuffer) {
  int ignored = 0;
  if (status == nullptr) status = &ignored;
  *status = TILE_FOUND;
  // NumGrids is a run-time count, so the level is also held to MAX_GRIDS before it is used as an
  // index.
  if (level < 0 || level >= NumGrids || level >= MAX_GRIDS) {
    *status = TILE_NO_LEVEL;
    return nullptr;
  }
  SetGridVals(level);
  if (nGridCol == 0) {
    *status = TILE_NO_LEVEL;
    return nullptr;
  }
  if (useBuffer != 0) {
    // A held tile comes back as it was stored; the bounds, screen position and contour steps below
    // run only on a fresh load.
    ImageTile* held = GetTileFromBuffer(level, id);
    if (held != nullptr) return held;
  }
  MNMXCORL cell;
  GetGridBounds(id, &cell);
  for (int c = 'A'; c <= MaxSubFileID && c <= LAST_SUBFILE_ID; ++c) {
    char letter = static_cast<char>(c);
    // The letter goes in by address and the call may change it. On 0 the loop carries on after
    // whatever letter was left; otherwise that letter names the file to read.
    if (ImageBoundsInFileBounds(level, &letter, &cell) == 0) {
      c = letter;  // past the last sub-file: the loop ends
      continue;
    }
    CL_BOOL failed = FALSE;
    ImageTile* tile = read_from_subfile(level, id, letter, &failed);
    // A missing file, a missing record, a short read and a failed decode all count alike here: the
    // next sub-file is tried.
    if (tile == nullptr) continue;
    tile->level = level;
    tile->subFileId = letter;
    tile->lastUse = 0;
    tile->cellId = id;
    tile->bounds = cell;
    tile->bounds64 = Bounds64(cell);
    CL_POINT corner;
    CL_POINT far;
    // The north-west and south-east corners are converted separately, and the screen size is their
    // difference.
    WorldPointToImagePoint(&corner, cell.xmn, cell.ymx);
    WorldPointToImagePoint(&far, cell.xmx, cell.ymn);
    tile->scrX = corner.x;
    tile->scrY = corner.y;
    tile->scrWidth = far.x - corner.x;
    tile->scrHeight = far.y - corner.y;
    ProcessiHelmoCrossingPoints(record, tile);
    if (useBuffer != 0) AddTileToBuffer(tile);
    return tile;
  }
  *status = TILE_NOT_FOUND;
  return nullptr;
}

ImageTile* GetTileFromBuffer(int level, int id) {
  for (ImageTile* t : pSCFTileBuffer) {
    if (t != nullptr && t->level == level && t->cellId == id) {
      t->lastUse = lastUse++;
      return t;
    }
  }
  return nullptr;
}

// The buffer takes ownership. When it is full, one tile is freed, so a pointer obtained earlier
// from the buffer may be dead after this call. No check is made for a tile already held under the
// same level and cell; the loader looks that up first.
void AddTileToBuffer(ImageTile* tile) {
  if (tile == nullptr) return;
  int slot = -1;
  for (int i = 0; i < SCF_TILE_BUFFER_SLOTS; ++i) {
    if (pSCFTileBuffer[i] == nullptr) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    // The first slot, once filled, stays.
    slot = 1;
    for (int i = 2; i < SCF_TILE_BUFFER_SLOTS; ++i) {
      // With stamps 9, 4 and 7 in slots 1 to 3, slot 2 is given up. Every slot is filled at this
      // point, so none needs a null check.
      if (pSCFTileBuffer[i]->lastUse < pSCFTileBuffer[slot]->lastUse) slot = i;
    }
    cl_free(pSCFTileBuffer[slot]);
  }
  pSCFTileBuffer[slot] = tile;
  tile->lastUse = lastUse++;
}

void EmptySCFTileBuffer() {
  for (ImageTile*& t : pSCFTileBuffer) {
    if (t != nullptr) cl_free(t);
    t = nullptr;
  }
}

// An existing block is kept whatever count is passed; to change the size, call FreeImageTileBuffer
// first. On failure the entry count goes to 0, so loops over the entries do nothing.
void AllocateImageTileBuffer(int count) {
  if (ImageTileBuffer != nullptr) return;
  MAXBUFFEREDIMAGETILES = count;
  if (count <= 0) return;
  // Counted in 64 bits: the entry count comes from the card's text.
  const std::int64_t bytes = static_cast<std::int64_t>(count) * IMAGE_TILE_ENTRY_BYTES;
  if (bytes > UINT32_MAX || cl_chkmalloc(static_cast<unsigned>(bytes)) == FALSE) {
    MAXBUFFEREDIMAGETILES = 0;
    return;
  }
  ImageTileBuffer = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(bytes)));
  if (ImageTileBuffer == nullptr) {
    MAXBUFFEREDIMAGETILES = 0;
    return;
  }
  std::memset(ImageTileBuffer, 0, static_cast<std::size_t>(bytes));
}

void ClearImageTileBuffer() {
  // Comes before the null check, so the decoded tiles are dropped even when no block was
  // allocated.
  EmptyDecodedTiles();
  if (ImageTileBuffer == nullptr) return;
  for (int i = 0; i < MAXBUFFEREDIMAGETILES; ++i) {
    reinterpret_cast<ImageTile*>(ImageTileBuffer + i * IMAGE_TILE_ENTRY_BYTES)->level = 0;
  }
}

void FreeImageTileBuffer() {
  if (ImageTileBuffer != nullptr) cl_free(ImageTileBuffer);
  ImageTileBuffer = nullptr;
  MAXBUFFEREDIMAGETILES = 0;
}

void AddImageTileToBuffer(ImageTile*) {}
ImageTile* GetImageTileFromBuffer(int, int) { return nullptr; }
void AddCTextTileToBuffer(ImageTile*) {}
ImageTile* GetCTextTileFromBuffer(int, int) { return nullptr; }

// Moves a point that has left the tile into the neighbour, one tile at most in each direction.
// Cells are numbered along rows of nGridCol, upward with y: in a tile 256 wide, x = -3 in cell 85
// becomes x = 253 in cell 84. Leaving through a corner changes both parts of the number.
int GetAdjoiningTile(int* x, int* y, ImageTile** tile, IHELMOCONTOUR* record) {
  if (x == nullptr || y == nullptr || tile == nullptr || *tile == nullptr) return 0;
  const ImageTile* t = *tile;
  int id = t->cellId;
  if (*x < 0) {
    *x += t->TileWidth;
    id -= 1;
  } else if (*x >= t->TileWidth) {
    *x -= t->TileWidth;
    id += 1;
  }
  if (*y < 0) {
    *y += t->TileHeight;
    id -= nGridCol;
  } else if (*y >= t->TileHeight) {
    *y -= t->TileHeight;
    id += nGridCol;
  }
  if (id == t->cellId) return 0;
  int status = 0;
  // Loading through the buffer may free the tile that t points to, so t must not be read after
  // this call.
  ImageTile* next = GetSCFImageTileFromScaleAndID(t->level, id, record, &status, 1);
  if (next == nullptr) return 0;
  *tile = next;
  return 1;
}

// Along the top row and right column, the middle of three pixels in a row equal to value becomes
// newValue if the pixel across the border has the selection colour. A change breaks the run for
// the following test: with value 1 and newValue 2, five pixels 1 1 1 1 1 can become 1 2 1 2 1.
void FixTopAndRightEdgeColor(ImageTile* tile, const CL_RGBQUAD& selection, int value, int newValue) {
  if (tile == nullptr) return;
  const int w = tile->TileWidth;
  const int h = tile->TileHeight;
  const auto v = static_cast<unsigned char>(value);
  const auto nv = static_cast<unsigned char>(newValue);
  int status = 0;
  // The neighbour is loaded outside the buffer, so this load cannot evict the tile being edited,
  // and freeing it below leaves no dead pointer in a slot.
  ImageTile* north = GetSCFImageTileFromScaleAndID(tile->level, tile->cellId + nGridCol, nullptr, &status, 0);
  if (north != nullptr) {
    const int found = GetPaletteIndexForColor(selection, north);
    const unsigned char k = static_cast<unsigned char>(found < 0 ? 255 : found);
    unsigned char* top = tile->pPixels + static_cast<std::size_t>(h - 1) * w;
    for (int j = 1; j < w && j - 1 < north->TileWidth; ++j) {
      if (j >= 2 && top[j - 2] == v && top[j - 1] == v && top[j] == v && north->pPixels[j - 1] == k) top[j - 1] = nv;
    }
    cl_free(north);
  }
  ImageTile* east = GetSCFImageTileFromScaleAndID(tile->level, tile->cellId + 1, nullptr, &status, 0);
  if (east == nullptr) return;
  const int found = GetPaletteIndexForColor(selection, east);
  const unsigned char k = static_cast<unsigned char>(found < 0 ? 255 : found);
  auto px = [&](int row) -> unsigned char& { return tile->pPixels[static_cast<std::size_t>(row) * w + (w - 1)]; };
  // The loop also stops at the neighbour's own height, which may be smaller than this tile's.
  for (int j = 1; j < h && j - 1 < east->TileHeight; ++j) {
    if (j >= 2 && px(j - 2) == v && px(j - 1) == v && px(j) == v &&
        east->pPixels[static_cast<std::size_t>(j - 1) * east->TileWidth] == k) {
      px(j - 1) = nv;
    }
  }
  cl_free(east);
}

void FixTopAndRightEdge(ImageTile* tile, IHELMOCONTOUR* record, int value, int newValue) {
  const int mode = iHelmoSelectionMode(record);
  if (mode != 1 && mode != 3) return;
  FixTopAndRightEdgeColor(tile, iHelmoSelectionColor(record), value, newValue);
}

// Returns 0 for no result, 1 for a depth or an ordinary colour, and 2 when the stored deeper value
// is 0. A text buffer passed in must hold ELEV_TEXT_SIZE bytes; it stays untouched when the point
// lies outside the tile.
int GetTileElevAtPoint(int x, int y, const ImageTile* tile, unsigned char* color, char* text) {
  if (tile == nullptr || x < 0 || y < 0 || x >= tile->TileWidth || y >= tile->TileHeight) return 0;
  const CL_RGBQUAD& e = tile->palette[tile->pPixels[static_cast<std::size_t>(y) * tile->TileWidth + x]];
  if (color != nullptr) {
    color[0] = e.rgbBlue;
    color[1] = e.rgbGreen;
    color[2] = e.rgbRed;
    color[3] = e.rgbReserved;
  }
  if (text != nullptr) text[0] = '\0';
  // Blue 254 or 255 marks a quad that carries a symbol number, unless green and red are both 255.
  // Other quads are plain colours: they give an empty text, and 0 only for the two special
  // colours.
  if (e.rgbBlue < 254 || (e.rgbGreen == 255 && e.rgbRed == 255)) {
    const std::uint32_t v = QuadValue(e);
    return v == QuadValue(HiDefColorIn) || v == QuadValue(StandardResColor) ? 0 : 1;
  }
  // Green is the high byte and red the low one: green 128 and red 5 give 32773 - 32768 = 5.
  const int s = e.rgbGreen * 256 + e.rgbRed - 32768;
  if (s < minsym || s > maxsym || s - minsym >= MAX_SYMBOLS) return 0;
  // Kept without the offset, because the test for 0 below is about the stored value. With stored
  // depths 3 and 6 and DepthOffset -4, the shallow end is raised from -1 to 0 and the text reads
  // "0 to 2 feet".
  const int storedDeep = SymDep[s - minsym][1];
  int shallow = SymDep[s - minsym][0] + DepthOffset;
  int deep = storedDeep + DepthOffset;
  if (shallow < 0) shallow = 0;
  if (deep < 0) deep = 0;
  const char* tag = Dbug != 0 ? (e.rgbBlue == 254 ? "(SR)" : "(PM)") : "";
  char local[ELEV_TEXT_SIZE];
  char* out = text != nullptr ? text : local;
  if (storedDeep == 0) {
    std::snprintf(out, ELEV_TEXT_SIZE, "%i feet %s", shallow, tag);
    return 2;
  }
  if (shallow == deep) {
    std::snprintf(out, ELEV_TEXT_SIZE, "%i feet %s", shallow, tag);
  } else {
    std::snprintf(out, ELEV_TEXT_SIZE, "%i to %i feet %s", shallow, deep, tag);
  }
  return 1;
}

// Nothing is checked: the tile must exist and the point must lie inside it.
CL_BOOL IsPixelValue(int x, int y, int value, const ImageTile* tile) {
  return tile->pPixels[static_cast<std::size_t>(y) * tile->TileWidth + x] == value ? TRUE : FALSE;
}

CL_BOOL TilePointOnScreen(int x, int y, const ImageTile* tile) {
  const MNMXCORL& b = tile->bounds;
  // The pixel's share of the cell is worked out in double, so fractions survive the division. With
  // bounds 1000 to 1512 and width 256, x = 64 gives 1128. Points exactly on the border of the view
  // count as on screen.
  const double xw = static_cast<double>(b.xmx - b.xmn) * x / tile->TileWidth + b.xmn;
  const double yw = static_cast<double>(b.ymx - b.ymn) * y / tile->TileHeight + b.ymn;
  return QVImageBounds.xmn <= xw && xw <= QVImageBounds.xmx && QVImageBounds.ymn <= yw && yw <= QVImageBounds.ymx
             ? TRUE
             : FALSE;
}

// The lowest matching index wins when a colour occurs twice; -1 means the palette lacks it.
// Entries past 256 are not searched, as a pixel byte could not name them.
int GetPaletteIndexForColor(const CL_RGBQUAD& color, const ImageTile* tile) {
  const int n = tile->colorCount < 256 ? tile->colorCount : 256;
  for (int i = 0; i < n; ++i) {
    if (same_bgr(tile->palette[i], color)) return i;
  }
  return -1;
}

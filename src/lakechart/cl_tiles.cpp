/*
 * Reads the tiles of one level that meet a view, walking the grid cells from the south-west, east
 * along a row and then up to the next. GetSCFImageInit sets the view globals, the grid and the
 * open file, and GetSCFImageTile then relies on them at each call, while the caller's tile point
 * carries the position between calls. For each cell the tile comes as a copy from a small table of
 * decoded tiles or is found through the file's index, decompressed and stored there. The index
 * search also reports the next cell that has a tile, so that gaps are skipped.
 * GetSCFImageTerminate closes the file, but the table lasts until EmptyDecodedTiles.
 */
#include "lakechart/cl_tiles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_helmo.h"

FILE* FidIndex = nullptr;
GRIDFILEHEADER FileHeader = {};
int LevUsed = 0;
int LastLevelOpened = -1;
char currentSubFileID = 'A';
MNMXCORL SubFileBounds[32] = {};
int nSubFiles = 0;
int CurSubFileLev = -1;

namespace {

// Statistics rows of the tile reads.
constexpr int kHeaderCategory = 1;
constexpr int kIndexCategory = 2;
constexpr int kRunCategory = 3;
constexpr int kRecordCategory = 4;

std::int32_t le32(const unsigned char* p) { return static_cast<std::int32_t>(cl_le32(p)); }

int seek(FILE* f, long offset, int whence, CL_BOOL buffered) {
  return buffered != FALSE ? db_fseek(f, offset, whence) : std::fseek(f, offset, whence);
}

bool read_exact(FILE* f, void* buf, int len, int category, CL_BOOL buffered) {
  if (buffered != FALSE) return db_fread(buf, category, len, f) == len;
  return std::fread(buf, 1, static_cast<std::size_t>(len), f) == static_cast<std::size_t>(len);
}

// The level a view of `scale` is read from: the first from level 1 on that
// is not coarser than the scale, else the finest; never below 1.
int level_for_scale(double scale) {
  // Grid 0 is passed over here, and callers rely on a result of at least 1 even when no other grid
  // exists.
  for (int i = 1; i < NumGrids; ++i) {
    if (GridDefs[i].MetersPerPixel <= scale) return i;
  }
  return NumGrids > 1 ? NumGrids - 1 : 1;
}

// Column, row and id of a point in the current level; FALSE outside it.
bool cell_of(std::int64_t x, std::int64_t y, int* id) {
  if (GridWidth <= 0 || GridHeight <= 0) return false;
  // The division truncates toward zero, so a point less than one cell west or south of the grid
  // still gives column or row 0: with a width of 100, an offset of -5 gives 0, while -100 gives -1
  // and is refused.
  const std::int64_t col = (x - GridMinX) / GridWidth;
  const std::int64_t row = (y - GridMinY) / GridHeight;
  if (col < 0 || col >= nGridCol || row < 0 || row >= nGridRow) return false;
  // Ids count along the rows from the south-west: column 3 of row 2 in a level of 10 columns is
  // cell 23. The product is taken in 64 bits so that it cannot wrap before the range check.
  const std::int64_t v = col + static_cast<std::int64_t>(nGridCol) * row;
  if (v < 0 || v > INT32_MAX) return false;
  *id = static_cast<int>(v);
  return true;
}

// The comparisons include equality, so a cell that only touches the view's edge still counts.
bool cell_meets_view(int id) {
  MNMXCORL b;
  if (GetGridBounds(id, &b) == 0) return false;
  return b.xmx >= QVImageBounds.xmn && b.xmn <= QVImageBounds.xmx && b.ymx >= QVImageBounds.ymn &&
         b.ymn <= QVImageBounds.ymx;
}

// One tile east; a point west of the level starts at its first column.
bool step_east(CL_POINT* tp, int* id) {
  // The tile point moves even when the step fails. That does no harm to the walk, since next_row
  // sets x anew from the row's start.
  std::int64_t x = static_cast<std::int64_t>(tp->x) + GridWidth;
  if (x < GridMinX) x = GridMinX;
  tp->x = cl_clamp_int(x);
  return cell_of(tp->x, tp->y, id) && cell_meets_view(*id);
}

// Starts the next row at the western edge of the view or of the grid, whichever lies further east.
// When the cell there does not meet the view, the walk is over.
bool next_row(CL_POINT* tp, int* id) {
  tp->x = QVImageBounds.xmn > GridMinX ? QVImageBounds.xmn : GridMinX;
  const std::int64_t y = static_cast<std::int64_t>(tp->y) + GridHeight;
  tp->y = cl_clamp_int(y > GridMinY ? y : GridMinY);
  return cell_of(tp->x, tp->y, id) && cell_meets_view(*id);
}

// The tile point from which the next step east lands on cell c (or the
// first cell of the view on its row).
void jump_to(CL_POINT* tp, int c) {
  MNMXCORL b;
  if (GetGridBounds(c, &b) == 0) return;
  // A cell wholly south of the view would start the walk below it, so the view's first row is
  // taken instead.
  if (b.ymx < QVImageBounds.ymn) {
    tp->x = GridMinX > QVImageBounds.xmn ? GridMinX : QVImageBounds.xmn;
    tp->y = QVImageBounds.ymn;
  } else {
    tp->y = b.ymn;
    tp->x = b.xmx < QVImageBounds.xmn ? QVImageBounds.xmn : b.xmn;
  }
  // step_east adds a width before it looks, so one is taken off here: for a cell starting at 500
  // with a width of 100 the point is set to 400.
  tp->x = cl_clamp_int(static_cast<std::int64_t>(tp->x) - GridWidth);
}

// Quotient cut toward zero, so 7.9 gives 7 and -7.9 gives -7. A zero divisor or a NaN gives 0, and
// the value is held within 4e18 because converting a double outside the 64-bit range is undefined.
int trunc_div(double a, double s) {
  const double v = a / s;
  if (!std::isfinite(v)) return 0;
  return cl_clamp_int(static_cast<std::int64_t>(v > 4e18 ? 4e18 : (v < -4e18 ? -4e18 : v)));
}

// ---- Decoded tiles of the view's tile files ----
// A repeated or moved view reads the same records again: the decoded ones
// are kept, copied out on a hit, the least recently used replaced, but never
// one the current pass has used (a view of more tiles than are kept would
// otherwise replace each before its next use). They are held outside the
// library's heap, whose blocks all come back after each call, and go when
// the card or what the tiles are read for changes.
struct DecodedTile {
  ImageTile* tile;  // null: a free slot
  // Holds the GridID of the level, as in LevUsed, not its index in GridDefs.
  std::int32_t gridId;
  char subFile;
  std::int32_t cellId;
  // Stamp taken from s_decodedUse, unrelated to the lastUse inside the tile record.
  std::uint32_t lastUse;
};
constexpr int kDecodedTiles = 64;
DecodedTile s_decoded[kDecodedTiles] = {};
std::uint32_t s_decodedUse = 0;
std::uint32_t s_passStart = 0;  // the first use stamp of the current pass
// The sub-file letter of the tile file GetSCFImageInit opened.
char s_openSubFile = 0;

// All three keys must match, because the same cell id can occur in several levels and sub-files.
DecodedTile* decoded_slot(std::int32_t gridId, char subFile, std::int32_t cellId) {
  for (DecodedTile& d : s_decoded) {
    if (d.tile != nullptr && d.gridId == gridId && d.subFile == subFile && d.cellId == cellId) return &d;
  }
  return nullptr;
}

// Whether the tiles handed out carry their image (a caller that paints
// nothing takes the record alone).
bool s_bImagesWanted = true;

// A copy of the kept tile on the library's heap: the caller owns and changes
// it. Without the image its pixels are null.
ImageTile* copy_of(const ImageTile* t) {
  const std::int64_t bytes =
      s_bImagesWanted ? ImageTileBytes(t->TileWidth, t->TileHeight) : static_cast<std::int64_t>(sizeof(ImageTile));
  auto* copy = static_cast<ImageTile*>(cl_malloc(static_cast<unsigned>(bytes)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, t, static_cast<std::size_t>(bytes));
  // The copied pointer would still lead into the kept tile, which may be replaced or freed while
  // the caller holds the copy.
  copy->pPixels = s_bImagesWanted ? TileData(copy) + BMP_PIXELS_AT : nullptr;
  return copy;
}

// Stores a copy in the first free slot, else over the tile with the oldest stamp from before the
// current pass. The caller's tile stays its own, whether or not a slot is found.
void keep_decoded(std::int32_t gridId, char subFile, std::int32_t cellId, const ImageTile* t) {
  DecodedTile* slot = nullptr;
  for (DecodedTile& d : s_decoded) {
    if (d.tile == nullptr) {
      slot = &d;
      break;
    }
    // With s_passStart at 100 and stamps 97, 99 and 103, the slot stamped 97 is taken; 103 belongs
    // to the running pass.
    if (d.lastUse < s_passStart && (slot == nullptr || d.lastUse < slot->lastUse)) slot = &d;
  }
  if (slot == nullptr) return;  // every kept tile serves this pass
  const std::size_t bytes = static_cast<std::size_t>(ImageTileBytes(t->TileWidth, t->TileHeight));
  // Allocates for a free slot and resizes the old block otherwise. On failure the old block is
  // still owned by the slot, so it is freed and the slot cleared.
  auto* kept = static_cast<ImageTile*>(std::realloc(slot->tile, bytes));
  if (kept == nullptr) {
    std::free(slot->tile);
    *slot = DecodedTile{};
    return;
  }
  std::memcpy(kept, t, bytes);
  kept->pPixels = TileData(kept) + BMP_PIXELS_AT;
  *slot = DecodedTile{kept, gridId, subFile, cellId, s_decodedUse++};
}

}  // namespace

// The products are formed in 64 bits and then clamped: 40,000,000 × 64 is 2,560,000,000, beyond
// the 32-bit range.
MNMXCORL Bounds64(const MNMXCORL& b) {
  return MNMXCORL{cl_clamp_int(static_cast<std::int64_t>(b.xmn) * 64), cl_clamp_int(static_cast<std::int64_t>(b.ymn) * 64),
                  cl_clamp_int(static_cast<std::int64_t>(b.xmx) * 64), cl_clamp_int(static_cast<std::int64_t>(b.ymx) * 64)};
}

namespace {
std::uint32_t s_decodedGeneration = 0;
}  // namespace

// Uses std::free to match the std::realloc in keep_decoded; cl_free belongs to the other heap. The
// generation rises even when the table was already empty.
void EmptyDecodedTiles() {
  for (DecodedTile& d : s_decoded) {
    std::free(d.tile);
    d = DecodedTile{};
  }
  ++s_decodedGeneration;
}

std::uint32_t DecodedTilesGeneration() { return s_decodedGeneration; }

// From here on every hit or store gets a stamp at or above s_passStart, which is what keep_decoded
// tests before it replaces a tile.
void BeginDecodedTilePass() { s_passStart = s_decodedUse; }

void SetTileImagesWanted(int wanted) { s_bImagesWanted = wanted != 0; }

int DecodedTilesKept() {
  int n = 0;
  for (const DecodedTile& d : s_decoded) n += d.tile != nullptr ? 1 : 0;
  return n;
}

// The order matters: next_row is tried only once the step east has failed. GetSCFImageTile walks
// in the same way.
CL_BOOL NextViewCell(CL_POINT* tp, int* id) { return step_east(tp, id) || next_row(tp, id) ? TRUE : FALSE; }

void JumpToViewCell(CL_POINT* tp, int cell) { jump_to(tp, cell); }

void ResetReadBufferState() {
  ReadBufferLength = 0;
  nInBuffer = 0;
  NumOpenedFiles = 0;
}

// Writes *h only when all checks pass, so a refused header leaves the caller's values as they
// were.
CL_BOOL ParseGridFileHeader(const unsigned char* bytes, GRIDFILEHEADER* h) {
  GRIDFILEHEADER v;
  v.TileWidth = le32(bytes);
  v.TileHeight = le32(bytes + 4);
  v.NumPerIndexRec = le32(bytes + 8);
  v.NumIndexLevs = le32(bytes + 12);
  v.FirstIndexLoc = le32(bytes + 16);
  v.NumRecs = le32(bytes + 20);
  if (v.TileWidth <= 0 || v.TileHeight <= 0 || v.TileWidth > MAX_TILE_SIDE || v.TileHeight > MAX_TILE_SIDE) {
    return FALSE;
  }
  // SearchTileIndex reads NumPerIndexRec + 1 entries into a fixed array of 65, so this limit keeps
  // the read inside it.
  if (v.NumPerIndexRec < 0 || v.NumPerIndexRec > MAX_INDEX_PER_BLOCK) return FALSE;
  if (v.NumIndexLevs < 0 || v.NumIndexLevs > MAX_INDEX_LEVELS || v.FirstIndexLoc < 0) return FALSE;
  *h = v;
  return TRUE;
}

CL_BOOL ReadGridFileHeader(FILE* f, GRIDFILEHEADER* h) {
  // With no file current in the file layer, the header is read by plain stdio calls.
  const CL_BOOL buffered = CurrentOpenFile >= 0 ? TRUE : FALSE;
  unsigned char bytes[GRIDFILEHEADER_BYTES];
  if (seek(f, -GRIDFILEHEADER_BYTES, SEEK_END, buffered) != 0) return FALSE;
  if (!read_exact(f, bytes, GRIDFILEHEADER_BYTES, kHeaderCategory, buffered)) return FALSE;
  return ParseGridFileHeader(bytes, h);
}

// Goes down the index levels, taking in each block the last entry whose id is not above the wanted
// one, then walks the data run record by record. *next ends as the higher id met at the deepest
// level that had one, or -1.
IndexSearch SearchTileIndex(FILE* f, const GRIDFILEHEADER* h, int id, CL_BOOL buffered, std::int32_t* length,
                            std::int32_t* next) {
  *next = -1;
  if (seek(f, h->FirstIndexLoc, SEEK_SET, buffered) != 0) return kIndexFail;
  std::int64_t loc = -1;
  unsigned char block[(MAX_INDEX_PER_BLOCK + 1) * GRIDINDEXREC_BYTES];
  const int n = h->NumPerIndexRec;
  for (int lev = 0; lev < h->NumIndexLevs; ++lev) {
    loc = -1;
    if (!read_exact(f, block, (n + 1) * GRIDINDEXREC_BYTES, kIndexCategory, buffered)) return kIndexFail;
    if (n > 0) {
      const std::int32_t firstId = le32(block);
      // Ids ascend, so nothing is stored between the wanted cell and the first entry.
      if (id < firstId) {
        *next = firstId;
        return kIndexJump;
      }
      if (le32(block + 4) >= 0) {
        loc = le32(block + 4);
        // For id 57 and entries 10, 40 and 90, loc ends as the offset of entry 40 and *next
        // becomes 90.
        for (int k = 1; k < n; ++k) {
          const std::int32_t entryId = le32(block + 8 * k);
          const std::int32_t entryLoc = le32(block + 8 * k + 4);
          if (id < entryId) {
            *next = entryId;
            break;
          }
          // A negative offset closes the block, so its id must not be used as a cell to jump to.
          if (entryLoc < 0) break;
          loc = entryLoc;
        }
      }
    }
    if (loc < 0) return kIndexFail;
    if (seek(f, static_cast<long>(loc), SEEK_SET, buffered) != 0) return kIndexFail;
  }
  // Reached with loc still -1 when the header gives no index levels.
  if (loc < 0) return kIndexFail;
  // Each pass moves loc past one record: a head at 1000 with length 100 puts the next head at
  // 1108. A match leaves the file just after the head, where the caller reads the data.
  for (;;) {
    unsigned char head[IDLENGTH_BYTES];
    if (seek(f, static_cast<long>(loc), SEEK_SET, buffered) != 0) return kIndexFail;
    if (!read_exact(f, head, IDLENGTH_BYTES, kRunCategory, buffered)) return kIndexFail;
    const std::int32_t recId = le32(head);
    const std::int32_t recLength = le32(head + 4);
    // End of the run without the cell: the walk can jump if a higher entry was seen in the index.
    if (recLength < 0) return *next == -1 ? kIndexMiss : kIndexJump;
    loc += static_cast<std::int64_t>(recLength) + IDLENGTH_BYTES;
    if (loc > INT32_MAX) return kIndexFail;
    if (recId == id) {
      *length = recLength;
      return kIndexFound;
    }
  }
}

ImageTile* DecodeTileRecord(const unsigned char* record, int length, const GRIDFILEHEADER* h, CL_BOOL* decodeFailed) {
  *decodeFailed = FALSE;
  const std::int64_t bytes = ImageTileBytes(h->TileWidth, h->TileHeight);
  auto* tile = static_cast<ImageTile*>(cl_malloc(static_cast<unsigned>(bytes)));
  if (tile == nullptr) return nullptr;
  // Only the record is cleared; the image behind it is accepted only if the decoder wrote all of
  // it.
  std::memset(tile, 0, sizeof(ImageTile));
  // For a tile of 256 × 256 this is 1078 + 65,536 = 66,614 bytes.
  const int image = BMP_PIXELS_AT + h->TileWidth * h->TileHeight;
  // A tile decoded short of its pixels would show bytes never written.
  if (length <= 0 || DecompressTileLength(TileData(tile), image, record, length) < image) {
    *decodeFailed = TRUE;
    cl_free(tile);
    return nullptr;
  }
  tile->TileWidth = h->TileWidth;
  tile->TileHeight = h->TileHeight;
  tile->srcX = 0;
  tile->srcY = 0;
  tile->srcWidth = h->TileHeight;
  tile->srcHeight = h->TileHeight;
  // The palette is copied out of the image, so changing it leaves the BMP's own colour table as
  // decoded.
  std::memcpy(tile->palette, TileData(tile) + BMP_HEADER_BYTES, sizeof tile->palette);
  tile->pPixels = TileData(tile) + BMP_PIXELS_AT;
  // Comes last, so that the function gets a tile whose size, palette and pixel pointer are set.
  tile->colorCount = GetLeastUsedPaletteEntry(tile);
  return tile;
}

// Each return of 0 also sets nGridCol to 0, which makes GetSCFImageTile return null at once.
int GetSCFImageInit(int width, int height, int centerX, int centerY, double scale, int level, char subFile, int,
                    int depthColors, int contourLines, int highlightDepth, int highlightRange, CL_POINT* tilePoint) {
  ImageWidth = width;
  ImageHeight = height;
  QVImageCenter = CL_POINT{width / 2, height / 2};
  QVImageCenterWorld = CL_POINT{centerX, centerY};
  QVImageCenterWorld_100[0] = static_cast<std::int64_t>(centerX) * 100;
  QVImageCenterWorld_100[1] = static_cast<std::int64_t>(centerY) * 100;
  MetersPerPixel = scale;
  MetersPerPixel_100000 = trunc_div(scale * 100000.0, 1.0);
  ShowDepthColors = depthColors;
  ShowContourLines = contourLines;
  HighlightDepth = highlightDepth;
  HighlightDepthRange = highlightRange;

  if (level < 0) level = level_for_scale(scale);
  if (level < 1) level = 1;
  // Written as a negation so that a NaN scale is refused along with zero and negative ones.
  if (level >= NumGrids || !(scale > 0.0)) {
    nGridCol = 0;
    return 0;
  }
  if (level != LastLevelOpened) {
    ResetReadBufferState();
    LastLevelOpened = level;
  }
  SetGridVals(level);
  SameDepthFilter = trunc_div(scale * SameDepthFilterBase, 1.0);
  DiffDepthFilter = trunc_div(scale * DiffDepthFilterBase, 1.0);
  if (tilePoint != nullptr) {
    // One cell west of the view, because the walk steps east before it looks: a view edge at 1000
    // and a width of 100 give 900.
    tilePoint->x = cl_clamp_int(static_cast<std::int64_t>(QVImageBounds.xmn) - GridWidth);
    tilePoint->y = QVImageBounds.ymn;
  }

  char name[300];
  std::snprintf(name, sizeof name, "%s%s%d%c.bin", SCFPath, MapPrefix, static_cast<int>(GridDefs[level].GridID), subFile);
  LevUsed = GridDefs[level].GridID;
  // Together with LevUsed and the cell id this is the key of the decoded-tile table.
  s_openSubFile = subFile;
  // The previous file must be closed before FidIndex is overwritten, or its handle would be lost.
  GetSCFImageTerminate();
  FidIndex = db_fopen2(name, "rb");
  if (FidIndex == nullptr) {
    nGridCol = 0;
    return 0;
  }
  if (ReadGridFileHeader(FidIndex, &FileHeader) == FALSE) {
    GetSCFImageTerminate();
    nGridCol = 0;
    return 0;
  }
  return 1;
}

// Loops until a cell yields a tile, the walk ends or something fails. Null stands for both the end
// and a failure; *dbError is set only for an empty record or one that does not decode, and is
// never cleared here.
ImageTile* GetSCFImageTile(CL_POINT* tp, int level, IHELMOCONTOUR* record, int* dbError) {
  if (FidIndex == nullptr || nGridCol == 0 || tp == nullptr) return nullptr;
  for (;;) {
    int id = -1;
    if (!step_east(tp, &id) && !next_row(tp, &id)) return nullptr;
    ImageTile* tile = nullptr;
    if (DecodedTile* kept = decoded_slot(LevUsed, s_openSubFile, id)) {
      // Found and decoded before in this file: neither index nor record is read.
      kept->lastUse = s_decodedUse++;
      tile = copy_of(kept->tile);
      if (tile == nullptr) return nullptr;
    } else {
      std::int32_t length = 0;
      std::int32_t next = -1;
      switch (SearchTileIndex(FidIndex, &FileHeader, id, TRUE, &length, &next)) {
        case kIndexFail:
          return nullptr;
        case kIndexMiss:
          continue;
        // next lies above id, so the walk goes forward over the cells that have no tile.
        case kIndexJump:
          jump_to(tp, next);
          continue;
        case kIndexFound:
          break;
      }
      if (length <= 0) {
        if (dbError != nullptr) *dbError = 1;
        return nullptr;
      }
      auto* bytes = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(length)));
      if (bytes == nullptr) return nullptr;
      if (db_fread(bytes, kRecordCategory, length, FidIndex) != length) {
        cl_free(bytes);
        return nullptr;
      }
      CL_BOOL failed = FALSE;
      tile = DecodeTileRecord(bytes, length, &FileHeader, &failed);
      cl_free(bytes);
      if (tile == nullptr) {
        if (failed != FALSE && dbError != nullptr) *dbError = 1;
        return nullptr;
      }
      // Stored before the fields of this view are filled in, so the kept tile holds only what the
      // record gave. The tile returned now carries its image even when images are not wanted.
      keep_decoded(LevUsed, s_openSubFile, id, tile);
    }
    tile->cellId = id;
    tile->level = level;
    tile->subFileId = currentSubFileID;
    tile->lastUse = 0;
    GetGridBounds(id, &tile->bounds);
    tile->bounds64 = Bounds64(tile->bounds);
    tile->tilePoint = *tp;
    ProcessiHelmoCrossingPoints(record, tile);
    const double s = MetersPerPixel;
    const int cx = QVImageCenter.x;
    const int cy = QVImageCenter.y;
    const double e = QVImageCenterWorld.x;
    const double n = QVImageCenterWorld.y;
    // With the centre at pixel 400 and world x 10000, a west edge at 9000 and scale 5 give 400 -
    // 200 = 200. Width and height are differences of truncated edges, so tiles sharing a bound
    // meet at the same pixel.
    tile->scrX = cx - trunc_div(e - tile->bounds.xmn, s);
    tile->scrWidth = cx - trunc_div(e - tile->bounds.xmx, s) - tile->scrX;
    // Screen rows grow downward while world y grows upward, so the top comes from ymx.
    tile->scrY = cy + trunc_div(n - tile->bounds.ymx, s);
    tile->scrHeight = cy + trunc_div(n - tile->bounds.ymn, s) - tile->scrY;
    return tile;
  }
}

// Clearing the pointer lets this be called repeatedly and stops GetSCFImageTile from reading a
// closed file.
void GetSCFImageTerminate() {
  if (FidIndex != nullptr) {
    db_fclose(FidIndex);
    FidIndex = nullptr;
  }
}

int ImageBoundsInFileBounds(int level, char* subFile, const MNMXCORL* bounds) {
  if (subFile == nullptr || bounds == nullptr) return 0;
  if (level != CurSubFileLev) {
    // Set before the file is opened: a level without a bounds file keeps zero sub-files and is not
    // tried again until another level is asked for.
    CurSubFileLev = level;
    nSubFiles = 0;
    char name[300];
    bool named = true;
    if (level == -2) {
      std::snprintf(name, sizeof name, "%s%sctextX.bin", SCFPath, MapPrefix);
    } else if (level >= 0 && level < NumGrids) {
      std::snprintf(name, sizeof name, "%s%s%dX.bin", SCFPath, MapPrefix, static_cast<int>(GridDefs[level].GridID));
    } else {
      named = false;
    }
    FILE* f = named ? db_fopen(name, "rb") : nullptr;
    if (f != nullptr) {
      unsigned char bytes[sizeof SubFileBounds];
      const std::size_t got = std::fread(bytes, 1, sizeof bytes, f);
      db_fclose(f);
      // Only whole records of 16 bytes count, so 40 bytes read give 2 sub-files.
      nSubFiles = static_cast<int>(got / 16);
      for (int k = 0; k < nSubFiles; ++k) {
        SubFileBounds[k] = MNMXCORL{le32(bytes + 16 * k), le32(bytes + 16 * k + 4), le32(bytes + 16 * k + 8),
                                    le32(bytes + 16 * k + 12)};
      }
    }
  }
  if (nSubFiles == 0) return 0;
  // Letter 'C' gives index 2, the third record.
  const int k = *subFile - 'A';
  if (k < 0) return 0;
  if (k >= nSubFiles) {
    *subFile = MaxSubFileID;
    return 0;
  }
  return BoundsInBound(bounds, &SubFileBounds[k], 1) != FALSE ? 1 : 0;
}

/*
 * Reads the contour labels of a view cell by cell and turns their character entries into placed
 * labels. A caller runs GetSCFCTextInit, takes tiles from GetSCFCTextTile until it returns null,
 * hands each to FormCTextLabels and frees it, then ends with GetSCFCTextTerminate. The open file,
 * its header and the current grid level are globals, so one label file is open at a time and each
 * step of the walk sets the level again. The trailer and grid-level helpers also serve the object
 * files, which end in the same five words.
 */
#include "lakechart/cl_ctext.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_records.h"
#include "lakechart/cl_tiles.h"

FILE* FidIndexCT = nullptr;
CTextFileHeader CTextHeader = {};
char CTextSubFileID = 'A';

namespace {

constexpr int kTrailerCategory = 5;
constexpr int kLabelCategory = 6;
constexpr int kMaxLabelChars = 4;

std::int32_t le32(const unsigned char* p) { return static_cast<std::int32_t>(cl_le32(p)); }

// The index search takes the tile file's header; a label or object file has
// the same index fields.
GRIDFILEHEADER as_grid_header(const CTextFileHeader& h) {
  return GRIDFILEHEADER{1, 1, h.NumPerIndexRec, h.NumIndexLevs, h.FirstIndexLoc, h.NumRecs};
}

void free_declutter_table() {
  if (TextInImageBuffer != nullptr) cl_free(TextInImageBuffer);
  TextInImageBuffer = nullptr;
  nTextInImage = 0;
}

void close_label_file() {
  if (FidIndexCT != nullptr) db_fclose(FidIndexCT);
  FidIndexCT = nullptr;
}

// Half the view in metres. The pixel count is halved as an integer, so 641 pixels at scale 10 give
// 3200; a result that is not finite or reaches 2e9 becomes 0, which keeps the cast to int defined.
int half_extent(double scale, int pixels) {
  const double v = scale * (pixels / 2);
  return std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(v) : 0;
}

}  // namespace

// Works on a copy, so a refused trailer leaves *h as it was.
CL_BOOL ParseIndexTrailer(const unsigned char* bytes, CTextFileHeader* h) {
  CTextFileHeader v{le32(bytes), le32(bytes + 4), le32(bytes + 8), le32(bytes + 12), le32(bytes + 16)};
  if (IsByteSwapNeeded() != FALSE) {
    for (std::int32_t* w : {&v.GridID, &v.NumPerIndexRec, &v.NumIndexLevs, &v.FirstIndexLoc, &v.NumRecs}) swap32(w);
  }
  if (v.NumPerIndexRec < 0 || v.NumPerIndexRec > MAX_INDEX_PER_BLOCK) return FALSE;
  if (v.NumIndexLevs < 0 || v.NumIndexLevs > MAX_INDEX_LEVELS || v.FirstIndexLoc < 0) return FALSE;
  *h = v;
  return TRUE;
}

CL_BOOL ReadIndexTrailer(FILE* f, CL_BOOL buffered, CTextFileHeader* h) {
  unsigned char bytes[INDEX_TRAILER_BYTES];
  // Both routes read the last 20 bytes; they must not be mixed, since the file layer does its own
  // seeking and reading.
  if (buffered != FALSE) {
    if (db_fseek(f, -INDEX_TRAILER_BYTES, SEEK_END) != 0) return FALSE;
    if (db_fread(bytes, kTrailerCategory, INDEX_TRAILER_BYTES, f) != INDEX_TRAILER_BYTES) return FALSE;
  } else {
    if (std::fseek(f, -INDEX_TRAILER_BYTES, SEEK_END) != 0) return FALSE;
    if (std::fread(bytes, 1, INDEX_TRAILER_BYTES, f) != INDEX_TRAILER_BYTES) return FALSE;
  }
  return ParseIndexTrailer(bytes, h);
}

int GridLevelOfId(std::int32_t gridId) {
  for (int i = 0; i < NumGrids && i < MAX_GRIDS; ++i) {
    if (GridDefs[i].GridID == gridId) return i;
  }
  return -1;
}

void GetSCFCTextInit(int width, int height, int centerX, int centerY, double scale, CL_POINT* tp, char subFile) {
  // Cleared first: with no grid columns GetSCFCTextTile returns null at once, so an early return
  // below leaves a walk that yields nothing.
  nGridCol = 0;
  MetersPerPixel = scale;
  QVImageCenter = CL_POINT{width / 2, height / 2};
  QVImageCenterWorld = CL_POINT{centerX, centerY};
  ImageWidth = width;
  ImageHeight = height;

  GetSCFCTextTerminate();
  CTextSubFileID = subFile;
  char name[300];
  const int n = std::snprintf(name, sizeof name, "%s%sctext%c.bin", SCFPath, MapPrefix, subFile);
  if (n <= 0 || n >= static_cast<int>(sizeof name)) return;
  FidIndexCT = db_fopen2(name, "rb");
  if (FidIndexCT == nullptr) return;
  CTextFileHeader h{};
  const int level = ReadIndexTrailer(FidIndexCT, TRUE, &h) != FALSE ? GridLevelOfId(h.GridID) : -1;
  if (level < 0) {
    SCFErrorTrace("%s: no usable header or grid\n", name);
    GetSCFCTextTerminate();
    return;
  }
  // Must come before the tile point is set, which uses the GridWidth of this level.
  SetGridVals(level);
  nTextInImage = 0;
  const int xh = half_extent(scale, width);
  const int yh = half_extent(scale, height);
  // The view plus one metre on each side. For centre 500000, 640 pixels and scale 10, x runs from
  // 496799 to 503201. The 64-bit sums cannot overflow before they are clamped.
  QVImageBounds = MNMXCORL{cl_clamp_int(static_cast<std::int64_t>(centerX) - 1 - xh),
                           cl_clamp_int(static_cast<std::int64_t>(centerY) - 1 - yh),
                           cl_clamp_int(static_cast<std::int64_t>(centerX) + 1 + xh),
                           cl_clamp_int(static_cast<std::int64_t>(centerY) + 1 + yh)};
  // From here on the field holds the level index, which is what SetGridVals takes, and no longer
  // the id from the file.
  h.GridID = level;
  CTextHeader = h;
  // One cell west of the view, because NextViewCell steps before it reports a cell.
  if (tp != nullptr) *tp = CL_POINT{cl_clamp_int(static_cast<std::int64_t>(QVImageBounds.xmn) - GridWidth), QVImageBounds.ymn};
  free_declutter_table();
  // Without the table the labels are drawn undecluttered.
  TextInImageBuffer = static_cast<TextInImageEntry*>(cl_malloc(sizeof(TextInImageEntry) * MAX_TEXT_IN_IMAGE));
}

CTextTile* GetSCFCTextTile(CL_POINT* tp) {
  if (nGridCol == 0 || FidIndexCT == nullptr || tp == nullptr) return nullptr;
  const GRIDFILEHEADER index = as_grid_header(CTextHeader);
  for (;;) {
    // The pass may have moved the current level between two tiles.
    SetGridVals(CTextHeader.GridID);
    int id = -1;
    if (NextViewCell(tp, &id) == FALSE) return nullptr;
    std::int32_t length = 0;
    std::int32_t next = -1;
    // The search leaves the file at the found record, so the read below has to use the same route
    // as the search.
    const CL_BOOL buffered = CurrentOpenFile >= 0 ? TRUE : FALSE;
    switch (SearchTileIndex(FidIndexCT, &index, id, buffered, &length, &next)) {
      case kIndexFail:
        return nullptr;
      case kIndexMiss:
        continue;
      case kIndexJump:
        // The index names a later cell, so the walk skips there instead of searching for every
        // cell between.
        JumpToViewCell(tp, next);
        continue;
      case kIndexFound:
        break;
    }
    // A length beyond the heap is a damaged file.
    if (length < 0 || length > ClFreeMemorySize() - 64) return nullptr;
    // Bytes that do not fill an entry are ignored: 30 bytes give 2 entries. A record of length 0
    // still returns a tile, with count 0, because null would end the walk.
    const int count = length / CTEXT_ENTRY_BYTES;
    auto* tile = static_cast<CTextTile*>(cl_malloc(static_cast<unsigned>(length) + sizeof(CTextTile)));
    if (tile == nullptr) return nullptr;
    auto* bytes = reinterpret_cast<unsigned char*>(CTextEntries(tile));
    if (length > 0) {
      const int got = buffered != FALSE ? db_fread(bytes, kLabelCategory, length, FidIndexCT)
                                        : static_cast<int>(std::fread(bytes, 1, static_cast<std::size_t>(length), FidIndexCT));
      if (got != length) {
        cl_free(tile);
        return nullptr;
      }
    }
    // Decoded in place: each word is read from the very bytes it is then written to, so no second
    // buffer is needed.
    CTextEntry* entries = CTextEntries(tile);
    for (int i = 0; i < count; ++i) {
      for (int w = 0; w < 3; ++w) {
        std::uint32_t v = cl_le32(bytes + CTEXT_ENTRY_BYTES * i + 4 * w);
        if (IsByteSwapNeeded() != FALSE) swap32(&v);
        entries[i].word[w] = v;
      }
    }
    tile->cellId = id;
    tile->subFileId = CTextSubFileID;
    tile->count = count;
    tile->tilePoint = *tp;
    GetGridBounds(id, &tile->bounds);
    return tile;
  }
}

void GetSCFCTextTerminate() {
  close_label_file();
  free_declutter_table();
}

void FormCTextLabels(ClRenderContext* ctx, const CTextTile* tile, CTextLabelSink sink) {
  if (tile == nullptr || sink == nullptr) return;
  char chars[kMaxLabelChars + 1] = {};
  int n = 0;
  std::int64_t sumX = 0;
  std::int64_t sumY = 0;
  std::int64_t sumAngle = 0;
  int exempt = 0;
  const MNMXCORL& b = tile->bounds;
  auto draw = [&](int fontSize) {
    const std::int64_t w = static_cast<std::int64_t>(b.xmx) - b.xmn;
    // Places the label at the mean of its characters. With a mean x of 2500 in a cell 5000 metres
    // wide, 250 thousandths give 1250 metres from the west edge. File y runs down from the north,
    // so it is taken from 10000 first. n must not be 0.
    const std::int64_t h = static_cast<std::int64_t>(b.ymx) - b.ymn;
    const std::int64_t x = b.xmn + (w * ((sumX / n) / 10)) / 1000;
    const std::int64_t y = b.ymn + (h * ((10000 - sumY / n) / 10)) / 1000;
    sink(ctx, chars, n, cl_clamp_int(x), cl_clamp_int(y), cl_clamp_int(sumAngle / n), fontSize, exempt);
  };
  auto restart = [&] {
    n = 0;
    sumX = 0;
    sumY = 0;
    sumAngle = 0;
  };
  const CTextEntry* entries = CTextEntries(tile);
  for (int i = 0; i < tile->count; ++i) {
    const CTextEntry& e = entries[i];
    // A label is handed out only when the next one begins; the last one is drawn after the loop.
    if (CTextStartsLabel(e) != 0) {
      if (n > 0) draw(CTextFontSize(e));
      restart();
    }
    const char c = CTextChar(e);
    // The mark counts only after the last kept character of a label, since each kept character
    // clears it again.
    if (c == '!') {
      exempt = 1;
      continue;
    }
    if (n >= kMaxLabelChars) {
      // A fifth character starts the label again; the sums go with it so a
      // later character is not placed by the ones dropped.
      restart();
      continue;
    }
    chars[n++] = c;
    sumX += CTextX(e);
    sumY += CTextY(e);
    sumAngle += CTextAngle(e);
    exempt = 0;
  }
  if (n > 0 && tile->count > 0) draw(CTextFontSize(entries[tile->count - 1]));
}

/*
 * Finds the chart objects, place names and depth around a point. The object enumeration opens the
 * file for a kind, walks the grid cells that meet a box around the point, loads one cell's records
 * at a time and hands out matching ones as heap records that the caller frees. The text
 * enumeration sits on top: its first call looks up a depth or opens a name search, and later calls
 * go on through the object enumeration it holds. Both rely on the global grid level, which every
 * step sets again because other readers move it.
 */
#include "lakechart/cl_enum.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_records.h"
#include "lakechart/cl_tilecell.h"
#include "lakechart/cl_tiles.h"
#include "lakechart/cl_utm.h"

// SCFEnumNextName leaves a cell at the first name below this; the first call of a text enumeration
// sets it back to 0.
int MinPopulation = 0;
// No cap until a label pass sets one.
int MaxNamesPerTile = INT_MAX;

namespace {

constexpr int kBlockCategory = 7;

// INT_MIN has no positive counterpart, so std::abs on it would be undefined.
int abs_kind(int kind) { return kind == INT_MIN ? INT_MAX : std::abs(kind); }

// Rounds to the nearest metre, 2.5 to 3. Negative, infinite and NaN radii become 0, and the cap of
// 1e9 keeps the cast in range.
int round_radius(double radius) {
  const double r = radius + 0.5;
  if (!std::isfinite(r) || r <= 0) return 0;
  return r > 1e9 ? 1000000000 : static_cast<int>(r);
}

MNMXCORL box_around(int x, int y, std::int64_t r) {
  return MNMXCORL{cl_clamp_int(x - r), cl_clamp_int(y - r), cl_clamp_int(x + r), cl_clamp_int(y + r)};
}

// The grid level a view of `scale` reads: the first whose metres a pixel do
// not exceed it, else the last.
int level_not_coarser(double scale) {
  // With levels of 100, 50 and 25 metres a pixel, scale 60 picks index 1, while scale 10 is finer
  // than them all and gets index 2. An empty grid table gives 0, so callers check NumGrids
  // themselves.
  for (int i = 0; i < NumGrids && i < MAX_GRIDS; ++i) {
    if (GridDefs[i].MetersPerPixel <= scale) return i;
  }
  return NumGrids > 0 ? (NumGrids <= MAX_GRIDS ? NumGrids : MAX_GRIDS) - 1 : 0;
}

bool object_file_name(int kind, double scale, char* name, int size) {
  const int k = abs_kind(kind);
  int n = 0;
  if (k == KIND_CITY) {
    n = std::snprintf(name, static_cast<std::size_t>(size), "%s%scities.bin", SCFPath, MapPrefix);
  } else if (k == KIND_LAKE) {
    n = std::snprintf(name, static_cast<std::size_t>(size), "%s%slnames.bin", SCFPath, MapPrefix);
  } else if (k == KIND_SHIELD) {
    if (NumGrids <= 0) return false;
    // Views coarser than 800 metres a pixel use the shield file of the level chosen for 800.
    const int level = level_not_coarser(scale < 800.0 ? scale : 800.0);
    n = std::snprintf(name, static_cast<std::size_t>(size), "%s%s%iS.bin", SCFPath, MapPrefix,
                      static_cast<int>(GridDefs[level].GridID));
  } else {
    n = std::snprintf(name, static_cast<std::size_t>(size), "%s%spnts.bin", SCFPath, MapPrefix);
  }
  // snprintf returns the length it wanted, so a name cut short is refused rather than opened.
  return n > 0 && n < size;
}

// TRUE while the enumeration's file is the file layer's current one; other
// readers opening and closing files in between leave it read plainly.
CL_BOOL still_current(const SCFObjectEnum* e) {
  if (e->slot < 0 || CurrentOpenFile != e->slot || e->slot >= MAX_OPENED_FILES) return FALSE;
  // The slot number alone is not enough, as the slot may by now hold another file; the key tells
  // them apart.
  return std::strcmp(OpenedFiles[e->slot], e->key) == 0 ? TRUE : FALSE;
}

bool cell_in_box(int id, const MNMXCORL& box) {
  MNMXCORL b;
  return id >= 0 && GetGridBounds(id, &b) != 0 && BoundsInBound(&b, &box, 1) != FALSE;
}

int cell_at(std::int64_t x, std::int64_t y) {
  // Points west or south of the grid give −1, which cell_in_box refuses before it asks for any
  // bounds.
  if (GridWidth <= 0 || GridHeight <= 0 || x < GridMinX || y < GridMinY) return -1;
  return GridCellID(static_cast<int>(x), static_cast<int>(y));
}

// The scan moves one cell east, or to the next row of the box; FALSE past
// the last row of the grid or the box.
bool advance(SCFObjectEnum* e) {
  std::int64_t x = static_cast<std::int64_t>(e->scan.x) + GridWidth;
  std::int64_t y = e->scan.y;
  // A box that starts outside the grid is entered at the grid's edge, not by stepping over empty
  // columns.
  if (x < GridMinX) x = GridMinX;
  if (y < GridMinY) y = GridMinY;
  int id = cell_at(x, y);
  if (!cell_in_box(id, e->box)) {
    x = QVImageBounds.xmn > GridMinX ? QVImageBounds.xmn : GridMinX;
    // The row is used up, so the scan goes one cell height north. If the first cell of that row
    // does not meet the box either, the whole scan ends.
    y = y + GridHeight;
    if (y < GridMinY) y = GridMinY;
    if (y > e->box.ymx) return false;
    id = cell_at(x, y);
    if (!cell_in_box(id, e->box)) return false;
  }
  e->scan = CL_POINT{cl_clamp_int(x), cl_clamp_int(y)};
  e->cell = id;
  return true;
}

// Places the scan so that the next advance lands on `cell`, or on the
// box's first cell of that row when the cell lies west of the box.
void jump(SCFObjectEnum* e, int cell) {
  MNMXCORL b;
  if (GetGridBounds(cell, &b) == 0) return;
  const std::int32_t x = b.xmx < e->box.xmn ? e->box.xmn : b.xmn;
  // One cell short, because advance adds GridWidth first: for a cell starting at 5000 with width
  // 1000 the scan is set to 4000. The row is the cell's own.
  e->scan = CL_POINT{cl_clamp_int(static_cast<std::int64_t>(x) - GridWidth), b.ymn};
}

// Leaves the enumeration with no block, which walk_records takes as the sign to load the next.
// Clearing returned makes the name cap count afresh in each cell.
void free_block(SCFObjectEnum* e) {
  if (e->records != nullptr) cl_free(e->records);
  e->records = nullptr;
  e->count = 0;
  e->next = 0;
  e->returned = 0;
}

// Loads the next cell block that the file holds inside the box; FALSE at
// the end or on a failed read.
bool load_block(SCFObjectEnum* e, int recordBytes) {
  free_block(e);
  const GRIDFILEHEADER index{1, 1, e->trailer.NumPerIndexRec, e->trailer.NumIndexLevs, e->trailer.FirstIndexLoc,
                             e->trailer.NumRecs};
  for (;;) {
    if (!advance(e)) return false;
    // Asked again for every cell, since another reader may have changed the file layer's current
    // file between two calls.
    const CL_BOOL buffered = still_current(e);
    std::int32_t length = 0;
    std::int32_t next = -1;
    switch (SearchTileIndex(e->fid, &index, e->cell, buffered, &length, &next)) {
      case kIndexFail:
        return false;
      case kIndexMiss:
        continue;
      case kIndexJump:
        jump(e, next);
        continue;
      case kIndexFound:
        break;
    }
    if (length < 0 || length > ClFreeMemorySize() - 64) return false;
    // An empty cell still gets one byte, so that records is not null while a block is loaded.
    auto* bytes = static_cast<unsigned char*>(cl_malloc(static_cast<unsigned>(length > 0 ? length : 1)));
    if (bytes == nullptr) return false;
    if (length > 0) {
      const int got = buffered != FALSE ? db_fread(bytes, kBlockCategory, length, e->fid)
                                        : static_cast<int>(std::fread(bytes, 1, static_cast<std::size_t>(length), e->fid));
      if (got != length) {
        cl_free(bytes);
        return false;
      }
    }
    e->records = bytes;
    // A partial record at the end is dropped.
    e->count = length / recordBytes;
    e->next = 0;
    e->returned = 0;
    GetGridBounds(e->cell, &e->cellBounds);
    return true;
  }
}

// Turns ten-thousandths of a cell, counted from its west and south edges, into metres. The
// division by 10 comes first, so the last digit is lost: 2509 in a cell 5000 wide gives 250
// thousandths, or 1250 metres.
CL_POINT position_in(const MNMXCORL& b, int x, int y) {
  const std::int64_t w = static_cast<std::int64_t>(b.xmx) - b.xmn;
  const std::int64_t h = static_cast<std::int64_t>(b.ymx) - b.ymn;
  return CL_POINT{cl_clamp_int(b.xmn + ((x / 10) * w) / 1000), cl_clamp_int(b.ymn + ((y / 10) * h) / 1000)};
}

// Record and text share one heap block, so a single cl_free releases both and the text must not
// outlive the record. A null text is allowed when len is 0 or less.
SCFObjectRecord* new_record(int kind, int type, int population, int code, CL_POINT at, const char* text, int len) {
  if (len < 0) len = 0;
  auto* r = static_cast<SCFObjectRecord*>(cl_malloc(static_cast<unsigned>(sizeof(SCFObjectRecord) + len + 1)));
  if (r == nullptr) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->kind = kind;
  r->type = type;
  r->population = population;
  r->code = code;
  r->x = at.x;
  r->y = at.y;
  r->textLength = len;
  r->text = reinterpret_cast<char*>(r + 1);
  if (len > 0) std::memcpy(r->text, text, static_cast<std::size_t>(len));
  r->text[len] = '\0';
  return r;
}

// Writes up to maxLen + 1 bytes, as the terminator comes on top of maxLen; a negative maxLen still
// writes the terminator.
int copy_out(char* buf, int maxLen, const char* text, int len) {
  int n = len < maxLen ? len : maxLen;
  if (n < 0) n = 0;
  std::memcpy(buf, text, static_cast<std::size_t>(n));
  buf[n] = '\0';
  return n;
}

// The nearest contour depth around the query point in the tiles of its
// level, else the depth band at the point. TRUE with a contour depth.
bool depth_lookup(ClEnumText* s, char* contour, char* fallback) {
  contour[0] = '\0';
  fallback[0] = '\0';
  // Ring distance in tile pixels of the nearest contour so far; 0 means a contour at the point
  // itself and stops all loops.
  int best = INT_MAX;
  // Contours are looked for only within half the radius, while the view opened below spans all of
  // it: 50 pixels give 25 rings and a side of 101.
  const int rings = s->radiusPixels / 2;
  const int side = 2 * (s->radiusPixels < 100000 ? s->radiusPixels : 100000) + 1;
  for (char letter = 'A'; letter <= MaxSubFileID && best > 0; ++letter) {
    if (ImageBoundsInFileBounds(s->level, &letter, &QVImageBounds) == 0) continue;
    CL_POINT tp{};
    if (GetSCFImageInit(side, side, s->centerX, s->centerY, s->scale, s->level, letter, 0, ShowDepthColors,
                        ShowContourLines, HighlightDepth, HighlightDepthRange, &tp) == 0) {
      GetSCFImageTerminate();
      continue;
    }
    int dbError = 0;
    while (best > 0) {
      ImageTile* t = GetSCFImageTile(&tp, s->level, nullptr, &dbError);
      if (t == nullptr) break;
      const MNMXCORL& b = t->bounds;
      // A cell without extent would otherwise divide by zero.
      const std::int64_t w = b.xmx != b.xmn ? static_cast<std::int64_t>(b.xmx) - b.xmn : 1;
      const std::int64_t h = b.ymx != b.ymn ? static_cast<std::int64_t>(b.ymx) - b.ymn : 1;
      // The query point in this tile's pixels. It may lie outside the tile: 300 metres west of a
      // tile 256 pixels and 2560 metres wide gives −30.
      const int px = cl_clamp_int((static_cast<std::int64_t>(s->centerX) - b.xmn) * t->TileWidth / w);
      const int py = cl_clamp_int((static_cast<std::int64_t>(s->centerY) - b.ymn) * t->TileHeight / h);
      char text[ELEV_TEXT_SIZE];
      unsigned char code[4];
      // Records a hit from text and code, which hold the result of the latest GetTileElevAtPoint
      // call, so it must run before the next probe.
      auto take = [&](int ring, int x, int y) {
        best = ring;
        std::snprintf(contour, ELEV_TEXT_SIZE, "%s", text);
        s->depthPixel = CL_POINT{x, y};
        s->depthCell = t->cellId;
        CL_POINT world;
        TilePointToWorldPoint64(&world, x, y, t);
        s->depthWorld = world;
        std::memcpy(s->code, code, sizeof code);
      };
      // A result of 2 is a contour and ends the search; 1 is a depth band, of which the first one
      // met is kept as the fallback.
      const int here = GetTileElevAtPoint(px, py, t, code, text);
      if (here == 2) {
        take(0, px, py);
      } else if (here == 1 && fallback[0] == '\0') {
        std::snprintf(fallback, ELEV_TEXT_SIZE, "%s", text);
      }
      // Square rings around the point, nearest first, from the first that
      // reaches the tile to the last that still crosses it.
      const std::int64_t cx = px;
      const std::int64_t cy = py;
      const std::int64_t w1 = t->TileWidth - 1;
      const std::int64_t h1 = t->TileHeight - 1;
      // For px = −30, with the point level with the tile, this starts at ring 30, whose right side
      // is column 0; nearer rings would miss the tile. It is at least 1, since ring 0 was probed
      // above.
      const std::int64_t first = std::max({std::int64_t{1}, -cx, cx - w1, -cy, cy - h1});
      const std::int64_t last = std::min<std::int64_t>(rings, std::max({cx, w1 - cx, cy, h1 - cy}));
      // The test against best lets later tiles and sub-files replace a hit only with a strictly
      // nearer one.
      for (std::int64_t d = first; d <= last && d < best; ++d) {
        const std::int64_t x0 = cx - d, x1 = cx + d;
        const std::int64_t y0 = cy - d, y1 = cy + d;
        auto probe = [&](std::int64_t i, std::int64_t j) {
          const int x = cl_clamp_int(i);
          const int y = cl_clamp_int(j);
          if (GetTileElevAtPoint(x, y, t, code, text) != 2) return false;
          take(static_cast<int>(d), x, y);
          return true;
        };
        bool hit = false;
        // Top and bottom rows with their corners, then the two sides without them, so no pixel is
        // read twice. Ring 2 around (5, 5) takes rows 3 and 7 over columns 3 to 7, then columns 3
        // and 7 over rows 4 to 6: 16 pixels.
        for (std::int64_t i = x0; i <= x1 && !hit; ++i) hit = probe(i, y0) || probe(i, y1);
        for (std::int64_t j = y0 + 1; j < y1 && !hit; ++j) hit = probe(x0, j) || probe(x1, j);
      }
      cl_free(t);
    }
    GetSCFImageTerminate();
  }
  return contour[0] != '\0';
}

}  // namespace

int SCFBeginEnumObjects(int x, int y, double radius, double scale, int kind, SCFObjectEnum** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  auto* e = static_cast<SCFObjectEnum*>(cl_malloc(sizeof(SCFObjectEnum)));
  if (e == nullptr) return 0;
  std::memset(e, 0, sizeof *e);
  e->centerX = x;
  e->centerY = y;
  e->kind = kind;
  e->level = -1;
  e->slot = -1;
  char name[300];
  if (object_file_name(kind, scale, name, sizeof name)) e->fid = db_fopen2(name, "rb");
  if (e->fid == nullptr) {
    cl_free(e);
    return 0;
  }
  // Slot and key are noted right after the open, while this file is the current one; still_current
  // compares against them.
  e->slot = CurrentOpenFile;
  FileKeyOf(name, e->key);
  if (ReadIndexTrailer(e->fid, still_current(e), &e->trailer) == FALSE ||
      (e->level = GridLevelOfId(e->trailer.GridID)) < 0) {
    db_fclose(e->fid);
    cl_free(e);
    return 0;
  }
  // The scan start below needs the GridWidth of this level.
  SetGridVals(e->level);
  e->box = box_around(x, y, round_radius(radius));
  e->scan = CL_POINT{cl_clamp_int(static_cast<std::int64_t>(e->box.xmn) - GridWidth), e->box.ymn};
  *out = e;
  return 1;
}

namespace {

// Walks the records of the enumeration's cells from where it stands. `take`
// looks at one record: it gives the record to hand out, or null to go on,
// setting *endCell to leave the rest of the cell or *failed to end.
template <typename Take>
int walk_records(SCFObjectEnum* e, SCFObjectRecord** out, int recordBytes, Take take) {
  if (out != nullptr) *out = nullptr;
  if (e == nullptr || out == nullptr || e->level < 0) return 0;
  // Depth lookups or other readers may have changed the grid level since the last call.
  SetGridVals(e->level);
  const int wanted = abs_kind(e->kind);
  for (;;) {
    while (e->records != nullptr && e->next < e->count) {
      bool endCell = false;
      bool failed = false;
      // next moves on before the record is looked at, so the following call resumes behind the one
      // handed out.
      SCFObjectRecord* r = take(e->records + static_cast<std::size_t>(recordBytes) * e->next++, wanted, &endCell, &failed);
      if (failed) return 0;
      if (r != nullptr) {
        *out = r;
        return 1;
      }
      if (endCell) break;
    }
    if (!load_block(e, recordBytes)) {
      free_block(e);
      return 0;
    }
  }
}

}  // namespace

int SCFEnumNextObject(SCFObjectEnum* e, SCFObjectRecord** out) {
  return walk_records(e, out, POINT_RECORD_BYTES, [e](const unsigned char* bytes, int wanted, bool*, bool* failed) {
    PointObject p;
    DecodePointRec(&p, bytes);
    const CL_POINT at = position_in(e->cellBounds, p.x, p.y);
    // The file keeps only a position within the cell, and a cell may stick out of the box, so each
    // record is tested by itself.
    if (PointInBound(at.x, at.y, &e->box) == FALSE || p.kind != wanted) return static_cast<SCFObjectRecord*>(nullptr);
    char* text = nullptr;
    int len = 0;
    // Tests the kind as the caller gave it, sign included, whereas the filter above uses its
    // absolute value.
    if (e->kind >= KIND_SYMBOL) len = GetObjectText(&p, &text);
    SCFObjectRecord* r = new_record(p.kind, p.value, 16, 1, at, text, text != nullptr ? len : 0);
    if (text != nullptr) cl_free(text);
    *failed = r == nullptr;
    return r;
  });
}

int SCFEnumNextName(SCFObjectEnum* e, SCFObjectRecord** out) {
  return walk_records(e, out, NAME_RECORD_BYTES, [e](const unsigned char* bytes, int wanted, bool* endCell, bool* failed) {
    SCFObjectRecord* none = nullptr;
    // Counts only names handed out from this cell, not those passed over for kind or position.
    if (e->returned >= MaxNamesPerTile) {
      *endCell = true;
      return none;
    }
    NameObject n;
    DecodeNameRec(&n, bytes);
    // The stored count is unsigned; without the cap a large one would turn negative and end the
    // cell as too small.
    const int population = n.population > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(n.population);
    // Names come most populous first: one below the minimum ends the cell.
    if (population < MinPopulation) {
      *endCell = true;
      return none;
    }
    const CL_POINT at = position_in(e->cellBounds, n.x, n.y);
    // Name records number their kinds 10 below the kinds of the enumeration.
    if (n.kind + 10 != wanted || PointInBound(at.x, at.y, &e->box) == FALSE) return none;
    // The stored length may claim more than the name holds.
    int len = static_cast<int>(std::strlen(n.name));
    if (n.nameLength < len) len = n.nameLength;
    if (len > PLACE_NAME_BYTES - 1) len = PLACE_NAME_BYTES - 1;
    // The code is read as a number only for kind 2; other names carry 1.
    const int code = n.kind == 2 ? std::atoi(n.code) : 1;
    SCFObjectRecord* r = new_record(n.kind + 10, n.kind, population, code, at, n.name, len);
    *failed = r == nullptr;
    if (r != nullptr) ++e->returned;
    return r;
  });
}

void SCFEndEnumObjects(SCFObjectEnum* e) {
  // Runs before the null test, so it also happens when there is no enumeration to end.
  GetObjectText(nullptr, nullptr);
  if (e == nullptr) return;
  if (e->fid != nullptr) db_fclose(e->fid);
  free_block(e);
  cl_free(e);
}

int SCFGetNavaidData(const SCFObjectRecord* rec, int* x, int* y, int* symbol) {
  if (rec == nullptr || rec->kind != KIND_SYMBOL) return 0;
  *x = rec->x;
  *y = rec->y;
  *symbol = rec->type;
  return 1;
}

int SCFGetChartText(const SCFObjectRecord* rec, int kind, int* x, int* y, char* dst, int len) {
  if (rec == nullptr || dst == nullptr) return 0;
  // Kind 0 accepts any record. The result is the number of characters copied, so an empty text
  // returns 0 just like a refusal.
  if (kind != 0 && kind != rec->kind) return 0;
  *x = rec->x;
  *y = rec->y;
  return copy_out(dst, len, rec->text, rec->textLength);
}

int SCFGetHighwayShieldData() { return 1; }

int FindObjectName(const char* text, int len, int id, char* dst, int dstSize) {
  if (dst == nullptr || dstSize <= 0) return 0;
  dst[0] = '\0';
  if (text == nullptr || len <= 0) return 0;
  char key[16];
  // The bar and the comma enclose the number, so id 12 does not match inside "|112,". The longest
  // id needs 13 characters and the terminator, which fits.
  const int k = std::snprintf(key, sizeof key, "|%d,", id);
  for (int at = 0; at + k <= len; ++at) {
    if (std::memcmp(text + at, key, static_cast<std::size_t>(k)) != 0) continue;
    int end = at + k;
    while (end < len && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
    // From "|12,North Bay" this copies "North Bay". A name that does not fit is cut, and an empty
    // one still counts as found.
    copy_out(dst, dstSize - 1, text + at + k, end - at - k);
    return 1;
  }
  return 0;
}

int SCFGetObjectNameFromID(int id, char* dst, int dstSize) {
  if (dst == nullptr || dstSize <= 0) return 0;
  dst[0] = '\0';
  char name[300];
  const int n = std::snprintf(name, sizeof name, "%s%sobjlst.txt", SCFPath, MapPrefix);
  if (n <= 0 || n >= static_cast<int>(sizeof name)) return 0;
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return 0;
  char text[OBJLST_BYTES];
  // Only the first OBJLST_BYTES of the list are searched; the text has no terminator, so
  // FindObjectName works by length.
  const int got = static_cast<int>(std::fread(text, 1, sizeof text, f));
  db_fclose(f);
  return FindObjectName(text, got, id, dst, dstSize);
}

int SCFBeginEnumObjectsText(int x, int y, double radius, double scale, SCFTextEnum** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  const std::int64_t r = round_radius(radius);
  // Set before any lookup, because depth_lookup uses it to pick the sub-files that meet the area.
  QVImageBounds = box_around(x, y, r + 1);
  WantExtendedText = 1;
  auto* s = static_cast<ClEnumText*>(cl_malloc(sizeof(ClEnumText)));
  if (s == nullptr) return 0;
  std::memset(s, 0, sizeof *s);
  s->centerX = x;
  s->centerY = y;
  s->radius = radius;
  s->scale = scale;
  const double pixels = scale > 0 ? radius / scale : 0.0;
  // A radius of 500 metres at scale 10 gives 50 pixels; a scale of 0 or less gives 0, which leaves
  // only the point itself to probe.
  s->radiusPixels = std::isfinite(pixels) && pixels > 0 ? (pixels < 1e9 ? static_cast<int>(pixels) : 1000000000) : 0;
  // No file is opened yet; the first SCFEnumNextObjectText does the lookup.
  s->firstCall = 1;
  s->sub = nullptr;
  *out = s;
  return 1;
}

int SCFEnumNextObjectText(SCFTextEnum* s, char* buf, int maxLen) {
  if (s == nullptr || buf == nullptr || maxLen < 0) return 0;
  buf[0] = '\0';
  if (s->firstCall != 0) {
    s->firstCall = 0;
    MinPopulation = 0;
    s->level = level_not_coarser(s->scale);
    // Levels from MaxDepthLayer on answer with a depth and then the symbols; lower ones answer
    // with a lake name.
    if (NumGrids > 0 && s->level >= MaxDepthLayer) {
      char contour[ELEV_TEXT_SIZE];
      char fallback[ELEV_TEXT_SIZE];
      const bool found = depth_lookup(s, contour, fallback);
      // Opened after the depth lookup and before its text is returned, so that later calls go on
      // with the symbols. If the open fails, sub stays null and those calls return 0.
      SCFBeginEnumObjects(s->centerX, s->centerY, s->radius, s->scale, KIND_SYMBOL, &s->sub);
      if (found) {
        copy_out(buf, maxLen, contour, static_cast<int>(std::strlen(contour)));
        s->textState = 1;
        return 1;
      }
      if (fallback[0] != '\0') {
        copy_out(buf, maxLen, fallback, static_cast<int>(std::strlen(fallback)));
        s->textState = 2;
        return 1;
      }
    } else {
      SCFBeginEnumObjects(s->centerX, s->centerY, s->radius, s->scale, KIND_LAKE, &s->sub);
    }
  }
  if (s->sub == nullptr) return 0;
  SCFObjectRecord* r = nullptr;
  if (abs_kind(s->sub->kind) == KIND_LAKE) {
    SCFObjectRecord* best = nullptr;
    while (SCFEnumNextName(s->sub, &r) != 0) {
      // Keeps the most populous name, the first one on a tie, and frees the others. The loop uses
      // up the enumeration, so a query gives a single lake name.
      if (r->textLength > 0 && (best == nullptr || r->population > best->population)) {
        if (best != nullptr) cl_free(best);
        best = r;
      } else {
        cl_free(r);
      }
    }
    if (best == nullptr) return 0;
    copy_out(buf, maxLen, best->text, best->textLength);
    cl_free(best);
    return 1;
  }
  if (SCFEnumNextObject(s->sub, &r) == 0) return 0;
  if (r->textLength > 0) {
    copy_out(buf, maxLen, r->text, r->textLength);
  } else {
    // A symbol without text of its own is named from the object list by its type. The size counts
    // the terminator, hence maxLen + 1; with no entry the text stays empty and the call still
    // returns 1.
    SCFGetObjectNameFromID(r->type, buf, maxLen + 1);
  }
  cl_free(r);
  return 1;
}

void SCFEndEnumObjectsText(SCFTextEnum* s) {
  if (s == nullptr) return;
  if (s->sub != nullptr) SCFEndEnumObjects(s->sub);
  cl_free(s);
}

CL_BOOL ClBeginEnumObjectsText(ClInstanceHandle h, double lat, double lon, double radius, double scale,
                               ClEnumTextHandle* out) {
  if (out == nullptr) return FALSE;
  *out = nullptr;
  // Without a zone there is no UTM frame to convert the position into.
  if (h == nullptr || h->iZone == 0) return FALSE;
  double e = 0;
  double n = 0;
  int natural = 0;
  Convert_Geodetic_To_UTM(lat, lon, h->iZone, &natural, nullptr, &e, &n, ScfQv_lGetUtmZoneHemisphere());
  if (!std::isfinite(e) || !std::isfinite(n)) return FALSE;
  // Limited as a double first, because casting a value beyond the 64-bit range is undefined; the
  // second clamp brings it down to int.
  const int x = cl_clamp_int(static_cast<std::int64_t>(std::fmax(std::fmin(e, 4e18), -4e18)));
  const int y = cl_clamp_int(static_cast<std::int64_t>(std::fmax(std::fmin(n, 4e18), -4e18)));
  return SCFBeginEnumObjectsText(x, y, radius, scale, out) != 0 ? TRUE : FALSE;
}

CL_BOOL ClEnumNextObjectText(ClEnumTextHandle e, char* buf, int bufLen) {
  if (e == nullptr || buf == nullptr || bufLen <= 0) return FALSE;
  // bufLen includes the terminator, so a buffer of 1 yields an empty text.
  return SCFEnumNextObjectText(e, buf, bufLen - 1) != 0 ? TRUE : FALSE;
}

void ClEndEnumObjectsText(ClEnumTextHandle e) {
  if (e == nullptr) return;
  SCFEndEnumObjectsText(e);
}

// The bottom-type picture of a chart pane: one byte per grid cell, the cell's
// hardness or vegetation as a position in the colour table with three bits of
// fraction, so that the blit can blend neighbouring cells as it scales.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_internal.h"
#include "livemap/u_mapgenerator_render.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

BT_OVERLAY BTRenderingOverlay;
BT_OVERLAY BTRenderingOverlayRight;
U8 pBTOverlay[MWL_BT_BYTES];
U8 pBTOverlayRight[MWL_BT_BYTES];

namespace {

constexpr S32 kGrid = MWSHMGRID_SIZE;

U8 empty_byte(S32 t) { return static_cast<U8>(8 * (t + 2)); }

// The byte of grid value v (not -1) in a table of t colours.
U8 encode(const BT_OVERLAY* p, S32 v, S32 t) {
  if (v < p->m_s32RangeMin0) return empty_byte(t);
  if (v >= p->m_s32RangeMaxTop) return static_cast<U8>(8 * t + 15);
  return static_cast<U8>((v - p->m_s32RangeMin0) * 8 * t / (p->m_s32RangeMax - p->m_s32RangeMin));
}

// A kind's four settings against their InUse copies: all copied and TRUE
// when any differs.
bool take_kind(double dOpacity, double& dOpacityInUse, S32 s32Min, S32& s32MinInUse, S32 s32Max, S32& s32MaxInUse,
               S32 s32Palette, S32& s32PaletteInUse) {
  if (dOpacity == dOpacityInUse && s32Min == s32MinInUse && s32Max == s32MaxInUse && s32Palette == s32PaletteInUse) {
    return false;
  }
  dOpacityInUse = dOpacity;
  s32MinInUse = s32Min;
  s32MaxInUse = s32Max;
  s32PaletteInUse = s32Palette;
  return true;
}

// ---- What the last full redraw of a pane drew from ----
// A full redraw whose inputs are those of the pane's last one (the same
// picture, grid array, bytes and window or a larger one) gives the bytes the
// picture holds wherever the grid kept its values and the picture is as the
// pane's redraws left it. Only the tiles where a value changed, a tile an
// incremental redraw marked, a tile whose bytes someone else wrote and the
// cells of a grown window are then drawn again. All of it is guarded by
// RES_MWL_BUFFER.

constexpr S32 kTile = 64;
constexpr S32 kTiles = kGrid / kTile;
static_assert(kGrid % kTile == 0);

// Grid cells [x0, x1) × [y0, y1).
struct CELLS {
  S32 x0, x1, y0, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

bool holds(const CELLS& outer, const CELLS& inner) {
  return inner.empty() ||
         (outer.x0 <= inner.x0 && inner.x1 <= outer.x1 && outer.y0 <= inner.y0 && inner.y1 <= outer.y1);
}

// The bytes of grid values: bytes[v - lo] for lo <= v < hi, below under lo
// (the empty byte), above from hi on.
struct BYTE_TABLE {
  std::vector<U8> bytes;
  S32 lo = 0, hi = 0, t = 0;
  U8 below = 0, above = 0;
  bool operator==(const BYTE_TABLE&) const = default;
  U8 of(S16 v) const {
    if (v == -1 || v < lo) return below;
    return v >= hi ? above : bytes[static_cast<size_t>(v - lo)];
  }
};

struct BT_MEMO {
  const BT_OVERLAY* pOwner = nullptr;
  bool bValid = false;
  const U8* pPicture = nullptr;
  const S16 (*pArray)[kGrid] = nullptr;
  BYTE_TABLE table;
  CELLS window{0, 0, 0, 0};
  U32 u32Generation = 0;
  std::unique_ptr<S16[]> pGrid;  // the window's values as read, [x * kGrid + y]
  std::unique_ptr<U8[]> pShown;  // the picture as the pane's redraws left it
  std::array<U8, kTiles * kTiles> dirty{};  // [tx * kTiles + ty]: drawn since by an incremental redraw
};

// The two panes and room for records set up elsewhere: a new record takes a
// free slot or one that serves nothing, else the slots are given round.
BT_MEMO s_memos[4];
size_t s_nextSlot = 0;
std::atomic<bool> s_bUseMemo{true};
std::atomic<U32> s_u32MemoRedraws{0};  // full redraws drawn from a memo

BT_MEMO* find_memo(const BT_OVERLAY* p) {
  for (BT_MEMO& m : s_memos) {
    if (m.pOwner == p) return &m;
  }
  return nullptr;
}

BT_MEMO& memo_for(const BT_OVERLAY* p) {
  if (BT_MEMO* m = find_memo(p)) return *m;
  for (BT_MEMO& m : s_memos) {
    if (m.pOwner == nullptr || !m.bValid) {
      m.pOwner = p;
      m.bValid = false;
      return m;
    }
  }
  BT_MEMO& m = s_memos[s_nextSlot];
  s_nextSlot = (s_nextSlot + 1) % std::size(s_memos);
  m.pOwner = p;
  m.bValid = false;
  return m;
}

// A full redraw has just drawn the window from the grid: all of it kept.
void take_memo(BT_MEMO& m, const BT_OVERLAY* p, const S16 (*pBT)[kGrid], BYTE_TABLE&& table, const CELLS& win) {
  if (!m.pGrid) m.pGrid = std::make_unique_for_overwrite<S16[]>(static_cast<size_t>(kGrid) * kGrid);
  if (!m.pShown) m.pShown = std::make_unique_for_overwrite<U8[]>(MWL_BT_BYTES);
  std::memcpy(m.pShown.get(), p->ps32BtBuffer, MWL_BT_BYTES);
  if (!win.empty()) {
    for (S32 x = win.x0; x < win.x1; ++x) {
      std::memcpy(&m.pGrid[static_cast<size_t>(x) * kGrid + static_cast<size_t>(win.y0)], &pBT[x][win.y0],
                  static_cast<size_t>(win.y1 - win.y0) * sizeof(S16));
    }
  }
  m.bValid = true;
  m.pPicture = p->ps32BtBuffer;
  m.pArray = pBT;
  m.table = std::move(table);
  m.window = win;
  m.u32Generation = p->sPicture.u32Generation;
  m.dirty.fill(0);
}

bool memo_serves(const BT_MEMO& m, const BT_OVERLAY* p, const S16 (*pBT)[kGrid], const BYTE_TABLE& table,
                 const CELLS& win) {
  return m.bValid && m.pPicture == p->ps32BtBuffer && m.pArray == pBT && m.table == table && holds(win, m.window) &&
         m.u32Generation == p->sPicture.u32Generation;
}

// Tile (tx, ty) as the full redraw leaves it: the empty byte, then the coded
// byte of each cell of the window with data. Its cells of the window are
// kept in the memo.
void redo_tile(BT_MEMO& m, const S16 (*pBT)[kGrid], const CELLS& win, S32 tx, S32 ty, U8* pPicture,
               mapgenerator_detail::CHANGED_BOX& box) {
  alignas(64) U8 tile[kTile][kTile];  // [y][x] within the tile
  const S32 x0 = tx * kTile, y0 = ty * kTile;
  const S32 ja = std::clamp(win.y0 - y0, 0, kTile), jb = std::clamp(win.y1 - y0, 0, kTile);
  const U8 empty = m.table.below;
  for (S32 i = 0; i < kTile; ++i) {
    const S32 x = x0 + i;
    if (x < win.x0 || x >= win.x1 || ja >= jb) {
      for (S32 j = 0; j < kTile; ++j) tile[j][i] = empty;
      continue;
    }
    const S16* column = &pBT[x][y0];
    for (S32 j = 0; j < ja; ++j) tile[j][i] = empty;
    for (S32 j = ja; j < jb; ++j) tile[j][i] = m.table.of(column[j]);
    for (S32 j = jb; j < kTile; ++j) tile[j][i] = empty;
    std::memcpy(&m.pGrid[static_cast<size_t>(x) * kGrid + static_cast<size_t>(y0 + ja)], column + ja,
                static_cast<size_t>(jb - ja) * sizeof(S16));
  }
  for (S32 j = 0; j < kTile; ++j) {
    const S32 row = kGrid - 1 - (y0 + j);
    const size_t at = static_cast<size_t>(row) * kGrid + static_cast<size_t>(x0);
    box.add(tile[j], pPicture + at, kTile, x0, row);
    std::memcpy(pPicture + at, tile[j], kTile);
    std::memcpy(&m.pShown[at], tile[j], kTile);
  }
}

// The full redraw over a picture the memo holds: the tiles where the grid
// differs from its copy, the marked ones and those of the window's growth
// drawn again, and the picture stamped with the box of the bytes that
// changed (an unchanged picture keeps its stamp).
void redraw_changed(BT_MEMO& m, BT_OVERLAY* p, const S16 (*pBT)[kGrid], const CELLS& win) {
  // Bytes written by anyone but the pane's redraws: their tiles drawn again
  // (rows are stored bottom-up).
  mapgenerator_detail::changed_pieces(p->ps32BtBuffer, m.pShown.get(), kGrid, kGrid, kTile, [&](S32 row, S32 tx) {
    m.dirty[static_cast<size_t>(tx * kTiles + (kGrid - 1 - row) / kTile)] = 1;
  });
  const CELLS& old = m.window;
  if (!old.empty()) {
    for (S32 x = old.x0; x < old.x1; ++x) {
      const S16* now = pBT[x];
      const S16* was = &m.pGrid[static_cast<size_t>(x) * kGrid];
      U8* dirty = &m.dirty[static_cast<size_t>(x / kTile) * kTiles];
      for (S32 y = old.y0; y < old.y1;) {
        const S32 ty = y / kTile;
        const S32 end = std::min(old.y1, (ty + 1) * kTile);
        if (dirty[ty] == 0 && std::memcmp(now + y, was + y, static_cast<size_t>(end - y) * sizeof(S16)) != 0) {
          dirty[ty] = 1;
        }
        y = end;
      }
    }
  }
  mapgenerator_detail::CHANGED_BOX box(kGrid);
  for (S32 tx = 0; tx < kTiles; ++tx) {
    for (S32 ty = 0; ty < kTiles; ++ty) {
      U8& dirty = m.dirty[static_cast<size_t>(tx * kTiles + ty)];
      if (dirty == 0) {
        // A tile with cells of the window that the last one lacked.
        const CELLS in{std::max(win.x0, tx * kTile), std::min(win.x1, (tx + 1) * kTile), std::max(win.y0, ty * kTile),
                       std::min(win.y1, (ty + 1) * kTile)};
        if (holds(old, in)) continue;
      }
      redo_tile(m, pBT, win, tx, ty, p->ps32BtBuffer, box);
      dirty = 0;
    }
  }
  m.window = win;
  box.stamp(&p->sPicture);
  m.u32Generation = p->sPicture.u32Generation;
}

// An incremental redraw of cells `win` has just stamped the picture (over
// generation `u32Before`): its tiles are marked for the next full redraw,
// which writes the empty byte where the incremental one kept a byte.
void mark_incremental(const BT_OVERLAY* p, const CELLS& win, U32 u32Before) {
  BT_MEMO* m = find_memo(p);
  if (m == nullptr || !m->bValid) return;
  if (m->u32Generation != u32Before || m->pPicture != p->ps32BtBuffer) {
    m->bValid = false;
    return;
  }
  if (!win.empty()) {
    for (S32 tx = win.x0 / kTile; tx <= (win.x1 - 1) / kTile; ++tx) {
      for (S32 ty = win.y0 / kTile; ty <= (win.y1 - 1) / kTile; ++ty) {
        m->dirty[static_cast<size_t>(tx * kTiles + ty)] = 1;
      }
    }
  }
  m->u32Generation = p->sPicture.u32Generation;
}

// After an incremental redraw wrote cells `win`: the memo's picture follows.
void follow_incremental(const BT_OVERLAY* p, const CELLS& win) {
  BT_MEMO* m = find_memo(p);
  if (m == nullptr || !m->bValid || win.empty()) return;
  for (S32 y = win.y0; y < win.y1; ++y) {
    const size_t at = static_cast<size_t>(kGrid - 1 - y) * kGrid + static_cast<size_t>(win.x0);
    std::memcpy(&m->pShown[at], p->ps32BtBuffer + at, static_cast<size_t>(win.x1 - win.x0));
  }
}

}  // namespace

namespace mapgenerator_detail {

void bottom_bytes(const S16 (*pBT)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1, const U8* pBytes, S32 lo, S32 hi,
                  U8 below, U8 above, U8* pPicture) {
  // Each cell is coded into the tile (kKeep: a cell without data), then the
  // tile's rows written whole, bottom row first.
  constexpr U16 kKeep = 0x100;
  by_column_tiles<U16>(
      pBT, x0, x1, y0, y1,
      [=](S16 v) -> U16 {
        const U16 b = v < lo ? below : (v >= hi ? above : pBytes[v - lo]);
        return v == -1 ? kKeep : b;
      },
      [pPicture](S32 y, S32 x, const U16* in, S32 n) {
        U8* out = pPicture + static_cast<size_t>(kGrid - 1 - y) * kGrid + x;
        if (y + kColumnTile < kGrid) __builtin_prefetch(out - static_cast<size_t>(kColumnTile) * kGrid, 1);
        for (S32 i = 0; i < n; ++i) out[i] = in[i] == kKeep ? out[i] : static_cast<U8>(in[i]);
      });
}

bool bt_memo(bool bOn) { return s_bUseMemo.exchange(bOn); }
U32 bt_memo_redraws() { return s_u32MemoRedraws; }

}  // namespace mapgenerator_detail

void U_MAPGENERATOR_bInitBtOverlay(BT_OVERLAY* p, char* pBtData) {
  if (p == nullptr || pBtData == nullptr) return;
  p->ps32BtBuffer = reinterpret_cast<U8*>(pBtData);
  U_MAPGENERATOR_vPictureRewritten(&p->sPicture);
  p->s32BtType = 1;
  p->s32BtTypeInUse = 0;
  p->m_dBTBHTransparency = 1.0;
  p->m_dBTBHTransparencyInUse = 0.0;
  p->m_dBTVegTransparency = 1.0;
  p->m_dBTVegTransparencyInUse = 0.0;
  p->m_s32BTBHMinRange = p->m_s32BTBHMaxRange = 1;
  p->m_s32BTBHMinRangeInUse = p->m_s32BTBHMaxRangeInUse = 99;
  p->m_s32BTVegMinRange = p->m_s32BTVegMaxRange = 1;
  p->m_s32BTVegMinRangeInUse = p->m_s32BTVegMaxRangeInUse = 99;
  p->m_s32BTBHColorPalette = p->m_s32BTVegColorPalette = 0;
  p->m_s32BTBHColorPaletteInUse = p->m_s32BTVegColorPaletteInUse = 99;
}

BOOLEAN U_MAPGENERATOR_bUpdateBTBuffer(BT_OVERLAY* p, BOOLEAN bFrequentUpdate) {
  if (p == nullptr || p->ps32BtBuffer == nullptr) return FALSE;
  const bool hardness = p->s32BtType == 1;
  if (!MWShmGrid.bValidBT) {
    const S32 t = hardness ? s32BTBHTransparentColorIndex : s32BTvegTransparentColorIndex;
    std::fill_n(p->ps32BtBuffer, MWL_BT_BYTES, empty_byte(t));
    U_MAPGENERATOR_vPictureRewritten(&p->sPicture);
    p->bValidBT = FALSE;
    p->s32BtTypeInUse = 0;
    return FALSE;
  }
  if (bFrequentUpdate) return TRUE;

  const MutexGuard lock(RES_MWL_BUFFER);
  bool full = false;
  if (p->s32BtType != p->s32BtTypeInUse) {
    p->s32BtTypeInUse = p->s32BtType;
    full = true;
  }
  if (p->s32BtType == 1) {
    full |= take_kind(p->m_dBTBHTransparency, p->m_dBTBHTransparencyInUse, p->m_s32BTBHMinRange,
                      p->m_s32BTBHMinRangeInUse, p->m_s32BTBHMaxRange, p->m_s32BTBHMaxRangeInUse,
                      p->m_s32BTBHColorPalette, p->m_s32BTBHColorPaletteInUse);
  } else if (p->s32BtType == 2) {
    full |= take_kind(p->m_dBTVegTransparency, p->m_dBTVegTransparencyInUse, p->m_s32BTVegMinRange,
                      p->m_s32BTVegMinRangeInUse, p->m_s32BTVegMaxRange, p->m_s32BTVegMaxRangeInUse,
                      p->m_s32BTVegColorPalette, p->m_s32BTVegColorPaletteInUse);
  }
  const U32 seq = MWShmGrid.u32SequencyNo;
  const U32 last = p->u32SequencyNoLast;
  if (!full && last == seq) return TRUE;

  S32 xMin, xMax, yMin, yMax;
  // Anything but the next step of the counter is drawn in full.
  const bool redrawn = full || seq != last + 1u;
  if (redrawn) {
    p->m_s32RangeMin = 10 * (hardness ? p->m_s32BTBHMinRange : p->m_s32BTVegMinRange);
    p->m_s32RangeMax = 10 * (hardness ? p->m_s32BTBHMaxRange : p->m_s32BTVegMaxRange);
    if (p->m_s32RangeMin >= p->m_s32RangeMax) p->m_s32RangeMax = p->m_s32RangeMin + 10;
    if (hardness) {
      U_MAPGENERATOR_vUpdateBTBHColorPallette(p);
    } else {
      U_MAPGENERATOR_vUpdateBTVegColorPallette(p);
    }
    const S32 t = p->s32BTTransparentColorIndex;
    const S32 span = p->m_s32RangeMax - p->m_s32RangeMin;
    // A table without colours (a palette error) has no positions to store.
    p->m_s32RangeMin0 = t > 0 ? p->m_s32RangeMin - (2 * span) / t : p->m_s32RangeMax;
    p->m_s32RangeMaxTop = t > 0 ? p->m_s32RangeMin0 + span * (8 * t + 15) / (8 * t) : p->m_s32RangeMax;
    p->bValidBT = TRUE;
    p->dLatMin = MWShmGrid.dLat[2];
    p->dLatMax = MWShmGrid.dLat[0];
    p->dLongMin = MWShmGrid.dLong[2];
    p->dLongMax = MWShmGrid.dLong[0];
    p->u32SequencyNoLast = seq;
    const S16* total = MWShmGrid.s16UpdateRangeTotalInTile;
    xMin = total[0];
    xMax = total[1];
    yMin = total[2];
    yMax = total[3];
  } else {
    p->u32SequencyNoLast = seq;
    const S16* r = MWShmGrid.s16UpdateRangeLast;
    xMin = r[0] - 1;
    xMax = r[1] + 1;
    yMin = r[2] - 1;
    yMax = r[3] + 1;
  }
  const CELLS win{std::clamp(xMin, 0, kGrid), std::clamp(xMax, 0, kGrid), std::clamp(yMin, 0, kGrid),
                  std::clamp(yMax, 0, kGrid)};
  const S32 t = p->s32BTTransparentColorIndex;
  if (!redrawn) {
    // The range's cells: stamped as written, and marked for the next full
    // redraw.
    const U32 u32Before = p->sPicture.u32Generation;
    U_MAPGENERATOR_vPictureChanged(&p->sPicture, win.x0, win.x1, kGrid - win.y1, kGrid - win.y0);
    mark_incremental(p, win, u32Before);
  }
  if (t <= 0) {
    if (redrawn) {
      if (BT_MEMO* m = find_memo(p)) m->bValid = false;
      mapgenerator_detail::keep_before_redraw(p->ps32BtBuffer, kGrid, kGrid);
      std::fill_n(p->ps32BtBuffer, MWL_BT_BYTES, empty_byte(t));
      mapgenerator_detail::stamp_redraw(&p->sPicture, p->ps32BtBuffer, kGrid, kGrid);
    }
    return TRUE;
  }
  const S16(*pBT)[kGrid] = MWShmGrid.s32CurrentArray != 0 ? MWShmGrid.s16BT1 : MWShmGrid.s16BT0;
  // The byte of every grid value, once: values below the range share the
  // empty byte and those from its top on the last one.
  BYTE_TABLE table;
  table.t = t;
  table.lo = std::clamp<S32>(p->m_s32RangeMin0, -32768, 32768);
  table.hi = std::min<S32>(std::max(p->m_s32RangeMaxTop, table.lo), 32768);
  table.bytes.resize(static_cast<size_t>(table.hi - table.lo));
  for (S32 v = table.lo; v < table.hi; ++v) table.bytes[static_cast<size_t>(v - table.lo)] = encode(p, v, t);
  table.below = empty_byte(t);
  table.above = static_cast<U8>(8 * t + 15);
  if (!redrawn) {
    mapgenerator_detail::bottom_bytes(pBT, win.x0, win.x1, win.y0, win.y1, table.bytes.data(), table.lo, table.hi,
                                      table.below, table.above, p->ps32BtBuffer);
    follow_incremental(p, win);
    return TRUE;
  }
  const bool bMemo = s_bUseMemo;
  BT_MEMO* m = bMemo ? &memo_for(p) : find_memo(p);
  if (bMemo && memo_serves(*m, p, pBT, table, win)) {
    redraw_changed(*m, p, pBT, win);
    ++s_u32MemoRedraws;
    return TRUE;
  }
  mapgenerator_detail::keep_before_redraw(p->ps32BtBuffer, kGrid, kGrid);
  std::fill_n(p->ps32BtBuffer, MWL_BT_BYTES, empty_byte(t));
  mapgenerator_detail::bottom_bytes(pBT, win.x0, win.x1, win.y0, win.y1, table.bytes.data(), table.lo, table.hi,
                                    table.below, table.above, p->ps32BtBuffer);
  mapgenerator_detail::stamp_redraw(&p->sPicture, p->ps32BtBuffer, kGrid, kGrid);
  if (bMemo) {
    take_memo(*m, p, pBT, std::move(table), win);
  } else if (m != nullptr) {
    m->pOwner = nullptr;  // the slot given up
    m->bValid = false;
  }
  return TRUE;
}

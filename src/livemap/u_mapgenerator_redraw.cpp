// A full redraw of a pane's depth picture done only where its result can
// differ. A full redraw gives every pixel of the window the value a plain
// pass over it gives, and every other pixel none (-1, the transparent
// index). A pixel's value depends on the latest depth cells its square reads,
// the values of its four neighbours and the pane's box and paint settings.
// So when the box and settings are those of the pane's last full redraw,
// only the pixels near latest cells that changed since, the pixels an
// incremental redraw wrote since and the pixels the window gained can come
// out otherwise; every other pixel already holds what the pass would give.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_internal.h"
#include "livemap/u_mapgenerator_render.h"

namespace {

using mapgenerator_detail::WINDOW;
constexpr S32 kGrid = MWSHMGRID_SIZE;
constexpr S32 kPic = MWL_PIC_SIZE;
constexpr S32 kTile = 32;                 // picture pixels a side of a tile
constexpr S32 kTiles = kPic / kTile;      // tiles a side of the picture
constexpr S32 kCellTile = 32;             // latest cells a side of a cell tile
constexpr S32 kCellTiles = kGrid / kCellTile;
static_assert(kPic % kTile == 0 && kGrid % kCellTile == 0);

// Everything but the cells that a pixel's value depends on.
struct PAINT_KEY {
  const U8* pPicture;
  double dBaseX, dBaseY, dScale, dOffset, dSpacing;
  BOOLEAN bRaw;
  U32 u32Unit;
  S32 s32Colours, s32RangeMin, s32RangeMax;
  S32 s32Contours, s32LineColour, s32Shading, s32Hazard, s32Band;
  S32 s32HazardIndex, s32BandIndex, s32ContourIndex;
  S32 s32HazardMax, s32BandMin, s32BandMax;
  bool operator==(const PAINT_KEY&) const = default;
};

PAINT_KEY key_of(const MWL_OVERLAY* p, double dOffset) {
  return PAINT_KEY{p->ps32MapWeaverBuffer,
                   p->dIGrid2BaseX,
                   p->dIGrid2BaseY,
                   p->dScale,
                   dOffset,
                   p->m_dContourSpacingInUse,
                   MWShmGrid.bSurfaceIsRawData,
                   p->u32CurrentDepthUnit,
                   p->s32MapWeaverTransparentColorIndex,
                   p->m_s32RangeMin,
                   p->m_s32RangeMax,
                   p->m_bContoursInUse,
                   p->m_s32ContourLineColorInUse,
                   p->m_s32MWLDepthShadingOnInUse,
                   p->m_bShallowWaterHighlightInUse,
                   p->m_bHighlightDepthInUse,
                   p->s32MapWeaverHazardColorIndex,
                   p->s32MapWeaverHighlightColorIndex,
                   p->s32MapWeaverContourColorIndex,
                   p->m_s32ShallowWaterHighlightMax,
                   p->m_s32HighlightDepthMin,
                   p->m_s32HighlightDepthMax};
}

// What a pane's last full redraw was made of.
struct KEPT {
  const MWL_OVERLAY* pPane = nullptr;
  bool bValid = false;
  U32 u32Generation = 0;  // the picture's generation after the pane's last redraw
  PAINT_KEY key{};
  WINDOW win{};
  std::vector<S16> latest;             // the latest depth buffer it read
  std::vector<U8> picture;             // the picture as the pane's redraws left it
  std::array<U8, kTiles * kTiles> written{};  // tiles incremental redraws wrote since
};

// Two panes draw; the table holds a few more for panes of tests. Used with
// RES_MWL_BUFFER held.
std::array<KEPT, 4> s_kept;
bool s_bEnabled = true;
U32 s_u32KeptRedraws = 0;    // full redraws drawn from what was kept
U32 s_u32KeptRefreshes = 0;  // full copies of the latest buffer likewise

KEPT* kept_of(const MWL_OVERLAY* p) {
  for (KEPT& k : s_kept) {
    if (k.pPane == p) return &k;
  }
  return nullptr;
}

KEPT* kept_for(const MWL_OVERLAY* p) {
  if (KEPT* k = kept_of(p)) return k;
  for (KEPT& k : s_kept) {
    if (k.pPane == nullptr) {
      k.pPane = p;
      return &k;
    }
  }
  // A table full of panes: the first entry serves the new one.
  KEPT& k = s_kept[0];
  k.pPane = p;
  k.bValid = false;
  return &k;
}

bool inside(const WINDOW& in, const WINDOW& out) {
  return in.px0 >= out.px0 && in.px1 <= out.px1 && in.py0 >= out.py0 && in.py1 <= out.py1;
}

void mark(std::array<U8, kTiles * kTiles>& tiles, S32 px0, S32 px1, S32 py0, S32 py1) {
  px0 = std::max(px0, 0);
  py0 = std::max(py0, 0);
  px1 = std::min(px1, kPic);
  py1 = std::min(py1, kPic);
  if (px0 >= px1 || py0 >= py1) return;
  for (S32 ty = py0 / kTile; ty <= (py1 - 1) / kTile; ++ty) {
    for (S32 tx = px0 / kTile; tx <= (px1 - 1) / kTile; ++tx) tiles[static_cast<size_t>(ty * kTiles + tx)] = 1;
  }
}

// The pixels whose square reads a cell in [c0, c1) along one axis, one
// either side to spare: gx = base + px × scale reads cells int(gx) and
// int(gx) + 1 (int() rounds towards zero, so gx just below 0 reads cell 0).
void pixels_reading(S32 c0, S32 c1, double base, double scale, S32* pP0, S32* pP1) {
  const double lo = std::floor((c0 - 1 - base) / scale) - 1.0;
  const double hi = std::ceil((c1 - base) / scale) + 1.0;
  *pP0 = static_cast<S32>(std::clamp(lo, -1.0, static_cast<double>(kPic)));
  *pP1 = static_cast<S32>(std::clamp(hi, -1.0, static_cast<double>(kPic)));
}

// The cell tiles of the latest buffer that differ from the kept copy,
// marked as the picture tiles that read them (with their neighbours); the
// copy then follows the buffer.
void mark_changed_cells(KEPT& k, std::array<U8, kTiles * kTiles>& dirty) {
  std::array<U8, kCellTiles * kCellTiles> changed{};
  bool any = false;
  for (S32 y = 0; y < kGrid; ++y) {
    const S16* now = &s16LatestMwlDepthBufferV2[static_cast<size_t>(y) * kGrid];
    S16* was = &k.latest[static_cast<size_t>(y) * kGrid];
    if (std::memcmp(now, was, sizeof(S16) * kGrid) == 0) continue;
    for (S32 tx = 0; tx < kCellTiles; ++tx) {
      if (std::memcmp(now + tx * kCellTile, was + tx * kCellTile, sizeof(S16) * kCellTile) != 0) {
        changed[static_cast<size_t>((y / kCellTile) * kCellTiles + tx)] = 1;
        any = true;
      }
    }
    std::copy_n(now, kGrid, was);
  }
  if (!any) return;
  for (S32 ty = 0; ty < kCellTiles; ++ty) {
    for (S32 tx = 0; tx < kCellTiles; ++tx) {
      if (changed[static_cast<size_t>(ty * kCellTiles + tx)] == 0) continue;
      S32 px0, px1, py0, py1;
      pixels_reading(tx * kCellTile, (tx + 1) * kCellTile, k.key.dBaseX, k.key.dScale, &px0, &px1);
      pixels_reading(ty * kCellTile, (ty + 1) * kCellTile, k.key.dBaseY, k.key.dScale, &py0, &py1);
      mark(dirty, px0 - 1, px1 + 1, py0 - 1, py1 + 1);
    }
  }
}

// The picture tiles whose bytes are not those the pane's redraws left (a
// picture written by someone else is drawn again there).
void mark_changed_picture(const KEPT& k, const U8* pPicture, std::array<U8, kTiles * kTiles>& dirty) {
  // Rows are stored bottom-up.
  mapgenerator_detail::changed_pieces(pPicture, k.picture.data(), kPic, kPic, kTile, [&](S32 row, S32 tx) {
    dirty[static_cast<size_t>(((kPic - 1 - row) / kTile) * kTiles + tx)] = 1;
  });
}

// The tiles of `win` outside `old`, and of the pixels beside them.
void mark_gained(const WINDOW& win, const WINDOW& old, std::array<U8, kTiles * kTiles>& dirty) {
  if (win.py0 < old.py0) mark(dirty, win.px0, win.px1, win.py0, old.py0 + 1);
  if (old.py1 < win.py1) mark(dirty, win.px0, win.px1, old.py1 - 1, win.py1);
  if (win.px0 < old.px0) mark(dirty, win.px0, old.px0 + 1, win.py0, win.py1);
  if (old.px1 < win.px1) mark(dirty, old.px1 - 1, win.px1, win.py0, win.py1);
}

WINDOW clip(const WINDOW& a, const WINDOW& b) {
  return WINDOW{std::max(a.px0, b.px0), std::min(a.px1, b.px1), std::max(a.py0, b.py0), std::min(a.py1, b.py1)};
}

bool empty(const WINDOW& w) { return w.px0 >= w.px1 || w.py0 >= w.py1; }

// What the latest depth buffer was last made of: the grid array it was
// copied from, as it was then, and the buffer as it was left.
struct KEPT_LATEST {
  bool bValid = false;
  const S16 (*pGrid)[kGrid] = nullptr;
  WINDOW cells{};    // the cells of the last full copy (x as px, y as py)
  WINDOW touched{};  // the cells incremental copies wrote since, as one box
  std::vector<S16> grid;    // by columns, as the grid array
  std::vector<S16> latest;  // by rows, as the buffer
};
KEPT_LATEST s_latest;

WINDOW hull(const WINDOW& a, const WINDOW& b) {
  if (empty(a)) return b;
  if (empty(b)) return a;
  return WINDOW{std::min(a.px0, b.px0), std::max(a.px1, b.px1), std::min(a.py0, b.py0), std::max(a.py1, b.py1)};
}

// The grid's cells of `w` into the kept grid, and the buffer's into the
// kept buffer.
void take_cells(const S16 (*pGrid)[kGrid], const WINDOW& w) {
  for (S32 x = w.px0; x < w.px1; ++x) {
    std::copy(&pGrid[x][w.py0], &pGrid[x][w.py1], &s_latest.grid[static_cast<size_t>(x) * kGrid + w.py0]);
  }
  for (S32 y = w.py0; y < w.py1; ++y) {
    const size_t at = static_cast<size_t>(y) * kGrid;
    std::copy(&s16LatestMwlDepthBufferV2[at + w.px0], &s16LatestMwlDepthBufferV2[at + w.px1],
              &s_latest.latest[at + w.px0]);
  }
}

}  // namespace

namespace mapgenerator_detail {

void set_kept_redraws(bool bOn) {
  (void)bt_memo(bOn);
  s_bEnabled = bOn;
  for (KEPT& k : s_kept) k.bValid = false;
  s_latest.bValid = false;
}

bool refresh_latest_kept(const S16 (*pGrid)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1) {
  KEPT_LATEST& k = s_latest;
  const WINDOW cells{x0, x1, y0, y1};
  if (!s_bEnabled || !k.bValid || k.pGrid != pGrid || empty(cells) || !inside(k.cells, cells) ||
      (!empty(k.touched) && !inside(k.touched, cells))) {
    return false;
  }
  // Written by anyone else since: copied in full.
  if (std::memcmp(s16LatestMwlDepthBufferV2, k.latest.data(), sizeof s16LatestMwlDepthBufferV2) != 0) return false;
  // Outside the old window the buffer holds no data, inside it the grid as
  // it was: the tiles of grid cells that changed since, or that the window
  // gained, are copied again.
  constexpr S32 kSide = kColumnTile;
  constexpr S32 kSides = kGrid / kSide;
  std::array<U8, kSides * kSides> dirty{};
  for (S32 x = x0; x < x1; ++x) {
    const S16* now = &pGrid[x][0];
    const S16* was = &k.grid[static_cast<size_t>(x) * kGrid];
    if (std::memcmp(now + y0, was + y0, sizeof(S16) * static_cast<size_t>(y1 - y0)) == 0) continue;
    for (S32 yb = (y0 / kSide) * kSide; yb < y1; yb += kSide) {
      const S32 a = std::max(yb, y0), b = std::min(yb + kSide, y1);
      if (std::memcmp(now + a, was + a, sizeof(S16) * static_cast<size_t>(b - a)) != 0) {
        dirty[static_cast<size_t>((yb / kSide) * kSides + x / kSide)] = 1;
      }
    }
  }
  const WINDOW& old = k.cells;
  for (S32 ty = y0 / kSide; ty <= (y1 - 1) / kSide; ++ty) {
    for (S32 tx = x0 / kSide; tx <= (x1 - 1) / kSide; ++tx) {
      const WINDOW t = clip(WINDOW{tx * kSide, (tx + 1) * kSide, ty * kSide, (ty + 1) * kSide}, cells);
      const bool gained = !inside(t, old);
      if (!gained && dirty[static_cast<size_t>(ty * kSides + tx)] == 0) continue;
      grid_to_rows(pGrid, t.px0, t.px1, t.py0, t.py1, s16LatestMwlDepthBufferV2);
      take_cells(pGrid, t);
    }
  }
  k.cells = cells;
  k.touched = WINDOW{0, 0, 0, 0};
  ++s_u32KeptRefreshes;
  return true;
}

void keep_latest(const S16 (*pGrid)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1) {
  KEPT_LATEST& k = s_latest;
  k.bValid = s_bEnabled;
  if (!k.bValid) return;
  k.pGrid = pGrid;
  k.cells = WINDOW{x0, x1, y0, y1};
  k.touched = WINDOW{0, 0, 0, 0};
  k.grid.assign(&pGrid[0][0], &pGrid[0][0] + static_cast<size_t>(kGrid) * kGrid);
  k.latest.assign(std::begin(s16LatestMwlDepthBufferV2), std::end(s16LatestMwlDepthBufferV2));
}

void note_latest(const S16 (*pGrid)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1) {
  KEPT_LATEST& k = s_latest;
  if (!k.bValid) return;
  if (k.pGrid != pGrid) {
    k.bValid = false;
    return;
  }
  const WINDOW w{x0, x1, y0, y1};
  if (empty(w)) return;
  take_cells(pGrid, w);
  k.touched = hull(k.touched, w);
}

U32 kept_redraws() { return s_u32KeptRedraws; }
U32 kept_refreshes() { return s_u32KeptRefreshes; }

bool redraw_kept(MWL_OVERLAY* p, const WINDOW& win, double dOffset, bool* pContoured, S32* pLevCorr,
                 S32* pLevCorr2, double* pSp) {
  if (!s_bEnabled || empty(win)) return false;
  KEPT* k = kept_of(p);
  if (k == nullptr || !k->bValid || k->u32Generation != p->sPicture.u32Generation || !(k->key == key_of(p, dOffset)) ||
      !inside(k->win, win)) {
    return false;
  }
  std::array<U8, kTiles * kTiles> dirty = k->written;
  mark_changed_picture(*k, p->ps32MapWeaverBuffer, dirty);
  mark_changed_cells(*k, dirty);
  mark_gained(win, k->win, dirty);

  // The dirty tiles by runs along each band of tiles. Every pixel whose
  // depth or a neighbour's may differ lies in one (the marks have a pixel
  // to spare around what changed), so the runs alone are drawn again.
  std::vector<WINDOW> runs;
  for (S32 ty = 0; ty < kTiles; ++ty) {
    for (S32 tx = 0; tx < kTiles;) {
      if (dirty[static_cast<size_t>(ty * kTiles + tx)] == 0) {
        ++tx;
        continue;
      }
      const S32 start = tx;
      while (tx < kTiles && dirty[static_cast<size_t>(ty * kTiles + tx)] != 0) ++tx;
      runs.push_back(WINDOW{start * kTile, tx * kTile, ty * kTile, (ty + 1) * kTile});
    }
  }
  // The runs' bytes as they are now: the picture's stamp names the
  // rectangle of those that end up otherwise.
  std::vector<U8> before;
  for (const WINDOW& r : runs) {
    for (S32 py = r.py0; py < r.py1; ++py) {
      const U8* row = &p->ps32MapWeaverBuffer[static_cast<size_t>(kPic - 1 - py) * kPic];
      before.insert(before.end(), row + r.px0, row + r.px1);
    }
  }
  // As in a full redraw: transparent and without depth, then resampled and
  // painted inside the window. All are resampled before any is painted, as
  // a pixel's lines read its neighbours in the next run.
  const U8 transparent = static_cast<U8>(p->s32MapWeaverTransparentColorIndex);
  for (const WINDOW& r : runs) {
    for (S32 py = r.py0; py < r.py1; ++py) {
      std::fill_n(&p->s16DepthAfterResampleV2[static_cast<size_t>(py) * kPic + r.px0], r.px1 - r.px0, S16{-1});
      std::fill_n(&p->ps32MapWeaverBuffer[static_cast<size_t>(kPic - 1 - py) * kPic + r.px0], r.px1 - r.px0,
                  transparent);
    }
    const WINDOW in = clip(r, win);
    if (!empty(in)) resample_window(p, in);
  }
  bool contoured = paint_window(p, WINDOW{0, 0, 0, 0}, dOffset, pLevCorr, pLevCorr2, pSp);
  for (const WINDOW& r : runs) {
    const WINDOW in = clip(r, win);
    if (!empty(in)) contoured = paint_window(p, in, dOffset, pLevCorr, pLevCorr2, pSp);
  }
  CHANGED_BOX box(kPic);
  size_t at = 0;
  for (const WINDOW& r : runs) {
    const S32 n = r.px1 - r.px0;
    for (S32 py = r.py0; py < r.py1; ++py) {
      const S32 row = kPic - 1 - py;  // rows are stored bottom-up
      const U8* now = &p->ps32MapWeaverBuffer[static_cast<size_t>(row) * kPic + r.px0];
      std::copy_n(now, n, &k->picture[static_cast<size_t>(row) * kPic + r.px0]);
      box.add(now, &before[at], n, r.px0, row);
      at += static_cast<size_t>(n);
    }
  }
  box.stamp(&p->sPicture);
  // What this redraw was made of, for the next.
  k->u32Generation = p->sPicture.u32Generation;
  k->win = win;
  k->written.fill(0);
  ++s_u32KeptRedraws;
  *pContoured = contoured;
  return true;
}

void keep_redraw(MWL_OVERLAY* p, const WINDOW& win, double dOffset) {
  if (!s_bEnabled) return;
  KEPT* k = kept_for(p);
  k->bValid = !empty(win);
  if (!k->bValid) return;
  k->u32Generation = p->sPicture.u32Generation;
  k->key = key_of(p, dOffset);
  k->win = win;
  k->latest.assign(std::begin(s16LatestMwlDepthBufferV2), std::end(s16LatestMwlDepthBufferV2));
  k->picture.assign(p->ps32MapWeaverBuffer, p->ps32MapWeaverBuffer + MWL_PIC_BYTES);
  k->written.fill(0);
}

void note_incremental(const MWL_OVERLAY* p, const WINDOW& win, U32 u32GenerationBefore) {
  KEPT* k = kept_of(p);
  if (k == nullptr || !k->bValid) return;
  if (k->u32Generation != u32GenerationBefore) {
    k->bValid = false;
    return;
  }
  // Its pixels, and those beside them whose lines read them.
  mark(k->written, win.px0 - 1, win.px1 + 1, win.py0 - 1, win.py1 + 1);
  // The window's rows as the redraw left them.
  const WINDOW w = clip(win, WINDOW{0, kPic, 0, kPic});
  for (S32 py = w.py0; py < w.py1; ++py) {
    const size_t at = static_cast<size_t>(kPic - 1 - py) * kPic;
    std::copy(&p->ps32MapWeaverBuffer[at + w.px0], &p->ps32MapWeaverBuffer[at + w.px1], &k->picture[at + w.px0]);
  }
  k->u32Generation = p->sPicture.u32Generation;
}

}  // namespace mapgenerator_detail

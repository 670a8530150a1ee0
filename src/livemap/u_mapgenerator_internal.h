// The gridder's band pass, the cancel check and the finishing passes one by
// one, for the module's files and its tests.
#pragma once

#include <cstring>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"

namespace mapgenerator_detail {

using SubArray = S16[MAPGENERATOR_SUB_SIZE][MAPGENERATOR_SUB_SIZE];

// The band's mix of data decides who contributes to a cell.
struct BandKind {
  bool bDepth = false;      // a depth above 0.1 m
  bool bShoreline = false;  // a depth within ±0.1 m
  bool bBottom = false;     // a bottom-type value above 0
};

// The band of column kx: points 30 m or more west leave the working set for
// good (the last point takes their slot), the rest within ±29.9 m are listed
// in s32IndArray with their dx² and classified. Returns the band's size.
S32 build_band(S32 kx, BandKind& kind);
// TRUE, and the sub-tile ended (flag cleared, s16TileNext 1000, bThreadOn
// FALSE), when a cancel was asked for.
bool cancelled();

// The cells between two valid computed cells of a computed column: their mean.
void fill_vertical(SubArray& a, const MapGenerator_Tile_Struct& t);
// The same along the computed rows.
void fill_horizontal(SubArray& a, const MapGenerator_Tile_Struct& t);
// A centre cell from at least two valid of its four neighbours.
void fill_centres(SubArray& a, const MapGenerator_Tile_Struct& t);
// Forward and backward running means, columns first, then rows.
void smooth(SubArray& a, const MapGenerator_Tile_Struct& t);
// Depth cells of the window shallower than the shaving offset, with their
// bottom-type cells, become -1.
void shave();

// A window of the depth picture, ends exclusive, rows top-down.
struct WINDOW {
  S32 px0, px1, py0, py1;
};
// The latest depth buffer resampled into the overlay's depth copy over the
// window: the nearest cell of a raw surface, else the triangle of the
// pixel's square; -1 where a cell has no data or lies off the grid.
void resample_window(MWL_OVERLAY* p, const WINDOW& win);
// The window of the depth copy painted into the picture: shades, highlights
// and (not on a raw surface) contour lines. TRUE, with the level
// corrections and the interval in grid units, when lines were drawn.
bool paint_window(MWL_OVERLAY* p, const WINDOW& win, double dOffset, S32* pLevCorr, S32* pLevCorr2, double* pSp);

// The side of the tiles the two walks below turn the grid in.
constexpr S32 kColumnTile = 64;
// Cells [x0, x1) × [y0, y1) of a grid held by columns (pGrid[x][y]) tile by
// tile: each tile's column pieces are read whole into a small buffer through
// `code` (a cell's value to the buffer's), then `row(y, x, values, n)` is
// given each of the tile's rows whole. Neither the grid nor what the rows are
// written into is walked across its lines, whose 2 KiB strides would share a
// few cache sets.
template <typename V, typename Code, typename Row>
inline void by_column_tiles(const S16 (*pGrid)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1, Code code, Row row) {
  alignas(64) V tile[kColumnTile][kColumnTile];
  for (S32 xb = x0; xb < x1; xb += kColumnTile) {
    const S32 nx = x1 - xb < kColumnTile ? x1 - xb : kColumnTile;
    for (S32 yb = y0; yb < y1; yb += kColumnTile) {
      const S32 ny = y1 - yb < kColumnTile ? y1 - yb : kColumnTile;
      for (S32 i = 0; i < nx; ++i) {
        const S16* column = &pGrid[xb + i][yb];
        // The next tile's part of the column, asked for now: the columns lie
        // 2 KiB apart, a stride no prefetcher follows.
        if (yb + kColumnTile < y1) {
          __builtin_prefetch(column + kColumnTile);
          __builtin_prefetch(column + kColumnTile + 32);
        }
        for (S32 j = 0; j < ny; ++j) tile[j][i] = code(column[j]);
      }
      for (S32 j = 0; j < ny; ++j) row(yb + j, xb, tile[j], nx);
    }
  }
}

// Cells [x0, x1) × [y0, y1) of a grid held by columns (pGrid[x][y]) into
// rows: pRows[y * side + x]. In tiles turned in a small buffer, so that the
// grid is read and the rows written along their lines.
void grid_to_rows(const S16 (*pGrid)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1, S16* pRows);
// The bytes of bottom-type cells [x0, x1) × [y0, y1) (pBT[x][y]) into the
// picture, bottom row first (grid row y at picture row side - 1 - y): byte
// pBytes[v - lo] for lo <= v < hi, below under lo, above from hi on; a cell
// of -1 leaves its byte as it is.
void bottom_bytes(const S16 (*pBT)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1, const U8* pBytes, S32 lo, S32 hi,
                  U8 below, U8 above, U8* pPicture);

// The box of the stored bytes of a picture that a redraw changed, grown row
// piece by row piece; stamped (when not empty) over the generation before.
struct CHANGED_BOX {
  S32 x0, x1, y0, y1;
  explicit CHANGED_BOX(S32 side) : x0(side), x1(0), y0(side), y1(0) {}
  // n bytes of stored row `row` from column x, as they are and as they were.
  void add(const U8* now, const U8* was, S32 n, S32 x, S32 row);
  void stamp(MWL_PICTURE_STAMP* pStamp) const;
};

// Each piece of `piece` bytes of `rows` rows of `side` bytes that differs
// between `now` and `was`: fn(row, piece number).
template <typename Fn>
inline void changed_pieces(const U8* now, const U8* was, S32 side, S32 rows, S32 piece, Fn fn) {
  for (S32 row = 0; row < rows; ++row) {
    const U8* a = now + static_cast<size_t>(row) * static_cast<size_t>(side);
    const U8* b = was + static_cast<size_t>(row) * static_cast<size_t>(side);
    if (std::memcmp(a, b, static_cast<size_t>(side)) == 0) continue;
    for (S32 k = 0; k * piece < side; ++k) {
      if (std::memcmp(a + k * piece, b + k * piece, static_cast<size_t>(piece)) != 0) fn(row, k);
    }
  }
}

// A picture redrawn in full (view thread): its bytes are kept before the
// redraw, and its stamp after it names the rectangle of the bytes that
// differ, over the generation before (an unchanged picture keeps its
// generation: nothing of it changed).
void keep_before_redraw(const U8* pPicture, S32 side, S32 rows);
void stamp_redraw(MWL_PICTURE_STAMP* pStamp, const U8* pPicture, S32 side, S32 rows);

// A depth picture's full redraw over `win` drawn only where its result can
// differ from what the picture holds: FALSE, with nothing written, when the
// pane's last full redraw was not kept, had another box or other settings
// or a larger window, or the picture's stamp moved on without this pane's
// redraws (then the caller draws in full). TRUE, with the picture, the depth
// copy and the stamp as a full redraw leaves them, and the paint's results.
// Bytes of the picture written by anyone else are drawn again.
bool redraw_kept(MWL_OVERLAY* p, const WINDOW& win, double dOffset, bool* pContoured, S32* pLevCorr,
                 S32* pLevCorr2, double* pSp);
// After a full redraw over `win`: what it was made of is kept for the next.
void keep_redraw(MWL_OVERLAY* p, const WINDOW& win, double dOffset);
// After an incremental redraw over `win` of a picture that had generation
// u32GenerationBefore: its pixels are drawn again by the next full redraw.
void note_incremental(const MWL_OVERLAY* p, const WINDOW& win, U32 u32GenerationBefore);
// The latest depth buffer's full copy of grid cells [x0, x1) × [y0, y1)
// (-1 everywhere else) made only where it can differ from what the buffer
// holds: FALSE, with nothing written, when the last full copy was not kept,
// came from another array or a larger window, an incremental copy since
// wrote outside the window, or the buffer was written by anyone else.
bool refresh_latest_kept(const S16 (*pGrid)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1);
// After a full copy, what it was made of is kept for the next; after an
// incremental copy of a window, the kept copy follows it.
void keep_latest(const S16 (*pGrid)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1);
void note_latest(const S16 (*pGrid)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1);
// Off: every full redraw of the depth picture and of the latest buffer draws
// in full and nothing is kept (for tests that compare the two), and the
// bottom-type memo is off too. Either way what was kept is forgotten.
void set_kept_redraws(bool bOn);
// How many full redraws and full copies of the latest buffer were made from
// what was kept, since start.
U32 kept_redraws();
U32 kept_refreshes();
// Whether a full redraw of the bottom-type picture may draw only what can
// differ from the pane's last one (on by default; off, every full redraw is
// the plain one and the pane keeps nothing for the next). Returns the
// previous setting.
bool bt_memo(bool bOn);
// How many full bottom-type redraws were drawn from a memo, since start.
U32 bt_memo_redraws();

}  // namespace mapgenerator_detail

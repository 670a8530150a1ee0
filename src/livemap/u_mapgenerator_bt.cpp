// The bottom-type picture of a chart pane: one byte per grid cell, the cell's
// hardness or vegetation as a position in the colour table with three bits of
// fraction, so that the blit can blend neighbouring cells as it scales.
#include <algorithm>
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
  if (full || seq != last + 1u) {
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
    mapgenerator_detail::keep_before_redraw(p->ps32BtBuffer, kGrid, kGrid);
    std::fill_n(p->ps32BtBuffer, MWL_BT_BYTES, empty_byte(t));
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
  xMin = std::clamp(xMin, 0, kGrid);
  xMax = std::clamp(xMax, 0, kGrid);
  yMin = std::clamp(yMin, 0, kGrid);
  yMax = std::clamp(yMax, 0, kGrid);
  // The picture is written: in full (its stamp when the cells are in), or
  // the range's cells.
  const bool redrawn = full || seq != last + 1u;
  if (!redrawn) U_MAPGENERATOR_vPictureChanged(&p->sPicture, xMin, xMax, kGrid - yMax, kGrid - yMin);
  const S32 t = p->s32BTTransparentColorIndex;
  if (t <= 0) {
    if (redrawn) mapgenerator_detail::stamp_redraw(&p->sPicture, p->ps32BtBuffer, kGrid, kGrid);
    return TRUE;
  }
  const S16(*pBT)[kGrid] = MWShmGrid.s32CurrentArray != 0 ? MWShmGrid.s16BT1 : MWShmGrid.s16BT0;
  // The byte of every grid value, once: values below the range share the
  // empty byte and those from its top on the last one.
  const S32 lo = std::clamp<S32>(p->m_s32RangeMin0, -32768, 32768);
  const S32 hi = std::min<S32>(std::max(p->m_s32RangeMaxTop, lo), 32768);
  std::vector<U8> bytes(static_cast<size_t>(hi - lo));
  for (S32 v = lo; v < hi; ++v) bytes[static_cast<size_t>(v - lo)] = encode(p, v, t);
  const U8 below = empty_byte(t);
  const U8 above = static_cast<U8>(8 * t + 15);
  mapgenerator_detail::bottom_bytes(pBT, xMin, xMax, yMin, yMax, bytes.data(), lo, hi, below, above, p->ps32BtBuffer);
  if (redrawn) mapgenerator_detail::stamp_redraw(&p->sPicture, p->ps32BtBuffer, kGrid, kGrid);
  return TRUE;
}

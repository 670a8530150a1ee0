// Image choice, vendor chart choice, the fast map and the chart borders.
#include "chart/t_chart_choice.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "chart/t_chart_convert.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "nav/t_nav_keys.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/int128.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "ui/t_view.h"
#include "vendorkit/gr_graphics.h"

using namespace t_chart;

namespace {

constexpr FOURCHARID kSNSC = FOURCC("SNSC");
constexpr FOURCHARID kSCMB = FOURCC("SCMB");

// Rotation limits: an image with the vessel offset, and an existing image
// weighed against a new render.
constexpr S32 kOffsetRotationLimit = 20;
constexpr S32 kSuitableRotationLimit = 5;
// Suitability penalties (larger is better): a chart on the internal flash,
// an overzoomed chart, a chart that does not cover the view.
constexpr S32 kNotRemovablePenalty = 25;
constexpr S32 kOverzoomPenalty = 50;
constexpr S32 kNotCoveringPenalty = 125;
// The view's range: the map's minimum field times the view pixel's size.
constexpr double kRangeFactor = 0.00026993904776301513;
// Map borders: their colour, dashed line pattern and pattern index.
constexpr U32 kBorderColour = 24;
constexpr U32 kBorderPattern = 49;
// The fast map's line colour.
constexpr U32 kFastMapColour = 0;

// The start of the fast map's current slice, and the vectors it took in the
// layer it stands in (the view thread's; atomics for the diagnostics).
std::atomic<U32> s_FastRenderStartTime{0};
std::atomic<U32> s_u32LayerVectors{0};

bool is_error(ERRORCODE e) { return (e & 0xF0000000u) == 0; }

// |a - b| folded into 0 to 180 degrees.
S32 rotation_difference(S32 a, S32 b) {
  S32 d = std::abs(a - b) % 360;
  return d > 180 ? 360 - d : d;
}

S64 wrap_x(S64 x) {
  while (x > MERCATOR_HALF_TURN) x -= MERCATOR_FULL_TURN;
  while (x < -MERCATOR_HALF_TURN) x += MERCATOR_FULL_TURN;
  return x;
}

// Moves an image of the recency list to its newest end (RES_CHART_IMAGES held).
void make_newest(CHART_IMAGE* p) {
  if (p == s_pNewest) return;
  if (p->pNewer != nullptr) p->pNewer->pOlder = p->pOlder;
  if (p->pOlder != nullptr) p->pOlder->pNewer = p->pNewer;
  if (p == s_pOldest) s_pOldest = p->pNewer;
  p->pOlder = s_pNewest;
  p->pNewer = nullptr;
  if (s_pNewest != nullptr) s_pNewest->pNewer = p;
  s_pNewest = p;
  if (s_pOldest == nullptr) s_pOldest = p;
}

// Whether the user's chart choice lets the chart be used.
bool passes_choice(S32 chart, CHART_FILETYPE eChartFileType) {
  if (U_CHART_GENERIC_bIsChartVendor() == FALSE || eChartFileType != CHART_FILETYPE_VC2) return true;
  const U32 picker = s_MapPicker;
  if (picker == CHART_SELECT_INTERNAL) return s_eMapPickerFileType[chart] == CHART_SELECT_INTERNAL;
  const U32 inEffect = picker == CHART_SELECT_AUTO ? static_cast<U32>(s_s32AutoSetting) : picker;
  if (inEffect != CHART_SELECT_VENDOR) return true;
  BOOLEAN fishingOnly = FALSE;
  H_DATABASE_bFetchBoolean(kSNSC, &fishingOnly, nullptr, nullptr);
  const bool fishing = s_eMapPickerFileType[chart] == CHART_SELECT_FISHINGCHIP;
  return fishingOnly != FALSE ? fishing : !fishing;
}

// One candidate map of the chart choice.
struct CHOICE {
  MAPHEADER2* pHeader = nullptr;
  S32 L = 0;
  bool removable = false;
};

// border pixels x 2^z as Mercator metres of the map: `extent` metres over
// `resolution` native pixels. z lies in the kit's zoom range; the product is
// taken wide and a border beyond any map saturates.
S64 border_metres(S32 pixels, S32 z, S64 extent, S64 resolution) {
  const S128 num = static_cast<S128>(pixels) * extent;
  const S128 v = z >= 0 ? (num * (S64{1} << z)) / resolution : num / (static_cast<S128>(resolution) << -z);
  return static_cast<S64>(std::clamp<S128>(v, INT64_MIN, INT64_MAX));
}

// The view window of the chart choice on a map context whose header and
// zoom are set.
ERRORCODE set_view(MAPCONTEXT2* m, const POINT& centrePixel) {
  const MAPHEADER2& h = m->sMapHeader;
  const SINT ovz = h.sEnvLim.iMaxOvz;
  const auto origin = [ovz](S64 centre, S64 size, S64 resolution) {
    const S64 v = std::min<S64>(std::max<S64>(0, centre - size / 2), resolution - size);
    return static_cast<PIXEL>((v >> ovz) << ovz);
  };
  const PIXEL x0 = origin(centrePixel.x, m->slGCSizeX, h.slResolutionX);
  const PIXEL y0 = origin(centrePixel.y, m->slGCSizeY, h.slResolutionY);
  MAPVIEW2& v = m->sMapView;
  v.sPointScreenOrg = POINT{x0, y0};
  v.sPointLeftBottom = POINT{x0, y0};
  v.sPointRightTop = POINT{x0 + m->slGCSizeX, y0 + m->slGCSizeY};
  v.sPointMiddle = POINT{static_cast<PIXEL>((S64{x0} + v.sPointRightTop.x) / 2),
                         static_cast<PIXEL>((S64{y0} + v.sPointRightTop.y) / 2)};
  v.fRange = static_cast<float>(static_cast<double>(h.fMinField) * m->fEle * kRangeFactor);
  if (ch2_PixelToMeter(m, &v.sPointLeftBottom, &v.sLeftBottomInMM) == VENDOR_OK) {
    ch2_PixelToMeter(m, &v.sPointRightTop, &v.sRightTopInMM);
  }
  return VENDOR_OK;
}

// ---- The fast map ----

struct FAST_PEN {
  GR_CONTEXT* gc;
  const NAV_VIEW_INFO* view;
  bool doubled;  // old eyes on the vendor source
  S32 limit;     // U: the far side of the visible square
};

// A view coordinate of the map to the pane's pixels.
POINT to_pane(const FAST_PEN& pen, SINT x, SINT y) {
  POINT p{x - pen.view->ptCenterRel.x, y - pen.view->ptCenterRel.y};
  if (pen.doubled) {
    p.x *= 2;
    p.y *= 2;
  }
  U_NAV_vRotatePoint(&pen.view->RotContext, &p, &p);
  return POINT{p.x + pen.view->CenterOffset.x, p.y + pen.view->CenterOffset.y};
}

bool visible(const FAST_PEN& pen, POINT p) { return p.x >= -15 && p.x < pen.limit && p.y >= -15 && p.y < pen.limit; }

bool beyond_same_side(const FAST_PEN& pen, POINT a, POINT b) {
  const S32 u = pen.limit;
  return (a.x < -16 && b.x < -16) || (a.x > u && b.x > u) || (a.y < -16 && b.y < -16) || (a.y > u && b.y > u);
}

bool in_box(const FAST_PEN& pen, POINT p) { return p.x >= -16 && p.x <= pen.limit && p.y >= -16 && p.y <= pen.limit; }

// One vector of the walk as a polyline.
void draw_polyline(const FAST_PEN& pen, const MAPDATA2& data) {
  if (data.iNoOfValues < 2) return;
  POINT previous = to_pane(pen, data.aiValues[0], data.aiValues[1]);
  bool previousVisible = visible(pen, previous);
  if (previousVisible) gr_SetAbsPenPos(pen.gc, previous.x, previous.y);
  for (SINT i = 2; i + 1 < data.iNoOfValues; i += 2) {
    const POINT p = to_pane(pen, data.aiValues[i], data.aiValues[i + 1]);
    bool pVisible = visible(pen, p);
    if (previousVisible && pVisible) {
      gr_DrawAbsLine(pen.gc, p.x, p.y);
    } else if (!beyond_same_side(pen, previous, p)) {
      POINT a = previous, b = p;
      U_NAV_vClipLineToBox(&a, &b, -16, pen.limit);
      if (in_box(pen, a) && in_box(pen, b)) {
        gr_SetAbsPenPos(pen.gc, a.x, a.y);
        gr_DrawAbsLine(pen.gc, b.x, b.y);
      }
      pVisible = b.x == p.x && b.y == p.y;
    }
    previous = p;
    previousVisible = pVisible;
  }
}

// The slice is over: the view left the chart views, or the time is up.
bool slice_over() {
  if (T_VIEW_bViewChangedWhileRendering() != FALSE && T_NAV_bIsMyChartView(UNKNOWN_VIEW) == FALSE) return true;
  return H_TICK_u32ElapsedTime(s_FastRenderStartTime.load(), H_TICK_u32ReadFreeRunningTimerInMilliSeconds()) >
         T_CHART_FAST_MAP_SLICE_MS;
}

// Before each vector (or point) of a layer: every 64th asks whether the
// slice is over.
bool budget_spent() {
  const U32 next = s_u32LayerVectors.load() + 1;
  if (next % T_CHART_FAST_MAP_CHECK_VECTORS == 0 && slice_over()) return true;
  s_u32LayerVectors.store(next);
  return false;
}

// The walk of the fast map. A chart-file read that fails jumps out of it
// (and out of the kit) to the caller's buffer: it holds nothing with a
// destructor.
ERRORCODE fast_map_walk(MAPCONTEXT2* m, NAV_VIEW_INFO* view, BOOLEAN bContinue) {
  s_FastRenderStartTime.store(H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
  LAYERCONTEXT2& l = m->sLayer;
  bool fresh = true;
  ERRORCODE e = VENDOR_OK;
  if (bContinue == FALSE) {
    for (const SINT code : T_CHART_FAST_MAP_LAYERS) ch2_SetLayerOn(m, code);
    e = ch2_GetLayer(m, TRUE);
  } else if (l.iState == LAYERSTATE_ENDOF_LAYER2 || l.iState == LAYERSTATE_NONE2) {
    e = ch2_GetLayer(m, TRUE);
  } else {
    fresh = false;
  }
  if (fresh) s_u32LayerVectors.store(0);
  if (is_error(e)) return e;
  if (e != VENDOR_OK) return VENDOR_OK;  // no layer

  FAST_PEN pen{&view->GrContext, view, view->bOldEyes != FALSE && U_CHART_GENERIC_bIsChartVendor() != FALSE,
               std::max(m->sVideoSize.iWidth, m->sVideoSize.iHeight) + 16};
  MAPDATA2 data;
  for (;;) {
    const SINT kind = ch2_GetLayerTypeFromLayerCode(l.usLayerCode);
    if (ch2_IsLayerOn(m, l.usLayerCode) != FALSE && kind != 3) {
      gr_SetColor(pen.gc, kFastMapColour);
      if (fresh || l.iState == LAYERSTATE_ENDOF_RECORD2 || l.iState == LAYERSTATE_LAYERSPECIFIED2) {
        e = ch2_GetFeature(m, 1);
        if (is_error(e)) return e;
      }
      while (l.iState != LAYERSTATE_ENDOF_LAYER2) {
        if (kind == 0) {
          // The point is drawn before the look at the clock: the kit may
          // already stand at the end of its record, so a stop before it
          // would lose it. A continued map may draw it once more.
          const POINT p = to_pane(pen, l.sViewPoint.x, l.sViewPoint.y);
          gr_SetPixel(pen.gc, p.x, p.y);
          if (budget_spent()) return CHART_STOPPED;
        } else {
          do {
            if (budget_spent()) return CHART_STOPPED;
            e = ch2_GetVector(m, &data);
            if (is_error(e)) return e;
            if (data.bIsHiddenLine == FALSE) draw_polyline(pen, data);
          } while (e == VENDOR_OK && l.iState != LAYERSTATE_ENDOF_RECORD2);
        }
        e = ch2_GetFeature(m, 1);
        if (is_error(e)) return e;
      }
    }
    e = ch2_GetLayer(m, FALSE);
    fresh = true;
    s_u32LayerVectors.store(0);
    if (is_error(e)) return e;
    if (e != VENDOR_OK) return VENDOR_OK;
  }
}

// One border edge from a to b (Mercator metres from the view centre),
// clipped to the square +-lim.
void border_edge(NAV_VIEW_INFO* view, POINT a, POINT b, S32 lim) {
  U_NAV_vClipLineToBox(&a, &b, -lim, lim);
  U_NAV_vConvertMMToPixel(&a, &view->RotContext, view->CenterOffset, view->nPixelsPerMMM);
  U_NAV_vConvertMMToPixel(&b, &view->RotContext, view->CenterOffset, view->nPixelsPerMMM);
  gr_SetAbsPenPos(&view->GrContext, a.x, a.y);
  gr_DrawAbsLine(&view->GrContext, b.x, b.y);
}

}  // namespace

CHART_IMAGE* T_CHART_pGetChartImage(POINT* pptCenterMM, S32 nChartRotation, S32 nChartScale, POINT* pptCenterRel,
                                    BOOLEAN* pbCovered, BOOLEAN bHasOffset, char* ChartPathString, U8 ChartTransparency,
                                    U8 Chart_Type, BOOLEAN bOldEyes) {
  const U8 type = Chart_Type == CHART_TYPE_POPUP ? static_cast<U8>(CHART_TYPE_MAIN) : Chart_Type;
  const S32 width = static_cast<S32>(CHART_IMAGE_WIDTH);
  const S32 height = static_cast<S32>(CHART_IMAGE_HEIGHT);
  const S32 left = s_nBorderPixelsLeft, right = s_nBorderPixelsRight;
  const S32 bottom = s_nBorderPixelsBottom, top = s_nBorderPixelsTop;
  const U_CHART_GENERIC_CHART_SOURCE_MODE mode = U_CHART_GENERIC_eGetChartSourceMode();
  const double lakeAdjustment = mode == CSM_SHOALCRAFT ? U_CHART_GENERIC_fScaleAdjustment(nullptr) : 1.0;

  MutexGuard lock(RES_CHART_IMAGES);
  CHART_IMAGE* found = nullptr;
  POINT foundCentre{};
  S32 foundRotation = 0;
  CHART_IMAGE* best = nullptr;
  POINT bestCentre{};
  S32 bestShortfall = T_CHART_SHORTFALL_LIMIT;
  for (CHART_IMAGE* image = s_pNewest; image != nullptr; image = image->pOlder) {
    const S32 rotation = rotation_difference(image->nChartRotation, nChartRotation);
    if (bHasOffset != FALSE && rotation > kOffsetRotationLimit) continue;
    if (ChartPathString == nullptr || std::strncmp(ChartPathString, image->PathID, sizeof image->PathID) != 0) continue;
    if (image->nChartScale != nChartScale || image->bChartView != TRUE ||
        image->MapWeaverTransparency != ChartTransparency || image->Chart_Type != type) {
      continue;
    }
    if (found != nullptr && (image->bRenderComplete == FALSE ||
                             (image->nSuitability <= found->nSuitability && rotation >= foundRotation))) {
      continue;
    }
    POINT p{};
    T_CHART_vConvertMMtoRelPixel(&image->MapContext, pptCenterMM, &p);
    p.x -= image->ptCenterRel.x;
    p.y -= image->ptCenterRel.y;
    if (mode == CSM_SHOALCRAFT) {
      p.x = static_cast<PIXEL>(p.x * lakeAdjustment);
      p.y = static_cast<PIXEL>(p.y * lakeAdjustment);
    } else if (mode == CSM_TOVRINEBASEMAP) {
      p.x = static_cast<PIXEL>(p.x * image->dTovrneScaleAdjustment);
      p.y = static_cast<PIXEL>(p.y * image->dTovrneScaleAdjustment);
    } else if (mode == CSM_NORMAL && bOldEyes != FALSE) {
      p.x *= 2;
      p.y *= 2;
    }
    U_NAV_vRotatePoint(&image->RotContext, &p, &p);
    p.x += width / 2;
    p.y += height / 2;
    if (p.x <= 0 || p.x >= width || p.y <= 0 || p.y >= height) continue;
    if (left < p.x && p.x < width - right && bottom < p.y && p.y < height - top) {
      found = image;
      foundCentre = p;
      foundRotation = rotation;
      continue;
    }
    const S32 shortfall = std::max(0, left - p.x) + std::max(0, p.x + right - width) + std::max(0, bottom - p.y) +
                          std::max(0, top + p.y - height);
    if (shortfall < bestShortfall) {
      best = image;
      bestCentre = p;
      bestShortfall = shortfall;
    }
  }
  CHART_IMAGE* result = found != nullptr ? found : best;
  *pbCovered = (found != nullptr || best == nullptr) ? TRUE : FALSE;
  if (result != nullptr) {
    *pptCenterRel = found != nullptr ? foundCentre : bestCentre;
    make_newest(result);
  }
  return result;
}

BOOLEAN T_CHART_bIsChartImageSuitable(NAV_VIEW_INFO* pNVI, CHART_IMAGE* pChartImage, CHART_IMAGE* pExistingChartImage,
                                      S32 nSuitability, BOOLEAN bCoveredByView, BOOLEAN bCoveredByImage) {
  const S32 overzoom = U_CHART_GENERIC_bIsChartVendor() != FALSE ? T_CHART_OVERZOOM_VENDOR : T_CHART_OVERZOOM_OTHER;
  const ERRORCODE e =
      T_CHART_eChooseView(CHART_FILETYPE_VC2, pNVI->nChartScale, &pNVI->ptOffsetCenterMM, &pChartImage->MapContext,
                          &pNVI->ptCenterRel, overzoom, &nSuitability, &bCoveredByView, pNVI->bOldEyes);
  const MAPVIEW2& view = pChartImage->MapContext.sMapView;
  // No chart, or an empty view: a new render would not be better.
  if (e != VENDOR_OK || view.sRightTopInMM.y == view.sLeftBottomInMM.y) return TRUE;
  if (pExistingChartImage == nullptr) return FALSE;
  if (bCoveredByImage == FALSE && bCoveredByView != FALSE) return FALSE;
  if (rotation_difference(pExistingChartImage->nChartRotation, pNVI->nChartRotation) > kSuitableRotationLimit) {
    return FALSE;
  }
  return pExistingChartImage->nSuitability >= nSuitability ? TRUE : FALSE;
}

ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eChartFileType, S32 nChartScale, const POINT* pptCenterMM,
                              MAPCONTEXT2* pMapContext, POINT* pptCenterRel, S32 nAllowedOverzoomLevels,
                              S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN bOldEyes) {
  const S32 charts = std::min<S32>(s_nNumCharts, static_cast<S32>(U_CHART_CACHE_MAX_FILES));
  if (charts < 1) return CHART_NO_VIEW;
  const bool vendor = U_CHART_GENERIC_bIsChartVendor() != FALSE;
  const S32 oldEyes = (bOldEyes != FALSE && vendor) ? 1 : 0;
  const S64 x = pptCenterMM->x, y = pptCenterMM->y;
  CHOICE finer, coarser, outside;
  for (S32 c = 0; c < charts; ++c) {
    MAPDIRECTORY2* dir = s_MapDirectory[c];
    const S32* bestScales = s_nBestChartScale[c];
    if (dir == nullptr || bestScales == nullptr || dir->sMapHeader == nullptr) continue;
    if (U_CHART_CACHE_eGetChartFileType(c) != eChartFileType || !passes_choice(c, eChartFileType)) continue;
    for (SINT i = 0; i < dir->iNumOfMaps; ++i) {
      MAPHEADER2* h = &dir->sMapHeader[i];
      const S32 L = bestScales[i];
      if (L - nAllowedOverzoomLevels > nChartScale) continue;
      if (finer.pHeader != nullptr && L <= finer.L) continue;
      const S64 mapLeft = h->slLeftInMercatorMeters, mapRight = h->slRightInMercatorMeters;
      const S64 mapBottom = h->slBottomInMercatorMeters, mapTop = h->slTopInMercatorMeters;
      if (y < mapBottom || y > mapTop) continue;
      if (mapRight >= mapLeft ? (x < mapLeft || x > mapRight) : (x < mapLeft && x > mapRight)) continue;
      if (L > nChartScale && coarser.pHeader != nullptr && L >= coarser.L) continue;
      // The pane's borders in the map's metres at the zoom this view needs. A
      // map whose best scale lies so far from the view that the kit cannot
      // zoom to it (a card's tiny or huge fMinField) is no candidate.
      const S64 zoom = S64{nChartScale} + h->sEnvLim.iMaxOvz - L + oldEyes;
      if (zoom < CH2_MIN_ZOOM || zoom > CH2_MAX_ZOOM) continue;
      const S32 z = static_cast<S32>(zoom);
      S64 width = mapRight - mapLeft;
      if (width < 0) width += MERCATOR_FULL_TURN;
      const S64 height = mapTop - mapBottom;
      const S64 needLeft = border_metres(s_nBorderPixelsLeft, z, width, h->slResolutionX);
      const S64 needRight = border_metres(s_nBorderPixelsRight, z, width, h->slResolutionX);
      const S64 needBottom = border_metres(s_nBorderPixelsBottom, z, height, h->slResolutionY);
      const S64 needTop = border_metres(s_nBorderPixelsTop, z, height, h->slResolutionY);
      const bool covers = wrap_x(mapRight - x) >= needRight && wrap_x(x - mapLeft) >= needLeft &&
                          mapTop - y >= needTop && y - mapBottom >= needBottom;
      const bool removable = h->iChartDeviceId >= 0 && h->iChartDeviceId < static_cast<SINT>(U_CHART_CACHE_MAX_FILES) &&
                             s_bChartDeviceIsRemovable[h->iChartDeviceId] != FALSE;
      const CHOICE candidate{h, L, removable};
      if (covers) {
        CHOICE& slot = L <= nChartScale ? finer : coarser;
        const bool better = L <= nChartScale ? L > slot.L : L < slot.L;
        if (slot.pHeader == nullptr || (better && !(slot.removable && !removable))) slot = candidate;
      } else if (outside.pHeader == nullptr || L > outside.L) {
        outside = candidate;
      }
    }
  }
  CHOICE chosen;
  S32 suitability = 0;
  BOOLEAN covered = TRUE;
  if (finer.pHeader != nullptr) {
    chosen = finer;
    suitability = (finer.L - nChartScale) - (finer.removable ? 0 : kNotRemovablePenalty);
  } else if (coarser.pHeader != nullptr) {
    chosen = coarser;
    suitability = (nChartScale - coarser.L) - kOverzoomPenalty - (coarser.removable ? 0 : kNotRemovablePenalty);
  } else if (outside.pHeader != nullptr) {
    chosen = outside;
    suitability = outside.L - kNotCoveringPenalty;
    covered = FALSE;
  } else {
    return CHART_NO_VIEW;
  }
  if (pnSuitability != nullptr) *pnSuitability = suitability;
  if (pbCovered != nullptr) *pbCovered = covered;
  if (U_CHART_GENERIC_bIsChartTovrine() != FALSE) chosen.pHeader->iMaxScale = nChartScale;

  // A context never sized takes the size of a chart image.
  SINT videoWidth = pMapContext->sVideoSize.iWidth, videoHeight = pMapContext->sVideoSize.iHeight;
  if (videoWidth <= 0 || videoHeight <= 0) {
    videoWidth = static_cast<SINT>(CHART_IMAGE_WIDTH);
    videoHeight = static_cast<SINT>(CHART_IMAGE_HEIGHT);
  }
  ERRORCODE e = ch2_SetMapHeader(pMapContext, chosen.pHeader);
  if (is_error(e)) return e;
  e = ch2_CalcMapZoom(pMapContext, nChartScale + chosen.pHeader->sEnvLim.iMaxOvz - chosen.L + oldEyes, videoWidth,
                      videoHeight);
  if (is_error(e)) return e;
  POINT centrePixel{};
  e = ch2_MeterToPixel(pMapContext, pptCenterMM, &centrePixel);
  if (is_error(e)) return e;
  set_view(pMapContext, centrePixel);
  T_CHART_vConvertMMtoRelPixel(pMapContext, pptCenterMM, pptCenterRel);
  ch2_CalcChartView(pMapContext);
  e = ch2_CountLayers(pMapContext);
  return is_error(e) ? e : VENDOR_OK;
}

ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI, BOOLEAN bContinue) {
  U_CHART_CACHE_JUMP_ARMING arming;
  // A chart that cannot be read counts as drawn.
  if (setjmp(arming.buffer()) != 0) return VENDOR_OK;
  return fast_map_walk(pMapContext, pNVI, bContinue);
}

void T_CHART_vRenderMapBorders(NAV_VIEW_INFO* pNVI) {
  if (U_CHART_GENERIC_bIsChartVendor() == FALSE || pNVI->nPixelsPerMMM <= 0) return;
  U32 mode = 0;
  H_DATABASE_bFetchU32(kSCMB, &mode, nullptr, nullptr);
  if (mode == 0) return;
  const S32 side = pNVI->pBitmap != nullptr ? std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high)
                                            : std::max(pNVI->GrContext.width, pNVI->GrContext.height);
  const S32 lim = static_cast<S32>(std::min<S64>((S64{side} << 20) / pNVI->nPixelsPerMMM, MERCATOR_FULL_TURN));
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, kBorderColour);
  gr_SetPatternType(gc, kBorderPattern);
  gr_SetPatternIndex(gc, 0);
  gr_ResetPattern(gc);
  gr_SetPatternStatus(gc, 1);
  const S32 charts = std::min<S32>(s_nNumCharts, static_cast<S32>(U_CHART_CACHE_MAX_FILES));
  for (S32 c = 0; c < charts; ++c) {
    const MAPDIRECTORY2* dir = s_MapDirectory[c];
    if (dir == nullptr || dir->sMapHeader == nullptr) continue;
    if (U_CHART_CACHE_eGetChartFileType(c) != CHART_FILETYPE_VC2 || !passes_choice(c, CHART_FILETYPE_VC2)) continue;
    for (SINT i = 0; i < dir->iNumOfMaps; ++i) {
      const MAPHEADER2& h = dir->sMapHeader[i];
      const bool removable = h.iChartDeviceId >= 0 && h.iChartDeviceId < static_cast<SINT>(U_CHART_CACHE_MAX_FILES) &&
                             s_bChartDeviceIsRemovable[h.iChartDeviceId] != FALSE;
      if (!(mode == 2 || (mode == 1 && removable))) continue;
      gr_ResetPattern(gc);
      const S32 L = static_cast<S32>(wrap_x(S64{h.slLeftInMercatorMeters} - pNVI->ptOffsetCenterMM.x));
      const S32 R = static_cast<S32>(wrap_x(S64{h.slRightInMercatorMeters} - pNVI->ptOffsetCenterMM.x));
      const S32 B = static_cast<S32>(S64{h.slBottomInMercatorMeters} - pNVI->ptOffsetCenterMM.y);
      const S32 T = static_cast<S32>(S64{h.slTopInMercatorMeters} - pNVI->ptOffsetCenterMM.y);
      if (-lim <= T && T <= lim && R > L && R >= -lim && L <= lim) border_edge(pNVI, {L, T}, {R, T}, lim);
      if (-lim <= R && R <= lim && T >= -lim && B <= lim) border_edge(pNVI, {R, T}, {R, B}, lim);
      if (-lim <= B && B <= lim && R > L && R >= -lim && L <= lim) border_edge(pNVI, {R, B}, {L, B}, lim);
      if (-lim <= L && L <= lim && T >= -lim && B <= lim) border_edge(pNVI, {L, B}, {L, T}, lim);
    }
  }
  gr_SetPatternStatus(gc, 0);
}

U32 T_CHART_u32FastRenderStartTime() { return s_FastRenderStartTime.load(); }

U32 T_CHART_u32FastMapLayerVectors() { return s_u32LayerVectors.load(); }

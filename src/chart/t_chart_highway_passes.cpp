// The bird's-eye view's chart passes: land areas filled in perspective, land
// outlines walked as perspective polylines, navigation aids with their
// symbols. Each pass arms the task's chart-cache jump buffer: a chart file
// that cannot be read ends the pass as if it were complete.
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>

#include "chart/t_chart_highway.h"
#include "chart/t_chart_highway_inner.h"
#include "chart/u_chart_cache.h"
#include "navdata/u_nav_geometry.h"
#include "navdata/u_poly.h"
#include "runtime/h_memory.h"
#include "ui/t_view.h"
#include "vendorkit/gr_polyfill.h"
#include "vendorkit/pl_navaids.h"

namespace {

constexpr SINT kPassLandLayer = 62;
constexpr SINT kPassIsletLayer = 60;
constexpr SINT kPassLakeLayer = 58;
constexpr SINT kPassShoreLayer = 61;
constexpr U32 kPassLandColour = 26;
constexpr U32 kPassLakeColour = 25;
constexpr U32 kPassLineColour = 27;
constexpr S32 kPassPrescaleAbove = 0x40000;
// A vector's points, with room for the ring's first point put in front (the
// closing point follows them).
constexpr SINT kPassVertices = CH2_MAPDATA_VALUES / 2 + 1;

// The polygon fill of the land pass and its work area.
GL_POLYFILL s_PolyFill_BirdsEye;
std::array<SINT, T_CHART_HIGHWAY_FILL_WORDS> s_VSMem_BirdsEye{};

// The fill's cancel test: the view update was cancelled.
S32 pass_cancelled() { return T_VIEW_bViewUpdateCancelled() != FALSE ? 1 : 0; }

// View coordinates of the map to Mercator metres relative to the centre.
POINT pass_relative(const MAPCONTEXT2* pMap, const POINT& view, const POINT& centre) {
  POINT native{};
  POINT mm{};
  ch2_AbsolutePixels(pMap, &view, &native);
  ch2_PixelToMeter(pMap, &native, &mm);
  return T_CHART_HIGHWAY_ptRelative(mm, centre);
}

// One ring piece of a land area into the fill: relative (×16 when
// prescaled), clipped to the box of ±5E, turned, clipped to the ground
// ahead, projected. A piece after the first of a ring starts with the ring's
// first point, so that the even-odd fill of the pieces is the ring's.
ERRORCODE pass_fill_piece(const MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI, const MAPDATA2& data, const POINT* pRingStart,
                          S32 nScale, S32 nEye, S32 nPixels) {
  std::array<SINT, 2 * POLY_CLIP_MAX_VERTICES> v{};
  SINT n = 0;
  auto add = [&](const POINT& rel) {
    v[static_cast<size_t>(2 * n)] = static_cast<SINT>(S64{rel.x} * nScale);
    v[static_cast<size_t>(2 * n + 1)] = static_cast<SINT>(S64{rel.y} * nScale);
    ++n;
  };
  if (pRingStart != nullptr) add(*pRingStart);
  for (SINT i = 0; i + 1 < data.iNoOfValues && n < kPassVertices; i += 2) {
    add(pass_relative(pMap, POINT{data.aiValues[i], data.aiValues[i + 1]}, pNVI->ptOffsetCenterMM));
  }
  // The clip walks an open chain: the piece is closed on its first point.
  if (n < 2) return VENDOR_OK;
  const POINT first{v[0], v[1]};
  v[static_cast<size_t>(2 * n)] = first.x;
  v[static_cast<size_t>(2 * n + 1)] = first.y;
  ++n;
  const SINT e = nEye;
  n = U_POLY_nClip(-5 * e, 5 * e, 5 * e, -5 * e, v.data(), n, POLY_CLIP_MAX_VERTICES);
  if (n < 2) return VENDOR_OK;
  for (SINT i = 0; i < n; ++i) {
    const POINT before{v[static_cast<size_t>(2 * i)], v[static_cast<size_t>(2 * i + 1)]};
    POINT after{};
    U_NAV_vRotatePoint(&pNVI->RotContext, &before, &after);
    v[static_cast<size_t>(2 * i)] = after.x;
    v[static_cast<size_t>(2 * i + 1)] = after.y;
  }
  n = U_POLY_nClip(-2 * e, 2 * e, 5 * e, -e / 2, v.data(), n, POLY_CLIP_MAX_VERTICES);
  if (n < 2) return VENDOR_OK;
  for (SINT i = 0; i < n; ++i) {
    POINT p{v[static_cast<size_t>(2 * i)], v[static_cast<size_t>(2 * i + 1)]};
    U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, pNVI->CenterOffset, nPixels, nEye);
    v[static_cast<size_t>(2 * i)] = p.x;
    v[static_cast<size_t>(2 * i + 1)] = p.y;
  }
  return U_POLY_eClipSegment(&s_PolyFill_BirdsEye, v.data(), n);
}

ERRORCODE pass_land(MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI) {
  const SINT filter = pMap->sMapZoom.iScaling < pMap->sMapHeader.sEnvLim.iMaxOvz ? 1 : 3;
  gr_PolyFillInit(&s_PolyFill_BirdsEye, SCREEN_PIXELS_WIDE, SCREEN_PIXELS_HIGH, s_VSMem_BirdsEye.data());
  s_PolyFill_BirdsEye.pfnCancel = pass_cancelled;
  ch2_SetLayerOn(pMap, kPassLandLayer);
  ch2_SetLayerOn(pMap, kPassIsletLayer);
  ch2_SetLayerOn(pMap, kPassLakeLayer);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, kPassLandColour);
  // Close views are worked ×16 finer to keep the projection's precision.
  S32 scale = 1;
  S32 eye = pNVI->nEyeOffsetMM;
  S32 pixels = pNVI->nPixelsPerMMM;
  if (pixels > kPassPrescaleAbove) {
    scale = 16;
    eye = static_cast<S32>(std::min<S64>(S64{eye} * 16, 0x7FFFFFFF / 5));
    pixels /= 16;
  }
  MAPDATA2 data{};
  for (ERRORCODE e = ch2_GetLayer(pMap, TRUE); e != VENDOR_END; e = ch2_GetLayer(pMap, FALSE)) {
    if (e != VENDOR_OK) return e;
    const SINT code = pMap->sLayer.usLayerCode;
    if (ch2_IsLayerOn(pMap, code) == FALSE) continue;
    const SINT kind = code & 3;
    for (ERRORCODE f = ch2_GetFeature(pMap, filter); f != VENDOR_END; f = ch2_GetFeature(pMap, filter)) {
      if (f != VENDOR_OK) return f;
      if (kind == 0) {
        const POINT rel = pass_relative(pMap, pMap->sLayer.sViewPoint, pNVI->ptOffsetCenterMM);
        if (T_CHART_HIGHWAY_bVisible(pNVI, rel) != FALSE) {
          POINT p = rel;
          T_CHART_HIGHWAY_vProject(pNVI, &p);
          gr_SetColor(gc, kPassLandColour);
          gr_SetPixel(gc, p.x, p.y);
        }
        continue;
      }
      if (kind != 2) continue;
      POINT ringStart{};
      for (;;) {
        const ERRORCODE g = ch2_GetVector(pMap, &data);
        if (g != VENDOR_OK) return g;
        const bool starts = data.bStartsPart != FALSE;
        if (starts && data.iNoOfValues >= 2) {
          ringStart = pass_relative(pMap, POINT{data.aiValues[0], data.aiValues[1]}, pNVI->ptOffsetCenterMM);
        }
        const ERRORCODE a = pass_fill_piece(pMap, pNVI, data, starts ? nullptr : &ringStart, scale, eye, pixels);
        if (a != VENDOR_OK) return a;
        if (pMap->sLayer.iState == LAYERSTATE_ENDOF_RECORD2) break;
      }
      gr_SetColor(gc, code == kPassLakeLayer ? kPassLakeColour : kPassLandColour);
      const ERRORCODE d = gr_PolyFillDraw(&s_PolyFill_BirdsEye, gc);
      if (d != VENDOR_OK) return d;
    }
  }
  return VENDOR_OK;
}

// A navigation aid at a visible place: its group and its symbol.
ERRORCODE pass_navaid(MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI, NAVAID_GROUPDATA* pNavaids, LIGHT_GROUPDATA* pLights) {
  const POINT view = pMap->sLayer.sViewPoint;
  const POINT rel = pass_relative(pMap, view, pNVI->ptOffsetCenterMM);
  if (T_CHART_HIGHWAY_bVisible(pNVI, rel) == FALSE) return VENDOR_OK;
  POINT p = rel;
  T_CHART_HIGHWAY_vProject(pNVI, &p);
  GR_CONTEXT* gc = &pNVI->GrContext;
  const ERRORCODE e = pl_DrawNavaids(pMap, gc, pNavaids, pLights, &view);
  if (e != VENDOR_OK) return e;
  auto first = [pMap](U16 code) {
    UCHAR value = 0;
    SINT count = 0;
    return ch2_GetAttribute(pMap, code, &value, 1, &count) == VENDOR_OK && count > 0 ? U32{value} : PL_NONE;
  };
  PL_BITMAP_ID id{PL_NONE, PL_NONE, 1, 1, POINT{0, 0}};
  if (ch2_GetObjectType(pMap) == CH2_OBJ_LIGHT) {
    const LIGHT_DATA light{first(CH2_ATTR_CATLIT), first(CH2_ATTR_COLOUR), first(CH2_ATTR_LITVIS)};
    pl_ProcessLightBitmaps(&light, pLights, &id);
  } else {
    NAVAID_DATA navaid{};
    navaid.iObjectType = ch2_GetObjectType(pMap);
    UCHAR colours[PL_COLOUR_LIST] = {};
    SINT count = 0;
    if (ch2_GetAttribute(pMap, CH2_ATTR_COLOUR, colours, PL_COLOUR_LIST, &count) == VENDOR_OK) {
      navaid.iNoInList = std::min<SINT>(count, PL_COLOUR_LIST);
      for (SINT i = 0; i < navaid.iNoInList; ++i) navaid.ulColour[i] = colours[i];
    }
    navaid.ulCatras = first(CH2_ATTR_CATRAS);
    navaid.ulTopshp = first(CH2_ATTR_TOPSHP);
    navaid.ulMarsys = first(CH2_ATTR_MARSYS);
    navaid.ulBoyshp = first(CH2_ATTR_BOYSHP);
    navaid.ulBcnshp = first(CH2_ATTR_BCNSHP);
    navaid.ulCatcam = first(CH2_ATTR_CATCAM);
    pl_ProcessNavaidBitmaps(&navaid, pNavaids, &id);
  }
  if (id.type == PL_NONE || id.ndx == PL_NONE) return VENDOR_OK;
  gr_SetPatternStatus(gc, 0);
  gr_SetBitmapZoom(gc, id.zx, id.zy);
  gr_SetBitmapDirection(gc, 0);
  gr_SetTranspAttr(gc, 1, 7);
  gr_SetAbsPenPos(gc, p.x - id.ptPivot.x, p.y - id.ptPivot.y);
  gr_PrintBitmapWithType(gc, id.type, id.ndx);
  gr_SetTranspAttr(gc, 0, 15);
  gr_SetColor(gc, kPassLineColour);
  return VENDOR_OK;
}

ERRORCODE pass_lines(MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI, void* pBlock) {
  NAVAID_GROUPDATA* navaids = static_cast<NAVAID_GROUPDATA*>(pBlock);
  LIGHT_GROUPDATA* lights = pBlock != nullptr ? reinterpret_cast<LIGHT_GROUPDATA*>(navaids + 1) : nullptr;
  GR_CONTEXT* gc = &pNVI->GrContext;
  // Locals: the 3-D chart task draws aids while the view task draws lines.
  MAPDATA2 data{};
  std::array<POINT, CH2_MAPDATA_VALUES / 2> rel{};
  for (ERRORCODE e = ch2_GetLayer(pMap, TRUE); e != VENDOR_END; e = ch2_GetLayer(pMap, FALSE)) {
    if (e != VENDOR_OK) return e;
    const SINT code = pMap->sLayer.usLayerCode;
    if (ch2_IsLayerOn(pMap, code) == FALSE) continue;
    gr_SetColor(gc, kPassLineColour);
    const SINT type = ch2_GetLayerTypeFromLayerCode(code);
    if (type > 2) continue;
    for (ERRORCODE f = ch2_GetFeature(pMap, 1); f != VENDOR_END; f = ch2_GetFeature(pMap, 1)) {
      if (f != VENDOR_OK) return f;
      if (type == 0) {
        if (ch2_GetLayerIDFromLayerCode(code) == CH2_LAYER_NAVAIDS) {
          if (navaids == nullptr) continue;
          const ERRORCODE n = pass_navaid(pMap, pNVI, navaids, lights);
          if (n != VENDOR_OK) return n;
        } else {
          const POINT r = pass_relative(pMap, pMap->sLayer.sViewPoint, pNVI->ptOffsetCenterMM);
          if (T_CHART_HIGHWAY_bVisible(pNVI, r) != FALSE) {
            POINT p = r;
            T_CHART_HIGHWAY_vProject(pNVI, &p);
            gr_SetPixel(gc, p.x, p.y);
          }
        }
        continue;
      }
      for (;;) {
        const ERRORCODE g = ch2_GetVector(pMap, &data);
        if (g != VENDOR_OK) return g;
        if (data.bIsHiddenLine == FALSE) {
          S32 n = 0;
          for (SINT i = 0; i + 1 < data.iNoOfValues; i += 2) {
            rel[static_cast<size_t>(n++)] =
                pass_relative(pMap, POINT{data.aiValues[i], data.aiValues[i + 1]}, pNVI->ptOffsetCenterMM);
          }
          T_CHART_HIGHWAY_vPolyline(pNVI, rel.data(), n);
        }
        if (pMap->sLayer.iState == LAYERSTATE_ENDOF_RECORD2) break;
      }
    }
  }
  return VENDOR_OK;
}

}  // namespace

ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI) {
  if (pMapContext == nullptr || pNVI == nullptr) return VENDOR_ERR_ARGUMENT;
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return VENDOR_OK;
  return pass_land(pMapContext, pNVI);
}

ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI,
                                                       BOOLEAN bLandLine, BOOLEAN bNavaids) {
  if (pMapContext == nullptr || pNVI == nullptr) return VENDOR_ERR_ARGUMENT;
  for (const SINT layer : {kPassShoreLayer, kPassIsletLayer, kPassLakeLayer}) {
    if (bLandLine != FALSE) {
      ch2_SetLayerOn(pMapContext, layer);
    } else {
      ch2_SetLayerOff(pMapContext, layer);
    }
  }
  // The work block holds the two group records whole: it is sized from
  // them, not from a fixed count of bytes.
  void* block = nullptr;
  if (bNavaids != FALSE) {
    ch2_SetLayerOn(pMapContext, CH2_LAYER_NAVAIDS);
    block = H_MEMORY_pvMalloc(static_cast<U32>(T_CHART_HIGHWAY_NAVAID_BLOCK_BYTES));
    if (block != nullptr) {
      auto* navaids = static_cast<NAVAID_GROUPDATA*>(block);
      pl_ClearNavaidGroupData(navaids);
      pl_ClearLightGroupData(reinterpret_cast<LIGHT_GROUPDATA*>(navaids + 1));
    }
  } else {
    ch2_SetLayerOff(pMapContext, CH2_LAYER_NAVAIDS);
  }
  volatile ERRORCODE result = VENDOR_OK;
  {
    U_CHART_CACHE_JUMP_ARMING arming;
    if (setjmp(arming.buffer()) == 0) result = pass_lines(pMapContext, pNVI, block);
  }
  if (block != nullptr) H_MEMORY_vFree(block);
  return result;
}

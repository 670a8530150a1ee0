// Layer-by-layer drawing of a map view, and the layer switches. Chart reads
// can jump out of these frames: they hold nothing with a destructor.
#include <atomic>

#include "vendorkit/pltr_draw.h"

namespace {

// Atomic, so one thread may switch a layer while another draws; drawable reads them anew for each
// layer it checks.
std::atomic<bool> s_creekBeds{true};
std::atomic<bool> s_natureOfSeabed{true};

// Room for one area feature: its points, plus the first point of each
// continued piece that repeats the one before.
constexpr U32 kRingRoom = CH2_MAX_AREA_POINTS + CH2_MAX_AREA_POINTS / 63 + 8;

// The points from ringStart up to count are the ring being gathered; those before it were already
// passed to close_ring.
struct AREA_WORK {
  POINT points[kRingRoom];
  U32 count;
  U32 ringStart;
};
// One set per thread, so views drawn on different threads do not mix their points or fills.
thread_local AREA_WORK s_area;
thread_local GL_POLYFILL s_ownFill;
thread_local SINT s_ownVsMem[GL_VSMEM_SINTS];

bool drawable(const MAPCONTEXT2& m, SINT code) {
  if (ch2_IsLayerOn(&m, code) == FALSE) return false;
  if (code == PL_LAYER_CREEK_BEDS && !s_creekBeds.load()) return false;
  if (code == PL_LAYER_NATURE_OF_SEABED && !s_natureOfSeabed.load()) return false;
  return true;
}

// cosA and sinA are scaled by 1024, so 1024 stands for 1.0; factor is a whole-number enlargement
// about centre.
struct PLACE {
  POINT centre;
  POINT offset;
  S64 cosA, sinA;
  S64 factor;
};

POINT place(const PLACE& p, SINT vx, SINT vy) {
  const S64 x = (S64{vx} - p.centre.x) * p.factor, y = (S64{vy} - p.centre.y) * p.factor;
  // Adding 512, half of 1024, rounds to the nearest pixel. With centre (100, 100), offset (160,
  // 120), factor 1, cosA 0 and sinA 1024, the point (110, 100) gives rx 0 and ry 10, so it lands
  // on (160, 130).
  const S64 rx = (x * p.cosA - y * p.sinA + 512) >> 10;
  const S64 ry = (y * p.cosA + x * p.sinA + 512) >> 10;
  return POINT{static_cast<PIXEL>(rx + p.offset.x), static_cast<PIXEL>(ry + p.offset.y)};
}

// Hands the ring gathered since ringStart to the filler.
ERRORCODE close_ring(GL_POLYFILL* fill) {
  AREA_WORK& a = s_area;
  const U32 n = a.count - a.ringStart;
  ERRORCODE code = VENDOR_OK;
  // Fewer than 3 points enclose nothing and are dropped without an error. This also makes the call
  // harmless when a feature's first vector starts a part and no point is gathered yet.
  if (n >= 3) code = gr_PolyFillAddVertices(fill, a.points + a.ringStart, static_cast<SINT>(n));
  a.ringStart = a.count;
  return code;
}

ERRORCODE draw_lines(PLTK_WINDOWINFO* w, MAPCONTEXT2* m, const PLACE& p, MAPDATA2* data) {
  for (;;) {
    const ERRORCODE code = ch2_GetVector(m, data);
    if (code != VENDOR_OK) return code;
    // Two points, four values, are the least that make a line. A hidden vector is read but not
    // drawn, and the next visible one sets the pen anew.
    if (data->bIsHiddenLine == FALSE && data->iNoOfValues >= 4) {
      POINT q = place(p, data->aiValues[0], data->aiValues[1]);
      gr_SetAbsPenPos(w->pGrContext, q.x, q.y);
      for (SINT i = 2; i + 1 < data->iNoOfValues; i += 2) {
        q = place(p, data->aiValues[i], data->aiValues[i + 1]);
        gr_DrawAbsLine(w->pGrContext, q.x, q.y);
      }
    }
    // Tested after drawing, because the vector just read may be the record's last.
    if (m->sLayer.iState == LAYERSTATE_ENDOF_RECORD2) return VENDOR_OK;
  }
}

ERRORCODE draw_area(PLTK_WINDOWINFO* w, MAPCONTEXT2* m, const PLACE& p, MAPDATA2* data, GL_POLYFILL* fill) {
  AREA_WORK& a = s_area;
  // Reset at the start, not the end, since an error return or a jump out of a chart read can leave
  // points of an earlier feature behind.
  a.count = a.ringStart = 0;
  for (;;) {
    ERRORCODE code = ch2_GetVector(m, data);
    if (code != VENDOR_OK) return code;
    if (data->bStartsPart != FALSE) {
      code = close_ring(fill);
      if (code != VENDOR_OK) return code;
    }
    for (SINT i = 0; i + 1 < data->iNoOfValues; i += 2) {
      const POINT q = place(p, data->aiValues[i], data->aiValues[i + 1]);
      // A vector or piece that goes on from the last point repeats it.
      if (a.count > a.ringStart && a.points[a.count - 1].x == q.x && a.points[a.count - 1].y == q.y) continue;
      // count runs over all rings of the feature, so the room is a limit per feature and not per
      // ring.
      if (a.count == kRingRoom) return VENDOR_ERR_OVERFLOW;
      a.points[a.count++] = q;
    }
    if (m->sLayer.iState == LAYERSTATE_ENDOF_RECORD2) break;
  }
  // No later part start closes the last ring, so it is handed over here, before the single draw of
  // all rings together.
  const ERRORCODE code = close_ring(fill);
  if (code != VENDOR_OK) return code;
  return gr_PolyFillDraw(fill, w->pGrContext);
}

}  // namespace

ERRORCODE pltr_InitWL(PLTK_WINDOWINFO* pWin, GR_CONTEXT* pGc, GP_ROTCONTEXT* pRot, const POINT* pCenterRel,
                      const POINT* pCenterOffset) {
  if (pWin == nullptr || pGc == nullptr || pCenterRel == nullptr || pCenterOffset == nullptr) {
    return VENDOR_ERR_ARGUMENT;
  }
  *pWin = PLTK_WINDOWINFO{};
  pWin->pGrContext = pGc;
  // May be null: pltr_DrawLayer then draws without a turn.
  pWin->pRotContext = pRot;
  pWin->ptCenterRel = *pCenterRel;
  pWin->CenterOffset = *pCenterOffset;
  return VENDOR_OK;
}

ERRORCODE pltr_DrawLayer(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, RESOURCECONTEXT2* /*pRes*/,
                         const PLT_CONSTDBASE* pConst, BOOL bFirst, PL_DRAW_FLAGS* pFlags) {
  if (pWin == nullptr || pWin->pGrContext == nullptr || pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  if (pMap->bHeaderSet == FALSE || pMap->bZoomSet == FALSE) return VENDOR_ERR_NO_MAP;
  // The next layer that is on.
  ERRORCODE code = ch2_GetLayer(pMap, bFirst);
  while (code == VENDOR_OK && !drawable(*pMap, pMap->sLayer.usLayerCode)) code = ch2_GetLayer(pMap, FALSE);
  if (code != VENDOR_OK) return code;
  const SINT layerCode = pMap->sLayer.usLayerCode;
  // The low two bits of the layer code choose the drawing: 0 points, 1 lines, 2 areas, 3 nothing
  // here. Layer 88 gives 0, so its features are points.
  const SINT kind = layerCode & 3;
  if (pWin->LayerCodeCallback != nullptr) pWin->LayerCodeCallback(pWin, static_cast<UCHAR>(layerCode));
  if (pFlags != nullptr) {
    pFlags->ucLayerType = static_cast<UCHAR>(kind);
    // Turns TRUE once a feature has been drawn, so FALSE afterwards means the layer put nothing on
    // the context.
    pFlags->bRequiredRedraw = FALSE;
  }
  GR_CONTEXT* gc = pWin->pGrContext;
  if (kind != 3) {
    code = gr_SetColor(gc, pMap->sLayer.usColor);
    if (code != VENDOR_OK) return code;
    gr_SetDrawingTool(gc, 0);
    gr_SetPatternStatus(gc, 0);
    PLACE p{pWin->ptCenterRel, pWin->CenterOffset, 1024, 0, 1};
    if (pWin->pRotContext != nullptr) {
      p.cosA = pWin->pRotContext->IntCosAngle;
      p.sinA = pWin->pRotContext->IntSinAngle;
    }
    if (pConst != nullptr && pConst->OldEyesOn == PL_TOGGLE_ON) p.factor = 2;
    GL_POLYFILL* fill = pConst != nullptr ? pConst->pPolyFillDescr : nullptr;
    if (fill == nullptr) {
      fill = &s_ownFill;
      // The thread's own filler is set up on first use, while vsmem is null, and again when the
      // context's size changes.
      if (fill->width != gc->width || fill->height != gc->height || fill->vsmem == nullptr) {
        gr_PolyFillInit(fill, gc->width, gc->height, s_ownVsMem);
      }
    }
    // Set on each call, because the filler outlives it and could still hold another window's
    // function.
    fill->pfnCancel = pWin->pCheckpointFunction;
    MAPDATA2 data;
    for (;;) {
      code = ch2_GetFeature(pMap, 1);
      if (code == VENDOR_END) break;
      if (code != VENDOR_OK) return code;
      if (pWin->pCheckpointFunction != nullptr && pWin->pCheckpointFunction() != FALSE) return VENDOR_STOPPED;
      if (kind == 0) {
        const POINT q = place(p, pMap->sLayer.sViewPoint.x, pMap->sLayer.sViewPoint.y);
        gr_SetPixel(gc, q.x, q.y);
      } else if (kind == 1) {
        code = draw_lines(pWin, pMap, p, &data);
      } else {
        code = draw_area(pWin, pMap, p, &data, fill);
      }
      if (code != VENDOR_OK) return code;
      if (pFlags != nullptr) pFlags->bRequiredRedraw = TRUE;
    }
  }
  // Another layer that is on after this one?
  for (SINT i = pMap->sLayer.iLayer + 1; i < pMap->iNoOfLayers; ++i) {
    // VENDOR_OK promises a further layer; VENDOR_END can come with a layer that was just drawn, so
    // a caller must not take it for "nothing drawn".
    if (drawable(*pMap, pMap->sLayers[i].usLayerCode)) return VENDOR_OK;
  }
  return VENDOR_END;
}

ERRORCODE plt_SetLayerOnOff(PLTK_WINDOWINFO* pWin, MAPCONTEXT2* pMap, SINT iMode, const UCHAR* const* ppGroupLists,
                            const UCHAR* const* ppLayerLists) {
  if (pMap == nullptr) return VENDOR_ERR_ARGUMENT;
  switch (iMode) {
    case 0:
      return ch2_SetAllLayersOff(pMap);
    case 2:
      return ch2_SetAllLayersOn(pMap);
    case 3:
      break;
    default:
      return VENDOR_ERR_ARGUMENT;
  }
  ch2_SetAllLayersOff(pMap);
  // The array of lists ends with a null pointer and each layer list with 0, so layer code 0 cannot
  // be switched on this way.
  for (const UCHAR* const* list = ppLayerLists; list != nullptr && *list != nullptr; ++list) {
    for (const UCHAR* c = *list; *c != 0; ++c) ch2_SetLayerOn(pMap, *c);
  }
  if (pWin != nullptr) {
    for (U8& g : pWin->pltGroupOn) g = 0;
    for (const UCHAR* const* list = ppGroupLists; list != nullptr && *list != nullptr; ++list) {
      // Group lists end with 0xFF instead, since 0 is a valid group; numbers from PLT_GROUPS up
      // are skipped.
      for (const UCHAR* g = *list; *g != 0xFF; ++g) {
        if (*g < PLT_GROUPS) pWin->pltGroupOn[*g] = 1;
      }
    }
  }
  return VENDOR_OK;
}

// Takes effect at the next layer check; a layer already being drawn is finished.
void pl_CreekBedsOn(BOOL bOn) { s_creekBeds.store(bOn != FALSE); }
void pl_NatureOfSeabedOn(BOOL bOn) { s_natureOfSeabed.store(bOn != FALSE); }
BOOL pl_bCreekBedsOn(void) { return s_creekBeds.load() ? TRUE : FALSE; }
BOOL pl_bNatureOfSeabedOn(void) { return s_natureOfSeabed.load() ? TRUE : FALSE; }

// Detailed and background rendering. The render runs in the chart task and
// shares the image records with the view thread under RES_CHART_IMAGES
// (descriptions only, never the pixels). Chart-file reads can jump back to
// the render's setjmp: the frames between hold nothing with a destructor.
#include "chart/t_chart_render.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chart/t_chart_cards.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_convert.h"
#include "chart/t_chart_defaults.h"
#include "chart/t_chart_geometry.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_state.h"
#include "chart/t_chart_task.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_interface.h"
#include "nav/t_nav_keys.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "ui/t_view.h"
#include "vendorkit/gr_polyfill.h"
#include "vendorkit/pltr_draw.h"
#include "vendorkit/xp_objects.h"

using namespace t_chart;

namespace {

constexpr S32 kImageWidth = static_cast<S32>(CHART_IMAGE_WIDTH);
constexpr S32 kImageHeight = static_cast<S32>(CHART_IMAGE_HEIGHT);
// How long a render waits for the view thread's fast map to finish.
constexpr TICKS kAwakeTimeoutMs = 5000;
// Passes of the overlay blend at most.
constexpr S32 kRenderPasses = 4;
// An existing image turned by less than this is reused.
constexpr S32 kReuseRotationDegrees = 6;
// The overlay pixel that lets the base show through.
constexpr COLOR kTransparentKey = 0xF81F;
// The scale at which the in-house engine's own frame shows one native pixel
// (one metre) as one image pixel: 2^(32 - 12) pixels per 2^20 metres.
constexpr S32 kOwnFrameUnitScale = 12;
// The colour-table entry a detailed image starts from.
constexpr U32 kBackgroundColourEntry = 100;
// The layer code with which the layer-code callbacks finish an image.
constexpr UCHAR kFinishLayerCode = 92;
// The vendor layer of the safety-contour shading ("SCSS").
constexpr SINT kSafetyShadingLayer = 140;
// The detail level when "SCDL" cannot be read.
constexpr U32 kDefaultDetailLevel = 3;
// Overlay transparency when the photos are not in use, and "SPOT"'s default.
constexpr U32 kOpaqueTransparency = 100;
constexpr U32 kDefaultPhotoTransparency = 60;
constexpr U32 kMostTransparentOverlay = 99;

// The polygon filler's vertex memory and the inverse mask of the photos over
// land (the chart task's; one render at a time).
SINT s_VSMem_Chart[GL_VSMEM_SINTS];
SINT s_VSMem_Inverse[GL_VSMEM_SINTS];
// The view of the last render (a change in the lake-chart views resets the pool).
LAYER_ID s_eLastView = UNKNOWN_VIEW;

bool is_error(ERRORCODE code) { return (code & 0xF0000000u) == 0; }

bool fetch_s32(FOURCHARID item, S32* value) { return H_DATABASE_bFetchS32(item, value, nullptr, nullptr) != FALSE; }
bool fetch_u32(FOURCHARID item, U32* value) { return H_DATABASE_bFetchU32(item, value, nullptr, nullptr) != FALSE; }
bool fetch_float(FOURCHARID item, float* value) { return H_DATABASE_bFetchFloat(item, value, nullptr, nullptr) != FALSE; }
bool fetch_bool(FOURCHARID item, BOOLEAN* value) {
  return H_DATABASE_bFetchBoolean(item, value, nullptr, nullptr) != FALSE;
}

// A Mercator point moved back into the world: x wrapped, y held.
POINT wrap_mercator(S64 x, S64 y) {
  while (x > MERCATOR_HALF_TURN) x -= MERCATOR_FULL_TURN;
  while (x < -MERCATOR_HALF_TURN) x += MERCATOR_FULL_TURN;
  if (y > MERCATOR_Y_LIMIT) y = MERCATOR_Y_LIMIT;
  if (y < -MERCATOR_Y_LIMIT) y = -MERCATOR_Y_LIMIT;
  return POINT{static_cast<PIXEL>(x), static_cast<PIXEL>(y)};
}

// A semaphore in the signalled state with nobody waiting on it.
bool signalled(SEMA sema) { return L_SEMA_GetWaitingTaskID(sema) == -lsSEMA_DONE; }

// The chart mailbox holds mail: handle it; TRUE when a change asks the render to stop.
bool mail_says_stop() {
  if (!signalled(SEMA_MBOX_CHART)) return false;
  T_CHART_vHandleMail(TRUE);
  BOOLEAN expected = TRUE;
  return s_bAbortDetailedRender.compare_exchange_strong(expected, FALSE);
}

// The view thread draws a fast map: wait for it; TRUE when it took too long.
bool pause_says_stop() {
  if (!signalled(SEMA_CHART_SLEEP)) return false;
  L_SEMA_SetPending(SEMA_CHART_SLEEP);
  return L_SEMA_WaitTicks(SEMA_CHART_AWAKE, kAwakeTimeoutMs) != 0;
}

// The first loaded resource context of a chart id, or null.
RESOURCECONTEXT2* resource_context_of(S32 chartId) {
  if (chartId < 0) return nullptr;
  const S32 count = s_nNumCharts < static_cast<S32>(CHART_MAX_CHARTS) ? s_nNumCharts : static_cast<S32>(CHART_MAX_CHARTS);
  for (S32 i = 0; i < count; ++i) {
    RESOURCECONTEXT2* p = s_pResourceContext[static_cast<std::size_t>(i)];
    if (p != nullptr && p->iChartId == chartId) return p;
  }
  return nullptr;
}

// Pixels per 2^20 Mercator metres of a map context's view.
S64 pixels_per_mmm(const MAPCONTEXT2& map) {
  const S64 d = S64{map.sMapHeader.slTopInMercatorMeters} - map.sMapHeader.slBottomInMercatorMeters;
  if (d <= 0) return 0;
  S64 value = ((S64{map.sMapHeader.slResolutionY} << 20) + d / 2) / d;
  const SINT shift = map.sMapZoom.iScaling;
  if (shift >= 0) {
    value = shift < 63 ? value >> shift : 0;
  } else {
    value = -shift < 31 ? value << -shift : value;
  }
  return value;
}

// What one pane's render works from.
struct PANE {
  FOURCHARID offsetX;  // 0: no vessel offset
  FOURCHARID offsetY;
  U8 imageType;
};

// The lake-chart layer choice a render uses.
struct SELECTION {
  BOOLEAN bOverlay;       // base and overlay entries are blended
  BOOLEAN bRight;         // the right pane's selection
  S32 s32OverlayIndex;
  U8 u8Alpha;             // overlay alpha
  const char* pBaseID;
  const char* pOverlayID;
  char PathID[9];         // the images' path id
  U8 u8Transparency;      // the images' transparency
};

// The state of one background render.
struct RENDER {
  NAV_VIEW_INFO nvi;
  S32 nChartScale;
  CHART_TYPE eChartType;
  U8 imageType;
  BOOLEAN bHasOffset;
  POINT offset;  // the map offset
  SELECTION sel;
};

void copy_path_id(char (&dst)[8], const char* src) {
  // Eight characters at most, without an end when all eight are used.
  std::memset(dst, 0, sizeof dst);
  if (src == nullptr) return;
  for (std::size_t i = 0; i < sizeof dst && src[i] != '\0'; ++i) dst[i] = src[i];
}

// The image's graphics, rotation and map context for a new render.
void set_up_image(NAV_VIEW_INFO& nvi, CHART_IMAGE* image) {
  nvi.pBitmap = image->pBitmap;
  gr_InitGC(&nvi.GrContext, kImageWidth, kImageHeight, reinterpret_cast<COLOR*>(image->pBitmap->pBuffer));
  gr_SetPatternStatus(&nvi.GrContext, 0);
  gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
  gr_SetBitmapDirection(&nvi.GrContext, 0);
  gr_SetTranspAttr(&nvi.GrContext, 0, 15);
  nvi.CenterOffset = POINT{kImageWidth / 2, kImageHeight / 2};
  gr_ResetRotationContext(&nvi.RotContext);
  if (nvi.nChartRotation != 0) gr_SetRotationAngle(&nvi.RotContext, nvi.nChartRotation);
  T_CHART_vInitializeMapContext(&image->MapContext, kImageWidth, kImageHeight);
}

// The centre fields after a chart was chosen into the image's map context.
void centre_on_view(RENDER& r, CHART_IMAGE* image) {
  NAV_VIEW_INFO& nvi = r.nvi;
  if (U_CHART_GENERIC_bIsChartVendor() != FALSE) {
    POINT mm{};
    if (ch2_PixelToMeter(&image->MapContext, &image->MapContext.sMapView.sPointMiddle, &mm) == VENDOR_OK) {
      nvi.ptOffsetCenterMM = mm;
    }
  }
  T_CHART_vConvertMMtoRelPixel(&image->MapContext, &nvi.ptOffsetCenterMM, &nvi.ptCenterRel);
  nvi.ptCenterMM = wrap_mercator(S64{nvi.ptOffsetCenterMM.x} - r.offset.x, S64{nvi.ptOffsetCenterMM.y} - r.offset.y);
}

// Writes the image's description for the view (under RES_CHART_IMAGES).
void describe_image(const RENDER& r, CHART_IMAGE* image, S32 nSuitability, const char* pathId, U8 transparency,
                    U8 chartType, const S32* pPercentage) {
  const MutexGuard guard(RES_CHART_IMAGES);
  image->bRenderComplete = FALSE;
  image->nPixelsPerMMM = r.nvi.nPixelsPerMMM;
  image->ptCenterRel = r.nvi.ptCenterRel;
  image->RotContext = r.nvi.RotContext;
  if (pPercentage != nullptr) image->s32RenderingPercentage = *pPercentage;
  image->nSuitability = nSuitability;
  image->nChartRotation = r.nvi.nChartRotation;
  image->bChartView = TRUE;
  copy_path_id(image->PathID, pathId);
  image->MapWeaverTransparency = transparency;
  image->Chart_Type = chartType;
}

void mark_invalid(CHART_IMAGE* image) {
  if (image == nullptr) return;
  const MutexGuard guard(RES_CHART_IMAGES);
  copy_path_id(image->PathID, "INVALID");
}

// The in-house engine needs no kit chart to draw: without one (and with map
// data for the engine; without, nothing is rendered as before) the image gets
// a frame of its own, the whole Mercator world at one native pixel a metre,
// zoomed to the pane's scale (2^(32 - scale) pixels per 2^20 metres), so that
// the view thread places it as any other image. No map header of the kit
// stands behind it (chart id -1).
ERRORCODE own_frame(const NAV_VIEW_INFO& nvi, S32 nChartScale, MAPCONTEXT2* map, POINT* pptCenterRel) {
  MAPHEADER2 world{};
  world.slLeftInMercatorMeters = -MERCATOR_HALF_TURN;
  world.slRightInMercatorMeters = MERCATOR_HALF_TURN;
  world.slBottomInMercatorMeters = -MERCATOR_Y_LIMIT;
  world.slTopInMercatorMeters = MERCATOR_Y_LIMIT;
  world.slResolutionX = MERCATOR_FULL_TURN;
  world.slResolutionY = 2 * MERCATOR_Y_LIMIT;
  world.iMaxScale = nChartScale;
  world.iChartId = -1;
  world.iChartDeviceId = -1;
  world.iMapIndex = -1;
  ERRORCODE e = ch2_SetMapHeader(map, &world);
  if (is_error(e)) return e;
  e = ch2_CalcMapZoom(map, nChartScale - kOwnFrameUnitScale, kImageWidth, kImageHeight);
  if (is_error(e)) return e;
  POINT centre{};
  e = ch2_MeterToPixel(map, &nvi.ptOffsetCenterMM, &centre);
  if (is_error(e)) return e;
  MAPVIEW2& v = map->sMapView;
  const POINT origin{static_cast<PIXEL>(S64{centre.x} - map->slGCSizeX / 2),
                     static_cast<PIXEL>(S64{centre.y} - map->slGCSizeY / 2)};
  v.sPointScreenOrg = origin;
  v.sPointLeftBottom = origin;
  v.sPointRightTop = POINT{static_cast<PIXEL>(S64{origin.x} + map->slGCSizeX),
                           static_cast<PIXEL>(S64{origin.y} + map->slGCSizeY)};
  v.sPointMiddle = centre;
  ch2_PixelToMeter(map, &v.sPointLeftBottom, &v.sLeftBottomInMM);
  ch2_PixelToMeter(map, &v.sPointRightTop, &v.sRightTopInMM);
  ch2_CalcChartView(map);
  T_CHART_vConvertMMtoRelPixel(map, &nvi.ptOffsetCenterMM, pptCenterRel);
  return VENDOR_OK;
}

// Renders the view into the taken image (an existing image of the view is
// looked for when bLookForExisting). The taken image goes back when no
// render is needed.
void render_view(RENDER& r, CHART_IMAGE* image, bool bLookForExisting) {
  NAV_VIEW_INFO& nvi = r.nvi;
  // 1. An existing image of this view.
  CHART_IMAGE* existing = nullptr;
  BOOLEAN bCoveredByImage = FALSE;
  POINT rel{};  // the image's pixel of the centre: not used here
  if (bLookForExisting) {
    POINT centre = nvi.ptCenterMM;
    existing = T_CHART_pGetChartImage(&centre, nvi.nChartRotation, r.nChartScale, &rel, &bCoveredByImage,
                                      r.bHasOffset, r.sel.PathID, r.sel.u8Transparency, r.imageType, nvi.bOldEyes);
  }
  // 2. The chart for the view.
  S32 nSuitability = 0;
  BOOLEAN bCoveredByView = FALSE;
  const BOOLEAN bVendor = U_CHART_GENERIC_bIsChartVendor();
  ERRORCODE chosen =
      T_CHART_eChooseView(CHART_FILETYPE_VC2, r.nChartScale, &nvi.ptOffsetCenterMM, &image->MapContext,
                          &nvi.ptCenterRel, bVendor != FALSE ? T_CHART_OVERZOOM_VENDOR : T_CHART_OVERZOOM_OTHER,
                          &nSuitability, &bCoveredByView, nvi.bOldEyes);
  bool bOwnFrame = false;
  if (chosen != VENDOR_OK && U_CHART_GENERIC_bIsChartTovrine() != FALSE && U_CHART_GENERIC_bHasTovrineData() != FALSE) {
    T_CHART_vInitializeMapContext(&image->MapContext, kImageWidth, kImageHeight);
    chosen = own_frame(nvi, r.nChartScale, &image->MapContext, &nvi.ptCenterRel);
    nSuitability = 0;
    bCoveredByView = TRUE;
    bOwnFrame = chosen == VENDOR_OK;
  }
  const MAPHEADER2& header = image->MapContext.sMapHeader;
  if (chosen != VENDOR_OK || header.slBottomInMercatorMeters == header.slTopInMercatorMeters) {
    T_CHART_vReturnUnusedChartImage(image);
    return;
  }
  // 3. Keep a good enough existing image.
  if (existing != nullptr) {
    S32 turn = std::abs(existing->nChartRotation - nvi.nChartRotation) % 360;
    if (turn > 180) turn = 360 - turn;
    if ((bCoveredByImage != FALSE || bCoveredByView == FALSE) && turn < kReuseRotationDegrees &&
        existing->nSuitability >= nSuitability &&
        (existing->s32RenderingPercentage >= 100 || existing->bRenderComplete == FALSE)) {
      T_CHART_vReturnUnusedChartImage(image);
      return;
    }
  }
  // 4. Pixels per Mercator metre.
  S64 ppm = pixels_per_mmm(image->MapContext);
  double dTovrneScaleAdjustment = 1.0;
  if (U_CHART_GENERIC_bIsChartTovrine() != FALSE) {
    const S64 plain = S64{1} << (32 - r.nChartScale);
    if (ppm > 0) dTovrneScaleAdjustment = static_cast<double>(plain) / static_cast<double>(ppm);
    ppm = plain;
  } else if (U_CHART_GENERIC_bIsChartShoalcraft() != FALSE) {
    nvi.nPixelsPerMMM = static_cast<S32>(ppm);
    ppm = static_cast<S64>(static_cast<double>(ppm) * U_CHART_GENERIC_fScaleAdjustment(&nvi));
  } else if (nvi.bOldEyes != FALSE) {
    ppm *= 2;
  }
  nvi.nPixelsPerMMM = static_cast<S32>(ppm);
  image->dTovrneScaleAdjustment = dTovrneScaleAdjustment;
  // 5. The centre of the chosen view.
  s_bDetailedRenderingInProgress = TRUE;
  centre_on_view(r, image);
  // 6. The image's description; a partial image of the same scale hands on its progress.
  S32 percentage = 0;
  if (existing != nullptr && existing->s32RenderingPercentage < 100 && existing->nPixelsPerMMM == nvi.nPixelsPerMMM) {
    percentage = existing->s32RenderingPercentage;
  }
  describe_image(r, image, nSuitability, r.sel.PathID, r.sel.u8Transparency, r.imageType, &percentage);
  // 7. Draw.
  s_pNVI = &nvi;
  s_pChartImage = image;
  // The in-house engine draws without the kit's resources in its own frame.
  RESOURCECONTEXT2* res = resource_context_of(header.iChartId);
  if (res != nullptr || bOwnFrame) {
    const ERRORCODE code =
        T_CHART_eRenderDetailedMap(&image->MapContext, res, &nvi, &image->s32RenderingPercentage, r.eChartType);
    if (code == VENDOR_OK) {
      T_CHART_vRenderMapBorders(&nvi);
      image->s32CfsSequenceNo = 0;
      T_CHART_vSignalBitmapUpdate();
      if (bVendor != FALSE) {
        T_CHART_eRenderBluePageInfo(&nvi);
        T_CHART_vSignalBitmapUpdate();
      }
    }
  }
  // 8. Done, also after a stop or an error. The view lives on this render's
  // stack: nobody may read it afterwards.
  s_bDetailedRenderingInProgress = FALSE;
  s_pNVI = nullptr;
  s_pChartImage = nullptr;
  const MutexGuard guard(RES_CHART_IMAGES);
  image->bRenderComplete = TRUE;
  // A fishing-spot overlay the view drew into the image while the render
  // ran was painted over by it: a stopped or failed render, like a whole
  // one, leaves the overlay to be drawn again.
  image->s32CfsSequenceNo = 0;
  if (existing != nullptr && existing != image && existing->s32RenderingPercentage < 100) {
    existing->bRenderComplete = FALSE;
    existing->nChartScale = CHART_IMAGE_SCALE_SUPERSEDED;
  }
}

// Both finished component images blended into the taken one.
void blend_images(RENDER& r, CHART_IMAGE* image, const CHART_IMAGE* overlay, const CHART_IMAGE* base,
                  S32 nSuitability, BOOLEAN bCoveredByView, BOOLEAN bCoveredByImage) {
  NAV_VIEW_INFO& nvi = r.nvi;
  T_CHART_bIsChartImageSuitable(&nvi, image, nullptr, nSuitability, bCoveredByView, bCoveredByImage);
  S64 ppm = pixels_per_mmm(image->MapContext);
  if (U_CHART_GENERIC_bIsChartShoalcraft() != FALSE) {
    nvi.nPixelsPerMMM = static_cast<S32>(ppm);
    ppm = static_cast<S64>(static_cast<double>(ppm) * U_CHART_GENERIC_fScaleAdjustment(&nvi));
  }
  nvi.nPixelsPerMMM = static_cast<S32>(ppm);
  centre_on_view(r, image);
  // A pop-up's images are main-pane images, as its look-ups take them.
  describe_image(r, image, image->nSuitability, r.sel.PathID, r.sel.u8Alpha, r.imageType, nullptr);
  T_CHART_vBlendOverlay(reinterpret_cast<COLOR*>(image->pBitmap->pBuffer),
                        reinterpret_cast<const COLOR*>(overlay->pBitmap->pBuffer),
                        reinterpret_cast<const COLOR*>(base->pBitmap->pBuffer), CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT,
                        r.sel.u8Alpha);
  const MutexGuard guard(RES_CHART_IMAGES);
  image->bRenderComplete = TRUE;
  image->s32CfsSequenceNo = 0;
  image->nChartScale = r.nChartScale;
}

// One pass of the overlay rendering; TRUE when the pane's combined image is
// ready (returned from the render), FALSE to go on with the next pass.
bool overlay_pass(RENDER& r, CHART_IMAGE* image, S32 pass, bool* pbFailed) {
  NAV_VIEW_INFO& nvi = r.nvi;
  const bool bRightIds = r.sel.bRight != FALSE && r.eChartType == CHART_TYPE_MAIN;
  const U8 componentType = bRightIds ? static_cast<U8>(CHART_TYPE_MAIN) : static_cast<U8>(r.eChartType);
  char overlayId[9] = {};
  char baseId[9] = {};
  std::snprintf(overlayId, sizeof overlayId, "%s", r.sel.pOverlayID != nullptr ? r.sel.pOverlayID : "");
  std::snprintf(baseId, sizeof baseId, "%s", r.sel.pBaseID != nullptr ? r.sel.pBaseID : "");
  S32 nSuitability = 0;
  BOOLEAN bCoveredByView = FALSE;
  BOOLEAN bCoveredByImage = FALSE;
  POINT rel{};  // the images' pixel of the centre: not used here
  auto find = [&](char* id, U8 alpha, U8 type) {
    POINT centre = nvi.ptCenterMM;
    BOOLEAN covered = FALSE;
    CHART_IMAGE* p = T_CHART_pGetChartImage(&centre, nvi.nChartRotation, r.nChartScale, &rel, &covered, r.bHasOffset,
                                            id, alpha, type, nvi.bOldEyes);
    if (p != nullptr && p->bRenderComplete == FALSE) p = nullptr;
    return p;
  };
  // 1. The combined image.
  if (pass == 1) {
    POINT centre = nvi.ptCenterMM;
    CHART_IMAGE* combined = T_CHART_pGetChartImage(&centre, nvi.nChartRotation, r.nChartScale, &rel,
                                                   &bCoveredByImage, r.bHasOffset, r.sel.PathID, r.sel.u8Alpha,
                                                   static_cast<U8>(r.eChartType), nvi.bOldEyes);
    if (combined != nullptr) {
      if (T_CHART_bIsChartImageSuitable(&nvi, image, combined, nSuitability, bCoveredByView, bCoveredByImage) != FALSE) {
        T_CHART_vReturnUnusedChartImage(image);
        T_CHART_vSignalBitmapUpdate();
        return true;
      }
      mark_invalid(find(overlayId, r.sel.u8Alpha, componentType));
      mark_invalid(find(baseId, 0, componentType));
      T_CHART_vReturnUnusedChartImage(image);
      return false;
    }
  }
  // 2. The finished components.
  CHART_IMAGE* overlay = find(overlayId, r.sel.u8Alpha, componentType);
  CHART_IMAGE* base = find(baseId, 0, componentType);
  if (overlay != nullptr && base != nullptr && overlay != image && base != image) {
    // 3. Blend them.
    blend_images(r, image, overlay, base, nSuitability, bCoveredByView, bCoveredByImage);
    POINT centre = nvi.ptCenterMM;
    BOOLEAN covered = FALSE;
    if (T_CHART_pGetChartImage(&centre, nvi.nChartRotation, r.nChartScale, &rel, &covered, r.bHasOffset,
                               r.sel.PathID, r.sel.u8Alpha, static_cast<U8>(r.eChartType), nvi.bOldEyes) != nullptr) {
      T_CHART_vSignalBitmapUpdate();
      return true;
    }
    render_view(r, image, false);
    return false;
  }
  // 4. Render the missing component.
  if (pass == 1) {
    mark_invalid(overlay);
    mark_invalid(base);
  }
  const U32 satellite = T_CHART_u32SatelliteMapOption(r.sel.bRight);
  RENDER component = r;
  L_MUTEX_LockWait(RES_SCF_QVIMAGE);
  s_bDetailedRenderingInProgress = TRUE;
  BOOLEAN opened = FALSE;
  if (pass == 1 || overlay == nullptr) {
    component.imageType = r.imageType;
    SetOverlayInProgressSC(TRUE);
    component.sel.u8Transparency = r.sel.u8Alpha;
    ClSetLayerType(static_cast<int>(satellite));
    std::snprintf(component.sel.PathID, sizeof component.sel.PathID, "%s", overlayId);
    opened = r.sel.s32OverlayIndex >= 0
                 ? U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(r.sel.s32OverlayIndex, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT)
                 : TRUE;
  } else {
    SetOverlayInProgressSC(FALSE);
    ClSetLayerType(static_cast<int>(satellite));
    std::snprintf(component.sel.PathID, sizeof component.sel.PathID, "%s", baseId);
    component.sel.u8Transparency = 0;
    const U32 baseIndex = r.sel.bRight != FALSE ? s_u32BaseLayerIndexR : s_u32BaseLayerIndex;
    opened = U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(static_cast<S32>(baseIndex), CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  }
  if (opened == FALSE) {
    s_bDetailedRenderingInProgress = FALSE;
    L_MUTEX_Unlock(RES_SCF_QVIMAGE);
    T_CHART_vReturnUnusedChartImage(image);
    *pbFailed = true;
    return false;
  }
  L_MUTEX_Unlock(RES_SCF_QVIMAGE);
  render_view(component, image, false);
  return false;
}

// The vendor's layer loop over one map: TRUE from the first step, then each
// following layer, the mailbox and the pause looked at between two steps.
ERRORCODE vendor_layers(PLTK_WINDOWINFO* win, MAPCONTEXT2* map, RESOURCECONTEXT2* res, const PLT_CONSTDBASE* cdb) {
  PL_DRAW_FLAGS flags{};
  ERRORCODE code = pltr_DrawLayer(win, map, res, cdb, TRUE, &flags);
  if (is_error(code)) return code;
  while (code == VENDOR_OK) {
    flags = PL_DRAW_FLAGS{};
    code = pltr_DrawLayer(win, map, res, cdb, FALSE, &flags);
    if (is_error(code)) return code;
    if (win->LayerCodeCallback == nullptr && flags.bRequiredRedraw != FALSE) {
      s_stateMain.bBitmapUpdateAvailable = TRUE;
      s_stateLeft.bBitmapUpdateAvailable = TRUE;
    }
    if (T_CHART_bCheckpointDetailed() != FALSE) return CHART_STOPPED;
  }
  return VENDOR_OK;
}

// A companion chart (photos or guide) drawn over the view with the same window.
ERRORCODE companion_layers(PLTK_WINDOWINFO* win, CHART_FILETYPE type, const NAV_VIEW_INFO* pNVI,
                           RESOURCECONTEXT2* res, const PLT_CONSTDBASE* cdb) {
  static MAPCONTEXT2 s_companion;
  T_CHART_vInitializeMapContext(&s_companion, kImageWidth, kImageHeight);
  POINT rel{};
  if (T_CHART_eChooseView(type, pNVI->nChartScale, &pNVI->ptOffsetCenterMM, &s_companion, &rel, T_CHART_OVERZOOM_VENDOR,
                          nullptr, nullptr, pNVI->bOldEyes) != VENDOR_OK) {
    return VENDOR_OK;
  }
  ch2_SetAllLayersOn(&s_companion);
  const POINT kept = win->ptCenterRel;
  win->ptCenterRel = rel;
  const ERRORCODE code = vendor_layers(win, &s_companion, res, cdb);
  win->ptCenterRel = kept;
  return code;
}

}  // namespace

// The blend of an overlay image over a base image: the magenta key shows the
// base, any other overlay pixel mixes in by alpha per channel.
void T_CHART_vBlendOverlay(COLOR* pResult, const COLOR* pOverlay, const COLOR* pBase, U32 u32Pixels, U32 u32Alpha) {
  const U32 a = u32Alpha;
  const U32 keep = 256 - a;
  for (U32 i = 0; i < u32Pixels; ++i) {
    const U32 o = pOverlay[i];
    const U32 b = pBase[i];
    if (o == kTransparentKey) {
      pResult[i] = static_cast<COLOR>(b);
      continue;
    }
    const U32 red = ((keep * (b >> 11) + a * (o >> 11)) >> 8) & 0x1F;
    const U32 green = ((keep * ((b >> 5) & 0x3F) + a * ((o >> 5) & 0x3F)) >> 8) & 0x3F;
    const U32 blue = ((keep * (b & 0x1F) + a * (o & 0x1F)) >> 8) & 0x1F;
    pResult[i] = static_cast<COLOR>((red << 11) | (green << 5) | blue);
  }
}

BOOL T_CHART_bCheckpointDetailed() {
  if (mail_says_stop()) return TRUE;
  if (pause_says_stop()) return TRUE;
  return FALSE;
}

BOOL T_CHART_bAbortDetailedRender() { return s_bAbortDetailedRender.load() != FALSE ? TRUE : FALSE; }

BOOLEAN T_CHART_bBackgroundRender(U32 nChartScale, CHART_TYPE eChartType) {
  RENDER r{};
  NAV_VIEW_INFO& nvi = r.nvi;
  r.eChartType = eChartType;
  // 1. Old eyes; the in-house engine's time-dependent content.
  BOOLEAN bOldEyes = FALSE;
  if (!fetch_bool(FOURCC("SCOE"), &bOldEyes)) bOldEyes = FALSE;
  nvi.bOldEyes = bOldEyes;
  if (U_CHART_GENERIC_bIsChartTovrine() != FALSE) {
    U32 now = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FOURCC("IDTM"), &now, &valid, nullptr) != FALSE && valid != FALSE &&
        U_CHART_GENERIC_bSetTovrineGPSTimeInSec(now) != FALSE) {
      const MutexGuard guard(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
    }
  }
  // 2. The pane.
  PANE pane{};
  BOOLEAN bViewShown = TRUE;
  BOOLEAN bCursorView = FALSE;
  switch (eChartType) {
    case CHART_TYPE_MAIN:
      pane = PANE{FOURCC("OSXS"), FOURCC("OSYS"), 0};
      bViewShown = T_NAV_bIsMyChartView(UNKNOWN_VIEW);
      bCursorView = T_NAV_bIsMyChartMainView(UNKNOWN_VIEW, UNKNOWN_SPLIT);
      break;
    case CHART_TYPE_LEFT:
      pane = PANE{FOURCC("OSXL"), FOURCC("OSYL"), 1};
      bViewShown = T_NAV_bIsMyChartPlusChartView(UNKNOWN_VIEW);
      bCursorView = T_NAV_bIsMyChartPlusChartLeftView(UNKNOWN_VIEW, UNKNOWN_SPLIT);
      break;
    case CHART_TYPE_POPUP:
      pane = PANE{0, 0, 0};
      break;
    default:
      return FALSE;
  }
  r.imageType = pane.imageType;
  float fOffsetX = 0.0f;
  float fOffsetY = 0.0f;
  if (pane.offsetX != 0) {
    if (!fetch_float(pane.offsetX, &fOffsetX)) fOffsetX = 0.0f;
    if (!fetch_float(pane.offsetY, &fOffsetY)) fOffsetY = 0.0f;
  }
  r.bHasOffset = (fOffsetX != 0.0f || fOffsetY != 0.0f) ? TRUE : FALSE;
  // 3. Nothing to render.
  U32 orientation = 0;
  S32 lat = 0;
  S32 lon = 0;
  float fHeading = 0.0f;
  if (s_bChartsAvailable.load() == FALSE || bViewShown == FALSE || !fetch_u32(FOURCC("SCOR"), &orientation) ||
      nChartScale < static_cast<U32>(CHART_SCALE_FINEST) || !fetch_s32(FOURCC("ILAT"), &lat) || !fetch_s32(FOURCC("ILON"), &lon) ||
      !fetch_float(FOURCC("IHDG"), &fHeading)) {
    return FALSE;
  }
  float fCompass = 0.0f;
  if (fetch_float(FOURCC("IHDC"), &fCompass)) fHeading = fCompass;
  r.nChartScale = static_cast<S32>(nChartScale);
  nvi.nChartScale = r.nChartScale;
  nvi.ptBoatMM = POINT{lon, lat};
  nvi.fBoatHeading = fHeading;
  // 4. The centre: the cursor, the pop-up window's centre or the boat.
  BOOLEAN bCursor = FALSE;
  S32 cursorLat = 0;
  S32 cursorLon = 0;
  float fCursorHeading = 0.0f;
  if (bCursorView != FALSE && fetch_bool(FOURCC("ICAC"), &bCursor) && bCursor != FALSE && fetch_s32(FOURCC("ICLT"), &cursorLat) &&
      fetch_s32(FOURCC("ICLN"), &cursorLon) && fetch_float(FOURCC("ICHH"), &fCursorHeading)) {
    nvi.ptCenterMM = POINT{cursorLon, cursorLat};
    nvi.fHeading = fCursorHeading;
    nvi.bCursorActive = TRUE;
  } else if (eChartType == CHART_TYPE_POPUP) {
    nvi.ptCenterMM = s_ChartInPopupWindowCenterMM;
    nvi.fHeading = fHeading;
  } else {
    nvi.ptCenterMM = POINT{static_cast<PIXEL>(lon + static_cast<S32>(fOffsetX)),
                           static_cast<PIXEL>(lat + static_cast<S32>(fOffsetY))};
    nvi.fHeading = fHeading;
  }
  // 5. The map offset.
  S32 offsetNorth = 0;
  S32 offsetEast = 0;
  if (fetch_s32(FOURCC("SCOT"), &offsetNorth) && fetch_s32(FOURCC("SCON"), &offsetEast) && (offsetNorth != 0 || offsetEast != 0)) {
    r.offset = POINT{offsetEast, offsetNorth};
    nvi.ptOffsetCenterMM =
        wrap_mercator(S64{nvi.ptCenterMM.x} + offsetEast, S64{nvi.ptCenterMM.y} + offsetNorth);
  } else {
    r.offset = POINT{0, 0};
    nvi.ptOffsetCenterMM = nvi.ptCenterMM;
  }
  // 6. Rotation.
  S32 rotation = T_CHART_s32GetChartOrientationAngle(nvi.bCursorActive);
  if (rotation > 359) rotation -= 360;
  nvi.nChartRotation = rotation;
  // 7. The lake-chart layer choice.
  const LAYER_ID view = T_VIEW_eCurrentLayer();
  const bool lakeView = view == CHART_VIEW_PRIORITY || view == CHART_PLUS_CHART_VIEW_PRIORITY ||
                        view == CHART_ICE_VIEW_PRIORITY || view == CHART_PLUS_CHART_ICE_VIEW_PRIORITY;
  if (lakeView && view != s_eLastView) {
    const MutexGuard guard(RES_CHART_IMAGES);
    T_CHART_vInvalidateChartImages();
  }
  s_eLastView = view;
  char pathName[9] = {};
  U_CHART_GENERIC_vGetCurrentPathName(pathName);
  SetOverlayInProgressSC(FALSE);
  SELECTION& sel = r.sel;
  sel.bRight = (eChartType == CHART_TYPE_MAIN &&
                (view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_CHART_ICE_VIEW_PRIORITY))
                   ? TRUE
                   : FALSE;
  sel.s32OverlayIndex = sel.bRight != FALSE ? s_s32OverlayLayerIndexR : s_s32OverlayLayerIndex;
  sel.u8Alpha = sel.bRight != FALSE ? s_u8MapWeaverUserDataAlphaR : s_u8MapWeaverUserDataAlpha;
  sel.pBaseID = sel.bRight != FALSE ? s_pBaseCacheIDR : s_pBaseCacheID;
  sel.pOverlayID = sel.bRight != FALSE ? s_pOverlayCacheIDR : s_pOverlayCacheID;
  if (sel.s32OverlayIndex >= 0) {
    sel.bOverlay = TRUE;
    ClSetLayerType(static_cast<int>(T_CHART_u32SatelliteMapOption(sel.bRight)));
    std::snprintf(sel.PathID, sizeof sel.PathID, "%s%sO", sel.pBaseID != nullptr ? sel.pBaseID : "",
                  sel.pOverlayID != nullptr ? sel.pOverlayID : "");
    sel.u8Transparency = sel.u8Alpha;
  } else {
    sel.bOverlay = FALSE;
    std::snprintf(sel.PathID, sizeof sel.PathID, "%s", pathName);
    sel.u8Transparency = 0;
  }
  // 8. Up to four passes.
  const RENDER kept = r;
  for (S32 pass = 1; pass <= kRenderPasses; ++pass) {
    CHART_IMAGE* image = T_CHART_pGetUnusedChartImage();
    if (image == nullptr) return FALSE;
    set_up_image(nvi, image);
    if (sel.bOverlay == FALSE) {
      render_view(r, image, true);
      return TRUE;
    }
    bool failed = false;
    if (overlay_pass(r, image, pass, &failed)) return TRUE;
    if (failed || pass == kRenderPasses) return FALSE;
    r = kept;
  }
  return FALSE;
}

ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext,
                                     NAV_VIEW_INFO* pNVI, S32* pRenderingPercentage, CHART_TYPE eChartType) {
  // Statics: a chart-file read jumps back here over the frames below.
  static PLTK_WINDOWINFO s_window;
  static PLT_CONSTDBASE s_constant;
  if (pMapContext == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr || pRenderingPercentage == nullptr) {
    return VENDOR_ERR_ARGUMENT;
  }
  // 1. A failed chart-file read comes back here.
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return CHART_STOPPED;
  // 2. Units and detail.
  const UNIT_TYPE depthUnits = H_DATABASE_CurrentUnits(static_cast<DATA_TYPE>(7));
  U32 detail = kDefaultDetailLevel;
  // 3. The photos' transparency.
  U32 transparency = kOpaqueTransparency;
  BOOLEAN bPhotos = FALSE;
  if (fetch_bool(FOURCC("IPEN"), &bPhotos) && bPhotos != FALSE && U_CHART_GENERIC_bIsChartShoalcraft() == FALSE) {
    if (!fetch_u32(FOURCC("SPOT"), &transparency)) transparency = kDefaultPhotoTransparency;
  }
  const bool photosOverLand = s_eOverlayStyle == DIRAROVA_OVERLAY_LAND && transparency <= kMostTransparentOverlay;
  // 4. The background and the window.
  if (!photosOverLand) {
    COLOR background = 0;
    COLOR_vFetchColorTableSection(kBackgroundColourEntry, 1, &background);
    G_BMP_vSet(pNVI->pBitmap, background);
  }
  PLTK_WINDOWINFO& window = s_window;
  pltr_InitWL(&window, &pNVI->GrContext, &pNVI->RotContext, &pNVI->ptCenterRel, &pNVI->CenterOffset);
  window.pCheckpointFunction = T_CHART_bCheckpointDetailed;
  // 5. Layers.
  if (s_bChartDeclutterEnable.load() != FALSE) {
    T_CHART_LAYERS_vSetupChartDeclutterLayer();
    plt_SetLayerOnOff(&window, pMapContext, 3, T_CHART_LAYERS_pu8GetGroupListPointer(),
                      T_CHART_LAYERS_pu8GetLayerListPointer());
  } else {
    const bool haveDetail = fetch_u32(FOURCC("SCDL"), &detail);
    if (!haveDetail) detail = kDefaultDetailLevel;
    if (!haveDetail || detail == 3) {
      plt_SetLayerOnOff(&window, pMapContext, 2, nullptr, nullptr);
    } else {
      switch (detail) {
        case 2:
          T_CHART_LAYERS_vSetupLayers(GRP_UNDERWATER);
          break;
        case 1:
          T_CHART_LAYERS_vSetupLayers(GRP_NAVIGATION);
          break;
        case 4:
          T_CHART_LAYERS_vSetupLayers(T_CHART_LAYER_bIsCustomNeeded() != FALSE ? GRP_CUSTOM : GRP_BASIC);
          break;
        default:
          T_CHART_LAYERS_vSetupLayers(GRP_BASIC);
          break;
      }
      plt_SetLayerOnOff(&window, pMapContext, 3, T_CHART_LAYERS_pu8GetGroupListPointer(),
                        T_CHART_LAYERS_pu8GetLayerListPointer());
    }
  }
  // 6. The safety-contour shading.
  BOOLEAN bShading = FALSE;
  if (fetch_bool(FOURCC("SCSS"), &bShading) && bShading != FALSE) {
    ch2_SetLayerOn(pMapContext, kSafetyShadingLayer);
    window.pltGroupOn[0] = 1;
  } else {
    ch2_SetLayerOff(pMapContext, kSafetyShadingLayer);
    window.pltGroupOn[0] = 0;
  }
  // 7. The polygon filler.
  const ERRORCODE filler = gr_PolyFillInit(&s_PolyFill_Chart, pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high,
                                           s_VSMem_Chart);
  if (is_error(filler)) return filler;
  if (photosOverLand) {
    s_PolyFill_Chart.inversefillmask = s_VSMem_Inverse;
    gr_PolyFillClearInverseMask(&s_PolyFill_Chart);
  } else {
    s_PolyFill_Chart.inversefillmask = nullptr;
  }
  // 8. The object texts.
  const PL_DEPTHUNIT depthUnit = depthUnits == U_FEET ? PL_FEET : depthUnits == U_FATHOMS ? PL_FATHOMS : PL_METERS;
  const S32 chartId = pMapContext->sMapHeader.iChartId;
  RESOURCECONTEXT2* guide = resource_context_of(U_CHART_CACHE_s32GetPSGChartId(chartId));
  RESOURCECONTEXT2* photos = resource_context_of(U_CHART_CACHE_s32GetPPChartId(chartId));
  xp_Init(T_CHART_rGetLanguageCodes(nCurrentLanguage()).iObjectTexts, pResourceContext, guide, photos, depthUnit);
  // 9. The constant drawing data.
  PLT_CONSTDBASE& constant = s_constant;
  constant = PLT_CONSTDBASE{};
  constant.DepthUnit = depthUnit;
  constant.ucDepthContour = 0xFF;
  U32 safety = 0;
  constant.ucSafetyContour = 0;
  if (fetch_u32(FOURCC("SCSD"), &safety)) {
    const double shown = dConvertFromInternal(static_cast<double>(safety), static_cast<DATA_TYPE>(7), depthUnits);
    constant.ucSafetyContour = shown >= 255.0 ? 255 : shown > 0.0 ? static_cast<UCHAR>(shown) : 0;
  }
  constant.pRotateInfo = &pNVI->RotContext;
  constant.pPolyFillDescr = &s_PolyFill_Chart;
  constant.LightSectorsOn = PL_TOGGLE_ON;
  constant.OldEyesOn = pNVI->bOldEyes != FALSE ? PL_TOGGLE_ON : PL_TOGGLE_OFF;
  constant.PresentationType = PL_TOGGLE_US;
  constant.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
  constant.DispMode = PL_DISPMODE_DAY;
  constant.ChartDetail = detail == 3 ? PL_DETAILED : PL_USER;
  constant.APViewType = AP_NONE;
  // 10. The layer-code callback chain.
  window.LayerCodeCallback = (s_eOverlayStyle == DIRAROVA_OVERLAY_HIDDEN || transparency > kMostTransparentOverlay)
                                 ? T_CHART_vLayerCodeCallbackLatLonLines
                                 : T_CHART_vLayerCodeCallbackDrawAerialPhotos;
  // 11. By source.
  const LAYER_ID view = T_VIEW_eCurrentLayer();
  if (U_CHART_GENERIC_bIsChartTovrine() != FALSE) {
    const BOOLEAN bRight = (view == CHART_PLUS_CHART_VIEW_PRIORITY && eChartType == CHART_TYPE_MAIN) ? TRUE : FALSE;
    L_MUTEX_LockWait(RES_SCF_QVIMAGE);
    U_CHART_GENERIC_vRenderChart(pNVI, bRight, pRenderingPercentage);
    L_MUTEX_Unlock(RES_SCF_QVIMAGE);
  } else if (U_CHART_GENERIC_bIsChartShoalcraft() != FALSE || U_CHART_GENERIC_bIsPOSMode() != FALSE) {
    const BOOLEAN bRight = ((view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_CHART_ICE_VIEW_PRIORITY) &&
                            eChartType == CHART_TYPE_MAIN)
                               ? TRUE
                               : FALSE;
    L_MUTEX_LockWait(RES_SCF_QVIMAGE);
    const ERRORCODE code = U_CHART_GENERIC_vRenderChart(pNVI, bRight, pRenderingPercentage);
    L_MUTEX_Unlock(RES_SCF_QVIMAGE);
    if (is_error(code)) return code;
  } else {
    // The image counts as complete only once every layer is drawn: a render
    // stopped by the pause, a mail or a read error stays below 100 % so that
    // the next tick renders the view again.
    ERRORCODE code = vendor_layers(&window, pMapContext, pResourceContext, &constant);
    if (is_error(code)) return code;
    if (photos != nullptr) {
      code = companion_layers(&window, CHART_FILETYPE_PP, pNVI, photos, &constant);
      if (is_error(code)) return code;
    }
    if (detail == 3 && guide != nullptr) {
      code = companion_layers(&window, CHART_FILETYPE_PSG, pNVI, guide, &constant);
      if (is_error(code)) return code;
    }
    *pRenderingPercentage = 100;
  }
  // 12. The callbacks finish the image; each removes itself when done.
  while (window.LayerCodeCallback != nullptr) {
    const PLT_LAYERCODE_CALLBACK before = window.LayerCodeCallback;
    before(&window, kFinishLayerCode);
    if (window.LayerCodeCallback == before) break;
  }
  return VENDOR_OK;
}

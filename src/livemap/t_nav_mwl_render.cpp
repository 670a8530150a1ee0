// The live depth map on a chart pane: pane decision, pictures, frame
// placement, the "Delete" item and the drawing order. Runs in the view thread
// only; the map generator's calls take the grid's lock themselves.
#include "livemap/t_nav_mwl_render.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "chart/t_chart_cards.h"
#include "chart/t_chart_view.h"
#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_live_map_menus.h"
#include "graphics/g_image32.h"
#include "livemap/t_nav_mwl_blit.h"
#include "livemap/t_nav_mwl_blit_internal.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_render.h"
#include "nav/t_nav.h"
#include "nav/t_nav_setup.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

// Chart source selection "SCSL": automatic and the in-house vector engine.
constexpr U32 kSourceAutomatic = 0;
constexpr U32 kSourceInHouse = 4;
// "SABT" bottom-type kinds.
constexpr U32 kHardness = 1;
constexpr U32 kVegetation = 2;

// ---- State of the function (view thread) ----
bool s_init = false;
IMAGE32 sMwlOverlayIcon{};
IMAGE32 sBtOverlayIcon{};
BOOLEAN s_bMWLDeleteMenuRegistered = FALSE;
// The build of the floating "MapWeaver" that "Delete" was last put in.
U32 s_u32DeleteFloatingBuild = 0;
S32 s32MenuOnCount = 0;
BOOLEAN bMenuActive = FALSE;
// The panes' live-map-shown flags as last fetched (read by the chart task's
// scale drawing as well).
std::atomic<BOOLEAN> s_bShowMWLData{FALSE};
std::atomic<BOOLEAN> s_bShowMWLRightPaneData{FALSE};
// A rebuild asked for by another thread: the view thread zeroes the records'
// sequence numbers at its next frame, so the records have one writer.
std::atomic<BOOLEAN> s_bZeroSequenceRequested{FALSE};
// The blits' samples of each pane's two pictures, kept for the next frame:
// a frame whose view, picture and colours did not change only blends them
// onto the pane's new chart image.
MWL_BLIT_MEMO s_depthMemo[2];
MWL_BLIT_MEMO s_bottomMemo[2];

// ---- The navigation task's live-map settings ----
U32 setting_u32(const char (&id)[5], U32 absent = 0) {
  DB_DATA_TYPE v{};
  return T_NAV_bLiveMapSetting(FOURCC(id), &v) != FALSE ? v.u32Val : absent;
}
BOOLEAN setting_bool(const char (&id)[5]) { return setting_u32(id) != 0 ? TRUE : FALSE; }
float setting_float(const char (&id)[5]) {
  DB_DATA_TYPE v{};
  return T_NAV_bLiveMapSetting(FOURCC(id), &v) != FALSE ? v.fVal : 0.0f;
}
U32 db_u32(const char (&id)[5], U32 absent) {
  U32 v = absent;
  (void)H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}
BOOLEAN db_bool(const char (&id)[5], BOOLEAN absent) {
  BOOLEAN v = absent;
  (void)H_DATABASE_bFetchBoolean(FOURCC(id), &v, nullptr, nullptr);
  return v != FALSE ? TRUE : FALSE;
}
float db_float(const char (&id)[5], float absent) {
  float v = absent;
  (void)H_DATABASE_bFetchFloat(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

// The pieces of one pane.
struct PANE {
  MWL_OVERLAY* mwl;
  BT_OVERLAY* bt;
  U8* mwlPicture;
  U8* btPicture;
  std::atomic<S32>* marker;
  std::atomic<BOOLEAN>* shown;
  FOURCHARID updatedFlag;
  MWL_BLIT_MEMO* depthMemo;
  MWL_BLIT_MEMO* bottomMemo;
};
PANE pane_of(BOOLEAN bLeftPane) {
  if (bLeftPane != FALSE) {
    return {&MapWeaverRenderingOverlay, &BTRenderingOverlay, pMapWeaverOverlay, pBTOverlay,
            &s_s32hasMapWeaverOnChartImageMain, &s_bShowMWLData, FOURCC("CALL"), &s_depthMemo[0], &s_bottomMemo[0]};
  }
  return {&MapWeaverRenderingOverlayRight, &BTRenderingOverlayRight, pMapWeaverOverlayRight, pBTOverlayRight,
          &s_s32hasMapWeaverOnChartImageRight, &s_bShowMWLRightPaneData, FOURCC("CACD"), &s_depthMemo[1],
          &s_bottomMemo[1]};
}

// The chart source is the in-house vector engine.
bool in_house_source() {
  const U32 source = db_u32("SCSL", kSourceAutomatic);
  if (source == kSourceInHouse) return true;
  return source == kSourceAutomatic && T_CHART_bQVVectorCardAvailable() != FALSE;
}

// Step 2: the pane's live-map-shown flag from the database (kept when the
// fetch fails).
void fetch_shown(BOOLEAN bLeftPane, bool inHouse, std::atomic<BOOLEAN>* shown) {
  FOURCHARID id = 0;
  if (inHouse) {
    const U32 preset = db_u32(bLeftPane != FALSE ? "SCCS" : "SCCR", 0);
    id = bLeftPane != FALSE ? MAKE_FOURCHARID('S', 'D', 'z', static_cast<char>('0' + preset))
                            : MAKE_FOURCHARID('S', 'D', 'U', static_cast<char>('0' + preset));
  } else {
    id = bLeftPane != FALSE ? FOURCC("SACH") : FOURCC("SARO");
  }
  BOOLEAN value = FALSE;
  if (H_DATABASE_bFetchBoolean(id, &value, nullptr, nullptr) != FALSE) shown->store(value != FALSE ? TRUE : FALSE);
}

bool bottom_wanted(BOOLEAN bLeftPane) {
  if (setting_bool(bLeftPane != FALSE ? "SABL" : "SABR") == FALSE) return false;
  const U32 kind = setting_u32("SABT");
  if (kind == kHardness) return setting_u32(bLeftPane != FALSE ? "SAHL" : "SARH") != 0;
  if (kind == kVegetation) return setting_u32(bLeftPane != FALSE ? "SAVL" : "SARV") != 0;
  return true;
}

void forget_samples() {
  for (MWL_BLIT_MEMO& m : s_depthMemo) m = MWL_BLIT_MEMO{};
  for (MWL_BLIT_MEMO& m : s_bottomMemo) m = MWL_BLIT_MEMO{};
}

void init_buffers() {
  forget_samples();
  U_MAPGENERATOR_vInitMapWeaverRendering();
  std::memset(pMapWeaverOverlay, 0, sizeof pMapWeaverOverlay);
  std::memset(pMapWeaverOverlayRight, 0, sizeof pMapWeaverOverlayRight);
  std::memset(pBTOverlay, 0, sizeof pBTOverlay);
  std::memset(pBTOverlayRight, 0, sizeof pBTOverlayRight);
  U_MAPGENERATOR_bInitMwlOverlay(&MapWeaverRenderingOverlay, reinterpret_cast<char*>(pMapWeaverOverlay));
  U_MAPGENERATOR_bInitBtOverlay(&BTRenderingOverlay, reinterpret_cast<char*>(pBTOverlay));
  U_MAPGENERATOR_bInitMwlOverlay(&MapWeaverRenderingOverlayRight, reinterpret_cast<char*>(pMapWeaverOverlayRight));
  U_MAPGENERATOR_bInitBtOverlay(&BTRenderingOverlayRight, reinterpret_cast<char*>(pBTOverlayRight));
}

void zero_sequence_numbers() {
  MapWeaverRenderingOverlay.u32SequencyNoLast = 0;
  MapWeaverRenderingOverlayRight.u32SequencyNoLast = 0;
  BTRenderingOverlay.u32SequencyNoLast = 0;
  BTRenderingOverlayRight.u32SequencyNoLast = 0;
}

void remove_delete_item() {
  if (s_bMWLDeleteMenuRegistered == FALSE) return;
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, &Delete);
  U_MENU_bUnregisterFloatingMenuItem(&MapWeaver, &Delete);
  s_bMWLDeleteMenuRegistered = FALSE;
}

// "Delete" goes in once when the cursor comes to the points and out once
// when it leaves them: registered on every frame it cost two menu messages
// a frame, and the menu task redraws the screen for each while a menu is
// open. The floating "MapWeaver" starts empty at each build, so it gets the
// item again after one.
void add_delete_item() {
  const U32 builds = T_NAV_u32MWLFloatingMenuBuilds();
  if (s_bMWLDeleteMenuRegistered == FALSE) {
    U_MENU_bRegisterSubMenuActionMenu(&Delete, &MapWeaver, nullptr, MENU_MAPWEAVER_DELETE, T_NAV_vDeleteMWLData,
                                      FALSE, M_BASIC);
  } else if (builds == s_u32DeleteFloatingBuild) {
    return;
  }
  U_MENU_bRegisterFloatingActionMenu(&MapWeaver, &Delete, nullptr, MENU_MAPWEAVER_DELETE, T_NAV_vDeleteMWLData, FALSE,
                                     M_BASIC);
  s_u32DeleteFloatingBuild = builds;
  s_bMWLDeleteMenuRegistered = TRUE;
}

// Step 5: "Delete" over recorded raw points near the cursor. The products
// run past 32 bits (838860800 × a bar of thousands of metres), hence S64.
void update_delete_item(const NAV_VIEW_INFO* pNVI) {
  if (pNVI->bCursorActive == FALSE) {
    remove_delete_item();
    return;
  }
  const SCALE_BAR_LENGTHS* bar = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  if (bar == nullptr) return;  // no bar, no measure: the item stays as it is
  const S64 meters = bar->nMeters;
  const S64 unitStep = (meters * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10;
  const S64 p = static_cast<S64>(pNVI->nPixelsPerMMM) * unitStep;
  if (p <= 0) return;
  if (meters * 838860800LL / p >= 1000) return;
  const double diameter = static_cast<double>(meters * 67108864LL / p);
  const double lat = db_float("ICTD", 0.0f);
  const double lon = db_float("ICND", 0.0f);
  if (U_LIVEMAPPER_bRawDataCloseToCursor(lat, lon, diameter) == FALSE) {
    remove_delete_item();
    return;
  }
  // The circle follows the cursor on every frame; the item is added once.
  add_delete_item();
  T_NAV_vSetMWLDeleteCircle(lat, lon, diameter);
}

// A Mercator x difference folded across the 180° meridian.
S32 fold_x(S64 dx) {
  if (dx > NV_X_LIMIT) dx -= NV_X_WRAP;
  if (dx < -NV_X_LIMIT) dx += NV_X_WRAP;
  return static_cast<S32>(dx);
}

// The frame corners in image pixels and in Mercator metres relative to the
// image centre.
struct FRAME {
  POINT llMM, urMM;
  POINT llPix, urPix;
};

// Step 6: where the frame lies in the image; false when nothing of it is to
// be drawn. A frame under one pixel wide or high (zoomed far out) counts as
// outside: its scale would be 0 and every division by it undefined.
bool place_frame(const NAV_VIEW_INFO* pNVI, const BITMAP* pBitmap, int cx, int cy, double left, double bottom,
                 double right, double top, FRAME* f) {
  POSITION ll{bottom, left};
  POSITION ur{top, right};
  POINT llAbs{};
  POINT urAbs{};
  (void)nv_DegrToMeter(&ll, &llAbs);
  (void)nv_DegrToMeter(&ur, &urAbs);
  f->llMM = {fold_x(static_cast<S64>(llAbs.x) - cx), static_cast<S32>(static_cast<S64>(llAbs.y) - cy)};
  f->urMM = {fold_x(static_cast<S64>(urAbs.x) - cx), static_cast<S32>(static_cast<S64>(urAbs.y) - cy)};
  f->llPix = f->llMM;
  f->urPix = f->urMM;
  const int halfW = pBitmap->pixels_wide / 2;
  const int halfH = pBitmap->pixels_high / 2;
  U_NAV_vConvertMMToPixelMWL(&f->llPix, pNVI->nPixelsPerMMM, halfW, halfH);
  U_NAV_vConvertMMToPixelMWL(&f->urPix, pNVI->nPixelsPerMMM, halfW, halfH);
  const S32 w = pBitmap->pixels_wide;
  const S32 h = pBitmap->pixels_high;
  if (f->llPix.x <= 49 && f->urPix.x <= 49) return false;
  if (f->llPix.x >= w - 49 && f->urPix.x >= w - 49) return false;
  if (f->llPix.y <= 49 && f->urPix.y <= 49) return false;
  if (f->llPix.y >= h - 49 && f->urPix.y >= h - 49) return false;
  return f->urPix.x - f->llPix.x >= 1 && f->urPix.y - f->llPix.y >= 1;
}

// Step 8: the pane centre into both records.
void place_centre(const NAV_VIEW_INFO* pNVI, const BITMAP* pBitmap, int cx, int cy, int clipX, int clipY, int clipW,
                  int clipH, const FRAME& f, MWL_OVERLAY* mwl, BT_OVERLAY* bt) {
  const int dx = clipX - pBitmap->pixels_wide_full_screen / 2 + clipW / 2;
  const int dy = clipY - pBitmap->pixels_high_full_screen / 2 + clipH / 2;
  const double theta = pNVI->RotContext.AngleRad;
  const double n = pNVI->nPixelsPerMMM / 1048576.0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const S64 offX = static_cast<S64>(std::trunc((c * dx + s * dy) / n + 0.5));
  const S64 offY = static_cast<S64>(std::trunc((-s * dx + c * dy) / n + 0.5));
  const POINT centre{fold_x(cx + offX), static_cast<S32>(cy + offY)};
  POSITION pos{};
  (void)nv_MeterToDegr(&centre, &pos);
  mwl->dChartCenterLat = pos.lat;
  mwl->dChartCenterLong = pos.lon;
  mwl->dChartRot = theta;
  mwl->s32ScreenW = clipW;
  mwl->s32ScreenH = clipH;
  // Relative to the image centre, so that the frame's corners and the centre
  // are on the same side of the 180° meridian.
  const double frameW = static_cast<double>(f.urMM.x) - f.llMM.x;
  const double frameH = static_cast<double>(f.urMM.y) - f.llMM.y;
  bt->dScrCenterPixX = (static_cast<double>(fold_x(offX)) - f.llMM.x) * 1023.0 / frameW;
  bt->dScrCenterPixY = (static_cast<double>(offY) - f.llMM.y) * 1023.0 / frameH;
  bt->dPixRelScale = 1072693248.0 / (frameH * pNVI->nPixelsPerMMM);
}

// Step 9: two quick updates and one full one in every three frames while a
// menu is shown; a full one right after a setting changed.
void menu_cadence() {
  const BOOLEAN settingChanged = T_NAV_bTakeMWLSettingUpdated();
  if (db_u32("CMNU", 0) == 0) {
    s32MenuOnCount = 0;
    bMenuActive = FALSE;
    return;
  }
  ++s32MenuOnCount;
  bMenuActive = (s32MenuOnCount % 3 == 0 || settingChanged != FALSE) ? FALSE : TRUE;
}

// Step 10.
void depth_settings(MWL_OVERLAY* mwl, BOOLEAN bLeftPane, bool inHouse) {
  const BOOLEAN highlight = inHouse ? db_bool("SDH0", TRUE) : TRUE;
  const BOOLEAN shallowOn = db_bool("SHP0", TRUE);
  const float shallowLimit = db_float("SWH0", 10.0f);
  const BOOLEAN rangeOn = db_bool("SH10", TRUE);
  const float rangeMax = db_float("SX10", 10.0f);
  const float rangeMin = db_float("SM10", 0.0f);
  const bool left = bLeftPane != FALSE;
  mwl->m_s32HighlightColor = static_cast<S32>(setting_u32("SAC2"));
  mwl->m_s32ShallowWaterColor = static_cast<S32>(setting_u32("SAC3"));
  mwl->m_s32MWLColorPalette = static_cast<S32>(setting_u32("SAC1"));
  mwl->m_dRangeMin = setting_float("SACN");
  mwl->m_dRangeMax = setting_float("SACX");
  mwl->m_bHighlightDepth = (highlight != FALSE && rangeOn != FALSE) ? TRUE : FALSE;
  mwl->m_bShallowWaterHighlight = (highlight != FALSE && shallowOn != FALSE) ? TRUE : FALSE;
  mwl->m_bWaterLevelOffsetOn = 0;
  mwl->m_dWaterLevelOffset = 0.0;
  mwl->u32CurrentDepthUnit = db_u32("SUDP", U_FEET);
  mwl->m_dHighlightDepthMin = rangeMin;
  mwl->m_dHighlightDepthMax = rangeMax;
  mwl->m_dShallowWaterHighlightMax = shallowLimit;
  mwl->m_bContours = setting_bool(left ? "SACL" : "SARL");
  mwl->m_s32ContourLineColor = static_cast<S32>(setting_u32(left ? "SAC4" : "SARC"));
  mwl->m_s32MWLDepthShadingOn = setting_bool(left ? "SACD" : "SARD");
  mwl->m_dContourSpacing = left ? T_NAV_fLiveMapContourInterval() : T_NAV_fLiveMapRightContourInterval();
  mwl->m_dTransparency = setting_u32(left ? "SACT" : "SART") * 0.01;
}

// Step 11.
void bottom_settings(BT_OVERLAY* bt, BOOLEAN bLeftPane) {
  const bool left = bLeftPane != FALSE;
  bt->s32BtType = static_cast<S32>(setting_u32("SABT"));
  bt->m_s32BTBHMinRange = static_cast<S32>(setting_u32("SABI"));
  bt->m_s32BTBHMaxRange = static_cast<S32>(setting_u32("SABA"));
  bt->m_s32BTBHColorPalette = static_cast<S32>(setting_u32("SABC"));
  bt->m_s32BTVegMinRange = static_cast<S32>(setting_u32("SAVI"));
  bt->m_s32BTVegMaxRange = static_cast<S32>(setting_u32("SAVA"));
  bt->m_s32BTVegColorPalette = static_cast<S32>(setting_u32("SAVC"));
  bt->m_dBTBHTransparency = setting_u32(left ? "SAHL" : "SARH") * 0.01;
  bt->m_dBTVegTransparency = setting_u32(left ? "SAVL" : "SARV") * 0.01;
}

}  // namespace

void T_NAV_vRenderMWL(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, int ChartRelativeCenterX, int ChartRelativeCenterY,
                      int s32ScreenClipXLeft, int s32ScreenClipYBottom, int s32ScreenClipWidth,
                      int s32ScreenClipHeight, BOOLEAN bLeftPane) {
  // 1.
  if (pBitmap == nullptr) {
    log_me("[%d]%s: MWL will fail because pBitmap is NULL\n", __LINE__, "T_NAV_vRenderMWL");
    return;
  }
  if (pNVI == nullptr) return;
  // 2.
  const bool inHouse = in_house_source();
  const PANE pane = pane_of(bLeftPane);
  fetch_shown(bLeftPane, inHouse, pane.shown);
  const bool depthWanted =
      setting_u32(bLeftPane != FALSE ? "SACT" : "SART") != 0 && pane.shown->load() != FALSE;
  const bool bottomWanted = bottom_wanted(bLeftPane);
  // 3.
  if (!s_init) {
    init_buffers();
    s_init = true;
  }
  if (s_bZeroSequenceRequested.exchange(FALSE) != FALSE) zero_sequence_numbers();
  // 4.
  if (!depthWanted && !bottomWanted) return;
  // 5.
  update_delete_item(pNVI);
  // 6.
  double left = 0.0;
  double bottom = 0.0;
  double right = 0.0;
  double top = 0.0;
  if (U_MAPGENERATOR_bGetMapWeaverBoundary(&left, &bottom, &right, &top) != FALSE) {
    FRAME f{};
    if (!place_frame(pNVI, pBitmap, ChartRelativeCenterX, ChartRelativeCenterY, left, bottom, right, top, &f)) {
      return;
    }
    // 7.
    const double pixelScale = (f.urPix.x - f.llPix.x) / 1024.0;
    pane.mwl->dScale = 1.0 / pixelScale;
    pane.mwl->dScale2 = 1.0 / pixelScale;
    pane.bt->dScale = 1.0 / pixelScale;
    // 8.
    place_centre(pNVI, pBitmap, ChartRelativeCenterX, ChartRelativeCenterY, s32ScreenClipXLeft,
                 s32ScreenClipYBottom, s32ScreenClipWidth, s32ScreenClipHeight, f, pane.mwl, pane.bt);
    // 9.
    menu_cadence();
    // 10, 11.
    depth_settings(pane.mwl, bLeftPane, inHouse);
    bottom_settings(pane.bt, bLeftPane);
    // 12.
    bool drawDepth = false;
    bool drawBottom = false;
    if (depthWanted && U_MAPGENERATOR_bUpdateMWLBufferResample_V2(pane.mwl, bMenuActive) != FALSE) {
      drawDepth = true;
      sMwlOverlayIcon = {pane.mwlPicture, nullptr, MWL_PIC_SIZE, MWL_PIC_SIZE, 0};
    }
    pane.marker->store(T_CHART_MWL_DRAWN);
    if (bottomWanted && U_MAPGENERATOR_bUpdateBTBuffer(pane.bt, bMenuActive) != FALSE) {
      drawBottom = true;
      sBtOverlayIcon = {pane.btPicture, nullptr, 1024, 1024, 0};
    }
    // 13. The main pane's shading setting orders both panes.
    const double angle = static_cast<float>(pNVI->RotContext.AngleRad);
    const auto depth = [&] {
      if (!drawDepth) return;
      T_NAV_vUpdateMWLNeonColorPaletteVector(pane.mwl->m_MapWeaverColor, pane.mwl->s32MapWeaverActiveColorNumber);
      vPutRotatedMWL_V2Kept(pBitmap, &sMwlOverlayIcon, angle, s32ScreenClipXLeft, s32ScreenClipYBottom,
                            s32ScreenClipWidth, s32ScreenClipHeight, pane.mwl, pane.mwl->sPicture,
                            pane.depthMemo);
      T_NAV_vRenderMWLLabel(pNVI, pBitmap, pane.mwl, ChartRelativeCenterX, ChartRelativeCenterY, s32ScreenClipXLeft,
                            s32ScreenClipYBottom, s32ScreenClipWidth, s32ScreenClipHeight, pixelScale);
    };
    const auto bottomType = [&] {
      if (!drawBottom) return;
      vPutRotatedBTKept(pBitmap, &sBtOverlayIcon, angle, s32ScreenClipXLeft, s32ScreenClipYBottom,
                        s32ScreenClipWidth, s32ScreenClipHeight, pane.bt, pane.bt->sPicture,
                        pane.bottomMemo);
    };
    if (setting_bool("SACD") != FALSE) {
      depth();
      bottomType();
    } else {
      bottomType();
      depth();
    }
  }
  // 14.
  (void)H_DATABASE_bUpdateValueBoolean(pane.updatedFlag, FALSE, P_NORMAL);
}

BOOLEAN T_NAV_bWillRenderMWLColorBar() {
  if (s_s32hasMapWeaverOnChartImageMain.load() < 1 && s_s32hasMapWeaverOnChartImageRight.load() < 1) return FALSE;
  return (setting_u32("SACT") != 0 && s_bShowMWLData.load() != FALSE) ? TRUE : FALSE;
}

void T_NAV_vLiveMapRegenerate(BOOLEAN bRedraw) {
  if (bRedraw != FALSE) s_bZeroSequenceRequested.store(TRUE);
  T_NAV_vSetMWLSettingUpdated();
  U_MAPGENERATOR_bSetMwlUpdated();
}

void T_NAV_vRebuildMWLOverlays() { T_NAV_vLiveMapRegenerate(TRUE); }

BOOLEAN T_NAV_bMWLDeleteMenuRegistered() { return s_bMWLDeleteMenuRegistered; }

void T_NAV_vResetRenderMWLForTests() {
  s_init = false;
  forget_samples();
  sMwlOverlayIcon = {};
  sBtOverlayIcon = {};
  s_bMWLDeleteMenuRegistered = FALSE;
  s_u32DeleteFloatingBuild = 0;
  s32MenuOnCount = 0;
  bMenuActive = FALSE;
  s_bShowMWLData.store(FALSE);
  s_bShowMWLRightPaneData.store(FALSE);
  s_bZeroSequenceRequested.store(FALSE);
}

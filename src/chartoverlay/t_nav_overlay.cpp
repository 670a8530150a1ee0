#include "chartoverlay/t_nav_overlay.h"

#include <cstdio>

#include "assets/images.h"
#include "chart/t_chart_view.h"
#include "chart/u_chart_generic.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/overlay_items.h"
#include "chartoverlay/t_nav_ais_draw.h"
#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_figures.h"
#include "chartoverlay/t_nav_pattern_draw.h"
#include "chartoverlay/t_nav_proximity.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "chartoverlay/t_nav_social_frames.h"
#include "chartoverlay/t_nav_waypoint_draw.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "ui/u_view.h"

namespace {

// "ICWP" and the travelled route's "CCRT" when nothing is under the cursor
// or travelled.
constexpr S32 kOverlayNoCursorWaypoint = 0xFFFF;
constexpr S32 kOverlayNoRouteTravelled = -1;
// "CCRT" 50: one past the last route slot.
constexpr S32 kOverlayRouteSlotsEnd = static_cast<S32>(NAV_ROUTES);
// The label's colour-table entry.
constexpr U32 kOverlayLabelEntry = 35;

// "CVEW" as stored (-2 when it cannot be read) and the view it names (-3
// asks the view task).
S32 overlay_stored_view() { return overlay_items::fetch_s32("CVEW", -2); }
S32 overlay_current_view() {
  const S32 cvew = overlay_stored_view();
  return cvew == -3 ? static_cast<S32>(U_VIEW_eCurrentView()) : cvew;
}

bool overlay_chart_plus_chart(S32 view) {
  return view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_CHART_ICE_VIEW_PRIORITY;
}

const FONT_DEF* overlay_font14() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// Step 9: every visible saved track that reaches the pane, each loaded into
// the one saved-track buffer, drawn and released before the next.
void overlay_saved_tracks(NAV_VIEW_INFO* pNVI) {
  if (U_CHART_GENERIC_bIsPOSMode() != FALSE) return;
  MutexGuard navData(RES_NAV_DATA);
  const S32 L = T_NAV_s32ClipExtentMM(pNVI);
  S32 index = -1;
  TRACK_HEADER* header = nullptr;
  while (T_NAV_bScanVisibleTracks(&pNVI->ptCenterMM, L, &index, &header) != FALSE) {
    TRACK* track = T_NAV_NVRAM_pLoadTrack(index);
    if (track != nullptr) {
      const U32 slot = static_cast<U32>(index);
      T_NAV_vRenderTrack(track, pNVI, FALSE, T_NAV_nGetTrackStyle(slot), T_NAV_nGetTrackColor(slot));
    }
    T_NAV_NVRAM_vReleaseTrack();
  }
}

// Step 12: the saved routes in slot order, except the one being travelled.
void overlay_saved_routes(NAV_VIEW_INFO* pNVI, S32 travelled) {
  for (U32 i = 0; i < NAV_ROUTES; ++i) {
    ROUTE* route = T_NAV_pGetRoute(i);
    if (route == nullptr || ROUTE_nCount(*route) == 0 || ROUTE_bHide(*route) != FALSE) continue;
    if (static_cast<S32>(i) == travelled) continue;
    T_NAV_vRenderSavedRoute(route, pNVI, FALSE, FALSE);
  }
}

// Step 13: the newest route that starts at the waypoint under the cursor,
// highlighted.
void overlay_cursor_route(NAV_VIEW_INFO* pNVI, S32 travelled) {
  const S32 cursor = overlay_items::fetch_s32("ICWP", kOverlayNoCursorWaypoint);
  if (cursor == kOverlayNoCursorWaypoint) return;
  const S32 index = T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(cursor);
  if (index < 0) return;
  ROUTE* route = T_NAV_pGetRoute(static_cast<U32>(index));
  if (route == nullptr || ROUTE_nCount(*route) == 0 || ROUTE_bHide(*route) != FALSE) return;
  if (travelled == kOverlayRouteSlotsEnd) return;
  T_NAV_vRenderSavedRoute(route, pNVI, TRUE, FALSE);
}

// Step 15: every waypoint of the table that is shown, each with the pane's
// declutter value; a temporary waypoint whatever its group.
void overlay_waypoints(NAV_VIEW_INFO* pNVI, const S32* declutter) {
  const CHARTOVERLAY_HOOKS& hooks = CHARTOVERLAY_hooks();
  // The settings every waypoint reads, once a frame.
  const T_NAV_WAYPOINT_FRAME frame = T_NAV_tWaypointFrame(pNVI);
  S32 index = -1;
  WAYPOINT* waypoint = nullptr;
  while (T_NAV_bScanWaypoints(&index, &waypoint, FALSE) != FALSE) {
    // Free and group slots draw nothing: they need no group look-up either.
    if (waypoint == nullptr || NAV_SLOT_bIsWaypoint(waypoint->u8StatusBits) == FALSE) continue;
    if (WAYPOINT_bHide(*waypoint) != FALSE) continue;
    if (WAYPOINT_u8Status(*waypoint) != NAV_SLOT_TEMPORARY_WAYPOINT &&
        hooks.T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(static_cast<U32>(index)) == FALSE) {
      continue;
    }
    const S32 room = declutter != nullptr ? declutter[index] : 0;
    T_NAV_vRenderWaypointInFrame(index, waypoint, pNVI, room, frame);
  }
}

// Step 21: the live map's colour bar of the pane whose live map this is.
void overlay_colour_bar(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane, bool twoCharts) {
  const CHARTOVERLAY_HOOKS& hooks = CHARTOVERLAY_hooks();
  if (!twoCharts || bLeftPane != FALSE) {
    if (s_s32hasMapWeaverOnChartImageMain.load() > 0) hooks.T_NAV_vRenderMWLColorBar(pNVI, FALSE);
  } else if (s_s32hasMapWeaverOnChartImageRight.load() > 0) {
    hooks.T_NAV_vRenderMWLColorBar(pNVI, TRUE);
  }
}

// Step 20's label, inside the north-arrow box left of the arrow.
void overlay_orientation_label(NAV_VIEW_INFO* pNVI) {
  U32 orientation = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SCOR"), &orientation, nullptr, nullptr) == FALSE) return;
  float heading = 0.0f;
  BOOLEAN headingValid = FALSE;
  if (H_DATABASE_bFetchFloat(FOURCC("IHDC"), &heading, &headingValid, nullptr) == FALSE) headingValid = FALSE;
  const char* label = T_NAV_pcOrientationLabel(orientation, headingValid);
  if (label == nullptr) return;
  BITMAP* b = pNVI->pBitmap;
  const S32 boxW = static_cast<S32>(G_ICON_u32GetWidth(&NupBox));
  const S32 boxH = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
  const S32 arrowW = static_cast<S32>(G_ICON_u32GetWidth(&NupArrow));
  POINT at{};
  at.y = b->s32ClipBottom + boxH / 2 + 19;
  if (overlay_stored_view() == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY) {
    at.x = pNVI->nWindowWidth - boxW - arrowW / 2 - 4;
  } else {
    at.x = pNVI->nWindowWidth + b->s32ClipLeft - boxW - arrowW / 2 - 4;
    const S32 view = overlay_current_view();
    if (view == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY || view == CHART_INSTRUMENT_VIEW_PRIORITY) {
      at.y += T_NAV_NUP_INSTRUMENT_RAISE;
    }
  }
  char text[16] = {};
  std::snprintf(text, sizeof text / 2, "%s", label);
  U_WSTRING_vReplaceNarrowWithWide(text);
  G_STRING_vPut(b, gCOLOR_pcolColorTable[kOverlayLabelEntry], &at, overlay_font14(),
                reinterpret_cast<const BYTE*>(text));
}

}  // namespace

const char* T_NAV_pcOrientationLabel(U32 u32Orientation, BOOLEAN bHeadingValid) {
  switch (u32Orientation) {
    case 0:
      return T_NAV_ORIENTATION_NORTH_UP;
    case 1:
      return bHeadingValid != FALSE ? T_NAV_ORIENTATION_HEAD_UP : T_NAV_ORIENTATION_COG;
    case 2:
      return T_NAV_ORIENTATION_COURSE_UP;
    default:
      return nullptr;
  }
}

void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN /*bRadar*/) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  overlay_saved_tracks(pNVI);
}

void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  const S32 view = overlay_current_view();
  const bool twoCharts = overlay_chart_plus_chart(view);
  {
    // 1.
    MutexGuard navData(RES_NAV_DATA);
    T_NAV_vClearProximityList();
    // 2: in a chart-plus-chart view each pane has its own live-map settings.
    T_NAV_vRenderSocialFrames(pNVI, twoCharts ? bLeftPane : TRUE);
    // 3: the pool is locked inside the navigation data, and only here.
    {
      const BOOLEAN shown = overlay_items::fetch_bool("SAIS", FALSE);
      MutexGuard aisData(RES_AIS_DATA);
      if (shown != FALSE) T_NAV_vRenderAisTargets(pNVI);
    }
    // 4 and 5.
    T_NAV_vRenderTargetRings(pNVI);
    T_NAV_vRenderWaypointGrid(pNVI);
    // 6 and 7: the outline checks its views itself.
    T_NAV_vRenderBirdsEyeOutline(pNVI);
    T_NAV_vRenderDriftCircle(pNVI);
    T_NAV_vRenderArrivalAndOffCourse(pNVI);
    // 8.
    T_NAV_vRenderRoute(pNVI);
    // 9.
    overlay_saved_tracks(pNVI);
    // 10.
    U32 style = 0, colour = 0;
    H_DATABASE_bFetchU32(FOURCC("SNCP"), &style, nullptr, nullptr);
    H_DATABASE_bFetchU32(FOURCC("SNCC"), &colour, nullptr, nullptr);
    T_NAV_vRenderTrack(T_NAV_pGetCurrentTrackPtr(), pNVI, TRUE, style, colour);
    // 11.
    const S32* declutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
    const S32 travelled = overlay_items::fetch_s32("CCRT", kOverlayNoRouteTravelled);
    // 12 to 14.
    overlay_saved_routes(pNVI, travelled);
    overlay_cursor_route(pNVI, travelled);
    T_NAV_vRenderRoute(pNVI);
    // 15 to 17.
    overlay_waypoints(pNVI, declutter);
    T_NAV_vRenderProximityFlags(pNVI);
    if (bRenderCursorWaypoint != FALSE) T_NAV_vRenderCursorWaypoint(pNVI, FALSE);
    // 18: RES_NAV_DATA released.
  }
  // 19.
  T_NAV_vRenderBoat(pNVI);
  // 20.
  BOOLEAN northUp = overlay_items::fetch_bool("SNUP", FALSE);
  if (twoCharts && bLeftPane != FALSE) northUp = FALSE;
  if (northUp != FALSE) {
    T_NAV_vRenderNupArrow(pNVI);
    overlay_orientation_label(pNVI);
  }
  // 21.
  overlay_colour_bar(pNVI, bLeftPane, twoCharts);
  // 22.
  if (bRenderCursorWaypoint != FALSE) T_NAV_vHandOverSnapshotPreview(pNVI);
}

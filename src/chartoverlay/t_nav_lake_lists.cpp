/*
 * Moves the chart cursor to a lake chosen from a list, or opens the menu of a chosen fishing-data
 * lake. An opening function gives its dialog a callback, and the dialog hands the chosen index to
 * that callback. The chart callback makes its required fetches before it changes any database
 * item, then writes the cursor's position, heading, shown coordinates, bearing and distance one by
 * one. The fishing-data path skips the dialog when the list already holds the loaded lake's name.
 */
#include "chartoverlay/t_nav_lake_lists.h"

#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/t_nav_chart_menus.h"
#include "chartoverlay/t_nav_social_frames.h"
#include "board/h_keyboard.h"
#include "nav/t_nav_alarm.h"
#include "navdata/datum.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "ui/u_view.h"

namespace {

// The fishing-data lake name as the search keeps it.
constexpr U32 kLlLakeNameSize = 64;

void ll_click(BOOLEAN bGood) { L_SEMA_Signal(bGood != FALSE ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The list dialog opened, or "Lake List Empty" and the bad click.
void ll_dialog_result(BOOLEAN bOpened) {
  if (bOpened == FALSE) T_NAV_vSetNavUIError(&No_Saved_Chart_Locations);
  ll_click(bOpened);
}

// The zoom of a lake: the left pane's scale in the chart-plus-chart views and
// the chart beside the sonar, else the main scale.
FOURCHARID ll_zoom_item() {
  const LAYER_ID view = U_VIEW_eCurrentView();
  // Only the left pane of these views has a scale of its own here; with the right pane selected
  // the main scale is the one written.
  const bool twoCharts = view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_CHART_ICE_VIEW_PRIORITY ||
                         view == CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY;
  return twoCharts && U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW ? FOURCC("SNCL") : FOURCC("SNCS");
}

void ll_write_float(FOURCHARID id, double value, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingFloat(id, static_cast<float>(value), P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}

}  // namespace

void T_NAV_vSelectLakeListToCursorTo() {
  ll_dialog_result(CHARTOVERLAY_hooks().T_NAV_EDIT_bSelectLakeListSetup(T_NAV_vCursorToLakeList, nullptr,
                                                                         &Select_Chart_Location_To_Move_Cursor_To));
}

void T_NAV_vCursorToLakeList(U32 nIndex) {
  // The menus close even when the checks below fail.
  U_MENU_vClearMenus();
  log_me("[%d]%s: nIndex = %d\n", __LINE__, __func__, static_cast<S32>(nIndex));
  POINT boat{};
  float heading = 0.0f;
  // Latitude goes to y and longitude to x. IHDG is required although IHDC may replace it below, so
  // a corrected heading alone does not move the cursor.
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &boat.y, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ILON"), &boat.x, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchFloat(FOURCC("IHDG"), &heading, nullptr, nullptr) == FALSE) {
    ll_click(FALSE);
    return;
  }
  float corrected = 0.0f;
  if (H_DATABASE_bFetchFloat(FOURCC("IHDC"), &corrected, nullptr, nullptr) != FALSE) heading = corrected;
  if (s_pSnapshotThumbnailPreview != nullptr) {
    U_VIEW_bUnRegisterLayer(SNAPSHOT_THUMBNAIL_LAYER);
    s_pSnapshotThumbnailPreview = nullptr;
  }
  BOOLEAN cursorActive = FALSE;
  // A missing ICAC counts as inactive. The exit key is registered only on the change to active, so
  // a second choice with the cursor already up does not register it again.
  if (H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &cursorActive, nullptr, nullptr) == FALSE || cursorActive == FALSE) {
    H_DATABASE_bUpdateValueBoolean(FOURCC("ICAC"), TRUE, P_NORMAL);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_EXIT, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
  }
  POINT point{};
  S32 scale = 0;
  CHARTOVERLAY_hooks().T_NAV_vCopyLakeListPoint(nIndex, &point, &scale);
  S32 offsetX = 0;
  S32 offsetY = 0;
  BOOLEAN offsetValid = FALSE;
  // SCOT is read only when SCON exists and is valid. The else branch clears offsetX because the
  // fetch may have filled it with an invalid value.
  if (H_DATABASE_bFetchS32(FOURCC("SCON"), &offsetX, &offsetValid, nullptr) != FALSE && offsetValid != FALSE) {
    H_DATABASE_bFetchS32(FOURCC("SCOT"), &offsetY, nullptr, nullptr);
  } else {
    offsetX = 0;
  }
  // With an offset of 30, a lake at x = 1000 puts the cursor at 970. Every position, bearing and
  // distance below is computed from the shifted point.
  point.x -= offsetX;
  point.y -= offsetY;
  // A lake without a positive scale keeps the present zoom.
  if (scale > 0) H_DATABASE_bUpdateValueS32(ll_zoom_item(), scale, P_NORMAL);

  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLT"), point.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICLN"), point.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  ll_write_float(FOURCC("ICHD"), heading, D_HEADING);
  POSITION position{};
  nv_MeterToDegr(&point, &position);
  // The datum conversion changes only this copy, which feeds ICTD and ICND; the distance below
  // still needs the unconverted position.
  POSITION shown = position;
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, nullptr, nullptr) != FALSE) {
    WGS84_2_Datum(position.lat, position.lon, &shown.lat, &shown.lon, static_cast<DATUM_PLANE>(datum));
  }
  ll_write_float(FOURCC("ICTD"), shown.lat, D_POSITION_LAT);
  ll_write_float(FOURCC("ICND"), shown.lon, D_POSITION_LON);

  DOUBLE bearing = 0.0;
  // The bearing must come first, since nv_CalcDistance takes it as an input.
  nv_RouteAngle(&boat, &point, &bearing);
  ll_write_float(FOURCC("ICBH"), bearing, D_HEADING);
  POSITION boatPosition{};
  nv_MeterToDegr(&boat, &boatPosition);
  DOUBLE miles = 0.0;
  nv_CalcDistance(&boatPosition, &position, bearing, &miles);
  ll_write_float(FOURCC("ICBD"), dConvertToInternal(miles, D_DISTANCE, U_NAUT_MILES), D_DISTANCE);
  ll_click(TRUE);
}

void T_NAV_vRegisterLakeList() {
  // With another source in effect the item is left as it stands, neither added nor removed.
  if (T_NAV_bLakeChartSourceInEffect() == FALSE) return;
  if (CHARTOVERLAY_hooks().U_CHART_GENERIC_nLakeListGetNumberOfRecords(0) != 0) {
    U_MENU_bRegisterMainActionMenu(&Chart_Locations, &QV_Cartography, MENU_CHART_LOCATIONS,
                                   T_NAV_vSelectLakeListToCursorTo, FALSE, M_BASIC);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Chart_Locations, &QV_Cartography);
  }
}

void T_NAV_vSelectCGLake() {
  const CHARTOVERLAY_HOOKS& hooks = CHARTOVERLAY_hooks();
  if (hooks.Cfs_IsLakeLoaded() != FALSE) {
    char name[kLlLakeNameSize] = {};
    BOOLEAN loading = FALSE;
    BOOLEAN searching = FALSE;
    hooks.vGetCfsStatus(name, sizeof name, &loading, &searching);
    name[sizeof name - 1] = '\0';
    const S32 index = hooks.U_CFS_s32ExistingLakeIndex(name, -1);
    // A negative index means the list does not hold the name, and control falls through to the
    // dialog.
    if (index >= 0) {
      log_me("[%d]%s: lake %s previously loaded at index %d\n", __LINE__, __func__, name, index);
      T_NAV_vCursorToCGLakeList(index);
      return;
    }
  }
  T_NAV_vSelectCGLakeListToCursorTo();
}

void T_NAV_vSelectCGLakeListToCursorTo() {
  ll_dialog_result(
      CHARTOVERLAY_hooks().T_NAV_EDIT_bSelectCGLakeListSetup(T_NAV_vCursorToCGLakeList, nullptr, &Select_Lake));
}

void T_NAV_vCursorToCGLakeList(S32 s32Index) {
  log_me("[%d]%s: s32Index = %d\n", __LINE__, __func__, s32Index);
  U_MENU_vClearMenus();
  CHARTOVERLAY_hooks().T_CATCH_SIGNAL_vSetupCatchSignalMenu(static_cast<U32>(s32Index));
}

void T_NAV_vLoadCfsLakelist(U32* u32CfsCardIn) {
  if (u32CfsCardIn == nullptr) {
    log_me("[%d]%s: no slot words, no fishing-data list loaded", __LINE__, __func__);
    return;
  }
  CFS_CARD_LOCATION where = CFS_MMC0;
  // The words {1, 0} give CFS_MMC0, {1, 1} CFS_BOTH and {0, 1} CFS_MMC1; {0, 0} also ends at
  // CFS_MMC1.
  if (u32CfsCardIn[0] != 1) {
    where = CFS_MMC1;
  } else if (u32CfsCardIn[1] == 1) {
    where = CFS_BOTH;
  }
  CHARTOVERLAY_hooks().U_CFS_bLoadLakeList(where);
}

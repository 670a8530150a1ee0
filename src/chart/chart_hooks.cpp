#include "chart/chart_hooks.h"

#include <atomic>
#include <cstdio>

#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

namespace {

void open_nothing(U32, U32, U32, BOOLEAN) {}
BOOLEAN no_instance() { return FALSE; }
ERRORCODE render_nothing(NAV_VIEW_INFO*, BOOLEAN) { return CHART_STOPPED; }
// Shared by four entries that take no arguments and return nothing, so a change here reaches both
// close hooks, the map-data request and the menu registration.
void nothing() {}
BOOLEAN no_data() { return FALSE; }
// The count of 0 agrees with the two lookups below: a loop over the list never starts, and a
// direct query for index 0 still gets FALSE and a null name.
U32 no_fishing_lakes() { return 0; }
BOOLEAN no_fishing_lake(U32) { return FALSE; }
char* no_fishing_lake_name(U32) { return nullptr; }
// The percentage pointer is never written, so a caller that passed in 40 still reads 40
// afterwards.
ERRORCODE render_nothing_engine(NAV_VIEW_INFO*, BOOLEAN, S32*) { return CHART_STOPPED; }
const SCALE_BAR_LENGTHS* no_row(S32) { return nullptr; }
BOOLEAN no_colour_bar() { return FALSE; }

// ---- The chart layer list's call into the fishing-spot search ----
BOOLEAN no_fishing_data(U32) { return FALSE; }

// ---- Chart cards ----
BOOLEAN no_engine_flag(char*) { return FALSE; }

// The chart pane's neighbours: nothing drawn, nothing recording, no
// fishing spots.
void no_overlay(NAV_VIEW_INFO*, BOOLEAN, BOOLEAN) {}
void no_selected_items(NAV_VIEW_INFO*, U16*) {}
void no_live_map(NAV_VIEW_INFO*, BITMAP*, int, int, int, int, int, int, BOOLEAN) {}
BOOLEAN not_recording() { return FALSE; }
BOOLEAN centre_ignored(double, double) { return FALSE; }
BOOLEAN no_live_map_flag() { return FALSE; }
BOOLEAN no_fishing_spots(S32) { return FALSE; }
// The sequence number behind the last pointer stays untouched, so callers must not count on it
// being set here.
void no_fishing_overlay(NAV_VIEW_INFO*, BITMAP*, S32, S32, S32, S32, S32, S32, S32*) {}
// ---- The chart task's calls into sources and menus not built yet ----
BOOLEAN no_lake_entry(S32, U32, U32) { return FALSE; }
U32 nothing_done() { return 0; }
BOOLEAN no_basemap(char*) { return FALSE; }
U32 no_slot_number(char*) { return 0; }
U32 no_flash_number() { return 0; }
// The one numeric default that isn't 0. The slot and flash getters above return 0, so comparing
// their part number with this one gives no match.
S32 basemap_part_number() { return 590843; }

// ---- The background render's calls (sources not built yet) ----
void no_path_name(char* pcName) {
  // Only the terminator is written, so one byte of buffer is enough here; a null buffer is
  // skipped.
  if (pcName != nullptr) pcName[0] = '\0';
}
BOOLEAN no_engine_time(U32) { return FALSE; }

// ---- The perspective views' neighbours (not built yet) ----
void no_highway_drawing(NAV_VIEW_INFO*) {}
BOOLEAN not_in_3d_view(const POINT*, U32, NAV_VIEW_INFO*) { return FALSE; }
// The caller's point keeps its centre-relative coordinates, so after this default it doesn't hold
// a pane pixel.
void point_left_as_is(POINT*, S32, POINT*, POINT*, tsDisplay*) {}
BOOLEAN nothing_of_it_in_3d_view(POINT*, POINT*, GP_ROTCONTEXT*, NAV_VIEW_INFO*) { return FALSE; }
void no_3d_colour(COLOR) {}
BOOLEAN no_3d_line(POINT*, S32, POINT*, S32, NAV_VIEW_INFO*) { return FALSE; }
void no_dataset_tiles(BOX_BOUNDS** ppBounds, int* pnCount) {
  // Each output is tested on its own, so a caller may pass null for the one it doesn't want.
  // Setting both keeps an uninitialised pointer or count from being taken for a tile list.
  if (ppBounds != nullptr) *ppBounds = nullptr;
  if (pnCount != nullptr) *pnCount = 0;
}

BOOLEAN no_ais_seen() { return FALSE; }

void no_scroll_tab(BITMAP*, const POINT*, U32, BOOLEAN, BOOLEAN) {}

// The logged name is the hook's, not this function's, so the log shows which entry was called.
void no_lake_list() { log_me("[%d]%s: no fishing-data lake list", __LINE__, "T_NAV_vSelectCGLake"); }

// The caller arrives holding RES_AIS_DATA and leaves the release to the hook, so a replacement
// must unlock on each path too, or the next task wanting the mutex would block. The target is not
// read, and the log line is written after the release.
void cursor_stays(ais_DeviceInfo*) {
  L_MUTEX_Unlock(RES_AIS_DATA);
  log_me("[%d]%s: the cursor stays", __LINE__, "T_NAV_vCursorToAisPoint");
}

// Designators must follow the member order of CHART_HOOKS. An entry left out would be a null
// pointer, and callers would crash on it, so a new hook needs its default added here.
const CHART_HOOKS kDefaults = {
    .chartCardOpenShoalcraft = open_nothing,
    .shoalcraftInstanceOpen = no_instance,
    .renderChartShoalcraft = render_nothing,
    .closeShoalcraft = nothing,
    .U_CFS_u32NumberOfRecords = no_fishing_lakes,
    .U_CFS_bIsRecordValid = no_fishing_lake,
    .U_CFS_pGetLakeName = no_fishing_lake_name,
    .hasTovrineData = no_data,
    .requestTovrineMapData = nothing,
    .renderChartTovrine = render_nothing_engine,
    .closeTovrine = nothing,
    .T_NAV_pGetScaleBarLengths = no_row,
    .T_NAV_bWillRenderMWLColorBar = no_colour_bar,
    .U_CFS_bIsCatchSignalCard = no_fishing_data,
    .hasTovrineBasemap = no_engine_flag,
    .hasTovrineMap = no_engine_flag,
    .tovrineChartDataValid = no_data,
    .T_NAV_vDrawChartOverlay = no_overlay,
    .T_NAV_vDrawChartTwrSelected = no_selected_items,
    .T_NAV_vRenderMWL = no_live_map,
    .U_LIVEMAPPER_bIsRecordingOn = not_recording,
    .U_LIVEMAPPER_vUpdateChartCenterPosition = centre_ignored,
    .U_MAPGENERATOR_bSetMwlUpdated = no_live_map_flag,
    .Cfs_bRenderOverlay = no_fishing_spots,
    .T_Cfs_vRenderCfsOverlay = no_fishing_overlay,
    .U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath = no_lake_entry,
    .U_CHART_GENERIC_u32InitTovrineLibrary = nothing_done,
    .U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath = no_basemap,
    .U_CHART_GENERIC_u32GetTovrineDataBasemapPartNumber = no_slot_number,
    .U_CHART_GENERIC_u32GetTovrineDataBasemapVersionNumber = no_slot_number,
    .U_CHART_GENERIC_u32GetTovrineDataBasemapSoftwareNumber = no_slot_number,
    .U_CHART_GENERIC_u32GetTovrineDataCurrentPartNumber = no_flash_number,
    .U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber = no_flash_number,
    .U_CHART_GENERIC_u32GetTovrineDataCurrentSoftwareNumber = no_flash_number,
    .U_CHART_GENERIC_s32GetTovrineBaseMapPartNumber = basemap_part_number,
    .U_CHART_GENERIC_u32InitUpdateMapdata = nothing_done,
    .T_NAV_vRegisterChartDetailMenuItem = nothing,
    .currentPathName = no_path_name,
    .setTovrineGPSTime = no_engine_time,
    .T_NAV_vDrawHighwayOverlay = no_highway_drawing,
    .T_NAV_vDrawHighwayCompass = no_highway_drawing,
    .T_CHART_3D_bIn3DView = not_in_3d_view,
    .T_CHART_3D_vProjectPoint = point_left_as_is,
    .T_CHART_3D_bClipLineTo3DView = nothing_of_it_in_3d_view,
    .T_CHART_3D_vSetColor = no_3d_colour,
    .T_CHART_3D_bDrawClippedLine = no_3d_line,
    .T_CHART_3D_vGetTilesInCurrentDataset = no_dataset_tiles,
    .T_NAV_bIsAISAvailable = no_ais_seen,
    .T_NAV_vDrawScrollTab = no_scroll_tab,
    .T_NAV_vSelectCGLake = no_lake_list,
    .T_NAV_vCursorToAisPoint = cursor_stays,
};

// Initialised with a constant address, so the defaults are already in place for code that runs
// during static initialisation.
std::atomic<const CHART_HOOKS*> s_hooks{&kDefaults};

}  // namespace

// Each call loads the pointer afresh. A reference kept across a swap still names the old table,
// which is why a replaced table must stay alive while in use.
const CHART_HOOKS& CHART_hooks() { return *s_hooks.load(); }
// Substituting the defaults for null here is what lets CHART_hooks() dereference without a check.
void CHART_vSetHooks(const CHART_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const CHART_HOOKS& CHART_defaultHooks() { return kDefaults; }

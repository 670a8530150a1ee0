// The navigation task's set-up: the defaults of every navigation, chart
// overlay, live-map and depth-highlight setting; the reactions to the items
// it subscribed to; the navigation and chart user interface registered when
// a position receiver is found; the chart, bird's-eye and sonar combination
// views of the view rotation.
//
// Everything runs in the navigation task's thread.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/h_database.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// ---- Defaults ----
// Every setting's default at priority 15 (a normal start: persisted values
// stay) or 2 (a factory reset or an ice-mode change), and the transient
// navigation state reset.
void T_NAV_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
// The first chart preset's depth highlight and the safe depth (priority 2
// forced, else 15), with their subscriptions.
void T_NAV_vSetDepthHighlightDefaults(BOOLEAN bForceFactoryDefaults);
void T_NAV_vSetSafeDepthDefaults(BOOLEAN bForceFactoryDefaults);
// The factory value of a live-map display setting (depths in the model's
// units, made internal); FALSE for an item that is not one of them.
BOOLEAN T_NAV_bLiveMapFactoryValue(FOURCHARID id, DB_DATA_TYPE* pValue);
// The simulator start points (Mercator metres): ice mode, a flash holding
// the contour chart product, any other unit.
inline constexpr S32 NAV_SIM_START_ICE[2] = {5796519, -10440756};
inline constexpr S32 NAV_SIM_START_CONTOURS[2] = {4030779, -9350309};
inline constexpr S32 NAV_SIM_START[2] = {2944465, -8930670};
// The default waypoint icon of ice models: the first of the ice category.
inline constexpr U32 NAV_FIRST_ICE_ICON = WAYPOINT_ICE_ICON;
// Chart sources: the lake-chart cards and the in-house vector charts.
inline constexpr U32 NAV_LAKE_CHART_SOURCE = 1;
inline constexpr U32 NAV_VECTOR_CHART_SOURCE = 4;

// The live map's "Min Range" ("SACN") and "Max Range" ("SACX") limits in
// the order feet, metres, fathoms, U_NONE.
inline constexpr U32 NAV_MWL_RANGE_LIMITS = 4;
extern const MENU_LIMITS g_T_NAV_aMWLMinRangeLimits[NAV_MWL_RANGE_LIMITS];
extern const MENU_LIMITS g_T_NAV_aMWLMaxRangeLimits[NAV_MWL_RANGE_LIMITS];

// ---- Database changes ----
void T_NAV_vHandleNewData(const MESSAGE_NEW_DATA* pMessage);
// The contour intervals in force (internal depth units for feet and fathoms,
// metres as they are): the lake chart's, the live map's main and right pane.
float T_NAV_fLakeChartContourInterval();
float T_NAV_fLiveMapContourInterval();
float T_NAV_fLiveMapRightContourInterval();
// At the task's start, once it subscribed to them: the depth unit ("SUDP")
// and the three intervals' indexes ("SCCI", "SACI", "SARI") as their items
// hold them. An item that another task wrote before the subscription sends
// no notice, and a notice alone would leave the intervals at the factory's.
void T_NAV_vFetchContourIntervals();
// The live map's main-pane interval again from the index's entry for that
// depth unit (U_FEET, U_FATHOMS, else metres); an index outside the tables
// leaves the interval and its index as they were (logged).
void T_NAV_vRefreshLiveMapContourInterval(U32 u32Index, U32 u32DepthUnit);
// The live map's own lines of the MapWeaver sub-menu ("Transparency" and
// "Show Raw Data" or "Show Map Data"): registered while its data is shown
// ("SACH" on), removed when it is hidden (raw data gives way to map data).
void T_NAV_vLiveMapShownEntries(BOOLEAN shown);
U32 T_NAV_u32LiveMapContourIntervalIndex();
// The depth-highlight switch of the vector chart menus: "SDH0" as the chart
// menu family last fetched it (on for the lake-chart family).
void T_NAV_vSetDepthHighLightOn(BOOLEAN bOn);
BOOLEAN T_NAV_bDepthHighLightOn();
// The chart keys of the current view are registered.
BOOLEAN T_NAV_bChartKeysRegistered();
// A pilot-book page is being opened: the next view or pane change keeps the
// cursor.
void T_NAV_vSetOpenPilotBook(BOOLEAN bOpen);
BOOLEAN T_NAV_bOpenPilotBook();
// "Reset Base Overlay" on the Chart tab.
void T_NAV_vResetBaseOverlay();

// ---- Receiver detection ----
void T_NAV_vHandleGPSDetected();

// ---- Chart views ----
void T_NAV_vRegisterChartViews();
void T_NAV_vRefreshBirdsEyeViews();
void T_NAV_vEnableSonarDisplays(BOOLEAN bEnable, U32 u32Transducer);
// The chart-plus-side-imaging view, registered by the chart settings.
void T_NAV_vSetChartSIDIViewRegistered(BOOLEAN bRegistered);
struct NAV_COMBO_STATE {
  BOOLEAN bComboView, bChartFlasherView, bChartPlusSIView, bChartSIDIView;
};
NAV_COMBO_STATE T_NAV_comboState();

void T_NAV_vResetSetupForTests();

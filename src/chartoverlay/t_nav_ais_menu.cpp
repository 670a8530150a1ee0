// The AIS menu items (see the header).
#include "chartoverlay/t_nav_ais_menu.h"

#include <atomic>

#include "chartoverlay/chartoverlay_hooks.h"
#include "nav/t_nav_small.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

// Written by the navigation side when the NMEA task reports AIS data, read
// by the navigation task's keys and the chart information.
std::atomic<BOOLEAN> s_bAISMenusRegistered{FALSE};

}  // namespace

void T_NAV_vSetupAISMenuItems() {
  static const MENU_TITLE kPage[] = {&AIS};
  static const MENU_TITLE kOffOn[] = {&Nav_Off, &Nav_On};
  static const MENU_TITLE kHiddenVisible[] = {&UI_Hidden, &UI_Visible};
  static const U32 kZeroOne[] = {0, 1};
  // Minutes and seconds of course line: 0 (the left end, "Off") to an hour.
  static const MENU_LIMITS kCourseLine[] = {{U_NONE, 0, 3600, 10}};
  // The unit's "Accessories" tab.
  const MENU_TITLE tab = &UI_Accessories;
  U_MENU_bRegisterMainSubMenu(&AIS, tab, MENU_AIS, kPage, kPage, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(&Track_Target, &AIS, nullptr, MENU_AIS_TRACK_OPTION, FOURCC("SAIS"), 2, kOffOn,
                                      kZeroOne, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(&CPA_Limits, &AIS, nullptr, MENU_AIS_CPA_LIMIT, T_NAV_vAisCPALimit, FALSE, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(&Target_List, &AIS, nullptr, MENU_AIS_TARGET_LIST, T_NAV_vAisTargetList, FALSE,
                                    M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(&Target_Course_Line, &AIS, nullptr, MENU_AIS_COURSE_LINE, FOURCC("STCL"),
                                    kCourseLine, &Nav_Off, &Course_Line_Max, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(&MMSI_Label, &AIS, nullptr, MENU_AIS_LABEL_OPTION, FOURCC("SLBL"), 2,
                                      kHiddenVisible, kZeroOne, M_BASIC);
  CHARTOVERLAY_hooks().T_CHART_INFO_vAddNearestTargetVessel();
  s_bAISMenusRegistered.store(TRUE);
  log_me("[%d]%s: AIS menu items registered\n", __LINE__, __func__);
}

BOOLEAN T_NAV_bIsAISAvailable() { return s_bAISMenusRegistered.load(); }

void T_NAV_vResetAISMenuForTests() { s_bAISMenusRegistered.store(FALSE); }

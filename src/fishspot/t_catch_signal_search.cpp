// The searches the fishing-spot menu runs: the species search (the lake's
// own request for the chosen species, season and time of day, its depth
// ranges shifted by the chosen weather, wind and water), the advanced search
// (the criteria items turned into the engine's record) and the eleven preset
// searches that fill the criteria for the user to run.
#include <cmath>
#include <cstring>
#include <string>

#include "fishspot/Cfs.h"
#include "fishspot/t_catch_signal_menu.h"
#include "fishspot/t_catch_signal_menu_util.h"
#include "navmanager/t_nav_edit_text.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"

void T_CATCH_SIGNAL_vSearchEnded(S32 s32Points) {
  if (s32Points < 1) {
    s_bNoResults.store(TRUE);
    T_MESSAGEBOX_vSetupBasicMessage(CFS_pcText(&CFS_No_Results_Found), CFS_NO_RESULTS_SECONDS);
  } else {
    log_me("[%d]%s: found %d points\n", __LINE__, __func__, s32Points);
  }
  s_bSearching.store(FALSE);
}

namespace {

// After the engine returned: a search that did not run (no lake, a missing or
// empty cell file) leaves the engine's finished flag FALSE, which the drawing
// would wait on for ever; it ends here as one without points.
void end_if_not_run() {
  BOOLEAN bFinished = FALSE;
  vGetCfsStatus(nullptr, nullptr, nullptr, nullptr, &bFinished, nullptr, nullptr, nullptr);
  if (bFinished == FALSE) T_CATCH_SIGNAL_vSearchEnded(0);
}

// Waits until the drawing has seen the search end. When the menu is closed
// meanwhile (the navigation task removed its layer), no drawing will: the
// engine finished before the wait began, so the wait ends there. FALSE then.
bool wait_for_drawing() {
  while (s_bSearching.load() != FALSE) {
    if (s_bCatchSignalMenuUp.load() == FALSE) {
      s_bSearching.store(FALSE);
      return false;
    }
    svc_clock::svc_usleep(CFS_SEARCH_POLL_MS * 1000u);
  }
  return s_bCatchSignalMenuUp.load() != FALSE;
}

// A search with points closes the menu.
void close_after_search() {
  CFS_pCurrentTab()->s16CurrentMenuIndex = 0;
  T_CATCH_SIGNAL_vCloseMenu();
  s_bNoResults.store(FALSE);
}

void start_search() {
  s_bNoResults.store(FALSE);
  s_bSearching.store(TRUE);
}

BOOLEAN read_bool(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC(id), &b, nullptr, nullptr);
  return b;
}

S32 read_s32(const char (&id)[5]) {
  S32 v = 0;
  H_DATABASE_bFetchS32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

// The depth change of the first of the sixteen other conditions named as the
// chosen row of the table (ignoring case); 0 for "Select", a row the table
// lacks or a name the lake does not list.
S16 condition_shift(const FISH_INFO_SPECIES_CONDITION& cond, U32 u32Choice, const CFS_PHRASE* pTable) {
  if (u32Choice == 0 || u32Choice >= static_cast<U32>(CFS_CONDITIONS)) return 0;
  const char* want = CFS_pcEnglish(pTable[u32Choice]);
  for (const FISH_INFO_SPECIES_SEARCH_INFO_OTHERS& other : cond.sOtherInfo) {
    // The name is bounded by its field whether or not the file ended it.
    const std::string name(other.cSearchInfoName, strnlen(other.cSearchInfoName, sizeof other.cSearchInfoName));
    if (T_NAV_EDIT_s32StrcmpIgnoreCase(name.c_str(), want) == 0) return static_cast<S16>(other.s32ChangeInDepth);
  }
  return 0;
}

}  // namespace

void T_CATCH_SIGNAL_vExecSpeciesSearch() {
  const U32 s = CFS_u32Read("CS01");
  const U32 t = CFS_u32Read("CS02");
  const U32 d = CFS_u32Read("CS03");
  const U32 w = CFS_u32Read("CS04");
  const U32 v = CFS_u32Read("CS05");
  const U32 a = CFS_u32Read("CS06");
  CFS_FISH_SEARCH_INFO* info = s_pFishSearch;
  if (info == nullptr || s >= static_cast<U32>(CFS_MAX_SPECIES) || t >= static_cast<U32>(CFS_MAX_SEASONS) ||
      d >= static_cast<U32>(CFS_MAX_TIMES_OF_DAY)) {
    // No species table, or a choice beyond it: nothing to search.
    log_me("[%d]%s: no request for species %u season %u time %u\n", __LINE__, __func__, s, t, d);
    start_search();
    T_CATCH_SIGNAL_vSearchEnded(0);
    return;
  }
  FISH_INFO_SPECIES_CONDITION& cond = info->sFishInfo[s].sFishSeason[t].sFishTimeofDay[d].sSpeciesCondition;
  if (w == 0 && v == 0 && a == 0) {
    start_search();
    Cfs_SearchLakeBySpieces(&cond.sFishSpeciesSearchInfo);
  } else {
    FISH_INFO_SPECIES_SEARCH_INFO copy = cond.sFishSpeciesSearchInfo;
    const int h = condition_shift(cond, w, s_AvailableWeatherCondition) +
                  condition_shift(cond, v, s_AvailableWindCondition) + condition_shift(cond, a, s_AvailableWaterCondition);
    const S16 n = static_cast<S16>(copy.s32SearchInfo);
    for (S16 i = 0; i < n && i < CFS_MAX_REGULAR_CONDITIONS; ++i) {
      copy.sSearchInfo[i].m_minDepth += h;
      copy.sSearchInfo[i].m_maxDepth += h;
    }
    start_search();
    Cfs_SearchLakeBySpieces(&copy);
  }
  end_if_not_run();
  if (!wait_for_drawing()) return;
  if (s_bNoResults.load() != FALSE) return;
  close_after_search();
}

namespace {

S32 distance_metres(U32 u32Index) {
  static constexpr S32 kMetres[CFS_DISTANCES] = {25, 50, 100, 250, 500};
  return u32Index < static_cast<U32>(CFS_DISTANCES) ? kMetres[u32Index] : 0;
}

S32 metres_to_feet(S32 s32Metres) {
  return static_cast<S32>(std::lround(dGenericConvert(static_cast<double>(s32Metres), U_METRES, U_FEET)));
}

}  // namespace

void T_CATCH_SIGNAL_vExecAdvancedSearch() {
  CAdvancedSearchData* r = s_AdvancedSearch;
  if (r == nullptr) {
    log_me("[%d]%s: no search record\n", __LINE__, __func__);
    return;
  }
  Cfs_InitAdvanceSearch(r);
  r->bCovesBaysSideChannel = read_bool("CS12");
  r->bEntireLake = read_bool("CS08");
  if (r->bEntireLake == FALSE) {
    r->bInlets = read_bool("CS09");
    r->bMainLakeChannel = read_bool("CS10");
    r->bCovesBaysWithInlets = read_bool("CS11");
  }
  r->s32DepthEnum = read_s32("CS39");
  if (r->s32DepthEnum == 1 || r->s32DepthEnum == 2) {
    r->s32DepthLower = read_s32("CS40");
  } else if (r->s32DepthEnum == 3) {
    r->s32DepthLower = read_s32("CS13");
    r->s32DepthHigher = read_s32("CS14");
  }
  r->bFlat = read_bool("CS15");
  r->bGradual = read_bool("CS16");
  r->bModerate = read_bool("CS17");
  r->bSharp = read_bool("CS18");
  r->bVerySharp = read_bool("CS19");
  r->bNorth = read_bool("CS20");
  r->bNortheast = read_bool("CS21");
  r->bEast = read_bool("CS22");
  r->bSoutheast = read_bool("CS23");
  r->bSouth = read_bool("CS24");
  r->bSouthwest = read_bool("CS25");
  r->bWest = read_bool("CS26");
  r->bNorthwest = read_bool("CS27");
  r->s32SunExposure = read_s32("CS28");
  if (r->s32SunExposure > 0) {
    // The menu counts seasons and times of day from 0 ("Spring", "Morning");
    // the engine from 1, its 0 being no season and no valid time.
    r->s32Season = read_s32("CS29") + 1;
    r->s32TimeOfDay = read_s32("CS30") + 1;
  }
  r->s32ProximityEnum = read_s32("CS31");
  if (r->s32ProximityEnum < 1) {
    r->s32ProximitySearchType = CS_PROXIMITY_TYPE_NS;
  } else {
    r->s32ProximityDistance = distance_metres(CFS_u32Read("CS38"));
    r->s32ProximitySearchType = read_s32("CS32");
  }
  r->bPointsHumps = read_bool("CS33");
  r->bInsideBends = read_bool("CS34");
  r->bLedgesLips = read_bool("CS35");
  r->bBasesOfDropoffs = read_bool("CS36");
  if (r->bPointsHumps != 0 || r->bInsideBends != 0 || r->bLedgesLips != 0 || r->bBasesOfDropoffs != 0) {
    r->bSpotsOnSpots = read_bool("CS37");
  }
  if (s_eCurrentDepthUnit.load() == U_METRES) {
    if (r->s32DepthEnum >= 1 && r->s32DepthEnum <= 3) r->s32DepthLower = metres_to_feet(r->s32DepthLower);
    if (r->s32DepthEnum == 3) r->s32DepthHigher = metres_to_feet(r->s32DepthHigher);
  }

  start_search();
  Cfs_SearchLakeAdvanceSearch(r);
  end_if_not_run();
  if (!wait_for_drawing()) return;
  if (s_bNoResults.load() != FALSE) {
    log_me("[%d]%s: here\n", __LINE__, __func__);
    return;
  }
  close_after_search();
}

// ---- Presets ----

namespace {

constexpr S16 kAdvanced = CFS_TabIndex(CFS_TabTag::ADVANCED);

void set(CFS_PHRASE pItem, CFS_PHRASE pPopup, S16 s16Value = 1) {
  T_CATCH_SIGNAL_vResetValue(pItem, pPopup, kAdvanced, s16Value);
}

// After a preset: no list or flyout open, "Execute Search" highlighted.
void finish_preset() {
  CFS_TAB* tab = CFS_pCurrentTab();
  MutexGuard lock(RES_CFS);
  CFS_menu_item* flyoutOwner = CFS_pFlyoutOwner();
  if (flyoutOwner != nullptr) flyoutOwner->s16CurrentFlyoutSubMenuIndex = 0;
  s_pFirstFlyoutSubmenu.store(nullptr);
  s_pSelectedFlyoutSubmenuItem.store(nullptr);
  s_pFirstSubmenu.store(nullptr);
  s_pSelectedSubmenuItem.store(nullptr);
  CFS_menu_item* button = tab->pFirstItem;
  while (button != nullptr && button->eMenuType != PNG_ACTION) button = button->pNextMenu;
  if (button != nullptr) {
    s_pSelectedMenuItem.store(button);
    button->s16CurrentSubMenuIndex = 0;
  } else if (CFS_menu_item* previous = s_pSelectedMenuItem.load(); previous != nullptr) {
    previous->s16CurrentSubMenuIndex = 0;
  }
  tab->s16CurrentMenuIndex = 7;
}

void structure_three() {
  set(&CFS_Points_Humps, &CFS_Structure);
  set(&CFS_Inside_Bends_Holes, &CFS_Structure);
  set(&CFS_Ledge_Drop_offs, &CFS_Structure);
}

void structure_four() {
  structure_three();
  set(&CFS_Base_of_Drop_offs, &CFS_Structure);
}

void structure_five() {
  structure_four();
  set(&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure);
}

void show_limit() { CFS_vShow(&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure, TRUE); }

void structure_preset(S32 s32Upper, S32 s32Lower, void (*pCriteria)()) {
  T_CATCH_SIGNAL_vSetDepth(s32Upper, s32Lower);
  pCriteria();
  show_limit();
  finish_preset();
}

void shelves_preset(S32 s32Upper, S32 s32Lower) {
  T_CATCH_SIGNAL_vSetDepth(s32Upper, s32Lower);
  set(&CFS_Flat, &CFS_Depth_Slope);
  set(&CFS_Gradual, &CFS_Depth_Slope);
  set(&CFS_Moderate, &CFS_Depth_Slope);
  set(&CFS_Proximity, &CFS_Proximity, 1);       // Less Than
  set(&CFS_Distance, &CFS_Proximity, 1);        // 50 m
  set(&CFS_Distance_From, &CFS_Proximity, 8);   // Ledges
  CFS_vShow(&CFS_Distance, &CFS_Proximity, TRUE);
  CFS_vShow(&CFS_Distance_From, &CFS_Proximity, TRUE);
  finish_preset();
}

}  // namespace

void T_CATCH_SIGNAL_vSetDepth(S32 s32Upper, S32 s32Lower) {
  const S32 deepest = Cfs_GetMaxDepth(U_FEET);
  S32 upper = s32Upper < deepest ? s32Upper : deepest;
  S32 lower = s32Lower < deepest ? s32Lower : deepest;
  if (s_eCurrentDepthUnit.load() == U_METRES) {
    upper = static_cast<S32>(std::lround(dGenericConvert(static_cast<double>(upper), U_FEET, U_METRES)));
    lower = static_cast<S32>(std::lround(dGenericConvert(static_cast<double>(lower), U_FEET, U_METRES)));
  }
  set(&CFS_Depth_Start, &CFS_Depth_Slope, static_cast<S16>(lower));
  set(&CFS_Depth_End, &CFS_Depth_Slope, static_cast<S16>(upper));
  set(&CFS_Depth_Range, &CFS_Depth_Slope, 3);  // Between
  CFS_vShow(&CFS_Depth, &CFS_Depth_Slope, FALSE);
  CFS_vShow(&CFS_Depth_Start, &CFS_Depth_Slope, TRUE);
  CFS_vShow(&CFS_Depth_End, &CFS_Depth_Slope, TRUE);
}

void T_CATCH_SIGNAL_vLoadShallowStructure() { structure_preset(15, 0, structure_three); }
void T_CATCH_SIGNAL_vLoadShallowSpots() { structure_preset(15, 0, structure_five); }
void T_CATCH_SIGNAL_vLoadShallowShelves() { shelves_preset(15, 4); }
void T_CATCH_SIGNAL_vLoadMidDepthStructure() { structure_preset(30, 16, structure_three); }
void T_CATCH_SIGNAL_vLoadMidDepthSpots() { structure_preset(30, 16, structure_five); }
void T_CATCH_SIGNAL_vLoadDeepStructure() { structure_preset(45, 31, structure_three); }
void T_CATCH_SIGNAL_vLoadDeepSpots() { structure_preset(45, 31, structure_five); }
void T_CATCH_SIGNAL_vLoadDeepShelves() { shelves_preset(25, 16); }
void T_CATCH_SIGNAL_vLoadOtherDrops() {
  T_CATCH_SIGNAL_vSetDepth(40, 5);
  set(&CFS_Sharp_Slope, &CFS_Depth_Slope);
  set(&CFS_Very_Sharp_Slope, &CFS_Depth_Slope);
  finish_preset();
}
void T_CATCH_SIGNAL_vLoadOtherWeedline() { structure_preset(15, 9, structure_four); }
void T_CATCH_SIGNAL_vLoadOtherThermocline() { structure_preset(28, 22, structure_four); }

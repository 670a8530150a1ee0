// The pick lists' opening, their choice tables, and what a choice does: the
// caller's callback straight away or after its confirmation, and the
// confirmation's answers. The panels are drawn by t_nav_edit_panel.cpp, the
// route and track lists by t_nav_edit_route_track.cpp, the lake pages built
// by t_nav_edit_lakes.cpp; the keys are the edit layer's key maps.
#include <cstdio>
#include <cstring>

#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_sort.h"
#include "navdata/t_nav_twr.h"
#include "navmanager/t_nav_edit_lists_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_menu.h"

const MENU_TITLE aSortByChoices[NAV_EDIT_SORT_CHOICES] = {
    &Sort_Name, &Sort_Time, &Sort_Distance, &Sort_Waypoints, &Sort_Hold_Fasts, &Sort_Routes, &Sort_iWakers};
const U32 aSortByValues[NAV_EDIT_SORT_CHOICES] = {
    NAV_WPT_SORT_BY_NAME,      NAV_WPT_SORT_BY_TIME,   NAV_WPT_SORT_BY_DISTANCE, NAV_WPT_SORT_BY_WAYPOINTS,
    NAV_WPT_SORT_BY_HOLDFASTS, NAV_WPT_SORT_BY_ROUTES, NAV_WPT_SORT_BY_IWAKERS};
static_assert(NAV_EDIT_SORT_CHOICES == 7 && NAV_WPT_SORT_BY_IWAKERS == 6);
const MENU_TITLE aDirectionChoices[2] = {&Direction_Forward, &Direction_Reverse};
const U32 aDirectionValues[2] = {0, 1};
const MENU_TITLE aSortByChoicesLakeList[5] = {&Lake_Page_A_F, &Lake_Page_G_L, &Lake_Page_M_R, &Lake_Page_S_Z,
                                              &Lake_Page_Hi_Def};
const U32 aSortByValuesLakeList[5] = {NAV_LAKELIST_SORT_BY_A_F, NAV_LAKELIST_SORT_BY_G_L, NAV_LAKELIST_SORT_BY_M_R,
                                      NAV_LAKELIST_SORT_BY_S_Z, NAV_LAKELIST_SORT_BY_HI_DEF};
const MENU_TITLE aSortByChoicesCGLakeList[4] = {&Lake_Page_A_F, &Lake_Page_G_L, &Lake_Page_M_R, &Lake_Page_S_Z};
const U32 aSortByValuesCGLakeList[4] = {NAV_LAKELIST_SORT_BY_A_F, NAV_LAKELIST_SORT_BY_G_L, NAV_LAKELIST_SORT_BY_M_R,
                                        NAV_LAKELIST_SORT_BY_S_Z};
POINT ptFooterSize{0, 136};

namespace nav_edit_lists_open {

// The stored sort order; 0 (by name) when it cannot be read.
U32 stored_order() {
  U32 order = NAV_WPT_SORT_BY_NAME;
  if (H_DATABASE_bFetchU32(FOURCC("SNWS"), &order, nullptr, nullptr) == FALSE) order = NAV_WPT_SORT_BY_NAME;
  return order;
}

}  // namespace nav_edit_lists_open

namespace t_nav_edit_lists {

NAV_FORMAT_ENUM ePositionFormat() {
  U32 format = F_DD_MM_MMM;
  if (H_DATABASE_bFetchU32(FOURCC("SIPF"), &format, nullptr, nullptr) == FALSE) format = F_DD_MM_MMM;
  return static_cast<NAV_FORMAT_ENUM>(format);
}

COLOR colour(U32 entry) { return gCOLOR_pcolColorTable != nullptr ? gCOLOR_pcolColorTable[entry] : 0; }
const FONT_DEF* r17() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
}
const FONT_DEF* b17() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}
const FONT_DEF* b14() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}
const char* phrase(MENU_TITLE table, U32 nLang) {
  if (table == nullptr) return "";
  return (*table)[nLang < LANGUAGE_COUNT ? nLang : 0];
}

void vAppend(char* pDest, U32 u32Room, const char* pSource) {
  if (U_WSTRING_u32w_strlen(pDest, FALSE) + U_WSTRING_u32w_strlen(pSource, FALSE) + 2 > u32Room) return;
  U_WSTRING_vw_strncat(pDest, pSource, 0, FALSE);
}

void vAppendAscii(char* pDest, U32 u32Room, const char* pAscii) {
  char text[kTextRoom] = {};
  const size_t n = std::strlen(pAscii);
  if (U_WSTRING_bIsUnicodeLanguage() == FALSE) {
    std::snprintf(text, sizeof text, "%s", pAscii);
  } else {
    for (size_t i = 0; i < n && 2 * i + 3 < sizeof text; ++i) text[2 * i + 1] = pAscii[i];
  }
  vAppend(pDest, u32Room, text);
}

void vResetForTests() {
  MutexGuard lock(RES_NAV_EDIT);
  s_WptSel = NAV_EDIT_WPT_SEL{};
  s_TwrPointSel = NAV_EDIT_TWR_POINT_SEL{};
  s_RteSel = NAV_EDIT_RTE_SEL{};
  s_TrkSel = NAV_EDIT_TRK_SEL{};
  s_bLakeListMode = FALSE;
  s_bCGLakeListMode = FALSE;
  u32GotoMenuWidth = 0;
  ptFooterSize = POINT{0, 136};
}

}  // namespace t_nav_edit_lists

// ---- Opening ----

BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(void (*pSelect)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pConfirmation,
                                        const ARRAY_OF_STRING_PTRS* pTitle, BOOLEAN bDisplayNetworkedWaypoints) {
  MutexGuard lock(RES_NAV_EDIT);
  s_bLakeListMode = FALSE;
  s_bCGLakeListMode = FALSE;
  U32 order = nav_edit_lists_open::stored_order();
  // The waypoint list orders only by name, time or distance; the point
  // list's categories read as "Waypoints", which lists by name.
  if (order > NAV_WPT_SORT_BY_WAYPOINTS) order = NAV_WPT_SORT_BY_WAYPOINTS;
  s_WptSel.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(order);
  s_WptSel.au16SortedIndexes = s_au16SortedIndexes;
  s_WptSel.nCount = 0;
  T_NAV_vGetSortedWaypoints(s_WptSel.eSortBy, &s_WptSel.nCount, s_au16SortedIndexes, TRUE, bDisplayNetworkedWaypoints);
  if (s_WptSel.nCount == 0) return FALSE;
  s_WptSel.nPosition = -1;
  s_WptSel.nTop = -1;
  s_WptSel.ePosFormat = t_nav_edit_lists::ePositionFormat();
  s_WptSel.nLang = nCurrentLanguage();
  s_WptSel.pSelect = pSelect;
  s_WptSel.pConfirmation = pConfirmation;
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_WAYPOINT, pTitle, T_NAV_EDIT_vRender);
  return TRUE;
}

BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(void (*pSelect)(ST_POINT_TYPE_INDEX* pPoint),
                                        const ARRAY_OF_STRING_PTRS* pConfirmation, const ARRAY_OF_STRING_PTRS* pTitle,
                                        BOOLEAN bDisplayNetworkedpoints, BOOLEAN /*bIncludeIwkrStartEnd*/,
                                        BOOLEAN bAllowFlyoutPositionMenu) {
  MutexGuard lock(RES_NAV_EDIT);
  s_bLakeListMode = FALSE;
  s_bCGLakeListMode = FALSE;
  U32 order = nav_edit_lists_open::stored_order();
  // A stored order beyond the seven choices (a damaged or foreign setting)
  // would index past the sort row's table: it opens by name.
  if (order >= NAV_EDIT_SORT_CHOICES) order = NAV_WPT_SORT_BY_NAME;
  s_TwrPointSel.eSortBy = static_cast<NAV_WPT_SORT_ORDER>(order);
  s_TwrPointSel.atSortedList = s_aRerservedBuffer2;
  s_TwrPointSel.nCount = 0;
  // Each route once, no steering accessory: the track ends flag has no
  // effect here.
  T_NAV_vGetSortedPointsList(s_TwrPointSel.eSortBy, &s_TwrPointSel.nCount, s_aRerservedBuffer2, TRUE,
                             bDisplayNetworkedpoints, FALSE, FALSE);
  s_TwrPointSel.nPosition = -1;
  s_TwrPointSel.nTop = -1;
  s_TwrPointSel.bAllowFlyoutPositionMenu = bAllowFlyoutPositionMenu;
  s_TwrPointSel.ePosFormat = t_nav_edit_lists::ePositionFormat();
  s_TwrPointSel.nLang = nCurrentLanguage();
  s_TwrPointSel.pSelect = pSelect;
  s_TwrPointSel.pConfirmation = pConfirmation;
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_TWR_POINT, pTitle, T_NAV_EDIT_vRender);
  return s_TwrPointSel.nCount > 0 ? TRUE : FALSE;
}

BOOLEAN T_NAV_EDIT_bSelectRouteSetup(BOOLEAN bAskDirection, void (*pSelect)(U32 nIndex, BOOLEAN bReverse),
                                     const ARRAY_OF_STRING_PTRS* pConfirmation, const ARRAY_OF_STRING_PTRS* pTitle) {
  MutexGuard lock(RES_NAV_EDIT);
  U32 count = 0;
  U16 routes[NAV_ROUTES] = {};
  T_NAV_vGetRoutes(&count, routes);
  if (count == 0) return FALSE;
  std::memcpy(s_RteSel.au16SortedIndexes, routes, sizeof routes);
  s_RteSel.nCount = count;
  s_RteSel.bAskDirection = bAskDirection;
  s_RteSel.nPosition = bAskDirection != FALSE ? -1 : 0;
  s_RteSel.nTop = s_RteSel.nPosition;
  s_RteSel.bReverse = FALSE;
  s_RteSel.nLang = nCurrentLanguage();
  s_RteSel.pSelect = pSelect;
  s_RteSel.pConfirmation = pConfirmation;
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_ROUTE, pTitle, T_NAV_EDIT_vRender);
  return TRUE;
}

BOOLEAN T_NAV_EDIT_bSelectTrackSetup(void (*pSelect)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pConfirmation,
                                     const ARRAY_OF_STRING_PTRS* pTitle) {
  MutexGuard lock(RES_NAV_EDIT);
  U32 count = 0;
  U16 tracks[NAV_TRACKS] = {};
  T_NAV_vGetTracks(&count, tracks);
  if (count == 0) return FALSE;
  std::memcpy(s_TrkSel.au16SortedIndexes, tracks, sizeof tracks);
  s_TrkSel.nCount = count;
  s_TrkSel.nPosition = 0;
  s_TrkSel.nTop = 0;
  s_TrkSel.nLang = nCurrentLanguage();
  s_TrkSel.pSelect = pSelect;
  s_TrkSel.pConfirmation = pConfirmation;
  T_NAV_EDIT_vOpen(NAV_EDIT_SELECT_TRACK, pTitle, T_NAV_EDIT_vRender);
  return TRUE;
}

// ---- Choosing ----
// The select answers read the entry at the selection, close the list when it
// is still open and hand the entry on; the callback gives its own click.

namespace nav_edit_lists_choose {

// The selection when it names an entry of the list (count entries, room for
// cap); otherwise the list is closed with a bad click and -1 comes back.
S32 selected(S32 at, U32 count, U32 cap) {
  if (at >= 0 && static_cast<U32>(at) < count && static_cast<U32>(at) < cap) return at;
  T_NAV_EDIT_vResetState();
  T_NAV_EDIT_vBadClick();
  return -1;
}

// Closes the list, then the callback with the entry, or the good click.
template <typename Callback, typename... Args>
void close_and_call(Callback pSelect, Args... args) {
  T_NAV_EDIT_vResetState();
  if (pSelect != nullptr) {
    pSelect(args...);
  } else {
    T_NAV_EDIT_vGoodClick();
  }
}

}  // namespace nav_edit_lists_choose

void T_NAV_vSWSelect() {
  namespace nc = nav_edit_lists_choose;
  const U16* list = s_WptSel.au16SortedIndexes != nullptr ? s_WptSel.au16SortedIndexes : s_au16SortedIndexes;
  const S32 at = nc::selected(s_WptSel.nPosition, s_WptSel.nCount, NAV_EDIT_SORTED_WAYPOINTS);
  if (at >= 0) nc::close_and_call(s_WptSel.pSelect, static_cast<U32>(list[at]));
}

void T_NAV_vSWCancel() {
  T_NAV_EDIT_vResetState();
  T_NAV_EDIT_vGoodClick();
}

void T_NAV_vSelectTWRPoint() {
  T_MENU_vRemoveMenus();
  const S32 at = nav_edit_lists_choose::selected(s_TwrPointSel.nPosition, s_TwrPointSel.nCount, NAV_SORTED_POINTS_MAX);
  if (at < 0) return;
  if (s_TwrPointSel.pSelect != nullptr) {
    s_TwrPointSel.pSelect(&s_aRerservedBuffer2[at]);
  } else {
    T_NAV_EDIT_vGoodClick();
  }
  // The callback may have opened another dialog in its place: only this list
  // is closed.
  if (T_NAV_EDIT_eState() == NAV_EDIT_SELECT_TWR_POINT) T_NAV_EDIT_vResetState();
}

void T_NAV_vSRSelect() {
  namespace nc = nav_edit_lists_choose;
  const S32 at = nc::selected(s_RteSel.nPosition, s_RteSel.nCount, NAV_ROUTES);
  if (at >= 0)
    nc::close_and_call(s_RteSel.pSelect, static_cast<U32>(s_RteSel.au16SortedIndexes[at]), s_RteSel.bReverse);
}

void T_NAV_vSRCancel() { T_NAV_vSWCancel(); }

void T_NAV_vSTSelect() {
  namespace nc = nav_edit_lists_choose;
  const S32 at = nc::selected(s_TrkSel.nPosition, s_TrkSel.nCount, NAV_TRACKS);
  if (at >= 0) nc::close_and_call(s_TrkSel.pSelect, static_cast<U32>(s_TrkSel.au16SortedIndexes[at]));
}

void T_NAV_vSTCancel() { T_NAV_vSWCancel(); }

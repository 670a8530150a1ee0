// The lake lists: the waypoint panel showing the lake-chart card's lakes or a
// fishing-data card's lakes one page at a time (A - F, G - L, M - R, S - Z,
// and for the lake-chart list the high-definition lakes), sorted by name;
// the lake rows' text and info box; and the position of a lake-chart lake.
// The lists belong to the chart sources (hooks of this area); a page is a
// snapshot taken when it is built.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "navdata/nv_math.h"
#include "navmanager/navmanager_hooks.h"
#include "navmanager/t_nav_edit_lists_priv.h"
#include "navmanager/t_nav_edit_text.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"

namespace nav_edit_lakes {

constexpr U32 kNameBytes = 40;
constexpr char kHiDefTag[] = " (HD)";
constexpr S32 kLakeInfoH = 72;

using t_nav_edit_lists::colour;
using t_nav_edit_lists::r17;

const char* name_of(U32 record, U32 type) {
  const char* name = NAVMANAGER_hooks().U_CHART_GENERIC_pcLakeListGetName(record, type);
  return name != nullptr ? name : "";
}

int compare(const void* pW1, const void* pW2, U32 type) {
  const U16 a = *static_cast<const U16*>(pW1);
  const U16 b = *static_cast<const U16*>(pW2);
  return static_cast<int>(T_NAV_EDIT_s32StrcmpIgnoreCase(name_of(a, type), name_of(b, type)));
}

// Whether a name belongs on a letter page (by its first character folded to
// lower case).
bool on_letter_page(NAV_LAKELIST_SORT_ORDER page, const char* name) {
  const int c = std::tolower(static_cast<unsigned char>(name[0]));
  switch (page) {
    case NAV_LAKELIST_SORT_BY_A_F:
      return c >= 'a' && c <= 'f';
    case NAV_LAKELIST_SORT_BY_G_L:
      return c >= 'g' && c <= 'l';
    case NAV_LAKELIST_SORT_BY_M_R:
      return c >= 'm' && c <= 'r';
    case NAV_LAKELIST_SORT_BY_S_Z:
      return c >= 's' && c <= 'z';
    default:
      return false;
  }
}

// An info line of the chart source as display text.
void info_line(BITMAP* pBitmap, S32 x, S32 y, const char* line) {
  char text[t_nav_edit_lists::kLakeTextRoom] = {};
  std::snprintf(text, sizeof text / 2, "%s", line != nullptr ? line : "");
  U_WSTRING_vReplaceNarrowWithWide(text);
  POINT at{x, y};
  G_STRING_vPut(pBitmap, colour(35), &at, r17(), reinterpret_cast<const BYTE*>(text));
}

}  // namespace nav_edit_lakes

int T_NAV_EDIT_nCompareLakeListItemsByName(const void* pW1, const void* pW2) {
  return nav_edit_lakes::compare(pW1, pW2, NAV_LAKELIST_TYPE_LAKE_CHART);
}

int T_NAV_EDIT_nCompareCGLakeListItemsByName(const void* pW1, const void* pW2) {
  return nav_edit_lakes::compare(pW1, pW2, NAV_LAKELIST_TYPE_FISHING_DATA);
}

void T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eSortBy, U32* pu32Count, U16* pu16Indexes, U32 u32Type) {
  if (pu32Count == nullptr || pu16Indexes == nullptr) return;
  const NAVMANAGER_HOOKS& hooks = NAVMANAGER_hooks();
  MutexGuard data(RES_NAV_DATA);
  U32 count = 0;
  const U32 records = hooks.U_CHART_GENERIC_nLakeListGetNumberOfRecords(u32Type);
  for (U32 i = 0; i < records; ++i) {
    // The page holds U16 record numbers in a buffer of one entry per
    // waypoint slot: a longer list ends the page where the buffer ends,
    // and records whose numbers do not fit 16 bits cannot be listed.
    if (count >= NAV_EDIT_SORTED_WAYPOINTS) {
      log_me("[%d]%s: lake page full at %u of %u records", __LINE__, __func__, count, records);
      break;
    }
    if (i > 0xFFFFu) break;
    const char* name = hooks.U_CHART_GENERIC_pcLakeListGetName(i, u32Type);
    if (name == nullptr || name[0] == '\0') continue;
    const bool keep = eSortBy == NAV_LAKELIST_SORT_BY_HI_DEF ? hooks.U_CHART_GENERIC_bLakeListIsHiDef(i) != FALSE
                                                             : nav_edit_lakes::on_letter_page(eSortBy, name);
    if (keep) pu16Indexes[count++] = static_cast<U16>(i);
  }
  if (count > 0) {
    std::qsort(pu16Indexes, count, sizeof(U16),
               u32Type == NAV_LAKELIST_TYPE_FISHING_DATA ? T_NAV_EDIT_nCompareCGLakeListItemsByName
                                                         : T_NAV_EDIT_nCompareLakeListItemsByName);
  }
  *pu32Count = count;
}

namespace nav_edit_lakes {

// Opens a lake list of the type on its first letter page with lakes.
BOOLEAN open_lake_list(U32 type, void (*pSelect)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pConfirmation,
                       const ARRAY_OF_STRING_PTRS* pTitle) {
  MutexGuard lock(RES_NAV_EDIT);
  s_bLakeListMode = type == NAV_LAKELIST_TYPE_LAKE_CHART ? TRUE : FALSE;
  s_bCGLakeListMode = type == NAV_LAKELIST_TYPE_FISHING_DATA ? TRUE : FALSE;
  s_WptSel.au16SortedIndexes = s_au16SortedIndexes;
  s_WptSel.nCount = 0;
  for (U32 page = NAV_LAKELIST_SORT_BY_A_F; page <= NAV_LAKELIST_SORT_BY_S_Z; ++page) {
    s_WptSel.eSortByLakeList = static_cast<NAV_LAKELIST_SORT_ORDER>(page);
    T_NAV_EDIT_vGetSortedLakeLists(s_WptSel.eSortByLakeList, &s_WptSel.nCount, s_au16SortedIndexes, type);
    if (s_WptSel.nCount > 0) break;
  }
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

}  // namespace nav_edit_lakes

BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*pSelect)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pConfirmation,
                                        const ARRAY_OF_STRING_PTRS* pTitle) {
  return nav_edit_lakes::open_lake_list(NAV_LAKELIST_TYPE_LAKE_CHART, pSelect, pConfirmation, pTitle);
}

BOOLEAN T_NAV_EDIT_bSelectCGLakeListSetup(void (*pSelect)(U32 nIndex), const ARRAY_OF_STRING_PTRS* pConfirmation,
                                          const ARRAY_OF_STRING_PTRS* pTitle) {
  return nav_edit_lakes::open_lake_list(NAV_LAKELIST_TYPE_FISHING_DATA, pSelect, pConfirmation, pTitle);
}

void T_NAV_vCopyLakeListPoint(U32 nIndex, POINT* ppt, S32* nChartScale) {
  const NAVMANAGER_HOOKS& hooks = NAVMANAGER_hooks();
  if (hooks.U_CHART_GENERIC_bLakeListIsRecordValid(nIndex, NAV_LAKELIST_TYPE_LAKE_CHART) == FALSE) return;
  MutexGuard data(RES_NAV_DATA);
  POSITION pos{hooks.U_CHART_GENERIC_dLakeListGetLatitude(nIndex), hooks.U_CHART_GENERIC_dLakeListGetLongitude(nIndex)};
  POINT pt{};
  nv_DegrToMeter(&pos, &pt);
  if (ppt != nullptr) *ppt = pt;
  if (nChartScale != nullptr) *nChartScale = hooks.U_CHART_GENERIC_s32LakeListGetChartScale(nIndex);
}

namespace t_nav_edit_lists {

U32 u32LakeListType() {
  return s_bCGLakeListMode != FALSE ? NAV_LAKELIST_TYPE_FISHING_DATA : NAV_LAKELIST_TYPE_LAKE_CHART;
}

void vLakeText(U16 u16Record, char* pText) {
  const U32 type = u32LakeListType();
  char text[kLakeTextRoom] = {};
  const char* name = nav_edit_lakes::name_of(u16Record, type);
  const size_t n = strnlen(name, nav_edit_lakes::kNameBytes);
  std::memcpy(text, name, n);
  if (type == NAV_LAKELIST_TYPE_LAKE_CHART && s_WptSel.eSortByLakeList != NAV_LAKELIST_SORT_BY_HI_DEF &&
      NAVMANAGER_hooks().U_CHART_GENERIC_bLakeListIsHiDef(u16Record) != FALSE &&
      n + sizeof nav_edit_lakes::kHiDefTag - 1 <= nav_edit_lakes::kNameBytes) {
    std::memcpy(text + n, nav_edit_lakes::kHiDefTag, sizeof nav_edit_lakes::kHiDefTag);
  }
  U_WSTRING_vReplaceNarrowWithWide(text);
  std::memcpy(pText, text, kLakeTextRoom);
}

void vDrawLakeInfo(BITMAP* pBitmap, S32 x, S32 w, S32 b, U16 u16Record) {
  using nav_edit_lakes::kLakeInfoH;
  using t_nav_group::vBox;
  const S32 base = b + 64;
  vBox(pBitmap, 32, x, base + 1, w, kLakeInfoH, false);
  vBox(pBitmap, 236, x + 1, base + 2, w - 2, kLakeInfoH - 2, false);
  vBox(pBitmap, 239, x + 1, base + 2, w - 3, kLakeInfoH - 3, false);
  vBox(pBitmap, 239, x + 2, base + 3, w - 4, kLakeInfoH - 4, true);
  // The fishing-data list has no info lines.
  if (u32LakeListType() != NAV_LAKELIST_TYPE_LAKE_CHART) return;
  const NAVMANAGER_HOOKS& hooks = NAVMANAGER_hooks();
  nav_edit_lakes::info_line(pBitmap, x + 11, base + 44, hooks.U_CHART_GENERIC_pcLakeListGetInfo1(u16Record));
  nav_edit_lakes::info_line(pBitmap, x + 11, base + 12, hooks.U_CHART_GENERIC_pcLakeListGetInfo2(u16Record));
}

}  // namespace t_nav_edit_lists

// The fishing-spot menu's model: choice tables, state, item lists, the fixed
// tabs, clearing the criteria, the visibility and scroll window of an open
// list, the season and time-of-day choices and the reactions to changed
// criteria. Keys are in t_catch_signal_keys.cpp, searches and presets in
// t_catch_signal_search.cpp.
#include "fishspot/t_catch_signal_menu.h"

#include <cmath>
#include <cstring>

#include "chartoverlay/t_nav_lake_lists.h"
#include "fishspot/Cfs.h"
#include "fishspot/t_catch_signal_menu_util.h"
#include "navmanager/t_nav_edit_text.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"

// ---- Choice tables ----

const CFS_PHRASE s_AvailableCFSFishTypes[CFS_FISH_TYPES] = {
    &CFS_Fish_Bluegill,        &CFS_Fish_Brown_Trout,       &CFS_Fish_Catfish,          &CFS_Fish_Coho_Salmon,
    &CFS_Fish_Crappie,         &CFS_Fish_King_Salmon,       &CFS_Fish_Kokanee,          &CFS_Fish_Lake_Trout,
    &CFS_Fish_Landlocked_Salmon, &CFS_Fish_Largemouth_Bass, &CFS_Fish_Muskie,           &CFS_Fish_Northern_Pike,
    &CFS_Fish_Pike_Muskie,     &CFS_Fish_Rainbow_Trout,     &CFS_Fish_Salmon,           &CFS_Fish_Smallmouth_Bass,
    &CFS_Fish_Spotted_Bass,    &CFS_Fish_Steelhead,         &CFS_Fish_Stripers_Hybrids, &CFS_Fish_Stripers,
    &CFS_Fish_Walleye,         &CFS_Fish_Yellow_Perch,
};

// The order here carries no meaning for stored values: lake names are matched to these phrases by
// their English text, and a selection is a position in the item's own choice list, filled in the
// order of the lake's data.
const CFS_PHRASE s_AvailableCFSSeasons[CFS_SEASONS] = {
    &CFS_Season_Early_Fall,
    &CFS_Season_Early_Late_Winter,
    &CFS_Season_Fall,
    &CFS_Season_Fall_Winter,
    &CFS_Season_Late_Fall,
    &CFS_Season_Lt_Fall_Early_Winter,
    &CFS_Season_Late_Fall_Winter,
    &CFS_Season_Late_Spring_Summer,
    &CFS_Season_Late_Sumer_Fall,
    &CFS_Season_Lt_Winter_Early_Spring,
    &CFS_Season_Mid_Fall,
    &CFS_Season_Mid_to_Late_Fall,
    &CFS_Season_Mid_Winter,
    &CFS_Season_MidWinter,
    &CFS_Season_Spring,
    &CFS_Season_Summer,
    &CFS_Season_Winter,
    &CFS_Season_Winter_Early_Spring,
    &CFS_Season_Spring_Summer,
};

// Matched by English text like the seasons. CFS_None is a real entry; when it comes first in a
// lake's list, T_CATCH_SIGNAL_vModifyMenu shows it as CFS_Select instead.
const CFS_PHRASE s_AvailableCFSTimeOfDay[CFS_TIMES_OF_DAY] = {
    &CFS_Day_Afternoon,
    &CFS_Day_Cold_Front_Conditions,
    &CFS_Day_Cold_Weather_Trend,
    &CFS_Day_Dawn_Dusk,
    &CFS_Day_Dawn_Dusk_Night,
    &CFS_Day_Daytime,
    &CFS_Day_High_Flow,
    &CFS_Day_High_Tide,
    &CFS_Day_Incoming_High_Tide,
    &CFS_Day_Low_Tide,
    &CFS_Day_Midday,
    &CFS_Day_Morning,
    &CFS_Day_Morning_Afternoon,
    &CFS_Day_Low_Flow,
    &CFS_None,
    &CFS_Day_Normal_Flow_high,
    &CFS_Day_Normal_Flow_low,
    &CFS_Day_Normal_Flow_mod,
    &CFS_Day_Outgoing_Low_Tide,
    &CFS_Day_Warm_Sunny_Conditions,
    &CFS_Day_Warm_Weather_Trend,
};

const CFS_PHRASE s_AvailableWeatherCondition[CFS_CONDITIONS] = {&CFS_Select, &CFS_Clear_Skies, &CFS_Hazy_Skies};
const CFS_PHRASE s_AvailableWindCondition[CFS_CONDITIONS] = {&CFS_Select, &CFS_Calm, &CFS_Windy};
const CFS_PHRASE s_AvailableWaterCondition[CFS_CONDITIONS] = {&CFS_Select, &CFS_Clear, &CFS_Murky_Stained};
// The position is the stored value, so the order must stay: T_CATCH_SIGNAL_vHandleNewData takes
// CS39 as 0 for no range, 1 or 2 for a single depth and 3 for a start and an end. Proximity shares
// the table and also relies on 0 meaning none.
const CFS_PHRASE s_RangeSelections[CFS_RANGES] = {&CFS_None, &CFS_Less_Than, &CFS_Greater_Than, &CFS_Between};
const CFS_PHRASE s_Exposure[CFS_EXPOSURES] = {&CFS_None, &CFS_Sunniest_Areas_Only, &CFS_Shadiest_Areas_Only};
const CFS_PHRASE s_ExposureSeason[CFS_EXPOSURES] = {&CFS_Season_Spring, &CFS_Season_Summer, &CFS_Season_Fall};
const CFS_PHRASE s_ExposureTimeOfDay[CFS_EXPOSURES] = {&CFS_Day_Morning, &CFS_Day_Midday, &CFS_Day_Afternoon};
// A choice from this table is stored in CS38 as its position, so inserting or reordering rows
// changes what an existing value stands for.
const CFS_PHRASE s_DistanceValues[CFS_DISTANCES] = {
    &CFS_Distance_80ft_27yds_25m,     &CFS_Distance_165ft_55yds_50m,    &CFS_Distance_320ft_110yds_100m,
    &CFS_Distance_820ft_275yds_250m,  &CFS_Distance_1650ft_550yds_500m,
};
const CFS_PHRASE s_DistanceFromValues[CFS_DISTANCES_FROM] = {
    &CFS_From_Shoreline,   &CFS_From_Boat_Ramp,     &CFS_From_Vegetation, &CFS_From_Shallow_Areas,
    &CFS_From_Deep_Areas,  &CFS_Base_of_Drop_offs,  &CFS_From_Points,     &CFS_From_Inside_Bends,
    &CFS_From_Ledges,      &CFS_Inlets,             &CFS_From_Bays_Coves, &CFS_From_Main_Lake,
    &CFS_Drop_Offs,
};

// ---- State ----

CFS_TAB s_CFSMenuTabs[CFS_NUM_TABS] = {
    {&CFS_Options, 0, 0, nullptr},
    {&CFS_Species, 0, 0, nullptr},
    {&CFS_Advanced, 0, 0, nullptr},
};

// Index into s_CFSMenuTabs. Readers go through CFS_pCurrentTab, which falls back to tab 0 when the
// value is out of range.
std::atomic<S16> s_s16CurrentTab{0};
std::atomic<CFS_menu_item*> s_pSelectedMenuItem{nullptr};
// Head of the open list, not just any row in it: CFS_pListOwner compares it with each item's
// pSubMenu, and the row counts start walking from here.
std::atomic<CFS_menu_item*> s_pFirstSubmenu{nullptr};
std::atomic<CFS_menu_item*> s_pSelectedSubmenuItem{nullptr};
std::atomic<CFS_menu_item*> s_pFirstFlyoutSubmenu{nullptr};
std::atomic<CFS_menu_item*> s_pSelectedFlyoutSubmenuItem{nullptr};
std::atomic<S16> s_s16ActiveSubMenus{0};
// Top and bottom are 1-based row numbers, both inclusive, and count the visible rows of the open
// list. A list of 5 visible rows that fits the window has top 1 and bottom 5.
std::atomic<S16> s_s16TopMenuIndex{0};
std::atomic<S16> s_s16BottomMenuIndex{0};
std::atomic<BOOLEAN> s_bPopupMenuUp{FALSE};
std::atomic<BOOLEAN> s_bScrollUp{FALSE};
std::atomic<BOOLEAN> s_bScrollDown{FALSE};

std::atomic<BOOLEAN> s_bCatchSignalMenuUp{FALSE};
std::atomic<BOOLEAN> s_bCFSLoadingComplete{FALSE};
std::atomic<BOOLEAN> s_bReloadSpecies{FALSE};
std::atomic<BOOLEAN> s_bSearching{FALSE};
std::atomic<BOOLEAN> s_bNoResults{FALSE};
// The unit the stored depths are expressed in at present. It must change together with the depth
// values, which is why the SUDP reaction swaps it and converts the depths in one go.
std::atomic<UNIT_TYPE> s_eCurrentDepthUnit{U_FEET};
// Null means there is no lake data; T_CATCH_SIGNAL_vModifyMenu then leaves the choice list empty.
CFS_FISH_SEARCH_INFO* s_pFishSearch = nullptr;
CAdvancedSearchData* s_AdvancedSearch = nullptr;

// ---- Small helpers shared by the menu's files ----

const char* CFS_pcEnglish(CFS_PHRASE p) { return p != nullptr ? (*p)[0] : nullptr; }

// Compares English text rather than phrase addresses, so the match does not depend on the current
// language and two phrases with the same English text count as equal. A null on either side never
// matches, not even another null.
bool CFS_bSameTitle(CFS_PHRASE p, const char* pcEnglish) {
  const char* t = CFS_pcEnglish(p);
  return t != nullptr && pcEnglish != nullptr && std::strcmp(t, pcEnglish) == 0;
}

// The modulo keeps the language index inside the phrase. A missing translation falls back to the
// English entry at index 0, and a null phrase gives an empty string.
const char* CFS_pcText(CFS_PHRASE p) {
  if (p == nullptr) return "";
  const char* t = (*p)[nCurrentLanguage() % LANGUAGE_COUNT];
  return t != nullptr ? t : (*p)[0];
}

bool CFS_bValidTab(S16 s16Tab) { return s16Tab >= 0 && s16Tab < CFS_NUM_TABS; }

CFS_TAB* CFS_pCurrentTab() {
  const S16 tab = s_s16CurrentTab.load();
  return &s_CFSMenuTabs[CFS_bValidTab(tab) ? tab : 0];
}

// Finds the top-row item whose submenu is the open list by comparing list heads. The selected item
// is only the fallback, used when no list is open or the current tab does not hold it, so the
// result can still be null.
CFS_menu_item* CFS_pListOwner() {
  CFS_menu_item* first = s_pFirstSubmenu.load();
  if (first != nullptr) {
    for (CFS_menu_item* p = CFS_pCurrentTab()->pFirstItem; p != nullptr; p = p->pNextMenu) {
      if (p->pSubMenu == first) return p;
    }
  }
  return s_pSelectedMenuItem.load();
}

// The same search one level down: it walks the open list for the row that owns the open flyout,
// and falls back to the selected submenu row.
CFS_menu_item* CFS_pFlyoutOwner() {
  CFS_menu_item* first = s_pFirstFlyoutSubmenu.load();
  if (first != nullptr) {
    for (CFS_menu_item* p = s_pFirstSubmenu.load(); p != nullptr; p = p->pNextMenu) {
      if (p->pFlyoutSubMenu == first) return p;
    }
  }
  return s_pSelectedSubmenuItem.load();
}

// An fcid of 0 marks an item without a stored value, such as an action or a heading. Checkboxes
// are written as booleans; other selections are sign-extended first, so -1 would be stored as
// 0xFFFFFFFF.
void CFS_vWriteValue(const CFS_menu_item* pItem) {
  if (pItem->fcid == 0) return;
  if (pItem->eMenuType == CHECKBOX) {
    H_DATABASE_bUpdateValueBoolean(pItem->fcid, pItem->s16CurrentSelection != 0 ? TRUE : FALSE,
                                   CFS_CRITERIA_PRIORITY);
  } else {
    H_DATABASE_bUpdateValueU32(pItem->fcid, static_cast<U32>(static_cast<S32>(pItem->s16CurrentSelection)),
                               CFS_CRITERIA_PRIORITY);
  }
}

// Works on the Advanced tab only. The lock covers just the flag and is released before the window
// is recomputed, because T_CATCH_SIGNAL_vSetActiveMenuItems takes RES_CFS itself while counting.
// The recomputation follows every change since a row that appears or vanishes alters the count and
// the scroll arrows.
void CFS_vShow(CFS_PHRASE pString, CFS_PHRASE pParent, BOOLEAN bShow) {
  CFS_menu_item* p = T_CATCH_SIGNAL_pFindItem(pString, pParent, CFS_TabIndex(CFS_TabTag::ADVANCED));
  if (p != nullptr) {
    MutexGuard lock(RES_CFS);
    p->bActive = bShow;
  }
  T_CATCH_SIGNAL_vFindTopAndBottom();
}

// The array parameter accepts exactly four characters plus the terminator, so a literal of another
// length does not compile. Starting from 0 makes a value that the fetch does not fill in read as
// 0, which callers treat as unset or off.
U32 CFS_u32Read(const char (&id)[5]) {
  U32 v = 0;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

// ---- Items and lists ----

namespace {

S16 list_length(const CFS_menu_item* p) {
  S16 n = 0;
  for (; p != nullptr; p = p->pNextMenu) ++n;
  return n;
}

void append(CFS_menu_item** ppHead, CFS_menu_item* pNew) {
  while (*ppHead != nullptr) ppHead = &(*ppHead)->pNextMenu;
  *ppHead = pNew;
}

// Returns the first match, so of two rows with the same title in one list only the earlier can be
// found. A null title finds nothing.
CFS_menu_item* find_in(CFS_menu_item* p, CFS_PHRASE pString) {
  const char* want = CFS_pcEnglish(pString);
  for (; p != nullptr; p = p->pNextMenu) {
    if (CFS_bSameTitle(p->pMenuTitle, want)) return p;
  }
  return nullptr;
}

// Clears every navigation pointer that points at an item about to be freed.
void forget(CFS_menu_item* pItem) {
  // Each pointer is cleared only if it still refers to this item, so one that has moved on to
  // another row is left alone. The expected value must be set anew in each pass, because a failed
  // exchange overwrites it with the pointer's current content.
  for (std::atomic<CFS_menu_item*>* ref : {&s_pSelectedMenuItem, &s_pFirstSubmenu, &s_pSelectedSubmenuItem,
                                           &s_pFirstFlyoutSubmenu, &s_pSelectedFlyoutSubmenuItem}) {
    CFS_menu_item* expected = pItem;
    ref->compare_exchange_strong(expected, nullptr);
  }
}

// Walks along a list and recurses into submenus and flyouts, so the depth of recursion follows the
// menu levels, not the number of rows. The successor is read before the item is freed, and the
// navigation pointers are cleared first so that they do not outlive it.
void free_list(CFS_menu_item* p) {
  while (p != nullptr) {
    CFS_menu_item* next = p->pNextMenu;
    free_list(p->pSubMenu);
    free_list(p->pFlyoutSubMenu);
    forget(p);
    H_MEMORY_vFree(p);
    p = next;
  }
}

}  // namespace

// Zeroing leaves all links null and the counts at 0, but also bActive at FALSE: a new item stays
// hidden in the counted lists until its creator sets the flag. The caller owns the item until it
// is linked into a tab.
CFS_menu_item* T_CATCH_SIGNAL_pNewItem(CFS_PHRASE pTitle, CFS_Menu_Type eType, FOURCHARID fcid) {
  auto* p = static_cast<CFS_menu_item*>(H_MEMORY_pvMalloc(sizeof(CFS_menu_item)));
  std::memset(p, 0, sizeof *p);
  p->pMenuTitle = pTitle;
  p->eMenuType = eType;
  p->fcid = fcid;
  return p;
}

// The two titles choose the level: neither gives the top row, the first alone a submenu, both a
// flyout. A second title without the first fails, as a null title matches nothing. On FALSE the
// item was not linked and the caller must still free it.
BOOLEAN T_CATCH_SIGNAL_vAddMenu(S16 s16Tab, CFS_menu_item* pNewMenu, CFS_PHRASE pString1, CFS_PHRASE pString2) {
  if (!CFS_bValidTab(s16Tab) || pNewMenu == nullptr) return FALSE;
  CFS_TAB& tab = s_CFSMenuTabs[s16Tab];
  pNewMenu->pNextMenu = nullptr;
  // The links of a top-row item are reset here, so its children must be added after it; a submenu
  // attached beforehand would be lost.
  if (pString1 == nullptr && pString2 == nullptr) {
    pNewMenu->pSubMenu = nullptr;
    pNewMenu->pFlyoutSubMenu = nullptr;
    pNewMenu->s16NumSubMenuItems = 0;
    pNewMenu->pParentMenuTitle = nullptr;
    append(&tab.pFirstItem, pNewMenu);
    tab.s16NumMenuItems = list_length(tab.pFirstItem);
    return TRUE;
  }
  CFS_menu_item* owner = find_in(tab.pFirstItem, pString1);
  if (owner == nullptr) return FALSE;
  if (pString2 == nullptr) {
    pNewMenu->pParentMenuTitle = pString1;
    append(&owner->pSubMenu, pNewMenu);
    owner->s16NumSubMenuItems = list_length(owner->pSubMenu);
    return TRUE;
  }
  CFS_menu_item* sub = find_in(owner->pSubMenu, pString2);
  if (sub == nullptr) return FALSE;
  // A flyout row records its direct parent in the submenu, not the top-row item above that.
  pNewMenu->pParentMenuTitle = pString2;
  append(&sub->pFlyoutSubMenu, pNewMenu);
  sub->s16NumFlyoutSubMenuItems = list_length(sub->pFlyoutSubMenu);
  return TRUE;
}

// Searches the top row, or one submenu when a parent is given; flyout rows are not reached. The
// parent matters where titles repeat: CFS_Proximity is both a top-row item and a selector inside
// its own submenu.
CFS_menu_item* T_CATCH_SIGNAL_pFindItem(CFS_PHRASE pString, CFS_PHRASE pParent, S16 s16Tab) {
  if (!CFS_bValidTab(s16Tab)) return nullptr;
  CFS_menu_item* list = s_CFSMenuTabs[s16Tab].pFirstItem;
  if (pParent != nullptr) {
    CFS_menu_item* owner = find_in(list, pParent);
    if (owner == nullptr) return nullptr;
    list = owner->pSubMenu;
  }
  return find_in(list, pString);
}

// Keeps the item and its stored value in step. If the item cannot be found, the database is left
// untouched as well.
void T_CATCH_SIGNAL_vResetValue(CFS_PHRASE pString, CFS_PHRASE pParent, S16 s16Tab, S16 s16Value) {
  CFS_menu_item* p = T_CATCH_SIGNAL_pFindItem(pString, pParent, s16Tab);
  if (p == nullptr) return;
  p->s16CurrentSelection = s16Value;
  if (p->fcid != 0) {
    H_DATABASE_bUpdateValueU32(p->fcid, static_cast<U32>(static_cast<S32>(s16Value)), CFS_CRITERIA_PRIORITY);
  }
}

// The list is detached and the counters are reset before anything is freed, so a walk starting
// from the tab finds it empty rather than half released.
void T_CATCH_SIGNAL_vFreeTab(S16 s16Tab) {
  if (!CFS_bValidTab(s16Tab)) return;
  CFS_TAB& tab = s_CFSMenuTabs[s16Tab];
  CFS_menu_item* first = tab.pFirstItem;
  tab.pFirstItem = nullptr;
  tab.s16NumMenuItems = 0;
  tab.s16CurrentMenuIndex = 0;
  free_list(first);
}

// Ignores case and returns the table's phrase, which carries the translations, instead of the
// lake's raw name. An unknown name gives NotFound, not null.
CFS_PHRASE T_CATCH_SIGNAL_pMatchChoice(const char* pcName, const CFS_PHRASE* pTable, int s32Rows) {
  if (pcName != nullptr && pTable != nullptr) {
    for (int i = 0; i < s32Rows; ++i) {
      if (T_NAV_EDIT_s32StrcmpIgnoreCase(CFS_pcEnglish(pTable[i]), pcName) == 0) return pTable[i];
    }
  }
  return &NotFound;
}

// An unknown name still takes up a row, so the choices after it keep their positions in the source
// data. Returns the new count; once the list is full, further names are dropped and the count
// stays the same.
S16 T_CATCH_SIGNAL_s16AddChoice(CFS_menu_item* pItem, const char* pcName, const CFS_PHRASE* pTable, int s32Rows) {
  if (pItem->s16NumChoices < 0) pItem->s16NumChoices = 0;
  if (pItem->s16NumChoices >= CFS_MAX_CHOICES) return pItem->s16NumChoices;
  pItem->pChoices[pItem->s16NumChoices] = T_CATCH_SIGNAL_pMatchChoice(pcName, pTable, s32Rows);
  return ++pItem->s16NumChoices;
}

// Null covers a missing item, one that is not a SELECTOR and a selection outside the filled
// choices. With 3 choices, selections 0 to 2 give a phrase while 3 and -1 give null.
CFS_PHRASE T_CATCH_SIGNAL_pCurrentChoice(const CFS_menu_item* pItem) {
  if (pItem == nullptr || pItem->eMenuType != SELECTOR) return nullptr;
  const S16 n = pItem->s16NumChoices < CFS_MAX_CHOICES ? pItem->s16NumChoices : CFS_MAX_CHOICES;
  const S16 i = pItem->s16CurrentSelection;
  return i >= 0 && i < n ? pItem->pChoices[i] : nullptr;
}

// ---- The fixed tabs ----

namespace {

// The helpers below fill this by position, so a change in the order of the fields must be carried
// through to each of their return statements.
struct ItemSpec {
  CFS_PHRASE pTitle;
  CFS_Menu_Type eType;
  FOURCHARID fcid;
  S16 s16Initial;
  BOOLEAN bVisible;
  const CFS_PHRASE* pChoices;
  S16 s16NumChoices;
  void (*pAction)();
};

ItemSpec item(CFS_PHRASE pTitle, CFS_Menu_Type eType, FOURCHARID fcid = 0, S16 s16Initial = 0,
              BOOLEAN bVisible = TRUE) {
  return {pTitle, eType, fcid, s16Initial, bVisible, nullptr, 0, nullptr};
}
ItemSpec selector(CFS_PHRASE pTitle, FOURCHARID fcid, const CFS_PHRASE* pChoices, S16 n, BOOLEAN bVisible) {
  return {pTitle, SELECTOR, fcid, 0, bVisible, pChoices, n, nullptr};
}
// The fcid of 0 keeps actions out of the database: CFS_vWriteValue skips them.
ItemSpec action(CFS_PHRASE pTitle, CFS_Menu_Type eType, void (*pAction)()) {
  return {pTitle, eType, 0, 0, TRUE, nullptr, 0, pAction};
}

// Creates the item, writes its default and links it; an item that cannot be
// linked is freed.
void add(S16 s16Tab, CFS_PHRASE pParent, CFS_PHRASE pFlyoutParent, const ItemSpec& s) {
  CFS_menu_item* p = T_CATCH_SIGNAL_pNewItem(s.pTitle, s.eType, s.fcid);
  p->s16CurrentSelection = s.s16Initial;
  p->bActive = s.bVisible;
  p->p2Function = s.pAction;
  // Copying and count are clamped to the same limit, so the count never covers a choice that was
  // not copied.
  for (S16 i = 0; i < s.s16NumChoices && i < CFS_MAX_CHOICES; ++i) p->pChoices[i] = s.pChoices[i];
  p->s16NumChoices = s.s16NumChoices < CFS_MAX_CHOICES ? s.s16NumChoices : CFS_MAX_CHOICES;
  if (T_CATCH_SIGNAL_vAddMenu(s16Tab, p, pParent, pFlyoutParent) == FALSE) {
    log_me("[%d]%s: no place for %s\n", __LINE__, __func__, CFS_pcEnglish(s.pTitle));
    H_MEMORY_vFree(p);
    return;
  }
  // Written only after linking, so an item without a place leaves no stored value behind. Building
  // a tab therefore also sets each of its stored criteria to the default.
  CFS_vWriteValue(p);
}

constexpr S16 kAdvanced = CFS_TabIndex(CFS_TabTag::ADVANCED);

// The rows start unchecked and visible, in the order of the list given.
void add_checkboxes(CFS_PHRASE pParent, std::initializer_list<std::pair<CFS_PHRASE, FOURCHARID>> list) {
  for (const auto& [title, fcid] : list) add(kAdvanced, pParent, nullptr, item(title, CHECKBOX, fcid));
}

}  // namespace

void T_CATCH_SIGNAL_vBuildOptionsTab() {
  constexpr S16 tab = CFS_TabIndex(CFS_TabTag::OPTIONS);
  // Starts checked; T_CATCH_SIGNAL_vClearCriteria restores the same 1, so the two places must
  // agree.
  add(tab, nullptr, nullptr, item(&CFS_Display_Results, CHECKBOX, FOURCC("CS07"), 1));
  add(tab, nullptr, nullptr, action(&CFS_Clear_Results, ACTION, T_CATCH_SIGNAL_vClearResults));
  add(tab, nullptr, nullptr, action(&CFS_Select_Lake, ACTION, T_NAV_vSelectCGLakeListToCursorTo));
  add(tab, nullptr, nullptr, action(&CFS_Clear_Criteria, ACTION, T_CATCH_SIGNAL_vClearCriteria));
}

// Parents are looked up by title while linking, so each heading has to be added before its rows.
// The order of the calls is the order of the rows.
void T_CATCH_SIGNAL_vBuildAdvancedTab() {
  add(kAdvanced, nullptr, nullptr, item(&CFS_Preset_Searches, FLYOUT));
  const struct {
    CFS_PHRASE group;
    std::initializer_list<std::pair<CFS_PHRASE, void (*)()>> presets;
  } groups[] = {
      {&CFS_Shallow,
       {{&CFS_Structure, T_CATCH_SIGNAL_vLoadShallowStructure},
        {&CFS_Spot_on_Spots, T_CATCH_SIGNAL_vLoadShallowSpots},
        {&CFS_Feeding_Shelves, T_CATCH_SIGNAL_vLoadShallowShelves}}},
      {&CFS_Mid_Depth,
       {{&CFS_Structure, T_CATCH_SIGNAL_vLoadMidDepthStructure}, {&CFS_Spot_on_Spots, T_CATCH_SIGNAL_vLoadMidDepthSpots}}},
      {&CFS_Deep,
       {{&CFS_Structure, T_CATCH_SIGNAL_vLoadDeepStructure},
        {&CFS_Spot_on_Spots, T_CATCH_SIGNAL_vLoadDeepSpots},
        {&CFS_Feeding_Shelves, T_CATCH_SIGNAL_vLoadDeepShelves}}},
      {&CFS_Other,
       {{&CFS_Drop_Offs, T_CATCH_SIGNAL_vLoadOtherDrops},
        {&CFS_Structures_at_Weedline, T_CATCH_SIGNAL_vLoadOtherWeedline},
        {&CFS_Structures_at_Thermocline, T_CATCH_SIGNAL_vLoadOtherThermocline}}},
  };
  for (const auto& g : groups) {
    // The group row must exist before its presets, which are then attached to it as flyout rows.
    // Titles such as CFS_Structure recur in several groups, and the group passed along tells them
    // apart.
    add(kAdvanced, &CFS_Preset_Searches, nullptr, item(g.group, FLYOUT_SUBMENU));
    for (const auto& [title, fn] : g.presets) add(kAdvanced, &CFS_Preset_Searches, g.group, action(title, ACTION, fn));
  }

  add(kAdvanced, nullptr, nullptr, item(&CFS_Lake_Region, POPUP));
  // Checked by default because no region is chosen yet; the reactions to CS09, CS10 and CS11
  // switch it off and on again.
  add(kAdvanced, &CFS_Lake_Region, nullptr, item(&CFS_Entire_Lake, CHECKBOX, FOURCC("CS08"), 1));
  add_checkboxes(&CFS_Lake_Region, {{&CFS_Inlets, FOURCC("CS09")},
                                    {&CFS_Main_Lake_Channel, FOURCC("CS10")},
                                    {&CFS_Coves_Bays_with_Inlets, FOURCC("CS11")},
                                    {&CFS_Coves_Bays_Side_Channel, FOURCC("CS12")}});

  add(kAdvanced, nullptr, nullptr, item(&CFS_Depth_Slope, POPUP));
  // With the range at 0 the three sliders below start hidden. Choosing 1 or 2 shows the single
  // depth, choosing 3 shows start and end.
  add(kAdvanced, &CFS_Depth_Slope, nullptr, selector(&CFS_Depth_Range, FOURCC("CS39"), s_RangeSelections, CFS_RANGES, TRUE));
  add(kAdvanced, &CFS_Depth_Slope, nullptr, item(&CFS_Depth, SLIDER, FOURCC("CS40"), 0, FALSE));
  add(kAdvanced, &CFS_Depth_Slope, nullptr, item(&CFS_Depth_Start, SLIDER, FOURCC("CS13"), 0, FALSE));
  add(kAdvanced, &CFS_Depth_Slope, nullptr, item(&CFS_Depth_End, SLIDER, FOURCC("CS14"), 0, FALSE));
  add_checkboxes(&CFS_Depth_Slope, {{&CFS_Flat, FOURCC("CS15")},
                                    {&CFS_Gradual, FOURCC("CS16")},
                                    {&CFS_Moderate, FOURCC("CS17")},
                                    {&CFS_Sharp_Slope, FOURCC("CS18")},
                                    {&CFS_Very_Sharp_Slope, FOURCC("CS19")}});

  add(kAdvanced, nullptr, nullptr, item(&CFS_Sun_and_Direction, POPUP));
  // The season and time-of-day selectors stay hidden until the exposure is something other than
  // its first choice, None.
  add(kAdvanced, &CFS_Sun_and_Direction, nullptr, selector(&CFS_Exposure, FOURCC("CS28"), s_Exposure, CFS_EXPOSURES, TRUE));
  add(kAdvanced, &CFS_Sun_and_Direction, nullptr,
      selector(&CFS_Season, FOURCC("CS29"), s_ExposureSeason, CFS_EXPOSURES, FALSE));
  add(kAdvanced, &CFS_Sun_and_Direction, nullptr,
      selector(&CFS_Time_of_Day, FOURCC("CS30"), s_ExposureTimeOfDay, CFS_EXPOSURES, FALSE));
  add_checkboxes(&CFS_Sun_and_Direction, {{&CFS_North, FOURCC("CS20")},
                                          {&CFS_Northeast, FOURCC("CS21")},
                                          {&CFS_East, FOURCC("CS22")},
                                          {&CFS_Southeast, FOURCC("CS23")},
                                          {&CFS_South, FOURCC("CS24")},
                                          {&CFS_Southwest, FOURCC("CS25")},
                                          {&CFS_West, FOURCC("CS26")},
                                          {&CFS_Northwest, FOURCC("CS27")}});

  add(kAdvanced, nullptr, nullptr, item(&CFS_Proximity, POPUP));
  add(kAdvanced, &CFS_Proximity, nullptr,
      selector(&CFS_Proximity, FOURCC("CS31"), s_RangeSelections, CFS_PROXIMITIES, TRUE));
  add(kAdvanced, &CFS_Proximity, nullptr, selector(&CFS_Distance, FOURCC("CS38"), s_DistanceValues, CFS_DISTANCES, FALSE));
  add(kAdvanced, &CFS_Proximity, nullptr,
      selector(&CFS_Distance_From, FOURCC("CS32"), s_DistanceFromValues, CFS_DISTANCES_FROM, FALSE));

  add(kAdvanced, nullptr, nullptr, item(&CFS_Structure, POPUP));
  add_checkboxes(&CFS_Structure, {{&CFS_Points_Humps, FOURCC("CS33")},
                                  {&CFS_Inside_Bends_Holes, FOURCC("CS34")},
                                  {&CFS_Ledge_Drop_offs, FOURCC("CS35")},
                                  {&CFS_Base_of_Drop_offs, FOURCC("CS36")}});
  // Starts checked but hidden: it appears once at least one of CS33 to CS36 is set, and is then
  // already on.
  add(kAdvanced, &CFS_Structure, nullptr, item(&CFS_Limit_Search_to_Spot_on_Spots, CHECKBOX, FOURCC("CS37"), 1, FALSE));

  add(kAdvanced, nullptr, nullptr, action(&CFS_Execute_Search, PNG_ACTION, T_CATCH_SIGNAL_vExecAdvancedSearch));
}

// ---- Criteria ----

namespace {

// The item is reset even when it has no stored value; only the database write depends on the fcid.
void clear_value(CFS_menu_item* p, S16 s16Value) {
  p->s16CurrentSelection = s16Value;
  if (p->fcid == 0) return;
  H_DATABASE_bUpdateEverythingU32(p->fcid, static_cast<U32>(static_cast<S32>(s16Value)), CFS_CRITERIA_PRIORITY,
                                  D_UNKNOWN, nullptr, 0);
}

// The list items hidden by a clearing (shown again by their reactions).
bool hidden_when_cleared(const CFS_menu_item* p) {
  // Only submenu rows are tested against these titles, so the Time of Day item that
  // T_CATCH_SIGNAL_vModifyMenu looks up in the top row of the species tab is not hidden by a
  // clearing.
  for (CFS_PHRASE t : {&CFS_Distance, &CFS_Distance_From, &CFS_Season, &CFS_Time_of_Day, &CFS_Depth,
                       &CFS_Depth_Start, &CFS_Depth_End}) {
    if (CFS_bSameTitle(p->pMenuTitle, CFS_pcEnglish(t))) return true;
  }
  return false;
}

}  // namespace

// Goes through the top row and submenus of every tab and restores the defaults the fixed tabs are
// built with. Selectors return to their first choice, and rows that depend on them are hidden to
// match: a depth range of 3 becomes 0 and its start and end sliders disappear.
void T_CATCH_SIGNAL_vClearCriteria() {
  for (CFS_TAB& tab : s_CFSMenuTabs) {
    for (CFS_menu_item* p = tab.pFirstItem; p != nullptr; p = p->pNextMenu) {
      for (CFS_menu_item* s = p->pSubMenu; s != nullptr; s = s->pNextMenu) {
        if (CFS_bSameTitle(s->pMenuTitle, CFS_pcEnglish(&CFS_Entire_Lake))) {
          clear_value(s, 1);
        } else if (CFS_bSameTitle(s->pMenuTitle, CFS_pcEnglish(&CFS_Limit_Search_to_Spot_on_Spots))) {
          clear_value(s, 1);
          MutexGuard lock(RES_CFS);
          s->bActive = FALSE;
        } else {
          clear_value(s, 0);
          if (hidden_when_cleared(s)) {
            MutexGuard lock(RES_CFS);
            s->bActive = FALSE;
          }
        }
      }
      clear_value(p, CFS_bSameTitle(p->pMenuTitle, CFS_pcEnglish(&CFS_Display_Results)) ? 1 : 0);
    }
  }
  // No message appears while the species are being reloaded, so a clearing that is part of the
  // reload stays silent.
  if (s_bReloadSpecies.load() == FALSE) T_MESSAGEBOX_vSetupBasicMessage(CFS_pcText(&CFS_Criteria_Cleared), CFS_MESSAGE_SECONDS);
}

void T_CATCH_SIGNAL_vClearResults() {
  Cfs_ClearSearchResult();
  T_MESSAGEBOX_vSetupBasicMessage(CFS_pcText(&CFS_Results_Cleared), CFS_MESSAGE_SECONDS);
}

// ---- Visibility and the scroll window ----

namespace {

// The lists whose rows come and go; every other list shows all its rows.
bool counted_list(CFS_PHRASE pParent) {
  // A list whose rows are shown and hidden through bActive must be named here; otherwise its
  // hidden rows are counted too and the scroll window comes out too long.
  for (CFS_PHRASE t : {&CFS_Proximity, &CFS_Sun_and_Direction, &CFS_Depth_Slope, &CFS_Structure}) {
    if (CFS_bSameTitle(pParent, CFS_pcEnglish(t))) return true;
  }
  return false;
}

}  // namespace

// Determines the number of rows in the open list. Counted lists tally their active rows under the
// lock that guards the flag, and keep their top row; other lists take the owner's stored count and
// start again with a window over all rows.
void T_CATCH_SIGNAL_vSetActiveMenuItems() {
  CFS_menu_item* first = s_pFirstSubmenu.load();
  if (first == nullptr) {
    const CFS_menu_item* sel = s_pSelectedMenuItem.load();
    const char* parent = sel != nullptr ? CFS_pcEnglish(sel->pMenuTitle) : nullptr;
    log_me("[%d]%s: s_pFirstSubmenu = NULL, parent menu %s\n", __LINE__, __func__, parent != nullptr ? parent : "");
    s_s16ActiveSubMenus.store(0);
    return;
  }
  if (counted_list(first->pParentMenuTitle)) {
    S16 n = 0;
    {
      MutexGuard lock(RES_CFS);
      for (const CFS_menu_item* p = first; p != nullptr; p = p->pNextMenu) {
        if (p->bActive != FALSE) ++n;
      }
    }
    s_s16ActiveSubMenus.store(n);
    // A short list ends at its last visible row. From eight rows on, the bottom is kept so that an
    // earlier scroll position survives the recount.
    if (n < 8) s_s16BottomMenuIndex.store(n);
    return;
  }
  const CFS_menu_item* owner = CFS_pListOwner();
  const S16 n = owner != nullptr ? owner->s16NumSubMenuItems : list_length(first);
  s_s16ActiveSubMenus.store(n);
  s_s16TopMenuIndex.store(1);
  s_s16BottomMenuIndex.store(n);
}

// Does nothing unless a popup is open. If the list fits, the window spans all of it; otherwise it
// follows the highlighted row. With a window of 7 and a counted list of 10 rows, highlighting row
// 10 gives 4 to 10, and moving from row 7 to row 8 shifts 1 to 7 into 2 to 8.
void T_CATCH_SIGNAL_vFindTopAndBottom() {
  if (s_bPopupMenuUp.load() == FALSE) return;
  T_CATCH_SIGNAL_vSetActiveMenuItems();
  s_bScrollUp.store(FALSE);
  s_bScrollDown.store(FALSE);
  const S16 n = s_s16ActiveSubMenus.load();
  S16 top = s_s16TopMenuIndex.load();
  S16 bottom = s_s16BottomMenuIndex.load();
  if (n < CFS_WINDOW_ROWS + 1) {
    top = 1;
    bottom = n;
  } else {
    const CFS_menu_item* owner = CFS_pListOwner();
    // Compared with the count of visible rows, so this index is 1-based and must count visible
    // rows as well. Without an owner the first row is assumed.
    const S16 h = owner != nullptr ? owner->s16CurrentSubMenuIndex : 1;
    if (h == 1) {
      top = 1;
      bottom = CFS_WINDOW_ROWS;
    } else if (h == n) {
      top = static_cast<S16>(n - (CFS_WINDOW_ROWS - 1));
      bottom = n;
    } else {
      // The window moves by one row per call, which keeps up as long as the highlight moves one
      // row between calls. Jumps to the first or last row are handled by the branches above.
      if (h > bottom && bottom < n) {
        ++top;
        ++bottom;
      }
      if (h < top && top > 1) {
        --top;
        --bottom;
      }
    }
  }
  s_s16TopMenuIndex.store(top);
  s_s16BottomMenuIndex.store(bottom);
  // Both arrows were switched off at the start, so each one shows only while rows remain beyond
  // that end of the window.
  if (top > 1) s_bScrollUp.store(TRUE);
  if (bottom < n) s_bScrollDown.store(TRUE);
  if (n < 1) log_me("[%d]%s: we missed something, active menus %d\n", __LINE__, __func__, n);
}

// ---- Season and time-of-day choices ----

void T_CATCH_SIGNAL_vModifyMenu(CFS_PHRASE pString) {
  CFS_menu_item* p = T_CATCH_SIGNAL_pFindItem(pString, nullptr, CFS_TabIndex(CFS_TabTag::SPECIES));
  if (p == nullptr) return;
  const bool year = CFS_bSameTitle(pString, CFS_pcEnglish(&CFS_Time_of_Year));
  const bool day = CFS_bSameTitle(pString, CFS_pcEnglish(&CFS_Time_of_Day));
  if (!year && !day) return;
  // The old choices are dropped before the lake data is checked. With no data, or with a species
  // or season out of range, the list therefore ends up empty instead of keeping entries from the
  // previous species.
  p->s16NumChoices = 0;
  const CFS_FISH_SEARCH_INFO* info = s_pFishSearch;
  const U32 species = CFS_u32Read("CS01");
  const U32 season = CFS_u32Read("CS02");
  // The lake's counts are taken within the table's own bounds.
  if (info != nullptr && species < static_cast<U32>(CFS_MAX_SPECIES)) {
    const SINGLE_FISH_INFO& fish = info->sFishInfo[species];
    if (year) {
      const S32 n = fish.s32FishSeason < CFS_MAX_SEASONS ? fish.s32FishSeason : CFS_MAX_SEASONS;
      // Choices are added in the order of the lake's array, since the season value read from CS02
      // is used as an index into that same array.
      for (S32 j = 0; j < n; ++j) {
        T_CATCH_SIGNAL_s16AddChoice(p, fish.sFishSeason[j].cFishInfoSeasonName, s_AvailableCFSSeasons, CFS_SEASONS);
      }
    } else if (season < static_cast<U32>(CFS_MAX_SEASONS)) {
      const FISH_INFO_SEASON& s = fish.sFishSeason[season];
      const S32 n = s.s32FishTimeofDay < CFS_MAX_TIMES_OF_DAY ? s.s32FishTimeofDay : CFS_MAX_TIMES_OF_DAY;
      for (S32 j = 0; j < n; ++j) {
        T_CATCH_SIGNAL_s16AddChoice(p, s.sFishTimeofDay[j].cFishInfoTimeofDay, s_AvailableCFSTimeOfDay,
                                    CFS_TIMES_OF_DAY);
      }
      // Only a leading None is replaced; one further down the list keeps its text.
      if (p->s16NumChoices > 0 && CFS_bSameTitle(p->pChoices[0], CFS_pcEnglish(&CFS_None))) p->pChoices[0] = &CFS_Select;
    }
  }
  // The old position could denote a different choice in the new list, so the selection goes back
  // to the first entry and is stored, even when the list is empty.
  p->s16CurrentSelection = 0;
  CFS_vWriteValue(p);
}

// ---- Reactions to changed criteria ----

namespace {

constexpr S16 kAdv = CFS_TabIndex(CFS_TabTag::ADVANCED);

// A depth of 0 is skipped. Others are rounded to whole units, so switching there and back need not
// restore the number: 5 feet is 1.524 metres and becomes 2, and 2 metres is 6.56 feet and becomes
// 7.
void convert_depth(const char (&id)[5], CFS_PHRASE pTitle, UNIT_TYPE from, UNIT_TYPE to) {
  const U32 v = CFS_u32Read(id);
  if (v == 0) return;
  const long converted = std::lround(dGenericConvert(static_cast<double>(v), from, to));
  T_CATCH_SIGNAL_vResetValue(pTitle, &CFS_Depth_Slope, kAdv, static_cast<S16>(converted));
}

}  // namespace

void T_CATCH_SIGNAL_vHandleNewData(FOURCHARID fcid, const U32* pValue) {
  if (pValue == nullptr) return;
  const U32 v = *pValue;
  if (fcid == FOURCC("CS09") || fcid == FOURCC("CS10") || fcid == FOURCC("CS11")) {
    if (v == 1) {
      T_CATCH_SIGNAL_vResetValue(&CFS_Entire_Lake, &CFS_Lake_Region, kAdv, 0);
    } else if (v == 0 && CFS_u32Read("CS09") == 0 && CFS_u32Read("CS10") == 0 && CFS_u32Read("CS11") == 0) {
      T_CATCH_SIGNAL_vResetValue(&CFS_Entire_Lake, &CFS_Lake_Region, kAdv, 1);
    }
  } else if (fcid == FOURCC("CS13")) {
    // Keeps the start from exceeding the end by moving the other limit: a start of 30 with an end
    // of 20 sets the end to 30. Equal limits trigger nothing, so the adjustment settles after one
    // step.
    if (v > CFS_u32Read("CS14")) T_CATCH_SIGNAL_vResetValue(&CFS_Depth_End, &CFS_Depth_Slope, kAdv, static_cast<S16>(v));
  } else if (fcid == FOURCC("CS14")) {
    // The mirror case: an end of 10 with a start of 15 pulls the start down to 10.
    if (CFS_u32Read("CS13") > v) T_CATCH_SIGNAL_vResetValue(&CFS_Depth_Start, &CFS_Depth_Slope, kAdv, static_cast<S16>(v));
  } else if (fcid == FOURCC("CS28")) {
    CFS_vShow(&CFS_Season, &CFS_Sun_and_Direction, v != 0 ? TRUE : FALSE);
    CFS_vShow(&CFS_Time_of_Day, &CFS_Sun_and_Direction, v != 0 ? TRUE : FALSE);
  } else if (fcid == FOURCC("CS31")) {
    CFS_vShow(&CFS_Distance, &CFS_Proximity, v != 0 ? TRUE : FALSE);
    CFS_vShow(&CFS_Distance_From, &CFS_Proximity, v != 0 ? TRUE : FALSE);
  } else if (fcid == FOURCC("CS33") || fcid == FOURCC("CS34") || fcid == FOURCC("CS35") || fcid == FOURCC("CS36")) {
    // All four are read because switching one off must not hide the option while another is still
    // on.
    const bool any = CFS_u32Read("CS33") != 0 || CFS_u32Read("CS34") != 0 || CFS_u32Read("CS35") != 0 ||
                     CFS_u32Read("CS36") != 0;
    CFS_vShow(&CFS_Limit_Search_to_Spot_on_Spots, &CFS_Structure, any ? TRUE : FALSE);
  } else if (fcid == FOURCC("CS39")) {
    // The numbers are positions in s_RangeSelections. Both the single depth and the start and end
    // pair are set in each case, so a direct change from 3 to 1 leaves no slider of the old mode
    // visible. Other values change nothing.
    if (v == 0) {
      CFS_vShow(&CFS_Depth, &CFS_Depth_Slope, FALSE);
      CFS_vShow(&CFS_Depth_Start, &CFS_Depth_Slope, FALSE);
      CFS_vShow(&CFS_Depth_End, &CFS_Depth_Slope, FALSE);
    } else if (v == 1 || v == 2) {
      CFS_vShow(&CFS_Depth, &CFS_Depth_Slope, TRUE);
      CFS_vShow(&CFS_Depth_Start, &CFS_Depth_Slope, FALSE);
      CFS_vShow(&CFS_Depth_End, &CFS_Depth_Slope, FALSE);
    } else if (v == 3) {
      CFS_vShow(&CFS_Depth, &CFS_Depth_Slope, FALSE);
      CFS_vShow(&CFS_Depth_Start, &CFS_Depth_Slope, TRUE);
      CFS_vShow(&CFS_Depth_End, &CFS_Depth_Slope, TRUE);
    }
  } else if (fcid == FOURCC("SUDP")) {
    // Any value other than metres counts as feet. The exchange stores the new unit and returns the
    // old one in a single step, so a repeated report of the same unit returns early and the depths
    // are not converted twice.
    const UNIT_TYPE to = v == U_METRES ? U_METRES : U_FEET;
    const UNIT_TYPE from = s_eCurrentDepthUnit.exchange(to);
    if (from == to) return;
    convert_depth("CS13", &CFS_Depth_Start, from, to);
    convert_depth("CS14", &CFS_Depth_End, from, to);
    convert_depth("CS40", &CFS_Depth, from, to);
  }
}

// The fishing-spot menu's model: its item records and three tabs, the choice
// tables, the fixed "Options" and "Advanced" tabs, the operations that add,
// find, reset and clear items, the visibility and scroll window of an open
// popup, the rebuilding of the season and time-of-day choices, the reactions
// to changed criteria and the key handling; beside them the species search,
// the advanced search and the eleven preset searches that the menu runs.
//
// Each criterion of a search is one item bound to one database item ('CS01'
// to 'CS40', owner priority 2). The fishing-spot task (t_catch_signal) owns
// the loop that calls in here; the menu's drawing (view task) reads the lists
// and the navigation state below.
//
// Threads: the task's thread changes the lists, indexes and criteria; the
// drawing reads the lists without a lock and stores the highlighted items and
// the scroll state, the highlighted list item under RES_CFS; the visibility
// count takes RES_CFS while it walks a list. The state the two threads share
// is atomic.
//
// Everything declared here is defined by this module (t_catch_signal_menu*.cpp);
// the task defines its entry points, the opening of the menu and the Species
// tab, the drawing its draw function. The search actions wait for the drawing
// to see their search end, and stop waiting once the menu is no longer up
// (its layer removed by the navigation task) or the engine reports the
// search did not run.
#pragma once

#include <atomic>

#include "fishspot/CFishSearch.h"
#include "fishspot/cfs_fish_info.h"
#include "navdata/u_convert.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"

// A phrase: one text per language.
using CFS_PHRASE = const ARRAY_OF_STRING_PTRS*;

// A selector offers at most this many choices; a lake listing more seasons or
// times of day for one species offers the first fifteen.
inline constexpr S16 CFS_MAX_CHOICES = 15;
// An open popup shows at most this many rows at once.
inline constexpr S16 CFS_WINDOW_ROWS = 7;
// Owner priority of every criteria write.
inline constexpr U32 CFS_CRITERIA_PRIORITY = 2;
// The keys the menu gives back when it closes (every key but bit 0).
inline constexpr U32 CFS_MENU_KEYS = 0x1FFFE;
// The "Results Cleared" and "Criteria Cleared" boxes close after this many seconds.
inline constexpr U32 CFS_MESSAGE_SECONDS = 2;
// "No results found within search area." closes after this many seconds.
inline constexpr U32 CFS_NO_RESULTS_SECONDS = 4;
// The search actions look at the end of their search this often (ms).
inline constexpr U32 CFS_SEARCH_POLL_MS = 2;

enum CFS_MenuTypeTag {
  SELECTOR = 0,        // one of s16NumChoices texts, written as U32
  ACTION = 1,          // right calls p2Function
  CHECKBOX = 2,        // right toggles, written as BOOLEAN
  POPUP = 3,           // right opens pSubMenu in a popup window
  FLYOUT = 4,          // right opens pSubMenu as a flyout column
  FLYOUT_SUBMENU = 5,  // a list item whose own list pFlyoutSubMenu opens to the right
  SLIDER = 6,          // 0 to the lake's maximum depth in the depth unit in force, written as U32
  PNG_ACTION = 7,      // an action drawn as a button ("Execute Search")
};
typedef CFS_MenuTypeTag CFS_Menu_Type;

// Scoped: the system menu's tab enumeration has a NUM_TAB_PRIORITIES of its own.
enum class CFS_TabTag : S16 {
  OPTIONS = 0,
  SPECIES = 1,
  ADVANCED = 2,
  NUM_TAB_PRIORITIES = 3,
};
// A tab as the index the functions below take.
constexpr S16 CFS_TabIndex(CFS_TabTag eTab) { return static_cast<S16>(eTab); }
inline constexpr int CFS_NUM_TABS = CFS_TabIndex(CFS_TabTag::NUM_TAB_PRIORITIES);

// The records live in a namespace of their own: the system menu has a
// struct menu_item too.
namespace cfs {

// One menu item: a block of message memory, created zeroed and owned by the
// list that holds it.
struct menu_item {
  CFS_PHRASE pMenuTitle;        // items are found by the English text of their title
  CFS_PHRASE pParentMenuTitle;  // title of the item whose list holds this one; none for tab items
  CFS_PHRASE pChoices[CFS_MAX_CHOICES];  // a SELECTOR's texts
  CFS_Menu_Type eMenuType;
  S16 s16NumChoices;
  S16 s16CurrentSelection;           // choice index, checkbox state (0/1) or slider value
  S16 s16CurrentSubMenuIndex;        // highlighted row of the open popup, 1-based over visible rows; 0 closed
  S16 s16CurrentFlyoutSubMenuIndex;  // highlighted row of the open flyout, 1-based; 0 closed
  S16 s16NumSubMenuItems;
  S16 s16NumFlyoutSubMenuItems;
  void (*p2Function)();  // action of ACTION and PNG_ACTION items
  menu_item* pNextMenu;
  menu_item* pSubMenu;
  menu_item* pFlyoutSubMenu;
  FOURCHARID fcid;  // bound criterion; 0 for items without one
  BOOLEAN bActive;  // visible in its popup
};

struct menu_tab {
  CFS_PHRASE pTabTitle;
  S16 s16CurrentMenuIndex;  // 0 the tab row, 1 to s16NumMenuItems the items
  S16 s16NumMenuItems;
  menu_item* pFirstItem;
};

}  // namespace cfs

typedef cfs::menu_item CFS_menu_item;
typedef cfs::menu_tab CFS_TAB;

extern CFS_TAB s_CFSMenuTabs[CFS_NUM_TABS];

// ---- Choice tables (English rows as the user sees them) ----
inline constexpr int CFS_FISH_TYPES = 22;
inline constexpr int CFS_SEASONS = 19;
inline constexpr int CFS_TIMES_OF_DAY = 21;
inline constexpr int CFS_CONDITIONS = 3;
inline constexpr int CFS_RANGES = 4;
inline constexpr int CFS_PROXIMITIES = 3;  // the first three ranges
inline constexpr int CFS_EXPOSURES = 3;
inline constexpr int CFS_DISTANCES = 5;
inline constexpr int CFS_DISTANCES_FROM = 13;
extern const CFS_PHRASE s_AvailableCFSFishTypes[CFS_FISH_TYPES];
extern const CFS_PHRASE s_AvailableCFSSeasons[CFS_SEASONS];
extern const CFS_PHRASE s_AvailableCFSTimeOfDay[CFS_TIMES_OF_DAY];
extern const CFS_PHRASE s_AvailableWeatherCondition[CFS_CONDITIONS];
extern const CFS_PHRASE s_AvailableWindCondition[CFS_CONDITIONS];
extern const CFS_PHRASE s_AvailableWaterCondition[CFS_CONDITIONS];
extern const CFS_PHRASE s_RangeSelections[CFS_RANGES];
extern const CFS_PHRASE s_Exposure[CFS_EXPOSURES];
extern const CFS_PHRASE s_ExposureSeason[CFS_EXPOSURES];
extern const CFS_PHRASE s_ExposureTimeOfDay[CFS_EXPOSURES];
extern const CFS_PHRASE s_DistanceValues[CFS_DISTANCES];
extern const CFS_PHRASE s_DistanceFromValues[CFS_DISTANCES_FROM];

// ---- Navigation state (task thread and drawing) ----
extern std::atomic<S16> s_s16CurrentTab;
extern std::atomic<CFS_menu_item*> s_pSelectedMenuItem;           // set by the drawing of the tab
extern std::atomic<CFS_menu_item*> s_pFirstSubmenu;               // first item of the open list
extern std::atomic<CFS_menu_item*> s_pSelectedSubmenuItem;        // set by the drawing under RES_CFS
extern std::atomic<CFS_menu_item*> s_pFirstFlyoutSubmenu;         // first item of the open flyout
extern std::atomic<CFS_menu_item*> s_pSelectedFlyoutSubmenuItem;  // set by the drawing
extern std::atomic<S16> s_s16ActiveSubMenus;                      // visible rows of the open list
extern std::atomic<S16> s_s16TopMenuIndex;                        // window shown, 1-based
extern std::atomic<S16> s_s16BottomMenuIndex;
extern std::atomic<BOOLEAN> s_bPopupMenuUp;  // set by the drawing while it draws a popup
extern std::atomic<BOOLEAN> s_bScrollUp;
extern std::atomic<BOOLEAN> s_bScrollDown;

// ---- Task state the menu and its searches share with the task and the drawing ----
extern std::atomic<BOOLEAN> s_bCatchSignalMenuUp;    // layer registered and keys taken
extern std::atomic<BOOLEAN> s_bCFSLoadingComplete;   // the lake of this opening is loaded
extern std::atomic<BOOLEAN> s_bReloadSpecies;        // the Species tab is being rebuilt
extern std::atomic<BOOLEAN> s_bSearching;            // a search runs; cleared by the drawing when it saw it end
extern std::atomic<BOOLEAN> s_bNoResults;            // the search just finished found no point
extern std::atomic<UNIT_TYPE> s_eCurrentDepthUnit;   // depth unit of the depth criteria (from 'SUDP')
extern CFS_FISH_SEARCH_INFO* s_pFishSearch;          // the loaded lake's species table
extern CAdvancedSearchData* s_AdvancedSearch;        // the advanced-search record (task start-up)

// ---- Items and lists ----
// A zeroed item from message memory, or NULL.
CFS_menu_item* T_CATCH_SIGNAL_pNewItem(CFS_PHRASE pTitle, CFS_Menu_Type eType, FOURCHARID fcid);
// Links pNewMenu into tab s16Tab: to the tab's list (no titles), the list of
// the tab item titled pString1, or the flyout of item pString2 in that list.
// FALSE, nothing linked, when a named parent is missing; the caller frees it.
BOOLEAN T_CATCH_SIGNAL_vAddMenu(S16 s16Tab, CFS_menu_item* pNewMenu, CFS_PHRASE pString1, CFS_PHRASE pString2);
// Finds item pString in the tab (or in the list of tab item pParent) and sets
// and writes its value; nothing when it is missing.
void T_CATCH_SIGNAL_vResetValue(CFS_PHRASE pString, CFS_PHRASE pParent, S16 s16Tab, S16 s16Value);
// The item titled pString in the tab, or in the list of tab item pParent; NULL when missing.
CFS_menu_item* T_CATCH_SIGNAL_pFindItem(CFS_PHRASE pString, CFS_PHRASE pParent, S16 s16Tab);
// Frees every item of the tab, its list items and their flyout items; the tab is then empty.
void T_CATCH_SIGNAL_vFreeTab(S16 s16Tab);
// The row of a choice table whose English text equals pcName ignoring ASCII
// case; the phrase NotFound ("UNKNOWN") when none does.
CFS_PHRASE T_CATCH_SIGNAL_pMatchChoice(const char* pcName, const CFS_PHRASE* pTable, int s32Rows);
// Appends the matched row (as above) to a selector's choices unless it holds
// CFS_MAX_CHOICES already; the number of choices after it.
S16 T_CATCH_SIGNAL_s16AddChoice(CFS_menu_item* pItem, const char* pcName, const CFS_PHRASE* pTable, int s32Rows);
// The choice the item shows: NULL when it has none (a selector without choices shows no text).
CFS_PHRASE T_CATCH_SIGNAL_pCurrentChoice(const CFS_menu_item* pItem);

// ---- The fixed tabs (task start-up), criteria defaults written as they are built ----
void T_CATCH_SIGNAL_vBuildOptionsTab();
void T_CATCH_SIGNAL_vBuildAdvancedTab();

// ---- Criteria ----
void T_CATCH_SIGNAL_vClearCriteria();  // also "Clear Criteria"; no message while s_bReloadSpecies
void T_CATCH_SIGNAL_vClearResults();   // "Clear Results"
// Visibility count and scroll window of the open list (the window follows
// only while s_bPopupMenuUp is set).
void T_CATCH_SIGNAL_vSetActiveMenuItems();
void T_CATCH_SIGNAL_vFindTopAndBottom();
// Rebuilds the Species tab's "Time of Year" or "Time of Day" choices.
void T_CATCH_SIGNAL_vModifyMenu(CFS_PHRASE pString);
// Reactions to a changed criterion (or 'SUDP'): pValue points at the value word.
void T_CATCH_SIGNAL_vHandleNewData(FOURCHARID fcid, const U32* pValue);

// ---- Keys and closing ----
// The task's handling of one key message while the menu is up.
void T_CATCH_SIGNAL_vHandleKey(const MSG_KEY_CHANGE* pKey);
// Closes the menu: keys given back, layer removed, logged, menu flag cleared.
void T_CATCH_SIGNAL_vCloseMenu();

// ---- Searches (run in the task's thread) ----
// The end of a search the menu started: with fewer than one point
// s_bNoResults is set and "No results found within search area." queued for
// CFS_NO_RESULTS_SECONDS, else "found N points" is logged; s_bSearching is
// cleared last, so the waiting action reads the outcome once it sees it.
// Called by the drawing when it sees the engine finished, and by the actions
// themselves for a search that did not run (engine's finished flag FALSE).
void T_CATCH_SIGNAL_vSearchEnded(S32 s32Points);
void T_CATCH_SIGNAL_vExecSpeciesSearch();   // the Species tab's "Execute Search"
void T_CATCH_SIGNAL_vExecAdvancedSearch();  // the Advanced tab's "Execute Search"
// The presets: set their criteria, close the flyout, highlight "Execute Search".
void T_CATCH_SIGNAL_vLoadShallowStructure();
void T_CATCH_SIGNAL_vLoadShallowSpots();
void T_CATCH_SIGNAL_vLoadShallowShelves();
void T_CATCH_SIGNAL_vLoadMidDepthStructure();
void T_CATCH_SIGNAL_vLoadMidDepthSpots();
void T_CATCH_SIGNAL_vLoadDeepStructure();
void T_CATCH_SIGNAL_vLoadDeepSpots();
void T_CATCH_SIGNAL_vLoadDeepShelves();
void T_CATCH_SIGNAL_vLoadOtherDrops();
void T_CATCH_SIGNAL_vLoadOtherWeedline();
void T_CATCH_SIGNAL_vLoadOtherThermocline();
// Presets' depth: limits to the lake, converts to the unit in force and sets
// Depth Start, Depth End and Depth Range "Between".
void T_CATCH_SIGNAL_vSetDepth(S32 s32Upper, S32 s32Lower);

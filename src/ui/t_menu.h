// The menu task (MENUTASK 15, mailbox M_MENU published as "TMNU"): every
// menu of the unit.
//
// There are no static menu tables. Tasks post registration messages
// (ui/u_menu.h) and the task turns each into a live entry (MENU_ITEM) kept in
// one of its containers: a main-menu tab, the express menu of a view pane,
// a named sub-menu, an info menu, a tabbed menu, a floating menu, the
// single-centred pop-up or the quick set-up menu. Each container is a singly
// linked list through pNextMenu with head and tail, in ascending priority.
//
// At most one menu is open (ACTIVE_MENU, published in "CMNU"); the lines it
// shows are the active list, rebuilt after every change of a container, of
// the user level, of the language and of the open menu.
//
// Files: t_menu_item.cpp (entries, insertion, sub-menu and tabbed-menu
// slots), t_menu_register.cpp (the registration and removal messages),
// t_menu_active.cpp (active list, window, closing), t_menu_strings.cpp
// (value texts and widths).
//
// Threads: all the state below belongs to the menu task and is guarded by
// RES_MENU (recursive); the menu layers read it in the view task under the
// same mutex. Every function here that changes menu state and may be called
// from another task takes RES_MENU itself.
#pragma once

#include "runtime/h_database.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc.h"
#include "runtime/lsvc_gen.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// ---- The live entry ----
inline constexpr U32 MENU_VALUE_STRING_SIZE = 80;

struct menu_item {
  MENU_TITLE pMenuTitle;  // identity
  DB_DATA_TYPE value;     // the bound item's value
  char value_string[MENU_VALUE_STRING_SIZE];
  MENU_CONTROL control;
  CONTROL_PARAMETERS parameters;  // the entry's own copy
  MENU_USER_LEVEL activeLevel;
  MENU_PRIORITY priority;
  menu_item* pNextMenu;
  const ICON* pMenuIcon;
  UNIT_TYPE units;
  DB_DATA_TYPE unitsValue;  // the value in the display units
  DATA_TYPE DataType;
  DATA_FORMAT dataFormat;
  BOOLEAN bActive;
};
using MENU_ITEM = menu_item;

// ---- Containers ----
struct MENU_TAB {
  MENU_TITLE pTabTitle;
  MENU_USER_LEVEL activeLevel;
  const ICON* pTabIcon;
  S16 numMenuItems;
  BOOLEAN bTabActive;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
};

struct HOT_MENU {
  LAYER_ID view;  // 0: a free slot
  SPLIT_WINDOW_TYPE type;
  S16 numMenuItems;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
  S32 lastUsedMenuItem;
};

struct USED_BY_ALL_HOT_MENUS {
  S16 numMenuItems;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
};

struct SUB_MENU {
  MENU_TITLE pSubMenuName;
  const ICON* pHelperIcon;
  BOOLEAN menuRegistered;
  S16 numMenuItems;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
  S32 lastUsedMenuItem;
};

struct INFO_MENU_TYPE {
  MENU_TITLE pInfoMenuName;
  char aStrAltName[MENU_ALT_NAME_SIZE];
  BOOLEAN bDisplayAltName;
  S16 numMenuItems;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
};

struct FLOATING_MENU_TYPE {
  MENU_TITLE pFloatingMenuName;
  char aStrAltName[MENU_ALT_NAME_SIZE];
  BOOLEAN bDisplayAltName;
  MENU_KEY_HANDLER GoToKeyHandler;
  MENU_KEY_HANDLER ExitKeyHandler;
  S16 numMenuItems;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
};

struct SINGLE_CENTERED_MENU_TYPE {
  MENU_TITLE pSingleCenteredMenuName;
  S16 numMenuItems;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
  BOOLEAN bLoopSelection;
};

struct TAB_MENU_TAB {
  MENU_TITLE pTabName;
  S16 numMenuItems;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
  S32 lastUsedMenuItem;
  const ICON* pTabIconActive;
  const ICON* pTabIconInactive;
  BOOLEAN* pTabActive;  // the registrant's flag
};

inline constexpr U32 TAB_MENU_MAX_TABS = 6;

struct TAB_MENU {
  MENU_TITLE pTabMenuName;
  const MENU_TITLE* pTabNames;
  BOOLEAN menuRegistered;
  S16 numTabs;
  TAB_MENU_TAB tabs[TAB_MENU_MAX_TABS];
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
  S32 lastUsedMenuItem;
  DRAW_DATABOX_FUNCTION pDrawDatabox;
  S32 activeTab;
};

struct QUICK_MENU {
  S16 numMenuItems;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
};

inline constexpr U32 NUM_HOT_MENUS = 100;
inline constexpr U32 NUM_SUB_MENUS = 100;
inline constexpr U32 NUM_INFO_MENUS = 4;
inline constexpr U32 NUM_FLOATING_MENUS = 4;
inline constexpr U32 NUM_SINGLE_CENTERED_MENUS = 1;
inline constexpr U32 NUM_TAB_MENUS = 4;

// ---- The open menu ----
enum ACTIVE_MENU : U32 {
  NO_MENU = 0,
  QUICK_SETUP_MENU = 1,
  EXPRESS_MENU = 2,
  MAIN_MENU = 3,
  EXPRESS_SUB_MENU = 4,
  EXPRESS_SUB_MENU1 = 5,
  MAIN_SUB_MENU = 6,
  MAIN_SUB_MENU_1 = 7,
  MAIN_SUB_MENU_2 = 8,
  MAIN_SUB_MENU_3 = 9,
  INFO_MENU = 10,
  FLOATING_MENU = 11,
  SINGLE_CENTERED_MENU = 12,
  INFO_SUB_MENU = 13,
  MAIN_GRP_MENU = 14,
  MAIN_TAB_MENU = 15,
};

inline constexpr U32 MAX_ACTIVE_MENU_ITEMS = 80;
inline constexpr S32 MENU_WINDOW_LINES = 7;
inline constexpr S32 MAX_MENU_LEVEL = 4;

struct MENU_ITEM_RANGE {
  S32 s32_BottomMenuItem;
  S32 s32_TopMenuItem;
  S32 s32_LastActiveMenuIndex;
};

// ---- State (guarded by RES_MENU) ----
extern MENU_TAB s_mainMenuTabs[NUM_TAB_PRIORITIES];
extern S32 s_lastTabIndex;
extern HOT_MENU s_hotMenus[NUM_HOT_MENUS];
extern USED_BY_ALL_HOT_MENUS s_savedHotMenuItems;
extern SUB_MENU s_subMenus[NUM_SUB_MENUS];
extern S32 s_SubMenuIndex;
extern INFO_MENU_TYPE s_infoMenus[NUM_INFO_MENUS];
extern S32 s_InfoMenuIndex;
extern FLOATING_MENU_TYPE s_floatingMenus[NUM_FLOATING_MENUS];
extern SINGLE_CENTERED_MENU_TYPE s_singleCenteredMenus[NUM_SINGLE_CENTERED_MENUS];
extern TAB_MENU s_tabMenus[NUM_TAB_MENUS];
extern S32 s_TabMenuIndex;
extern QUICK_MENU s_quickMenu;

extern ACTIVE_MENU s_activeMenu;
extern MENU_ITEM* s_activeMenuList[MAX_ACTIVE_MENU_ITEMS];
extern S16 s_numActiveMenuItems;
extern S32 s_activeMenuItemIndex;
extern BOOLEAN s_bMenuItemActive;
extern MENU_TITLE s_pActiveItemTitle;
extern S32 s_TopMenuItem;
extern S32 s_BottomMenuItem;
extern S32 s_TopSubMenuItem;
extern S32 s_TopInfoMenuItem;
extern S32 s_TopFloatingMenuItem;
extern S32 s_TopSingleCenteredMenuItem;
extern S32 s_TopTabMenuItem;
extern S32 s_currentTopOffset;
extern S32 s_currentSubMenuTopOffset;
extern S32 s_currentInfoMenuTopOffset;
extern S32 s_currentFloatingMenuTopOffset;
extern S32 s_currentSingleCenteredMenuTopOffset;
extern S32 s_currentTabMenuTopOffset;
extern S32 s_menuLevel;
extern ACTIVE_MENU s_callingMenu[MAX_MENU_LEVEL];
extern S32 s_activeSubMenu[MAX_MENU_LEVEL];
extern MENU_ITEM_RANGE MenuItemRange[MAX_MENU_LEVEL];
extern U8 s_activeHotMenu;
extern S32 s_activeTab;
extern S32 s_activeInfoMenu;
extern S32 s_activeFloatingMenu;
extern S32 s_activeSingleCenteredMenu;
extern S32 s_activeTabMenu;
extern BOOLEAN s_bShowMenuList;
extern BOOLEAN s_bMenuHidden;
extern BOOLEAN s_bLoopSelections;
extern BOOLEAN s_bViewkeysRegistered;
extern BOOLEAN s_bReregisterCursorKey;
extern BOOLEAN s_bActivatingMainMenu;
extern BOOLEAN s_bQuickConfigMenuDisplayed;
extern BOOLEAN s_bTabMenuItemActive;
extern U32 s_u32LastMainMenuIndex;
extern MENU_TITLE s_pLastHotSubMenuTitle;
extern MENU_TITLE s_pLastSubMenuTitle;
extern BOOLEAN s_bJumpIntoSubMenuReady;
extern BOOLEAN s_bJumpIntoTabMenuReady;
extern MENU_TITLE s_pJumpTabMenuName;
extern MENU_TITLE s_pJumpSubMenuName;
extern BOOLEAN s_bJumpIntoDromelReady;
extern TIMER_INFO* s_pExitTimer;
extern TICKS s_timer;
extern BOOLEAN s_repeatActive;
extern BOOLEAN s_bConfirmActive;  // the confirmation pop-up is up
extern U32 s_minMenuWidth;
extern U32 s_minSelectorWidth;

// ---- What the menus call in subsystems that are not part of this tree yet ----
// Each entry's default does the least its callers need; the module that
// builds the subsystem installs its own function.
enum MENU_NAV_SLOT : U32 {
  MENU_NAV_CURSORED_ROUTE_0 = 0,  // .. 4: s_CursoredRouteList
  MENU_NAV_LAST_SAVED_ROUTE = 5,
  MENU_NAV_CURRENT_TRAVELING_ROUTE = 6,
  MENU_NAV_LAST_CREATED_WAYPOINT = 7,
  MENU_NAV_CURSOR_WAYPOINT = 8,
};

struct T_MENU_HOOKS {
  // dConvertFromInternal (unit conversion). Default: the value unchanged
  // (no conversion table exists yet; values stay in their internal unit).
  double (*dConvertFromInternal)(double value, DATA_TYPE type, UNIT_TYPE units);
  // T_INFO_u32XOrigin: left edge of the area right of the readout column.
  // Default: the view helpers' entry (g_UI_hooks), which the info task sets.
  U32 (*T_INFO_u32XOrigin)();
  // T_NAV_vClearGoToMenu. Default: nothing (no go-to menu exists).
  void (*T_NAV_vClearGoToMenu)();
  // T_NAV_vCopyRoute of the route at an index of the store into the menu's
  // name buffer `slot`; returns the route's name. Default: nothing copied,
  // the empty name (no store exists).
  const char* (*T_NAV_pcCopyRoute)(U32 u32Index, MENU_NAV_SLOT slot);
  // T_NAV_vCopyWaypoint into `slot`; returns the waypoint's name and sets
  // *ppIcon to its large icon (g_NAV_Icons_Large by its u8Icon). Default:
  // nothing copied, the empty name, the icon left alone.
  const char* (*T_NAV_pcCopyWaypoint)(U32 u32Index, MENU_NAV_SLOT slot, const ICON** ppIcon);
  // The view task's layer removal and the keyboard task's give-back of the
  // menu task's keys. Defaults: U_VIEW_bUnRegisterLayer and
  // U_KEYBOARD_bUnregisterKeys(M_MENU, keys).
  void (*vUnRegisterLayer)(LAYER_ID layer);
  void (*vUnregisterKeys)(U32 u32Keys);
  // The menu task's claim of the cursor key, with or without repeat and
  // acceleration. Default: nothing (the menu task's key set belongs to its
  // loop, which installs the claim).
  void (*vRegisterCursorKey)(BOOLEAN bRepeat);
  // The sub-menu layer (SUB_MENU_LAYER, drawn by T_MENU_vDrawSubMenuLayer)
  // registered with the view task. Default: nothing (no drawing yet).
  void (*vRegisterSubMenuLayer)();
  // The icons measured for widths (not drawn yet: null, measuring 0) and
  // the measures of an icon (defaults: G_ICON_u32GetWidth and
  // G_ICON_u32GetHeight, 0 for a null icon).
  const ICON* pActionArrow;      // QV_Druve_Action_Arrow
  const ICON* pActionArrowLeft;  // QV_Druve_Action_Arrow_Left
  const ICON* pRadioOff;         // Druve_9_10_Radio_Off
  U32 (*u32IconWidth)(const ICON* pIcon);
  U32 (*u32IconHeight)(const ICON* pIcon);
};
extern T_MENU_HOOKS g_MENU_hooks;
void T_MENU_vResetHooks();

// The key bits the menu task holds while a menu is open, and the set it
// gives back at once when the menus close (all but EXIT).
inline constexpr U32 MENU_KEYS_ALL = 0xFB9A;
inline constexpr U32 MENU_KEYS_ALL_BUT_EXIT = 0xFB92;
inline constexpr U32 MENU_KEY_EXIT = 8;
inline constexpr TICKS MENU_EXIT_GRACE_MS = 400;


// ---- Entries and containers (t_menu_item.cpp) ----
MENU_ITEM* T_MENU_pMenuItemInitEntry(const MENU_DESCRIPTOR* pDescriptor, const ICON* pMenuIcon);
MENU_ITEM* T_MENU_pMenuItemInitEntry(const MSG_ADD_MENU_ITEM* pMsg);
BOOLEAN T_MENU_bInsertItem(MENU_ITEM** ppHead, MENU_ITEM** ppTail, MENU_ITEM* pNew);
BOOLEAN T_MENU_bDeleteItem(MENU_ITEM** ppHead, MENU_ITEM** ppTail, MENU_TITLE pTitle);
S32 T_MENU_s32RegisterSubMenu(const MENU_TITLE* pSubMenuNames, const ICON* const* pSubMenuIcons, U32 u32Index);
S32 T_MENU_s32RegisterTabMenu(const MENU_DESCRIPTOR* pDescriptor);
void T_MENU_vClearFloatingMenu(S32 slot);
void T_MENU_vClearSingleCenteredMenu(S32 slot);
// Frees every entry of a list and empties it.
void T_MENU_vFreeList(MENU_ITEM** ppHead, MENU_ITEM** ppTail);
// A copy of an entry in a new block, not linked.
MENU_ITEM* T_MENU_pCopyItem(const MENU_ITEM* pItem);
// The title's text in the current language (English when it has none).
const char* T_MENU_pcTitleText(MENU_TITLE pTitle);
// Every container empty and every state variable at its start value
// (start of the task; tests).
void T_MENU_vResetState();

// ---- Registration and removal messages (t_menu_register.cpp) ----
void T_MENU_vRegisterMenuTab(const MSG_ADD_MENU_TAB* pMsg);
void T_MENU_vRegisterMenuItem(const MSG_ADD_MENU_ITEM* pMsg);
void T_MENU_vRegisterHotMenu(LAYER_ID view, SPLIT_WINDOW_TYPE type);
void T_MENU_vRegisterInfoMenu(const MSG_ADD_INFO_MENU* pMsg);
void T_MENU_vRegisterFloatingMenu(const MSG_ADD_FLOATING_MENU* pMsg);
void T_MENU_vUnregisterFloatingMenu(const MSG_REMOVE_FLOATING_MENU* pMsg);
void T_MENU_vRegisterFloatingMenuItem(const MSG_ADD_MENU_ITEM* pMsg);
void T_MENU_vUnregisterFloatingMenuItem(const MSG_REMOVE_MENU* pMsg);
void T_MENU_vRegisterSingleCenteredMenuItem(const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* pMsg);
void T_MENU_vUnregisterSingleCenteredMenu(const MSG_REMOVE_SINGLE_CENTERED_MENU* pMsg);
void T_MENU_vUnregisterMenuTab(const MSG_REMOVE_TAB* pMsg);
void T_MENU_vUnregisterMenuItem(const MSG_REMOVE_MENU* pMsg);
// Dispatches one registration or removal message by its command under
// RES_MENU; TRUE when the command is one of them (the caller releases the
// message either way). Commands 19 and the ones served elsewhere: FALSE.
BOOLEAN T_MENU_bHandleRegistration(GENERIC_MESSAGE* pMsg);

// ---- Active list and menu state (t_menu_active.cpp) ----
void T_MENU_vPublishActiveMenu();
void T_MENU_vUpdateActiveMenuList();
void T_MENU_vUpdateActivateMenu(ACTIVE_MENU activeMenu);
void T_MENU_vRemoveMenus();
void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu);
void T_MENU_vDoRemoveSingleCenteredMenu();
void T_MENU_vRemoveHotMenuListIfActive(MENU_TITLE pMenuTitle);
U32 T_MENU_u32GetHotMenuView();
MENU_TITLE T_MENU_aGetActiveMenuTitle();
S32 T_MENU_s32GetMenuIndex();
U32 T_MENU_u32GetMinMenuWidth();
U32 T_MENU_u32GetSelection(MENU_TITLE pMenuTitle, char* pSelection);
MENU_KEY_HANDLER T_MENU_pGetFloatingMenuGoToKeyHandler();
void T_MENU_vSetSubMenuFocus(MENU_TITLE pMenuName);
MENU_TITLE T_MENU_pGetCurrentSubMenu(BOOLEAN bIntoData);
void T_MENU_vActiveSubMenuByMenuName(void* pMessage);
void T_MENU_tmpFileLogMe(const char* logString);
void T_MENU_vRegisterCursorKeyleftRightAction();
void T_MENU_vDeactivateMenuItem();
void T_MENU_vUpdateBottomMenuIndex();
// Whether a line of that level is listed at the user level in "CUSR".
BOOLEAN T_MENU_bLevelVisible(MENU_USER_LEVEL lineLevel, U32 u32UserLevel);

// ---- Display strings and widths (t_menu_strings.cpp) ----
void T_MENU_vUpdateDisplayStrings(MENU_ITEM* currentItem, BOOLEAN bForceUpdate);
U32 T_MENU_u32FindMinMenuWidths(S16 numMenuItems);
U32 T_MENU_u32FindNumericEntryBoxWidth(const M_NUMERIC_ENTRY_PARAMETERS* parameters, DATA_FORMAT dataFormat);
U8 T_MENU_u8FindPrecision(float stepValue);
S32 T_MENU_s32FindLeftMenuAnchor();
U32 T_MENU_u32FindMinSelBoxWidth(const M_SELECTION_BOX_PARAMETERS* parameters);
// The arrow size of the selector measured last.
U32 T_MENU_u32SelectorArrowSize();
// The data format of an item type; the types the database has no format for
// (D_POSITION, D_WAYPOINT, D_UNSIGNED32, D_FIXED_POINT and 39 up) read as
// unsigned.
DATA_FORMAT T_MENU_eDataFormat(DATA_TYPE type);
// The text of a unit in a language; a unit without text gives "".
const char* T_MENU_pcUnitsText(UNIT_TYPE units, U32 language);
// Widens a narrow text in place in the wide-text languages (the buffer holds
// `size` bytes); nothing otherwise.
void T_MENU_vWidenInPlace(char* pText, U32 size);

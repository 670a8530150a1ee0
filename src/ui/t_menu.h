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
// slots, the state), t_menu_register.cpp (the registration and removal
// messages), t_menu_active.cpp (active list, window, closing),
// t_menu_strings.cpp (value texts and widths), t_menu_activate.cpp (opening
// menus), t_menu_keys.cpp (keys and values), t_menu_task.cpp (the task) and
// t_menu_draw_*.cpp (the layers, drawn in the view task).
//
// Threads: the state (MENU_STATE g_menu below) belongs to the menu task and
// is guarded by RES_MENU (recursive); the menu layers read it in the view
// task under the same mutex. Every function here that changes menu state and
// may be called from another task takes RES_MENU itself.
#pragma once

#include "runtime/h_database.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc.h"
#include "runtime/lsvc_gen.h"
#include "runtime/types.h"
#include "ui/u_active_menu.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"
#include "ui/ui_hooks.h"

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
// ACTIVE_MENU: ui/u_active_menu.h.

inline constexpr U32 MAX_ACTIVE_MENU_ITEMS = 80;
inline constexpr S32 MENU_WINDOW_LINES = 7;
inline constexpr S32 MAX_MENU_LEVEL = 4;

struct MENU_ITEM_RANGE {
  S32 s32_BottomMenuItem;
  S32 s32_TopMenuItem;
  S32 s32_LastActiveMenuIndex;
};

// ---- The menu task's state ----
// One structure, g_menu, owned by the menu task (t_menu_task.cpp), which
// starts it with T_MENU_vResetState. Unless a part says otherwise, a member
// is guarded by RES_MENU (recursive): the menu task changes it holding
// RES_MENU, the menu layers read it in the view task under the same mutex,
// and every function here that changes it and may be called from another
// task takes RES_MENU itself.
struct MENU_STATE {
  // ---- Containers, filled by the registration messages ----
  MENU_TAB mainMenuTabs[NUM_TAB_PRIORITIES];
  S32 lastTabIndex;
  HOT_MENU hotMenus[NUM_HOT_MENUS];
  USED_BY_ALL_HOT_MENUS savedHotMenuItems;
  SUB_MENU subMenus[NUM_SUB_MENUS];
  S32 subMenuIndex;
  INFO_MENU_TYPE infoMenus[NUM_INFO_MENUS];
  S32 infoMenuIndex;
  FLOATING_MENU_TYPE floatingMenus[NUM_FLOATING_MENUS];
  SINGLE_CENTERED_MENU_TYPE singleCenteredMenus[NUM_SINGLE_CENTERED_MENUS];
  TAB_MENU tabMenus[NUM_TAB_MENUS];
  S32 tabMenuIndex;
  QUICK_MENU quickMenu;

  // ---- The open menu and the lines it shows ----
  ACTIVE_MENU activeMenu;  // published in "CMNU"
  MENU_ITEM* activeMenuList[MAX_ACTIVE_MENU_ITEMS];
  S16 numActiveMenuItems;
  S32 activeMenuItemIndex;
  BOOLEAN bMenuItemActive;  // the highlighted line is being edited
  MENU_TITLE pActiveItemTitle;
  U8 activeHotMenu;
  S32 activeTab;
  S32 activeInfoMenu;
  S32 activeFloatingMenu;
  S32 activeSingleCenteredMenu;
  S32 activeTabMenu;
  BOOLEAN bShowMenuList;
  BOOLEAN bMenuHidden;
  BOOLEAN bLoopSelections;
  BOOLEAN bActivatingMainMenu;
  BOOLEAN bQuickConfigMenuDisplayed;
  BOOLEAN bTabMenuItemActive;
  BOOLEAN bConfirmActive;  // the confirmation pop-up is up
  BOOLEAN bIceModel;
  BOOLEAN bDrawHotMenuWithTitle;

  // ---- Window positions and sub-menu levels ----
  S32 topMenuItem;
  S32 bottomMenuItem;
  S32 topSubMenuItem;
  S32 topInfoMenuItem;
  S32 bottomInfoMenuItem;
  S32 topFloatingMenuItem;
  S32 topSingleCenteredMenuItem;
  S32 topTabMenuItem;
  S32 currentTopOffset;
  S32 currentSubMenuTopOffset;
  S32 currentInfoMenuTopOffset;
  S32 currentFloatingMenuTopOffset;
  S32 currentSingleCenteredMenuTopOffset;
  S32 currentTabMenuTopOffset;
  S32 s32MainMenuOffset;
  S32 menuLevel;
  ACTIVE_MENU callingMenu[MAX_MENU_LEVEL];
  S32 activeSubMenu[MAX_MENU_LEVEL];
  // One record per level that can be shown: the top menu (0) and four
  // sub-menu levels.
  MENU_ITEM_RANGE menuItemRange[MAX_MENU_LEVEL + 1];
  U32 u32LastMainMenuIndex;
  MENU_TITLE pLastHotSubMenuTitle;
  MENU_TITLE pLastSubMenuTitle;

  // ---- Jumps into a sub-menu or a tabbed menu asked by other tasks ----
  BOOLEAN bJumpIntoSubMenuReady;
  BOOLEAN bJumpIntoTabMenuReady;
  MENU_TITLE pJumpTabMenuName;
  MENU_TITLE pJumpSubMenuName;
  BOOLEAN bJumpIntoDromelReady;

  // ---- Keys the menu task holds and their repeat ----
  BOOLEAN bViewkeysRegistered;
  BOOLEAN bReregisterCursorKey;
  U32 u32MenuKeysHeld;  // the keys held for the open menu (0 when none)
  TICKS timer;          // when the open menu took its keys
  BOOLEAN repeatActive;
  BOOLEAN bLeftRightActionStarted;
  U32 u32LastCursorDown;  // CURSOR_POSITION of the last cursor press

  // ---- The EXIT grace timer ----
  // The timer is the menu task's own: allocated, armed and stopped only in
  // its thread (so that it can stop and reuse it), and not guarded.
  // bExitGraceWanted asks the task to arm it after a close, bExitGraceRunning
  // while it runs (both under RES_MENU).
  TIMER_INFO* pExitTimer;
  BOOLEAN bExitGraceWanted;
  BOOLEAN bExitGraceRunning;

  // ---- Figures for drawing ----
  // The widths are measured by the menu task when the active list changes;
  // the anchor (row of the line under the cursor) is left by the view
  // task's layer that drew the list. All under RES_MENU.
  U32 minMenuWidth;
  U32 minSelectorWidth;
  POINT activeItemAnchor;
};
extern MENU_STATE g_menu;

// ---- The menu task's calls to its peers in this area ----
// The view task's layers, the keyboard task's keys, the key clicks and the
// message-box task's question. These are not hooks (nothing above the ui
// area is called and the wiring installs nothing here): the table lets the
// menu's own tests watch the calls without those tasks running. Defaults:
// the calls themselves.
struct MENU_PEERS {
  // U_VIEW_bRegisterLayer (USED_BY_ALL, shown) and U_VIEW_bUnRegisterLayer.
  void (*vRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer);
  void (*vUnRegisterLayer)(LAYER_ID layer);
  // The sub-menu layer (SUB_MENU_LAYER, drawn by T_MENU_vDrawSubMenuLayer)
  // through vRegisterLayer.
  void (*vRegisterSubMenuLayer)();
  // U_KEYBOARD_bRegisterKeys(M_MENU, ...) and U_KEYBOARD_bUnregisterKeys(M_MENU, keys).
  void (*vRegisterKeys)(U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat, BOOLEAN bAccelerate, CURSOR_MODE mode,
                        KEY_USAGE usage);
  void (*vUnregisterKeys)(U32 u32Keys);
  // The cursor key with or without repeat and acceleration (KEY_CHANGE,
  // CURSOR_4, REGISTER_MENU).
  void (*vRegisterCursorKey)(BOOLEAN bRepeat);
  // SEMA_KEYCLICK_GOOD or SEMA_KEYCLICK_BAD.
  void (*vKeyClick)(BOOLEAN bGood);
  // T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle.
  void (*vAskLanguageChange)(const char* pTitle, const char* pText, MENU_FUNCTION fnNo, MENU_FUNCTION fnYes,
                             BOOLEAN bLeftChoiceAllowed, U32 u32Timeout);
};
// The table in force (never null); T_MENU_vSetPeers installs one (an atomic
// pointer; null restores the defaults).
const MENU_PEERS& T_MENU_peers();
void T_MENU_vSetPeers(const MENU_PEERS* pPeers);
const MENU_PEERS& T_MENU_defaultPeers();

// What the start-up task's T_STARTUP_vRemoveQuickConfigMenu does for the
// menus: the quick set-up layer removed and its keys given back.
void T_MENU_vRemoveQuickConfigMenu();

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
// The tab shown when the active one is gone: Setup when registered, else
// the first registered tab.
S32 T_MENU_s32FallbackTab();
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

// ---- Key sets of the menu task ----
inline constexpr U32 MENU_KEYS_MENU = 0xFB8A;  // VIEW, EXIT, MARK, GOTO, INFO, 0x0800..0x8000
inline constexpr U32 MENU_KEYS_QUICK = 0x1FFEE;
inline constexpr U32 MENU_KEYS_JUMP_SUB = 0x1FF8E;
inline constexpr U32 MENU_KEYS_JUMP_TAB = 0x1FF86;
inline constexpr TICKS MENU_EAST_WEST_HOLD_OFF_MS = 501;

enum STEP_LEVEL : U32 { VAR_STEP_1 = 0, VAR_STEP_2 = 1, VAR_STEP_3 = 2, VAR_STEP_4 = 3 };

// ---- Activation (t_menu_activate.cpp) ----
void T_MENU_vActivateHotMenu();
void T_MENU_vActivateSpecifiedHotMenu(U32 u32View);
void T_MENU_vActivateMainMenu();
void T_MENU_vActivateQuickMenu();
// FALSE when the opening was refused (empty sub-menu, no fifth level).
BOOLEAN T_MENU_bActivateSubMenu(S32 subMenuID);
void T_MENU_vActivateSubMenu(S32 subMenuID);
void T_MENU_vDeactivateSubMenu();
void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMsg);
void T_MENU_vActivateFloatingMenu(const MSG_ACTIVATE_FLOATING_MENU* pMsg);
void T_MENU_vActivateSingleCenteredMenu(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* pMsg);
BOOLEAN T_MENU_bAddSingleCenteredMenu(const MENU_ITEM* pItem, BOOLEAN bLoopSelection);
void T_MENU_vActivateTabMenu(S32 tabMenuID);
void T_MENU_vDeactivateTabMenu();
void T_MENU_vActivateMenuItem();
void T_MENU_vJumpIntoSubMenu(MENU_TITLE pMenuName, BOOLEAN bKeyRegister);
void T_MENU_vJumpIntoTabMenu(MENU_TITLE pMenuName);
void T_MENU_vSetJumpReady(BOOLEAN bReady);
void T_MENU_vHideMenus();
void T_MENU_vRestoreMenus();
// Claims of the menu keys and the cursor (with repeat) for an open menu.
void T_MENU_vRegisterMenuKeys();
// Asks for the confirmation pop-up, or takes it down.
void T_MENU_vAskConfirmation();
void T_MENU_vCancelConfirmation();
// The good or bad key click (T_MENU_peers().vKeyClick).
void T_MENU_vClick(BOOLEAN bGood);
// Dispatches an activation command (26, 29, 32 to 36) under RES_MENU; TRUE
// when it was one.
BOOLEAN T_MENU_bHandleActivation(GENERIC_MESSAGE* pMsg);

// ---- Keys and values (t_menu_keys.cpp) ----
void T_MENU_vHandleKeys(const MSG_KEY_CHANGE* pMsg);
void T_MENU_vHandleMenuKey(const MSG_KEY_CHANGE* pMsg);
void T_MENU_vHandleExitKey(const MSG_KEY_CHANGE* pMsg);
void T_MENU_vHandleCursorKey(U32 u32Count, U32 direction);
void T_MENU_vHandleCursorKeyNorth(U32 u32Count);
void T_MENU_vHandleCursorKeySouth(U32 u32Count);
void T_MENU_vHandleCursorKeyEast(U32 u32Count);
void T_MENU_vHandleCursorKeyWest(U32 u32Count);
BOOLEAN T_MENU_bIncrementValue(DATA_TYPE dataType, DB_DATA_TYPE* value, DB_DATA_TYPE* unitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE currentUnits, DB_DATA_TYPE maxValue,
                               DB_DATA_TYPE stepValue, U32 u32Count);
BOOLEAN T_MENU_bDecrementValue(DATA_TYPE dataType, DB_DATA_TYPE* value, DB_DATA_TYPE* unitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE currentUnits, DB_DATA_TYPE minValue,
                               DB_DATA_TYPE maxValue, DB_DATA_TYPE stepValue, U32 u32Count);
U32 T_MENU_eGetStepLevel(MENU_ITEM* pItem, U32* increment, BOOLEAN bUp);
// The step of a variable-step slider's line: the level's multiplier
// (T_MENU_eGetStepLevel, which may cut *increment to 1) times the increment
// of the line's limits row for its units.
DB_DATA_TYPE T_MENU_variableStep(MENU_ITEM* pItem, U32* increment, BOOLEAN bUp);
STEP_LEVEL T_MENU_eFindCurStepLevel(float v, const MENU_STEP_LEVELS& levels);
BOOLEAN T_MENU_bMoveUpMenuList(U8 u8MaxMenuItems);
BOOLEAN T_MENU_bMoveDownMenuList(U8 u8MaxMenuItems);
// Steps a cursor event carries: 1 while the repeat count is below 20, then
// count - 19.
U32 T_MENU_u32StepCount(U32 u32Count);
// Writes the line's value to its item (owner priority 2); the selection
// items SN01..SN16 and SO01..SO16 keep their upper bits.
void T_MENU_vWriteValue(const MENU_ITEM* pItem);

// ---- The task (t_menu_task.cpp) ----
void T_MENU_vMain();
void T_MENU_vInit();
// One message, as the loop handles it (RES_MENU held inside); the caller
// releases it.
void T_MENU_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The loop's answer to SEMA_TIMER_EXIT_KEY, and the arming of the grace
// timer a close asked for; both only in the menu task's thread.
void T_MENU_vHandleExitTimer();
void T_MENU_vServeExitGrace();
void T_MENU_vConfirmLanguageModeChange();
void T_MENU_vCancelLanguageModeChange();
BOOLEAN T_MENU_bSwitchingLanguage();
void T_MENU_vChangeMenuActiveLevel(MENU_TITLE pMenuName, MENU_TITLE pTabName, S32 s32ActiveLevel);
// Stops the loop of a started task (tests).
void T_MENU_vRequestStop();

// ---- Drawing (t_menu_draw_*.cpp); each runs in the view task ----

void T_MENU_vDrawMainMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawTabMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawSubMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawHotMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawQuickMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawConfirmMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawMenuActiveItem(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_MENU_vDrawControl(BITMAP* pBitmap, MENU_CONTROL controlType, POINT anchor, DB_DATA_TYPE dbValue,
                         const CONTROL_PARAMETERS* parameters, DATA_FORMAT dataFormat, U32 u32controlWidth,
                         U32 u32controlHeight);
void T_MENU_vDrawMaskBackground(BITMAP* pBitmap);
void T_MENU_vDrawMoreDownTab(BITMAP* pBitmap, const POINT* pAnchor, U32 width, BOOLEAN bUp, BOOLEAN bDown,
                             BOOLEAN bHotMenu, BOOLEAN bNetworkSetup);
BOOLEAN T_MENU_bMenuNeedsBoldSeparatorAbove(MENU_PRIORITY priority);
BOOLEAN T_MENU_bMenuNeedsBoldSeparatorBelow(MENU_PRIORITY priority);
BOOLEAN T_MENU_bSubMenuLeftJustified();
BOOLEAN T_MENU_bDromelTabMenu();
U32 T_MENU_u32QuickMenuItemsToDisplay();
// Shared by the list drawings: the row separator under a row of the main
// menu (bSubMenu FALSE) or of the sub-menus.
void T_MENU_vDrawSeparator(BITMAP* pBitmap, const MENU_ITEM* pItem, S32 x, S32 y, S32 width, BOOLEAN bSubMenu);
// The highlighted line, or null.
MENU_ITEM* T_MENU_pHighlighted();

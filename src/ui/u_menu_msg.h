// The vocabulary of menu registration: what a task says about one menu line
// (MENU_DESCRIPTOR, its control kind and parameter record), the enumerations
// of tabs and user levels, and the messages the registration calls
// (ui/u_menu.h) post to the menu task.
//
// Lines, tabs and named menus are identified by the address of their
// 27-language title table, never by the text. The menu task keeps the
// pointers it is given (texts, icons, value arrays, limits, functions), not
// copies: everything named in a message must stay valid while the line is
// registered, which holds since registrants pass static tables.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "graphics/g_icon.h"
#include "runtime/language.h"
#include "ui/u_view.h"
#include "ui/u_menu_priority.h"

// A title: the address of a 27-language text table; the identity of a line,
// a tab or a named menu.
using MENU_TITLE = const ARRAY_OF_STRING_PTRS*;
using MENU_FUNCTION = void (*)();
using GET_CHECK_FUNC = BOOLEAN (*)(U32 context);
using SET_CHECK_FUNC = BOOLEAN (*)(U32 context);
using MENU_KEY_HANDLER = void (*)();
using DRAW_DATABOX_FUNCTION = void (*)(BITMAP* pBitmap, POINT anchor, S32 s32Width, S32 s32Height);

// The kind of a line; each kind uses one member of CONTROL_PARAMETERS.
enum MENU_CONTROL : U32 {
  M_SLIDER = 0,
  M_PROGRESS_BAR = 1,
  M_SELECTION_BOX = 2,
  M_SELECTION_BUTTONS = 3,
  M_NUMERIC_ENTRY = 4,
  M_ALPHA_NUMERIC_ENTRY = 5,
  M_ACTION = 6,
  M_SUB_MENU = 7,
  M_ACTION_LIST = 8,
  M_ACTION_LIST_SHRUNKEN = 9,
  M_CHECK_LIST = 10,
  M_CHECK_BOX = 11,
  M_ACTION_HOT = 12,
  M_SUB_MENU_HOT = 13,
  M_SLIDER_VARIABLE_STEP = 14,
  M_SLIDER_IMMEDIATE = 15,
  M_ACTION_EXT = 16,
  M_LEFT_RIGHT_ACTION = 17,
  M_COMBO_BOX = 18,
  M_TABBED_MENU = 19,
  M_CHECK_MARK = 20,
};
inline constexpr U32 NUM_MENU_CONTROLS = 21;

// The 14 main-menu tabs: the slot and the position from the left.
enum TAB_PRIORITY : S32 {
  ALARM_TAB_PRIORITY = 0,
  SONAR_TAB_PRIORITY = 1,
  SIDEVIEW_TAB_PRIORITY = 2,
  SONAR_3D_TAB_PRIORITY = 3,
  NAV_TAB_PRIORITY = 4,
  CHART_TAB_PRIORITY = 5,
  QV_CARTOGRAPHY_TAB_PRIORITY = 6,
  DIRAROVA_TAB_PRIORITY = 7,
  SETUP_TAB_PRIORITY = 8,
  DATA_TAB_PRIORITY = 9,
  SELECT_VIEWS_TAB_PRIORITY = 10,
  ACCESSORY_TAB_PRIORITY = 11,
  NETWORK_TAB_PRIORITY = 12,
  FOURTEENTH_TAB_PRIORITY = 13,
  NUM_TAB_PRIORITIES = 14,
};

// Who sees a line or tab, compared with the user level "CUSR".
enum MENU_USER_LEVEL : U32 {
  M_BASIC = 1,
  M_ADVANCED = 2,
  M_SUPER_USER = 3,
  M_DIAGNOSTIC = 4,
  M_EXCLUSIVE_BASIC = 5,
};

// Range of a numeric control in one unit system; a table of them ends with a
// row whose Units is U_NONE.
struct MENU_LIMITS {
  UNIT_TYPE Units;
  float fMinimum;
  float fMaximum;
  float fIncrement;
};

// Value thresholds of a variable-step slider, parallel to its limits.
struct MENU_STEP_LEVELS {
  UNIT_TYPE Units;
  float fStep1;
  float fStep2;
  float fStep3;
};

// Increment multipliers of a variable-step slider, one per band.
struct MENU_STEP_MULTIPLIER {
  UNIT_TYPE Units;
  U32 mult1;
  U32 mult2;
  U32 mult3;
  U32 mult4;
};

inline constexpr U32 MENU_LIMIT_STRING_SIZE = 24;

struct M_SLIDER_PARAMETERS {
  FOURCHARID FourCharId;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  DB_DATA_TYPE accelStep1;
  DB_DATA_TYPE accelStep2;
  DB_DATA_TYPE accelStep3;
  MENU_STEP_MULTIPLIER multipliers;
  MENU_TITLE valueStrSuffix;
  MENU_TITLE pCtrlTextLeft;
  MENU_TITLE pCtrlTextRight;
  char maxString[MENU_LIMIT_STRING_SIZE];
  char minString[MENU_LIMIT_STRING_SIZE];
  const MENU_LIMITS* pLimits;
  const MENU_STEP_LEVELS* pLevels;
  const MENU_STEP_MULTIPLIER* pMultipliers;
  U8 u8precision;
  const ICON* pSelectorIcon;
};

struct M_PROGRESS_BAR_PARAMETERS {
  FOURCHARID FourCharId;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  MENU_TITLE valueStrSuffix;
  MENU_TITLE pCtrlTextLeft;
  MENU_TITLE pCtrlTextRight;
  char maxString[MENU_LIMIT_STRING_SIZE];
  char minString[MENU_LIMIT_STRING_SIZE];
  const MENU_LIMITS* pLimits;
  U8 u8precision;
};

// The layout of the progress record with the maximum before the minimum.
struct M_NUMERIC_ENTRY_PARAMETERS {
  FOURCHARID FourCharId;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE stepValue;
  MENU_TITLE valueStrSuffix;
  MENU_TITLE pCtrlTextLeft;
  MENU_TITLE pCtrlTextRight;
  char maxString[MENU_LIMIT_STRING_SIZE];
  char minString[MENU_LIMIT_STRING_SIZE];
  const MENU_LIMITS* pLimits;
  U8 u8precision;
};

struct M_SELECTION_BOX_PARAMETERS {
  FOURCHARID FourCharId;
  const MENU_TITLE* pSelectionList;    // one title per choice, or null
  const ICON* const* pSelectionIcons;  // one icon per choice, or null
  const U32* pSelectionValueArray;     // the value stored for each choice
  U8 CurSelection;
  U32 numberSelections;
};

struct M_SELECTION_BUTTONS_PARAMETERS {
  FOURCHARID FourCharId;
  const MENU_TITLE* pButtonText;
  U32 numberButtons;
};

struct M_ALPHA_NUMERIC_ENTRY_PARAMETERS {
  U32 maxStringLength;
};

struct M_ACTION_PARAMETERS {
  MENU_FUNCTION pt2Function;
  MENU_FUNCTION pt2Function2;  // the hold variant's second function
  BOOLEAN confirm;
  const ICON* pSelectorIcon;
};

struct M_SUB_MENU_PARAMETERS {
  const MENU_TITLE* pSubMenuChoices;  // titles shown as the choices
  const MENU_TITLE* pSubMenuNames;    // names of the sub-menus they open
  const ICON* const* pSubMenuIcons;
  U32 numberChoices;
  MENU_FUNCTION pt2Function;
  BOOLEAN bIsActive;
  S32 lastUsedMenuItem;
  S32 subMenuID;  // slot of the first sub-menu
};

struct M_TAB_MENU_PARAMETERS {
  const MENU_TITLE* pTabMenuNames;  // one title per tab
  U32 numberChoices;
  BOOLEAN bIsActive;
  S32 lastUsedMenuItem;
  S32 tabMenuID;
  const ICON* const* pTabActiveIcons;
  const ICON* const* pTabInactiveIcons;
  DRAW_DATABOX_FUNCTION pDrawDatabox;
  BOOLEAN* pTabActive;  // the registrant's flags, one per tab
};

struct M_ACTION_LIST_PARAMETERS {
  const MENU_TITLE* pActionListChoices;
  U32 numberChoices;
  const MENU_FUNCTION* pt2Function;  // one per choice
  const ICON* pSelectorIcon;
  BOOLEAN bIsActive;
  S32 lastUsedMenuItem;
  FOURCHARID FourCharId;
  const BOOLEAN* bConfirm;  // one per choice, or null: no choice asks first
};

struct M_CHECK_LIST_PARAMETERS {
  U32 context;
  GET_CHECK_FUNC getCheck;
  SET_CHECK_FUNC setCheck;
};

struct M_ACTION_EXT_PARAMETERS {
  MENU_FUNCTION pt2Function;
  BOOLEAN confirm;
  BOOLEAN bDispIconAlways;
  BOOLEAN bDispIconOnly;
  const ICON* pMenuActiveIcon;
};

struct CONTINUOUS_ACTION {
  MENU_TITLE pText;
  BOOLEAN bContinuousAction;
  MENU_FUNCTION fnSelected;  // the key went down
  MENU_FUNCTION fnRelease;   // the key came up
};

struct M_LEFT_RIGHT_ACTION_PARAMETERS {
  CONTINUOUS_ACTION left;
  CONTINUOUS_ACTION right;
};

struct M_CHECK_MARK_PARAMETERS {
  FOURCHARID FourCharId;  // the BOOLEAN setting
  MENU_TITLE pTab;
};

union CONTROL_PARAMETERS {
  M_SLIDER_PARAMETERS slider;
  M_PROGRESS_BAR_PARAMETERS progress;
  M_SELECTION_BOX_PARAMETERS selector;
  M_SELECTION_BUTTONS_PARAMETERS button;
  M_NUMERIC_ENTRY_PARAMETERS numEntry;
  M_ALPHA_NUMERIC_ENTRY_PARAMETERS alphaEntry;
  M_ACTION_PARAMETERS action;
  M_SUB_MENU_PARAMETERS submenu;
  M_TAB_MENU_PARAMETERS tabmenu;
  M_ACTION_LIST_PARAMETERS actionList;
  M_CHECK_LIST_PARAMETERS checkList;
  M_ACTION_EXT_PARAMETERS actionExt;
  M_LEFT_RIGHT_ACTION_PARAMETERS leftRightAction;
  M_CHECK_MARK_PARAMETERS checkMark;
};

// One line as a registrant describes it.
struct MENU_DESCRIPTOR {
  MENU_TITLE pMenuName;  // title and identity
  MENU_PRIORITY menuPriority;
  MENU_USER_LEVEL menuUserLevel;
  MENU_CONTROL control;
  CONTROL_PARAMETERS parameters;
  MENU_TITLE pTabMenuTab;  // the tab of a tabbed menu, or null
};

inline constexpr U32 MENU_ALT_NAME_SIZE = 40;

// ---- Messages to the menu task (each begins with GENERIC_MESSAGE) ----

// CMD_ID_REGISTER_MENU_TAB
struct MSG_ADD_MENU_TAB {
  GENERIC_MESSAGE header;
  MENU_TITLE pTabName;
  TAB_PRIORITY priority;
  const ICON* pTabIcon;
  MENU_USER_LEVEL menuUserLevel;
};

// CMD_ID_REGISTER_SUB_MENU (the menu task does not act on it)
struct MSG_ADD_SUB_MENU {
  GENERIC_MESSAGE header;
  MENU_TITLE pSubMenuName;
  TAB_PRIORITY priority;  // the call passes a MENU_PRIORITY
  const ICON* pMenuIcon;
  MENU_USER_LEVEL menuUserLevel;
};

// CMD_ID_REGISTER_MENU_ITEM and CMD_ID_REGISTER_FLOATING_MENU_ITEM (where
// pTabName names the floating menu).
struct MSG_ADD_MENU_ITEM {
  GENERIC_MESSAGE header;
  MENU_TITLE pTabName;
  LAYER_ID view;                // the express menu's view, USED_BY_ALL otherwise
  SPLIT_WINDOW_TYPE splitType;  // its pane; SPLIT_QUICK_WINDOW: the quick set-up menu
  MENU_TITLE pSubMenuName;
  MENU_TITLE pInfoMenuName;
  MENU_TITLE pTabMenuName;
  const ICON* pMenuIcon;
  MENU_DESCRIPTOR descriptor;
};

// CMD_ID_REGISTER_HOT_MENU: the express menu of a view pane.
struct MSG_ADD_HOT_MENU {
  GENERIC_MESSAGE header;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE type;
};

// CMD_ID_REGISTER_INFO_MENU
struct MSG_ADD_INFO_MENU {
  GENERIC_MESSAGE header;
  MENU_TITLE pInfoMenuName;
};

// CMD_ID_REGISTER_FLOATING_MENU
struct MSG_ADD_FLOATING_MENU {
  GENERIC_MESSAGE header;
  MENU_TITLE pFloatingMenuName;
  MENU_KEY_HANDLER GoToKeyHandler;
  MENU_KEY_HANDLER ExitKeyHandler;
  BOOLEAN bDisplayAltName;
  char aStrAltName[MENU_ALT_NAME_SIZE];  // always ends in a zero byte
};

// CMD_ID_UNREGISTER_FLOATING_MENU and CMD_ID_ACTIVATE_FLOATING_MENU
struct MSG_REMOVE_FLOATING_MENU {
  GENERIC_MESSAGE header;
  MENU_TITLE pFloatingMenuName;
};
using MSG_ACTIVATE_FLOATING_MENU = MSG_REMOVE_FLOATING_MENU;

// CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU
struct MSG_REMOVE_SINGLE_CENTERED_MENU {
  GENERIC_MESSAGE header;
  MENU_TITLE pSingleCenteredMenuName;
};

// CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM: no pTabMenuName, so the icon
// and the descriptor come one field earlier than in MSG_ADD_MENU_ITEM.
struct MSG_ADD_SINGLE_CENTERED_MENU_ITEM {
  GENERIC_MESSAGE header;
  MENU_TITLE pTabName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  MENU_TITLE pSubMenuName;
  MENU_TITLE pInfoMenuName;
  const ICON* pMenuIcon;
  MENU_DESCRIPTOR descriptor;
  BOOLEAN bDisplayMenu;
  BOOLEAN bLoopSelection;
};

// CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU
struct MSG_ACTIVATE_SINGLE_CENTERED_MENU {
  GENERIC_MESSAGE header;
  MENU_TITLE pSingleCenteredMenuName;
  LAYER_ID eCurrentView;
  BOOLEAN bDisplayMenu;
  BOOLEAN bLoopSelection;
  MENU_TITLE pMenuLocation;  // the tab or sub-menu holding the line
};

// CMD_ID_UNREGISTER_MENU_TAB
struct MSG_REMOVE_TAB {
  GENERIC_MESSAGE header;
  MENU_TITLE pTabName;
};

// CMD_ID_UNREGISTER_MENU_ITEM and CMD_ID_UNREGISTER_FLOATING_MENU_ITEM
// (where pTabName names the floating menu).
struct MSG_REMOVE_MENU {
  GENERIC_MESSAGE header;
  MENU_TITLE pMenuName;
  MENU_TITLE pTabName;
  MENU_TITLE pInfoMenuName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  MENU_TITLE pSubMenuName;
  MENU_TITLE pTabMenuName;
  MENU_TITLE pTabMenuTab;
};

// CMD_ID_ACTIVATE_INFO_MENU
struct MSG_ACTIVATE_INFO_MENU {
  GENERIC_MESSAGE header;
  MENU_TITLE pInfoMenuName;
  const MENU_TITLE* pActiveMenus;  // titles of the lines to show
  U8 u8numActiveMenus;
  BOOLEAN bDisplayAltName;
  char aStrAltName[MENU_ALT_NAME_SIZE];
};

// CMD_ID_ACTIVATE_HOT_MENU
struct MSG_ACTIVATE_HOT_MENU {
  GENERIC_MESSAGE header;
  U32 u32view;
};

// CMD_ID_CLEAR_MENU, CMD_ID_HIDE_MENU, CMD_ID_RESTORE_MENU: the header alone.
struct MSG_CLEAR_MENU {
  GENERIC_MESSAGE header;
};

// Menu entries and containers: building an entry from a registration, its
// place in a container, sub-menu and tabbed-menu slots, and the state of the
// menu task (all guarded by RES_MENU).
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"
#include "ui/ui_hooks.h"
#include "assets/images.h"
#include "runtime/l_sema.h"
#include "runtime/svc_log.h"
#include "runtime/u_wstring.h"
#include "graphics/g_fonts.h"
#include "ui/t_messagebox.h"
#include "ui/u_dialog.h"

// ---- State (guarded by RES_MENU) ----
MENU_TAB s_mainMenuTabs[NUM_TAB_PRIORITIES];
S32 s_lastTabIndex;
HOT_MENU s_hotMenus[NUM_HOT_MENUS];
USED_BY_ALL_HOT_MENUS s_savedHotMenuItems;
SUB_MENU s_subMenus[NUM_SUB_MENUS];
S32 s_SubMenuIndex;
INFO_MENU_TYPE s_infoMenus[NUM_INFO_MENUS];
S32 s_InfoMenuIndex;
FLOATING_MENU_TYPE s_floatingMenus[NUM_FLOATING_MENUS];
SINGLE_CENTERED_MENU_TYPE s_singleCenteredMenus[NUM_SINGLE_CENTERED_MENUS];
TAB_MENU s_tabMenus[NUM_TAB_MENUS];
S32 s_TabMenuIndex;
QUICK_MENU s_quickMenu;

ACTIVE_MENU s_activeMenu;
MENU_ITEM* s_activeMenuList[MAX_ACTIVE_MENU_ITEMS];
S16 s_numActiveMenuItems;
S32 s_activeMenuItemIndex;
BOOLEAN s_bMenuItemActive;
MENU_TITLE s_pActiveItemTitle;
S32 s_TopMenuItem;
S32 s_BottomMenuItem;
S32 s_TopSubMenuItem;
S32 s_TopInfoMenuItem;
S32 s_TopFloatingMenuItem;
S32 s_TopSingleCenteredMenuItem;
S32 s_TopTabMenuItem;
S32 s_currentTopOffset;
S32 s_currentSubMenuTopOffset;
S32 s_currentInfoMenuTopOffset;
S32 s_currentFloatingMenuTopOffset;
S32 s_currentSingleCenteredMenuTopOffset;
S32 s_currentTabMenuTopOffset;
S32 s_menuLevel;
ACTIVE_MENU s_callingMenu[MAX_MENU_LEVEL];
S32 s_activeSubMenu[MAX_MENU_LEVEL];
MENU_ITEM_RANGE MenuItemRange[MAX_MENU_LEVEL + 1];
U8 s_activeHotMenu;
S32 s_activeTab;
S32 s_activeInfoMenu;
S32 s_activeFloatingMenu;
S32 s_activeSingleCenteredMenu;
S32 s_activeTabMenu;
BOOLEAN s_bShowMenuList;
BOOLEAN s_bMenuHidden;
BOOLEAN s_bLoopSelections;
BOOLEAN s_bViewkeysRegistered;
BOOLEAN s_bReregisterCursorKey;
BOOLEAN s_bActivatingMainMenu;
BOOLEAN s_bQuickConfigMenuDisplayed;
BOOLEAN s_bTabMenuItemActive;
U32 s_u32LastMainMenuIndex;
MENU_TITLE s_pLastHotSubMenuTitle;
MENU_TITLE s_pLastSubMenuTitle;
BOOLEAN s_bJumpIntoSubMenuReady;
BOOLEAN s_bJumpIntoTabMenuReady;
MENU_TITLE s_pJumpTabMenuName;
MENU_TITLE s_pJumpSubMenuName;
BOOLEAN s_bJumpIntoDromelReady;
TIMER_INFO* s_pExitTimer;
BOOLEAN s_bExitGraceWanted;
BOOLEAN s_bExitGraceRunning;
U32 s_u32MenuKeysHeld;
TICKS s_timer;
BOOLEAN s_repeatActive;
BOOLEAN s_bConfirmActive;
U32 s_minMenuWidth;
U32 s_minSelectorWidth;
POINT s_activeItemAnchor;
S32 s_s32MainMenuOffset;
BOOLEAN s_bIceModel;
BOOLEAN s_bDrawHotMenuWithTitle;
BOOLEAN s_bLeftRightActionStarted;
U32 s_u32LastCursorDown;
S32 s_BottomInfoMenuItem;

// ---- Hooks ----
namespace {
double convert_unchanged(double value, DATA_TYPE, UNIT_TYPE) { return value; }
U32 x_origin_of_readouts() { return g_UI_hooks.T_INFO_u32XOrigin(); }
void nothing() {}
const char* copy_route_nothing(U32, MENU_NAV_SLOT) { return ""; }
const char* copy_waypoint_nothing(U32, MENU_NAV_SLOT, const ICON**) { return ""; }
void unregister_layer(LAYER_ID layer) { U_VIEW_bUnRegisterLayer(layer); }
void give_back_keys(U32 keys) { U_KEYBOARD_bUnregisterKeys(M_MENU, keys); }
// The cursor claim of the menu task, with repeat and acceleration or, for a
// left/right action line, without.
void claim_cursor(BOOLEAN repeat) {
  U_KEYBOARD_bRegisterKeys(M_MENU, KEY_BIT_CURSOR, KEY_CHANGE, repeat, repeat, CURSOR_4, REGISTER_MENU);
}
void register_sub_menu_layer() {
  g_MENU_hooks.vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER);
}
U32 icon_width(const ICON* icon) { return icon != nullptr ? G_ICON_u32GetWidth(icon) : 0; }
U32 icon_height(const ICON* icon) { return icon != nullptr ? G_ICON_u32GetHeight(icon) : 0; }
void register_layer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer) {
  U_VIEW_bRegisterLayer(pfnDraw, layer, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}
void claim_keys(U32 keys, KEY_STATE state, BOOLEAN repeat, BOOLEAN accelerate, CURSOR_MODE mode, KEY_USAGE usage) {
  U_KEYBOARD_bRegisterKeys(M_MENU, keys, state, repeat, accelerate, mode, usage);
}
void click(BOOLEAN good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }
void goto_nothing(MENU_PRIORITY) {}
BOOLEAN no_gps() { return FALSE; }
void remove_quick_menu() {
  g_MENU_hooks.vUnRegisterLayer(QUICK_CONFIGURE_LAYER);
  g_MENU_hooks.vUnregisterKeys(MENU_KEYS_QUICK | KEY_BIT_CURSOR);
}
void ask_language_set(const char* pTitle, const char* pText, MENU_FUNCTION fnNo, MENU_FUNCTION fnYes,
                      BOOLEAN bLeftChoiceAllowed, U32 u32Timeout) {
  T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(pTitle, pText, fnNo, fnYes, bLeftChoiceAllowed,
                                                            u32Timeout);
}
void confirm_dialog(BITMAP* pBitmap, const char* pTitle, const char* pText, const char* pLeft, const char* pRight) {
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, pTitle, pText,
                                  U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr
                                                                 : myriad_pro_size17_font_def_ptr,
                                  pLeft, pRight, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
}
}  // namespace

T_MENU_HOOKS g_MENU_hooks;

void T_MENU_vResetHooks() {
  g_MENU_hooks = T_MENU_HOOKS{};
  g_MENU_hooks.dConvertFromInternal = convert_unchanged;
  g_MENU_hooks.T_INFO_u32XOrigin = x_origin_of_readouts;
  g_MENU_hooks.T_NAV_vClearGoToMenu = nothing;
  g_MENU_hooks.T_NAV_pcCopyRoute = copy_route_nothing;
  g_MENU_hooks.T_NAV_pcCopyWaypoint = copy_waypoint_nothing;
  g_MENU_hooks.vUnRegisterLayer = unregister_layer;
  g_MENU_hooks.vUnregisterKeys = give_back_keys;
  g_MENU_hooks.vRegisterCursorKey = claim_cursor;
  g_MENU_hooks.vRegisterSubMenuLayer = register_sub_menu_layer;
  g_MENU_hooks.u32IconWidth = icon_width;
  g_MENU_hooks.u32IconHeight = icon_height;
  g_MENU_hooks.vRegisterLayer = register_layer;
  g_MENU_hooks.vRegisterKeys = claim_keys;
  g_MENU_hooks.vKeyClick = click;
  g_MENU_hooks.dConvertToInternal = convert_unchanged;
  g_MENU_hooks.T_NAV_vGoToWaypointInMenu = goto_nothing;
  g_MENU_hooks.T_NAV_bGPSDetected = no_gps;
  g_MENU_hooks.T_NAV_GROUP_vShutdown = nothing;
  g_MENU_hooks.T_STARTUP_vRemoveQuickConfigMenu = remove_quick_menu;
  g_MENU_hooks.T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle = ask_language_set;
  g_MENU_hooks.U_DIALOG_vDrawDialogWithConfirm = confirm_dialog;
  g_MENU_hooks.U_DIALOG_vDrawDialogGenericNotification = U_DIALOG_vDrawDialogGenericNotification;
  g_MENU_hooks.pActionArrow = &QV_Druve_Action_Arrow;
  g_MENU_hooks.pActionArrowLeft = &QV_Druve_Action_Arrow_Left;
  g_MENU_hooks.pRadioOff = &Druve_9_10_Radio_Off;
}

namespace {
struct HooksAtStart {
  HooksAtStart() { T_MENU_vResetHooks(); }
} s_hooksAtStart;

// An entry is one block of message memory, owned by its container.
MENU_ITEM* new_item() {
  auto* item = static_cast<MENU_ITEM*>(H_MEMORY_pvMalloc(sizeof(MENU_ITEM)));
  std::memset(static_cast<void*>(item), 0, sizeof(MENU_ITEM));
  return item;
}

// Fetches the bound item into the entry: the value, and when the item is
// valid its type and format.
void fetch_value(MENU_ITEM* item, FOURCHARID id) {
  DB_DATA_TYPE value{};
  BOOLEAN valid = FALSE;
  DB_ATTRIBUTES extra{};
  if (H_DATABASE_bFetch(id, &value, &valid, &extra)) item->value = value;
  if (valid) {
    item->DataType = extra.DataType;
    item->dataFormat = T_MENU_eDataFormat(extra.DataType);
  }
}

void copy_slider_refs(M_SLIDER_PARAMETERS& to, const M_SLIDER_PARAMETERS& from) {
  to.FourCharId = from.FourCharId;
  to.pLimits = from.pLimits;
  to.valueStrSuffix = from.valueStrSuffix;
  to.pCtrlTextLeft = from.pCtrlTextLeft;
  to.pCtrlTextRight = from.pCtrlTextRight;
}
}  // namespace

const char* T_MENU_pcTitleText(MENU_TITLE pTitle) {
  if (pTitle == nullptr) return "";
  U32 language = nCurrentLanguage();
  if (language >= LANGUAGE_COUNT) language = 0;
  const char* text = (*pTitle)[language];
  if (text == nullptr) text = (*pTitle)[0];
  return text != nullptr ? text : "";
}

MENU_ITEM* T_MENU_pMenuItemInitEntry(const MSG_ADD_MENU_ITEM* pMsg) {
  return T_MENU_pMenuItemInitEntry(&pMsg->descriptor, pMsg->pMenuIcon);
}

MENU_ITEM* T_MENU_pMenuItemInitEntry(const MENU_DESCRIPTOR* d, const ICON* pMenuIcon) {
  MENU_ITEM* item = new_item();
  item->pMenuTitle = d->pMenuName;
  item->activeLevel = d->menuUserLevel;
  item->control = d->control;
  item->priority = d->menuPriority;
  item->pMenuIcon = pMenuIcon;

  const CONTROL_PARAMETERS& from = d->parameters;
  CONTROL_PARAMETERS& to = item->parameters;
  switch (d->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP:
      copy_slider_refs(to.slider, from.slider);
      to.slider.pSelectorIcon = from.slider.pSelectorIcon;
      if (d->control == M_SLIDER_VARIABLE_STEP) {
        to.slider.pLevels = from.slider.pLevels;
        to.slider.pMultipliers = from.slider.pMultipliers;
      }
      fetch_value(item, from.slider.FourCharId);
      break;
    case M_PROGRESS_BAR:
      to.progress.FourCharId = from.progress.FourCharId;
      to.progress.pLimits = from.progress.pLimits;
      to.progress.valueStrSuffix = from.progress.valueStrSuffix;
      to.progress.pCtrlTextLeft = from.progress.pCtrlTextLeft;
      to.progress.pCtrlTextRight = from.progress.pCtrlTextRight;
      fetch_value(item, from.progress.FourCharId);
      break;
    case M_NUMERIC_ENTRY:
      to.numEntry.FourCharId = from.numEntry.FourCharId;
      to.numEntry.pLimits = from.numEntry.pLimits;
      to.numEntry.valueStrSuffix = from.numEntry.valueStrSuffix;
      to.numEntry.pCtrlTextLeft = from.numEntry.pCtrlTextLeft;
      to.numEntry.pCtrlTextRight = from.numEntry.pCtrlTextRight;
      fetch_value(item, from.numEntry.FourCharId);
      break;
    case M_SELECTION_BOX:
      to.selector.FourCharId = from.selector.FourCharId;
      to.selector.pSelectionList = from.selector.pSelectionList;
      to.selector.pSelectionIcons = from.selector.pSelectionIcons;
      to.selector.pSelectionValueArray = from.selector.pSelectionValueArray;
      to.selector.numberSelections = from.selector.numberSelections;
      to.selector.CurSelection = 0;
      break;
    case M_ACTION:
    case M_ACTION_HOT:
      to.action = from.action;
      break;
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
      to.submenu.pSubMenuChoices = from.submenu.pSubMenuChoices;
      to.submenu.pSubMenuNames = from.submenu.pSubMenuNames;
      to.submenu.pSubMenuIcons = from.submenu.pSubMenuIcons;
      to.submenu.numberChoices = from.submenu.numberChoices;
      to.submenu.pt2Function = from.submenu.pt2Function;
      to.submenu.bIsActive = FALSE;
      break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      to.actionList.pActionListChoices = from.actionList.pActionListChoices;
      to.actionList.numberChoices = from.actionList.numberChoices;
      to.actionList.pt2Function = from.actionList.pt2Function;
      if (d->control == M_ACTION_LIST) to.actionList.pSelectorIcon = from.actionList.pSelectorIcon;
      to.actionList.FourCharId = from.actionList.FourCharId;
      to.actionList.bConfirm = from.actionList.bConfirm;
      to.actionList.bIsActive = FALSE;
      to.actionList.lastUsedMenuItem = 0;
      break;
    case M_CHECK_LIST:
    case M_CHECK_BOX:
      to.checkList = from.checkList;
      break;
    case M_ACTION_EXT:
      to.actionExt = from.actionExt;
      break;
    case M_LEFT_RIGHT_ACTION:
      to.leftRightAction.left = {from.leftRightAction.left.pText, FALSE, from.leftRightAction.left.fnSelected,
                                 from.leftRightAction.left.fnRelease};
      to.leftRightAction.right = {from.leftRightAction.right.pText, FALSE, from.leftRightAction.right.fnSelected,
                                  from.leftRightAction.right.fnRelease};
      break;
    case M_TABBED_MENU:
      to.tabmenu.pTabMenuNames = from.tabmenu.pTabMenuNames;
      to.tabmenu.numberChoices = from.tabmenu.numberChoices;
      to.tabmenu.pTabActiveIcons = from.tabmenu.pTabActiveIcons;
      to.tabmenu.pTabInactiveIcons = from.tabmenu.pTabInactiveIcons;
      to.tabmenu.pDrawDatabox = from.tabmenu.pDrawDatabox;
      to.tabmenu.pTabActive = from.tabmenu.pTabActive;
      to.tabmenu.bIsActive = FALSE;
      break;
    case M_CHECK_MARK:
      to.checkMark.FourCharId = from.checkMark.FourCharId;
      fetch_value(item, from.checkMark.FourCharId);
      break;
    case M_SELECTION_BUTTONS:
    case M_ALPHA_NUMERIC_ENTRY:
    case M_COMBO_BOX:
      break;
  }

  if (d->control == M_SUB_MENU || d->control == M_SUB_MENU_HOT) {
    const M_SUB_MENU_PARAMETERS& sub = from.submenu;
    for (U32 i = 0; i < sub.numberChoices; ++i) {
      const S32 slot = T_MENU_s32RegisterSubMenu(sub.pSubMenuNames, sub.pSubMenuIcons, i);
      if (slot < 0) {
        H_MEMORY_vFree(item);
        return nullptr;
      }
      if (i == 0) to.submenu.subMenuID = slot;
    }
  } else if (d->control == M_TABBED_MENU) {
    const S32 slot = T_MENU_s32RegisterTabMenu(d);
    if (slot < 0) {
      H_MEMORY_vFree(item);
      return nullptr;
    }
    to.tabmenu.tabMenuID = slot;
  }
  return item;
}

BOOLEAN T_MENU_bInsertItem(MENU_ITEM** ppHead, MENU_ITEM** ppTail, MENU_ITEM* pNew) {
  // The same title: the new contents take the old entry's place.
  for (MENU_ITEM* p = *ppHead; p != nullptr; p = p->pNextMenu) {
    if (p->pMenuTitle != pNew->pMenuTitle) continue;
    MENU_ITEM* next = p->pNextMenu;
    *p = *pNew;
    p->pNextMenu = next;
    H_MEMORY_vFree(pNew);
    T_MENU_vUpdateDisplayStrings(p, FALSE);
    return FALSE;
  }
  pNew->pNextMenu = nullptr;
  if (*ppHead == nullptr) {
    *ppHead = *ppTail = pNew;
    return TRUE;
  }
  if (pNew->priority == NO_PRIORITY) {
    (*ppTail)->pNextMenu = pNew;
    *ppTail = pNew;
    return TRUE;
  }
  MENU_ITEM* head = *ppHead;
  if (pNew->priority < head->priority || head->priority == NO_PRIORITY) {
    pNew->pNextMenu = head;
    *ppHead = pNew;
    return TRUE;
  }
  // Before the first later entry of NO_PRIORITY or of an equal or greater
  // priority; an equal run that starts at the head keeps its head in front.
  MENU_ITEM* prev = head;
  while (prev->pNextMenu != nullptr) {
    const MENU_ITEM* next = prev->pNextMenu;
    if (next->priority == NO_PRIORITY || next->priority >= pNew->priority) break;
    prev = prev->pNextMenu;
  }
  pNew->pNextMenu = prev->pNextMenu;
  prev->pNextMenu = pNew;
  if (pNew->pNextMenu == nullptr) *ppTail = pNew;
  return TRUE;
}

BOOLEAN T_MENU_bDeleteItem(MENU_ITEM** ppHead, MENU_ITEM** ppTail, MENU_TITLE pTitle) {
  MENU_ITEM* prev = nullptr;
  for (MENU_ITEM* p = *ppHead; p != nullptr; prev = p, p = p->pNextMenu) {
    if (p->pMenuTitle != pTitle) continue;
    if (prev == nullptr) {
      *ppHead = p->pNextMenu;
    } else {
      prev->pNextMenu = p->pNextMenu;
    }
    if (*ppTail == p) *ppTail = prev;
    if (*ppHead == nullptr) *ppTail = nullptr;
    H_MEMORY_vFree(p);
    return TRUE;
  }
  return FALSE;
}

void T_MENU_vFreeList(MENU_ITEM** ppHead, MENU_ITEM** ppTail) {
  MENU_ITEM* p = *ppHead;
  while (p != nullptr) {
    MENU_ITEM* next = p->pNextMenu;
    H_MEMORY_vFree(p);
    p = next;
  }
  *ppHead = nullptr;
  *ppTail = nullptr;
}

MENU_ITEM* T_MENU_pCopyItem(const MENU_ITEM* pItem) {
  MENU_ITEM* copy = new_item();
  *copy = *pItem;
  copy->pNextMenu = nullptr;
  return copy;
}

S32 T_MENU_s32RegisterSubMenu(const MENU_TITLE* pSubMenuNames, const ICON* const* pSubMenuIcons, U32 u32Index) {
  if (pSubMenuNames == nullptr) return -1;
  const MENU_TITLE name = pSubMenuNames[u32Index];
  const ICON* icon = pSubMenuIcons != nullptr ? pSubMenuIcons[u32Index] : nullptr;
  for (S32 slot = 0; slot < static_cast<S32>(NUM_SUB_MENUS); ++slot) {
    SUB_MENU& s = s_subMenus[slot];
    if (s.menuRegistered && s.pSubMenuName == name) {
      if (pSubMenuIcons != nullptr && icon != s.pHelperIcon) s.pHelperIcon = icon;
      return slot;
    }
    if (!s.menuRegistered) {
      s = SUB_MENU{};
      s.pSubMenuName = name;
      s.pHelperIcon = icon;
      s.menuRegistered = TRUE;
      if (slot > s_SubMenuIndex) s_SubMenuIndex = slot;
      return slot;
    }
  }
  return -1;
}

S32 T_MENU_s32RegisterTabMenu(const MENU_DESCRIPTOR* d) {
  const M_TAB_MENU_PARAMETERS& p = d->parameters.tabmenu;
  for (S32 slot = 0; slot < static_cast<S32>(NUM_TAB_MENUS); ++slot) {
    TAB_MENU& t = s_tabMenus[slot];
    if (t.menuRegistered && t.pTabMenuName == d->pMenuName) {
      // Only the Dromel tabbed menu takes new tab icons.
      if (d->pMenuName == &Dromel) {
        for (S32 i = 0; i < t.numTabs; ++i) {
          if (p.pTabActiveIcons != nullptr) t.tabs[i].pTabIconActive = p.pTabActiveIcons[i];
          if (p.pTabInactiveIcons != nullptr) t.tabs[i].pTabIconInactive = p.pTabInactiveIcons[i];
        }
      }
      return slot;
    }
    if (t.menuRegistered) continue;
    t = TAB_MENU{};
    t.menuRegistered = TRUE;
    t.pTabMenuName = d->pMenuName;
    t.pTabNames = p.pTabMenuNames;
    const U32 tabs = p.numberChoices < TAB_MENU_MAX_TABS ? p.numberChoices : TAB_MENU_MAX_TABS;
    t.numTabs = static_cast<S16>(tabs);
    t.pDrawDatabox = p.pDrawDatabox;
    t.activeTab = t.numTabs;
    for (U32 i = 0; i < tabs; ++i) {
      TAB_MENU_TAB& tab = t.tabs[i];
      tab.pTabName = p.pTabMenuNames != nullptr ? p.pTabMenuNames[i] : nullptr;
      tab.pTabActive = p.pTabActive != nullptr ? &p.pTabActive[i] : nullptr;
      if (p.pTabActiveIcons != nullptr) tab.pTabIconActive = p.pTabActiveIcons[i];
      if (p.pTabInactiveIcons != nullptr) tab.pTabIconInactive = p.pTabInactiveIcons[i];
      if (t.activeTab == t.numTabs && tab.pTabActive != nullptr && *tab.pTabActive) t.activeTab = static_cast<S32>(i);
    }
    if (slot > s_TabMenuIndex) s_TabMenuIndex = slot;
    return slot;
  }
  return -1;
}

void T_MENU_vClearFloatingMenu(S32 slot) {
  if (slot < 0 || slot >= static_cast<S32>(NUM_FLOATING_MENUS)) return;
  FLOATING_MENU_TYPE& f = s_floatingMenus[slot];
  T_MENU_vFreeList(&f.pFirstItem, &f.pLastItem);
  f.numMenuItems = 0;
  f.pFloatingMenuName = nullptr;
}

void T_MENU_vClearSingleCenteredMenu(S32 slot) {
  if (slot < 0 || slot >= static_cast<S32>(NUM_SINGLE_CENTERED_MENUS)) return;
  SINGLE_CENTERED_MENU_TYPE& s = s_singleCenteredMenus[slot];
  T_MENU_vFreeList(&s.pFirstItem, &s.pLastItem);
  s.numMenuItems = 0;
  s.pSingleCenteredMenuName = nullptr;
}

void T_MENU_vResetState() {
  for (MENU_TAB& t : s_mainMenuTabs) T_MENU_vFreeList(&t.pFirstItem, &t.pLastItem), t = MENU_TAB{};
  for (HOT_MENU& h : s_hotMenus) T_MENU_vFreeList(&h.pFirstItem, &h.pLastItem), h = HOT_MENU{};
  T_MENU_vFreeList(&s_savedHotMenuItems.pFirstItem, &s_savedHotMenuItems.pLastItem);
  s_savedHotMenuItems = USED_BY_ALL_HOT_MENUS{};
  for (SUB_MENU& s : s_subMenus) T_MENU_vFreeList(&s.pFirstItem, &s.pLastItem), s = SUB_MENU{};
  for (INFO_MENU_TYPE& i : s_infoMenus) T_MENU_vFreeList(&i.pFirstItem, &i.pLastItem), i = INFO_MENU_TYPE{};
  for (FLOATING_MENU_TYPE& f : s_floatingMenus) T_MENU_vFreeList(&f.pFirstItem, &f.pLastItem), f = FLOATING_MENU_TYPE{};
  for (SINGLE_CENTERED_MENU_TYPE& s : s_singleCenteredMenus) {
    T_MENU_vFreeList(&s.pFirstItem, &s.pLastItem);
    s = SINGLE_CENTERED_MENU_TYPE{};
  }
  for (TAB_MENU& t : s_tabMenus) {
    T_MENU_vFreeList(&t.pFirstItem, &t.pLastItem);
    for (TAB_MENU_TAB& tab : t.tabs) T_MENU_vFreeList(&tab.pFirstItem, &tab.pLastItem);
    t = TAB_MENU{};
  }
  T_MENU_vFreeList(&s_quickMenu.pFirstItem, &s_quickMenu.pLastItem);
  s_quickMenu = QUICK_MENU{};
  s_lastTabIndex = s_SubMenuIndex = s_InfoMenuIndex = s_TabMenuIndex = 0;

  s_activeMenu = NO_MENU;
  for (MENU_ITEM*& p : s_activeMenuList) p = nullptr;
  s_numActiveMenuItems = 0;
  s_activeMenuItemIndex = 0;
  s_bMenuItemActive = FALSE;
  s_pActiveItemTitle = nullptr;
  s_TopMenuItem = s_BottomMenuItem = 0;
  s_TopSubMenuItem = s_TopInfoMenuItem = s_TopFloatingMenuItem = s_TopSingleCenteredMenuItem = s_TopTabMenuItem = 0;
  s_currentTopOffset = s_currentSubMenuTopOffset = s_currentInfoMenuTopOffset = 0;
  s_currentFloatingMenuTopOffset = s_currentSingleCenteredMenuTopOffset = s_currentTabMenuTopOffset = 0;
  s_menuLevel = 0;
  for (S32 i = 0; i < MAX_MENU_LEVEL; ++i) {
    s_callingMenu[i] = NO_MENU;
    s_activeSubMenu[i] = 0;
  }
  for (MENU_ITEM_RANGE& r : MenuItemRange) r = MENU_ITEM_RANGE{};
  s_activeHotMenu = 0;
  s_activeTab = s_activeInfoMenu = s_activeFloatingMenu = s_activeSingleCenteredMenu = s_activeTabMenu = 0;
  s_bShowMenuList = s_bMenuHidden = s_bLoopSelections = s_bViewkeysRegistered = FALSE;
  s_bReregisterCursorKey = s_bActivatingMainMenu = s_bQuickConfigMenuDisplayed = s_bTabMenuItemActive = FALSE;
  s_u32LastMainMenuIndex = 0;
  s_pLastHotSubMenuTitle = s_pLastSubMenuTitle = nullptr;
  s_bJumpIntoSubMenuReady = s_bJumpIntoTabMenuReady = s_bJumpIntoDromelReady = FALSE;
  s_pJumpTabMenuName = s_pJumpSubMenuName = nullptr;
  s_pExitTimer = nullptr;
  s_timer = 0;
  s_repeatActive = FALSE;
  s_bConfirmActive = FALSE;
  s_minMenuWidth = s_minSelectorWidth = 0;
  s_bExitGraceWanted = s_bExitGraceRunning = FALSE;
  s_u32MenuKeysHeld = 0;
  s_activeItemAnchor = POINT{0, 0};
  s_s32MainMenuOffset = 0;
  s_bIceModel = s_bDrawHotMenuWithTitle = s_bLeftRightActionStarted = FALSE;
  s_u32LastCursorDown = CURSOR_UP;
  s_BottomInfoMenuItem = 0;
}

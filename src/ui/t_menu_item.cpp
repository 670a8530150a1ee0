// Menu entries and containers: building an entry from a registration, its
// place in a container, sub-menu and tabbed-menu slots, and the state of the
// menu task (all guarded by RES_MENU).
#include <atomic>
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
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

// ---- State (guarded by RES_MENU; see t_menu.h) ----
MENU_STATE g_menu;

// ---- The menu task's calls to its peers ----
namespace {
// Gives the peer table a plain two-argument call: the remaining view arguments are the same for
// each layer the menu registers, so they are fixed here.
void register_layer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer) {
  U_VIEW_bRegisterLayer(pfnDraw, layer, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
}
void unregister_layer(LAYER_ID layer) { U_VIEW_bUnRegisterLayer(layer); }
// Goes through T_MENU_peers() instead of calling register_layer directly, so a peer table that
// replaces only vRegisterLayer also receives the sub-menu layer.
void register_sub_menu_layer() { T_MENU_peers().vRegisterLayer(T_MENU_vDrawSubMenuLayer, SUB_MENU_LAYER); }
// Claims are made in the name of M_MENU, and give_back_keys releases under the same name; the two
// have to stay paired.
void claim_keys(U32 keys, KEY_STATE state, BOOLEAN repeat, BOOLEAN accelerate, CURSOR_MODE mode, KEY_USAGE usage) {
  U_KEYBOARD_bRegisterKeys(M_MENU, keys, state, repeat, accelerate, mode, usage);
}
void give_back_keys(U32 keys) { U_KEYBOARD_bUnregisterKeys(M_MENU, keys); }
// The cursor claim of the menu task, with repeat and acceleration or, for a
// left/right action line, without.
void claim_cursor(BOOLEAN repeat) {
  // The one flag is passed twice, as key repeat and as acceleration, so a line gets both or
  // neither.
  U_KEYBOARD_bRegisterKeys(M_MENU, KEY_BIT_CURSOR, KEY_CHANGE, repeat, repeat, CURSOR_4, REGISTER_MENU);
}
void click(BOOLEAN good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

constexpr MENU_PEERS kDefaultPeers = {
    .vRegisterLayer = register_layer,
    .vUnRegisterLayer = unregister_layer,
    .vRegisterSubMenuLayer = register_sub_menu_layer,
    .vRegisterKeys = claim_keys,
    .vUnregisterKeys = give_back_keys,
    .vRegisterCursorKey = claim_cursor,
    .vKeyClick = click,
    .vAskLanguageChange = T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle,
};
// Holds a non-null table at all times: it starts at the defaults and T_MENU_vSetPeers turns null
// into the defaults. That is why T_MENU_peers() can dereference it without a test.
std::atomic<const MENU_PEERS*> s_peers{&kDefaultPeers};
}  // namespace

const MENU_PEERS& T_MENU_peers() { return *s_peers.load(); }
// Null brings the default peers back. Only the pointer is stored, so a table passed in must live
// for as long as it is installed.
void T_MENU_vSetPeers(const MENU_PEERS* pPeers) { s_peers.store(pPeers != nullptr ? pPeers : &kDefaultPeers); }
const MENU_PEERS& T_MENU_defaultPeers() { return kDefaultPeers; }

void T_MENU_vRemoveQuickConfigMenu() {
  MutexGuard lock(RES_MENU);
  T_MENU_peers().vUnRegisterLayer(QUICK_CONFIGURE_LAYER);
  T_MENU_peers().vUnregisterKeys(MENU_KEYS_QUICK | KEY_BIT_CURSOR);
  // Those keys are given back: the next menu's close must not give them back
  // again, which would take the MENU key's own claim from the menu task (after
  // the first boot's quick set-up MENU then opened the main menu only once).
  g_menu.u32MenuKeysHeld &= ~(MENU_KEYS_QUICK | KEY_BIT_CURSOR);
  // Other keys may still be held for the menu; the flag falls only when the mask is empty, so it
  // keeps agreeing with u32MenuKeysHeld.
  if (g_menu.u32MenuKeysHeld == 0) g_menu.bViewkeysRegistered = FALSE;
}

namespace {

// An entry is one block of message memory, owned by its container.
MENU_ITEM* new_item() {
  // The zero fill matters: T_MENU_pMenuItemInitEntry copies only the members its control needs and
  // leaves the rest as null pointers, FALSE flags and zero values.
  auto* item = static_cast<MENU_ITEM*>(H_MEMORY_pvMalloc(sizeof(MENU_ITEM)));
  std::memset(static_cast<void*>(item), 0, sizeof(MENU_ITEM));
  return item;
}

// Fetches the bound item into the entry: the value, and when the item is
// valid its type and format.
void fetch_value(MENU_ITEM* item, FOURCHARID id) {
  // The value and the type are taken under separate conditions. A fetch that succeeds on an item
  // not marked valid still sets the value, while DataType and dataFormat keep what the entry had,
  // which is zero for a new entry.
  DB_DATA_TYPE value{};
  BOOLEAN valid = FALSE;
  DB_ATTRIBUTES extra{};
  if (H_DATABASE_bFetch(id, &value, &valid, &extra)) item->value = value;
  if (valid) {
    item->DataType = extra.DataType;
    item->dataFormat = T_MENU_eDataFormat(extra.DataType);
  }
}

// Copies the binding, the limits table and the texts only. The numeric minValue, maxValue and
// stepValue are not taken from the registration and stay zero at this point.
void copy_slider_refs(M_SLIDER_PARAMETERS& to, const M_SLIDER_PARAMETERS& from) {
  to.FourCharId = from.FourCharId;
  to.pLimits = from.pLimits;
  to.valueStrSuffix = from.valueStrSuffix;
  to.pCtrlTextLeft = from.pCtrlTextLeft;
  to.pCtrlTextRight = from.pCtrlTextRight;
}
}  // namespace

// Picks the text for the current language and does not return null. A language number out of range
// counts as language 0, and a missing translation falls back to entry 0: with language 3 and a
// null third-language entry the caller gets (*pTitle)[0], or an empty string if that is null too.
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

// Builds a detached entry that the caller owns until it hands it to T_MENU_bInsertItem. The switch
// copies the parameters of the one control; the block after it reserves the slots that sub-menu
// and tabbed-menu lines open. Returns null, with the entry already freed, when no slot can be had.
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
      // Only the variable-step kind takes over the level and multiplier tables; for the other two
      // sliders these pointers stay null.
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
      // The bound item is not fetched for a selector here; it starts on its first choice.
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
      // A shrunken list does not take the selector icon, so its pointer stays null.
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
      // The second field of each side is set to FALSE whatever the registration holds, so a new
      // line starts with neither side running.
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
    // These kinds copy nothing, so their parameters stay zeroed.
    case M_SELECTION_BUTTONS:
    case M_ALPHA_NUMERIC_ENTRY:
    case M_COMBO_BOX:
      break;
  }

  // Only the first slot is kept in subMenuID. open_sub_menu later adds the chosen index to it, so
  // the choices of one line need adjacent slots: with three choices in slots 5, 6 and 7, choice 2
  // opens 5 + 2 = 7.
  if (d->control == M_SUB_MENU || d->control == M_SUB_MENU_HOT) {
    const M_SUB_MENU_PARAMETERS& sub = from.submenu;
    if (sub.numberChoices == 0) {
      // A line registered without choices opens the sub-menu of its own
      // title, where its owner puts the lines (no slot: they would be lost).
      const MENU_TITLE own[1] = {d->pMenuName};
      // The local array may go out of scope afterwards, because the slot stores the title own[0]
      // and not the array's address.
      const S32 slot = T_MENU_s32RegisterSubMenu(own, sub.pSubMenuIcons, 0);
      if (slot < 0) {
        H_MEMORY_vFree(item);
        return nullptr;
      }
      to.submenu.subMenuID = slot;
      // With exactly one choice EAST opens the sub-menu directly instead of unfolding a list. The
      // loop below still reads the registration's count of 0 and so does not run.
      to.submenu.numberChoices = 1;
    }
    for (U32 i = 0; i < sub.numberChoices; ++i) {
      const S32 slot = T_MENU_s32RegisterSubMenu(sub.pSubMenuNames, sub.pSubMenuIcons, i);
      if (slot < 0) {
        // The entry is not in a list yet, so nothing else would release it.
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

// Takes ownership of pNew. TRUE means the list grew by one; FALSE means an entry of the same title
// was overwritten and pNew freed, so the caller must neither count it nor use the pointer again.
// The order is ascending priority, with NO_PRIORITY entries at the end.
BOOLEAN T_MENU_bInsertItem(MENU_ITEM** ppHead, MENU_ITEM** ppTail, MENU_ITEM* pNew) {
  // The same title: the new contents take the old entry's place.
  for (MENU_ITEM* p = *ppHead; p != nullptr; p = p->pNextMenu) {
    // Titles are compared by address and not by text, so two tables with equal words are two
    // different entries.
    if (p->pMenuTitle != pNew->pMenuTitle) continue;
    // The assignment overwrites the link as well, so it is saved first and put back; otherwise the
    // rest of the list would be lost. The entry also keeps its old position, even if the new
    // priority differs.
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
  // A head of NO_PRIORITY means that no entry in the list has a priority, since those without one
  // stand last. A new entry with a priority therefore goes in front.
  if (pNew->priority < head->priority || head->priority == NO_PRIORITY) {
    pNew->pNextMenu = head;
    *ppHead = pNew;
    return TRUE;
  }
  // Before the first later entry of NO_PRIORITY or of an equal or greater
  // priority; an equal run that starts at the head keeps its head in front.
  MENU_ITEM* prev = head;
  // In a list of 10, 20, 30 a new 20 stops at prev = 10 and gives 10, new 20, old 20, 30. In a
  // list of 20, 30 it stops at the head and gives old 20, new 20, 30.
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

// Unlinks and frees the entry with this title, compared by address. FALSE means it was not found
// and the list is unchanged; the caller's own item count is not touched.
BOOLEAN T_MENU_bDeleteItem(MENU_ITEM** ppHead, MENU_ITEM** ppTail, MENU_TITLE pTitle) {
  MENU_ITEM* prev = nullptr;
  for (MENU_ITEM* p = *ppHead; p != nullptr; prev = p, p = p->pNextMenu) {
    if (p->pMenuTitle != pTitle) continue;
    if (prev == nullptr) {
      *ppHead = p->pNextMenu;
    } else {
      prev->pNextMenu = p->pNextMenu;
    }
    // When the last entry goes, its predecessor becomes the tail, or null if it was the only
    // entry. T_MENU_bInsertItem appends through the tail, so a stale one would write into freed
    // memory.
    if (*ppTail == p) *ppTail = prev;
    if (*ppHead == nullptr) *ppTail = nullptr;
    H_MEMORY_vFree(p);
    return TRUE;
  }
  return FALSE;
}

// Frees the entries and nulls both ends, but not the container's item count; callers that keep the
// container reset that themselves. An empty list is fine.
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

// A shallow copy in a block of its own: titles, icons and tables are shared with the original. The
// link is cleared so that the copy can join another list without dragging the original's followers
// along.
MENU_ITEM* T_MENU_pCopyItem(const MENU_ITEM* pItem) {
  MENU_ITEM* copy = new_item();
  *copy = *pItem;
  copy->pNextMenu = nullptr;
  return copy;
}

// Finds the slot of this title or takes a free one, so registering a title again returns the same
// slot with its lines intact. Returns -1 when there is no name table or no slot is left.
S32 T_MENU_s32RegisterSubMenu(const MENU_TITLE* pSubMenuNames, const ICON* const* pSubMenuIcons, U32 u32Index) {
  if (pSubMenuNames == nullptr) return -1;
  const MENU_TITLE name = pSubMenuNames[u32Index];
  const ICON* icon = pSubMenuIcons != nullptr ? pSubMenuIcons[u32Index] : nullptr;
  // The scan settles for the first free slot, so a title is found only if no free slot lies before
  // its own. T_MENU_vResetState empties the slots all together, which keeps the used ones packed
  // at the front.
  for (S32 slot = 0; slot < static_cast<S32>(NUM_SUB_MENUS); ++slot) {
    SUB_MENU& s = g_menu.subMenus[slot];
    if (s.menuRegistered && s.pSubMenuName == name) {
      // The icon changes only if the caller brought an icon table; a null entry inside such a
      // table does clear it.
      if (pSubMenuIcons != nullptr && icon != s.pHelperIcon) s.pHelperIcon = icon;
      return slot;
    }
    if (!s.menuRegistered) {
      s = SUB_MENU{};
      s.pSubMenuName = name;
      s.pHelperIcon = icon;
      s.menuRegistered = TRUE;
      if (slot > g_menu.subMenuIndex) g_menu.subMenuIndex = slot;
      return slot;
    }
  }
  return -1;
}

// Like T_MENU_s32RegisterSubMenu, but keyed by the menu's own title and setting up the tabs at the
// same time. A second registration returns the existing slot and leaves its tabs as they are,
// apart from the icon case below. Returns -1 when the slots are used up.
S32 T_MENU_s32RegisterTabMenu(const MENU_DESCRIPTOR* d) {
  const M_TAB_MENU_PARAMETERS& p = d->parameters.tabmenu;
  for (S32 slot = 0; slot < static_cast<S32>(NUM_TAB_MENUS); ++slot) {
    TAB_MENU& t = g_menu.tabMenus[slot];
    if (t.menuRegistered && t.pTabMenuName == d->pMenuName) {
      // Only the Dromel tabbed menu takes new tab icons.
      if (d->pMenuName == &Dromel) {
        // The loop runs to the tab count of the first registration, so the icon tables of a later
        // one must have at least that many entries.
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
    // Registrations with more tabs than the slot's array can hold are cut to TAB_MENU_MAX_TABS.
    const U32 tabs = p.numberChoices < TAB_MENU_MAX_TABS ? p.numberChoices : TAB_MENU_MAX_TABS;
    t.numTabs = static_cast<S16>(tabs);
    t.pDrawDatabox = p.pDrawDatabox;
    // One past the last tab stands for no active tab yet. With four tabs whose flags are off, on,
    // on, off it starts at 4 and the loop settles on 1; if no flag is on it stays at 4.
    t.activeTab = t.numTabs;
    for (U32 i = 0; i < tabs; ++i) {
      TAB_MENU_TAB& tab = t.tabs[i];
      tab.pTabName = p.pTabMenuNames != nullptr ? p.pTabMenuNames[i] : nullptr;
      // Keeps a pointer to the owner's flag and not its present value, so tabs can be switched on
      // and off later. The flag array has to outlive the slot.
      tab.pTabActive = p.pTabActive != nullptr ? &p.pTabActive[i] : nullptr;
      if (p.pTabActiveIcons != nullptr) tab.pTabIconActive = p.pTabActiveIcons[i];
      if (p.pTabInactiveIcons != nullptr) tab.pTabIconInactive = p.pTabInactiveIcons[i];
      if (t.activeTab == t.numTabs && tab.pTabActive != nullptr && *tab.pTabActive) t.activeTab = static_cast<S32>(i);
    }
    if (slot > g_menu.tabMenuIndex) g_menu.tabMenuIndex = slot;
    return slot;
  }
  return -1;
}

// Empties one floating menu for reuse. A slot number out of range is ignored.
void T_MENU_vClearFloatingMenu(S32 slot) {
  if (slot < 0 || slot >= static_cast<S32>(NUM_FLOATING_MENUS)) return;
  FLOATING_MENU_TYPE& f = g_menu.floatingMenus[slot];
  T_MENU_vFreeList(&f.pFirstItem, &f.pLastItem);
  f.numMenuItems = 0;
  f.pFloatingMenuName = nullptr;
}

void T_MENU_vClearSingleCenteredMenu(S32 slot) {
  if (slot < 0 || slot >= static_cast<S32>(NUM_SINGLE_CENTERED_MENUS)) return;
  SINGLE_CENTERED_MENU_TYPE& s = g_menu.singleCenteredMenus[slot];
  T_MENU_vFreeList(&s.pFirstItem, &s.pLastItem);
  s.numMenuItems = 0;
  s.pSingleCenteredMenuName = nullptr;
}

// Each container's list is freed before the container is overwritten with an empty one; the other
// way round the entries would leak. The function takes no lock itself, so the caller must hold
// RES_MENU.
void T_MENU_vResetState() {
  for (MENU_TAB& t : g_menu.mainMenuTabs) T_MENU_vFreeList(&t.pFirstItem, &t.pLastItem), t = MENU_TAB{};
  for (HOT_MENU& h : g_menu.hotMenus) T_MENU_vFreeList(&h.pFirstItem, &h.pLastItem), h = HOT_MENU{};
  T_MENU_vFreeList(&g_menu.savedHotMenuItems.pFirstItem, &g_menu.savedHotMenuItems.pLastItem);
  g_menu.savedHotMenuItems = USED_BY_ALL_HOT_MENUS{};
  for (SUB_MENU& s : g_menu.subMenus) T_MENU_vFreeList(&s.pFirstItem, &s.pLastItem), s = SUB_MENU{};
  for (INFO_MENU_TYPE& i : g_menu.infoMenus) T_MENU_vFreeList(&i.pFirstItem, &i.pLastItem), i = INFO_MENU_TYPE{};
  for (FLOATING_MENU_TYPE& f : g_menu.floatingMenus)
    T_MENU_vFreeList(&f.pFirstItem, &f.pLastItem), f = FLOATING_MENU_TYPE{};
  for (SINGLE_CENTERED_MENU_TYPE& s : g_menu.singleCenteredMenus) {
    T_MENU_vFreeList(&s.pFirstItem, &s.pLastItem);
    s = SINGLE_CENTERED_MENU_TYPE{};
  }
  // A tabbed menu owns a list per tab besides its own, and all of them have to go before the slot
  // is cleared.
  for (TAB_MENU& t : g_menu.tabMenus) {
    T_MENU_vFreeList(&t.pFirstItem, &t.pLastItem);
    for (TAB_MENU_TAB& tab : t.tabs) T_MENU_vFreeList(&tab.pFirstItem, &tab.pLastItem);
    t = TAB_MENU{};
  }
  T_MENU_vFreeList(&g_menu.quickMenu.pFirstItem, &g_menu.quickMenu.pLastItem);
  g_menu.quickMenu = QUICK_MENU{};
  g_menu.lastTabIndex = g_menu.subMenuIndex = g_menu.infoMenuIndex = g_menu.tabMenuIndex = 0;

  g_menu.activeMenu = NO_MENU;
  for (MENU_ITEM*& p : g_menu.activeMenuList) p = nullptr;
  g_menu.numActiveMenuItems = 0;
  g_menu.activeMenuItemIndex = 0;
  g_menu.bMenuItemActive = FALSE;
  g_menu.pActiveItemTitle = nullptr;
  g_menu.topMenuItem = g_menu.bottomMenuItem = 0;
  g_menu.topSubMenuItem = g_menu.topInfoMenuItem = g_menu.topFloatingMenuItem = g_menu.topSingleCenteredMenuItem =
      g_menu.topTabMenuItem = 0;
  g_menu.currentTopOffset = g_menu.currentSubMenuTopOffset = g_menu.currentInfoMenuTopOffset = 0;
  g_menu.currentFloatingMenuTopOffset = g_menu.currentSingleCenteredMenuTopOffset = g_menu.currentTabMenuTopOffset = 0;
  g_menu.menuLevel = 0;
  for (S32 i = 0; i < MAX_MENU_LEVEL; ++i) {
    g_menu.callingMenu[i] = NO_MENU;
    g_menu.activeSubMenu[i] = 0;
  }
  for (MENU_ITEM_RANGE& r : g_menu.menuItemRange) r = MENU_ITEM_RANGE{};
  g_menu.activeHotMenu = 0;
  g_menu.activeTab = g_menu.activeInfoMenu = g_menu.activeFloatingMenu = g_menu.activeSingleCenteredMenu =
      g_menu.activeTabMenu = 0;
  g_menu.bShowMenuList = g_menu.bMenuHidden = g_menu.bLoopSelections = g_menu.bViewkeysRegistered = FALSE;
  g_menu.bReregisterCursorKey = g_menu.bActivatingMainMenu = g_menu.bQuickConfigMenuDisplayed =
      g_menu.bTabMenuItemActive = FALSE;
  g_menu.u32LastMainMenuIndex = 0;
  g_menu.pLastHotSubMenuTitle = g_menu.pLastSubMenuTitle = nullptr;
  g_menu.bJumpIntoSubMenuReady = g_menu.bJumpIntoTabMenuReady = g_menu.bJumpIntoDromelReady = FALSE;
  g_menu.pJumpTabMenuName = g_menu.pJumpSubMenuName = nullptr;
  g_menu.pExitTimer = nullptr;
  g_menu.timer = 0;
  g_menu.repeatActive = FALSE;
  g_menu.bConfirmActive = FALSE;
  g_menu.minMenuWidth = g_menu.minSelectorWidth = 0;
  g_menu.bExitGraceWanted = g_menu.bExitGraceRunning = FALSE;
  // Clears only the record of held keys; neither keys nor layers are given back to the peers by
  // this function.
  g_menu.u32MenuKeysHeld = 0;
  g_menu.activeItemAnchor = POINT{0, 0};
  g_menu.s32MainMenuOffset = 0;
  g_menu.bIceModel = g_menu.bDrawHotMenuWithTitle = g_menu.bLeftRightActionStarted = FALSE;
  g_menu.u32LastCursorDown = CURSOR_UP;
  g_menu.bottomInfoMenuItem = 0;
}

// The menu task's handlers of the registration and removal messages: how
// each message changes the containers. A message naming a container that
// does not exist is dropped silently; the caller releases every message.
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "ui/t_menu.h"

namespace {

// The list a count belongs with.
struct ListRef {
  // Addresses of the container's own end pointers, so an insert or delete can change the first or
  // last entry in place.
  MENU_ITEM** head;
  MENU_ITEM** tail;
  S16* count;  // null: the list keeps no count
};

// Inserts; on a new line counts it and rebuilds the open menu's list.
void insert_and_count(const ListRef& list, MENU_ITEM* item) {
  // An entry that could not be built ends here, so callers may pass the result of
  // T_MENU_pMenuItemInitEntry unchecked.
  if (item == nullptr) return;
  if (T_MENU_bInsertItem(list.head, list.tail, item)) {
    // The count is raised before the rebuild, so list and count already agree when the open menu
    // is built again.
    if (list.count != nullptr) ++*list.count;
    T_MENU_vUpdateActiveMenuList();
  }
}

// The mirror of insert_and_count: a title that is not in the list changes neither the count nor
// the open menu.
void delete_and_count(const ListRef& list, MENU_TITLE title) {
  if (T_MENU_bDeleteItem(list.head, list.tail, title)) {
    if (list.count != nullptr) --*list.count;
    T_MENU_vUpdateActiveMenuList();
  }
}

// Titles are compared by address, not by text. Callers pass a name that is not null, so a slot
// emptied by T_MENU_vUnregisterMenuTab cannot match.
MENU_TAB* find_tab(MENU_TITLE name) {
  // lastTabIndex is the highest slot used, hence the inclusive test: with 2, slots 0, 1 and 2 are
  // searched. The second bound keeps the index inside the array.
  for (S32 i = 0; i <= g_menu.lastTabIndex && i < static_cast<S32>(NUM_TAB_PRIORITIES); ++i) {
    if (g_menu.mainMenuTabs[i].pTabTitle == name) return &g_menu.mainMenuTabs[i];
  }
  return nullptr;
}

SUB_MENU* find_sub_menu(MENU_TITLE name) {
  for (S32 i = 0; i <= g_menu.subMenuIndex && i < static_cast<S32>(NUM_SUB_MENUS); ++i) {
    // The name alone is not enough; the slot must also be marked as registered.
    if (g_menu.subMenus[i].menuRegistered && g_menu.subMenus[i].pSubMenuName == name) return &g_menu.subMenus[i];
  }
  return nullptr;
}

INFO_MENU_TYPE* find_info_menu(MENU_TITLE name) {
  for (S32 i = 0; i <= g_menu.infoMenuIndex && i < static_cast<S32>(NUM_INFO_MENUS); ++i) {
    // The null test keeps a null name from matching a free slot.
    if (g_menu.infoMenus[i].pInfoMenuName != nullptr && g_menu.infoMenus[i].pInfoMenuName == name)
      return &g_menu.infoMenus[i];
  }
  return nullptr;
}

// Searches in two steps, first the menu and then its tab. The first menu bearing the name decides:
// if it lacks the tab the result is null, and later slots are not tried.
TAB_MENU_TAB* find_tab_menu_tab(MENU_TITLE menuName, MENU_TITLE tabName, S32 lastSlot) {
  for (S32 i = 0; i <= lastSlot && i < static_cast<S32>(NUM_TAB_MENUS); ++i) {
    TAB_MENU& t = g_menu.tabMenus[i];
    // The first unregistered slot ends the search, so tab menus have to fill their slots from the
    // front without gaps.
    if (!t.menuRegistered) break;
    if (t.pTabMenuName != menuName) continue;
    for (S32 k = 0; k < t.numTabs; ++k) {
      if (t.tabs[k].pTabName == tabName) return &t.tabs[k];
    }
    return nullptr;
  }
  return nullptr;
}

// Returns an index rather than a pointer because the callers compare it with activeFloatingMenu. A
// null name gives -1 at once, since free slots also carry a null name.
S32 find_floating_menu(MENU_TITLE name) {
  if (name == nullptr) return -1;
  for (S32 i = 0; i < static_cast<S32>(NUM_FLOATING_MENUS); ++i) {
    if (g_menu.floatingMenus[i].pFloatingMenuName == name) return i;
  }
  return -1;
}

// These overloads let one insert and one delete routine serve every kind of container. The
// pointers refer into the container itself, so a ListRef is meant for immediate use.
ListRef list_of(MENU_TAB& t) { return {&t.pFirstItem, &t.pLastItem, &t.numMenuItems}; }
ListRef list_of(SUB_MENU& s) { return {&s.pFirstItem, &s.pLastItem, &s.numMenuItems}; }
ListRef list_of(INFO_MENU_TYPE& s) { return {&s.pFirstItem, &s.pLastItem, &s.numMenuItems}; }
ListRef list_of(HOT_MENU& s) { return {&s.pFirstItem, &s.pLastItem, &s.numMenuItems}; }
ListRef list_of(FLOATING_MENU_TYPE& s) { return {&s.pFirstItem, &s.pLastItem, &s.numMenuItems}; }
// The tabs of a tab menu keep no count, which the two routines above accept as a null pointer.
ListRef list_of(TAB_MENU_TAB& s) { return {&s.pFirstItem, &s.pLastItem, nullptr}; }

// Express-menu lines: for every slot that takes the line a fresh entry.
void register_express_line(const MSG_ADD_MENU_ITEM* m) {
  // A line for one view creates that view's express menu when there is none. Only the view is
  // compared here: if the view already has a menu for another pane, no second one is made and the
  // line is dropped further down.
  if (m->view != USED_BY_ALL) {
    bool exists = false;
    for (const HOT_MENU& h : g_menu.hotMenus) exists = exists || h.view == m->view;
    if (!exists) T_MENU_vRegisterHotMenu(m->view, m->splitType);
  }
  for (HOT_MENU& h : g_menu.hotMenus) {
    // USED_BY_NONE marks a free slot, so a line for all views goes to each slot in use and skips
    // the free ones.
    const bool match = h.view == m->view || (h.view != USED_BY_NONE && m->view == USED_BY_ALL);
    if (!match) continue;
    // Entries are linked through their own pointers, so one entry cannot sit in two lists and each
    // menu gets a fresh one.
    MENU_ITEM* item = T_MENU_pMenuItemInitEntry(m);
    if (item == nullptr) continue;
    if (m->view == USED_BY_ALL) {
      // Lines for all views are also kept in a separate list, from which T_MENU_vRegisterHotMenu
      // fills menus created later.
      MENU_ITEM* kept = T_MENU_pMenuItemInitEntry(m);
      if (kept != nullptr &&
          T_MENU_bInsertItem(&g_menu.savedHotMenuItems.pFirstItem, &g_menu.savedHotMenuItems.pLastItem, kept)) {
        ++g_menu.savedHotMenuItems.numMenuItems;
      }
    } else if (h.type != m->splitType) {
      // The view's express menu is for another pane: the line is dropped.
      H_MEMORY_vFree(item);
      // The entry has just been freed, so the insert below must be skipped.
      continue;
    }
    insert_and_count(list_of(h), item);
  }
}

}  // namespace

// The priority is also the slot index, so a second tab with the same priority replaces title, icon
// and level in place. The tab's list of lines is not touched.
void T_MENU_vRegisterMenuTab(const MSG_ADD_MENU_TAB* pMsg) {
  const S32 slot = pMsg->priority;
  if (slot < 0 || slot >= NUM_TAB_PRIORITIES) return;
  MENU_TAB& t = g_menu.mainMenuTabs[slot];
  t.pTabTitle = pMsg->pTabName;
  t.pTabIcon = pMsg->pTabIcon;
  t.activeLevel = pMsg->menuUserLevel;
  t.bTabActive = TRUE;
  // The index only grows here, and removing a tab does not lower it, so loops up to it must expect
  // empty slots in between.
  if (slot > g_menu.lastTabIndex) g_menu.lastTabIndex = slot;
  T_MENU_vUpdateActiveMenuList();
}

// The first name that is set picks the container, in the order tab, submenu, info menu, tab menu.
// Each branch returns even when its container is not found; otherwise such a line would fall
// through into the express menus.
void T_MENU_vRegisterMenuItem(const MSG_ADD_MENU_ITEM* m) {
  if (m->pTabName != nullptr) {
    MENU_TAB* t = find_tab(m->pTabName);
    if (t != nullptr) insert_and_count(list_of(*t), T_MENU_pMenuItemInitEntry(m));
    return;
  }
  if (m->pSubMenuName != nullptr) {
    SUB_MENU* s = find_sub_menu(m->pSubMenuName);
    if (s != nullptr) insert_and_count(list_of(*s), T_MENU_pMenuItemInitEntry(m));
    return;
  }
  if (m->pInfoMenuName != nullptr) {
    INFO_MENU_TYPE* i = find_info_menu(m->pInfoMenuName);
    if (i != nullptr) insert_and_count(list_of(*i), T_MENU_pMenuItemInitEntry(m));
    return;
  }
  if (m->pTabMenuName != nullptr) {
    TAB_MENU_TAB* tab = find_tab_menu_tab(m->pTabMenuName, m->descriptor.pTabMenuTab, g_menu.tabMenuIndex);
    if (tab != nullptr) insert_and_count(list_of(*tab), T_MENU_pMenuItemInitEntry(m));
    return;
  }
  // The quick menu is chosen by the split type whatever the view says, so this test has to come
  // before the express menus.
  if (m->splitType == SPLIT_QUICK_WINDOW) {
    insert_and_count({&g_menu.quickMenu.pFirstItem, &g_menu.quickMenu.pLastItem, &g_menu.quickMenu.numMenuItems},
                     T_MENU_pMenuItemInitEntry(m));
    return;
  }
  register_express_line(m);
}

// A pair of view and pane that already has a menu is left as it is, with its lines. With no free
// slot the request has no effect.
void T_MENU_vRegisterHotMenu(LAYER_ID view, SPLIT_WINDOW_TYPE type) {
  for (const HOT_MENU& h : g_menu.hotMenus) {
    if (h.view == view && h.type == type) return;
  }
  for (HOT_MENU& h : g_menu.hotMenus) {
    if (h.view != USED_BY_NONE) continue;
    // Resets the whole slot, so no old ends or count remain before the saved lines are linked in.
    h = HOT_MENU{};
    h.view = view;
    h.type = type;
    for (const MENU_ITEM* p = g_menu.savedHotMenuItems.pFirstItem; p != nullptr; p = p->pNextMenu) {
      // The saved lines are copied, because the originals must stay linked in their own list for
      // the next menu.
      if (T_MENU_bInsertItem(&h.pFirstItem, &h.pLastItem, T_MENU_pCopyItem(p))) ++h.numMenuItems;
    }
    // Stops after the first free slot; without this every free slot would become a menu for the
    // same view.
    return;
  }
}

// Looks for the name first and for a free slot only when that fails, so registering a name twice
// does not use two slots. With slots A, free, B, a message for B gets slot 2 and one for C gets
// slot 1.
void T_MENU_vRegisterInfoMenu(const MSG_ADD_INFO_MENU* pMsg) {
  S32 slot = -1;
  for (S32 i = 0; i < static_cast<S32>(NUM_INFO_MENUS) && slot < 0; ++i) {
    if (g_menu.infoMenus[i].pInfoMenuName == pMsg->pInfoMenuName) slot = i;
  }
  for (S32 i = 0; i < static_cast<S32>(NUM_INFO_MENUS) && slot < 0; ++i) {
    if (g_menu.infoMenus[i].pInfoMenuName == nullptr) slot = i;
  }
  // All slots are taken by other names, so the message is dropped.
  if (slot < 0) return;
  g_menu.infoMenus[slot].pInfoMenuName = pMsg->pInfoMenuName;
  // find_info_menu searches up to this index, so it has to cover the new slot.
  if (slot > g_menu.infoMenuIndex) g_menu.infoMenuIndex = slot;
}

void T_MENU_vRegisterFloatingMenu(const MSG_ADD_FLOATING_MENU* pMsg) {
  // handle_registration already holds RES_MENU when it calls this, so the lock has to allow
  // nesting by the same task.
  MutexGuard lock(RES_MENU);
  // While a floating menu is open nothing is registered, since the slot cleared below could be the
  // one in use.
  if (g_menu.activeMenu != FLOATING_MENU) {
    S32 slot = static_cast<S32>(NUM_FLOATING_MENUS) - 1;  // all four taken: the last is reused
    for (S32 i = 0; i < static_cast<S32>(NUM_FLOATING_MENUS); ++i) {
      const MENU_TITLE name = g_menu.floatingMenus[i].pFloatingMenuName;
      // A free slot or one with the same name will do, whichever comes first.
      if (name == nullptr || name == pMsg->pFloatingMenuName) {
        slot = i;
        break;
      }
    }
    T_MENU_vClearFloatingMenu(slot);
    FLOATING_MENU_TYPE& f = g_menu.floatingMenus[slot];
    f.pFloatingMenuName = pMsg->pFloatingMenuName;
    f.GoToKeyHandler = pMsg->GoToKeyHandler;
    f.ExitKeyHandler = pMsg->ExitKeyHandler;
    f.bDisplayAltName = pMsg->bDisplayAltName;
    // Zeroed even when no alternative name is wanted, so a reused slot does not keep the text of
    // its predecessor.
    std::memset(f.aStrAltName, 0, sizeof f.aStrAltName);
    if (pMsg->bDisplayAltName) {
      std::memcpy(f.aStrAltName, pMsg->aStrAltName, sizeof f.aStrAltName);
      // The end is forced before widening because T_MENU_vWidenInPlace measures the text by its
      // zero byte. In a wide-text language only the characters that fit in half the buffer remain.
      f.aStrAltName[MENU_ALT_NAME_SIZE - 1] = '\0';
      T_MENU_vWidenInPlace(f.aStrAltName, sizeof f.aStrAltName);
    }
  }
}

void T_MENU_vRegisterFloatingMenuItem(const MSG_ADD_MENU_ITEM* pMsg) {
  MutexGuard lock(RES_MENU);
  // For floating menu lines pTabName carries the name of the floating menu, not of a main tab.
  const S32 slot = find_floating_menu(pMsg->pTabName);
  if (slot >= 0) {
    MENU_ITEM* item = T_MENU_pMenuItemInitEntry(pMsg);
    // Only a built entry is marked active; a null one passes on to insert_and_count, which ignores
    // it.
    if (item != nullptr) item->bActive = TRUE;
    insert_and_count(list_of(g_menu.floatingMenus[slot]), item);
  }
}

// Acted on only while a floating menu is open, and never on the one on
// screen: its entries stay until it closes.
void T_MENU_vUnregisterFloatingMenuItem(const MSG_REMOVE_MENU* pMsg) {
  MutexGuard lock(RES_MENU);
  const S32 slot = find_floating_menu(pMsg->pTabName);
  if (g_menu.activeMenu == FLOATING_MENU && slot >= 0 && slot != g_menu.activeFloatingMenu) {
    delete_and_count(list_of(g_menu.floatingMenus[slot]), pMsg->pMenuName);
  }
}

// Follows the same conditions as the removal of a single line, but clears the whole slot.
void T_MENU_vUnregisterFloatingMenu(const MSG_REMOVE_FLOATING_MENU* pMsg) {
  MutexGuard lock(RES_MENU);
  const S32 slot = find_floating_menu(pMsg->pFloatingMenuName);
  if (g_menu.activeMenu == FLOATING_MENU && slot >= 0 && slot != g_menu.activeFloatingMenu)
    T_MENU_vClearFloatingMenu(slot);
}

void T_MENU_vRegisterSingleCenteredMenuItem(const MSG_ADD_SINGLE_CENTERED_MENU_ITEM* pMsg) {
  MutexGuard lock(RES_MENU);
  // Built before anything is changed, so a failure leaves the open menu and the old entry as they
  // were.
  MENU_ITEM* built = T_MENU_pMenuItemInitEntry(&pMsg->descriptor, pMsg->pMenuIcon);
  if (built != nullptr) {
    // The open menu's list may still point at the old entry: drop it first.
    g_menu.numActiveMenuItems = 0;
    T_MENU_vClearSingleCenteredMenu(0);
    SINGLE_CENTERED_MENU_TYPE& s = g_menu.singleCenteredMenus[0];
    MENU_ITEM* item = T_MENU_pCopyItem(built);
    // The list takes the copy, so the entry first built is released here.
    H_MEMORY_vFree(built);
    // Forced, so that a slider fetches its value even while repeatActive is set.
    T_MENU_vUpdateDisplayStrings(item, TRUE);
    item->bActive = TRUE;
    T_MENU_bInsertItem(&s.pFirstItem, &s.pLastItem, item);
    // Set rather than counted up, because the list was cleared just before.
    s.numMenuItems = 1;
    // The menu is known by the title of its one line; a removal message has to carry that same
    // title pointer.
    s.pSingleCenteredMenuName = item->pMenuTitle;
    s.bLoopSelection = pMsg->bLoopSelection;

    // The active menu is switched before the list is rebuilt below, so the rebuild already finds
    // the new menu as the open one.
    g_menu.activeMenu = SINGLE_CENTERED_MENU;
    T_MENU_vPublishActiveMenu();
    g_menu.menuLevel = 0;
    // The scroll offsets of the other menu kinds are reset too, so no position from an earlier
    // menu survives.
    g_menu.currentTopOffset = g_menu.currentSubMenuTopOffset = g_menu.currentInfoMenuTopOffset = 0;
    g_menu.currentFloatingMenuTopOffset = g_menu.currentSingleCenteredMenuTopOffset = g_menu.currentTabMenuTopOffset =
        0;
    // The highlight goes to the only line, index 0.
    g_menu.activeMenuItemIndex = 0;
    g_menu.bMenuItemActive = TRUE;
    T_MENU_vUpdateActiveMenuList();
    if (pMsg->bDisplayMenu) {
      // When the menu is to be displayed its layer is registered; otherwise only the highlighted
      // line's texts are refreshed, and only if the rebuilt list is not empty.
      T_MENU_peers().vRegisterSubMenuLayer();
    } else if (g_menu.numActiveMenuItems > 0) {
      T_MENU_vUpdateDisplayStrings(g_menu.activeMenuList[g_menu.activeMenuItemIndex], FALSE);
    }
  }
}

// Acted on only while the single-centred menu is open and its highlighted
// line is not the first; the menu is then emptied and forgets its name while
// it stays open. The open list is emptied first, so no entry it still shows
// is freed under it.
void T_MENU_vUnregisterSingleCenteredMenu(const MSG_REMOVE_SINGLE_CENTERED_MENU* pMsg) {
  MutexGuard lock(RES_MENU);
  SINGLE_CENTERED_MENU_TYPE& s = g_menu.singleCenteredMenus[0];
  if (g_menu.activeMenu == SINGLE_CENTERED_MENU && g_menu.activeMenuItemIndex != 0 &&
      s.pSingleCenteredMenuName == pMsg->pSingleCenteredMenuName) {
    g_menu.numActiveMenuItems = 0;
    T_MENU_vClearSingleCenteredMenu(0);
    // Rebuilds from the emptied menu, after its entries are gone from the open list.
    T_MENU_vUpdateActiveMenuList();
  }
}

// Picks the container by the first name set, like registration, and returns even if it is not
// found. A message without any of the three names is meant for the express menus.
void T_MENU_vUnregisterMenuItem(const MSG_REMOVE_MENU* m) {
  if (m->pTabName != nullptr) {
    MENU_TAB* t = find_tab(m->pTabName);
    if (t != nullptr) delete_and_count(list_of(*t), m->pMenuName);
    return;
  }
  if (m->pSubMenuName != nullptr) {
    SUB_MENU* s = find_sub_menu(m->pSubMenuName);
    if (s != nullptr) delete_and_count(list_of(*s), m->pMenuName);
    return;
  }
  if (m->pTabMenuName != nullptr) {
    // Searches with the last possible slot as the bound instead of tabMenuIndex; the first
    // unregistered slot still ends the search.
    TAB_MENU_TAB* tab = find_tab_menu_tab(m->pTabMenuName, m->pTabMenuTab, static_cast<S32>(NUM_TAB_MENUS) - 1);
    if (tab != nullptr) delete_and_count(list_of(*tab), m->pMenuName);
    return;
  }
  // The saved copy has to go as well, or the next express menu created would bring the line back.
  if (m->view == USED_BY_ALL &&
      T_MENU_bDeleteItem(&g_menu.savedHotMenuItems.pFirstItem, &g_menu.savedHotMenuItems.pLastItem, m->pMenuName)) {
    --g_menu.savedHotMenuItems.numMenuItems;
  }
  for (HOT_MENU& h : g_menu.hotMenus) {
    // SPLIT_FULL_WINDOW stands for any pane here: a menu of SPLIT_LEFT_WINDOW loses the line for a
    // message with left or full, but not for one with right.
    const bool match = (h.view == m->view && (h.type == m->splitType || m->splitType == SPLIT_FULL_WINDOW)) ||
                       (h.view != USED_BY_NONE && m->view == USED_BY_ALL);
    if (match) delete_and_count(list_of(h), m->pMenuName);
  }
}

// Empties the slot's title and active flag but leaves its list of lines and lastTabIndex alone.
void T_MENU_vUnregisterMenuTab(const MSG_REMOVE_TAB* pMsg) {
  for (S32 i = 0; i <= g_menu.lastTabIndex && i < static_cast<S32>(NUM_TAB_PRIORITIES); ++i) {
    MENU_TAB& t = g_menu.mainMenuTabs[i];
    if (t.pTabTitle != pMsg->pTabName) continue;
    t.pTabTitle = nullptr;
    t.bTabActive = FALSE;
    // Only the removal of the selected tab moves the selection. It goes to the first active tab
    // from SETUP_TAB_PRIORITY upwards, or to 0 if there is none. The removed tab cannot be picked
    // again, as its flag is already cleared.
    if (g_menu.activeTab == i) {
      g_menu.activeTab = 0;
      for (S32 k = SETUP_TAB_PRIORITY; k <= g_menu.lastTabIndex && k < NUM_TAB_PRIORITIES; ++k) {
        if (g_menu.mainMenuTabs[k].bTabActive) {
          g_menu.activeTab = k;
          break;
        }
      }
    }
    T_MENU_vUpdateActiveMenuList();
    return;
  }
}

namespace {

// Cmd tells which record the message really is, so each case must cast to the type its sender
// filled in. The lock is held for the whole switch, which covers the handlers that do not lock for
// themselves.
BOOLEAN handle_registration(GENERIC_MESSAGE* pMsg) {
  BOOLEAN handled = TRUE;
  MutexGuard lock(RES_MENU);
  switch (pMsg->Cmd) {
    case CMD_ID_REGISTER_MENU_TAB:
      T_MENU_vRegisterMenuTab(reinterpret_cast<MSG_ADD_MENU_TAB*>(pMsg));
      break;
    case CMD_ID_REGISTER_MENU_ITEM:
      T_MENU_vRegisterMenuItem(reinterpret_cast<MSG_ADD_MENU_ITEM*>(pMsg));
      break;
    case CMD_ID_REGISTER_HOT_MENU: {
      const auto* m = reinterpret_cast<MSG_ADD_HOT_MENU*>(pMsg);
      T_MENU_vRegisterHotMenu(m->view, m->type);
      break;
    }
    case CMD_ID_REGISTER_INFO_MENU:
      T_MENU_vRegisterInfoMenu(reinterpret_cast<MSG_ADD_INFO_MENU*>(pMsg));
      break;
    case CMD_ID_REGISTER_FLOATING_MENU:
      T_MENU_vRegisterFloatingMenu(reinterpret_cast<MSG_ADD_FLOATING_MENU*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_FLOATING_MENU:
      T_MENU_vUnregisterFloatingMenu(reinterpret_cast<MSG_REMOVE_FLOATING_MENU*>(pMsg));
      break;
    case CMD_ID_REGISTER_FLOATING_MENU_ITEM:
      T_MENU_vRegisterFloatingMenuItem(reinterpret_cast<MSG_ADD_MENU_ITEM*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_FLOATING_MENU_ITEM:
      T_MENU_vUnregisterFloatingMenuItem(reinterpret_cast<MSG_REMOVE_MENU*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU:
      T_MENU_vUnregisterSingleCenteredMenu(reinterpret_cast<MSG_REMOVE_SINGLE_CENTERED_MENU*>(pMsg));
      break;
    case CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM:
      T_MENU_vRegisterSingleCenteredMenuItem(reinterpret_cast<MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_MENU_TAB:
      T_MENU_vUnregisterMenuTab(reinterpret_cast<MSG_REMOVE_TAB*>(pMsg));
      break;
    case CMD_ID_UNREGISTER_MENU_ITEM:
      T_MENU_vUnregisterMenuItem(reinterpret_cast<MSG_REMOVE_MENU*>(pMsg));
      break;
    default:
      // Tells the caller that the message is of another kind and nothing was changed.
      handled = FALSE;
      break;
  }
  return handled;
}

}  // namespace

BOOLEAN T_MENU_bHandleRegistration(GENERIC_MESSAGE* pMsg) {
  // The lock is taken and released inside this call, so RES_MENU is free again before the view is
  // signalled.
  const BOOLEAN handled = handle_registration(pMsg);
  // A menu on screen shows the lines added or removed while it is open (a
  // transducer changed in the open Sonar tab rebuilds that tab).
  if (handled && g_menu.activeMenu != NO_MENU) L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return handled;
}

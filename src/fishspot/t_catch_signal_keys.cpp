// The fishing-spot menu's keys: exit and the cursor pad move between the
// tab row, the rows of a tab, an open list and an open flyout column, and
// change, open or run the highlighted item; and the menu's closing.
#include <cstring>

#include "board/h_keyboard.h"
#include "fishspot/Cfs.h"
#include "fishspot/t_catch_signal_menu.h"
#include "fishspot/t_catch_signal_menu_util.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// Turns key messages into moves of the menu's focus or changes of the highlighted item.
// T_CATCH_SIGNAL_vHandleKey picks a handler by key, and state_of derives the focus from the tab's
// row index and the selected-item pointers, which the drawing fills in. The handlers change
// indexes, pointers and values and return a Sound, which play turns into semaphore signals at the
// end. Closing the menu gives up the keys first, then the layer, and clears the menu-up flag last.
void T_CATCH_SIGNAL_vCloseMenu() {
  U_KEYBOARD_bUnregisterKeys(M_CATCH_SIGNAL, CFS_MENU_KEYS);
  U_VIEW_bUnRegisterLayer(NAV_CATCH_SIGNAL_LAYER);
  log_me("[%d]%s: unregister NAV_CATCH_SIGNAL_LAYER\n", __LINE__, __func__);
  s_bCatchSignalMenuUp.store(FALSE);
}

namespace {

// The handlers return one of these instead of signalling themselves, so the click and the redraw
// are requested after the state has changed.
enum class Sound { Normal, GoodOnly, BadOnly, ViewOnly, BadThenView, BadThenNormal };

void play(Sound s) {
  switch (s) {
    case Sound::Normal:
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case Sound::GoodOnly:
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      break;
    case Sound::BadOnly:
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      break;
    case Sound::ViewOnly:
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case Sound::BadThenView:
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case Sound::BadThenNormal:
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
  }
}

// A slider key: the usual sounds when pressed once, only the screen while held.
Sound slider_sound(bool atLimit, U32 u32Count) {
  // At the limit a held key still gives the bad click on every repeat; only the good click is
  // dropped.
  if (u32Count != 1) return atLimit ? Sound::BadThenView : Sound::ViewOnly;
  return atLimit ? Sound::BadThenNormal : Sound::Normal;
}

enum class State { TabRow, Flyout, List, ItemRow };

// Tests from the innermost level outward: while a flyout column has the focus the list's pointer
// is set as well, so testing the list first would hide the column.
State state_of(const CFS_TAB* tab) {
  if (tab->s16CurrentMenuIndex == 0) return State::TabRow;
  if (s_pSelectedFlyoutSubmenuItem.load() != nullptr) return State::Flyout;
  if (s_pSelectedSubmenuItem.load() != nullptr) return State::List;
  return State::ItemRow;
}

void close_flyout() {
  // The owner is fetched while the column is still open. Its index goes back to 0, which matches
  // no row because rows count from 1.
  CFS_menu_item* owner = CFS_pFlyoutOwner();
  s_pFirstFlyoutSubmenu.store(nullptr);
  s_pSelectedFlyoutSubmenuItem.store(nullptr);
  if (owner != nullptr) owner->s16CurrentFlyoutSubMenuIndex = 0;
}

void close_list() {
  CFS_menu_item* owner = CFS_pListOwner();
  // An open column belongs to an item of this list, so it is closed first, while the list is still
  // in place.
  if (s_pFirstFlyoutSubmenu.load() != nullptr || s_pSelectedFlyoutSubmenuItem.load() != nullptr) close_flyout();
  {
    // Both pointers change under one hold of the lock, so a thread that holds RES_CFS never sees
    // only one of them cleared.
    MutexGuard lock(RES_CFS);
    s_pFirstSubmenu.store(nullptr);
    s_pSelectedSubmenuItem.store(nullptr);
  }
  if (owner != nullptr) owner->s16CurrentSubMenuIndex = 0;
}

// Each press leaves one level. From an open column four presses are needed: column, list, back to
// the tab row, and then the menu closes.
Sound exit_key(CFS_TAB* tab) {
  if (tab->s16CurrentMenuIndex == 0) {
    T_CATCH_SIGNAL_vCloseMenu();
  } else if (s_pSelectedFlyoutSubmenuItem.load() != nullptr || s_pFirstFlyoutSubmenu.load() != nullptr) {
    close_flyout();
  } else if (s_pFirstSubmenu.load() != nullptr) {
    close_list();
  } else {
    tab->s16CurrentMenuIndex = 0;
  }
  return Sound::GoodOnly;
}

// Steps a 1-based row within 1..n, wrapping at both ends.
S16 step(S16 row, S16 n, int dir) {
  // An empty list leaves the row as it is. With four rows, down from 4 gives 1 and up from 1 gives
  // 4.
  if (n < 1) return row;
  if (dir < 0) return row > 1 ? static_cast<S16>(row - 1) : n;
  return row < n ? static_cast<S16>(row + 1) : 1;
}

Sound vertical_key(CFS_TAB* tab, int dir) {
  switch (state_of(tab)) {
    case State::Flyout: {
      CFS_menu_item* owner = CFS_pFlyoutOwner();
      if (owner != nullptr) {
        owner->s16CurrentFlyoutSubMenuIndex =
            step(owner->s16CurrentFlyoutSubMenuIndex, owner->s16NumFlyoutSubMenuItems, dir);
      }
      break;
    }
    case State::List: {
      CFS_menu_item* owner = CFS_pListOwner();
      // Called before the active count is read, because the step must wrap at the number of active
      // items.
      T_CATCH_SIGNAL_vSetActiveMenuItems();
      if (owner != nullptr) {
        owner->s16CurrentSubMenuIndex = step(owner->s16CurrentSubMenuIndex, s_s16ActiveSubMenus.load(), dir);
      }
      // Has to follow the step, so that the visible window is worked out for the new row.
      T_CATCH_SIGNAL_vFindTopAndBottom();
      break;
    }
    case State::TabRow:
    case State::ItemRow: {
      // The tab row is row 0 of a ring of n + 1 rows.
      const S16 n = tab->s16NumMenuItems;
      const S16 i = tab->s16CurrentMenuIndex;
      if (dir < 0) {
        // With five rows, up from the tab row goes to row 5, and down from row 5 returns to 0, the
        // tab row.
        tab->s16CurrentMenuIndex = i > 0 ? static_cast<S16>(i - 1) : n;
      } else {
        tab->s16CurrentMenuIndex = i < n ? static_cast<S16>(i + 1) : 0;
      }
      break;
    }
  }
  return Sound::Normal;
}

void switch_tab(int dir) {
  const S16 tab = s_s16CurrentTab.load();
  // Adding the number of tabs keeps the left side of % from going negative: from tab 0 a step of
  // -1 gives (0 + 3 - 1) % 3 = 2.
  s_s16CurrentTab.store(static_cast<S16>((tab + CFS_NUM_TABS + dir) % CFS_NUM_TABS));
}

// The choices that follow a changed selector of a tab's rows.
void rebuild_choices(const CFS_menu_item* p) {
  // A new species rebuilds the time of year and then the time of day; a new time of year rebuilds
  // only the time of day.
  if (CFS_bSameTitle(p->pMenuTitle, CFS_pcEnglish(&CFS_Target_Species))) {
    T_CATCH_SIGNAL_vModifyMenu(&CFS_Time_of_Year);
    T_CATCH_SIGNAL_vModifyMenu(&CFS_Time_of_Day);
  } else if (CFS_bSameTitle(p->pMenuTitle, CFS_pcEnglish(&CFS_Time_of_Year))) {
    T_CATCH_SIGNAL_vModifyMenu(&CFS_Time_of_Day);
  }
}

// Changes the row's value and passes it on through CFS_vWriteValue in one step; setting the
// selection alone would leave out the write.
void set_value(CFS_menu_item* p, S16 s16Value) {
  p->s16CurrentSelection = s16Value;
  CFS_vWriteValue(p);
}

S16 max_depth() { return static_cast<S16>(Cfs_GetMaxDepth(s_eCurrentDepthUnit.load())); }

Sound left_key(CFS_TAB* tab, const MSG_KEY_CHANGE* pKey) {
  switch (state_of(tab)) {
    case State::TabRow:
      switch_tab(-1);
      break;
    case State::Flyout:
    case State::List: {
      CFS_menu_item* p = s_pSelectedSubmenuItem.load();
      if (p == nullptr) break;
      if (p->eMenuType == SLIDER) {
        const bool atLimit = p->s16CurrentSelection <= 0;
        if (!atLimit) set_value(p, static_cast<S16>(p->s16CurrentSelection - 1));
        return slider_sound(atLimit, pKey->count);
      }
      // For a checkbox this takes 1 to 0, so the left key can clear it but not set it.
      if (p->s16CurrentSelection > 0) set_value(p, static_cast<S16>(p->s16CurrentSelection - 1));
      break;
    }
    case State::ItemRow: {
      CFS_menu_item* p = s_pSelectedMenuItem.load();
      // Among a tab's own rows the left key changes selectors only, and it stops at the first
      // choice.
      if (p != nullptr && p->eMenuType == SELECTOR && p->s16CurrentSelection > 0) {
        set_value(p, static_cast<S16>(p->s16CurrentSelection - 1));
        rebuild_choices(p);
      }
      break;
    }
  }
  return Sound::Normal;
}

bool is(const CFS_menu_item* p, CFS_PHRASE pTitle) { return CFS_bSameTitle(p->pMenuTitle, CFS_pcEnglish(pTitle)); }

Sound right_in_list(CFS_menu_item* p, const MSG_KEY_CHANGE* pKey) {
  switch (p->eMenuType) {
    case CHECKBOX:
      // This item can be set here but not cleared: the right key makes it 1 and resets the four
      // regions to 0, even if it was already set.
      if (is(p, &CFS_Entire_Lake)) {
        if (p->s16CurrentSelection == 0) set_value(p, 1);
        constexpr S16 tab = CFS_TabIndex(CFS_TabTag::ADVANCED);
        for (CFS_PHRASE region : {&CFS_Inlets, &CFS_Main_Lake_Channel, &CFS_Coves_Bays_with_Inlets,
                                  &CFS_Coves_Bays_Side_Channel}) {
          T_CATCH_SIGNAL_vResetValue(region, &CFS_Lake_Region, tab, 0);
        }
      } else {
        set_value(p, p->s16CurrentSelection == 0 ? 1 : 0);
      }
      break;
    case SELECTOR:
      if (p->s16CurrentSelection < p->s16NumChoices - 1) set_value(p, static_cast<S16>(p->s16CurrentSelection + 1));
      break;
    case SLIDER: {
      // A value above the maximum also counts as being at the limit, so the key cannot raise it
      // further.
      const bool atLimit = p->s16CurrentSelection >= max_depth();
      if (!atLimit) set_value(p, static_cast<S16>(p->s16CurrentSelection + 1));
      return slider_sound(atLimit, pKey->count);
    }
    case FLYOUT_SUBMENU:
      // The index is set before the column is published, so the view task finds a first row to
      // highlight as soon as it sees the column.
      p->s16CurrentFlyoutSubMenuIndex = 1;
      s_pFirstFlyoutSubmenu.store(p->pFlyoutSubMenu);
      break;
    default:
      break;
  }
  return Sound::Normal;
}

void right_in_row(CFS_menu_item* p) {
  switch (p->eMenuType) {
    case SELECTOR:
      if (p->s16CurrentSelection < p->s16NumChoices - 1) {
        set_value(p, static_cast<S16>(p->s16CurrentSelection + 1));
        rebuild_choices(p);
      }
      break;
    case ACTION:
    case PNG_ACTION:
      // Runs in the thread that handles the key, before the click is signalled. A row without a
      // function does nothing but still gets the normal sound.
      if (p->p2Function != nullptr) p->p2Function();
      break;
    case CHECKBOX:
      set_value(p, p->s16CurrentSelection == 0 ? 1 : 0);
      break;
    case POPUP:
    case FLYOUT:
      // Popups and flyouts open the same way, with the first row highlighted; the drawing tells
      // them apart by the owner's type.
      s_pFirstSubmenu.store(p->pSubMenu);
      p->s16CurrentSubMenuIndex = 1;
      T_CATCH_SIGNAL_vFindTopAndBottom();
      break;
    default:
      break;
  }
}

Sound right_key(CFS_TAB* tab, const MSG_KEY_CHANGE* pKey) {
  switch (state_of(tab)) {
    case State::TabRow:
      switch_tab(+1);
      break;
    case State::Flyout: {
      CFS_menu_item* p = s_pSelectedFlyoutSubmenuItem.load();
      if (p->eMenuType == ACTION && p->p2Function != nullptr) p->p2Function();
      break;
    }
    case State::List:
      return right_in_list(s_pSelectedSubmenuItem.load(), pKey);
    case State::ItemRow: {
      CFS_menu_item* p = s_pSelectedMenuItem.load();
      // The pointer comes from the drawing and is null until a selected row has been drawn.
      if (p != nullptr) right_in_row(p);
      break;
    }
  }
  return Sound::Normal;
}

}  // namespace

void T_CATCH_SIGNAL_vHandleKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return;
  CFS_TAB* tab = CFS_pCurrentTab();
  Sound sound = Sound::Normal;
  if (pKey->key == KEY_BIT_EXIT) {
    sound = exit_key(tab);
  } else if (pKey->key == KEY_BIT_CURSOR) {
    switch (pKey->cursor) {
      case CURSOR_NORTH:
        sound = vertical_key(tab, -1);
        break;
      case CURSOR_SOUTH:
        sound = vertical_key(tab, +1);
        break;
      case CURSOR_WEST:
        sound = left_key(tab, pKey);
        break;
      case CURSOR_EAST:
        sound = right_key(tab, pKey);
        break;
      default:
        // Other cursor values change nothing and make no click, but still ask for a redraw.
        sound = Sound::ViewOnly;
        break;
    }
  } else {
    log_me("[%d]%s: received %d\n", __LINE__, __func__, static_cast<int>(pKey->key));
    // Keys without a function here give the bad click when pressed; their other states end here
    // without sound or redraw.
    if (pKey->state != KEY_DOWN) return;
    sound = Sound::BadOnly;
  }
  play(sound);
}

// What the fishing-spot menu's tests share: the service tables and database,
// the fixed tabs built as the task builds them at start-up, the criteria
// notices served as the task serves them, a stand-in for the menu's drawing
// (which records the highlighted items and runs the scroll window, as the
// view task's drawing does), keys, the clicks in the order they were given,
// and the keyboard's and view's mailboxes read back. Everything the menu keeps
// process-wide is put back at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/h_keyboard.h"
#include "fishspot/t_catch_signal_menu.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "support/svc_fixture.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

namespace catch_signal_test {

constexpr S16 kOptions = CFS_TabIndex(CFS_TabTag::OPTIONS);
constexpr S16 kSpecies = CFS_TabIndex(CFS_TabTag::SPECIES);
constexpr S16 kAdvanced = CFS_TabIndex(CFS_TabTag::ADVANCED);

// The items the task subscribes to, in its order.
inline const char* const kSubscribed[] = {"SUDP", "CS09", "CS10", "CS11", "CS13", "CS14", "CS28",
                                          "CS31", "CS33", "CS34", "CS35", "CS36", "CS39"};

inline U32 u32(const char (&id)[5]) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

inline U32 u32_of(const char* id) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &v, nullptr, nullptr);
  return v;
}

inline std::string english(CFS_PHRASE p) { return p != nullptr ? (*p)[0] : "(none)"; }

// Puts every piece of the menu's process-wide state back to a fresh process's.
inline void reset_menu_state() {
  for (S16 t = 0; t < CFS_NUM_TABS; ++t) T_CATCH_SIGNAL_vFreeTab(t);
  s_s16CurrentTab = 0;
  for (std::atomic<CFS_menu_item*>* p : {&s_pSelectedMenuItem, &s_pFirstSubmenu, &s_pSelectedSubmenuItem,
                                         &s_pFirstFlyoutSubmenu, &s_pSelectedFlyoutSubmenuItem}) {
    p->store(nullptr);
  }
  s_s16ActiveSubMenus = 0;
  s_s16TopMenuIndex = 0;
  s_s16BottomMenuIndex = 0;
  for (std::atomic<BOOLEAN>* b : {&s_bPopupMenuUp, &s_bScrollUp, &s_bScrollDown, &s_bCatchSignalMenuUp,
                                  &s_bCFSLoadingComplete, &s_bReloadSpecies, &s_bSearching, &s_bNoResults}) {
    b->store(FALSE);
  }
  s_eCurrentDepthUnit = U_FEET;
  s_pFishSearch = nullptr;
  s_AdvancedSearch = nullptr;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    H_DATABASE_vInit();
    T_MESSAGEBOX_vResetForTests();
    reset_menu_state();
    L_MBOX_DefineSema(M_CATCH_SIGNAL, SEMA_MBOX_CATCHSIGNAL);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    for (const char* id : kSubscribed) {
      H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), M_CATCH_SIGNAL, TRUE,
                                                FALSE, FALSE);
    }
    T_CATCH_SIGNAL_vBuildOptionsTab();
    T_CATCH_SIGNAL_vBuildAdvancedTab();
    serve();
    s_AdvancedSearch = &record_;
    s_bCatchSignalMenuUp = TRUE;
    s_bCFSLoadingComplete = TRUE;
    drain(M_KEYB);
    drain(M_VIEW);
    sounds();
  }
  void TearDown() override {
    reset_menu_state();
    T_MESSAGEBOX_vResetForTests();
    serve();
    drain(M_KEYB);
    drain(M_VIEW);
    sounds();
    test_support::end_virtual_clock();
  }

  // The task's handling of the criteria notices waiting in its mailbox, until none is left.
  static void serve() {
    for (int i = 0; i < 1000; ++i) {
      MsgHeader* h = L_MBOX_Receive(M_CATCH_SIGNAL);
      if (h == nullptr) return;
      const auto* msg = reinterpret_cast<const MESSAGE_NEW_DATA*>(h);
      if (msg->Header.Cmd == CMD_ID_NEW_DATA) {
        const U32 value = msg->dbValue.u32Val;
        T_CATCH_SIGNAL_vHandleNewData(msg->FourCharId, &value);
      }
      H_MEMORY_vDumpMail(h);
    }
    ADD_FAILURE() << "the notices do not end";
  }

  // Per message: its command, then the key mask or the layer.
  static std::vector<std::vector<U32>> drain(MBOX m) {
    std::vector<std::vector<U32>> out;
    while (MsgHeader* msg = L_MBOX_Receive(m)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      std::vector<U32> rec{static_cast<U32>(g->Cmd)};
      if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        rec.push_back(reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(msg)->keys);
      } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
        rec.push_back(static_cast<U32>(reinterpret_cast<const MSG_UNREGISTER_LAYER*>(msg)->layer));
      }
      out.push_back(rec);
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }

  // The clicks and screen updates given since the last look, oldest first.
  static std::vector<SEMA> sounds() {
    const SEMA list[] = {SEMA_KEYCLICK_GOOD, SEMA_KEYCLICK_BAD, SEMA_VIEW_UPDATE, 0};
    std::vector<SEMA> out;
    while (test_support::signalled(SEMA_KEYCLICK_GOOD) || test_support::signalled(SEMA_KEYCLICK_BAD) ||
           test_support::signalled(SEMA_VIEW_UPDATE)) {
      out.push_back(L_SEMA_WaitMultiple(list));
    }
    return out;
  }

  // The n-th item (1-based) of a list, counting only the shown ones when `visible`.
  static CFS_menu_item* nth(CFS_menu_item* p, S16 n, bool visible) {
    for (S16 i = 0; p != nullptr; p = p->pNextMenu) {
      if (visible && p->bActive == FALSE) continue;
      if (++i == n) return p;
    }
    return nullptr;
  }

  // What the menu's drawing records while it draws: the selected row's item,
  // the highlighted row of an open popup (after the scroll-window update) or
  // flyout column.
  static void draw() {
    CFS_TAB& tab = s_CFSMenuTabs[s_s16CurrentTab.load()];
    if (tab.s16CurrentMenuIndex > 0) s_pSelectedMenuItem = nth(tab.pFirstItem, tab.s16CurrentMenuIndex, false);
    CFS_menu_item* owner = s_pSelectedMenuItem.load();
    if (s_pFirstSubmenu.load() == nullptr || owner == nullptr) {
      s_bPopupMenuUp = FALSE;
      return;
    }
    if (owner->eMenuType == POPUP) {
      s_bPopupMenuUp = TRUE;
      T_CATCH_SIGNAL_vFindTopAndBottom();
      s_pSelectedSubmenuItem = nth(s_pFirstSubmenu.load(), owner->s16CurrentSubMenuIndex, true);
      s_bPopupMenuUp = FALSE;
    } else if (owner->eMenuType == FLYOUT) {
      T_CATCH_SIGNAL_vSetActiveMenuItems();
      s_pSelectedSubmenuItem = nth(s_pFirstSubmenu.load(), owner->s16CurrentSubMenuIndex, false);
      CFS_menu_item* group = s_pSelectedSubmenuItem.load();
      if (s_pFirstFlyoutSubmenu.load() != nullptr && group != nullptr) {
        s_pSelectedFlyoutSubmenuItem = nth(s_pFirstFlyoutSubmenu.load(), group->s16CurrentFlyoutSubMenuIndex, false);
      } else {
        s_pSelectedFlyoutSubmenuItem = nullptr;
      }
    }
  }

  // One key as the keyboard task posts it, then the notices it caused, then a drawing.
  static void key(U32 u32Key, CURSOR_POSITION cursor = CURSOR_UP, U32 u32Count = 1, KEY_STATE state = KEY_DOWN) {
    MSG_KEY_CHANGE k{};
    k.key = u32Key;
    k.state = state;
    k.count = u32Count;
    k.cursor = cursor;
    T_CATCH_SIGNAL_vHandleKey(&k);
    serve();
    draw();
  }
  static void up() { key(KEY_BIT_CURSOR, CURSOR_NORTH); }
  static void down() { key(KEY_BIT_CURSOR, CURSOR_SOUTH); }
  static void left(U32 n = 1) { key(KEY_BIT_CURSOR, CURSOR_WEST, n); }
  static void right(U32 n = 1) { key(KEY_BIT_CURSOR, CURSOR_EAST, n); }
  static void exit_key() { key(KEY_BIT_EXIT); }

  // Goes to row `row` of the tab shown (from its tab row, no list open) and draws.
  static void go_row(S16 row) {
    for (std::atomic<CFS_menu_item*>* p : {&s_pFirstSubmenu, &s_pSelectedSubmenuItem, &s_pFirstFlyoutSubmenu,
                                           &s_pSelectedFlyoutSubmenuItem}) {
      p->store(nullptr);
    }
    s_CFSMenuTabs[s_s16CurrentTab.load()].s16CurrentMenuIndex = 0;
    for (S16 i = 0; i < row; ++i) down();
  }
  // Opens the popup of Advanced row `row` and moves to its visible row `item`.
  static void open_popup(S16 row, S16 item = 1) {
    s_s16CurrentTab = kAdvanced;
    go_row(row);
    right();
    for (S16 i = 1; i < item; ++i) down();
  }

  static CFS_menu_item* find(CFS_PHRASE title, CFS_PHRASE parent, S16 tab = kAdvanced) {
    return T_CATCH_SIGNAL_pFindItem(title, parent, tab);
  }
  static bool shown(CFS_PHRASE title, CFS_PHRASE parent) {
    const CFS_menu_item* p = find(title, parent);
    return p != nullptr && p->bActive != FALSE;
  }

  static std::string head_box() {
    char text[1024];
    T_MESSAGEBOX_vCopyHeadStatement(text, sizeof text);
    return text;
  }

  CAdvancedSearchData record_{};
};

}  // namespace catch_signal_test

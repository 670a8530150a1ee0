// A double of the menu and view tasks for the sonar menu tests: "TMNU" and
// "TVUE" are published, and every message the registration calls post is
// taken from the two mailboxes and kept as a plain record, in order.
// The sonar's settings come from FakeSonarDb.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fake_sonar_db.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "sonar/s_transducer_menus.h"
#include "support/svc_fixture.h"
#include "ui/u_menu.h"
#include "ui/u_view.h"

namespace menu_rec {

// Turns the messages that the sonar menu code posts to the menu and view mailboxes into flat
// records a test can search. The fixture publishes both mailboxes in the database, the code under
// test posts to them, and take or take_views empties one and passes each message through decode
// before freeing it. What was posted earlier stays queued until it is taken, so a test that wants
// only the messages of one call has to drain the mailbox before that call. The helpers at the end
// pick records by kind and title or look for a pane.
enum KIND {
  ADD_ITEM,
  REMOVE_ITEM,
  ADD_TAB,
  REMOVE_TAB,
  ADD_HOT_MENU,
  ADD_SUB_MENU,
  CLEAR_MENUS,
  ADD_LAYER,
  REMOVE_LAYER,
  OTHER
};

// One record serves every kind of message, and fields that a kind does not carry keep the defaults
// given here. The pointers are those the sender passed, not copies, so they are good only while
// the sender's tables live.
struct Rec {
  KIND kind = OTHER;
  MENU_TITLE title = nullptr;
  MENU_TITLE tab = nullptr;
  MENU_TITLE subMenu = nullptr;
  LAYER_ID view = USED_BY_NONE;
  SPLIT_WINDOW_TYPE split = SPLIT_FULL_WINDOW;
  MENU_PRIORITY priority = NO_PRIORITY;
  MENU_USER_LEVEL level = M_BASIC;
  MENU_CONTROL control = M_SLIDER;
  FOURCHARID item = 0;
  U32 count = 0;  // choices of a selector
  const U32* values = nullptr;
  const MENU_TITLE* texts = nullptr;
  const ICON* const* icons = nullptr;
  const ICON* icon = nullptr;
  const MENU_LIMITS* limits = nullptr;
  MENU_TITLE leftText = nullptr;
  MENU_FUNCTION action = nullptr;
  // Layers.
  LAYER_ID whereUsed = USED_BY_NONE;
  DRAW_FUNCTION* draw = nullptr;
  FOURCHARID displayFlag = 0;
  FOURCHARID splitControl = 0;
  U32 user = 0;
};

// Reads the command from the common header first and only then casts to the message type that
// belongs to it. An unknown command gives a record of kind OTHER, so it still shows up in the
// count and order.
inline Rec decode(MSGHEADER* m) {
  Rec r;
  const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
  switch (g->Cmd) {
    case CMD_ID_REGISTER_MENU_ITEM: {
      const auto* a = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(m);
      r.kind = ADD_ITEM;
      r.title = a->descriptor.pMenuName;
      r.tab = a->pTabName;
      r.subMenu = a->pSubMenuName;
      r.view = a->view;
      r.split = a->splitType;
      r.priority = a->descriptor.menuPriority;
      r.level = a->descriptor.menuUserLevel;
      r.control = a->descriptor.control;
      r.icon = a->pMenuIcon;
      const CONTROL_PARAMETERS& p = a->descriptor.parameters;
      // The parameters are read by control type, since each control has its own member; reading
      // another control's member would give meaningless values.
      switch (r.control) {
        case M_SELECTION_BOX:
          r.item = p.selector.FourCharId;
          r.count = p.selector.numberSelections;
          r.values = p.selector.pSelectionValueArray;
          r.texts = p.selector.pSelectionList;
          r.icons = p.selector.pSelectionIcons;
          break;
        // The three slider controls share one parameter layout.
        case M_SLIDER:
        case M_SLIDER_VARIABLE_STEP:
        case M_SLIDER_IMMEDIATE:
          r.item = p.slider.FourCharId;
          r.limits = p.slider.pLimits;
          r.leftText = p.slider.pCtrlTextLeft;
          break;
        case M_PROGRESS_BAR:
          r.item = p.progress.FourCharId;
          r.limits = p.progress.pLimits;
          r.leftText = p.progress.pCtrlTextLeft;
          break;
        case M_ACTION:
        case M_ACTION_HOT:
          r.action = p.action.pt2Function;
          break;
        // Other controls keep item 0 and null pointers; the control field still tells which one it
        // was.
        default:
          break;
      }
      break;
    }
    case CMD_ID_UNREGISTER_MENU_ITEM: {
      const auto* a = reinterpret_cast<const MSG_REMOVE_MENU*>(m);
      r.kind = REMOVE_ITEM;
      r.title = a->pMenuName;
      r.tab = a->pTabName;
      r.subMenu = a->pSubMenuName;
      r.view = a->view;
      r.split = a->splitType;
      break;
    }
    case CMD_ID_REGISTER_MENU_TAB: {
      const auto* a = reinterpret_cast<const MSG_ADD_MENU_TAB*>(m);
      r.kind = ADD_TAB;
      r.title = a->pTabName;
      r.level = a->menuUserLevel;
      r.icon = a->pTabIcon;
      break;
    }
    case CMD_ID_UNREGISTER_MENU_TAB:
      r.kind = REMOVE_TAB;
      r.title = reinterpret_cast<const MSG_REMOVE_TAB*>(m)->pTabName;
      break;
    case CMD_ID_REGISTER_HOT_MENU: {
      const auto* a = reinterpret_cast<const MSG_ADD_HOT_MENU*>(m);
      r.kind = ADD_HOT_MENU;
      r.view = a->view;
      r.split = a->type;
      break;
    }
    case CMD_ID_REGISTER_SUB_MENU:
      r.kind = ADD_SUB_MENU;
      r.title = reinterpret_cast<const MSG_ADD_SUB_MENU*>(m)->pSubMenuName;
      break;
    case CMD_ID_CLEAR_MENU:
      r.kind = CLEAR_MENUS;
      break;
    case CMD_ID_REGISTER_LAYER: {
      const auto* a = reinterpret_cast<const MSG_REGISTER_LAYER*>(m);
      r.kind = ADD_LAYER;
      // For layers the view field holds the layer itself, and whereUsed the place it is registered
      // for.
      r.view = a->layer;
      r.whereUsed = a->where_used;
      r.draw = a->pDrawFunction;
      r.displayFlag = a->fcidDisplayFlag;
      r.split = a->eLocation;
      r.splitControl = a->fcidSplitControl;
      r.user = a->user;
      break;
    }
    case CMD_ID_UNREGISTER_LAYER: {
      const auto* a = reinterpret_cast<const MSG_UNREGISTER_LAYER*>(m);
      r.kind = REMOVE_LAYER;
      r.view = a->layer;
      r.split = a->eLocation;
      break;
    }
    default:
      break;
  }
  return r;
}

// Service tables, the database with both mailboxes published, FakeSonarDb
// installed; records drained by take().
class MenuRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    // The database is started before the two mailbox items are written to it.
    H_DATABASE_vInit();
    // Published as a mailbox that never expires, so the entry stays in place however far a test
    // moves the clock.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    db.install();
    // The menus' own state (the maximum range, CHIRP, the enabled
    // transducer) as a fresh process has it, before and after every test.
    S_TRANSDUCER_vResetMenuState();
  }
  void TearDown() override {
    // The reset comes before the two drains, so that anything it posts is removed as well and
    // cannot reach the next test.
    S_TRANSDUCER_vResetMenuState();
    take();
    take_views();
    db.uninstall();
    test_support::end_virtual_clock();
  }

  // The menu messages posted since the last call, in order.
  std::vector<Rec> take() { return drain(M_MENU); }
  std::vector<Rec> take_views() { return drain(M_VIEW); }

  // Empties the mailbox until it returns null. Each message is decoded before it is dumped,
  // because the record is filled from the message's memory.
  static std::vector<Rec> drain(U32 mbox) {
    std::vector<Rec> out;
    while (MSGHEADER* m = L_MBOX_Receive(mbox)) {
      out.push_back(decode(m));
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }

  // The item changes in the fake database only; no notice is sent.
  void set_ice(bool on) { db.set(FOURCC("SICE"), on ? 1 : 0); }

  FakeSonarDb& db = FakeSonarDb::instance();
};

// Records of a kind with a title.
inline std::vector<Rec> with(const std::vector<Rec>& recs, KIND kind, MENU_TITLE title) {
  std::vector<Rec> out;
  for (const Rec& r : recs) {
    // Titles are compared as pointers, so the test has to pass the same title object the menu code
    // used, not an equal text.
    if (r.kind == kind && r.title == title) out.push_back(r);
  }
  return out;
}
// The kind is not looked at, and a record without a pane has the defaults USED_BY_NONE and
// SPLIT_FULL_WINDOW, so the list should be narrowed to one kind first.
inline bool has_pane(const std::vector<Rec>& recs, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  return std::any_of(recs.begin(), recs.end(), [&](const Rec& r) { return r.view == view && r.split == split; });
}

}  // namespace menu_rec

// What the sonar history asks of the keyboard and menu tasks: the keys the
// ice flasher view claims and gives back on a view change, and the "Bottom
// Range" slider offered while bottom lock is on.
#include <cstring>
#include <string>
#include <vector>

#include "history_env.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_priority.h"

namespace {

using history_test::HistoryEnv;

// Claims and withdrawals are flattened into this one shape, so a test can compare both kinds in
// the order they arrived. Both messages supply cmd, keys and mailbox; for a withdrawal keys()
// fills the other fields with fixed values.
struct KeyClaim {
  U32 cmd;
  U32 keys;
  KEY_STATE state;
  CURSOR_MODE mode;
  KEY_USAGE usage;
  MBOX mailbox;
};

// The name is a copy, so a line stays valid after the message it came from has been freed.
struct MenuLine {
  U32 cmd;
  std::string name;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  MENU_PRIORITY priority;
  const ICON* icon;
};

// Records what the hook functions see. The lambdas installed in SetUp capture nothing, so their
// state has to live in statics; these outlive a test, which is why SetUp resets all three.
struct FlasherCalls {
  static BOOLEAN& cursor() {
    static BOOLEAN on = FALSE;
    return on;
  }
  static std::vector<BOOLEAN>& setups() {
    static std::vector<BOOLEAN> s;
    return s;
  }
  static std::vector<LAYER_ID>& key_checks() {
    static std::vector<LAYER_ID> v;
    return v;
  }
};

class KeysAndMenus : public HistoryEnv {
 protected:
  // The base environment comes first, then the two mailboxes, then the hooks; the hook table is
  // filled before install() is called.
  void SetUp() override {
    HistoryEnv::SetUp();
    L_MBOX_DefineSema(M_KEYB, SEMA_MBOX_KEYB);
    L_MBOX_DefineSema(M_MENU, SEMA_MBOX_MENU);
    // Publishes the two mailbox numbers as database items as well, stored as U32 with the type
    // D_MAILBOX and no expiry.
    for (auto [item, mbox] : {std::pair{FOURCC("TKBD"), M_KEYB}, std::pair{FOURCC("TMNU"), M_MENU}}) {
      H_DATABASE_bUpdateEverythingU32(item, static_cast<U32>(mbox), P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    }
    FlasherCalls::cursor() = FALSE;
    FlasherCalls::setups().clear();
    FlasherCalls::key_checks().clear();
    hooks.table.flasherCursorOn = [] { return FlasherCalls::cursor(); };
    hooks.table.circularFlasherSetup = [](BOOLEAN ice) { FlasherCalls::setups().push_back(ice); };
    hooks.table.checkKeysForView = [](LAYER_ID view, SPLIT_WINDOW_TYPE) { FlasherCalls::key_checks().push_back(view); };
    hooks.install();
  }
  // Drains both mailboxes through the readers, which free each message, so nothing a test left
  // unread survives into the base teardown.
  void TearDown() override {
    keys();
    menus();
    HistoryEnv::TearDown();
  }

  // Empties the keyboard mailbox in arrival order until a receive returns null. A second call
  // therefore sees only what was sent since the first, and the tests rely on that to separate one
  // view change from the next.
  static std::vector<KeyClaim> keys() {
    std::vector<KeyClaim> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_KEYB)) {
      const U32 cmd = reinterpret_cast<const GENERIC_MESSAGE*>(m)->Cmd;
      if (cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(m);
        out.push_back({cmd, r->keys, r->state, r->cursor_mode, r->usage, r->mailbox});
      } else if (cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(m);
        // A withdrawal is given placeholder state, mode and usage here, so these three say nothing
        // about the message; compare cmd, keys or mailbox.
        out.push_back({cmd, r->keys, KEY_UP, NOT_CURSOR_KEY, REGISTER_BASIC, r->mailbox});
      }
      // Runs for other commands too, which are dropped but still freed. It must follow the copy,
      // because r points into the same message.
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  // Works like keys() for the menu mailbox. The first entry of the name table becomes the line's
  // name.
  static std::vector<MenuLine> menus() {
    std::vector<MenuLine> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_MENU)) {
      const U32 cmd = reinterpret_cast<const GENERIC_MESSAGE*>(m)->Cmd;
      if (cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const auto* r = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(m);
        out.push_back(
            {cmd, (*r->descriptor.pMenuName)[0], r->view, r->splitType, r->descriptor.menuPriority, r->pMenuIcon});
      } else if (cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
        const auto* r = reinterpret_cast<const MSG_REMOVE_MENU*>(m);
        // Priority 0 and the null icon are fillers, not values from the removal message.
        out.push_back({cmd, (*r->pMenuName)[0], r->view, r->splitType, static_cast<MENU_PRIORITY>(0), nullptr});
      }
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
};

TEST_F(KeysAndMenus, IceFlasherViewClaimsItsKeysAndGivesThemBack) {
  s_bFlasherICEOn.store(TRUE);
  // The cursor is what brings in the claim on keys 8; the next test leaves it off and gets two
  // claims instead of three.
  FlasherCalls::cursor() = TRUE;
  vVerifyAndUpdateWindowSettings(SONAR_ICE_VIEW_PRIORITY);
  EXPECT_TRUE(keys().empty()) << "no flasher pane: no keys";
  vVerifyAndUpdateWindowSettings(SONAR_FLASHER_ICE_PRIORITY);
  const std::vector<KeyClaim> claimed = keys();
  ASSERT_EQ(claimed.size(), 3u);
  EXPECT_EQ(claimed[0].keys, 8u);
  EXPECT_EQ(claimed[0].state, KEY_DOWN);
  EXPECT_EQ(claimed[1].keys, 96u);
  EXPECT_EQ(claimed[1].state, KEY_DOWN);
  EXPECT_EQ(claimed[2].keys, 16u);
  EXPECT_EQ(claimed[2].state, KEY_CHANGE);
  EXPECT_EQ(claimed[2].mode, CURSOR_8);
  for (const KeyClaim& k : claimed) {
    EXPECT_EQ(k.cmd, static_cast<U32>(CMD_ID_REGISTER_FOR_KEYS));
    EXPECT_EQ(k.usage, REGISTER_VIEW);
    EXPECT_EQ(k.mailbox, M_HISTORY);
  }
  EXPECT_TRUE(s_bFlasherCursorRegistered.load());

  vVerifyAndUpdateWindowSettings(SONAR_ICE_VIEW_PRIORITY);
  // The claims were already drained above, so these three are purely the withdrawals, expected in
  // the same order as the claims.
  const std::vector<KeyClaim> given = keys();
  ASSERT_EQ(given.size(), 3u);
  EXPECT_EQ(given[0].keys, 8u);
  EXPECT_EQ(given[1].keys, 96u);
  EXPECT_EQ(given[2].keys, 16u);
  for (const KeyClaim& k : given) EXPECT_EQ(k.cmd, static_cast<U32>(CMD_ID_UNREGISTER_FOR_KEYS));
  EXPECT_FALSE(s_bFlasherCursorRegistered.load());
  EXPECT_EQ(FlasherCalls::key_checks(), std::vector<LAYER_ID>{SONAR_ICE_VIEW_PRIORITY});
  // Three view updates leave three setup calls, each passed TRUE.
  EXPECT_EQ(FlasherCalls::setups(), (std::vector<BOOLEAN>{TRUE, TRUE, TRUE}));
}

TEST_F(KeysAndMenus, FlasherWithoutItsCursorLeavesExitAndOpenWaterClaimsNothing) {
  s_bFlasherICEOn.store(TRUE);
  vVerifyAndUpdateWindowSettings(SONAR_FLASHER_ICE_PRIORITY);
  const std::vector<KeyClaim> claimed = keys();
  ASSERT_EQ(claimed.size(), 2u);
  EXPECT_EQ(claimed[0].keys, 96u);
  EXPECT_EQ(claimed[1].keys, 16u);
  // Leaving for a view outside the sonar gives the keys back as well: two were claimed, so two
  // messages are expected.
  vVerifyAndUpdateWindowSettings(CHART_VIEW_PRIORITY);
  EXPECT_EQ(keys().size(), 2u);

  // With ice mode off, the same flasher view claims nothing.
  s_bFlasherICEOn.store(FALSE);
  vVerifyAndUpdateWindowSettings(SONAR_FLASHER_ICE_PRIORITY);
  EXPECT_TRUE(keys().empty());
  EXPECT_FALSE(s_bFlasherCursorRegistered.load());
}

TEST_F(KeysAndMenus, BottomRangeSliderWhileBottomLockIsOn) {
  struct Case {
    BOOLEAN ice;
    std::vector<std::pair<LAYER_ID, SPLIT_WINDOW_TYPE>> panes;
  };
  // Without ice the slider belongs to one full-window view; with ice it is offered in two, the
  // second being the right half of a split.
  const Case cases[] = {
      {FALSE, {{SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW}}},
      {TRUE,
       {{SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
        {SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW}}},
  };
  for (const Case& c : cases) {
    s_bFlasherICEOn.store(c.ice);
    T_N_HISTORY_vHandleBottomLock(TRUE);
    std::vector<MenuLine> lines = menus();
    // Has to be an ASSERT, since the loop below indexes c.panes by the same counter.
    ASSERT_EQ(lines.size(), c.panes.size()) << c.ice;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].cmd, static_cast<U32>(CMD_ID_REGISTER_MENU_ITEM));
      EXPECT_EQ(lines[i].name, "Bottom Range");
      EXPECT_EQ(lines[i].view, c.panes[i].first);
      EXPECT_EQ(lines[i].split, c.panes[i].second);
      EXPECT_EQ(lines[i].priority, MENU_SONAR_ZOOM);
      EXPECT_NE(lines[i].icon, nullptr);
    }
    // Turning the lock off must withdraw the slider from the same panes in the same order, so one
    // list serves both halves.
    T_N_HISTORY_vHandleBottomLock(FALSE);
    lines = menus();
    ASSERT_EQ(lines.size(), c.panes.size()) << c.ice;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].cmd, static_cast<U32>(CMD_ID_UNREGISTER_MENU_ITEM));
      EXPECT_EQ(lines[i].name, "Bottom Range");
      EXPECT_EQ(lines[i].view, c.panes[i].first);
      EXPECT_EQ(lines[i].split, c.panes[i].second);
    }
  }
}

}  // namespace

// The views menu: its table, what it offers from the view task's
// registrations and the database, the NMEA 2000 family, the action behind an
// entry, the order in which it is taken down, and its one instance under
// concurrent first use. The messages it posts to the menu and view tasks'
// mailboxes are read back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/state_guard.h"
#include "ui/CViewSelectMenu.h"
#include "ui/t_menu_phrases.h"
#include "ui/t_menu.h"
#include "ui/t_view.h"
#include "ui/u_menu.h"
#include "ui/u_menu_msg.h"
#include "ui_env.h"

namespace {

// Every test leaves the views menu's flags as a fresh process has them.
bool flags_clear() {
  for (const VIEW& row : CViewSelectMenu::viewInfo)
    if (row.registered.load() != FALSE) return false;
  return true;
}
void clear_flags() {
  for (VIEW& row : CViewSelectMenu::viewInfo) row.registered.store(FALSE);
}
const bool registered_flags = test_state::add_check(
    test_state::Check{"a views-menu row left registered: clear it with GUI_vSetViewRegisteration(layer, FALSE)",
                      flags_clear, clear_flags});

void select_draw_nothing(BITMAP*, WINDOW_SPECIFICATION*) {}

FOURCHARID id_of(const char* s) { return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]); }

std::string english(MENU_TITLE t) { return t != nullptr ? (*t)[0] : "(null)"; }

// One message to the menu task, as the words a test compares.
struct MenuMsg {
  U32 cmd = 0;
  std::string title;  // the entry (or the removed entry)
  std::string where;  // its sub-menu, or "" for the express menu
  S32 view = 0;       // the express menu's view
  U32 priority = 0;
  U32 control = 0;
  MENU_FUNCTION action = nullptr;
  bool operator==(const MenuMsg& o) const {
    return cmd == o.cmd && title == o.title && where == o.where && view == o.view && priority == o.priority &&
           control == o.control;
  }
};
std::ostream& operator<<(std::ostream& os, const MenuMsg& m) {
  return os << "{" << m.cmd << " \"" << m.title << "\" in \"" << m.where << "\" view " << m.view << " pri "
            << m.priority << " ctl " << m.control << "}";
}

std::vector<MenuMsg> menu_messages() {
  std::vector<MenuMsg> out;
  while (MSGHEADER* h = ui_test::take(M_MENU)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(h);
    MenuMsg m;
    m.cmd = static_cast<U32>(g->Cmd);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* a = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(h);
      m.title = english(a->descriptor.pMenuName);
      m.where = a->pSubMenuName != nullptr ? english(a->pSubMenuName) : "";
      m.view = a->pSubMenuName != nullptr ? 0 : static_cast<S32>(a->view);
      m.priority = static_cast<U32>(a->descriptor.menuPriority);
      m.control = static_cast<U32>(a->descriptor.control);
      if (a->descriptor.control == M_ACTION_HOT) m.action = a->descriptor.parameters.action.pt2Function;
      if (a->descriptor.control == M_SUB_MENU_HOT) {
        // The family's one choice opens the sub-menu of the same name.
        EXPECT_EQ(1u, a->descriptor.parameters.submenu.numberChoices) << m.title;
        EXPECT_EQ(a->descriptor.pMenuName, a->descriptor.parameters.submenu.pSubMenuNames[0]) << m.title;
      }
    } else if (g->Cmd == CMD_ID_REGISTER_HOT_MENU) {
      const auto* a = reinterpret_cast<const MSG_ADD_HOT_MENU*>(h);
      m.view = static_cast<S32>(a->view);
      m.control = static_cast<U32>(a->type);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      const auto* r = reinterpret_cast<const MSG_REMOVE_MENU*>(h);
      m.title = english(r->pMenuName);
      m.where = r->pSubMenuName != nullptr ? english(r->pSubMenuName) : "";
      m.view = r->pSubMenuName != nullptr ? 0 : static_cast<S32>(r->view);
      m.control = r->pSubMenuName != nullptr ? 0 : static_cast<U32>(r->splitType);
    }
    out.push_back(m);
    H_MEMORY_vDumpMail(h);
  }
  return out;
}

MenuMsg item(const char* title, const char* where, U32 priority, S32 view = 0, U32 control = M_ACTION_HOT) {
  MenuMsg m;
  m.cmd = CMD_ID_REGISTER_MENU_ITEM;
  m.title = title;
  m.where = where;
  m.view = view;
  m.priority = priority;
  m.control = control;
  return m;
}
MenuMsg family(const char* title, U32 priority) { return item(title, "", priority, 352, M_SUB_MENU_HOT); }
MenuMsg removal(const char* title, const char* where, S32 view = 0, U32 pane = 0) {
  MenuMsg m;
  m.cmd = CMD_ID_UNREGISTER_MENU_ITEM;
  m.title = title;
  m.where = where;
  m.view = view;
  m.control = pane;
  return m;
}
// The opening of every build: the express menu of 352 and its three families.
std::vector<MenuMsg> families() {
  MenuMsg hot;
  hot.cmd = CMD_ID_REGISTER_HOT_MENU;
  hot.view = 352;
  hot.control = SPLIT_FULL_WINDOW;
  return {hot, family("Sonar", 894), family("Chart", 895), family("System", 896)};
}
std::vector<MenuMsg> nmea2000() {
  return {family("NMEA 2000", 897), item("NMEA2K Gauge View", "NMEA 2000", 891),
          item("NMEA2K One Engine View", "NMEA 2000", 892), item("NMEA2K Two Engine View", "NMEA 2000", 893),
          item("NMEA2K Data Box", "NMEA 2000", 890)};
}

class ViewSelectMenu : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    menu_messages();
    clicks();
  }
  void TearDown() override {
    menu_messages();
    ui_test::drain_commands(M_VIEW);
    clicks();
    UiTest::TearDown();  // the view list emptied: its rows' flags go down
    clear_flags();       // and the rows set by hand
  }
  // A boolean view item, as the owners of views create them.
  static void item_of(const char* id, BOOLEAN value, BOOLEAN valid = TRUE) {
    // An item that is not valid: one whose time-out (1 s) has passed.
    H_DATABASE_bUpdateEverythingBoolean(id_of(id), value, P_NORMAL, D_UNKNOWN, nullptr,
                                        valid != FALSE ? DB_NEVER_EXPIRES : 1);
    if (valid == FALSE) svc_clock::advance_ms(1000);
  }
  // A view registered with the view task the way its owner does it.
  static void register_view(U32 layer, const char* id) {
    MSG_REGISTER_LAYER msg{};
    msg.layer = static_cast<LAYER_ID>(layer);
    msg.where_used = USED_BY_NONE;
    msg.pDrawFunction = select_draw_nothing;
    msg.fcidDisplayFlag = id_of(id);
    msg.bDisplay = TRUE;
    msg.eLocation = SPLIT_FULL_WINDOW;
    ASSERT_EQ(TRUE, T_VIEW_bInsertLayer(&msg));
    menu_messages();  // the view task's own "Views" tab line
  }
  static const VIEW& row_of(U32 layer) {
    for (const VIEW& row : CViewSelectMenu::viewInfo)
      if (row.layer == layer) return row;
    ADD_FAILURE() << "no row of layer " << layer;
    return CViewSelectMenu::viewInfo[0];
  }
  enum class Click { None, Good, Bad };
  static Click clicks() {
    const bool good = ui_test::signalled(SEMA_KEYCLICK_GOOD);
    const bool bad = ui_test::signalled(SEMA_KEYCLICK_BAD);
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    EXPECT_FALSE(good && bad);
    return good ? Click::Good : bad ? Click::Bad : Click::None;
  }
};

TEST_F(ViewSelectMenu, TableHoldsTheTwentyNineViewsInOrder) {
  struct Row {
    const char* family;
    const char* title;
    U32 layer;
    const char* item;
  };
  const Row rows[] = {
      {"Sonar", "2D View", 21, "SVSO"},
      {"Sonar", "2D Zoom View", 32, "SVSZ"},
      {"Sonar", "2D View", 69, "SV14"},
      {"Sonar", "2D Zoom View", 70, "SV10"},
      {"Sonar", "Split Sonar View", 33, "SVSS"},
      {"Sonar", "Split Sonar View", 72, "SV16"},
      {"Sonar", "Big Digits View", 22, "SVBD"},
      {"Sonar", "Big Digits View", 71, "SV15"},
      {"Sonar", "Flasher View", 68, "SV13"},
      {"Sonar", "Flasher/2D View", 66, "SV12"},
      {"Sonar", "Flasher/2D Zoom View", 67, "SV11"},
      {"Sonar", "SI/DI View", 38, "SVDH"},
      {"Sonar", "SI/2D/DI View", 39, "SSDH"},
      {"Chart", "Chart View", 40, "SVNA"},
      {"Chart", "Chart View", 73, "SV17"},
      {"Chart", "Chart/Flasher View", 74, "SV18"},
      {"Chart", "Bird's Eye View", 44, "SVHI"},
      {"Chart", "Chart/Chart View", 46, "SVCC"},
      {"Chart", "Chart/Chart View", 76, "SV20"},
      {"Chart", "Chart/Bird's Eye Combo View", 47, "SVCB"},
      {"Chart", "Chart/2D View", 52, "SVCO"},
      {"Chart", "Chart/2D View", 75, "SV19"},
      {"Chart", "Chart Instrument View", 41, "SVIC"},
      {"Chart", "Chart/BE Instrument View", 48, "SVI2"},
      {"System", "System Status", 151, "SVST"},
      {"System", "Accessory Test", 153, "SVAC"},
      {"System", "GPS Diagnostic View", 152, "SVGD"},
      {"System", "Snapshot and Recording View", 155, "SVCR"},
      {"System", "Downrigger View", 103, "SVDR"},
  };
  static_assert(std::size(rows) == VIEW_SELECT_ROWS);
  for (U32 i = 0; i < VIEW_SELECT_ROWS; ++i) {
    const VIEW& v = CViewSelectMenu::viewInfo[i];
    EXPECT_EQ(rows[i].family, english(v.subMenu)) << i;
    EXPECT_EQ(rows[i].title, english(v.title)) << i;
    EXPECT_EQ(rows[i].layer, v.layer) << i;
    EXPECT_EQ(id_of(rows[i].item), v.fcid) << i;
    EXPECT_NE(nullptr, v.action) << i;
    for (U32 j = 0; j < i; ++j) {
      EXPECT_NE(v.action, CViewSelectMenu::viewInfo[j].action) << i << " " << j;
      // A view's two variants share one title: one entry on the menu.
      if (english(v.title) == english(CViewSelectMenu::viewInfo[j].title)) {
        EXPECT_EQ(v.title, CViewSelectMenu::viewInfo[j].title) << i;
      }
    }
  }
  const char* names[] = {"Sonar", "Chart", "Radar", "NMEA 2000", "Accessory", "System"};
  for (U32 i = 0; i < VIEW_SELECT_SUBNAMES; ++i) EXPECT_EQ(names[i], english(CViewSelectMenu::subname[i]));
  // The menu task lists only its views selector's families on the express
  // menu of 352: it knows them by these very tables.
  EXPECT_EQ(&View_Sonar, CViewSelectMenu::subname[0]);
  EXPECT_EQ(&View_Chart, CViewSelectMenu::subname[1]);
  EXPECT_EQ(&View_System, CViewSelectMenu::subname[5]);
  EXPECT_EQ(TRUE, bMoreThenOneEngine());
}

TEST_F(ViewSelectMenu, OffersRegisteredViewsWhoseItemIsValidWhateverItsValue) {
  item_of("SVSO", TRUE);
  register_view(21, "SVSO");  // on: offered
  item_of("SV13", FALSE);
  register_view(68, "SV13");  // switched off: offered, choosing turns it on
  item_of("SVST", TRUE);
  register_view(151, "SVST");
  item_of("SVHI", TRUE, FALSE);
  GUI_vSetViewRegisteration(44, TRUE);  // item not valid: not offered
  GUI_vSetViewRegisteration(32, TRUE);  // registered, no item "SVSZ": not offered
  item_of("SVNA", TRUE);                // item, view not registered: not offered
  ASSERT_EQ(TRUE, row_of(21).registered.load());
  ASSERT_EQ(TRUE, row_of(68).registered.load());
  GUI_vRegisterSelectViewMenu();
  std::vector<MenuMsg> expected = families();
  expected.push_back(item("2D View", "Sonar", 21));
  expected.push_back(item("Flasher View", "Sonar", 68));
  expected.push_back(item("System Status", "System", 151));
  const std::vector<MenuMsg> got = menu_messages();
  EXPECT_EQ(expected, got);
  // Each entry's action is its row's.
  for (const MenuMsg& m : got) {
    if (m.cmd != CMD_ID_REGISTER_MENU_ITEM || m.control != M_ACTION_HOT) continue;
    EXPECT_EQ(row_of(m.priority).action, m.action) << m;
  }
}

TEST_F(ViewSelectMenu, NmeaTwoThousandOnlyOutOfIceModeOnNetworkOne) {
  struct Case {
    int ice;   // -1: no "SICE"
    int snid;  // -1: no "SNID"
    bool offered;
  };
  const Case cases[] = {
      {0, 1, true}, {-1, 1, true}, {1, 1, false}, {0, 0, false}, {0, 2, false}, {0, -1, false},
  };
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    if (c.ice >= 0) item_of("SICE", c.ice != 0 ? TRUE : FALSE);
    if (c.snid >= 0) {
      H_DATABASE_bUpdateEverythingU32(FOURCC("SNID"), static_cast<U32>(c.snid), P_NORMAL, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
    }
    GUI_vRegisterSelectViewMenu();
    std::vector<MenuMsg> expected = families();
    if (c.offered) {
      for (const MenuMsg& m : nmea2000()) expected.push_back(m);
    }
    EXPECT_EQ(expected, menu_messages()) << "ice " << c.ice << " SNID " << c.snid;
  }
}

TEST_F(ViewSelectMenu, ChoosingAnOfferedViewTurnsItOnAndMakesItCurrent) {
  item_of("SV13", FALSE);
  register_view(68, "SV13");
  GUI_vRegisterSelectViewMenu();
  MENU_FUNCTION action = nullptr;
  for (const MenuMsg& m : menu_messages())
    if (m.title == "Flasher View") action = m.action;
  ASSERT_NE(nullptr, action);
  ui_test::drain_commands(M_VIEW);
  clicks();

  action();
  BOOLEAN on = FALSE;
  ASSERT_EQ(TRUE, H_DATABASE_bFetchBoolean(FOURCC("SV13"), &on, nullptr, nullptr));
  EXPECT_EQ(TRUE, on);
  EXPECT_EQ(Click::Good, clicks());
  // The view task gets the item's change notice (it subscribed to it) and
  // one request to show the view.
  int requests = 0;
  while (MSGHEADER* h = ui_test::take(M_VIEW)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(h);
    if (g->Cmd == CMD_ID_SET_VIEW) {
      ++requests;
      EXPECT_EQ(68u, reinterpret_cast<const MSG_LAYER_FROM_HOT*>(h)->layer);
      EXPECT_EQ(NORMAL_PRIORITY, h->MsgPriority);
      EXPECT_EQ(0, h->sema) << "no acknowledgement";
    } else {
      EXPECT_EQ(CMD_ID_NEW_DATA, g->Cmd);
    }
    H_MEMORY_vDumpMail(h);
  }
  EXPECT_EQ(1, requests);
  // The menus closed.
  const std::vector<MenuMsg> menus = menu_messages();
  ASSERT_EQ(1u, menus.size());
  EXPECT_EQ(static_cast<U32>(CMD_ID_CLEAR_MENU), menus[0].cmd);
}

TEST_F(ViewSelectMenu, ChoosingAViewTheViewTaskDoesNotHoldIsABadClickAndSendsNothing) {
  item_of("SVBD", FALSE);
  // The row says registered, but the view task holds no layer 22.
  GUI_vSetViewRegisteration(22, TRUE);
  ASSERT_EQ(FALSE, T_VIEW_bIsLayerActive(static_cast<LAYER_ID>(22)));
  row_of(22).action();
  EXPECT_EQ(Click::Bad, clicks());
  EXPECT_EQ(nullptr, ui_test::take(M_VIEW));
  EXPECT_TRUE(menu_messages().empty());
  BOOLEAN on = TRUE;
  H_DATABASE_bFetchBoolean(FOURCC("SVBD"), &on, nullptr, nullptr);
  EXPECT_EQ(FALSE, on);
}

TEST_F(ViewSelectMenu, RegistrationFollowsOnlyTheLayerNamed) {
  GUI_vSetViewRegisteration(21, TRUE);
  GUI_vSetViewRegisteration(69, TRUE);
  GUI_vSetViewRegisteration(21, FALSE);
  EXPECT_EQ(FALSE, row_of(21).registered.load());
  EXPECT_EQ(TRUE, row_of(69).registered.load()) << "the ice variant stays";
  // Through the view task: registering and removing a view with an item.
  item_of("SVSO", TRUE);
  register_view(21, "SVSO");
  EXPECT_EQ(TRUE, row_of(21).registered.load());
  ASSERT_EQ(TRUE, T_VIEW_bRemoveLayer(static_cast<LAYER_ID>(21), SPLIT_FULL_WINDOW));
  EXPECT_EQ(FALSE, row_of(21).registered.load());
  EXPECT_EQ(TRUE, row_of(69).registered.load());
  // A layer of no row changes nothing.
  GUI_vSetViewRegisteration(999, TRUE);
  for (const VIEW& row : CViewSelectMenu::viewInfo) {
    EXPECT_EQ(row.layer == 69 ? TRUE : FALSE, row.registered.load()) << row.layer;
  }
}

TEST_F(ViewSelectMenu, TakingTheMenuDownRemovesEveryEntryInOrder) {
  GUI_vUnRegisterSelectViewMenu();
  std::vector<MenuMsg> expected;
  for (const VIEW& row : CViewSelectMenu::viewInfo)
    expected.push_back(removal(english(row.title).c_str(), english(row.subMenu).c_str()));
  for (const char* t : {"NMEA2K Two Engine View", "NMEA2K One Engine View", "NMEA2K Data Box", "NMEA2K Gauge View"})
    expected.push_back(removal(t, "NMEA 2000"));
  for (const char* f : {"Sonar", "Chart", "NMEA 2000", "System"})
    expected.push_back(removal(f, "", 352, SPLIT_FULL_WINDOW));
  EXPECT_EQ(expected, menu_messages());
  // The table's order, spelt out for the first and the last rows.
  ASSERT_EQ(37u, expected.size());
  EXPECT_EQ("2D View", expected[0].title);
  EXPECT_EQ("Downrigger View", expected[28].title);
}

TEST_F(ViewSelectMenu, OneInstanceUnderConcurrentFirstUse) {
  CViewSelectMenu::vResetInstanceForTests();
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<CViewSelectMenu*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      seen[static_cast<size_t>(i)] = CViewSelectMenu::pGetInstance();
      // The view task and the view-key task touch the flags at once.
      for (int n = 0; n < 200; ++n) GUI_vSetViewRegisteration(i % 2 == 0 ? 21 : 69, (n % 2) == 0 ? TRUE : FALSE);
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_NE(nullptr, seen[0]);
  for (CViewSelectMenu* p : seen) EXPECT_EQ(seen[0], p);
  EXPECT_EQ(seen[0], CViewSelectMenu::pGetInstance());
  // Each thread's last write was FALSE.
  EXPECT_EQ(FALSE, row_of(21).registered.load());
  EXPECT_EQ(FALSE, row_of(69).registered.load());
}

// ---- Through the menu task ----

// A key as the keyboard task hands it to the menu task: the press, and for
// the cursor pad its release.
void menu_key(U32 k, CURSOR_POSITION c = CURSOR_UP) {
  MSG_KEY_CHANGE m{};
  m.header.Cmd = CMD_ID_KEY_CHANGE;
  m.key = k;
  m.state = KEY_DOWN;
  m.count = 1;
  m.cursor = c;
  T_MENU_vHandleMessage(&m.header);
  MSG_KEY_CHANGE up = m;
  up.state = KEY_UP;
  up.cursor = CURSOR_UP;
  if (k == KEY_BIT_CURSOR) T_MENU_vHandleMessage(&up.header);
}

// The menu task serves what reached its mailbox (registrations and the
// request to open the express menu).
void serve_menu_task() {
  while (MSGHEADER* msg = ui_test::take(M_MENU)) {
    T_MENU_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg));
    H_MEMORY_vDumpMail(msg);
  }
}

TEST_F(ViewSelectMenu, HeldViewOpensTheFamiliesAndSystemStatusIsChosenThroughThem) {
  ui_test::reset_menu_state();
  item_of("SVST", FALSE);
  register_view(151, "SVST");
  // What the view-key task does when VIEW has been held a second.
  GUI_vUnRegisterSelectViewMenu();
  GUI_vRegisterSelectViewMenu();
  U_MENU_vActivateSpecifiedHotMenu(static_cast<U32>(VIRTUAL_DISPLAY_VIEW_LAYER));
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  serve_menu_task();
  ASSERT_EQ(EXPRESS_MENU, g_menu.activeMenu);
  // Opened by a message: the view task is asked to show it.
  EXPECT_TRUE(ui_test::signalled(SEMA_VIEW_UPDATE));
  ASSERT_EQ(3, g_menu.numActiveMenuItems);
  EXPECT_EQ(&View_Sonar, g_menu.activeMenuList[0]->pMenuTitle);
  EXPECT_EQ(&View_Chart, g_menu.activeMenuList[1]->pMenuTitle);
  EXPECT_EQ(&View_System, g_menu.activeMenuList[2]->pMenuTitle);
  // Down twice to "System", open it, enter it, choose "System Status".
  menu_key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  menu_key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  menu_key(KEY_BIT_CURSOR, CURSOR_EAST);
  menu_key(KEY_BIT_CURSOR, CURSOR_EAST);
  ASSERT_EQ(EXPRESS_SUB_MENU, g_menu.activeMenu);
  ASSERT_EQ(1, g_menu.numActiveMenuItems);
  EXPECT_EQ(std::string("System Status"), english(g_menu.activeMenuList[0]->pMenuTitle));
  ui_test::drain_commands(M_VIEW);
  menu_key(KEY_BIT_CURSOR, CURSOR_EAST);
  BOOLEAN on = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SVST"), &on, nullptr, nullptr);
  EXPECT_EQ(TRUE, on);
  bool set_view = false;
  while (MSGHEADER* h = ui_test::take(M_VIEW)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(h);
    if (g->Cmd == CMD_ID_SET_VIEW) set_view = reinterpret_cast<const MSG_LAYER_FROM_HOT*>(h)->layer == 151;
    H_MEMORY_vDumpMail(h);
  }
  EXPECT_TRUE(set_view);
  // The menus are asked to close.
  serve_menu_task();
  EXPECT_EQ(NO_MENU, g_menu.activeMenu);
  ui_test::reset_menu_state();
}

}  // namespace

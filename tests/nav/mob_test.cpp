// The man-overboard start: its name under two host zones, in a wide
// language and without a valid time; the waypoint, its link into the root
// group, the target pattern's menus, the note and the hooks it calls; a
// second press; a press while the grid pattern is shown.
#include <cstdlib>
#include <ctime>

#include "nav_env.h"
#include "support/scoped_zone.h"
#include "nav/t_nav_keys.h"
#include "navdata/t_nav_group_data.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu_priority.h"

namespace nav_test {
namespace {

class NavMOB : public NavTest {};

// Cuts the raw name at its end, which depends on the language set at the moment of the call. A
// wide name ends at a pair of zero bytes; a single zero is just the high byte of a plain letter
// and must not stop it. Both loops stay inside the field when there is no terminator.
std::string name_of(const char* raw) {
  size_t n = 0;
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    while (n + 1 < NAV_WAYPOINT_NAME_BYTES && (raw[n] != 0 || raw[n + 1] != 0)) n += 2;
  } else {
    while (n < NAV_WAYPOINT_NAME_BYTES && raw[n] != 0) ++n;
  }
  return std::string(raw, n);
}

// Puts a zero byte before each character, high byte first, so "MOB30" becomes 10 bytes. The
// terminator is left out, as name_of leaves it out too.
std::string wide(const char* narrow) {
  std::string s;
  for (const char* p = narrow; *p != 0; ++p) {
    s += '\0';
    s += *p;
  }
  return s;
}

TEST_F(NavMOB, NameFromTheLocalTimeOfTheItems) {
  struct Case {
    const char* what;
    const char* hostZone;
    U32 language;
    bool time;
    bool zoneItems;
    std::string expected;
  };
  // 16:30 UTC less 300 minutes is 11:30 on 14 August, hence "MOB" and 08 14 11 30. The host's zone
  // must not matter, so Tokyo gives the same name as UTC; without the zone items the name keeps
  // 16:30.
  const Case cases[] = {
      {"UTC host", "UTC", LANGUAGE_ENGLISH, true, true, "MOB08141130"},
      {"another host zone", "Asia/Tokyo", LANGUAGE_ENGLISH, true, true, "MOB08141130"},
      {"no zone items: IDTM itself", "America/New_York", LANGUAGE_ENGLISH, true, false, "MOB08141630"},
      {"wide language: the minutes only", "UTC", LANGUAGE_ENGLISH_UNICODE, true, true, wide("MOB30")},
      {"no valid time: the bare word", "UTC", LANGUAGE_ENGLISH, false, true, "MOB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with a fresh database. Otherwise the zone items and the time of the case
    // before would still be there for the cases that test their absence.
    H_DATABASE_vInit();
    language_env::set_language(c.language);
    const test_support::ScopedZone host(c.hostZone);
    if (c.time) set_u32("IDTM", 1565800200u);  // 2019-08-14 16:30:00 UTC
    if (c.zoneItems) {
      set_s32("SLTZ", -300);
      set_bool("SDST", FALSE);
    }
    char name[NAV_WAYPOINT_NAME_BYTES + 4];
    // The buffer is four bytes longer than a name and filled with a pattern, so that a write past
    // the name changes the first byte behind it.
    std::memset(name, 0x55, sizeof name);
    T_NAV_vCreateMOBName(name);
    EXPECT_EQ(name_of(name), c.expected);
    EXPECT_EQ(static_cast<U8>(name[NAV_WAYPOINT_NAME_BYTES]), 0x55) << "nothing written past the name";
  }
}

TEST_F(NavMOB, SummerTimeAddsAnHour) {
  set_u32("IDTM", 1565800200u);
  set_s32("SLTZ", -300);
  // The summer hour is added to the zone: -300 + 60 minutes makes 12:30 of 16:30 UTC.
  set_bool("SDST", TRUE);
  char name[NAV_WAYPOINT_NAME_BYTES];
  T_NAV_vCreateMOBName(name);
  EXPECT_EQ(name_of(name), "MOB08141230");
}

TEST_F(NavMOB, LongGoToStartsManOverboard) {
  start();
  // ILAT and ILON become the waypoint's y and x, while the degrees in ILTD and ILND turn up in
  // MOBX and MOBY.
  set_s32("ILAT", 5000000);
  set_s32("ILON", -900000);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IDEP"), 12.34f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ILTD"), 44.5f, P_NORMAL, D_POSITION_LAT, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ILND"), -8.25f, P_NORMAL, D_POSITION_LON, nullptr, DB_NEVER_EXPIRES);
  set_u32("IDTM", 1565800200u);
  set_s32("SLTZ", -300);
  set_bool("SDST", FALSE);
  {
    // g_calls is shared with the hooks and guarded by this mutex. Emptying it here drops the calls
    // made during the start-up, so that "edit reset" is the only one left to expect.
    std::lock_guard<std::mutex> lock(g_callsMutex);
    g_calls.clear();
  }
  // The signal is handled by a direct call, so its results can be read right after it.
  T_NAV_vHandle(SEMA_KEYBOARD_LONG_GOTO);
  const U16 index = T_NAV_u16MOBWaypoint();
  // Must stop the test on failure, because the index is used on the table in the next line.
  ASSERT_LT(index, NAV_WAYPOINT_SLOTS);
  const WAYPOINT& w = T_NAV_pWaypointTable()[index];
  EXPECT_EQ(WAYPOINT_u8Status(w), NAV_SLOT_MOB_WAYPOINT);
  EXPECT_FALSE(WAYPOINT_bHide(w));
  EXPECT_FALSE(WAYPOINT_bWpNotShared(w));
  EXPECT_EQ(w.u8Icon, 30);
  EXPECT_EQ(w.pt.y, 5000000);
  EXPECT_EQ(w.pt.x, -900000);
  // 12.34 m is stored in centimetres.
  EXPECT_EQ(w.u16Depth, 1234);
  EXPECT_EQ(name_of(w.sName), "MOB08141130");
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInGroup(T_NAV_GROUP_DATA_nGetRootGroup(), index, nullptr));
  EXPECT_EQ(get_u32("ITWP"), index);
  float mobx = 0, moby = 0;
  H_DATABASE_bFetchFloat(FOURCC("MOBX"), &mobx, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FOURCC("MOBY"), &moby, nullptr, nullptr);
  EXPECT_FLOAT_EQ(mobx, 44.5f);
  EXPECT_FLOAT_EQ(moby, -8.25f);
  EXPECT_EQ(calls(), (std::vector<std::string>{"edit reset"}));
  // MOB navigation runs: a route of the MOB waypoint twice.
  EXPECT_EQ(get_u32("INIP"), 1u);
  EXPECT_EQ(get_u32("IOWP"), index);
  EXPECT_EQ(get_u32("IDWP"), index);
  EXPECT_EQ(ROUTE_nCount(*T_NAV_pGetCurrentRoute()), 2u);
  // The target pattern's "Remove Target" in the 17 panes.
  int hot = 0;
  int cleared = 0;
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    // The command decides which message type the mail may be read as, so it is tested before the
    // cast to the menu item. Each mail received has to be given back with H_MEMORY_vDumpMail.
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM &&
        reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg)->descriptor.menuPriority == MENU_REMOVE_TARGET) {
      ++hot;
    }
    cleared += g->Cmd == CMD_ID_CLEAR_MENU ? 1 : 0;
    H_MEMORY_vDumpMail(msg);
  }
  EXPECT_EQ(hot, 17);
  EXPECT_EQ(cleared, 0) << "no go-to menu open: no menu closed";
  EXPECT_TRUE(took_signal(SEMA_KEYCLICK_GOOD)) << "no grid: one good click";
  EXPECT_FALSE(took_signal(SEMA_KEYCLICK_BAD));
  std::vector<Alarm> a = alarms();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text, "MOB navigation started");
  EXPECT_TRUE(T_NAV_bUpdateHideStatusPending());
  // The auto-zoom restore is armed for 5000 ticks.
  svc_clock::advance_ms(4999);
  // Lets pending work finish first; otherwise the check could pass just because a signal sent too
  // early had not arrived yet.
  test_support::settle();
  EXPECT_FALSE(took_signal(SEMA_NAVI_AUTOZOOM_RESTORE));
  svc_clock::advance_ms(1);
  // The last millisecond completes the 5000. The signal may come a little later from another
  // thread, so it is waited for and not read once.
  EXPECT_TRUE(test_support::eventually([] { return took_signal(SEMA_NAVI_AUTOZOOM_RESTORE); }));

  // A second press while it exists: nothing, no click.
  {
    std::lock_guard<std::mutex> lock(g_callsMutex);
    g_calls.clear();
  }
  // Removes the alarm, the menu messages and the clicks of the first press, so that anything found
  // below comes from the second.
  clear_all();
  T_NAV_vHandle(SEMA_KEYBOARD_LONG_GOTO);
  // The same slot as before: the second press has not made another waypoint.
  EXPECT_EQ(T_NAV_u16MOBWaypoint(), index);
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(alarms().empty());
  EXPECT_TRUE(menus().empty());
  EXPECT_FALSE(took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(took_signal(SEMA_KEYCLICK_BAD));
}

// GO-TO held: its press opened the go-to menu, the hold starts man
// overboard; the menu closes. Without a go-to menu open, no menu is touched.
TEST_F(NavMOB, TheGoToMenuThePressOpenedCloses) {
  start();
  set_s32("ILAT", 5000000);
  set_s32("ILON", -900000);
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(msg);
  // The flag stands for the menu that the press opened. The menu queue was emptied just before, so
  // the one clear command counted below comes from the hold.
  T_NAV_vSetGoToMenu(TRUE);
  T_NAV_vHandle(SEMA_KEYBOARD_LONG_GOTO);
  ASSERT_LT(T_NAV_u16MOBWaypoint(), NAV_WAYPOINT_SLOTS);
  // The flag must fall together with the menu, or the next hold would close a menu that is no
  // longer the go-to menu.
  EXPECT_EQ(T_NAV_bGoToMenu(), FALSE);
  int cleared = 0;
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    cleared += reinterpret_cast<const GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_CLEAR_MENU ? 1 : 0;
    H_MEMORY_vDumpMail(msg);
  }
  EXPECT_EQ(cleared, 1);
}

// GO-TO held with the cursor on a waypoint of saved routes: its press
// opened "GoTo Menu", which goes as "Go To" does (also when the flag of "Go
// To" was lost); a menu the press did not open stays.
TEST_F(NavMOB, TheGoToMenusGoAndOtherMenusStay) {
  start();
  set_s32("ILAT", 5000000);
  set_s32("ILON", -900000);
  // What decides is the title and not only the kind of menu: an info menu closes with GoTo_Menu
  // but stays with Waypoint_Info, and a floating one closes with GoTo_ but stays with MapWeaver.
  const struct {
    const char* name;
    ACTIVE_MENU shown;
    MENU_TITLE title;
    int cleared;
  } cases[] = {
      {"GoTo Menu", INFO_MENU, &GoTo_Menu, 1},
      {"Go To, its flag lost", FLOATING_MENU, &GoTo_, 1},
      {"another info menu", INFO_MENU, &Waypoint_Info, 0},
      {"another floating menu", FLOATING_MENU, &MapWeaver, 0},
      {"no menu", NO_MENU, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the titles and indexes of the case before.
    T_MENU_vResetState();
    // The menu state is written directly, without opening a menu. Only the list of the shown kind
    // gets a title, in entry 0, and the active index points to it.
    g_menu.activeMenu = c.shown;
    g_menu.infoMenus[0].pInfoMenuName = c.shown == INFO_MENU ? c.title : nullptr;
    g_menu.activeInfoMenu = 0;
    g_menu.floatingMenus[0].pFloatingMenuName = c.shown == FLOATING_MENU ? c.title : nullptr;
    g_menu.activeFloatingMenu = 0;
    // The flag has to be off, so that closing "Go To" can only follow from the menu state.
    ASSERT_EQ(T_NAV_bGoToMenu(), FALSE);
    while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(msg);
    T_NAV_vHandle(SEMA_KEYBOARD_LONG_GOTO);
    // MOB starts in every case, whether a menu is closed or not.
    EXPECT_EQ(T_NAV_bIsMOBInProgress(), TRUE);
    int cleared = 0;
    while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
      cleared += reinterpret_cast<const GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_CLEAR_MENU ? 1 : 0;
      H_MEMORY_vDumpMail(msg);
    }
    EXPECT_EQ(cleared, c.cleared);
    // Ends MOB so that the hold of the next case can start it again; a press while it runs does
    // nothing, as the test of the second press shows.
    T_NAV_vStopMOB();
    ASSERT_EQ(T_NAV_bIsMOBInProgress(), FALSE);
  }
  // g_menu is global and outlives the test, so it is left in its reset state.
  T_MENU_vResetState();
}

TEST_F(NavMOB, AGridIsReplacedWithoutAGoodClick) {
  start();
  // Any waypoint number but 0xFFFF counts as a shown grid here.
  set_u32("IGWP", 7, D_WAYPOINT);
  T_NAV_vHandle(SEMA_KEYBOARD_LONG_GOTO);
  EXPECT_EQ(get_u32("IGWP"), 0xFFFFu);
  int removed = 0;
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    // The entry is recognised by the address of its title. As above, the command is tested before
    // the cast, because a removal has a message type of its own.
    if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM && reinterpret_cast<const MSG_REMOVE_MENU*>(msg)->pMenuName == &Remove_Grid) {
      ++removed;
    }
    H_MEMORY_vDumpMail(msg);
  }
  // One removal for each of the 17 panes, the same number in which "Remove Target" is registered.
  EXPECT_EQ(removed, 17);
  EXPECT_FALSE(took_signal(SEMA_KEYCLICK_GOOD));
}

}  // namespace
}  // namespace nav_test

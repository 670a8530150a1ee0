// The target and grid patterns: one pattern replaces the other without a
// click, the removal entries follow in the 17 panes, the menu actions click,
// the store's removal does not, and an unreadable cursor waypoint.
#include "active_env.h"
#include "navdata/t_nav_twr.h"

namespace nav_test {
namespace {

// Every test here calls the pattern functions directly and then reads three results: the ITWP and
// IGWP items, the menu messages, and the click signals.
class NavPatterns : public ActiveTest {};

// Builds the id at run time because set_u32 and get_u32 accept nothing but a five-byte array,
// while the names in these tables are plain pointers. It reads four characters, so a shorter name
// must not be passed.
FOURCHARID id(const char* name) { return MAKE_FOURCHARID(name[0], name[1], name[2], name[3]); }

TEST_F(NavPatterns, EverySetterPutsItsPatternAndReplacesTheOther) {
  using Setter = void (*)();
  struct Case {
    const char* what;
    Setter set;
    bool target;
    U32 expected;
  };
  // Static so that the lambdas below need no capture and still convert to the plain function
  // pointer Setter. They read it when called, so the 21 assigned after the table is built is the
  // value they use.
  static U32 s_index = 0;
  const Case cases[] = {
      {"target on a waypoint", [] { T_NAV_vTargetWaypoint(s_index); }, true, 21},
      {"target added", [] { T_NAV_vAddWaypointTarget(s_index); }, true, 21},
      {"target on the cursor waypoint", T_NAV_vTargetCursorWaypoint, true, 22},
      {"target on the last waypoint", T_NAV_vTargetLastWaypoint, true, 23},
      {"grid on a waypoint", [] { T_NAV_vGridWaypoint(s_index); }, false, 21},
      {"grid added", [] { T_NAV_vAddWaypointGrid(s_index); }, false, 21},
      {"grid on the cursor waypoint", T_NAV_vGridCursorWaypoint, false, 22},
      {"grid on the last waypoint", T_NAV_vGridLastWaypoint, false, 23},
  };
  s_index = 21;
  // The three sources hold 21, 22 and 23, so a setter that reads the wrong one shows up as a wrong
  // number.
  set_u32("ICWP", 22);
  set_u32("CLWC", 23);
  for (const Case& c : cases) {
    for (const bool otherShown : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (otherShown ? ", the other shown" : ""));
      const char* mine = c.target ? "ITWP" : "IGWP";
      const char* other = c.target ? "IGWP" : "ITWP";
      MENU_TITLE mineEntry = c.target ? &Remove_Target : &Remove_Grid;
      MENU_TITLE otherEntry = c.target ? &Remove_Grid : &Remove_Target;
      // Both items are written straight to the database rather than through the setters, which
      // would post menu entries and clicks of their own. 0xFFFF stands for no waypoint, and 30
      // matches none of the expected values.
      H_DATABASE_bUpdateEverythingU32(id(mine), 0xFFFF, P_NORMAL, D_WAYPOINT,
                                      nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingU32(id(other), otherShown ? 30 : 0xFFFF,
                                      P_NORMAL, D_WAYPOINT, nullptr, DB_NEVER_EXPIRES);
      clear_all();
      good();
      c.set();
      // Zero is neither an expected waypoint nor 0xFFFF, so a fetch that leaves v alone fails the
      // check. In the second fetch v still holds 21 to 23, which fails against 0xFFFF in the same
      // way.
      U32 v = 0;
      H_DATABASE_bFetchU32(id(mine), &v, nullptr, nullptr);
      EXPECT_EQ(v, c.expected);
      H_DATABASE_bFetchU32(id(other), &v, nullptr, nullptr);
      EXPECT_EQ(v, 0xFFFFu);
      const auto events = menu_events();
      EXPECT_TRUE(in_every_pane(events, true, mineEntry));
      // The exact count also catches a removal posted twice to a pane, and one posted although the
      // other pattern was not shown.
      EXPECT_EQ(count_events(events, false, otherEntry), otherShown ? 17 : 0);
      if (otherShown) {
        EXPECT_TRUE(in_every_pane(events, false, otherEntry));
      }
      EXPECT_EQ(good(), !otherShown) << "a good click only when nothing was replaced";
      EXPECT_FALSE(bad());
    }
  }
}

TEST_F(NavPatterns, TheRemovalEntriesAreSingleActionsOfTheirPriority) {
  T_NAV_vTargetWaypoint(4);
  T_NAV_vGridWaypoint(4);
  for (const MenuEvent& e : menu_events()) {
    // The grid replaces the target set just before it, so the messages also hold removals of the
    // target's entry; those are passed over here.
    if (!e.add) continue;
    if (e.title == &Remove_Target) {
      EXPECT_EQ(e.priority, MENU_REMOVE_TARGET);
      EXPECT_EQ(e.icon, &RemoveTarg_icon);
    } else if (e.title == &Remove_Grid) {
      EXPECT_EQ(e.priority, MENU_REMOVE_GRID);
      EXPECT_EQ(e.icon, &RemoveGrid_icon);
    }
  }
}

TEST_F(NavPatterns, RemoveClicksRemoveNowDoesNot) {
  struct Case {
    const char* what;
    void (*remove)();
    const char* item;
    MENU_TITLE entry;
    bool click;
  };
  const Case cases[] = {
      {"Remove Target", T_NAV_vRemoveTarget, "ITWP", &Remove_Target, true},
      {"Remove Grid", T_NAV_vRemoveGrid, "IGWP", &Remove_Grid, true},
      {"target now", T_NAV_vRemoveTargetNow, "ITWP", &Remove_Target, false},
      {"grid now", T_NAV_vRemoveGridNow, "IGWP", &Remove_Grid, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, because the earlier removal of the same item left it at 0xFFFF.
    H_DATABASE_bUpdateEverythingU32(id(c.item), 8, P_NORMAL, D_WAYPOINT,
                                    nullptr, DB_NEVER_EXPIRES);
    clear_all();
    good();
    c.remove();
    U32 v = 0;
    H_DATABASE_bFetchU32(id(c.item), &v, nullptr, nullptr);
    EXPECT_EQ(v, 0xFFFFu);
    EXPECT_TRUE(in_every_pane(menu_events(), false, c.entry));
    EXPECT_EQ(good(), c.click);
  }
}

TEST_F(NavPatterns, DeletingTheWaypointInTheStoreClearsItWithoutAClick) {
  NAVDATA_HOOKS store = NAVDATA_defaultHooks();
  // The store reaches the patterns through its hooks. The two Now functions are installed, so the
  // deletion below clears the pattern by the silent path.
  store.removeTargetNow = T_NAV_vRemoveTargetNow;
  store.removeGridNow = T_NAV_vRemoveGridNow;
  NAVDATA_vSetHooks(&store);
  put_waypoint(9, POINT{100, 200}, "A");
  T_NAV_vTargetWaypoint(9);
  clear_all();
  good();
  EXPECT_EQ(T_NAV_bDeleteWaypoint(9, FALSE), TRUE);
  EXPECT_EQ(get_u32("ITWP"), 0xFFFFu);
  EXPECT_TRUE(in_every_pane(menu_events(), false, &Remove_Target));
  EXPECT_FALSE(good());
  // Takes the hooks out again so that deletions in later tests do not call into the patterns.
  NAVDATA_vSetHooks(nullptr);
}

TEST_F(NavPatterns, AnUnreadableCursorWaypointStillRegistersTheEntry) {
  // With the item gone there is no waypoint number to read. The setter then stores 0xFFFF, yet
  // still registers the entry and gives the good click.
  H_DATABASE_vDeleteEntry(FOURCC("ICWP"));
  T_NAV_vTargetCursorWaypoint();
  EXPECT_EQ(get_u32("ITWP"), 0xFFFFu);
  EXPECT_TRUE(in_every_pane(menu_events(), true, &Remove_Target));
  EXPECT_TRUE(good());
}

}  // namespace
}  // namespace nav_test

// The hand-over to navigation from the menus (the close that leaves for the
// chart, "Cursor To"'s chart view, the refusal of route travel during
// man-overboard navigation, rows of the wrong kind) and the visible-waypoint
// table over a table of trees.
#include "keys_env.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_mob.h"

namespace actions_test {
namespace {

using keys_env::KeysTest;
using keys_env::Pressed;
namespace g = t_nav_group;

class Actions : public KeysTest {
 protected:
  void TearDown() override {
    H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), FALSE, P_NORMAL);
    KeysTest::TearDown();
  }
  // The manager open on a group of the items, the item highlighted.
  void open_on(U16 id, std::initializer_list<U16> items) {
    const U16 grp = open_group("Lakes", items);
    reopen(grp, id);
  }
  // The manager opened again on the group, the item highlighted.
  void reopen(U16 grp, U16 id) {
    g::vResetForTests();
    ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
    T_NAV_GROUP_vSetup();
    T_NAV_GROUP_bEnterGroup(grp, id);
    ASSERT_EQ(g::s_u16ShowItemIDs[g::s_u16HighlightIndex], id);
    manager_env::g_enableCalls.clear();
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
  }
  // The close that leaves for the chart, read back from what it did.
  void expect_left_for_chart() {
    EXPECT_EQ(g::s_InputState, STATE_SLEEP);
    EXPECT_EQ(T_NAV_GROUP_bIsWPMWindowUp(), FALSE);
    EXPECT_EQ(u32("CMNU"), static_cast<U32>(NO_MENU));
    EXPECT_EQ(manager_env::g_enableCalls, std::vector<BOOLEAN>{FALSE});
    bool keys = false;
    for (const manager_env::Posted& p : drain(M_KEYB))
      keys |= p.cmd == CMD_ID_UNREGISTER_FOR_KEYS && p.mailbox == 16 && p.keys == 0x1FFFEu;
    EXPECT_TRUE(keys);
    bool layer = false;
    for (const manager_env::Posted& p : drain(M_VIEW)) layer |= p.cmd == CMD_ID_UNREGISTER_LAYER && p.layer == 286;
    EXPECT_TRUE(layer);
  }
  void expect_still_open() {
    EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
    EXPECT_EQ(T_NAV_GROUP_bIsWPMWindowUp(), TRUE);
    EXPECT_TRUE(manager_env::g_enableCalls.empty());
  }
};

TEST_F(Actions, EachWaypointActionLeavesForTheChart) {
  const U16 w = wp("WP001");
  const U16 grp = group("Lakes", root_);
  link(grp, w);
  for (void (*action)(U32) : {T_NAV_GROUP_vWaypointGoTo, T_NAV_GROUP_vWaypointCursorTo, T_NAV_GROUP_vWaypointTarget,
                              T_NAV_GROUP_vWaypointGrid}) {
    reopen(grp, w);
    // An unlinked group is garbage that the close collects.
    GROUP_HEADER h = header("Orphan");
    const U16 orphan = T_NAV_GROUP_DATA_nNewGroup(&h);
    ASSERT_NE(g::pGroupHeader(orphan), nullptr);
    action(0);
    expect_left_for_chart();
    EXPECT_EQ(g::pGroupHeader(orphan), nullptr);
  }
}

TEST_F(Actions, TheWaypointMenusGoToItemHandsOverAndCloses) {
  const U16 w = wp("WP001");
  open_on(w, {w});
  ASSERT_TRUE(good(right()));
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(good(down()));
  ASSERT_EQ(current_menu_text(), "Go To");
  const Pressed p = right();
  EXPECT_EQ(p.used, TRUE);
  EXPECT_FALSE(menu_open());
  expect_left_for_chart();
}

TEST_F(Actions, ARowOfTheWrongKindDoesNothing) {
  const U16 w = wp("WP001");
  const U16 sub = group("Sub", root_);
  const U16 r = route("R1", false, {w});
  struct Case {
    U16 row;
    void (*action)(U32);
  };
  const Case cases[] = {
      {sub, T_NAV_GROUP_vWaypointGoTo},         {r, T_NAV_GROUP_vWaypointCursorTo},
      {sub, T_NAV_GROUP_vWaypointTarget},       {r, T_NAV_GROUP_vWaypointGrid},
      {w, T_NAV_GROUP_vTravelRouteForward},     {sub, T_NAV_GROUP_vTravelRouteReverse},
  };
  const U16 grp = group("Lakes", root_);
  for (U16 id : {w, sub, r}) link(grp, id);
  for (const Case& c : cases) {
    reopen(grp, c.row);
    c.action(0);
    expect_still_open();
    EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
    EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  }
}

TEST_F(Actions, CursorToSetsTheChartViewOfTheIceMode) {
  struct Case {
    BOOLEAN ice;
    S32 view;
  };
  const Case cases[] = {{FALSE, CHART_VIEW_PRIORITY}, {TRUE, CHART_ICE_VIEW_PRIORITY}};
  const U16 w = wp("WP001");
  const U16 grp = group("Lakes", root_);
  link(grp, w);
  for (const Case& c : cases) {
    reopen(grp, w);
    H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), c.ice, P_NORMAL);
    T_NAV_GROUP_vWaypointCursorTo(0);
    EXPECT_EQ(s32("CVEW"), c.view) << c.ice;
    EXPECT_EQ(g::s_InputState, STATE_SLEEP);
  }
}

TEST_F(Actions, RouteTravelIsRefusedDuringManOverboardNavigation) {
  const U16 a = wp("A");
  const U16 mob = wp("MOB");
  const U16 r = route("R1", false, {a});
  open_on(r, {r});
  T_NAV_vInitiateMOB(mob);
  ASSERT_EQ(T_NAV_bIsMOBInProgress(), TRUE);
  ASSERT_TRUE(good(right()));  // the route's menu
  ASSERT_TRUE(good(down()));
  ASSERT_EQ(current_menu_text(), "Travel");
  ASSERT_TRUE(good(right()));
  ASSERT_EQ(current_menu_text(), "Forward");
  // The alarm task's mailbox takes the note the refusal posts.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  const Pressed p = right();
  drain(M_ALARM);
  EXPECT_EQ(p.used, TRUE);
  EXPECT_TRUE(p.bad);
  EXPECT_STREQ(T_NAV_ALARM_pcNoteText(), "MOB navigation is in progress");
  EXPECT_FALSE(menu_open());
  expect_still_open();
  EXPECT_EQ(T_NAV_bIsRouteActive(NAV_ITEM_u16RouteIndex(r)), FALSE);
  T_NAV_GROUP_vTravelRouteReverse(0);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  expect_still_open();
  T_NAV_vStopMOB();
  EXPECT_EQ(T_NAV_bIsMOBInProgress(), FALSE);
}

TEST_F(Actions, RouteTravelHandsTheRouteOverAndCloses) {
  const U16 a = wp("A");
  const U16 b = wp("B");
  const U16 r = route("R1", false, {a, b});
  open_on(r, {r});
  ASSERT_EQ(T_NAV_pTravelledRoute(), nullptr);
  T_NAV_GROUP_vTravelRouteForward(0);
  expect_left_for_chart();
  // Navigation travels the saved route, forward.
  EXPECT_EQ(T_NAV_pTravelledRoute(), &T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)]);
  EXPECT_EQ(T_NAV_bCurrentRouteIsInReverse(), FALSE);
}

// ---- The visible-waypoint table ----

class Visible : public KeysTest {
 protected:
  static BOOLEAN visible(U16 w) { return T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(NAV_ITEM_u16WaypointIndex(w)); }
};

TEST_F(Visible, EveryEntryIsFalseBeforeTheFirstRebuild) {
  const U16 grp = group("Lakes", root_);
  link(grp, wp("A"));
  for (U32 i = 0; i < 3000; ++i) ASSERT_EQ(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(i), FALSE) << i;
}

TEST_F(Visible, ATableOfTrees) {
  // root > shown {inBoth, ownHidden, route visibleRoute {routePoint, hiddenPoint}, route hiddenRoute {onlyHidden}},
  // root > hidden (hidden) {inBoth, onlyInHidden, route inHiddenGroup {inHiddenRoutePoint}}
  const U16 inBoth = wp("Both");
  const U16 ownHidden = waypoint("Own");
  slot(ownHidden).waypoint.u8StatusBits |= NAV_SLOT_HIDE_BIT;
  const U16 routePoint = wp("RP");
  const U16 hiddenPoint = waypoint("HP");
  slot(hiddenPoint).waypoint.u8StatusBits |= NAV_SLOT_HIDE_BIT;
  const U16 onlyHidden = wp("OH");
  const U16 onlyInHidden = wp("OIH");
  const U16 inHiddenRoutePoint = wp("IHRP");
  const U16 loose = wp("Loose");
  const U16 visibleRoute = route("VR", false, {routePoint, hiddenPoint});
  const U16 hiddenRoute = route("HR", false, {onlyHidden});
  T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(hiddenRoute)].u32CountBits |= ROUTE_HIDE_BIT;
  const U16 inHiddenGroup = route("IHG", false, {inHiddenRoutePoint});
  const U16 shown = group("Shown", root_);
  const U16 hidden = group("Hidden", root_, false, true);
  for (U16 id : {inBoth, ownHidden, visibleRoute, hiddenRoute}) link(shown, id);
  for (U16 id : {inBoth, onlyInHidden, inHiddenGroup}) link(hidden, id);
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  struct Case {
    U16 waypoint;
    BOOLEAN expected;
  };
  const Case cases[] = {
      {inBoth, TRUE},          // in a hidden and a visible group
      {ownHidden, FALSE},      // its own hide bit, directly in a group
      {routePoint, TRUE},      // a point of a visible route
      {hiddenPoint, TRUE},     // hidden itself, but a point of a visible route
      {onlyHidden, FALSE},     // only in a hidden route
      {onlyInHidden, FALSE},   // only in a hidden group
      {inHiddenRoutePoint, FALSE},  // a visible route inside a hidden group
      {loose, FALSE},          // in no group
  };
  for (const Case& c : cases) EXPECT_EQ(visible(c.waypoint), c.expected) << c.waypoint;
  // The table follows the tree at the next rebuild.
  T_NAV_GROUP_DATA_bRemoveLink(shown, inBoth);
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  EXPECT_EQ(visible(inBoth), FALSE);
  EXPECT_EQ(visible(routePoint), TRUE);
}

TEST_F(Visible, AGroupContainingItselfIsScannedOnce) {
  const U16 a = group("A", root_);
  const U16 sub = group("Sub", a);
  const U16 w = wp("W");
  const U16 deep = wp("Deep");
  link(a, w);
  link(sub, deep);
  // Sub holds A again: A > Sub > A.
  const U16 body = slot(sub).header.u16FirstBodyIndex;
  slot(body).body.u16Item[1] = a;
  // And A's body chain loops back on itself.
  const U16 aBody = slot(a).header.u16FirstBodyIndex;
  slot(aBody).body.u16NextIndex = aBody;
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  EXPECT_EQ(visible(w), TRUE);
  EXPECT_EQ(visible(deep), TRUE);
  slot(aBody).body.u16NextIndex = 0xFFFF;
  slot(body).body.u16Item[1] = 0xFFFF;
}

TEST_F(Visible, ANewMarkIsVisibleAtOnceAndIndexesBeyondTheTableAreRefused) {
  const U16 w = wp("New");
  EXPECT_EQ(visible(w), FALSE);
  T_NAV_GROUP_vSetWaypointVisible(NAV_ITEM_u16WaypointIndex(w));
  EXPECT_EQ(visible(w), TRUE);
  T_NAV_GROUP_vSetWaypointVisible(2999);
  EXPECT_EQ(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(2999), TRUE);
  T_NAV_GROUP_vSetWaypointVisible(3000);
  T_NAV_GROUP_vSetWaypointVisible(-1);
  EXPECT_EQ(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(3000), FALSE);
  EXPECT_EQ(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(0xFFFFFFFFu), FALSE);
  // A rebuild forgets the mark that no visible group holds.
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  EXPECT_EQ(visible(w), FALSE);
}

}  // namespace
}  // namespace actions_test

// Route editing in the manager: "Add/Remove" with its bar texts and backup,
// the refusals for a route sharing a point with the navigated one, "Reorder"
// and the point moves through the keys, saving with right on the low bar,
// discarding with EXIT, and "Delete" of a point with the row highlighted
// after it.
#include <cstring>
#include <string>
#include <vector>

#include "keys_env.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_route.h"

namespace route_edit_test {
namespace {

using keys_env::KeysTest;
using keys_env::Pressed;
namespace g = t_nav_group;

class RouteEdit : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    // The alarm task's mailbox takes the notes the refusals post.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    ROUTE* current = T_NAV_pGetCurrentRoute();
    ASSERT_NE(current, nullptr);
    savedCurrent_ = *current;
  }
  void TearDown() override {
    *T_NAV_pGetCurrentRoute() = savedCurrent_;
    drain(M_ALARM);
    KeysTest::TearDown();
  }
  static std::vector<U16> stored(U16 id) {
    const ROUTE* r = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(id));
    return {r->anWaypoint, r->anWaypoint + ROUTE_nCount(*r)};
  }
  // A group of the root under a name of its own, opened.
  U16 fresh_group(std::initializer_list<U16> items) {
    const std::string name = "G" + std::to_string(++groups_);
    return open_group(name.c_str(), items);
  }
  // The row of the id highlighted.
  static void highlight(U16 id) {
    g::s_InputState = STATE_ITEM_LIST;
    for (U16 i = 0; i < g::s_u16ShowItemsCount; ++i)
      if (g::s_u16ShowItemIDs[i] == id) g::s_u16HighlightIndex = i;
    ASSERT_EQ(g::u16HighlightedId(), id);
  }
  // The route's row highlighted in a group of the root.
  void highlight_route_in_group(U16 id) {
    fresh_group({id});
    g::s_InputState = STATE_ITEM_LIST;
    g::s_u16HighlightIndex = 0;
    ASSERT_EQ(g::u16HighlightedId(), id);
  }
  // The route opened as the list, the row highlighted.
  void browse_route(U16 id, U16 row = 0) {
    highlight_route_in_group(id);
    T_NAV_GROUP_vOpenDirectory(0);
    ASSERT_EQ(g::s_u16CurrentGroupID, id);
    g::s_InputState = STATE_ITEM_LIST;
    g::s_u16HighlightIndex = row;
    clear_signals();
  }
  static std::string alarm_note() {
    drain(M_ALARM);
    return T_NAV_ALARM_pcNoteText() != nullptr ? T_NAV_ALARM_pcNoteText() : "";
  }

  ROUTE savedCurrent_{};
  int groups_ = 0;
};

TEST_F(RouteEdit, AddRemoveEntersTheEditModeWithItsTextsAndBackup) {
  const U16 a = wp("A");
  const U16 r = route("RT001", false, {a});
  highlight_route_in_group(r);
  g::s_GroupMgrMode = MODE_BROWSE;
  T_NAV_GROUP_vAddRemoveRoute(0);
  EXPECT_STREQ(g::s_strLowSelectionBarText, "Save RT001");
  EXPECT_STREQ(g::s_strInstructionText, "Edit Route: RT001, then select Save");
  EXPECT_EQ(g::s_GroupMgrMode, MODE_EDIT_ROUTE);
  EXPECT_EQ(g::s_u16CurrentEditGroupID, r);
  EXPECT_EQ(g::s_u16RouteIndexBackupForEdit, r);
  EXPECT_EQ(std::memcmp(&g::s_RouteBackupForEdit, T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(r)), sizeof(ROUTE)), 0);
}

TEST_F(RouteEdit, AddRemoveOnSomethingElseDoesNothing) {
  const U16 a = wp("A");
  open_group("Lakes", {a});
  g::s_InputState = STATE_ITEM_LIST;
  g::s_u16HighlightIndex = 0;
  g::s_GroupMgrMode = MODE_BROWSE;
  T_NAV_GROUP_vAddRemoveRoute(0);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16RouteIndexBackupForEdit, 0xFFFF);
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_BAD));
}

// Sharing any point with the navigated route refuses both edits, the last
// point alone included; a route sharing none is not refused.
TEST_F(RouteEdit, ARouteSharingAPointWithTheNavigatedOneIsRefused) {
  const U16 a = wp("A");
  const U16 b = wp("B");
  const U16 c = wp("C");
  const U16 x = wp("X");
  const U16 r = route("R1", false, {a, b, c});
  struct Case {
    std::initializer_list<U16> navigated;
    bool refused;
  };
  for (const Case& k : {Case{{x, c}, true}, Case{{a, x}, true}, Case{{x}, false}}) {
    g::vResetForTests();
    set_navigated_route(k.navigated);
    highlight_route_in_group(r);
    g::s_GroupMgrMode = MODE_BROWSE;
    clear_signals();
    T_NAV_GROUP_vAddRemoveRoute(0);
    EXPECT_EQ(test_support::took_signal(SEMA_KEYCLICK_BAD), k.refused);
    EXPECT_EQ(g::s_GroupMgrMode, k.refused ? MODE_BROWSE : MODE_EDIT_ROUTE);
    if (k.refused) {
      EXPECT_EQ(alarm_note(), "The selected data is in use and cannot be edited");
    }
    // Reorder on the opened route.
    g::vResetForTests();
    browse_route(r);
    g::s_GroupMgrMode = MODE_BROWSE;
    T_NAV_GROUP_vRouteEditReorder(0);
    EXPECT_EQ(test_support::took_signal(SEMA_KEYCLICK_BAD), k.refused);
    EXPECT_EQ(g::s_GroupMgrMode, k.refused ? MODE_BROWSE : MODE_REORDER_WAYPOINT_IN_ROUTE);
  }
}

TEST_F(RouteEdit, ReorderOfOnePointOnlyClicks) {
  const U16 r = route("R1", false, {wp("A")});
  browse_route(r);
  g::s_GroupMgrMode = MODE_BROWSE;
  T_NAV_GROUP_vRouteEditReorder(0);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g::s_u16CurrentEditGroupID, r);
}

TEST_F(RouteEdit, MovesPastEitherEndChangeNothingButSetReverse) {
  const U16 a = wp("A");
  const U16 b = wp("B");
  const U16 c = wp("C");
  const U16 r = route("R1", false, {a, b, c});
  browse_route(r);
  struct Case {
    S32 index;
    BOOLEAN up;
    std::vector<U16> after;
  };
  const Case cases[] = {
      {0, TRUE, {a, b, c}},  {2, FALSE, {a, b, c}}, {-1, FALSE, {a, b, c}}, {3, TRUE, {a, b, c}},
      {1, TRUE, {b, a, c}},  {1, FALSE, {b, c, a}}, {2, TRUE, {b, a, c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.index << " " << k.up);
    std::strcpy(g::s_strHighSelectionBarText, "x");
    T_NAV_GROUP_vRouteEditChangeWaypointOrder(k.index, k.up);
    EXPECT_STREQ(g::s_strHighSelectionBarText, "Reverse");
    EXPECT_EQ(stored(r), k.after);
    EXPECT_EQ(list(), k.after);
    EXPECT_EQ(g::s_u16ShowItemIDs[0], k.after[0]);
  }
}

TEST_F(RouteEdit, AMoveOnSomethingOtherThanARouteChangesNothing) {
  const U16 a = wp("A");
  open_group("Lakes", {a, wp("B")});
  const std::vector<U16> before = list();
  std::strcpy(g::s_strHighSelectionBarText, "Sort By");
  T_NAV_GROUP_vRouteEditChangeWaypointOrder(1, TRUE);
  EXPECT_EQ(list(), before);
  EXPECT_STREQ(g::s_strHighSelectionBarText, "Sort By");
}

// The keys of the reorder mode carry the highlighted point; right places it
// (edit mode again), right on the low bar saves, and the mode ends.
TEST_F(RouteEdit, ReorderThroughTheKeysCarriesThePointAndRightPlacesIt) {
  const U16 a = wp("A");
  const U16 b = wp("B");
  const U16 c = wp("C");
  const U16 d = wp("D");
  const U16 r = route("R1", false, {a, b, c, d});
  browse_route(r);
  ASSERT_TRUE(good(right()));  // the point's menu, "Reorder" first
  ASSERT_EQ(current_menu_text(), "Reorder");
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(g::s_GroupMgrMode, MODE_REORDER_WAYPOINT_IN_ROUTE);
  EXPECT_STREQ(g::s_strInstructionText, "Up/Down to move waypoint, right arrow to place");
  // A down to the end, one more at the end, then up one.
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(list(), (std::vector<U16>{b, a, c, d}));
  EXPECT_TRUE(good(down()));
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(list(), (std::vector<U16>{b, c, d, a}));
  EXPECT_EQ(g::s_u16HighlightIndex, 3);
  EXPECT_TRUE(bad(down()));
  EXPECT_EQ(list(), (std::vector<U16>{b, c, d, a}));
  EXPECT_TRUE(good(up()));
  EXPECT_EQ(list(), (std::vector<U16>{b, c, a, d}));
  EXPECT_EQ(g::s_u16ShowItemIDs[g::s_u16HighlightIndex], a);
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(g::s_GroupMgrMode, MODE_EDIT_ROUTE);
  // Right on the low bar saves and returns to browsing.
  g::s_u16CurrentEditGroupID = r;
  g::s_InputState = STATE_OPTIONS_MENU;
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(stored(r), (std::vector<U16>{b, c, a, d}));
}

// EXIT, "Exit and Discard?", Yes: the route as it was before the edit.
TEST_F(RouteEdit, DiscardRestoresTheRouteAsItWas) {
  const U16 a = wp("A");
  const U16 b = wp("B");
  const U16 c = wp("C");
  const U16 r = route("R1", false, {a, b});
  const U16 grp = open_group("Lakes", {r, c});
  highlight(r);
  T_NAV_GROUP_vAddRemoveRoute(0);
  ASSERT_EQ(g::s_GroupMgrMode, MODE_EDIT_ROUTE);
  // The waypoint C is added through the keys.
  highlight(c);
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(stored(r), (std::vector<U16>{a, b, c}));
  g::s_InputState = STATE_OPTIONS_MENU;
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  ASSERT_EQ(g::s_FuncPtr_NavConf_Yes, &T_NAV_GROUP_vDiscardChangesConfirm);
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(stored(r), (std::vector<U16>{a, b}));
  EXPECT_EQ(g::s_u16CurrentGroupID, grp);
}

// A route made for the edit (a new route) is removed by the discard.
TEST_F(RouteEdit, DiscardRemovesARouteMadeForTheEdit) {
  const U16 a = wp("A");
  const U16 grp = open_group("Lakes", {a});
  const U16 made = route("New", false, {a});
  link(grp, made);
  g::s_u16RouteIndexBackupForDelete = made;
  g::s_u16NewAddedItemParentGroupID = grp;
  g::s_GroupMgrMode = MODE_EDIT_ROUTE;
  T_NAV_GROUP_vDiscardChangesConfirm();
  EXPECT_TRUE(ROUTE_bIsFree(*T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(made))));
  EXPECT_EQ(list(), (std::vector<U16>{a}));
  EXPECT_EQ(g::s_u16RouteIndexBackupForDelete, 0xFFFF);
}

// "Delete" takes the highlighted point's first occurrence and highlights the
// row that took that place (the new last at the end).
TEST_F(RouteEdit, DeleteRemovesTheFirstOccurrenceAndHighlightsTheRowInItsPlace) {
  const U16 a = wp("A");
  const U16 b = wp("B");
  const U16 c = wp("C");
  const U16 d = wp("D");
  struct Case {
    std::vector<U16> before;
    U16 row;
    std::vector<U16> after;
    U16 highlighted;
  };
  const Case cases[] = {
      {{a, b, c}, 0, {b, c}, 0},        // the first: its successor
      {{a, b, c}, 1, {a, c}, 1},        // a middle one
      {{a, b, c}, 2, {a, b}, 1},        // the last: the new last
      {{a, b, a, d}, 2, {b, a, d}, 0},  // a twice: the first goes
      {{d}, 0, {}, 0},                  // the only one
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    g::vResetForTests();
    ROUTE rec = nav_tables::make_route(false, nav_tables::kNow, "R", {});
    for (size_t i = 0; i < k.before.size(); ++i) rec.anWaypoint[i] = k.before[i];
    ROUTE_vSetCount(rec, static_cast<U32>(k.before.size()));
    const U16 r = NAV_ITEM_uidRoute(T_NAV_nAddRoute(&rec));
    browse_route(r, k.row);
    T_NAV_GROUP_vRouteEditDelete(0);
    EXPECT_EQ(stored(r), k.after);
    EXPECT_EQ(list(), k.after);
    EXPECT_EQ(g::s_u16CurrentGroupID, r);
    if (!k.after.empty()) {
      EXPECT_EQ(g::s_u16FirstShowItemIndexInList + g::s_u16HighlightIndex, k.highlighted);
    }
    T_NAV_bDeleteRoute(NAV_ITEM_u16RouteIndex(r), FALSE);
  }
}

// On a page scrolled down, the row after the removed one keeps its place.
TEST_F(RouteEdit, DeleteOnAScrolledPageKeepsTheScroll) {
  std::vector<U16> points;
  for (int i = 0; i < 20; ++i) points.push_back(wp(("P" + std::to_string(i)).c_str()));
  ROUTE rec = nav_tables::make_route(false, nav_tables::kNow, "Long", {});
  for (size_t i = 0; i < points.size(); ++i) rec.anWaypoint[i] = points[i];
  ROUTE_vSetCount(rec, 20);
  const U16 r = NAV_ITEM_uidRoute(T_NAV_nAddRoute(&rec));
  browse_route(r);
  const U16 rows = g::s_u16MaxShowItems;
  ASSERT_GT(rows, 2);
  g::s_u16FirstShowItemIndexInList = 3;
  g::vRebuildShowItems();
  g::s_u16HighlightIndex = 2;  // point 5
  T_NAV_GROUP_vRouteEditDelete(0);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 3);
  EXPECT_EQ(g::s_u16HighlightIndex, 2);
  EXPECT_EQ(g::s_u16ShowItemIDs[2], points[6]);
  // At the very end, the page is pulled back to stay full.
  g::s_u16FirstShowItemIndexInList = static_cast<U16>(19 - rows);
  g::vRebuildShowItems();
  g::s_u16HighlightIndex = static_cast<U16>(rows - 1);  // the last point
  T_NAV_GROUP_vRouteEditDelete(0);
  EXPECT_EQ(g::s_u16ListCount, 18);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList + g::s_u16HighlightIndex, 17);
  EXPECT_EQ(g::s_u16ShowItemsCount, rows);
}

TEST_F(RouteEdit, TheEditMenusCallTheirActions) {
  EXPECT_EQ(g::s_RouteMenuAddRemove.p2Function, &T_NAV_GROUP_vAddRemoveRoute);
  EXPECT_EQ(g::s_RouteMenuInfo.p2Function, &T_NAV_GROUP_vRouteInfo);
  EXPECT_EQ(g::s_WaypointMenuReorderInRoute.p2Function, &T_NAV_GROUP_vRouteEditReorder);
  EXPECT_EQ(g::s_RouteEditMenuReorder.p2Function, &T_NAV_GROUP_vRouteEditReorder);
  EXPECT_EQ(g::s_RouteEditMenuDelete.p2Function, &T_NAV_GROUP_vRouteEditDelete);
}

}  // namespace
}  // namespace route_edit_test

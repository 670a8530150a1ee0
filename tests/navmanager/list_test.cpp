// The manager's list: pages and highlight, empty lists, faults of the store's
// chains (duplicates, loops, a group inside itself, route counts beyond 50),
// the six sort orders, the distances they use and the selection toggle.
#include <cmath>

#include "manager_env.h"
#include "navdata/nv_math.h"
#include "support/log_capture.h"

namespace list_test {
namespace {

using manager_env::ManagerTest;
namespace g = t_nav_group;

// Enters groups and routes without opening the window and checks what the manager then lists,
// shows and selects. Since no setup runs, a test that looks at rows sets the page size, and where
// it matters the input state, by hand. Entering a list gathers its ids, sorts a group's in the
// current order and picks the page and the highlighted row; the selection toggle then acts on that
// row. Damaged chains are made by writing into the store's slots directly. The helpers build
// groups, read the list back as names and place the boat for the distance tests.
class List : public ManagerTest {
 protected:
  // A group under the root holding waypoints named by the list.
  U16 group_of(const char* name, std::initializer_list<const char*> names, std::vector<U16>* ids = nullptr) {
    // The waypoints are linked in the order given, and ids, if wanted, receives them in that same
    // order, so ids[i] belongs to the i-th name whatever the sort order.
    const U16 grp = group(name, root_);
    for (const char* n : names) {
      const U16 id = wp(n);
      link(grp, id);
      if (ids != nullptr) ids->push_back(id);
    }
    return grp;
  }
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (U16 id : list()) {
      // The buffer is zeroed and longer than the longest field copied (20 of 24 bytes), so a name
      // that fills its field with no terminator still ends properly.
      char n[24] = {};
      if (NAV_ITEM_bIsWaypoint(id)) std::memcpy(n, T_NAV_pWaypointTable()[id].sName, 12);
      else if (NAV_ITEM_bIsGroup(id)) std::memcpy(n, slot(id).header.sName, 12);
      else if (NAV_ITEM_bIsRoute(id)) std::memcpy(n, T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(id)].sName, 20);
      else std::memcpy(n, T_NAV_pTrackHeaderTable()[NAV_ITEM_u16TrackIndex(id)].sName, 20);
      out.emplace_back(n);
    }
    return out;
  }
  // The database holds the position as two values: y goes to ILAT and x to ILON.
  static void boat_at(POINT p) {
    H_DATABASE_bUpdateValueS32(FOURCC("ILAT"), p.y, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("ILON"), p.x, P_NORMAL);
  }
  static POINT at_degrees(double lat, double lon) {
    POSITION pos{lat, lon};
    POINT p{};
    nv_DegrToMeter(&pos, &p);
    return p;
  }
};

TEST_F(List, AChildAtIndexThirteenShowsPageThreeWithRowOneHighlighted) {
  std::vector<U16> ids;
  const U16 grp = group_of("G", {"W00", "W01", "W02", "W03", "W04", "W05", "W06", "W07", "W08", "W09", "W10",
                                 "W11", "W12", "W13", "W14"},
                          &ids);
  g::s_u16MaxShowItems = 6;
  g::s_InputState = STATE_ITEM_LIST;
  struct Case {
    int index;
    U16 first;
    U16 row;
    U16 shown;
  };
  // With 15 items and six rows, index 13 gives page start 13 / 6 * 6 = 12 and row 1, with 15 - 12
  // = 3 items left to show. Indexes 12 and 11 are the two sides of a page break: first row of page
  // three, last row of page two.
  for (const Case& c : {Case{13, 12, 1, 3}, Case{12, 12, 0, 3}, Case{11, 6, 5, 6}, Case{0, 0, 0, 6}}) {
    SCOPED_TRACE(c.index);
    T_NAV_GROUP_bEnterGroup(grp, ids[c.index]);
    EXPECT_EQ(g::s_u16FirstShowItemIndexInList, c.first);
    EXPECT_EQ(g::s_u16HighlightIndex, c.row);
    EXPECT_EQ(g::s_u16ShowItemsCount, c.shown);
    EXPECT_EQ(g::s_u16ShowItemIDs[c.row], ids[c.index]);
  }
  // A child not in the list leaves the first page and row.
  T_NAV_GROUP_bEnterGroup(grp, 0x0BB7);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInList, 0);
  EXPECT_EQ(g::s_u16HighlightIndex, 0);
}

TEST_F(List, AnEmptyGroupClearsTheHighlightAndFocusesTheLowBarUnlessAsleep) {
  const U16 empty = group("Empty", root_);
  g::s_u16MaxShowItems = 6;
  g::s_InputState = STATE_ITEM_LIST;
  // 0xFFFF as the child asks for no particular item. With nothing to list it is also the value of
  // the highlight and of the first row, so code using the highlight as an index must check for it.
  T_NAV_GROUP_bEnterGroup(empty, 0xFFFF);
  EXPECT_EQ(g::s_u16HighlightIndex, 0xFFFF);
  EXPECT_EQ(g::s_u16ShowItemIDs[0], 0xFFFF);
  EXPECT_EQ(g::s_InputState, STATE_OPTIONS_MENU);
  EXPECT_STREQ(g::s_strHighSelectionBarText, "Sort By");
  // Listing an empty group normally moves the focus to the low bar. In the sleep state, where a
  // shutdown leaves the manager, it must not, or a mere relisting would wake the window.
  g::s_InputState = STATE_SLEEP;
  T_NAV_GROUP_bEnterGroup(empty, 0xFFFF);
  EXPECT_EQ(g::s_InputState, STATE_SLEEP);
  // An empty route the same, with "Reverse".
  const U16 r = route("EMPTY", false, {});
  g::s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterRoute(r, 0xFFFF);
  EXPECT_EQ(g::s_u16HighlightIndex, 0xFFFF);
  EXPECT_EQ(g::s_InputState, STATE_OPTIONS_MENU);
  EXPECT_STREQ(g::s_strHighSelectionBarText, "Reverse");
}

TEST_F(List, ADuplicateIdReachesTheErrorHookAndIsListedOnce) {
  std::vector<U16> ids;
  const U16 grp = group_of("Dup", {"A", "B"}, &ids);
  GROUP_BODY& body = slot(slot(grp).header.u16FirstBodyIndex).body;
  // Puts A a second time into the group's first body, behind the two real links. The list must
  // drop the copy and still keep B.
  body.u16Item[5] = ids[0];
  test_support::LogCapture log;
  g::s_u16MaxShowItems = 6;
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(list(), (std::vector<U16>{ids[0], ids[1]}));
  EXPECT_EQ(log.count("navigation data error at"), 1);
}

TEST_F(List, ABodyChainThatLoopsIsWalkedOnce) {
  std::vector<U16> ids;
  // Thirteen waypoints take two bodies; the second links back to the first.
  const U16 grp = group_of("Loop", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"}, &ids);
  const std::vector<U16> chainBodies = bodies(grp);
  ASSERT_EQ(chainBodies.size(), 2u);
  // Closes the chain into a ring. A walk that only looked for the end of the chain would not
  // return; a count of 13 shows that it stops and that no item is listed twice.
  slot(chainBodies[1]).body.u16NextIndex = chainBodies[0];
  g::s_u16MaxShowItems = 6;
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(g::s_u16ListCount, 13);
}

TEST_F(List, ARouteListsAtMostFiftyPointsInRouteOrder) {
  const U16 a = wp("A");
  const U16 b = wp("B");
  // The same waypoint may appear twice in a route, unlike in a group, and b stays ahead of a
  // because a route's points are not sorted.
  const U16 r = route("R", false, {b, a, b});
  g::s_u16MaxShowItems = 6;
  T_NAV_GROUP_bEnterRoute(r, 0xFFFF);
  EXPECT_EQ(list(), (std::vector<U16>{b, a, b}));
  EXPECT_STREQ(g::s_strHighSelectionBarText, "Reverse");
  // A stored count beyond the route's fifty places.
  ROUTE& stored = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(r)];
  // Fills the whole array with a valid waypoint, so that only the limit of fifty, and not an empty
  // place, can end the list.
  for (U16& p : stored.anWaypoint) p = a;
  ROUTE_vSetCount(stored, 900);
  T_NAV_GROUP_bEnterRoute(r, 0xFFFF);
  EXPECT_EQ(g::s_u16ListCount, 50);
}

// The four waypoints differ in name, icon and date so that each order gives its own result. A to Z
// compares bytes, so capitals come before small letters: B, Cb, a, b. Z to A is not its reverse:
// case is ignored first, giving c, b, a, and b and B are then ordered by falling bytes.
TEST_F(List, SortOrdersAsATable) {
  const U16 grp = group("S", root_);
  const U16 b = wp("b", 0, 0, 3, 1000);
  const U16 cb = wp("Cb", 0, 0, 3, 4000);
  const U16 a = wp("a", 0, 0, 20, 3000);
  const U16 bb = wp("B", 0, 0, 40, 2000);
  for (U16 id : {b, cb, a, bb}) link(grp, id);
  struct Case {
    SORTBY_ORDER order;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {SORTBY_ATOZ, {"B", "Cb", "a", "b"}},
      {SORTBY_ZTOA, {"Cb", "b", "B", "a"}},
      {SORTBY_NEWEST, {"Cb", "a", "B", "b"}},
      {SORTBY_OLDEST, {"b", "B", "a", "Cb"}},
      // Falling icon, one icon's names in byte order.
      {SORTBY_ICON, {"B", "a", "Cb", "b"}},
  };
  g::s_u16MaxShowItems = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    g::s_SortByOrder = c.order;
    T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
    EXPECT_EQ(names(), c.expected);
    // The sort's working records must be zeroed again after each run, or ids from one list could
    // turn up in the next sort.
    for (const CMP_DATA& rec : g::s_CmpDataList) ASSERT_EQ(rec.u16ListIDs, 0);
  }
}

TEST_F(List, IconOrderPutsTracksRoutesGroupsThenWaypointsByFallingIcon) {
  const U16 grp = group("I", root_);
  const U16 w1 = wp("w1", 0, 0, 7);
  const U16 w2 = wp("w2", 0, 0, 60);
  const U16 sub = group("sub", grp);
  const U16 r = route("r", false, {w1});
  const U16 t = track(3);
  // Linked in an order unlike the expected one; sub is already in the group, as group() links it
  // on creation. The kind decides first, and the icon only among waypoints, where 60 comes before
  // 7.
  for (U16 id : {w1, w2, r, t}) link(grp, id);
  g::s_SortByOrder = SORTBY_ICON;
  g::s_u16MaxShowItems = 6;
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  EXPECT_EQ(list(), (std::vector<U16>{t, r, sub, w2, w1}));
}

TEST_F(List, EqualNamesCompareEqualInBothNameOrders) {
  struct Case {
    const char* x;
    const char* y;
    int a2z;
    int z2a;
  };
  // Cb against b gives -1 in both orders: C is below b as a byte, but c is the later letter once
  // case is ignored. The last row needs unsigned bytes, since 0xE9 read as a signed char would be
  // negative and sort before e.
  const Case cases[] = {{"same", "same", 0, 0}, {"", "", 0, 0},       {"Cb", "b", -1, -1},
                        {"b", "Cb", 1, 1},       {"ab", "a", 1, -1},   {"b", "B", 1, -1},
                        {"B", "b", -1, 1},       {"\xE9", "e", 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + " / " + c.y);
    CMP_DATA x{};
    CMP_DATA y{};
    x.puff.pBuff = c.x;
    y.puff.pBuff = c.y;
    EXPECT_EQ(g::T_NAV_GROUP_iCmpA2Z(&x, &y), c.a2z);
    EXPECT_EQ(g::T_NAV_GROUP_iiCmpZ2A(&x, &y), c.z2a);
  }
}

TEST_F(List, DistanceUnitScalesNauticalMiles) {
  boat_at(POINT{0, 0});
  // One minute of latitude is one nautical mile, so 1/60 degree gives a distance of 1 before
  // scaling.
  const POINT oneMile = at_degrees(1.0 / 60.0, 0.0);
  struct Case {
    U32 unit;
    double expected;
  };
  // Unit 9 stands for a value outside the known ones and must give the same result as 3, plain
  // nautical miles.
  for (const Case& c : {Case{2, 1.15078}, Case{3, 1.0}, Case{4, 1.852}, Case{9, 1.0}}) {
    SCOPED_TRACE(c.unit);
    H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), c.unit, P_NORMAL);
    double d = 0.0;
    T_NAV_GROUP_vCalDistance(oneMile, &d);
    EXPECT_NEAR(d, c.expected, 1e-3 * c.expected);
  }
}

TEST_F(List, DistanceOrderWithEmptyRouteLastAndGroupsAtTheirFarthestWaypoint) {
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), 3, P_NORMAL);
  boat_at(POINT{0, 0});
  const U16 grp = group("D", root_);
  // At 60 nautical miles a degree, the three lie 6, 30 and 120 from the boat.
  const U16 near = wp("near", at_degrees(0.1, 0).x, at_degrees(0.1, 0).y);
  const U16 mid = wp("mid", at_degrees(0.5, 0).x, at_degrees(0.5, 0).y);
  const U16 far = wp("far", at_degrees(2.0, 0).x, at_degrees(2.0, 0).y);
  // "outer" holds only a sub-group with a near and a far waypoint: 120 nm.
  const U16 outer = group("outer", grp);
  const U16 inner = group("inner", outer);
  link(inner, near);
  link(inner, far);
  const U16 empty = route("empty", false, {});
  // The far point comes first, so the route's place in the order shows which point counts: it
  // ranks with mid at 30, not at 120.
  const U16 viaMid = route("viaMid", false, {far, mid});
  for (U16 id : {mid, empty, viaMid}) link(grp, id);
  double d = -1.0;
  T_NAV_GROUP_vCalGroupDistance(outer, &d);
  EXPECT_NEAR(d, 120.0, 0.1);
  // The walk gathers its maximum in this shared variable, which must be back at 0 afterwards so
  // that the next group does not inherit 120.
  EXPECT_EQ(g::s_u16GroupDistance, 0.0);
  // The result still holds 120 from the call before, so reading 0 proves that a group without
  // waypoints writes its result too.
  T_NAV_GROUP_vCalGroupDistance(group("nothing", root_), &d);
  EXPECT_EQ(d, 0.0);
  g::s_SortByOrder = SORTBY_DISTANCE;
  g::s_u16MaxShowItems = 6;
  T_NAV_GROUP_bEnterGroup(grp, 0xFFFF);
  const std::vector<U16> sorted = list();
  ASSERT_EQ(sorted.size(), 4u);
  // mid and the route through it are both 30 nm away: a tie in either order.
  EXPECT_TRUE((sorted[0] == mid && sorted[1] == viaMid) || (sorted[0] == viaMid && sorted[1] == mid));
  EXPECT_EQ(sorted[2], outer);
  EXPECT_EQ(sorted[3], empty);
}

TEST_F(List, AGroupHoldingItselfEndsTheDistanceWalk) {
  const U16 grp = group("self", root_);
  const U16 a = wp("A", 5000, 0);
  link(grp, a);
  const U16 body = slot(grp).header.u16FirstBodyIndex;
  // Two loops at once: the group is an item of itself, and its body names itself as the next one.
  // The walk has to guard against both the nesting and the chain to return at all.
  slot(body).body.u16Item[1] = grp;
  slot(body).body.u16NextIndex = body;
  double d = -1.0;
  T_NAV_GROUP_vCalGroupDistance(grp, &d);
  EXPECT_GT(d, 0.0);
}

// The selection toggle, each case from a fresh selection.
TEST_F(List, SelectionToggleCases) {
  // root > top > mid > {w1, w2, sub > {w3}}, top > {w4}; route r {w1, w2, w1}.
  const U16 top = group("top", root_);
  const U16 mid = group("mid", top);
  const U16 sub = group("sub", mid);
  const U16 w1 = wp("w1");
  const U16 w2 = wp("w2");
  const U16 w3 = wp("w3");
  const U16 w4 = wp("w4");
  link(mid, w1);
  link(mid, w2);
  link(sub, w3);
  link(top, w4);
  const U16 r = route("r", false, {w1, w2, w1});
  link(mid, r);
  g::s_u16MaxShowItems = 6;
  // Finds the row by id, so the cases do not depend on the sort order. The check after the loop
  // catches an item that is not on the page shown, which would leave the old row in place.
  auto highlight = [](U16 id) {
    for (U16 i = 0; i < g::s_u16ShowItemsCount; ++i)
      if (g::s_u16ShowItemIDs[i] == id) g::s_u16HighlightIndex = i;
    ASSERT_EQ(g::s_u16ShowItemIDs[g::s_u16HighlightIndex], id);
  };
  // Writes the selection straight into the manager's three parallel arrays. Each entry is the
  // item, the list it was picked in and that list's parent; the last two tell apart the same
  // waypoint picked in different places.
  auto set = [](std::vector<std::array<U16, 3>> entries) {
    g::s_u16SelectedCount = 0;
    for (auto& e : entries) {
      g::s_u16SelectedIDs[g::s_u16SelectedCount] = e[0];
      g::s_u16SelectedIDParents[g::s_u16SelectedCount] = e[1];
      g::s_u16SelectedIDGrandparents[g::s_u16SelectedCount] = e[2];
      ++g::s_u16SelectedCount;
    }
  };
  auto selection = [] {
    std::vector<std::array<U16, 3>> out;
    for (U16 i = 0; i < g::s_u16SelectedCount; ++i)
      out.push_back({g::s_u16SelectedIDs[i], g::s_u16SelectedIDParents[i], g::s_u16SelectedIDGrandparents[i]});
    return out;
  };
  using Sel = std::vector<std::array<U16, 3>>;

  // Selecting appends with the current list and its parent.
  T_NAV_GROUP_bEnterGroup(mid, 0xFFFF);
  highlight(w1);
  set({});
  T_NAV_GROUP_vSelectItem(0);
  EXPECT_EQ(selection(), (Sel{{w1, mid, top}}));
  // Deselecting removes only the entry under this list; w1 under r stays.
  set({{w1, r, mid}, {w1, mid, top}, {w2, mid, top}});
  T_NAV_GROUP_vSelectItem(0);
  EXPECT_EQ(selection(), (Sel{{w1, r, mid}, {w2, mid, top}}));
  // Selecting a group drops what was selected inside it (w3 in sub, w1 in mid).
  T_NAV_GROUP_bEnterGroup(top, 0xFFFF);
  highlight(mid);
  set({{w3, sub, mid}, {w4, top, root_}, {w1, r, mid}});
  // Both dropped entries have mid as their grandparent. w4 was picked in top itself, beside mid,
  // and stays; mid is then appended behind it.
  T_NAV_GROUP_vSelectItem(0);
  EXPECT_EQ(selection(), (Sel{{w4, top, root_}, {mid, top, root_}}));
  // Deselecting w3 inside the selected "top": w3's siblings (none), then
  // sub's siblings in mid, then mid's siblings in top stay selected.
  T_NAV_GROUP_bEnterGroup(sub, 0xFFFF);
  highlight(w3);
  set({{top, root_, 0xFFFF}});
  // Taking w3 out splits the selection of top: neither top, mid nor sub may remain, as each
  // contains w3, so everything else in them is selected one by one.
  T_NAV_GROUP_vSelectItem(0);
  Sel expected{{w1, mid, top}, {w2, mid, top}, {r, mid, top}, {w4, top, root_}};
  Sel got = selection();
  // Sorted on both sides because only the set of entries matters here, not the order in which the
  // levels are expanded.
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  // Deselecting a point of the selected route keeps its other points.
  T_NAV_GROUP_bEnterGroup(mid, 0xFFFF);
  // Entered from mid, so that the route's parent is mid and the new entries get it as their
  // grandparent.
  T_NAV_GROUP_bEnterRoute(r, 0xFFFF);
  g::s_u16HighlightIndex = 1;  // w2
  set({{r, mid, top}});
  T_NAV_GROUP_vSelectItem(0);
  EXPECT_EQ(selection(), (Sel{{w1, r, mid}, {w1, r, mid}}));
  // The two remaining entries are identical, so the ids cannot tell which points of the route are
  // meant. These flags go by position: 0 and 2 stay selected, 1 does not.
  EXPECT_EQ(g::s_bSelectedWaypointInRoute[0], TRUE);
  EXPECT_EQ(g::s_bSelectedWaypointInRoute[1], FALSE);
  EXPECT_EQ(g::s_bSelectedWaypointInRoute[2], TRUE);
  // Selecting a route drops the entries whose parent is the route.
  T_NAV_GROUP_bEnterGroup(mid, 0xFFFF);
  highlight(r);
  set({{w1, r, mid}, {w2, mid, top}});
  T_NAV_GROUP_vSelectItem(0);
  EXPECT_EQ(selection(), (Sel{{w2, mid, top}, {r, mid, top}}));
}

}  // namespace
}  // namespace list_test

// The waypoint, point, route and track pick lists: what each opens on (the
// stored order and its bounds), the sort changes written to "SNWS", the route
// list's rows and scroll marks, choosing with and without a confirmation,
// the panel's bottom edge, the short header of the known titles, and the
// point list over a full store.
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "assets/images.h"
#include "navdata/t_nav_sort.h"
#include "navmanager/t_nav_edit_text.h"
#include "pick_lists_env.h"
#include "support/language_env.h"
#include "text/phrases.h"
#include "unit/t_info.h"

namespace pick_lists_test {
namespace {

using keys_env::Pressed;
using pick_lists_env::g_chosen;
using pick_lists_env::kBlank;
using pick_lists_env::PickListTest;

class PickLists : public PickListTest {
 protected:
  // Three waypoints, their names against their times: by name A, B, C; by
  // time newest first B, A, C.
  void three_waypoints() {
    // The ages of 10, 0 and 20 make the two orders differ, so a list left unsorted after a change
    // of order cannot pass for a sorted one.
    a_ = wp("A", 100, 100, 0, nav_tables::kNow - 10);
    b_ = wp("B", 200, 200, 0, nav_tables::kNow);
    c_ = wp("C", 300, 300, 0, nav_tables::kNow - 20);
  }
  // Takes the first nCount entries of the sort buffer and leaves out what lies beyond them, so it
  // is meaningful only once a waypoint list has been opened.
  static std::vector<U16> shown_waypoints() { return {s_au16SortedIndexes, s_au16SortedIndexes + s_WptSel.nCount}; }
  static U32 stored_order() { return u32("SNWS"); }
  U16 a_ = 0, b_ = 0, c_ = 0;
};

// ---- Opening ----

TEST_F(PickLists, EachListOpensOnTheStoredOrderWithinItsChoices) {
  three_waypoints();
  struct Case {
    bool stored;
    U32 order;
    U32 waypointList;
    U32 pointList;
  };
  // The waypoint list keeps 0 to 2 and reads anything above 3 as 3; the
  // point list keeps 0 to 6 and opens by name above (a value past its
  // seven choices).
  const Case cases[] = {{false, 0, 0, 0}, {true, 0, 0, 0},  {true, 1, 1, 1},          {true, 2, 2, 2},
                        {true, 3, 3, 3},  {true, 4, 3, 4},  {true, 5, 3, 5},          {true, 6, 3, 6},
                        {true, 7, 3, 0},  {true, 99, 3, 0}, {true, 0xFFFFFFFFu, 3, 0}};
  // One stored value feeds both lists, which limit it differently. A stored 4 opens the waypoint
  // list on 3 and the point list on 4; a stored 7 gives 3 and 0.
  for (const Case& c : cases) {
    if (c.stored) {
      set_order(c.order);
    } else {
      H_DATABASE_vDeleteEntry(FOURCC("SNWS"));
    }
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr,
                                                &Select_Waypoint_To_Move_Cursor_To, TRUE));
    EXPECT_EQ(static_cast<U32>(s_WptSel.eSortBy), c.waypointList) << c.order;
    // The return value is not checked, because it is FALSE when the chosen order lists nothing, as
    // with orders 5 and 6 here where no route exists. The list opens all the same, which the state
    // shows.
    T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, nullptr, &Select_Point_to_GoTo, TRUE, TRUE, TRUE);
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_TWR_POINT) << c.order;
    EXPECT_EQ(static_cast<U32>(s_TwrPointSel.eSortBy), c.pointList) << c.order;
    // Opening never writes the order.
    if (c.stored) {
      EXPECT_EQ(stored_order(), c.order);
    }
  }
}

TEST_F(PickLists, OrderFiveListsTheWaypointsByNameAndOnlyRoutesAsPoints) {
  three_waypoints();
  put_route(4, "R-TWO", {a_, b_});
  // The route in the higher slot has the earlier name, so finding slot 7 ahead of slot 4 below
  // proves an order by name and not by slot.
  put_route(7, "R-ONE", {c_});
  set_order(NAV_WPT_SORT_BY_ROUTES);
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Point_to_GoTo, TRUE));
  EXPECT_EQ(s_WptSel.eSortBy, NAV_WPT_SORT_BY_WAYPOINTS);
  EXPECT_EQ(shown_waypoints(), (std::vector<U16>{a_, b_, c_}));
  ASSERT_TRUE(
      T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, nullptr, &Select_Point_to_GoTo, TRUE, TRUE, TRUE));
  EXPECT_EQ(s_TwrPointSel.eSortBy, NAV_WPT_SORT_BY_ROUTES);
  ASSERT_EQ(s_TwrPointSel.nCount, 2u);
  EXPECT_EQ(POINT_INDEX_nType(s_aRerservedBuffer2[0]), NAV_POINT_ROUTE);
  EXPECT_EQ(POINT_INDEX_nIndex(s_aRerservedBuffer2[0]), 7);
  EXPECT_EQ(POINT_INDEX_nType(s_aRerservedBuffer2[1]), NAV_POINT_ROUTE);
  EXPECT_EQ(POINT_INDEX_nIndex(s_aRerservedBuffer2[1]), 4);
}

TEST_F(PickLists, AListOpensWithTheKeysTwiceAndTheLayerOverEveryView) {
  three_waypoints();
  ASSERT_TRUE(
      T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Waypoint_To_Move_Cursor_To, FALSE));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_WAYPOINT);
  // -1 stands for the row above the entries, here the sort row; entries count from 0. A top of -1
  // means that row is the first one visible.
  EXPECT_EQ(s_WptSel.nPosition, -1);
  EXPECT_EQ(s_WptSel.nTop, -1);
  EXPECT_EQ(s_WptSel.nLang, nCurrentLanguage());
  EXPECT_EQ(s_pNavEditTitle, &Select_Waypoint_To_Move_Cursor_To);
  const auto keys = drain(M_KEYB);
  ASSERT_EQ(keys.size(), 2u);
  // The two masks share no bit and together make 0x1FFFF, so the second message adds the one key
  // bit that the first leaves out.
  EXPECT_EQ(keys[0].keys, 0x1FFEFu);
  EXPECT_EQ(keys[1].keys, 0x10u);
  EXPECT_EQ(keys[0].mailbox, static_cast<U32>(M_NAV));
  const auto layers = drain(M_VIEW);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].layer, static_cast<U32>(NAV_EDIT_LAYER));
}

TEST_F(PickLists, EmptyWaypointRouteAndTrackListsDoNotOpenButThePointListDoes) {
  struct Case {
    const char* what;
    BOOLEAN (*open)();
  };
  // The lambdas capture nothing, which is what lets them convert to the plain function pointer in
  // Case.
  const Case cases[] = {
      {"waypoints",
       [] { return T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE); }},
      {"routes", [] { return T_NAV_EDIT_bSelectRouteSetup(TRUE, pick_lists_env::chose_route, nullptr, &Select_Lake); }},
      {"tracks", [] { return T_NAV_EDIT_bSelectTrackSetup(pick_lists_env::chose_index, nullptr, &Select_Lake); }},
  };
  for (const Case& c : cases) {
    // Needed in each pass, so that a click counted below can only come from the open call that was
    // just refused.
    clear_signals();
    EXPECT_FALSE(c.open()) << c.what;
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE) << c.what;
    EXPECT_TRUE(drain(M_KEYB).empty()) << c.what;
    EXPECT_TRUE(drain(M_VIEW).empty()) << c.what;
    EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD)) << c.what;
    EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_BAD)) << c.what;
  }
  // The point list opens with nothing to list: only its "Sort By" row.
  EXPECT_FALSE(
      T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, nullptr, &Select_Point_to_GoTo, TRUE, TRUE, TRUE));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_TWR_POINT);
  EXPECT_EQ(s_TwrPointSel.nCount, 0u);
  EXPECT_EQ(s_TwrPointSel.nPosition, -1);
  EXPECT_EQ(drain(M_KEYB).size(), 2u);
  // With no entry to move to and nothing above the sort row, both directions are refused and the
  // selection stays at -1.
  EXPECT_TRUE(bad(s()));
  EXPECT_TRUE(bad(n()));
}

// ---- Sort changes ----

TEST_F(PickLists, TheWaypointOrderRunsNameTimeDistanceAndIsWritten) {
  three_waypoints();
  set_order(NAV_WPT_SORT_BY_NAME);
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE));
  EXPECT_EQ(shown_waypoints(), (std::vector<U16>{a_, b_, c_}));
  // East and west change the order only while the sort row is selected, which is where the list
  // opens. Each accepted step sorts again and writes the new order; a refused step at either end
  // leaves the stored value alone.
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(s_WptSel.eSortBy, NAV_WPT_SORT_BY_TIME);
  EXPECT_EQ(stored_order(), 1u);
  // The selection stays on the sort row after a change, so the next east or west press steps the
  // order again instead of choosing an entry.
  EXPECT_EQ(s_WptSel.nPosition, -1);
  EXPECT_EQ(shown_waypoints(), (std::vector<U16>{b_, a_, c_}));
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(stored_order(), 2u);
  EXPECT_TRUE(bad(e()));
  EXPECT_EQ(stored_order(), 2u);
  EXPECT_TRUE(good(w()));
  EXPECT_TRUE(good(w()));
  EXPECT_EQ(stored_order(), 0u);
  EXPECT_EQ(shown_waypoints(), (std::vector<U16>{a_, b_, c_}));
  EXPECT_TRUE(bad(w()));
  EXPECT_EQ(stored_order(), 0u);
}

TEST_F(PickLists, FromTheClampedOrderBothWaysGiveTime) {
  three_waypoints();
  for (CURSOR_POSITION dir : {CURSOR_EAST, CURSOR_WEST}) {
    // Stored again in each pass, because the step taken in the first pass overwrites the 5 with 1.
    set_order(5);
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE));
    ASSERT_EQ(s_WptSel.eSortBy, NAV_WPT_SORT_BY_WAYPOINTS);
    // The list reads 5 as 3, which lies outside its run of 0 to 2. A step from there does not go
    // to a neighbour: east and west both land on 1, by time.
    EXPECT_TRUE(good(edit_key(KEY_BIT_CURSOR, dir)));
    EXPECT_EQ(s_WptSel.eSortBy, NAV_WPT_SORT_BY_TIME);
    EXPECT_EQ(stored_order(), 1u);
    EXPECT_EQ(shown_waypoints(), (std::vector<U16>{b_, a_, c_}));
  }
}

TEST_F(PickLists, ThePointOrderStopsAtRoutesAndFromAStoredSixStepsOnlyBack) {
  three_waypoints();
  put_route(2, "RT", {a_, b_});
  set_order(4);
  T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, nullptr, &Select_Point_to_GoTo, TRUE, TRUE, TRUE);
  // From 4 one step east reaches 5, the last order that can be stepped to. Only the single route
  // is listed there, hence a count of 1.
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(stored_order(), 5u);
  EXPECT_EQ(s_TwrPointSel.nCount, 1u);
  EXPECT_TRUE(bad(e()));
  EXPECT_EQ(stored_order(), 5u);
  EXPECT_EQ(s_TwrPointSel.eSortBy, NAV_WPT_SORT_BY_ROUTES);

  set_order(6);
  // Order 6 can be opened from the stored value but not reached by stepping. It lists nothing
  // here, so the return value is left unchecked; west leads back to 5, and east is refused without
  // touching the stored 6.
  T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, nullptr, &Select_Point_to_GoTo, TRUE, TRUE, TRUE);
  EXPECT_EQ(s_TwrPointSel.nCount, 0u);
  EXPECT_TRUE(bad(e()));
  EXPECT_EQ(s_TwrPointSel.eSortBy, NAV_WPT_SORT_BY_IWAKERS);
  EXPECT_EQ(stored_order(), 6u);
  EXPECT_TRUE(good(w()));
  EXPECT_EQ(s_TwrPointSel.eSortBy, NAV_WPT_SORT_BY_ROUTES);
  EXPECT_EQ(stored_order(), 5u);

  // Down to Name, then no further.
  for (U32 want = 4;; --want) {
    EXPECT_TRUE(good(w()));
    EXPECT_EQ(stored_order(), want);
    if (want == 0) break;
  }
  EXPECT_TRUE(bad(w()));
  // By name: the man-overboard-free list of three waypoints and the route.
  EXPECT_EQ(s_TwrPointSel.nCount, 4u);
}

// ---- Moves ----

TEST_F(PickLists, AHeldCursorMovesOneRowPerRepeatWithOneClick) {
  // Nine entries are more than the panel holds, so the moves below have to scroll it.
  for (int i = 0; i < 9; ++i) {
    char name[4] = {'W', static_cast<char>('A' + i), 0, 0};
    wp(name);
  }
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE));
  EXPECT_TRUE(good(s(1)));
  // The count above 1 marks a repeat of a held key: the row still moves and a redraw is asked for,
  // but neither click sounds.
  for (U32 repeat = 2; repeat <= 6; ++repeat) {
    const Pressed p = s(repeat);
    EXPECT_TRUE(p.used != FALSE && !p.good && !p.bad && p.redraw) << repeat;
  }
  // Six moves from the sort row at -1 end on entry 5. Six rows starting at -1 reach entry 4, so
  // the last move pushes the top to 0.
  EXPECT_EQ(s_WptSel.nPosition, 5);
  // The selection passed the sixth visible row once: one row scrolled.
  EXPECT_EQ(s_WptSel.nTop, 0);
  // A count of 1 is a fresh press again, so its click returns.
  EXPECT_TRUE(good(n(1)));
  EXPECT_EQ(s_WptSel.nPosition, 4);
}

// ---- The route list ----

TEST_F(PickLists, ARouteListWithoutTheDirectionRowStartsOnItsFirstRoute) {
  put_route(3, "ONLY", {wp("P")});
  ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(FALSE, pick_lists_env::chose_route, nullptr, &Select_Lake));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_ROUTE);
  // Without the direction row there is no -1 position: the first route is selected at once, and as
  // the only one it has no neighbour in either direction.
  EXPECT_EQ(s_RteSel.nPosition, 0);
  EXPECT_EQ(s_RteSel.nTop, 0);
  EXPECT_FALSE(s_RteSel.bReverse);
  EXPECT_TRUE(bad(n()));
  EXPECT_TRUE(bad(s()));
  EXPECT_EQ(s_RteSel.nPosition, 0);
}

TEST_F(PickLists, TheDirectionRowTurnsReverseOnAndOffOnce) {
  put_route(0, "R", {wp("P")});
  ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(TRUE, pick_lists_env::chose_route, nullptr, &Select_Lake));
  EXPECT_EQ(s_RteSel.nPosition, -1);
  EXPECT_EQ(s_RteSel.nTop, -1);
  // Reverse starts off, and the row does not wrap: west is refused while it is off and east while
  // it is on.
  EXPECT_TRUE(bad(w()));
  EXPECT_TRUE(good(e()));
  EXPECT_TRUE(s_RteSel.bReverse);
  EXPECT_TRUE(bad(e()));
  EXPECT_TRUE(good(w()));
  EXPECT_FALSE(s_RteSel.bReverse);
  EXPECT_TRUE(good(e()));
  EXPECT_TRUE(bad(n()));
  EXPECT_TRUE(good(s()));
  // On a route, east chooses instead of switching the direction. The flag set on the direction row
  // survives the move down and reaches the callback, which runs after the list has closed.
  EXPECT_TRUE(e().used);
  ASSERT_EQ(g_chosen.indexes.size(), 1u);
  EXPECT_EQ(g_chosen.indexes[0], 0u);
  EXPECT_TRUE(g_chosen.reverse[0]);
  EXPECT_EQ(g_chosen.stateAtCall[0], NAV_EDIT_NONE);
}

class RouteMarks : public PickLists {
 protected:
  // The scroll mark's pixels right of the frame (which ends at x 631) and
  // above the footer (which ends at y 84): nothing else is drawn there.
  std::vector<COLOR> mark_region() const {
    // Collects 25 rows of 38 pixels, 950 in all, from the bottom up. Both sides of a comparison
    // come through here, so their order always agrees.
    std::vector<COLOR> out;
    for (S32 y = 86; y <= 110; ++y)
      for (S32 x = 633; x <= 670; ++x) out.push_back(at(x, y));
    return out;
  }
  // The same pixels with only the mark of those flags drawn.
  std::vector<COLOR> expected_mark(BOOLEAN up, BOOLEAN down) {
    // The picture is saved and put back, so the caller can compare mark_region() with this result
    // in one expression, whichever of the two is evaluated first.
    const std::vector<COLOR> keep = pixels_;
    blank();
    const POINT anchor{630, 110};
    T_NAV_vDrawScrollTab(&bitmap_, &anchor, 40, up, down);
    std::vector<COLOR> out = mark_region();
    // The saved copy has the same size, so it goes back into the storage that bitmap_ draws into.
    pixels_ = keep;
    return out;
  }
};

TEST_F(RouteMarks, NineRoutesShowEightWithTheDownMarkThenScrollByOne) {
  const U16 p = wp("P");
  // All nine routes share one waypoint; the test depends only on how many routes there are.
  for (U16 i = 0; i < 9; ++i) {
    char name[4] = {'R', static_cast<char>('1' + i), 0, 0};
    put_route(i, name, {p});
  }
  ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(FALSE, pick_lists_env::chose_route, nullptr, &Select_Lake));
  ASSERT_EQ(s_RteSel.nCount, 9u);
  render();
  const std::vector<COLOR> downOnly = mark_region();
  EXPECT_EQ(downOnly, expected_mark(FALSE, TRUE));
  // Shows that the comparison can tell the marks apart: a region that looked the same with the up
  // mark added would prove nothing.
  EXPECT_NE(downOnly, expected_mark(TRUE, TRUE));
  // The eight rows 0 to 7: the ninth route's row would lie at y 84.
  for (S32 i = 1; i <= 7; ++i) {
    EXPECT_TRUE(good(s()));
    EXPECT_EQ(s_RteSel.nTop, 0) << i;
  }
  // Seven moves took the selection from 0 to 7, the last of the eight visible rows, without
  // scrolling. The eighth selects 8 and makes the window 1 to 8, so there is more above and
  // nothing below.
  EXPECT_TRUE(good(s()));
  EXPECT_EQ(s_RteSel.nPosition, 8);
  EXPECT_EQ(s_RteSel.nTop, 1);
  render();
  EXPECT_EQ(mark_region(), expected_mark(TRUE, FALSE));
  EXPECT_TRUE(bad(s()));
  // The selected ninth route sits on the last row (y 340 - 7 x 32 = 116):
  // its highlight's face at (336, 114).
  render();
  // One pixel inside the face's corner at (336, 114), so the sample falls on the face itself.
  EXPECT_EQ(at(337, 115), entry(128));
}

// ---- Choosing ----

TEST_F(PickLists, ChoosingWithoutConfirmationClosesFirstThenCalls) {
  three_waypoints();
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE));
  // With no order stored the list is by name and starts at -1, so two moves select entry 1, which
  // is B.
  EXPECT_TRUE(good(s()));
  EXPECT_TRUE(good(s()));
  // Drops what opening and moving posted; the one message counted in each mailbox below then
  // belongs to the closing.
  drain(M_KEYB);
  drain(M_VIEW);
  const Pressed p = e();
  EXPECT_TRUE(p.used);
  // The callback gives its own click; the list gives none.
  EXPECT_FALSE(p.good);
  ASSERT_EQ(g_chosen.indexes.size(), 1u);
  EXPECT_EQ(g_chosen.indexes[0], b_);
  EXPECT_EQ(g_chosen.stateAtCall[0], NAV_EDIT_NONE);
  EXPECT_EQ(drain(M_KEYB).size(), 1u);
  EXPECT_EQ(drain(M_VIEW).size(), 1u);
}

TEST_F(PickLists, ANullCallbackOnlyClosesWithAGoodClick) {
  three_waypoints();
  put_route(1, "R", {a_});
  put_track(5, "T", 3);
  struct Case {
    const char* what;
    BOOLEAN (*open)();
    NAV_EDIT_STATE state;
  };
  // The point list's own result is dropped and TRUE returned, so that all four entries fit one
  // function type; the state check in the loop is what shows that it opened.
  const Case cases[] = {
      {"waypoints", [] { return T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, &Select_Lake, TRUE); },
       NAV_EDIT_SELECT_WAYPOINT},
      {"points",
       [] {
         T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, &Select_Lake, TRUE, TRUE, TRUE);
         return TRUE;
       },
       NAV_EDIT_SELECT_TWR_POINT},
      {"routes", [] { return T_NAV_EDIT_bSelectRouteSetup(FALSE, nullptr, nullptr, &Select_Lake); },
       NAV_EDIT_SELECT_ROUTE},
      {"tracks", [] { return T_NAV_EDIT_bSelectTrackSetup(nullptr, nullptr, &Select_Lake); }, NAV_EDIT_SELECT_TRACK},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.open()) << c.what;
    ASSERT_EQ(T_NAV_EDIT_eState(), c.state) << c.what;
    // These two lists open on the sort row, where east would change the order. One move down gives
    // them an entry to choose; the other two open with one already selected.
    if (c.state == NAV_EDIT_SELECT_WAYPOINT || c.state == NAV_EDIT_SELECT_TWR_POINT) {
      EXPECT_TRUE(good(s()));
    }
    EXPECT_TRUE(good(e())) << c.what;
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE) << c.what;
  }
}

TEST_F(PickLists, AConfirmationKeepsTheListOpenAndItsAnswersCloseIt) {
  three_waypoints();
  put_route(1, "R", {a_});
  put_track(5, "T", 3);
  struct Case {
    const char* what;
    void (*open)();
    void (*yes)();
    void (*no)();
    bool movesFirst;
  };
  // The point list has its own select handler but shares the waypoint list's cancel handler, so
  // that one has to close either list.
  const Case cases[] = {
      {"waypoints",
       [] { T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, &Save_Changes, &Select_Lake, TRUE); },
       T_NAV_vSWSelect, T_NAV_vSWCancel, true},
      {"points",
       [] {
         T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, &Save_Changes, &Select_Lake, TRUE, TRUE, TRUE);
       },
       T_NAV_vSelectTWRPoint, T_NAV_vSWCancel, true},
      {"routes", [] { T_NAV_EDIT_bSelectRouteSetup(FALSE, pick_lists_env::chose_route, &Save_Changes, &Select_Lake); },
       T_NAV_vSRSelect, T_NAV_vSRCancel, false},
      {"tracks", [] { T_NAV_EDIT_bSelectTrackSetup(pick_lists_env::chose_index, &Save_Changes, &Select_Lake); },
       T_NAV_vSTSelect, T_NAV_vSTCancel, false},
  };
  // Each list is opened afresh for both answers, eight passes in all, since either answer closes
  // it.
  for (const Case& c : cases) {
    for (bool answerYes : {false, true}) {
      g_chosen.clear();
      // The box and its count are reset in each pass, so a count of 1 below means that this choice
      // asked exactly once.
      T_MESSAGEBOX_vResetForTests();
      c.open();
      if (c.movesFirst) {
        EXPECT_TRUE(good(s()));
      }
      EXPECT_TRUE(good(e())) << c.what;
      EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 1u) << c.what;
      char head[128] = {};
      T_MESSAGEBOX_vCopyHeadStatement(head, sizeof head);
      EXPECT_STREQ(head, Save_Changes[LANGUAGE_ENGLISH]) << c.what;
      EXPECT_NE(T_NAV_EDIT_eState(), NAV_EDIT_NONE) << c.what;
      // stateAtCall is tested because every recording callback fills it, while indexes stays empty
      // for points and points for the others.
      EXPECT_TRUE(g_chosen.stateAtCall.empty()) << c.what;
      // Choosing gave a good click of its own when the question went up. It is dropped here, so
      // the one found after a "no" comes from the cancel handler.
      clear_signals();
      // The message-box task answers in its own thread.
      std::thread(answerYes ? c.yes : c.no).join();
      EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE) << c.what << answerYes;
      // After a "yes" the callback runs once. After a "no" it does not run, and the cancel handler
      // gives the good click itself.
      if (answerYes) {
        EXPECT_EQ(g_chosen.stateAtCall.size(), 1u) << c.what;
      } else {
        EXPECT_TRUE(g_chosen.stateAtCall.empty()) << c.what;
        EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD)) << c.what;
      }
    }
  }
}

TEST_F(PickLists, ASelectAnswerWithoutAnEntryClosesWithABadClick) {
  three_waypoints();
  put_route(1, "R", {a_});
  struct Case {
    void (*open)();
    void (*yes)();
  };
  // Tracks are left out: that list has no row above its entries and opens on entry 0, so the same
  // call would find something to hand on.
  const Case cases[] = {
      {[] { T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE); },
       T_NAV_vSWSelect},
      {[] { T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, nullptr, &Select_Lake, TRUE, TRUE, TRUE); },
       T_NAV_vSelectTWRPoint},
      {[] { T_NAV_EDIT_bSelectRouteSetup(TRUE, pick_lists_env::chose_route, nullptr, &Select_Lake); }, T_NAV_vSRSelect},
  };
  for (const Case& c : cases) {
    // The select handler is called without any key press, as an answer that comes while the
    // selection is still at -1. It must close the list and leave the callback alone.
    c.open();
    ASSERT_NE(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
    clear_signals();
    // The top row is selected: no entry to hand on.
    std::thread(c.yes).join();
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
    EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
    EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  }
  EXPECT_TRUE(g_chosen.stateAtCall.empty());
}

TEST_F(PickLists, APointIsHandedOnWhileTheListIsStillOpenAndThenClosed) {
  three_waypoints();
  put_route(6, "ZZ", {a_, c_});
  T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, nullptr, &Select_Point_to_GoTo, TRUE, TRUE, TRUE);
  // By name the list runs A, B, C, ZZ, so four moves from -1 reach position 3, the route in slot
  // 6.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(good(s()));
  EXPECT_TRUE(e().used);
  ASSERT_EQ(g_chosen.points.size(), 1u);
  EXPECT_EQ(POINT_INDEX_nType(g_chosen.points[0]), NAV_POINT_ROUTE);
  EXPECT_EQ(POINT_INDEX_nIndex(g_chosen.points[0]), 6);
  // The order differs from the waypoint and route lists, whose callbacks already see
  // NAV_EDIT_NONE. A point callback runs before the close, so it must not take the edit layer as
  // free.
  EXPECT_EQ(g_chosen.stateAtCall[0], NAV_EDIT_SELECT_TWR_POINT);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
}

TEST_F(PickLists, EscapeClosesEveryListWithoutItsCallback) {
  three_waypoints();
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE));
  // An entry is selected first, so that a choice would be possible; the empty record then shows
  // that the exit key did not make one.
  EXPECT_TRUE(good(s()));
  EXPECT_TRUE(good(edit_key(KEY_BIT_EXIT)));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_TRUE(g_chosen.indexes.empty());
}

// ---- The point list over a full store ----

TEST_F(PickLists, AFullStoreWithFiftyRoutesListsEveryPoint) {
  // Every waypoint slot and every route: more points than waypoint slots.
  nav_store::clear_tables();
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    char name[12];
    // The zero padding makes the order by name equal the order of the slots: without it "W10"
    // would sort before "W2".
    std::snprintf(name, sizeof name, "W%04u", static_cast<unsigned>(i));
    put_waypoint(i, name, nav_tables::kNow - i);
  }
  for (U16 r = 0; r < NAV_ROUTES; ++r) {
    char name[12];
    std::snprintf(name, sizeof name, "R%02u", static_cast<unsigned>(r));
    // Each route joins its own number and the next one as waypoint slots, and all of those exist
    // because every slot was filled above.
    put_route(r, name, {r, static_cast<U16>(r + 1)});
  }
  // The helpers wrote straight into the tables, so the counts have to be brought in line before
  // the list is opened.
  nav_tables::TablesFixture::recount();
  // The sort buffer has to hold waypoints and routes together; one sized for the waypoint slots
  // alone would be too short for this store.
  static_assert(sizeof s_aRerservedBuffer2 / sizeof s_aRerservedBuffer2[0] == NAV_SORTED_POINTS_MAX);
  ASSERT_TRUE(
      T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, nullptr, &Select_Point_to_GoTo, TRUE, TRUE, TRUE));
  // 3000 waypoints and 50 routes give 3050 entries, so the last position is 3049 and the last
  // waypoint slot 2999.
  ASSERT_EQ(s_TwrPointSel.nCount, static_cast<U32>(NAV_WAYPOINT_SLOTS) + NAV_ROUTES);
  // By name the routes ("R..") come before the waypoints ("W..").
  EXPECT_EQ(POINT_INDEX_nType(s_aRerservedBuffer2[0]), NAV_POINT_ROUTE);
  EXPECT_EQ(POINT_INDEX_nType(s_aRerservedBuffer2[3049]), NAV_POINT_WAYPOINT);
  EXPECT_EQ(POINT_INDEX_nIndex(s_aRerservedBuffer2[3049]), 2999);
  // The last entry is reached, drawn and chosen.
  s_TwrPointSel.nPosition = 3049;
  // The selection is set directly instead of pressing the key 3050 times. With six visible rows a
  // top of 3044 puts entry 3049 on the last one, the state that scrolling to the end would leave.
  s_TwrPointSel.nTop = 3044;
  render();
  // One step up and one back show that the end can be left and reached again; the next step down
  // is refused.
  EXPECT_TRUE(good(n()));
  EXPECT_TRUE(good(s()));
  EXPECT_TRUE(bad(s()));
  EXPECT_TRUE(e().used);
  ASSERT_EQ(g_chosen.points.size(), 1u);
  EXPECT_EQ(POINT_INDEX_nIndex(g_chosen.points[0]), 2999);
}

// ---- The panel ----

TEST_F(PickLists, ThePanelsBottomFollowsTheScrollAndTheSortRow) {
  struct Case {
    int waypoints;
    S32 nTop;
    S32 nPosition;
    S32 bottom;
  };
  // With the sort row shown: five entries fit, a sixth scrolls. Without it
  // there is always more above.
  const Case cases[] = {
      {5, -1, -1, 185}, {6, -1, -1, 161}, {9, -1, 2, 161}, {9, 0, 3, 175}, {6, 0, 5, 175}, {1, -1, 0, 185},
  };
  // Three bottoms occur. With the sort row visible it is 185 when all entries fit and 161 when
  // more follow below; once the sort row has scrolled off it is 175, whether or not more entries
  // follow.
  for (const Case& c : cases) {
    // Waypoints of the case before would otherwise stay in their slots and change the count: the
    // last case needs 1 where the one before it had 6.
    nav_store::clear_tables();
    for (int i = 0; i < c.waypoints; ++i) {
      char name[4] = {'W', static_cast<char>('A' + i), 0, 0};
      put_waypoint(static_cast<U16>(i), name);
    }
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE));
    // Set after the list is opened, because opening puts both back to -1; render() then draws this
    // state without any key press.
    s_WptSel.nTop = c.nTop;
    s_WptSel.nPosition = c.nPosition;
    render();
    const S32 xo = static_cast<S32>(T_INFO_u32XOrigin());
    // Centres the panel in the width right of the origin and steps one pixel left to its outline.
    // With an origin of 0 and a menu width of 300, x would be 249.
    const S32 x = xo + (800 - static_cast<S32>(u32GotoMenuWidth) - xo) / 2 - 1;
    const S32 mid = x + static_cast<S32>(u32GotoMenuWidth + 1) / 2;
    // y 479 is the top row of the bitmap, so the outline starts at the very top. The next two
    // samples take the bottom outline at mid-width and the panel's inside one pixel above it.
    EXPECT_EQ(at(x, 479), entry(32)) << c.waypoints << " " << c.nTop;
    EXPECT_EQ(at(mid, c.bottom), entry(32)) << c.waypoints << " " << c.nTop;
    EXPECT_EQ(at(x + 5, c.bottom + 1), entry(238)) << c.waypoints << " " << c.nTop;
    // Under the panel: nothing, or the info box's inner outlines when an
    // entry is selected.
    EXPECT_EQ(at(x + 5, c.bottom - 1), c.nPosition >= 0 ? entry(236) : kBlank) << c.waypoints << " " << c.nTop;
    EXPECT_EQ(at(x + 5, c.bottom - 2), c.nPosition >= 0 ? entry(239) : kBlank) << c.waypoints << " " << c.nTop;
  }
}

TEST_F(PickLists, KnownTitlesShowTheirShortHeader) {
  three_waypoints();
  // A title table whose text is the short header itself draws the same.
  static const ARRAY_OF_STRING_PTRS* const shortFor[] = {&Mgr_Cursor_To, &Go_To, &Target};
  struct Case {
    const ARRAY_OF_STRING_PTRS* title;
    int shortIndex;
  };
  const Case cases[] = {{&Select_Waypoint_To_Move_Cursor_To, 0},
                        {&Select_Point_To_Cursor_To, 0},
                        {&Select_Waypoint_to_GoTo, 1},
                        {&Select_Point_to_GoTo, 1},
                        {&Select_Waypoint_to_Target, 2}};
  // The same list is drawn under the long title and then under the short text, and the whole
  // pictures must agree. Opening resets the selection, so the title is the only thing that differs
  // between the two.
  for (const Case& c : cases) {
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, c.title, TRUE));
    render();
    // A copy is needed because the next render() overwrites pixels_.
    const std::vector<COLOR> titled = pixels_;
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, shortFor[c.shortIndex], TRUE));
    render();
    EXPECT_EQ(titled, pixels_) << (*c.title)[0];
  }
  // Any other title as it stands: not the same picture as a short header.
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE));
  render();
  const std::vector<COLOR> other = pixels_;
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Mgr_Cursor_To, TRUE));
  render();
  EXPECT_NE(other, pixels_);
}

// ---- Footers and wide texts ----

TEST_F(PickLists, TheRouteFooterFollowsTheSelectionAndTheTrackFooterIsAlwaysThere) {
  put_route(0, "R", {wp("P")});
  put_track(9, "T", 12);
  ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(TRUE, pick_lists_env::chose_route, nullptr, &Select_Lake));
  render();
  // The footer's face at (289, 7) 382 x 78: nothing while the direction row
  // is selected.
  EXPECT_EQ(at(295, 40), kBlank);
  // Moving from the direction row to the route selects an entry, and with it the footer appears.
  EXPECT_TRUE(good(s()));
  render();
  EXPECT_EQ(at(295, 40), entry(128));
  // One pixel in from the face's left edge at 289 the colour is the border's; the sample at 295
  // lies further in, on the plain face.
  EXPECT_EQ(at(290, 40), entry(131));
  // Opened straight over the route list. Tracks have no row above the entries, so one is selected
  // from the start and the footer is there without a move.
  ASSERT_TRUE(T_NAV_EDIT_bSelectTrackSetup(pick_lists_env::chose_index, nullptr, &Select_Lake));
  EXPECT_EQ(s_TrkSel.nPosition, 0);
  EXPECT_TRUE(bad(n()));
  render();
  EXPECT_EQ(at(295, 40), entry(128));
  // The selected track's row at y 276: its face at (351, 274).
  EXPECT_EQ(at(352, 275), entry(128));
}

TEST_F(PickLists, AWideTextLanguageDrawsThePanelAndItsInfoBox) {
  three_waypoints();
  put_route(3, "RT", {a_, b_});
  // English comes second, so the test also covers the change back from the wide texts and ends in
  // that language.
  for (U32 language : {static_cast<U32>(LANGUAGE_JAPANESE), static_cast<U32>(LANGUAGE_ENGLISH)}) {
    // Must come before the list is opened, since the list notes the language at that moment.
    language_env::set_language(language);
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(pick_lists_env::chose_index, nullptr, &Select_Lake, TRUE));
    EXPECT_EQ(s_WptSel.nLang, language);
    // The info box belongs to a selected entry, so the selection has to leave the sort row before
    // there is any text to find.
    EXPECT_TRUE(good(s()));
    render();
    const S32 xo = static_cast<S32>(T_INFO_u32XOrigin());
    const S32 x = xo + (800 - static_cast<S32>(u32GotoMenuWidth) - xo) / 2 - 1;
    // Text in the info box (the panel's bottom 185, its base 49).
    int text = 0;
    // Counts pixels in the text colour, entry(35), within the box and clear of its outlines. Any
    // count above 0 passes, so the test does not depend on the shapes of the glyphs.
    for (S32 y = 52; y < 183; ++y)
      for (S32 xx = x + 11; xx < x + 250; ++xx) text += at(xx, y) == entry(35) ? 1 : 0;
    EXPECT_GT(text, 0) << language;
    T_NAV_EDIT_bSelectTWRPointSetup(pick_lists_env::chose_point, nullptr, &Select_Point_to_GoTo, TRUE, TRUE, TRUE);
    // The point list starts on its sort row too, so it needs the same move before its info box has
    // an entry to describe.
    EXPECT_TRUE(good(s()));
    render();
    text = 0;
    for (S32 y = 52; y < 183; ++y)
      for (S32 xx = 300; xx < 600; ++xx) text += at(xx, y) == entry(35) ? 1 : 0;
    EXPECT_GT(text, 0) << language;
  }
}

}  // namespace
}  // namespace pick_lists_test

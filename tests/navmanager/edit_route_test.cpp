// The edit layer's route editor: opening through its setup on a stored route,
// the two lists and the "Waypoints" row, appending, the point menu (up, down,
// delete), the name in a wide and in a byte language, EXIT's questions and
// their answers, Save, a refused save, a stored count beyond the record's 50
// places, and the page drawn (written as PNG beside the build).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/g_fonts.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_edit_text.h"
#include "edit_route_env.h"
#include "support/language_env.h"
#include "text/phrases.h"
#include "ui/u_menu_draw.h"

namespace edit_route_test {
namespace {

using keys_env::Pressed;
using pick_lists_env::kBlank;
using pick_lists_env::kH;
using pick_lists_env::kW;

const ARRAY_OF_STRING_PTRS kTitle = {"Edit Route"};

// What the editor's callbacks were handed, and whether it was open then.
struct Calls {
  std::vector<U32> saved;
  std::vector<U32> cancelled;
  std::vector<NAV_EDIT_STATE> stateAtCall;
};
Calls g_calls;
void on_save(U32 nIndex) {
  g_calls.saved.push_back(nIndex);
  g_calls.stateAtCall.push_back(T_NAV_EDIT_eState());
}
void on_cancel(U32 nIndex) {
  g_calls.cancelled.push_back(nIndex);
  g_calls.stateAtCall.push_back(T_NAV_EDIT_eState());
}

constexpr U16 kSlot = 4;

class EditRoute : public edit_route_env::RouteDialogTest {
 protected:
  void SetUp() override {
    RouteDialogTest::SetUp();
    g_calls = Calls{};
    T_NAV_ALARM_vResetForTests();
    language_env::set_language(LANGUAGE_ENGLISH);
  }
  void TearDown() override {
    language_env::set_language(LANGUAGE_ENGLISH);
    L_UTILS_vSetLanguageReader(nullptr);
    U_WSTRING_vUpdateCurrentLanguage();
    T_NAV_ALARM_vResetForTests();
    g_calls = Calls{};
    RouteDialogTest::TearDown();
  }

  // The editor opened on the slot, its registrations read away.
  static void open_editor(U32 slot = kSlot) {
    T_NAV_EDIT_vEditRouteSetup(slot, on_save, on_cancel, &kTitle);
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
  }
  static Pressed exit_key() { return edit_key(KEY_BIT_EXIT); }
  // Taken with no click, and redrawn.
  static bool silent(const Pressed& p) { return p.used != FALSE && !p.good && !p.bad && p.redraw; }
  static RTE_EDIT_STATE focus() { return s_RteEdit.eState; }
  static U32 points() { return ROUTE_nCount(s_RteEdit.Route); }
  static std::vector<U16> route_points() {
    return {s_RteEdit.Route.anWaypoint, s_RteEdit.Route.anWaypoint + points()};
  }
  static std::vector<U16> stored_points(U32 slot = kSlot) {
    const ROUTE& r = T_NAV_pRouteTable()[slot];
    return {r.anWaypoint, r.anWaypoint + ROUTE_nCount(r)};
  }
  // n waypoints named W1, W2, ... (sorted by name they keep this order for n < 10).
  static std::vector<U16> waypoints(int n) {
    std::vector<U16> v;
    for (int i = 1; i <= n; ++i) v.push_back(wp(("W" + std::to_string(i)).c_str()));
    return v;
  }
  // Walks from the name row into the route list.
  static void into_route_list() {
    ASSERT_TRUE(good(s()));
    ASSERT_TRUE(good(e()));
    ASSERT_EQ(focus(), RTE_EDIT_WPTS_RTE);
  }
  // Walks the focus down the route list to row p.
  static void to_route_row(S32 p) {
    while (s_RteEdit.nRtePosition < p) ASSERT_TRUE(good(s()));
  }
  // Answers the message box's question: E the right choice (yes), W the left.
  void answer(CURSOR_POSITION c) {
    WINDOW_SPECIFICATION window{};
    T_MESSAGEBOX_vDrawMessageBoxLayer(&bitmap_, &window);
    MSG_KEY_CHANGE m{};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = KEY_BIT_CURSOR;
    m.state = KEY_DOWN;
    m.cursor = c;
    T_MESSAGEBOX_vHandleKeys(&m);
  }
  static std::string question() {
    char text[128] = {};
    T_MESSAGEBOX_vCopyHeadStatement(text, sizeof text);
    return text;
  }
  // The right arrow of the rows drawn alone on a blank page equals the page
  // there: a 23-pixel arrow at (x, y) in entry 131.
  bool arrow_at(S32 x, S32 y) const {
    std::vector<COLOR> ref(static_cast<size_t>(kW * kH), kBlank);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(ref.data()));
    U_MENU_vDrawArrowRight(&b, POINT{x, y}, 23, entry(131));
    int inked = 0;
    for (S32 yy = y - 2; yy < y + 26; ++yy) {
      for (S32 xx = x - 2; xx < x + 26; ++xx) {
        const COLOR r = ref[static_cast<size_t>((kH - 1 - yy) * kW + xx)];
        if (r == kBlank) continue;
        ++inked;
        if (at(xx, yy) != r) return false;
      }
    }
    return inked > 20;
  }
};

// ---- Opening ----

TEST_F(EditRoute, SetupOpensOnTheNameOverEveryPermanentWaypointAndACopy) {
  const std::vector<U16> pts = waypoints(3);
  WAYPOINT temp = nav_tables::make_waypoint(NAV_SLOT_TEMPORARY_WAYPOINT, false, 5, 5, nav_tables::kNow, "TMP");
  const U16 t = T_NAV_nAddWaypoint(&temp, TRUE);
  ASSERT_NE(t, 0xFFFF);
  ASSERT_EQ(WAYPOINT_u8Status(T_NAV_pWaypointTable()[t]), NAV_SLOT_TEMPORARY_WAYPOINT);
  put_route(kSlot, "R1", {pts[0], pts[1]});
  set_order(9);  // beyond the waypoint orders: read as "Waypoints"
  T_NAV_EDIT_vEditRouteSetup(kSlot, on_save, on_cancel, &kTitle);
  EXPECT_EQ(drain(M_KEYB).size(), 2u);
  EXPECT_EQ(drain(M_VIEW).size(), 1u);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_ROUTE);
  EXPECT_EQ(s_pNavEditTitle, &kTitle);
  EXPECT_EQ(focus(), RTE_EDIT_NAME);
  EXPECT_EQ(s_RteEdit.eSortBy, NAV_WPT_SORT_BY_WAYPOINTS);
  EXPECT_EQ(s_RteEdit.nIndex, kSlot);
  EXPECT_EQ(s_RteEdit.au16SortedIndexes, s_au16SortedIndexes);
  ASSERT_EQ(s_RteEdit.nCount, 3u);  // the temporary waypoint is not offered
  EXPECT_EQ(std::vector<U16>(s_au16SortedIndexes, s_au16SortedIndexes + 3), pts);
  EXPECT_EQ(route_points(), (std::vector<U16>{pts[0], pts[1]}));
  EXPECT_STREQ(s_RteEdit.Route.sName, "R1");
  EXPECT_EQ(s_RteEdit.bDirty, FALSE);
  // The editor never writes the order it read.
  EXPECT_EQ(u32("SNWS"), 9u);
}

TEST_F(EditRoute, RightOnWaypointsEntersAllForAnEmptyRouteAndInRouteOtherwise) {
  const std::vector<U16> pts = waypoints(2);
  struct Case {
    std::initializer_list<U16> pts;
    RTE_EDIT_STATE entered;
  } cases[] = {{{}, RTE_EDIT_WPTS_ALL}, {{pts[0]}, RTE_EDIT_WPTS_RTE}, {{pts[0], pts[1]}, RTE_EDIT_WPTS_RTE}};
  for (const Case& c : cases) {
    put_route(kSlot, "R", c.pts);
    open_editor();
    ASSERT_TRUE(good(s()));
    EXPECT_EQ(focus(), RTE_EDIT_WPTS);
    EXPECT_TRUE(good(e()));
    EXPECT_EQ(focus(), c.entered) << c.pts.size();
    // Left from either list: All back to the row, In Route to All.
    T_NAV_EDIT_vResetState();
  }
}

// ---- The lists ----

TEST_F(EditRoute, TheSameWaypointTwiceInARowIsRefusedAfterAnotherAccepted) {
  const std::vector<U16> pts = waypoints(2);
  put_route(kSlot, "R", {});
  open_editor();
  ASSERT_TRUE(good(s()));
  ASSERT_TRUE(good(e()));
  EXPECT_TRUE(good(e()));  // W1 appended
  EXPECT_EQ(focus(), RTE_EDIT_WPTS_RTE);
  EXPECT_EQ(s_RteEdit.bDirty, TRUE);
  EXPECT_TRUE(good(w()));  // back to All, still on W1
  EXPECT_TRUE(bad(e()));   // W1 again
  EXPECT_EQ(route_points(), std::vector<U16>{pts[0]});
  EXPECT_TRUE(good(s()));
  EXPECT_TRUE(good(e()));  // W2
  EXPECT_TRUE(good(w()));
  EXPECT_TRUE(good(n()));
  EXPECT_TRUE(good(e()));  // W1 after W2
  EXPECT_EQ(route_points(), (std::vector<U16>{pts[0], pts[1], pts[0]}));
  EXPECT_EQ(s_RteEdit.nRtePosition, 2);
  EXPECT_EQ(stored_points(), std::vector<U16>{});  // only Save writes
  // The all-waypoints list ends at its rows.
  EXPECT_TRUE(good(w()));
  EXPECT_TRUE(bad(n()));
  EXPECT_TRUE(good(s()));
  EXPECT_TRUE(bad(s()));
}

TEST_F(EditRoute, TheFiftyFirstPointIsRefusedAndTheListFollowsTheNewPoint) {
  const std::vector<U16> pts = waypoints(2);
  ROUTE r = nav_tables::make_route(false, nav_tables::kNow, "LONG", {});
  for (U32 i = 0; i < 48; ++i) r.anWaypoint[i] = pts[i % 2];
  ROUTE_vSetCount(r, 48);
  T_NAV_pRouteTable()[kSlot] = r;
  open_editor();
  ASSERT_TRUE(good(s()));
  ASSERT_TRUE(good(e()));
  ASSERT_EQ(focus(), RTE_EDIT_WPTS_RTE);
  ASSERT_TRUE(good(w()));  // into All on W1; the route ends with W2
  EXPECT_TRUE(good(e()));  // the 49th
  EXPECT_EQ(s_RteEdit.nRtePosition, 48);
  EXPECT_EQ(s_RteEdit.nRteTop, 49 - 8);
  ASSERT_TRUE(good(w()));
  ASSERT_TRUE(good(s()));
  EXPECT_TRUE(good(e()));  // the 50th (W2 after W1)
  EXPECT_EQ(points(), 50u);
  ASSERT_TRUE(good(w()));
  ASSERT_TRUE(good(n()));
  EXPECT_TRUE(bad(e()));  // the 51st
  EXPECT_EQ(points(), 50u);
  EXPECT_EQ(focus(), RTE_EDIT_WPTS_ALL);
}

TEST_F(EditRoute, AppendingSetsTheTopOfTheRouteListOnTheBound) {
  // The new point is row n - 1; the top stays 0 up to row 6, then n - 8.
  const std::vector<U16> pts = waypoints(2);
  struct Case {
    U32 before;
    S32 top;
  } cases[] = {{6, 0}, {7, 0}, {8, 1}};
  for (const Case& c : cases) {
    ROUTE r = nav_tables::make_route(false, nav_tables::kNow, "R", {});
    for (U32 i = 0; i < c.before; ++i) r.anWaypoint[i] = pts[i % 2];
    ROUTE_vSetCount(r, c.before);
    T_NAV_pRouteTable()[kSlot] = r;
    open_editor();
    ASSERT_TRUE(good(s()));
    ASSERT_TRUE(good(e()));
    ASSERT_TRUE(good(w()));
    if (r.anWaypoint[c.before - 1] == pts[0]) {
      ASSERT_TRUE(good(s()));
    }
    ASSERT_TRUE(good(e()));
    EXPECT_EQ(s_RteEdit.nRtePosition, static_cast<S32>(c.before)) << c.before;
    EXPECT_EQ(s_RteEdit.nRteTop, c.top) << c.before;
    T_NAV_EDIT_vResetState();
  }
}

TEST_F(EditRoute, ExitFromTheListsReturnsToTheRowWithEveryPositionZero) {
  const std::vector<U16> pts = waypoints(9);
  put_route(kSlot, "R", {pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], pts[6], pts[7], pts[8]});
  open_editor();
  into_route_list();
  to_route_row(8);
  EXPECT_EQ(s_RteEdit.nRteTop, 1);
  EXPECT_TRUE(bad(s()));  // the last point
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(focus(), RTE_EDIT_WPTS);
  EXPECT_EQ(s_RteEdit.nRtePosition, 0);
  EXPECT_EQ(s_RteEdit.nRteTop, 0);
  EXPECT_TRUE(good(e()));
  EXPECT_TRUE(good(w()));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(good(s()));
  EXPECT_EQ(s_RteEdit.nTop, 1);
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(focus(), RTE_EDIT_WPTS);
  EXPECT_EQ(s_RteEdit.nPosition, 0);
  EXPECT_EQ(s_RteEdit.nTop, 0);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_ROUTE);
}

// ---- The point menu ----

TEST_F(EditRoute, TheMenuOfTheFirstPointLacksUpAndAOnePointRouteShowsOnlyDelete) {
  const std::vector<U16> pts = waypoints(3);
  struct Case {
    std::initializer_list<U16> pts;
    S32 row;
    RTE_EDIT_STATE opens;
  } cases[] = {{{pts[0]}, 0, RTE_EDIT_MENU_DEL},
               {{pts[0], pts[1], pts[2]}, 0, RTE_EDIT_MENU_DOWN},
               {{pts[0], pts[1], pts[2]}, 1, RTE_EDIT_MENU_UP},
               {{pts[0], pts[1], pts[2]}, 2, RTE_EDIT_MENU_UP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pts.size() * 10 + static_cast<size_t>(c.row));
    put_route(kSlot, "R", c.pts);
    open_editor();
    into_route_list();
    to_route_row(c.row);
    EXPECT_TRUE(good(e()));
    EXPECT_EQ(focus(), c.opens);
    T_NAV_EDIT_vResetState();
  }
  // One point: Delete only, up and down refused, left closes the menu.
  put_route(kSlot, "R", {pts[0]});
  open_editor();
  into_route_list();
  ASSERT_TRUE(good(e()));
  EXPECT_TRUE(bad(n()));
  EXPECT_TRUE(bad(s()));
  EXPECT_EQ(focus(), RTE_EDIT_MENU_DEL);
  EXPECT_TRUE(good(w()));
  EXPECT_EQ(focus(), RTE_EDIT_WPTS_RTE);
  // The first of three: Down, Delete; up from Down refused.
  put_route(kSlot, "R", {pts[0], pts[1], pts[2]});
  open_editor();
  into_route_list();
  ASSERT_TRUE(good(e()));
  EXPECT_TRUE(bad(n()));
  EXPECT_TRUE(good(s()));
  EXPECT_EQ(focus(), RTE_EDIT_MENU_DEL);
  EXPECT_TRUE(good(n()));
  EXPECT_EQ(focus(), RTE_EDIT_MENU_DOWN);
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(focus(), RTE_EDIT_WPTS_RTE);
}

TEST_F(EditRoute, MovingAPointSwapsItAndTheMenuFollows) {
  const std::vector<U16> pts = waypoints(3);
  put_route(kSlot, "R", {pts[0], pts[1], pts[2]});
  open_editor();
  into_route_list();
  to_route_row(1);
  ASSERT_TRUE(good(e()));
  ASSERT_EQ(focus(), RTE_EDIT_MENU_UP);
  EXPECT_TRUE(good(e()));  // W2 up
  EXPECT_EQ(route_points(), (std::vector<U16>{pts[1], pts[0], pts[2]}));
  EXPECT_EQ(s_RteEdit.nRtePosition, 0);
  EXPECT_EQ(focus(), RTE_EDIT_MENU_DOWN);  // no Up for the first point
  EXPECT_EQ(s_RteEdit.bDirty, TRUE);
  EXPECT_TRUE(good(e()));  // down again
  EXPECT_EQ(route_points(), (std::vector<U16>{pts[0], pts[1], pts[2]}));
  EXPECT_EQ(s_RteEdit.nRtePosition, 1);
  EXPECT_EQ(focus(), RTE_EDIT_MENU_DOWN);
  EXPECT_TRUE(good(e()));  // down to the end
  EXPECT_EQ(route_points(), (std::vector<U16>{pts[0], pts[2], pts[1]}));
  EXPECT_EQ(s_RteEdit.nRtePosition, 2);
  EXPECT_EQ(focus(), RTE_EDIT_MENU_UP);  // no Down for the last point
  EXPECT_TRUE(good(s()));
  EXPECT_EQ(focus(), RTE_EDIT_MENU_DEL);
  EXPECT_TRUE(good(n()));
  EXPECT_EQ(focus(), RTE_EDIT_MENU_UP);
}

TEST_F(EditRoute, MovingDownPastTheEighthRowScrollsAndUpBringsTheTopBack) {
  const std::vector<U16> pts = waypoints(9);
  put_route(kSlot, "R", {pts[0], pts[1], pts[2], pts[3], pts[4], pts[5], pts[6], pts[7], pts[8]});
  open_editor();
  into_route_list();
  to_route_row(7);
  EXPECT_EQ(s_RteEdit.nRteTop, 0);
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(s()));
  ASSERT_EQ(focus(), RTE_EDIT_MENU_DOWN);
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(s_RteEdit.nRtePosition, 8);
  EXPECT_EQ(s_RteEdit.nRteTop, 1);
  ASSERT_EQ(focus(), RTE_EDIT_MENU_UP);
  for (S32 p = 7; p >= 0; --p) {
    ASSERT_TRUE(good(e()));
    EXPECT_EQ(s_RteEdit.nRteTop, std::min(p, 1));
  }
  EXPECT_EQ(route_points().front(), pts[7]);
}

TEST_F(EditRoute, DeletingTheOnlyPointGoesToAllAndTheLastOfSeveralStaysOnDelete) {
  const std::vector<U16> pts = waypoints(3);
  put_route(kSlot, "R", {pts[0]});
  open_editor();
  into_route_list();
  ASSERT_TRUE(good(e()));
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(points(), 0u);
  EXPECT_EQ(focus(), RTE_EDIT_WPTS_ALL);
  EXPECT_EQ(s_RteEdit.bDirty, TRUE);

  put_route(kSlot, "R", {pts[0], pts[1], pts[2]});
  open_editor();
  into_route_list();
  to_route_row(2);
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(s()));
  ASSERT_EQ(focus(), RTE_EDIT_MENU_DEL);
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(route_points(), (std::vector<U16>{pts[0], pts[1]}));
  EXPECT_EQ(s_RteEdit.nRtePosition, 1);
  EXPECT_EQ(focus(), RTE_EDIT_MENU_DEL);
  // A point in the middle: the rest shift down.
  put_route(kSlot, "R", {pts[0], pts[1], pts[2]});
  open_editor();
  into_route_list();
  to_route_row(1);
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(s()));
  ASSERT_TRUE(good(s()));
  ASSERT_EQ(focus(), RTE_EDIT_MENU_DEL);
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(route_points(), (std::vector<U16>{pts[0], pts[2]}));
  EXPECT_EQ(s_RteEdit.nRtePosition, 1);
  EXPECT_EQ(ROUTE_nCount(T_NAV_pRouteTable()[kSlot]), 3u);
}

// A stored count beyond the record's 50 places: the editor takes 50 points,
// so the last point has no "Down" and nothing is read or written past them.
TEST_F(EditRoute, AStoredCountAboveFiftyTakesFiftyPoints) {
  const std::vector<U16> pts = waypoints(2);
  ROUTE r = nav_tables::make_route(false, nav_tables::kNow, "BIG", {});
  for (U32 i = 0; i < NAV_ROUTE_POINTS; ++i) r.anWaypoint[i] = pts[i % 2];
  r.u32CountBits = ROUTE_HIDE_BIT | 60;
  T_NAV_pRouteTable()[kSlot] = r;
  open_editor();
  EXPECT_EQ(points(), 50u);
  EXPECT_EQ(ROUTE_bHide(s_RteEdit.Route), TRUE);
  into_route_list();
  to_route_row(49);
  EXPECT_TRUE(bad(s()));
  EXPECT_EQ(s_RteEdit.nRteTop, 42);
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(focus(), RTE_EDIT_MENU_UP);
  EXPECT_TRUE(good(s()));
  EXPECT_EQ(focus(), RTE_EDIT_MENU_DEL);  // no Down
  page("route_editor_fifty.png");
  EXPECT_TRUE(good(w()));
  EXPECT_TRUE(good(w()));
  EXPECT_TRUE(bad(e()));  // full
  EXPECT_EQ(points(), 50u);
}

// ---- The name ----

// In the wide languages the name is 16-bit units and four are editable.
TEST_F(EditRoute, WideNameRightPastTheFourthCharacterGoesToSaveAndATrailingBlankGoesWithLeft) {
  language_env::set_language(LANGUAGE_CHINESE_SIMPLIFIED);
  put_route(kSlot, "AB", {});
  open_editor();
  // The store's byte name is edited widened.
  EXPECT_EQ(std::string(s_RteEdit.Route.sName, 6), std::string("\0A\0B\0\0", 6));
  ASSERT_TRUE(good(e()));
  ASSERT_EQ(focus(), RTE_EDIT_NAME_VALUE);
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(s_RteEdit.nPosition, 2);
  EXPECT_TRUE(good(e()));  // onto the end: a blank grows the name
  EXPECT_EQ(s_RteEdit.nPosition, 4);
  EXPECT_EQ(std::string(s_RteEdit.Route.sName, 8), std::string("\0A\0B\0 \0\0", 8));
  EXPECT_TRUE(good(w()));  // the trailing blank goes
  EXPECT_EQ(s_RteEdit.nPosition, 2);
  EXPECT_EQ(std::string(s_RteEdit.Route.sName, 6), std::string("\0A\0B\0\0", 6));
  EXPECT_EQ(s_RteEdit.bDirty, FALSE);
  // Up steps the wide alphabet: B, C.
  EXPECT_TRUE(good(n()));
  EXPECT_EQ(std::string(s_RteEdit.Route.sName, 4), std::string("\0A\0C", 4));
  EXPECT_EQ(s_RteEdit.bDirty, TRUE);
  EXPECT_TRUE(silent(s(2)));  // a held key steps silently
  EXPECT_EQ(std::string(s_RteEdit.Route.sName, 4), std::string("\0A\0B", 4));
  // Right to offset 6, then past it: Save.
  EXPECT_TRUE(good(e()));
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(s_RteEdit.nPosition, 6);
  EXPECT_EQ(focus(), RTE_EDIT_NAME_VALUE);
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(focus(), RTE_EDIT_SAVE);
  EXPECT_EQ(s_RteEdit.nPosition, 0);
  // Left from offset 0 returns to the row.
  EXPECT_TRUE(good(n()));
  EXPECT_TRUE(good(n()));
  EXPECT_TRUE(good(e()));
  EXPECT_TRUE(good(w()));
  EXPECT_EQ(focus(), RTE_EDIT_NAME);
  page("route_editor_wide_name.png");
}

// In the byte languages the store keeps names as bytes: one position per
// byte over the 19 characters of a route name.
TEST_F(EditRoute, ByteNameIsEditedAsBytesOverNineteenPositionsAndSavedAsBytes) {
  language_env::set_language(LANGUAGE_GERMAN);
  const std::vector<U16> pts = waypoints(2);
  put_route(kSlot, "ZUG", {pts[0], pts[1]});
  open_editor();
  ASSERT_TRUE(good(e()));
  EXPECT_TRUE(good(n()));  // Z -> the next of the German alphabet
  const char z1 = T_NAV_cNextCharInAlphabet(LANGUAGE_GERMAN, 'Z');
  EXPECT_EQ(s_RteEdit.Route.sName[0], z1);
  EXPECT_TRUE(good(s()));
  EXPECT_EQ(s_RteEdit.Route.sName[0], 'Z');
  EXPECT_TRUE(good(s()));
  EXPECT_EQ(s_RteEdit.Route.sName[0], T_NAV_cPrevCharInAlphabet(LANGUAGE_GERMAN, 'Z'));
  for (S32 p = 1; p <= 18; ++p) {
    ASSERT_TRUE(good(e())) << p;
    ASSERT_EQ(s_RteEdit.nPosition, p);
    ASSERT_EQ(focus(), RTE_EDIT_NAME_VALUE);
  }
  EXPECT_EQ(std::strlen(s_RteEdit.Route.sName), 19u);  // grown by blanks
  EXPECT_EQ(s_RteEdit.Route.sName[19], '\0');
  EXPECT_TRUE(good(n()));  // the 19th character
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(focus(), RTE_EDIT_SAVE);
  EXPECT_TRUE(good(e()));  // Save
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  const ROUTE& stored = T_NAV_pRouteTable()[kSlot];
  std::string expected(1, T_NAV_cPrevCharInAlphabet(LANGUAGE_GERMAN, 'Z'));
  expected += "UG" + std::string(15, ' ') + T_NAV_cNextCharInAlphabet(LANGUAGE_GERMAN, ' ');
  EXPECT_EQ(std::string(stored.sName), expected);
  EXPECT_EQ(g_calls.saved, std::vector<U32>{kSlot});
}

TEST_F(EditRoute, AnEmptyNameGrowsWithoutAGap) {
  put_route(kSlot, "", {});
  open_editor();
  ASSERT_TRUE(good(e()));
  EXPECT_TRUE(good(e()));
  EXPECT_STREQ(s_RteEdit.Route.sName, "  ");
  EXPECT_TRUE(good(w()));
  EXPECT_TRUE(good(w()));
  EXPECT_STREQ(s_RteEdit.Route.sName, "");
  EXPECT_EQ(focus(), RTE_EDIT_NAME);
  EXPECT_TRUE(good(e()));
  EXPECT_TRUE(good(n()));
  EXPECT_STREQ(s_RteEdit.Route.sName, "A");
}

// ---- Leaving and saving ----

TEST_F(EditRoute, ExitAfterAChangeAsksByThePointCount) {
  const std::vector<U16> pts = waypoints(2);
  struct Case {
    std::initializer_list<U16> pts;
    const char* question;
  } cases[] = {{{}, "Discard Incomplete Route?"},
               {{pts[0]}, "Discard Incomplete Route?"},
               {{pts[0], pts[1]}, "Save Changes?"}};
  for (const Case& c : cases) {
    for (RTE_EDIT_STATE row : {RTE_EDIT_NAME, RTE_EDIT_WPTS, RTE_EDIT_SAVE}) {
      SCOPED_TRACE(c.pts.size() * 100 + row);
      T_MESSAGEBOX_vResetForTests();
      put_route(kSlot, "R", c.pts);
      open_editor();
      ASSERT_TRUE(good(e()));
      ASSERT_TRUE(good(n()));  // the name changed
      ASSERT_TRUE(good(exit_key()));
      s_RteEdit.eState = row;
      EXPECT_TRUE(good(exit_key()));
      EXPECT_EQ(question(), c.question);
      EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_ROUTE);  // open under the question
      EXPECT_EQ(focus(), row);
      EXPECT_TRUE(g_calls.cancelled.empty());
    }
  }
  // Unchanged: closed at once with the cancel callback.
  put_route(kSlot, "R", {pts[0]});
  g_calls = Calls{};
  T_MESSAGEBOX_vResetForTests();
  open_editor();
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(g_calls.cancelled, std::vector<U32>{kSlot});
  EXPECT_EQ(g_calls.stateAtCall, std::vector<NAV_EDIT_STATE>{NAV_EDIT_NONE});
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
}

TEST_F(EditRoute, DiscardIncompleteRouteYesCancelsAndLeavesTheStore) {
  const std::vector<U16> pts = waypoints(1);
  put_route(kSlot, "R", {});
  open_editor();
  ASSERT_TRUE(good(s()));
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(e()));  // one point
  ASSERT_TRUE(good(exit_key()));
  ASSERT_TRUE(good(exit_key()));
  ASSERT_EQ(question(), "Discard Incomplete Route?");
  clear_signals();
  answer(CURSOR_EAST);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(g_calls.cancelled, std::vector<U32>{kSlot});
  EXPECT_TRUE(g_calls.saved.empty());
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(stored_points(), std::vector<U16>{});
}

TEST_F(EditRoute, SaveChangesYesWritesTheRouteAndNoCancels) {
  const std::vector<U16> pts = waypoints(2);
  for (CURSOR_POSITION c : {CURSOR_EAST, CURSOR_WEST}) {
    g_calls = Calls{};
    T_MESSAGEBOX_vResetForTests();
    put_route(kSlot, "R", {pts[0]});
    open_editor();
    ASSERT_TRUE(good(s()));
    ASSERT_TRUE(good(e()));
    ASSERT_TRUE(good(w()));
    ASSERT_TRUE(good(s()));
    ASSERT_TRUE(good(e()));  // W2 appended
    ASSERT_TRUE(good(exit_key()));
    ASSERT_TRUE(good(exit_key()));
    ASSERT_EQ(question(), "Save Changes?");
    answer(c);
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
    if (c == CURSOR_EAST) {
      EXPECT_EQ(stored_points(), (std::vector<U16>{pts[0], pts[1]}));
      EXPECT_EQ(g_calls.saved, std::vector<U32>{kSlot});
      EXPECT_TRUE(g_calls.cancelled.empty());
    } else {
      EXPECT_EQ(stored_points(), std::vector<U16>{pts[0]});
      EXPECT_EQ(g_calls.cancelled, std::vector<U32>{kSlot});
      EXPECT_TRUE(g_calls.saved.empty());
    }
    EXPECT_EQ(g_calls.stateAtCall, std::vector<NAV_EDIT_STATE>{NAV_EDIT_NONE});
  }
}

TEST_F(EditRoute, SaveRefusesAnIncompleteRouteWithTheNote) {
  const std::vector<U16> pts = waypoints(2);
  put_route(kSlot, "R", {pts[0], pts[1]});
  open_editor();
  into_route_list();
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(s()));
  ASSERT_TRUE(good(e()));  // delete W1: one point left
  ASSERT_TRUE(good(exit_key()));
  ASSERT_TRUE(good(exit_key()));
  ASSERT_TRUE(good(s()));
  ASSERT_EQ(focus(), RTE_EDIT_SAVE);
  // The alarm task's mailbox takes the note.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  EXPECT_TRUE(bad(e()));
  EXPECT_EQ(drain(M_ALARM).size(), 1u);
  EXPECT_STREQ(T_NAV_ALARM_pcNoteText(), "Can't Save Incomplete Route");
  H_DATABASE_vDeleteEntry(FOURCC("TALR"));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_ROUTE);
  EXPECT_EQ(stored_points(), (std::vector<U16>{pts[0], pts[1]}));
  EXPECT_TRUE(g_calls.saved.empty() && g_calls.cancelled.empty());
  // Save's other keys.
  EXPECT_TRUE(good(s()));
  EXPECT_EQ(focus(), RTE_EDIT_SAVE);
  EXPECT_TRUE(good(w()));
  EXPECT_EQ(focus(), RTE_EDIT_WPTS);
}

TEST_F(EditRoute, SaveWritesAChangedRouteAndClosesAnUnchangedOne) {
  const std::vector<U16> pts = waypoints(3);
  put_route(kSlot, "R", {pts[0], pts[1], pts[2]});
  open_editor();
  ASSERT_TRUE(good(s()));
  ASSERT_TRUE(good(s()));
  ASSERT_EQ(focus(), RTE_EDIT_SAVE);
  EXPECT_TRUE(good(e()));  // nothing changed: closed unsaved
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(g_calls.cancelled, std::vector<U32>{kSlot});

  g_calls = Calls{};
  open_editor();
  into_route_list();
  to_route_row(2);
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(e()));  // W3 up
  ASSERT_TRUE(good(exit_key()));
  ASSERT_TRUE(good(exit_key()));
  ASSERT_TRUE(good(s()));
  EXPECT_TRUE(good(e()));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(stored_points(), (std::vector<U16>{pts[0], pts[2], pts[1]}));
  EXPECT_EQ(g_calls.saved, std::vector<U32>{kSlot});
  EXPECT_EQ(g_calls.stateAtCall, std::vector<NAV_EDIT_STATE>{NAV_EDIT_NONE});
}

// The store refuses slot 0xFFFF: a bad click and the editor stays as it was.
TEST_F(EditRoute, ARefusedSaveKeepsTheEditorAndItsCopy) {
  const std::vector<U16> pts = waypoints(2);
  open_editor(0xFFFF);
  ASSERT_EQ(points(), 0u);
  ASSERT_TRUE(good(s()));
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(w()));
  ASSERT_TRUE(good(s()));
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(exit_key()));
  ASSERT_TRUE(good(s()));
  const ROUTE before = s_RteEdit.Route;
  EXPECT_TRUE(bad(e()));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_ROUTE);
  EXPECT_EQ(focus(), RTE_EDIT_SAVE);
  EXPECT_EQ(std::memcmp(&before, &s_RteEdit.Route, sizeof before), 0);
  EXPECT_TRUE(g_calls.saved.empty() && g_calls.cancelled.empty());
}

// Both answers work when the editor was closed meanwhile: the callback runs
// and the click is given; another dialog opened since is left alone.
TEST_F(EditRoute, AnswersAfterAnOutsideCloseStillCallBackAndLeaveOtherDialogs) {
  const std::vector<U16> pts = waypoints(2);
  put_route(kSlot, "R", {pts[0], pts[1]});
  open_editor();
  T_NAV_EDIT_vResetState();  // another task closed it: no callback
  EXPECT_TRUE(g_calls.cancelled.empty());
  T_NAV_EDIT_bSelectRouteSetup(FALSE, nullptr, nullptr, &kTitle);
  ASSERT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_ROUTE);
  clear_signals();
  T_NAV_vERCancel();
  EXPECT_EQ(g_calls.cancelled, std::vector<U32>{kSlot});
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_ROUTE);
  T_NAV_vERSave();
  EXPECT_EQ(g_calls.saved, std::vector<U32>{kSlot});
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_ROUTE);
}

// ---- Keys ----

TEST_F(EditRoute, TheEditorTakesExitAndTheCursorAndLeavesTheOtherKeys) {
  put_route(kSlot, "R", {});
  open_editor();
  for (U32 bit : {KEY_BIT_ZOOM_IN, KEY_BIT_ZOOM_OUT, KEY_BIT_MARK, KEY_BIT_GOTO, KEY_BIT_INFO}) {
    EXPECT_TRUE(bad(edit_key(bit))) << bit;  // refused by the dispatcher
  }
  for (U32 bit : {KEY_BIT_MENU, KEY_BIT_VIEW, KEY_BIT_POWER}) {
    const Pressed p = edit_key(bit);
    EXPECT_EQ(p.used, FALSE) << bit;
    EXPECT_FALSE(p.good || p.bad || p.redraw) << bit;
  }
  // A diagonal is taken and does nothing.
  EXPECT_TRUE(silent(edit_key(KEY_BIT_CURSOR, CURSOR_NORTH_EAST)));
  EXPECT_EQ(focus(), RTE_EDIT_NAME);
  // The rows: N and W on the name row click and stay.
  EXPECT_TRUE(good(n()));
  EXPECT_TRUE(good(w()));
  EXPECT_EQ(focus(), RTE_EDIT_NAME);
  // EXIT from the name value returns to its row.
  ASSERT_TRUE(good(e()));
  EXPECT_TRUE(good(exit_key()));
  EXPECT_EQ(focus(), RTE_EDIT_NAME);
  // Waypoints: N and W to the name, S to Save; the row clicks on repeats too.
  ASSERT_TRUE(good(s(3)));
  EXPECT_TRUE(good(n(2)));
  EXPECT_EQ(focus(), RTE_EDIT_NAME);
  ASSERT_TRUE(good(s()));
  EXPECT_TRUE(good(w()));
  EXPECT_EQ(focus(), RTE_EDIT_NAME);
  ASSERT_TRUE(good(s()));
  EXPECT_TRUE(good(s()));
  EXPECT_EQ(focus(), RTE_EDIT_SAVE);
  EXPECT_TRUE(good(n()));
  EXPECT_EQ(focus(), RTE_EDIT_WPTS);
  // EXIT in no editor state closes without a click.
  s_RteEdit.eState = RTE_EDIT_NONE;
  const Pressed p = exit_key();
  EXPECT_TRUE(silent(p));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_TRUE(g_calls.cancelled.empty());
}

// ---- Drawing ----

TEST_F(EditRoute, PagesOfTheEditorWithBothArrowsAndThePointMenu) {
  const std::vector<U16> pts = waypoints(3);
  put_route(kSlot, "HARBOUR", {pts[0], pts[1], pts[2]});
  open_editor();
  page("route_editor_name.png");
  // The name row's highlight in white; the Save button's outline dark grey.
  EXPECT_EQ(at(172, 400), entry(128));
  EXPECT_EQ(at(170, 20), entry(130));
  EXPECT_EQ(at(500, 200), entry(129));
  EXPECT_FALSE(arrow_at(427, 290));
  // All list, first row.
  ASSERT_TRUE(good(s()));
  ASSERT_TRUE(good(e()));
  ASSERT_TRUE(good(w()));
  page("route_editor_all.png");
  EXPECT_TRUE(arrow_at(427, 290));
  EXPECT_FALSE(arrow_at(717, 290));
  EXPECT_EQ(at(179, 300), entry(128));  // the row's white face
  // Route list, second row: its arrow 5 pixels right of its frame.
  ASSERT_TRUE(good(e()));  // W1 again, after W3
  ASSERT_EQ(focus(), RTE_EDIT_WPTS_RTE);
  ASSERT_TRUE(good(n()));
  ASSERT_TRUE(good(n()));
  page("route_editor_route.png");
  EXPECT_TRUE(arrow_at(717, 290 - 28 * 1));
  EXPECT_FALSE(arrow_at(427, 290));
  // The menu beside the row: Up, Down, Delete from x 706.
  ASSERT_TRUE(good(e()));
  ASSERT_EQ(focus(), RTE_EDIT_MENU_UP);
  page("route_editor_menu.png");
  const S32 wDelete = static_cast<S32>(t_nav_group::u32TextWidth(myriad_pro_bold_size14_font_def_ptr, "Delete"));
  const S32 height = 28 * 3 + 3;
  S32 y = 301 - 28 * 1 - height / 2;
  y = std::min(std::max(y, 90), 324 - height);
  EXPECT_EQ(at(706 + (wDelete + 24) / 2, y), entry(128));               // outer outline
  EXPECT_EQ(at(706 + (wDelete + 24) / 2, y + 1), entry(131));           // inner outline
  EXPECT_EQ(at(706 + 4, y + 2 + 28 * 2 + 13), entry(128));              // "Up" focused
  EXPECT_EQ(at(706 + 4, y + 2 + 28 * 2 - 1), entry(131));               // separator
  EXPECT_TRUE(arrow_at(706 + 2 + wDelete + 5, y + 2 + 28 * 2 + 2));     // the entry's arrow
  ASSERT_TRUE(good(exit_key()));
  ASSERT_TRUE(good(exit_key()));
  ASSERT_TRUE(good(s()));
  page("route_editor_save.png");
  const S32 wSave = static_cast<S32>(t_nav_group::u32TextWidth(myriad_pro_bold_size17_font_def_ptr, "Save"));
  EXPECT_TRUE(arrow_at(wSave + 177, 9));
}

}  // namespace
}  // namespace edit_route_test

// The manager's item dialogs: the automatic names and their counters, the
// refusals of New and Edit, the position rows (masks by "SIPF", the ±80° and
// ±180° bounds, an untouched position kept exactly), the saves (blank names,
// locked items, "Add Items" and "Plan Route"), Edit Track's rows and writes,
// and the two entries from the chart's hot menus.
#include <string>
#include <vector>

#include "keys_env.h"
#include "support/language_env.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "text/phrases.h"
#include "ui/u_alarm_msg.h"

namespace item_dialogs_test {
namespace {

namespace g = t_nav_group;
using keys_env::KeysTest;
using keys_env::Pressed;

// x is the longitude and y the latitude, as set_boat() writes them, in the units that
// nv_DegrToMeter() yields.
constexpr POINT kBoat{-9000000, 5000000};

// Fixture for the dialogs as the manager opens them. Most tests open a group, highlight an item,
// call the entry point, fill rows through the window and save by keys; the results are then read
// from the stores.
class ItemDialogs : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    // Names the mailbox for alarms, so that drain_alarms() finds there the texts the dialogs post.
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    drain_alarms();
    // The route being navigated is global, and one test replaces it. A copy of the whole record is
    // put back in TearDown().
    saved_route_ = *T_NAV_pGetCurrentRoute();
  }
  void TearDown() override {
    *T_NAV_pGetCurrentRoute() = saved_route_;
    drain_alarms();
    language_env::set_language(LANGUAGE_ENGLISH);
    KeysTest::TearDown();
  }

  // Empties the mailbox whether or not the text is found, so a second call for the same alarm
  // answers false.
  static bool alarmed(const char* text) {
    for (const std::string& s : drain_alarms())
      if (s == text) return true;
    return false;
  }
  // A popup that is still registered but no longer active counts as closed. Tests use the null
  // result as the sign that a dialog went away.
  static POPUP_EDIT_WINDOW* window() {
    if (g::s_pPopupWindow == nullptr || g::s_pPopupWindow->bActive == FALSE) return nullptr;
    // The cast relies on parent lying at the start of POPUP_EDIT_WINDOW.
    return reinterpret_cast<POPUP_EDIT_WINDOW*>(g::s_pPopupWindow);
  }
  static std::string title() { return window() != nullptr ? g::pcEnglish(window()->parent.strTitle) : ""; }
  // Does not check for an open window, so a test asserts window() or title() before using it.
  static EDIT_FIELD& field(int i) { return window()->pEditFields[i]; }
  static std::string label(int i) { return g::pcEnglish(field(i).name); }
  // Fits one-byte texts only. A wide text such as {0, '0', ...} begins with a zero byte and would
  // read as empty, which is why those tests compare memory.
  static std::string row_text(int i) { return field(i).value_string; }
  // Replaces the text behind the back of the key handler, so bDirty is set by hand. The caller
  // keeps the text within the row's buffer, as no length is checked.
  static void set_row_text(int i, const char* text) {
    std::memset(field(i).value_string, 0, std::strlen(field(i).value_string));
    std::strcpy(field(i).value_string, text);
    window()->bDirty = TRUE;
  }
  static void set_boat(POINT pt) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), pt.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), pt.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  }
  // The array type accepts nothing but a four-character literal with its terminator, so an id of
  // the wrong length does not compile.
  static void set_s32(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Down to the action row, then right: the window's Save.
  static Pressed save() {
    // The limit of 8 ends the loop even if the focus gets stuck before it reaches the action row.
    for (int i = 0; i < 8 && field_type_focused() != EDIT_TYPE_SAVE; ++i) EXPECT_TRUE(good(down()));
    // The result is that of the final key, so callers can expect either a good save or a refusal.
    return right();
  }
  // EDIT_TYPE_INVALID stands for "no focused row", so the loop in save() can compare without
  // testing for null.
  static GROUP_MGR_EDIT_TYPE field_type_focused() {
    EDIT_FIELD* f = g::pFocusedField(window());
    return f != nullptr ? f->type : EDIT_TYPE_INVALID;
  }
  // Highlights the row of the id in the open list.
  static void highlight(U16 id) {
    // The list is shared with the manager, so the highlight is moved with RES_NAV_DATA held. The
    // guard lets go at the end of the helper, before a dialog is opened.
    MutexGuard lock(RES_NAV_DATA);
    g::vPlaceHighlight(id);
    ASSERT_EQ(g::u16HighlightedId(), id);
  }
  static std::string waypoint_name(U16 id) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    // A name may fill its field without a terminator, so the length is bounded by the field.
    return w != nullptr ? std::string(w->sName, strnlen(w->sName, NAV_WAYPOINT_NAME_BYTES)) : "";
  }
  // The numbered waypoint slots all taken (groups too share them).
  void fill_table() {
    // Takes only the free slots, so items a test has already stored keep their ids.
    for (U16 s = 0; s < NAV_WAYPOINT_SLOTS; ++s)
      if (NAV_SLOT_bIsUsed(T_NAV_pWaypointTable()[s].u8StatusBits) == FALSE)
        nav_tables::put(s, NAV_SLOT_WAYPOINT, false, 10, 10, nav_tables::kNow, "F");
    // The slots were written directly into the table, so the counts have to be brought up to date
    // before room is asked for.
    recount();
    ASSERT_EQ(T_NAV_vRoomForWptOrGroup(FALSE), FALSE);
  }

  // Every free route slot of the shared side taken.
  static void fill_routes() {
    // A result of NAV_ROUTES or more means that no slot is free. The loop counter bounds the work
    // should adding a route fail.
    for (int i = 0; i < NAV_ROUTES && T_NAV_u16FindAvailableRoute(FALSE) < NAV_ROUTES; ++i) {
      ROUTE r = nav_tables::make_route(false, nav_tables::kNow, "R", {0});
      T_NAV_nAddRoute(&r);
    }
    ASSERT_GE(T_NAV_u16FindAvailableRoute(FALSE), NAV_ROUTES);
  }

  // A track stored with its file, three points long; its id.
  static U16 saved_track(const char* name) {
    // Combines the track's index with this unit's id, the form in which groups hold their items.
    return NAV_ITEM_uidTrack(stored_track(name), T_NAV_GROUP_DATA_u16Getu7UnitID());
  }

  ROUTE saved_route_{};
};

// ---- Automatic names ----

TEST_F(ItemDialogs, DefaultWaypointNamesByLanguageAndMode) {
  // The stored WP012 is the highest number, so the next name is WP013. The counter moves to 13 and
  // 12 is remembered for a cancelled dialog.
  const U16 wp12 = wp("WP012");
  ASSERT_NE(wp12, 0xFFFF);
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultWaypointName(), "WP013");
  EXPECT_EQ(s32("SWID"), 13);
  EXPECT_EQ(g::s_s32OldWaypointCount2Name, 12);
  // The counter is the floor of the next number.
  H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), TRUE, 2);
  // WP013 was never stored, yet the next number is 14, because the counter already stands at 13.
  // The prefix follows "SICE".
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultWaypointName(), "IC014");
  EXPECT_EQ(s32("SWID"), 14);

  language_env::set_language(LANGUAGE_JAPANESE);
  set_s32("SWID", 12);
  const char* wide = T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE();
  // Two bytes per character with the high byte first, digits without a prefix. The zero bytes
  // would stop a string comparison at once, hence the memory comparison.
  const char kWide013[] = {0, '0', 0, '1', 0, '3', 0, 0};
  EXPECT_EQ(std::memcmp(wide, kWide013, sizeof kWide013), 0);
  EXPECT_EQ(s32("SWID"), 13);
}

TEST_F(ItemDialogs, NewWaypointNameRowByLanguage) {
  set_boat(kBoat);
  const U16 grp = open_group("Lakes", {});
  ASSERT_NE(grp, 0xFFFF);
  // The name is kept as bytes because it holds zeros in the wide languages.
  struct Case {
    U32 language;
    GROUP_MGR_EDIT_TYPE type;
    const char* mask;
    // Counts characters and not bytes: "UUUUU" is 5 although the text takes ten bytes.
    U16 length;
    std::vector<unsigned char> name;
  };
  const Case cases[] = {
      {LANGUAGE_ENGLISH, EDIT_TYPE_CHAR, "CCCCCCCCCCC", 11, {'W', 'P', '0', '1', '3', 0}},
      {LANGUAGE_JAPANESE, EDIT_TYPE_CHAR_U, "UUUUU", 5, {0, '0', 0, '1', 0, '3', 0, 0}},
      {LANGUAGE_KOREAN, EDIT_TYPE_MIXED_CHAR, "MUUUUU", 6, {0xFD, 0xFF, 0, '0', 0, '1', 0, '3', 0, 0}},
      {LANGUAGE_CHINESE_TRADITIONAL, EDIT_TYPE_MIXED_CHAR, "MUUUUU", 6, {0xFD, 0xFF, 0, '0', 0, '1', 0, '3', 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    language_env::set_language(c.language);
    // Back to 12 in each round, so that every language is offered number 13.
    set_s32("SWID", 12);
    T_NAV_GROUP_vNewWaypoint();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(title(), "Create New Waypoint");
    EXPECT_EQ(field(0).type, c.type);
    EXPECT_STREQ(field(0).candidate_mask, c.mask);
    EXPECT_EQ(field(0).string_len, c.length);
    // For the mixed masks the text starts with the unit 0xFDFF, the place of the 'M', and the
    // digits follow it.
    EXPECT_EQ(std::memcmp(field(0).value_string, c.name.data(), c.name.size()), 0);
    EXPECT_EQ(s32("SWID"), 13);
    // EXIT on the unchanged dialog puts the counter back.
    EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(s32("SWID"), 12);
  }
}

TEST_F(ItemDialogs, DefaultGroupAndRouteNames) {
  const U16 grp = open_group("Lakes", {});
  ASSERT_NE(grp, 0xFFFF);
  // The value s32() gives here for an item that does not exist, so the counter starts from
  // nothing.
  ASSERT_EQ(s32("SGID"), -999) << "no counter yet";
  T_NAV_GROUP_vNewGroup();
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(title(), "Create New Group");
  EXPECT_EQ(row_text(0), "GP001");
  // The group counter holds the next number, 2 after GP001, while the waypoint counter holds the
  // number last given, 13 after WP013. Code that handles both must keep them apart.
  EXPECT_EQ(s32("SGID"), 2);
  EXPECT_EQ(g::s_s32OldGroupCount2Name, 1);
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(s32("SGID"), 1);
  // The store's counter hook only counts.
  T_NAV_GROUP_vUpdateGroupNameCounter();
  EXPECT_EQ(s32("SGID"), 2);

  // Route slots 0 to 2 taken: the first free one is slot 3.
  for (int i = 0; i < 3; ++i) route("R", false, {0});
  // A route name is made from its slot and not from a counter: index 3 gives number 4.
  ASSERT_EQ(T_NAV_u16FindAvailableRoute(FALSE), 3);
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultRouteName(), "RT004");
  language_env::set_language(LANGUAGE_JAPANESE);
  // The wide form has two digits, "RT04", where the one-byte form has three, "RT004".
  const char kWideRt04[] = {0, 'R', 0, 'T', 0, '0', 0, '4', 0, 0};
  EXPECT_EQ(std::memcmp(T_NAV_GROUP_pGetDefaultRouteName(), kWideRt04, sizeof kWideRt04), 0);
  language_env::set_language(LANGUAGE_ENGLISH);
  fill_routes();
  // Without a free slot there is no name at all, so a caller has to be ready for a null pointer.
  EXPECT_EQ(T_NAV_GROUP_pGetDefaultRouteName(), nullptr);
}

// ---- Refusals ----

TEST_F(ItemDialogs, NewWaypointWithoutAFixLeavesTheCounter) {
  open_group("Lakes", {});
  set_s32("SWID", 5);
  clear_signals();
  T_NAV_GROUP_vNewWaypoint();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(window(), nullptr);
  EXPECT_TRUE(alarmed("GPS Fix required for this operation"));
  // The refusal comes without a number being used up; a changed counter would leave a gap in the
  // names.
  EXPECT_EQ(s32("SWID"), 5);
  // Without a fix New Route is refused alike.
  T_NAV_GROUP_vNewRoute();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(window(), nullptr);
  EXPECT_TRUE(alarmed("GPS Fix required for this operation"));
}

TEST_F(ItemDialogs, AFullTableRefusesWaypointsAndGroupsTheGroupCounterStaysAdvanced) {
  // The position is set so that the refusals below can come only from the full table.
  set_boat(kBoat);
  open_group("Lakes", {});
  fill_table();
  set_s32("SWID", 7);
  T_NAV_GROUP_vNewWaypoint();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(window(), nullptr);
  EXPECT_TRUE(alarmed("No more waypoints can be saved. Out of waypoint memory."));
  EXPECT_EQ(s32("SWID"), 7);
  T_NAV_GROUP_vNewGroup();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(window(), nullptr);
  EXPECT_TRUE(alarmed("No more groups can be saved. Out of group memory."));
  // The waypoint refusal left its counter at 7, but the group counter went from missing to 2:
  // GP001 was taken before the room was checked.
  EXPECT_EQ(s32("SGID"), 2);
}

TEST_F(ItemDialogs, NoFreeRouteSlot) {
  // With a position known, the missing route slot is the reason left for refusing.
  set_boat(kBoat);
  open_group("Lakes", {});
  fill_routes();
  T_NAV_GROUP_vNewRoute();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(window(), nullptr);
  EXPECT_TRUE(alarmed("No more routes can be saved. Out of route memory."));
}

TEST_F(ItemDialogs, EditOfAnItemOfAnotherKindOpensNothing) {
  const U16 w = wp("A");
  const U16 sub = group("Sub", root_);
  open_group("Lakes", {w, sub});
  highlight(w);
  // Called through pointers, so the argument has to be written out; default arguments are not part
  // of a function's type.
  for (void (*edit)(U32) : {T_NAV_GROUP_vEditGroup, T_NAV_GROUP_vEditRoute, T_NAV_GROUP_vEditTrack,
                            T_NAV_GROUP_vSaveAsRoute, T_NAV_GROUP_vSaveAsTrack}) {
    clear_signals();
    edit(0);
    EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
    EXPECT_EQ(window(), nullptr);
  }
  highlight(sub);
  clear_signals();
  // The opposite case: a group is highlighted, and the waypoint editor refuses it.
  T_NAV_GROUP_vEditWaypoint();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(window(), nullptr);
}

TEST_F(ItemDialogs, ItemsInNavigationCannotBeEdited) {
  const U16 a = wp("A");
  const U16 b = wp("B", 3000, 4000);
  const U16 r = route("Trip", false, {a, b});
  open_group("Lakes", {a, r});
  // The navigated route is a separate record that visits the same two waypoints. The stored route
  // "Trip" is refused as well, although it is not itself the current route.
  ROUTE navigated = nav_tables::make_route(false, nav_tables::kNow, "Go", {b, a});
  *T_NAV_pGetCurrentRoute() = navigated;
  highlight(a);
  clear_signals();
  T_NAV_GROUP_vEditWaypoint();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(window(), nullptr);
  EXPECT_TRUE(alarmed("The selected data is in use and cannot be edited"));
  highlight(r);
  T_NAV_GROUP_vEditRoute();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(window(), nullptr);
  EXPECT_TRUE(alarmed("The selected data is in use and cannot be edited"));
  // The entry from the chart makes the same check, and reports the refusal by its result too.
  EXPECT_EQ(T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(a), FALSE);
  EXPECT_EQ(window(), nullptr);
  // Out of navigation both open.
  *T_NAV_pGetCurrentRoute() = ROUTE{};
  highlight(a);
  T_NAV_GROUP_vEditWaypoint();
  EXPECT_EQ(title(), "Edit Waypoint");
}

// ---- Positions ----

TEST_F(ItemDialogs, ChangingOnlyTheNameKeepsThePositionExactly) {
  // Values that a round trip through the position texts need not give back to the unit, so an
  // unwanted conversion would show up below.
  const U16 w = wp("Spot", 1234567, -7654321);
  open_group("Lakes", {w});
  highlight(w);
  T_NAV_GROUP_vEditWaypoint();
  ASSERT_EQ(title(), "Edit Waypoint");
  EXPECT_EQ(window()->u32Index, w);
  EXPECT_EQ(window()->parent.nHeight, 457);
  // The rows of this dialog have fixed places that the tests rely on: name 0, icon 2, latitude 4,
  // longitude 5 and the action 6.
  EXPECT_EQ(label(4), "Latitude");
  set_row_text(0, "Renamed");
  EXPECT_TRUE(good(save()));
  EXPECT_EQ(window(), nullptr);
  const WAYPOINT* stored = T_NAV_pGetWaypoint(w);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(waypoint_name(w), "Renamed");
  // Exact equality, with no tolerance: rows that were not edited must not be parsed again.
  EXPECT_EQ(stored->pt.x, 1234567);
  EXPECT_EQ(stored->pt.y, -7654321);
  EXPECT_EQ(g::u16HighlightedId(), w);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
}

TEST_F(ItemDialogs, LatitudeAndLongitudeBounds) {
  set_boat(kBoat);
  open_group("Lakes", {});
  // Five decimals, so that a value just beyond a bound, such as 80.00001, can be written in the
  // row.
  H_DATABASE_bUpdateValueU32(FOURCC("SIPF"), F_DD_DDDDD, 2);
  struct Case {
    double lat;
    double lon;
    bool accepted;
    bool longitudeError;
  };
  // Both bounds are inclusive, and the smallest step of the format, 0.00001 degrees, is enough to
  // be refused.
  const Case cases[] = {
      {80.0, 10.0, true, false},      {-80.0, -10.0, true, false},   {80.00001, 10.0, false, false},
      {-80.00001, 10.0, false, false}, {79.99999, 180.0, true, false}, {10.0, -180.0, true, false},
      {10.0, 180.00001, false, true},  {10.0, -180.00001, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon);
    T_NAV_GROUP_vNewWaypoint();
    ASSERT_NE(window(), nullptr);
    char lat[U_NAV_POSITION_TEXT_BYTES] = {};
    char lon[U_NAV_POSITION_TEXT_BYTES] = {};
    // Formatting with the program's own function gives the texts the layout that the update
    // expects to parse.
    U_NAV_vFormatPosition(D_POSITION_LAT, c.lat, lat, F_DD_DDDDD, LANGUAGE_ENGLISH, IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, c.lon, lon, F_DD_DDDDD, LANGUAGE_ENGLISH, IPS_SPACE);
    set_row_text(4, lat);
    set_row_text(5, lon);
    drain_alarms();
    // Called directly instead of through Save. The mask lets the tens digit of the latitude reach
    // 7 at most, so 80 could not be entered by keys.
    EXPECT_EQ(T_NAV_GROUP_vUpdateEditDataWaypoint(window()) != FALSE, c.accepted);
    const std::vector<std::string> shown = drain_alarms();
    // The two bounds report differently: a longitude out of range posts an alarm, a latitude out
    // of range is refused without one.
    EXPECT_EQ(!shown.empty() && shown.back() == "Invalid Longitude", c.longitudeError);
    if (!c.longitudeError) {
      EXPECT_TRUE(shown.empty());
    }
    if (c.accepted) {
      // The parsed degrees, converted once.
      const POSITION p{c.lat, c.lon};
      POINT expected{};
      nv_DegrToMeter(&p, &expected);
      // The accepted position is held in the window's working record; nothing has been stored at
      // this point.
      const POINT got = reinterpret_cast<const WAYPOINT*>(window()->pData)->pt;
      EXPECT_NEAR(got.x, expected.x, 1);
      EXPECT_NEAR(got.y, expected.y, 1);
      // Catches a position left at zero.
      EXPECT_NE(got.y, 0);
    }
    // The window is dropped without being closed, so the flag and the pointer are cleared here;
    // otherwise the next round would begin with a new waypoint still pending.
    g::s_bNewWaypointCreated = FALSE;
    g::s_pPopupWindow = nullptr;
  }
}

TEST_F(ItemDialogs, PositionMasksFollowTheFormatInEnglishAndJapanese) {
  set_boat(kBoat);
  open_group("Lakes", {});
  struct Case {
    U32 format;
    const char* lat;
    const char* lon;
  };
  // Each digit of a mask is the highest one allowed in its place, so minutes and seconds stop at
  // 59 and the hundreds of a longitude at 1. The blanks stand where the signs and the decimal
  // point are shown.
  const Case cases[] = {{F_DD_DDDDD, "S 79 99999 ", "W 199 99999 "},
                        {F_DD_MM_MMM, "S 79 59 999 ", "W 199 59 999 "},
                        {F_DD_MM_SS, "S 79 59 99 ", "W 199 59 99 "}};
  for (U32 language : {U32{LANGUAGE_ENGLISH}, U32{LANGUAGE_JAPANESE}}) {
    language_env::set_language(language);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << language << " " << c.format);
      H_DATABASE_bUpdateValueU32(FOURCC("SIPF"), c.format, 2);
      T_NAV_GROUP_vNewWaypoint();
      ASSERT_NE(window(), nullptr);
      // The language decides whether the text has one or two bytes per character; the mask itself
      // stays a one-byte string in both cases.
      const GROUP_MGR_EDIT_TYPE kind = language == LANGUAGE_ENGLISH ? EDIT_TYPE_CHAR : EDIT_TYPE_CHAR_U;
      EXPECT_EQ(field(4).type, kind);
      EXPECT_EQ(field(5).type, kind);
      EXPECT_STREQ(field(4).candidate_mask, c.lat);
      EXPECT_STREQ(field(5).candidate_mask, c.lon);
      EXPECT_EQ(field(4).string_len, std::strlen(c.lat));
      EXPECT_EQ(field(5).string_len, std::strlen(c.lon));
      // Each round gives the dialog up, so that the next one opens in the new format.
      EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
    }
  }
}

// ---- Saves ----

TEST_F(ItemDialogs, NewGroupAddItemsLeadsIntoFillingIt) {
  const U16 grp = open_group("Lakes", {});
  T_NAV_GROUP_vNewGroup();
  ASSERT_EQ(title(), "Create New Group");
  EXPECT_EQ(window()->parent.nWidth, 410);
  EXPECT_EQ(window()->parent.nHeight, 241);
  EXPECT_EQ(label(1), "Visibility");
  EXPECT_EQ(g::pcEnglish(field(2).name), std::string("Add Items"));
  // There is no group yet, so the window carries no id; it exists after the save, in
  // s_u16CurrentEditGroupID.
  EXPECT_EQ(window()->u32Index, 0xFFFF);
  // Compares the beginning only, because the creation time that follows differs from run to run.
  EXPECT_EQ(std::string(window()->parent.ppStrFooter[0]).rfind("Created: ", 0), 0u);
  // The action row is called "Add Items" but has the type of a Save row, which is how save() finds
  // it.
  EXPECT_TRUE(good(save()));
  EXPECT_EQ(g::s_GroupMgrMode, MODE_EDIT_GROUP);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_STREQ(g::s_strInstructionText, "Select items and save");
  EXPECT_STREQ(g::s_strLowSelectionBarText, "Save GP001");
  const U16 made = g::s_u16CurrentEditGroupID;
  ASSERT_TRUE(g::bIsGroup(made));
  // The new group is already linked into the open group when the selection of its items begins.
  EXPECT_TRUE(holds(grp, made));
  EXPECT_EQ(g::u16HighlightedId(), made);
  // The id is remembered for a later removal, in case the filling is given up.
  EXPECT_EQ(g::s_u16GroupIndexBackupForDelete, made);
  // The counter keeps the name it gave.
  EXPECT_EQ(s32("SGID"), 2);
}

TEST_F(ItemDialogs, NewRoutePlanRouteLeadsIntoRouteEditing) {
  set_boat(kBoat);
  const U16 grp = open_group("Lakes", {});
  T_NAV_GROUP_vNewRoute();
  ASSERT_EQ(title(), "New Route");
  EXPECT_EQ(window()->parent.nWidth, 420);
  EXPECT_EQ(field(0).left_part_percent, 21);
  EXPECT_EQ(row_text(0), "RT001");
  EXPECT_EQ(g::pcEnglish(field(2).name), std::string("Plan Route"));
  EXPECT_TRUE(good(save()));
  EXPECT_EQ(g::s_GroupMgrMode, MODE_EDIT_ROUTE);
  // After "Plan Route" the same variable holds a route's id, so its meaning depends on
  // s_GroupMgrMode.
  const U16 id = g::s_u16CurrentEditGroupID;
  ASSERT_TRUE(g::bIsRoute(id));
  EXPECT_TRUE(holds(grp, id));
  EXPECT_EQ(g::s_u16RouteIndexBackupForDelete, id);
  // Kept apart from the route's own id, since route editing needs to know which group the new
  // route went into.
  EXPECT_EQ(g::s_u16NewAddedItemParentGroupID, grp);
  EXPECT_STREQ(g::s_strLowSelectionBarText, "Save RT001");
}

TEST_F(ItemDialogs, ARouteRenamedToBlanksStaysAsItWas) {
  const U16 a = wp("A");
  const U16 r = route("Trip", false, {a});
  open_group("Lakes", {r});
  highlight(r);
  T_NAV_GROUP_vEditRoute();
  ASSERT_EQ(title(), "Edit Route");
  set_row_text(0, "    ");
  // The save is accepted and the window closes, but a name of nothing but blanks does not replace
  // the old one.
  EXPECT_TRUE(good(save()));
  EXPECT_EQ(window(), nullptr);
  EXPECT_STREQ(T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(r))->sName, "Trip");
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(list(), std::vector<U16>{r});
}

TEST_F(ItemDialogs, LockedItemsStayLockedInTheirSlots) {
  const U16 lockedWp = waypoint("LW", true);
  const U16 lockedRt = route("LR", true, {lockedWp});
  // A locked container holding the three.
  const U16 grp = group("Vault", root_, true);
  // Linked into the container by its parent argument, unlike the waypoint and the route, which are
  // linked in the next lines.
  const U16 lockedGrp = group("LG", grp, true);
  link(grp, lockedWp);
  link(grp, lockedRt);
  // The container is made the default group first, and the manager is then set up again so that it
  // starts from there.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
  T_NAV_GROUP_vSetup();
  clear_signals();
  struct Case {
    U16 id;
    void (*edit)(U32);
  };
  for (const Case& c : {Case{lockedWp, T_NAV_GROUP_vEditWaypoint}, Case{lockedGrp, T_NAV_GROUP_vEditGroup},
                        Case{lockedRt, T_NAV_GROUP_vEditRoute}}) {
    SCOPED_TRACE(c.id);
    // A save returns to the list, so each round enters the container anew and names the item to
    // stand on.
    T_NAV_GROUP_bEnterGroup(grp, c.id);
    highlight(c.id);
    c.edit(0);
    ASSERT_NE(window(), nullptr);
    set_row_text(0, "New");
    EXPECT_TRUE(good(save()));
  }
  EXPECT_EQ(waypoint_name(lockedWp), "New");
  // The lock is part of the stored status. A save that rebuilt the record instead of changing the
  // name would lose it, so it is checked for all three kinds.
  EXPECT_EQ(WAYPOINT_bWpNotShared(*T_NAV_pGetWaypoint(lockedWp)), TRUE);
  const GROUP_HEADER* h = g::pGroupHeader(lockedGrp);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->sName, "New");
  EXPECT_EQ(NAV_SLOT_bNotShared(h->u8StatusBits), TRUE);
  const ROUTE* r = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(lockedRt));
  EXPECT_STREQ(r->sName, "New");
  EXPECT_EQ(ROUTE_bRtNotShared(*r), TRUE);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_BROWSE);
}

TEST_F(ItemDialogs, AManOverboardWaypointCanOnlyBeRenamed) {
  // Stored directly as a man overboard waypoint, status and icon together, as the dialog cannot
  // produce one.
  WAYPOINT m = nav_tables::make_waypoint(NAV_SLOT_MOB_WAYPOINT, false, 500, 600, nav_tables::kNow, "MOB");
  m.u8Icon = MOB_ICON;
  const U16 mob = T_NAV_nAddWaypoint(&m, TRUE);
  ASSERT_NE(mob, 0xFFFF);
  open_group("Lakes", {mob});
  highlight(mob);
  T_NAV_GROUP_vEditWaypoint();
  ASSERT_EQ(title(), "Edit Waypoint");
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(field(i).bDisabled, TRUE) << i;
  EXPECT_EQ(field(0).bDisabled, FALSE);
  EXPECT_EQ(field(6).bDisabled, FALSE);
  // The list is cut down to the single icon. The ordinary icon list steps over MOB_ICON, so it
  // could not show this waypoint's own.
  EXPECT_EQ(field(2).nDisplayList, 1);
  EXPECT_EQ(reinterpret_cast<const U16*>(field(2).pDisplayList)[0], MOB_ICON);
  // Down goes straight from the name to the action.
  EXPECT_TRUE(good(down()));
  EXPECT_EQ(field(6).highlight, 0);
  set_row_text(0, "Man");
  // The focus is already on the action row, so right alone saves.
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(waypoint_name(mob), "Man");
  // Renaming must keep the status, or the waypoint would turn into an ordinary one that can be
  // edited freely.
  EXPECT_EQ(WAYPOINT_u8Status(*T_NAV_pGetWaypoint(mob)), NAV_SLOT_MOB_WAYPOINT);
  EXPECT_EQ(T_NAV_pGetWaypoint(mob)->u8Icon, MOB_ICON);
}

TEST_F(ItemDialogs, NewWaypointIsStoredLinkedAndHighlighted) {
  set_boat(kBoat);
  H_DATABASE_bUpdateValueU32(FOURCC("SWDI"), FISH1_ICON, 2);
  const U16 grp = open_group("Lakes", {});
  T_NAV_GROUP_vNewWaypoint();
  ASSERT_NE(window(), nullptr);
  // The row holds an index into its list, so the icon is looked up through it. The cast to U8
  // keeps an index above 127 from turning negative.
  EXPECT_EQ(reinterpret_cast<const U16*>(field(2).pDisplayList)[static_cast<U8>(*field(2).value_string)], FISH1_ICON);
  EXPECT_TRUE(good(save()));
  const U16 id = g::u16HighlightedId();
  ASSERT_TRUE(g::bIsWaypoint(id));
  EXPECT_TRUE(holds(grp, id));
  EXPECT_EQ(waypoint_name(id), "WP001");
  EXPECT_EQ(T_NAV_pGetWaypoint(id)->u8Icon, FISH1_ICON);
  // Giving the dialog up would have restored the counter; the save clears s_bNewWaypointCreated,
  // so nothing puts it back later.
  EXPECT_EQ(s32("SWID"), 1) << "a stored waypoint keeps its number";
  EXPECT_EQ(g::s_bNewWaypointCreated, FALSE);
  // The boat's position, through the texts of the rows.
  EXPECT_NEAR(T_NAV_pGetWaypoint(id)->pt.x, kBoat.x, 2);
  EXPECT_NEAR(T_NAV_pGetWaypoint(id)->pt.y, kBoat.y, 2);
}

// ---- Edit Track ----

TEST_F(ItemDialogs, EditTrackRowsFollowTheStyleAndOnlyChangesAreWritten) {
  const U16 t = track(4);
  open_group("Lakes", {t});
  // Style 0 shows breadcrumbs, for which a colour has no use, so the colour row starts hidden.
  T_NAV_bSetTrackStyle(4, 0);
  T_NAV_bSetTrackColor(4, 5);
  highlight(t);
  T_NAV_GROUP_vEditTrack();
  ASSERT_EQ(title(), "Edit Track");
  EXPECT_EQ(window()->parent.nWidth, 420);
  EXPECT_EQ(window()->parent.nHeight, 388);
  EXPECT_EQ(label(2), "Style");
  EXPECT_EQ(label(3), "Color");
  EXPECT_EQ(field(3).bInactive, TRUE) << "breadcrumbs: four rows, no colour";
  EXPECT_STREQ(window()->parent.ppStrFooter[1], "5 Trackpoints");
  EXPECT_EQ(std::string(window()->parent.ppStrFooter[0]).rfind("Created: ", 0), 0u);
  // Style thin line brings the colour row back.
  ASSERT_TRUE(good(down()));
  ASSERT_TRUE(good(down()));
  ASSERT_EQ(field(2).highlight, 0);
  // Left steps forward, from 0 to 1. The colour row returns at once, before anything is saved.
  ASSERT_TRUE(good(left()));
  EXPECT_EQ(*field(2).value_string, 1);
  EXPECT_EQ(field(3).bInactive, FALSE);
  EXPECT_TRUE(good(save()));
  EXPECT_EQ(T_NAV_nGetTrackStyle(4), 1u);
  // The hidden row kept the track's colour: 5 is still there after the style change, and the name
  // is untouched as well.
  EXPECT_EQ(T_NAV_nGetTrackColor(4), 5u);
  EXPECT_STREQ(T_NAV_pGetTrackHeader(4)->sName, "T04");
}

TEST_F(ItemDialogs, ATrackWithoutAStyleShowsBreadcrumbsAndKeepsItsMissingStyle) {
  const U16 t = saved_track("Morning");
  ASSERT_EQ(NAV_ITEM_u16TrackIndex(t), 0);
  open_group("Lakes", {t});
  // A missing style is a value of its own in the store, different from style 0.
  ASSERT_EQ(T_NAV_nGetTrackStyle(0), NAV_TRACK_STYLE_MISSING);
  highlight(t);
  T_NAV_GROUP_vEditTrack();
  ASSERT_EQ(title(), "Edit Track");
  // The row has to show something, so it shows 0. This does not count as a change, as bDirty
  // tells.
  EXPECT_EQ(*field(2).value_string, 0);
  EXPECT_EQ(window()->bDirty, FALSE);
  // Only the name changes: the style stays unset.
  set_row_text(0, "Evening");
  EXPECT_TRUE(good(save()));
  EXPECT_STREQ(T_NAV_pGetTrackHeader(0)->sName, "Evening");
  // The save compares with what was shown: the row still says 0, so no style is written. Writing
  // it regardless would turn "missing" into breadcrumbs.
  EXPECT_EQ(T_NAV_nGetTrackStyle(0), NAV_TRACK_STYLE_MISSING);
}

// ---- From the chart's hot menus ----

TEST_F(ItemDialogs, OutsideEntriesOpenWithoutTheManagerAndLinkNothing) {
  const U16 w = wp("Cursor", 7000, 8000);
  const U16 r = route("Hot", false, {w});
  // No group has been opened here. The entry brings up the window by itself and reports by its
  // result whether it opened.
  ASSERT_EQ(T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(w), TRUE);
  EXPECT_EQ(title(), "Edit Waypoint");
  EXPECT_EQ(window()->bOutside, TRUE);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_WAYPOINTSETTINGS);
  // Without a current group the save has nothing to link the waypoint into.
  EXPECT_EQ(g::s_u16CurrentGroupID, 0xFFFF);
  bool layer = false;
  // Opened from the chart, the window has to ask the view for its layer, which the manager would
  // otherwise already have.
  for (const manager_env::Posted& p : drain(M_VIEW)) layer |= p.cmd == CMD_ID_REGISTER_LAYER;
  EXPECT_TRUE(layer);
  set_row_text(0, "Hotspot");
  EXPECT_TRUE(good(save()));
  EXPECT_EQ(waypoint_name(w), "Hotspot");
  EXPECT_EQ(g::s_InputState, STATE_SLEEP) << "closing puts the window to sleep";

  // This entry takes the index of a route slot, while the window carries the full item id, as the
  // check of u32Index shows.
  ASSERT_EQ(T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(NAV_ITEM_u16RouteIndex(r)), TRUE);
  EXPECT_EQ(title(), "Edit Route");
  EXPECT_EQ(window()->u32Index, r);
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(g::s_InputState, STATE_SLEEP);
  EXPECT_EQ(T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(49), FALSE) << "an empty route slot";
}


// ---- Save as ----

using SaveAs = ItemDialogs;

// SaveAs is an alias of the fixture, so these tests run under a suite name of their own with the
// same setup. Here the three kinds of item go through one sequence: open, two refusals, a new
// name, a copy at the end of the group.
TEST_F(SaveAs, TheSourcesOwnNameIsRefusedAndACopyIsStored) {
  const U16 a = wp("Home", 700, 800);
  const U16 r = route("Trip", false, {a});
  const U16 t = saved_track("Evening");
  const U16 grp = open_group("Lakes", {a, r, t});
  struct Case {
    U16 id;
    void (*open)(U32);
    const char* title;
    S32 width;
    S16 left;
    const char* source;
  };
  const Case cases[] = {{a, T_NAV_GROUP_vSaveAsWaypoint, "Save as Waypoint", 410, 0, "Home"},
                        {r, T_NAV_GROUP_vSaveAsRoute, "Save as Route", 420, 21, "Trip"},
                        {t, T_NAV_GROUP_vSaveAsTrack, "Save as Track", 420, 21, "Evening"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The list grows with each copy, so the group is entered again before the next source is
    // highlighted.
    T_NAV_GROUP_bEnterGroup(grp, c.id);
    highlight(c.id);
    c.open(0);
    ASSERT_EQ(title(), c.title);
    EXPECT_EQ(window()->parent.nWidth, c.width);
    EXPECT_EQ(window()->parent.nHeight, 148);
    // Centred in the height of the screen: (480 - 148) / 2 = 166.
    EXPECT_EQ(window()->parent.ptAnchor.y, (480 - 148) / 2);
    EXPECT_EQ(window()->parent.ppStrFooter, nullptr);
    EXPECT_EQ(window()->u32Index, c.id);
    EXPECT_EQ(field(0).left_part_percent, c.left);
    EXPECT_EQ(field(1).type, EDIT_TYPE_SAVE);
    EXPECT_EQ(row_text(0), c.source);
    const std::vector<U16> before = items(grp);
    // The own name, also followed by blanks: refused, the window stays.
    for (const std::string& name : {std::string(c.source), std::string(c.source) + "  "}) {
      set_row_text(0, name.c_str());
      drain_alarms();
      EXPECT_TRUE(bad(save()));
      ASSERT_NE(window(), nullptr);
      EXPECT_TRUE(alarmed("You must specify a new name"));
    }
    // Two refused saves must have left no copy behind.
    EXPECT_EQ(items(grp), before);
    set_row_text(0, "Copy");
    // After a refusal the focus is still on the action row, so right is enough.
    EXPECT_TRUE(good(right()));
    EXPECT_EQ(window(), nullptr);
    const std::vector<U16> after = items(grp);
    ASSERT_EQ(after.size(), before.size() + 1);
    // The copy is appended, so the last entry is the new item.
    const U16 copy = after.back();
    EXPECT_NE(copy, c.id);
    char name[32] = {};
    g::vItemName(copy, name, sizeof name);
    EXPECT_STREQ(name, "Copy");
    EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  }
  // The copies take everything else from their sources.
  const std::vector<U16> all = items(grp);
  // The sources are entries 0 to 2 and the copies follow in the order of the table: the waypoint
  // at 3, the route at 4, the track at 5.
  const WAYPOINT* wc = T_NAV_pGetWaypoint(all[3]);
  EXPECT_EQ(wc->pt.x, 700);
  EXPECT_EQ(wc->pt.y, 800);
  const ROUTE* rc = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(all[4]));
  EXPECT_EQ(ROUTE_nCount(*rc), 1u);
  // The copied route refers to the same waypoint "Home" as its source; its waypoints are not
  // duplicated.
  EXPECT_EQ(rc->anWaypoint[0], a);
  // Saving a route copy also leaves its id as the backup for editing.
  EXPECT_EQ(g::s_u16RouteIndexBackupForEdit, all[4]);
  const TRACK_HEADER* tc = T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(all[5]));
  EXPECT_EQ(tc->u16Count, 3);
  EXPECT_STREQ(T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(t))->sName, "Evening");
}

TEST_F(SaveAs, CopiesKeepTheLockedSideAndManOverboard) {
  const U16 locked = waypoint("LW", true);
  WAYPOINT m = nav_tables::make_waypoint(NAV_SLOT_MOB_WAYPOINT, true, 500, 600, nav_tables::kNow, "MOB");
  m.u8Icon = MOB_ICON;
  const U16 mob = T_NAV_nAddWaypoint(&m, TRUE);
  const U16 lockedRt = route("LR", true, {locked});
  const U16 grp = group("Vault", root_, true);
  link(grp, locked);
  link(grp, mob);
  link(grp, lockedRt);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bSetDefaultGroup(grp));
  T_NAV_GROUP_vSetup();
  // Both waypoints use the same entry point, so the difference in their status has to come from
  // the sources.
  for (U16 id : {locked, mob}) {
    T_NAV_GROUP_bEnterGroup(grp, id);
    highlight(id);
    T_NAV_GROUP_vSaveAsWaypoint();
    set_row_text(0, id == mob ? "MOB2" : "LW2");
    ASSERT_TRUE(good(save()));
  }
  // The manager is still in the container, so the route can be highlighted without entering it
  // again.
  highlight(lockedRt);
  T_NAV_GROUP_vSaveAsRoute();
  set_row_text(0, "LR2");
  ASSERT_TRUE(good(save()));
  // The copies are looked for by name. The count makes the test fail if one is missing, where the
  // branches alone would just be passed over.
  int found = 0;
  for (U16 id : items(grp)) {
    char name[32] = {};
    g::vItemName(id, name, sizeof name);
    if (std::string(name) == "LW2") {
      ++found;
      EXPECT_EQ(WAYPOINT_bWpNotShared(*T_NAV_pGetWaypoint(id)), TRUE);
      // The copy of an ordinary waypoint stays ordinary and locked; the other branch expects the
      // man overboard status together with its icon.
      EXPECT_EQ(WAYPOINT_u8Status(*T_NAV_pGetWaypoint(id)), NAV_SLOT_WAYPOINT);
    } else if (std::string(name) == "MOB2") {
      ++found;
      EXPECT_EQ(WAYPOINT_u8Status(*T_NAV_pGetWaypoint(id)), NAV_SLOT_MOB_WAYPOINT);
      EXPECT_EQ(T_NAV_pGetWaypoint(id)->u8Icon, MOB_ICON);
    } else if (std::string(name) == "LR2") {
      ++found;
      EXPECT_EQ(ROUTE_bRtNotShared(*T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(id))), TRUE);
    }
  }
  EXPECT_EQ(found, 3);
}

TEST_F(SaveAs, ATrackCopyKeepsStyleColourAndVisibility) {
  const U16 t = saved_track("Dusk");
  const U32 src = NAV_ITEM_u16TrackIndex(t);
  // Style, colour and visibility are set through calls by track index, so the copy has to be given
  // them under its own index. The values are distinctive enough to show whether that happened.
  T_NAV_bSetTrackStyle(src, 2);
  T_NAV_bSetTrackColor(src, 7);
  T_NAV_vSetTrackVisibility(src, FALSE);
  const U16 grp = open_group("Lakes", {t});
  highlight(t);
  T_NAV_GROUP_vSaveAsTrack();
  set_row_text(0, "Dawn");
  ASSERT_TRUE(good(save()));
  const std::vector<U16> after = items(grp);
  ASSERT_EQ(after.size(), 2u);
  const U32 copy = NAV_ITEM_u16TrackIndex(after[1]);
  // Without a different index the checks that follow would just read the source again.
  EXPECT_NE(copy, src);
  EXPECT_STREQ(T_NAV_pGetTrackHeader(copy)->sName, "Dawn");
  EXPECT_EQ(T_NAV_nGetTrackStyle(copy), 2u);
  EXPECT_EQ(T_NAV_nGetTrackColor(copy), 7u);
  EXPECT_EQ(T_NAV_bGetTrackVisibility(copy), FALSE);
}

TEST_F(SaveAs, WithFiftySavedTracksNothingIsStoredLinkedOrStyled) {
  const U16 t = saved_track("Full");
  // The saved track is in slot 0 and these headers take the others, so there is no slot for a
  // copy.
  for (U16 i = 1; i < NAV_TRACKS; ++i) track(i);
  const U16 grp = open_group("Lakes", {t});
  std::vector<U32> styles, colours;
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    styles.push_back(T_NAV_nGetTrackStyle(i));
    colours.push_back(T_NAV_nGetTrackColor(i));
  }
  // The source gets values of its own after the snapshot, and the expected lists are corrected to
  // match. Were they written to another track by mistake, the comparison below would show it.
  T_NAV_bSetTrackStyle(0, 3);
  T_NAV_bSetTrackColor(0, 9);
  styles[0] = 3;
  colours[0] = 9;
  highlight(t);
  T_NAV_GROUP_vSaveAsTrack();
  set_row_text(0, "More");
  // The save still ends with the good click and a closed window, so the stores have to be
  // inspected to see that no copy was made.
  EXPECT_TRUE(good(save()));
  EXPECT_EQ(window(), nullptr);
  EXPECT_EQ(items(grp), std::vector<U16>{t});
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    EXPECT_EQ(T_NAV_nGetTrackStyle(i), styles[i]) << i;
    EXPECT_EQ(T_NAV_nGetTrackColor(i), colours[i]) << i;
    // The names are compared too, since a copy could have replaced an existing track without
    // changing the number of items in the group.
    EXPECT_STRNE(T_NAV_pGetTrackHeader(i)->sName, "More") << i;
  }
}

TEST_F(SaveAs, ATrackThatDoesNotLoadFreesItsBlockAndReleasesTheLocks) {
  const U16 t = track(3);  // a header without a file
  const U16 grp = open_group("Lakes", {t});
  // A trial block of the size of a TRACK shows which memory pool serves such requests. It is freed
  // before the pool is counted, so it does not distort the number.
  void* probe = H_MEMORY_pvMalloc(sizeof(TRACK));
  const MAP map = H_MEMORY_GetMap(probe);
  H_MEMORY_vFree(probe);
  const ERC freeBefore = L_MEM_GetAvailable(map);
  // With no block free the save could not even begin to load, and the equal counts afterwards
  // would prove nothing.
  ASSERT_GT(freeBefore, 0);
  highlight(t);
  T_NAV_GROUP_vSaveAsTrack();
  set_row_text(0, "Nothing");
  EXPECT_TRUE(good(save()));
  EXPECT_EQ(window(), nullptr);
  // Loading fails after the block has been taken, so this path must free it; a lost block would
  // make the count smaller.
  EXPECT_EQ(L_MEM_GetAvailable(map), freeBefore) << "the track block is given back";
  // An owner of 0 means the mutex is free. A lock kept on the failing path would block the next
  // task that needs the store.
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), 0) << "the store and the manager are free";
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_STATIC_TRACK), 0) << "the store's track buffer is released";
  EXPECT_EQ(items(grp), std::vector<U16>{t});
}

}  // namespace
}  // namespace item_dialogs_test

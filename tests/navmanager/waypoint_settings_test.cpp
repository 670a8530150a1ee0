// The waypoint settings and the icon pickers of MARK: the category lists,
// the fall-backs of "SWDI" and "STOS" when the settings open, the category
// and track-style row hooks, saving through the keys, and a picker opened
// by MARK that marks where the key was pressed although the boat moved.
#include <set>

#include "keys_env.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav_marks.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/svc_clock.h"
#include "text/phrases.h"

namespace waypoint_settings_test {
namespace {

namespace g = t_nav_group;
using keys_env::KeysTest;
using keys_env::Pressed;
using manager_env::Posted;
using NavHookDouble = test_support::HookDouble<NAV_HOOKS, NAV_defaultHooks, NAV_vSetHooks>;

// set_boat writes x to 'ILON' and y to 'ILAT'. Neither is zero, so the check for x == 0 after a
// mark can only pass when the saved position was really cleared.
constexpr POINT kBoat{-9000000, 5000000};

class WaypointSettings : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    // The real pickers go into the hook table before install(), so a test that runs the MARK
    // handling gets the pop-up itself.
    nav_.table.selectWaypointIconForMark = T_NAV_GROUP_vSelectWaypointIconForMark;
    nav_.table.selectWaypointIconForVesselMark = T_NAV_GROUP_vSelectWaypointIconForVesselMark;
    nav_.install();
    // With 'SICE' TRUE a missing 'SWDI' falls back to icon 82 instead of 0, so each test starts
    // from FALSE and sets ice mode itself where it needs it.
    H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), FALSE, 2);
    H_DATABASE_bUpdateValueBoolean(FOURCC("ICAC"), FALSE, 2);
  }
  void TearDown() override {
    // The pointer is global and may still point to a window left open or to a local variable of
    // the test, so it must not outlive the test.
    g::s_pPopupWindow = nullptr;
    nav_.uninstall();
    KeysTest::TearDown();
  }
  // The cast holds only while the open pop-up is an edit window. LayerDrawsOnlyThePopUps installs
  // a plain POPUP_WINDOW and must not use this or the helpers built on it.
  static POPUP_EDIT_WINDOW* window() { return reinterpret_cast<POPUP_EDIT_WINDOW*>(g::s_pPopupWindow); }
  static EDIT_FIELD& field(int i) { return window()->pEditFields[i]; }
  // For list rows the first byte of value_string is a row number, not text. The cast to U8 keeps
  // it from being read as negative where char is signed.
  static U8 row_value(int i) { return static_cast<U8>(*field(i).value_string); }
  // An icon row's display list is really an array of U16 icon values, and the row's own value is
  // an index into it: value 2 in the fish list gives PANFISH_ICON.
  static U16 shown_icon() {
    const EDIT_FIELD& f = field(1);
    return reinterpret_cast<const U16*>(f.pDisplayList)[row_value(1)];
  }
  static void set_swdi(U32 icon) { H_DATABASE_bUpdateValueU32(FOURCC("SWDI"), icon, 2); }
  // An item that expired is read as not valid.
  static void expire(const char (&id)[5]) {
    // The last argument is the lifetime, where set_boat passes DB_NEVER_EXPIRES. A lifetime of 1
    // has run out once the clock is moved on by 2000 ms. The array reference accepts just a
    // literal of four characters and its terminator.
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), 0, P_NORMAL, D_UNKNOWN, nullptr, 1);
    svc_clock::advance_ms(2000);
  }
  static void clear_swdi() { expire("SWDI"); }
  static BOOLEAN stos() {
    // 0x55 is neither TRUE nor FALSE, so a fetch that writes nothing cannot pass for either
    // answer.
    BOOLEAN b = 0x55;
    H_DATABASE_bFetchBoolean(FOURCC("STOS"), &b, nullptr, nullptr);
    return b;
  }
  static void set_boat(POINT pt) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), pt.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), pt.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  }
  static Pressed press(U32 bit) { return key(bit); }
  // The focus moves down one row, onto row i.
  static void next(int i) {
    // A failed ASSERT returns from this helper only, so the calling test goes on after it. A
    // highlight of -1 means that the row has no focus; 0 or more means that it has.
    ASSERT_TRUE(good(down()));
    ASSERT_GE(field(i).highlight, 0);
  }

  NavHookDouble nav_;
};

TEST(IconCategories, TablesHoldTheirIconsInOrder) {
  struct Case {
    U32 category;
    U16 count;
    U16 first;
    U16 last;
  };
  const Case cases[] = {
      {0, 83, WAYPOINT1_ICON, WAYPOINT_ICE_ICON},   {1, 16, DUCK1_ICON, GRASS_ICON},
      {2, 9, FISH1_ICON, LOBSTER_ICON},             {3, 7, CAMP1_ICON, PICNIC_ICON},
      {4, 17, ANCHOR1_ICON, WAYPOINT1_ICON},        {5, 5, BEVERAGE1_ICON, WATER_ICON},
      {6, 6, DANGER1_ICON, RESTRICTED_AREA_ICON},   {7, 7, WAYPOINT1_ICON, PATTERN_ICON},
      {8, 16, WAYPOINT_ICE_ICON, ICE_FISHING_ICON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    const g::ICON_CATEGORY_LIST& l = g::s_IconCategoryLists[c.category];
    // This must be an ASSERT, because the count is used below to index the last icon.
    ASSERT_EQ(l.nCount, c.count);
    EXPECT_EQ(l.pIcons[0], c.first);
    EXPECT_EQ(l.pIcons[l.nCount - 1], c.last);
  }
  // "All": every icon in order, the position-hold point replaced by the plain waypoint.
  const g::ICON_CATEGORY_LIST& all = g::s_IconCategoryLists[0];
  // In this list the row number equals the icon value, which is why the settings can open on row
  // 'SWDI'. The one exception is row 71, which holds icon 0.
  for (U16 i = 0; i < all.nCount; ++i) EXPECT_EQ(all.pIcons[i], i == IHELMO_HOLDFAST_ICON ? U16{WAYPOINT1_ICON} : i) << i;
  EXPECT_STREQ(g::pcEnglish(static_cast<const ARRAY_OF_STRING_PTRS*>(g::s_StringListIconCategory[6])), "Alerts");
  EXPECT_STREQ(g::pcEnglish(static_cast<const ARRAY_OF_STRING_PTRS*>(g::s_StringListIconCategory[8])),
               "Ice Fishing");
  // The category the manager shows for an icon is the first list holding it.
  EXPECT_EQ(g::u32IconCategory(ROCKS1_ICON), 1u);
  EXPECT_EQ(g::u32IconCategory(MOB_ICON), 6u);
  // WAYPOINT1_ICON is in lists 0, 4 and 7, and 4 is the answer: "All" must not win although it
  // comes first in the table.
  EXPECT_EQ(g::u32IconCategory(WAYPOINT1_ICON), 4u);
  // Category 0 is also the answer for an icon that "All" itself does not hold, since its row there
  // was replaced.
  EXPECT_EQ(g::u32IconCategory(IHELMO_HOLDFAST_ICON), 0u);
}

TEST_F(WaypointSettings, OpeningFromOutsideRegistersKeysLayerAndMode) {
  T_NAV_GROUP_vWaypointSettings_Setup();
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(g::s_GroupMgrMode, MODE_WAYPOINTSETTINGS);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_STREQ(g::pcEnglish(g::s_pPopupWindow->strTitle), "Waypoint Settings");
  EXPECT_EQ(g::s_pPopupWindow->nWidth, 410);
  EXPECT_EQ(g::s_pPopupWindow->nHeight, 256);
  // The window is centred in a height of 480: 112 above it and 112 below.
  EXPECT_EQ(g::s_pPopupWindow->ptAnchor.y, (480 - 256) / 2);
  EXPECT_EQ(window()->bOutside, TRUE);
  EXPECT_EQ(window()->u32Index, 0xFFFF);
  EXPECT_EQ(field(0).highlight, 0);
  EXPECT_EQ(field(1).highlight, -1);
  EXPECT_STREQ(g::pcEnglish(field(0).name), "Icon Category");
  EXPECT_STREQ(g::pcEnglish(field(1).name), "Default waypoint icon");
  EXPECT_STREQ(g::pcEnglish(field(2).name), "New Waypoint Icon");
  EXPECT_EQ(field(3).type, EDIT_TYPE_SAVE);
  // An entry with a null name ends the row array, here after four rows.
  EXPECT_EQ(field(4).name, nullptr);
  std::set<U32> keys;
  for (const Posted& p : drain(M_KEYB))
    if (p.cmd == CMD_ID_REGISTER_FOR_KEYS) keys.insert(p.keys);
  // The two registrations complete each other: 0x1FFEF is bits 0 to 16 without bit 4, and 16 is
  // bit 4 alone. The set makes the check independent of their order.
  EXPECT_EQ(keys, (std::set<U32>{0x1FFEF, 16}));
  bool layer = false;
  for (const Posted& p : drain(M_VIEW)) layer |= p.cmd == CMD_ID_REGISTER_LAYER && p.layer == NAV_GROUP_MAIN_LAYER;
  EXPECT_TRUE(layer);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));

  // EXIT on the unchanged window closes it and releases keys and layer.
  EXPECT_TRUE(press(KEY_BIT_EXIT).used);
  EXPECT_EQ(g::s_InputState, STATE_SLEEP);
  bool released = false;
  for (const Posted& p : drain(M_KEYB)) released |= p.cmd == CMD_ID_UNREGISTER_FOR_KEYS;
  EXPECT_TRUE(released);
}

TEST_F(WaypointSettings, FallBacksOfTheTwoItems) {
  struct Case {
    const char* what;
    bool swdiValid;
    U32 swdi;
    BOOLEAN ice;
    BOOLEAN stosBefore;
    U8 row;
    U16 icon;
    U32 swdiAfter;
    BOOLEAN stosAfter;
  };
  // A missing 'SWDI' is written back with its fall-back and also turns 'STOS' off, even if it was
  // TRUE. A valid value without a row of its own, 71 or 83, only shows row 0: the stored number
  // and 'STOS' stay. The rows run from 0 to 82, so 83 is the first value past them.
  const Case cases[] = {
      {"first use, ice mode", false, 0, TRUE, TRUE, 82, WAYPOINT_ICE_ICON, 82, FALSE},
      {"first use", false, 0, FALSE, TRUE, 0, WAYPOINT1_ICON, 0, FALSE},
      {"a fish kept", true, FISH1_ICON, TRUE, TRUE, FISH1_ICON, FISH1_ICON, FISH1_ICON, TRUE},
      {"the position-hold icon is not listed", true, IHELMO_HOLDFAST_ICON, FALSE, FALSE, 0, WAYPOINT1_ICON, 71, FALSE},
      {"the last icon", true, 82, FALSE, TRUE, 82, WAYPOINT_ICE_ICON, 82, TRUE},
      {"past the table", true, 83, FALSE, TRUE, 0, WAYPOINT1_ICON, 83, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_bUpdateValueBoolean(FOURCC("SICE"), c.ice, 2);
    H_DATABASE_bUpdateValueBoolean(FOURCC("STOS"), c.stosBefore, 2);
    if (c.swdiValid) {
      set_swdi(c.swdi);
    } else {
      clear_swdi();
    }
    T_NAV_GROUP_vEditWaypointSettingsDiag();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(row_value(0), 0);
    EXPECT_EQ(row_value(1), c.row);
    EXPECT_EQ(shown_icon(), c.icon);
    // The window opens on category "All" whatever the icon is, so a fish also appears in the full
    // list of 83.
    EXPECT_EQ(field(1).nDisplayList, 83);
    EXPECT_EQ(row_value(2), c.stosAfter != FALSE ? 1 : 0);
    EXPECT_EQ(u32("SWDI"), c.swdiAfter);
    EXPECT_EQ(stos(), c.stosAfter);
    EXPECT_EQ(g::s_bTurnOnSelectionForMark, c.stosAfter);
    // Without this the next round's check for a window could pass on the old one.
    g::s_pPopupWindow = nullptr;
  }
}

TEST_F(WaypointSettings, CategoryFishAndSavingStoresTheIconValue) {
  set_swdi(WAYPOINT1_ICON);
  H_DATABASE_bUpdateValueBoolean(FOURCC("STOS"), FALSE, 2);
  T_NAV_GROUP_vWaypointSettings_Setup();
  // Category row: left steps "All" to "Environment", again to "Fish".
  ASSERT_TRUE(good(left()));
  ASSERT_TRUE(good(left()));
  ASSERT_EQ(row_value(0), 2);
  EXPECT_EQ(field(1).nDisplayList, 9);
  // A change of category puts the icon row back to 0, because the old row number means another
  // icon in the new list, or none.
  EXPECT_EQ(row_value(1), 0);
  EXPECT_EQ(shown_icon(), FISH1_ICON);
  // The third fish, then "Select", then Save.
  next(1);
  ASSERT_TRUE(good(left()));
  ASSERT_TRUE(good(left()));
  EXPECT_EQ(shown_icon(), PANFISH_ICON);
  next(2);
  ASSERT_TRUE(good(left()));
  EXPECT_EQ(row_value(2), 1);
  next(3);
  ASSERT_EQ(field(3).type, EDIT_TYPE_SAVE);
  // On the Save row the right key carries out the save; on the rows above, left steps the value
  // forward.
  EXPECT_TRUE(good(right()));
  EXPECT_EQ(u32("SWDI"), static_cast<U32>(PANFISH_ICON)) << "the icon, not its row (2)";
  EXPECT_EQ(stos(), TRUE);
  // The save must also refresh the copies kept in memory, not just the database items.
  EXPECT_EQ(g::s_u8DefaultWaypointIcon, PANFISH_ICON);
  EXPECT_EQ(g::s_bTurnOnSelectionForMark, TRUE);
  EXPECT_EQ(g::s_InputState, STATE_SLEEP);
}

TEST_F(WaypointSettings, CategoryHookTakesTheFirstListRowFollowedByIcons) {
  char category = 0, icon = 5, other = 3;
  // Three rows are filled in below; the fourth stays zeroed, and its null name ends the array.
  std::array<EDIT_FIELD, 4> rows{};
  const auto list_row = [](const ARRAY_OF_STRING_PTRS* name, S16 highlight, GROUP_MGR_EDIT_TYPE type, char* value) {
    EDIT_FIELD f{};
    f.name = name;
    f.highlight = highlight;
    f.type = type;
    f.string_len = 1;
    f.value_string = value;
    return f;
  };
  // This row is a decoy: a string list too, but followed by another string list, so the hook has
  // to pass it over. Its value is checked to be still 3 at the end.
  rows[0] = list_row(&Icon, -1, EDIT_TYPE_STRING_LIST, &other);
  rows[1] = list_row(&Icon_Category, 0, EDIT_TYPE_STRING_LIST, &category);
  rows[2] = list_row(&Icon, -1, EDIT_TYPE_ICON_ARRAY, &icon);
  POPUP_EDIT_WINDOW w{};
  w.pEditFields = rows.data();
  // Category 0 comes last on purpose: its list is the one that must still be in place after the
  // invalid category below.
  for (int c : {8, 1, 0}) {
    category = static_cast<char>(c);
    icon = 5;
    T_NAV_GROUP_vEditIconCategoryChange(&w);
    // The row points at the table itself, not at a copy, so the tables must outlive the window.
    EXPECT_EQ(rows[2].pDisplayList, reinterpret_cast<const void* const*>(g::s_IconCategoryLists[c].pIcons));
    EXPECT_EQ(rows[2].nDisplayList, g::s_IconCategoryLists[c].nCount);
    EXPECT_EQ(icon, 0);
  }
  // Past the last category nothing changes.
  category = 9;
  icon = 5;
  T_NAV_GROUP_vEditIconCategoryChange(&w);
  EXPECT_EQ(rows[2].nDisplayList, g::s_IconCategoryLists[0].nCount);
  EXPECT_EQ(icon, 5);
  EXPECT_EQ(other, 3);
}

TEST(TrackStyleRow, ColourOnlyForLineStyles) {
  const std::pair<char, BOOLEAN> cases[] = {{0, TRUE}, {1, FALSE}, {2, FALSE}, {3, FALSE}, {4, TRUE}};
  for (const auto& [style, inactive] : cases) {
    SCOPED_TRACE(static_cast<int>(style));
    char value = style;
    std::array<EDIT_FIELD, 6> rows{};
    // The sixth row keeps its null name and ends the array. The hook reads the style from row 2
    // and sets row 3; row 4 must stay active.
    for (int i = 0; i < 5; ++i) rows[i].name = &Icon;
    rows[2].value_string = &value;
    // Each case starts from the opposite of the expected state, so a hook that does nothing fails.
    rows[3].bInactive = inactive != FALSE ? FALSE : TRUE;
    POPUP_EDIT_WINDOW w{};
    w.pEditFields = rows.data();
    T_NAV_GROUP_vEditTrackStyleChange(&w);
    EXPECT_EQ(rows[3].bInactive, inactive);
    EXPECT_EQ(rows[4].bInactive, FALSE);
  }
}

TEST_F(WaypointSettings, PickerWithoutAFixOpensNothing) {
  // One missing coordinate is enough to refuse. The refusal has to come before the mark flag is
  // set and before keys are registered, or both would be left behind without a window.
  expire("ILAT");
  T_NAV_GROUP_vSelectWaypointIconForVesselMark();
  EXPECT_EQ(g::s_pPopupWindow, nullptr);
  EXPECT_EQ(g::s_bMarkFlag, FALSE);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_TRUE(drain(M_KEYB).empty());
}

TEST_F(WaypointSettings, MarkWithSelectMarksWhereTheKeyWasPressed) {
  set_boat(kBoat);
  set_swdi(FISH1_ICON);
  // With 'STOS' TRUE, MARK asks for the icon first; the waypoint is created by the save.
  H_DATABASE_bUpdateValueBoolean(FOURCC("STOS"), TRUE, 2);
  const int before = T_NAV_TWR_nGetWaypointCount();
  T_NAV_vHandleMarkPreCheck();
  ASSERT_NE(window(), nullptr) << "MARK opened the picker";
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
  EXPECT_EQ(g::s_bMarkFlag, TRUE);
  EXPECT_EQ(g::s_u8WaypointIconUsed, FISH1_ICON);
  EXPECT_STREQ(g::pcEnglish(g::s_pPopupWindow->strTitle), "New Waypoint Icon");
  // The picker has three rows, category, icon and Save, one fewer than the settings window with
  // its height of 256.
  EXPECT_EQ(g::s_pPopupWindow->nHeight, 202);
  EXPECT_EQ(window()->bOutside, FALSE);
  EXPECT_EQ(field(0).left_part_percent, 60);
  EXPECT_EQ(field(1).left_part_percent, 60);
  EXPECT_EQ(shown_icon(), FISH1_ICON);
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), before) << "no waypoint before the save";

  // The boat moves; the icon becomes the next one; Save.
  set_boat(POINT{kBoat.x + 4000, kBoat.y + 4000});
  next(1);
  ASSERT_TRUE(good(left()));
  next(2);
  EXPECT_TRUE(good(right()));
  ASSERT_EQ(T_NAV_TWR_nGetWaypointCount(), before + 1);
  const U16 at = T_NAV_nFindWaypointAtPosition(kBoat, FALSE);
  ASSERT_NE(at, 0xFFFF);
  const WAYPOINT* w = T_NAV_pGetWaypoint(at);
  ASSERT_NE(w, nullptr);
  // One step of the left key moves one row on in "All", where the next row is also the next icon
  // value.
  EXPECT_EQ(w->u8Icon, FISH1_ICON + 1);
  // The kept position is cleared once it has been used, so that it cannot serve a later mark.
  EXPECT_EQ(g::pGetPosSavedBeforeMark().x, 0);
  EXPECT_EQ(g::s_InputState, STATE_SLEEP);
}

TEST_F(WaypointSettings, SecondMarkSavesAtOnceAndExitMarksNothing) {
  set_boat(kBoat);
  set_swdi(BASS_ICON);
  const int before = T_NAV_TWR_nGetWaypointCount();
  T_NAV_GROUP_vSelectWaypointIconForVesselMark();
  ASSERT_NE(window(), nullptr);
  EXPECT_TRUE(press(KEY_BIT_EXIT).used);
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), before) << "EXIT creates nothing";

  T_NAV_GROUP_vSelectWaypointIconForVesselMark();
  ASSERT_NE(window(), nullptr);
  // Pressing MARK in the open picker saves with the icon shown, here the default from 'SWDI',
  // without moving to the Save row.
  EXPECT_TRUE(press(KEY_BIT_MARK).used);
  ASSERT_EQ(T_NAV_TWR_nGetWaypointCount(), before + 1);
  const WAYPOINT* w = T_NAV_pGetWaypoint(T_NAV_nFindWaypointAtPosition(kBoat, FALSE));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->u8Icon, BASS_ICON);
}

// The layer without the manager draws the note, then the pop-up, each only
// when active; without a bitmap or window it draws nothing.
std::string g_drawn;
TEST_F(WaypointSettings, LayerDrawsOnlyThePopUps) {
  POPUP_ALARMWINDOW note{};
  note.parent.pDrawFunc = [](POPUP_WINDOW*, BITMAP*) { g_drawn += "n"; };
  POPUP_WINDOW popup{};
  popup.pDrawFunc = [](POPUP_WINDOW*, BITMAP*) { g_drawn += "p"; };
  g::s_pPopupAlarmWindow = &note;
  g::s_pPopupWindow = &popup;
  BITMAP b{};
  WINDOW_SPECIFICATION w{};
  // The letters are added in the order of the calls, so "np" also proves that the note is drawn
  // before the pop-up.
  const struct {
    BOOLEAN note, popup;
    const char* drawn;
  } cases[] = {{TRUE, TRUE, "np"}, {FALSE, TRUE, "p"}, {TRUE, FALSE, "n"}, {FALSE, FALSE, ""}};
  for (const auto& c : cases) {
    note.parent.bActive = c.note;
    popup.bActive = c.popup;
    g_drawn.clear();
    T_NAV_GROUP_vWaypointSettingsRender(&b, &w);
    EXPECT_EQ(g_drawn, c.drawn);
  }
  g_drawn.clear();
  T_NAV_GROUP_vWaypointSettingsRender(nullptr, &w);
  T_NAV_GROUP_vWaypointSettingsRender(&b, nullptr);
  EXPECT_EQ(g_drawn, "");
  // The note is a local variable and TearDown of this class clears only s_pPopupWindow, so this
  // pointer has to be reset here.
  g::s_pPopupAlarmWindow = nullptr;
}

}  // namespace
}  // namespace waypoint_settings_test

// The live map's menus: the bottom-layer sets of "MapWeaver", the contour
// intervals by depth unit, the switch between raw points and the map, the
// range adjusters, the save location by the cards present, the shoreline
// page, the shared-data items, the right pane's floating menus and the
// delete action, each read back from the menu task's model.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "card/t_mmc.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/t_nav_chart_settings.h"
#include "chartoverlay/t_nav_depth_menus.h"
#include "chartoverlay/t_nav_live_map_menus.h"
#include "nav/t_nav_small.h"
#include "support/chartoverlay_hook_double.h"
#include "support/log_capture.h"
#include "ui/u_active_menu.h"
#include "vector_menus_env.h"

// Sets database items, calls the live map's menu functions and compares the menu lines they
// register with tables of expected titles, priorities and bound items. Registrations travel as
// messages through the M_MENU mailbox; pump() plays the menu task and hands them to its handlers,
// so the helpers that read a menu pump first. Calls toward the live map end in lambdas that write
// to g_record, while pump() notes activations and clears in g_activated and g_clears; SetUp starts
// these afresh. Several tests walk many cases in one body, so what one case leaves behind reaches
// the next unless the loop resets it.
void T_NAV_vResetNewDataForTests();

namespace lmm_test {

using vector_menus_test::english;
using vector_menus_test::fcc;
using vector_menus_test::find;
using vector_menus_test::get_float;
using vector_menus_test::get_u32;
using vector_menus_test::Line;
using vector_menus_test::set_bool;
using vector_menus_test::set_depth;
using vector_menus_test::set_u32;
using vector_menus_test::titles;
using vector_menus_test::VectorMenusTest;

// What the live map's hooks were asked.
struct HookRecord {
  // Kept in the order raised. The save location test compares the whole list, so it clears it
  // before each of its cases.
  std::vector<MWL_MESSAGES> prompts;
  // Latitude, longitude and diameter, in the order the delete hook receives them.
  std::vector<std::tuple<double, double, double>> deleted;
  // Runs on through a test: two switches of the mode in one test leave 2 here.
  int rebuilds = 0;
  int nearestTarget = 0;
  // An input, not a record: the social data hook answers from it, so a test sets it before calling
  // the update functions.
  bool socialData = false;
};
// Global because the hook lambdas capture nothing and can reach their record in no other way.
HookRecord g_record;

// Hands what was posted to the menu task to its handlers; an activation of a
// floating menu is carried out as the menu task does, and its menu noted.
std::vector<MENU_TITLE> g_activated;
// Clear messages pump() has met. A test that checks it sets it to 0 just before the call of
// interest.
int g_clears = 0;
// Empties the mailbox, telling messages apart by their Cmd. Menu changes made by the code under
// test show in the model after this has run, so a check made without pumping would see the earlier
// menus.
void pump() {
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_ACTIVATE_FLOATING_MENU) {
      const auto* a = reinterpret_cast<const MSG_ACTIVATE_FLOATING_MENU*>(msg);
      g_activated.push_back(a->pFloatingMenuName);
      // The activation is carried out and not just noted, because the tests also look for
      // FLOATING_MENU in g_menu.activeMenu.
      T_MENU_vActivateFloatingMenu(a);
    } else if (g->Cmd == CMD_ID_CLEAR_MENU) {
      // Counted but not acted on, so the menu state stays as the test arranged it.
      ++g_clears;
    } else {
      // Whatever is neither an activation nor a clear is taken to be a registration or its
      // removal.
      T_MENU_bHandleRegistration(g);
    }
    // Released last, since g and a point into this same message. The title noted above is a
    // pointer to the title itself and outlives the mail.
    H_MEMORY_vDumpMail(msg);
  }
}

// Fixture with the menu model of VectorMenusTest, the live map's hooks doubled and its options
// page in place. It saves the card flags and the receiver state, which the tests change outside
// the fixture, and puts them back afterwards.
class LiveMapMenusTest : public VectorMenusTest {
 protected:
  // The base comes first because the options page is registered into the menus it builds. The
  // records are emptied before the hooks that fill them are installed.
  void SetUp() override {
    VectorMenusTest::SetUp();
    g_record = HookRecord{};
    g_activated.clear();
    g_clears = 0;
    overlay_.table.T_MAPWEAVER_LIVE_vAddMessage = [](MWL_MESSAGES m) { g_record.prompts.push_back(m); };
    overlay_.table.U_LIVEMAPPER_vDeleteDataAndRefresh = [](double a, double b, double c) {
      g_record.deleted.emplace_back(a, b, c);
    };
    overlay_.table.T_NAV_vRebuildMWLOverlays = [] { ++g_record.rebuilds; };
    // Reads the record at the time of the call, so a test can turn shared data on and off without
    // installing the hooks again.
    overlay_.table.U_SOCIALDATAMNG_bHasSocialData = [] { return g_record.socialData ? TRUE : FALSE; };
    overlay_.install();
    // The live map's options page in its submenu.
    static const MENU_TITLE kOptions[] = {&MapWeaver_Options};
    // The contour intervals, the shoreline entry and the data borders are looked up on this page,
    // so it has to exist before a test body starts.
    U_MENU_bRegisterSubMenuSubMenu(&MapWeaver_Options, &MapWeaver, nullptr, MENU_MAPWEAVER_LIVE_OPTIONS, kOptions,
                                   kOptions, nullptr, 1, M_BASIC);
    pump();
    // The unit keeps state between calls, for example the last valid contour interval, so it is
    // reset on both sides of a test to keep the tests independent of their order.
    T_NAV_vResetLiveMapMenusForTests();
    // Taken before the test body runs, as cards_writable() and the save location cases overwrite
    // these values.
    flags_[0] = T_MMC_u8CardFlags(0);
    flags_[1] = T_MMC_u8CardFlags(1);
    gps_ = T_NAV_bGPSDetected();
  }
  // Puts back the saved card and receiver state, resets the unit, and takes the hooks out before
  // the base dismantles its own environment.
  void TearDown() override {
    T_MMC_vSetCardFlags(0, flags_[0]);
    T_MMC_vSetCardFlags(1, flags_[1]);
    T_NAV_vSetGPSDetected(gps_);
    T_NAV_vResetLiveMapMenusForTests();
    T_NAV_vResetNewDataForTests();
    overlay_.uninstall();
    VectorMenusTest::TearDown();
  }
  // Returns the lines by value, so a list taken earlier does not follow later changes; tests read
  // it again after each call that alters the menu.
  static std::vector<Line> mapweaver() {
    pump();
    return sub(&MapWeaver);
  }
  // A page that has been taken down reads as an empty list, which expect_no_set() relies on.
  static std::vector<Line> page(MENU_TITLE p) {
    pump();
    return sub(p);
  }
  // Pumping here also carries out a pending activation, so checks of g_menu.activeMenu and
  // g_activated belong after this call.
  static std::vector<Line> floating_of(MENU_TITLE m) {
    pump();
    return floating(m);
  }
  // Changes the write bit of both slots and keeps their other flags. It says nothing about whether
  // a card is present; the save location function is told that separately.
  static void cards_writable(bool w1, bool w2) {
    for (U32 slot = 0; slot < 2; ++slot) {
      const bool w = slot == 0 ? w1 : w2;
      const U8 f = T_MMC_u8CardFlags(slot);
      // The bit operations widen U8 to int, hence the cast back.
      T_MMC_vSetCardFlags(slot, static_cast<U8>(w ? (f | MMC_FLAG_WRITE_ENABLED) : (f & ~MMC_FLAG_WRITE_ENABLED)));
    }
  }

  test_support::ChartoverlayHookDouble overlay_;
  // One entry for each slot, as found before the test.
  U8 flags_[2] = {0, 0};
  BOOLEAN gps_ = FALSE;
};

// ---- Bottom options ----

struct SetLines {
  // The slider and the entry that opens the page stand in the submenu itself; the minimum, maximum
  // and colour lines stand on the page.
  MENU_TITLE transparency;
  const char* transparencyId;
  MENU_TITLE page;
  MENU_TITLE min, max, colour;
  const char *minId, *maxId, *colourId;
  // How many choices the colour selector must offer, which differs between the two types.
  U32 palettes;
};
const SetLines kHardness = {&Hardness_Transparency,
                            "SAHL",
                            &Hardness_Options,
                            &Min_Hardness,
                            &Max_Hardness,
                            &Hardness_Color,
                            "SABI",
                            "SABA",
                            "SABC",
                            6};
// Checked against the same menu priorities as the hardness set: the two take the same places, and
// titles, items and palette count tell them apart.
const SetLines kVegetation = {&Vegetation_Transparency,
                              "SAVL",
                              &Vegetation_Options,
                              &Min_Vegetation,
                              &Max_Vegetation,
                              &Vegetation_Color,
                              "SAVI",
                              "SAVA",
                              "SAVC",
                              7};

// The set is in the submenu with its page filled, every line at its
// priority and bound item.
void expect_set(const std::vector<Line>& mw, const std::vector<Line>& pg, const SetLines& s) {
  const auto t = find(mw, s.transparency);
  // A failed ASSERT in this helper leaves the helper alone, not the calling test. It is there to
  // protect the dereferences that follow.
  ASSERT_TRUE(t.has_value()) << english(s.transparency);
  EXPECT_EQ(t->priority, MENU_MAPWEAVER_HARDNESS_VEGETATION_LAYER);
  EXPECT_EQ(fcc(t->item), s.transparencyId);
  EXPECT_EQ(t->control, M_SLIDER);
  const auto p = find(mw, s.page);
  ASSERT_TRUE(p.has_value()) << english(s.page);
  EXPECT_EQ(p->control, M_SUB_MENU);
  EXPECT_EQ(p->priority, MENU_MAPWEAVER_HARDNESS_VEGETATION_OPTIONS);
  // The exact count shows that nothing of the other set has been left on the page.
  ASSERT_EQ(pg.size(), 4u);
  const struct {
    MENU_TITLE title;
    MENU_PRIORITY priority;
    const char* id;
  } rows[] = {{s.min, MENU_MAPWEAVER_MIN_HARDNESS_VEGETATION, s.minId},
              {s.max, MENU_MAPWEAVER_MAX_HARDNESS_VEGETATION, s.maxId},
              {s.colour, MENU_MAPWEAVER_HARDNESS_VEGETATION_COLOR, s.colourId},
              {&Gain_Offset, MENU_MAPWEAVER_HARDNESS_VEGETATION_GAIN_OFFSET, "SACG"}};
  for (const auto& r : rows) {
    const auto l = find(pg, r.title);
    ASSERT_TRUE(l.has_value()) << english(r.title);
    EXPECT_EQ(l->priority, r.priority) << english(r.title);
    EXPECT_EQ(fcc(l->item), r.id) << english(r.title);
    EXPECT_EQ(l->level, M_BASIC);
  }
  const auto colour = find(pg, s.colour);
  // The loop has already asserted that this line exists, so the optional is read without another
  // check.
  EXPECT_EQ(colour->entry->parameters.selector.numberSelections, s.palettes);
  EXPECT_NE(colour->entry->parameters.selector.pSelectionIcons, nullptr);
}
// Asks for an empty page instead of looking for single titles, so that a leftover Gain_Offset,
// which both sets share, is noticed too.
void expect_no_set(const std::vector<Line>& mw, const std::vector<Line>& pg, const SetLines& s) {
  EXPECT_FALSE(find(mw, s.transparency).has_value()) << english(s.transparency);
  EXPECT_FALSE(find(mw, s.page).has_value()) << english(s.page);
  EXPECT_TRUE(pg.empty()) << english(s.page);
}

// The three states run in one test on purpose: each call must remove what the call before it
// registered as well as add its own lines.
TEST_F(LiveMapMenusTest, SwitchingTheBottomTypeSwapsTheSetsAndHidingTheLayerTakesThemDown) {
  set_bool(FOURCC("SABL"), true);
  set_u32(FOURCC("SABT"), NAV_MWL_BOTTOM_HARDNESS);
  T_NAV_vMWLBottomOptionsMenu();
  auto mw = mapweaver();
  const auto type = find(mw, &Bottom_Type);
  ASSERT_TRUE(type.has_value());
  EXPECT_EQ(type->priority, MENU_MAPWEAVER_BOTTOM_TYPE);
  EXPECT_EQ(fcc(type->item), "SABT");
  EXPECT_EQ(type->entry->parameters.selector.numberSelections, 2u);
  expect_set(mw, page(&Hardness_Options), kHardness);
  expect_no_set(mw, page(&Vegetation_Options), kVegetation);

  // Only the type changes here, so the one call has to take the hardness lines down and bring the
  // vegetation lines in.
  set_u32(FOURCC("SABT"), NAV_MWL_BOTTOM_VEGETATION);
  T_NAV_vMWLBottomOptionsMenu();
  mw = mapweaver();
  expect_no_set(mw, page(&Hardness_Options), kHardness);
  expect_set(mw, page(&Vegetation_Options), kVegetation);
  // The type selector depends on the layer being shown and not on the type, so it outlasts the
  // swap.
  EXPECT_TRUE(find(mw, &Bottom_Type).has_value());

  // "SABT" still says vegetation; the hidden layer takes precedence over it.
  set_bool(FOURCC("SABL"), false);
  T_NAV_vMWLBottomOptionsMenu();
  mw = mapweaver();
  expect_no_set(mw, page(&Vegetation_Options), kVegetation);
  expect_no_set(mw, page(&Hardness_Options), kHardness);
  EXPECT_FALSE(find(mw, &Bottom_Type).has_value());
}

TEST_F(LiveMapMenusTest, AnUnknownBottomTypeActsAsHardnessAndIsNotRewritten) {
  // The types are 1 and 2, so 0 and 3 are the neighbours on either side, and the last value is the
  // largest a U32 can hold.
  for (U32 odd : {0u, 3u, 0xFFFFFFFFu}) {
    set_bool(FOURCC("SABL"), true);
    set_u32(FOURCC("SABT"), odd);
    T_NAV_vMWLBottomOptionsMenu();
    const auto mw = mapweaver();
    expect_set(mw, page(&Hardness_Options), kHardness);
    expect_no_set(mw, page(&Vegetation_Options), kVegetation);
    EXPECT_EQ(get_u32(FOURCC("SABT")), odd);
    // Hiding the layer clears the set, so the next value has to build it anew and cannot pass on
    // lines left by this one.
    set_bool(FOURCC("SABL"), false);
    T_NAV_vMWLBottomOptionsMenu();
  }
}

TEST_F(LiveMapMenusTest, TheFloatingBottomOptionsFollowTheType) {
  const struct {
    U32 sabt;
    const SetLines* set;
  } cases[] = {{1, &kHardness}, {2, &kVegetation}, {9, &kHardness}};
  for (const auto& c : cases) {
    set_u32(FOURCC("SABT"), c.sabt);
    T_NAV_vRegisterMWLBottomOptionsFloatingMenus();
    const auto lines = floating_of(c.set->page);
    ASSERT_EQ(lines.size(), 4u) << c.sabt;
    // Compares the order as well as the contents, which lookups by title do not show.
    EXPECT_EQ(titles(lines), (std::vector<MENU_TITLE>{c.set->min, c.set->max, c.set->colour, &Gain_Offset}));
    EXPECT_EQ(fcc(lines[0].item), c.set->minId);
    EXPECT_EQ(fcc(lines[2].item), c.set->colourId);
    EXPECT_EQ(g_menu.activeMenu, FLOATING_MENU) << c.sabt;
    EXPECT_EQ(g_activated.back(), c.set->page);
    // 9 is shown as hardness, yet the stored setting stays 9.
    EXPECT_EQ(get_u32(FOURCC("SABT")), c.sabt);
    // Without this the FLOATING_MENU state of one case would satisfy the check of the next.
    T_MENU_vResetState();
  }
  // Only the two types have items.
  U_MENU_bRegisterFloatingMenu(&Hardness_Options, nullptr, nullptr, FALSE, nullptr);
  // Called directly, this function has no fallback to hardness: 3 adds nothing, whereas the
  // registering function above turned 9 into the hardness set. The menu was registered empty
  // first, so a line found in it could only come from this call.
  T_NAV_vMWLBottomOptionsFloatingMenu(3);
  EXPECT_TRUE(floating_of(&Hardness_Options).empty());
}

// ---- Contour intervals ----

TEST_F(LiveMapMenusTest, TheIntervalIsTheTableEntryOfTheUnitAndTheLabelsFollowTheUnit) {
  const struct {
    U32 unit;
    U32 index;
    // In metres: index 4 in feet is 10 x 0.3048 = 3.048. With U_NONE the metres' entry is used, so
    // the same index gives 3.0.
    double internal;
    const char* label;
  } cases[] = {
      {U_FEET, 4, 3.048, "10ft"},  {U_METRES, 4, 3.0, "3m"},     {U_FATHOMS, 4, 3.6576, "1.5fthm"},
      {U_FEET, 0, 0.3048, "1ft"},  {U_METRES, 0, 0.25, "0.25m"}, {U_FATHOMS, 0, 0.36576, ".15fthm"},
      {U_FEET, 6, 9.144, "100ft"}, {U_METRES, 6, 10.0, "30m"},   {U_FATHOMS, 6, 9.144, "17fthm"},
      {U_NONE, 4, 3.0, "3m"},
  };
  for (const auto& c : cases) {
    set_u32(FOURCC("SUDP"), c.unit);
    set_u32(FOURCC("SACI"), c.index);
    T_NAV_vMWLContourIntervalsMenu();
    EXPECT_NEAR(T_NAV_fLiveMapContourInterval(), c.internal, 1e-4) << c.unit << " " << c.index;
    const auto line = find(page(&MapWeaver_Options), &Contour_Intervals);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->priority, MENU_MAPWEAVER_CONTOUR_INTERVALS);
    EXPECT_EQ(fcc(line->item), "SACI");
    const M_SELECTION_BOX_PARAMETERS& sel = line->entry->parameters.selector;
    ASSERT_EQ(sel.numberSelections, NAV_MWL_INTERVAL_CHOICES);
    EXPECT_EQ(english(sel.pSelectionList[c.index]), c.label) << c.unit;
    // The values are the list positions, so "SACI" stores an index and not a depth; the same index
    // stands for another interval once the unit changes.
    for (U32 i = 0; i < NAV_MWL_INTERVAL_CHOICES; ++i) EXPECT_EQ(sel.pSelectionValueArray[i], i);
    // The selector belongs on the options page and must not turn up in the submenu above it.
    EXPECT_FALSE(find(mapweaver(), &Contour_Intervals).has_value());
  }
}

TEST_F(LiveMapMenusTest, AnIndexOutsideTheNineEntryTablesLeavesTheInterval) {
  set_u32(FOURCC("SUDP"), U_FEET);
  // The last entry of the tables still counts (60 ft).
  set_u32(FOURCC("SACI"), 8);
  T_NAV_vMWLContourIntervalsMenu();
  // Index 8 is the ninth entry: 60 x 0.3048 = 18.288.
  EXPECT_NEAR(T_NAV_fLiveMapContourInterval(), 18.288, 1e-4);
  // 9 is the first index past the end. 0xFFFFFFFF would be -1 in a signed comparison and so pass a
  // test of the upper bound alone.
  for (U32 outside : {9u, 10u, 0xFFFFFFFFu}) {
    // Made anew in each pass, so every bad index has to produce its own log line.
    test_support::LogCapture log;
    set_u32(FOURCC("SACI"), outside);
    T_NAV_vMWLContourIntervalsMenu();
    EXPECT_NEAR(T_NAV_fLiveMapContourInterval(), 18.288, 1e-4) << outside;
    // The unit remembers the last index it accepted, although the database now holds the bad one.
    EXPECT_EQ(T_NAV_u32LiveMapContourIntervalIndex(), 8u);
    EXPECT_TRUE(log.contains("outside its 9 entries")) << outside;
  }
  // A unit change with the bad index in place keeps it too.
  set_u32(FOURCC("SUDP"), U_METRES);
  // Goes through the right pane's function, so both ways of registering the selector are shown to
  // keep the interval. It stays 18.288 and is not replaced by a metres entry.
  T_NAV_vRegisterMWLOptionsFloatingMenus();
  EXPECT_NEAR(T_NAV_fLiveMapContourInterval(), 18.288, 1e-4);
}

TEST_F(LiveMapMenusTest, TheRightPaneOptionsHoldTheirFourItemsWithTheUnitsIntervals) {
  set_u32(FOURCC("SUDP"), U_METRES);
  set_u32(FOURCC("SACI"), 2);
  T_NAV_vRegisterMWLOptionsFloatingMenus();
  const auto lines = floating_of(&MapWeaver_Options);
  // Checks the order in the menu; the rows further down look the lines up by title and check
  // priority and item.
  EXPECT_EQ(titles(lines),
            (std::vector<MENU_TITLE>{&Depth_Colors, &Contour_Lines, &Contour_Intervals, &Contour_Colors}));
  const struct {
    MENU_TITLE t;
    MENU_PRIORITY p;
    const char* id;
  } rows[] = {{&Contour_Lines, MENU_MAPWEAVER_CONTOUR_LINES, "SARL"},
              {&Depth_Colors, MENU_MAPWEAVER_DEPTH_COLORS, "SARD"},
              {&Contour_Intervals, MENU_MAPWEAVER_CONTOUR_INTERVALS, "SARI"},
              {&Contour_Colors, MENU_MAPWEAVER_CONTOUR_COLORS, "SARC"}};
  for (const auto& r : rows) {
    const auto l = find(lines, r.t);
    ASSERT_TRUE(l.has_value()) << english(r.t);
    EXPECT_EQ(l->priority, r.p);
    EXPECT_EQ(fcc(l->item), r.id);
  }
  EXPECT_EQ(english(find(lines, &Contour_Intervals)->entry->parameters.selector.pSelectionList[4]), "3m");
  EXPECT_EQ(find(lines, &Contour_Colors)->entry->parameters.selector.numberSelections, 4u);
  // Comes from "SACI", which the test set to 2, the entry for 1 m in metres; "SARI", the item this
  // pane's selector is bound to, is not set here.
  EXPECT_NEAR(T_NAV_fLiveMapContourInterval(), 1.0, 1e-6);
  EXPECT_EQ(g_menu.activeMenu, FLOATING_MENU);
  EXPECT_EQ(g_activated, std::vector<MENU_TITLE>{&MapWeaver_Options});
}

// ---- Raw or map ----

TEST_F(LiveMapMenusTest, RawOrMapFromAnUnexpectedModeGoesToRawAndOffersTheMap) {
  // The modes are 0 for raw points and 1 for the map; 5 is neither, and the switch settles it on
  // 0.
  set_u32(FOURCC("SACM"), 5);
  T_NAV_vRawOrMapData();
  EXPECT_EQ(get_u32(FOURCC("SACM")), 0u);
  auto mw = mapweaver();
  // The line offers the mode that is not being shown, so raw mode brings "Show Map Data".
  const auto map = find(mw, &Show_Map_Data);
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->priority, MENU_MAPWEAVER_SHOW_MAP_DATA);
  EXPECT_EQ(map->control, M_ACTION);
  // The line's action is the switch itself, so choosing it leads back to the other mode.
  EXPECT_EQ(map->entry->parameters.action.pt2Function, &T_NAV_vRawOrMapData);
  EXPECT_EQ(map->entry->parameters.action.confirm, FALSE);
  EXPECT_FALSE(find(mw, &Show_Raw_Data).has_value());
  // The floating menu must change together with the submenu, or the two would offer different
  // modes.
  EXPECT_TRUE(find(floating_of(&MapWeaver), &Show_Map_Data).has_value());
  EXPECT_EQ(g_record.rebuilds, 1);
  EXPECT_EQ(T_NAV_bTakeMWLSettingUpdated(), TRUE);
  // Taking the flag also clears it, so a second take finds nothing.
  EXPECT_EQ(T_NAV_bTakeMWLSettingUpdated(), FALSE);

  // Back to the map: "Show Raw Data" instead.
  T_NAV_vRawOrMapData();
  EXPECT_EQ(get_u32(FOURCC("SACM")), 1u);
  mw = mapweaver();
  const auto raw = find(mw, &Show_Raw_Data);
  ASSERT_TRUE(raw.has_value());
  EXPECT_EQ(raw->priority, MENU_MAPWEAVER_SHOW_RAW_DATA);
  EXPECT_FALSE(find(mw, &Show_Map_Data).has_value());
  EXPECT_TRUE(find(floating_of(&MapWeaver), &Show_Raw_Data).has_value());
  EXPECT_EQ(g_record.rebuilds, 2);
}

// ---- Ranges ----

// A maximum is kept at least a step above the minimum (bMaximum TRUE), a
// minimum a step below the maximum; values in the unit of "SUDP".
TEST_F(LiveMapMenusTest, TheRangeEndsAreKeptAStepApart) {
  // For a maximum, a value below the other end plus one step is raised to that sum: 1 against a
  // minimum of 3 becomes 3 + 0.25 = 3.25, while 10.25 against 10 already has its step and stays. A
  // minimum mirrors this downwards: against a maximum of 0 the step would lead to -0.25, which the
  // limit holds at 0.
  const struct {
    bool maximum;
    U32 unit;
    const char* id;
    double before;  // the item corrected
    double other;   // the other end
    double after;
  } cases[] = {
      // Metres: 0.25 steps below 30, capped at 5400.
      {true, U_METRES, "SX10", 10, 10, 10.25},
      {true, U_METRES, "SX10", 10.25, 10, 10.25},
      {true, U_METRES, "SX10", 10.5, 10, 10.5},
      {true, U_METRES, "SX10", 40, 40, 40.5},      // from 30: twice the increment
      {true, U_METRES, "SX10", 5300, 5400, 5400},  // 5400 + 1200 x 0.25 is capped
      {true, U_METRES, "SDW2", 1, 3, 3.25},
      // Feet: 1 ft below 100, 5 ft up to 1000.
      {true, U_FEET, "SX20", 10, 10, 11},
      {true, U_FEET, "SX20", 150, 150, 155},
      // The live map's own range: one step of 1 in every unit, capped.
      {true, U_METRES, "SACX", 5, 5, 6},
      {true, U_METRES, "SACX", 500, 500, 500},
      {true, U_FEET, "SACX", 1499, 1499, 1500},
      {true, U_FATHOMS, "SACX", 20, 20, 21},
      // Minimums.
      {false, U_METRES, "SM10", 10, 10, 9.75},
      {false, U_METRES, "SM10", 9.75, 10, 9.75},
      {false, U_METRES, "SM10", 0.1, 0, 0},      // not below the limit's 0
      {false, U_METRES, "SM10", 30, 30, 29.75},  // on the step bound: the lower multiplier
      {false, U_METRES, "SM10", 31, 31, 30.5},   // above it: twice the increment
      {false, U_FEET, "SDX1", 100, 100, 99},
      {false, U_METRES, "SACN", 20, 20, 19},
      {false, U_METRES, "SACN", 0.5, 0, 0},
  };
  for (const auto& c : cases) {
    const auto unit = static_cast<UNIT_TYPE>(c.unit);
    set_u32(FOURCC("SUDP"), c.unit);
    // The name is a pointer from the table, so the identifier is put together from its four
    // characters.
    const FOURCHARID id = MAKE_FOURCHARID(c.id[0], c.id[1], c.id[2], c.id[3]);
    // The rows are in the display unit but the database holds metres, so values are converted on
    // the way in and out: 10 ft goes in as 3.048, and 3.3528 comes back as 11 ft.
    set_depth(id, static_cast<float>(dConvertToInternal(c.before, D_DEPTH, unit)));
    T_NAV_vAdjustRange(c.maximum ? TRUE : FALSE, id, static_cast<float>(dConvertToInternal(c.other, D_DEPTH, unit)));
    EXPECT_NEAR(dConvertFromInternal(get_float(id), D_DEPTH, unit), c.after, 1e-3)
        << c.id << " " << c.before << " " << c.other;
  }
}

TEST_F(LiveMapMenusTest, AMissingItemOrTableIsLeftAlone) {
  set_u32(FOURCC("SUDP"), U_METRES);
  // Nothing has stored "SX30" yet. The adjuster must not create it, which the failed fetch below
  // confirms.
  T_NAV_vAdjustRange(TRUE, FOURCC("SX30"), 10.0f);
  DB_DATA_TYPE none{};
  EXPECT_FALSE(H_DATABASE_bFetch(FOURCC("SX30"), &none, nullptr, nullptr));
  set_depth(FOURCC("SX30"), 1.0f);
  // With no limits table the value stays 1, although it lies below the other end of 10 and would
  // otherwise be raised.
  T_NAV_vAdjustMaxRange(FOURCC("SX30"), 10.0f, nullptr, s_VxStepLevels, s_VxincMultiplier);
  EXPECT_FLOAT_EQ(get_float(FOURCC("SX30")), 1.0f);
  // A unit no table names takes the U_NONE entry (metres' figures).
  set_u32(FOURCC("SUDP"), 77);
  T_NAV_vAdjustMaxRange(FOURCC("SX30"), 10.0f, s_VxLimitsMax, s_VxStepLevels, s_VxincMultiplier);
  // Metres' figures applied to 10: 10 + 0.25 = 10.25.
  EXPECT_NEAR(get_float(FOURCC("SX30")), 10.25, 1e-4);
}

// ---- Save location ----

struct SaveCase {
  const char* name;
  // Presence goes in as the function's argument, writability through the card flags. An absent
  // card may still be flagged writable, as in the "no cards" cases, and must not be offered.
  bool in1, in2, w1, w2;
  // The "SACS" value: 0 is card 1, 1 is card 2 and 2 is internal.
  U32 before;
  // Whether a receiver has been detected. It decides if missing cards raise the removal prompt
  // when the location has to fall back to internal.
  bool gps;
  bool registered;  // the selector is (re)registered
  std::vector<MENU_TITLE> choices;
  std::vector<U32> values;
  U32 after;
  // Each of these must appear; further log lines do not fail the case.
  std::vector<std::string> logs;
  // Compared as a whole, so an unexpected prompt fails the case too.
  std::vector<MWL_MESSAGES> prompts;
};

// With both cards writable the setting is kept; with one usable card it moves there. A single
// locked card or no card at all leads to internal storage. Two locked cards change nothing and
// register no selector, and neither does a single locked card when the location is internal
// already.
TEST_F(LiveMapMenusTest, TheSaveLocationFollowsTheCardsPresentAndWritable) {
  // clang-format off
  const std::vector<SaveCase> cases = {
      {"both writable", true, true, true, true, 1, true, true, {&SD_Card_1, &SD_Card_2}, {0, 1}, 1,
       {"both cards in, current save location = 1"}, {}},
      {"both, slot 2 locked", true, true, true, false, 2, true, true, {&SD_Card_1}, {0}, 0,
       {"SD card 2 locked", "left cards in, new save location = 0"}, {}},
      {"both, slot 1 locked", true, true, false, true, 0, true, true, {&SD_Card_2}, {1}, 1,
       {"SD card 1 locked", "right cards in, new save location = 1"}, {}},
      {"both locked", true, true, false, false, 1, true, false, {}, {}, 1,
       {"both cards are locked"}, {MWL_CARD_LOCKED}},
      {"slot 1 writable", true, false, true, false, 2, true, true, {&SD_Card_1}, {0}, 0,
       {"left cards in, new save location = 0"}, {}},
      {"slot 1 locked", true, false, false, true, 0, true, true, {&Save_Internal}, {2}, 2,
       {"SD card 1 locked"}, {MWL_CARD_LOCKED}},
      {"slot 1 locked, already internal", true, false, false, false, 2, true, false, {}, {}, 2,
       {"SD card 1 locked"}, {MWL_CARD_LOCKED}},
      {"slot 2 writable", false, true, false, true, 0, true, true, {&SD_Card_2}, {1}, 1,
       {"right cards in, new save location = 1"}, {}},
      {"slot 2 locked", false, true, true, false, 1, true, true, {&Save_Internal}, {2}, 2,
       {"SD card 2 locked"}, {MWL_CARD_LOCKED}},
      {"no cards, after a receiver", false, false, true, true, 0, true, true, {&Save_Internal}, {2}, 2,
       {"no cards in, current save location = 2"}, {MWL_CARD_REMOVED}},
      {"no cards, no receiver yet", false, false, true, true, 1, false, true, {&Save_Internal}, {2}, 2,
       {"no cards in, current save location = 2"}, {}},
      {"no cards, internal already", false, false, false, false, 2, true, true, {&Save_Internal}, {2}, 2,
       {"no cards in, current save location = 2"}, {}},
  };
  // clang-format on
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an emptied menu, so a selector left by the case before cannot pass for
    // this one's. The tab and the submenu therefore have to be registered again.
    T_MENU_vResetState();
    U_MENU_bRegisterTab(&QV_Cartography, QV_CARTOGRAPHY_TAB_PRIORITY, nullptr, M_BASIC);
    static const MENU_TITLE kPage[] = {&MapWeaver};
    U_MENU_bRegisterMainSubMenu(&MapWeaver, &QV_Cartography, MENU_MAPWEAVER_LIVE, kPage, kPage, nullptr, 1, M_BASIC);
    pump();
    g_record.prompts.clear();
    cards_writable(c.w1, c.w2);
    T_NAV_vSetGPSDetected(c.gps ? TRUE : FALSE);
    set_u32(FOURCC("SACS"), c.before);
    const U32 in[2] = {c.in1 ? 1U : 0U, c.in2 ? 1U : 0U};
    test_support::LogCapture log;
    T_NAV_vAddMWLSaveLocationsMenu(in);
    EXPECT_EQ(get_u32(FOURCC("SACS")), c.after);
    const auto line = find(mapweaver(), &Save_Location);
    // Fatal on a mismatch, because the line is dereferenced next when a selector is expected.
    ASSERT_EQ(line.has_value(), c.registered);
    if (c.registered) {
      EXPECT_EQ(line->priority, MENU_MAPWEAVER_SAVE_LOCATION);
      EXPECT_EQ(fcc(line->item), "SACS");
      EXPECT_EQ(line->level, M_BASIC);
      const M_SELECTION_BOX_PARAMETERS& sel = line->entry->parameters.selector;
      // Fatal as well, since this count bounds the indexing of both arrays in the loop.
      ASSERT_EQ(sel.numberSelections, c.choices.size());
      for (size_t i = 0; i < c.choices.size(); ++i) {
        EXPECT_EQ(sel.pSelectionList[i], c.choices[i]) << i;
        EXPECT_EQ(sel.pSelectionValueArray[i], c.values[i]) << i;
      }
    }
    for (const std::string& l : c.logs) {
      EXPECT_TRUE(log.contains("T_NAV_vAddMWLSaveLocationsMenu: " + l)) << l;
    }
    EXPECT_EQ(g_record.prompts, c.prompts);
  }
}

TEST_F(LiveMapMenusTest, TheDispatcherPassesTheCardBits) {
  cards_writable(true, true);
  set_u32(FOURCC("SACS"), 1);
  // Bit 0 stands for slot 1 and bit 1 for slot 2, so 3 reports both cards and the 2 further down
  // reports slot 2 alone.
  T_NAV_vChartSettings(NAV_CS_MWL_SAVE_LOCATIONS, 3);
  auto line = find(mapweaver(), &Save_Location);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->entry->parameters.selector.numberSelections, 2u);
  T_NAV_vChartSettings(NAV_CS_MWL_SAVE_LOCATIONS, 2);
  EXPECT_EQ(get_u32(FOURCC("SACS")), 1u);
  line = find(mapweaver(), &Save_Location);
  ASSERT_TRUE(line.has_value());
  ASSERT_EQ(line->entry->parameters.selector.numberSelections, 1u);
  EXPECT_EQ(line->entry->parameters.selector.pSelectionList[0], &SD_Card_2);
}

// ---- Shoreline source, shared data ----

// Taking the page down closes the menus only while that page is the one open
// two levels below a tab.
TEST_F(LiveMapMenusTest, TakingTheShorelinePageDownClosesItOnlyWhenItIsOpen) {
  const struct {
    U32 state;
    MENU_TITLE open;
    int clears;
  } cases[] = {{MAIN_SUB_MENU_2, &Shoreline_Source, 1},
               {MAIN_SUB_MENU_2, &MapWeaver_Options, 0},
               {MAIN_MENU, &Shoreline_Source, 0}};
  for (const auto& c : cases) {
    T_NAV_vSetupEdgeMarkSourceMenus(TRUE);
    pump();
    // Finds the slot of the page by its title, because the menu state refers to an open submenu by
    // slot number.
    S32 slot = -1;
    for (U32 i = 0; i < NUM_SUB_MENUS; ++i) {
      if (g_menu.subMenus[i].menuRegistered && g_menu.subMenus[i].pSubMenuName == c.open) slot = static_cast<S32>(i);
    }
    ASSERT_GE(slot, 0) << english(c.open);
    // Pretends the page is open by writing the menu's model directly; the same state also goes
    // into "CMNU" in the database.
    g_menu.activeMenu = static_cast<ACTIVE_MENU>(c.state);
    g_menu.menuLevel = 1;
    g_menu.activeSubMenu[0] = slot;
    set_u32(FOURCC("CMNU"), c.state);
    // Zeroed after the setup has been pumped, so that just the messages of the following call
    // count.
    g_clears = 0;
    T_NAV_vSetupEdgeMarkSourceMenus(FALSE);
    // The pretended state is needed during the call alone and is withdrawn before the handlers
    // run. A clear posted by the call is still in the mailbox and is counted by pump().
    g_menu.activeMenu = NO_MENU;
    g_menu.menuLevel = 0;
    pump();
    EXPECT_EQ(g_clears, c.clears) << c.state << " " << english(c.open);
    EXPECT_TRUE(page(&Shoreline_Source).empty());
  }
}

TEST_F(LiveMapMenusTest, TheShorelinePageComesWithItsThreeCheckMarksAndGoesWithThem) {
  // The dispatcher's value chooses the direction: 1 brings the page in, 0 takes it down.
  T_NAV_vChartSettings(NAV_CS_EDGE_MARK_SOURCE_MENUS, 1);
  const auto entry = find(page(&MapWeaver_Options), &Shoreline_Source);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->priority, MENU_MAPWEAVER_SHORELINE_OPTIONS);
  EXPECT_EQ(entry->control, M_SUB_MENU);
  const auto marks = page(&Shoreline_Source);
  ASSERT_EQ(marks.size(), 3u);
  const struct {
    MENU_TITLE t;
    MENU_PRIORITY p;
    const char* id;
  } rows[] = {{&MapWeaver_PC, MENU_MAPWEAVER_SHORELINE_PC, "SZLP"},
              {&FleetPool, MENU_MAPWEAVER_SHORELINE_FLEETPOOL, "SZLL"},
              {&Edge_Mark_SD_Card, MENU_MAPWEAVER_SHORELINE_CARD, "SZLC"}};
  for (const auto& r : rows) {
    const auto l = find(marks, r.t);
    ASSERT_TRUE(l.has_value()) << english(r.t);
    EXPECT_EQ(l->control, M_CHECK_MARK);
    EXPECT_EQ(l->priority, r.p);
    EXPECT_EQ(fcc(l->item), r.id);
  }
  T_NAV_vChartSettings(NAV_CS_EDGE_MARK_SOURCE_MENUS, 0);
  // Both halves must go: the entry that leads to the page, and the lines on the page itself.
  EXPECT_FALSE(find(page(&MapWeaver_Options), &Shoreline_Source).has_value());
  EXPECT_TRUE(page(&Shoreline_Source).empty());
}

TEST_F(LiveMapMenusTest, SharedDataBringsTheLayerAndBorderItems) {
  // Registered empty, so a borders line found in it later comes from the update call.
  U_MENU_bRegisterFloatingMenu(&MapWeaver_Options, nullptr, nullptr, FALSE, nullptr);
  g_record.socialData = true;
  T_NAV_vUpdateMapweaver_Live_LayerMenu();
  T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu();
  // The layer line is bound to "SACC" in the submenu and in the floating menu alike, while the
  // borders line has an item for each: "SACE" on the options page and "SARE" in the floating one.
  const struct {
    std::vector<Line> lines;
    MENU_TITLE title;
    MENU_PRIORITY priority;
    const char* id;
    U32 choices;
  } rows[] = {
      {mapweaver(), &MW_Layer, MENU_MAPWEAVER_LAYER, "SACC", 3},
      {page(&MapWeaver_Options), &FleetPool_Data_Borders, MENU_MAPWEAVER_COMMUNITY_CHART_BORDERS, "SACE", 2},
      {floating_of(&MapWeaver), &MW_Layer, MENU_MAPWEAVER_LAYER, "SACC", 3},
      {floating_of(&MapWeaver_Options), &FleetPool_Data_Borders, MENU_MAPWEAVER_COMMUNITY_CHART_BORDERS, "SARE", 2}};
  for (const auto& r : rows) {
    const auto l = find(r.lines, r.title);
    ASSERT_TRUE(l.has_value()) << english(r.title) << " " << r.id;
    EXPECT_EQ(l->priority, r.priority);
    EXPECT_EQ(fcc(l->item), r.id);
    EXPECT_EQ(l->entry->parameters.selector.numberSelections, r.choices);
  }
  g_record.socialData = false;
  // An update without shared data has to remove the lines the earlier one added, not merely
  // refrain from adding them.
  T_NAV_vUpdateMapweaver_Live_LayerMenu();
  EXPECT_FALSE(find(mapweaver(), &MW_Layer).has_value());
  EXPECT_FALSE(find(page(&MapWeaver_Options), &FleetPool_Data_Borders).has_value());
}

// ---- The right pane's floating "MapWeaver" ----

TEST_F(LiveMapMenusTest, TheRightPaneMenuListsItsItemsForTheBottomTypeShown) {
  set_bool(FOURCC("SABR"), true);
  set_u32(FOURCC("SABT"), NAV_MWL_BOTTOM_VEGETATION);
  set_bool(FOURCC("SARO"), true);
  T_NAV_vRegisterMWLRighChartFloatingMenus();
  const auto lines = floating_of(&MapWeaver);
  const struct {
    MENU_TITLE t;
    MENU_PRIORITY p;
    // Empty for the lines that open a further floating menu; they are actions and are checked as
    // such.
    const char* id;
  } rows[] = {{&Record, MENU_MAPWEAVER_RECORD, "DUDI"},
              {&MapWeaver, MENU_MAPWEAVER_LIVE, "SARO"},
              {&MW_Transparency, MENU_MAPWEAVER_TRANSPARENCY, "SART"},
              {&MapWeaver_Options, MENU_MAPWEAVER_LIVE_OPTIONS, ""},
              {&Bottom_Layer, MENU_MAPWEAVER_BOTTOM_LAYER, "SABR"},
              {&Bottom_Type, MENU_MAPWEAVER_BOTTOM_TYPE, "SABT"},
              {&Vegetation_Transparency, MENU_MAPWEAVER_HARDNESS_VEGETATION_LAYER, "SARV"},
              {&Vegetation_Options, MENU_MAPWEAVER_HARDNESS_VEGETATION_OPTIONS, ""},
              {&MapWeaver_Color_Bar, MENU_MAPWEAVER_MWL_COLOR_BAR, "SARA"}};
  // Together with the lookups below, the count rules out extra lines.
  ASSERT_EQ(lines.size(), std::size(rows));
  for (const auto& r : rows) {
    const auto l = find(lines, r.t);
    ASSERT_TRUE(l.has_value()) << english(r.t);
    EXPECT_EQ(l->priority, r.p) << english(r.t);
    if (r.id[0] != '\0') {
      EXPECT_EQ(fcc(l->item), r.id) << english(r.t);
    } else {
      EXPECT_EQ(l->control, M_ACTION) << english(r.t);
    }
  }
  // The action is the function that picks the set by "SABT" when it runs, so it is not tied to the
  // type shown now.
  EXPECT_EQ(find(lines, &Vegetation_Options)->entry->parameters.action.pt2Function,
            &T_NAV_vRegisterMWLBottomOptionsFloatingMenus);
  // The hook reports no shared data in this test, so the layer line stays away.
  EXPECT_FALSE(find(lines, &MW_Layer).has_value());
  EXPECT_FALSE(find(lines, &Hardness_Transparency).has_value());
  EXPECT_EQ(g_menu.activeMenu, FLOATING_MENU);
  EXPECT_EQ(g_activated, std::vector<MENU_TITLE>{&MapWeaver});
}

TEST_F(LiveMapMenusTest, TheRightPaneMenuWithoutItsLayersHasNoTransparencyOrBottomItems) {
  set_bool(FOURCC("SABR"), false);
  set_u32(FOURCC("SABT"), NAV_MWL_BOTTOM_HARDNESS);
  set_bool(FOURCC("SARO"), false);
  T_NAV_vRegisterMWLRighChartFloatingMenus();
  const auto lines = floating_of(&MapWeaver);
  // Four of the nine lines are gone: the map's transparency, the bottom type, and the set's slider
  // and options. The two switches remain, so the layers can be turned on again.
  EXPECT_EQ(titles(lines),
            (std::vector<MENU_TITLE>{&Record, &MapWeaver, &MapWeaver_Options, &Bottom_Layer, &MapWeaver_Color_Bar}));
}

TEST_F(LiveMapMenusTest, WithTheVectorSourceTheCheckMarkIsTheRightPresetsItem) {
  set_u32(FOURCC("SCSL"), 4);
  set_u32(FOURCC("SCCR"), 2);
  set_bool(FOURCC("SDU2"), true);
  // Off on purpose: if the transparency line appears, it can only be owing to "SDU2".
  set_bool(FOURCC("SARO"), false);
  T_NAV_vRegisterMWLRighChartFloatingMenus();
  const auto lines = floating_of(&MapWeaver);
  const auto mark = find(lines, &MapWeaver);
  ASSERT_TRUE(mark.has_value());
  EXPECT_EQ(fcc(mark->item), "SDU2");
  // That item is on, so the transparency is offered.
  EXPECT_TRUE(find(lines, &MW_Transparency).has_value());
}

// ---- Delete ----

TEST_F(LiveMapMenusTest, DeletingPassesTheStoredCircleLogsItAndRebuildsTheOverlays) {
  // The delete action takes no arguments and works on the circle stored here, so this call has to
  // come first.
  T_NAV_vSetMWLDeleteCircle(45.5, -93.25, 120.0);
  test_support::LogCapture log;
  T_NAV_vDeleteMWLData();
  ASSERT_EQ(g_record.deleted.size(), 1u);
  EXPECT_EQ(g_record.deleted[0], std::make_tuple(45.5, -93.25, 120.0));
  EXPECT_TRUE(log.contains("T_NAV_vDeleteMWLData: delete data at (45.500000,-93.250000) diameter 120.000000"));
  EXPECT_EQ(g_record.rebuilds, 1);
  // Deleting raises the same one-time flag as switching between raw points and the map.
  EXPECT_EQ(T_NAV_bTakeMWLSettingUpdated(), TRUE);
}

TEST_F(LiveMapMenusTest, TheDefaultHooksDeleteNothingAndLogThePrompt) {
  // Takes the doubles out so that the calls below reach the unit's own defaults. The default table
  // is also fetched directly, to call single entries from it.
  overlay_.uninstall();
  const CHARTOVERLAY_HOOKS& d = CHARTOVERLAY_defaultHooks();
  EXPECT_EQ(d.U_SOCIALDATAMNG_bHasSocialData(), FALSE);
  test_support::LogCapture log;
  d.T_MAPWEAVER_LIVE_vAddMessage(MWL_CARD_REMOVED);
  EXPECT_TRUE(log.contains("live-map prompt 2 not shown"));
  // Nothing else to see: the unit's defaults run without a live map.
  T_NAV_vSetMWLDeleteCircle(1.0, 2.0, 3.0);
  T_NAV_vDeleteMWLData();
  // The doubles would have filled these records, so their being empty shows that the delete went
  // to the defaults.
  EXPECT_TRUE(g_record.deleted.empty());
  EXPECT_EQ(g_record.rebuilds, 0);
  // Puts back the state that TearDown expects before it uninstalls the hooks itself.
  overlay_.install();
}

}  // namespace lmm_test

// The navigation set-up: the settings' defaults at start and on a factory
// reset, the set-up on receiver detection, the chart views of the rotation
// and the reactions to database changes.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "board/h_keyboard.h"
#include "cursor_env.h"
#include "nav/t_nav_hot_menus.h"
#include "nav/t_nav_patterns.h"
#include "nav/t_nav_setup.h"
#include "nav/t_nav_small.h"
#include "nav/t_nav_tick.h"
#include "unit/t_info_layers.h"
#include "navdata/u_nav_track.h"
#include "runtime/model.h"
#include "runtime/t_nvram.h"
#include "support/menu_lines.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu_priority.h"
#include "unit/t_startup_text.h"

namespace nav_test {
namespace {

// Metres in a foot. Distances are kept in metres, so 300 ft reads back as 91.44.
constexpr double kFoot = 0.3048;

// One mask for four feature bits: a model counts as international when it has at least one of
// them.
constexpr U64 kInternational = MODEL_FEATURE_INTERNATIONAL_1 | MODEL_FEATURE_INTERNATIONAL_2 |
                               MODEL_FEATURE_INTERNATIONAL_3 | MODEL_FEATURE_INTERNATIONAL_4;

// The first model of the table with (or without) a feature.
MODEL_TYPE model_with(U64 mask, bool with) {
  for (const MODEL_FEATURES& m : s_modelFeatures) {
    if (((m.support_flags & mask) != 0) == with) return m.eModel;
  }
  // Reached when no model fits. Tests that depend on a match compare with this value first, so
  // that they do not run on a model that is not in the table.
  return MODEL_UNKNOWN;
}

// A model without an international variant: feet.
MODEL_TYPE domestic() { return model_with(kInternational, false); }
void set_model(MODEL_TYPE m) { set_u32("SMDL", m); }

// Every registration message of the menu task since the last look.
struct MenuLine {
  MENU_TITLE name;
  MENU_TITLE tab;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  MENU_DESCRIPTOR d;
};
// Empties the menu mailbox, so a second call sees just what was posted in between. Keep the result
// in a variable when several checks need the same lines.
std::vector<MenuLine> registered_lines() {
  std::vector<MenuLine> out;
  for (const MSG_ADD_MENU_ITEM& m : NavTest::menus()) {
    out.push_back(MenuLine{m.descriptor.pMenuName, m.pTabName, m.view, m.splitType, m.descriptor});
  }
  return out;
}
int count_named(const std::vector<MenuLine>& lines, MENU_TITLE name) {
  int n = 0;
  for (const MenuLine& l : lines) n += l.name == name ? 1 : 0;
  return n;
}
// The pointer leads into the vector passed in, so that vector must outlive it; do not pass the
// result of registered_lines() directly.
const MenuLine* find_named(const std::vector<MenuLine>& lines, MENU_TITLE name) {
  for (const MenuLine& l : lines) {
    if (l.name == name) return &l;
  }
  return nullptr;
}

// Key claims of the navigation mailbox since the last look: "+keys" and
// "-keys".
std::vector<std::string> key_traffic() {
  std::vector<std::string> out;
  while (MSGHEADER* msg = L_MBOX_Receive(M_KEYB)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      const auto* r = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(msg);
      if (r->mailbox == M_NAV) out.push_back("+" + std::to_string(r->keys));
    } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      const auto* r = reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(msg);
      if (r->mailbox == M_NAV) out.push_back("-" + std::to_string(r->keys));
    }
    // Released whatever its kind or mailbox, including messages that add nothing to the list,
    // because TearDown counts the free blocks.
    H_MEMORY_vDumpMail(msg);
  }
  return out;
}
int count_of(const std::vector<std::string>& v, const std::string& s) {
  int n = 0;
  for (const std::string& x : v) n += x == s ? 1 : 0;
  return n;
}
// Whether `layers` (the "+id-id" traffic) registered or removed `id`.
bool has_layer(const std::string& traffic, char sign, int id) {
  const std::string want = std::string(1, sign) + std::to_string(id);
  for (size_t at = traffic.find(want); at != std::string::npos; at = traffic.find(want, at + 1)) {
    const size_t end = at + want.size();
    if (end == traffic.size() || traffic[end] == '+' || traffic[end] == '-') return true;
  }
  return false;
}

// Builds the change notice the task would receive, with the remaining fields zeroed. The helpers
// below hand it straight to the handler, so a test needs neither the mailbox nor a running task.
MESSAGE_NEW_DATA notice(const char (&id)[5], DB_DATA_TYPE v, BOOLEAN valid = TRUE) {
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FOURCC(id);
  m.dbValue = v;
  m.bValid = valid;
  return m;
}
// The value is stored before the notice is handled, so a handler that reads the database instead
// of the notice finds the same value.
void changed_u32(const char (&id)[5], U32 v) {
  set_u32(id, v);
  const MESSAGE_NEW_DATA m = notice(id, DB_U32(v));
  T_NAV_vHandleNewData(&m);
}
void changed_s32(const char (&id)[5], S32 v) {
  set_s32(id, v);
  DB_DATA_TYPE d{};
  d.s32Val = v;
  const MESSAGE_NEW_DATA m = notice(id, d);
  T_NAV_vHandleNewData(&m);
}
void changed_float(const char (&id)[5], float v) {
  set_float(id, v);
  DB_DATA_TYPE d{};
  d.fVal = v;
  const MESSAGE_NEW_DATA m = notice(id, d);
  T_NAV_vHandleNewData(&m);
}

class NavSetup : public CursorTest {
 protected:
  // Starts each test from a model that works in feet, with no ice mode stored. The free blocks are
  // counted last, after whatever the base set-up has allocated.
  void SetUp() override {
    CursorTest::SetUp();
    set_model(domestic());
    remove("SICE");
    blocks_ = free_blocks();
  }
  // Every message the set-up posted is taken back: none is lost.
  void TearDown() override {
    // Messages still queued and open message boxes may hold memory, so both are cleared before the
    // count is compared with the one from SetUp. A difference then means a message that was taken
    // but not released.
    clear_all();
    T_MESSAGEBOX_vResetForTests();
    EXPECT_EQ(free_blocks(), blocks_);
    CursorTest::TearDown();
  }
  S32 blocks_ = 0;
};

// ---- Defaults ----

TEST_F(NavSetup, ANormalStartKeepsPersistedValuesAndAFactoryResetReplacesThem) {
  // 200 is far from the factory value of 91.44, so it is plain which of the two the item holds
  // after each call.
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SNAO"), 200.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  T_NAV_vSetDefaultSettings(FALSE);
  EXPECT_FLOAT_EQ(get_float("SNAO"), 200.0f);
  // Missing items are filled.
  EXPECT_NEAR(get_float("SNAA"), 150 * kFoot, 1e-4);
  // The argument makes the difference: FALSE fills in what is missing, TRUE also overwrites what
  // is there.
  T_NAV_vSetDefaultSettings(TRUE);
  EXPECT_NEAR(get_float("SNAO"), 91.44, 1e-4);
}

TEST_F(NavSetup, FactoryDistancesFollowTheModel) {
  const MODEL_TYPE international = model_with(kInternational, true);
  ASSERT_NE(international, MODEL_UNKNOWN);
  const struct {
    MODEL_TYPE model;
    double snao, snaa, sntd;
  } cases[] = {{domestic(), 300 * kFoot, 150 * kFoot, 16 * kFoot}, {international, 100, 50, 5}};
  // The metric defaults are round numbers of their own and not the converted feet: 300 ft is 91.44
  // m, while an international model gets 100. The offset speed is the same on both.
  for (const auto& c : cases) {
    set_model(c.model);
    T_NAV_vSetDefaultSettings(TRUE);
    EXPECT_NEAR(get_float("SNAO"), c.snao, 1e-4) << c.model;
    EXPECT_NEAR(get_float("SNAA"), c.snaa, 1e-4) << c.model;
    EXPECT_NEAR(get_float("SNTD"), c.sntd, 1e-4) << c.model;
    EXPECT_NEAR(get_float("SNOS"), 2.2352, 1e-5) << c.model;
  }
}

TEST_F(NavSetup, OffsetSpeedKeepsAValidValueAtStartOnly) {
  set_float("SNOS", 4.0f, D_SPEED);
  T_NAV_vSetDefaultSettings(FALSE);
  EXPECT_FLOAT_EQ(get_float("SNOS"), 4.0f);
  T_NAV_vSetDefaultSettings(TRUE);
  EXPECT_NEAR(get_float("SNOS"), 2.2352, 1e-5);
}

TEST_F(NavSetup, SimulatorStartIsWrittenWeaklyInPointOfSale) {
  const struct {
    U32 state;
    S32 expected;
  } cases[] = {{STATE_POINT_OF_SALE, 1234}, {STATE_SIMULATION, NAV_SIM_START[0]}};
  for (const auto& c : cases) {
    // In point of sale the start point is written with less weight than the stored value, so 1234
    // stays even on a factory reset. In simulation the same reset replaces it.
    set_u32("CCST", c.state);
    set_s32("SNLT", 1234);  // persisted at priority 2
    T_NAV_vSetDefaultSettings(TRUE);
    EXPECT_EQ(get_s32("SNLT"), c.expected) << c.state;
  }
  // With nothing stronger the weak write fills it.
  set_u32("CCST", STATE_POINT_OF_SALE);
  remove("SNLT");
  remove("SNLN");
  T_NAV_vSetDefaultSettings(TRUE);
  EXPECT_EQ(get_s32("SNLT"), NAV_SIM_START[0]);
  EXPECT_EQ(get_s32("SNLN"), NAV_SIM_START[1]);
}

// The testing aid's start point survives the first boot's factory defaults
// (the quick set-up pending: "SQCD" absent or FALSE) and no other reset; an
// item it did not give takes the factory value.
TEST_F(NavSetup, AStartPointGivenAtStartWinsOverTheFirstBootsDefaults) {
  set_u32("CCST", STATE_SIMULATION);
  // Gives the latitude alone. The longitude is stored by hand below, which does not count as given
  // at start, so it has to take the factory value in all three cases.
  T_NVRAM_vSetTestItems("SNLT=1234567");
  set_s32("SNLN", -7654321);  // stored, not given at start
  enum class Quick { kAbsent, kPending, kDone };
  const struct {
    Quick quick;
    S32 snlt;
  } cases[] = {{Quick::kAbsent, 1234567}, {Quick::kPending, 1234567}, {Quick::kDone, NAV_SIM_START[0]}};
  for (const auto& c : cases) {
    // Both items are written again for each case, because the reset of the case before has
    // replaced at least the longitude.
    set_s32("SNLT", 1234567);
    set_s32("SNLN", -7654321);
    remove("SQCD");
    // For kAbsent the item stays removed, which must act like a stored FALSE: the quick set-up is
    // still to come and the given start point wins.
    if (c.quick != Quick::kAbsent) set_bool("SQCD", c.quick == Quick::kDone ? TRUE : FALSE);
    T_NAV_vSetDefaultSettings(TRUE);
    EXPECT_EQ(get_s32("SNLT"), c.snlt) << static_cast<int>(c.quick);
    EXPECT_EQ(get_s32("SNLN"), NAV_SIM_START[1]) << static_cast<int>(c.quick);
  }
  // The list of given items outlives the fixture, so it is emptied here, and the next line checks
  // that SNLT no longer counts as given.
  T_NVRAM_vResetForTests();
  EXPECT_EQ(T_NVRAM_bGivenAtStart(FOURCC("SNLT")), FALSE);
  remove("SQCD");
}

TEST_F(NavSetup, IceModeTurnsTheChartViewsAround) {
  const MODEL_TYPE ice = model_with(MODEL_FEATURE_ICE, true);
  ASSERT_NE(ice, MODEL_UNKNOWN);
  set_model(ice);
  set_bool("SICE", TRUE);
  T_NAV_vSetDefaultSettings(TRUE);
  EXPECT_EQ(get_u32("SV17"), 1u);
  for (const char* id : {"SVNA", "SVHI", "SVCB", "SVCO"}) {
    // Begins at 7, so an item that was never written cannot pass for the 0 expected.
    U32 v = 7;
    H_DATABASE_bFetchU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &v, nullptr, nullptr);
    EXPECT_EQ(v, 0u) << id;
  }
  EXPECT_EQ(get_u32("SV19"), 1u);
  EXPECT_EQ(get_u32("SWDI"), 82u);
  // A tolerance of 0 makes this an exact comparison.
  EXPECT_NEAR(get_s32("SNLT"), NAV_SIM_START_ICE[0], 0);
  // Out of ice mode on a model without ice: the chart view and icon 0.
  set_model(domestic());
  // The stored FALSE and a model without the ice feature bring the ordinary views back: SV17 and
  // SVNA swap their values, and the icon returns from 82 to 0.
  set_bool("SICE", FALSE);
  T_NAV_vSetDefaultSettings(TRUE);
  EXPECT_EQ(get_u32("SV17"), 0u);
  EXPECT_EQ(get_u32("SVNA"), 1u);
  EXPECT_EQ(get_u32("SWDI"), 0u);
}

TEST_F(NavSetup, DepthHighlightTableInFeetAndMetres) {
  const MODEL_TYPE international = model_with(kInternational, true);
  const struct {
    // An array and not a pointer, since get_float accepts nothing but five bytes: four characters
    // and the closing zero.
    const char id[5];
    double feet, metres;
  } rows[] = {{"SWH0", 10, 3},  {"SM10", 20, 6},  {"SX10", 30, 9},   {"SM20", 30, 9},  {"SX20", 40, 12},
              {"SM30", 40, 12}, {"SX30", 80, 24}, {"SM40", 80, 24},  {"SX40", 160, 48}, {"SRDS", 7, 2},
              {"SACX", 50, 15.24}};
  for (const MODEL_TYPE m : {domestic(), international}) {
    set_model(m);
    T_NAV_vSetDefaultSettings(TRUE);
    for (const auto& r : rows) {
      // The two columns are separate defaults. 10 ft is 3.048 m, but a metric model gets 3, and
      // the tolerance of 1e-4 tells them apart. SACX alone has the same depth in both: 50 ft is
      // 15.24 m.
      const double want = m == domestic() ? r.feet * kFoot : r.metres;
      EXPECT_NEAR(get_float(r.id), want, 1e-4) << r.id << " model " << m;
    }
  }
  EXPECT_EQ(get_u32("SJ10"), 0xF8B920u);
  EXPECT_EQ(get_u32("SH10"), 1u);
  EXPECT_EQ(get_u32("SH20"), 0u);
}

// The live map's display settings: the factory defaults written, and the
// same values given to a reader before the navigation task fetched them.
TEST_F(NavSetup, LiveMapFactoryValuesAreTheDefaultsWritten) {
  const struct {
    const char id[5];
    U32 value;
  } rows[] = {{"SACT", 0},  {"SART", 0},  {"SACH", 1},  {"SARO", 0},  {"SACB", 1},  {"SARA", 2},  {"SACI", 0},
              {"SARI", 0},  {"SCCI", 3},  {"CMWL", 0},  {"SACL", 1},  {"SARL", 1},  {"SAC1", 3},  {"SAC2", 1},
              {"SAC3", 1},  {"SAC4", 1},  {"SARC", 1},  {"SACD", 1},  {"SARD", 1},  {"SACR", 1},  {"SZLC", 1},
              {"SZLL", 0},  {"SZLP", 0},  {"SABL", 0},  {"SABR", 1},  {"SABT", 1},  {"SABA", 80}, {"SABI", 10},
              {"SABC", 4},  {"SAHL", 0},  {"SARH", 0},  {"SAVA", 80}, {"SAVI", 10}, {"SAVC", 1},  {"SAVL", 0},
              {"SARV", 0},  {"SACG", static_cast<U32>(-5)}, {"SARE", 1}, {"SACE", 1}, {"SACC", 2}};
  T_NAV_vSetDefaultSettings(TRUE);
  for (const auto& r : rows) {
    EXPECT_EQ(get_u32(r.id), r.value) << r.id;
    DB_DATA_TYPE v{};
    // The reader must give the same value as the one written to the database, so that a display
    // set up early does not change when the defaults arrive.
    ASSERT_TRUE(T_NAV_bLiveMapFactoryValue(FOURCC(r.id), &v)) << r.id;
    EXPECT_EQ(v.u32Val, r.value) << r.id;
  }
  DB_ATTRIBUTES attributes{};
  S32 gain = 0;
  // The table compares SACG by its bits, where -5 reads as 4294967291. The stored type must
  // therefore be the signed one, or a reader would take it for a large gain.
  ASSERT_TRUE(H_DATABASE_bFetchS32(FOURCC("SACG"), &gain, nullptr, &attributes));
  EXPECT_EQ(attributes.DataType, D_SIGNED32);
  // The depths in the model's units (the model's table above), made internal.
  for (const char* id : {"SACN", "SACX"}) {
    DB_DATA_TYPE v{};
    ASSERT_TRUE(T_NAV_bLiveMapFactoryValue(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &v)) << id;
    // The cast turns the pointer back into the five-byte array get_float asks for. It holds
    // because both ids are literals of exactly four characters and a closing zero.
    EXPECT_FLOAT_EQ(v.fVal, get_float(*reinterpret_cast<const char(*)[5]>(id))) << id;
  }
  // An id that is not one of the live map's settings is refused, so there is no value to hand back
  // and the pointer may be null here.
  EXPECT_FALSE(T_NAV_bLiveMapFactoryValue(FOURCC("SLNG"), nullptr));
}

TEST_F(NavSetup, DefaultsEndNavigationAndPatterns) {
  set_u32("IGWP", 5, D_WAYPOINT);
  set_u32("ITWP", 6, D_WAYPOINT);
  T_NAV_vSetMOBWaypoint(3);
  // Called as for a normal start. Stored settings survive that, but the patterns and the MOB
  // waypoint do not: they are set back to 0xFFFF.
  T_NAV_vSetDefaultSettings(FALSE);
  EXPECT_EQ(get_u32("IGWP"), 0xFFFFu);
  EXPECT_EQ(get_u32("ITWP"), 0xFFFFu);
  EXPECT_EQ(T_NAV_u16MOBWaypoint(), 0xFFFF);
  EXPECT_EQ(get_u32("CTRE"), 1u);
  EXPECT_EQ(get_s32("SLTZ"), -300);
  EXPECT_EQ(get_u32("SCCI"), 3u);
}

// ---- Receiver detection ----

TEST_F(NavSetup, BeforeDetectionNothingExistsAndASecondDetectionAddsNoKeysOrTimer) {
  EXPECT_EQ(T_NAV_bGPSDetected(), FALSE);
  EXPECT_EQ(T_NAV_pTickTimer(), nullptr);
  EXPECT_TRUE(registered_lines().empty());
  EXPECT_TRUE(key_traffic().empty());
  T_NAV_vHandleGPSDetected();
  EXPECT_EQ(T_NAV_bGPSDetected(), TRUE);
  const void* timer = T_NAV_pTickTimer();
  EXPECT_NE(timer, nullptr);
  const auto keys = key_traffic();
  // Keys are claimed at the first detection alone. The second one below must post no further claim
  // for either key and must leave the same timer in place.
  EXPECT_EQ(count_of(keys, "+" + std::to_string(KEY_BIT_GOTO)), 1);
  EXPECT_EQ(count_of(keys, "+" + std::to_string(KEY_BIT_MARK)), 1);
  const auto first = registered_lines();
  EXPECT_EQ(count_named(first, &Auto_Zoom), 1);
  // "MapWeaver" in the 12 chart panes of the split views (the live-map
  // sub-menu of the tab besides).
  int hot = 0;
  // Lines for USED_BY_ALL are left out because the live-map sub-menu has the same title and would
  // add to the count.
  for (const MenuLine& l : first) hot += l.name == &MapWeaver && l.view != USED_BY_ALL ? 1 : 0;
  EXPECT_EQ(hot, static_cast<int>(NAV_CHART_PANES) - 2);
  T_NAV_vHandleGPSDetected();
  EXPECT_EQ(T_NAV_pTickTimer(), timer);
  const auto again = key_traffic();
  EXPECT_EQ(count_of(again, "+" + std::to_string(KEY_BIT_GOTO)), 0);
  EXPECT_EQ(count_of(again, "+" + std::to_string(KEY_BIT_MARK)), 0);
  // The settings are registered again, the live-map menus only once.
  const auto second = registered_lines();
  EXPECT_EQ(count_named(second, &Auto_Zoom), 1);
  EXPECT_EQ(count_named(first, &Min_Range), 1);
  EXPECT_EQ(count_named(second, &Min_Range), 0);
}

// The menu task's sub-menu a sub-menu line opens (nullptr for any other line).
const SUB_MENU* opened_by(const MENU_ITEM* line) {
  // Returns a sub-menu only for a line that opens exactly one. The slot is checked against the
  // table's size before it is used, so a line whose sub-menu was not set up gives nullptr instead
  // of a read outside the table.
  if (line == nullptr || line->control != M_SUB_MENU || line->parameters.submenu.numberChoices != 1) return nullptr;
  const S32 slot = line->parameters.submenu.subMenuID;
  return slot >= 0 && slot < static_cast<S32>(NUM_SUB_MENUS) ? &g_menu.subMenus[slot] : nullptr;
}
const MENU_ITEM* line_titled(const MENU_ITEM* head, MENU_TITLE title) {
  for (const test_support::MenuLine& l : test_support::menu_lines(head)) {
    // Titles are compared by address, so two phrases with the same wording remain different lines.
    if (l.title == title) return l.entry;
  }
  return nullptr;
}

// Built by the menu task from what the detection registers, the "QV Chart"
// tab's "MapWeaver" line opens the sub-menu "MapWeaver": there the record
// switch stands beside the show entry and the line that opens "MapWeaver
// Options" with the range and colour lines.
TEST_F(NavSetup, TheLiveMapSubMenuHoldsTheRecordSwitchAndTheOptions) {
  // The menu table is shared by the whole program. It is emptied before the registrations and
  // again at the end, so that lines from one test are not found by another.
  T_MENU_vResetState();
  T_NAV_vHandleGPSDetected();
  // Does the menu task's work in this thread: each registration is applied in the order it was
  // posted and its message released. The checks below then read the finished table.
  while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
    T_MENU_bHandleRegistration(reinterpret_cast<GENERIC_MESSAGE*>(msg));
    H_MEMORY_vDumpMail(msg);
  }
  const MENU_TAB& tab = g_menu.mainMenuTabs[QV_CARTOGRAPHY_TAB_PRIORITY];
  ASSERT_EQ(tab.pTabTitle, &QV_Cartography);
  const MENU_ITEM* entry = line_titled(tab.pFirstItem, &MapWeaver);
  const SUB_MENU* live = opened_by(entry);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->pSubMenuName, &MapWeaver);
  EXPECT_EQ(entry->priority, MENU_MAPWEAVER_LIVE);
  const struct {
    MENU_TITLE title;
    MENU_CONTROL control;
    MENU_PRIORITY priority;
    // The database item the line shows or sets. Empty for the line that opens the options, which
    // must be bound to no item and therefore reads back as 0.
    const char item[5];
  } held[] = {{&MapWeaver_Record, M_SELECTION_BOX, MENU_MAPWEAVER_RECORD, "CMWL"},
              {&MapWeaver_Show, M_CHECK_MARK, MENU_MAPWEAVER_LIVE, "SACH"},
              {&MapWeaver_Options, M_SUB_MENU, MENU_MAPWEAVER_LIVE_OPTIONS, ""},
              {&Bottom_Layer, M_CHECK_MARK, MENU_MAPWEAVER_BOTTOM_LAYER, "SABL"},
              {&MapWeaver_Color_Bar, M_SELECTION_BOX, MENU_MAPWEAVER_MWL_COLOR_BAR, "SACB"}};
  for (const auto& h : held) {
    SCOPED_TRACE((*h.title)[0]);
    const MENU_ITEM* line = line_titled(live->pFirstItem, h.title);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->control, h.control);
    EXPECT_EQ(line->priority, h.priority);
    EXPECT_EQ(test_support::menu_bound_item(*line),
              h.item[0] == '\0' ? 0u : MAKE_FOURCHARID(h.item[0], h.item[1], h.item[2], h.item[3]));
  }
  // The switch must stand in the sub-menu alone and not a second time on the tab.
  EXPECT_EQ(line_titled(tab.pFirstItem, &MapWeaver_Record), nullptr);
  const SUB_MENU* options = opened_by(line_titled(live->pFirstItem, &MapWeaver_Options));
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->pSubMenuName, &MapWeaver_Options);
  for (MENU_TITLE t : {&Min_Range, &Max_Range, &Depth_Colors, &Contour_Lines, &Contour_Colors}) {
    EXPECT_NE(line_titled(options->pFirstItem, t), nullptr) << (*t)[0];
  }
  T_MENU_vResetState();
}

TEST_F(NavSetup, DetectionWithoutAFixRaisesNoError) {
  remove("ILAT");
  remove("ILON");
  // Drops earlier alarms, so the check after the detection sees just what the detection posted.
  alarms();
  T_NAV_vHandleGPSDetected();
  EXPECT_TRUE(alarms().empty());
  // An open info menu is rebuilt, and then the missing fix is told.
  set_u32("CMNU", INFO_MENU);
  T_NAV_vHandleGPSDetected();
  const auto a = alarms();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text, "GPS Fix required for this operation");
}

TEST_F(NavSetup, CursorToWaypointFollowsTheWaypoints) {
  T_NAV_vHandleGPSDetected();
  EXPECT_EQ(count_named(registered_lines(), &Cursor_to_Waypoint), 0);
  // Takes the entry back to unregistered before the first waypoint is added, so that the next
  // detection has to register it.
  T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  ASSERT_NE(add_waypoint(kBoat), 0xFFFF);
  // Adding a waypoint may itself post menu lines. They are dropped here, so the count below
  // belongs to the detection alone.
  clear_all();
  T_NAV_vHandleGPSDetected();
  const auto lines = registered_lines();
  EXPECT_EQ(count_named(lines, &Cursor_to_Waypoint), static_cast<int>(NAV_CHART_PANES));
}

TEST_F(NavSetup, SimulationPositionOnlyOutsideNormalRun) {
  const struct {
    U32 state;
    int expected;
  } cases[] = {{STATE_NORMAL_RUN, 0}, {STATE_SIMULATION, 1}, {STATE_POINT_OF_SALE, 1}};
  for (const auto& c : cases) {
    // The state changes between detections in the same test, so the line has to be decided anew
    // each time and not remembered from the first.
    set_u32("CCST", c.state);
    T_NAV_vHandleGPSDetected();
    EXPECT_EQ(count_named(registered_lines(), &Set_Simulation_Position), c.expected) << c.state;
  }
}

TEST_F(NavSetup, TimeZonesAndAlarmSliders) {
  T_NAV_vHandleGPSDetected();
  const auto lines = registered_lines();
  const MenuLine* zones = find_named(lines, &startup_text::Local_Time_Zone);
  ASSERT_NE(zones, nullptr);
  const M_SELECTION_BOX_PARAMETERS& s = zones->d.parameters.selector;
  ASSERT_EQ(s.numberSelections, 35u);
  EXPECT_EQ(zones->d.menuUserLevel, M_BASIC);
  const struct {
    const char* text;
    // Offsets from UTC in minutes: -3:30 is -(3 * 60 + 30) = -210, and +12:45 is 12 * 60 + 45 =
    // 765.
    S32 minutes;
  } wanted[] = {{"NST (UTC-3:30)", -210}, {"CHAST (UTC+12:45)", 765}, {"UTC-11", -660}, {"UTC+14", 840}};
  for (const auto& w : wanted) {
    bool found = false;
    for (U32 i = 0; i < s.numberSelections; ++i) {
      if (std::string((*s.pSelectionList[i])[LANGUAGE_ENGLISH]) == w.text) {
        found = true;
        // The list of texts and the list of values run in parallel, so the index found by text
        // also picks the value. The cast brings back the sign of the zones west of UTC.
        EXPECT_EQ(static_cast<S32>(s.pSelectionValueArray[i]), w.minutes) << w.text;
      }
    }
    EXPECT_TRUE(found) << w.text;
  }
  for (MENU_TITLE alarm : {&Off_Course_Alarm, &Arrival_Alarm, &Drift_Alarm}) {
    const MenuLine* l = find_named(lines, alarm);
    ASSERT_NE(l, nullptr);
    const M_SLIDER_PARAMETERS& p = l->d.parameters.slider;
    EXPECT_EQ(p.pCtrlTextLeft, &Nav_Off);
    ASSERT_NE(p.pLimits, nullptr);
    const struct {
      UNIT_TYPE unit;
      // One row for each unit, in this order. The row for U_NONE comes last and repeats the metric
      // limits.
      float min, max, step;
    } rows[] = {{U_METRES, 0, 1000, 10}, {U_FEET, 0, 3000, 25}, {U_NONE, 0, 1000, 10}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(p.pLimits[i].Units, rows[i].unit);
      EXPECT_EQ(p.pLimits[i].fMinimum, rows[i].min);
      EXPECT_EQ(p.pLimits[i].fMaximum, rows[i].max);
      EXPECT_EQ(p.pLimits[i].fIncrement, rows[i].step);
    }
  }
}

TEST_F(NavSetup, DetectionRegistersTheInfoBoxesAndTheChartView) {
  T_NAV_vHandleGPSDetected();
  // The value of a data-box item is itself an id: the heading box holds the id of the item it
  // shows.
  EXPECT_EQ(get_u32("BHDG"), FOURCC("IHDG"));
  EXPECT_EQ(get_u32("QXTE"), FOURCC("IXTE"));
  EXPECT_EQ(get_s32("ITTG"), -1);
  // layers() empties the mailbox, so the text is kept and searched several times; a second call
  // would find nothing.
  const std::string traffic = layers();
  EXPECT_TRUE(has_layer(traffic, '+', CHART_VIEW_PRIORITY)) << traffic;
  EXPECT_TRUE(has_layer(traffic, '+', INFO_CHART_LAYER)) << traffic;
  EXPECT_FALSE(has_layer(traffic, '+', CHART_ICE_VIEW_PRIORITY)) << traffic;
}

// ---- Chart views ----

// A pilot book on a card: view 50 is the chart on the left and the page on
// the right, and its data-box layer draws the data boxes, not the page a
// second time (which would cover the chart and, drawn in two windows, make
// the page task rebuild and reload its page at every refresh). The book gone,
// the view and its layer are removed and the unit leaves the view.
void chart_pane(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
// Two functions with nothing in them, told apart by address, so that the checks can see which pane
// was given the chart and which the page.
void book_pane(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

TEST_F(NavSetup, APilotBookAddsTheChartAndPageViewWithItsDataBoxes) {
  hooks_.table.drawFunction = [](NAV_DRAW d) -> DRAW_FUNCTION* {
    if (d == NAV_DRAW_CHART) return chart_pane;
    if (d == NAV_DRAW_PILOT_BOOK) return book_pane;
    return nullptr;
  };
  // The view's mailbox must be empty, as the checks below go by the position of each registration.
  clear_all();
  changed_u32("IPPB", TRUE);
  struct Registered {
    S32 layer, where, location;
    DRAW_FUNCTION* draw;
    U32 user;
    FOURCHARID display, split;
  };
  std::vector<Registered> got;
  // Reads the mailbox itself because layers() keeps just the layer number, while this test also
  // checks place, draw function and flags.
  while (MSGHEADER* msg = L_MBOX_Receive(M_VIEW)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      const auto* r = reinterpret_cast<const MSG_REGISTER_LAYER*>(msg);
      got.push_back({r->layer, r->where_used, r->eLocation, r->pDrawFunction, r->user, r->fcidDisplayFlag,
                     r->fcidSplitControl});
    }
    H_MEMORY_vDumpMail(msg);
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].layer, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY);
  EXPECT_EQ(got[0].location, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(got[0].draw, &chart_pane);
  EXPECT_EQ(got[1].layer, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY);
  EXPECT_EQ(got[1].location, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(got[1].draw, &book_pane);
  for (int i : {0, 1}) {
    EXPECT_EQ(got[i].where, USED_BY_NONE) << i;
    EXPECT_EQ(got[i].display, FOURCC("SVCH")) << i;
    EXPECT_EQ(got[i].split, FOURCC("SZCH")) << i;
  }
  EXPECT_EQ(got[2].layer, INFO_CHART_PILOT_BOOK_LAYER);
  // The two panes are registered for no other view, but the data-box layer names view 50 as the
  // one it is drawn over. It covers the full window and has no display flag, so it comes and goes
  // with the view.
  EXPECT_EQ(got[2].where, CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY);
  EXPECT_EQ(got[2].location, SPLIT_FULL_WINDOW);
  EXPECT_EQ(got[2].draw, &T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView);
  EXPECT_NE(got[2].draw, &book_pane);
  EXPECT_EQ(got[2].user, 0x333333u);
  EXPECT_EQ(got[2].display, 0u);

  // Puts the unit in the view that is about to go. When the book is withdrawn CVEW must change to
  // the chart view, or the unit would stay in a view that no longer exists.
  set_view(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  clear_all();
  changed_u32("IPPB", FALSE);
  EXPECT_EQ(get_s32("CVEW"), CHART_VIEW_PRIORITY);
  const std::string t = layers();
  EXPECT_TRUE(has_layer(t, '-', INFO_CHART_PILOT_BOOK_LAYER)) << t;
  EXPECT_TRUE(has_layer(t, '-', CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY)) << t;
}

TEST_F(NavSetup, BirdsEyeViewsFollowTheChartSource) {
  const struct {
    U32 source;
    // Source 4 allows neither kind of view, 1 the bird's-eye view by itself, and 2 also the views
    // that combine it with the chart.
    bool birdsEye, combined;
  } cases[] = {{4, false, false}, {1, true, false}, {2, true, true}};
  for (const auto& c : cases) {
    set_u32("IPCS", c.source);
    layers();
    T_NAV_vRefreshBirdsEyeViews();
    const std::string t = layers();
    EXPECT_EQ(has_layer(t, '+', BIRDS_EYE_VIEW_PRIORITY), c.birdsEye) << c.source << " " << t;
    EXPECT_EQ(has_layer(t, '+', CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY), c.combined) << c.source << " " << t;
    EXPECT_EQ(has_layer(t, '+', CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY), c.combined) << c.source;
    // The removal is posted whenever the combined view is not allowed, including the first case,
    // before this test has registered it.
    EXPECT_EQ(has_layer(t, '-', CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY), !c.combined) << c.source;
  }
}

// The draw function each data-box layer is registered with, from the view
// task's mailbox: 0 for a layer not registered.
std::map<S32, DRAW_FUNCTION*> info_layer_draws() {
  std::map<S32, DRAW_FUNCTION*> out;
  while (MSGHEADER* msg = L_MBOX_Receive(M_VIEW)) {
    const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      const auto* r = reinterpret_cast<const MSG_REGISTER_LAYER*>(msg);
      // A layer registered more than once keeps its last draw function.
      out[r->layer] = r->pDrawFunction;
    }
    H_MEMORY_vDumpMail(msg);
  }
  return out;
}

// The two chart instrument views (41, and 48 beside the bird's-eye view)
// draw the compass strip and the cross-track bar around the chart: their
// data-box layers are the chart instrument layer; every other chart view
// keeps the track-chart layer. The bird's-eye refresh registers 48's layer
// too.
TEST_F(NavSetup, ChartInstrumentViewsDrawTheCompassStripAndCrossTrackBar) {
  hooks_.table.drawFunction = [](NAV_DRAW d) -> DRAW_FUNCTION* {
    return d == NAV_DRAW_CHART || d == NAV_DRAW_CHART_3D ? chart_pane : nullptr;
  };
  set_bool("SICE", FALSE);
  // Source 2 is the one that allows the combined bird's-eye views; with another source layer 48
  // would not be registered and its check would fail.
  set_u32("IPCS", 2);
  clear_all();
  T_NAV_vRegisterChartViews();
  std::map<S32, DRAW_FUNCTION*> got = info_layer_draws();
  DRAW_FUNCTION* const instrument = &T_INFO_vDrawInfoLayer_Instrumentation_ChartInstrumentView;
  DRAW_FUNCTION* const track = &T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView;
  // Indexing the map with a layer that was not registered gives nullptr, which equals neither
  // function, so a missing layer fails here too.
  EXPECT_EQ(got[INFO_CHART_INSTRUMENT_LAYER], instrument);
  EXPECT_EQ(got[INFO_CHART_PLUS_BIRDS_EYE_INSTRUMENT_LAYER], instrument);
  for (S32 layer : {INFO_CHART_LAYER, INFO_CHART_2D_LAYER, INFO_CHART_BIRDS_EYE_LAYER, INFO_CHART_CHART_LAYER})
    EXPECT_EQ(got[layer], track) << layer;
  clear_all();
  T_NAV_vRefreshBirdsEyeViews();
  got = info_layer_draws();
  EXPECT_EQ(got[INFO_CHART_PLUS_BIRDS_EYE_INSTRUMENT_LAYER], instrument);
}

// The chart views and menus belong to the navigation side, which exists
// once a receiver was found: before that, a new chart source or card kind
// (the chart task publishes both at start) registers no bird's-eye view and
// asks for no chart menus; afterwards both do.
TEST_F(NavSetup, ChartSourceAndCardKindsBuildChartViewsAndMenusOnlyOnceAReceiverWasFound) {
  hooks_.table.chartSettings = [](NAV_CHART_SETTINGS e, S32) { note("chart settings " + std::to_string(e)); };
  set_u32("IPCS", 2);
  const std::string update = "chart settings " + std::to_string(NAV_CS_UPDATE_CHART_MENU);
  for (const bool found : {false, true}) {
    // Sets the flag without running the detection, which would post views and menus of its own and
    // hide what the two changes cause.
    T_NAV_vSetGPSDetected(found ? TRUE : FALSE);
    layers();
    // The record of hook calls grows over both rounds, so the difference is what counts: 2 once a
    // receiver was found, one for the chart source and one for the card kind.
    const int before = count_calls(update);
    changed_u32("SCSL", 0);
    changed_s32("CSL0", -1);
    const std::string t = layers();
    EXPECT_EQ(has_layer(t, '+', BIRDS_EYE_VIEW_PRIORITY), found) << found << " " << t;
    EXPECT_EQ(count_calls(update) - before, found ? 2 : 0) << found;
  }
  T_NAV_vSetGPSDetected(FALSE);
}

TEST_F(NavSetup, SonarOffRemovesTheSonarCombinations) {
  set_bool("SSEN", TRUE);
  set_u32("SSTS", 1);
  layers();
  T_NAV_vEnableSonarDisplays(TRUE, 1);
  EXPECT_TRUE(has_layer(layers(), '+', CHART_PLUS_2D_VIEW_PRIORITY));
  // Once registered, enabling again adds nothing.
  T_NAV_vEnableSonarDisplays(TRUE, 1);
  EXPECT_EQ(layers(), "");
  // Goes through the database change, as when the user switches the sonar off, and not through a
  // direct call with FALSE. The flasher combination for ice must be removed along with the others.
  changed_u32("SSEN", FALSE);
  const std::string t = layers();
  EXPECT_TRUE(has_layer(t, '-', CHART_PLUS_2D_VIEW_PRIORITY)) << t;
  EXPECT_TRUE(has_layer(t, '-', CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY)) << t;
  EXPECT_EQ(T_NAV_comboState().bComboView, FALSE);
}

TEST_F(NavSetup, IceModeRegistersTheIceChartView) {
  set_bool("SICE", TRUE);
  T_NAV_vRegisterChartViews();
  const std::string t = layers();
  EXPECT_TRUE(has_layer(t, '+', CHART_ICE_VIEW_PRIORITY)) << t;
  // The ordinary view is taken out outright, although this test has not registered it, so the ice
  // view replaces it whatever was there before.
  EXPECT_TRUE(has_layer(t, '-', CHART_VIEW_PRIORITY)) << t;
  EXPECT_FALSE(has_layer(t, '+', CHART_VIEW_PRIORITY)) << t;
  EXPECT_FALSE(has_layer(t, '+', BIRDS_EYE_VIEW_PRIORITY)) << t;
}

TEST_F(NavSetup, SideImagingViewStaysOnlyWithItsTransducers) {
  const struct {
    U32 transducer;
    bool removed;
  } cases[] = {{16, false}, {15, true}};
  for (const auto& c : cases) {
    T_NAV_vEnableSonarDisplays(TRUE, c.transducer);
    ASSERT_EQ(T_NAV_comboState().bChartPlusSIView, TRUE);
    // Marks the view as registered by hand, so that switching the displays off has something to
    // remove. With transducer 16 it must stay; with 15 it goes, is logged once, and the flag is
    // cleared.
    T_NAV_vSetChartSIDIViewRegistered(TRUE);
    layers();
    const int before = log_->count("unregister Chart/SI/DI view");
    T_NAV_vEnableSonarDisplays(FALSE, c.transducer);
    const std::string t = layers();
    EXPECT_EQ(has_layer(t, '-', CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY), c.removed) << c.transducer;
    EXPECT_EQ(log_->count("unregister Chart/SI/DI view") - before, c.removed ? 1 : 0) << c.transducer;
    EXPECT_EQ(T_NAV_comboState().bChartSIDIView, c.removed ? FALSE : TRUE);
    // Clears the flag by hand because the case with transducer 16 leaves it set.
    T_NAV_vSetChartSIDIViewRegistered(FALSE);
  }
}

// ---- Database changes ----

TEST_F(NavSetup, LeavingTheChartViewsUnregistersTheKeysOnce) {
  key_traffic();
  changed_s32("CVEW", CHART_VIEW_PRIORITY);
  EXPECT_EQ(T_NAV_bChartKeysRegistered(), TRUE);
  const auto claimed = key_traffic();
  // The keys are claimed in three messages but given back in one: 96 + 512 + 16 = 624, the value
  // looked for below.
  EXPECT_EQ(count_of(claimed, "+96") + count_of(claimed, "+512") + count_of(claimed, "+16"), 3);
  changed_s32("CVEW", SONAR_VIEW_PRIORITY);
  changed_s32("CVEW", SONAR_ZOOM_VIEW_PRIORITY);
  const auto keys = key_traffic();
  EXPECT_EQ(count_of(keys, "-624"), 1);
  // The cursor's EXIT goes at each change; nothing else is claimed.
  EXPECT_EQ(count_of(keys, "-8"), 2);
  // One release of the chart keys and two of EXIT make three. A second release at the move from
  // one sonar view to the other would raise the count.
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_EQ(T_NAV_bChartKeysRegistered(), FALSE);
}

TEST_F(NavSetup, WaterLevelWarningOnlyForTheFirstChartSplit) {
  // 5 * 0.3048 = 1.524, which the warning has to show as whole feet.
  set_float("SCLO", 1.524f, D_DEPTH);  // 5 ft
  set_u32("SUDP", U_FEET);
  changed_u32("SUDP", U_FEET);
  changed_s32("CVEW", CHART_VIEW_PRIORITY);
  // Both kinds of box are added up, so the check does not depend on which kind the warning uses.
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf() + T_MESSAGEBOX_u32CountInfo(), 0u);
  changed_s32("CVEW", CHART_PLUS_CHART_VIEW_PRIORITY);
  ASSERT_EQ(T_MESSAGEBOX_u32CountConf() + T_MESSAGEBOX_u32CountInfo(), 1u);
  char text[128];
  T_MESSAGEBOX_vCopyHeadStatement(text, sizeof text);
  EXPECT_STREQ(text, "Water Level Offset is set to 5ft");
  // The count stays at 1: the warning is given at the first split view with a chart and not again
  // at the next.
  changed_s32("CVEW", CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf() + T_MESSAGEBOX_u32CountInfo(), 1u);
}

TEST_F(NavSetup, NoWaterLevelWarningWithoutAnOffset) {
  set_float("SCLO", 0.0f, D_DEPTH);
  changed_s32("CVEW", CHART_PLUS_CHART_VIEW_PRIORITY);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf() + T_MESSAGEBOX_u32CountInfo(), 0u);
  // The warning was considered: a later offset shows nothing.
  set_float("SCLO", 3.0f, D_DEPTH);
  changed_s32("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf() + T_MESSAGEBOX_u32CountInfo(), 0u);
}

TEST_F(NavSetup, PilotBookOpeningKeepsTheCursor) {
  set_bool("ICAC", TRUE);
  T_NAV_vSetOpenPilotBook(TRUE);
  // A change of view uses the flag up: the cursor is kept this once and the flag is cleared. A
  // change of pane, tested next, keeps the cursor but leaves the flag set.
  changed_s32("CVEW", CHART_VIEW_PRIORITY);
  EXPECT_EQ(get_u32("ICAC"), 1u);
  EXPECT_EQ(T_NAV_bOpenPilotBook(), FALSE);
  // A pane change keeps the cursor and the flag.
  T_NAV_vSetOpenPilotBook(TRUE);
  changed_s32("CVAS", SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(get_u32("ICAC"), 1u);
  EXPECT_EQ(T_NAV_bOpenPilotBook(), TRUE);
  // Without it the cursor goes.
  T_NAV_vSetOpenPilotBook(FALSE);
  changed_s32("CVAS", SPLIT_FULL_WINDOW);
  EXPECT_EQ(get_u32("ICAC"), 0u);
}

TEST_F(NavSetup, DriftAnchorNeedsAFix) {
  // Recognisable values for the anchor's position, so a refused change that wrote it anyway would
  // be seen.
  set_s32("IDLT", 11);
  set_s32("IDLN", 22);
  // Stored with a lifetime of 1, and the clock then moves on by 3 seconds, so the latitude has
  // expired when the drift distance changes. One stale coordinate is enough for the refusal.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), kBoat.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, 1);
  svc_clock::advance_ms(3000);
  alarms();
  changed_float("CNDA", 30.0f);
  const auto a = alarms();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text, "GPS Fix required for this operation");
  EXPECT_EQ(get_s32("IDLT"), 11);
  EXPECT_EQ(get_s32("IDLN"), 22);
  set_boat(kBoat, 0.0f);
  // With a fresh fix the same kind of change drops the anchor at the boat: y becomes the latitude
  // and x the longitude.
  changed_float("CNDA", 40.0f);
  EXPECT_EQ(get_s32("IDLT"), kBoat.y);
  EXPECT_EQ(get_s32("IDLN"), kBoat.x);
}

TEST_F(NavSetup, PlaybackClearsTheTrackOnceAndLeavingReplaysTheJournal) {
  TRACK* track = T_NAV_pGetCurrentTrackPtr();
  // Counts by walking the track until the scan reports no further point; the scan moves its own
  // position on, so the loop body is empty.
  const auto points = [track] {
    U16 it = 0;
    POINT p{};
    U16 depth = 0;
    int n = 0;
    while (U_NAV_eScanTrack(track, &it, &p, &depth) != TRACKPOINT_INVALID) ++n;
    return n;
  };
  {
    // Recorded as the tick does: each point into the track and the journal.
    MutexGuard lock(RES_NAV_DATA);
    U_NAV_vClearTrack(&track->header);
    // The journal is erased along with the track, so that the replay at the end brings back these
    // three points and no older ones.
    T_NAV_NVRAM_vEraseCurrentTrack();
    for (const POINT p : {kBoat, POINT{kBoat.x + 100, kBoat.y}, POINT{kBoat.x + 200, kBoat.y}}) {
      const TRACK_HEADER& h = track->header;
      // The ring entry the new point will take, worked out before the point is added because
      // adding changes the count in the header h refers to. The ring's size is added first, so
      // that taking off 1 does not go below zero when the first entry and the count are both 0.
      const U16 next = U_NAV_u16RingIndex(h.u16FirstDelta, h.u16Count + NAV_TRACK_RING_ENTRIES - 1u);
      U_NAV_vAddTrackPoint(track, p, 0, FALSE);
      T_NAV_vAddCurrentTrackPointsToNVRAM(next);
    }
  }
  const int recorded = points();
  ASSERT_EQ(recorded, 3);
  changed_u32("CCST", STATE_PLAYBACK);
  EXPECT_EQ(points(), 0);
  EXPECT_EQ(get_u32("IPFI"), 2u);
  {
    MutexGuard lock(RES_NAV_DATA);
    // A point put into the track but not into the journal. It shows that the second playback
    // notice clears nothing, and it must be gone after the replay, which brings back the three
    // recorded points.
    U_NAV_vAddTrackPoint(track, kBoat, 0, FALSE);
  }
  // Still in playback: not cleared again.
  changed_u32("CCST", STATE_PLAYBACK);
  EXPECT_EQ(points(), 1);
  changed_u32("CCST", STATE_NORMAL_RUN);
  EXPECT_EQ(points(), recorded);
}

TEST_F(NavSetup, RouteAndWaypointHotMenusAreRegisteredOnce) {
  changed_s32("CCRT", -1);
  EXPECT_EQ(registered_lines().size(), 0u);
  // Index 0 is a real route, so unlike -1 it registers the menu. The later change to 1 finds it
  // registered and adds nothing.
  changed_s32("CCRT", 0);
  auto lines = registered_lines();
  EXPECT_EQ(count_named(lines, &Reverse), static_cast<int>(NAV_VIEW_PANES));
  EXPECT_EQ(lines.front().d.menuPriority, MENU_CURRENT_ACTIVE_ROUTE);
  changed_s32("CCRT", 1);
  EXPECT_EQ(count_named(registered_lines(), &Reverse), 0);

  changed_u32("CLWC", 0);
  lines = registered_lines();
  ASSERT_EQ(count_named(lines, &Waypoint_MRC), static_cast<int>(NAV_VIEW_PANES));
  const MenuLine* w = find_named(lines, &Waypoint_MRC);
  EXPECT_EQ(w->d.menuPriority, MENU_LAST_CREATED_WYPT);
  const M_ACTION_LIST_PARAMETERS& l = w->d.parameters.actionList;
  ASSERT_EQ(l.numberChoices, 5u);
  // The titles and functions of the list run in parallel, so Target at 3 and Grid at 4 must match
  // the functions checked below. A new choice in between would shift both.
  const MENU_TITLE expected[] = {&Edit, &Delete, &Go_To, &Target, &Grid};
  for (U32 i = 0; i < 5; ++i) EXPECT_EQ(l.pActionListChoices[i], expected[i]) << i;
  EXPECT_EQ(l.pt2Function[3], T_NAV_vTargetLastWaypoint);
  EXPECT_EQ(l.pt2Function[4], T_NAV_vGridLastWaypoint);
  EXPECT_EQ(l.FourCharId, FOURCC("CLWC"));
  changed_u32("CLWC", 1);
  EXPECT_EQ(count_named(registered_lines(), &Waypoint_MRC), 0);
}

TEST_F(NavSetup, MenuStateSetsTheCursorKeyMode) {
  // The mode belongs to the keyboard code and not to the fixture, so it is remembered here and put
  // back at the end.
  const HKEY_ID before = H_KEYBOARD_eCursorKeyMode();
  const struct {
    U32 menu;
    HKEY_ID mode;
  } cases[] = {{INFO_MENU, HKEY_MENU}, {NO_MENU, HKEY_VIEW}, {QUICK_SETUP_MENU, HKEY_MENU}};
  for (const auto& c : cases) {
    changed_u32("CMNU", c.menu);
    EXPECT_EQ(H_KEYBOARD_eCursorKeyMode(), c.mode) << c.menu;
  }
  H_KEYBOARD_vSetCursorKeyMode(before);
}

TEST_F(NavSetup, HighlightBoundsAskForTheirPartnersCorrection) {
  // Static so that the hook, a lambda without a capture, can write to it. It keeps its contents
  // between runs and is therefore cleared first.
  static std::vector<std::string> asked;
  asked.clear();
  hooks_.table.adjustRange = [](BOOLEAN bMax, FOURCHARID id, float other) {
    asked.push_back(std::string(bMax ? "max " : "min ") + std::string(reinterpret_cast<const char*>(&id), 4) + " " +
                    std::to_string(static_cast<int>(other)));
  };
  changed_float("SM21", 12.0f);
  changed_float("SX21", 20.0f);
  changed_float("SACN", 3.0f);
  // The bound that changed stays as it is and its partner is asked to follow: a minimum SM21 of 12
  // asks for the maximum SX21, and a maximum SX21 of 20 asks for the minimum SM21.
  const std::vector<std::string> expected = {"max SX21 12", "min SM21 20", "max SACX 3"};
  EXPECT_EQ(asked, expected);
}

TEST_F(NavSetup, IceModeChangeForcesTheDefaultsAndAsksForASave) {
  // Sets the semaphore to pending, so that the signal found later was given by this change.
  L_SEMA_SetPending(static_cast<SEMA>(102));
  // Starts from the value outside ice mode. The 1 found afterwards shows that the defaults were
  // forced over a stored value and did not merely fill a gap.
  H_DATABASE_bUpdateEverythingU32(FOURCC("SV17"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  set_bool("SICE", TRUE);
  changed_u32("SICE", TRUE);
  EXPECT_EQ(get_u32("SV17"), 1u);
  EXPECT_EQ(get_u32("SWDI"), static_cast<U32>(NAV_FIRST_ICE_ICON));
  EXPECT_TRUE(took_signal(static_cast<SEMA>(102)));
  EXPECT_TRUE(log_->contains("ice mode change done"));
  set_bool("SICE", FALSE);
  changed_u32("SICE", FALSE);
  EXPECT_EQ(get_u32("SWDI"), 0u);
}

// A contour-interval index from a settings file of another version (outside
// its table) leaves the interval in force as it was.
TEST_F(NavSetup, ContourIntervalIndexOutsideItsTableIsRefused) {
  // The unit comes first, because the same index gives different intervals in metres and in feet.
  changed_u32("SUDP", U_METRES);
  const struct {
    const char id[5];
    float (*read)();
    // The highest index the item's table holds. The refused values are the next two and the
    // largest 32-bit number.
    U32 last;
    float lastMetres;
  } items[] = {{"SCCI", T_NAV_fLakeChartContourInterval, 13, 20.0f},
               {"SACI", T_NAV_fLiveMapContourInterval, 8, 20.0f},
               {"SARI", T_NAV_fLiveMapRightContourInterval, 8, 20.0f}};
  for (const auto& it : items) {
    changed_u32(it.id, 0);
    // Index 0 comes before the last one, so the 20 m read afterwards shows that the valid index
    // was really taken.
    const float first = it.read();
    EXPECT_GT(first, 0.0f) << it.id;
    changed_u32(it.id, it.last);
    EXPECT_FLOAT_EQ(it.read(), it.lastMetres) << it.id;
    for (const U32 bad : {it.last + 1, it.last + 2, 0xFFFFFFFFu}) {
      changed_u32(it.id, bad);
      // The interval must still be that of the last valid index, neither zero nor a value from
      // beyond the table.
      EXPECT_FLOAT_EQ(it.read(), it.lastMetres) << it.id << " " << bad;
    }
  }
  // In feet the lake chart's last interval is 60 ft.
  changed_u32("SUDP", U_FEET);
  // The feet have a table of their own: index 13 gives 60 ft, about 18.29 m, and not the 20 m it
  // gave in metres.
  changed_u32("SCCI", 13);
  EXPECT_NEAR(T_NAV_fLakeChartContourInterval(), 60 * kFoot, 1e-4);
  changed_u32("SCCI", 0);
  EXPECT_NEAR(T_NAV_fLakeChartContourInterval(), 0.5 * kFoot, 1e-5);
}

}  // namespace
}  // namespace nav_test

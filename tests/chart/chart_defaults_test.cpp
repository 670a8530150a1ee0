// The chart defaults, the layer-code callback chain (photos blended over the
// chart, the unfilled-area fill, the grid, the link that publishes the image),
// the port and station symbols, the map-source selector and its check, the
// layer-choice reset and the pane-state recorders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_defaults.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_tovrine.h"
#include "chart_env.h"
#include "menu_capture.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/model.h"
#include "runtime/t_nvram.h"
#include "support/database_env.h"
#include "support/hook_double.h"
#include "support/log_capture.h"
#include "support/photo_writer.h"
#include "support/temp_root.h"
#include "text/phrases.h"
#include "ui/u_alarm_msg.h"
#include "vendorkit/gr_raster.h"
#include "vendorkit/vendorkit_hooks.h"

// The chart task's shared statics.
using namespace t_chart;

namespace chart_defaults_test {

using ChartHookDouble = test_support::HookDouble<CHART_HOOKS, CHART_defaultHooks, CHART_vSetHooks>;
using VendorHookDouble = test_support::HookDouble<VENDORKIT_HOOKS, VENDORKIT_defaultHooks, VENDORKIT_vSetHooks>;

constexpr U32 kW = 1024, kH = 768;

// Gives the eModel of the first row in s_modelFeatures that fits. A row counts as abroad when at
// least one of the four international flags is set, so a single bit is enough. A result of 0 means
// that no row matched; the callers store the result without testing for that.
U32 model_where(bool international) {
  for (const MODEL_FEATURES& row : s_modelFeatures) {
    const bool abroad = (row.support_flags & (MODEL_FEATURE_INTERNATIONAL_1 | MODEL_FEATURE_INTERNATIONAL_2 |
                                              MODEL_FEATURE_INTERNATIONAL_3 | MODEL_FEATURE_INTERNATIONAL_4)) != 0;
    if (abroad == international) return row.eModel;
  }
  return 0;
}

// Stored with DB_NEVER_EXPIRES so the model cannot age out during a test. It has to be in the
// database before T_CHART_vSetDefaultSettings runs, because the depth units and the layer word
// depend on it, and it has to be written again after H_DATABASE_vInit, as the depth test does.
void set_model(U32 model) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("SMDL"), model, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// RGB565 blend of one pixel as the photo layer's rule gives it.
COLOR blend(COLOR photo, COLOR chart, U32 a) {
  const U32 b = 256 - a;
  const U32 r = (((photo >> 11) & 31) * b + ((chart >> 11) & 31) * a) >> 8;
  const U32 g = (((photo >> 5) & 63) * b + ((chart >> 5) & 63) * a) >> 8;
  const U32 bl = ((photo & 31) * b + (chart & 31) * a) >> 8;
  return static_cast<COLOR>((r << 11) | (g << 5) | bl);
}

// ---- Defaults ----

class ChartDefaultsTest : public SvcFixture {
 protected:
  // The base fixture comes first, then an empty database and the unit conversion that the depth
  // expectations call. The hook double is only refreshed here; MapSourceTest is the fixture that
  // installs it.
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_CHART_LAYERS_vResetForTests();
    hooks_.fresh();
  }
  // The t_chart statics outlive a fixture, so the layer indices go back to 0 and -1 here. Without
  // that, the 3 and 2 set by the first test would leak into whichever test runs next. The base
  // TearDown comes last, mirroring SetUp.
  void TearDown() override {
    hooks_.uninstall();
    T_CHART_LAYERS_vResetForTests();
    s_u32BaseLayerIndex = 0;
    s_s32OverlayLayerIndex = -1;
    SvcFixture::TearDown();
  }
  // The parameter is a reference to five characters, four letters and the terminator, so an id of
  // another length does not compile. A failed fetch is reported with the id but does not stop the
  // test; the caller then goes on with -1, which is not one of the expected depths.
  static float depth(const char (&id)[5]) {
    float v = -1;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FOURCC(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  // 0xDEAD is a marker that matches no expected value, so an item that is missing also fails the
  // caller's comparison instead of passing by luck as 0.
  static U32 u32(const char (&id)[5]) {
    U32 v = 0xDEAD;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  // Fetches the attributes alone; the value and the other outputs are passed as null. The id is
  // already packed here, so callers working from a run-time string build it with MAKE_FOURCHARID.
  static DATA_TYPE type_of(FOURCHARID id) {
    DB_ATTRIBUTES a{};
    EXPECT_TRUE(H_DATABASE_bFetch(id, nullptr, nullptr, &a));
    return a.DataType;
  }
  // TRUE when a write with P_DEFAULT_SETTING cannot replace the item: its
  // owner is stronger.
  static bool owned_strongly(FOURCHARID id) {
    // Works by probing: it reads the current value, tries to write a different one at
    // P_DEFAULT_SETTING and looks at whether the database turned it down.
    DB_DATA_TYPE before{};
    H_DATABASE_bFetch(id, &before, nullptr, nullptr);
    DB_DATA_TYPE other = before;
    // Flipping bits makes sure the probe differs from what is stored, for example 1 becomes 0x54.
    // The union is changed as a raw word, so this works for float items too, whatever number the
    // new bits happen to spell.
    other.u32Val ^= 0x55;
    // The update's return is read as non-FALSE for a refused write, the reverse of a success flag.
    const bool refused = H_DATABASE_bUpdateValue(id, other, P_DEFAULT_SETTING) != FALSE;
    // An accepted probe has already overwritten the item, so the saved value is put back at the
    // same priority and the check leaves the item's value unchanged for later expectations.
    if (!refused) H_DATABASE_bUpdateValue(id, before, P_DEFAULT_SETTING);
    return refused;
  }
  ChartHookDouble hooks_;
};

// Uses a home model and an unforced call on an empty database, so every item is newly created and
// must show both its default value and its stored type.
TEST_F(ChartDefaultsTest, EveryItemGetsItsValueAndType) {
  set_model(model_where(false));
  // These two indices are what CLMB and CLMO must report below. Values other than the resting 0
  // and -1 show that the defaults publish the current statics and not fixed numbers.
  s_u32BaseLayerIndex = 3;
  s_s32OverlayLayerIndex = 2;
  T_CHART_vSetDefaultSettings(FALSE);
  struct Row {
    const char* id;
    U32 value;
    DATA_TYPE type;
  };
  const Row rows[] = {
      {"SCMB", 1, D_UNKNOWN}, {"SCOE", FALSE, D_UNKNOWN}, {"SCLG", FALSE, D_UNKNOWN}, {"SCSS", TRUE, D_UNKNOWN},
      {"SCDL", 3, D_UNKNOWN}, {"SCOT", 0, D_UNKNOWN},     {"SCON", 0, D_UNKNOWN},     {"SCSN", 1, D_UNKNOWN},
      {"SCHD", TRUE, D_DEPTH}, {"SCRZ", TRUE, D_DEPTH},   {"SCCL", 1, D_UNKNOWN},     {"SCOL", 1, D_UNKNOWN},
      {"SCRL", 1, D_UNKNOWN}, {"SCDC", 4, D_UNKNOWN},     {"SCOC", 4, D_SIGNED32},    {"SCRC", 4, D_SIGNED32},
      {"IPCG", 0, D_UNKNOWN}, {"CART", 0, D_UNKNOWN},     {"CLMB", 3, D_UNKNOWN},     {"CLMO", 2, D_SIGNED32},
      {"CALT", 0, D_UNKNOWN}, {"SCSL", 0, D_UNKNOWN},     {"CLMR", FALSE, D_UNKNOWN}, {"SCDT", TRUE, D_UNKNOWN},
      {"SCTS", FALSE, D_UNKNOWN}, {"SCYS", FALSE, D_UNKNOWN}, {"SCSY", 0, D_UNKNOWN},
  };
  for (const Row& r : rows) {
    // The row holds a plain pointer, which the fixed-size array helpers above do not accept, so
    // the id is packed letter by letter.
    const FOURCHARID id = MAKE_FOURCHARID(r.id[0], r.id[1], r.id[2], r.id[3]);
    U32 v = 0xDEAD;
    EXPECT_TRUE(H_DATABASE_bFetchU32(id, &v, nullptr, nullptr)) << r.id;
    EXPECT_EQ(v, r.value) << r.id;
    EXPECT_EQ(type_of(id), r.type) << r.id;
  }
  // The layer switches come with them.
  EXPECT_EQ(u32("SLAY"), 0xFFFFFFFFu);
  // The single switch is stored as a Boolean item of its own beside the SLAY word, so it is
  // fetched through the Boolean call.
  BOOLEAN on = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FOURCC("JL27"), &on, nullptr, nullptr));
  EXPECT_TRUE(on);
}

// Runs the forced defaults once for a home model and once for one abroad. SCSD, for example, must
// be 15 ft at home and 5 m abroad, both held in the internal distance unit. SCLO is 0 in both
// columns, so its row proves the value and the type but says nothing about the unit.
TEST_F(ChartDefaultsTest, DepthsInFeetAtHomeAndMetresAbroad) {
  struct Depth {
    const char id[5];
    double feet, metres;
  };
  const Depth depths[] = {{"SCSD", 15, 5}, {"SM10", 20, 6}, {"SX10", 30, 9}, {"SCRD", 20, 6},
                          {"SCRQ", 30, 9}, {"SCHZ", 10, 3}, {"SCOZ", 10, 3}, {"SCLO", 0, 0}};
  for (const bool abroad : {false, true}) {
    // Starts each pass from an empty database, so a depth left by the home pass cannot satisfy the
    // check for the pass abroad. The model goes in afterwards because this call drops it.
    H_DATABASE_vInit();
    set_model(model_where(abroad));
    T_CHART_vSetDefaultSettings(TRUE);
    for (const Depth& d : depths) {
      const double expected = abroad ? dConvertToInternal(d.metres, D_DISTANCE, U_METRES)
                                     : dConvertToInternal(d.feet, D_DISTANCE, U_FEET);
      EXPECT_FLOAT_EQ(depth(d.id), static_cast<float>(expected)) << d.id << " abroad " << abroad;
      EXPECT_EQ(type_of(MAKE_FOURCHARID(d.id[0], d.id[1], d.id[2], d.id[3])), D_DEPTH) << d.id;
    }
  }
  // 5 m is not 15 ft: the two columns really differ.
  EXPECT_NE(dConvertToInternal(5, D_DISTANCE, U_METRES), dConvertToInternal(15, D_DISTANCE, U_FEET));
}

// Goes through two calls on the same database. The unforced call must leave values held at P_NVR
// alone, apart from CLMR, which turns from TRUE to FALSE. The forced call must then replace them
// and leave the items too strong for a P_DEFAULT_SETTING write. The model is one abroad, so SCSD
// ends at 5 m, and the SLAY word has bits 16 and 17 clear, where the home model in the first test
// has all bits set.
TEST_F(ChartDefaultsTest, ForcedDefaultsOwnTheItemsAndOrdinaryOnesLeaveLoadedValues) {
  set_model(model_where(true));
  // Values loaded from the settings file (the store's priority).
  H_DATABASE_bUpdateValueU32(FOURCC("SCMB"), 2, P_NVR);
  // A raw internal value, stored without conversion, so it equals neither the 15 ft nor the 5 m
  // default and its survival is easy to tell.
  H_DATABASE_bUpdateValueFloat(FOURCC("SCSD"), 123.0f, P_NVR);
  H_DATABASE_bUpdateValueU32(FOURCC("SCSL"), 6, P_NVR);
  H_DATABASE_bUpdateValueBoolean(FOURCC("CLMR"), TRUE, P_NVR);
  T_CHART_vSetDefaultSettings(FALSE);
  EXPECT_EQ(u32("SCMB"), 2u);
  EXPECT_FLOAT_EQ(depth("SCSD"), 123.0f);
  EXPECT_EQ(u32("SCSL"), 6u);
  // The two items that always take P_NORMAL.
  EXPECT_EQ(u32("CLMR"), static_cast<U32>(FALSE));
  // The probe shows ownership separately from the value: CLMR and SCDT hold against a default
  // write even though the call was not forced, while SCOE below gives way.
  EXPECT_TRUE(owned_strongly(FOURCC("CLMR")));
  EXPECT_TRUE(owned_strongly(FOURCC("SCDT")));
  EXPECT_FALSE(owned_strongly(FOURCC("SCOE")));  // a new item at P_DEFAULT_SETTING
  // The same items are now expected at their factory values, so this call has to come after the
  // checks of the unforced one.
  T_CHART_vSetDefaultSettings(TRUE);
  EXPECT_EQ(u32("SCMB"), 1u);
  EXPECT_FLOAT_EQ(depth("SCSD"), static_cast<float>(dConvertToInternal(5, D_DISTANCE, U_METRES)));
  EXPECT_FLOAT_EQ(depth("SCRD"), static_cast<float>(dConvertToInternal(6, D_DISTANCE, U_METRES)));
  EXPECT_FLOAT_EQ(depth("SCRQ"), static_cast<float>(dConvertToInternal(9, D_DISTANCE, U_METRES)));
  EXPECT_FLOAT_EQ(depth("SCHZ"), static_cast<float>(dConvertToInternal(3, D_DISTANCE, U_METRES)));
  EXPECT_EQ(u32("SCSL"), 0u);
  // A sample across the kinds of item: plain numbers, depths, the layer word and one single layer
  // switch.
  for (const char* id : {"SCMB", "SCSD", "SCRD", "SCRQ", "SCHZ", "SCOZ", "SCSL", "CALT", "SCSY", "SLAY", "JL16"}) {
    EXPECT_TRUE(owned_strongly(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]))) << id;
  }
  // Forced: the international layer word.
  EXPECT_EQ(u32("SLAY"), 0xFFFCFFFFu);
}

// The first boot's reset (forced, the quick set-up pending: "SQCD" absent or
// FALSE) leaves the items the testing aid gave at start, a ready card's map
// source among them; a reset once the set-up is done, and the items not
// given, take the factory values.
TEST_F(ChartDefaultsTest, ItemsGivenAtStartOutliveTheFirstBootsReset) {
  set_model(model_where(false));
  // The given items are kept outside the database, so one call before the loop serves all three
  // cases although each case empties the database.
  T_NVRAM_vSetTestItems("SCSL=1,SCDL=1");
  enum class Quick { kAbsent, kPending, kDone };
  const struct {
    Quick quick;
    U32 scsl, scdl;
  } cases[] = {{Quick::kAbsent, 1, 1}, {Quick::kPending, 1, 1}, {Quick::kDone, 0, 3}};
  // Both items are given as 1, while their factory values are 0 and 3. A result of 1 therefore
  // means the item was held, and 0 or 3 means the reset went through.
  for (const auto& c : cases) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FOURCC("SCSL"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SCDL"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SCMB"), 2, P_NORMAL);  // stored, not given
    // For kAbsent the item is not written at all, which is a different state from FALSE; both must
    // count as a set-up still pending.
    if (c.quick != Quick::kAbsent) {
      H_DATABASE_bUpdateEverythingBoolean(FOURCC("SQCD"), c.quick == Quick::kDone ? TRUE : FALSE, P_NORMAL,
                                          D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
    T_CHART_vSetDefaultSettings(TRUE);
    EXPECT_EQ(u32("SCSL"), c.scsl) << static_cast<int>(c.quick);
    EXPECT_EQ(u32("SCDL"), c.scdl) << static_cast<int>(c.quick);
    EXPECT_EQ(u32("SCMB"), 1u) << static_cast<int>(c.quick);
    // The rest of the table is written all the same.
    EXPECT_EQ(u32("SCDC"), 4u) << static_cast<int>(c.quick);
  }
  // The same question for an ordinary (not forced) set-up: never held.
  EXPECT_EQ(T_NVRAM_bGivenItemHolds(FOURCC("SCSL"), TRUE), FALSE);  // "SQCD" TRUE from the last case
  // Emptying the database removes the TRUE left in SQCD by the last case, so the set-up is pending
  // again. SCSL then holds for a forced reset only, and SCMB does not hold because it was never
  // given.
  H_DATABASE_vInit();
  EXPECT_EQ(T_NVRAM_bGivenItemHolds(FOURCC("SCSL"), TRUE), TRUE);
  EXPECT_EQ(T_NVRAM_bGivenItemHolds(FOURCC("SCSL"), FALSE), FALSE);
  EXPECT_EQ(T_NVRAM_bGivenItemHolds(FOURCC("SCMB"), TRUE), FALSE);
  // Clears the given list, which H_DATABASE_vInit does not touch. If it stayed, SCSL and SCDL
  // would still count as given in later tests.
  T_NVRAM_vResetForTests();
  EXPECT_EQ(T_NVRAM_bGivenAtStart(FOURCC("SCSL")), FALSE);
}

// Each static and two of the database items are first set to something other than their start
// value, so a field the reset forgets shows up as a failure. Left and right panes get different
// numbers for the same reason.
TEST_F(ChartDefaultsTest, ResetLayerIndicesPublishesTheStartValuesForBothPanes) {
  test_support::LogCapture log;
  s_u32BaseLayerIndex = 4;
  s_s32OverlayLayerIndex = 2;
  s_u8MapWeaverUserDataAlpha = 10;
  s_u32BaseLayerIndexR = 5;
  s_s32OverlayLayerIndexR = 1;
  s_u8MapWeaverUserDataAlphaR = 20;
  // The cache ids are only compared with null afterwards, so one non-null string does for all four
  // pointers.
  const char* id = "CACHE";
  s_pBaseCacheID = s_pOverlayCacheID = s_pBaseCacheIDR = s_pOverlayCacheIDR = id;
  H_DATABASE_bUpdateValueU32(FOURCC("CALT"), 50, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("CART"), 60, P_NORMAL);
  T_CHART_vResetLayerIndices();
  EXPECT_EQ(s_u32BaseLayerIndex, 0u);
  EXPECT_EQ(s_s32OverlayLayerIndex, -1);
  EXPECT_EQ(s_u8MapWeaverUserDataAlpha, 255);
  EXPECT_EQ(s_u32BaseLayerIndexR, 0u);
  EXPECT_EQ(s_s32OverlayLayerIndexR, -1);
  EXPECT_EQ(s_u8MapWeaverUserDataAlphaR, 255);
  EXPECT_EQ(s_pBaseCacheID, nullptr);
  EXPECT_EQ(s_pOverlayCacheID, nullptr);
  EXPECT_EQ(s_pBaseCacheIDR, nullptr);
  EXPECT_EQ(s_pOverlayCacheIDR, nullptr);
  struct Item {
    const char id[5];
    S32 value;
  };
  for (const Item& it : {Item{"CALT", 0}, Item{"CLMB", 0}, Item{"CLMO", -1}, Item{"CLGB", 0}, Item{"CLGO", -1},
                         Item{"CLRO", -1}, Item{"CLGR", -1}, Item{"CART", 0}}) {
    // 99 is none of the expected values, so an item that was not published cannot pass.
    S32 v = 99;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FOURCC(it.id), &v, nullptr, nullptr)) << it.id;
    EXPECT_EQ(v, it.value) << it.id;
  }
  // The wording of the log line is part of the check; changing the message in the reset means
  // changing it here as well.
  EXPECT_TRUE(log.contains("T_CHART_vResetLayerIndices: update CLMB to 0, CLMO to -1"));
}

TEST_F(ChartDefaultsTest, SatelliteOptionNeedsAnAerialBaseAndATwoDimensionalOverlay) {
  // The chart layer list: 0 an aerial card (display type 2, "AER"), 1 a
  // lake-chart card ("2D", display type 1), 2 and 3 an edge-mark card ("2D"
  // and its folder "3D").
  test_support::TempRoot root;
  // The folder has to exist before the edge-mark card is added, since it is what gives that card
  // its second record. One record each for the first two cards and two for this one make the four
  // asserted below.
  std::filesystem::create_directories(root.host("/mnt/mmc1/3D/scmaster"));
  U_CHART_GENERIC_vResetLayerListForTests();
  U_CHART_GENERIC_vAddCard(SATVIEW, 0);
  U_CHART_GENERIC_vAddCard(SHOALCRAFT, 0);
  U_CHART_GENERIC_vAddCard(EDGEMARKS, 1);
  // These are ASSERTs because the cases below address layers by position; with another list every
  // index would mean a different layer.
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 4u);
  ASSERT_STREQ(U_CHART_GENERIC_pGetLayerID(3), "3D");
  struct Case {
    U32 base;
    S32 overlay;
    S32 colours;  // the pane's overlay depth colours; 99: not written
    U32 expected;
  };
  // The option is 0 unless the base is aerial and the overlay is a 2D layer in the list. For a
  // valid pair it is 2 when the pane's overlay colours are -1, and 1 otherwise, including when the
  // item is absent.
  const Case cases[] = {
      {0, 1, 4, 1},  {0, 1, -1, 2}, {0, 1, 99, 1}, {0, 2, -1, 2},   // an aerial base over a 2D overlay
      {4, 1, -1, 0},                                                // no such base
      {1, 2, -1, 0}, {2, 1, -1, 0},                                 // a map base
      {0, -1, -1, 0},                                               // no overlay
      {0, 3, -1, 0}, {0, 0, -1, 0},                                 // a 3D or aerial overlay
      {0, 4, -1, 0},                                                // an overlay outside the list
  };
  for (const bool right : {false, true}) {
    for (const Case& c : cases) {
      // Empties the database for each case, so that for 99 the colours item is really absent and
      // not left over from the case before.
      H_DATABASE_vInit();
      // The other pane's colours say the opposite, so a mix-up shows.
      if (c.colours != 99) H_DATABASE_bUpdateValueS32(FOURCC(right ? "SCRC" : "SCOC"), c.colours, P_NORMAL);
      // For the case 0, 1, 4 the other pane gets -1, so reading the wrong item would give 2 where
      // 1 is expected. For a case with -1 the other pane gets 4, which would give 1 where 2 is
      // expected.
      H_DATABASE_bUpdateValueS32(FOURCC(right ? "SCOC" : "SCRC"), c.colours == -1 ? 4 : -1, P_NORMAL);
      T_CHART_vSetSatelliteLayer(c.base, c.overlay, right ? TRUE : FALSE);
      EXPECT_EQ(T_CHART_u32SatelliteMapOption(right ? TRUE : FALSE), c.expected)
          << right << " " << c.base << " " << c.overlay << " " << c.colours;
    }
  }
  // Each pane keeps its own option.
  H_DATABASE_bUpdateValueS32(FOURCC("SCOC"), -1, P_NORMAL);
  // Both panes are set before either is read, so a single shared option would show the right
  // pane's 0 for the left one too.
  T_CHART_vSetSatelliteLayer(0, 1, FALSE);
  T_CHART_vSetSatelliteLayer(1, 0, TRUE);
  EXPECT_EQ(T_CHART_u32SatelliteMapOption(FALSE), 2u);
  EXPECT_EQ(T_CHART_u32SatelliteMapOption(TRUE), 0u);
  // The layer list is shared between tests, and the fixture's TearDown does not call this reset,
  // so the cards added here are removed by hand.
  U_CHART_GENERIC_vResetLayerListForTests();
}

// The first argument is the state and the second picks the pane, TRUE for the right one. The calls
// go through left only and then right only, so a flag shared by both panes would fail.
TEST_F(ChartDefaultsTest, TransparencyRegistrationIsKeptPerPane) {
  T_CHART_bSetTransparencyRegister(TRUE, FALSE);
  EXPECT_TRUE(T_CHART_bTransparencyRegistered(FALSE));
  EXPECT_FALSE(T_CHART_bTransparencyRegistered(TRUE));
  T_CHART_bSetTransparencyRegister(TRUE, TRUE);
  T_CHART_bSetTransparencyRegister(FALSE, FALSE);
  EXPECT_FALSE(T_CHART_bTransparencyRegistered(FALSE));
  EXPECT_TRUE(T_CHART_bTransparencyRegistered(TRUE));
  // Leaves both panes unregistered, since the registration is not reset by the fixture.
  T_CHART_bSetTransparencyRegister(FALSE, TRUE);
}

// ---- Map source ----

struct Cards {
  bool vx;        // in-house map data on the card in slot 1 (assumed, no
                  // chart file: chart_tovrine_detail_test.cpp has real ones)
  S32 slot0;      // s_eSlotType[0]
  bool chart;     // slot 0 vendor charts
  bool chip;      // slot 0 fishing chip
};
Cards g_cards;

class MapSourceTest : public ChartDefaultsTest {
 protected:
  // Adds to the base set-up what the selector talks to: installed hooks, the menu mailbox and the
  // alarm mailbox. TALR holds the id of M_ALARM, the same mailbox that notes() empties, so a
  // posted note can be picked up there.
  void SetUp() override {
    ChartDefaultsTest::SetUp();
    hooks_.install();
    chart_test::publish_menu_mailbox();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  }
  // Puts the card and selector statics back to no card and Auto before the base TearDown
  // uninstalls the hooks. A card left behind would add sources to the list in a later test.
  void TearDown() override {
    U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(1, FALSE);
    s_aChartDeviceType[0] = CHART_DEVICE_TYPE{FALSE, FALSE};
    s_eSlotType = {UNKNOWN, UNKNOWN};
    s_MapPicker = 0;
    s_bMovinandBathorix = FALSE;
    ChartDefaultsTest::TearDown();
  }
  // The notes posted to the alarm task.
  static std::vector<std::string> notes() {
    // Empties the mailbox, so each call returns only what was posted since the last one. Messages
    // that are not an alarm with a text are dropped but still released.
    std::vector<std::string> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_ALARM)) {
      const auto* m = reinterpret_cast<const ALARM_SET_MESSAGE*>(h);
      // The text is copied into a string before the message is released on the next line, so the
      // result does not depend on the message's memory.
      if (m->header.Cmd == CMD_ID_SET_ALARM && m->pMessageString != nullptr) out.emplace_back(m->pMessageString);
      H_MEMORY_vDumpMail(h);
    }
    return out;
  }
};

// Choice 4 needs the in-house map data, choice 5 a fitting type in slot 0 (2 and 6 are accepted, 1
// and 7 are not), and choice 6 either vendor charts or a fishing chip there. Choices 1, 2 and 7
// stay without a card. A choice that loses its source must become 0 in both SCSL and s_MapPicker
// and post exactly one note.
TEST_F(MapSourceTest, AChoiceWhoseSourceIsGoneFallsBackToAutoWithANote) {
  struct Case {
    U32 choice;
    Cards cards;
    bool reset;
  };
  const Case cases[] = {
      {4, {false, -1, false, false}, true},  {4, {true, -1, false, false}, false},
      {5, {false, 1, false, false}, true},   {5, {false, 2, false, false}, false},
      {5, {false, 6, false, false}, false},  {5, {false, 7, false, false}, true},
      {6, {false, -1, false, false}, true},  {6, {false, 0, true, false}, false},
      {6, {false, 0, false, true}, false},   {1, {false, -1, false, false}, false},
      {7, {false, -1, false, false}, false}, {2, {false, -1, false, false}, false},
  };
  for (const Case& c : cases) {
    g_cards = c.cards;
    U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(1, g_cards.vx ? TRUE : FALSE);
    s_aChartDeviceType[0] = CHART_DEVICE_TYPE{g_cards.chart ? TRUE : FALSE, g_cards.chip ? TRUE : FALSE};
    s_eSlotType[0] = static_cast<SC_MAP_CARD_TYPE>(c.cards.slot0);
    H_DATABASE_bUpdateValueU32(FOURCC("SCSL"), c.choice, P_NORMAL);
    T_CHART_vRegisterMapPickerMenuItem();
    U32 scsl = 99;
    H_DATABASE_bFetchU32(FOURCC("SCSL"), &scsl, nullptr, nullptr);
    EXPECT_EQ(scsl, c.reset ? 0u : c.choice) << c.choice << " " << c.cards.slot0;
    EXPECT_EQ(s_MapPicker, c.reset ? 0u : c.choice);
    const std::vector<std::string> posted = notes();
    if (c.reset) {
      // Stops the test when the count is wrong, because the next line reads the first element.
      ASSERT_EQ(posted.size(), 1u) << c.choice;
      EXPECT_EQ(posted[0], "Selected Chart Card not found. Switching to Auto Map Source");
    } else {
      EXPECT_TRUE(posted.empty()) << c.choice;
    }
    // Discards the menu messages of this round, which this test does not check, so they do not
    // pile up in the mailbox.
    chart_test::take_menu_messages();
  }
}

// In these cases 0 and 1 are always listed, 4 comes with the in-house data, 5 with a fitting slot
// type, 6 with charts or a chip, and 7 only while the in-house data is missing. With everything
// present the list is therefore 0, 1, 4, 5, 6. The Bathorix flag changes the name of entry 1 but
// not the values.
TEST_F(MapSourceTest, TheListNamesTheSourcesThatAreThere) {
  struct Case {
    Cards cards;
    BOOLEAN bathorix;
    std::vector<U32> values;
  };
  const Case cases[] = {
      {{false, -1, false, false}, FALSE, {0, 1, 7}},
      {{true, -1, false, false}, TRUE, {0, 1, 4}},
      {{false, 3, false, false}, FALSE, {0, 1, 5, 7}},
      {{false, 0, true, false}, FALSE, {0, 1, 6, 7}},
      {{false, 0, false, true}, FALSE, {0, 1, 6, 7}},
      {{true, 6, true, true}, FALSE, {0, 1, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    g_cards = c.cards;
    U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(1, g_cards.vx ? TRUE : FALSE);
    s_aChartDeviceType[0] = CHART_DEVICE_TYPE{g_cards.chart ? TRUE : FALSE, g_cards.chip ? TRUE : FALSE};
    s_eSlotType[0] = static_cast<SC_MAP_CARD_TYPE>(c.cards.slot0);
    s_bMovinandBathorix = c.bathorix;
    T_CHART_vRegisterMapPickerMenuItem();
    const T_CHART_MAP_PICKER_LIST list = T_CHART_MapPickerList();
    // The count must match before the loop, which uses the list's own count to index the expected
    // values.
    ASSERT_EQ(list.count, c.values.size());
    for (U32 i = 0; i < list.count; ++i) EXPECT_EQ(list.values[i], c.values[i]) << i;
    EXPECT_STREQ((*list.texts[0])[0], "Auto");
    EXPECT_STREQ((*list.texts[1])[0], c.bathorix != FALSE ? "Bathorix" : "Korvel");
    const std::vector<chart_test::MenuMessage> m = chart_test::take_menu_messages();
    // Exactly two messages in a fixed order: the old entry is taken out before the new one is
    // registered with the current choices. Titles and tabs are compared by address, so they must
    // be the shared phrase objects and not equal texts.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].cmd, CMD_ID_UNREGISTER_MENU_ITEM);
    EXPECT_EQ(m[0].title, &Map_Source);
    EXPECT_EQ(m[0].tab, &Chart);
    EXPECT_EQ(m[1].cmd, CMD_ID_REGISTER_MENU_ITEM);
    EXPECT_EQ(m[1].title, &Map_Source);
    EXPECT_EQ(m[1].tab, &Chart);
    EXPECT_EQ(m[1].priority, MENU_CHART_SELECT);
    EXPECT_EQ(m[1].fcid, FOURCC("SCSL"));
    ASSERT_EQ(m[1].choices, c.values.size());
    for (U32 i = 0; i < m[1].choices; ++i) EXPECT_EQ(m[1].values[i], c.values[i]);
  }
  // "Quorvellin VX" chosen with no card: Auto, the internal chart and the basemap.
  g_cards = Cards{false, -1, false, false};
  U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(1, FALSE);
  s_aChartDeviceType[0] = CHART_DEVICE_TYPE{FALSE, FALSE};
  s_eSlotType[0] = UNKNOWN;
  // Choice 4 has lost its source here, and the rebuilt list has three entries; the third, at index
  // 2, must be the basemap phrase.
  H_DATABASE_bUpdateValueU32(FOURCC("SCSL"), 4, P_NVR);
  T_CHART_vRegisterMapPickerMenuItem();
  const T_CHART_MAP_PICKER_LIST list = T_CHART_MapPickerList();
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.texts[2], &Map_Source_Quorvellin_Basemap);
  EXPECT_STREQ((*list.texts[2])[0], "Quorvellin Basemap");
}

}  // namespace chart_defaults_test

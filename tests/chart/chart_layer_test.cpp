// The chart's layer groups: the output lists of every selection, the lazy
// rebuild, SLAY and the 28 switches, the kit's creek-bed and seabed switches,
// the custom submenu and the question whether custom layers apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_state.h"
#include "menu_capture.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/model.h"
#include "runtime/svc_clock.h"
#include "support/database_env.h"
#include "support/hook_double.h"
#include "support/svc_fixture.h"
#include "text/phrases.h"
#include "vendorkit/pltr_draw.h"

namespace chart_layer_test {

using ChartHookDouble = test_support::HookDouble<CHART_HOOKS, CHART_defaultHooks, CHART_vSetHooks>;

// The groups and layer codes a list array holds, up to their terminators.
std::vector<U8> groups_out() {
  std::vector<U8> out;
  // A group list ends at 0xFF and not at 0, so a 0 inside it would be read as a group number. The
  // walk has no length limit and relies on the terminator being there.
  for (const U8* g = T_CHART_LAYERS_pu8GetGroupListPointer()[0]; *g != 0xFF; ++g) out.push_back(*g);
  return out;
}
std::vector<U8> layers_out() {
  std::vector<U8> out;
  // Layer codes end at 0, unlike the groups, so 0 cannot serve as a code. Mixing up the two
  // terminators would carry the walk past the end of the list.
  for (const U8* c = T_CHART_LAYERS_pu8GetLayerListPointer()[0]; *c != 0; ++c) out.push_back(*c);
  return out;
}

// The same, computed from the tables for a selection of group lists.
std::vector<U8> groups_of(const LAYER_GROUP_LIST* lists) {
  std::vector<U8> out;
  // The first byte of a list is its group number, and the outer array ends at nullptr. The order
  // of the table is kept, so tests that compare with this result check the order of the groups as
  // well as their membership.
  for (; *lists != nullptr; ++lists) out.push_back((*lists)[0]);
  return out;
}

// Reads the stored layer word and reports a test failure when it is absent or no longer valid. The
// checks do not stop the test, so after a failed fetch the caller may go on with 0.
U32 slay() {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FOURCC("SLAY"), &v, &valid, nullptr));
  EXPECT_TRUE(valid);
  return v;
}

// Unlike slay(), this does not ask whether the value is still valid. It checks that the fetch
// succeeds, so a switch that was never written shows up as a failure and not as FALSE.
BOOLEAN switch_on(FOURCHARID id) {
  BOOLEAN v = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(id, &v, nullptr, nullptr));
  return v;
}

// The first model of the table with (or without) an international bit, or 0.
U32 model_where(bool international) {
  for (const MODEL_FEATURES& row : s_modelFeatures) {
    // One of the four bits is enough to make a model international. The masked value is compared
    // with 0, so a row with several of them set is treated the same.
    const bool abroad = (row.support_flags & (MODEL_FEATURE_INTERNATIONAL_1 | MODEL_FEATURE_INTERNATIONAL_2 |
                                              MODEL_FEATURE_INTERNATIONAL_3 | MODEL_FEATURE_INTERNATIONAL_4)) != 0;
    if (abroad == international) return row.eModel;
  }
  return 0;
}
U32 international_model() { return model_where(true); }
U32 domestic_model() { return model_where(false); }

// Starts each test with a fresh database, a reset layer module, both kit switches on and a
// domestic model. SLAY is left unwritten, and some tests depend on that to reach the model
// default. The kit switches are global state, so they are put back at the end as well as set at
// the start. The model must be written after H_DATABASE_vInit.
class ChartLayerTest : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    T_CHART_LAYERS_vResetForTests();
    pl_CreekBedsOn(1);
    pl_NatureOfSeabedOn(1);
    hooks_.fresh();
    set_model(domestic_model());
  }
  void TearDown() override {
    hooks_.uninstall();
    T_CHART_LAYERS_vResetForTests();
    pl_CreekBedsOn(1);
    pl_NatureOfSeabedOn(1);
    SvcFixture::TearDown();
  }
  // Writes the word straight to the database and bypasses the layer module, so the module is not
  // told that its lists are out of date. Tests use this to set a starting word without leaving a
  // rebuild pending.
  void set_slay(U32 v) { H_DATABASE_bUpdateValueU32(FOURCC("SLAY"), v, P_NORMAL); }
  void set_model(U32 model) {
    // The model is stored without a time-out, so it stays valid in the test that moves the clock
    // forward to expire SLAY.
    H_DATABASE_bUpdateEverythingU32(FOURCC("SMDL"), model, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  ChartHookDouble hooks_;
};

TEST_F(ChartLayerTest, TablesHoldTwentyEightGroupsWithTheirSwitchesAndBits) {
  for (U32 i = 0; i < T_CHART_LAYER_GROUPS; ++i) {
    // The row index, the group number, the bit and the digits of the switch name must agree. Row
    // 27 has the bit 0x08000000 and the name JL27. Code that turns a switch into a bit goes wrong
    // if a row is moved.
    const JOI_GROUP_INFO& g = s_sJoiLayerGroups[i];
    EXPECT_EQ(g.u8JoiGroupNumber, i);
    EXPECT_EQ(g.u32FeatureMask, 1u << i);
    const char name[5] = {'J', 'L', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
    EXPECT_EQ(g.fcidFeatureControl, MAKE_FOURCHARID(name[0], name[1], name[2], name[3])) << name;
    // Row 27 is the one row without a title. The menu test reads the titles by row index, so the
    // untitled row has to stay behind the titled ones.
    EXPECT_EQ(g.pTitle == nullptr, i == 27) << i;
  }
  // The two presentation switches carry no lists.
  EXPECT_EQ(s_sJoiLayerGroups[16].pu8JoiGroups[0], nullptr);
  EXPECT_EQ(s_sJoiLayerGroups[17].pu8JoiGroups[0], nullptr);
  EXPECT_EQ(groups_of(s_pChartDeclutterGroups), (std::vector<U8>{5}));
  EXPECT_EQ(groups_of(s_pChartBasicGroups), (std::vector<U8>{5, 1, 15, 20}));
  // The selections nest. The four basic groups 5, 1, 15, 20 close the navigation list, and the
  // whole navigation list closes the underwater one. A change to the basic groups therefore has to
  // be made in all three tables.
  EXPECT_EQ(groups_of(s_pChartNavigationGroups), (std::vector<U8>{13, 14, 17, 7, 6, 3, 10, 9, 5, 1, 15, 20}));
  EXPECT_EQ(groups_of(s_pChartUnderwaterGroups),
            (std::vector<U8>{29, 26, 28, 4, 2, 13, 14, 17, 7, 6, 3, 10, 9, 5, 1, 15, 20}));
}

TEST_F(ChartLayerTest, CustomWithEveryGroupOnGivesThirtyGroupsAndOneHundredThirtyOneCodes) {
  // All 32 bits are set although there are 28 groups. The four upper bits have no row and must not
  // add anything to the lists.
  set_slay(0xFFFFFFFFu);
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  // There are more groups than switches because one row can hold several lists: bit 20 alone gives
  // 22, 24, 25 and 31. Bits 16 and 17 give none.
  const std::vector<U8> groups = groups_out();
  EXPECT_EQ(groups, (std::vector<U8>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 15, 16, 17, 18, 20, 21, 22, 24, 25, 31,
                                     23, 30, 26, 27, 28, 29, 32, 19}));
  const std::vector<U8> layers = layers_out();
  ASSERT_EQ(layers.size(), 131u);
  // The first group's codes first, the seabed areas last.
  EXPECT_EQ(std::vector<U8>(layers.begin(), layers.begin() + 15),
            (std::vector<U8>{144, 145, 146, 96, 97, 98, 136, 137, 138, 124, 93, 92, 94, 45, 46}));
  EXPECT_EQ(std::vector<U8>(layers.end() - 3, layers.end()), (std::vector<U8>{84, 85, 86}));
  // Terminators stay inside the outputs: 0xFF after the 30th group, 0 after the 131st code.
  EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[0][30], 0xFF);
  EXPECT_EQ(T_CHART_LAYERS_pu8GetLayerListPointer()[0][131], 0);
  // The outer arrays hold a single list each, closed by nullptr. The same arrays are passed to the
  // kit's layer call below.
  EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[1], nullptr);
  EXPECT_EQ(T_CHART_LAYERS_pu8GetLayerListPointer()[1], nullptr);
  // The kit switches every one of the groups on, the Outdoor POI group 32
  // among them, and no other.
  PLTK_WINDOWINFO window{};
  MAPCONTEXT2 map{};
  ASSERT_EQ(plt_SetLayerOnOff(&window, &map, 3, T_CHART_LAYERS_pu8GetGroupListPointer(),
                              T_CHART_LAYERS_pu8GetLayerListPointer()),
            VENDOR_OK);
  EXPECT_EQ(window.pltGroupOn[32], 1) << "Outdoor POI";
  // The window was zero-initialised, so a group that reads 1 here was switched on by the call.
  // Going through the whole range also catches a group that was switched on without being listed.
  for (int g = 0; g < PLT_GROUPS; ++g) {
    const bool listed = std::find(groups.begin(), groups.end(), static_cast<U8>(g)) != groups.end();
    EXPECT_EQ(window.pltGroupOn[g], listed ? 1 : 0) << g;
  }
}

TEST_F(ChartLayerTest, EachTokenBuildsItsSelection) {
  // The code counts are written as one term for each group, in list order. Basic is 5 + 15 + 8 + 9
  // = 37 for the groups 5, 1, 15, 20. Navigation comes to 78 and underwater to 108.
  struct Case {
    LAYER_TOKENS token;
    const LAYER_GROUP_LIST* lists;
    size_t codes;
  };
  const Case cases[] = {
      {GRP_NAVIGATION, s_pChartNavigationGroups, 3 + 3 + 2 + 11 + 10 + 5 + 3 + 4 + 5 + 15 + 8 + 9},
      {GRP_UNDERWATER, s_pChartUnderwaterGroups, 7 + 7 + 12 + 2 + 2 + 3 + 3 + 2 + 11 + 10 + 5 + 3 + 4 + 5 + 15 + 8 + 9},
      {GRP_BASIC, s_pChartBasicGroups, 5 + 15 + 8 + 9},
      {GRP_WEATHER, s_pChartBasicGroups, 5 + 15 + 8 + 9},
      {GRP_NOT_INITIALIZED, s_pChartBasicGroups, 5 + 15 + 8 + 9},
  };
  // Neighbouring cases use different tokens, so a build is due each time. The last three cases
  // share the basic lists, and among them the last pass is what tells one token from another.
  for (const Case& c : cases) {
    T_CHART_LAYERS_vSetupLayers(c.token);
    EXPECT_EQ(groups_out(), groups_of(c.lists)) << c.token;
    EXPECT_EQ(layers_out().size(), c.codes) << c.token;
    EXPECT_EQ(T_CHART_LAYERS_eLastPass(), c.token);
    EXPECT_FALSE(T_CHART_LAYERS_bListUpdateRequired());
  }
  // The basic lists in order: coastline's codes first.
  T_CHART_LAYERS_vSetupLayers(GRP_BASIC);
  // The first five codes belong to group 5. The sixth, 144, is the first code of group 1, which
  // shows that the codes follow the order of the groups without a separator.
  const std::vector<U8> layers = layers_out();
  EXPECT_EQ(std::vector<U8>(layers.begin(), layers.begin() + 6), (std::vector<U8>{60, 61, 62, 16, 58, 144}));
}

TEST_F(ChartLayerTest, CustomTakesOnlyTheGroupsWhoseBitsAreSet) {
  // Isolated dangers (bit 0), ski (bit 20: four lists) and the seabed areas (bit 27).
  set_slay((1u << 0) | (1u << 20) | (1u << 27) | (1u << 16));
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  EXPECT_EQ(groups_out(), (std::vector<U8>{1, 22, 24, 25, 31, 19}));
  EXPECT_EQ(layers_out().size(), 15u + 5 + 2 + 3);
  // The walk sets the kit's switches from bits 16 and 17.
  EXPECT_TRUE(pl_bCreekBedsOn());
  // SetUp left this switch on, so FALSE proves that the build wrote it from the clear bit 17.
  EXPECT_FALSE(pl_bNatureOfSeabedOn());
}

TEST_F(ChartLayerTest, CustomWithoutReadableLayerWordTakesTheModelDefault) {
  // No SLAY: the domestic default, every group (the fixture's model).
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  EXPECT_EQ(groups_out().size(), 30u);
}

TEST_F(ChartLayerTest, RepeatedTokenReusesTheListsUntilARebuildIsPending) {
  set_slay(1u << 4);  // coastline only
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  EXPECT_EQ(groups_out(), (std::vector<U8>{5}));
  // Changed behind the module's back: the same token keeps the lists.
  set_slay(1u << 3);
  // The token equals the last pass and no rebuild is pending, so the word is not read again. Code
  // that writes SLAY directly cannot count on this call to pick up the change.
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  EXPECT_EQ(groups_out(), (std::vector<U8>{5}));
  // A switch change leaves a rebuild pending.
  T_CHART_LAYER_vProcessLayerChange(FOURCC("JL01"), TRUE);
  EXPECT_TRUE(T_CHART_LAYERS_bListUpdateRequired());
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  // The change started from the stored word 0x8 and added bit 1, giving 0xA. Group 4 therefore
  // appears as well: it comes from the direct write that the earlier call had not picked up.
  EXPECT_EQ(groups_out(), (std::vector<U8>{2, 4}));
}

TEST_F(ChartLayerTest, AfterADeclutterBuildTheSameTokenRebuilds) {
  T_CHART_LAYERS_vSetupLayers(GRP_NAVIGATION);
  // The declutter build overwrites the same output lists. It has to leave a rebuild pending, or
  // the next call with GRP_NAVIGATION would match the last token and keep the single declutter
  // group.
  T_CHART_LAYERS_vSetupChartDeclutterLayer();
  EXPECT_EQ(groups_out(), (std::vector<U8>{5}));
  EXPECT_EQ(layers_out(), (std::vector<U8>{60, 61, 62, 16, 58}));
  EXPECT_TRUE(T_CHART_LAYERS_bListUpdateRequired());
  T_CHART_LAYERS_vSetupLayers(GRP_NAVIGATION);
  EXPECT_EQ(groups_out(), groups_of(s_pChartNavigationGroups));
  // A declutter build is made every time it is asked for.
  T_CHART_LAYERS_vSetupChartDeclutterLayer();
  T_CHART_LAYERS_vSetupChartDeclutterLayer();
  EXPECT_EQ(groups_out(), (std::vector<U8>{5}));
}

TEST_F(ChartLayerTest, DefaultLayerWordByModel) {
  ASSERT_NE(domestic_model(), 0u);
  EXPECT_EQ(T_CHART_LAYERS_u32GetDefaultLayers(), 0xFFFFFFFFu);
  const U32 abroad = international_model();
  ASSERT_NE(abroad, 0u);
  set_model(abroad);
  // Abroad the bits 16 and 17 are clear: 0xFFFFFFFF without 0x00030000 is 0xFFFCFFFF. The return
  // to the domestic model below shows that the default follows the current model and is not kept
  // from the first call.
  EXPECT_EQ(T_CHART_LAYERS_u32GetDefaultLayers(), 0xFFFCFFFFu);
  set_model(domestic_model());
  EXPECT_EQ(T_CHART_LAYERS_u32GetDefaultLayers(), 0xFFFFFFFFu);
}

TEST_F(ChartLayerTest, SetupWritesTheDefaultWhenAbsentAndEverySwitchFromTheWord) {
  set_model(international_model());
  // FALSE asks to keep a valid word. None is stored here, so the default of the international
  // model is written, and the 28 switches and the kit's two settings are derived from it.
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  EXPECT_EQ(slay(), 0xFFFCFFFFu);
  for (const JOI_GROUP_INFO& g : s_sJoiLayerGroups) {
    EXPECT_EQ(switch_on(g.fcidFeatureControl), g.u8JoiGroupNumber == 16 || g.u8JoiGroupNumber == 17 ? FALSE : TRUE)
        << static_cast<int>(g.u8JoiGroupNumber);
  }
  EXPECT_FALSE(pl_bCreekBedsOn());
  EXPECT_FALSE(pl_bNatureOfSeabedOn());
}

TEST_F(ChartLayerTest, SetupKeepsAValidWordUnlessForced) {
  set_slay(0x00000005u);
  // This build clears the pending flag, so the later check shows what the setup call itself did to
  // it.
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  EXPECT_EQ(slay(), 0x00000005u);
  EXPECT_TRUE(switch_on(FOURCC("JL00")));
  EXPECT_FALSE(switch_on(FOURCC("JL01")));
  EXPECT_TRUE(switch_on(FOURCC("JL02")));
  EXPECT_FALSE(switch_on(FOURCC("JL16")));
  EXPECT_FALSE(pl_bCreekBedsOn());
  // Kept: no rebuild is asked for.
  EXPECT_FALSE(T_CHART_LAYERS_bListUpdateRequired());
  // TRUE replaces the word even though it is valid. The word goes from 0x5 to the domestic
  // default, which turns JL01 on and makes the built lists out of date.
  T_CHART_LAYER_vSetupDatabaseItems(TRUE);
  EXPECT_EQ(slay(), 0xFFFFFFFFu);
  EXPECT_TRUE(switch_on(FOURCC("JL01")));
  EXPECT_TRUE(pl_bCreekBedsOn());
  EXPECT_TRUE(T_CHART_LAYERS_bListUpdateRequired());
}

TEST_F(ChartLayerTest, AnInvalidWordIsReplacedByTheDefault) {
  // Written with a time-out long gone: present but not valid.
  H_DATABASE_bUpdateEverythingU32(FOURCC("SLAY"), 7, P_NORMAL, D_UNKNOWN, nullptr, 1);
  // The word was stored with a time-out of 1, so moving the clock by 5000 ms puts it well past its
  // end. The call after this one lets the database act on the expiry before the setup reads the
  // word.
  svc_clock::advance_ms(5000);
  H_DATABASE_vSendAllInvalidData();
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  EXPECT_EQ(slay(), 0xFFFFFFFFu);
}

TEST_F(ChartLayerTest, SwitchingCreekBedsActsAtOnceAndChangesNoList) {
  set_slay(0xFFFFFFFFu);
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  const std::vector<U8> groups = groups_out(), layers = layers_out();
  // Bit 16 is 0x00010000, so the word goes from 0xFFFFFFFF to 0xFFFEFFFF. The kit is told at once,
  // because a map drawn before the next build would otherwise still show the creek beds.
  T_CHART_LAYER_vProcessLayerChange(FOURCC("JL16"), FALSE);
  EXPECT_FALSE(pl_bCreekBedsOn());  // before any rebuild
  EXPECT_TRUE(pl_bNatureOfSeabedOn());
  EXPECT_EQ(slay(), 0xFFFEFFFFu);
  // This call rebuilds, since the switch change left that pending. The lists come out the same
  // because row 16 has no groups, and the walk over the bits sets the kit's switch to off again.
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  EXPECT_EQ(groups_out(), groups);
  EXPECT_EQ(layers_out(), layers);
  EXPECT_FALSE(pl_bCreekBedsOn());
  T_CHART_LAYER_vProcessLayerChange(FOURCC("JL17"), FALSE);
  EXPECT_FALSE(pl_bNatureOfSeabedOn());
  EXPECT_EQ(slay(), 0xFFFCFFFFu);
  T_CHART_LAYER_vProcessLayerChange(FOURCC("JL16"), TRUE);
  EXPECT_TRUE(pl_bCreekBedsOn());
}

TEST_F(ChartLayerTest, SwitchChangesSetAndClearTheirBitOnly) {
  struct Case {
    FOURCHARID id;
    BOOLEAN on;
    U32 before, after;
    bool known;  // a switch of the table
  };
  // The values are the whole word before and after. Switching JL00 off turns 0x3 into 0x2 and
  // leaves bit 1 alone. JL26 is already on in its case: the word stays as it was, yet a rebuild is
  // still asked for.
  const Case cases[] = {
      {FOURCC("JL00"), TRUE, 0x0u, 0x1u, true},
      {FOURCC("JL00"), FALSE, 0x3u, 0x2u, true},
      {FOURCC("JL27"), TRUE, 0x0u, 0x08000000u, true},
      {FOURCC("JL27"), FALSE, 0xFFFFFFFFu, 0xF7FFFFFFu, true},
      {FOURCC("JL26"), TRUE, 0x04000000u, 0x04000000u, true},
      {FOURCC("JL28"), TRUE, 0x0u, 0x0u, false},  // no such group: ignored
      {FOURCC("SLAY"), TRUE, 0x5u, 0x5u, false},
  };
  for (const Case& c : cases) {
    set_slay(c.before);
    // Building first clears a request left by the previous case. Without it the two unknown
    // identifiers would inherit a pending rebuild and their check would fail.
    T_CHART_LAYERS_vSetupLayers(GRP_BASIC);
    T_CHART_LAYER_vProcessLayerChange(c.id, c.on);
    EXPECT_EQ(slay(), c.after) << std::hex << c.id;
    // Only a switch of the table asks for a rebuild.
    EXPECT_EQ(T_CHART_LAYERS_bListUpdateRequired(), c.known ? TRUE : FALSE);
  }
}

TEST_F(ChartLayerTest, AChangeWithoutReadableWordStartsFromTheDefault) {
  set_model(international_model());
  // With no word stored, the change is applied to the international default and the result is
  // written: 0xFFFCFFFF without bit 0 is 0xFFFCFFFE. Starting from 0 would have turned the other
  // layers off.
  T_CHART_LAYER_vProcessLayerChange(FOURCC("JL00"), FALSE);
  EXPECT_EQ(slay(), 0xFFFCFFFEu);
}

TEST_F(ChartLayerTest, TheMailboxHearsOfChangesOfTheTwentyEightSwitchesOnly) {
  T_CHART_LAYER_vRegisterForDatabaseItems(M_CHART);
  T_CHART_LAYER_vSetupDatabaseItems(TRUE);
  std::vector<FOURCHARID> heard;
  // Draining empties the mailbox, so the next drain shows just what was posted after this point.
  // The notices are expected in table order, the order in which the setup writes the switches.
  for (const db_test::Notice& n : db_test::drain(M_CHART)) heard.push_back(n.id);
  std::vector<FOURCHARID> expected;
  for (const JOI_GROUP_INFO& g : s_sJoiLayerGroups) expected.push_back(g.fcidFeatureControl);
  EXPECT_EQ(heard, expected);  // SLAY is not among them
  // The same values again: no change, no notice.
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  EXPECT_TRUE(db_test::drain(M_CHART).empty());
  // The forced setup stored TRUE for JL05, so FALSE is a real change and brings one notice.
  H_DATABASE_bUpdateValueBoolean(FOURCC("JL05"), FALSE, P_NORMAL);
  const std::vector<db_test::Notice> one = db_test::drain(M_CHART);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].id, FOURCC("JL05"));
}

TEST_F(ChartLayerTest, CustomNeededByMapSourceAndCards) {
  struct Case {
    S32 scsl;  // -1: not written
    S32 csl0;  // -2: not written
    BOOLEAN chartCard;
    BOOLEAN needed;
  };
  // With SCSL 0 or unwritten, CSL0 decides: custom layers are needed when it is 0, negative or
  // unwritten, and the chart card plays no part. With 2, 3 and 6 the chart card decides. The
  // remaining values 1, 4, 5 and 7 need them without a card.
  const Case cases[] = {
      {0, -1, FALSE, TRUE},   {0, 0, FALSE, TRUE},    {0, 1, TRUE, FALSE},    {0, 5, FALSE, FALSE},
      {0, -2, FALSE, TRUE},   {-1, 3, FALSE, FALSE},  {2, 3, TRUE, TRUE},     {2, -1, FALSE, FALSE},
      {3, -1, TRUE, TRUE},    {3, -1, FALSE, FALSE},  {6, 0, TRUE, TRUE},     {6, 0, FALSE, FALSE},
      {1, 5, FALSE, TRUE},    {4, 5, FALSE, TRUE},    {5, 5, FALSE, TRUE},    {7, 5, FALSE, TRUE},
  };
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    if (c.scsl >= 0) H_DATABASE_bUpdateValueU32(FOURCC("SCSL"), static_cast<U32>(c.scsl), P_NORMAL);
    // -1 is a real value of CSL0 and gets written, which is why -2 marks the unwritten case here
    // while SCSL can use -1 for it.
    if (c.csl0 >= -1) H_DATABASE_bUpdateValueS32(FOURCC("CSL0"), c.csl0, P_NORMAL);
    t_chart::s_aChartDeviceType[0].bChart = c.chartCard;
    EXPECT_EQ(T_CHART_LAYER_bIsCustomNeeded(), c.needed) << c.scsl << " " << c.csl0 << " " << c.chartCard;
  }
  // The device table is static and outlives the test, so the entry is put back for the tests that
  // follow.
  t_chart::s_aChartDeviceType[0] = CHART_DEVICE_TYPE{FALSE, FALSE};
}

TEST_F(ChartLayerTest, CustomMenuIsAddedAndRemovedOnce) {
  chart_test::publish_menu_mailbox();
  set_slay(0xFFFEFFFFu);  // creek beds off
  // Adding the menu also applies the stored word to the kit: bit 16 is clear in 0xFFFEFFFF, so the
  // creek beds go off although SetUp had switched them on.
  T_CHART_LAYER_vSetupCustomChartLayerMenu(TRUE);
  EXPECT_TRUE(T_CHART_LAYER_bCustomMenuUp());
  EXPECT_FALSE(pl_bCreekBedsOn());
  const std::vector<chart_test::MenuMessage> added = chart_test::take_menu_messages();
  // The submenu is posted before its entries, which name it as their parent. The size is asserted
  // and not merely expected, because the lines below index into the vector.
  ASSERT_EQ(added.size(), 1u + T_CHART_LAYER_MENU_ENTRIES);
  EXPECT_EQ(added[0].cmd, CMD_ID_REGISTER_MENU_ITEM);
  EXPECT_EQ(added[0].title, &Custom_Chart_Layers);
  EXPECT_EQ(added[0].tab, &Chart);
  EXPECT_EQ(added[0].control, M_SUB_MENU);
  EXPECT_EQ(added[0].priority, MENU_CUSTOM_DETAIL_SETUP);
  for (U32 i = 0; i < T_CHART_LAYER_MENU_ENTRIES; ++i) {
    const chart_test::MenuMessage& m = added[1 + i];
    EXPECT_EQ(m.control, M_SELECTION_BOX) << i;
    EXPECT_EQ(m.subMenu, &Custom_Chart_Layers) << i;
    EXPECT_EQ(m.title, s_sJoiLayerGroups[i].pTitle) << i;
    // Priorities follow the rows and start at 2, so row 0 has 2 and row 16 has 18.
    EXPECT_EQ(m.priority, static_cast<S32>(i + 2)) << i;
    EXPECT_EQ(m.fcid, s_sJoiLayerGroups[i].fcidFeatureControl) << i;
    ASSERT_EQ(m.choices, 2u);
    EXPECT_EQ(m.texts[0], &Nav_Off);
    EXPECT_EQ(m.texts[1], &Nav_On);
    EXPECT_EQ(m.values[0], 0u);
    EXPECT_EQ(m.values[1], 1u);
  }
  EXPECT_STREQ(Chart_Layer_16[0], "Creek Beds");
  EXPECT_STREQ(Chart_Layer_26[0], "Outdoor POI");
  // A second add posts nothing.
  T_CHART_LAYER_vSetupCustomChartLayerMenu(TRUE);
  EXPECT_TRUE(chart_test::take_menu_messages().empty());
  T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
  EXPECT_FALSE(T_CHART_LAYER_bCustomMenuUp());
  const std::vector<chart_test::MenuMessage> removed = chart_test::take_menu_messages();
  // Removal runs the other way round: the entries go first and the submenu that holds them goes
  // last.
  ASSERT_EQ(removed.size(), T_CHART_LAYER_MENU_ENTRIES + 1u);
  for (U32 i = 0; i < T_CHART_LAYER_MENU_ENTRIES; ++i) {
    EXPECT_EQ(removed[i].cmd, CMD_ID_UNREGISTER_MENU_ITEM);
    EXPECT_EQ(removed[i].title, s_sJoiLayerGroups[i].pTitle);
    EXPECT_EQ(removed[i].subMenu, &Custom_Chart_Layers);
  }
  EXPECT_EQ(removed.back().title, &Custom_Chart_Layers);
  EXPECT_EQ(removed.back().tab, &Chart);
  T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
  EXPECT_TRUE(chart_test::take_menu_messages().empty());
}

}  // namespace chart_layer_test

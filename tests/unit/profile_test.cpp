// Setting profiles: the storage item names, loading and saving (also through
// the settings files), switching with exactly the differing writes, menu and
// non-menu changes, re-applying, reset, and the refusals while no profile
// is loaded or for a number that is no profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/h_nvram.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "support/hook_double.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "unit/h_profile.h"
#include "unit/unit_hooks.h"

namespace {

using UnitHookDouble = test_support::HookDouble<UNIT_HOOKS, UNIT_defaultHooks, UNIT_vSetHooks>;

// Both counters are zeroed in SetUp, so a test reads the calls of its own run. The second counts
// the calls whose bForce was set and can therefore not exceed the first.
std::atomic<int> g_layer_calls{0};
std::atomic<int> g_layer_forced{0};
void count_layers(BOOLEAN bForce) {
  g_layer_calls.fetch_add(1);
  if (bForce != FALSE) g_layer_forced.fetch_add(1);
}

// Copies the four bytes of the id in memory order, which is the item's readable name. The id 0
// gives four NUL characters, not an empty string.
std::string name(FOURCHARID id) { return std::string(reinterpret_cast<const char*>(&id), 4); }

// The variable starts as the absent value, so an item the fetch does not fill reads as 0xDEAD, a
// value that no test here stores.
U32 value_of(FOURCHARID id, U32 absent = 0xDEADu) {
  U32 v = absent;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// Stores without an expiry, so a seeded item cannot time out during a test. The priority matters
// where a test needs an item held by a stronger owner than the profile code.
void set(FOURCHARID id, U32 value, U32 priority = P_NORMAL) {
  H_DATABASE_bUpdateEverythingU32(id, value, priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    H_DATABASE_vInit();
    H_PROFILE_vResetForTests();
    // The tests borrow this mailbox as their subscriber. It is defined before watch() registers it
    // and before drained() reads from it.
    L_MBOX_DefineSema(M_MMC, SEMA_MBOX_MMC);
    // Puts the counter in the place of the chart layer set-up, so a test can tell whether a switch
    // called it and whether the call was forced.
    hooks.table.T_CHART_LAYER_vSetupDatabaseItems = count_layers;
    hooks.install();
    g_layer_calls.store(0);
    g_layer_forced.store(0);
  }
  void TearDown() override {
    // Notices that a test left unread are taken out and released here, so the next test does not
    // take them for writes of its own.
    drained();
    hooks.uninstall();
    H_PROFILE_vResetForTests();
    H_DATABASE_vInit();
    test_support::end_virtual_clock();
  }

  // Subscribes the test's mailbox to every write of the items.
  void watch(const std::vector<FOURCHARID>& items) {
    // Tests that seed items call this after the seeding, so that the mailbox holds just the writes
    // under test. SDSC stands in two sonar pairs and is therefore registered twice.
    for (FOURCHARID id : items) H_DATABASE_bRegisterForDataWithConditions(id, M_MMC, TRUE, FALSE, TRUE);
  }
  // The items written since, in order.
  std::vector<std::string> drained() {
    std::vector<std::string> out;
    while (MSGHEADER* msg = L_MBOX_Receive(M_MMC)) {
      // The cast holds because this mailbox is used for database notices alone. The name is copied
      // out first, since the next line gives the message back.
      out.push_back(name(reinterpret_cast<MESSAGE_NEW_DATA*>(msg)->FourCharId));
      H_MEMORY_vDumpMail(msg);
    }
    return out;
  }

  static std::vector<FOURCHARID> sonar_items() {
    std::vector<FOURCHARID> v;
    // Index 3 is the template behind the profiles 0 to 2. It carries the live item names in pair
    // order even while no profile is loaded, so a test can subscribe before any load.
    const SONAR_PROFILE_TYPE t = H_PROFILE_sSonarProfile(3);
    for (const auto& p : t.Settings) v.push_back(p.fcid);
    return v;
  }
  static std::vector<FOURCHARID> chart_items() {
    std::vector<FOURCHARID> v;
    const CHART_PROFILE_TYPE t = H_PROFILE_sChartProfile(3);
    for (const auto& p : t.Settings) v.push_back(p.fcid);
    return v;
  }

  UnitHookDouble hooks;
};

// A storage name is S, the profile number plus one, and two digits. Chart pairs 0 to 19 give 01 to
// 20. Sonar pairs 0 to 3 give 21 to 24, pairs 4 and 5 give 58 and 59, pairs 6 to 26 give 25 to 45,
// pair 27 gives 47, and pairs 28 to 36 give 49 to 57. So profile 1 with sonar pair 4 is S258.
TEST_F(Profiles, StorageItemsAreNamedByProfileAndPair) {
  const struct {
    bool sonar;
    U32 profile;  // 0 to 2
    U32 pair;
    const char* item;
  } cases[] = {
      {false, 0, 0, "S101"},  {false, 0, 19, "S120"}, {false, 2, 19, "S320"}, {false, 1, 8, "S209"},
      {true, 0, 0, "S121"},   {true, 0, 3, "S124"},   {true, 1, 4, "S258"},   {true, 0, 5, "S159"},
      {true, 0, 6, "S125"},   {true, 0, 10, "S129"},  {true, 0, 11, "S130"},  {true, 0, 20, "S139"},
      {true, 0, 21, "S140"},  {true, 0, 26, "S145"},  {true, 0, 27, "S147"},  {true, 0, 28, "S149"},
      {true, 0, 29, "S150"},  {true, 2, 36, "S357"},
  };
  for (const auto& c : cases) {
    const FOURCHARID id =
        c.sonar ? H_PROFILE_fcidSonarStorageItem(c.profile, c.pair) : H_PROFILE_fcidChartStorageItem(c.profile, c.pair);
    EXPECT_EQ(name(id), c.item) << (c.sonar ? "sonar" : "chart") << " profile " << c.profile << " pair " << c.pair;
  }
  // Out of range: none.
  EXPECT_EQ(H_PROFILE_fcidChartStorageItem(3, 0), 0u);
  // Pair 20 is the first past the 20 chart pairs, as 37 is past the sonar pairs below. The id 0
  // stands for no item.
  EXPECT_EQ(H_PROFILE_fcidChartStorageItem(0, 20), 0u);
  EXPECT_EQ(H_PROFILE_fcidSonarStorageItem(0, 37), 0u);
  // Every storage item is used once; 46 and 48 are not used.
  std::set<std::string> all;
  for (U32 p = 0; p < 3; ++p) {
    for (U32 k = 0; k < 20; ++k) all.insert(name(H_PROFILE_fcidChartStorageItem(p, k)));
    for (U32 k = 0; k < 37; ++k) all.insert(name(H_PROFILE_fcidSonarStorageItem(p, k)));
  }
  // The set drops duplicates, so the full 171 names show that no two profiles share an item and
  // that chart and sonar names do not overlap.
  EXPECT_EQ(all.size(), 3u * 57u);
  EXPECT_EQ(all.count("S146") + all.count("S148") + all.count("S160"), 0u);
}

TEST_F(Profiles, TemplatesHoldEveryItemInOrder) {
  const CHART_PROFILE_TYPE c = H_PROFILE_sChartProfile(3);
  EXPECT_EQ(name(c.Settings[0].fcid), "SNWD");
  EXPECT_EQ(name(c.Settings[8].fcid), "SLAY");
  // The layer item starts with all bits set, unlike the zeros of the sonar template, so a test of
  // this pair can tell a template value from cleared memory.
  EXPECT_EQ(c.Settings[8].value.s32Val, -1);
  EXPECT_EQ(name(c.Settings[19].fcid), "SNOS");
  EXPECT_EQ(c.Settings[19].value.u32Val, 2u);
  const SONAR_PROFILE_TYPE s = H_PROFILE_sSonarProfile(3);
  // SDSC stands in pair 27 and again in pair 28. The later tests rely on this: a change recorded
  // by item name reaches the first of the two.
  EXPECT_EQ(name(s.Settings[27].fcid), "SDSC");
  EXPECT_EQ(name(s.Settings[28].fcid), "SDSC");
  EXPECT_EQ(name(s.Settings[36].fcid), "SSBR");
  for (const auto& p : s.Settings) EXPECT_EQ(p.value.u32Val, 0u);
}

TEST_F(Profiles, NothingWorksWhileNoProfileIsLoaded) {
  // Subscribing before the refused calls makes any write they might still do visible in the drain
  // below.
  watch(sonar_items());
  watch(chart_items());
  EXPECT_EQ(H_PROFILE_s32CurrentChartProfile(), -1);
  EXPECT_EQ(H_PROFILE_bUpdateChartMenuSetting(1), FALSE);
  EXPECT_EQ(H_PROFILE_bUpdateSonarMenuSetting(1), FALSE);
  EXPECT_EQ(H_PROFILE_bSaveChartMenuSetting(MENU_AUTO_ZOOM, DB_U32(1)), FALSE);
  EXPECT_EQ(H_PROFILE_bSaveSonarMenuSetting(MENU_PING_RATE, DB_U32(1)), FALSE);
  EXPECT_EQ(H_PROFILE_bSaveChartNonMenuSetting(FOURCC("SLAY"), DB_U32(1)), FALSE);
  EXPECT_EQ(H_PROFILE_bSaveSonarNonMenuSetting(FOURCC("SSMD"), DB_U32(1)), FALSE);
  EXPECT_EQ(H_PROFILE_bRestoreChartMenuSetting(), FALSE);
  EXPECT_EQ(H_PROFILE_bRestoreSonarMenuSetting(), FALSE);
  EXPECT_EQ(g_layer_calls.load(), 0);
  EXPECT_EQ(drained(), std::vector<std::string>{});
  // Pair 6 still reads 0 in all three profiles after the refused calls, which carried the value 1.
  for (U32 p = 0; p < 3; ++p) EXPECT_EQ(H_PROFILE_sChartProfile(p).Settings[6].value.u32Val, 0u);
}

TEST_F(Profiles, ASwitchWritesExactlyTheDifferingItems) {
  // The live items get a value that no profile holds. A switch that compared with the live
  // database would write all the pairs; one that compares the old profile with the new writes two.
  for (FOURCHARID id : sonar_items()) set(id, 0xAAAA);
  // Profile 1 (stored as S2..) differs from the template in pairs 3 and 30.
  set(FOURCC("S224"), 5);
  set(FOURCC("S251"), 9);
  // No SUPS is stored here, so the load makes profile 0 the current one.
  ASSERT_EQ(H_PROFILE_bLoadSonarProfile(nullptr), TRUE);
  EXPECT_EQ(H_PROFILE_s32CurrentSonarProfile(), 0);
  watch(sonar_items());

  EXPECT_EQ(H_PROFILE_bUpdateSonarMenuSetting(1), TRUE);
  // S224 is pair 3 and S251 is pair 30, and the writes come in pair order.
  EXPECT_EQ(drained(), (std::vector<std::string>{"SSNF", "SSS4"}));
  EXPECT_EQ(value_of(FOURCC("SSNF")), 5u);
  EXPECT_EQ(value_of(FOURCC("SSS4")), 9u);
  // STVG is equal in both profiles, so neither the load nor the switch has replaced its live
  // value.
  EXPECT_EQ(value_of(FOURCC("STVG")), 0xAAAAu);
  EXPECT_EQ(H_PROFILE_s32CurrentSonarProfile(), 1);

  // To itself: nothing; back: the two again; profile 2 equals profile 0.
  EXPECT_EQ(H_PROFILE_bUpdateSonarMenuSetting(1), TRUE);
  EXPECT_EQ(drained(), std::vector<std::string>{});
  // Profile 2 has nothing stored and holds the template's 0 in both pairs, against 5 and 9 in
  // profile 1, so both items are written again.
  EXPECT_EQ(H_PROFILE_bUpdateSonarMenuSetting(2), TRUE);
  EXPECT_EQ(drained(), (std::vector<std::string>{"SSNF", "SSS4"}));
  EXPECT_EQ(value_of(FOURCC("SSNF")), 0u);
  EXPECT_EQ(H_PROFILE_bUpdateSonarMenuSetting(0), TRUE);
  EXPECT_EQ(drained(), std::vector<std::string>{});
  EXPECT_EQ(g_layer_calls.load(), 0);
}

TEST_F(Profiles, SwitchesWriteWithOwnerPriorityTwo) {
  set(FOURCC("S224"), 5);
  set(FOURCC("S225"), 6);  // pair 6, SRPS
  ASSERT_EQ(H_PROFILE_bLoadSonarProfile(nullptr), TRUE);
  set(FOURCC("SSNF"), 1, P_NORMAL);    // owner 2: the switch replaces it
  set(FOURCC("SRPS"), 1, P_TESTMODE);  // owner 1 is stronger: kept
  // The switch reports TRUE although the database keeps the stronger owner's SRPS. The result does
  // not tell whether each item took its new value.
  EXPECT_EQ(H_PROFILE_bUpdateSonarMenuSetting(1), TRUE);
  EXPECT_EQ(value_of(FOURCC("SSNF")), 5u);
  EXPECT_EQ(value_of(FOURCC("SRPS")), 1u);
}

TEST_F(Profiles, AProfileNumberOutsideTheThreeIsRefused) {
  set(FOURCC("S301"), 7);
  ASSERT_EQ(H_PROFILE_bLoadChartProfile(nullptr), TRUE);
  ASSERT_EQ(H_PROFILE_bLoadSonarProfile(nullptr), TRUE);
  watch(chart_items());
  watch(sonar_items());
  // The number 3 can be read as the template but must not be switched to, 4 is past every index,
  // and 0xFFFFFFFF is the bit pattern of -1, the number reported while nothing is loaded.
  for (U32 bad : {3u, 4u, 0xFFFFFFFFu}) {
    EXPECT_EQ(H_PROFILE_bUpdateChartMenuSetting(bad), FALSE) << bad;
    EXPECT_EQ(H_PROFILE_bUpdateSonarMenuSetting(bad), FALSE) << bad;
  }
  EXPECT_EQ(drained(), std::vector<std::string>{});
  EXPECT_EQ(g_layer_calls.load(), 0);
  EXPECT_EQ(H_PROFILE_s32CurrentChartProfile(), 0);
  // On the bound: profile 2 is the last.
  EXPECT_EQ(H_PROFILE_bUpdateChartMenuSetting(2), TRUE);
  // S301 gave profile 2 a 7 in pair 0, where profile 0 has the template value, so SNWD is the one
  // item that differs.
  EXPECT_EQ(drained(), std::vector<std::string>{"SNWD"});
}

TEST_F(Profiles, AStoredProfileNumberOutsideTheThreeLoadsProfileZero) {
  const struct {
    U32 stored;
    S32 current;
    bool logged;
  } cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {3, 0, true}, {0xFFFFFFFFu, 0, true}};
  // The rounds share one database and one profile state. Each load has to replace the number left
  // by the round before, as when 3 falls back to 0 after 2 was current.
  for (const auto& c : cases) {
    set(FOURCC("SUPC"), c.stored);
    set(FOURCC("SUPS"), c.stored);
    // A capture for each round keeps the message of one stored number out of the check for the
    // next.
    test_support::LogCapture log;
    H_PROFILE_bLoadChartProfile(nullptr);
    H_PROFILE_bLoadSonarProfile(nullptr);
    EXPECT_EQ(H_PROFILE_s32CurrentChartProfile(), c.current) << c.stored;
    EXPECT_EQ(H_PROFILE_s32CurrentSonarProfile(), c.current) << c.stored;
    // Compared with the flag in both directions: the message must appear for 3 and for 0xFFFFFFFF,
    // printed as 4294967295, and must be missing for 0 to 2.
    EXPECT_EQ(log.contains("SUPC = " + std::to_string(c.stored) + " is no profile; profile 0 loaded"), c.logged);
    EXPECT_EQ(log.contains("SUPS = " + std::to_string(c.stored) + " is no profile; profile 0 loaded"), c.logged);
  }
}

TEST_F(Profiles, AChartSwitchCompletesTheLayersEvenWhenNothingDiffers) {
  ASSERT_EQ(H_PROFILE_bLoadChartProfile(nullptr), TRUE);
  watch(chart_items());
  EXPECT_EQ(H_PROFILE_bUpdateChartMenuSetting(0), TRUE);
  EXPECT_EQ(drained(), std::vector<std::string>{});
  // The layer set-up runs once, and not forced, even when the switch goes to the profile already
  // current and writes no item. Sonar switches do not call it.
  EXPECT_EQ(g_layer_calls.load(), 1);
  EXPECT_EQ(g_layer_forced.load(), 0);
}

TEST_F(Profiles, MenuChangesRecordIntoTheCurrentProfile) {
  ASSERT_EQ(H_PROFILE_bLoadSonarProfile(nullptr), TRUE);
  ASSERT_EQ(H_PROFILE_bLoadChartProfile(nullptr), TRUE);
  EXPECT_EQ(H_PROFILE_bSaveSonarMenuSetting(MENU_SIDE_VIEW_SONAR_COLORS, DB_U32(4)), TRUE);
  // This is a copy taken at this moment. Later saves do not show in it, which is why the checks
  // further down fetch the profile again.
  SONAR_PROFILE_TYPE s = H_PROFILE_sSonarProfile(0);
  EXPECT_EQ(s.Settings[23].value.u32Val, 4u);  // SSSC
  EXPECT_EQ(s.Settings[27].value.u32Val, 0u);  // SDSC untouched
  EXPECT_EQ(s.Settings[28].value.u32Val, 0u);
  EXPECT_EQ(H_PROFILE_bSaveSonarMenuSetting(MENU_SIDESCAN_SENSITIVITY_CHART_PLUS_SI_VIEW, DB_U32(8)), TRUE);
  EXPECT_EQ(H_PROFILE_sSonarProfile(0).Settings[19].value.u32Val, 8u);  // SSSS
  EXPECT_EQ(H_PROFILE_bSaveChartMenuSetting(MENU_OFFSET_SPEED, DB_U32(7)), TRUE);
  EXPECT_EQ(H_PROFILE_sChartProfile(0).Settings[19].value.u32Val, 7u);
  // Priorities no table row names: FALSE, nothing recorded.
  EXPECT_EQ(H_PROFILE_bSaveSonarMenuSetting(MENU_AUTO_ZOOM, DB_U32(9)), FALSE);
  EXPECT_EQ(H_PROFILE_bSaveChartMenuSetting(MENU_PING_RATE, DB_U32(9)), FALSE);
  EXPECT_EQ(H_PROFILE_bSaveChartMenuSetting(NO_PRIORITY, DB_U32(9)), FALSE);
  // The other profiles keep the template.
  EXPECT_EQ(H_PROFILE_sSonarProfile(1).Settings[23].value.u32Val, 0u);
  // The translation itself.
  EXPECT_EQ(name(H_PROFILE_fcidTranslateSonarMenuPriority(MENU_SIDE_VIEW_SONAR_COLORS)), "SSSC");
  EXPECT_EQ(name(H_PROFILE_fcidTranslateSonarMenuPriority(MENU_WATER_TYPE)), "SSWA");
  EXPECT_EQ(name(H_PROFILE_fcidTranslateChartMenuPriority(MENU_NORTH_UP_INDICATOR)), "SNUP");
  // A priority without a chart row translates to the id 0, the same value that an out-of-range
  // storage pair gives.
  EXPECT_EQ(H_PROFILE_fcidTranslateChartMenuPriority(MENU_PING_RATE), 0u);
}

TEST_F(Profiles, NonMenuChangesRecordOnlyTheirItems) {
  ASSERT_EQ(H_PROFILE_bLoadSonarProfile(nullptr), TRUE);
  ASSERT_EQ(H_PROFILE_bLoadChartProfile(nullptr), TRUE);
  const char* sonar[] = {"SSMD", "SSWA", "SSSS", "SSSN", "SSSL", "SITM", "SDSS", "SDSN", "SDSL", "SDSC"};
  U32 v = 10;
  for (const char* item : sonar) {
    // The values follow the list position from 10 on, so SSMD gets 10, SITM as the sixth gets 15
    // and SDSC as the tenth gets 19. A value recorded in the wrong pair would be noticed.
    EXPECT_EQ(H_PROFILE_bSaveSonarNonMenuSetting(MAKE_FOURCHARID(item[0], item[1], item[2], item[3]), DB_U32(v++)),
              TRUE);
  }
  // An item outside the list still returns TRUE while a profile is loaded, unlike a menu priority
  // without a row, which returns FALSE. The unchanged STVG pair below shows that it was ignored.
  EXPECT_EQ(H_PROFILE_bSaveSonarNonMenuSetting(FOURCC("STVG"), DB_U32(99)), TRUE);  // ignored
  const SONAR_PROFILE_TYPE s = H_PROFILE_sSonarProfile(0);
  EXPECT_EQ(s.Settings[4].value.u32Val, 10u);   // SSMD
  EXPECT_EQ(s.Settings[22].value.u32Val, 15u);  // SITM
  EXPECT_EQ(s.Settings[27].value.u32Val, 19u);  // SDSC, its first pair
  EXPECT_EQ(s.Settings[28].value.u32Val, 0u);
  EXPECT_EQ(s.Settings[0].value.u32Val, 0u);  // STVG
  EXPECT_EQ(H_PROFILE_bSaveChartNonMenuSetting(FOURCC("SLAY"), DB_U32(0x0F)), TRUE);
  EXPECT_EQ(H_PROFILE_bSaveChartNonMenuSetting(FOURCC("SNWD"), DB_U32(3)), TRUE);  // ignored
  EXPECT_EQ(H_PROFILE_sChartProfile(0).Settings[8].value.u32Val, 0x0Fu);
  EXPECT_EQ(H_PROFILE_sChartProfile(0).Settings[0].value.u32Val, 0u);
}

TEST_F(Profiles, ReapplyWritesWhatDiffersFromTheTemplate) {
  set(FOURCC("S101"), 4);  // SNWD
  ASSERT_EQ(H_PROFILE_bLoadChartProfile(nullptr), TRUE);
  watch(chart_items());
  // Re-applying compares the current profile with the template, not with another profile. S101 put
  // 4 in pair 0, so SNWD alone is written.
  EXPECT_EQ(H_PROFILE_bRestoreChartMenuSetting(), TRUE);
  EXPECT_EQ(drained(), std::vector<std::string>{"SNWD"});
  EXPECT_EQ(value_of(FOURCC("SNWD")), 4u);
  ASSERT_EQ(H_PROFILE_bLoadSonarProfile(nullptr), TRUE);
  watch(sonar_items());
  EXPECT_EQ(H_PROFILE_bRestoreSonarMenuSetting(), TRUE);
  // Nothing was stored for the sonar side, so its profile equals the template. The call succeeds
  // without a write.
  EXPECT_EQ(drained(), std::vector<std::string>{});
}

TEST_F(Profiles, ResetThenSwitchWritesNothing) {
  set(FOURCC("S224"), 5);
  set(FOURCC("S320"), 1);
  ASSERT_EQ(H_PROFILE_bLoadSonarProfile(nullptr), TRUE);
  ASSERT_EQ(H_PROFILE_bLoadChartProfile(nullptr), TRUE);
  // Without the two resets the switches below would write SSNF, from the 5 in S224, and SNOS, from
  // the 1 in S320 against the template's 2.
  EXPECT_EQ(H_PROFILE_bResetSonarMenuSetting(), TRUE);
  EXPECT_EQ(H_PROFILE_bResetChartMenuSetting(), TRUE);
  watch(sonar_items());
  watch(chart_items());
  EXPECT_EQ(H_PROFILE_bUpdateSonarMenuSetting(1), TRUE);
  EXPECT_EQ(H_PROFILE_bUpdateChartMenuSetting(2), TRUE);
  EXPECT_EQ(drained(), std::vector<std::string>{});
  // The storage items are not touched.
  EXPECT_EQ(value_of(FOURCC("S224")), 5u);
}

TEST_F(Profiles, TemplatesRefreshFromTheDatabase) {
  set(FOURCC("SCLG"), 1);  // pair 2: chart defaults
  set(FOURCC("SNWD"), 2);  // pair 0: navigation defaults
  set(FOURCC("SCTC"), 3);  // pair 4: the layer default
  set(FOURCC("SSBR"), 4);  // sonar pair 36
  H_PROFILE_vSetChartDefaultValue();
  EXPECT_EQ(H_PROFILE_sChartProfile(3).Settings[2].value.u32Val, 1u);
  // SNWD is already 2 in the database but stays 0 in the template, because each refresh takes over
  // its own group of pairs and leaves the others.
  EXPECT_EQ(H_PROFILE_sChartProfile(3).Settings[0].value.u32Val, 0u);
  H_PROFILE_vSetNavDefaultValue();
  EXPECT_EQ(H_PROFILE_sChartProfile(3).Settings[0].value.u32Val, 2u);
  EXPECT_EQ(H_PROFILE_sChartProfile(3).Settings[4].value.u32Val, 0u);
  EXPECT_EQ(H_PROFILE_sChartProfile(3).Settings[19].value.u32Val, 2u);  // SNOS absent: kept
  H_PROFILE_vSetChartLayerDefaultValue();
  EXPECT_EQ(H_PROFILE_sChartProfile(3).Settings[4].value.u32Val, 3u);
  H_PROFILE_vSetSonarDefaultValue();
  EXPECT_EQ(H_PROFILE_sSonarProfile(3).Settings[36].value.u32Val, 4u);
  // A load starts every profile from the refreshed template.
  H_PROFILE_bLoadChartProfile(nullptr);
  // S203 was never stored, so the 1 in profile 1 can only come from the template refreshed with
  // SCLG.
  EXPECT_EQ(H_PROFILE_sChartProfile(1).Settings[2].value.u32Val, 1u);
}

TEST_F(Profiles, SavedProfilesReturnThroughTheSettingsFiles) {
  test_support::TempRoot root;
  H_NVRAM_vResetForTests();
  // On a new root any state but a hardware failure will do. The second start below must find the
  // files and report the active state.
  ASSERT_NE(H_NVRAM_eInit(), STATE_HARDWARE_FAILURE);
  set(FOURCC("SUPS"), 2);
  ASSERT_EQ(H_PROFILE_bLoadSonarProfile(nullptr), TRUE);
  ASSERT_EQ(H_PROFILE_bLoadChartProfile(nullptr), TRUE);
  H_PROFILE_bSaveSonarMenuSetting(MENU_DEPTH_OFFSET, DB_U32(33));  // profile 2 (S3..)
  H_PROFILE_bSaveChartNonMenuSetting(FOURCC("SLAY"), DB_U32(0x55));  // profile 0 (S1..)
  ASSERT_EQ(H_PROFILE_bSaveSonarProfile(nullptr), TRUE);
  ASSERT_EQ(H_PROFILE_bSaveChartProfile(nullptr), TRUE);
  // S355 is sonar pair 34 of profile 2, as 55 less 21 is 34, and S109 below is chart pair 8 of
  // profile 0.
  EXPECT_EQ(value_of(FOURCC("S355")), 33u);
  EXPECT_EQ(value_of(FOURCC("S109")), 0x55u);
  EXPECT_EQ(value_of(FOURCC("S209")), 0xFFFFFFFFu);  // the template's SLAY
  // Into the settings files as the NVRAM task writes 'S' items.
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'S';
  int written = 0;
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    const NVR_ENTRY e{walk.id, walk.data};
    ASSERT_EQ(H_NVRAM_bWriteFCID(&e), TRUE);
    ++written;
  }
  // These are the 171 storage items and SUPS, set above. Live items such as SLAY begin with S too,
  // so the count shows that recording and saving put none of them in the database.
  EXPECT_EQ(written, 3 * 57 + 1);
  H_NVRAM_vFlashWriteBack();
  // The next start: an empty database filled from the files.
  H_DATABASE_vInit();
  H_PROFILE_vResetForTests();
  H_NVRAM_vResetForTests();
  ASSERT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);
  NVR_ENTRY e{};
  // The entries are read by index until the first one missing. The database has to be filled
  // before the loads, which take the stored profile number and the pairs from it.
  for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e); ++i) set(e.id, e.data.u32Val);
  ASSERT_EQ(H_PROFILE_bLoadSonarProfile(nullptr), TRUE);
  ASSERT_EQ(H_PROFILE_bLoadChartProfile(nullptr), TRUE);
  EXPECT_EQ(H_PROFILE_s32CurrentSonarProfile(), 2);
  EXPECT_EQ(H_PROFILE_sSonarProfile(2).Settings[34].value.u32Val, 33u);  // SDPO
  EXPECT_EQ(H_PROFILE_sChartProfile(0).Settings[8].value.u32Val, 0x55u);
  // The template's -1 was saved as 0xFFFFFFFF and carried as an unsigned value, and it still reads
  // as -1 after the round trip.
  EXPECT_EQ(H_PROFILE_sChartProfile(1).Settings[8].value.s32Val, -1);
  // Done while the temporary root still exists; the root is removed only when the test's scope
  // ends.
  H_NVRAM_vResetForTests();
}

TEST_F(Profiles, ANeverWrittenItemKeepsTheTemplateValue) {
  set(FOURCC("S120"), 9);  // profile 0's SNOS; profile 1's (S220) never written
  ASSERT_EQ(H_PROFILE_bLoadChartProfile(nullptr), TRUE);
  EXPECT_EQ(H_PROFILE_sChartProfile(0).Settings[19].value.u32Val, 9u);
  // A missing item must not load as 0. Profile 1 keeps the 2 of the template, and profile 2 below
  // keeps its -1 for SLAY.
  EXPECT_EQ(H_PROFILE_sChartProfile(1).Settings[19].value.u32Val, 2u);
  EXPECT_EQ(H_PROFILE_sChartProfile(2).Settings[8].value.s32Val, -1);
}

}  // namespace

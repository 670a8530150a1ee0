// The navigation task's shell: start-up (mailbox, items, the 81
// subscriptions, the depth unit for the lake chart, the kit's pattern and
// bitmaps, the two fatal conditions), the loop's semaphores, the mailbox
// commands, run-system and the position reset.
#include "nav_env.h"
#include "navdata/u_nav_track.h"
#include "runtime/l_timer.h"
#include "ui/u_menu_priority.h"

namespace nav_test {
namespace {

class NavTask : public NavTest {};

// The items the task subscribes, and those of them that notify on change only.
const char* const kUpdated[] = {
    "SLNG", "CLWC", "CLRT", "CCRT", "IRT0", "IRT1", "IRT2", "IRT3", "IRT4", "CSD0", "CSD1", "CMNU", "SACN", "SACX",
    "SACL", "SARE", "SACE", "SARL", "SACT", "SART", "SACH", "SARO", "SACB", "SARA", "SACI", "SARI", "SCCI", "SAC1",
    "SAC2", "SAC3", "SAC4", "SARC", "SACD", "SARD", "SACR", "SABT", "SABL", "SABR", "SAHL", "SARH", "SABI", "SABA",
    "SABC", "SAVL", "SARV", "SAVI", "SAVA", "SAVC", "SACG", "SCDC", "SCOC", "SCHD", "SCOD", "SCHZ", "SCRZ", "SCLO",
    "SACS", "SDH0", "SHP0", "SWH0", "SH10", "SX10", "SM10", "CSL0", "CSL1"};
const char* const kChangeOnly[] = {"CVEW", "CNDA", "CVAS", "SCCP", "CCST", "IPEN", "IPPB", "SPCO",
                                   "SNHL", "SICE", "SCHR", "SUDP", "SACC", "CSLR", "SCB1", "SCSL"};

FOURCHARID id_of(const char* s) { return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]); }
int notices() { return static_cast<int>(NavTest::drain(M_NAV).size()); }
void write(const char* s, U32 v) {
  H_DATABASE_bUpdateEverythingU32(id_of(s), v, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

TEST_F(NavTask, StartPublishesTheMailboxAndWritesItsItems) {
  start();
  EXPECT_EQ(get_u32("TNAV"), 16u);
  DB_ATTRIBUTES attributes{};
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("TNAV"), &v, nullptr, &attributes));
  EXPECT_EQ(attributes.DataType, D_MAILBOX);
  for (auto [item, value] : {std::pair{"CCNC", 0u}, {"SCTV", 1u}, {"IARO", 0u}, {"IARA", 1u}, {"IAZR", 1u},
                             {"KZHD", 0u}}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(get_u32(*reinterpret_cast<const char(*)[5]>(item)) & 0xFF, value);
  }
  EXPECT_EQ(get_s32("CCRT"), -1);
  EXPECT_EQ(get_s32("CSLR"), 0);
  EXPECT_EQ(count_calls("defaults"), 1);
  EXPECT_EQ(T_NAV_u16MOBWaypoint(), 0xFFFF);
  EXPECT_TRUE(T_NAV_bUpdateHideStatusPending());
  EXPECT_TRUE(ROUTE_bRtNotShared(*T_NAV_pGetCurrentRoute()));
  EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->header.u16Count, 0u);
}

// The page task may load a pilot book before this task subscribes to it, and
// that notice (on a change only) then reaches nobody. The start takes the
// loaded book as that change: the chart and page view is offered, once for
// each pane. Without a book nothing is registered.
void a_pane(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

TEST_F(NavTask, APilotBookLoadedBeforeTheStartIsOfferedAsAView) {
  hooks_.table.handleNewData = T_NAV_vHandleNewData;
  hooks_.table.drawFunction = [](NAV_DRAW d) -> DRAW_FUNCTION* {
    return d == NAV_DRAW_CHART || d == NAV_DRAW_PILOT_BOOK ? a_pane : nullptr;
  };
  for (const BOOLEAN loaded : {FALSE, TRUE}) {
    SCOPED_TRACE(static_cast<int>(loaded));
    set_bool("IPPB", loaded);
    clear_all();
    T_NAV_vInit();
    int panes = 0;
    while (MSGHEADER* msg = L_MBOX_Receive(M_VIEW)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
      if (g->Cmd == CMD_ID_REGISTER_LAYER &&
          reinterpret_cast<const MSG_REGISTER_LAYER*>(msg)->layer == CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY) {
        ++panes;
      }
      H_MEMORY_vDumpMail(msg);
    }
    EXPECT_EQ(panes, loaded != FALSE ? 2 : 0);
  }
}

// The card task may take a card into use before this task subscribes to the
// card slots (on a change only): the run of the system takes a card found in
// as that change. A fishing-data card in at power-on is then looked at and
// its lake list loaded; without a card nothing is.
std::vector<U32> g_asked;
std::vector<U32> g_lists;

TEST_F(NavTask, ACardInAtPowerOnIsLookedAtWhenTheSystemRuns) {
  hooks_.table.handleNewData = T_NAV_vHandleNewData;
  hooks_.table.isCatchSignalCard = [](U32 slot) {
    g_asked.push_back(slot);
    return slot == 1 ? TRUE : FALSE;
  };
  hooks_.table.loadCatchSignalLakeList = [](U32 slots) {
    g_lists.push_back(slots);
    return TRUE;
  };
  const struct {
    BOOLEAN card0, card1;
    std::vector<U32> asked, lists;
  } cases[] = {
      {FALSE, FALSE, {}, {}},
      {FALSE, TRUE, {1}, {1}},
      {TRUE, FALSE, {0}, {}},
      {TRUE, TRUE, {0, 1}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cards " << int{c.card0} << int{c.card1});
    set_bool("CSD0", c.card0);
    set_bool("CSD1", c.card1);
    start();
    g_asked.clear();
    g_lists.clear();
    T_NAV_vHandleRunSystem();
    EXPECT_EQ(g_asked, c.asked);
    EXPECT_EQ(g_lists, c.lists);
    clear_all();
  }
}

// 81 subscriptions, all on change, all but sixteen also on every update,
// none on invalidation (which the database announces to every subscriber
// alike, so only the first two are seen here).
TEST_F(NavTask, EightyOneSubscriptions) {
  ASSERT_EQ(std::size(kUpdated) + std::size(kChangeOnly), 81u);
  start();
  int updated = 0, changeOnly = 0;
  for (const char* s : kUpdated) {
    SCOPED_TRACE(s);
    write(s, 777);
    write(s, 778);
    EXPECT_EQ(notices(), 2) << "on change";
    write(s, 778);
    const int n = notices();
    EXPECT_EQ(n, 1) << "on update";
    updated += n;
  }
  for (const char* s : kChangeOnly) {
    SCOPED_TRACE(s);
    write(s, 777);
    write(s, 778);
    EXPECT_EQ(notices(), 2) << "on change";
    write(s, 778);
    EXPECT_EQ(notices(), 0) << "not on a mere update";
    ++changeOnly;
  }
  EXPECT_EQ(updated, 65);
  EXPECT_EQ(changeOnly, 16);
  write("SACM", 5);
  write("TNAV", 16);
  EXPECT_EQ(notices(), 0) << "the live map's raw/map setting is read, not watched";
}

TEST_F(NavTask, DepthUnitForTheLakeChart) {
  const struct {
    U32 sudp;
    const char* call;
  } cases[] = {{11, "unit 0"}, {12, "unit 2"}, {10, "unit 1"}, {13, "unit 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sudp);
    T_NAV_vResetForTests();
    set_u32("SUDP", c.sudp);
    {
      std::lock_guard<std::mutex> lock(g_callsMutex);
      g_calls.clear();
    }
    start();
    EXPECT_EQ(count_calls(c.call), 1);
  }
}

// The live map's display settings that the view thread reads through the
// task's copies: before the task fetched an item (it has not started, or the
// item is absent) a reader gets the factory value, transparencies kept as
// 100 - setting; once fetched, the item's own value.
TEST_F(NavTask, LiveMapSettingsReadBeforeTheTaskFetchedThemAreTheFactorys) {
  const struct {
    const char id[5];
    U32 factory;  // as kept
    U32 item;     // written before the start
    U32 kept;
  } rows[] = {{"SACL", 1, 0, 0}, {"SARL", 1, 0, 0}, {"SACD", 1, 0, 0},    {"SACT", 100, 30, 70},
              {"SACI", 0, 4, 4}, {"SCCI", 3, 7, 7}, {"SACG", static_cast<U32>(-5), 2, 2}};
  auto kept = [](const char(&id)[5]) {
    DB_DATA_TYPE v{};
    v.u32Val = 0xDEAD;
    EXPECT_TRUE(T_NAV_bLiveMapSetting(id_of(id), &v)) << id;
    return v.u32Val;
  };
  for (const auto& r : rows) EXPECT_EQ(kept(r.id), r.factory) << r.id << " before the start";
  start();
  for (const auto& r : rows) EXPECT_EQ(kept(r.id), r.factory) << r.id << " absent at the start";
  T_NAV_vResetForTests();
  for (const auto& r : rows) write(r.id, r.item);
  start();
  for (const auto& r : rows) EXPECT_EQ(kept(r.id), r.kept) << r.id << " fetched at the start";
  // Not one of the live map's settings.
  EXPECT_FALSE(T_NAV_bLiveMapSetting(FOURCC("SLNG"), nullptr));
}

// The contour intervals: the factory's before the start (index 0 of the live
// map's tables and 3 of the lake chart's, in feet, the depth unit's factory
// value); at the start those of the indexes and the depth unit the items hold,
// though they were written before the task subscribed and so send no notice.
// An index past its table's last entry leaves the factory's interval.
TEST_F(NavTask, TheStartTakesTheContourIntervalsOfItemsWrittenBeforeIt) {
  constexpr double kFoot = 0.3048;
  constexpr double kFathom = 1.8288;
  EXPECT_NEAR(T_NAV_fLiveMapContourInterval(), 1 * kFoot, 1e-5);
  EXPECT_NEAR(T_NAV_fLiveMapRightContourInterval(), 1 * kFoot, 1e-5);
  EXPECT_NEAR(T_NAV_fLakeChartContourInterval(), 3 * kFoot, 1e-5);
  const struct {
    U32 sudp, saci, sari, scci;
    double live, right, lake;  // internal units
  } cases[] = {
      {U_METRES, 2, 8, 13, 1.0, 20.0, 20.0},
      {U_FEET, 8, 1, 0, 60 * kFoot, 2 * kFoot, 0.5 * kFoot},
      {U_FATHOMS, 3, 0, 5, 1 * kFathom, 0.2 * kFathom, 2 * kFathom},
      // Past the last entries (9 and 14): the factory's, in the unit given.
      {U_METRES, 9, 9, 14, 0.25, 0.25, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sudp) + " " + std::to_string(c.saci) + " " + std::to_string(c.sari) + " " +
                 std::to_string(c.scci));
    T_NAV_vResetForTests();
    write("SUDP", c.sudp);
    write("SACI", c.saci);
    write("SARI", c.sari);
    write("SCCI", c.scci);
    start();
    EXPECT_NEAR(T_NAV_fLiveMapContourInterval(), c.live, 1e-4);
    EXPECT_NEAR(T_NAV_fLiveMapRightContourInterval(), c.right, 1e-4);
    EXPECT_NEAR(T_NAV_fLakeChartContourInterval(), c.lake, 1e-4);
  }
}

TEST_F(NavTask, KitGetsThePatternAndTheBitmapsInOrder) {
  start();
  const vendor_kit::RECORD r = vendor_kit::record();
  ASSERT_EQ(r.images.size(), 8u);
  EXPECT_TRUE(r.images[0].pattern);
  EXPECT_EQ(r.images[0].id, 49u);
  EXPECT_EQ(r.images[0].a, 8u);
  EXPECT_EQ(r.images[0].b, 8u);
  EXPECT_EQ(r.images[0].c, 8u);  // the three arguments 8, 8, 8
  EXPECT_EQ(r.images[0].bytes, 24u);
  const U32 ids[] = {4, 5, 8, 9, 10, 11, 12};
  const U32 bytes[] = {6, 6, 231, 128, 325, 200, 200};
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_FALSE(r.images[i + 1].pattern);
    EXPECT_EQ(r.images[i + 1].id, ids[i]);
    EXPECT_EQ(r.images[i + 1].bytes, bytes[i]);
  }
}

TEST_F(NavTask, AFailingBitmapLeavesTheRestOut) {
  vendor_kit::fail_bitmap(8);
  start();
  const vendor_kit::RECORD r = vendor_kit::record();
  ASSERT_EQ(r.images.size(), 4u) << "pattern, 4, 5 and the failing 8";
  EXPECT_EQ(r.images.back().id, 8u);
}

TEST_F(NavTask, RefusedMailboxPublicationIsFatal) {
  db_test::DeathDir dir;
  EXPECT_EXIT(
      {
        H_DATABASE_bUpdateEverythingU32(FOURCC("TNAV"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_NAV_vInit();
      },
      ::testing::ExitedWithCode(10), "");
  EXPECT_NE(dir.fatal_log().find("Somebody else registered the Nav Task Mailbox"), std::string::npos)
      << dir.fatal_log();
}

TEST_F(NavTask, NoTimerLeftIsFatal) {
  db_test::DeathDir dir;
  EXPECT_EXIT(
      {
        while (L_TIMER_Allocate() != nullptr) {
        }
        T_NAV_vInit();
      },
      ::testing::ExitedWithCode(10), "");
  EXPECT_NE(dir.fatal_log().find("Could allocate waypoint management hide status timer"), std::string::npos)
      << dir.fatal_log();
}

TEST_F(NavTask, AnUnknownCommandIsReleased) {
  start();
  const S32 before = free_blocks();
  auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(static_cast<CMD_ID>(200));
  ASSERT_EQ(L_MBOX_Send(M_NAV, &msg->msghdr, NORMAL_PRIORITY, 0), 0);
  auto* shutdown = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
  ASSERT_EQ(L_MBOX_Send(M_NAV, &shutdown->msghdr, NORMAL_PRIORITY, 0), 0);
  T_NAV_vHandle(SEMA_MBOX_NAV);
  EXPECT_EQ(free_blocks(), before);
  EXPECT_EQ(count_calls("group shutdown"), 1);
  EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr) << "the mailbox is drained";
}

TEST_F(NavTask, AutoZoomRestoreWritesEvenWhenAlreadyTrue) {
  start();
  ASSERT_EQ(get_u32("IAZR") & 0xFF, 1u);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("IAZR"), M_MMC, TRUE, FALSE, TRUE);
  drain(M_MMC);
  T_NAV_vHandle(SEMA_NAVI_AUTOZOOM_RESTORE);
  EXPECT_EQ(drain(M_MMC).size(), 1u) << "a repeated notice";
  EXPECT_EQ(get_u32("IAZR") & 0xFF, 1u);
}

TEST_F(NavTask, WaypointVisibilityTimerAfterRunSystem) {
  start();
  EXPECT_FALSE(T_NAV_bHideStatusTimerRemaining(nullptr)) << "no timer before run-system";
  auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
  ASSERT_EQ(L_MBOX_Send(M_NAV, &msg->msghdr, NORMAL_PRIORITY, 0), 0);
  T_NAV_vHandle(SEMA_MBOX_NAV);
  TICKS left = 0;
  ASSERT_TRUE(T_NAV_bHideStatusTimerRemaining(&left));
  EXPECT_EQ(left, 500u);
  svc_clock::advance_ms(499);
  test_support::settle();
  EXPECT_FALSE(took_signal(SEMA_TIMER_WAYPOINT_TIMER));
  svc_clock::advance_ms(1);
  EXPECT_TRUE(test_support::eventually([] { return took_signal(SEMA_TIMER_WAYPOINT_TIMER); }));
  ASSERT_TRUE(T_NAV_bHideStatusTimerRemaining(&left));
  EXPECT_EQ(left, 5000u);
  // The pending recomputation runs once; the next tick has nothing to do.
  T_NAV_vHandle(SEMA_TIMER_WAYPOINT_TIMER);
  T_NAV_vHandle(SEMA_TIMER_WAYPOINT_TIMER);
  EXPECT_EQ(count_calls("visibility"), 1);
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_vHandle(SEMA_TIMER_WAYPOINT_TIMER);
  EXPECT_EQ(count_calls("visibility"), 2);
}

TEST_F(NavTask, RunSystemRegistersTheMenus) {
  start();
  T_NAV_vHandleRunSystem();
  const std::vector<MSG_ADD_MENU_ITEM> m = menus();
  std::vector<U32> priorities;
  for (const MSG_ADD_MENU_ITEM& i : m) priorities.push_back(i.descriptor.menuPriority);
  const std::vector<U32> expected = {938, 939, 824, 833, 834, 835, 836, 850, 837, 837, 838, 838, 839, 839,
                                     840, 840, 841, 841, 826, 827, 830, 136};
  EXPECT_EQ(priorities, expected);
  ASSERT_EQ(m.size(), expected.size());
  EXPECT_EQ(m[0].pInfoMenuName, &Waypoint_Info);
  EXPECT_EQ(m[2].pInfoMenuName, &GoTo_Menu);
  EXPECT_EQ(m.back().pTabName, &UI_Setup);
  EXPECT_EQ(m.back().descriptor.pMenuName, &Format_Nav);
  EXPECT_EQ(m.back().descriptor.menuUserLevel, M_ADVANCED);
  EXPECT_EQ(count_calls("simulation"), 0) << "normal run";
}

TEST_F(NavTask, PositionResetInNormalRunAndInSimulation) {
  for (U32 state : {STATE_NORMAL_RUN, STATE_SIMULATION, STATE_POINT_OF_SALE}) {
    SCOPED_TRACE(state);
    T_NAV_vResetForTests();
    set_u32("CCST", state);
    start();
    U_NAV_vAddTrackPoint(T_NAV_pGetCurrentTrackPtr(), POINT{100, 200}, 0, FALSE);
    ASSERT_EQ(T_NAV_pGetCurrentTrackPtr()->header.u16Count, 1u);
    {
      std::lock_guard<std::mutex> lock(g_callsMutex);
      g_calls.clear();
    }
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RESET_POS);
    ASSERT_EQ(L_MBOX_Send(M_NAV, &msg->msghdr, NORMAL_PRIORITY, 0), 0);
    T_NAV_vHandle(SEMA_MBOX_NAV);
    if (state == STATE_NORMAL_RUN) {
      EXPECT_EQ(calls(), std::vector<std::string>{"defaults factory"});
      EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->header.u16Count, 1u) << "the track is kept";
    } else {
      EXPECT_EQ(calls(), (std::vector<std::string>{"defaults factory", "simulation", "square"}));
      EXPECT_EQ(T_NAV_pGetCurrentTrackPtr()->header.u16Count, 0u) << "the track is cleared";
    }
  }
}

TEST_F(NavTask, CursorStopAndKeysGoToTheirHandlers) {
  start();
  T_NAV_vHandle(SEMA_CURSOR_STOP);
  EXPECT_EQ(count_calls("cursor stop"), 1);
  MSG_KEY_CHANGE key{};
  key.key = KEY_BIT_MENU;
  T_NAV_vHandleKeys(&key);
  EXPECT_EQ(count_calls("key 4"), 1) << "no question queued, no preview";
}

}  // namespace
}  // namespace nav_test

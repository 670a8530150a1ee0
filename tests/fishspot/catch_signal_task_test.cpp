// The fishing-spot task: its start-up items and subscriptions, the refused
// mailbox, opening the menu for a lake (reload or keep, first opening, while
// up, failed load, species matching), closing, keys reaching a closed menu,
// shutdown, the navigation task's entry points and the wait for the end of a
// search, also when the layer is removed meanwhile or the search never ran.
#include <thread>

#include "catch_signal_env.h"
#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "runtime/svc_clock.h"
#include "support/database_env.h"
#include "support/log_capture.h"
#include "text/phrases.h"

using namespace catch_signal_env;

namespace {

const Lake kAda{"Ada", "Ada shown", 0,
                "[" + species("Bluegill", "Summer", {"None", "Morning"}) + ", " +
                    species("walleye", "spring", {"Midday"}) + ", " + species("Bass", "Nowhen", {"Dusk"}) + "]"};
const Lake kBow{"Bow", "Bow shown", 0, "[" + species("Crappie", "Fall", {"Afternoon"}) + "]"};
const Lake kGone{"", "Gone shown"};

using CatchSignalTask = CatchSignalTest;

TEST_F(CatchSignalTask, StartPublishesTheMailboxAndWritesTheCriteriaDefaults) {
  start();
  EXPECT_EQ(get("TCGN"), static_cast<U32>(M_CATCH_SIGNAL));
  // Every criterion of the fixed tabs is 0, but Display Results, Entire Lake
  // and Limit Search to Spot on Spots.
  for (int n = 7; n <= 40; ++n) {
    char id[5];
    std::snprintf(id, sizeof id, "CS%02d", n);
    const U32 want = n == 7 || n == 8 || n == 37 ? 1u : 0u;
    EXPECT_EQ(get_id(id), want) << id;
  }
  EXPECT_NE(s_AdvancedSearch, nullptr);
  EXPECT_EQ(s_bCatchSignalMenuUp.load(), FALSE);
}

TEST_F(CatchSignalTask, DepthUnitComesFromTheSettingAtStart) {
  const struct {
    const char* what;
    bool written;
    U32 value;
    UNIT_TYPE unit;
  } cases[] = {{"metres", true, U_METRES, U_METRES},
               {"feet", true, U_FEET, U_FEET},
               {"another unit", true, 7, U_FEET},
               {"never written", false, 0, U_FEET}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.written) H_DATABASE_bUpdateEverythingU32(FOURCC("SUDP"), c.value, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    start();
    EXPECT_EQ(s_eCurrentDepthUnit.load(), c.unit);
    TearDown();
  }
}

// Thirteen items notify the task, on change only; "CS12" and the others not.
TEST_F(CatchSignalTask, SubscribesToThirteenItemsOnChangeOnly) {
  start();
  const char* const subscribed[] = {"SUDP", "CS09", "CS10", "CS11", "CS13", "CS14", "CS28",
                                    "CS31", "CS33", "CS34", "CS35", "CS36", "CS39"};
  const char* const others[] = {"CS12", "CS07", "CS08", "CS15", "CS29", "CS37", "CS40"};
  auto notices = [] {
    std::vector<FOURCHARID> out;
    while (MsgHeader* h = L_MBOX_Receive(M_CATCH_SIGNAL)) {
      const auto* m = reinterpret_cast<const MESSAGE_NEW_DATA*>(h);
      if (m->Header.Cmd == CMD_ID_NEW_DATA) out.push_back(m->FourCharId);
      H_MEMORY_vDumpMail(h);
    }
    return out;
  };
  for (const char* id : subscribed) {
    const FOURCHARID f = MAKE_FOURCHARID(id[0], id[1], id[2], id[3]);
    U32 now = 0;
    H_DATABASE_bFetchU32(f, &now, nullptr, nullptr);
    H_DATABASE_bUpdateValueU32(f, now + 1, 2);
    EXPECT_EQ(notices(), std::vector<FOURCHARID>{f}) << id;
    H_DATABASE_bUpdateValueU32(f, now + 1, 2);
    EXPECT_TRUE(notices().empty()) << id << " written unchanged";
    H_DATABASE_bUpdateValueU32(f, now, 2);
    notices();
  }
  for (const char* id : others) {
    const FOURCHARID f = MAKE_FOURCHARID(id[0], id[1], id[2], id[3]);
    U32 now = 0;
    H_DATABASE_bFetchU32(f, &now, nullptr, nullptr);
    H_DATABASE_bUpdateValueU32(f, now + 1, 2);
    EXPECT_TRUE(notices().empty()) << id;
    H_DATABASE_bUpdateValueU32(f, now, 2);
  }
}

using CatchSignalTaskDeath = CatchSignalTask;
TEST_F(CatchSignalTaskDeath, MailboxHeldByAStrongerOwnerIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  db_test::DeathDir dir;
  EXPECT_EXIT(
      {
        H_DATABASE_bUpdateEverythingU32(FOURCC("TCGN"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_CATCH_SIGNAL_vStart();
      },
      ::testing::ExitedWithCode(10), "");
  EXPECT_NE(dir.fatal_log().find("Somebody else registered the CatchSignal Mailbox"), std::string::npos)
      << dir.fatal_log();
}

TEST_F(CatchSignalTask, FirstOpeningLoadsRegistersLayerThenKeysAndBuildsSpecies) {
  lakes({kAda, kBow});
  start();
  test_support::LogCapture log;
  open(0);
  EXPECT_EQ(layers, (std::vector<Layer>{{NAV_CATCH_SIGNAL_LAYER, true, T_CATCH_SIGNAL_vDrawCatchSignalMenu}}));
  EXPECT_EQ(claims, (std::vector<Claim>{{0x1FFEF, false}, {0x10, true}}));
  EXPECT_EQ(s_bCatchSignalMenuUp.load(), TRUE);
  EXPECT_EQ(T_CATCH_SIGNAL_bMenuIsUp(), TRUE);
  EXPECT_EQ(s_bCFSLoadingComplete.load(), TRUE);
  EXPECT_TRUE(log.contains("T_CATCH_SIGNAL_vSetupCatchSignalMenu: register NAV_CATCH_SIGNAL_LAYER"));
  char name[CFS_STATUS_NAME_BYTES];
  vGetCfsStatus(name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "Ada shown");
  // The species and the first species' first season and times of day; an
  // unmatched name reads "UNKNOWN", lower case matches, "None" reads "Select".
  EXPECT_EQ(choices(species_item(&CFS_Target_Species)), (std::vector<std::string>{"Bluegill", "Walleye", "UNKNOWN"}));
  EXPECT_EQ(choices(species_item(&CFS_Time_of_Year)), (std::vector<std::string>{"Summer"}));
  EXPECT_EQ(choices(species_item(&CFS_Time_of_Day)), (std::vector<std::string>{"Select", "Morning"}));
  EXPECT_EQ(choices(species_item(&CFS_Weather)), (std::vector<std::string>{"Select", "Clear Skies", "Hazy Skies"}));
  EXPECT_EQ(choices(species_item(&CFS_Wind)), (std::vector<std::string>{"Select", "Calm", "Windy"}));
  EXPECT_EQ(choices(species_item(&CFS_Water)), (std::vector<std::string>{"Select", "Clear", "Murky/Stained"}));
  const CFS_menu_item* button = species_item(&CFS_Execute_Search);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->eMenuType, PNG_ACTION);
  EXPECT_EQ(button->p2Function, T_CATCH_SIGNAL_vExecSpeciesSearch);
  EXPECT_EQ(s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::SPECIES)].s16NumMenuItems, 7);
  for (const char* id : {"CS01", "CS02", "CS03", "CS04", "CS05", "CS06"}) EXPECT_EQ(get_id(id), 0u) << id;
}

// The same lake again keeps the criteria and the tab; another lake reloads,
// resets the criteria without the "Criteria Cleared" box and rebuilds Species.
TEST_F(CatchSignalTask, ReopeningKeepsTheSameLakeAndReloadsAnother) {
  lakes({kAda, kBow});
  start();
  open(0);
  T_CATCH_SIGNAL_vResetValue(&CFS_Weather, nullptr, CFS_TabIndex(CFS_TabTag::SPECIES), 2);
  T_CATCH_SIGNAL_vResetValue(&CFS_Inlets, &CFS_Lake_Region, CFS_TabIndex(CFS_TabTag::ADVANCED), 1);
  pump();
  T_CATCH_SIGNAL_vCloseMenu();
  const CFS_menu_item* first = s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::SPECIES)].pFirstItem;
  clear();
  test_support::LogCapture log;
  open(0);
  EXPECT_EQ(log.count("bLoadLake "), 0) << "not loaded again";
  EXPECT_EQ(get("CS04"), 2u);
  EXPECT_EQ(get("CS09"), 1u);
  EXPECT_EQ(s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::SPECIES)].pFirstItem, first);
  EXPECT_EQ(species_item(&CFS_Weather)->s16CurrentSelection, 2);
  EXPECT_EQ(claims.size(), 2u);
  T_CATCH_SIGNAL_vCloseMenu();
  const U32 boxes = T_MESSAGEBOX_u32CountConf();
  open(1);
  EXPECT_EQ(log.count("bLoadLake "), 1);
  EXPECT_EQ(get("CS04"), 0u);
  EXPECT_EQ(get("CS09"), 0u);
  EXPECT_EQ(get("CS08"), 1u);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), boxes);
  EXPECT_EQ(choices(species_item(&CFS_Target_Species)), (std::vector<std::string>{"Crappie"}));
  char name[CFS_STATUS_NAME_BYTES];
  vGetCfsStatus(name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "Bow shown");
}

// A lake loaded before the first opening (as the unit's own copy is at
// start) is not loaded again, but the criteria are reset and Species built.
TEST_F(CatchSignalTask, FirstOpeningResetsEvenForTheLakeAlreadyLoaded) {
  lakes({kAda});
  start();
  char path[] = "/mnt/mmc0/lakes", folder[] = "Ada", shown[] = "Ada shown";
  ASSERT_EQ(Cfs_LoadLakeData(path, folder, shown), TRUE);
  set("CS04", 2);
  set("CS33", 1);
  test_support::LogCapture log;
  open(0);
  EXPECT_EQ(log.count("bLoadLake "), 0) << "not loaded again";
  EXPECT_EQ(get("CS04"), 0u);
  EXPECT_EQ(get("CS33"), 0u);
  EXPECT_EQ(s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::SPECIES)].s16NumMenuItems, 7);
  EXPECT_EQ(s_bFirstBoot.load(), FALSE);
  EXPECT_EQ(s_bReloadSpecies.load(), FALSE);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u);
}

TEST_F(CatchSignalTask, OpeningWhileUpSelectsOptionsAndTakesNoKeysAgain) {
  lakes({kAda, kBow});
  start();
  open(0);
  s_s16CurrentTab.store(CFS_TabIndex(CFS_TabTag::ADVANCED));
  clear();
  open(0);
  EXPECT_EQ(s_s16CurrentTab.load(), CFS_TabIndex(CFS_TabTag::OPTIONS));
  EXPECT_TRUE(claims.empty());
  EXPECT_TRUE(layers.empty());
  EXPECT_EQ(s_bCatchSignalMenuUp.load(), TRUE);
  // Another lake while up: loaded and rebuilt, still no second claim.
  open(1);
  EXPECT_TRUE(claims.empty());
  EXPECT_TRUE(layers.empty());
  EXPECT_EQ(choices(species_item(&CFS_Target_Species)), (std::vector<std::string>{"Crappie"}));
  EXPECT_EQ(s_bCatchSignalMenuUp.load(), TRUE);
}

TEST_F(CatchSignalTask, FailedLoadLogsReleasesLayerAndKeysWhenUp) {
  const struct {
    const char* what;
    bool up_before;
  } cases[] = {{"closed before", false}, {"up before", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    lakes({kAda, kGone});
    start();
    if (c.up_before) open(0);
    clear();
    test_support::LogCapture log;
    open(1);
    EXPECT_TRUE(log.contains("T_CATCH_SIGNAL_vSetupCatchSignalMenu: no lake data"));
    EXPECT_TRUE(log.contains("T_CATCH_SIGNAL_vSetupCatchSignalMenu: unregister NAV_CATCH_SIGNAL_LAYER"));
    std::vector<Layer> want;
    if (!c.up_before) want.push_back({NAV_CATCH_SIGNAL_LAYER, true, T_CATCH_SIGNAL_vDrawCatchSignalMenu});
    want.push_back({NAV_CATCH_SIGNAL_LAYER, false, nullptr});
    EXPECT_EQ(layers, want);
    EXPECT_EQ(releases, c.up_before ? std::vector<U32>{0x1FFFE} : std::vector<U32>{});
    EXPECT_TRUE(claims.empty());
    EXPECT_EQ(s_bCatchSignalMenuUp.load(), FALSE);
    TearDown();
  }
}

TEST_F(CatchSignalTask, OpeningAnIndexOutsideTheListIsAFailedLoad) {
  lakes({kAda});
  start();
  test_support::LogCapture log;
  open(5);
  EXPECT_TRUE(log.contains("no lake data"));
  EXPECT_EQ(s_bCatchSignalMenuUp.load(), FALSE);
  EXPECT_TRUE(claims.empty());
}

TEST_F(CatchSignalTask, CloseMenuReleasesKeysAndLayerAndLogs) {
  lakes({kAda});
  start();
  open(0);
  clear();
  test_support::LogCapture log;
  T_CATCH_SIGNAL_vCloseMenu();
  pump_out();
  EXPECT_EQ(releases, std::vector<U32>{0x1FFFE});
  EXPECT_EQ(layers, (std::vector<Layer>{{NAV_CATCH_SIGNAL_LAYER, false, nullptr}}));
  EXPECT_TRUE(log.contains("unregister NAV_CATCH_SIGNAL_LAYER"));
  EXPECT_EQ(T_CATCH_SIGNAL_bMenuIsUp(), FALSE);
}

TEST_F(CatchSignalTask, NavigationResetStoresTheFlag) {
  for (BOOLEAN b : {TRUE, FALSE}) {
    T_CATCH_SIGNAL_vResetCatchSignalMenuStatus(b);
    EXPECT_EQ(T_CATCH_SIGNAL_bMenuIsUp(), b);
  }
}

// A key that reaches a closed menu (one pressed while a search closed it) is
// dropped with a log line: nothing moves, no click.
TEST_F(CatchSignalTask, KeyReachingAClosedMenuIsDroppedWithALogLine) {
  lakes({kAda});
  start();
  open(0);
  T_CATCH_SIGNAL_vCloseMenu();
  const S16 row = s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::OPTIONS)].s16CurrentMenuIndex;
  test_support::took_signal(SEMA_KEYCLICK_GOOD);
  test_support::took_signal(SEMA_KEYCLICK_BAD);
  test_support::LogCapture log;
  key(KEY_BIT_CURSOR, 1);
  EXPECT_TRUE(log.contains("menu closed, key 16 dropped"));
  EXPECT_EQ(s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::OPTIONS)].s16CurrentMenuIndex, row);
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_BAD));
}

TEST_F(CatchSignalTask, ShutdownFreesTheRecordAndEveryItemAndAcknowledges) {
  lakes({kAda});
  start();
  open(0);
  ASSERT_NE(s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::ADVANCED)].pFirstItem, nullptr);
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
  test_support::took_signal(SEMA_KEYBOARD_LONG_GOTO);
  L_MBOX_Send(M_CATCH_SIGNAL, &m->msghdr, 2, SEMA_KEYBOARD_LONG_GOTO);
  pump();
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYBOARD_LONG_GOTO));
  H_MEMORY_vFree(m);
  EXPECT_EQ(s_AdvancedSearch, nullptr);
  for (const CFS_TAB& t : s_CFSMenuTabs) EXPECT_EQ(t.pFirstItem, nullptr);
  EXPECT_EQ(s_pSelectedMenuItem.load(), nullptr);
}

// ---- The task around a search ----

// The task's thread runs one turn of its loop (a search action among the
// messages) while the test acts as the view and navigation tasks.
class CatchSignalSearching : public CatchSignalTest {
 public:
  void SetUp() override {
    CatchSignalTest::SetUp();
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    words_.assign(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &page_, words_.data());
    lakes({kAda});
    start();
    open(0);
    // "Execute Search" of the Species tab highlighted, as a drawing leaves it.
    s_s16CurrentTab.store(CFS_TabIndex(CFS_TabTag::SPECIES));
    s_CFSMenuTabs[CFS_TabIndex(CFS_TabTag::SPECIES)].s16CurrentMenuIndex = 7;
    draw();
    ASSERT_EQ(s_pSelectedMenuItem.load(), species_item(&CFS_Execute_Search));
  }
  void TearDown() override {
    if (task_.joinable()) {
      T_CATCH_SIGNAL_vResetCatchSignalMenuStatus(FALSE);
      turn_ended();
    }
    CatchSignalTest::TearDown();
  }
  void draw() { T_CATCH_SIGNAL_vDrawCatchSignalMenu(&page_, nullptr); }
  static void post_key(U32 bit, CURSOR_POSITION cursor) {
    auto* k = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
    k->key = bit;
    k->state = KEY_DOWN;
    k->count = 1;
    k->cursor = cursor;
    H_MEMORY_eSendMail(M_CATCH_SIGNAL, &k->header.msghdr, 1);
  }
  void turn() {
    done_ = false;
    task_ = std::thread([this] {
      T_CATCH_SIGNAL_vServeOneEvent();
      done_ = true;
    });
  }
  // The search ran and its action waits for the drawing.
  bool searching() {
    return test_support::eventually([] {
      BOOLEAN finished = FALSE;
      vGetCfsStatus(nullptr, nullptr, nullptr, nullptr, &finished, nullptr, nullptr, nullptr);
      return s_bSearching.load() != FALSE && finished != FALSE;
    });
  }
  // Moves the virtual clock in 2 ms steps until the turn ended.
  bool turn_ended() {
    const bool ok = test_support::eventually([this] {
      svc_clock::advance_ms(2);
      return done_.load();
    });
    if (task_.joinable()) task_.join();
    return ok;
  }
  // The wait goes on while nothing ends it.
  bool still_waiting() {
    svc_clock::advance_ms(20);
    test_support::settle();
    return !done_.load();
  }

  BITMAP page_{};
  std::vector<U32> words_;
  std::thread task_;
  std::atomic<bool> done_{false};
};

// A key pressed while the search runs waits in the mailbox; the search found
// points and closed the menu, so the key is dropped with a log line.
TEST_F(CatchSignalSearching, KeyWaitingBehindASearchThatClosedTheMenuIsDropped) {
  test_support::LogCapture log;
  post_key(KEY_BIT_CURSOR, CURSOR_EAST);
  turn();
  ASSERT_TRUE(searching());
  post_key(KEY_BIT_EXIT, CURSOR_UP);
  ASSERT_TRUE(still_waiting());
  // The key that started the search is done only when the search is.
  EXPECT_FALSE(log.contains("M_CATCH_SIGNAL: right pressed, handled"));
  draw();
  ASSERT_TRUE(turn_ended());
  EXPECT_TRUE(log.contains("found 6 points"));
  EXPECT_EQ(s_bCatchSignalMenuUp.load(), FALSE);
  EXPECT_TRUE(log.contains("M_CATCH_SIGNAL: right pressed, handled"));
  EXPECT_TRUE(log.contains("menu closed, key 8 dropped"));
  EXPECT_TRUE(log.contains("M_CATCH_SIGNAL: exit pressed, handled"));
  EXPECT_EQ(L_MBOX_Receive(M_CATCH_SIGNAL), nullptr);
}

// The navigation task removed the layer while the search ran: no drawing
// will see its end, yet the task gets back to its mailbox.
TEST_F(CatchSignalSearching, LayerRemovedMidSearchLeavesTheTaskReadingItsMailbox) {
  post_key(KEY_BIT_CURSOR, CURSOR_EAST);
  turn();
  ASSERT_TRUE(searching());
  ASSERT_TRUE(still_waiting());
  U_KEYBOARD_bUnregisterKeys(M_CATCH_SIGNAL, 0x1FFFE);
  U_VIEW_bUnRegisterLayer(NAV_CATCH_SIGNAL_LAYER);
  T_CATCH_SIGNAL_vResetCatchSignalMenuStatus(FALSE);
  ASSERT_TRUE(turn_ended());
  EXPECT_EQ(s_bSearching.load(), FALSE);
  // The next message is read and handled.
  auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
  H_MEMORY_eSendMail(M_CATCH_SIGNAL, &m->msghdr, 2);
  turn();
  ASSERT_TRUE(turn_ended());
  EXPECT_EQ(L_MBOX_Receive(M_CATCH_SIGNAL), nullptr);
  EXPECT_EQ(s_AdvancedSearch, nullptr);
}

}  // namespace

// The chart-source switch: the mode and "IPCS" through close and opens, the
// render dispatch (point of sale, lake chart, in-house engine), the card
// kinds and names read from the cards, and the lake-chart scale correction.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card/t_mmc_images.h"
#include "chart/chart_hooks.h"
#include "chart/u_chart_generic.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/chart_hook_double.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace source_switch_test {
namespace {

// What the doubles of the sources saw.
struct Calls {
  int shoalcraftRenders = 0;
  int tovrineRenders = 0;
  int shoalcraftCloses = 0;
  int tovrineCloses = 0;
  int mapDataRequests = 0;
  BOOLEAN bRight = FALSE;
  S32 percentageIn = -1;
  bool closeDuringShoalcraft = false;  // the lake-chart render closes the card
  bool instanceOpen = false;
  bool hasTovrineData = false;
};
Calls g_calls;

constexpr ERRORCODE kTovrineResult = 0x80000123u;
constexpr ERRORCODE kShoalcraftResult = 0x80000045u;

ERRORCODE render_shoalcraft(NAV_VIEW_INFO*, BOOLEAN bRight) {
  ++g_calls.shoalcraftRenders;
  g_calls.bRight = bRight;
  if (g_calls.closeDuringShoalcraft) U_CHART_GENERIC_vChartCardClose();
  return kShoalcraftResult;
}
ERRORCODE render_tovrine(NAV_VIEW_INFO*, BOOLEAN bRight, S32* pct) {
  ++g_calls.tovrineRenders;
  g_calls.bRight = bRight;
  g_calls.percentageIn = *pct;
  *pct = 42;
  return kTovrineResult;
}
BOOLEAN instance_open() { return g_calls.instanceOpen ? TRUE : FALSE; }
void close_shoalcraft() { ++g_calls.shoalcraftCloses; }
void close_tovrine() { ++g_calls.tovrineCloses; }
BOOLEAN has_tovrine_data() { return g_calls.hasTovrineData ? TRUE : FALSE; }
void request_map_data() { ++g_calls.mapDataRequests; }

constexpr FOURCHARID kIPCS = FOURCC("IPCS");
constexpr FOURCHARID kIPCG = FOURCC("IPCG");
constexpr FOURCHARID kCCST = FOURCC("CCST");
constexpr FOURCHARID kTMMC = FOURCC("TMMC");

class SourceSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.activate();
    test_support::init_service_tables();
    H_DATABASE_vInit();
    g_calls = Calls{};
    hooks_.table.renderChartShoalcraft = render_shoalcraft;
    hooks_.table.renderChartTovrine = render_tovrine;
    hooks_.table.shoalcraftInstanceOpen = instance_open;
    hooks_.table.closeShoalcraft = close_shoalcraft;
    hooks_.table.closeTovrine = close_tovrine;
    hooks_.table.hasTovrineData = has_tovrine_data;
    hooks_.table.requestTovrineMapData = request_map_data;
    hooks_.install();
  }
  void TearDown() override {
    U_CHART_GENERIC_vResetForTests();
    hooks_.uninstall();
    test_support::end_virtual_clock();
  }

  // "IPCS", or 77 when it was never written.
  static U32 ipcs() {
    U32 v = 77;
    H_DATABASE_bFetchU32(kIPCS, &v, nullptr, nullptr);
    return v;
  }
  static void set_state(U32 state) {
    H_DATABASE_bUpdateEverythingU32(kCCST, state, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // A card file of a slot, its folders made.
  void card_file(int slot, const std::string& name, const std::string& bytes) {
    const std::string path = root_.host("/mnt/mmc" + std::to_string(slot) + "/" + name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A setup file whose map prefix begins with "LK" and whose card name (the
  // lake-chart library's name of the card) is `cardName` (12 at most).
  void setup_file(int slot, const std::string& folder = "ScMaster", const std::string& name = "setup.bin",
                  const std::string& cardName = "OWNNAM") {
    std::string bytes(24, '\0');
    bytes[0] = 15;
    bytes.replace(8, 4, "LKAB");
    bytes.replace(12, cardName.size(), cardName);
    card_file(slot, folder + "/" + name, bytes);
  }
  static void set_kind(int slot, S32 kind) {
    H_DATABASE_bUpdateEverythingS32(slot == 0 ? FOURCC("CSL0") : FOURCC("CSL1"), kind, P_NORMAL, D_SIGNED32, nullptr,
                                    DB_NEVER_EXPIRES);
  }

  test_support::TempRoot root_;
  test_support::ChartHookDouble hooks_;
};

TEST_F(SourceSwitch, AFreshSystemRendersThroughTheInHouseEngine) {
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartTovrine());
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartVendor());
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartShoalcraft());
  NAV_VIEW_INFO view{};
  S32 pct = 17;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, TRUE, &pct), kTovrineResult);
  EXPECT_EQ(g_calls.tovrineRenders, 1);
  EXPECT_EQ(g_calls.percentageIn, 17) << "the previous completion goes in";
  EXPECT_EQ(pct, 42) << "and the new one comes out";
  EXPECT_EQ(g_calls.bRight, TRUE);
  EXPECT_EQ(ipcs(), 77u) << "nothing switched, nothing written";
}

struct CloseCase {
  U_CHART_GENERIC_CHART_SOURCE_MODE from;
  U_CHART_GENERIC_CHART_SOURCE_MODE to;
  U32 ipcsAfter;  // 77: left as it was
  int shoalcraftCloses, tovrineCloses;
};

TEST_F(SourceSwitch, CloseLeavesTheVendorAndSwitchesEveryOtherModeToTheInHouseEngine) {
  const CloseCase cases[] = {
      {CSM_NORMAL, CSM_NORMAL, 77, 0, 0},
      {CSM_SHOALCRAFT, CSM_TOVRINEBASEMAP, 4, 1, 0},
      {CSM_CMAP, CSM_TOVRINEBASEMAP, 4, 0, 0},
      {CSM_TEST, CSM_TOVRINEBASEMAP, 4, 0, 0},
      {CSM_TOVRINEBASEMAP, CSM_TOVRINEBASEMAP, 4, 0, 1},
      {CSM_UNKNOWN, CSM_TOVRINEBASEMAP, 4, 0, 0},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "from mode " << c.from);
    g_calls = Calls{};
    U_CHART_GENERIC_vSetChartSourceMode(c.from);
    ASSERT_EQ(ipcs(), static_cast<U32>(c.from));
    H_DATABASE_bUpdateValueU32(kIPCS, 77, P_NORMAL);  // a marker the close must overwrite or keep
    U_CHART_GENERIC_vChartCardClose();
    EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), c.to);
    EXPECT_EQ(ipcs(), c.ipcsAfter);
    EXPECT_EQ(g_calls.shoalcraftCloses, c.shoalcraftCloses);
    EXPECT_EQ(g_calls.tovrineCloses, c.tovrineCloses);
  }
}

TEST_F(SourceSwitch, VendorSetsModeZeroAndIpcsZero) {
  U_CHART_GENERIC_vSetChartSourceVendor();
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_NORMAL);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartVendor());
  EXPECT_EQ(ipcs(), 0u);
}

struct OpenCase {
  U_CHART_GENERIC_CHART_SOURCE_MODE from;
  bool data;
  U_CHART_GENERIC_CHART_SOURCE_MODE to;
  int requests;
};

TEST_F(SourceSwitch, InHouseOpenSwitchesOnlyWithMapDataAndWritesIpcsEitherWay) {
  const OpenCase cases[] = {
      {CSM_NORMAL, false, CSM_NORMAL, 0},  // the close leaves the vendor; no data: no switch
      {CSM_NORMAL, true, CSM_TOVRINEBASEMAP, 1},
      {CSM_SHOALCRAFT, false, CSM_TOVRINEBASEMAP, 0},
      {CSM_CMAP, true, CSM_TOVRINEBASEMAP, 1},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "from mode " << c.from << (c.data ? " with data" : " without data"));
    U_CHART_GENERIC_vSetChartSourceMode(c.from);
    g_calls = Calls{};
    g_calls.hasTovrineData = c.data;
    H_DATABASE_bUpdateValueU32(kIPCS, 77, P_NORMAL);
    U_CHART_GENERIC_vChartCardOpenTovrine(3, 100, 200, TRUE);
    EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), c.to);
    EXPECT_EQ(ipcs(), static_cast<U32>(c.to));
    EXPECT_EQ(g_calls.mapDataRequests, c.requests);
  }
}

TEST_F(SourceSwitch, PointOfSaleSendsTheCardTaskItsPictureRequestWithThePanesBitmap) {
  set_state(STATE_POINT_OF_SALE);
  H_DATABASE_bUpdateEverythingU32(kTMMC, M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  BITMAP bitmap{};
  NAV_VIEW_INFO view{};
  view.pBitmap = &bitmap;
  S32 pct = 3;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_OK);
  EXPECT_EQ(pct, 100);
  EXPECT_EQ(g_calls.tovrineRenders + g_calls.shoalcraftRenders, 0) << "no chart is drawn";
  MSGHEADER* got = L_MBOX_Receive(M_MMC);
  ASSERT_NE(got, nullptr);
  const auto* msg = reinterpret_cast<const MSG_LOAD_SHOALCRAFT_IMAGE*>(got);
  EXPECT_EQ(msg->header.Cmd, 71);
  EXPECT_EQ(msg->pBitmap, &bitmap);
  EXPECT_EQ(msg->header.msghdr.MsgPriority, 3);
  H_MEMORY_vDumpMail(got);
  EXPECT_EQ(L_MBOX_Receive(M_MMC), nullptr) << "one request";
}

TEST_F(SourceSwitch, PointOfSaleWithoutTheCardTasksMailboxDrawsNothing) {
  set_state(STATE_POINT_OF_SALE);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  NAV_VIEW_INFO view{};
  S32 pct = 3;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_STOPPED);
  EXPECT_EQ(pct, 100);
  EXPECT_EQ(g_calls.tovrineRenders, 0);
}

TEST_F(SourceSwitch, PointOfSaleWithIpcgInvalidRendersTheSource) {
  set_state(STATE_POINT_OF_SALE);
  H_DATABASE_bUpdateEverythingU32(kTMMC, M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  NAV_VIEW_INFO view{};
  S32 pct = 0;
  // Never written, then written TRUE with a time-out that runs out.
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), kTovrineResult);
  H_DATABASE_bUpdateEverythingBoolean(kIPCG, TRUE, P_NORMAL, D_UNKNOWN, nullptr, 1);
  EXPECT_TRUE(U_CHART_GENERIC_bIsPOSMode());
  svc_clock::advance_ms(1001);
  H_DATABASE_vSendAllInvalidData();
  EXPECT_FALSE(U_CHART_GENERIC_bIsPOSMode());
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), kTovrineResult);
  EXPECT_EQ(g_calls.tovrineRenders, 2);
  EXPECT_EQ(L_MBOX_Receive(M_MMC), nullptr);
}

// The lake-chart open of the double: the entry it was given; entry 9 fails.
U32 g_openedIndex = 0;
void open_shoalcraft(U32 u32Index, U32, U32, BOOLEAN) {
  g_openedIndex = u32Index;
  if (u32Index != 9) U_CHART_GENERIC_vSetChartSourceMode(CSM_SHOALCRAFT);
}

TEST_F(SourceSwitch, LakeChartOpenClosesFirstAndLeavesTheModeToTheLibrary) {
  hooks_.table.chartCardOpenShoalcraft = open_shoalcraft;
  U_CHART_GENERIC_vChartCardOpen(2, 0, 0, FALSE);
  EXPECT_EQ(g_calls.tovrineCloses, 1) << "the in-house source closed first";
  EXPECT_EQ(g_openedIndex, 2u);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_SHOALCRAFT);
  EXPECT_EQ(ipcs(), static_cast<U32>(CSM_SHOALCRAFT));
  U_CHART_GENERIC_vChartCardOpen(9, 0, 0, FALSE);
  EXPECT_EQ(g_calls.shoalcraftCloses, 1);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP) << "a failed open keeps the close's mode";
  EXPECT_EQ(ipcs(), static_cast<U32>(CSM_TOVRINEBASEMAP));
  // Without a lake-chart source nothing opens.
  hooks_.table.chartCardOpenShoalcraft = CHART_defaultHooks().chartCardOpenShoalcraft;
  U_CHART_GENERIC_vSetChartSourceVendor();
  U_CHART_GENERIC_vChartCardOpen(2, 0, 0, FALSE);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_NORMAL);
}

struct PosCase {
  bool stateWritten;
  U32 state;
  bool ipcgWritten;
  BOOLEAN ipcg;
  BOOLEAN expected;
};

TEST_F(SourceSwitch, PointOfSaleModeNeedsBothItemsValid) {
  const PosCase cases[] = {
      {true, STATE_POINT_OF_SALE, true, TRUE, TRUE},   {true, STATE_POINT_OF_SALE, true, FALSE, FALSE},
      {true, STATE_POINT_OF_SALE, false, TRUE, FALSE}, {true, STATE_NORMAL_RUN, true, TRUE, FALSE},
      {true, STATE_SIMULATION, true, TRUE, FALSE},     {false, 0, true, TRUE, FALSE},
  };
  for (const PosCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " ipcg " << int{c.ipcg});
    H_DATABASE_vInit();
    if (c.stateWritten) set_state(c.state);
    if (c.ipcgWritten)
      H_DATABASE_bUpdateEverythingBoolean(kIPCG, c.ipcg, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(U_CHART_GENERIC_bIsPOSMode(), c.expected);
  }
}

TEST_F(SourceSwitch, SetPosModeWritesFalseOutsideThePointOfSaleState) {
  set_state(STATE_NORMAL_RUN);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  BOOLEAN v = TRUE, valid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(kIPCG, &v, &valid, nullptr));
  EXPECT_EQ(v, FALSE);
  EXPECT_EQ(valid, TRUE);
  set_state(STATE_POINT_OF_SALE);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(kIPCG, &v, nullptr, nullptr));
  EXPECT_EQ(v, TRUE);
  U_CHART_GENERIC_vSetPOSMode(FALSE);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(kIPCG, &v, nullptr, nullptr));
  EXPECT_EQ(v, FALSE);
}

TEST_F(SourceSwitch, LakeChartRenderNeedsAnInstanceAndCompletesAt100) {
  U_CHART_GENERIC_vSetChartSourceMode(CSM_SHOALCRAFT);
  NAV_VIEW_INFO view{};
  S32 pct = 5;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_STOPPED);
  EXPECT_EQ(pct, 5) << "nothing rendered";
  EXPECT_EQ(g_calls.shoalcraftRenders, 0);
  g_calls.instanceOpen = true;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, TRUE, &pct), kShoalcraftResult);
  EXPECT_EQ(pct, 100);
  EXPECT_EQ(g_calls.bRight, TRUE);
  EXPECT_EQ(g_calls.tovrineRenders, 0);
}

TEST_F(SourceSwitch, LakeChartClosedDuringItsRenderIsFollowedByTheInHouseRender) {
  U_CHART_GENERIC_vSetChartSourceMode(CSM_SHOALCRAFT);
  g_calls.instanceOpen = true;
  g_calls.closeDuringShoalcraft = true;
  NAV_VIEW_INFO view{};
  S32 pct = 0;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), kTovrineResult);
  EXPECT_EQ(g_calls.shoalcraftRenders, 1);
  EXPECT_EQ(g_calls.tovrineRenders, 1);
  EXPECT_EQ(g_calls.percentageIn, 100) << "the in-house render sees the lake chart's 100";
  EXPECT_EQ(pct, 42);
}

TEST_F(SourceSwitch, ModesWithoutASourceRenderNothing) {
  for (const auto mode : {CSM_NORMAL, CSM_CMAP, CSM_TEST, CSM_UNKNOWN}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    U_CHART_GENERIC_vSetChartSourceMode(mode);
    NAV_VIEW_INFO view{};
    S32 pct = 9;
    EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_STOPPED);
    EXPECT_EQ(pct, 9);
  }
  EXPECT_EQ(g_calls.tovrineRenders + g_calls.shoalcraftRenders, 0);
}

TEST_F(SourceSwitch, ACardIsValidWhenItsSlotsKindIsAboveZero) {
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartCardValid(0)) << "no kind yet";
  const struct {
    int slot;
    S32 kind;
    U32 device;
    BOOLEAN valid;
  } cases[] = {{0, UNKNOWN, 0, FALSE},   {0, VENDOR, 0, FALSE},    {0, SATVIEW, 0, TRUE}, {0, TOVRIEN_MAP, 0, TRUE},
               {1, SHOALCRAFT, 1, TRUE}, {1, SHOALCRAFT, 5, TRUE}, {1, VENDOR, 5, FALSE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " kind " << c.kind << " device " << c.device);
    H_DATABASE_vInit();
    set_kind(c.slot, c.kind);
    EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid(c.device), c.valid);
    EXPECT_FALSE(U_CHART_GENERIC_bIsChartCardValid(c.device == 0 ? 1 : 0)) << "the other slot has no kind";
  }
}

// One card of the name table: its slot's kind and what lies on it.
struct NameCase {
  const char* what;
  S32 kind;
  bool setup;
  const char* info;  // null: no information file
  bool upperCase;    // the folder and setup file in capitals: the library, which
                     // takes the names as written, finds no setup file
  const char* expected;
};

TEST_F(SourceSwitch, CardNamesFollowTheKindAndTheCardsFiles) {
  const std::string sixLines = "one\ntwo\nthree\nfour\nfive\n";
  const std::string longer = sixLines + "ABCDEFGHIJKLMNOPQRST\n";
  const std::string crlf = sixLines + "North Shore\r\nseventh\r\n";
  const NameCase cases[] = {
      {"kind 3 without a card", MAPPICKER, false, nullptr, false, "MapPicker"},
      {"kind 0", VENDOR, true, nullptr, false, ""},
      {"kind -1", UNKNOWN, true, nullptr, false, ""},
      {"no setup file", SHOALCRAFT, false, nullptr, false, ""},
      {"kind 4 without info: the library's name", SHOALCRAFT, true, nullptr, false, "OWNNAM"},
      {"kind 5 without info", CATCHSIGNAL, true, nullptr, false, "OWNNAM-CG"},
      {"kind 6 without info", SHOALCRAFT_PLUS, true, nullptr, false, "OWNNAM+"},
      {"kind 5 and the library fails", CATCHSIGNAL, true, nullptr, true, ""},
      {"sixth line in CR LF", SHOALCRAFT, true, crlf.c_str(), false, "North Shore"},
      {"sixth line of 20 characters", CATCHSIGNAL, true, longer.c_str(), false, "ABCDEFGHIJKLM"},
      {"three lines: the last", SHOALCRAFT, true, "alpha\nbeta\nLast Lake\n", false, "Last Lake"},
      {"no line at all", SHOALCRAFT, true, "", false, ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_.host("/mnt/mmc1"));
    H_DATABASE_vInit();
    set_kind(1, c.kind);
    if (c.setup && c.upperCase) setup_file(1, "SCMASTER", "SETUP.BIN");
    if (c.setup && !c.upperCase) setup_file(1);
    if (c.info != nullptr) card_file(1, "ScMaster/LKminfo.txt", c.info);
    const char* name = U_CHART_GENERIC_pcChartCardName(1);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, c.expected);
  }
}

TEST_F(SourceSwitch, TheLibraryReadsTheNameFromTheSlotsSetupFile) {
  set_kind(0, CATCHSIGNAL);
  setup_file(0, "ScMaster", "setup.bin", "ABCDEFGHIJKL");  // 12: the suffix is cut after its dash
  setup_file(1, "ScMaster", "setup.bin", "SECOND");
  EXPECT_STREQ(U_CHART_GENERIC_pcChartCardName(0), "ABCDEFGHIJKL-");
}

TEST_F(SourceSwitch, CardFilesAreFoundInAnyLetterCase) {
  set_kind(0, SHOALCRAFT);
  setup_file(0, "SCMASTER", "SETUP.BIN");
  card_file(0, "SCMASTER/LKMINFO.TXT", "1\n2\n3\n4\n5\nUpper Case\n");
  EXPECT_STREQ(U_CHART_GENERIC_pcChartCardName(0), "Upper Case");
}

TEST_F(SourceSwitch, AnUnreadableInfoFileGivesTheLibrarysNameAlone) {
  set_kind(0, CATCHSIGNAL);
  setup_file(0);
  // A folder under the information file's name: there, but not readable.
  std::filesystem::create_directories(root_.host("/mnt/mmc0/ScMaster/LKminfo.txt"));
  EXPECT_STREQ(U_CHART_GENERIC_pcChartCardName(0), "OWNNAM") << "no -CG";
}

TEST_F(SourceSwitch, AShortSetupFileGivesNoNameAndALogLine) {
  test_support::LogCapture log;
  set_kind(0, SHOALCRAFT);
  card_file(0, "ScMaster/setup.bin", std::string(23, 'x'));
  EXPECT_STREQ(U_CHART_GENERIC_pcChartCardName(0), "");
  EXPECT_TRUE(log.contains("short"));
  EXPECT_TRUE(log.contains("cpCardName  length 0"));
}

TEST_F(SourceSwitch, EachSlotKeepsItsOwnNameAndASlotAboveOneHasNone) {
  set_kind(0, MAPPICKER);
  set_kind(1, SHOALCRAFT);
  setup_file(1);
  const char* zero = U_CHART_GENERIC_pcChartCardName(0);
  const char* one = U_CHART_GENERIC_pcChartCardName(1);
  EXPECT_NE(zero, one);
  EXPECT_STREQ(zero, "MapPicker");
  EXPECT_STREQ(one, "OWNNAM");
  EXPECT_EQ(U_CHART_GENERIC_pcChartCardName(2), nullptr);
}

TEST_F(SourceSwitch, InfoFileLinesAreReadAsALineReaderReadsThem) {
  // A sixth line shorter than the fifth keeps the line reader's end.
  const std::string text = "1\n2\n3\n4\nfifth line is long\nAB\n";
  char name[15] = "untouched";
  ASSERT_TRUE(U_CHART_GENERIC_bNameFromInfo(reinterpret_cast<const U8*>(text.data()), text.size(), name));
  EXPECT_STREQ(name, "AB\n");
  // A line of 300 characters counts as two lines of the reader (255 + 45).
  const std::string wide = std::string(300, 'w') + "\n3\n4\n5\n6\nSeventh\n";
  ASSERT_TRUE(U_CHART_GENERIC_bNameFromInfo(reinterpret_cast<const U8*>(wide.data()), wide.size(), name));
  EXPECT_STREQ(name, "6\n");
  char empty[15] = "untouched";
  EXPECT_FALSE(U_CHART_GENERIC_bNameFromInfo(reinterpret_cast<const U8*>(""), 0, empty));
  EXPECT_STREQ(empty, "untouched");
}

TEST_F(SourceSwitch, SetupDataIsReadLittleEndianFromTwentyFourBytes) {
  std::vector<U8> bytes(24, 0);
  bytes[0] = 0x0F;
  bytes[4] = 0x34;
  bytes[5] = 0x12;
  bytes[8] = 'Q';
  bytes[9] = 'V';
  bytes[12] = 'N';
  SETUPDATA setup{};
  ASSERT_TRUE(U_CHART_GENERIC_bParseSetupData(bytes.data(), 24, &setup));
  EXPECT_EQ(setup.iUTMZone, 15);
  EXPECT_EQ(setup.iMaxDepthLayer, 0x1234);
  EXPECT_EQ(setup.cMapPrefix[0], 'Q');
  EXPECT_EQ(setup.cMapPrefix[1], 'V');
  EXPECT_EQ(setup.cCardName[0], 'N');
  EXPECT_FALSE(U_CHART_GENERIC_bParseSetupData(bytes.data(), 23, &setup));
}

// The lake-chart scale correction is tested with a lake card open
// (chart_lake_source_test.cpp); here the other sources.
TEST_F(SourceSwitch, ScaleCorrectionIsOneForTheOtherSources) {
  NAV_VIEW_INFO view{};
  view.nPixelsPerMMM = 1 << 18;
  for (const auto mode : {CSM_NORMAL, CSM_TOVRINEBASEMAP, CSM_CMAP}) {
    U_CHART_GENERIC_vSetChartSourceMode(mode);
    EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(&view), 1.0) << mode;
    EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(nullptr), 1.0) << mode;
  }
}

}  // namespace
}  // namespace source_switch_test

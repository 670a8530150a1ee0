// The chart-source switch: the mode and "IPCS" through close and opens, the
// render dispatch (point of sale, lake chart, in-house engine), the card
// kinds and names read from the cards, and the lake-chart scale correction.
// The sources are the real ones: our builder's lake card in the test's card
// slots, the chart writer's basemap in the test's flash, or nothing at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "card/t_mmc_images.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace source_switch_test {
namespace {

namespace fs = std::filesystem;

constexpr FOURCHARID kIPCS = FOURCC("IPCS");
constexpr FOURCHARID kIPCG = FOURCC("IPCG");
constexpr FOURCHARID kCCST = FOURCC("CCST");
constexpr FOURCHARID kTMMC = FOURCC("TMMC");

// The pixel a render has not touched.
constexpr U16 kSentinel = 0x1234;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SourceSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.activate();
    test_support::init_service_tables();
    reset_sources();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    reset_sources();
    L_SEMA_SetPending(SEMA_MBOX_CHART);
    test_support::end_virtual_clock();
  }
  // The engine's view released (the close of the in-house source) and its
  // flags cleared.
  static void close_engine() {
    U_CHART_GENERIC_vSetChartSourceMode(CSM_TOVRINEBASEMAP);
    U_CHART_GENERIC_vChartCardClose();
    U_CHART_GENERIC_vResetTovrineForTests();
  }
  static void reset_sources() {
    close_engine();
    U_CHART_GENERIC_vResetShoalcraftForTests();
    U_CHART_GENERIC_vResetLayerListForTests();
    U_CHART_GENERIC_vResetTovrineForTests();
    U_CHART_GENERIC_vResetForTests();
    T_CHART_vResetChartMemory();
    t_chart::s_bAbortDetailedRender = FALSE;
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

  // Our builder's lake card in a slot, entered in the layer list.
  void lake_card(U32 slot) {
    const std::string to = root_.host("/mnt/mmc" + std::to_string(slot) + "/ScMaster");
    fs::create_directories(to);
    fs::copy(std::string(TORVEX_BINARY_DIR) + "/lakecard/ScMaster", to,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    set_kind(static_cast<int>(slot), SHOALCRAFT);
    U_CHART_GENERIC_vAddCard(SHOALCRAFT, slot);
  }
  // The chart writer's basemap in the flash, found by the map-data check.
  void basemap() {
    const std::string name = "unified-basemap-r7";
    const std::string bytes = file_bytes(std::string(TORVEX_BINARY_DIR) + "/duz/" + name + "/" + name + ".duz");
    ASSERT_FALSE(bytes.empty()) << "the chart writer's basemap is missing";
    const std::string to = root_.host("/usr/torvex/Tovrine/" + name + ".duz");
    fs::create_directories(fs::path(to).parent_path());
    std::ofstream(to, std::ios::binary) << bytes;
    ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  }
  // A pane of w × h pixels at a position, every pixel the sentinel; the
  // scale is about 250 m a pixel at the basemap's land unless given.
  NAV_VIEW_INFO view(S32 w, S32 h, POSITION at, S32 step = 20) {
    pixels_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), kSentinel);
    bitmap_ = BITMAP{};
    bitmap_.pBuffer = reinterpret_cast<U32*>(pixels_.data());
    bitmap_.pixels_wide = w;
    bitmap_.pixels_high = h;
    bitmap_.pixels_wide_full_screen = w;
    bitmap_.pixels_high_full_screen = h;
    bitmap_.__u32PixelWidthOfBuffer = static_cast<U32>(w);
    bitmap_.__u32PixelHeightOfBuffer = static_cast<U32>(h);
    NAV_VIEW_INFO v{};
    nv_DegrToMeter(&at, &v.ptCenterMM);
    v.ptOffsetCenterMM = v.ptCenterMM;
    v.nChartScale = step;
    v.nPixelsPerMMM = 1 << (32 - step);
    v.pBitmap = &bitmap_;
    return v;
  }
  // A pane over the basemap's land, and one over the builder's lake.
  NAV_VIEW_INFO engine_view() { return view(256, 192, POSITION{50.3, -4.5}); }
  NAV_VIEW_INFO lake_view() { return view(1024, 768, POSITION{45.15347718, -93.0}, 12); }
  bool untouched() const {
    for (const U16 p : pixels_) {
      if (p != kSentinel) return false;
    }
    return true;
  }

  test_support::TempRoot root_;
  std::vector<U16> pixels_;
  BITMAP bitmap_{};
};

TEST_F(SourceSwitch, AFreshSystemRendersThroughTheInHouseEngine) {
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartTovrine());
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartVendor());
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartShoalcraft());
  // Without map data the engine draws nothing and keeps the completion.
  NAV_VIEW_INFO v = engine_view();
  S32 pct = 17;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&v, TRUE, &pct), 0u);
  EXPECT_EQ(pct, 17);
  EXPECT_TRUE(untouched());
  // With the basemap the engine draws and the new completion comes out.
  basemap();
  U_CHART_GENERIC_vRequestTovrineMapData();
  pct = 0;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&v, TRUE, &pct), CHART_OK);
  EXPECT_GT(pct, 0);
  EXPECT_LE(pct, 100);
  EXPECT_FALSE(untouched());
  EXPECT_EQ(ipcs(), 77u) << "nothing switched, nothing written";
}

struct CloseCase {
  U_CHART_GENERIC_CHART_SOURCE_MODE from;
  U_CHART_GENERIC_CHART_SOURCE_MODE to;
  U32 ipcsAfter;           // 77: left as it was
  bool lakeClosed;         // the open lake-chart instance was closed
  bool engineClosed;       // the engine's view was released: its next render draws nothing
};

TEST_F(SourceSwitch, CloseLeavesTheVendorAndSwitchesEveryOtherModeToTheInHouseEngine) {
  lake_card(0);
  basemap();
  const CloseCase cases[] = {
      {CSM_NORMAL, CSM_NORMAL, 77, false, false},
      {CSM_SHOALCRAFT, CSM_TOVRINEBASEMAP, 4, true, false},
      {CSM_CMAP, CSM_TOVRINEBASEMAP, 4, false, false},
      {CSM_TEST, CSM_TOVRINEBASEMAP, 4, false, false},
      {CSM_TOVRINEBASEMAP, CSM_TOVRINEBASEMAP, 4, false, true},
      {CSM_UNKNOWN, CSM_TOVRINEBASEMAP, 4, false, false},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "from mode " << c.from);
    // Both sources open: the lake card's instance (its blocks taken anew
    // from the chart memory, as a reload does) and the engine's view (one
    // render with the map data added).
    U_CHART_GENERIC_vChartCardClose_Shoalcraft();
    T_CHART_vResetChartMemory();
    U_CHART_GENERIC_vChartCardOpen_Shoalcraft(0, 1024, 768, FALSE);
    ASSERT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), TRUE);
    U_CHART_GENERIC_vRequestTovrineMapData();
    NAV_VIEW_INFO v = engine_view();
    S32 pct = 0;
    ASSERT_EQ(U_CHART_GENERIC_vRenderChart_Tovrine(&v, FALSE, &pct), CHART_OK);
    ASSERT_FALSE(untouched());
    U_CHART_GENERIC_vSetChartSourceMode(c.from);
    ASSERT_EQ(ipcs(), static_cast<U32>(c.from));
    H_DATABASE_bUpdateValueU32(kIPCS, 77, P_NORMAL);  // a marker the close must overwrite or keep
    U_CHART_GENERIC_vChartCardClose();
    EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), c.to);
    EXPECT_EQ(ipcs(), c.ipcsAfter);
    EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), c.lakeClosed ? FALSE : TRUE);
    v = engine_view();
    pct = 0;
    U_CHART_GENERIC_vRenderChart_Tovrine(&v, FALSE, &pct);
    EXPECT_EQ(untouched(), c.engineClosed);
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
  bool requested;  // the map data are added at the next render
};

TEST_F(SourceSwitch, InHouseOpenSwitchesOnlyWithMapDataAndWritesIpcsEitherWay) {
  const OpenCase cases[] = {
      {CSM_NORMAL, false, CSM_NORMAL, false},  // the close leaves the vendor; no data: no switch
      {CSM_NORMAL, true, CSM_TOVRINEBASEMAP, true},
      {CSM_SHOALCRAFT, false, CSM_TOVRINEBASEMAP, false},
      {CSM_CMAP, true, CSM_TOVRINEBASEMAP, true},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "from mode " << c.from << (c.data ? " with data" : " without data"));
    close_engine();
    fs::remove_all(root_.host("/usr/torvex/Tovrine"));
    if (c.data) {
      basemap();
    } else {
      ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), FALSE);
    }
    U_CHART_GENERIC_vSetChartSourceMode(c.from);
    H_DATABASE_bUpdateValueU32(kIPCS, 77, P_NORMAL);
    U_CHART_GENERIC_vChartCardOpenTovrine(3, 100, 200, TRUE);
    EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), c.to);
    EXPECT_EQ(ipcs(), static_cast<U32>(c.to));
    // The engine was closed before: only map data asked for by the open
    // give it a view to draw.
    NAV_VIEW_INFO v = engine_view();
    S32 pct = 0;
    U_CHART_GENERIC_vRenderChart_Tovrine(&v, FALSE, &pct);
    EXPECT_EQ(!untouched(), c.requested);
  }
}

TEST_F(SourceSwitch, PointOfSaleSendsTheCardTaskItsPictureRequestWithThePanesBitmap) {
  basemap();
  U_CHART_GENERIC_vRequestTovrineMapData();
  set_state(STATE_POINT_OF_SALE);
  H_DATABASE_bUpdateEverythingU32(kTMMC, M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  NAV_VIEW_INFO view = engine_view();
  S32 pct = 3;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_OK);
  EXPECT_EQ(pct, 100);
  EXPECT_TRUE(untouched()) << "no chart is drawn";
  MSGHEADER* got = L_MBOX_Receive(M_MMC);
  ASSERT_NE(got, nullptr);
  const auto* msg = reinterpret_cast<const MSG_LOAD_SHOALCRAFT_IMAGE*>(got);
  EXPECT_EQ(msg->header.Cmd, 71);
  EXPECT_EQ(msg->pBitmap, &bitmap_);
  EXPECT_EQ(msg->header.msghdr.MsgPriority, 3);
  H_MEMORY_vDumpMail(got);
  EXPECT_EQ(L_MBOX_Receive(M_MMC), nullptr) << "one request";
}

TEST_F(SourceSwitch, PointOfSaleWithoutTheCardTasksMailboxDrawsNothing) {
  basemap();
  U_CHART_GENERIC_vRequestTovrineMapData();
  set_state(STATE_POINT_OF_SALE);
  U_CHART_GENERIC_vSetPOSMode(TRUE);
  NAV_VIEW_INFO view = engine_view();
  S32 pct = 3;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_STOPPED);
  EXPECT_EQ(pct, 100);
  EXPECT_TRUE(untouched());
}

TEST_F(SourceSwitch, PointOfSaleWithIpcgInvalidRendersTheSource) {
  basemap();
  U_CHART_GENERIC_vRequestTovrineMapData();
  set_state(STATE_POINT_OF_SALE);
  H_DATABASE_bUpdateEverythingU32(kTMMC, M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  NAV_VIEW_INFO view = engine_view();
  S32 pct = 0;
  // Never written: the engine draws.
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_OK);
  EXPECT_FALSE(untouched());
  // Written TRUE with a time-out that runs out: the engine draws again.
  H_DATABASE_bUpdateEverythingBoolean(kIPCG, TRUE, P_NORMAL, D_UNKNOWN, nullptr, 1);
  EXPECT_TRUE(U_CHART_GENERIC_bIsPOSMode());
  svc_clock::advance_ms(1001);
  H_DATABASE_vSendAllInvalidData();
  EXPECT_FALSE(U_CHART_GENERIC_bIsPOSMode());
  view = engine_view();
  pct = 0;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_OK);
  EXPECT_FALSE(untouched());
  EXPECT_GT(pct, 0);
  EXPECT_EQ(L_MBOX_Receive(M_MMC), nullptr);
}

TEST_F(SourceSwitch, LakeChartOpenClosesFirstAndLeavesTheModeToTheLibrary) {
  lake_card(0);
  basemap();
  // The engine's view is open: one render with the map data added.
  U_CHART_GENERIC_vRequestTovrineMapData();
  NAV_VIEW_INFO v = engine_view();
  S32 pct = 0;
  ASSERT_EQ(U_CHART_GENERIC_vRenderChart(&v, FALSE, &pct), CHART_OK);
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_SHOALCRAFT);
  EXPECT_EQ(ipcs(), static_cast<U32>(CSM_SHOALCRAFT));
  v = engine_view();
  pct = 0;
  U_CHART_GENERIC_vRenderChart_Tovrine(&v, FALSE, &pct);
  EXPECT_TRUE(untouched()) << "the in-house source closed first";
  // An entry past the list opens nothing: the lake chart is closed and the
  // close's mode stays.
  U_CHART_GENERIC_vChartCardOpen(9, 0, 0, FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP) << "a failed open keeps the close's mode";
  EXPECT_EQ(ipcs(), static_cast<U32>(CSM_TOVRINEBASEMAP));
  // Without a lake card nothing opens.
  U_CHART_GENERIC_vResetLayerListForTests();
  U_CHART_GENERIC_vSetChartSourceVendor();
  U_CHART_GENERIC_vChartCardOpen(0, 0, 0, FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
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
  lake_card(0);
  U_CHART_GENERIC_vSetChartSourceMode(CSM_SHOALCRAFT);
  NAV_VIEW_INFO view = lake_view();
  S32 pct = 5;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_STOPPED);
  EXPECT_EQ(pct, 5) << "nothing rendered";
  EXPECT_TRUE(untouched());
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_SHOALCRAFT);
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_OK);
  EXPECT_EQ(pct, 100);
  EXPECT_FALSE(untouched()) << "the lake drawn";
  // The pane goes through: a depth highlight over the whole lake set for the
  // right pane alone changes the right pane's picture only.
  const std::vector<U16> left = pixels_;
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SCHD"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SCRD"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SCRQ"), 1000.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  view = lake_view();
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_OK);
  EXPECT_TRUE(pixels_ == left);
  view = lake_view();
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, TRUE, &pct), CHART_OK);
  EXPECT_FALSE(untouched());
  EXPECT_FALSE(pixels_ == left);
}

// A lake-chart render closed by the mail its checkpoint takes, and the
// in-house render that follows, run in the chart task: chart_task_test.cpp.

TEST_F(SourceSwitch, ModesWithoutASourceRenderNothing) {
  lake_card(0);
  basemap();
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  U_CHART_GENERIC_vRequestTovrineMapData();
  for (const auto mode : {CSM_NORMAL, CSM_CMAP, CSM_TEST, CSM_UNKNOWN}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    U_CHART_GENERIC_vSetChartSourceMode(mode);
    NAV_VIEW_INFO view = lake_view();
    S32 pct = 9;
    EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&view, FALSE, &pct), CHART_STOPPED);
    EXPECT_EQ(pct, 9);
    EXPECT_TRUE(untouched());
  }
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

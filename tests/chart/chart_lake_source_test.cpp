// The lake-chart source: the open's heap and picture from the chart task's
// memory, re-path and close, the render's request (orientation, depths,
// settings of the base and overlay layers, the scale against PROJ's Mercator
// scale factor), the stop through the abort callback, the picture's colours,
// the lake list and its queries, and the object texts, with our builder's
// lake card in the test's own card slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "lakechart/cl_enum.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_interface.h"
#include "navdata/nv_math.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "support/chart_hook_double.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace lake_source_test {
namespace {

namespace fs = std::filesystem;
using namespace u_chart_generic_shoalcraft;

// The builder's lake: UTM zone 15, centre (500000, 5000000).
constexpr double kLakeLat = 45.15347718;
// Easting 500000 is the central meridian of zone 15, 15 × 6 − 183 = −93, so the longitude is
// exact; the latitude comes from the northing.
constexpr double kLakeLon = -93.0;

// The put helpers store an item that does not expire, so a setting stays valid for the rest of a
// test, or until the test writes it again or resets the database.
void put_float(FOURCHARID id, float v) {
  H_DATABASE_bUpdateEverythingFloat(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_bool(FOURCHARID id, BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_s32(FOURCHARID id, S32 v) {
  H_DATABASE_bUpdateEverythingS32(id, v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}
void put_u32(FOURCHARID id, U32 v) {
  H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// A failed fetch and an item marked invalid both give the caller's fallback. Callers pass a value
// the unit would not write, such as 77 for a source mode, so a missing item fails the comparison
// instead of passing by chance.
U32 fetch_u32(FOURCHARID id, U32 otherwise) {
  U32 v = otherwise;
  BOOLEAN valid = FALSE;
  // Validity is tested as well as the result, because the fetch may have written v for an item
  // that holds no usable value.
  if (H_DATABASE_bFetchU32(id, &v, &valid, nullptr) == FALSE || valid == FALSE) return otherwise;
  return v;
}
// The signed counterpart of fetch_u32. The scale test passes −1, which cannot be mistaken for a
// scale step.
S32 fetch_s32(FOURCHARID id, S32 otherwise) {
  S32 v = otherwise;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchS32(id, &v, &valid, nullptr) == FALSE || valid == FALSE) return otherwise;
  return v;
}

// The fishing-data lake list's double.
U32 s_cfsRecords = 0;
// The count is read at the time of the call, so a test can change s_cfsRecords after SetUp has
// installed the hooks.
U32 cfs_records() { return s_cfsRecords; }
BOOLEAN cfs_valid(U32 i) { return i < s_cfsRecords ? TRUE : FALSE; }
// A writable array, since the hook's type returns char* and a string literal would not convert to
// it.
char s_cfsName[] = "Catch Lake";
// Each record in range carries the same name. An index at or past the count gives null, in step
// with cfs_valid.
char* cfs_name(U32 i) { return i < s_cfsRecords ? s_cfsName : nullptr; }

// Most tests here follow one path: copy a card into a slot, enter it in the layer list, open it by
// its list index, then build a view and either inspect the request made from it or render it. The
// open instance, its heap, the layer list and the database are process-wide, so the fixture resets
// them on both sides of a test.
class LakeSource : public ::testing::Test {
 protected:
  // The temporary root is activated first, because the card folders are addressed through it. The
  // three fishing-data entries are filled in before the hook table is installed, and their count
  // starts at 0, so that list is empty until a test sets it.
  void SetUp() override {
    root_.activate();
    test_support::init_service_tables();
    H_DATABASE_vInit();
    U_CHART_GENERIC_vResetForTests();
    U_CHART_GENERIC_vResetShoalcraftForTests();
    U_CHART_GENERIC_vResetLayerListForTests();
    T_CHART_vResetChartMemory();
    t_chart::s_bAbortDetailedRender = FALSE;
    s_cfsRecords = 0;
    hooks_.table.U_CFS_u32NumberOfRecords = cfs_records;
    hooks_.table.U_CFS_bIsRecordValid = cfs_valid;
    hooks_.table.U_CFS_pGetLakeName = cfs_name;
    hooks_.install();
  }
  // The source's state outlives the fixture object, so what a test opened is dropped here as well
  // and does not depend on the next SetUp running.
  void TearDown() override {
    U_CHART_GENERIC_vResetShoalcraftForTests();
    U_CHART_GENERIC_vResetLayerListForTests();
    U_CHART_GENERIC_vResetForTests();
    T_CHART_vResetChartMemory();
    t_chart::s_bAbortDetailedRender = FALSE;
    // The stop test signals this semaphore. It goes back to pending here so that a signal nobody
    // took does not carry over into the next test.
    L_SEMA_SetPending(SEMA_MBOX_CHART);
    hooks_.uninstall();
    test_support::end_virtual_clock();
  }

  // Our builder's lake card in a slot (its "ScMaster" folder), metric-encoded
  // as written or with its depth flags cleared (feet).
  std::string lake_card(int slot, bool metric = true) {
    const std::string from = std::string(TORVEX_BINARY_DIR) + "/lakecard/ScMaster";
    const std::string to = root_.host("/mnt/mmc" + std::to_string(slot) + "/ScMaster");
    fs::create_directories(to);
    // Overwriting matters when one test fills the same slot twice, as the lake-level test does:
    // without it the second copy would fail on the existing files. It also puts back the flag
    // words of a card changed earlier.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (!metric) {
      // The two flag words after the grid rows (4-byte count, 44-byte rows).
      const std::string grid = to + "/mngrddef.bin";
      // Opened for both reading and writing so that the existing file is kept; output mode alone
      // would truncate it and lose the grid rows.
      std::fstream f(grid, std::ios::in | std::ios::out | std::ios::binary);
      std::int32_t count = 0;
      f.read(reinterpret_cast<char*>(&count), 4);
      // With 3 rows the flags start at byte 4 + 44 × 3 = 136. The seek is also what allows this
      // stream to change from reading to writing.
      f.seekp(4 + 44 * count);
      const std::int32_t zero[2] = {0, 0};
      f.write(reinterpret_cast<const char*>(zero), sizeof zero);
    }
    return to;
  }
  // A lake-list file beside a card ("scmaster/lakelist.txt" of the slot).
  void lake_list(int slot, const std::string& text) {
    // The slot's folder must already exist, because opening a stream does not create directories:
    // call lake_card first. A second call replaces the list, and the temporary stream is closed at
    // the end of the statement, so the file is complete on return.
    std::ofstream(root_.host("/mnt/mmc" + std::to_string(slot) + "/ScMaster/lakelist.txt")) << text;
  }
  // The layer list with the lake card of each slot given.
  static void add_cards(std::initializer_list<U32> slots) {
    // List indexes follow the order of the slots given and continue after entries already present:
    // {0, 1} on an empty list gives slot 0 index 0 and slot 1 index 1. The slot's card type is put
    // in the database before the card is added.
    for (U32 slot : slots) {
      put_s32(slot == 0 ? FOURCC("CSL0") : FOURCC("CSL1"), SHOALCRAFT);
      U_CHART_GENERIC_vAddCard(SHOALCRAFT, slot);
    }
  }
  // A 1024 × 768 chart view at the lake's centre, step 12.
  NAV_VIEW_INFO view(S32 step = 12) {
    // The returned view points at the fixture's one bitmap. A second call refills that bitmap, so
    // two views share their pixels and a view must not outlive the fixture.
    NAV_VIEW_INFO v{};
    POSITION pos{kLakeLat, kLakeLon};
    nv_DegrToMeter(&pos, &v.ptCenterMM);
    v.ptOffsetCenterMM = v.ptCenterMM;
    v.nChartScale = step;
    // Pixels per 1048576 Mercator metres. Step 12 gives 1 << 20, one metre a pixel; step 15 gives
    // 1 << 17, eight metres; each step up doubles the metres.
    v.nPixelsPerMMM = 1 << (32 - step);
    // 0x1234 marks a pixel nobody has drawn. Tests that expect no drawing look for it in the first
    // pixel afterwards.
    pixels_.assign(1024u * 768u, 0x1234);
    bitmap_ = BITMAP{};
    // The bitmap field is a U32 pointer although the pixels are 16 bits wide, hence the cast; the
    // sizes below count pixels, not words.
    bitmap_.pBuffer = reinterpret_cast<U32*>(pixels_.data());
    bitmap_.pixels_wide = 1024;
    bitmap_.pixels_high = 768;
    bitmap_.pixels_wide_full_screen = 1024;
    bitmap_.pixels_high_full_screen = 768;
    bitmap_.__u32PixelWidthOfBuffer = 1024;
    bitmap_.__u32PixelHeightOfBuffer = 768;
    v.pBitmap = &bitmap_;
    return v;
  }
  // Builds the request without rendering. The check is an EXPECT because an ASSERT cannot be used
  // in a function that returns a value; after a failure the caller still gets the structure, zero
  // where nothing was filled in. A view that should be refused has to call the fill function
  // directly.
  static ClRenderChartParams params(const NAV_VIEW_INFO& v, BOOLEAN bRight = FALSE) {
    ClRenderChartParams p{};
    EXPECT_EQ(U_CHART_GENERIC_bFillRenderParams_Shoalcraft(&v, bRight, &p), TRUE);
    return p;
  }

  test_support::TempRoot root_;
  test_support::ChartHookDouble hooks_;
  std::vector<U16> pixels_;
  BITMAP bitmap_{};
};

// ---- Open, re-path, close ----

TEST_F(LakeSource, TheHeapIsSevenBytesAPixel) {
  struct Case {
    U32 w, h, bytes;
  };
  // 1024 × 768 is 786,432 pixels, times 7 gives 5,505,024 bytes; 800 × 480 is 384,000, giving
  // 2,688,000. A zero side gives zero and no minimum size.
  for (const Case& c : {Case{1024, 768, 5505024}, Case{800, 480, 2688000}, Case{1, 1, 7}, Case{0, 768, 0}}) {
    EXPECT_EQ(U_CHART_GENERIC_u32ShoalcraftHeapSize(c.w, c.h), c.bytes) << c.w << "x" << c.h;
  }
}

TEST_F(LakeSource, OpeningInstallsTheHeapAndPictureFromTheChartMemory) {
  lake_card(0);
  add_cards({0});
  // The chart memory is handed out downwards, so the mark minus the later position is the number
  // of bytes taken.
  const U8* mark = ::s_pbMallocPosition;
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_SHOALCRAFT);
  EXPECT_EQ(fetch_u32(FOURCC("IPCS"), 77), static_cast<U32>(CSM_SHOALCRAFT));
  const U_CHART_GENERIC_ChartInstance_Shoalcraft& inst = s_ChartInstance_Shoalcraft;
  EXPECT_EQ(inst.nSCHeapSize, 5505024u);
  // The library counts its heap in units of 8 bytes: 688,128 units are the 5,505,024 bytes of the
  // instance.
  EXPECT_EQ(clheap::heapSize * 8u, 5505024u);
  EXPECT_EQ(clheap::heap, s_pucHeap);
  // The heap first, the picture below it: 786,432 bytes.
  EXPECT_EQ(mark - ::s_pbMallocPosition, 5505024 + 786432);
  // One byte a pixel, 1024 × 768. The picture ends exactly where the heap begins, so a picture
  // written past its end would run into the library's heap.
  EXPECT_EQ(s_pucHeap - s_pucBitmap, 786432);
  EXPECT_EQ(inst.clBitmap.pData, s_pucBitmap);
  EXPECT_EQ(inst.clBitmap.iWidth, 1024);
  EXPECT_EQ(inst.clBitmap.iHeight, 768);
  EXPECT_NE(inst.pSCPalette, nullptr);
  EXPECT_EQ(inst.nChartInfoBufLen, 512u);
  ASSERT_NE(inst.pcChartInfoBuf, nullptr);
  EXPECT_EQ(inst.pcChartInfoBuf[0], '\0');
  // One byte longer than the 8-byte buffer the close test passes, and zeroed, so the string
  // comparison below finds a terminator.
  char path[9] = {};
  U_CHART_GENERIC_vGetCurrentPathName(path);
  // The first character is the card's slot: the entry of slot 1 gives "1AA" in the re-path test.
  EXPECT_STREQ(path, "0AA");
}

TEST_F(LakeSource, AnOpenThatFindsNoLayerWritesTheModeTheCloseLeft) {
  lake_card(0);
  // No list loaded; then entries that are negative, past the list or without
  // their scmaster folder.
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  // The fallback of 77 proves that the failed open really wrote the basemap mode, and did not just
  // leave the item unset.
  EXPECT_EQ(fetch_u32(FOURCC("IPCS"), 77), static_cast<U32>(CSM_TOVRINEBASEMAP));
  add_cards({0});
  // Taken before the failing opens and compared after the last of them: an entry that is refused
  // must not use up chart memory.
  const U8* mark = ::s_pbMallocPosition;
  // 0xFFFFFFFF is −1 when read as signed, and 1 is the first index past a list of one entry.
  for (U32 index : {0xFFFFFFFFu, 1u}) {
    U_CHART_GENERIC_vChartCardOpen(index, 1024, 768, FALSE);
    EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE) << index;
    EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
  }
  // The entry stays in the list while its folder disappears, so here the index is valid and the
  // open must fail on the folder itself.
  fs::remove_all(root_.host("/mnt/mmc0/ScMaster"));
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  EXPECT_EQ(::s_pbMallocPosition, mark);
  EXPECT_EQ(clheap::heap, nullptr);
}

TEST_F(LakeSource, AFailedInstanceGivesTheHeapBackAndForgetsTheBlocks) {
  // A scmaster folder without a card in it.
  fs::create_directories(root_.host("/mnt/mmc0/ScMaster"));
  // The folder exists, so the open gets further than in the test above, and the five bytes of
  // setup.bin then make creating the instance fail. That is the point where heap and picture are
  // already set up and must be undone.
  std::ofstream(root_.host("/mnt/mmc0/ScMaster/setup.bin")) << "short";
  add_cards({0});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
  EXPECT_EQ(fetch_u32(FOURCC("IPCS"), 77), static_cast<U32>(CSM_TOVRINEBASEMAP));
  // Both the library's heap pointer and the source's own pointers have to be cleared; one left
  // behind would refer to chart memory that a later reset can hand out again.
  EXPECT_EQ(clheap::heap, nullptr);
  EXPECT_EQ(s_pucHeap, nullptr);
  EXPECT_EQ(s_pucBitmap, nullptr);
  EXPECT_EQ(s_ChartInstance_Shoalcraft.pSCPalette, nullptr);
  EXPECT_EQ(s_ChartInstance_Shoalcraft.nSCHeapSize, 0u);
}

TEST_F(LakeSource, TheOpenMakesAScaleStepOfEightOrFinerOneCoarser) {
  lake_card(0);
  add_cards({0});
  struct Case {
    S32 before, after;
  };
  // 7 becomes 8 and 8 becomes 9, while 9 stays. The rounds do not close in between, so the second
  // and third also open over an instance that is already open.
  for (const Case& c : {Case{7, 8}, Case{8, 9}, Case{9, 9}}) {
    put_s32(FOURCC("SNCS"), c.before);
    U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
    EXPECT_EQ(fetch_s32(FOURCC("SNCS"), -1), c.after) << c.before;
  }
}

TEST_F(LakeSource, RePathPointsTheOpenInstanceAtAnotherEntry) {
  lake_card(0);
  lake_card(1);
  add_cards({0, 1});
  // No instance open yet: nothing to point.
  EXPECT_EQ(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(1, 1024, 768), FALSE);
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), TRUE);
  // One index on each side of the two valid entries, 0 and 1, now with an instance open, so the
  // refusal comes from the index.
  for (S32 index : {-1, 2}) EXPECT_EQ(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(index, 1024, 768), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(1, 1024, 768), TRUE);
  char path[9] = {};
  U_CHART_GENERIC_vGetCurrentPathName(path);
  EXPECT_STREQ(path, "1AA");
  // The instance draws from its new folder.
  NAV_VIEW_INFO v = view();
  // A successful render shows that the library instance itself was moved to the folder of slot 1,
  // and not just the reported name.
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&v, FALSE), CHART_OK);
}

TEST_F(LakeSource, CloseDestroysTheInstanceAndForgetsEverything) {
  lake_card(0);
  add_cards({0});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), TRUE);
  U_CHART_GENERIC_vChartCardClose();
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
  EXPECT_EQ(clheap::heap, nullptr);
  EXPECT_EQ(s_pucHeap, nullptr);
  EXPECT_EQ(s_pucBitmap, nullptr);
  EXPECT_EQ(s_pcChartInfoBuf, nullptr);
  const char zero[8] = {};
  char path[8];
  // Filled with x first, so the eight zero bytes expected below must have been written by the call
  // and cannot be left over from initialisation.
  std::memset(path, 'x', sizeof path);
  U_CHART_GENERIC_vGetCurrentPathName(path);
  EXPECT_EQ(std::memcmp(path, zero, 8), 0);
  // Nothing open: a render draws nothing and says so.
  NAV_VIEW_INFO v = view();
  // With no instance the render answers CHART_OK and not CHART_STOPPED, so the result alone does
  // not tell that something was drawn; the untouched pixel does.
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&v, FALSE), CHART_OK);
  EXPECT_EQ(pixels_[0], 0x1234);
  // The next open takes fresh blocks.
  const U8* mark = ::s_pbMallocPosition;
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  // 6,291,456 bytes again, measured from the position after the close: the open does not reuse the
  // pointers of the closed instance.
  EXPECT_EQ(mark - ::s_pbMallocPosition, 5505024 + 786432);
}

// ---- The render's request ----

TEST_F(LakeSource, NorthUpOnlyWithoutRotationAndWithOrientationZero) {
  lake_card(0);
  add_cards({0});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  struct Case {
    S32 rotation;
    U32 orientation;
    BOOLEAN northUp;
  };
  // Either a rotation or a non-zero orientation is enough to lose north-up. The rotation itself is
  // passed on unchanged, also when the orientation is what decided.
  for (const Case& c : {Case{0, 0, TRUE}, Case{0, 1, FALSE}, Case{90, 0, FALSE}, Case{359, 1, FALSE}}) {
    put_u32(FOURCC("SCOR"), c.orientation);
    NAV_VIEW_INFO v = view();
    v.nChartRotation = c.rotation;
    const ClRenderChartParams p = params(v);
    EXPECT_EQ(p.bIsNorthUp, c.northUp) << c.rotation << " " << c.orientation;
    EXPECT_EQ(p.iHeadingRotation, c.rotation);
  }
}

TEST_F(LakeSource, DepthsAreQuarterMetresTruncatedOrFeetRounded) {
  struct Case {
    // On a metric card the depth is metres × 4 cut towards zero: 0.6 gives 2.4, so 2, and −0.2499
    // gives −0.9996, so 0. In feet it is metres / 0.3048 rounded: 0.6 gives 1.97, so 2, where
    // cutting would give 1.
    double metres;
    BOOLEAN metric;
    int value;
  };
  const Case cases[] = {
      {0.6, TRUE, 2},     {0.6, FALSE, 2},      {-0.6, TRUE, -2},  {-0.6, FALSE, -2},
      {0.25, TRUE, 1},    {0.2499, TRUE, 0},    {0.2501, TRUE, 1}, {-0.2499, TRUE, 0},
      // Either side of 1.5 ft (0.4572 m), rounded half away from 0.
      {0.4571, FALSE, 1},  {0.4573, FALSE, 2},  {-0.4571, FALSE, -1}, {-0.4573, FALSE, -2},
      {0.0, FALSE, 0},     {3.048, FALSE, 10},
  };
  for (const Case& c : cases) {
    // The int conversion makes the flag print as a number in the failure text, whatever
    // character-sized type it may be.
    EXPECT_EQ(U_CHART_GENERIC_s32ShoalcraftDepth(c.metres, c.metric), c.value) << c.metres << " " << int{c.metric};
  }
}

TEST_F(LakeSource, TheLakeLevelOfSixTenthsIsTwoOnEitherCard) {
  // Both kinds of card run inside one fixture, so each round repeats by hand the resets that SetUp
  // does between tests. Without them the second round would start with the first round's lake
  // level and its layer list.
  for (bool metric : {true, false}) {
    SCOPED_TRACE(metric ? "metric card" : "feet card");
    H_DATABASE_vInit();
    U_CHART_GENERIC_vResetShoalcraftForTests();
    U_CHART_GENERIC_vResetLayerListForTests();
    T_CHART_vResetChartMemory();
    lake_card(0, metric);
    add_cards({0});
    U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
    ASSERT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), TRUE);
    // Confirms that clearing the two words in the grid file reached the library; otherwise the
    // feet round would silently repeat the metric one.
    EXPECT_EQ(IsMapWeaverMetric() != 0, metric);
    NAV_VIEW_INFO v = view();
    EXPECT_EQ(params(v).iLakeLevelOffset, 0);  // not set
    put_float(FOURCC("SCLO"), 0.6f);
    EXPECT_EQ(params(v).iLakeLevelOffset, 2);
    put_float(FOURCC("SCLO"), 3.0f);
    // 0.6 m gives 2 by both conversions and cannot tell them apart. 3.0 m can: 3 × 4 = 12 quarter
    // metres, but 3 / 0.3048 = 9.84, rounded to 10 feet.
    EXPECT_EQ(params(v).iLakeLevelOffset, metric ? 12 : 10);
  }
}

TEST_F(LakeSource, HighlightAndSafetyDepthsFollowTheirSwitches) {
  lake_card(0);
  add_cards({0});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  NAV_VIEW_INFO v = view();
  // Nothing set: no band, no safety depth.
  ClRenderChartParams p = params(v);
  // The switches count as off when their items are missing, so a fresh database draws no
  // highlight.
  EXPECT_EQ(p.iHighlightDepth, 0);
  EXPECT_EQ(p.iHighlightDepthRange, 0);
  EXPECT_EQ(p.iSafetyDepth, 0);
  EXPECT_EQ(p.bShowSafetyDepths, FALSE);
  // The left pane's items: a band of 2 to 6 m is 4 m ± 2 m, in quarter metres.
  put_bool(FOURCC("SH10"), TRUE);
  put_float(FOURCC("SM10"), 2.0f);
  put_float(FOURCC("SX10"), 6.0f);
  put_bool(FOURCC("SHP0"), TRUE);
  put_float(FOURCC("SWH0"), 3.0f);
  p = params(v);
  EXPECT_EQ(p.iHighlightDepth, 16);
  EXPECT_EQ(p.iHighlightDepthRange, 8);
  // 3 m × 4 = 12 quarter metres. The show flag is raised along with it, because the depth is not
  // zero after conversion.
  EXPECT_EQ(p.iSafetyDepth, 12);
  EXPECT_EQ(p.bShowSafetyDepths, TRUE);
  // The right pane reads its own items, none of which is set.
  p = params(v, TRUE);
  // The left pane's items are still set at this point, so zeros here prove that the two panes do
  // not share them.
  EXPECT_EQ(p.iHighlightDepth, 0);
  EXPECT_EQ(p.iSafetyDepth, 0);
  put_bool(FOURCC("SCHD"), TRUE);
  put_float(FOURCC("SCRD"), 1.0f);
  put_float(FOURCC("SCRQ"), 2.0f);
  put_bool(FOURCC("SCRZ"), TRUE);
  put_float(FOURCC("SCOZ"), 0.1f);  // 0.4 quarter metres: 0, so not shown
  p = params(v, TRUE);
  // The band from 1 to 2 m has its centre at 1.5 m, 6 quarter metres, and reaches 0.5 m, 2 quarter
  // metres, to each side.
  EXPECT_EQ(p.iHighlightDepth, 6);
  EXPECT_EQ(p.iHighlightDepthRange, 2);
  EXPECT_EQ(p.iSafetyDepth, 0);
  // The flag follows the converted depth and not the switch: SCRZ is on, but a depth that converts
  // to 0 shows nothing.
  EXPECT_EQ(p.bShowSafetyDepths, FALSE);
  // Switched off: nothing, whatever the depths.
  put_bool(FOURCC("SH10"), FALSE);
  put_bool(FOURCC("SHP0"), FALSE);
  p = params(v);
  // The depths written earlier are still in the database, so the zeros come from the switches
  // alone.
  EXPECT_EQ(p.iHighlightDepth, 0);
  EXPECT_EQ(p.iSafetyDepth, 0);
  EXPECT_EQ(p.bShowSafetyDepths, FALSE);
}

TEST_F(LakeSource, TheOverlayLayerTakesTheOverlaySettings) {
  lake_card(0);
  lake_card(1);
  add_cards({0, 1});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  NAV_VIEW_INFO v = view();
  // Nothing set: depth colours 4, contour lines on.
  ClRenderChartParams p = params(v);
  // These are the values used while the items are absent, so a change of default shows up here
  // first.
  EXPECT_EQ(p.iWantDepthColors, 4);
  EXPECT_EQ(p.iWantContourLines, TRUE);
  put_u32(FOURCC("SCDC"), 2);
  // The base has contour lines off and both overlays have them on, and the three colour numbers
  // differ, so each later check shows which group of settings was read.
  put_bool(FOURCC("SCCL"), FALSE);
  put_s32(FOURCC("SCOC"), 1);
  put_bool(FOURCC("SCOL"), TRUE);
  put_s32(FOURCC("SCRC"), 3);
  put_bool(FOURCC("SCRL"), TRUE);
  // No overlay, or the instance on another entry than the overlay: base.
  for (S32 overlay : {-1, 1}) {
    // CLMO holds the list index of the overlay layer, −1 for none. With 1 the overlay exists, but
    // the instance still points at entry 0 and is therefore drawn as the base.
    put_s32(FOURCC("CLMO"), overlay);
    p = params(v);
    EXPECT_EQ(p.iWantDepthColors, 2) << overlay;
    EXPECT_EQ(p.iWantContourLines, FALSE) << overlay;
  }
  // The instance on the overlay entry: the overlay's items of the pane.
  ASSERT_EQ(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(1, 1024, 768), TRUE);
  // The request differs although the view is the same: the choice depends on which entry the
  // instance points at, so the re-path has to come before the request is filled in.
  p = params(v);
  EXPECT_EQ(p.iWantDepthColors, 1);
  EXPECT_EQ(p.iWantContourLines, TRUE);
  p = params(v, TRUE);
  EXPECT_EQ(p.iWantDepthColors, 3);
  // An overlay entry that cannot be drawn stops the render.
  put_s32(FOURCC("CLMO"), 2);
  // A structure of its own, because params() expects the fill to succeed. Index 2 is the first one
  // past the two entries, and the render turns the refusal into CHART_STOPPED before it touches a
  // pixel.
  ClRenderChartParams q{};
  EXPECT_EQ(U_CHART_GENERIC_bFillRenderParams_Shoalcraft(&v, FALSE, &q), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&v, FALSE), CHART_STOPPED);
  EXPECT_EQ(pixels_[0], 0x1234);
}

// The Mercator scale factor k that PROJ gives at a latitude (proj -S).
double proj_scale_factor(double lat) {
  // The longitude is fixed at 0, since the Mercator scale factor depends on the latitude alone.
  // Failures below return 0.0, which no latitude gives (k is at least 1), so the caller can tell
  // them apart.
  char cmd[160];
  std::snprintf(cmd, sizeof cmd, "echo '0 %.8f' | proj -S +proj=merc +ellps=WGS84 2>/dev/null", lat);
  // The pipe is closed with pclose on each return path, which also waits for the child process.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd, "r"), pclose);
  if (!pipe) return 0.0;
  char line[256] = {};
  if (std::fgets(line, sizeof line, pipe.get()) == nullptr) return 0.0;
  // "x y <h k s omega a b>"
  const char* open = std::strchr(line, '<');
  double h = 0.0;
  double k = 0.0;
  // The first number inside the brackets is h and the second k; both must be read to reach the one
  // wanted.
  if (open == nullptr || std::sscanf(open + 1, "%lf %lf", &h, &k) != 2) return 0.0;
  return k;
}

TEST_F(LakeSource, TheScaleAgreesWithTheMercatorScaleFactorOfProj) {
  // scripts/deps.sh installs PROJ's programs: without them the oracle is missing, a failure.
  ASSERT_EQ(std::system("proj -S +proj=merc +ellps=WGS84 </dev/null >/dev/null 2>&1"), 0) << "no proj program";
  lake_card(0);
  add_cards({0});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  // Latitudes of lakes: beyond about 55° the unit's scaling rows (64 km of
  // Mercator y each) depart from the ellipsoid by more than 0.5 %.
  for (double lat : {0.0, 25.0, 40.0, kLakeLat, 50.0, -45.0}) {
    // Steps 9, 12 and 16 are 0.125, 1 and 16 Mercator metres a pixel, a spread of 128 to 1.
    for (S32 step : {9, 12, 16}) {
      NAV_VIEW_INFO v = view(step);
      POSITION pos{lat, kLakeLon};
      nv_DegrToMeter(&pos, &v.ptCenterMM);
      // Both centres are moved to the tested latitude; view() had put them at the lake.
      v.ptOffsetCenterMM = v.ptCenterMM;
      const double k = proj_scale_factor(lat);
      ASSERT_GT(k, 0.0) << lat;
      const double mercatorPerPixel = 1048576.0 / v.nPixelsPerMMM;
      // Mercator stretches the ground by k, so ground metres are Mercator metres divided by k. At
      // the lake k is about 1.416, and step 12 comes to about 0.71 m a pixel.
      const double expected = mercatorPerPixel / k;
      const ClRenderChartParams p = params(v);
      EXPECT_NEAR(p.dblScale, expected, expected * 0.005) << "latitude " << lat << " step " << step;
      // The position has been through whole Mercator map units and back, so it is compared within
      // 0.0001 degree, about 11 m of latitude.
      EXPECT_NEAR(p.dblLatitude, lat, 1e-4);
      EXPECT_NEAR(p.dblLongitude, kLakeLon, 1e-4);
    }
  }
}

TEST_F(LakeSource, TheScaleCorrectionIsTheViewsScaleOverTheCardsNearest) {
  lake_card(0);
  add_cards({0});
  NAV_VIEW_INFO v = view(15);  // 8 Mercator metres a pixel, some 5.6 m on the ground
  // 1024 over the scaling row is ground length per Mercator length, about 0.705 here, the inverse
  // of PROJ's k. The same row function is used as a reference, which is why the comparisons below
  // can be exact.
  const double metres = (1024.0 / U_NAV_u16ScalingMMPerKm(v.ptCenterMM.y)) * 1048576.0 / v.nPixelsPerMMM;
  ASSERT_NEAR(metres, 5.64, 0.05);
  // Made before the open on purpose: in another source mode the view is not evaluated, and no
  // value is remembered for the null call below.
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(&v), 1.0) << "not the lake-chart source";
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_SHOALCRAFT);
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(nullptr), 1.0) << "nothing computed yet";
  // The card's grids draw 512, 256 … 8, 4 m a pixel: 4 is the nearest.
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(&v), metres / 4.0);
  // A null view asks for the remembered value, about 5.64 / 4 = 1.41, without computing anew.
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(nullptr), metres / 4.0) << "the last value";
  // Between 8 and 16 m, nearer 8.
  NAV_VIEW_INFO w = view(16);
  const double wider = (1024.0 / U_NAV_u16ScalingMMPerKm(w.ptCenterMM.y)) * 1048576.0 / w.nPixelsPerMMM;
  // Step 16 gives about 11.3 m a pixel, 3.3 from 8 and 4.7 from 16, so 8 is taken although the
  // view is coarser than that.
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(&w), wider / 8.0);
  U_CHART_GENERIC_vChartCardClose();
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_fScaleAdjustment(nullptr), 1.0) << "reset by the first call in another mode";
}

// ---- The render ----

TEST_F(LakeSource, ARenderStoppedByTheCallbackRunsOneCheckpoint) {
  lake_card(0);
  add_cards({0});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  NAV_VIEW_INFO v = view();
  // A mail has asked the render to stop: the callback says so, the library
  // answers 13, and the checkpoint takes the mail and clears the request.
  t_chart::s_bAbortDetailedRender = TRUE;
  // The flag alone is half of the situation: the checkpoint takes a mail, and this signal stands
  // for the one that has arrived.
  L_SEMA_Signal(SEMA_MBOX_CHART);
  // Asking the callback does not clear the flag; the render on the next line still sees it and
  // stops.
  EXPECT_EQ(U_CHART_GENERIC_bAbortCallBack_Shoalcraft(s_ChartInstance_Shoalcraft.pSCInstance, nullptr), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&v, FALSE), CHART_STOPPED);
  // Clearing the request is part of the stopped render. If it stayed set, the render at the end of
  // this test would stop too.
  EXPECT_EQ(t_chart::s_bAbortDetailedRender.load(), FALSE);
  EXPECT_EQ(pixels_[0], 0x1234);  // nothing converted
  EXPECT_EQ(U_CHART_GENERIC_bAbortCallBack_Shoalcraft(s_ChartInstance_Shoalcraft.pSCInstance, nullptr), FALSE);
  // Not stopped: drawn.
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&v, FALSE), CHART_OK);
}

TEST_F(LakeSource, ARenderConvertsTheLibraryPictureThroughItsPalette) {
  lake_card(0);
  add_cards({0});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  NAV_VIEW_INFO v = view();
  ASSERT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&v, FALSE), CHART_OK);
  const ClBitmap& pic = s_ChartInstance_Shoalcraft.clBitmap;
  const ClPalette& pal = *s_ChartInstance_Shoalcraft.pSCPalette;
  int colours = 0;
  std::vector<bool> seen(256, false);
  // Samples 110 rows and 205 columns, 22,550 pixels. The steps 7 and 5 keep the test quick while
  // still reaching across the whole picture.
  for (int y = 0; y < 768; y += 7) {
    for (int x = 0; x < 1024; x += 5) {
      const int i = pic.pData[y * 1024 + x];
      const ClColor& c = pal.colors[i];
      // Red and blue keep their upper 5 bits and green its upper 6, packed as 5-6-5 into 16 bits.
      const U16 want = static_cast<U16>(((c.ucRed & 0xF8) << 8) | ((c.ucGreen & 0xFC) << 3) | (c.ucBlue >> 3));
      // The picture's rows run the other way round: library row 0 is the last row of the buffer,
      // 767, and row 767 is its first.
      ASSERT_EQ(pixels_[(767 - y) * 1024 + x], want) << x << "," << y;
      // Counts distinct palette indexes among the samples, so a picture filled with one index
      // fails the final check even though each pixel converted correctly.
      if (!seen[i]) colours += 1;
      seen[i] = true;
    }
  }
  // Land and water of the lake at least.
  EXPECT_GE(colours, 2);
}

TEST_F(LakeSource, APictureLargerThanTheBlockIsRefused) {
  lake_card(0);
  add_cards({0});
  // The open sets the size of the picture block, 800 × 480 = 384,000 bytes here, and later renders
  // have to fit into it.
  U_CHART_GENERIC_vChartCardOpen(0, 800, 480, FALSE);
  NAV_VIEW_INFO v = view();  // 1024 × 768
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&v, FALSE), CHART_STOPPED);
  EXPECT_EQ(pixels_[0], 0x1234);
  // Exactly the block: drawn.
  bitmap_.pixels_wide = 800;
  // The view holds a pointer to bitmap_, so changing the sizes here reaches the next render
  // without building a new view.
  bitmap_.pixels_high = 480;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&v, FALSE), CHART_OK);
  // One row more needs 384,800 bytes, 800 more than the block has.
  bitmap_.pixels_high = 481;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&v, FALSE), CHART_STOPPED);
}

TEST(LakePicture, EightBitIndexesBecomeRgb565RowsUpsideDown) {
  ClPalette pal{};
  pal.nColorCount = 4;
  pal.colors[0] = ClColor{0, 0, 0};        // black
  pal.colors[1] = ClColor{255, 255, 255};  // white
  pal.colors[2] = ClColor{0x12, 0x34, 0x56};
  pal.colors[3] = ClColor{7, 3, 7};  // below every step: black as well
  std::vector<U8> data = {0, 1, 2,   //
                          2, 3, 0,   //
                          3, 3, 1};  // the top row of the library's picture
  ClBitmap src{3, 3, data.data()};
  // The buffer is one column and one row larger than the picture, and 0xAAAA shows any write
  // outside the 3 × 3 area.
  std::vector<U16> out(4 * 4, 0xAAAA);
  BITMAP dst{};
  dst.pBuffer = reinterpret_cast<U32*>(out.data());
  dst.pixels_wide = 3;
  dst.pixels_high = 3;
  // The flip is taken from the full-screen height, 4, and not from the 3 rows drawn: library row 0
  // goes to buffer row 3, row 2 to row 1, and buffer row 0 stays untouched.
  dst.pixels_high_full_screen = 4;
  dst.__u32PixelWidthOfBuffer = 4;
  U_CHART_GENERIC_vConvertPicture_Shoalcraft(&src, &pal, &dst);
  // 0x12 loses its low 3 bits and 0x34 has no low bits to lose: 0x1000 + 0x1A0 + 0x0A = 0x11AA.
  const U16 c2 = static_cast<U16>((0x10 << 8) | (0x34 << 3) | (0x56 >> 3));
  // Library row y lands on buffer row 3 − y; the stride is 4.
  const std::vector<U16> want = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA,  //
                                 0x0000, 0x0000, 0xFFFF, 0xAAAA,  //
                                 c2,     0x0000, 0x0000, 0xAAAA,  //
                                 0x0000, 0xFFFF, c2,     0xAAAA};
  EXPECT_EQ(out, want);
}

// ---- Lake list ----

constexpr const char* kThreeLakes =
    "Name\tCounty\tLat Lon Width Height Acres Flag\n"
    "Lake Dravik\tHennepin\t45.153 -93.0 800 480 1200 DV\n"
    "Mill Pond\tWright\t45.2 -93.1 100 100 0 SD\n"
    "Long Lake\tCarver\t44.9 -93.6 46 10 50\n";

TEST_F(LakeSource, ALakeListOfThreeLinesGivesThreeRecordsAndTheirTexts) {
  lake_card(0);
  lake_list(0, kThreeLakes);
  add_cards({0});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  // The open does not stand in for the load in these tests: the list is read by this call, after
  // the source has become the lake chart.
  EXPECT_EQ(U_CHART_GENERIC_bLoadSCLakeList(), TRUE);
  ASSERT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 3u);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(0, 0), "Lake Dravik");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(2, 0), "Long Lake");
  // The DV at the end of the line sets the high-definition mark, which also puts "Hi-Def Dravik"
  // into the second text below; the SD of the next lake does not.
  EXPECT_EQ(U_CHART_GENERIC_bLakeListIsHiDef(0), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_bLakeListIsHiDef(1), FALSE);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(0), "Hennepin County");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(0), "Hi-Def Dravik, 1200 Acres");
  // 800 × 0.00125 and 480 × 0.0020833 are both 1.0; times 565.6 and cut that is 565, highest bit
  // 9, and 9 + 4 = 13.
  EXPECT_EQ(U_CHART_GENERIC_s32LakeListGetChartScale(0), 13);
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_dLakeListGetLatitude(0), 45.153);
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_dLakeListGetLongitude(0), -93.0);
  // 0 acres: the bare county and no area.
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(1), "Wright");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(1), "");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(2), "50 Acres");
  // Outside the list.
  EXPECT_EQ(U_CHART_GENERIC_bLakeListIsRecordValid(2, 0), TRUE);
  // Index 3 is the first past three records. The getters answer it with null, an empty text or a
  // number, so a caller has to ask for validity to tell a missing lake from an empty field.
  EXPECT_EQ(U_CHART_GENERIC_bLakeListIsRecordValid(3, 0), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_pcLakeListGetName(3, 0), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_bLakeListIsHiDef(3), FALSE);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(3), "");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(3), "");
  EXPECT_EQ(U_CHART_GENERIC_dLakeListGetLatitude(3), 0.0);
  // With the lake chart open an index out of range still gives the lowest step, 8; after the close
  // below the same function gives 0.
  EXPECT_EQ(U_CHART_GENERIC_s32LakeListGetChartScale(3), 8);
  // Not the lake-chart source: no list to offer.
  U_CHART_GENERIC_vChartCardClose();
  EXPECT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 0u);
  EXPECT_EQ(U_CHART_GENERIC_pcLakeListGetName(0, 0), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_s32LakeListGetChartScale(0), 0);
}

TEST_F(LakeSource, ADownloadableLayerGivesOnlyItsFirstLake) {
  // A downloadable layer folder in slot 0 (our layer-folder writer) whose
  // lake list has three lines, then the lake card of slot 1 with two.
  const std::string desc = root_.path() + "/layers.json";
  // In the raw string the \t sequences stay as two characters, and it is the JSON reader that
  // turns them into tabs.
  std::ofstream(desc) << R"({"layers": [{"folder": "Lake Alpha/2D", "prefix": "la", "place": "Alpha,Polk,MN",
      "type": "2D", "version": "V15", "layer_id": "P-1", "group_lake_id": "L-1", "lat": 45.0, "lon": -93.0,
      "lakelist": ["Name\tCounty\tRest", "Alpha\tPolk\t45.0 -93.0 800 480 1200 DV",
                   "Beta\tPolk\t45.1 -93.1 10 10 5", "Gamma\tPolk\t45.2 -93.2 10 10 5"]}]})";
  const std::string writer = std::string(TORVEX_SOURCE_DIR) + "/tools/layerfolders/layerfolders.py";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + writer + "' folders '" + desc + "' '" + root_.host("/mnt/mmc0") + "'")
                            .c_str()),
            0);
  BOOLEAN mp0 = FALSE, mp1 = FALSE, cg0 = FALSE, cg1 = FALSE;
  U_CHART_GENERIC_vSetupMapPicker(1, 0, &mp0, &mp1, &cg0, &cg1);
  // The downloadable layer takes index 0, so the card added later becomes index 1, which is the
  // index opened below.
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 1u);
  ASSERT_EQ(U_CHART_GENERIC_eGetCardTypeFromIndex(0), MAPPICKER);
  lake_card(1);
  lake_list(1, "header\nOne\tA\t1 2 3 4 5\nTwo\tB\t1 2 3 4 5\n");
  add_cards({1});
  U_CHART_GENERIC_vChartCardOpen(1, 1024, 768, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), TRUE);
  U_CHART_GENERIC_bLoadSCLakeList();
  // One lake from the downloadable layer and two from the card make 3. Beta and Gamma are left
  // out, and the order follows the layer list.
  ASSERT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 3u);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(0, 0), "Alpha");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(0), "Hi-Def Dravik, 1200 Acres");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(1, 0), "One");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(2, 0), "Two");
}

TEST_F(LakeSource, TheChartScaleStepFollowsTheLakesExtent) {
  lake_card(0);
  // v = int(max(w × 0.00125, h × 0.0020833…) × 565.6): its highest bit + 4,
  // at least 8 and at most 31.
  lake_list(0,
            "header\n"
            "A\tC\t0 0 800 480 1\n"         // v 565: 13
            "B\tC\t0 0 0 0 1\n"             // v 0: 8
            "C\tC\t0 0 45 0 1\n"            // v 31: 8
            "D\tC\t0 0 46 0 1\n"            // v 32: 9
            "E\tC\t0 0 0 27 1\n"            // v 31 from the height: 8
            "F\tC\t0 0 0 28 1\n"            // v 32: 9
            "G\tC\t0 0 2147483647 0 1\n");  // beyond int: 31
  add_cards({0});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  U_CHART_GENERIC_bLoadSCLakeList();
  ASSERT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 7u);
  // The pairs 45 and 46 wide, and 27 and 28 high, lie on either side of 32: 45 × 0.00125 × 565.6
  // is 31.8, cut to 31 with highest bit 4, so 8; 46 gives 32.5, cut to 32 with highest bit 5, so
  // 9.
  const S32 want[] = {13, 8, 8, 9, 8, 9, 31};
  for (U32 i = 0; i < 7; ++i) EXPECT_EQ(U_CHART_GENERIC_s32LakeListGetChartScale(i), want[i]) << i;
}

TEST_F(LakeSource, LakeLinesAreReadWithinTheirFields) {
  // One item serves all the calls, so a line that is refused meets the values of the lake parsed
  // before it.
  SCLakeListItem item{};
  const std::string longName(100, 'N');
  const std::string line = longName + "\t" + std::string(70, 'C') + "\t1.5 -2.5 3 4 5 DVX\n";
  ASSERT_EQ(U_CHART_GENERIC_bParseLakeListLine(line.c_str(), &item), TRUE);
  // Names and counties are cut to 63 characters, and the excess is skipped up to the tab, so the
  // fields after it are still read from the right place.
  EXPECT_EQ(std::string(item.cLakeName), std::string(63, 'N'));
  EXPECT_EQ(std::string(item.cCounty), std::string(70 - 7, 'C'));
  EXPECT_EQ(item.dLat, 1.5);
  EXPECT_EQ(item.dLon, -2.5);
  EXPECT_EQ(item.u32Width, 3u);
  EXPECT_EQ(item.u32Height, 4u);
  EXPECT_EQ(item.u32Acres, 5u);
  // DVX counts, so the flag is recognised by its first two letters; the lone D further down does
  // not.
  EXPECT_EQ(item.bDravik, TRUE);
  // 63 characters fit whole.
  ASSERT_EQ(U_CHART_GENERIC_bParseLakeListLine((std::string(63, 'a') + "\tb\t1 2 3 4 5 D\n").c_str(), &item), TRUE);
  EXPECT_EQ(std::strlen(item.cLakeName), 63u);
  EXPECT_EQ(item.bDravik, FALSE);
  // Lines without all seven values are refused.
  for (const char* bad : {"", "\n", "Lake only\n", "Lake\tCounty\n", "Lake\tCounty\t1 2 3 4\n", "Lake\tCounty\tx y 1 2 3\n",
                          "\tCounty\t1 2 3 4 5\n"}) {
    EXPECT_EQ(U_CHART_GENERIC_bParseLakeListLine(bad, &item), FALSE) << bad;
    // The item held a full name before this call, so an empty one shows that a refused line leaves
    // no earlier lake behind.
    EXPECT_EQ(item.cLakeName[0], '\0');
  }
}

TEST_F(LakeSource, BadLinesArePassedOverAndEachGroupingReadsOneFile) {
  lake_card(0);
  lake_card(1);
  lake_list(0, "header\nOne\tA\t1 2 3 4 5\nnot a lake\nTwo\tB\t1 2 3 4 5\n");
  lake_list(1, "header\nThree\tC\t1 2 3 4 5\n");
  add_cards({0, 1});
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  U_CHART_GENERIC_bLoadSCLakeList();
  // Two lakes from slot 0 and one from slot 1. The refused line takes up no index, so Two follows
  // One directly.
  ASSERT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 3u);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(1, 0), "Two");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(2, 0), "Three");
  // A header alone adds nothing; without a layer list there is no list.
  lake_list(0, "header only\n");
  lake_list(1, "");
  // Loading again replaces the list: three records were there before, and none may survive.
  U_CHART_GENERIC_bLoadSCLakeList();
  EXPECT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 0u);
  U_CHART_GENERIC_vResetLayerListForTests();
  // TRUE does not mean that lakes were found; the number of records tells that.
  EXPECT_EQ(U_CHART_GENERIC_bLoadSCLakeList(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 0u);
}

TEST_F(LakeSource, OtherListTypesAskTheFishingDataList) {
  s_cfsRecords = 2;
  // Type 0 is the lake chart's own list. Two other values are tried, and both reach the doubles
  // without any card being open.
  for (U32 type : {1u, 7u}) {
    EXPECT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(type), 2u);
    EXPECT_EQ(U_CHART_GENERIC_bLakeListIsRecordValid(1, type), TRUE);
    EXPECT_EQ(U_CHART_GENERIC_bLakeListIsRecordValid(2, type), FALSE);
    EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(0, type), "Catch Lake");
  }
  // The fishing-data list still has two records here, so the 0 shows that type 0 does not fall
  // back to it.
  EXPECT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 0u);
}

// ---- Object texts and the contour track ----

TEST_F(LakeSource, ObjectTextsNearAPositionComeInPieces) {
  lake_card(0);
  add_cards({0});
  // Not the lake-chart source: nothing.
  EXPECT_EQ(U_CHART_GENERIC_bEnumChartInfoBegin(kLakeLat, kLakeLon), FALSE);
  // Asking for the next text is allowed even when the begin was refused, and gives null.
  EXPECT_EQ(U_CHART_GENERIC_pcEnumChartInfoNext(), nullptr);
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), TRUE);
  // A setting of the library shared by the whole process, so its value is kept to be put back
  // after the enumeration.
  const int keptNames = MaxNamesPerTile;
  MaxNamesPerTile = 1000;
  // 25 pixels of 120 m at the lake: 3000 m, which reaches the lake's name.
  POSITION pos{kLakeLat, kLakeLon};
  POINT pt{};
  nv_DegrToMeter(&pos, &pt);
  const double k = 1024.0 / U_NAV_u16ScalingMMPerKm(pt.y);
  // At the lake 120 m on the ground are about 170 Mercator metres, so this stores roughly 6,160
  // pixels per 1048576 Mercator metres.
  put_s32(FOURCC("ICPM"), static_cast<S32>(std::lround(k * 1048576.0 / 120.0)));
  ASSERT_EQ(U_CHART_GENERIC_bEnumChartInfoBegin(kLakeLat, kLakeLon), TRUE);
  std::vector<std::string> pieces;
  // The bound ends the loop even if the enumeration should never return null.
  for (int i = 0; i < 20; ++i) {
    const char* piece = U_CHART_GENERIC_pcEnumChartInfoNext();
    if (piece == nullptr) break;
    // Tabs and line ends separate the pieces, so none may be left inside one.
    EXPECT_EQ(std::strpbrk(piece, "\t\r\n"), nullptr) << piece;
    // Each piece is copied into a string at once, so nothing here depends on how long the returned
    // pointer stays valid.
    pieces.emplace_back(piece);
  }
  U_CHART_GENERIC_pcEnumChartInfoEnd();
  MaxNamesPerTile = keptNames;
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces[0], "Test Lake");
  // The end call has to drop the enumeration handle; a further request then finds nothing open and
  // gives null.
  EXPECT_EQ(s_ChartInstance_Shoalcraft.hChartInfoEnum, nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pcEnumChartInfoNext(), nullptr);
}

TEST_F(LakeSource, TheContourTrackStartsOnlyOnALakeChart) {
  // No card is opened in this test, so the call must refuse on the source mode; the outputs are
  // there because the signature needs them, and their values are not checked.
  char text[64] = {};
  int depth = 0;
  int azimuth = 0;
  int deeper = 0;
  int picked = 0;
  EXPECT_EQ(U_CHART_GENERIC_vSCFPilotInit(kLakeLat, kLakeLon, 50, 10.0, text, &depth, &azimuth, &deeper, &picked),
            nullptr);
}

}  // namespace
}  // namespace lake_source_test

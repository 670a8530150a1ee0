// The layer-code callbacks of a detailed render and the port symbols: photos
// from a chart's photo companion blended over the image (ranges tried, batches,
// alpha, photos without area), the unfilled-area fill, the grid, the link that
// publishes the image, and the port, tide and current symbols by scale.
#include <gtest/gtest.h>

#include <atomic>
#include <csetjmp>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_decor.h"
#include "chart/t_chart_defaults.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chart_env.h"
#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "support/hook_double.h"
#include "support/photo_writer.h"
#include "support/port_section.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/gr_polyfill.h"
#include "vendorkit/gr_raster.h"
#include "vendorkit/vendorkit_hooks.h"

// The chart task's shared statics.
using namespace t_chart;

namespace chart_callbacks_test {

using ChartHookDouble = test_support::HookDouble<CHART_HOOKS, CHART_defaultHooks, CHART_vSetHooks>;
using VendorHookDouble = test_support::HookDouble<VENDORKIT_HOOKS, VENDORKIT_defaultHooks, VENDORKIT_vSetHooks>;
using photo_writer::Photo;

constexpr U32 kW = 1024, kH = 768;
constexpr S32 kCx = 1000000, kCy = 2000000;  // the view's centre, Mercator metres
constexpr COLOR kChart = 0x07E0;              // green
constexpr COLOR kPhoto = 0xF800;              // red

COLOR blend(COLOR photo, COLOR chart, U32 a) {
  const U32 b = 256 - a;
  const U32 r = (((photo >> 11) & 31) * b + ((chart >> 11) & 31) * a) >> 8;
  const U32 g = (((photo >> 5) & 63) * b + ((chart >> 5) & 63) * a) >> 8;
  const U32 bl = ((photo & 31) * b + (chart & 31) * a) >> 8;
  return static_cast<COLOR>((r << 11) | (g << 5) | bl);
}

// Grid calls seen by the double.
// A colour index no link of the chain sets: the grid's colours (16 to 18)
// replace it in the image's context when the grid is drawn there.
constexpr U32 kNoGridColour = 99;

// Rows top-down, columns: a rectangle of the image.
struct Rect {
  U32 left, top, right, bottom;  // right and bottom excluded
  bool holds(U32 x, U32 y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class ChartCallbacksTest : public chart_test::ChartCacheTest {
 protected:
  void SetUp() override {
    ChartCacheTest::SetUp();
    H_DATABASE_vInit();
    pixels_.assign(kW * kH, kChart);
    bitmap_.pBuffer = reinterpret_cast<U32*>(pixels_.data());
    bitmap_.pixels_wide = bitmap_.pixels_wide_full_screen = kW;
    bitmap_.pixels_high = bitmap_.pixels_high_full_screen = kH;
    image_ = CHART_IMAGE{};
    image_.pBitmap = &bitmap_;
    image_.nChartScale = 7;
    image_.bChartView = TRUE;
    image_.MapContext.sMapView.sLeftBottomInMM = POINT{kCx - 512, kCy - 384};
    image_.MapContext.sMapView.sRightTopInMM = POINT{kCx + 512, kCy + 384};
    image_.MapContext.sMapView.fRange = 10.0f;
    image_.MapContext.sMapHeader.iChartDeviceId = -1;
    nvi_ = NAV_VIEW_INFO{};
    nvi_.pBitmap = &bitmap_;
    gr_InitGC(&nvi_.GrContext, kW, kH, pixels_.data());
    nvi_.CenterOffset = POINT{512, 384};
    gr_ResetRotationContext(&nvi_.RotContext);
    nvi_.ptOffsetCenterMM = POINT{kCx, kCy};
    nvi_.nPixelsPerMMM = 1 << 20;  // one pixel a metre
    nvi_.nChartScale = 12;
    s_pChartImage = &image_;
    s_pNVI = &nvi_;
    s_eOverlayStyle = DIRAROVA_OVERLAY_LAND;
    s_stateMain.bBitmapUpdateAvailable = FALSE;
    s_stateLeft.bBitmapUpdateAvailable = FALSE;
    vendor_.table.ch2_ReadBlock = ::ch2_ReadBlock;
    vendor_.install();
    hooks_.install();
    // The grid draws with the vendor charts as the source; its lines take the
    // chart's own colour so that the photo checks see only the photos.
    U_CHART_GENERIC_vSetChartSourceMode(CSM_NORMAL);
    nvi_.GrContext.color = kNoGridColour;
    // The grid's centre half a spacing (1/240 degree at step 12) from a line
    // both ways: its nearest lines pass about 232 pixels from the middle,
    // clear of the photos there.
    nvi_.ptCenterMM = POINT{232, 231};
    for (U32 i = 0; i < 108; ++i) palette_[i] = static_cast<COLOR>(0x0841 * (i % 31) + i);
    for (U32 i : {T_CHART_GRID_DEGREE_COLOR, T_CHART_GRID_MINUTE_COLOR, T_CHART_GRID_OTHER_COLOR}) palette_[i] = kChart;
    gr_SetColorPalette(palette_);
    test_support::took_signal(SEMA_VIEW_UPDATE);
  }
  void TearDown() override {
    s_pChartImage = nullptr;
    s_pNVI = nullptr;
    U_CHART_GENERIC_vResetForTests();
    s_eOverlayStyle = DIRAROVA_OVERLAY_HIDDEN;
    s_PolyFill_Chart = GL_POLYFILL{};
    s_nNumCharts = 0;
    g_pBluePagesTable.fill(nullptr);
    s_stateMain.bBitmapUpdateAvailable = FALSE;
    s_stateLeft.bBitmapUpdateAvailable = FALSE;
    hooks_.uninstall();
    vendor_.uninstall();
    vendor_kit::reset();
    ChartCacheTest::TearDown();
  }
  // A chart with a photo companion holding `photos`, each a uniform red
  // image of its own name; the chart's id is the image's device.
  void companion(const std::vector<Photo>& photos) {
    std::filesystem::create_directories(root_.host("/mnt/mmc1/VENDOR/CHARTS/TOPDOWN"));
    photo_writer::save(card_file("A.VC2"), {'T', 'V', 'K', 'C'});
    photo_writer::save(card_file("A.AP"), photo_writer::index(photos));
    for (const Photo& p : photos) {
      photo_writer::save(root_.host("/mnt/mmc1/VENDOR/CHARTS/TOPDOWN/" + p.name),
                         photo_writer::image(p.width, p.height,
                                             std::vector<std::uint16_t>(static_cast<size_t>(p.width) * p.height, kPhoto)));
    }
    const U32 chart = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("A.VC2").c_str(), CHART_FILETYPE_VC2);
    ASSERT_NE(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, card_file("A.AP").c_str(), CHART_FILETYPE_AP),
              U_CHART_CACHE_NO_FILE);
    ASSERT_NE(chart, U_CHART_CACHE_NO_FILE);
    U_CHART_CACHE_bSetupDirarovaCharts();
    image_.MapContext.sMapHeader.iChartDeviceId = static_cast<SINT>(chart);
  }
  // A photo over the view's metres (x0, y0)-(x1, y1) relative to its centre.
  static Photo at(S32 x0, S32 y0, S32 x1, S32 y1, U16 lower, U16 upper, const std::string& name) {
    return Photo{kCx + x0, kCy + y0, kCx + x1, kCy + y1, 20, 10, lower, upper, name};
  }
  // Runs the photo link with it installed, as the kit's layer loop does.
  void photos_at(UCHAR code) {
    win_.LayerCodeCallback = T_CHART_vLayerCodeCallbackDrawAerialPhotos;
    win_.LayerCodeCallback(&win_, code);
  }
  // Every pixel: inside one of `rects` the blend, elsewhere the chart. The
  // first few pixels that differ, or "" when none does.
  std::string wrong_pixels(const std::vector<Rect>& rects, COLOR inside) const {
    std::ostringstream wrong;
    int count = 0;
    for (U32 y = 0; y < kH; ++y) {
      for (U32 x = 0; x < kW; ++x) {
        bool in = false;
        for (const Rect& r : rects) in = in || r.holds(x, y);
        if (pixels_[y * kW + x] != (in ? inside : kChart) && ++count < 5) {
          wrong << "pixel " << x << "," << y << " is " << std::hex << pixels_[y * kW + x] << std::dec << "; ";
        }
      }
    }
    if (count > 0) wrong << count << " pixels differ";
    return wrong.str();
  }
  // The grid was drawn into the image's own context: its colour is one of
  // the grid's.
  bool grid_drawn() const {
    const U32 c = nvi_.GrContext.color;
    return c == T_CHART_GRID_DEGREE_COLOR || c == T_CHART_GRID_MINUTE_COLOR || c == T_CHART_GRID_OTHER_COLOR;
  }
  std::vector<COLOR> pixels_;
  BITMAP bitmap_{};
  CHART_IMAGE image_{};
  NAV_VIEW_INFO nvi_{};
  PLTK_WINDOWINFO win_{};
  COLOR palette_[108]{};
  ChartHookDouble hooks_;
  VendorHookDouble vendor_;
};

// The photo (-100, -50)-(100, 50) lands on columns 412..611, rows 334..433.
const Rect kMiddle{412, 334, 612, 434};

TEST_F(ChartCallbacksTest, LandStyleBlendsAtSixtyPercentAndLeavesTheRestExactly) {
  companion({at(-100, -50, 100, 50, 10, 10, "P0.TPG")});
  photos_at(62);  // the land layer itself: not yet
  EXPECT_EQ(win_.LayerCodeCallback, T_CHART_vLayerCodeCallbackDrawAerialPhotos);
  EXPECT_EQ(wrong_pixels({}, 0), "");
  photos_at(60);
  EXPECT_EQ(wrong_pixels({kMiddle}, blend(kPhoto, kChart, 153)), "");
  // Fill (no mask), grid, and the last link publish at this point layer.
  EXPECT_EQ(win_.LayerCodeCallback, nullptr);
  EXPECT_EQ(image_.nChartScale, 12);
}

TEST_F(ChartCallbacksTest, AlphaFollowsThePhotoTransparency) {
  struct Case {
    S32 spot;  // -1: not written
    COLOR inside;
  };
  const Case cases[] = {{-1, blend(kPhoto, kChart, 153)}, {60, blend(kPhoto, kChart, 153)}, {0, kPhoto},
                        {100, blend(kPhoto, kChart, 255)}, {1, blend(kPhoto, kChart, 2)}};
  companion({at(-100, -50, 100, 50, 10, 10, "P0.TPG")});
  for (const Case& c : cases) {
    std::fill(pixels_.begin(), pixels_.end(), kChart);
    H_DATABASE_vInit();
    if (c.spot >= 0) H_DATABASE_bUpdateValueU32(FOURCC("SPOT"), static_cast<U32>(c.spot), P_NORMAL);
    photos_at(60);
    EXPECT_EQ(wrong_pixels({kMiddle}, c.inside), "");
  }
}

TEST_F(ChartCallbacksTest, OtherRangesAreTriedUpToEightTimesBothWays) {
  struct Case {
    U16 range;  // the photo's only range; the view's is 10
    bool drawn;
  };
  for (const Case c : {Case{5, true}, Case{20, true}, Case{80, true}, Case{1, false}, Case{160, false}, Case{30, false}}) {
    U_CHART_CACHE_vCloseAllChartFiles();
    std::fill(pixels_.begin(), pixels_.end(), kChart);
    companion({at(-100, -50, 100, 50, c.range, c.range, "P0.TPG")});
    photos_at(60);
    if (c.drawn) {
      EXPECT_EQ(wrong_pixels({kMiddle}, blend(kPhoto, kChart, 153)), "");
    } else {
      EXPECT_EQ(wrong_pixels({}, 0), "");
    }
    EXPECT_EQ(win_.LayerCodeCallback, nullptr) << c.range;  // the chain moved on either way
  }
}

TEST_F(ChartCallbacksTest, MorePhotosFollowInTheNextBatch) {
  std::vector<Photo> photos;
  for (int i = 0; i < 10; ++i) photos.push_back(at(-100, -50, 100, 50, 10, 10, "P" + std::to_string(i) + ".TPG"));
  // The eleventh, in the second batch: (200, 100)-(300, 150) is columns 712..811, rows 234..283.
  photos.push_back(at(200, 100, 300, 150, 10, 10, "P10.TPG"));
  companion(photos);
  photos_at(60);
  EXPECT_EQ(wrong_pixels({kMiddle, Rect{712, 234, 812, 284}}, blend(kPhoto, kChart, 153)), "");
}

TEST_F(ChartCallbacksTest, APhotoWithoutWidthOrHeightIsSkipped) {
  companion({at(50, -50, 50, 50, 10, 10, "THIN.TPG"), at(-100, 20, 100, 20, 10, 10, "FLAT.TPG"),
             at(-100, -50, 100, 50, 10, 10, "P0.TPG")});
  photos_at(60);
  EXPECT_EQ(wrong_pixels({kMiddle}, blend(kPhoto, kChart, 153)), "");
}

TEST_F(ChartCallbacksTest, APhotoReachingOutOfTheViewIsCutToIt) {
  // (400, 300)-(700, 500): only (400, 300)-(512, 384) is in the view:
  // columns 912..1023, rows 0..83.
  companion({at(400, 300, 700, 500, 10, 10, "P0.TPG")});
  photos_at(60);
  EXPECT_EQ(wrong_pixels({Rect{912, 0, 1024, 84}}, blend(kPhoto, kChart, 153)), "");
}

TEST_F(ChartCallbacksTest, ARotatedViewTurnsThePhotosAndFillsTheRestWithTheBackground) {
  COLOR table[256] = {};
  table[151] = 0x001F;  // blue
  COLOR* const saved = gCOLOR_pcolColorTable;
  gCOLOR_pcolColorTable = table;
  companion({at(-100, -50, 100, 50, 10, 10, "P0.TPG")});
  H_DATABASE_bUpdateValueU32(FOURCC("SCOR"), 1, P_NORMAL);
  struct Case {
    S32 rotation;
    Rect photo;
  };
  // Turned a quarter counter-clockwise the photo stands upright: (-50, -100)-(50, 100).
  for (const Case c : {Case{0, kMiddle}, Case{90, Rect{462, 284, 562, 484}}}) {
    std::fill(pixels_.begin(), pixels_.end(), kChart);
    nvi_.nChartRotation = c.rotation;
    photos_at(60);
    int wrong = 0;
    for (U32 y = 0; y < kH; ++y) {
      for (U32 x = 0; x < kW; ++x) {
        // One pixel of slack on the photo's edges for the turn's rounding.
        const Rect& r = c.photo;
        const bool edge = (x + 1 >= r.left && x <= r.right) && (y + 1 >= r.top && y <= r.bottom) &&
                          (x + 1 == r.left || x == r.left || x + 1 == r.right || x == r.right || y + 1 == r.top ||
                           y == r.top || y + 1 == r.bottom || y == r.bottom);
        if (edge) continue;
        const COLOR expected = blend(r.holds(x, y) ? kPhoto : table[151], kChart, 153);
        if (pixels_[y * kW + x] != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << c.rotation;
  }
  gCOLOR_pcolColorTable = saved;
}

TEST_F(ChartCallbacksTest, WithoutPhotoCompanionNothingIsDrawnAndTheChainMovesOn) {
  photos_at(60);
  EXPECT_EQ(wrong_pixels({}, 0), "");
  EXPECT_EQ(win_.LayerCodeCallback, nullptr);
  EXPECT_EQ(image_.nChartScale, 12);
}

TEST_F(ChartCallbacksTest, LandAndWaterStyleWaitsForALayerThatIsNotAnArea) {
  s_eOverlayStyle = DIRAROVA_OVERLAY_LAND_AND_WATER;
  H_DATABASE_bUpdateValueU32(FOURCC("SCLG"), TRUE, P_NORMAL);
  companion({at(-100, -50, 100, 50, 10, 10, "P0.TPG")});
  photos_at(58);  // lakes: an area layer
  EXPECT_EQ(wrong_pixels({}, 0), "");
  EXPECT_EQ(win_.LayerCodeCallback, T_CHART_vLayerCodeCallbackDrawAerialPhotos);
  // The shoreline: photos, then the grid, then the last link, which waits
  // past code 61.
  win_.LayerCodeCallback(&win_, 61);
  EXPECT_EQ(wrong_pixels({kMiddle}, blend(kPhoto, kChart, 153)), "");
  EXPECT_TRUE(grid_drawn());
  EXPECT_EQ(win_.LayerCodeCallback, T_CHART_vLayerCodeCallbackHidden);
  EXPECT_EQ(image_.nChartScale, 7);
}

TEST_F(ChartCallbacksTest, HiddenStyleNeverDrawsPhotos) {
  s_eOverlayStyle = DIRAROVA_OVERLAY_HIDDEN;
  companion({at(-100, -50, 100, 50, 10, 10, "P0.TPG")});
  photos_at(60);
  EXPECT_EQ(wrong_pixels({}, 0), "");
  EXPECT_EQ(win_.LayerCodeCallback, T_CHART_vLayerCodeCallbackDrawAerialPhotos);
}

TEST_F(ChartCallbacksTest, TheLastLinkPublishesAtTheFirstLayerThatIsNeitherAnAreaNorCodeSixtyOne) {
  struct Case {
    UCHAR code;
    bool published;
  };
  for (const bool chartView : {true, false}) {
    for (const Case c : {Case{61, false}, Case{62, false}, Case{58, false}, Case{38, false}, Case{60, true},
                         Case{92, true}, Case{37, true}}) {
      image_.nChartScale = 7;
      image_.bChartView = chartView ? TRUE : FALSE;
      s_stateMain.bBitmapUpdateAvailable = FALSE;
      s_stateLeft.bBitmapUpdateAvailable = FALSE;
      win_.LayerCodeCallback = T_CHART_vLayerCodeCallbackHidden;
      win_.LayerCodeCallback(&win_, c.code);
      EXPECT_EQ(image_.nChartScale, c.published ? 12 : 7) << static_cast<int>(c.code);
      EXPECT_EQ(win_.LayerCodeCallback, c.published ? nullptr : T_CHART_vLayerCodeCallbackHidden);
      EXPECT_EQ(test_support::took_signal(SEMA_VIEW_UPDATE), c.published) << static_cast<int>(c.code);
      EXPECT_EQ(s_stateMain.bBitmapUpdateAvailable.load(), c.published && chartView ? TRUE : FALSE);
      EXPECT_EQ(s_stateLeft.bBitmapUpdateAvailable.load(), c.published && chartView ? TRUE : FALSE);
    }
  }
}

TEST_F(ChartCallbacksTest, TheGridLinkDrawsOnlyWhenSwitchedOnAndWaitsPastAreas) {
  struct Case {
    S32 sclg;  // -1: not written
    UCHAR code;
    int calls;
    bool moved;
  };
  const Case cases[] = {{1, 62, 0, false}, {1, 61, 1, true}, {0, 61, 0, true}, {-1, 60, 0, true}, {1, 92, 1, true}};
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    if (c.sclg >= 0) H_DATABASE_bUpdateValueU32(FOURCC("SCLG"), static_cast<U32>(c.sclg), P_NORMAL);
    nvi_.GrContext.color = kNoGridColour;
    win_.LayerCodeCallback = T_CHART_vLayerCodeCallbackLatLonLines;
    win_.LayerCodeCallback(&win_, c.code);
    EXPECT_EQ(grid_drawn(), c.calls == 1) << static_cast<int>(c.code);
    EXPECT_EQ(win_.LayerCodeCallback != T_CHART_vLayerCodeCallbackLatLonLines, c.moved) << static_cast<int>(c.code);
  }
}

TEST_F(ChartCallbacksTest, TheFillPaintsWhatTheMaskLeftEmptyAndIsUsedOnce) {
  static SINT vsmem[GL_VSMEM_SINTS];
  static SINT mask[GL_VSMEM_SINTS];
  ASSERT_EQ(gr_PolyFillInit(&s_PolyFill_Chart, kW, kH, vsmem), VENDOR_OK);
  s_PolyFill_Chart.inversefillmask = mask;
  ASSERT_EQ(gr_PolyFillClearInverseMask(&s_PolyFill_Chart), VENDOR_OK);
  // A square recorded in the mask: 100..199 both ways (y up).
  const POINT ring[] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}};
  ASSERT_EQ(gr_PolyFillAddVertices(&s_PolyFill_Chart, ring, 5), VENDOR_OK);
  ASSERT_EQ(gr_PolyFillDraw(&s_PolyFill_Chart, &nvi_.GrContext), VENDOR_OK);
  for (const UCHAR code : {UCHAR{38}, UCHAR{62}}) {
    win_.LayerCodeCallback = T_CHART_vLayerCodeCallbackFillUnfilledAreas;
    win_.LayerCodeCallback(&win_, code);
    EXPECT_EQ(win_.LayerCodeCallback, T_CHART_vLayerCodeCallbackFillUnfilledAreas);
    EXPECT_EQ(wrong_pixels({}, 0), "");
  }
  win_.LayerCodeCallback(&win_, 58);  // an area: the fill acts, the grid and the last link wait
  EXPECT_EQ(s_PolyFill_Chart.inversefillmask, nullptr);
  EXPECT_EQ(win_.LayerCodeCallback, T_CHART_vLayerCodeCallbackLatLonLines);
  // Colour 15 everywhere but inside the square (rows 568..667 top-down).
  int wrong = 0;
  for (U32 y = 0; y < kH; ++y) {
    for (U32 x = 0; x < kW; ++x) {
      const bool inside = x >= 101 && x <= 198 && y >= 569 && y <= 666;
      const bool outside = x < 99 || x > 201 || y < 566 || y > 669;
      if (inside && pixels_[y * kW + x] != kChart) ++wrong;
      if (outside && pixels_[y * kW + x] != palette_[15]) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// ---- Port symbols ----

struct Site {
  SINT qualifier;
  POINT mm;
};

class PortSymbolsTest : public ChartCallbacksTest {
 protected:
  void SetUp() override {
    ChartCallbacksTest::SetUp();
    vendor_kit::install_own_bitmaps();
    s_nNumCharts = 2;
  }
  void TearDown() override {
    U_CHART_CACHE_vCloseAllChartFiles();
    ChartCallbacksTest::TearDown();
  }
  // The sites as a ".BP2" file on the card, opened in the chart-file cache
  // and read into a table at `position` of the chart list; the cache's id.
  U32 table_at(std::size_t position, const std::vector<Site>& sites) {
    std::vector<test_support::PortSite> section;
    for (const Site& site : sites) {
      section.push_back({site.mm.x, site.mm.y, static_cast<std::uint16_t>(section.size() + 1),
                         static_cast<std::uint8_t>(site.qualifier), "Site"});
    }
    const std::string path = card_file("P" + std::to_string(++files_) + ".BP2");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::vector<std::uint8_t> bytes = test_support::port_section(section);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_BP2);
    EXPECT_NE(id, U_CHART_CACHE_NO_FILE);
    BPTABLE& table = tables_[position];
    ERRORCODE code = VENDOR_ERR_ARGUMENT;
    run_in(CHARTTASK, [&] {
      if (setjmp(*U_CHART_CACHE_pJumpBuffer()) != 0) return;
      bp_ResetBPTable(&table);
      bp_SetBluePagesStatus(&table, BP_STATUS_BP2, 0);
      code = bp_ReadBPTableAddr(&table, static_cast<SINT>(id));
    });
    EXPECT_EQ(code, VENDOR_OK);
    g_pBluePagesTable[position] = &table;
    return id;
  }
  // Pixels changed in the 30 x 30 square around (x, y), y up.
  int changed_near(S32 x, S32 y) const {
    int n = 0;
    for (S32 yy = y - 15; yy < y + 15; ++yy) {
      for (S32 xx = x - 15; xx < x + 15; ++xx) {
        if (xx < 0 || yy < 0 || xx >= static_cast<S32>(kW) || yy >= static_cast<S32>(kH)) continue;
        n += pixels_[static_cast<size_t>(kH - 1 - yy) * kW + static_cast<size_t>(xx)] != kChart ? 1 : 0;
      }
    }
    return n;
  }
  ERRORCODE render() {
    ERRORCODE code = 0;
    run_in(CHARTTASK, [&] { code = T_CHART_eRenderBluePageInfo(&nvi_); });
    return code;
  }
  std::array<BPTABLE, 3> tables_{};
  int files_ = 0;
};

TEST_F(PortSymbolsTest, PortsToStepFifteenStationsToEighteen) {
  // A port 100 m east, a tide station 100 m west, a current station 100 m
  // north, a point of interest 100 m south.
  table_at(1, {{1, {kCx + 100, kCy}}, {5, {kCx - 100, kCy}}, {6, {kCx, kCy + 100}}, {2, {kCx, kCy - 100}}});
  struct Case {
    S32 scale;
    bool port, stations;
  };
  for (const Case c : {Case{8, true, true}, Case{15, true, true}, Case{16, false, true}, Case{18, false, true},
                       Case{19, false, false}, Case{25, false, false}}) {
    std::fill(pixels_.begin(), pixels_.end(), kChart);
    nvi_.nChartScale = c.scale;
    EXPECT_EQ(render(), VENDOR_OK);
    EXPECT_EQ(changed_near(612, 384) > 0, c.port) << c.scale;
    EXPECT_EQ(changed_near(412, 384) > 0, c.stations) << c.scale;
    EXPECT_EQ(changed_near(512, 484) > 0, c.stations) << c.scale;
    EXPECT_EQ(changed_near(512, 284), 0) << c.scale;
  }
}

// The symbols' walk sets the tables' site filters, which the chart
// information task sets too: it waits while another thread holds the port
// tables' mutex, touching no table, and draws once the mutex is free.
TEST_F(PortSymbolsTest, TheWalkWaitsForThePortTablesMutex) {
  table_at(1, {{1, {kCx + 100, kCy}}});
  std::fill(pixels_.begin(), pixels_.end(), kChart);
  nvi_.nChartScale = 8;
  const SLONG filter = tables_[1].slSiteFilter;
  std::atomic<bool> done{false};
  ERRORCODE code = 0;
  std::thread chart;
  {
    const MutexGuard held(RES_CHART_MMC);
    chart = std::thread([&] {
      code = render();
      done = true;
    });
    EXPECT_TRUE(test_support::eventually([&] { return MUTEX_u32Waiters(RES_CHART_MMC) == 1 || done.load(); }));
    EXPECT_FALSE(done.load()) << "drawn while the mutex was held";
    EXPECT_EQ(tables_[1].slSiteFilter, filter);
  }
  chart.join();
  EXPECT_EQ(code, VENDOR_OK);
  EXPECT_GT(changed_near(612, 384), 0);
}

TEST_F(PortSymbolsTest, SitesOnTheClipLimitAreLeftOut) {
  // A quarter pixel a metre: the limit is 0x40000000 / 2^18 = 4096 m, always
  // 1024 pixels from the centre; the centre is moved left and down so that
  // the limits fall inside the image.
  nvi_.nPixelsPerMMM = 1 << 18;
  nvi_.CenterOffset = POINT{-100, -700};
  nvi_.nChartScale = 12;
  table_at(1, {{1, {kCx + 4096, kCy + 4000}},    // x on the limit: (924, 300)
               {1, {kCx + 4092, kCy + 3600}},    // x one pixel inside: (923, 200)
               {1, {kCx + 2000, kCy + 4096}},    // y on the limit: (400, 324)
               {1, {kCx + 3000, kCy + 4092}}});  // y one pixel inside: (650, 323)
  EXPECT_EQ(render(), VENDOR_OK);
  EXPECT_EQ(changed_near(924, 300), 0);
  EXPECT_GT(changed_near(923, 200), 0);
  EXPECT_EQ(changed_near(400, 324), 0);
  EXPECT_GT(changed_near(650, 323), 0);
}

TEST_F(PortSymbolsTest, AReadFailureEndsWithTheStopCodeKeepingWhatWasDrawn) {
  // The first table's port is drawn; the second table's card has gone since
  // its load, so reading its site jumps back.
  table_at(0, {{1, {kCx + 100, kCy}}});
  const U32 gone = table_at(1, {{5, {kCx - 100, kCy}}});
  U_CHART_CACHE_vCloseChartFile(gone);
  nvi_.nChartScale = 12;
  EXPECT_EQ(render(), 0x8100u);
  EXPECT_GT(changed_near(612, 384), 0);
  EXPECT_EQ(changed_near(412, 384), 0);
}

TEST_F(PortSymbolsTest, EverySiteKindIsWalkedWithTheGenericFilter) {
  // Sites of kinds the symbols skip, between those they draw: the walk must
  // take every kind, so that the port and the stations after them are drawn.
  table_at(1, {{4, {kCx + 200, kCy}}, {1, {kCx + 100, kCy}}, {3, {kCx, kCy - 200}}, {6, {kCx, kCy + 100}},
               {2, {kCx - 200, kCy}}, {5, {kCx - 100, kCy}}});
  nvi_.nChartScale = 12;
  EXPECT_EQ(render(), VENDOR_OK);
  EXPECT_GT(changed_near(612, 384), 0);
  EXPECT_GT(changed_near(412, 384), 0);
  EXPECT_GT(changed_near(512, 484), 0);
  EXPECT_EQ(changed_near(712, 384), 0);
  EXPECT_EQ(changed_near(312, 384), 0);
  EXPECT_EQ(changed_near(512, 184), 0);
}

TEST_F(PortSymbolsTest, TablesBeyondTheChartsInUseAndEmptyEntriesAreNotRead) {
  table_at(1, {{1, {kCx + 100, kCy}}});
  nvi_.nChartScale = 12;
  s_nNumCharts = 1;  // the table sits at position 1
  EXPECT_EQ(render(), VENDOR_OK);
  EXPECT_EQ(changed_near(612, 384), 0);
  s_nNumCharts = 2;
  EXPECT_EQ(render(), VENDOR_OK);
  EXPECT_GT(changed_near(612, 384), 0);
}

}  // namespace chart_callbacks_test

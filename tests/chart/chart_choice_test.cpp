// The choice of a cached image for a view, the test whether an existing
// image is still good enough, and the choice of a vendor chart and zoom.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/t_chart_choice.h"
#include "chart/t_chart_convert.h"
#include "chart/t_chart_images.h"
#include "choice_env.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "support/svc_fixture.h"
#include "vendorkit/gr_graphics.h"

namespace chart_choice_test {
namespace {

// ---- Image choice ----

// A cached image as the case sets it up (older ones first).
struct IMG {
  // Degrees, compared the short way round the circle: 340 against a view at 0 counts as 20, and so
  // does 10 against a view at 350.
  S32 rotation = 0;
  S32 dx = 0, dy = 0;  // where the view's centre falls from the image's centre, pixels
  BOOLEAN complete = TRUE;
  // A larger value is better: an older complete image with 1 is preferred to a newer one with 0
  // when both cover the pane.
  S32 suitability = 0;
  const char* path = "CARD0";
  U8 type = CHART_TYPE_MAIN;
  U8 alpha = 0;
  S32 scale = 14;
  BOOLEAN chartView = TRUE;
  // Multiplies the distance from the image's centre when the in-house base map is the source. With
  // 2.0 an offset of 56 pixels counts as 112, which no longer covers; the lake chart does not use
  // this value and still counts 56.
  double tovrineScale = 1.0;
};

// What the view asks for. The default borders span 800 by 480 pixels inside an image of 1024 by
// 768 whose centre is pixel (512, 384), so there are about 112 pixels of play sideways and 144 up
// and down before a border passes the image's edge.
struct REQUEST {
  S32 rotation = 0;
  BOOLEAN offset = FALSE;
  U8 type = CHART_TYPE_MAIN;
  BOOLEAN oldEyes = FALSE;
  U_CHART_GENERIC_CHART_SOURCE_MODE mode = CSM_TOVRINEBASEMAP;
  S32 left = 400, right = 400, bottom = 240, top = 240;  // the pane's borders
};

// The index in `expected` counts from the oldest image, since the images are taken in the order
// listed. Rows without a match still expect `covered` to be TRUE, so the flag says nothing about
// coverage unless an image is returned.
struct IMAGE_CASE {
  const char* what;
  std::vector<IMG> images;
  REQUEST request;
  int expected;  // index in `images`, -1 none
  BOOLEAN covered;
};

// The view centre every case asks for, Mercator metres; one metre a pixel.
constexpr POINT kCentre{500000, 500000};

// Fixture around the process-wide image pool. The pool, the borders and the source mode outlive a
// test, so TearDown puts them back and a case cannot change what the next one finds.
class ImageChoice : public ::testing::Test {
 protected:
  void SetUp() override { test_support::init_service_tables(); }
  void TearDown() override {
    {
      // The pool is invalidated under its mutex, and the inner block releases the lock before the
      // rest of the teardown goes on.
      MutexGuard lock(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
    }
    t_chart::s_nBorderPixelsLeft = 0;
    t_chart::s_nBorderPixelsRight = 0;
    t_chart::s_nBorderPixelsBottom = 0;
    t_chart::s_nBorderPixelsTop = 0;
    U_CHART_GENERIC_vResetForTests();
    test_support::end_virtual_clock();
  }

  // The pool emptied, then the images taken and described in order.
  static std::vector<CHART_IMAGE*> cache(const std::vector<IMG>& images) {
    {
      MutexGuard lock(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
    }
    std::vector<CHART_IMAGE*> taken;
    for (const IMG& d : images) {
      // An image becomes the newest as it is taken, so the vector runs from the oldest to the
      // newest and an index in it also tells the age.
      CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
      MAPCONTEXT2& m = p->MapContext;
      // The image may have served an earlier case, so its context is cleared before the fields the
      // choice depends on are filled in.
      m = MAPCONTEXT2{};
      m.sMapHeader.slLeftInMercatorMeters = 0;
      m.sMapHeader.slBottomInMercatorMeters = 0;
      m.sMapHeader.slRightInMercatorMeters = 1000000;
      m.sMapHeader.slTopInMercatorMeters = 1000000;
      // A million pixels over a million metres at zoom shift 0 gives one metre a pixel, so `dx`
      // and `dy` can be read as metres and as pixels alike.
      m.sMapHeader.slResolutionX = 1000000;
      m.sMapHeader.slResolutionY = 1000000;
      m.sMapZoom.iScaling = 0;
      m.sMapView.sLeftBottomInMM = POINT{0, 0};
      // The offset is subtracted because the image is moved and not the view: with `dx` = 10 the
      // image's centre lies at 499990, and the view's centre at 500000 falls 10 pixels to the
      // right of it.
      p->ptCenterRel = POINT{kCentre.x - d.dx, kCentre.y - d.dy};
      // The rotation that turns points is kept apart from `nChartRotation`, the angle used for
      // matching. Points stay unturned here even when a case gives the image an angle.
      gr_ResetRotationContext(&p->RotContext);
      p->nChartRotation = d.rotation;
      p->nChartScale = d.scale;
      p->bRenderComplete = d.complete;
      p->nSuitability = d.suitability;
      std::strncpy(p->PathID, d.path, sizeof p->PathID);
      p->Chart_Type = d.type;
      p->MapWeaverTransparency = d.alpha;
      p->bChartView = d.chartView;
      p->dTovrneScaleAdjustment = d.tovrineScale;
      taken.push_back(p);
    }
    return taken;
  }
};

// The rows go from the filters that rule an image out (angle, pane type, path, scale,
// transparency, chart view) to the ranking of what is left. A covering image comes before one that
// falls short; among covering ones the newest wins, unless an older complete one is more suitable
// or closer in rotation.
TEST_F(ImageChoice, TableOfCases) {
  // With `offset` set, image and view may differ by at most 20 degrees; without it even an image
  // 180 degrees off is taken.
  REQUEST offset;
  offset.offset = TRUE;
  REQUEST popup;
  popup.type = CHART_TYPE_POPUP;
  REQUEST reach3585;  // a left border no image reaches
  reach3585.left = 3585;
  // The other borders are zero so that the shortfall comes from the left alone. With `dx` = -511
  // the centre is at pixel 1, and a left border of 3585 needs 3584 pixels more than there are.
  reach3585.right = reach3585.bottom = reach3585.top = 0;
  REQUEST reach3584 = reach3585;
  // One pixel less of border gives a shortfall of 3583, the largest that still qualifies: the
  // image is returned, but as not covering.
  reach3584.left = 3584;
  REQUEST vendorOldEyes;
  vendorOldEyes.mode = CSM_NORMAL;
  vendorOldEyes.oldEyes = TRUE;
  REQUEST vendor;
  vendor.mode = CSM_NORMAL;
  REQUEST lake;
  lake.mode = CSM_SHOALCRAFT;
  REQUEST view350 = offset;
  view350.rotation = 350;
  // Coverage with the default borders: `dx` = 111 puts the centre at 623, and 623 + 400 = 1023 is
  // the image's last column, while 112 reaches 1024 and falls short. The centre itself must lie
  // strictly inside: `dx` = -512 puts it on column 0 and `dy` = 384 on 768, and both are refused.
  // Of two images that fall short, `dx` = 150 beats 200 although it is older.
  const IMAGE_CASE cases[] = {
      {"offset: 20 degrees off is taken", {{.rotation = 20}}, offset, 0, TRUE},
      {"offset: 21 degrees off is not", {{.rotation = 21}}, offset, -1, TRUE},
      {"offset: 340 is 20 off", {{.rotation = 340}}, offset, 0, TRUE},
      {"offset: 339 is 21 off", {{.rotation = 339}}, offset, -1, TRUE},
      {"offset: 10 from a view at 350 is 20 off", {{.rotation = 10}}, view350, 0, TRUE},
      {"no offset: any rotation", {{.rotation = 180}}, REQUEST{}, 0, TRUE},
      {"pop-up asks for main-pane images", {{.type = CHART_TYPE_MAIN}}, popup, 0, TRUE},
      {"pop-up does not take left-pane images", {{.type = CHART_TYPE_LEFT}}, popup, -1, TRUE},
      {"another path", {{.path = "CARD1"}}, REQUEST{}, -1, TRUE},
      {"another scale", {{.scale = 15}}, REQUEST{}, -1, TRUE},
      {"being set up (scale 7)", {{.scale = 7}}, REQUEST{}, -1, TRUE},
      {"another transparency", {{.alpha = 128}}, REQUEST{}, -1, TRUE},
      {"not a chart view", {{.chartView = FALSE}}, REQUEST{}, -1, TRUE},
      {"newest covering wins", {{.suitability = 0}, {.suitability = 0}}, REQUEST{}, 1, TRUE},
      {"older complete and more suitable", {{.suitability = 1}, {.suitability = 0}}, REQUEST{}, 0, TRUE},
      {"older incomplete, more suitable", {{.complete = FALSE, .suitability = 1}, {}}, REQUEST{}, 1, TRUE},
      {"newer incomplete over older complete of equal suitability",
       {{.complete = TRUE}, {.complete = FALSE}},
       REQUEST{},
       1,
       TRUE},
      {"unless the older one is closer in rotation",
       {{.rotation = 10, .complete = TRUE}, {.rotation = 30, .complete = FALSE}},
       REQUEST{},
       0,
       TRUE},
      {"older equally close in rotation", {{.rotation = 30}, {.rotation = 30}}, REQUEST{}, 1, TRUE},
      {"centre on the image's left edge", {{.dx = -512}}, REQUEST{}, -1, TRUE},
      {"centre one pixel inside", {{.dx = -511}}, REQUEST{}, 0, FALSE},
      {"centre on the top edge", {{.dy = 384}}, REQUEST{}, -1, TRUE},
      {"covering ends at the border", {{.dx = 111}}, REQUEST{}, 0, TRUE},
      {"one pixel further does not cover", {{.dx = 112}}, REQUEST{}, 0, FALSE},
      {"shortfall 3584 never qualifies", {{.dx = -511}}, reach3585, -1, TRUE},
      {"shortfall 3583 does", {{.dx = -511}}, reach3584, 0, FALSE},
      {"the smaller shortfall", {{.dx = 150}, {.dx = 200}}, REQUEST{}, 0, FALSE},
      {"of equal shortfalls the newer", {{.dx = 150}, {.dx = 150}}, REQUEST{}, 1, FALSE},
      {"a covering one beats any shortfall", {{.dx = 0}, {.dx = 150}}, REQUEST{}, 0, TRUE},
      {"vendor old eyes doubles the offset", {{.dx = 56}}, vendorOldEyes, 0, FALSE},
      {"vendor without old eyes", {{.dx = 56}}, vendor, 0, TRUE},
      {"in-house scale correction", {{.dx = 56, .tovrineScale = 2.0}}, REQUEST{}, 0, FALSE},
      {"lake chart: the stored correction (1.0)", {{.dx = 56, .tovrineScale = 2.0}}, lake, 0, TRUE},
  };
  for (const IMAGE_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    U_CHART_GENERIC_vSetChartSourceMode(c.request.mode);
    t_chart::s_nBorderPixelsLeft = c.request.left;
    t_chart::s_nBorderPixelsRight = c.request.right;
    t_chart::s_nBorderPixelsBottom = c.request.bottom;
    t_chart::s_nBorderPixelsTop = c.request.top;
    // `cache` empties the pool first, so an image of the row before cannot match. The mode and the
    // borders are globals that the choice reads, which is why they are set ahead of the call.
    const std::vector<CHART_IMAGE*> images = cache(c.images);
    POINT centre = kCentre;
    POINT rel{-1, -1};
    // 7 is neither TRUE nor FALSE, so the comparison below fails if the call leaves the flag
    // unwritten.
    BOOLEAN covered = 7;
    char path[] = "CARD0";
    CHART_IMAGE* got = T_CHART_pGetChartImage(&centre, c.request.rotation, 14, &rel, &covered, c.request.offset, path,
                                              0, c.request.type, c.request.oldEyes);
    const CHART_IMAGE* want = c.expected < 0 ? nullptr : images[static_cast<size_t>(c.expected)];
    // Images are compared by address, because two images of a row can hold the same data, as in
    // the rows about age, and must still be told apart.
    EXPECT_EQ(got, want);
    EXPECT_EQ(covered, c.covered);
    if (got != nullptr) {
      EXPECT_EQ(s_pNewest, got) << "the image taken is the newest";
    }
  }
}

TEST_F(ImageChoice, TheCentreInTheImageIsReturnedAndRotatedWithTheImage) {
  U_CHART_GENERIC_vSetChartSourceMode(CSM_NORMAL);
  t_chart::s_nBorderPixelsLeft = 400;
  t_chart::s_nBorderPixelsRight = 400;
  t_chart::s_nBorderPixelsBottom = 240;
  t_chart::s_nBorderPixelsTop = 240;
  std::vector<CHART_IMAGE*> images = cache({{.dx = 10, .dy = -20}});
  POINT centre = kCentre, rel{};
  BOOLEAN covered = FALSE;
  char path[] = "CARD0";
  ASSERT_EQ(T_CHART_pGetChartImage(&centre, 0, 14, &rel, &covered, FALSE, path, 0, CHART_TYPE_MAIN, FALSE), images[0]);
  // The point returned is the centre's pixel in the image: half of 1024 by 768 plus the offset,
  // here (522, 364).
  EXPECT_EQ(rel.x, 512 + 10);
  EXPECT_EQ(rel.y, 384 - 20);
  // Turned by 90 degrees: (10, -20) becomes (20, 10).
  gr_SetRotationAngle(&images[0]->RotContext, 90.0);
  // Only the rotation context was turned. `nChartRotation` is still 0, so the image matches as
  // before and the turn shows in the returned point alone, now (532, 394).
  ASSERT_EQ(T_CHART_pGetChartImage(&centre, 0, 14, &rel, &covered, FALSE, path, 0, CHART_TYPE_MAIN, FALSE), images[0]);
  EXPECT_EQ(rel.x, 512 + 20);
  EXPECT_EQ(rel.y, 384 + 10);
  EXPECT_EQ(T_CHART_pGetChartImage(&centre, 0, 14, &rel, &covered, FALSE, nullptr, 0, CHART_TYPE_MAIN, FALSE), nullptr)
      << "no path matches nothing";
}

// The pool is a doubly linked list. The one image that matches is the oldest, so taking it must
// mend both ends of the list: the order 0, 1, 2 becomes 1, 2, 0.
TEST_F(ImageChoice, TheImageTakenMovesToTheNewestEnd) {
  std::vector<CHART_IMAGE*> images = cache({{}, {.path = "OTHER"}, {.path = "OTHER"}});
  POINT centre = kCentre, rel{};
  BOOLEAN covered = FALSE;
  char path[] = "CARD0";
  ASSERT_EQ(T_CHART_pGetChartImage(&centre, 0, 14, &rel, &covered, FALSE, path, 0, CHART_TYPE_MAIN, FALSE), images[0]);
  EXPECT_EQ(s_pNewest, images[0]);
  EXPECT_EQ(images[0]->pOlder, images[2]);
  EXPECT_EQ(images[2]->pNewer, images[0]);
  // The second image takes over the oldest end, so its `pOlder` must be null, while its link to
  // the third stays as it was.
  EXPECT_EQ(s_pOldest, images[1]);
  EXPECT_EQ(images[1]->pOlder, nullptr);
  EXPECT_EQ(images[1]->pNewer, images[2]);
}

// ---- Chart choice ----

// One chart file of one map: its left and bottom (Mercator metres), its
// size in metres, its best step, whether it lies on a card.
struct MAP {
  S32 left = 0, bottom = 0;
  S32 size = 100000;
  S32 L = 14;
  // For the same fit a map on a card scores 25 higher than one in flash: 0 against -25 at the
  // view's own step.
  bool removable = false;
};

// When `expected` is -1 the error code alone is compared; `suitability` and `covered` of such a
// row are not looked at.
struct VIEW_CASE {
  const char* what;
  std::vector<MAP> maps;
  S32 scale;
  POINT centre;
  // How many steps finer than the map the view may be: 2 lets a view at step 10 use a map of step
  // 12, and 1 does not.
  S32 overzoom;
  int expected;  // index in `maps`, -1: no chart
  S32 suitability;
  BOOLEAN covered;
};

// Tests of the view choice over loaded chart files. `load` numbers its files from M0 each time, so
// a loop over cases calls `drop_charts` before it loads again.
class ChartChoice : public choice_test::ChoiceTest {
 protected:
  // Every chart closed and the tables empty.
  void drop_charts() {
    // Closing comes first, while the count and the directory still describe the open files.
    // `charts_` is emptied last, after the tables have been cleared of their pointers.
    U_CHART_CACHE_vCloseAllChartFiles();
    t_chart::s_nNumCharts = 0;
    t_chart::s_MapDirectory.fill(nullptr);
    t_chart::s_nBestChartScale.fill(nullptr);
    t_chart::s_bChartDeviceIsRemovable.fill(FALSE);
    charts_.clear();
  }
  std::vector<choice_test::LOADED*> load(const std::vector<MAP>& maps) {
    std::vector<choice_test::LOADED*> loaded;
    int n = 0;
    for (const MAP& m : maps) {
      // Native pixels of 2^(L - 14) metres.
      const S32 res = static_cast<S32>(std::ldexp(static_cast<double>(m.size), 14 - m.L));
      const auto bytes = chart_of({vc2::map_at(m.left, m.bottom, res, res, m.L)});
      // Each chart holds a single map, so an index in the result is also the index of the map in
      // the case.
      loaded.push_back(&add_chart("M" + std::to_string(n++) + ".VC2", bytes, {m.L}, m.removable));
    }
    return loaded;
  }
};

TEST_F(ChartChoice, NoChartsGiveNoView) {
  MAPCONTEXT2 m{};
  POINT centre{0, 0}, rel{};
  // The unusual starting values show that a choice which finds no chart leaves both outputs
  // untouched.
  S32 suitability = 99;
  BOOLEAN covered = 7;
  EXPECT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 14, &centre, &m, &rel, 6, &suitability, &covered, FALSE),
            0x10008108u);
  EXPECT_EQ(suitability, 99);
  EXPECT_EQ(covered, 7);
}

// A map's best scale comes from its card's fMinField: a tiny or a huge one,
// valid as it is, puts the map so far from every view step that the kit
// cannot zoom to it. Such a map is no candidate; the zoom shift (view step
// + 2 steps of overzoom - L) is taken at the kit's bounds -16 and 30 and one
// past each.
TEST_F(ChartChoice, AMapTheKitCannotZoomToIsNoCandidate) {
  const struct {
    const char* what;
    std::vector<S32> scales;  // best scales of the maps, one chart each
    // At shift 30 the map is accepted as a candidate and the overflow error comes back, which is a
    // different result from finding no candidate at all.
    ERRORCODE result;         // CHART_NO_VIEW, VENDOR_OK, or another code
    int chosen;               // index of the chosen map
    S32 scaling;              // its zoom shift
  } cases[] = {
      {"a tiny fMinField: shift 112", {-96}, 0x10008108u, -1, 0},
      {"a huge fMinField: shift -115", {131}, 0x10008108u, -1, 0},
      {"beside a map of the view's step", {-96, 14, 131}, VENDOR_OK, 1, 2},
      {"shift 30: the kit's coarsest, taken", {-14}, VENDOR_ERR_OVERFLOW, -1, 0},
      {"shift 31: none", {-15}, 0x10008108u, -1, 0},
      {"shift -16: the kit's finest, taken", {32}, VENDOR_OK, 0, -16},
      {"shift -17: none", {33}, 0x10008108u, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drop_charts();
    std::vector<choice_test::LOADED*> loaded;
    for (size_t i = 0; i < c.scales.size(); ++i) {
      // The map data is that of an ordinary map of step 14; the best scale handed to `add_chart`
      // is what varies, so a rejection comes from that number.
      const auto bytes = chart_of({vc2::map_at(0, 0, 100000, 100000, 14)});
      loaded.push_back(&add_chart("T" + std::to_string(i) + ".VC2", bytes, {c.scales[i]}, false));
    }
    MAPCONTEXT2 m{};
    POINT centre{50000, 50000}, rel{};
    // An allowance of 200 steps keeps the overzoom limit out of the way: 131 is 117 steps coarser
    // than the view, so the zoom bounds are what rejects it.
    const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_VC2, 14, &centre, &m, &rel, 200, nullptr, nullptr, FALSE);
    EXPECT_EQ(e, c.result);
    if (c.chosen >= 0 && e == VENDOR_OK) {
      EXPECT_EQ(m.sMapHeader.iChartId, static_cast<SINT>(loaded[static_cast<size_t>(c.chosen)]->id));
      EXPECT_EQ(m.sMapZoom.iScaling, c.scaling);
    }
  }
}

TEST_F(ChartChoice, TableOfCases) {
  const MAP fine{.size = 100000, .L = 12}, mid{.L = 14}, coarse{.L = 16};
  // The middle is 50000 metres from each edge. At step 14 full coverage needs 1600 metres sideways
  // and 960 up and down, in other words 400 and 240 pixels of four metres, so the rows with 1599
  // and 959 fall just short.
  const POINT middle{50000, 50000};
  // A covering map loses a point for each step between view and map, 25 when it is not on a card,
  // and 50 when the view is finer than the map: step 11 on a map of step 12 gives -1 - 50 - 25 =
  // -76. The flash maps that do not cover score their own step minus 125, so the coarser wins
  // there, with 16 - 125 = -109 against -111.
  const VIEW_CASE cases[] = {
      {"the map of the view's own step", {fine, mid, coarse}, 14, middle, 6, 1, -25, TRUE},
      {"one step coarser view: still the finer map", {fine, mid, coarse}, 15, middle, 6, 1, -26, TRUE},
      {"between two finer maps: the closer", {fine, mid, coarse}, 13, middle, 6, 0, -26, TRUE},
      {"finer than every map: the least overzoom", {fine, mid, coarse}, 11, middle, 6, 0, -76, TRUE},
      {"no overzoom allowed", {fine, mid, coarse}, 11, middle, 0, -1, 0, TRUE},
      {"overzoom at its limit", {fine}, 10, middle, 2, 0, -77, TRUE},
      {"overzoom one past its limit", {fine}, 10, middle, 1, -1, 0, TRUE},
      {"on a card: no penalty", {{.L = 14, .removable = true}}, 14, middle, 6, 0, 0, TRUE},
      {"a card map keeps its place against a finer-fitting flash map",
       {{.L = 13, .removable = true}, {.L = 14}},
       14,
       middle,
       6,
       0,
       -1,
       TRUE},
      {"a card map replaces a flash map", {{.L = 13}, {.L = 14, .removable = true}}, 14, middle, 6, 1, 0, TRUE},
      {"left border just covered", {mid}, 14, {1600, 50000}, 6, 0, -25, TRUE},
      {"left border one metre short", {mid}, 14, {1599, 50000}, 6, 0, 14 - 125, FALSE},
      {"right border just covered", {mid}, 14, {100000 - 1600, 50000}, 6, 0, -25, TRUE},
      {"right border one metre short", {mid}, 14, {100000 - 1599, 50000}, 6, 0, -111, FALSE},
      {"bottom border just covered", {mid}, 14, {50000, 960}, 6, 0, -25, TRUE},
      {"bottom border one metre short", {mid}, 14, {50000, 959}, 6, 0, -111, FALSE},
      {"non-covering: the coarser", {mid, coarse}, 14, {100, 50000}, 6, 1, 16 - 125, FALSE},
      {"centre on the map's edge", {mid}, 14, {0, 50000}, 6, 0, -111, FALSE},
      {"centre outside every map", {mid}, 14, {-1, 50000}, 6, -1, 0, TRUE},
      {"map across 180: east of its left edge",
       {{.left = 19900000, .size = 300000}},
       14,
       {20000000, 50000},
       6,
       0,
       -25,
       TRUE},
      {"map across 180: west of its right edge",
       {{.left = 19900000, .size = 300000}},
       14,
       {-19950000, 50000},
       6,
       0,
       -25,
       TRUE},
      {"map across 180: not between its edges", {{.left = 19900000, .size = 300000}}, 14, {0, 50000}, 6, -1, 0, TRUE},
  };
  for (const VIEW_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    drop_charts();
    const std::vector<choice_test::LOADED*> loaded = load(c.maps);
    MAPCONTEXT2 m{};
    POINT centre = c.centre, rel{};
    S32 suitability = 99;
    BOOLEAN covered = 7;
    const ERRORCODE e =
        T_CHART_eChooseView(CHART_FILETYPE_VC2, c.scale, &centre, &m, &rel, c.overzoom, &suitability, &covered, FALSE);
    if (c.expected < 0) {
      EXPECT_EQ(e, 0x10008108u);
      // No context was set up, so there is nothing further to compare in this row.
      continue;
    }
    ASSERT_EQ(e, VENDOR_OK);
    const MAP& want = c.maps[static_cast<size_t>(c.expected)];
    EXPECT_EQ(m.sMapHeader.iChartId, static_cast<SINT>(loaded[static_cast<size_t>(c.expected)]->id));
    EXPECT_EQ(suitability, c.suitability);
    EXPECT_EQ(covered, c.covered);
    // The context: the zoom for the step, a window on the overzoom grid
    // inside the map, the layers counted, the centre's pixel.
    EXPECT_EQ(m.sMapZoom.iScaling, c.scale + 2 - want.L);
    // Two steps of overzoom make a grid of 2^2 = 4 pixels, hence the remainder by 4.
    EXPECT_EQ(m.sMapView.sPointLeftBottom.x % 4, 0);
    EXPECT_EQ(m.sMapView.sPointLeftBottom.y % 4, 0);
    EXPECT_EQ(m.sMapView.sPointRightTop.x - m.sMapView.sPointLeftBottom.x, m.slGCSizeX);
    EXPECT_EQ(m.sVideoSize.iWidth, 1024);
    EXPECT_EQ(m.iNoOfLayers, 1);
    POINT expectRel{};
    // The pixel returned is checked against the conversion run on the finished context, so both
    // must agree on window and zoom.
    T_CHART_vConvertMMtoRelPixel(&m, &centre, &expectRel);
    EXPECT_EQ(rel.x, expectRel.x);
    EXPECT_EQ(rel.y, expectRel.y);
  }
}

TEST_F(ChartChoice, NullPointersForSuitabilityAndCoverageAreAllowed) {
  load({{.L = 14}});
  MAPCONTEXT2 m{};
  POINT centre{50000, 50000}, rel{};
  EXPECT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 14, &centre, &m, &rel, 6, nullptr, nullptr, FALSE), VENDOR_OK);
}

TEST_F(ChartChoice, OldEyesOnTheVendorSourceZoomsOneStepFurther) {
  load({{.L = 14}});
  U_CHART_GENERIC_vSetChartSourceVendor();
  MAPCONTEXT2 m{};
  POINT centre{50000, 50000}, rel{};
  ASSERT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 14, &centre, &m, &rel, 6, nullptr, nullptr, TRUE), VENDOR_OK);
  // Step 14, one more for old eyes and two of overzoom, less the map's 14, makes 3: a pixel covers
  // eight metres instead of four.
  EXPECT_EQ(m.sMapZoom.iScaling, 3);
  // Twice the borders in metres: 3200 from the left edge is the least.
  BOOLEAN covered = FALSE;
  centre = POINT{3199, 50000};
  // Each of the two outputs is optional by itself: here the suitability is null while the coverage
  // is asked for.
  ASSERT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 14, &centre, &m, &rel, 6, nullptr, &covered, TRUE), VENDOR_OK);
  EXPECT_EQ(covered, FALSE);
  centre = POINT{3200, 50000};
  ASSERT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 14, &centre, &m, &rel, 6, nullptr, &covered, TRUE), VENDOR_OK);
  EXPECT_EQ(covered, TRUE);
}

TEST_F(ChartChoice, TheInHouseSourceWritesTheStepIntoTheChosenHeader) {
  std::vector<choice_test::LOADED*> loaded = load({{.L = 14}});
  MAPCONTEXT2 m{};
  POINT centre{50000, 50000}, rel{};
  ASSERT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 15, &centre, &m, &rel, 6, nullptr, nullptr, FALSE), VENDOR_OK);
  // The view's step 15 replaces the 14 in the loaded chart's own header, so the choice changes
  // data that later choices share.
  EXPECT_EQ(loaded[0]->headers[0].iMaxScale, 15);
  U_CHART_GENERIC_vSetChartSourceVendor();
  // Asking for step 14 this time makes a write visible, since the header would change from 15.
  ASSERT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 14, &centre, &m, &rel, 6, nullptr, nullptr, FALSE), VENDOR_OK);
  EXPECT_EQ(loaded[0]->headers[0].iMaxScale, 15) << "the vendor source leaves it";
}

TEST_F(ChartChoice, ChartsOfAnotherFileTypeAreSkipped) {
  const auto bytes = chart_of({vc2::map_at(0, 0, 100000, 100000, 14)});
  // The bytes are those of a normal chart. The type is given when the chart is added, and it
  // decides which of the two requests below finds the chart.
  add_chart("PHOTO.VC2", bytes, {14}, false, CHART_FILETYPE_AP);
  MAPCONTEXT2 m{};
  POINT centre{50000, 50000}, rel{};
  EXPECT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 14, &centre, &m, &rel, 6, nullptr, nullptr, FALSE), 0x10008108u);
  EXPECT_EQ(T_CHART_eChooseView(CHART_FILETYPE_AP, 14, &centre, &m, &rel, 6, nullptr, nullptr, FALSE), VENDOR_OK);
}

// `picker` is the user's own setting, and `autoSetting` is what automatic stands for at the
// moment; it makes a difference in the rows where `picker` is automatic.
struct PICKER_CASE {
  const char* what;
  U_CHART_GENERIC_CHART_SOURCE_MODE mode;
  U32 picker;
  S32 autoSetting;
  // Separates a missing SNSC entry from one that holds FALSE. The rows expect the same of both:
  // fishing chips are left out.
  bool snscWritten;
  BOOLEAN snsc;
  int expected;  // 0 internal, 1 card chart, 2 fishing chip
};

TEST_F(ChartChoice, TheUsersMapSourceFiltersVendorCharts) {
  // Three charts over the same place: finer ones later, so that without a
  // filter the last one is taken.
  const PICKER_CASE cases[] = {
      {"vendor, automatic: every chart", CSM_NORMAL, CHART_SELECT_AUTO, 0, false, FALSE, 2},
      {"vendor, internal only", CSM_NORMAL, CHART_SELECT_INTERNAL, 0, false, FALSE, 0},
      {"vendor cards with fishing chips", CSM_NORMAL, CHART_SELECT_VENDOR, 0, true, TRUE, 2},
      {"vendor cards without fishing chips", CSM_NORMAL, CHART_SELECT_VENDOR, 0, true, FALSE, 1},
      {"automatic in effect vendor, no SNSC", CSM_NORMAL, CHART_SELECT_AUTO, CHART_SELECT_VENDOR, false, FALSE, 1},
      {"automatic in effect vendor, SNSC", CSM_NORMAL, CHART_SELECT_AUTO, CHART_SELECT_VENDOR, true, TRUE, 2},
      {"in-house source: no filter", CSM_TOVRINEBASEMAP, CHART_SELECT_INTERNAL, 0, false, FALSE, 2},
  };
  for (const PICKER_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    drop_charts();
    // Starting the database anew removes SNSC, which earlier rows have written and a later row
    // needs to be absent.
    H_DATABASE_vInit();
    std::vector<choice_test::LOADED*> loaded =
        load({{.L = 12}, {.L = 13, .removable = true}, {.L = 14, .removable = true}});
    // The source types are indexed by chart id, which is known once the chart has been loaded.
    t_chart::s_eMapPickerFileType[loaded[0]->id] = CHART_SELECT_INTERNAL;
    t_chart::s_eMapPickerFileType[loaded[1]->id] = CHART_SELECT_CHART;
    t_chart::s_eMapPickerFileType[loaded[2]->id] = CHART_SELECT_FISHINGCHIP;
    U_CHART_GENERIC_vSetChartSourceMode(c.mode);
    t_chart::s_MapPicker = c.picker;
    t_chart::s_s32AutoSetting = c.autoSetting;
    if (c.snscWritten) {
      H_DATABASE_bUpdateEverythingBoolean(FOURCC("SNSC"), c.snsc, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
    MAPCONTEXT2 m{};
    POINT centre{50000, 50000}, rel{};
    ASSERT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, 14, &centre, &m, &rel, 6, nullptr, nullptr, FALSE), VENDOR_OK);
    EXPECT_EQ(m.sMapHeader.iChartId, static_cast<SINT>(loaded[static_cast<size_t>(c.expected)]->id));
  }
}

// ---- Is the existing image still good enough ----

struct SUITABLE_CASE {
  const char* what;
  bool existing;
  S32 existingSuitability;
  S32 rotation;  // of the existing image; the view's is 0
  BOOLEAN coveredByImage;
  BOOLEAN expected;
};

TEST_F(ChartChoice, AnExistingImageStaysWhileANewRenderWouldNotBeBetter) {
  load({{.L = 14}});  // a new render: suitability -25, covering
  // To be kept, the existing image must score at least -25, lie at most 5 degrees off by the
  // shorter way round, and cover the pane if the new render would. Failing one of these is enough
  // to call for a render.
  const SUITABLE_CASE cases[] = {
      {"as suitable, same rotation", true, -25, 0, TRUE, TRUE},
      {"5 degrees off", true, -25, 5, TRUE, TRUE},
      {"6 degrees off", true, -25, 6, TRUE, FALSE},
      {"355 is 5 off", true, -25, 355, TRUE, TRUE},
      {"more suitable", true, -10, 0, TRUE, TRUE},
      {"less suitable", true, -26, 0, TRUE, FALSE},
      {"not covering while a new one would", true, -25, 0, FALSE, FALSE},
      {"no existing image", false, 0, 0, TRUE, FALSE},
  };
  for (const SUITABLE_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    // `image` receives the context for a new render, and the call fills it even when the answer is
    // to keep the existing image.
    CHART_IMAGE image{};
    CHART_IMAGE existing{};
    existing.nSuitability = c.existingSuitability;
    existing.nChartRotation = c.rotation;
    NAV_VIEW_INFO view{};
    view.nChartScale = 14;
    view.ptOffsetCenterMM = POINT{50000, 50000};
    view.nChartRotation = 0;
    EXPECT_EQ(
        T_CHART_bIsChartImageSuitable(&view, &image, c.existing ? &existing : nullptr, 1000, FALSE, c.coveredByImage),
        c.expected);
    EXPECT_EQ(image.MapContext.bHeaderSet, TRUE) << "the choice for the view is set up in the new image";
    POINT rel{};
    T_CHART_vConvertMMtoRelPixel(&image.MapContext, &view.ptOffsetCenterMM, &rel);
    EXPECT_EQ(view.ptCenterRel.x, rel.x);
    EXPECT_EQ(view.ptCenterRel.y, rel.y);
  }
}

TEST_F(ChartChoice, WithoutAChartForTheViewANewRenderIsNotBetter) {
  CHART_IMAGE image{};
  NAV_VIEW_INFO view{};
  view.nChartScale = 14;
  // With nothing to render the answer is TRUE even without an existing image, so TRUE means that
  // no render is needed and not that an image is at hand.
  EXPECT_EQ(T_CHART_bIsChartImageSuitable(&view, &image, nullptr, 0, FALSE, FALSE), TRUE) << "no charts";
  load({{.L = 14}});
  view.ptOffsetCenterMM = POINT{-5, 50000};  // outside the only map
  EXPECT_EQ(T_CHART_bIsChartImageSuitable(&view, &image, nullptr, 0, FALSE, FALSE), TRUE);
}

TEST_F(ChartChoice, AllowedOverzoomIsSixStepsForTheVendorAnd24ForTheOthers) {
  // One map of 64 metre pixels, 1600 kilometres wide. The centre at 800000 is far from its edges,
  // so the difference in steps alone decides.
  load({{.size = 1600000, .L = 20}});
  CHART_IMAGE image{};
  NAV_VIEW_INFO view{};
  view.ptOffsetCenterMM = POINT{800000, 800000};
  // Step 14 is six steps finer than the map: allowed for both.
  view.nChartScale = 14;
  U_CHART_GENERIC_vSetChartSourceVendor();
  EXPECT_EQ(T_CHART_bIsChartImageSuitable(&view, &image, nullptr, 0, FALSE, FALSE), FALSE) << "a chart to render";
  // Step 13: seven steps, the vendor's choice finds nothing.
  view.nChartScale = 13;
  EXPECT_EQ(T_CHART_bIsChartImageSuitable(&view, &image, nullptr, 0, FALSE, FALSE), TRUE);
  U_CHART_GENERIC_vSetChartSourceMode(CSM_TOVRINEBASEMAP);
  // Seven steps are within the 24 allowed for the in-house source, so there is again a chart to
  // render.
  EXPECT_EQ(T_CHART_bIsChartImageSuitable(&view, &image, nullptr, 0, FALSE, FALSE), FALSE);
}

}  // namespace
}  // namespace chart_choice_test

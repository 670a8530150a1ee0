// The lake-chart library's instances and render frame: opening and re-opening
// a card, the view's rotation and scale against GeographicLib, the render
// buffer and its heap reserve, aborted renders, the palette, the pixel of a
// position against PROJ's cs2cs, and symbols drawn once loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../navdata/oracle.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_interface.h"
#include "lakechart/cl_palette.h"
#include "lakechart/cl_render.h"
#include "render_env.h"

namespace {

using lakerender_test::Picture;
using lakerender_test::RenderTest;
using lakerender_test::request_at;

// An easting of 500000 m is the central meridian of a UTM zone: the grid's convergence is 0 there
// and its scale factor 0.9996. Several tests rely on both.
constexpr double kE0 = 500000.0;  // the builder's lake centre
constexpr double kN0 = 5000000.0;

// FALSE lets the render go on, so this counts how often the callback is asked. The user pointer
// must point to an int.
CL_BOOL count_polls(ClInstanceHandle, void* counter) {
  ++*static_cast<int*>(counter);
  return FALSE;
}

// Counts as well, and TRUE stops the render at the first question.
CL_BOOL abort_now(ClInstanceHandle, void* counter) {
  ++*static_cast<int*>(counter);
  return TRUE;
}

// Convergence and scale factor of GeoConvert at (lat, lon) in `zone`.
bool geoconvert(double lat, double lon, int zone, double* gamma, double* k) {
  // GeoConvert reads latitude before longitude. False comes back when the program gives no output
  // or the output does not start with two numbers, so a caller must check it before using the
  // results.
  char line[64];
  std::snprintf(line, sizeof line, "%.9f %.9f\n", lat, lon);
  const auto out = navdata_test::run_program({"GeoConvert", "-u", "-z", std::to_string(zone), "-c"}, line);
  if (!out) return false;
  std::istringstream in(*out);
  return static_cast<bool>(in >> *gamma >> *k);
}

// UTM of (lat, lon) in zone 15 by cs2cs.
bool cs2cs(double lat, double lon, double* e, double* n) {
  char line[64];
  // The longitude goes first here, the other way round from GeoConvert, because "+proj=longlat"
  // expects it in that order.
  std::snprintf(line, sizeof line, "%.10f %.10f\n", lon, lat);
  const auto out = navdata_test::run_program(
      {"cs2cs", "-f", "%.6f", "+proj=longlat", "+datum=WGS84", "+to", "+proj=utm", "+zone=15", "+datum=WGS84"}, line);
  if (!out) return false;
  std::istringstream in(*out);
  return static_cast<bool>(in >> *e >> *n);
}

// The rotation is the heading, or 0 with north up, less the convergence, brought into 0 to 360. A
// result of 360 stays as it is: 357 + 3 gives 360, 359 + 3 = 362 gives 2, and 0 - 3 gives 357.
TEST(ClViewRotation, HeadingAndConvergenceMeetOnceBroughtIntoRange) {
  struct Case {
    CL_BOOL northUp;
    int heading;
    int convergence;
    int rotation;
  } const cases[] = {
      {FALSE, 0, -3, 3},    {FALSE, 359, -3, 2},  {FALSE, 357, -3, 360}, {TRUE, 0, 0, 0},     {TRUE, 45, 0, 0},
      {TRUE, 0, 3, 357},    {TRUE, 0, -3, 3},     {FALSE, 0, 1, 359},    {FALSE, 361, 0, 1},  {FALSE, 360, 0, 360},
      {FALSE, 10, 10, 0},   {FALSE, 37, 0, 37},   {FALSE, 359, -2, 1},   {FALSE, 358, -2, 360},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.rotation, ViewRotation(c.northUp, c.heading, c.convergence))
        << c.northUp << " " << c.heading << " " << c.convergence;
  }
}

// For 800 x 480 the diagonal is the root of 870400, about 932.95, and the side 932. A width or
// height of zero or less gives 0.
TEST(ClRenderBuffer, TheSideIsTheTargetsDiagonalTruncated) {
  struct Case {
    int w, h, side;
  } const cases[] = {{800, 480, 932}, {3, 4, 5}, {1, 1, 1}, {640, 480, 800}, {1024, 768, 1280}, {0, 480, 0}, {-1, 5, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.side, RenderBufferSide(c.w, c.h)) << c.w << "x" << c.h;
  EXPECT_EQ(0, RenderBufferSide(20000, 20000)) << "a diagonal the square root cannot take";
}

TEST(ClGridFrame, ConvergenceAndScaleAgreeWithGeographicLib) {
  NAVDATA_REQUIRE_PROGRAM("GeoConvert", "geographiclib-tools");
  struct Case {
    double lat, lon;
    int zone;
  } const cases[] = {{45.15, -93.0, 15},  {45.15, -92.1, 15}, {45.15, -95.9, 15}, {10.0, -91.0, 15},
                     {60.0, -90.5, 15},   {70.0, -95.5, 15},  {0.5, 3.0, 31},     {30.0, 11.9, 32}};
  for (const auto& c : cases) {
    double gamma = 0.0;
    double k = 0.0;
    ASSERT_TRUE(geoconvert(c.lat, c.lon, c.zone, &gamma, &k));
    // GridConvergence gives whole degrees, so the reference is rounded the same way before the two
    // are compared.
    EXPECT_EQ(static_cast<int>(std::lround(gamma)), GridConvergence(c.lat, c.lon, c.zone, 1)) << c.lat << " " << c.lon;
    // GridScale multiplies the asked scale by the point's scale factor; the test accepts half a
    // percent either way.
    const double scale = GridScale(c.lat, c.lon, 10.0, c.zone, 1);
    EXPECT_NEAR(10.0 * k, scale, 10.0 * k * 0.005) << c.lat << " " << c.lon;
  }
}

TEST_F(RenderTest, AnInstanceOpensTheCardOfItsSlotAndRefusesPathsTooLong) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(std::string(slot_.folder()), inst_->szPath);
  EXPECT_EQ(15, inst_->iZone);
  EXPECT_EQ(FALSE, inst_->bValid);
  ClPalette* pal = nullptr;
  EXPECT_EQ(clError_Success, ClGetChartPalette(inst_, &pal));
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(0, pal->nColorCount) << "no colours before any render";
  EXPECT_EQ(nullptr, ClCreateInstance((slot_.root() + "/none/").c_str(), nullptr));

  // Slot paths of 117, 118 and 119 characters: the longest that takes
  // "ScMaster/" within 127 characters is 118.
  namespace fs = std::filesystem;
  for (int len : {117, 118, 119}) {
    std::string slot = slot_.root() + "/";
    // One character less for the closing slash. The assertion on the padding fails if the
    // temporary folder's own path is already too long to build a path of 117.
    const int pad = len - static_cast<int>(slot.size()) - 1;
    ASSERT_GT(pad, 0);
    slot += std::string(static_cast<size_t>(pad), 'p') + "/";
    ASSERT_EQ(static_cast<size_t>(len), slot.size());
    fs::create_directories(slot);
    // A link is enough to make the longer slot hold the card, so a refusal can come from the
    // length alone. "ScMaster/" has 9 characters: 118 + 9 = 127 fits and 119 + 9 = 128 does not.
    fs::create_directory_symlink(slot_.folder(), slot + "ScMaster");
    // Starts non-empty so that the empty name expected after a refusal shows it was cleared.
    char name[14] = "x";
    const CL_BOOL got = ClChartCardName(slot.c_str(), name, sizeof name);
    EXPECT_EQ(len <= MAX_SLOT_PATH ? TRUE : FALSE, got) << len;
    if (got == FALSE) {
      EXPECT_STREQ("", name);
    }
    if (len > MAX_SLOT_PATH) {
      // A refused path must leave the heap as it was, with no half-made instance staying
      // allocated.
      const int free = ClFreeMemorySize();
      EXPECT_EQ(nullptr, ClCreateInstance(slot.c_str(), nullptr));
      EXPECT_EQ(free, ClFreeMemorySize());
    }
  }
}

TEST_F(RenderTest, AFailedReopeningKeepsTheRecordUnusableUntilDestroyed) {
  // Taken before the instance exists, so the comparison at the end covers the record, its buffer
  // and whatever the two re-openings allocated.
  const int before = ClFreeMemorySize();
  ASSERT_NE(open(), nullptr);
  // The handle itself survives a failed re-opening; it is the zone of 0 and the cleared valid flag
  // that mark it as unusable. Rendering and pixel lookups must then refuse without touching the
  // caller's pixels.
  ClCreatePath(inst_, (slot_.root() + "/none/").c_str(), nullptr);
  EXPECT_EQ(0, inst_->iZone);
  EXPECT_EQ(FALSE, inst_->bValid);
  Picture pic(80, 48, 0xAB);
  ClRenderChartParams p = request_at(kE0, kN0, 8.0);
  EXPECT_EQ(clError_ChartDbAccess, ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr));
  EXPECT_TRUE(pic.all(0xAB));
  // Both start at 1, so the zeros below show that a refused lookup still writes its outputs.
  int x = 1;
  int y = 1;
  EXPECT_EQ(FALSE, ClCalcPixelCoord(inst_, &p, &pic.bitmap, p.dblLatitude, p.dblLongitude, &x, &y));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  // Pointed back at a card it renders again.
  ClCreatePath(inst_, slot_.slot().c_str(), nullptr);
  EXPECT_EQ(15, inst_->iZone);
  p = request_at(kE0, kN0, 8.0);
  EXPECT_EQ(clError_Success, ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr));
  ClDestroyInstance(inst_);
  inst_ = nullptr;
  EXPECT_EQ(before, ClFreeMemorySize()) << "the record and its buffer are given back";
}

TEST_F(RenderTest, ARenderTurnsTheScaleToTheGridAndFillsThePalette) {
  ASSERT_NE(open(), nullptr);
  Picture pic(160, 96, 0xAB);
  ClRenderChartParams p = request_at(kE0, kN0, 8.0);
  // Worked out before the render, because ClRenderChart overwrites the caller's dblScale with the
  // grid's scale.
  const double expected = GridScale(p.dblLatitude, p.dblLongitude, 8.0, 15, 1);
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr));
  EXPECT_DOUBLE_EQ(expected, p.dblScale);
  EXPECT_NEAR(8.0 * 0.9996, p.dblScale, 8.0 * 0.005) << "the central meridian's scale factor";
  EXPECT_EQ(TRUE, inst_->bValid);
  EXPECT_EQ(RenderBufferSide(160, 96), inst_->renderBuffer.iWidth);
  EXPECT_EQ(0, inst_->lastParams.iHeadingRotation);
  EXPECT_DOUBLE_EQ(p.dblScale, inst_->dblLastScale);
  const int s = inst_->renderBuffer.iWidth;
  // The scale as 8.8 fixed point, cut to an integer. With 7.9968 metres a pixel m is 2047; the
  // buffer's side for 160 x 96 is 186, so half of it covers (93 * 2047 + 128) >> 8 = 744 m and the
  // origin lies at easting 499256.
  const int m = static_cast<int>(p.dblScale * 256.0);
  EXPECT_EQ(static_cast<int>(kE0) - ((s / 2 * m + 128) >> 8), inst_->iOriginEasting);

  ClPalette* pal = nullptr;
  ClGetChartPalette(inst_, &pal);
  ASSERT_GT(pal->nColorCount, 1);
  EXPECT_EQ(64, pal->colors[0].ucRed);
  EXPECT_EQ(64, pal->colors[0].ucGreen);
  EXPECT_EQ(64, pal->colors[0].ucBlue);
  // Every index of the picture names a colour of the palette; the lake fills the centre.
  for (unsigned char v : pic.pixels) ASSERT_LT(v, pal->nColorCount);
  // Row 48, column 80 is the middle of the 160 x 96 picture. Index 0 is the grey checked above, so
  // another index there shows that something was painted.
  EXPECT_NE(0, pic.pixels[48 * 160 + 80]);
}

TEST_F(RenderTest, TheBufferIsMadeWithExactlyTheReserveFreeAndNotWithEightBytesLess) {
  for (int shortBy : {0, 8}) {
    SCOPED_TRACE(shortBy);
    // Each pass opens an instance of its own, so no buffer from the pass before can satisfy the
    // request.
    ASSERT_NE(open(), nullptr);
    const int side = RenderBufferSide(800, 480);
    ASSERT_EQ(932, side);
    // The buffer takes one byte a pixel, 932 * 932 = 868624 bytes, and the reserve must still be
    // free beside it.
    const int wanted = RENDER_HEAP_RESERVE + side * side - shortBy;
    // The further 8 bytes are what the heap itself uses for the filler block. The assertion after
    // the allocation checks that exactly `wanted` bytes are left, so a change to the heap's block
    // overhead would show up there first.
    const int spare = ClFreeMemorySize() - wanted - 8;
    ASSERT_GT(spare, 0);
    void* filler = cl_malloc(static_cast<unsigned>(spare));
    ASSERT_NE(filler, nullptr);
    ASSERT_EQ(wanted, ClFreeMemorySize());

    Picture pic(800, 480, 0xAB);
    ClRenderChartParams p = request_at(kE0, kN0, 64.0);
    const ClError e = ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr);
    if (shortBy == 0) {
      // Just the memory error is ruled out here: this pass is about the buffer being made, and the
      // rest of the render may end as it likes.
      EXPECT_NE(clError_ChartMemAlloc, e);
      EXPECT_EQ(side, inst_->renderBuffer.iWidth);
      EXPECT_EQ(side, inst_->renderBuffer.iHeight);
    } else {
      EXPECT_EQ(clError_ChartMemAlloc, e);
      EXPECT_EQ(FALSE, BmIsValid(&inst_->renderBuffer));
      EXPECT_EQ(FALSE, inst_->bValid);
      EXPECT_TRUE(pic.all(0xAB));
      int x = 0;
      int y = 0;
      EXPECT_EQ(FALSE, ClCalcPixelCoord(inst_, &p, &pic.bitmap, p.dblLatitude, p.dblLongitude, &x, &y));
    }
    // Instance and filler both go back, otherwise the second pass would start with too little heap
    // and its sum for `spare` would fail.
    ClDestroyInstance(inst_);
    inst_ = nullptr;
    cl_free(filler);
  }
}

TEST_F(RenderTest, ATargetThatDoesNotGrowKeepsItsBufferALargerOneReplacesIt) {
  ASSERT_NE(open(), nullptr);
  Picture wide(800, 480, 0);
  ClRenderChartParams p = request_at(kE0, kN0, 16.0);
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p, &wide.bitmap, nullptr, nullptr));
  // The address is kept to tell a reused buffer from a new one of the same size. 640 x 480 needs a
  // side of 800, which fits in the 932 already there, so the buffer must not shrink.
  const unsigned char* kept = inst_->renderBuffer.pData;
  Picture smaller(640, 480, 0);
  // The request is built again before each render, since the one before has written the grid's
  // scale into it; passing it on would turn the scale a second time.
  p = request_at(kE0, kN0, 16.0);
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p, &smaller.bitmap, nullptr, nullptr));
  EXPECT_EQ(kept, inst_->renderBuffer.pData);
  EXPECT_EQ(932, inst_->renderBuffer.iWidth);
  Picture larger(1024, 768, 0);
  p = request_at(kE0, kN0, 16.0);
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p, &larger.bitmap, nullptr, nullptr));
  EXPECT_EQ(1280, inst_->renderBuffer.iWidth);

  // A target beyond what the heap leaves: 2, the buffer gone, not valid.
  Picture huge(2800, 2000, 0x5A);
  p = request_at(kE0, kN0, 16.0);
  // The side would be 3440 and the buffer 11833600 bytes out of a heap of 12582912, which does not
  // leave the reserve. The picture's own pixels are in a vector and take nothing from this heap.
  EXPECT_EQ(clError_ChartMemAlloc, ClRenderChart(inst_, &p, &huge.bitmap, nullptr, nullptr));
  EXPECT_EQ(FALSE, inst_->bValid);
  EXPECT_EQ(FALSE, BmIsValid(&inst_->renderBuffer));
  EXPECT_TRUE(huge.all(0x5A));
}

TEST_F(RenderTest, AnAbortDuringTheCompositionLeavesPixelsAndPaletteAsTheyWere) {
  ASSERT_NE(open(), nullptr);
  Picture pic(160, 96, 0);
  ClRenderChartParams p = request_at(kE0, kN0, 8.0);
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr));
  ClPalette* pal = nullptr;
  ClGetChartPalette(inst_, &pal);
  // A copy by value, because `pal` is read again after the aborted render; comparing through the
  // pointer alone would compare the palette with itself.
  const ClPalette before = *pal;
  const std::vector<unsigned char> pixels = pic.pixels;

  int polls = 0;
  // Another centre, scale and depth colouring, so the request cannot be met from the picture
  // already drawn, and a palette left changed by the aborted render could show.
  p = request_at(kE0 + 300, kN0, 4.0);
  p.iWantDepthColors = 5;
  EXPECT_EQ(clError_ChartRenderAbort, ClRenderChart(inst_, &p, &pic.bitmap, abort_now, &polls));
  EXPECT_EQ(1, polls) << "asked once, after the first tile";
  EXPECT_EQ(pixels, pic.pixels);
  EXPECT_EQ(before.nColorCount, pal->nColorCount);
  EXPECT_EQ(0, std::memcmp(before.colors, pal->colors, sizeof before.colors));
  EXPECT_EQ(FALSE, inst_->bValid);
  // An abort also makes the instance invalid: the lookup is refused and sets both outputs to 0,
  // although an earlier render had succeeded.
  int x = 5;
  int y = 5;
  EXPECT_EQ(FALSE, ClCalcPixelCoord(inst_, &p, &pic.bitmap, p.dblLatitude, p.dblLongitude, &x, &y));
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
}

// Before any render the palette has no colours, so there is no earlier one to return to. After the
// abort it holds a single entry, the grey 64, 64, 64.
TEST_F(RenderTest, AnAbortOnAFirstRenderRestoresTheGreyPalette) {
  ASSERT_NE(open(), nullptr);
  Picture pic(160, 96, 7);
  ClRenderChartParams p = request_at(kE0, kN0, 8.0);
  int polls = 0;
  EXPECT_EQ(clError_ChartRenderAbort, ClRenderChart(inst_, &p, &pic.bitmap, abort_now, &polls));
  ClPalette* pal = nullptr;
  ClGetChartPalette(inst_, &pal);
  ASSERT_EQ(1, pal->nColorCount);
  EXPECT_EQ(64, pal->colors[0].ucRed);
  EXPECT_TRUE(pic.all(7));
}

// Within one pixel of the frame's steps done with PROJ's metres and an exact
// turn; the points lie within 20 pixels of the centre, where the 8.8 angle
// and the 256-step sine move a point by less than a pixel.
TEST_F(RenderTest, APixelOfAPositionAgreesWithProjAtHeadingsZeroAndThirtySeven) {
  NAVDATA_REQUIRE_PROGRAM("cs2cs", "proj-bin");
  ASSERT_NE(open(), nullptr);
  for (int heading : {0, 37}) {
    SCOPED_TRACE(heading);
    Picture pic(200, 120, 0);
    // Half-metre positions: PROJ and the library truncate them alike.
    ClRenderChartParams p = request_at(kE0 - 99.5, kN0 + 50.5, 4.0);
    p.bIsNorthUp = FALSE;
    p.iHeadingRotation = heading;
    // The render has to come first: it sets the scale in `p` and the rotation in lastParams, and
    // the expected values below are computed from both.
    ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr));
    double e0 = 0.0;
    double n0 = 0.0;
    ASSERT_TRUE(cs2cs(p.dblLatitude, p.dblLongitude, &e0, &n0));
    const double r = inst_->lastParams.iHeadingRotation * M_PI / 180.0;
    EXPECT_EQ(heading, inst_->lastParams.iHeadingRotation) << "no convergence on the central meridian";
    const double offsets[][2] = {{0, 0}, {60, 20}, {-40, 70}, {-70, -30}, {25, -75}};
    for (const auto& o : offsets) {
      double lat = 0.0;
      double lon = 0.0;
      // Each point is placed by the library's own inverse and then measured by PROJ, so the
      // expected pixel rests on PROJ's metres and not on the offsets themselves.
      lakerender_test::lat_lon(e0 + o[0], n0 + o[1], 15, &lat, &lon);
      double e = 0.0;
      double n = 0.0;
      ASSERT_TRUE(cs2cs(lat, lon, &e, &n));
      // The frame's own steps: whole metres and whole pixels, truncated
      // toward zero, then the turn about the centre.
      const long m = static_cast<long>(p.dblScale * 256.0);
      // With a scale near 3.9984, m is 1023. The offset of 60 m east and 20 m north gives 60 * 256
      // / 1023 = 15 and 20 * 256 / 1023 = 5 pixels.
      const long dx = ((static_cast<long>(e) - static_cast<long>(e0)) * 256) / m;
      const long dy = ((static_cast<long>(n) - static_cast<long>(n0)) * 256) / m;
      // At heading 0 those 15 and 5 pixels end at (115, 65): y grows to the north here, counted
      // from the bottom row, unlike GridToTarget, whose y grows downwards.
      const double want_x = 100 + dx * std::cos(r) - dy * std::sin(r);
      const double want_y = 60 + dx * std::sin(r) + dy * std::cos(r);
      int x = 0;
      int y = 0;
      ASSERT_EQ(TRUE, ClCalcPixelCoord(inst_, &p, &pic.bitmap, lat, lon, &x, &y));
      EXPECT_NEAR(want_x, x, 1.0) << o[0] << "," << o[1];
      EXPECT_NEAR(want_y, y, 1.0) << o[0] << "," << o[1];
    }
  }
}

// North up, the picture is turned by the grid convergence although the
// caller's record holds heading 0: the pixel follows the picture.
TEST_F(RenderTest, APixelFollowsTheTurnOfTheConvergenceNorthUp) {
  ASSERT_NE(open(), nullptr);
  Picture pic(200, 120, 0);
  ClRenderChartParams p{};
  p.dblLatitude = 60.0;
  p.dblLongitude = -100.0;
  p.dblScale = 10.0;
  p.bIsNorthUp = TRUE;
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr));
  const int r = inst_->lastParams.iHeadingRotation;
  // The point lies 7 degrees west of zone 15's central meridian at 93 W, where the convergence is
  // about -7 * sin 60 = -6 degrees, so the view turns by about 6. The range check after it makes
  // sure the turn is large enough to see.
  ASSERT_EQ(ViewRotation(TRUE, 0, GridConvergence(60.0, -100.0, 15, 1)), r);
  ASSERT_GE(r, 5);
  ASSERT_LE(r, 7);
  EXPECT_EQ(0, p.iHeadingRotation);
  int e0 = 0;
  int n0 = 0;
  GeoToBitmapCoord(60.0, -100.0, 15, &e0, &n0);
  double lat = 0.0;
  double lon = 0.0;
  // The half metres keep the point away from a whole-metre edge, where a small error of the round
  // trip through latitude and longitude would change the truncated value.
  lakerender_test::lat_lon(e0 + 400.5, n0 + 0.5, 15, &lat, &lon);
  int x = 0;
  int y = 0;
  ASSERT_EQ(TRUE, ClCalcPixelCoord(inst_, &p, &pic.bitmap, lat, lon, &x, &y));
  const double d = 400.0 / p.dblScale;
  const double t = r * M_PI / 180.0;
  // The 8.8 angle and the sine table's step take about a degree off a
  // small turn: 40 pixels out that is most of a pixel.
  EXPECT_NEAR(100 + d * std::cos(t), x, 1.5);
  EXPECT_NEAR(60 + d * std::sin(t), y, 1.5);
  // A point 40 pixels out and turned by 6 degrees rises by about 4, to 64. Without the turn it
  // would stay at 60, so 62 separates the two even with the tolerance above.
  EXPECT_GE(y, 62) << "turned, not level";
}

TEST_F(RenderTest, ARequestWithoutAPositionOrScaleIsRefusedUntouched) {
  ASSERT_NE(open(), nullptr);
  const double nan = std::nan("");
  // NaN makes every ordered comparison false, so a check of the form "below the minimum or above
  // the maximum" would let it through; it has its own cases for each of the three values.
  // Infinity, a latitude past the pole and a scale of zero or less are refused as well.
  struct Case {
    double lat, lon, scale;
  } const cases[] = {{nan, -93.0, 8.0}, {45.0, nan, 8.0},   {45.0, -93.0, nan},     {45.0, -93.0, 0.0},
                     {45.0, -93.0, -1.0}, {90.5, -93.0, 8.0}, {45.0, INFINITY, 8.0}, {45.0, -93.0, INFINITY}};
  for (const auto& c : cases) {
    Picture pic(80, 48, 0x33);
    ClRenderChartParams p = request_at(kE0, kN0, 8.0);
    p.dblLatitude = c.lat;
    p.dblLongitude = c.lon;
    p.dblScale = c.scale;
    EXPECT_EQ(clError_InvalidLatLon, ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr)) << c.lat << " " << c.lon;
    EXPECT_TRUE(pic.all(0x33));
    // The instance has not rendered before, so an empty buffer shows the request was turned down
    // before anything was allocated.
    EXPECT_EQ(FALSE, BmIsValid(&inst_->renderBuffer));
  }
}

TEST_F(RenderTest, PixelsAreClampedFarFromTheView) {
  ASSERT_NE(open(), nullptr);
  Picture pic(100, 60, 0);
  ClRenderChartParams p = request_at(kE0, kN0, 4.0);
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr));
  double lat = 0.0;
  double lon = 0.0;
  lakerender_test::lat_lon(kE0 + 400000, kN0 - 400000, 15, &lat, &lon);
  int x = 0;
  int y = 0;
  ASSERT_EQ(TRUE, ClCalcPixelCoord(inst_, &p, &pic.bitmap, lat, lon, &x, &y));
  // At about 4 metres a pixel, 400000 m is some 100000 pixels, beyond the limit of 65536 either
  // way. The call still returns TRUE, so a caller cannot tell a clamped position by the result.
  EXPECT_EQ(65536, x);
  EXPECT_EQ(-65536, y);
}

TEST_F(RenderTest, TheSettersAndTheCardsFlagsReachTheLibrary) {
  ASSERT_NE(open(), nullptr);
  // Kept so that the layer can be set back by hand after the setter has been tried.
  const int layer = g_eLayerType;
  ClSetLayerType(2);
  EXPECT_EQ(2, g_eLayerType);
  ClSetLayerType(layer);
  ClSetUnitType(2);
  EXPECT_EQ(2, g_eUnitType.load());
  for (int metric : {0, 1}) {
    isMetricEncoded = metric;
    EXPECT_EQ(metric, IsMapWeaverMetric());
  }
  EXPECT_DOUBLE_EQ(4.0, ClAdjustToClosestScale(4.0));
  // 9 and 300 lie between two of the card's scales, and in both cases the finer neighbour is given
  // back.
  EXPECT_DOUBLE_EQ(8.0, ClAdjustToClosestScale(9.0));
  EXPECT_DOUBLE_EQ(4000.0, ClAdjustToClosestScale(4000.0)) << "coarser than the card: as asked";
  EXPECT_DOUBLE_EQ(256.0, ClAdjustToClosestScale(300.0));
  int x = 0;
  int y = 0;
  double lat = 0.0;
  double lon = 0.0;
  // The fractions .6 and .9 would round up, so 1234 and 77 show that whole metres are cut off and
  // not rounded. Tests that add half a metre to their points depend on this.
  lakerender_test::lat_lon(kE0 + 1234.6, kN0 + 77.9, 15, &lat, &lon);
  EXPECT_EQ(0, GeoToBitmapCoord(lat, lon, 15, &x, &y));
  EXPECT_EQ(static_cast<int>(kE0) + 1234, x);
  EXPECT_EQ(static_cast<int>(kN0) + 77, y);
}

// A symbol bitmap of 3 × 3 pixels: white around a red centre.
std::vector<std::uint8_t> symbol_bmp() {
  using lakecard_test::put32;
  std::vector<std::uint8_t> b = {'B', 'M'};
  // The file's size: 54 bytes of headers, two palette entries of 4 bytes and three rows of 4
  // bytes, 74 in all. The pixels start behind the palette, at 62.
  put32(b, 54 + 8 + 12);
  put32(b, 0);
  put32(b, 54 + 8);
  put32(b, 40);
  put32(b, 3);
  put32(b, 3);
  // One plane and 8 bits a pixel, as two 16-bit values.
  b.insert(b.end(), {1, 0, 8, 0});
  for (int i = 0; i < 4; ++i) put32(b, 0);
  put32(b, 2);
  put32(b, 0);
  // Palette entries are stored blue, green, red and a zero byte, so 0, 0, 255, 0 is red.
  b.insert(b.end(), {255, 255, 255, 0, 0, 0, 255, 0});  // white, red
  // BMP rows are padded to a multiple of four bytes, so each row of 3 pixels carries one more
  // byte.
  const std::uint8_t rows[3][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}};
  for (const auto& row : rows) b.insert(b.end(), row, row + 4);
  return b;
}

TEST_F(RenderTest, ASymbolDrawnTwiceFromOneFileIsLoadedOnce) {
  ASSERT_NE(open(), nullptr);
  const std::string path = slot_.folder() + "mn7.bmp";
  lakecard_test::write_bytes(path, symbol_bmp());
  std::vector<unsigned char> pixels(40 * 30, 0);
  ClRenderContext ctx{};
  ctx.pInstance = inst_;
  // At one metre a pixel, the second symbol's easting of 1010 puts it 10 pixels right of the
  // first.
  inst_->dblLastScale = 1.0;
  PaletteClear(&ctx.target.palette);
  int grey = 0;
  // The grey takes index 0, which is also the value the pixels start with, so red becomes index 1
  // and can be told from the background.
  PaletteColorAdd(&ctx.target.palette, 0x404040, &grey);
  ctx.target.iWidth = 40;
  ctx.target.iHeight = 30;
  ctx.target.pData = pixels.data();
  ctx.iCenterEasting = 1000;
  ctx.iCenterNorthing = 2000;
  BmInit(&ctx.symbol);

  QVDisplayBitmap(&ctx, path.c_str(), 100, 1000, 2000);
  ASSERT_EQ(clError_Success, ctx.bitmapError);
  // With the file gone, the second drawing can succeed only from the bitmap kept in the context
  // under the same name.
  std::filesystem::remove(path);
  QVDisplayBitmap(&ctx, path.c_str(), 100, 1010, 2000);
  EXPECT_EQ(clError_Success, ctx.bitmapError) << "not read again";
  ASSERT_EQ(2, ctx.target.palette.nColorCount) << "red added, white transparent";
  // Red at the centres (20, 15) and (30, 15) from the top; row 0 of the
  // pixels is the bottom row.
  auto at = [&](int x, int yTop) { return pixels[static_cast<size_t>(29 - yTop) * 40 + x]; };
  EXPECT_EQ(1, at(20, 15));
  EXPECT_EQ(1, at(30, 15));
  EXPECT_EQ(0, at(19, 15)) << "the white around it is not painted";
  int reds = 0;
  for (unsigned char v : pixels) reds += v == 1;
  // Two drawings with one red pixel each; a higher count would mean that something beside the
  // centres was painted.
  EXPECT_EQ(2, reds);

  // Another file that is missing: the bitmap error, nothing drawn, and the
  // old name forgotten.
  QVDisplayBitmap(&ctx, (slot_.folder() + "mn8.bmp").c_str(), 100, 1000, 2000);
  EXPECT_EQ(clError_FileIo, ctx.bitmapError);
  EXPECT_STREQ("", ctx.szSymbolName);
  // Just the symbol is given back here: the target's pixels belong to the vector above and the
  // instance to the fixture.
  BmDestroy(&ctx.symbol);
}

}  // namespace

namespace {

// ---- A repeated view ----

struct Drawn {
  // Pixels are palette indices, so two pictures are alike only if the colours behind the indices
  // match too. Both are compared.
  std::vector<unsigned char> pixels;
  std::vector<unsigned char> palette;
  bool operator==(const Drawn&) const = default;
};

// The request is taken by value because the render writes the grid's scale into it. The caller's
// copy stays as asked, so a second call with it is the same view again.
Drawn draw(ClInstanceHandle h, ClRenderChartParams p) {
  Picture pic(200, 120, 0);
  EXPECT_EQ(clError_Success, ClRenderChart(h, &p, &pic.bitmap, nullptr, nullptr));
  ClPalette* pal = nullptr;
  ClGetChartPalette(h, &pal);
  const auto* colours = reinterpret_cast<const unsigned char*>(pal->colors);
  // Three bytes for each colour in use; entries beyond nColorCount are left out of the comparison.
  return Drawn{pic.pixels, std::vector<unsigned char>(colours, colours + 3 * pal->nColorCount)};
}

// The view drawn by an instance of its own, its first render.
Drawn draw_fresh(const std::string& slot, const ClRenderChartParams& p) {
  // A new instance has no earlier picture to copy from, so its result is the reference for what a
  // full render gives. It is destroyed before returning, and its heap is free again for the next
  // one.
  ClInstanceHandle h = ClCreateInstance(slot.c_str(), nullptr);
  EXPECT_NE(h, nullptr);
  if (h == nullptr) return {};
  Drawn d = draw(h, p);
  ClDestroyInstance(h);
  return d;
}

TEST_F(RenderTest, ARepeatedViewIsDrawnAsAFirstRenderAndEveryChangeAnew) {
  ASSERT_NE(open(), nullptr);
  ClRenderChartParams base = request_at(kE0 + 120, kN0 - 80, 4.0);
  base.bIsNorthUp = FALSE;
  base.iHeadingRotation = 37;
  base.iWantContourLines = 1;
  const Drawn first = draw(inst_, base);
  EXPECT_EQ(draw(inst_, base), first) << "the same view again";
  EXPECT_EQ(draw(inst_, base), first) << "and again";
  // Each change after the base view, against a first render of it.
  struct Change {
    const char* what;
    void (*apply)(ClRenderChartParams*);
  } const changes[] = {
      {"depth colours", [](ClRenderChartParams* p) { p->iWantDepthColors = 5; }},
      {"no contour lines", [](ClRenderChartParams* p) { p->iWantContourLines = 0; }},
      {"highlighted depth", [](ClRenderChartParams* p) { p->iHighlightDepth = 20; }},
      {"lake level", [](ClRenderChartParams* p) { p->iLakeLevelOffset = 3; }},
      {"safety depth", [](ClRenderChartParams* p) {
         p->bShowSafetyDepths = TRUE;
         p->iSafetyDepth = 12;
       }},
      {"centre", [](ClRenderChartParams* p) { p->dblLatitude += 0.0004; }},
      {"scale", [](ClRenderChartParams* p) { p->dblScale = 6.0; }},
      {"heading", [](ClRenderChartParams* p) { p->iHeadingRotation = 90; }},
  };
  // The base view is drawn again before each change, so the kept picture differs from the request
  // in that one setting. A setting missing from the comparison of views would bring back the base
  // picture and fail here.
  for (const Change& c : changes) {
    ClRenderChartParams changed = base;
    c.apply(&changed);
    (void)draw(inst_, base);
    EXPECT_EQ(draw(inst_, changed), draw_fresh(slot_.slot(), changed)) << c.what;
  }
  // The layer drawn: the base view as an overlay of the chart layer (drawn
  // as the chart is), then of the layer that leaves unpainted colours.
  SetOverlayInProgressSC(1);
  EXPECT_EQ(draw(inst_, base), first) << "an overlay of the chart layer";
  // The layer is a global and not part of the request, so the request alone does not show the
  // change. The picture must still be drawn anew, and the check that it differs from the first
  // shows that the layer had an effect.
  ClSetLayerType(2);
  const Drawn overlay = draw(inst_, base);
  EXPECT_EQ(overlay, draw_fresh(slot_.slot(), base)) << "an overlay of layer 2";
  EXPECT_FALSE(overlay == first);
  // Both globals go back before the last comparison, which has to give the chart's picture and not
  // the overlay drawn just before.
  ClSetLayerType(0);
  SetOverlayInProgressSC(0);
  EXPECT_EQ(draw(inst_, base), first) << "back to the chart";
  // A target of another size.
  Picture wide(240, 120, 0);
  // Written out because draw() uses a fixed target of 200 x 120. The same request on a wider
  // target must not be served from the narrower picture; `p` is copied from `base` again for the
  // second instance, since the render changed its scale.
  ClRenderChartParams p = base;
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p, &wide.bitmap, nullptr, nullptr));
  ClInstanceHandle other = ClCreateInstance(slot_.slot().c_str(), nullptr);
  ASSERT_NE(other, nullptr);
  Picture want(240, 120, 0);
  p = base;
  ASSERT_EQ(clError_Success, ClRenderChart(other, &p, &want.bitmap, nullptr, nullptr));
  ClDestroyInstance(other);
  EXPECT_EQ(wide.pixels, want.pixels) << "a wider target";
}

// A repeated view is copied from the picture the last render left: it reads
// nothing of the card (its fonts taken away, it is drawn as before), while
// any other view is rendered and needs them.
TEST_F(RenderTest, ARepeatedViewIsTakenFromTheKeptPictureWithoutReadingTheCard) {
  ASSERT_NE(open(), nullptr);
  ClRenderChartParams base = request_at(kE0 + 120, kN0 - 80, 4.0);
  base.bIsNorthUp = FALSE;
  base.iHeadingRotation = 37;
  base.iWantContourLines = 1;
  const Drawn first = draw(inst_, base);
  const std::string fonts = slot_.folder() + "fonts.txt";
  // Renamed and not deleted, so the fonts can be put back for the later half of the test. A render
  // that opens the list fails from here on, which tells copying from drawing.
  std::filesystem::rename(fonts, fonts + ".away");
  EXPECT_EQ(draw(inst_, base), first);
  ClRenderChartParams moved = base;
  moved.dblLatitude += 0.0004;  // the same turn
  Picture pic(200, 120, 0);
  EXPECT_EQ(clError_FontFileIo, ClRenderChart(inst_, &moved, &pic.bitmap, nullptr, nullptr));
  // The failed render of the moved view took the kept picture with it:
  // the moved view again is rendered again, and fails again.
  ClRenderChartParams movedAgain = base;  // the render turned the scale of the first to the grid
  movedAgain.dblLatitude += 0.0004;
  EXPECT_EQ(clError_FontFileIo, ClRenderChart(inst_, &movedAgain, &pic.bitmap, nullptr, nullptr));
  std::filesystem::rename(fonts + ".away", fonts);
  // The failed renders left no picture to copy, so this is a full render with the fonts back, and
  // it must equal the first.
  EXPECT_EQ(draw(inst_, base), first);
  // The caller's abort callback is asked as often by a kept picture as by
  // the render that drew it.
  int drawnPolls = 0;
  int keptPolls = 0;
  // The last picture drawn was the base view, so this request is rendered and the same one below
  // is taken from the kept picture. Both are copied from `moved`, so they ask for the same scale.
  ClRenderChartParams p1 = moved;
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p1, &pic.bitmap, count_polls, &drawnPolls));
  ClRenderChartParams p2 = moved;
  ASSERT_EQ(clError_Success, ClRenderChart(inst_, &p2, &pic.bitmap, count_polls, &keptPolls));
  // Without this, the equality below would also hold if neither render asked the callback at all.
  EXPECT_GT(drawnPolls, 0);
  EXPECT_EQ(keptPolls, drawnPolls);
  // The position a pixel stands for follows the kept render as it follows
  // a drawn one.
  int x = 0, y = 0;
  // The request's own position must come out at the middle of the 200 x 120 target.
  EXPECT_TRUE(ClCalcPixelCoord(inst_, &p2, &pic.bitmap, p2.dblLatitude, p2.dblLongitude, &x, &y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 60);
}

}  // namespace

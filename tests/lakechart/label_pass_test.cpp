// The label pass of a lake-chart render on the builder's card: which stages
// draw at which scale, the names-on-screen table's size, shields by the
// length of their text, the abort, and the symbols placed where the pixel of
// their position says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_grid.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_interface.h"
#include "lakechart/cl_palette.h"
#include "lakechart/cl_postrot.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_text.h"
#include "lakecard_objects_env.h"
#include "render_env.h"

namespace {

using lakerender_test::Picture;
using lakerender_test::request_at;

constexpr double kLakeE = 500000.0;
constexpr double kLakeN = 5000000.0;

using Obj = lakecard_objects::Placed;

// The colour of a picture file of the builder (pictures.txt).
int picture_color(const std::string& file) {
  std::ifstream in(lakecard_tiles_test::oracle_dir() + "pictures.txt");
  std::string name;
  int w = 0, h = 0, r = 0, g = 0, b = 0;
  while (in >> name >> w >> h >> r >> g >> b) {
    if (name == file) return r | g << 8 | b << 16;
  }
  ADD_FAILURE() << file << " is not in pictures.txt";
  return -1;
}

int packed(const ClColor& c) { return c.ucRed | c.ucGreen << 8 | c.ucBlue << 16; }

constexpr unsigned char kTextGreen[4] = {10, 200, 10, 0};  // chart texts, told apart from everything else
constexpr int kLakeBlue = 0xFF0000;                        // (0, 0, 255)
constexpr int kCityGrey = 0x707070;                        // (112, 112, 112)
constexpr int kBlack = 0;

class LabelPass : public lakerender_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    std::memcpy(ChartTextColor, kTextGreen, sizeof kTextGreen);
    ASSERT_NE(open(), nullptr);
    objects_ = lakecard_objects::placed_objects();
    ASSERT_FALSE(objects_.empty()) << "the builder's objects";
  }

  // Renders the lake north-up at `scale` into a w × h picture.
  ClError render(double scale, int w = 400, int h = 300, int lines = 0, double e = kLakeE, double n = kLakeN) {
    pic_ = std::make_unique<Picture>(w, h, 0);
    params_ = request_at(e, n, scale);
    params_.iWantContourLines = lines;
    return ClRenderChart(inst_, &params_, &pic_->bitmap, abort_, abortData_);
  }
  // Pixels of colour `rgb` (red in the low byte).
  int count(int rgb) const {
    ClPalette* pal = nullptr;
    ClGetChartPalette(inst_, &pal);
    int n = 0;
    for (unsigned char v : pic_->pixels) n += v < pal->nColorCount && packed(pal->colors[v]) == rgb;
    return n;
  }
  // TRUE when `rgb` is at the pixel of a UTM position of the last render or
  // one of its eight neighbours (the drawing and the pixel call round apart).
  bool near(int e, int n, int rgb) const {
    double lat = 0.0;
    double lon = 0.0;
    lakerender_test::lat_lon(e + 0.5, n + 0.5, 15, &lat, &lon);
    int x = 0;
    int y = 0;
    if (ClCalcPixelCoord(inst_, &params_, &pic_->bitmap, lat, lon, &x, &y) == FALSE) return false;
    ClPalette* pal = nullptr;
    ClGetChartPalette(inst_, &pal);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = x + dx;
        const int py = y + dy;
        if (px < 0 || py < 0 || px >= pic_->bitmap.iWidth || py >= pic_->bitmap.iHeight) continue;
        if (packed(pal->colors[pic_->pixels[static_cast<size_t>(py) * pic_->bitmap.iWidth + px]]) == rgb) return true;
      }
    }
    return false;
  }
  // The colour at a UTM position of the last render; -1 outside.
  int color_at(int e, int n) const {
    double lat = 0.0;
    double lon = 0.0;
    lakerender_test::lat_lon(e + 0.5, n + 0.5, 15, &lat, &lon);
    int x = 0;
    int y = 0;
    if (ClCalcPixelCoord(inst_, &params_, &pic_->bitmap, lat, lon, &x, &y) == FALSE) return -1;
    if (x < 0 || y < 0 || x >= pic_->bitmap.iWidth || y >= pic_->bitmap.iHeight) return -1;
    ClPalette* pal = nullptr;
    ClGetChartPalette(inst_, &pal);
    return packed(pal->colors[pic_->pixels[static_cast<size_t>(y) * pic_->bitmap.iWidth + x]]);
  }
  // The pass alone at exactly `scale` over a blank w × h target centred on
  // the lake (the buffer w × h as well): the colours it drew into the
  // target's palette are counted by count_in().
  int pass_only(double scale, int w, int h, int lines = 0) {
    pic_ = std::make_unique<Picture>(w, h, 0);
    target_ = ClRenderContext{};
    target_.pInstance = inst_;
    PaletteClear(&target_.target.palette);
    int grey = 0;
    PaletteColorAdd(&target_.target.palette, 0x404040, &grey);
    target_.target.iWidth = w;
    target_.target.iHeight = h;
    target_.target.pData = pic_->pixels.data();
    target_.iCenterEasting = static_cast<int>(kLakeE);
    target_.iCenterNorthing = static_cast<int>(kLakeN);
    BmInit(&target_.symbol);
    inst_->dblLastScale = scale;
    DisplayContourText = lines != 0 ? 1 : 0;
    EXPECT_EQ(clError_Success, TextImagesInit(&inst_->textImages, inst_->szPath, 18));
    const int done = SCFPostRotationProcessing(&target_, w, h, static_cast<int>(kLakeE), static_cast<int>(kLakeN),
                                               scale, 0, 0, 1, lines, 0, 0, 0, 0, abort_, abortData_);
    BmDestroy(&target_.symbol);
    TextImagesDestroy(&inst_->textImages);
    return done;
  }
  int count_in(int rgb) const {
    int n = 0;
    for (unsigned char v : pic_->pixels) {
      n += v < target_.target.palette.nColorCount && packed(target_.target.palette.colors[v]) == rgb;
    }
    return n;
  }
  // The colour the pass drew at an object's position.
  int color_in_at(const Obj& o) const {
    int x = 0;
    int yTop = 0;
    GridToTarget(&target_, o.x, o.y, &x, &yTop);
    const int w = target_.target.iWidth;
    const int h = target_.target.iHeight;
    if (x < 0 || yTop < 0 || x >= w || yTop >= h) return -1;
    const unsigned char v = pic_->pixels[static_cast<size_t>(h - 1 - yTop) * w + x];
    return packed(target_.target.palette.colors[v]);
  }
  const Obj& object(const std::string& text) const {
    for (const auto& o : objects_) {
      if (o.text == text) return o;
    }
    static const Obj none{};
    ADD_FAILURE() << text << " is not in objects.txt";
    return none;
  }

  std::vector<Obj> objects_;
  std::unique_ptr<Picture> pic_;
  ClRenderChartParams params_{};
  ClRenderContext target_{};
  ClAbortCallback abort_ = nullptr;
  void* abortData_ = nullptr;
};

TEST(ClNamesOnScreen, TheTableHoldsFourEntriesInTenThousandPixels) {
  EXPECT_EQ(348, NamesOnScreenFor(933, 933));
  EXPECT_EQ(347, NamesOnScreenFor(932, 932));
  EXPECT_EQ(348, NamesOnScreenFor(934, 934));
  EXPECT_EQ(0, NamesOnScreenFor(49, 50));
  EXPECT_EQ(1, NamesOnScreenFor(50, 50));
}

TEST(ClNameLimits, PopulationAndNamesPerCellFollowTheScale) {
  struct Case {
    double scale;
    int lakes, cities;
  } const cases[] = {{15.0, 0, 0}, {50.0, 0, 0}, {50.9, 0, 0}, {51.0, 0, 0}, {57.0, 7, 0}, {60.0, 14, 2}, {150.0, 1428, 200}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.lakes, MinPopulationFor(c.scale, 7)) << c.scale;
    EXPECT_EQ(c.cities, MinPopulationFor(c.scale, 50)) << c.scale;
  }
  // cells of 1024 m on a 933-pixel buffer at 16 m a pixel: 1024² / 16² / 933² × 2048 = 9.6…
  EXPECT_EQ(10, NamesPerTileFor(1024, 1024, 16.0, 933, 933));
  EXPECT_EQ(1, NamesPerTileFor(64, 64, 512.0, 933, 933));
  EXPECT_EQ(0x00707070, PackedTextColor(CityTextColor));
}

TEST_F(LabelPass, AtFifteenMetresTextsShieldsAndLakeNamesButNoSymbolsLabelsOrCities) {
  ASSERT_EQ(1, pass_only(15.0, 933, 933, 1));
  EXPECT_EQ(0, count_in(picture_color("mn7.bmp"))) << "no symbols";
  EXPECT_EQ(0, count_in(picture_color("mn17.bmp")));
  EXPECT_EQ(0, count_in(kBlack)) << "no contour labels";
  EXPECT_EQ(0, count_in(kCityGrey)) << "no city names";
  EXPECT_GT(count_in(PackedTextColor(kTextGreen)), 0) << "chart texts";
  EXPECT_GT(count_in(kLakeBlue), 0) << "lake names";
  EXPECT_GT(count_in(picture_color("sh7a.bmp")), 0) << "the shield of a two-character text";
  EXPECT_GT(count_in(picture_color("sh5001b.bmp")), 0) << "the shield of a three-character text";
  EXPECT_EQ(0, count_in(picture_color("sh7b.bmp")));
  EXPECT_EQ(0, count_in(picture_color("sh5001a.bmp")));
  EXPECT_EQ(0, count_in(picture_color("sh5100a.bmp"))) << "a shield without text is not drawn";
  EXPECT_EQ(0, count_in(picture_color("sh5100b.bmp")));
  EXPECT_EQ(nullptr, NamesOnScreenBuffer) << "the table is freed";
}

TEST_F(LabelPass, AtExactlyTenMetresNeitherSymbolsNorLakeNames) {
  struct Case {
    double scale;
    bool symbols, lakes, texts, cities;
  } const cases[] = {{9.99, true, false, true, false},   {10.0, false, false, true, false},
                     {10.01, false, true, false, false}, {19.99, false, true, false, false},
                     {20.0, false, true, false, false},  {20.01, false, true, false, true}};
  // "Rock pile" lies within the lake's name: where lake names show, the
  // name (its population the priority) takes its place.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    ASSERT_EQ(1, pass_only(c.scale, 933, 933));
    EXPECT_EQ(c.symbols, count_in(picture_color("mn7.bmp")) > 0);
    EXPECT_EQ(c.lakes, count_in(kLakeBlue) > 0);
    EXPECT_EQ(c.texts, color_in_at(object("Rock pile")) == PackedTextColor(kTextGreen));
    EXPECT_EQ(c.cities, count_in(kCityGrey) > 0);
  }
}

TEST_F(LabelPass, ContourLabelsBelowTheirScaleWithContourLinesOnly) {
  ASSERT_EQ(1, pass_only(4.0, 933, 933, 0));
  EXPECT_EQ(0, count_in(kBlack));
  ASSERT_EQ(1, pass_only(4.0, 933, 933, 1));
  EXPECT_GT(count_in(kBlack), 0) << "depth labels in black";
  ASSERT_EQ(1, pass_only(5.0, 933, 933, 1));
  EXPECT_EQ(0, count_in(kBlack)) << "the limit is strict";
}

// The markers lie about 90 pixels from the centre: the drawing turns by the
// negative rotation's 8.8 angle and the pixel call by the positive one, which
// differ by about a degree and a half at 37, so a point far out may part by a
// few pixels; at the markers the disc covers the difference.
TEST_F(LabelPass, MarkersAreDrawnAtThePixelsOfTheirPositions) {
  for (int heading : {0, 37}) {
    SCOPED_TRACE(heading);
    pic_ = std::make_unique<Picture>(800, 480, 0);
    params_ = request_at(kLakeE + 0.5, kLakeN + 0.5, 8.0);
    params_.bIsNorthUp = FALSE;
    params_.iHeadingRotation = heading;
    ASSERT_EQ(clError_Success, ClRenderChart(inst_, &params_, &pic_->bitmap, nullptr, nullptr));
    int markers = 0;
    for (const auto& o : objects_) {
      if (o.kind != 3 || o.value != 7) continue;
      EXPECT_TRUE(near(o.x, o.y, picture_color("mn7.bmp"))) << o.x << " " << o.y;
      ++markers;
    }
    EXPECT_EQ(2, markers);
    EXPECT_GT(count(picture_color("mn17.bmp")), 0) << "the boat ramp's symbol";
    EXPECT_EQ(0, count(kLakeBlue)) << "no lake names below the limit";
  }
}

CL_BOOL abort_after(ClInstanceHandle, void* data) {
  auto* left = static_cast<int*>(data);
  return --*left < 0 ? TRUE : FALSE;
}

TEST_F(LabelPass, AnAbortInThePassLeavesTheImageWithoutNames) {
  int polls = 1 << 30;
  abort_ = abort_after;
  abortData_ = &polls;
  ASSERT_EQ(clError_Success, render(15.0));
  const int total = (1 << 30) - polls;
  ASSERT_GT(total, 8) << "the tiles and at least eight objects of the pass";
  ASSERT_GT(count(kLakeBlue), 0);
  // Stopped at the pass's last objects (the shields): the image is there,
  // no names.
  for (int early : {1, 3}) {
    SCOPED_TRACE(early);
    polls = total - 1 - early;
    EXPECT_EQ(clError_ChartRenderAbort, render(15.0));
    EXPECT_EQ(0, count(kLakeBlue));
    EXPECT_EQ(0, count(PackedTextColor(kTextGreen)));
    EXPECT_EQ(FALSE, inst_->bValid);
    EXPECT_FALSE(pic_->all(0)) << "the chart image is drawn";
    int x = 0;
    int y = 0;
    EXPECT_EQ(FALSE, ClCalcPixelCoord(inst_, &params_, &pic_->bitmap, params_.dblLatitude, params_.dblLongitude, &x, &y));
  }
}

TEST_F(LabelPass, TheDebugBlockIsDrawnAtTheCentreWhenAsked) {
  ASSERT_EQ(1, pass_only(15.0, 400, 300));
  const int withoutDebug = count_in(PackedTextColor(kTextGreen));
  Dbug = 1;
  ASSERT_EQ(1, pass_only(15.0, 400, 300));
  Dbug = 0;
  EXPECT_GT(count_in(PackedTextColor(kTextGreen)), withoutDebug + 100) << "eight lines of counters";
}

}  // namespace

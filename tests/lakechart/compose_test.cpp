// The depth image of a lake view from the builder's card: the level chosen
// for a scale and the coarser levels painted while the view is not covered,
// the contour settings by scale, an abort, a corrupt tile, the colours at the
// lake's points, the scale helpers and the image mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lakecard_env.h"
#include "lakecard_tiles_env.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "lakechart/cl_helmo.h"
#include "lakechart/cl_ihelmo.h"
#include "support/temp_root.h"

namespace {

constexpr int kE0 = 500000;
constexpr int kN0 = 5000000;

// A render of the builder's card into a buffer of `side` pixels.
class Composition : public lakecard_tiles_test::BuiltCard {
 protected:
  Composition() : BuiltCard(932) {}

  int compose(int e, int n, double scale, int contourLines = 0, ClAbortCallback abort = nullptr,
              void* data = nullptr, int side = 932) {
    scale_ = scale;
    BmClear(&inst_->renderBuffer, 0);
    PaletteClear(&inst_->renderBuffer.palette);
    int background = 0;
    PaletteColorAdd(&inst_->renderBuffer.palette, 0x404040, &background);
    return ShoalcraftToQVlinImage(inst_, side, side, e, n, &scale_, 0, 0, 0, 0, 1, contourLines, 0, 0, 0, 0, 0, abort,
                                  data, &dbError_);
  }
  // The colour of the render buffer at a world point (red, green, blue packed as 0xRRGGBB).
  int color_at(int e, int n) {
    CL_POINT p{};
    WorldPointToImagePoint(&p, e, n);
    const BmBitmap& bm = inst_->renderBuffer;
    if (p.x < 0 || p.y < 0 || p.x >= bm.iWidth || p.y >= bm.iHeight) return -1;
    // Image points count y from the top; the bitmap's row 0 is its bottom.
    const int index = bm.pData[static_cast<size_t>(bm.iHeight - 1 - p.y) * bm.iWidth + p.x];
    const ClColor& c = bm.palette.colors[index];
    return c.ucRed << 16 | c.ucGreen << 8 | c.ucBlue;
  }

  double scale_ = 0;
  int dbError_ = -1;
};

TEST_F(Composition, TheLakesPointsShowTheColourOfTheirBand) {
  ASSERT_EQ(compose(kE0, kN0, 4.0), 1);
  EXPECT_EQ(dbError_, 0);
  const auto points = lakecard_tiles_test::oracle_points();
  ASSERT_GT(points.size(), 200u);
  int checked = 0;
  for (const auto& p : points) {
    const int want = DepthColor(p.a, p.b, 0, 0, 1);
    EXPECT_EQ(color_at(p.e, p.n), want) << p.e << " " << p.n << " band " << p.a << "-" << p.b;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(points.size()));
  // Land stays as the card colours it, the corners of the view as the background.
  EXPECT_EQ(color_at(kE0 - 1300, kN0 + 800), 90 << 16 | 140 << 8 | 60);
  // The strip of high-definition coverage south of the centre, not north.
  EXPECT_EQ(color_at(kE0, kN0 - 660), 0x0080FF);
  EXPECT_NE(color_at(kE0, kN0 + 660), 0x0080FF);
  EXPECT_EQ(color_at(kE0 - 1860, kN0 - 1860), 0x404040) << "outside every level";
}

TEST_F(Composition, AScaleCoarserThanLevelOneRendersLevelOne) {
  const struct {
    double scale;
    int last;
    int passes;
  } cases[] = {{5000, 1, 1}, {300, 1, 1}, {256, 1, 1}, {200, 2, 1}, {16, 5, 1}, {8, 6, 1}, {4, 6, 2}, {0.5, 6, 2}};
  for (const auto& c : cases) {
    const int before = nImagePasses;
    ASSERT_EQ(compose(kE0, kN0, c.scale), 1);
    EXPECT_EQ(LastLevelOpened, c.last) << c.scale;
    EXPECT_EQ(nImagePasses - before, c.passes) << c.scale;
  }
}

TEST_F(Composition, AViewPastTheFinestTilesIsFilledFromTheLevelAbove) {
  // Wholly inside the finest level's tiles: one pass.
  int before = nImagePasses;
  ASSERT_EQ(compose(kE0 - 600, kN0, 4.0, 0, nullptr, nullptr, 60), 1);
  EXPECT_EQ(nImagePasses - before, 1);
  EXPECT_EQ(LastLevelOpened, 7);
  // East of it (the finest level covers the west half): level 6 paints it.
  before = nImagePasses;
  ASSERT_EQ(compose(kE0 + 600, kN0, 4.0, 0, nullptr, nullptr, 200), 1);
  EXPECT_EQ(nImagePasses - before, 2);
  EXPECT_EQ(LastLevelOpened, 6);
  int east = 0;
  for (const auto& p : lakecard_tiles_test::oracle_points()) {
    if (p.e > kE0 + 250 && p.e < kE0 + 950 && p.n > kN0 - 350 && p.n < kN0 + 350) {
      EXPECT_EQ(color_at(p.e, p.n), DepthColor(p.a, p.b, 0, 0, 1)) << p.e << " " << p.n;
      ++east;
    }
  }
  EXPECT_GT(east, 10);
}

TEST_F(Composition, ContourLinesAndLabelsByScale) {
  const struct {
    double scale;
    int lines;
    int shown;
    int labels;
  } cases[] = {{15, 3, 5, 0}, {20, 3, 5, 0}, {20.5, 3, 0, 0}, {25, 3, 0, 0}, {10, 3, 3, 0},
               {8, 3, 3, 0},  {5, 3, 3, 1},  {4, 3, 3, 1},    {4, 0, 0, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(compose(kE0, kN0, c.scale, c.lines, nullptr, nullptr, 100), 1);
    EXPECT_EQ(ShowContourLines, c.shown) << c.scale;
    EXPECT_EQ(DisplayContourText, c.labels) << c.scale;
  }
}

struct AbortCount {
  int calls = 0;
  int after = 3;
  ClInstanceHandle seen = nullptr;
};

CL_BOOL abort_after(ClInstanceHandle h, void* data) {
  auto* a = static_cast<AbortCount*>(data);
  a->seen = h;
  return ++a->calls >= a->after ? TRUE : FALSE;
}

TEST_F(Composition, AnAbortAfterTheThirdTileInvalidatesTheBuffers) {
  AllocateImageTileBuffer(2);
  ASSERT_NE(ImageTileBuffer, nullptr);
  for (int i = 0; i < 2; ++i) reinterpret_cast<ImageTile*>(ImageTileBuffer + i * IMAGE_TILE_ENTRY_BYTES)->level = 7;
  AbortCount a;
  EXPECT_EQ(compose(kE0, kN0, 4.0, 0, abort_after, &a), 0);
  EXPECT_EQ(a.calls, 3);
  EXPECT_EQ(a.seen, inst_);
  EXPECT_EQ(FidIndex, nullptr);
  EXPECT_EQ(ReadBufferLength, 0);
  EXPECT_EQ(nInBuffer, 0);
  EXPECT_EQ(NumOpenedFiles, 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(reinterpret_cast<ImageTile*>(ImageTileBuffer + i * IMAGE_TILE_ENTRY_BYTES)->level, 0);
  }
  AbortCount never{0, 1000000, nullptr};
  EXPECT_EQ(compose(kE0, kN0, 4.0, 0, abort_after, &never), 1);
  EXPECT_GT(never.calls, 30) << "asked after every tile";
}

// With Dbug on, the passes and the stretches keep their milliseconds: the
// clock moves 7 ms at every ask of the abort callback (inside the pass,
// outside any stretch).
struct ClockedAsk {
  int calls = 0;
  int after = 1000000;
};
CL_BOOL ask_on_the_clock(ClInstanceHandle, void* data) {
  auto* a = static_cast<ClockedAsk*>(data);
  svc_clock::advance_ms(7);
  return ++a->calls >= a->after ? TRUE : FALSE;
}

TEST_F(Composition, PassesAndStretchesKeepTheirTimes) {
  svc_clock::use_virtual();
  Dbug = 1;
  for (const int after : {1000000, 3}) {
    SCOPED_TRACE(after);
    ClockedAsk ask{0, after};
    const long long pass = nImagePassTime;
    const long long stretch = nTileStretchTime;
    const int passes = nImagePasses;
    const int tiles = nTilesStretched;
    EXPECT_EQ(compose(kE0, kN0, 4.0, 0, ask_on_the_clock, &ask), after == 3 ? 0 : 1);
    EXPECT_GT(ask.calls, 0);
    EXPECT_GT(nImagePasses, passes);
    EXPECT_EQ(nTilesStretched - tiles, ask.calls) << "one ask after every tile";
    EXPECT_EQ(nImagePassTime - pass, 7LL * ask.calls);
    EXPECT_EQ(nTileStretchTime - stretch, 0) << "the clock stood still in every stretch";
  }
  Dbug = 0;
  const long long pass = nImagePassTime;
  ClockedAsk ask;
  EXPECT_EQ(compose(kE0, kN0, 4.0, 0, ask_on_the_clock, &ask), 1);
  EXPECT_EQ(nImagePassTime, pass) << "no times without Dbug";
  test_support::end_virtual_clock();
}

// A contour track that appears or goes away drops the buffered tile images
// before the next pass; a pass with the same state keeps them. The view lies
// off the card, so that no tile is read into the buffer.
TEST_F(Composition, AContourTrackShownOrRemovedDropsTheBufferedTiles) {
  AllocateImageTileBuffer(2);
  ASSERT_NE(ImageTileBuffer, nullptr);
  const int lastCommand = iHelmoLastCommand;
  IHELMOCONTOUR track{};
  track.iCommand = IHELMO_CMD_SELECTION;
  iHelmoLastCommand = IHELMO_CMD_SELECTION;  // no command change to clear the buffer
  const auto pass = [&](IHELMOCONTOUR* record) {
    for (int i = 0; i < 2; ++i) reinterpret_cast<ImageTile*>(ImageTileBuffer + i * IMAGE_TILE_ENTRY_BYTES)->level = 7;
    double scale = 4.0;
    int dbError = -1;
    EXPECT_EQ(ShoalcraftToQVlinImage_internal(inst_, 100, 100, kE0 + 4000000, kN0, &scale, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                              0, 0, nullptr, nullptr, &dbError, record),
              1);
    return reinterpret_cast<ImageTile*>(ImageTileBuffer)->level == 0;
  };
  pass(nullptr);
  const struct {
    bool track;
    bool dropped;
  } passes[] = {{false, false}, {true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& p : passes) EXPECT_EQ(pass(p.track ? &track : nullptr), p.dropped) << p.track;
  iHelmoLastCommand = lastCommand;
}

TEST_F(Composition, WithoutAnInstanceTilesAreReadButNothingPainted) {
  BmClear(&inst_->renderBuffer, 9);
  const int before = nTilesStretched;
  double scale = 4.0;
  int dbError = -1;
  EXPECT_EQ(ShoalcraftToQVlinImage(nullptr, 932, 932, kE0, kN0, &scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, nullptr,
                                   nullptr, &dbError),
            1);
  EXPECT_EQ(nTilesStretched, before);
  EXPECT_EQ(inst_->renderBuffer.pData[932 * 466 + 466], 9);
  EXPECT_EQ(dbError, 0);
}

TEST_F(Composition, SnappingWritesTheLevelScaleBack) {
  double scale = 5.0;
  int dbError = 0;
  ASSERT_EQ(ShoalcraftToQVlinImage(inst_, 100, 100, kE0, kN0, &scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, nullptr,
                                   nullptr, &dbError),
            1);
  EXPECT_DOUBLE_EQ(scale, 4.0);
  scale = 5.0;
  ASSERT_EQ(ShoalcraftToQVlinImage(inst_, 100, 100, kE0, kN0, &scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, nullptr,
                                   nullptr, &dbError),
            1);
  EXPECT_DOUBLE_EQ(scale, 5.0);
}

TEST_F(Composition, ScaleHelpersOfTheCardsLevels) {
  // Levels of 512, 256, … 4 metres a pixel.
  const struct {
    double scale;
    int index;
    double adjusted;
  } cases[] = {
      {5000, 0, 5000}, {512, 0, 512}, {511, 1, 512}, {384, 1, 256}, {385, 1, 512}, {300, 1, 256},
      {6, 7, 4},       {6.01, 7, 8},  {4, 7, 4},     {3, 7, 4},     {0.1, 7, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetClosestScaleIndex(c.scale), c.index) << c.scale;
    EXPECT_DOUBLE_EQ(AdjustToClosestScale(c.scale), c.adjusted) << c.scale;
  }
  const int levels = NumGrids;
  NumGrids = 0;
  EXPECT_EQ(GetClosestScaleIndex(10), -1);
  EXPECT_DOUBLE_EQ(AdjustToClosestScale(10), 10);
  NumGrids = levels;
}

TEST_F(Composition, ImageModeSizesTheTileBufferOnce) {
  InitialImageTileSize = 4;
  SetSCFImageMode(-5);  // a known mode to start from
  SetSCFImageMode(2);
  ASSERT_NE(ImageTileBuffer, nullptr);
  EXPECT_EQ(MAXBUFFEREDIMAGETILES, 2);
  reinterpret_cast<ImageTile*>(ImageTileBuffer)->level = 3;
  SetSCFImageMode(2);
  EXPECT_EQ(reinterpret_cast<ImageTile*>(ImageTileBuffer)->level, 3) << "the same mode again does nothing";
  SetSCFImageMode(1);
  EXPECT_EQ(MAXBUFFEREDIMAGETILES, 2) << "an existing buffer keeps its size";
  EXPECT_EQ(reinterpret_cast<ImageTile*>(ImageTileBuffer)->level, 0);
  SCFToQVClose();
  EXPECT_EQ(ImageTileBuffer, nullptr);
  SetSCFImageMode(1);
  EXPECT_EQ(ImageTileBuffer, nullptr) << "the mode did not change";
  SetSCFImageMode(0);
  EXPECT_EQ(MAXBUFFEREDIMAGETILES, 0);
  SetSCFImageMode(1);
  ASSERT_NE(ImageTileBuffer, nullptr);
  EXPECT_EQ(MAXBUFFEREDIMAGETILES, 4);
  SCFToQVClose();
  SetSCFImageMode(7);
  EXPECT_EQ(ImageTileBuffer, nullptr);
  EXPECT_EQ(MAXBUFFEREDIMAGETILES, 0);
  SetOverlayInProgressSC(1);
  EXPECT_EQ(g_bRenderingOverlay, 1);
  SetOverlayInProgressSC(0);
}

// ---- Decoded tiles kept for the next view ----

struct Rendered {
  std::vector<unsigned char> pixels;
  std::vector<unsigned char> palette;
  long long bytesRead;
};

class KeptTiles : public Composition {
 protected:
  void SetUp() override {
    Composition::SetUp();
    EmptyDecodedTiles();
  }
  void TearDown() override {
    EmptyDecodedTiles();
    Composition::TearDown();
  }
  Rendered render(int e, int n, double scale = 4.0) {
    EXPECT_EQ(compose(e, n, scale), 1);
    EXPECT_EQ(dbError_, 0);
    const BmBitmap& bm = inst_->renderBuffer;
    const auto* colours = reinterpret_cast<const unsigned char*>(bm.palette.colors);
    return Rendered{std::vector<unsigned char>(bm.pData, bm.pData + static_cast<size_t>(bm.iWidth) * bm.iHeight),
                    std::vector<unsigned char>(colours, colours + 3 * bm.palette.nColorCount), totread};
  }
};

TEST_F(KeptTiles, ARepeatedViewIsDrawnFromThemPixelForPixelWithoutReadingTheRecords) {
  const Rendered first = render(kE0 + 300, kN0 - 200);
  EXPECT_GT(DecodedTilesKept(), 0);
  const Rendered again = render(kE0 + 300, kN0 - 200);
  EXPECT_EQ(again.pixels, first.pixels);
  EXPECT_EQ(again.palette, first.palette);
  EXPECT_LT(again.bytesRead, first.bytesRead / 4) << "the records are not read again";
  // Dropped, they are read and decoded again to the same picture.
  EmptyDecodedTiles();
  EXPECT_EQ(DecodedTilesKept(), 0);
  const Rendered fresh = render(kE0 + 300, kN0 - 200);
  EXPECT_EQ(fresh.pixels, first.pixels);
  EXPECT_EQ(fresh.bytesRead, first.bytesRead);
}

TEST_F(KeptTiles, AMovedViewDrawsAsFromTheCard) {
  // Half the tiles of the second view were kept from the first.
  (void)render(kE0, kN0);
  const Rendered moved = render(kE0 + 700, kN0 + 500);
  EmptyDecodedTiles();
  const Rendered fromCard = render(kE0 + 700, kN0 + 500);
  EXPECT_EQ(moved.pixels, fromCard.pixels);
  EXPECT_EQ(moved.palette, fromCard.palette);
}

TEST_F(KeptTiles, TheyAreBoundedAndGoWithTheCardOrTheBufferedImages) {
  // The whole finest level fills them; a view of a coarser level then
  // replaces some, and the number kept stays.
  const int before = nTilesStretched;
  (void)render(kE0, kN0);
  ASSERT_GE(nTilesStretched - before, 64);
  EXPECT_EQ(DecodedTilesKept(), 64);
  const Rendered coarse = render(kE0, kN0, 16.0);
  EXPECT_EQ(DecodedTilesKept(), 64);
  EmptyDecodedTiles();
  EXPECT_EQ(render(kE0, kN0, 16.0).pixels, coarse.pixels);
  ClearImageTileBuffer();
  EXPECT_EQ(DecodedTilesKept(), 0);
  (void)render(kE0, kN0);
  EXPECT_GT(DecodedTilesKept(), 0);
  ASSERT_GT(SCFToQVInit(inst_, nullptr), 0);
  EXPECT_EQ(DecodedTilesKept(), 0);
  (void)render(kE0, kN0);
  const std::string prefix = MapPrefix;
  SCFSelectMap(prefix.c_str());
  EXPECT_EQ(DecodedTilesKept(), 0);
}

TEST_F(KeptTiles, EachHitIsACopyOfItsOwnForTheCallerToChange) {
  // A view composed first sets the card's level up for the tile reads below,
  // as it does in the unit; its kept tiles are dropped, so the first read
  // decodes and keeps the tile and the second is a hit.
  (void)render(kE0, kN0);
  EmptyDecodedTiles();
  // The first tile of the view twice: the caller's changes to the first copy
  // (the palette conversion, the contour track's recolouring) reach neither
  // the kept tile nor the next copy.
  const auto first_tile = [&]() {
    CL_POINT tp{};
    double scale = 4.0;
    EXPECT_EQ(GetSCFImageInit(932, 932, kE0, kN0, scale, -1, 'A', 0, 1, 0, 0, 0, &tp), 1);
    int dbError = 0;
    ImageTile* t = GetSCFImageTile(&tp, 1, nullptr, &dbError);
    GetSCFImageTerminate();
    return t;
  };
  ImageTile* a = first_tile();
  ASSERT_NE(a, nullptr);
  const int bytes = a->TileWidth * a->TileHeight;
  const std::vector<unsigned char> pixels(a->pPixels, a->pPixels + bytes);
  const CL_RGBQUAD entry = a->palette[3];
  std::fill(a->pPixels, a->pPixels + bytes, static_cast<unsigned char>(77));
  a->palette[3] = CL_RGBQUAD{1, 2, 3, 4};
  ImageTile* b = first_tile();
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(b->pPixels, TileData(b) + BMP_PIXELS_AT);
  EXPECT_EQ(std::vector<unsigned char>(b->pPixels, b->pPixels + bytes), pixels);
  EXPECT_EQ(QuadValue(b->palette[3]), QuadValue(entry));
  cl_free(a);
  cl_free(b);
}

TEST_F(KeptTiles, APassThatPaintsNothingTakesTheirRecordsAlone) {
  const Rendered first = render(kE0, kN0);
  CL_POINT tp{};
  ASSERT_EQ(GetSCFImageInit(932, 932, kE0, kN0, 4.0, -1, 'A', 0, 1, 0, 0, 0, &tp), 1);
  int dbError = 0;
  CL_POINT again = tp;
  ImageTile* whole = GetSCFImageTile(&tp, 1, nullptr, &dbError);
  SetTileImagesWanted(0);
  ImageTile* record = GetSCFImageTile(&again, 1, nullptr, &dbError);
  SetTileImagesWanted(1);
  GetSCFImageTerminate();
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->pPixels, nullptr);
  EXPECT_EQ(record->cellId, whole->cellId);
  EXPECT_EQ(record->scrX, whole->scrX);
  EXPECT_EQ(record->scrWidth, whole->scrWidth);
  EXPECT_EQ(record->colorCount, whole->colorCount);
  EXPECT_EQ(std::memcmp(record->palette, whole->palette, sizeof whole->palette), 0);
  cl_free(whole);
  cl_free(record);
  // The render's held pass takes them so, and the picture is as it was.
  EXPECT_EQ(render(kE0, kN0).pixels, first.pixels);
}

// The builder's card with the first record of the finest level's west file spoilt.
class SpoiltComposition : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    ASSERT_EQ(std::system(("cp -r '" + lakecard_tiles_test::card_folder() + "' '" + dir_.path() + "/'").c_str()), 0);
    const std::string file = dir_.path() + "/ScMaster/mn27A.bin";
    auto bytes = lakecard_test::read_bytes(file);
    const std::uint32_t length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
    for (std::uint32_t i = 0; i < length; ++i) bytes[8 + i] = static_cast<std::uint8_t>(i * 37 + 11);
    lakecard_test::write_bytes(file, bytes);
    inst_ = lakecard_tiles_test::make_instance(dir_.path() + "/ScMaster/", 400);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(SCFToQVInit(inst_, nullptr), 15);
  }
  void TearDown() override { lakecard_tiles_test::drop_instance(inst_); }

  lakechart_test::InstalledHeap heap_{12u << 20};
  lakechart_test::FileLayerState files_;
  lakecard_tiles_test::CardGlobals globals_;
  test_support::TempRoot dir_{test_support::kFolderOnly};
  ClInstance* inst_ = nullptr;
};

TEST_F(SpoiltComposition, ACorruptRecordSetsTheCardErrorAndTheNextSubFileStillDraws) {
  // Level 6 is left out by the view lying wholly inside the finest level:
  // only level 7's two files are read.
  double scale = 4.0;
  int dbError = 0;
  BmClear(&inst_->renderBuffer, 0);
  PaletteClear(&inst_->renderBuffer.palette);
  const int before = nTilesStretched;
  EXPECT_EQ(ShoalcraftToQVlinImage(inst_, 400, 400, kE0 - 800, kN0, &scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, nullptr,
                                   nullptr, &dbError),
            1);
  EXPECT_EQ(dbError, 1);
  EXPECT_GT(nTilesStretched - before, 0) << "sub-file B drew";
  CL_POINT p{};
  WorldPointToImagePoint(&p, kE0 - 600, kN0);
  const int index = inst_->renderBuffer.pData[static_cast<size_t>(p.y) * 400 + p.x];
  const ClColor& c = inst_->renderBuffer.palette.colors[index];
  EXPECT_EQ(c.ucRed << 16 | c.ucGreen << 8 | c.ucBlue, DepthColor(40, 50, 0, 0, 1));
}

}  // namespace

// The raster tile: the block ids it takes, what it keeps from the chart and
// the block, decoding at PreRender, drawing for a target (direct: the part
// of the image under the target into the unit square; otherwise through the
// tile-to-target transform), the level drawing, the z-order forms, the
// settings' raster transparency, a chart that is gone, and the writer's own
// PNG and JPEG tiles drawn 1:1 against Pillow's decode of them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tovrine/duz_tile_stack.h"
#include "tests/tovrine/duz_thrown.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzRasterTile.h"

namespace duz_raster_tile_test {
namespace {

using namespace DuzLib;
using duz_tile_stack::Charts;

// Every pixel tells where it lies: red the column, green the row.
QRgb Pattern(int x, int y) { return qRgb(x, y, 77); }

// Column and row run from 0 to 255, so each fits one 8-bit channel and no two pixels share a
// colour. The tests ask for PNG, which is lossless, so decoded pixels can be compared with Pattern
// exactly.
QByteArray PatternImage(const char* format) {
  QImage image(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) image.setPixel(x, y, Pattern(x, y));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // QImage::save writes to an open device, so the buffer is opened first; it writes straight into
  // bytes.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

QByteArray SolidRed() {
  QImage image(256, 256, QImage::Format_RGB32);
  image.fill(qRgb(255, 0, 0));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The id is a plain int cast to the enum, so a test can also pass ids that a raster tile must
// refuse.
DuzBlockPtr Block(const QByteArray& bytes, int blockId, DuzBlockFlags flags = DuzBlockFlags_None) {
  return DuzBlockPtr::create(bytes, static_cast<DuzBlockId>(blockId), flags, 0);
}

// Starting from alpha 0 lets a test tell untouched pixels from drawn ones, since the pattern
// itself is opaque.
QImage Clear(int w, int h) {
  QImage out(w, h, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  return out;
}

// Looks at alpha alone, so a black pixel that was drawn still counts. It needs an image with an
// alpha channel: an RGB32 image reads as opaque throughout and would never be blank.
bool Blank(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) return false;
    }
  }
  return true;
}

// The charts are built once and shared by the whole suite, while each test opens its own alpha_. A
// tile hands its chart back through a weak pointer, so alpha_ is what keeps the chart alive while
// a test draws.
class RasterTileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_ = new Charts();
    ASSERT_TRUE(charts_->ok()) << charts_->printed();
  }
  static void TearDownTestSuite() {
    delete charts_;
    charts_ = nullptr;
  }
  void SetUp() override {
    alpha_ = charts_->Open("alpha", "alpha.duz");
    ASSERT_TRUE(alpha_);
  }

  // A loaded, decoded PNG tile of the pattern on the Photo layer (1).
  DuzRasterTilePtr PatternTile(DuzTileId id) {
    // PreRender has to come before Render: it decodes the picture, and a tile not yet decoded
    // draws nothing.
    DuzRasterTilePtr tile = DuzRasterTile::Create(id, 1, Block(PatternImage("PNG"), 256), alpha_, {}, 0, true);
    tile->PreRender(id, 1.0);
    return tile;
  }

  static Charts* charts_;
  DuzFilePtr alpha_;
};
Charts* RasterTileTest::charts_ = nullptr;

TEST_F(RasterTileTest, TakesOnlyRasterBlocks) {
  struct Case {
    int blockId;
    std::string thrown;
    DuzRasterTile::ImageType type;
    const char* text;
  };
  // The bytes are PNG in each case, even under id 257, so the image type must come from the block
  // id and not from the content. A null text marks an id that is refused.
  const Case cases[] = {
      {256, "nothing", DuzRasterTile::ImageType_Png, "PNG"},
      {257, "nothing", DuzRasterTile::ImageType_Jpeg, "JPG"},
      {255, "DuzException: Invalid raster block", {}, nullptr},
      {516, "DuzException: Invalid raster block", {}, nullptr},
      {531, "DuzException: Invalid raster block", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockId);
    DuzRasterTilePtr tile;
    EXPECT_EQ(duz_test::KindThrownBy([&] {
                tile = DuzRasterTile::Create(DuzTileId(1, 0, 1), 1, Block(PatternImage("PNG"), c.blockId), alpha_,
                                             {}, 0, true);
              }),
              c.thrown);
    // For a refused id the exception leaves the lambda before the assignment, so tile is still
    // null and must not be dereferenced below.
    if (c.text == nullptr) continue;
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->m_imageType, c.type);
    EXPECT_EQ(tile->imageTypeToString(), c.text);
  }
  // A null block ends in the same exception as a wrong id, here through the constructor instead of
  // Create.
  EXPECT_EQ(duz_test::KindThrownBy([&] { DuzRasterTile(DuzTileId(1, 0, 1), 1, DuzBlockPtr(), alpha_, true); }),
            "DuzException: Invalid raster block");
}

TEST_F(RasterTileTest, KeepsTheChartsAndTheBlocksFacts) {
  const DuzBlockPtr block = Block(PatternImage("PNG"), 256, DuzBlockFlags_Opaque);
  const DuzRasterTilePtr tile = DuzRasterTile::Create(DuzTileId(1, 0, 1), 1, block, alpha_, {}, 123456, true);
  // Create fills in the tile's weak pointer to itself; a tile built directly by the constructor
  // has none, as checked further down.
  EXPECT_EQ(tile->m_self.toStrongRef(), tile);
  EXPECT_TRUE(tile->m_loaded);
  EXPECT_EQ(tile->m_tileSize, 256);
  EXPECT_FLOAT_EQ(tile->GetZOrder(), 0.5f);
  EXPECT_TRUE(tile->opaque());
  EXPECT_TRUE(tile->isRaster());
  // The load time given is replaced by load's own milliseconds.
  EXPECT_LT(tile->getDecodeMSecs(), 123456);
  // The compressed bytes are the block's, not a copy; nothing decoded yet.
  EXPECT_EQ(tile->m_imageData.constData(), block->Data().constData());
  EXPECT_TRUE(tile->m_image.isNull());
  EXPECT_EQ(tile->file().toStrongRef(), alpha_);
  EXPECT_TRUE(tile->GetObjects().empty());
  EXPECT_TRUE(tile->GetRenderItems().isNull());
  EXPECT_TRUE(tile->GetRenderItems(TileIdPtr::create(2, 0, 2)).isNull());
  EXPECT_TRUE(tile->GetEncRenderItems().isNull());

  // The other constructor: no self pointer; a block without the flag is not opaque.
  const DuzRasterTile plain(DuzTileId(1, 0, 1), 1, Block(PatternImage("PNG"), 257), alpha_, true);
  EXPECT_FALSE(plain.opaque());
  EXPECT_TRUE(plain.m_self.isNull());
  EXPECT_FLOAT_EQ(plain.GetZOrder(), 0.5f);

  // A default-built tile has no chart and no block: it counts as not loaded and answers z-order 0.
  const DuzRasterTile empty;
  EXPECT_FALSE(empty.m_loaded);
  EXPECT_TRUE(empty.m_image.isNull());
  EXPECT_EQ(empty.GetZOrder(), 0);
}

TEST_F(RasterTileTest, DecodesOnceAtPreRenderAndRetriesBadBytes) {
  const DuzRasterTilePtr tile =
      DuzRasterTile::Create(DuzTileId(1, 0, 1), 1, Block(PatternImage("PNG"), 256), alpha_, {}, 0, true);
  QImage before = Clear(256, 256);
  {
    QPainter painter(&before);
    // The last flag before the transform chooses the drawing: false goes through the
    // tile-to-target transform, true draws directly into the unit square.
    tile->Render(painter, 1.0, DuzTileId(1, 0, 1), false, true, false, QTransform());
  }
  EXPECT_TRUE(Blank(before)) << "drawn before PreRender";
  tile->PreRender(DuzTileId(1, 0, 1), 1.0);
  ASSERT_FALSE(tile->m_image.isNull());
  // A newly decoded QImage would carry a new cache key, so an unchanged key shows that the second
  // PreRender, even for another target, kept the first picture.
  const qint64 decoded = tile->m_image.cacheKey();
  tile->PreRender(DuzTileId(2, 0, 2), 1.0);
  EXPECT_EQ(tile->m_image.cacheKey(), decoded);

  const DuzRasterTilePtr bad =
      DuzRasterTile::Create(DuzTileId(1, 0, 1), 1, Block(QByteArray("not a picture"), 256), alpha_, {}, 0, true);
  // Bytes that can't be decoded raise no exception; m_image just stays null, and Render then
  // leaves the target untouched.
  bad->PreRender(DuzTileId(1, 0, 1), 1.0);
  EXPECT_TRUE(bad->m_image.isNull());
  QImage out = Clear(256, 256);
  {
    QPainter painter(&out);
    bad->Render(painter, 1.0, DuzTileId(1, 0, 1), false, true, true, QTransform());
  }
  EXPECT_TRUE(Blank(out));
  // Tried again at the next PreRender.
  bad->m_imageData = PatternImage("PNG");
  bad->PreRender(DuzTileId(1, 0, 1), 1.0);
  EXPECT_FALSE(bad->m_image.isNull());
}

TEST_F(RasterTileTest, DirectDrawingTakesThePartUnderTheTarget) {
  struct Case {
    DuzTileId tile;
    DuzTileId target;
    int side;  // source square side, 0: nothing drawn
    int sx, sy;
  };
  // With n levels between tile and target, the source side is 256 / 2^n and its corner is (target
  // - tile * 2^n) * side, for column and row alike. For tile (1, 2, 3) and target (5, 11, 5), n is
  // 2 and the side 64; column 5 - 4 = 1 gives 64 and row 11 - 8 = 3 gives 192. The last two rows
  // use gaps of 31 and 32 levels, where 2^n no longer fits a signed 32-bit int, and must also draw
  // nothing.
  const Case cases[] = {
      {DuzTileId(1, 0, 1), DuzTileId(1, 0, 1), 256, 0, 0},
      // two levels down, column 4x + 1, row 4y + 3
      {DuzTileId(1, 2, 3), DuzTileId(5, 11, 5), 64, 64, 192},
      {DuzTileId(1, 0, 1), DuzTileId(2, 1, 2), 128, 0, 128},
      // eight levels down: one pixel; nine: nothing left of the tile size
      {DuzTileId(1, 0, 1), DuzTileId(256 + 255, 255, 9), 1, 255, 255},
      {DuzTileId(1, 0, 1), DuzTileId(512, 0, 10), 0, 0, 0},
      {DuzTileId(0, 0, 0), DuzTileId(5, 7, 31), 0, 0, 0},
      {DuzTileId(0, 0, 0), DuzTileId(5, 7, 32), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.ToString().toStdString());
    const DuzRasterTilePtr tile = PatternTile(c.tile);
    // The canvas is as large as the source square, so the part is drawn 1:1 and can be compared
    // without scaling effects. Where nothing should appear, 8 pixels a side are enough to see
    // that.
    const int side = c.side == 0 ? 8 : c.side;
    QImage out = Clear(side, side);
    {
      QPainter painter(&out);
      painter.scale(side, side);  // the unit square is the whole image
      tile->Render(painter, 1.0, c.target, false, true, true, QTransform());
      EXPECT_EQ(painter.transform(), QTransform::fromScale(side, side)) << "painter not restored";
    }
    if (c.side == 0) {
      EXPECT_TRUE(Blank(out));
      continue;
    }
    int wrong = 0;
    for (int y = 0; y < side; ++y) {
      // Mismatches are summed so that a failure gives one number instead of up to 65536 messages.
      // Pattern's colours have alpha 255, so a pixel left transparent counts as wrong too.
      for (int x = 0; x < side; ++x) wrong += out.pixel(x, y) != Pattern(c.sx + x, c.sy + y);
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(RasterTileTest, DrawingThroughTheTransformToTheTarget) {
  const DuzRasterTilePtr tile = PatternTile(DuzTileId(1, 0, 1));
  // The tile itself at the painter's translation.
  QImage same = Clear(300, 300);
  {
    QPainter painter(&same);
    painter.translate(5, 7);
    tile->Render(painter, 1.0, DuzTileId(1, 0, 1), false, true, false, QTransform());
  }
  EXPECT_EQ(same.pixel(5, 7), Pattern(0, 0));
  EXPECT_EQ(same.pixel(5 + 255, 7 + 255), Pattern(255, 255));
  EXPECT_EQ(same.pixel(5 + 100, 7 + 30), Pattern(100, 30));
  // The tile covers columns 5 to 260, so columns 4 and 261 are the first ones outside it and must
  // stay clear.
  EXPECT_EQ(qAlpha(same.pixel(4, 7)), 0);
  EXPECT_EQ(qAlpha(same.pixel(5 + 256, 7)), 0);

  // Its north-east child: the tile's top-right quarter doubled.
  QImage child = Clear(256, 256);
  {
    QPainter painter(&child);
    tile->Render(painter, 1.0, DuzTileId(3, 0, 2), false, true, false, QTransform());
  }
  // Child column 3 - 2 * 1 = 1 and row 0 put the source quarter at (128, 0). Each of its pixels
  // covers two by two, so (10, 20) comes from (128 + 5, 0 + 10) = (133, 10).
  EXPECT_EQ(child.pixel(10, 20), Pattern(133, 10));
  EXPECT_EQ(child.pixel(255, 255), Pattern(255, 127));
  EXPECT_EQ(child.pixel(0, 0), Pattern(128, 0));
}

TEST_F(RasterTileTest, TargetOutsideTheTileIsRefusedWithThePainterRestored) {
  const DuzRasterTilePtr tile = PatternTile(DuzTileId(1, 0, 1));
  QImage out = Clear(16, 16);
  QPainter painter(&out);
  painter.translate(3, 4);
  // The three refusals differ: a parent one level up, a neighbour on the same level, and a tile
  // one level deeper whose parent is (0, 0, 1), not this tile.
  for (const DuzTileId& target : {DuzTileId(0, 0, 0), DuzTileId(0, 0, 1), DuzTileId(0, 0, 2)}) {
    EXPECT_EQ(duz_test::KindThrownBy([&] { tile->Render(painter, 1.0, target, false, true, true, QTransform()); }),
              "DuzException: Target tile is not a child of this tile!");
    // The exception must not leave a changed transform behind, because the caller goes on using
    // the same painter.
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 4));
  }
  // The painter lives in the same scope as the image, so it is ended by hand before the pixels are
  // read.
  painter.end();
  EXPECT_TRUE(Blank(out));
}

// The level form draws the whole image over the tile's square in tile units
// (256 a side), placed by the painter's transform once: at scale 1 and
// translation (3, 5) pixel for pixel from (3, 5); at scale 0.5 (or 0.7, which
// an integer scale would have lost) the image shrunk into 128 (179) pixels.
TEST_F(RasterTileTest, LevelDrawingCoversTheTileSquareOnce) {
  const DuzRasterTilePtr tile = PatternTile(DuzTileId(1, 0, 1));
  QImage one = Clear(300, 300);
  {
    QPainter painter(&one);
    painter.translate(3, 5);
    // This overload takes two numbers where the others take a scale and a target tile id; it draws
    // the whole tile, not a part of it.
    tile->Render(painter, 1, 1.0, false, true, false, QTransform());
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 5));
  }
  EXPECT_EQ(one.pixel(3, 5), Pattern(0, 0));
  // This pixel would show a translation applied twice: the image would then begin at (6, 10) and
  // give Pattern(0, 0) here.
  EXPECT_EQ(one.pixel(6, 10), Pattern(3, 5));
  EXPECT_EQ(one.pixel(3 + 255, 5 + 255), Pattern(255, 255));
  EXPECT_EQ(qAlpha(one.pixel(2, 5)), 0);
  EXPECT_EQ(qAlpha(one.pixel(3 + 256, 5)), 0);
  const struct {
    double scale;
    int side;
  } cases[] = {{0.5, 128}, {0.7, 179}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    QImage shrunk = Clear(256, 256);
    {
      QPainter painter(&shrunk);
      painter.scale(c.scale, c.scale);
      tile->Render(painter, 1, 1.0, false, true, false, QTransform());
    }
    // At 0.7 the image is 179.2 pixels wide, so pixel 178 must be covered and 180 clear; 179 is
    // only partly covered and is left unchecked. A scale applied twice would fail here too: 0.5
    // would give 64 pixels and leave 127 empty.
    EXPECT_NE(qAlpha(shrunk.pixel(c.side - 1, c.side - 1)), 0);
    EXPECT_EQ(qAlpha(shrunk.pixel(c.side + 1, c.side + 1)), 0);
    EXPECT_EQ(qAlpha(shrunk.pixel(c.side + 1, 0)), 0);
  }
}

TEST_F(RasterTileTest, ZOrderFormsDrawOnlyTheTilesZOrder) {
  const DuzRasterTilePtr tile = PatternTile(DuzTileId(1, 0, 1));
  for (const double asked : {-100.0, 0.0, 0.5, 0.7, 1000.0}) {
    // The answer is the tile's own z-order whatever is asked, even for a value above it, so it
    // doesn't tell a caller that nothing is left.
    EXPECT_EQ(tile->GetNextObjectZOrder(asked), static_cast<double>(0.5f)) << asked;
  }
  struct Case {
    double zOrder;
    bool drawn;
  };
  // 0.5f is exact in binary, so the cast to double loses nothing. 0.5001 shows that a gap of
  // 0.0001 already counts as another z-order.
  for (const Case c : {Case{static_cast<double>(0.5f), true}, Case{0.5001, false}, Case{0.0, false}}) {
    SCOPED_TRACE(c.zOrder);
    QImage target = Clear(8, 8);
    QImage level = Clear(8, 8);
    {
      QPainter painter(&target);
      painter.scale(8, 8);
      tile->RenderZOrder(painter, 1.0, c.zOrder, DuzTileId(1, 0, 1), true, QTransform());
    }
    {
      QPainter painter(&level);
      // At half scale the tile still spans 128 pixels, more than the 8-pixel canvas, so a drawn
      // level can't be missed.
      painter.scale(0.5, 0.5);
      tile->RenderZOrder(painter, 1, 1.0, c.zOrder, true, QTransform());
    }
    EXPECT_EQ(!Blank(target), c.drawn);
    EXPECT_EQ(!Blank(level), c.drawn);
  }
}

TEST_F(RasterTileTest, RasterTransparencyHalvesTheOpacity) {
  // The same chart file as alpha_, opened under another first name; the tiles made from it are
  // expected to draw at half opacity.
  const DuzFilePtr clear = charts_->Open("clear", "alpha.duz");
  ASSERT_TRUE(clear);
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent);
    const DuzRasterTilePtr tile = DuzRasterTile::Create(DuzTileId(1, 0, 1), 1, Block(SolidRed(), 256),
                                                        transparent ? clear : alpha_, {}, 0, true);
    tile->PreRender(DuzTileId(1, 0, 1), 1.0);
    // An opaque white ground turns opacity into colour: red at one half over white leaves green
    // and blue at 255 * 0.5, about 128, while at full opacity they are 0. Red is 255 either way.
    QImage out(4, 4, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
      QPainter painter(&out);
      painter.scale(4, 4);
      tile->Render(painter, 1.0, DuzTileId(1, 0, 1), false, true, true, QTransform());
      // The opacity set for the tile must be undone, or whatever the caller draws next with this
      // painter would be faded as well.
      EXPECT_EQ(painter.opacity(), 1.0);
    }
    const QRgb p = out.pixel(2, 2);
    EXPECT_EQ(qRed(p), 255);
    EXPECT_NEAR(qGreen(p), transparent ? 128 : 0, 1);
    EXPECT_NEAR(qBlue(p), transparent ? 128 : 0, 1);
  }
}

TEST_F(RasterTileTest, WithItsChartGoneItDrawsNothingAndAnswersAsUnloaded) {
  // A null chart pointer doesn't make the constructor throw; the tile stays unloaded and its
  // z-order is 0.
  const DuzRasterTile orphan(DuzTileId(1, 0, 1), 1, Block(PatternImage("PNG"), 256), DuzFileWeakPtr(), true);
  EXPECT_FALSE(orphan.m_loaded);
  EXPECT_EQ(orphan.GetZOrder(), 0);

  // The test needs a chart object separate from alpha_: if both shared one, the reset below would
  // not destroy it and the tile would still draw.
  DuzFilePtr chart = charts_->Open("alpha", "alpha.duz");
  const DuzRasterTilePtr tile = DuzRasterTile::Create(DuzTileId(1, 0, 1), 1, Block(PatternImage("PNG"), 256), chart,
                                                      {}, 0, true);
  tile->PreRender(DuzTileId(1, 0, 1), 1.0);
  // The picture is already decoded when the chart goes, so a blank result comes from the lost
  // chart and not from a missing image.
  ASSERT_FALSE(tile->m_image.isNull());
  chart.reset();
  QImage out = Clear(256, 256);
  {
    QPainter painter(&out);
    tile->Render(painter, 1.0, DuzTileId(1, 0, 1), false, true, false, QTransform());
    // On an unscaled painter the unit square is the single pixel (0, 0); Blank checks each pixel,
    // so even that would be noticed.
    tile->Render(painter, 1.0, DuzTileId(1, 0, 1), false, true, true, QTransform());
    painter.scale(0.5, 0.5);
    tile->Render(painter, 1, 1.0, false, true, false, QTransform());
  }
  EXPECT_TRUE(Blank(out));
}

// The writer's tiles read from its chart files: a PNG tile drawn 1:1 is
// Pillow's decode exactly, a JPEG one within two levels a channel.
TEST_F(RasterTileTest, WriterTilesDrawAsPillowDecodesThem) {
  struct Case {
    const char* chart;
    int blockId;
    int tolerance;
  };
  for (const Case c : {Case{"alpha", 256, 0}, Case{"beta", 257, 2}}) {
    SCOPED_TRACE(c.chart);
    const duz_tile_stack::WrittenTile* written = charts_->Find(c.chart, 1, c.blockId);
    ASSERT_NE(written, nullptr);
    // Three bytes a pixel, 196608 in all; the indexing below relies on this size.
    ASSERT_EQ(written->rgb.size(), 256 * 256 * 3);
    const DuzFilePtr chart = charts_->Open(c.chart, std::string(c.chart) + ".duz");
    ASSERT_TRUE(chart);
    const DuzBlockPtr block = chart->m_pfileSource->GetBlock(written->offset, DuzBlockId_ANY);
    ASSERT_TRUE(block);
    const DuzRasterTilePtr tile = DuzRasterTile::Create(written->id, 1, block, chart, {}, 0, true);
    tile->PreRender(written->id, 1.0);
    QImage out(256, 256, QImage::Format_RGB32);
    out.fill(Qt::black);
    {
      QPainter painter(&out);
      tile->Render(painter, 1.0, written->id, false, true, false, QTransform());
    }
    int worst = 0;
    bool coloured = false;
    // QByteArray holds char, which may be signed: a byte of 200 would read as -56 and spoil the
    // differences.
    const auto* rgb = reinterpret_cast<const unsigned char*>(written->rgb.constData());
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        // Rows lie one after another without padding, so pixel (2, 1) starts at 3 * (256 + 2) =
        // 774.
        const unsigned char* w = rgb + 3 * (y * 256 + x);
        const QRgb p = out.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(p) - w[0]), std::abs(qGreen(p) - w[1]), std::abs(qBlue(p) - w[2])});
        // True once a pixel differs from the first one. On a tile of one flat colour the
        // comparison would pass even if the image were shifted or flipped.
        coloured = coloured || (w[0] != rgb[0] || w[1] != rgb[1] || w[2] != rgb[2]);
      }
    }
    EXPECT_LE(worst, c.tolerance);
    EXPECT_TRUE(coloured) << "the tile shows no feature";
  }
}

}  // namespace
}  // namespace duz_raster_tile_test

// The frame's text and icon passes: the frame pass draws level by level
// across tiles, the later tile first within a level, never a text that
// follows a line, skips items of closed charts and always comes to an end;
// the line texts go into the tile image last item first, inside the tile.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QUuid>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/tovrine/duz_render_draw_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzView.h"

using namespace DuzLib;

namespace {

constexpr QRgb kTextRed = 0xFFFF0000, kTextGreen = 0xFF00FF00, kTextBlue = 0xFF0000FF;
constexpr int kTextFrame = 256;
// The tile the view shows whole: the frame is exactly this tile.
const DuzTileId kTextTile(8192, 8192, 14);

class DuzFrameTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  void SetUp() override {
    const DuzPresentationPtr presentation = file->GetPresentation();
    ASSERT_TRUE(presentation);
    duz_test::Bytes colours;
    colours.i32(7).u32(0xFF101010).u32(0xFFF0F0F0);
    presentation->m_colorTable =
        DuzColorTablePtr::create(duz_test::StyleBlock(DuzBlockId_ColorTable, colours.get()));
    duz_test::TextStyle plain;
    plain.size = 14;
    presentation->m_textDefinitionTable =
        DuzTextDefinitionTablePtr::create(duz_test::TextTable({plain, plain, plain}));
    // Style 0 at a point, style 1 along lines, style 2 splined; levels 2 to 20.
    presentation->m_textDefinitionTable->m_definitions[0].TextType = DuzTextLayoutType_Point;
    presentation->m_textDefinitionTable->m_definitions[1].TextType = DuzTextLayoutType_Line;
    presentation->m_textDefinitionTable->m_definitions[2].TextType = DuzTextLayoutType_Splined;
    assets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));
    assets->SetViewOptions(options);

    // A 256 x 256 view at level 14 centred on the tile (whose centre is the
  // frame's centre).
    const double world = 40075016.68557849;
    DuzMMPointF centre{(8192.5 / 16384.0 - 0.5) * world, (0.5 - 8192.5 / 16384.0) * world};
    frame.m_view = DuzViewPtr::create(kTextFrame, kTextFrame, world / (256.0 * 16384.0), 0.0, centre, 256);
    frame.m_view->SetLevel(14);
    frame.m_renderAssets = DuzRenderAssetsMapPtr::create();
    frame.m_renderAssets->emplace(file, assets);
  }

  // A solid 10 x 10 image item whose left edge lies dx pixels right of the
  // tile's centre.
  DuzRenderItem ImageItem(qreal zOrder, QRgb colour, int dx, DuzFilePtr chart = {}) {
    DuzRenderItem item;
    item.m_duzFile = chart ? chart : file;
    item.m_zOrder = zOrder;
    item.m_hasImage = true;
    item.m_renderImageInfo = RenderImageInfoPtr::create();
    item.m_renderImageInfo->m_image = DuzQImagePtr::create(10, 10, QImage::Format_ARGB32);
    item.m_renderImageInfo->m_image->fill(colour);
    item.m_renderImageInfo->m_width = 10;
    item.m_renderImageInfo->m_height = 10;
    item.m_renderImageInfo->m_x = dx;
    item.m_renderImageInfo->m_y = 0;
    item.m_positions = DuzRenderPositionVectorPtr::create(DuzRenderPositionVector{{{0.5, 0.5}, 0}});
    return item;
  }

  DuzRenderItem TextItem(const char* text, Int32 style, double x, double y, qreal zOrder = 1) {
    DuzRenderItem item;
    item.m_duzFile = file;
    item.m_zOrder = zOrder;
    item.SetText(QString::fromLatin1(text));
    item.m_textStyleIndex = style;
    item.m_positions = DuzRenderPositionVectorPtr::create(DuzRenderPositionVector{{{x, y}, 0}});
    return item;
  }

  static QSharedPointer<DuzTileInterface> Tile(std::vector<DuzRenderItem> items) {
    return QSharedPointer<duz_test::ItemListTile>::create(kTextTile, DuzRenderItemVectorPtr::create(std::move(items)));
  }

  QImage FramePass(const QVector<QSharedPointer<DuzTileInterface>>& tiles) {
    QImage image = duz_test::Canvas(kTextFrame, kTextFrame);
    QPainter painter(&image);
    frame.RenderRenderItems(painter, options, tiles, QUuid());
    painter.end();
    return image;
  }

  // plotTextItems into a tile image; the returned copies in `result`.
  QImage LinePass(const QSharedPointer<DuzTileInterface>& tile, DuzRenderItemVectorPtr& result,
                  DuzFilePtr chart = {}) {
    QImage image = duz_test::Canvas(kTextFrame, kTextFrame);
    QPainter painter(&image);
    result = frame.plotTextItems(painter, TileIdPtr::create(kTextTile), options, tile, chart ? chart : file);
    painter.end();
    return image;
  }

  // One item drawn alone as the line pass draws it.
  QImage DrawnAlone(DuzRenderItem item) {
    QImage image = duz_test::Canvas(kTextFrame, kTextFrame);
    QPainter painter(&image);
    auto checker = QSharedPointer<DuzFrame::RotatedRectangleOverlapChecker>::create(QRectF(0, 0, kTextFrame, kTextFrame));
    item.Render(painter, QTransform::fromScale(kTextFrame, kTextFrame), file->GetPresentation(), assets, 14, 0.0, checker);
    painter.end();
    return image;
  }

  DuzFilePtr file = DuzFile::Create();
  DuzViewOptionsPtr options = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets;
  DuzFrame frame;
};

}  // namespace

// ---- The frame pass ----

TEST_F(DuzFrameTextTest, TheViewIsCentredOnTheTile) {
  const QPointF centre = frame.m_view->TileToFrame(kTextTile).map(QPointF(0.5, 0.5));
  EXPECT_NEAR(centre.x(), kTextFrame / 2, 1e-3);
  EXPECT_NEAR(centre.y(), kTextFrame / 2, 1e-3);
  EXPECT_EQ(frame.m_view->MaxLevel(), 14);
}

TEST_F(DuzFrameTextTest, LevelsGoUpAcrossTheTiles) {
  // Tile A has z-orders 1 (red, from x 128) and 3 (blue, from 136), tile B
  // 2 (green, from 132): red, green, blue whatever the order of the tiles.
  const auto a = Tile({ImageItem(1, kTextRed, 0), ImageItem(3, kTextBlue, 8)});
  const auto b = Tile({ImageItem(2, kTextGreen, 4)});
  const QVector<QVector<QSharedPointer<DuzTileInterface>>> orders = {{a, b}, {b, a}};
  for (const auto& tiles : orders) {
    const QImage image = FramePass(tiles);
    const struct {
      int x;
      QRgb colour;
    } probes[] = {{130, kTextRed}, {134, kTextGreen}, {137, kTextBlue}, {141, kTextBlue}, {145, kTextBlue}, {149, 0}};
    for (const auto& p : probes) {
      SCOPED_TRACE(p.x);
      EXPECT_EQ(image.pixel(p.x, 130), p.colour);
    }
  }
}

TEST_F(DuzFrameTextTest, ItemsLandWhereTheTurnedTileIsPainted) {
  // Turned 30 degrees, an item halfway to the tile's right edge is drawn
  // where the tile's own picture of that point is painted.
  frame.m_view->SetRotation(0.5235987755982988);
  DuzRenderItem item = ImageItem(1, kTextRed, -3);
  item.m_renderImageInfo->m_y = -3;
  item.m_positions = DuzRenderPositionVectorPtr::create(DuzRenderPositionVector{{{0.75, 0.5}, 0}});
  const QImage image = FramePass({Tile({item})});
  const QPointF at = frame.m_view->QPainterTileToFrame(kTextTile).map(QPointF(0.75, 0.5));
  EXPECT_GT(std::hypot(at.x() - 192.0, at.y() - 128.0), 20.0);
  EXPECT_EQ(image.pixel(qRound(at.x()), qRound(at.y())), kTextRed);
  EXPECT_EQ(image.pixel(192, 128), 0u);
}

// On a chart turned a quarter, an item drawn north up (a light sector, a
// current arrow) turns with the chart; one drawn screen up stays upright.
TEST_F(DuzFrameTextTest, NorthUpItemsTurnWithTheChart) {
  frame.m_view->SetRotation(M_PI / 2.0);
  const auto bar = [&](DuzPointFlags flags) {
    DuzRenderItem item = ImageItem(1, kTextRed, 0);
    item.m_renderImageInfo->m_image = DuzQImagePtr::create(20, 2, QImage::Format_ARGB32);
    item.m_renderImageInfo->m_image->fill(kTextRed);
    item.m_renderImageInfo->m_width = 20;
    item.m_renderImageInfo->m_height = 2;
    item.m_renderImageInfo->m_y = -1;
    item.m_pointFlags = flags;
    return FramePass({Tile({item})});
  };
  // Red within two pixels of (x, y).
  const auto red_near = [](const QImage& image, int x, int y) {
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dy = -2; dy <= 2; ++dy) {
        if (image.pixel(x + dx, y + dy) == kTextRed) return true;
      }
    }
    return false;
  };
  const QImage upright = bar(DuzPointFlags_ORIENTATION_SCREEN_UP);
  EXPECT_TRUE(red_near(upright, 140, 128));
  EXPECT_FALSE(red_near(upright, 128, 116) || red_near(upright, 128, 140));
  const QImage turned = bar(DuzPointFlags_ORIENTATION_NORTH_UP);
  EXPECT_FALSE(red_near(turned, 140, 128));
  EXPECT_TRUE(red_near(turned, 128, 116) || red_near(turned, 128, 140));
}

TEST_F(DuzFrameTextTest, WithinALevelTheLaterTileDrawsFirst) {
  const auto a = Tile({ImageItem(1, kTextRed, 0)});
  const auto b = Tile({ImageItem(1, kTextGreen, 0)});
  EXPECT_EQ(FramePass({a, b}).pixel(133, 133), kTextRed);
  EXPECT_EQ(FramePass({b, a}).pixel(133, 133), kTextGreen);
  // Within one tile the list order holds: the later item lies on top.
  EXPECT_EQ(FramePass({Tile({ImageItem(1, kTextRed, 0), ImageItem(1, kTextGreen, 0)})}).pixel(133, 133), kTextGreen);
}

TEST_F(DuzFrameTextTest, NothingToDrawDrawsNothing) {
  const QImage blank = duz_test::Canvas(kTextFrame, kTextFrame);
  EXPECT_EQ(FramePass({}), blank);
  EXPECT_EQ(FramePass({Tile({}), QSharedPointer<duz_test::ItemListTile>::create(kTextTile, DuzRenderItemVectorPtr())}), blank);
}

TEST_F(DuzFrameTextTest, LineAndSplinedTextsAreLeftToTheTileImage) {
  const QImage blank = duz_test::Canvas(kTextFrame, kTextFrame);
  EXPECT_EQ(FramePass({Tile({TextItem("Pier", 1, 0.5, 0.5), TextItem("Quay", 2, 0.5, 0.3)})}), blank);
  // The same text laid out at a point is drawn.
  EXPECT_GT(duz_test::InkOutside(FramePass({Tile({TextItem("Pier", 0, 0.5, 0.5)})}), QRect()), 0);
}

TEST_F(DuzFrameTextTest, RepeatedTextsAreAdmittedOverlapRefused) {
  const QImage left = FramePass({Tile({TextItem("Buoy", 0, 0.25, 0.5)})});
  const QImage right = FramePass({Tile({TextItem("Buoy", 0, 0.75, 0.5)})});
  ASSERT_GT(duz_test::InkOutside(left, QRect()), 0);
  // Both copies of one text in one tile are drawn.
  const QImage both = FramePass({Tile({TextItem("Buoy", 0, 0.25, 0.5), TextItem("Buoy", 0, 0.75, 0.5)})});
  EXPECT_EQ(duz_test::InkOutside(both, QRect()),
            duz_test::InkOutside(left, QRect()) + duz_test::InkOutside(right, QRect()));
  // A second text on top of the first is refused: the first keeps its place.
  const QImage stacked = FramePass({Tile({TextItem("Buoy", 0, 0.25, 0.5), TextItem("Mole", 0, 0.25, 0.5)})});
  EXPECT_EQ(stacked, left);
}

TEST_F(DuzFrameTextTest, ItemsOfAClosedChartAreSkipped) {
  DuzFilePtr closed = DuzFile::Create();
  const DuzRenderItem gone = ImageItem(1, kTextGreen, 20, closed);
  closed.reset();
  const QImage image = FramePass({Tile({gone, ImageItem(2, kTextRed, 0)})});
  EXPECT_EQ(image.pixel(133, 133), kTextRed);
  EXPECT_EQ(image.pixel(153, 133), 0u);
  // A chart without render assets in the frame draws nothing either.
  const DuzFilePtr stranger = DuzFile::Create();
  EXPECT_EQ(FramePass({Tile({ImageItem(1, kTextGreen, 0, stranger)})}), duz_test::Canvas(kTextFrame, kTextFrame));
}

TEST_F(DuzFrameTextTest, UnsortedAndNaNZOrdersStillEndWithEveryItemDrawn) {
  // A list the pre-render did not sort, and a z-order that is not a number:
  // the pass must not stand still on a level no cursor reaches.
  const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
  const auto tile = Tile({ImageItem(3, kTextRed, -40), ImageItem(1, kTextGreen, 0), ImageItem(nan, kTextBlue, 40)});
  const QImage image = FramePass({tile, Tile({ImageItem(2, kTextRed, 20)})});
  EXPECT_EQ(image.pixel(93, 133), kTextRed);
  EXPECT_EQ(image.pixel(133, 133), kTextGreen);
  EXPECT_EQ(image.pixel(153, 133), kTextRed);
  EXPECT_EQ(image.pixel(173, 133), kTextBlue);
}

// ---- The line texts into the tile image ----

TEST_F(DuzFrameTextTest, ALineTextLeavingTheTileIsNotDrawn) {
  const QImage blank = duz_test::Canvas(kTextFrame, kTextFrame);
  const struct {
    double x;
    bool drawn;
  } cases[] = {{0.5, true}, {0.99, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const auto tile = Tile({TextItem("Harbour", 1, c.x, 0.5)});
    DuzRenderItemVectorPtr result;
    const QImage image = LinePass(tile, result);
    EXPECT_EQ(image != blank, c.drawn);
    // Drawn or not, the item is handed back as it was.
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1u);
    EXPECT_TRUE(result->front().m_render);
    // The tile's own item has had its turn in the tile image, drawn or
    // refused: no later pass takes it again.
    EXPECT_FALSE(tile->GetRenderItems()->front().m_render);
  }
}

TEST_F(DuzFrameTextTest, TheLaterLineTextKeepsItsPlace) {
  const auto tile = Tile({TextItem("Harbour", 1, 0.5, 0.5), TextItem("Channel", 1, 0.5, 0.5)});
  DuzRenderItemVectorPtr result;
  const QImage image = LinePass(tile, result);
  EXPECT_EQ(image, DrawnAlone(TextItem("Channel", 1, 0.5, 0.5)));
  // The copies come last item first; both texts have had their turn in the
  // tile image, the refused one too, so neither is drawn again.
  ASSERT_EQ(result->size(), 2u);
  EXPECT_EQ((*result)[0].m_text, "Channel");
  EXPECT_EQ((*result)[1].m_text, "Harbour");
  EXPECT_FALSE((*tile->GetRenderItems())[1].m_render);
  EXPECT_FALSE((*tile->GetRenderItems())[0].m_render);
}

TEST_F(DuzFrameTextTest, TheLinePassKeepsDrawableItemsAndDrawsOnlyLineTexts) {
  DuzRenderItem tooDeep = TextItem("Deep", 1, 0.5, 0.2);
  tooDeep.m_minLevel = 15;  // the view is at 14
  DuzRenderItem atLevel = TextItem("Level", 1, 0.5, 0.8);
  atLevel.m_minLevel = 14;
  DuzRenderItem empty;
  empty.m_duzFile = file;
  const DuzRenderItem point = TextItem("Point", 0, 0.5, 0.5);
  const DuzRenderItem icon = ImageItem(1, kTextRed, 0);
  const auto tile = Tile({tooDeep, atLevel, empty, point, icon});
  DuzRenderItemVectorPtr result;
  const QImage image = LinePass(tile, result);
  ASSERT_EQ(result->size(), 3u);
  EXPECT_TRUE((*result)[0].m_hasImage);
  EXPECT_EQ((*result)[1].m_text, "Point");
  EXPECT_EQ((*result)[2].m_text, "Level");
  // Only the line text at its level is drawn, and only it is marked.
  EXPECT_EQ(image, DrawnAlone(atLevel));
  const DuzRenderItemVector& own = *tile->GetRenderItems();
  EXPECT_TRUE(own[0].m_render);
  EXPECT_FALSE(own[1].m_render);
  EXPECT_TRUE(own[3].m_render);
  EXPECT_TRUE(own[4].m_render);
  // A second pass over the same list neither draws nor keeps the marked text.
  const QImage again = LinePass(tile, result);
  EXPECT_EQ(again, duz_test::Canvas(kTextFrame, kTextFrame));
  EXPECT_EQ(result->size(), 2u);
}

TEST_F(DuzFrameTextTest, ATileWithoutItemsOrChartGivesBackWhatThereIs) {
  DuzRenderItemVectorPtr result = DuzRenderItemVectorPtr::create();
  const QImage image = LinePass(QSharedPointer<duz_test::ItemListTile>::create(kTextTile, DuzRenderItemVectorPtr()), result);
  EXPECT_TRUE(result.isNull());
  EXPECT_EQ(image, duz_test::Canvas(kTextFrame, kTextFrame));
  // The chart closed: nothing drawn and nothing kept.
  DuzFilePtr closed;
  QImage canvas = duz_test::Canvas(kTextFrame, kTextFrame);
  QPainter painter(&canvas);
  const auto tile = Tile({TextItem("Harbour", 1, 0.5, 0.5)});
  result = frame.plotTextItems(painter, TileIdPtr::create(kTextTile), options, tile, closed);
  painter.end();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->empty());
  EXPECT_TRUE(tile->GetRenderItems()->front().m_render);
}

// Faults a real nautical chart showed on the screen, each at its cause: depth
// digits in feet rounded to the nearest foot, a symbol standing on its pivot,
// texts of neighbouring tiles kept apart, contour lines one pixel wide
// however far a tile is enlarged past the chart's deepest level, and a point
// query that keeps to its own layer.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QUuid>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/support/duz_dictionary_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_frame_support.h"
#include "tests/tovrine/duz_geometry_support.h"
#include "tests/tovrine/duz_render_draw_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzEncSvgDefinition.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzFindObjects.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyAssets.h"
#include "tovrine/DuzVectorTile.h"
#include "tovrine/DuzView.h"

using namespace DuzLib;

namespace duz_enc_faults_test {
namespace {

// ---- Depths in feet ----------------------------------------------------------------

// A chart compiled in feet keeps its depths in decimetres: 6, 12 and 18 ft
// contours come as 1.8, 3.6 and 5.4 m, a little under the foot.
TEST(EncDepthFeet, RoundedToTheNearestFoot) {
  const struct {
    double metres;
    int feet;
  } cases[] = {
      {1.8, 6},       {3.6, 12},       {5.4, 18},      {0.0, 0},        {0.1524, 1},   // 0.5 ft: half away from 0
      {0.1521, 0},    {0.1527, 1},     {0.4572, 2},    {0.4569, 1},     {-0.1524, -1}, // -0.5 ft
      {-0.1521, 0},   {-0.5, -2},      {30.0, 98},     {100.0, 328},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metres);
    const DuzDepth d = DuzDepth::FromMeters(c.metres);
    EXPECT_EQ(d.rounded(DuzDepthUnits_Feet), c.feet);
    EXPECT_EQ(d.ToStringRounded(DuzDepthUnits_Feet), QString::number(c.feet));
  }
  // Metres and fathoms round the same way; an invalid depth has no digits.
  EXPECT_EQ(DuzDepth::FromMeters(5.5).rounded(DuzDepthUnits_Meters), 6);
  EXPECT_EQ(DuzDepth::FromMeters(5.49).rounded(DuzDepthUnits_Meters), 5);
  EXPECT_EQ(DuzDepth::FromMeters(2.7432).rounded(DuzDepthUnits_Fathoms), 2);  // 1.5 fa
  EXPECT_EQ(DuzDepth().ToStringRounded(DuzDepthUnits_Feet), QString());
  EXPECT_EQ(DuzDepth(12345).rounded(static_cast<DuzDepthUnits>(9)), 0);
}

// The digits a depth label shows, drawn the way the label draws them (black
// on transparent, one font).
QImage DigitsDrawn(const DuzDepth& depth, DuzDepthUnits units, bool fraction) {
  const auto font = QFontPtr::create(QStringLiteral("DejaVu Sans"), 12);
  const auto pen = QPenPtr::create(QColor(Qt::black));
  QImage image = duz_test::Canvas(80, 40);
  QPainter painter(&image);
  const auto metrics = QFontMetricsPtr::create(*font, painter.device());
  DuzRenderItem::RenderDepth(painter, QPointF(10, 28), DuzPixelPoint{0, 0}, font, font, pen, QPenPtr(), metrics,
                             units, depth, fraction);
  return image;
}
QImage TextDrawn(const QString& text) {
  QImage image = duz_test::Canvas(80, 40);
  QPainter painter(&image);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
  painter.setPen(QColor(Qt::black));
  painter.drawText(QPointF(10, 28), text);
  return image;
}

// A contour label in feet shows the nearest foot; with the tenths after it
// (metres) the whole part stays truncated: 5.4 m reads "5" and "4".
TEST(EncDepthFeet, LabelsShowTheRoundedFoot) {
  duz_test::EnsureGuiApplication();
  const struct {
    double metres;
    const char* digits;
  } cases[] = {{1.8, "6"}, {3.6, "12"}, {5.4, "18"}, {0.1521, "0"}, {0.1524, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.metres);
    EXPECT_EQ(DigitsDrawn(DuzDepth::FromMeters(c.metres), DuzDepthUnits_Feet, false),
              TextDrawn(QString::fromLatin1(c.digits)));
  }
  const QImage metres = DigitsDrawn(DuzDepth::FromMeters(5.4), DuzDepthUnits_Meters, false);
  EXPECT_EQ(metres, TextDrawn(QStringLiteral("5")));
}

// ---- A symbol on its pivot ---------------------------------------------------------------

constexpr QRgb kPillar = 0xFFFF0000;
// A 20 x 20 document: a pillar 6 wide from y = 2 to y = 18, standing on its
// foot at (10, 18).
const char* const kPillarSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">"
    "<rect x=\"7\" y=\"2\" width=\"6\" height=\"16\" fill=\"#ff0000\"/></svg>";

struct PivotScene {
  explicit PivotScene(Int16 pivotX, Int16 pivotY, Int16 boxWidth) {
    auto dictionary = QSharedPointer<duz_test::DictionaryDouble>::create();
    dictionary->set(5, QString::fromLatin1(kPillarSvg));
    presentation = DuzPresentationPtr::create(dictionary);
    presentation->m_svgSymbolDefinitions = DuzEncSvgDefinitionPtr::create();
    EncSvgSymbolStruct record;
    record.NameIndex = 1;
    record.SvgIndex = 5;
    record.PivotX = pivotX;
    record.PivotY = pivotY;
    record.BoundingBoxWidth = boxWidth;
    record.BoundingBoxHeight = boxWidth;
    presentation->m_svgSymbolDefinitions->m_symbolTable[1] = record;
    assets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));
    assets->SetViewOptions(DuzViewOptionsPtr::create());
  }
  // The symbol's item at the middle of a 128-pixel tile.
  QImage Draw(double mapRotation = 0.0) const {
    DuzRenderItem item;
    item.m_svgSymbolIndex = 1;
    item.m_positions = DuzRenderPositionVectorPtr::create(DuzRenderPositionVector{{{0.5, 0.5}, 0}});
    QImage image = duz_test::Canvas(128, 128);
    QPainter painter(&image);
    item.Render(painter, QTransform::fromScale(128, 128), presentation, assets, 14, mapRotation, {});
    return image;
  }
  DuzPresentationPtr presentation;
  DuzRenderAssetsPtr assets;
};

// The item's anchor is at (64, 64): the pillar rises from it.
TEST(EncSymbolPivot, TheSymbolStandsOnItsPivot) {
  duz_test::EnsureGuiApplication();
  const QImage image = PivotScene(10, 18, 20).Draw();
  const QRect pillar = duz_test::BoxOf(image, kPillar);
  ASSERT_FALSE(pillar.isNull());
  EXPECT_EQ(pillar.bottom(), 63);
  EXPECT_EQ(pillar.top(), 64 - 16);
  EXPECT_EQ(pillar.left(), 64 - 3);
  EXPECT_EQ(pillar.right(), 64 + 2);
}

// A record that gives no bounding box carries no pivot either: the symbol
// stays centred on its anchor, as does a pivot at the document's centre.
TEST(EncSymbolPivot, NoBoxOrACentredPivotKeepsTheSymbolCentred) {
  duz_test::EnsureGuiApplication();
  for (const PivotScene& scene : {PivotScene(10, 18, 0), PivotScene(10, 10, 20)}) {
    const QRect pillar = duz_test::BoxOf(scene.Draw(), kPillar);
    ASSERT_FALSE(pillar.isNull());
    EXPECT_EQ(pillar.top(), 64 - 8);
    EXPECT_EQ(pillar.bottom(), 64 + 7);
  }
}

// ---- Texts of neighbouring tiles -------------------------------------------------------

// Two level-14 tiles side by side, the frame 512 x 256 over both.
class EncDeclutter : public ::testing::Test {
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
    presentation->m_textDefinitionTable = DuzTextDefinitionTablePtr::create(duz_test::TextTable({plain}));
    presentation->m_textDefinitionTable->m_definitions[0].TextType = DuzTextLayoutType_Point;
    assets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));
    assets->SetViewOptions(options);
    const double world = 40075016.68557849;
    DuzMMPointF centre{(8193.0 / 16384.0 - 0.5) * world, (0.5 - 8192.5 / 16384.0) * world};
    frame.m_view = DuzViewPtr::create(512, 256, world / (256.0 * 16384.0), 0.0, centre, 256);
    frame.m_view->SetLevel(14);
    frame.m_renderAssets = DuzRenderAssetsMapPtr::create();
    frame.m_renderAssets->emplace(file, assets);
  }
  DuzRenderItem TextItem(const char* text, double x, double y) {
    DuzRenderItem item;
    item.m_duzFile = file;
    item.m_zOrder = 1;
    item.SetText(QString::fromLatin1(text));
    item.m_textStyleIndex = 0;
    item.m_positions = DuzRenderPositionVectorPtr::create(DuzRenderPositionVector{{{x, y}, 0}});
    return item;
  }
  static QSharedPointer<DuzTileInterface> Tile(int x, std::vector<DuzRenderItem> items) {
    return QSharedPointer<duz_test::ItemListTile>::create(DuzTileId(x, 8192, 14),
                                                          DuzRenderItemVectorPtr::create(std::move(items)));
  }
  QImage FramePass(const QVector<QSharedPointer<DuzTileInterface>>& tiles) {
    QImage image = duz_test::Canvas(512, 256);
    QPainter painter(&image);
    frame.RenderRenderItems(painter, options, tiles, QUuid());
    return image;
  }

  DuzFilePtr file = DuzFile::Create();
  DuzViewOptionsPtr options = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets;
  DuzFrame frame;
};

// A name just left of the tiles' common edge and a light's description just
// right of it would cover each other: the second one drawn gives way, as it
// does within one tile.
TEST_F(EncDeclutter, TextsAcrossATileEdgeDoNotOverlap) {
  const QImage west = FramePass({Tile(8192, {TextItem("Harbour Light", 0.96, 0.5)})});
  const QImage east = FramePass({Tile(8193, {TextItem("Fl.R.4s", 0.02, 0.5)})});
  ASSERT_GT(duz_test::InkOutside(west, QRect()), 0);
  ASSERT_GT(duz_test::InkOutside(east, QRect()), 0);
  const QImage both =
      FramePass({Tile(8192, {TextItem("Harbour Light", 0.96, 0.5)}), Tile(8193, {TextItem("Fl.R.4s", 0.02, 0.5)})});
  // The later tile draws first: the eastern text keeps its place.
  EXPECT_EQ(both, east);
  // Apart, both are drawn.
  const QImage apart =
      FramePass({Tile(8192, {TextItem("Harbour Light", 0.2, 0.5)}), Tile(8193, {TextItem("Fl.R.4s", 0.6, 0.5)})});
  EXPECT_GT(duz_test::InkOutside(apart, QRect(0, 0, 256, 256)), 0);
  EXPECT_GT(duz_test::InkOutside(apart, QRect(256, 0, 256, 256)), 0);
}

// ---- Contour lines enlarged past the deepest level ---------------------------------------------

// An ENC depth contour (object class DEPCNT) drawn under a painter that
// enlarges the tile 2^d times, as a tile d levels past the chart's deepest
// level is drawn: one pixel wide at every d.
TEST(EncContourWidth, OnePixelWidePastTheDeepestLevel) {
  duz_test::EnsureGuiApplication();
  const DuzRenderAssetsPtr assets = duz_test::StyleAssets();
  assets->viewOptions()->enableContourLines();
  assets->viewOptions()->setContourLinesColor(static_cast<int>(0xFF102030u));
  const DuzFeaturePtr contour =
      duz_test::GeometryFeature(DuzFeatureTypes_ENC_DEPCNT, duz_test::kLineForegroundOnly, -1, {}, DuzEncObjl_DEPCNT);
  ASSERT_TRUE(contour->hasEncDepthContours());
  for (const int d : {0, 1, 2, 3}) {
    SCOPED_TRACE(d);
    const qreal scale = std::ldexp(1.0, d);
    // 200 device pixels long whatever the scale.
    const DuzLineGeometry line(DuzGeometryType_Line,
                               {DuzChain(DuzChainFlags_None, {QPointF(20 / scale, 100.5 / scale),
                                                              QPointF(220 / scale, 100.5 / scale)})});
    QImage tile = duz_test::Tile(QImage::Format_ARGB32);
    {
      QPainter painter(&tile);
      painter.scale(scale, scale);
      line.Render(painter, 1.0 / scale, assets, contour, DuzTileRenderAssetsPtr(), DuzContextPtr(), 1);
    }
    const QRect drawn = duz_test::BoxOf(tile, 0xFF102030u);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.height(), 1);
    EXPECT_GE(drawn.width(), 199);
  }
  DuzS52SymbologyAssets::instance()->clear();
}

// ---- The object search on charts of several layers or one level -------------------------

constexpr double kU = 1.0 / 256;

// "layered": the base layer to level 3 with a spot 2 steps east of the
// centre, and a layer ENC to level 6 with a spot 1 step west: below level 3
// the ENC layer's nodes hold no base layer. "single": one level, 3, with a
// spot 1 step north.
const char* const kSearchCharts = R"PY(
import duzgen as D
from shapely.geometry import Point
U = 1.0 / 256
CX, CY = 112 * U, 48 * U
desc = {"name": "layered", "family": "test", "header": {"TileSize": 256}, "levels": [0, 3],
        "encoding": "Delta32", "definitions": [{"name": "Spot", "type": 0}],
        "zorders": [{"name": "Base", "zorder": 0.0}],
        "layers": [{"id": "ENC", "name": "Enc", "type": "vector", "levels": [0, 6], "zorder": 1.0}],
        "features": [{"definition": "Spot", "root_shape": Point(CX + 2 * U, CY)},
                     {"definition": "Spot", "layer": "ENC", "root_shape": Point(CX - U, CY)}]}
save(D.Builder(desc).build(), "layered.duz")
desc = {"name": "single", "family": "test", "header": {"TileSize": 256}, "levels": [3, 3],
        "encoding": "Delta32", "definitions": [{"name": "Spot", "type": 0}],
        "zorders": [{"name": "Base", "zorder": 0.0}],
        "features": [{"definition": "Spot", "root_shape": Point(CX, CY - U)}]}
save(D.Builder(desc).build(), "single.duz")
# "dateline": a spot 0.0005 east of the antimeridian (root x 0.0005), on the
# equator's row of level 4 tiles, to level 4.
desc = {"name": "dateline", "family": "test", "header": {"TileSize": 256}, "levels": [0, 4],
        "encoding": "Delta32", "definitions": [{"name": "Spot", "type": 0}],
        "zorders": [{"name": "Base", "zorder": 0.0}],
        "features": [{"definition": "Spot", "root_shape": Point(0.0005, 0.5003)}]}
save(D.Builder(desc).build(), "dateline.duz")
# "pictured": the base layer to level 3 with a spot 2 steps east of the
# centre, and a picture layer over the same ground.
from shapely.geometry import box
desc = {"name": "pictured", "family": "test", "header": {"TileSize": 256}, "levels": [0, 3],
        "encoding": "Delta32", "definitions": [{"name": "Spot", "type": 0}, {"name": "Land", "type": 100, "area": 0}],
        "zorders": [{"name": "Base", "zorder": 0.0}],
        "layers": [{"id": "PHOTO", "name": "Photo", "type": "raster", "format": "png", "levels": [0, 3],
                    "zorder": 0.5, "opaque": True}],
        "features": [{"definition": "Spot", "root_shape": Point(CX + 2 * U, CY)},
                     {"definition": "Land", "layer": "PHOTO", "fill": [230, 40, 30],
                      "root_shape": box(CX - 8 * U, CY - 8 * U, CX + 8 * U, CY + 8 * U)}]}
save(D.Builder(desc).build(), "pictured.duz")
print("written 1")
)PY";

// Point objects measured in root units from the tile they are read on.
class PointFilter : public DuzObjectFilterInterface {
 public:
  std::vector<DuzVectorObject> SelectObjects(DuzVectorTilePtr tile, int level) override {
    return tile->SelectObjects(level, DuzGeometryType_Point, DuzEncObjl_None);
  }
  bool FindObjectDistance(TileIdPtr tileId, QPointF origin, const DuzVectorObject& obj, QPointF& closest,
                          double& distanceSqr, Int32& vertex, Int32& chain, Int32& ring) override {
    const auto* points = dynamic_cast<const DuzPointGeometry*>(obj.m_geometry.data());
    if (points == nullptr) return false;
    const double n = std::ldexp(1.0, tileId->GetLevel());
    bool hit = false;
    for (std::size_t i = 0; i < points->size(); ++i) {
      const QPointF p = points->at(static_cast<unsigned>(i));
      const QPointF root((tileId->GetX() + p.x() / 256) / n, (tileId->GetY() + p.y() / 256) / n);
      const double d = (root.x() - origin.x()) * (root.x() - origin.x()) + (root.y() - origin.y()) * (root.y() - origin.y());
      if (!(d < distanceSqr)) continue;
      distanceSqr = d;
      closest = root;
      vertex = static_cast<Int32>(i);
      chain = -1;
      ring = -1;
      hit = true;
    }
    return hit;
  }
  void FilterObjects(DuzFilePtr, std::vector<DuzVectorObject>&, int, DuzContextPtr, DuzRenderAssetsPtr) override {}
};

class EncSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_ = new duz_test::ChartFolder();
    printed_ = new std::string(charts_->Write(kSearchCharts, &ok_));
  }
  static void TearDownTestSuite() {
    delete charts_;
    delete printed_;
  }
  void SetUp() override { ASSERT_TRUE(ok_) << *printed_; }

  static DuzFileWithBackgroundPtr SetOf(const std::string& name) {
    const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
    set->AddFile(DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file(name + ".duz")))));
    return set;
  }
  // The squared distances (in squared steps) of what a search of layer
  // `layer` at `level` finds within 4 steps of the centre.
  static std::vector<double> Found(const std::string& name, int level, int layer,
                                   QPointF centre = QPointF(112 * kU, 48 * kU), double radius = 4 * kU) {
    const auto assets = DuzRenderAssetsPtr::create(DuzPresentationPtr::create(DuzDictionaryPtr()), DuzSettingsPtr::create(),
                                                   QImage(1, 1, QImage::Format_RGB32));
    assets->SetViewOptions(DuzViewOptionsPtr::create());
    DuzFindObjects search(centre, radius, level, layer, SetOf(name),
                          QSharedPointer<PointFilter>::create(), 0, assets);
    search.Find(false);
    std::vector<double> out;
    for (const FoundObjectPtr& o : search.m_foundObjects) {
      const double steps = o->m_distanceSqr / (kU * kU);
      out.push_back(steps >= 0.5 ? std::round(steps) : steps);
    }
    return out;
  }

  static duz_test::ChartFolder* charts_;
  static std::string* printed_;
  static bool ok_;
};
duz_test::ChartFolder* EncSearch::charts_ = nullptr;
std::string* EncSearch::printed_ = nullptr;
bool EncSearch::ok_ = false;

// Below the base layer's last level the ENC layer's frame tiles stand on
// nodes without the base layer: the base layer's search leaves them alone
// rather than ask them for it ("Layer does not exist!"). Each layer finds
// its own spot; the base layer none past its last level, where its node has
// the ENC layer's children and is not drawn through.
TEST_F(EncSearch, EachLayerIsSearchedOnItsOwnFrameTiles) {
  const struct {
    int level;
    std::vector<double> base;
  } cases[] = {{2, {4}}, {3, {4}}, {4, {}}, {6, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(Found("layered", c.level, 0), c.base);
    EXPECT_EQ(Found("layered", c.level, 1), (std::vector<double>{1}));
  }
}

// A search of every layer (the cursor's information) finds both spots, each
// naming its own layer, at levels where both layers have tiles and past the
// base layer's last level; refined, each object moves to a deeper tile of
// its own layer that holds it (level 3 for both: the ENC spot lies on the
// line between two level-4 tiles, and the descent takes the other one).
TEST_F(EncSearch, ASearchOfEveryLayerFindsEachLayersObjectsInTheirOwnLayer) {
  const auto assets = DuzRenderAssetsPtr::create(DuzPresentationPtr::create(DuzDictionaryPtr()),
                                                 DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));
  assets->SetViewOptions(DuzViewOptionsPtr::create());
  const struct {
    int level;
    bool refine;
    // (squared distance in steps, layer, tile level) nearest first.
    std::vector<std::tuple<double, int, int>> found;
  } cases[] = {
      {2, false, {{1, 1, 2}, {4, 0, 2}}},
      {3, false, {{1, 1, 3}, {4, 0, 3}}},
      {4, false, {{1, 1, 4}}},
      {2, true, {{1, 1, 3}, {4, 0, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.refine ? " refined" : ""));
    DuzFindObjects search(QPointF(112 * kU, 48 * kU), 4 * kU, c.level, DuzFindObjects::kEveryLayer, SetOf("layered"),
                          QSharedPointer<PointFilter>::create(), 0, assets);
    EXPECT_TRUE(search.Find(c.refine));
    std::vector<std::tuple<double, int, int>> found;
    for (const FoundObjectPtr& o : search.m_foundObjects) {
      found.emplace_back(std::round(o->m_distanceSqr / (kU * kU)), o->m_layer, o->m_tileId.GetLevel());
    }
    EXPECT_EQ(found, c.found);
  }
}

// A picture layer holds no objects: the search of every layer passes its
// tiles over and finds the base layer's spot.
TEST_F(EncSearch, ASearchOfEveryLayerPassesOverAPictureLayer) {
  for (const int level : {1, 3}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(Found("pictured", level, DuzFindObjects::kEveryLayer), (std::vector<double>{4}));
  }
}

// A spot just east of the antimeridian seen from just west of it (and from
// its own side): measured across the line, 0.0007 and 0.0002 root units away.
TEST_F(EncSearch, APointAcrossTheAntimeridianIsMeasuredAcrossIt) {
  const double unitsPerStep = kU * kU;
  for (const int level : {2, 4}) {
    SCOPED_TRACE(level);
    const std::vector<double> west = Found("dateline", level, 0, QPointF(0.9998, 0.5003), 0.002);
    ASSERT_EQ(west.size(), 1u);
    EXPECT_NEAR(west[0] * unitsPerStep, 0.0007 * 0.0007, 1e-9);
    const std::vector<double> east = Found("dateline", level, 0, QPointF(0.0003, 0.5003), 0.002);
    ASSERT_EQ(east.size(), 1u);
    EXPECT_NEAR(east[0] * unitsPerStep, 0.0002 * 0.0002, 1e-9);
  }
}

// A chart of one level is found from its level down.
TEST_F(EncSearch, AChartOfOneLevelIsFound) {
  for (const int level : {3, 4, 8}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(Found("single", level, 0), (std::vector<double>{1}));
  }
}

// A tile of level 24 with 256-pixel tiles lies past pixel 2^31 of its
// level's grid: its pixel origin, which only lines area patterns up, wraps
// (modulo 2^32) instead of overflowing, and keeps the phase of a pattern
// whose side is a power of two.
TEST_F(EncSearch, TheTileOriginOfADeepTileWraps) {
  const DuzFilePtr chart = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file("layered.duz"))));
  ASSERT_EQ(chart->TileSize(), 256);
  const DuzQuadTreeNodePtr root = chart->GetQuadTree()->getNode(DuzTileId::Root(), 0);
  ASSERT_TRUE(root);
  const DuzBlockPtr block = chart->m_pfileSource->GetBlock(root->getLayerOffset(0), DuzBlockId_ANY);
  const struct {
    int x;
    int y;
  } cases[] = {{8873283, 5000000}, {8388607, 8388608}, {16777215, 1}, {3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const DuzVectorTilePtr tile =
        DuzVectorTile::Create(DuzTileId(c.x, c.y, 24), 0, block, chart.toWeakRef(), true, DuzTileOptions_RenderItems);
    ASSERT_TRUE(tile && tile->m_tileRenderAssets);
    const auto wrapped = [](int index) { return static_cast<int>(static_cast<UInt32>(index) * 256u); };
    EXPECT_EQ(tile->m_tileRenderAssets->m_xOffset, wrapped(c.x));
    EXPECT_EQ(tile->m_tileRenderAssets->m_yOffset, wrapped(c.y));
    // The phase within a 64-pixel pattern is the true origin's.
    EXPECT_EQ(static_cast<Int64>(tile->m_tileRenderAssets->m_xOffset) & 63, (static_cast<Int64>(c.x) * 256) & 63);
  }
}

// ---- S-57 colour and text attributes -------------------------------------------------------

// An S-57 attribute carries the S-57 bit (0x8000) over its usage: the
// colour (0x0102) and text (0x0502) usages set the feature's colour and text
// definitions; without the bit they are no S-57 attributes and set nothing.
TEST(EncAttributes, ColourAndTextUsagesWithTheS57Bit) {
  const auto attr = [](UInt16 flags, Int32 value) {
    return duz_test::GeometryAttr{duz_test::Attr(1, flags, 4), duz_test::Bytes().i32(value).get()};
  };
  const struct {
    UInt16 colourFlags;
    UInt16 textFlags;
    Int32 colour;
    Int32 text;
  } cases[] = {{0x8102, 0x8502, 3, 5}, {0x0102, 0x0502, -1, -1}, {0x8202, 0x8602, -1, -1}, {0x8103, 0x8501, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colourFlags);
    const DuzFeaturePtr feature = duz_test::GeometryFeature(DuzFeatureTypes_ENC, -1, -1,
                                                            {attr(c.colourFlags, 3), attr(c.textFlags, 5)});
    EXPECT_EQ(feature->colorDefinitionIndex(), c.colour);
    EXPECT_EQ(feature->textDefinitionIndex(), c.text);
  }
}

// ---- What a frame keeps of the tiles it drew -------------------------------------------

// A view moved across the sea tile by tile: the frame keeps the items and
// ids of the tiles the view shows, not of every tile it ever drew.
TEST(EncFrameKeeps, OnlyTheTilesOfTheView) {
  duz_test::EnsureGuiApplication();
  ASSERT_TRUE(duz_frame_support::FrameCharts::Get().ok()) << duz_frame_support::FrameCharts::Get().printed();
  const auto set = duz_frame_support::FrameCharts::Get().Set("frame");
  const auto view = duz_frame_support::ViewAt(50.5, 4.0, 7, 512, 384);
  const auto frame = duz_frame_support::NewFrame(set, view);
  const auto options = DuzViewOptionsPtr::create();
  std::size_t drawn = 0;
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE(step);
    view->SetCenterPoint(50.5, 4.0 + 1.2 * step);
    const auto callback = QSharedPointer<duz_frame_support::PaintingCallback>::create(*frame, options);
    frame->RenderTiles(options, callback, QSharedPointer<duz_frame_support::RecordingProgress>::create(), 256, 0, -1);
    drawn += static_cast<std::size_t>(callback->calls);
    ASSERT_GT(frame->m_tilesInFrame.size(), 0);
    EXPECT_LE(frame->m_renderItems.size(), frame->m_tilesInFrame.size());
    EXPECT_LE(frame->m_renderTileIds->size(), static_cast<std::size_t>(frame->m_tilesInFrame.size()));
  }
  // The walk drew far more tiles than one view holds.
  EXPECT_GT(drawn, 3 * static_cast<std::size_t>(frame->m_tilesInFrame.size()));
}

// ---- Two threads ----------------------------------------------------------------------------

// The chart task draws while the chart information reads the same features
// and the shared S-52 assets: labels looked up in the dictionary on first
// use, and the assets made on first use and emptied by a theme change, from
// two threads at once, each read gives the whole value.
TEST(EncThreads, LabelsAndSharedAssetsFromTwoThreads) {
  duz_test::EnsureGuiApplication();
  auto dictionary = QSharedPointer<duz_test::DictionaryDouble>::create();
  dictionary->set(9, QStringLiteral("North Pier Light"));
  std::vector<DuzFeaturePtr> features;
  for (int i = 0; i < 300; ++i) {
    duz_test::DefinitionHeader h;
    h.featureType = DuzFeatureTypes_General;
    h.point = -1;
    h.line = -1;
    h.area = -1;
    const auto definition = DuzFeatureDefinitionPtr::create(
        duz_test::OpenBuffer(duz_test::Definition(h, {duz_test::Attr(1, DuzAttributeFlag_TextLabel, 4)})),
        DuzDictionaryPtr());
    features.push_back(DuzFeature::Create(definition, duz_test::Bytes().i32(9).get(), dictionary, DuzDictionaryPtr()));
  }
  const auto presentation = DuzPresentationPtr::create(DuzDictionaryPtr());
  presentation->m_themeType = DuzThemeType_Day;
  const auto assets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage());
  assets->SetViewOptions(DuzViewOptionsPtr::create());
  const auto shared = DuzS52SymbologyAssets::instance();
  std::atomic<int> wrong{0};
  const auto reader = [&](bool clearing) {
    for (int round = 0; round < 3; ++round) {
      for (const DuzFeaturePtr& f : features) {
        if (f->textLabel() != QStringLiteral("North Pier Light")) ++wrong;
        if (!shared->DryingAreaBrush(assets) || !shared->DefaultContourPen(assets)) ++wrong;
        if (clearing) shared->clear();
      }
    }
  };
  std::thread first(reader, false);
  std::thread second(reader, true);
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  shared->clear();
}

}  // namespace
}  // namespace duz_enc_faults_test

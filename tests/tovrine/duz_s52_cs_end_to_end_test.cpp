// The conditional symbology end to end: our writer's demo card chart (the
// Solent) read back, six of its level-11 tiles (a drying area, a wreck and
// two sector lights among them) each drawn through a composite tile with
// the S-52 instructions on, and the render items of all of them drawn over
// the tiles, as the frame does. The picture is kept as
// s52_end_to_end_solent.png in the build folder (and in TORVEX_UI_PNG_DIR
// when it is set).
//
// The chart is the demo card with the changes the S-52 drawing needs: ENC
// feature types on its definitions (the demo leaves them general, which
// gives no object class and so no procedure), an ENC SVG dictionary (point
// symbols are placed only with one), and no block compression (the demo
// compresses the colour-name dictionary, which the engine reads in place, so
// its colour tokens would all read as none); a chart background colour (the
// demo has none, and an ordinary depth area left without a fill falls back
// to the area definition that its last S-57 attribute names, past the end of
// the demo's two); and its layer starts at level 0, where frame tiles are
// looked for.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/tile_filter_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzCompositeTile.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzViewOptions.h"

using namespace DuzLib;

namespace duz_s52_cs_end_to_end_test {
namespace {

constexpr int kLevel = 11;
constexpr int kFirstColumn = 1015;
constexpr int kFirstRow = 687;
constexpr int kColumns = 3;
constexpr int kRows = 2;

// Printed, in pixels of the picture (the tiles' level-11 pixels less the
// first tile's corner): pixels inside the drying area at least 3 pixels from
// any outline or line and 16 from any point feature, the wreck's and the
// first light's positions, the day colour of LANDA.
const char* const kChart = R"PY(
import demo, duzgen
from shapely.affinity import affine_transform
from shapely.geometry import Point
from shapely.ops import unary_union
desc = demo.card_description()
desc["block_form"] = {}
desc["presentation"]["enc_dictionaries"] = {"svg": ["symbols", "lines", "patterns"]}
# A card chart has its background colour: an ordinary depth area that no
# depth shading colours is filled with it.
desc["presentation"]["vector_options"] = {"background": "DEPDW"}
kinds = {"DEPARE": 16, "DEPCNT": 17, "SOUNDG": 18}
for d in desc["definitions"]:
    d["type"] = kinds.get(d["name"], 10 if "point" in d else 11 if "line" in d else 12)
# Frame tiles are selected from the root down through nodes holding the
# layer: the layer starts at level 0.
desc["levels"] = [0, 12]
for layer in desc["layers"]:
    layer["levels"] = [0, 12]
duzgen.write_files(duzgen.build(desc), out)
L, X0, Y0, COLUMNS, ROWS = 11, 1015, 687, 3, 2
n = 1 << L
def px(shape):
    return affine_transform(shape, [256.0 * n, 0, 0, 256.0 * n, -256.0 * X0, -256.0 * Y0])
# The writer simplifies every shape but points and soundings to half a pixel of the level.
tol = 0.5 / (256.0 * n)
shapes = []
for f in desc["features"]:
    g = f["root_shape"]
    if "depths" not in f and g.geom_type != "Point":
        g = g.simplify(tol, preserve_topology=True)
        if not g.is_valid:
            g = g.buffer(0)
    shapes.append((f, px(g)))
drying = [g for f, g in shapes if f["definition"] == "DEPARE" and f["values"]["DRVAL1"] < 0]
lines = unary_union([g.boundary if g.geom_type.endswith("Polygon") else g
                     for f, g in shapes if not g.geom_type.endswith("Point")])
points = unary_union([g for f, g in shapes if g.geom_type.endswith("Point")])
inside = []
if len(drying) == 1:
    x0, y0, x1, y1 = [int(v) for v in drying[0].bounds]
    for j in range(max(0, y0), min(256 * ROWS, y1 + 1)):
        for i in range(max(0, x0), min(256 * COLUMNS, x1 + 1)):
            p = Point(i + 0.5, j + 0.5)
            if drying[0].contains(p) and lines.distance(p) > 3 and points.distance(p) > 16:
                inside.append("%d,%d" % (i, j))
print("drying", ";".join(inside) if inside else "none")
wreck = [g for f, g in shapes if f["definition"] == "WRECKS"][0]
light = [g for f, g in shapes if f["definition"] == "LIGHTS"][0]
print("wreck", "%.3f,%.3f" % (wreck.x, wreck.y))
print("light", "%.3f,%.3f" % (light.x, light.y))
print("landa", "%d,%d,%d" % tuple(dict((c, d) for c, d, _ in demo.COLOURS)["LANDA"]))
)PY";

std::vector<std::vector<int>> Pixels(const std::string& text) {
  std::vector<std::vector<int>> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ';')) out.push_back(duz_test::Numbers(part));
  return out;
}

QPointF PointOf(const std::string& text) {
  std::stringstream in(text);
  std::string x;
  std::string y;
  std::getline(in, x, ',');
  std::getline(in, y, ',');
  return QPointF(std::stod(x), std::stod(y));
}

// The drying areas' hatching colour of the day theme.
const QColor kDryingHatch(0x9f, 0xcf, 0xb8);

bool Between(int v, int a, int b) { return v >= std::min(a, b) - 3 && v <= std::max(a, b) + 3; }
// A colour on the way from one to the other (a hatch line's smoothed edge).
bool Blend(const QColor& c, const QColor& a, const QColor& b) {
  return Between(c.red(), a.red(), b.red()) && Between(c.green(), a.green(), b.green()) &&
         Between(c.blue(), a.blue(), b.blue());
}
bool Near(const QColor& c, const QColor& want, int tolerance) {
  return std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
         std::abs(c.blue() - want.blue()) <= tolerance;
}

// Whether a pixel within `radius` of `at` has the colour (within tolerance).
bool ColourNear(const QImage& image, QPointF at, int radius, const QColor& colour, int tolerance) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const QPoint p(static_cast<int>(std::floor(at.x())) + dx, static_cast<int>(std::floor(at.y())) + dy);
      if (image.valid(p) && Near(image.pixelColor(p), colour, tolerance)) return true;
    }
  }
  return false;
}

// An item of a tile and its first position in picture pixels.
struct Placed {
  DuzRenderItem item;
  QPointF at;
};

// The chart written, its tiles drawn and the items drawn over them, once
// for the suite.
struct Rendered {
  std::map<std::string, std::string> printed;
  QImage tilesOnly;
  QImage picture;
  std::vector<Placed> placed;
  bool done = false;
};
Rendered* g_rendered = nullptr;

void Render(Rendered& out) {
  duz_test::ChartFolder folder;
  bool ok = false;
  const std::string output = folder.Write(kChart, &ok);
  ASSERT_TRUE(ok) << output;
  out.printed = duz_test::Words(output);

  const DuzFilePtr chart = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(folder.file("solent.duz"))));
  ASSERT_TRUE(chart);
  ASSERT_TRUE(chart->SelectTheme(QStringLiteral("Day")));
  // As the unit shows a card chart: the navigation (ENC) depth source is
  // selected, so depth areas are kept, and drying areas take the chart's
  // land colour, which the frame gives the options when it draws a tile.
  auto options = DuzViewOptionsPtr::create();
  options->addDepthSource(1);
  auto assets = DuzRenderAssetsMapPtr::create();
  const DuzRenderAssetsPtr chartAssets = DuzRenderAssetsPtr::create(
      chart->GetPresentation(), DuzSettingsPtr::create(), QImage(64, 64, QImage::Format_ARGB32));
  chartAssets->SetViewOptions(options);
  const UInt32 landaIndex = chart->GetPresentation()->EncColourIndex(QStringLiteral("LANDA"));
  options->setLandaBrush(chartAssets->GetEncBrush(landaIndex, 255));
  (*assets)[chart] = chartAssets;

  // Each tile through its composite tile into its square of the picture.
  QImage picture(kColumns * 256, kRows * 256, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const DuzTileId id(kFirstColumn + column, kFirstRow + row, kLevel);
      SCOPED_TRACE(id.ToString().toStdString());
      const double n = 1 << kLevel;
      const QRectF square(QPointF((id.GetX() + 0.25) / n, (id.GetY() + 0.25) / n),
                          QPointF((id.GetX() + 0.75) / n, (id.GetY() + 0.75) / n));
      const auto filter = QSharedPointer<test_support::TileFilterDouble>::create(square, kLevel, square.center());
      const std::vector<DuzFrameTilePtr> tiles = chart->GetFrameTiles(filter, 1);
      ASSERT_FALSE(tiles.empty());
      const DuzTileId source = tiles.front()->getSourceTileId();
      const QTransform toImage =
          QTransform::fromScale(1.0 / 256, 1.0 / 256) * source.GetTransform(id) * QTransform::fromScale(256, 256);
      const double scaleFactor = std::ldexp(1.0 / 256, source.GetLevel() - id.GetLevel());
      const DuzCompositeTilePtr composite = DuzCompositeTile::Create(tiles, assets, true);
      composite->PreRender(id, scaleFactor);
      ASSERT_TRUE(composite->m_loaded);
      QImage image(256, 256, QImage::Format_ARGB32);
      image.fill(Qt::white);
      {
        QPainter painter(&image);
        painter.scale(256, 256);
        composite->Render(painter, id.GetLevel(), scaleFactor, false, true, false, toImage);
      }
      QPainter(&picture).drawImage(column * 256, row * 256, image);
      const DuzRenderItemVectorPtr items = composite->GetRenderItems();
      ASSERT_TRUE(items);
      for (const DuzRenderItem& item : *items) {
        if (item.m_positions.isNull() || item.m_positions->empty()) continue;
        const DuzTilePointF& p = item.m_positions->front().m_location;
        out.placed.push_back({item, QPointF(column * 256 + p.x * 256, row * 256 + p.y * 256)});
      }
    }
  }
  // The items over all tiles, each through its own tile's square.
  out.tilesOnly = picture;
  {
    QPainter painter(&picture);
    for (Placed& p : out.placed) {
      const DuzTilePointF& first = p.item.m_positions->front().m_location;
      const QTransform toPicture(256, 0, 0, 256, p.at.x() - first.x * 256, p.at.y() - first.y * 256);
      p.item.Render(painter, toPicture, chart->GetPresentation(), chartAssets, kLevel, 0.0, {});
    }
  }
  out.picture = picture;
  duz_test::KeepPicture(picture, "s52_end_to_end_solent.png");
  out.done = true;
}

class S52EndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    g_rendered = new Rendered;
    Render(*g_rendered);
  }
  static void TearDownTestSuite() {
    delete g_rendered;
    g_rendered = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(g_rendered->done) << "the chart was not written or drawn"; }
};

// The wreck: an image item at its position, drawn there.
TEST_F(S52EndToEnd, TheWrecksSymbolAtItsPosition) {
  const Rendered& r = *g_rendered;
  const QPointF wreck = PointOf(r.printed.at("wreck"));
  int wreckItems = 0;
  for (const Placed& p : r.placed) {
    if (!p.item.m_renderImageInfo || !p.item.m_renderImageInfo->m_image) continue;
    if (QLineF(p.at, wreck).length() <= 1.0 && !p.item.m_isLightSector) ++wreckItems;
  }
  EXPECT_GE(wreckItems, 1);
  int changed = 0;
  for (int dy = -8; dy <= 8; ++dy) {
    for (int dx = -8; dx <= 8; ++dx) {
      const QPoint q(static_cast<int>(wreck.x()) + dx, static_cast<int>(wreck.y()) + dy);
      if (r.picture.valid(q) && r.picture.pixel(q) != r.tilesOnly.pixel(q)) ++changed;
    }
  }
  EXPECT_GT(changed, 10) << "the wreck's symbol is not drawn at its position";
}

// The two sector lights at one position: white and red from 90 to 180
// degrees, seen from the light to the north-west; green from 180 to 270, to
// the north-east; each arc 65 pixels from the light, in its colour over
// black, and nothing of either to the south.
TEST_F(S52EndToEnd, TheSectorLightsArcsAtTheirPosition) {
  const Rendered& r = *g_rendered;
  const QPointF light = PointOf(r.printed.at("light"));
  int sectors = 0;
  for (const Placed& p : r.placed) {
    if (p.item.m_isLightSector && QLineF(p.at, light).length() <= 1.0) ++sectors;
  }
  EXPECT_EQ(sectors, 2);
  const double d = 65.0 / std::sqrt(2.0);
  EXPECT_TRUE(ColourNear(r.picture, light + QPointF(-d, -d), 2, QColor(255, 0, 0), 40));
  EXPECT_TRUE(ColourNear(r.picture, light + QPointF(d, -d), 2, QColor(0, 255, 0), 40));
  EXPECT_TRUE(ColourNear(r.picture, light + QPointF(-d - 3, -d - 3), 2, QColor(0, 0, 0), 40));
  EXPECT_FALSE(ColourNear(r.picture, light + QPointF(0, 65), 2, QColor(255, 0, 0), 40));
  EXPECT_FALSE(ColourNear(r.picture, light + QPointF(0, 65), 2, QColor(0, 255, 0), 40));
}

// The drying area: opaque LANDA hatched, every pixel LANDA, hatching or a
// smoothed edge between them.
TEST_F(S52EndToEnd, TheDryingAreaIsLandHatched) {
  const Rendered& r = *g_rendered;
  ASSERT_NE(r.printed.at("drying"), "none");
  const std::vector<int> l = duz_test::Numbers(r.printed.at("landa"));
  const QColor landa(l[0], l[1], l[2]);
  int land = 0;
  int hatch = 0;
  const std::vector<std::vector<int>> drying = Pixels(r.printed.at("drying"));
  for (const std::vector<int>& p : drying) {
    const QColor c = r.picture.pixelColor(p[0], p[1]);
    EXPECT_TRUE(Blend(c, landa, kDryingHatch)) << p[0] << "," << p[1] << " " << c.name().toStdString();
    if (c == landa) ++land;
    if (Near(c, kDryingHatch, 12)) ++hatch;
  }
  EXPECT_GT(land, static_cast<int>(drying.size()) / 4) << "of " << drying.size();
  EXPECT_GT(hatch, static_cast<int>(drying.size()) / 20) << "of " << drying.size();
}

}  // namespace
}  // namespace duz_s52_cs_end_to_end_test

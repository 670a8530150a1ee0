// A tile of the demo card chart (the Solent, from our chart writer) drawn
// whole at 256 x 256: the chart's background where no feature lies, each
// area's colour inside it and the coastline's colour along it. The writer's
// own shapes say where those places are; the picture is kept as
// vector_tile_solent.png in the build folder (and in TORVEX_UI_PNG_DIR when
// it is set).
//
// The S-52 instructions of the chart's features are not drawn here (they are
// switched off in the render assets), so every feature draws from the
// chart's own area and line definitions, and the depth areas from the depth
// shading of the view options.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;

namespace duz_vector_tile_picture_test {
namespace {

// The tile at level 9 holding the card's west edge, and pixel centres of the
// tile drawn at 256 x 256: outside every feature, inside land, inside a
// depth area (each at least 4 pixels from any outline), and on the coastline
// (on its land side: the depth areas, drawn after it, cover the other).
const char* const kSolent = R"PY(
import demo, duzgen
import tiles as TL
from shapely.affinity import affine_transform
from shapely.geometry import Point, box
from shapely.ops import unary_union
desc = demo.card_description()
duzgen.write_files(duzgen.build(desc), out)
L = 9
n = 1 << L
x, y = TL.root_of_degrees(-1.6, 50.7)
tx, ty = int(x * n), int(y * n)
def px(shape):
    return affine_transform(shape, [256.0 * n, 0, 0, 256.0 * n, -256.0 * tx, -256.0 * ty])
# The writer simplifies every shape but points and soundings to half a pixel of the level.
tol = 0.5 / (256.0 * n)
shapes = {}
for f in desc["features"]:
    g = f["root_shape"]
    if "depths" not in f and g.geom_type != "Point":
        g = g.simplify(tol, preserve_topology=True)
        if not g.is_valid:
            g = g.buffer(0)
    shapes.setdefault(f["definition"], []).append(px(g))
land = unary_union(shapes["LNDARE"])
depth = unary_union(shapes["DEPARE"])
coast = unary_union(shapes["COALNE"])
everything = unary_union([g for v in shapes.values() for g in v])
outlines = unary_union([land.boundary, depth.boundary, coast, unary_union(shapes["DEPCNT"])] +
                       [g.boundary for g in shapes["RESARE"]])
tile = box(4, 4, 252, 252)
def first(test):
    for j in range(4, 252, 3):
        for i in range(4, 252, 3):
            p = Point(i + 0.5, j + 0.5)
            if test(p):
                return "%d,%d" % (i, j)
    return "none"
print("tile", "%d,%d,%d" % (tx, ty, L))
print("outside", first(lambda p: everything.distance(p) > 4))
print("land", first(lambda p: land.contains(p) and outlines.distance(p) > 4 and
                    not any(g.distance(p) < 4 for v in shapes.values() for g in v if g.geom_type.endswith("Point"))))
print("depth", first(lambda p: depth.contains(p) and outlines.distance(p) > 4 and
                     not any(g.distance(p) < 4 for v in shapes.values() for g in v if g.geom_type.endswith("Point"))))
# Pixels on the land side whose centre the coastline passes within 0.4 of:
# the depth areas drawn after it cover its sea side.
c = []
for j in range(8, 248):
    for i in range(8, 248):
        p = Point(i + 0.5, j + 0.5)
        if coast.distance(p) < 0.4 and land.contains(p) and depth.distance(p) > 0:
            c.append("%d,%d" % (i, j))
print("coast", ";".join(c[::max(1, len(c) // 40)]) if c else "none")
colours = {name: day for name, day, _ in demo.COLOURS}
print("landa", "%d,%d,%d" % tuple(colours["LANDA"]))
print("cstln", "%d,%d,%d" % tuple(colours["CSTLN"]))
print("background", "named" if "vector_options" in desc["presentation"] else "none")
)PY";

TEST(VectorTilePicture, ASolentTileShowsBackgroundAreasAndCoastline) {
  duz_test::ChartFolder folder;
  bool ok = false;
  const auto printed = duz_test::Words(folder.Write(kSolent, &ok));
  ASSERT_TRUE(ok);
  for (const char* key : {"outside", "land", "depth", "coast"}) ASSERT_NE(printed.at(key), "none") << key;
  ASSERT_EQ(printed.at("background"), "none");

  const DuzFilePtr chart = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(folder.file("solent.duz"))));
  ASSERT_TRUE(chart);
  const std::vector<int> t = duz_test::Numbers(printed.at("tile"));
  const DuzTileId id(t[0], t[1], t[2]);
  // The layer starts below the root: the tile's node is taken by its id.
  DuzTileId probe = id;
  const DuzQuadTreeNodePtr node = chart->GetQuadTree()->getNode(probe);
  ASSERT_TRUE(node);
  ASSERT_EQ(node->getTileId(), id);
  ASSERT_TRUE(node->containsLayer(1));

  auto settings = DuzSettingsPtr::create();
  settings->m_renderEnc = false;
  auto assets = DuzRenderAssetsPtr::create(chart->GetPresentation(), settings, QImage(64, 64, QImage::Format_ARGB32));
  auto options = DuzViewOptionsPtr::create();
  const QColor water(70, 140, 220);
  options->enableDepthShading();
  options->addDepthAreaMeters(0.0, 100.0, water);
  assets->SetViewOptions(options);
  const DuzBlockPtr block = chart->m_pfileSource->GetBlock(node->getLayerOffset(1), DuzBlockId_ANY);
  const DuzVectorTilePtr tile =
      DuzVectorTile::Create(id, 1, block, chart, assets, 0, node->isLeaf(), DuzTileOptions_RenderItems);
  ASSERT_FALSE(tile->m_objects.empty());
  ASSERT_TRUE(tile->m_useEnc);

  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    // Tile coordinates are the image's pixels; sizes given in pixels are
    // 1/256 of the tile's units.
    QPainter painter(&image);
    tile->Render(painter, id.GetLevel(), 1.0 / 256, false, true, false, QTransform());
  }
  duz_test::KeepPicture(image, "vector_tile_solent.png");

  const auto at = [&](const std::string& key) {
    const std::vector<int> p = duz_test::Numbers(printed.at(key));
    return image.pixelColor(p[0], p[1]);
  };
  const auto rgb = [](const std::string& text) {
    const std::vector<int> c = duz_test::Numbers(text);
    return QColor(c[0], c[1], c[2]);
  };
  // The chart names no background colour: the tile's background is yellow.
  EXPECT_EQ(at("outside"), QColor(255, 255, 0));
  EXPECT_EQ(at("land"), rgb(printed.at("landa")));
  EXPECT_EQ(at("depth"), water);
  const QColor coastline = rgb(printed.at("cstln"));
  std::stringstream coast(printed.at("coast"));
  std::string pixel;
  while (std::getline(coast, pixel, ';')) {
    const std::vector<int> p = duz_test::Numbers(pixel);
    EXPECT_EQ(image.pixelColor(p[0], p[1]), coastline) << pixel;
  }
}

}  // namespace
}  // namespace duz_vector_tile_picture_test

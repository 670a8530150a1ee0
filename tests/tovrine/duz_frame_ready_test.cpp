// A frame ready for the renderer, end to end: our writer's world basemap and
// demo card chart (the Solent) in one open-chart set, a view of the card
// area at level 12, the set's frame tiles grouped by tile id, and each id's
// composite tile loaded, pre-rendered and drawn by z-order into 256 x 256.
// The writer's own polygons say where the card chart's land and depth areas
// lie and where the basemap's land and sea lie beyond the card chart; the
// frame is kept as frame_solent.png in the build folder (and in
// TORVEX_UI_PNG_DIR when it is set).
//
// The S-52 instructions of the card's features are not drawn (switched off in
// the render assets): the card's land draws from its own area definition and
// its depth areas from the depth shading of the view options, a colour per
// depth band of the writer's.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "support/tile_filter_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzCompositeTile.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzViewOptions.h"

using namespace DuzLib;

namespace duz_frame_ready_test {
namespace {

// The world basemap is written to level 6 (its deepest tiles then stand
// for level 12 drawn through), with a land and a sea colour of its own and
// a layer chain holding only its base layer (the set draws the layers a
// chart names). Printed: the view rectangle in root coordinates, the card
// area in level-12 pixels, the colours, and sample pixels (level-12 pixel
// coordinates of the whole world) of each kind: card land and each depth
// band at least 5 pixels from any outline or point feature; basemap land and
// sea at least 48 pixels from the basemap's shore (its level-6 tiles are
// simplified to 32 of them), in tiles that the card area does not touch.
const char* const kCharts = R"PY(
import demo, duzgen
import tiles as TL
from shapely.geometry import Point, box
from shapely.ops import unary_union
from shapely.affinity import affine_transform
from shapely.prepared import prep

world = demo.world_description(max_level=6)
world['presentation'] = {'colours': ['NODTA', 'LANDA', 'DEPDW'],
                         'themes': {'Day': {'LANDA': [150, 110, 60], 'DEPDW': [40, 60, 140]}},
                         'areas': [{'colour': 'LANDA', 'display_name': 'Land'}],
                         'vector_options': {'background': 'DEPDW'}}
world['zorders'] = [{'name': 'Base', 'zorder': 0.0}]
card = demo.card_description()
# Frame tiles are selected from the root down through nodes holding the
# layer: the card's layer starts at level 0.
card['levels'] = [0, 12]
for layer in card['layers']:
    layer['levels'] = [0, 12]
for name, desc in (('world', world), ('card', card)):
    os.makedirs(os.path.join(out, name))
    duzgen.write_files(duzgen.build(desc), os.path.join(out, name))

L = 12
P = 256.0 * (1 << L)
def px(shape):
    return affine_transform(shape, [P, 0, 0, P, 0, 0])
w, s, e, n = demo.CARD_AREA
x0, y0 = TL.root_of_degrees(w - 0.12, n + 0.07)
x1, y1 = TL.root_of_degrees(e + 0.12, s - 0.07)
print('view', '%.12f,%.12f,%.12f,%.12f' % (x0, y0, x1, y1))
cx0, cy0 = TL.root_of_degrees(w, n)
cx1, cy1 = TL.root_of_degrees(e, s)
card_px = box(cx0 * P, cy0 * P, cx1 * P, cy1 * P)
print('card', '%d,%d,%d,%d' % tuple(int(v) for v in card_px.bounds))

shapes = {}
for f in card['features']:
    shapes.setdefault(f['definition'], []).append(px(f['root_shape']))
points = unary_union([g for v in shapes.values() for g in v if g.geom_type.endswith('Point')])
outlines = unary_union([g.boundary if g.geom_type.endswith('Polygon') else g
                        for k, v in shapes.items() for g in v if not g.geom_type.endswith('Point')])
keep_off = unary_union([outlines.buffer(5), points.buffer(5)])

def sample(region, step, limit=12):
    inside = prep(region)
    out = []
    bx0, by0, bx1, by1 = [int(v) for v in region.bounds]
    for j in range(by0, by1, step):
        for i in range(bx0, bx1, step):
            if inside.contains(Point(i + 0.5, j + 0.5)):
                out.append('%d,%d' % (i, j))
    return ';'.join(out[::max(1, len(out) // limit)]) if out else 'none'

print('land', sample(unary_union(shapes['LNDARE']).difference(keep_off), 11))
for k, (near, farther, shallow, deep) in enumerate(demo.BANDS):
    region = unary_union([px(f['root_shape']) for f in card['features']
                          if f['definition'] == 'DEPARE' and f['values']['DRVAL1'] == shallow])
    print('band%d' % k, sample(region.difference(keep_off), 7))
    print('shallow%d' % k, '%g' % shallow)

# Beyond the card chart: tiles the card area does not touch.
view = box(x0 * P, y0 * P, x1 * P, y1 * P)
tx0, ty0, tx1, ty1 = [int(v // 256) for v in card_px.bounds]
beyond = view.difference(box(tx0 * 256, ty0 * 256, (tx1 + 1) * 256, (ty1 + 1) * 256))
world_land = unary_union([px(f['root_shape']) for f in world['features'] if f['definition'] == 'Land'
                          and px(f['root_shape']).intersects(view.buffer(400))])
print('world_land', sample(beyond.intersection(world_land.buffer(-48)), 37))
print('world_sea', sample(beyond.difference(world_land.buffer(48)), 37))
print('landa', '%d,%d,%d' % tuple(dict((c, d) for c, d, _ in demo.COLOURS)['LANDA']))
)PY";

std::vector<std::vector<int>> Pixels(const std::string& text) {
  std::vector<std::vector<int>> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ';')) out.push_back(duz_test::Numbers(part));
  return out;
}

TEST(FrameReadyForTheRenderer, WorldBasemapAndCardChartDrawnTileByTile) {
  duz_test::EnsureGuiApplication();
  duz_test::ChartFolder folder;
  bool ok = false;
  const std::string output = folder.Write(kCharts, &ok);
  ASSERT_TRUE(ok) << output;
  const auto printed = duz_test::Words(output);
  for (const char* key : {"land", "band0", "band1", "band2", "band3", "world_land", "world_sea"}) {
    ASSERT_NE(printed.at(key), "none") << key;
  }

  const DuzFilePtr world = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(folder.file("world/world.duz"))));
  const DuzFilePtr card = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(folder.file("card/solent.duz"))));
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  set->AddFile(world);
  set->AddFile(card);
  ASSERT_TRUE(set->SelectTheme("Day"));

  // The view: the card area and a margin of basemap around it, at level 12.
  std::stringstream viewText(printed.at("view"));
  std::vector<double> view;
  for (std::string part; std::getline(viewText, part, ',');) view.push_back(std::stod(part));
  const QRectF rect(QPointF(view[0], view[1]), QPointF(view[2], view[3]));
  const auto filter = QSharedPointer<test_support::TileFilterDouble>::create(rect, 12, rect.center());
  QMultiMap<float, DuzTileId> distances;
  const auto frameTiles = set->GetFrameTiles(filter, distances);
  ASSERT_FALSE(frameTiles.empty());
  EXPECT_FALSE(distances.empty());

  // Every chart's drawing assets: the set's settings without the S-52
  // instructions, and a depth shading colour per depth band.
  const std::vector<QColor> bandColours = {{210, 235, 250}, {150, 200, 240}, {90, 150, 220}, {30, 90, 180}};
  auto options = DuzViewOptionsPtr::create();
  options->enableDepthShading();
  const double deepest[] = {2.0, 5.0, 10.0, 100.0};
  for (size_t k = 0; k < bandColours.size(); ++k) {
    options->addDepthAreaMeters(std::stod(printed.at("shallow" + std::to_string(k))), deepest[k], bandColours[k]);
  }
  auto settings = DuzSettingsPtr::create(*set->GetDuzSettings());
  settings->m_renderEnc = false;
  auto assets = DuzRenderAssetsMapPtr::create();
  for (int i = 0; i < set->GetFileCount(); ++i) {
    auto chartAssets = DuzRenderAssetsPtr::create(set->GetPresentation(i), settings,
                                                  QImage(64, 64, QImage::Format_ARGB32));
    chartAssets->SetViewOptions(options);
    (*assets)[set->GetFile(i)] = chartAssets;
  }

  // Each id's composite tile, drawn into its own 256 x 256 image, and the
  // frame of all of them.
  const std::vector<int> cardPx = duz_test::Numbers(printed.at("card"));
  const int left = static_cast<int>(view[0] * 4096);
  const int top = static_cast<int>(view[1] * 4096);
  const int columns = static_cast<int>(view[2] * 4096) - left + 1;
  const int rows = static_cast<int>(view[3] * 4096) - top + 1;
  QImage frame(columns * 256, rows * 256, QImage::Format_ARGB32);
  frame.fill(Qt::black);
  std::map<DuzTileId, QImage> images;
  for (const auto& [id, tiles] : frameTiles) {
    SCOPED_TRACE(id.ToString().toStdString());
    ASSERT_EQ(id.GetLevel(), 12);
    ASSERT_FALSE(tiles.empty());
    // The tiles of one id come from one chart: the card wherever it has a
    // tile, else the basemap.
    const bool touchesCard = (id.GetX() + 1) * 256 > cardPx[0] && id.GetX() * 256 < cardPx[2] &&
                             (id.GetY() + 1) * 256 > cardPx[1] && id.GetY() * 256 < cardPx[3];
    EXPECT_EQ(tiles.front()->getFile().toStrongRef(), touchesCard ? card : world);
    // The caller's transform takes a tile's vertices (0..256 a side of its
    // source tile) onto the image: here one source tile serves the id.
    const DuzTileId source = tiles.front()->getSourceTileId();
    for (const DuzFrameTilePtr& tile : tiles) ASSERT_EQ(tile->getSourceTileId(), source);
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
    QPainter(&frame).drawImage((id.GetX() - left) * 256, (id.GetY() - top) * 256, image);
    images.emplace(id, image);
  }
  duz_test::KeepPicture(frame, "frame_solent.png");

  const auto colourAt = [&](const std::vector<int>& p) {
    const auto found = images.find(DuzTileId(p[0] / 256, p[1] / 256, 12));
    return found == images.end() ? QColor(Qt::transparent) : found->second.pixelColor(p[0] % 256, p[1] % 256);
  };
  const auto expectAll = [&](const std::string& key, const QColor& colour) {
    for (const std::vector<int>& p : Pixels(printed.at(key))) {
      EXPECT_EQ(colourAt(p), colour) << key << " at " << p[0] << "," << p[1];
    }
  };
  const std::vector<int> landa = duz_test::Numbers(printed.at("landa"));
  expectAll("land", QColor(landa[0], landa[1], landa[2]));
  for (size_t k = 0; k < bandColours.size(); ++k) expectAll("band" + std::to_string(k), bandColours[k]);
  // Beyond the card chart the basemap shows: its land and its sea colours.
  expectAll("world_land", QColor(150, 110, 60));
  expectAll("world_sea", QColor(40, 60, 140));
}

}  // namespace
}  // namespace duz_frame_ready_test

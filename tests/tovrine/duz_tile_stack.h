// What the raster and composite tile tests share: two charts of our chart
// writer (tools/duzgen) with their tile blocks' offsets and the writer's own
// pixels of each raster tile (Pillow's decode), a frame tile that names any
// source tile, chart and block offset and keeps its loaded tile in a common
// ancestor, and a tile that records how it is drawn and hands out the render
// items a test gives it.
//
// Charts: "alpha" (card family, tile size 256, a duz.ini asking for the
// timing displays and antialiasing) holds a base vector layer (z-order 10
// areas) and a PNG raster layer "Photo" (z-order 0.5, opaque) at level 1;
// "beta" (test family, tile size 512) a JPEG raster layer "Shade" (z-order
// 0.7) at level 1; "alpha" is written again into "clear/" with a duz.ini
// asking for raster transparency.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/frame_tile_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzTileInterface.h"

namespace duz_tile_stack {

using namespace DuzLib;

inline const char* const kCharts = R"PY(
import io, json
import duzgen as D
from PIL import Image
def polygon(w, s, e, n):
    return {"type": "Polygon", "coordinates": [[[w, s], [e, s], [e, n], [w, n], [w, s]]]}
alpha = {
  "name": "alpha", "family": "card", "header": {"TileSize": 256}, "levels": [1, 1],
  "definitions": [{"name": "Land", "type": 100, "area": 0, "zorder": 10}],
  "layers": [{"id": "PHOTO", "name": "Photo", "type": "raster", "format": "png", "levels": [1, 1],
              "zorder": 0.5, "opaque": True, "background": [20, 60, 200]}],
  "features": [
    {"definition": "Land", "geometry": polygon(10.0, 40.0, 30.0, 55.0)},
    {"definition": "Land", "layer": "PHOTO", "fill": [230, 40, 30], "geometry": polygon(10.0, 40.0, 60.0, 70.0)}],
  "settings": {"display_tile_id": True, "display_render_time": True, "anti_alias": True}}
beta = {
  "name": "beta", "family": "test", "header": {"TileSize": 512}, "levels": [1, 1],
  "definitions": [{"name": "Land", "type": 100, "area": 0, "zorder": 10}],
  "layers": [{"id": "SHADE", "name": "Shade", "type": "raster", "format": "jpeg", "levels": [1, 1],
              "zorder": 0.7, "background": [240, 240, 240]}],
  "features": [
    {"definition": "Land", "layer": "SHADE", "fill": [30, 160, 60], "geometry": polygon(20.0, 30.0, 80.0, 60.0)}]}
def write(desc, folder, settings):
    d = dict(desc)
    d.pop("settings", None)
    os.makedirs(os.path.join(out, folder), exist_ok=True)
    b = D.Builder(d)
    chart = b.build()
    for n, data in chart.files(d["name"] + ".duz").items():
        with open(os.path.join(out, folder, n), "wb") as f: f.write(data)
    if settings:
        with open(os.path.join(out, folder, "duz.ini"), "w") as f: f.write(D.ini_text(settings))
    return b
for folder, desc, settings in (("alpha", alpha, alpha["settings"]), ("beta", beta, None),
                               ("clear", alpha, {"use_raster_transparency": True})):
    b = write(desc, folder, settings)
    if folder == "clear":
        continue
    for (x, y, l), layers in sorted(b.tile_blocks.items()):
        for n, blk in sorted(layers.items()):
            pixels = "-"
            if blk.block_id in (256, 257):
                pixels = Image.open(io.BytesIO(blk.payload)).convert("RGB").tobytes().hex()
            print("tile", folder, x, y, l, n, blk.offset, blk.block_id, pixels)
)PY";

// One tile block of a chart as the writer placed it.
struct WrittenTile {
  std::string chart;
  DuzTileId id;
  int layer = 0;
  Int64 offset = 0;
  int blockId = 0;
  QByteArray rgb;  // the writer's pixels, RGB rows; empty for a vector tile
};

class Charts {
 public:
  Charts() {
    bool ok = false;
    const std::string printed = folder_.Write(kCharts, &ok);
    ok_ = ok;
    printed_ = printed;
    std::istringstream in(printed);
    std::string word;
    while (in >> word) {
      if (word != "tile") continue;
      WrittenTile t;
      int x = 0, y = 0, l = 0;
      std::string pixels;
      in >> t.chart >> x >> y >> l >> t.layer >> t.offset >> t.blockId >> pixels;
      t.id = DuzTileId(x, y, l);
      if (pixels != "-") t.rgb = QByteArray::fromHex(QByteArray::fromStdString(pixels));
      tiles_.push_back(t);
    }
  }

  bool ok() const { return ok_; }
  const std::string& printed() const { return printed_; }
  std::string path(const std::string& folder, const std::string& name) const {
    return folder_.file(folder + "/" + name);
  }
  DuzFilePtr Open(const std::string& folder, const std::string& name) const {
    return DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(path(folder, name))));
  }
  // The first tile of the chart's layer with the block id (0: any).
  const WrittenTile* Find(const std::string& chart, int layer, int blockId = 0) const {
    for (const WrittenTile& t : tiles_) {
      if (t.chart == chart && t.layer == layer && (blockId == 0 || t.blockId == blockId)) return &t;
    }
    return nullptr;
  }

 private:
  duz_test::ChartFolder folder_;
  bool ok_ = false;
  std::string printed_;
  std::vector<WrittenTile> tiles_;
};

// The frame tile of an already loaded tile: the tile waits in its ancestor.
using test_support::HeldFrameTile;

inline DuzFrameTilePtr Holding(DuzTilePtr tile, DuzTileId source, DuzTileId frame, DuzFileWeakPtr file) {
  auto frameTile = QSharedPointer<HeldFrameTile>::create(source, frame, std::move(file), -1, 0);
  frameTile->setTile(std::move(tile));
  return frameTile;
}

// An item of a feature and z-order at the given unit-tile positions.
inline DuzRenderItem Item(Int32 featureId, qreal zOrder, std::vector<std::pair<double, double>> positions) {
  DuzRenderItem item(featureId, zOrder, DuzFeatureTypes_General);
  item.m_positions = DuzRenderPositionVectorPtr::create();
  for (const auto& [x, y] : positions) item.m_positions->push_back({DuzTilePointF{x, y}, 0.25f});
  return item;
}

// A tile whose objects lie at given z-orders; its drawing calls are written
// to a log shared by the tiles of a test as "<name>@<z-order> <painter's
// horizontal scale>" (by z-order)
// and "<name> target <m11> <dx> <dy>" (for a target, with the transform it
// was handed). Its item lists are what the test gives (null by default).
class RecordingTile : public DuzTileInterface {
 public:
  RecordingTile(std::string name, DuzTileId id, std::vector<double> zOrders,
                std::shared_ptr<std::vector<std::string>> log, bool opaque = false)
      : name_(std::move(name)), id_(id), zOrders_(std::move(zOrders)), log_(std::move(log)), opaque_(opaque) {
    std::sort(zOrders_.begin(), zOrders_.end());
  }

  DuzRenderItemVectorPtr items;
  DuzRenderItemVectorPtr targetItems;
  DuzRenderItemVectorPtr encItems;
  DuzTileRenderAssetsPtr tileRenderAssets;
  int preRenders = 0;

  qreal GetZOrder() const override { return zOrders_.empty() ? 0 : zOrders_.front(); }
  void Render(QPainter&, int, double, bool, bool, bool, QTransform) const override { log_->push_back(name_); }
  void Render(QPainter&, double, const DuzTileId&, bool, bool hideTileId, bool, QTransform transform) const override {
    std::ostringstream s;
    s << name_ << " target " << transform.m11() << " " << transform.dx() << " " << transform.dy()
      << (hideTileId ? " hidden" : " shown");
    log_->push_back(s.str());
  }
  void PreRender(const DuzTileId&, double) override { ++preRenders; }
  DuzTileId TileId() override { return id_; }
  DuzRenderItemVectorPtr GetRenderItems() override { return items; }
  DuzRenderItemVectorPtr GetRenderItems(TileIdPtr) override { return targetItems; }
  DuzRenderItemVectorPtr GetEncRenderItems() override { return encItems; }
  std::vector<DuzVectorObject> GetObjects() const override { return {}; }
  Int64 getDecodeMSecs() const override { return 0; }
  void SetRenderAssets(DuzRenderAssetsPtr) override {}
  void SetDuzTileRenderAssets(DuzTileRenderAssetsPtr assets) override { tileRenderAssets = std::move(assets); }
  bool isRaster() const override { return false; }
  bool opaque() const override { return opaque_; }
  double GetNextObjectZOrder(double current) override {
    for (const double z : zOrders_) {
      if (z > current) return z;
    }
    return current;
  }
  void RenderZOrder(QPainter& painter, int, double, double zOrder, bool, QTransform) const override {
    std::ostringstream s;
    s << name_ << "@" << zOrder << " " << painter.transform().m11();
    log_->push_back(s.str());
    // A tile may leave a transform of its own behind.
    painter.setTransform(QTransform::fromScale(3, 3), true);
  }
  void RenderZOrder(QPainter&, double, double, const DuzTileId&, bool, QTransform) const override {}
  void AddEncRenderItem(DuzRenderItem, DuzFeaturePtr) override {}
  DuzFileWeakPtr file() const override { return {}; }

 private:
  std::string name_;
  DuzTileId id_;
  std::vector<double> zOrders_;
  std::shared_ptr<std::vector<std::string>> log_;
  bool opaque_;
};

}  // namespace duz_tile_stack

// Tile blocks from hostile bytes, made into tiles by the tile factory and
// joined into one composite tile. The first byte picks the drawing mode (bit
// 0: direct); then each block is a header byte (bit 0: raster, else vector;
// bit 1: JPEG 257 or ENC 531, else PNG 256 or vector 516; bit 2: opaque; bits
// 3-4: how many levels coarser than the composite tile its source tile is),
// a 16-bit little-endian payload length (cut to what is left) and the
// payload; at most four blocks. The tiles are made against a small chart of
// our chart writer (tools/duzgen, the harbour description, written once at
// start); those that load are handed to the composite tile through their
// frame tiles, which is then pre-rendered, asked for its render items (its
// own and a sub-tile's) and drawn in both forms. Only the engine's
// exceptions may leave; every item the composite tile gathers keeps a
// position on its square.
//
// Seeds: fuzz/corpus/duz_composite_tile/ (tools/fuzz_seeds/duz_composite_tile_seeds.py)
// joins the writer's own PNG, JPEG and vector tile payloads.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QtGlobal>

#include "../tests/support/frame_tile_double.h"
#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzCompositeTile.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzTileFactory.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

namespace {

struct Chart {
  DuzFilePtr file;
  DuzRenderAssetsMapPtr assets;
};

Chart& chart() {
  static Chart c;
  return c;
}

bool onSquare(const DuzRenderItem& item) {
  if (item.m_positions.isNull()) return false;
  for (const DuzRenderPosition& p : *item.m_positions) {
    if (p.m_location.x >= 0 && p.m_location.x <= 1 && p.m_location.y >= 0 && p.m_location.y <= 1) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(dropQtMessages);
  const std::string harbour = duz_fuzz::writeChart(__FILE__, "duz_composite_tile_fuzz_", "harbour");
  Chart& c = chart();
  c.file = DuzFile::Create(DuzFileSourceFile::Create(QString::fromStdString(harbour)));
  if (!c.file) std::abort();
  auto assets = DuzRenderAssetsPtr::create(c.file->GetPresentation(), DuzSettingsPtr::create(), QImage());
  assets->SetViewOptions(DuzViewOptionsPtr::create());
  c.assets = DuzRenderAssetsMapPtr::create();
  (*c.assets)[c.file] = assets;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool direct = (data[0] & 1) != 0;
  const Chart& c = chart();
  const DuzTileId id(37, 21, 6);
  std::vector<DuzFrameTilePtr> frames;
  size_t at = 1;
  while (at + 3 <= size && frames.size() < 4) {
    const uint8_t header = data[at];
    size_t length = data[at + 1] | (size_t{data[at + 2]} << 8);
    at += 3;
    if (length > size - at) length = size - at;
    const QByteArray payload(reinterpret_cast<const char*>(data + at), static_cast<int>(length));
    at += length;
    const bool raster = (header & 1) != 0;
    const bool second = (header & 2) != 0;
    const DuzBlockId blockId = raster ? (second ? DuzBlockId_RasterTileJpeg : DuzBlockId_RasterTilePng)
                                      : (second ? DuzBlockId_EncTile : DuzBlockId_VectorTile);
    const auto flags = static_cast<DuzBlockFlags>((header & 4) != 0 ? DuzBlockFlags_Opaque : DuzBlockFlags_None);
    const int up = (header >> 3) & 3;
    const DuzTileId source(id.GetX() >> up, id.GetY() >> up, id.GetLevel() - up);
    engine([&] {
      const DuzTileOptions options = DuzTileOptions_RenderItems | DuzTileOptions_FilterObjects;
      const DuzTilePtr tile = DuzTileFactory::Create(source, 0, DuzBlockPtr::create(payload, blockId, flags, 0),
                                                     c.file, c.assets->begin()->second, 0, options, true);
      FUZZ_CHECK(!tile.isNull());
      FUZZ_CHECK(tile->isRaster() == raster);
      const auto frame = QSharedPointer<test_support::HeldFrameTile>::create(source, id, c.file, -1, 0);
      frame->setTile(tile);
      frames.push_back(frame);
    });
  }
  if (frames.empty()) return 0;
  const DuzCompositeTilePtr tile = DuzCompositeTile::Create(frames, c.assets, true);
  engine([&] { tile->PreRender(id, 1.0); });
  engine([&] {
    const DuzRenderItemVectorPtr items = tile->GetRenderItems();
    FUZZ_CHECK(!items.isNull());
    // Items gathered at load keep only positions on the square; those of the
    // pre-render pass at least one.
    for (const DuzRenderItem& item : *items) FUZZ_CHECK(onSquare(item));
    tile->GetRenderItems(TileIdPtr::create(2 * id.GetX() + 1, 2 * id.GetY(), id.GetLevel() + 1));
  });
  QImage out(32, 32, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.scale(32, 32);
  engine([&] { tile->Render(painter, id.GetLevel(), 1.0, false, true, direct, QTransform()); });
  engine([&] {
    tile->Render(painter, 1.0, DuzTileId(2 * id.GetX(), 2 * id.GetY() + 1, id.GetLevel() + 1), false, true, direct,
                 QTransform());
  });
  return 0;
}

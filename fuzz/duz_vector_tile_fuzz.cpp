// A vector tile block from hostile bytes: after one byte that picks the block
// id (bit 0: 531, an ENC tile, else 516) and the tile's level (bits 1-4), the
// input is the block's payload. It is loaded against a small chart of our
// chart writer (tools/duzgen, the harbour description, written once at start)
// with the options that build render items and filter the objects (3), then
// every object answers the point query's tests and the render items are
// re-expressed for a sub-tile. Only the engine's exceptions may leave; a
// tile that loads holds only objects of its payload's size.
//
// Seeds: fuzz/corpus/duz_vector_tile/ holds the writer's own tile payloads
// of that chart (both block ids, several encodings) behind their first byte.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzContext.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

namespace {

struct Chart {
  DuzFilePtr file;
  DuzRenderAssetsPtr assets;
  DuzContextPtr context;
};

Chart& chart() {
  static Chart c;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(dropQtMessages);
  const std::string harbour = duz_fuzz::writeChart(__FILE__, "duz_vector_tile_fuzz_", "harbour");
  Chart& c = chart();
  c.file = DuzFile::Create(DuzFileSourceFile::Create(QString::fromStdString(harbour)));
  if (!c.file) std::abort();
  const auto settings = DuzSettingsPtr::create();
  const auto options = DuzViewOptionsPtr::create();
  c.assets = DuzRenderAssetsPtr::create(c.file->GetPresentation(), settings, QImage());
  c.assets->SetViewOptions(options);
  c.context = DuzContextPtr::create(c.file->GetPresentation(), options, settings, 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const DuzBlockId id = (data[0] & 1) != 0 ? DuzBlockId_EncTile : DuzBlockId_VectorTile;
  const int level = (data[0] >> 1) & 15;
  const QByteArray payload(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
  const Chart& c = chart();
  engine([&] {
    const DuzVectorTilePtr tile =
        DuzVectorTile::Create(DuzTileId(0, 0, level), 0, DuzBlockPtr::create(payload, id, DuzBlockFlags_None, 0),
                              c.file, c.assets, 0, true, DuzTileOptions_RenderItems | DuzTileOptions_FilterObjects);
    const std::vector<DuzVectorObject> objects = tile->GetObjects();
    // Every object has its 12-byte record in the payload.
    FUZZ_CHECK(objects.size() <= payload.size() / sizeof(VectorObjectStruct));
    for (const DuzVectorObject& object : objects) {
      FUZZ_CHECK(!object.feature().isNull());
      object.isVisible(c.file, c.context, c.assets);
      object.checkQueryFlags(DuzQueryFlags_ChartInfo, nullptr);
    }
    tile->GetRenderItems(TileIdPtr::create(2 * 0 + 1, 0, level + 1));
    tile->GetEncRenderItems();
  });
  return 0;
}

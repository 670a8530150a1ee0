// The tile-index tree over hostile node blocks: the input's first byte picks
// the filter's maximum level (0 to 4) and the layer; the rest is a chain of
// tile-index blocks placed right after a valid chart header, the first one
// the root. Frame-tile selection, node collection, the descent to tiles and
// to points and the file source's lookup run over it. Only the engine's
// exceptions may leave the tree; every walk ends (a node naming itself as its
// child included) and its results keep their order and bounds.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QByteArray>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzTileIndexQuadTree.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

namespace {

std::string& chartPath() {
  static std::string path;
  return path;
}

// The whole world at one level, nearest to a fixed point first.
class WholeLevel : public DuzTileRange {
 public:
  explicit WholeLevel(int level) : DuzTileRange(0, 0, (1 << level) - 1, (1 << level) - 1, level) {}
  bool DateLineCrossEtoW() const override { return false; }
  bool DateLineCrossWtoE() const override { return false; }
  QPointF CenterRoot() override { return QPointF(0.3, 0.6); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);
  static const std::string folder = fuzz_env::make_temp_folder("fuzz_tile_index_");
  chartPath() = folder + "/t.duz";
  std::atexit([] {
    std::remove(chartPath().c_str());
    std::remove(folder.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int maxLevel = data[0] % 5;
  const int layer = (data[0] >> 4) & 3;

  DuzFileHeaderStruct header;
  header.FileSegmentSize = Int64{1} << 20;
  header.FileSegmentCount = 1;
  header.Version = 12;
  header.MinimumVersion = 5;
  const Int64 rootOffset = sizeof header;
  if (FILE* f = std::fopen(chartPath().c_str(), "wb")) {
    unsigned char image[sizeof header];
    std::memcpy(image, &header, sizeof header);  // the host is little-endian, as the file
    std::fwrite(image, 1, sizeof image, f);
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  QSharedPointer<DuzFileSourceFile> source;
  engine([&] { source = DuzFileSourceFile::Create(QString::fromStdString(chartPath())); });
  FUZZ_CHECK(source);
  DuzTileIndexQuadTree tree(source, rootOffset, {});
  const auto filter = QSharedPointer<WholeLevel>::create(maxLevel);

  engine([&] {
    const auto tiles = tree.GetFrameTiles(filter, layer);
    FUZZ_CHECK(tiles.size() <= (std::size_t{1} << (2 * maxLevel)));
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      FUZZ_CHECK(tiles[i]->getFrameTileId().GetLevel() == maxLevel);
      FUZZ_CHECK(i == 0 || !(tiles[i]->getDistanceSqr() < tiles[i - 1]->getDistanceSqr()));
      FUZZ_CHECK(tiles[i]->getSourceTileId().isChild(tiles[i]->getFrameTileId()));
      tiles[i]->getOffset();
    }
  });
  engine([&] {
    DuzTileId root = DuzTileId::Root();
    const auto nodes = tree.GetNodes(filter, layer, root);
    for (const auto& node : nodes) {
      FUZZ_CHECK(node->containsLayer(layer));
      FUZZ_CHECK(node->getTileId().GetLevel() <= maxLevel);
    }
  });
  for (const DuzTilePointF p : {DuzTilePointF{0.0, 0.0}, DuzTilePointF{0.3, 0.6}, DuzTilePointF{1.0, 1.0}}) {
    engine([&] {
      const auto path = tree.getNodesToLeaf(p, layer);
      FUZZ_CHECK(path.size() <= DuzTileMaxLevel + 1);
      for (qsizetype i = 0; i < path.size(); ++i) FUZZ_CHECK(path[i]->getTileId().GetLevel() == i);
      const DuzQuadTreeNodePtr leaf = tree.getLeafNode(p, layer);
      FUZZ_CHECK(leaf.isNull() == path.isEmpty());
    });
  }
  for (DuzTileId tile : {DuzTileId(5, 9, 4), DuzTileId(-1, 0, 2), DuzTileId(0, 0, 30)}) {
    engine([&] {
      const DuzQuadTreeNodePtr node = tree.getNode(tile);
      FUZZ_CHECK(node && node->getTileId().isChild(tile));
      tree.getNode(tile, layer);
      source->tileIndex(tile, layer, rootOffset);
    });
  }
  return 0;
}

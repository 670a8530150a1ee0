// A quad-tree payload from hostile bytes: the input (after one byte that sets
// the filter's level and the point's place) is the payload of a quad-tree
// block, root node first, and every query of the file quad tree walks it:
// frame tiles from the three world copies and with a date-line repeat, the
// tile lookups, the point descent and node collection. Only the engine's
// exceptions may leave; no walk may pass level 30.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QPointF>
#include <QTemporaryFile>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "tovrine/DuzQuadTree.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

namespace {

// Every tile of world copies -1 to 1 down to the level.
class WorldFilter : public DuzTileFilterInterface {
 public:
  WorldFilter(int level, bool etow) : m_level(level), m_etow(etow) {}
  bool Includes(DuzTileId tile) override {
    if (tile.GetLevel() < 0 || tile.GetLevel() > m_level) return false;
    const int side = 1 << tile.GetLevel();
    return tile.GetX() >= -side && tile.GetX() < 2 * side;
  }
  int MinRootX() override { return -1; }
  bool DateLineCrossEtoW() const override { return m_etow; }
  int MaxRootX() override { return 1; }
  bool DateLineCrossWtoE() const override { return !m_etow; }
  int MaxLevel() override { return m_level; }
  QPointF CenterRoot() override { return {0.3, 0.6}; }

 private:
  int m_level;
  bool m_etow;
};

void checkLevel(const DuzTileId& id) {
  if (id.GetLevel() < 0 || id.GetLevel() > DuzTileMaxLevel) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(dropQtMessages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int level = data[0] & 7;
  const bool etow = (data[0] & 8) != 0;
  const double along = (data[0] >> 4) / 15.0;
  auto file = QSharedPointer<QTemporaryFile>::create();
  if (!file->open()) return 0;
  file->write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
  file->seek(0);
  DuzQuadTree tree({}, file);
  const auto filter = QSharedPointer<WorldFilter>::create(level, etow);

  engine([&] {
    for (const auto& tile : tree.GetFrameTiles(filter, 1, std::vector<DuzTileId>{})) {
      checkLevel(tile->getFrameTileId());
      if (tile->getFrameTileId().GetLevel() != level) std::abort();
    }
  });
  for (const int x : {-1, 0, 1}) {
    engine([&] {
      DuzTileId root(x, 0, 0);
      tree.GetFrameTiles(filter, 0, root);
    });
    engine([&] {
      DuzTileId root(x, 0, 0);
      for (const auto& node : tree.GetNodes(filter, 1, root)) checkLevel(node->getTileId());
    });
  }
  engine([&] {
    const auto path = tree.getNodesToLeaf({along, 1.0 - along}, 1);
    if (path.size() > DuzTileMaxLevel + 1) std::abort();
  });
  engine([&] { tree.getLeafNode({along, along}, 0); });
  engine([&] {
    DuzTileId deep((1 << 30) - 1, 12345, 30);
    if (const auto node = tree.getNode(deep)) checkLevel(node->getTileId());
  });
  engine([&] {
    if (const auto node = tree.getNode(DuzTileId(-7, 5, 3), 1)) checkLevel(node->getTileId());
  });
  return 0;
}

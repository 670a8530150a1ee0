// Layer blocks and their coverage maps from hostile bytes: the input is read
// as a coverage map in both forms, as the records of a layer-info payload
// (each with the coverage that follows its header) and as a z-order block.
// Only the engine's exceptions may leave; every map read is queried and
// written back, and what is written reads back as the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzLayers.h"
#include "tovrine/DuzTileMap.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

namespace {

QSharedPointer<QBuffer> bufferOf(const QByteArray& bytes) {
  auto buffer = QSharedPointer<QBuffer>::create();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

void exercise(DuzTileMap& map) {
  const int side = map.m_width;
  for (int level = 0; level <= map.m_depth && level <= 4; ++level) {
    map.ContainsNode(0, 0, level);
    map.GetNode((1 << level) - 1, (1 << level) - 1, level);
  }
  map.ContainsNode(side - 1, 0);
  DuzQBufferPtr out;
  int offset = 0;
  map.CopyToBuffer(out, offset);
  const DuzTileMap back(out, 0);
  if (back.CountNodes() != map.CountNodes()) std::abort();
  if (map.m_root && !(*back.m_root == *map.m_root)) std::abort();
  if (map.m_depth > 0) {
    map.Add(side - 1, side - 1);
    map.Remove(0, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(dropQtMessages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  engine([&] {
    DuzTileMap map(bufferOf(bytes), 0);
    exercise(map);
  });
  engine([&] {
    int offset = 0;
    DuzTileMap map(bytes, &offset);
    if (offset > bytes.size() + 1 + 4 * 31 * 1024) std::abort();
    exercise(map);
  });
  engine([&] {
    const auto buffer = bufferOf(bytes);
    int n = 0;
    while (!buffer->atEnd()) {
      const qint64 before = buffer->pos();
      const DuzLayerInfo layer(buffer, {});
      if (buffer->pos() == before) break;
      if (++n > 100000) std::abort();
    }
  });
  engine([&] {
    const auto block = DuzBlockPtr::create(bytes, DuzBlockId_LayerZOrders, DuzBlockFlags_None, 0);
    const DuzLayerZOrders zOrders(block, {});
    if (zOrders.m_entries.size() > 0xFFFFu) std::abort();
  });
  return 0;
}

// Icon tables (block 769). The input is taken as the payload of a texture map
// block, once without and once with a uuid in its header: the table is read,
// its atlas decoded, and icons cut from the atlas for the first cells; only
// the engine's exceptions may leave a reader.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QtGlobal>

#include "fuzz_env.h"
#include "tovrine/DuzIconTable.h"
#include "duz_engine_env.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);
  return 0;
}

namespace {

// Cells cut per input: each cut copies up to the whole atlas.
constexpr std::size_t kCutCells = 16;

DuzBlockPtr TextureBlock(const uint8_t* data, size_t size, bool withUuid) {
  const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  DuzBlockHeaderStruct header;
  header.CompactBlockHeader.BlockId = DuzBlockId_TextureMap;
  header.CompactBlockHeader.DataSize = static_cast<Int32>(payload.size());
  if (withUuid) {
    header.CompactBlockHeader.Flags = DuzBlockFlags_IncludesUuid;
    header.Uuid = QUuid(QStringLiteral("{0badc0de-1234-4567-89ab-cdef01234567}"));
  }
  return DuzBlockPtr::create(header, payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const bool withUuid : {false, true}) {
    const DuzBlockPtr block = TextureBlock(data, size, withUuid);
    duz_fuzz::engine([&] {
      const DuzIconTable table(block);
      FUZZ_CHECK(table.m_header.IconCount >= 0);
      FUZZ_CHECK(table.m_icons.size() == static_cast<std::size_t>(table.m_header.IconCount));
      FUZZ_CHECK(8 + 24 * table.m_icons.size() <= size);
      FUZZ_CHECK(table.m_uuidWasGenerated != withUuid);
      FUZZ_CHECK(!table.m_uuid.isNull());
      const DuzQImagePtr atlas = DuzIconTable::GetIconTextureMap(block);
      FUZZ_CHECK(atlas);
      for (std::size_t i = 0; i < table.m_icons.size() && i < kCutCells; ++i) {
        const TextureInfoStruct& cell = table.m_icons[i];
        const DuzQImagePtr icon = getIconImage(atlas, cell);
        FUZZ_CHECK(icon);
        if (!icon->isNull()) FUZZ_CHECK(icon->width() == cell.Width && icon->height() == cell.Height);
      }
    });
  }
  return 0;
}

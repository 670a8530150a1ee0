#include "tovrine/DuzIconTable.h"

#include "tovrine/DuzByteOrder.h"
#include "tovrine/DuzException.h"

#include <cstring>
#include <limits>

namespace DuzLib {

namespace {

constexpr Int64 kHeaderSize = sizeof(TextureMapHeaderStruct);
constexpr Int64 kCellSize = sizeof(TextureInfoStruct);

const QByteArray& TextureMapPayload(const DuzBlockPtr& block) {
  if (!block || block->Header().CompactBlockHeader.BlockId != DuzBlockId_TextureMap) {
    throw DuzException("Not a texture map table block");
  }
  return block->Data();
}

// Where the atlas starts: after the header and `count` cells, all of which
// must lie within the payload.
Int64 AtlasOffset(const QByteArray& payload, Int32 count) {
  const Int64 end = kHeaderSize + kCellSize * Int64{count};
  if (count < 0 || end > payload.size()) throw DuzException("Error reading Texture Info.");
  return end;
}

}  // namespace

DuzIconTable::DuzIconTable(DuzBlockPtr block) {
  const QByteArray& payload = TextureMapPayload(block);
  m_header = TextureMapHeaderStruct(payload, kHeaderSize);
  AtlasOffset(payload, m_header.IconCount);
  m_icons.resize(static_cast<std::size_t>(m_header.IconCount));
  const char* cells = payload.constData() + kHeaderSize;
  for (std::size_t i = 0; i < m_icons.size(); ++i) {
    TextureInfoStruct& cell = m_icons[i];
    std::memcpy(static_cast<void*>(&cell), cells + i * kCellSize, kCellSize);
    ByteOrder::LittleToHost(cell);
  }
  m_uuidWasGenerated = (block->Header().CompactBlockHeader.Flags & DuzBlockFlags_IncludesUuid) == 0;
  m_uuid = m_uuidWasGenerated ? QUuid::createUuid() : block->Header().Uuid;
}

DuzQImagePtr DuzIconTable::GetIconTextureMap(DuzBlockPtr block) {
  auto image = DuzQImagePtr::create();
  const QByteArray& payload = TextureMapPayload(block);
  const TextureMapHeaderStruct header(payload, kHeaderSize);
  const Int64 start = AtlasOffset(payload, header.IconCount);
  // The reader finds the format from the bytes; a failure leaves the image null.
  image->loadFromData(QByteArrayView(payload).sliced(start));
  return image;
}

DuzQImagePtr getIconImage(QSharedPointer<QImage> textureMap, TextureInfoStruct iconStruct) {
  if (!textureMap) return DuzQImagePtr::create();
  // No pixels, no icon (the image reader would take a rectangle of no size
  // for the whole atlas).
  if (iconStruct.Width <= 0 || iconStruct.Height <= 0) return DuzQImagePtr::create();
  // A cell larger than its atlas is no icon of it; refusing it keeps a damaged
  // cell from asking for an image of any size.
  if (iconStruct.Width > textureMap->width() || iconStruct.Height > textureMap->height()) {
    return DuzQImagePtr::create();
  }
  // The image reader adds origin and size: both sums must be ints.
  constexpr Int64 kIntMax = std::numeric_limits<int>::max();
  if (Int64{iconStruct.OriginX} + iconStruct.Width > kIntMax || Int64{iconStruct.OriginY} + iconStruct.Height > kIntMax) {
    return DuzQImagePtr::create();
  }
  return DuzQImagePtr::create(
      textureMap->copy(iconStruct.OriginX, iconStruct.OriginY, iconStruct.Width, iconStruct.Height));
}

}  // namespace DuzLib

/*
 * Decodes a colour table block once, in the constructor, so that a later lookup is just a bounds
 * check and a pointer into the decoded list.
 */
#include "tovrine/DuzColorTable.h"

#include "tovrine/DuzByteOrder.h"
#include "tovrine/DuzException.h"

namespace DuzLib {

DuzColorTable::DuzColorTable(DuzBlockPtr block) {
  if (!block || block->Header().CompactBlockHeader.BlockId != DuzBlockId_ColorTable) {
    throw DuzException("Not a color table block");
  }
  const QByteArray& data = block->Data();
  // Exactly four bytes are enough: a name index and no colours.
  if (data.size() < 4) throw DuzException("Error reading Color Table.");
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
  m_nameIndex = static_cast<Int32>(static_cast<UInt32>(ByteOrder::LoadLittle(bytes, 4)));
  // One to three bytes after the last whole colour are ignored.
  const qsizetype n = data.size() / 4 - 1;
  // A payload of 14 bytes gives 14 / 4 - 1 = 2 colours, with two bytes left over.
  m_colors.reserve(static_cast<std::size_t>(n));
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned char* c = bytes + 4 + 4 * i;
    // QColor takes red, green, blue, alpha, so the stored bytes 10 20 30 FF (hex) become red 30,
    // green 20, blue 10, alpha FF.
    m_colors.emplace_back(c[2], c[1], c[0], c[3]);
  }
}

const QColor* DuzColorTable::Color(Int32 index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_colors.size()) return nullptr;
  // Points into m_colors: valid only while the table lives and its list is not changed.
  return &m_colors[static_cast<std::size_t>(index)];
}

}  // namespace DuzLib

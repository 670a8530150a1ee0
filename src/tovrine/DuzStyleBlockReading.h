// What the readers of the style blocks share: the block id check, the check
// that a record's declared bytes are all still in the payload, and the
// reading of the point and area definition tables, whose records each sit at
// 8 + k × DefinitionSize.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzTypes.h"

#include <QBuffer>

#include <vector>

namespace DuzLib::StyleBlock {

// The block's payload, opened at 0; throws `notThisBlock` for a missing
// block or another id.
inline QSharedPointer<QBuffer> Open(const DuzBlockPtr& block, DuzBlockId id, const char* notThisBlock) {
  if (!block || block->Header().CompactBlockHeader.BlockId != id) throw DuzException(notThisBlock);
  return block->Buffer();
}

// True when `n` bytes are left after the buffer's position.
inline bool Remains(const QBuffer& buffer, Int64 n) { return buffer.size() - buffer.pos() >= n; }

// Seeks to `offset`, which must lie within the payload (its end included).
inline bool SeekWithin(QBuffer& buffer, Int64 offset) {
  return offset >= 0 && offset <= buffer.size() && buffer.seek(offset);
}

// (payload − 8) ÷ DefinitionSize records, each read at its own offset with
// the declared size. A DefinitionSize of 0 or less describes no table and is
// refused with `headerError`.
template <typename Header, typename Record>
std::vector<Record> ReadDefinitionTable(const DuzBlockPtr& block, DuzBlockId id, const char* notThisBlock,
                                        const char* headerError) {
  const QSharedPointer<QBuffer> buffer = Open(block, id, notThisBlock);
  const Header header(buffer, Int64{8});
  if (header.DefinitionSize <= 0) throw DuzException(headerError);
  const Int64 n = (buffer->size() - 8) / header.DefinitionSize;
  std::vector<Record> records(static_cast<std::size_t>(n));
  for (Int64 k = 0; k < n; ++k) {
    buffer->seek(8 + k * header.DefinitionSize);  // within the payload: n is counted so
    records[static_cast<std::size_t>(k)] = Record(buffer, header.DefinitionSize);
  }
  return records;
}

}  // namespace DuzLib::StyleBlock

/*
 * Decodes a block from the device's current position: a fixed 8-byte part, the optional fields its
 * flags select, then the payload, expanded if stored compressed. Each read starts where the
 * previous one stopped, so nothing may move the device in between. One pair of templates serves
 * files and memory buffers alike; the Read methods report failure as false, and the constructors
 * taking a file turn that into an exception.
 */
#include "tovrine/DuzBlock.h"

#include <QtEndian>

namespace DuzLib {

namespace {

template <typename Device>
bool ReadCompact(DuzBlockCompactHeaderStruct& header, const QSharedPointer<Device>& device) {
  if (!device || !device->isOpen()) return false;
  unsigned char raw[8];
  if (device->read(reinterpret_cast<char*>(raw), 8) != 8) return false;
  // Fields are assigned only once all 8 bytes have arrived, so a failed read leaves the header as
  // it was.
  header.BlockId = qFromLittleEndian<UInt16>(raw);
  header.Flags = raw[2];
  header.Revision = raw[3];
  header.DataSize = qFromLittleEndian<Int32>(raw + 4);
  return true;
}

// The reads after the compact part are not checked for length: a truncated
// block shows up when its payload is read.
template <typename Device>
bool ReadHeader(DuzBlockHeaderStruct& header, const QSharedPointer<Device>& device) {
  if (!ReadCompact(header.CompactBlockHeader, device)) return false;
  const byte flags = header.CompactBlockHeader.Flags;
  // This flag works in reverse: when set, the offset is absent. Flags of 36 (4 + 32) therefore
  // skip it and go straight to the 16 UUID bytes.
  if ((flags & DuzBlockFlags_CompactHeader) == 0) {
    unsigned char raw[8] = {};
    device->read(reinterpret_cast<char*>(raw), 8);
    header.NextBlockOffset = qFromLittleEndian<Int64>(raw);
  }
  if ((flags & DuzBlockFlags_IncludesUuid) != 0) {
    unsigned char raw[16] = {};
    device->read(reinterpret_cast<char*>(raw), 16);
    header.Uuid = DuzUuidFromBytes(raw);
  }
  return true;
}

}  // namespace

QUuid DuzUuidFromBytes(const unsigned char* b) {
  return QUuid(qFromLittleEndian<UInt32>(b), qFromLittleEndian<UInt16>(b + 4), qFromLittleEndian<UInt16>(b + 6), b[8],
               b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

bool DuzBlockCompactHeaderStruct::Read(const QSharedPointer<QFile>& file) { return ReadCompact(*this, file); }
bool DuzBlockCompactHeaderStruct::Read(const QSharedPointer<QBuffer>& buffer) { return ReadCompact(*this, buffer); }

DuzBlockHeaderStruct::DuzBlockHeaderStruct(const QSharedPointer<QFile>& file) {
  if (!Read(file)) throw DuzException("Error reading block header");
}

bool DuzBlockHeaderStruct::Read(const QSharedPointer<QFile>& file) { return ReadHeader(*this, file); }
bool DuzBlockHeaderStruct::Read(const QSharedPointer<QBuffer>& buffer) { return ReadHeader(*this, buffer); }

int DuzBlockHeaderStruct::StoredSize() const {
  const byte flags = CompactBlockHeader.Flags;
  // Must agree with what ReadHeader consumes: flags 0 give 16, 4 gives 8, 32 gives 32 and 36 gives
  // 24.
  return ((flags & DuzBlockFlags_CompactHeader) != 0 ? 8 : 16) + ((flags & DuzBlockFlags_IncludesUuid) != 0 ? 16 : 0);
}

DuzBlock::DuzBlock(const DuzBlockHeaderStruct& header, const QByteArray& data) : m_data(data), m_header(header) {}

DuzBlock::DuzBlock(DuzBlockId blockId, DuzBlockFlags flags, Int64 nextBlockOffset) {
  m_header.CompactBlockHeader.BlockId = blockId;
  m_header.CompactBlockHeader.Flags = flags;
  m_header.NextBlockOffset = nextBlockOffset;
}

DuzBlock::DuzBlock(const QByteArray& data, DuzBlockId blockId, DuzBlockFlags flags, Int64 nextBlockOffset)
    : DuzBlock(blockId, flags, nextBlockOffset) {
  m_data = data;
}

DuzBlock::DuzBlock(const QSharedPointer<QFile>& file) {
  if (!Read(file)) throw DuzException("Error reading block");
}

DuzBlock::~DuzBlock() = default;

bool DuzBlock::Read(const QSharedPointer<QFile>& file) {
  if (!m_header.Read(file)) return false;
  const Int32 size = m_header.CompactBlockHeader.DataSize;
  // The payload must lie in what the segment file still holds: a size the
  // file cannot back is refused before anything is allocated.
  if (size < 0 || size > file->size() - file->pos()) return false;
  m_data = file->read(size);
  if (m_data.size() != size) return false;
  if (Compressed()) {
    // qUncompress expects the expanded length in the first four bytes, big-endian unlike the
    // header fields, and sizes its output from it, so the limit is tested first. Exactly 64 MiB
    // still passes.
    if (m_data.size() >= 4 && qFromBigEndian<UInt32>(m_data.constData()) > DuzMaxExpandedBlockSize) return false;
    // DataSize keeps the stored length, so after this only m_data.size() gives the expanded one.
    m_data = qUncompress(m_data);  // a stream that does not expand gives an empty payload
  }
  return true;
}

QSharedPointer<QBuffer> DuzBlock::Buffer() {
  // The buffer points at m_data without copying it; each call returns a separate read position.
  auto buffer = QSharedPointer<QBuffer>::create(&m_data);
  buffer->open(QIODevice::ReadOnly);
  return buffer;
}

}  // namespace DuzLib

/*
 * Turns the raw vertex and sounding tables of a tile payload into points and soundings, with
 * vertex coordinates scaled to 0 to 256. The header drives everything: each table's record count
 * comes from the distance between two neighbouring offsets, divided by a record size that depends
 * on the vertex encoding. ReadHeader therefore has to come first, then CheckTables, because the
 * point decoders trust the offsets and read the raw pointer without bounds checks of their own.
 * decodePoints picks one decoder by encoding, either absolute or running-sum, while
 * decodeSoundings seeks in the buffer and reads its records in sequence.
 */
#include "tovrine/DuzVectorTileFormat.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFileStructs.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace DuzLib {

namespace {

bool Supported(byte encoding) { return encoding <= DuzVertexEncoding_Delta32 && encoding != DuzVertexEncoding_Root63; }

// The offsets are widened before the subtraction so that extreme values cannot overflow. A
// trailing partial record is dropped: 0 to 10 with 4-byte records gives 2. The size test also
// prevents a division by zero for encodings without a record size.
Int64 TableCount(Int32 start, Int32 end, int recordSize) {
  if (recordSize <= 0 || end <= start) return 0;
  return (Int64(end) - Int64(start)) / recordSize;
}

template <typename T>
T Load(const char* p) {
  return static_cast<T>(ByteOrder::LoadLittle(reinterpret_cast<const unsigned char*>(p), sizeof(T)));
}

// Coordinates stored with all low bits clear are refilled from their own top
// bits, so that the largest stored value reaches the full range. Only when
// both coordinates qualify; the stored values themselves are not changed.
template <typename U>
void Refill(U& x, U& y, int bits) {
  constexpr int W = int(sizeof(U)) * 8;
  // Both limits keep the shifts below defined: 0 bits would shift right by the full width W, and W
  // bits would shift left by it.
  if (bits < 1 || bits >= W) return;
  const U mask = static_cast<U>((U(1) << bits) - 1);
  // A single coordinate with a low bit set leaves the pair as stored, so x and y are either both
  // refilled or both untouched.
  if ((x & mask) != 0 || (y & mask) != 0) return;
  // With 16-bit values and 4 bits, 0xFFF0 gains 0xF from its top and becomes 0xFFFF, which scales
  // to 256; 0x1230 becomes 0x1231, and 0 stays 0.
  x = static_cast<U>(x | (x >> (W - bits)));
  y = static_cast<U>(y | (y >> (W - bits)));
}

// A list that is already longer keeps its old points past the count, so a caller reusing one
// cannot take its size as the vertex count.
void Grow(std::vector<QPointF>& points, Int64 count) {
  if (Int64(points.size()) < count) points.resize(static_cast<std::size_t>(count), QPointF(0.0, 0.0));
}

constexpr float kPer8 = 256.0f / 255.0f;
constexpr float kPer16 = static_cast<float>(256.0 / 65535.0);
// Maps the 32-bit range onto the tile, since 2^32 times 2^-24 is 256.
constexpr float kTwoToMinus24 = 1.0f / 16777216.0f;

}  // namespace

int VertexRecordSize(byte vertexEncoding) {
  switch (vertexEncoding) {
    case DuzVertexEncoding_U8:
    case DuzVertexEncoding_Delta8:
      return 2;
    case DuzVertexEncoding_U16:
    case DuzVertexEncoding_Delta16:
      return 4;
    case DuzVertexEncoding_U32:
    case DuzVertexEncoding_Delta32:
      return 8;
    default:
      return 0;
  }
}

// Each size is the vertex record plus 4 bytes, so a delta encoding shares the size of its absolute
// counterpart.
int SoundingRecordSize(byte vertexEncoding) {
  switch (VertexRecordSize(vertexEncoding)) {
    case 2:
      return 6;
    case 4:
      return 8;
    case 8:
      return 12;
    default:
      return 0;
  }
}

Int64 ObjectCount(const VectorTileHeaderStruct& h) {
  return TableCount(h.m_objectTableOffset, h.m_ringTableOffset, sizeof(VectorObjectStruct));
}
Int64 RingCount(const VectorTileHeaderStruct& h) {
  return TableCount(h.m_ringTableOffset, h.m_chainTableOffset, sizeof(RingStruct));
}
Int64 ChainCount(const VectorTileHeaderStruct& h) {
  return TableCount(h.m_chainTableOffset, h.m_vertexTableOffset, sizeof(ChainStruct));
}
Int64 VertexCount(const VectorTileHeaderStruct& h) {
  return TableCount(h.m_vertexTableOffset, h.m_textHintTableOffset, VertexRecordSize(h.m_vertexEncoding));
}
Int64 SoundingCount(const VectorTileHeaderStruct& h) {
  return TableCount(h.m_soundingTablesOffset, h.m_featureTableOffset, SoundingRecordSize(h.m_vertexEncoding));
}

// The match must be exact, not merely large enough. A tile with no objects and an empty feature
// table also answers true.
bool HasOwnFeatureTable(const VectorTileHeaderStruct& h) {
  const Int64 bytes = Int64(h.m_attributeValueTableOffset) - Int64(h.m_featureTableOffset);
  return bytes == Int64(sizeof(DuzFeatureStruct)) * ObjectCount(h);
}

void DuzVectorTileDecoding::ReadHeader(const DuzDevicePtr& device) {
  // Clearing first keeps values of a previously read header from surviving a failed read.
  std::memset(static_cast<void*>(&m_header), 0, sizeof(m_header));
  if (!m_header.Read(device)) throw DuzException(kVectorTileHeaderError);
}

void DuzVectorTileDecoding::CheckTables(Int64 payloadSize) const {
  const VectorTileHeaderStruct& h = m_header;
  const std::array<Int32, 9> offsets{h.m_objectTableOffset,     h.m_ringTableOffset,    h.m_chainTableOffset,
                                     h.m_vertexTableOffset,     h.m_textHintTableOffset, h.m_soundingTablesOffset,
                                     h.m_featureTableOffset,    h.m_attributeValueTableOffset,
                                     h.m_endOfTablesOffset};
  // Starting at 0 rejects a negative first offset with the same test that checks the order. Equal
  // offsets pass and mean an empty table.
  Int64 previous = 0;
  for (const Int32 offset : offsets) {
    if (offset < previous) throw DuzException(kVectorTileHeaderError);
    previous = offset;
  }
  // The offsets have been shown to rise, so the last is the largest and one comparison bounds them
  // all.
  if (previous > payloadSize) throw DuzException(kVectorTileHeaderError);
}

void DuzVectorTileDecoding::decodePoints(const char* buffer, std::vector<QPointF>& points) const {
  switch (m_header.m_vertexEncoding) {
    case DuzVertexEncoding_U8:
      return decodePoints_U8(buffer, points);
    case DuzVertexEncoding_U16:
      return decodePoints_U16(buffer, points);
    case DuzVertexEncoding_U32:
      return decodePoints_U32(buffer, points);
    case DuzVertexEncoding_Delta8:
      return decodePoints_Delta8(buffer, points);
    case DuzVertexEncoding_Delta16:
      return decodePoints_Delta16(buffer, points);
    case DuzVertexEncoding_Delta32:
      return decodePoints_Delta32(buffer, points);
    default:
      throw DuzNotImplementedException("Unsupported vertex encoding");
  }
}

void DuzVectorTileDecoding::decodePoints_U8(const char* buffer, std::vector<QPointF>& points) const {
  const Int64 count = TableCount(m_header.m_vertexTableOffset, m_header.m_textHintTableOffset, 2);
  Grow(points, count);
  for (Int64 i = 0; i < count; ++i) {
    const auto x = Load<byte>(buffer + 2 * i);
    const auto y = Load<byte>(buffer + 2 * i + 1);
    points[std::size_t(i)] = QPointF(double(float(x) * kPer8), double(float(y) * kPer8));
  }
}

void DuzVectorTileDecoding::decodePoints_U16(const char* buffer, std::vector<QPointF>& points) const {
  const Int64 count = TableCount(m_header.m_vertexTableOffset, m_header.m_textHintTableOffset, 4);
  Grow(points, count);
  for (Int64 i = 0; i < count; ++i) {
    auto x = Load<UInt16>(buffer + 4 * i);
    auto y = Load<UInt16>(buffer + 4 * i + 2);
    Refill(x, y, m_header.m_insignificantBits);
    // Computed in double and narrowed once to float, unlike the delta form, which multiplies
    // floats; the two may differ in the last bit for the same value.
    points[std::size_t(i)] = QPointF(double(float(double(x) * 256.0 / 65535.0)),
                                     double(float(double(y) * 256.0 / 65535.0)));
  }
}

void DuzVectorTileDecoding::decodePoints_U32(const char* buffer, std::vector<QPointF>& points) const {
  const Int64 count = TableCount(m_header.m_vertexTableOffset, m_header.m_textHintTableOffset, 8);
  Grow(points, count);
  constexpr double kPer32 = 1.0 / 4294967295.0;
  for (Int64 i = 0; i < count; ++i) {
    auto x = Load<UInt32>(buffer + 8 * i);
    auto y = Load<UInt32>(buffer + 8 * i + 4);
    Refill(x, y, m_header.m_insignificantBits);
    points[std::size_t(i)] = QPointF(double(float(double(x) * kPer32) * 256.0f),
                                     double(float(double(y) * kPer32) * 256.0f));
  }
}

void DuzVectorTileDecoding::decodePoints_Delta8(const char* buffer, std::vector<QPointF>& points) const {
  const Int64 count = TableCount(m_header.m_vertexTableOffset, m_header.m_textHintTableOffset, 2);
  Grow(points, count);
  byte x = 0;
  byte y = 0;
  for (Int64 i = 0; i < count; ++i) {
    // The sum wraps at 256, which is how a delta moves backwards: 10 plus 0xFE gives 8.
    x = static_cast<byte>(x + Load<byte>(buffer + 2 * i));
    y = static_cast<byte>(y + Load<byte>(buffer + 2 * i + 1));
    points[std::size_t(i)] = QPointF(double(float(x) * kPer8), double(float(y) * kPer8));
  }
}

void DuzVectorTileDecoding::decodePoints_Delta16(const char* buffer, std::vector<QPointF>& points) const {
  const Int64 count = TableCount(m_header.m_vertexTableOffset, m_header.m_textHintTableOffset, 4);
  Grow(points, count);
  UInt16 sumX = 0;
  UInt16 sumY = 0;
  for (Int64 i = 0; i < count; ++i) {
    sumX = static_cast<UInt16>(sumX + Load<UInt16>(buffer + 4 * i));
    sumY = static_cast<UInt16>(sumY + Load<UInt16>(buffer + 4 * i + 2));
    // Refill works on copies. Feeding its extra low bits back into the sums would shift every
    // later vertex.
    UInt16 x = sumX;
    UInt16 y = sumY;
    Refill(x, y, m_header.m_insignificantBits);
    points[std::size_t(i)] = QPointF(double(float(x) * kPer16), double(float(y) * kPer16));
  }
}

void DuzVectorTileDecoding::decodePoints_Delta32(const char* buffer, std::vector<QPointF>& points) const {
  const Int64 count = TableCount(m_header.m_vertexTableOffset, m_header.m_textHintTableOffset, 8);
  Grow(points, count);
  UInt32 sumX = 0;
  UInt32 sumY = 0;
  for (Int64 i = 0; i < count; ++i) {
    sumX += Load<UInt32>(buffer + 8 * i);
    sumY += Load<UInt32>(buffer + 8 * i + 4);
    UInt32 x = sumX;
    UInt32 y = sumY;
    Refill(x, y, m_header.m_insignificantBits);
    // Converting to float rounds the largest sum, 0xFFFFFFFF, up to 2^32, so it lands exactly on
    // 256.
    points[std::size_t(i)] = QPointF(double(float(x) * kTwoToMinus24), double(float(y) * kTwoToMinus24));
  }
}

void DuzVectorTileDecoding::decodeSoundings(DuzQBufferPtr buffer, std::vector<DuzSounding>& soundings) const {
  // These early returns come before the clear, so the caller's list keeps its former contents for
  // an unsupported encoding or an empty table.
  if (!Supported(m_header.m_vertexEncoding)) return;
  const int size = SoundingRecordSize(m_header.m_vertexEncoding);
  const Int64 count = TableCount(m_header.m_soundingTablesOffset, m_header.m_featureTableOffset, size);
  if (count <= 0) return;
  soundings.clear();
  // A null or closed buffer is the sounding's own error. A table that lies
  // beyond the buffer is refused rather than read from wherever it stood.
  if (buffer && buffer->isOpen()) {
    if (m_header.m_soundingTablesOffset > buffer->size() || !buffer->seek(m_header.m_soundingTablesOffset)) {
      throw DuzException(kVectorTileHeaderError);
    }
    // Capping the reservation by the bytes really present keeps a header with an inflated count
    // from requesting huge memory. With 8-byte records and 80 bytes left, at most 10 are reserved.
    const Int64 room = (buffer->size() - m_header.m_soundingTablesOffset) / size;
    soundings.reserve(static_cast<std::size_t>(std::min(count, room)));
  }
  // The seek above is the only positioning, so each sounding has to consume exactly its record for
  // the next to start in the right place. An exception here leaves the list with the soundings
  // read so far.
  for (Int64 i = 0; i < count; ++i) soundings.emplace_back(buffer, m_header, 256.0);
}

}  // namespace DuzLib

// The payload of a vector tile block (516 and 531): the records of its ring
// and chain tables, the checks that keep every table inside the payload, and
// the decoding of its vertex and sounding tables into tile coordinates
// (0 to 256 along each side).
//
// The payload is read in place: a table starts at its header offset and ends
// where the next one starts. Records are copied out of the bytes one at a
// time (LoadRecord), so a table at an odd offset is read as safely as any.
#pragma once

#include "tovrine/DuzByteOrder.h"
#include "tovrine/DuzSounding.h"
#include "tovrine/DuzTileStructs.h"
#include "tovrine/DuzTypes.h"

#include <QPointF>

#include <cstring>
#include <vector>

namespace DuzLib {

enum DuzChainType : byte {
  DuzChainType_Pointer = 0,
  DuzChainType_Padding = 1,
  DuzChainType_Offset = 2,
};

// One ring of an area: `Count` Pointer entries of the chain table, walked
// from entry `ChainIndex` (Padding and Offset entries in between not counted).
struct RingStruct {
  static constexpr char kLayout[] = "44";
  Int32 Count;
  Int32 ChainIndex;
};
DUZ_RECORD_SIZE(RingStruct, 8);

// The three layouts of a chain-table entry, told apart by `Type`.
struct ChainPointerStruct {
  static constexpr char kLayout[] = "4" "112" "4";
  Int32 Count;  // vertices of the chain
  byte Type;
  byte Flags;  // DuzChainFlags
  UInt16 Reserved;
  Int32 VertexIndex;  // first vertex in the vertex table
};
DUZ_RECORD_SIZE(ChainPointerStruct, 12);

// Extensions of the next Pointer chain, as fractions of the tile width.
struct ChainPaddingStruct {
  static constexpr char kLayout[] = "4" "112" "4";
  float StartExtension;
  byte Type;
  byte Flags;
  UInt16 Reserved;
  float EndExtension;
};
DUZ_RECORD_SIZE(ChainPaddingStruct, 12);

// Start offset of the next Pointer chain, in vertex units of the encoding.
struct ChainOffsetStruct {
  static constexpr char kLayout[] = "4" "112" "4";
  float Offset;
  byte Type;
  byte Flags;
  UInt16 Reserved;
  UInt32 Reserved1;
};
DUZ_RECORD_SIZE(ChainOffsetStruct, 12);

union ChainStruct {
  static constexpr char kLayout[] = "4" "112" "4";
  ChainPointerStruct VertexPointer;
  ChainPaddingStruct Padding;
  ChainOffsetStruct Offset;

  byte Type() const { return VertexPointer.Type; }
  byte Flags() const { return VertexPointer.Flags; }
};
DUZ_RECORD_SIZE(ChainStruct, 12);

// Record `index` of a table that starts at `table`, copied out of the
// little-endian bytes (no alignment asked of the table).
template <typename T>
T LoadRecord(const void* table, Int64 index) {
  T record;
  std::memcpy(static_cast<void*>(&record), static_cast<const char*>(table) + index * Int64(sizeof(T)), sizeof(T));
  ByteOrder::LittleToHost(record);
  return record;
}

// The message of every refusal of a malformed tile: a header that cannot be
// read, offsets out of order or beyond the payload, and indexes of objects,
// rings, chains, vertices or soundings outside their tables.
inline constexpr char kVectorTileHeaderError[] = "Error decrypting Vector Tile Header";

// Byte size of one vertex record, or of one sounding record, of an encoding;
// 0 for Root63 and encodings above 6.
int VertexRecordSize(byte vertexEncoding);
int SoundingRecordSize(byte vertexEncoding);

// Record counts of the tables a header describes; 0 for a table whose end lies
// before its start, or whose records the encoding does not define.
Int64 ObjectCount(const VectorTileHeaderStruct& header);
Int64 RingCount(const VectorTileHeaderStruct& header);
Int64 ChainCount(const VectorTileHeaderStruct& header);
Int64 VertexCount(const VectorTileHeaderStruct& header);
Int64 SoundingCount(const VectorTileHeaderStruct& header);
// Whether the tile carries one feature record per object (feature table of
// exactly 8 bytes per object): otherwise its own feature table and attribute
// values are ignored.
bool HasOwnFeatureTable(const VectorTileHeaderStruct& header);

// The header and the decoding of a tile's vertex and sounding tables; the
// vector tile is one of these.
class DuzVectorTileDecoding {
 public:
  // Clears the header and reads it where the device stands (payload start);
  // throws DuzException "Error decrypting Vector Tile Header" when it cannot
  // be read.
  void ReadHeader(const DuzDevicePtr& device);
  // Throws DuzException "Error decrypting Vector Tile Header" unless every
  // table offset is 0 or more, each at or after the one before it, and the
  // end of the tables within `payloadSize` bytes. After it passes, every
  // table of the header lies inside the payload.
  void CheckTables(Int64 payloadSize) const;

  DuzVertexEncoding GetVertexEncoding() const { return static_cast<DuzVertexEncoding>(m_header.m_vertexEncoding); }

  // `buffer` is the first vertex record; the count follows from the header.
  // The list grows to the count with (0, 0) points (a longer one is not
  // shortened) and point i becomes vertex i. Root63 and encodings above 6
  // throw DuzNotImplementedException "Unsupported vertex encoding".
  void decodePoints(const char* buffer, std::vector<QPointF>& points) const;
  void decodePoints_U8(const char* buffer, std::vector<QPointF>& points) const;
  void decodePoints_U16(const char* buffer, std::vector<QPointF>& points) const;
  void decodePoints_U32(const char* buffer, std::vector<QPointF>& points) const;
  void decodePoints_Delta8(const char* buffer, std::vector<QPointF>& points) const;
  void decodePoints_Delta16(const char* buffer, std::vector<QPointF>& points) const;
  void decodePoints_Delta32(const char* buffer, std::vector<QPointF>& points) const;

  // Replaces the list with the tile's soundings, read from the buffer at the
  // sounding table (the buffer holds the whole payload). Nothing for Root63
  // or an encoding above 6, or an empty table; a short record throws the
  // record's "Unable to decode Sounding…".
  void decodeSoundings(DuzQBufferPtr buffer, std::vector<DuzSounding>& soundings) const;

  VectorTileHeaderStruct m_header{};
};

}  // namespace DuzLib

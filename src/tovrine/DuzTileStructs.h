// The fixed records of the spatial index and the tiles: quad-tree nodes and
// their tile keys, tile-index nodes and pointers, the vector tile header and
// the records inside a vector tile (objects, text hints, soundings), the
// layer-info, layer z-order and embedded-files headers.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzReadStruct.h"
#include "tovrine/DuzTypes.h"

#include <QBuffer>
#include <QFile>
#include <QSharedPointer>

namespace DuzLib {

// One node of the quad-tree block; `layerCount` tile keys follow it.
struct DuzQuadTreeNodeHeader {
  static constexpr char kLayout[] = "444422";
  DuzQuadTreeNodeHeader() = default;
  // The size rule at `size` (the quad tree passes 20); throws "Error reading
  // quad tree node header".
  DuzQuadTreeNodeHeader(const QSharedPointer<QFile>& file, Int64 size);
  bool Read(const DuzDevicePtr& device, Int64 size);

  Int32 children[4] = {-1, -1, -1, -1};
  UInt16 layerCount = 0;
  UInt16 reserved = 0;
};
DUZ_RECORD_SIZE(DuzQuadTreeNodeHeader, 20);

// A layer's tile data of a quad-tree node: the layer id in bits 48-63, the
// offset in bits 0-47.
struct DuzQuadTreeTileKey {
  static constexpr char kLayout[] = "8";
  static constexpr UInt64 OffsetMask = 0x0000FFFFFFFFFFFFull;
  DuzQuadTreeTileKey() = default;
  // Throws "Error reading tile key".
  explicit DuzQuadTreeTileKey(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);
  int LayerId() const { return static_cast<int>(key >> 48); }
  Int64 Offset() const { return static_cast<Int64>(key & OffsetMask); }

  UInt64 key = 0;
};
DUZ_RECORD_SIZE(DuzQuadTreeTileKey, 8);

// One node of the tile-index block: its four children's offsets.
struct DuzTileIndexStruct {
  static constexpr char kLayout[] = "8888";
  Int64 children[4] = {0, 0, 0, 0};
};
DUZ_RECORD_SIZE(DuzTileIndexStruct, 32);

using TileFlags = UInt32;

// A tile of one layer in a tile-index node.
struct TilePointerStruct {
  static constexpr char kLayout[] = "448";
  TilePointerStruct() = default;
  TilePointerStruct(const TilePointerStruct&) = default;
  TilePointerStruct& operator=(const TilePointerStruct&) = default;
  // Throws "Error decoding tile pointer".
  explicit TilePointerStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Int32 LayerId = 0;
  TileFlags Flags = 0;
  Int64 Offset = 0;
};
DUZ_RECORD_SIZE(TilePointerStruct, 16);

enum DuzVertexEncoding : byte {
  DuzVertexEncoding_U8 = 0,
  DuzVertexEncoding_U16 = 1,
  DuzVertexEncoding_U32 = 2,
  DuzVertexEncoding_Root63 = 3,
  DuzVertexEncoding_Delta8 = 4,
  DuzVertexEncoding_Delta16 = 5,
  DuzVertexEncoding_Delta32 = 6,
};

// The first record of a vector tile payload, carrying its size in its first
// byte. It has no presets: its owner clears it before the read, and offsets
// the header does not supply are filled in from the ones before them.
struct VectorTileHeaderStruct {
  static constexpr char kLayout[] = "1111" "444444444";
  // Peeked byte size, the size rule, then the fill-in (which runs whether or
  // not the read succeeded). False on a null or closed device, a missing
  // size byte, a failed seek back or a short read.
  bool Read(const DuzDevicePtr& device);

  byte m_headerSize;
  byte m_vertexEncoding;  // DuzVertexEncoding
  byte m_insignificantBits;
  byte m_reserved;
  Int32 m_objectTableOffset;
  Int32 m_ringTableOffset;
  Int32 m_chainTableOffset;
  Int32 m_vertexTableOffset;
  Int32 m_textHintTableOffset;
  Int32 m_soundingTablesOffset;
  Int32 m_featureTableOffset;
  Int32 m_attributeValueTableOffset;
  Int32 m_endOfTablesOffset;
};
DUZ_RECORD_SIZE(VectorTileHeaderStruct, 40);

// The kinds of geometry of a tile's objects.
enum DuzGeometryType : byte {
  DuzGeometryType_None = 0,
  DuzGeometryType_Point = 1,
  DuzGeometryType_Line = 2,
  DuzGeometryType_Area = 3,
  DuzGeometryType_Sounding = 4,
  DuzGeometryType_Type = 15,
  DuzGeometryType_Point63 = 17,
  DuzGeometryType_Line63 = 18,
  DuzGeometryType_Area63 = 19,
  DuzGeometryType_Sounding63 = 20,
  DuzGeometryType_FullTile = 32,
  DuzGeometryType_Virtual = 128,
  DuzGeometryType_VirtualPoint = 129,
  DuzGeometryType_VirtualLine = 130,
  DuzGeometryType_VirtualArea = 131,
  DuzGeometryType_VirtualSounding = 132,
  DuzGeometryType_VirtualPoint63 = 145,
  DuzGeometryType_VirtualLine63 = 146,
  DuzGeometryType_VirtualArea63 = 147,
  DuzGeometryType_VirtualSounding63 = 148,
};

// One object of a vector tile.
struct VectorObjectStruct {
  static constexpr char kLayout[] = "44211";
  VectorObjectStruct() = default;
  // Throws "Error reading Vector Object.".
  explicit VectorObjectStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Int32 FeatureId = -1;
  Int32 GeometryIndex = -1;
  UInt16 Count = 0;
  byte RenderHints = 0;
  byte GeometryType = DuzGeometryType_None;
};
DUZ_RECORD_SIZE(VectorObjectStruct, 12);

// Where a feature's text is placed.
struct TextHintStruct {
  static constexpr char kLayout[] = "44";
  TextHintStruct() = default;
  // Throws "Error reading Text Hint.".
  explicit TextHintStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Int32 FeatureId = -1;
  Int32 VertexOffset = 0;
};
DUZ_RECORD_SIZE(TextHintStruct, 8);

struct Vertex8 {
  byte X;
  byte Y;
};
struct Vertex16 {
  UInt16 X;
  UInt16 Y;
};
struct Vertex32 {
  UInt32 X;
  UInt32 Y;
};

// The sounding records of the three widths; the depth is a raw DuzDepth.
// Sounding8 is packed: its depth sits at offset 2, kept as the raw count (a
// DuzDepth there would be used through a misaligned address).
#pragma pack(push, 1)
struct Sounding8 {
  static constexpr char kLayout[] = "114";
  Sounding8() = default;
  // Throws "Unable to decode Sounding8".
  explicit Sounding8(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Vertex8 Vertex{0, 0};
  Int32 Depth = DuzDepth::invalidValue;
};
#pragma pack(pop)
static_assert(sizeof(Sounding8) == 6 && ByteOrder::LayoutSize(Sounding8::kLayout) == 6);
static_assert(std::is_trivially_copyable_v<Sounding8> && std::is_standard_layout_v<Sounding8>);

struct Sounding16 {
  static constexpr char kLayout[] = "224";
  Sounding16() = default;
  // Throws "Unable to decode Sounding16".
  explicit Sounding16(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Vertex16 Vertex{0, 0};
  DuzDepth Depth;
};
DUZ_RECORD_SIZE(Sounding16, 8);

struct Sounding32 {
  static constexpr char kLayout[] = "444";
  Sounding32() = default;
  // Throws "Unable to decode Sounding32".
  explicit Sounding32(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Vertex32 Vertex{0, 0};
  DuzDepth Depth;
};
DUZ_RECORD_SIZE(Sounding32, 12);

enum DuzLayerType : byte {
  DuzLayerType_Unknown = 0,
  DuzLayerType_Vector = 1,
  DuzLayerType_Raster = 2,
  DuzLayerType_ENC = 3,
};

using DuzLayerInfoFlags = UInt32;

// The three headers below carry their size in a 2-byte first field: the read
// clears them, takes the size, then the rest up to the structure's size (a
// longer header is skipped to its end; a size below 2 fails).

// One layer description of the layer-info block.
struct DuzLayerInfoHeader {
  static constexpr char kLayout[] = "2114" "g" "4444" "444" "112" "4";
  DuzLayerInfoHeader() = default;
  // Throw "Error reading layer info header".
  explicit DuzLayerInfoHeader(const QSharedPointer<QFile>& file);
  explicit DuzLayerInfoHeader(const QSharedPointer<QBuffer>& buffer);
  bool Read(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QBuffer>& buffer);

  UInt16 HeaderSize = 0;
  byte LayerType = DuzLayerType_Unknown;
  byte Revision = 0;
  DuzLayerInfoFlags Flags = 0;
  Guid UUID{};
  UInt32 LayerIdIndex = 0;
  UInt32 LayerVersionIndex = 0;
  UInt32 NameIndex = 0;
  UInt32 DescriptionIndex = 0;
  float ZOrder = 0.0f;
  Int32 TileCoverageSize = 0;
  UInt32 LayerZOrders = 0;
  byte ZoomRangeMin = 0;
  byte ZoomRangeMax = 0;
  UInt16 reserved = 0;
  UInt32 DefaultZOrderNameIndex = 0;
};
DUZ_RECORD_SIZE(DuzLayerInfoHeader, 60);

// The header of the layer z-order block.
struct DuzLayerZOrderHeaderStruct {
  static constexpr char kLayout[] = "2222";
  DuzLayerZOrderHeaderStruct() = default;
  // Throw "Error reading layer info header" (the layer-info header's text).
  explicit DuzLayerZOrderHeaderStruct(const QSharedPointer<QFile>& file);
  explicit DuzLayerZOrderHeaderStruct(const QSharedPointer<QBuffer>& buffer);
  bool Read(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QBuffer>& buffer);

  UInt16 DuzLayerZOrderHeaderSize = 0;
  UInt16 DuzLayerZOrderEntrySize = 0;
  UInt16 Count = 0;
  UInt16 Reserved = 0;
};
DUZ_RECORD_SIZE(DuzLayerZOrderHeaderStruct, 8);

// The header of an embedded-files block.
struct DuzEmbeddedFilesHeaderStruct {
  static constexpr char kLayout[] = "22" "44444";
  DuzEmbeddedFilesHeaderStruct() = default;
  // Throw "Error reading embedded files header".
  explicit DuzEmbeddedFilesHeaderStruct(const QSharedPointer<QFile>& file);
  explicit DuzEmbeddedFilesHeaderStruct(const QSharedPointer<QBuffer>& buffer);
  bool Read(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QBuffer>& buffer);

  UInt16 HeaderSize = 0;
  UInt16 Language = 0;  // DictionaryLanguage
  Int32 ColorPaletteId = 0;
  Int32 Count = 0;
  UInt32 IndexStart = 0;
  UInt32 FileNameDictionaryStart = 0;
  UInt32 ContentDictionaryStart = 0;
};
DUZ_RECORD_SIZE(DuzEmbeddedFilesHeaderStruct, 24);

}  // namespace DuzLib

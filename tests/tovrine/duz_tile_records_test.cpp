// The records of the spatial index, the vector tiles and the layer blocks,
// and the decoded sounding.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <cmath>
#include <string>
#include <vector>

#include "support/temp_root.h"
#include "tests/tovrine/duz_bytes.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzSounding.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::OpenBuffer;

namespace {

// The nine table offsets 100, 200, ... 900 after the four leading bytes.
Bytes TileHeaderBytes(int sizeByte, int encoding = DuzVertexEncoding_U16) {
  // Writes 40 bytes whatever sizeByte says: 4 leading bytes and nine offsets of 4. A test can thus
  // declare a shorter header while the bytes of the later offsets still lie behind it.
  Bytes b;
  b.u8(static_cast<std::uint8_t>(sizeByte)).u8(static_cast<std::uint8_t>(encoding)).u8(3).u8(0);
  for (int i = 1; i <= 9; ++i) b.i32(100 * i);
  return b;
}

// One declared header size with the offsets expected from it; pos is where the device must stand
// after the read.
struct TileHeaderCase {
  int sizeByte;
  int feature, attributes, end;  // the three offsets after the fill-in
  qint64 pos;
};

// A size of 28 covers the leading bytes and six offsets, the last being the sounding tables at
// 600. Offsets beyond the declared size take the value of the last one given. At 39 bytes the
// final offset, 900 or 0x384, loses just a top byte that is zero anyway.
TEST(DuzTileRecords, VectorTileHeaderSizesAndFillIn) {
  const std::vector<TileHeaderCase> cases = {
      {28, 600, 600, 600, 28},  // up to the sounding tables: all three take its offset
      {32, 700, 700, 700, 32},  // the feature table given: the other two take it
      {36, 700, 800, 800, 36},
      {39, 700, 800, 900, 39},  // one byte short: the last offset without its (zero) top byte
      {40, 700, 800, 900, 40},
      {48, 700, 800, 900, 48},  // read as 40, the device 48 bytes on
  };
  for (const TileHeaderCase& c : cases) {
    SCOPED_TRACE("size byte " + std::to_string(c.sizeByte));
    Bytes bytes = TileHeaderBytes(c.sizeByte);
    // The declared size of 48 needs bytes beyond the 40 of the header, or the device could not be
    // moved on to position 48.
    bytes.zeros(16);
    auto device = OpenBuffer(bytes.get());
    VectorTileHeaderStruct header{};
    ASSERT_TRUE(header.Read(device));
    EXPECT_EQ(header.m_headerSize, c.sizeByte);
    EXPECT_EQ(header.m_vertexEncoding, DuzVertexEncoding_U16);
    EXPECT_EQ(header.m_insignificantBits, 3);
    EXPECT_EQ(header.m_soundingTablesOffset, 600);
    EXPECT_EQ(header.m_featureTableOffset, c.feature);
    EXPECT_EQ(header.m_attributeValueTableOffset, c.attributes);
    EXPECT_EQ(header.m_endOfTablesOffset, c.end);
    EXPECT_EQ(device->pos(), c.pos);
  }
  // Size 0 reads nothing: every offset 0, the tile empty.
  auto device = OpenBuffer(TileHeaderBytes(0).get());
  VectorTileHeaderStruct empty{};
  EXPECT_TRUE(empty.Read(device));
  EXPECT_EQ(empty.m_objectTableOffset, 0);
  EXPECT_EQ(empty.m_endOfTablesOffset, 0);
  EXPECT_EQ(device->pos(), 0);
  // A short payload fails, and the fill-in still runs.
  VectorTileHeaderStruct cut{};
  // The header declares 40 bytes but 28 are there, enough for six offsets. Read() reports the
  // failure, yet the three missing offsets have already taken the 600 of the sounding tables.
  EXPECT_FALSE(cut.Read(OpenBuffer(TileHeaderBytes(40).get().left(28))));
  EXPECT_EQ(cut.m_soundingTablesOffset, 600);
  EXPECT_EQ(cut.m_featureTableOffset, 600);
  EXPECT_EQ(cut.m_endOfTablesOffset, 600);
  EXPECT_FALSE(VectorTileHeaderStruct{}.Read(OpenBuffer(QByteArray())));
  EXPECT_FALSE(VectorTileHeaderStruct{}.Read(DuzDevicePtr()));
}

// A buffer that refuses to seek backwards.
class ForwardOnlyBuffer : public QBuffer {
 public:
  // Refuses just a target before the current position; staying in place or moving forward still
  // goes through QBuffer.
  bool seek(qint64 pos) override { return pos < this->pos() ? false : QBuffer::seek(pos); }
};

// The size byte is read and the device put back before the header is read:
// a device that cannot go back fails the header.
TEST(DuzTileRecords, VectorTileHeaderFailsWhenTheSeekBackFails) {
  Bytes bytes = TileHeaderBytes(40);
  bytes.zeros(16);
  auto device = QSharedPointer<ForwardOnlyBuffer>::create();
  // The data must be set before the device is opened, as QBuffer ignores setData() while it is
  // open.
  device->setData(bytes.get());
  ASSERT_TRUE(device->open(QIODevice::ReadOnly));
  VectorTileHeaderStruct header{};
  EXPECT_FALSE(header.Read(device));
  // The same bytes on an ordinary buffer read.
  EXPECT_TRUE(VectorTileHeaderStruct{}.Read(OpenBuffer(bytes.get())));
}

// Read() reports a short record by its return value, while the reading constructors throw a
// DuzException with a message of their own. Both ways are covered, on buffers and on a file.
TEST(DuzTileRecords, QuadTreeNodesKeysAndPointers) {
  const DuzQuadTreeNodeHeader presets;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(presets.children[i], -1);
  EXPECT_EQ(presets.layerCount, 0);
  DuzQuadTreeNodeHeader node;
  // Four children of 4 bytes, the layer count and two more bytes make up the 20 bytes asked for.
  auto device = OpenBuffer(Bytes().i32(20).i32(-1).i32(0).i32(400).u16(2).u16(0).get());
  ASSERT_TRUE(node.Read(device, 20));
  EXPECT_EQ(node.children[0], 20);
  EXPECT_EQ(node.children[3], 400);
  EXPECT_EQ(node.layerCount, 2);
  DuzQuadTreeNodeHeader partial;
  // Asking for 8 bytes replaces the first two children; the others keep their preset of -1.
  ASSERT_TRUE(partial.Read(OpenBuffer(Bytes().i32(5).i32(6).get()), 8));
  EXPECT_EQ(partial.children[1], 6);
  EXPECT_EQ(partial.children[2], -1);

  test_support::TempRoot folder(test_support::kFolderOnly);
  const QString path = QString::fromStdString(folder.path() + "/node.bin");
  {
    // The file object is confined to this block, so it is closed and its bytes are flushed before
    // the file is opened for reading.
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(Bytes().i32(1).i32(2).get());
  }
  auto file = QSharedPointer<QFile>::create(path);
  ASSERT_TRUE(file->open(QIODevice::ReadOnly));
  try {
    // The file holds 8 bytes and 20 are asked for, so the constructor must throw; reaching the
    // next line is the failure.
    DuzQuadTreeNodeHeader thrown(file, 20);
    ADD_FAILURE() << "a short node header was read";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading quad tree node header");
  }

  // The upper 16 bits of the key are the layer and the lower 48 the offset, here 3 and 4096. The
  // key of all ones below shows that neither part comes out negative.
  const DuzQuadTreeTileKey key(OpenBuffer(Bytes().u64((UInt64{3} << 48) | 4096).get()));
  EXPECT_EQ(key.LayerId(), 3);
  EXPECT_EQ(key.Offset(), 4096);
  const DuzQuadTreeTileKey wide(OpenBuffer(Bytes().u64(0xFFFFFFFFFFFFFFFFull).get()));
  EXPECT_EQ(wide.LayerId(), 0xFFFF);
  EXPECT_EQ(wide.Offset(), 0x0000FFFFFFFFFFFFll);
  EXPECT_EQ(DuzQuadTreeTileKey().key, 0u);

  const DuzTileIndexStruct index;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(index.children[i], 0);
  // The offset takes 33 bits, so a reader or copy that kept 32 would give 0x23456789 instead.
  const TilePointerStruct pointer(OpenBuffer(Bytes().i32(2).u32(5).i64(0x123456789LL).get()));
  const TilePointerStruct copy(pointer);
  EXPECT_EQ(copy.LayerId, 2);
  EXPECT_EQ(copy.Flags, 5u);
  EXPECT_EQ(copy.Offset, 0x123456789LL);

  // Wraps each constructor in a function, so that records of different types can share one loop.
  struct Thrown {
    const char* message;
    std::function<void()> read;
  };
  // Each payload ends before its record does: 4 of 6 bytes for Sounding8, 6 of 8 for Sounding16, 8
  // of 12 for Sounding32.
  const std::vector<Thrown> shortReads = {
      {"Error reading tile key", [] { DuzQuadTreeTileKey k(OpenBuffer(Bytes().u32(1).get())); }},
      {"Error decoding tile pointer", [] { TilePointerStruct p(OpenBuffer(Bytes().u64(1).get())); }},
      {"Error reading Vector Object.", [] { VectorObjectStruct o(OpenBuffer(Bytes().u64(1).get())); }},
      {"Error reading Text Hint.", [] { TextHintStruct t(OpenBuffer(Bytes().u32(1).get())); }},
      {"Unable to decode Sounding8", [] { Sounding8 s(OpenBuffer(Bytes().u32(1).get())); }},
      {"Unable to decode Sounding16", [] { Sounding16 s(OpenBuffer(Bytes().u32(1).u16(1).get())); }},
      {"Unable to decode Sounding32", [] { Sounding32 s(OpenBuffer(Bytes().u64(1).get())); }},
  };
  for (const Thrown& t : shortReads) {
    try {
      t.read();
      ADD_FAILURE() << "no failure for " << t.message;
    } catch (const DuzException& e) {
      EXPECT_STREQ(e.what(), t.message);
    }
  }
}

TEST(DuzTileRecords, ObjectsHintsAndSoundingRecords) {
  const VectorObjectStruct presets;
  EXPECT_EQ(presets.FeatureId, -1);
  EXPECT_EQ(presets.GeometryIndex, -1);
  EXPECT_EQ(presets.GeometryType, DuzGeometryType_None);
  const VectorObjectStruct object(OpenBuffer(Bytes().i32(7).i32(3).u16(4).u8(0x45).u8(DuzGeometryType_Area63).get()));
  EXPECT_EQ(object.FeatureId, 7);
  EXPECT_EQ(object.Count, 4);
  EXPECT_EQ(object.RenderHints, 0x45);
  EXPECT_EQ(object.GeometryType, DuzGeometryType_Area63);
  // Area63 is a variant of the area type: masking with DuzGeometryType_Type leaves the plain
  // DuzGeometryType_Area.
  EXPECT_EQ(object.GeometryType & DuzGeometryType_Type, DuzGeometryType_Area);
  EXPECT_EQ(TextHintStruct().FeatureId, -1);
  EXPECT_EQ(TextHintStruct().VertexOffset, 0);

  // Sounding8 is packed: X at 0, Y at 1, the depth in bytes 2-5.
  static_assert(sizeof(Sounding8) == 6 && sizeof(Sounding16) == 8 && sizeof(Sounding32) == 12);
  static_assert(offsetof(Sounding16, Depth) == 4 && offsetof(Sounding32, Depth) == 8);
  // The seventh byte, 0xFF, does not belong to the record. Position 6 after the read shows that it
  // was left alone and that no padding was read.
  auto device = OpenBuffer(Bytes().u8(0x12).u8(0x34).i32(-123456).u8(0xFF).get());
  const Sounding8 s8(device);
  EXPECT_EQ(s8.Vertex.X, 0x12);
  EXPECT_EQ(s8.Vertex.Y, 0x34);
  // The depth of the packed record starts at byte 2 and may be unaligned. EXPECT_EQ takes its
  // arguments by reference, so the value is copied to a local first.
  const Int32 depth = s8.Depth;
  EXPECT_EQ(depth, -123456);
  EXPECT_EQ(device->pos(), 6);
  const Sounding8 presets8;
  const Int32 presetDepth = presets8.Depth;
  EXPECT_EQ(presetDepth, DuzDepth::invalidValue);
  EXPECT_TRUE(Sounding16().Depth.IsInvalid());
  EXPECT_EQ(Sounding32().Vertex.X, 0u);
  const Sounding32 s32(OpenBuffer(Bytes().u32(0xFFFFFFFF).u32(1).i32(55).get()));
  EXPECT_EQ(s32.Vertex.X, 0xFFFFFFFFu);
  EXPECT_EQ(s32.Depth.ToInt(), 55);
}

TEST(DuzTileRecords, SelfSizedLayerHeaders) {
  Bytes info;
  // These fields fill the first 40 bytes: 2 + 1 + 1 + 4, the 16 of the UUID and four indices of 4.
  // The next line adds another 20, for 60 in all.
  info.u16(40).u8(DuzLayerType_ENC).u8(2).u32(0x10).ramp(16, 1).u32(11).u32(12).u32(13).u32(14);
  info.f32(9.5f).i32(77).u32(0x20).u8(3).u8(12).u16(0).u32(15);
  // Stored 40 bytes: the fields up to DescriptionIndex, the rest 0.
  auto device = OpenBuffer(info.get());
  // The buffer holds all 60 bytes, but the stored size of 40 is the bound: the later fields stay 0
  // although their bytes are there, and the device stops at 40.
  const DuzLayerInfoHeader shortInfo(device);
  EXPECT_EQ(shortInfo.HeaderSize, 40);
  EXPECT_EQ(shortInfo.LayerType, DuzLayerType_ENC);
  EXPECT_EQ(shortInfo.UUID.data[15], 16);
  EXPECT_EQ(shortInfo.DescriptionIndex, 14u);
  EXPECT_EQ(shortInfo.ZOrder, 0.0f);
  EXPECT_EQ(shortInfo.TileCoverageSize, 0);
  EXPECT_EQ(shortInfo.LayerZOrders, 0u);
  EXPECT_EQ(shortInfo.ZoomRangeMin, 0);
  EXPECT_EQ(shortInfo.ZoomRangeMax, 0);
  EXPECT_EQ(shortInfo.DefaultZOrderNameIndex, 0u);
  EXPECT_EQ(device->pos(), 40);
  // Stored whole, and stored 4 bytes longer.
  QByteArray whole = info.get();
  // The size is a little-endian 16-bit number below 256, so patching its low byte is enough.
  whole[0] = 60;
  DuzLayerInfoHeader full;
  ASSERT_TRUE(full.Read(OpenBuffer(whole)));
  EXPECT_EQ(full.ZOrder, 9.5f);
  EXPECT_EQ(full.ZoomRangeMax, 12);
  EXPECT_EQ(full.DefaultZOrderNameIndex, 15u);
  QByteArray longer = whole + Bytes().u32(0xCAFE).u32(0xBEEF).get();
  // Of the 68 bytes, 64 are declared. The reader fills its 60, skips the 4 it has no field for,
  // and must stop at 64 and not at the end of the buffer.
  longer[0] = 64;
  device = OpenBuffer(longer);
  ASSERT_TRUE(full.Read(device));
  EXPECT_EQ(device->pos(), 64);
  // Sizes that describe no header, and short devices.
  QByteArray one = whole;
  // A size of 1 is less than the 2 bytes of the size field itself and is refused. A size of 2,
  // tried next, is accepted: a header with nothing after its size, the other fields 0.
  one[0] = 1;
  DuzLayerInfoHeader refused;
  EXPECT_FALSE(refused.Read(OpenBuffer(one)));
  EXPECT_EQ(refused.LayerType, 0);
  QByteArray two = whole;
  two[0] = 2;
  device = OpenBuffer(two);
  ASSERT_TRUE(refused.Read(device));
  EXPECT_EQ(refused.LayerType, 0);
  EXPECT_EQ(device->pos(), 2);
  EXPECT_FALSE(refused.Read(OpenBuffer(whole.left(59))));
  EXPECT_FALSE(refused.Read(QSharedPointer<QBuffer>()));
  try {
    DuzLayerInfoHeader thrown(OpenBuffer(whole.left(1)));
    ADD_FAILURE() << "a short layer-info header was read";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading layer info header");
  }

  // A z-order header stored 12 bytes: 8 read, the entries 12 bytes on.
  device = OpenBuffer(Bytes().u16(12).u16(16).u16(3).u16(0).u32(0xFFFFFFFF).u32(42).get());
  const DuzLayerZOrderHeaderStruct zorders(device);
  EXPECT_EQ(zorders.DuzLayerZOrderEntrySize, 16);
  EXPECT_EQ(zorders.Count, 3);
  EXPECT_EQ(device->pos(), 12);
  try {
    DuzLayerZOrderHeaderStruct thrown(OpenBuffer(Bytes().u16(8).u16(16).get()));
    ADD_FAILURE() << "a short z-order header was read";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading layer info header");
  }

  // Embedded files, from a file this time.
  test_support::TempRoot folder(test_support::kFolderOnly);
  const QString path = QString::fromStdString(folder.path() + "/embedded.bin");
  {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(Bytes().u16(24).u16(1).i32(-1).i32(2).u32(24).u32(40).u32(80).get());
    // A second header follows directly, declared as 12 bytes, so it ends after Count. The reads
    // below share one file and depend on this order: 24 bytes, then 12, then the end of the file,
    // where the third must throw.
    out.write(Bytes().u16(12).u16(1).i32(5).i32(9).get());
  }
  auto file = QSharedPointer<QFile>::create(path);
  ASSERT_TRUE(file->open(QIODevice::ReadOnly));
  const DuzEmbeddedFilesHeaderStruct embedded(file);
  EXPECT_EQ(embedded.ColorPaletteId, -1);
  EXPECT_EQ(embedded.Count, 2);
  EXPECT_EQ(embedded.ContentDictionaryStart, 80u);
  const DuzEmbeddedFilesHeaderStruct shortEmbedded(file);
  EXPECT_EQ(shortEmbedded.Count, 9);
  EXPECT_EQ(shortEmbedded.IndexStart, 0u);
  try {
    DuzEmbeddedFilesHeaderStruct thrown(file);
    ADD_FAILURE() << "an embedded-files header was read past the file";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading embedded files header");
  }
}

// Sets the encoding alone; the sounding tests take nothing else from the tile header, and the
// remaining fields are zero.
VectorTileHeaderStruct TileOf(int encoding) {
  VectorTileHeaderStruct header{};
  header.m_vertexEncoding = static_cast<byte>(encoding);
  return header;
}

TEST(DuzSoundings, DecodedInTheTilesWidth) {
  // U8 and Delta8: 6-byte records, scaled by 1/255 as a single.
  for (int encoding : {DuzVertexEncoding_U8, DuzVertexEncoding_Delta8}) {
    // 255 maps to the full 256 and 51, a fifth of 255, to 51.2. The tolerances allow for the
    // rounding of the single-precision factor.
    auto buffer = OpenBuffer(Bytes().u8(255).u8(51).i32(30000).get());
    const DuzSounding s(buffer, TileOf(encoding), 256.0);
    EXPECT_FLOAT_EQ(static_cast<float>(s.m_position.x()), 255.0f * 0.003921569f * 256.0f);
    EXPECT_NEAR(s.m_position.x(), 256.0, 1e-4);
    EXPECT_NEAR(s.m_position.y(), 51.2, 1e-4);
    EXPECT_EQ(s.m_depth.ToInt(), 30000);
    EXPECT_EQ(buffer->pos(), 6);
  }
  // U16 and Delta16: plain 8-byte records, never deltas.
  for (int encoding : {DuzVertexEncoding_U16, DuzVertexEncoding_Delta16}) {
    auto buffer = OpenBuffer(Bytes().u16(65535).u16(32768).i32(-5).u16(1).u16(1).i32(7).get());
    // Both soundings come from one buffer, one after the other. The second stores 1 and must land
    // at 256 / 65535; read as a delta it would be added to the first and land beyond 256.
    const DuzSounding a(buffer, TileOf(encoding), 256.0);
    const DuzSounding b(buffer, TileOf(encoding), 256.0);
    EXPECT_NEAR(a.m_position.x(), 256.0, 1e-3);
    EXPECT_NEAR(a.m_position.y(), 32768.0 * 256.0 / 65535.0, 1e-4);
    EXPECT_EQ(a.m_depth.ToInt(), -5);
    EXPECT_NEAR(b.m_position.x(), 256.0 / 65535.0, 1e-7);
    EXPECT_EQ(b.m_depth.ToInt(), 7);
    EXPECT_EQ(buffer->pos(), 16);
  }
  for (int encoding : {DuzVertexEncoding_U32, DuzVertexEncoding_Delta32}) {
    // 0x80000000 is exactly half of 2^32 and must give 128.0, so this width is divided by 2^32 and
    // not by its largest value, as the 16-bit one is. An invalid depth is read like any other and
    // does not fail the record.
    auto buffer = OpenBuffer(Bytes().u32(0x80000000u).u32(0).i32(DuzDepth::invalidValue).get());
    const DuzSounding s(buffer, TileOf(encoding), 256.0);
    EXPECT_DOUBLE_EQ(s.m_position.x(), 128.0);
    EXPECT_DOUBLE_EQ(s.m_position.y(), 0.0);
    EXPECT_TRUE(s.m_depth.IsInvalid());
  }
  const DuzSounding made(QPointF(1.5, 2.5), DuzDepth(9));
  EXPECT_EQ(made.m_position, QPointF(1.5, 2.5));
  EXPECT_EQ(made.m_depth.ToInt(), 9);
}

TEST(DuzSoundings, FailuresOfTheirOwn) {
  try {
    // 6 of the 8 bytes are there. The message is that of the 16-bit record and not the general
    // "Error reading Sounding", which stands for a missing or unopened buffer.
    DuzSounding s(OpenBuffer(Bytes().u16(1).u16(2).u16(3).get()), TileOf(DuzVertexEncoding_U16), 256.0);
    ADD_FAILURE() << "a short 16-bit sounding was read";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Unable to decode Sounding16");
  }
  auto closed = QSharedPointer<QBuffer>::create();
  for (const DuzQBufferPtr& buffer : {DuzQBufferPtr(), closed}) {
    try {
      DuzSounding s(buffer, TileOf(DuzVertexEncoding_U8), 256.0);
      ADD_FAILURE() << "a sounding was read without a buffer";
    } catch (const DuzException& e) {
      EXPECT_STREQ(e.what(), "Error reading Sounding");
    }
    // Read() answers the same two buffers with false where the constructor throws.
    DuzSounding s;
    EXPECT_FALSE(s.Read(buffer, TileOf(DuzVertexEncoding_U8), 256.0));
  }
  for (int encoding : {static_cast<int>(DuzVertexEncoding_Root63), 7, 255}) {
    try {
      // 16 zero bytes are more than the longest record of 12, so a short buffer cannot be the
      // cause. An unsupported encoding has an exception type of its own.
      DuzSounding s(OpenBuffer(Bytes().zeros(16).get()), TileOf(encoding), 256.0);
      ADD_FAILURE() << "encoding " << encoding << " was read";
    } catch (const DuzNotImplementedException& e) {
      EXPECT_STREQ(e.what(), "Unsupported vertex encoding");
    }
  }
}

}  // namespace

// The vector tile payload: its self-sized header, the checks that keep every
// table inside the payload, the six vertex encodings with their
// insignificant bits, and the sounding table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_thrown.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzVectorTile.h"
#include "tovrine/DuzVectorTileFormat.h"

namespace duz_vector_tile_format_test {

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::OpenBuffer;
using duz_test::KindThrownBy;

namespace {

const std::string kRefused = std::string("DuzException: ") + kVectorTileHeaderError;

// A full header over the nine offsets.
Bytes HeaderBytes(byte size, byte encoding, byte bits, const std::vector<Int32>& offsets) {
  Bytes b;
  b.u8(size).u8(encoding).u8(bits).u8(0);
  for (const Int32 o : offsets) b.i32(o);
  return b;
}

// A decoder whose vertex table holds `records` bytes right after a 40-byte
// header; the rest of the tables are empty.
DuzVectorTileDecoding VertexTile(byte encoding, byte bits, int records) {
  DuzVectorTileDecoding d;
  std::memset(static_cast<void*>(&d.m_header), 0, sizeof d.m_header);
  d.m_header.m_headerSize = 40;
  d.m_header.m_vertexEncoding = encoding;
  d.m_header.m_insignificantBits = bits;
  d.m_header.m_objectTableOffset = d.m_header.m_ringTableOffset = d.m_header.m_chainTableOffset = 40;
  d.m_header.m_vertexTableOffset = 40;
  d.m_header.m_textHintTableOffset = 40 + records;
  d.m_header.m_soundingTablesOffset = d.m_header.m_featureTableOffset = 40 + records;
  d.m_header.m_attributeValueTableOffset = d.m_header.m_endOfTablesOffset = 40 + records;
  return d;
}

std::vector<QPointF> Decode(byte encoding, byte bits, const QByteArray& records) {
  const DuzVectorTileDecoding d = VertexTile(encoding, bits, static_cast<int>(records.size()));
  std::vector<QPointF> points;
  d.decodePoints(records.constData(), points);
  return points;
}

float F(double v) { return static_cast<float>(v); }

}  // namespace

// ---- Header ----

TEST(DuzVectorTileHeader, SizesZeroTwentyEightAndFortyFour) {
  const std::vector<Int32> offsets{40, 52, 60, 72, 80, 88, 96, 104, 112};
  // Size 0: nothing further is read, every offset stays 0.
  {
    QByteArray payload = HeaderBytes(0, 1, 4, offsets).get();
    auto device = OpenBuffer(payload);
    DuzVectorTileDecoding d;
    d.ReadHeader(device);
    EXPECT_EQ(device->pos(), 0);
    EXPECT_EQ(d.m_header.m_vertexEncoding, 0);
    EXPECT_EQ(d.m_header.m_objectTableOffset, 0);
    EXPECT_EQ(d.m_header.m_endOfTablesOffset, 0);
    EXPECT_NO_THROW(d.CheckTables(payload.size()));
    EXPECT_EQ(ObjectCount(d.m_header), 0);
  }
  // Size 28: up to the sounding table; the three last offsets take its start.
  {
    auto device = OpenBuffer(HeaderBytes(28, 1, 4, offsets).get());
    DuzVectorTileDecoding d;
    d.ReadHeader(device);
    EXPECT_EQ(device->pos(), 28);
    EXPECT_EQ(d.m_header.m_vertexEncoding, 1);
    EXPECT_EQ(d.m_header.m_insignificantBits, 4);
    EXPECT_EQ(d.m_header.m_textHintTableOffset, 80);
    EXPECT_EQ(d.m_header.m_soundingTablesOffset, 88);
    EXPECT_EQ(d.m_header.m_featureTableOffset, 88);
    EXPECT_EQ(d.m_header.m_attributeValueTableOffset, 88);
    EXPECT_EQ(d.m_header.m_endOfTablesOffset, 88);
    EXPECT_EQ(SoundingCount(d.m_header), 0);
  }
  // Size 44: 40 bytes read, the 4 beyond skipped.
  {
    Bytes b = HeaderBytes(44, 2, 0, offsets);
    b.i32(0x7FFFFFFF).u8(0xEE);
    auto device = OpenBuffer(b.get());
    DuzVectorTileDecoding d;
    d.ReadHeader(device);
    EXPECT_EQ(device->pos(), 44);
    EXPECT_EQ(d.m_header.m_endOfTablesOffset, 112);
    EXPECT_EQ(d.m_header.m_headerSize, 44);
  }
}

TEST(DuzVectorTileHeader, UnreadableHeaderIsRefused) {
  const std::vector<Int32> offsets{40, 40, 40, 40, 40, 40, 40, 40, 40};
  // Declared 40 bytes, 39 present.
  QByteArray shortHeader = HeaderBytes(40, 1, 0, offsets).get();
  shortHeader.chop(1);
  DuzVectorTileDecoding d;
  EXPECT_EQ(KindThrownBy([&] { d.ReadHeader(OpenBuffer(shortHeader)); }), kRefused);
  // Nothing at all, and a closed device.
  EXPECT_EQ(KindThrownBy([&] { d.ReadHeader(OpenBuffer(QByteArray())); }), kRefused);
  auto closed = QSharedPointer<QBuffer>::create();
  EXPECT_EQ(KindThrownBy([&] { d.ReadHeader(closed); }), kRefused);
  EXPECT_EQ(KindThrownBy([&] { d.ReadHeader(DuzDevicePtr()); }), kRefused);
  // The whole header present reads.
  EXPECT_EQ(KindThrownBy([&] { d.ReadHeader(OpenBuffer(HeaderBytes(40, 1, 0, offsets).get())); }), "nothing");
}

TEST(DuzVectorTileHeader, TablesMustLieInOrderInsideThePayload) {
  struct Case {
    const char* what;
    std::vector<Int32> offsets;
    Int64 payload;
    bool accepted;
  };
  const std::vector<Case> cases{
      {"end on the payload's end", {40, 52, 60, 72, 80, 88, 96, 104, 112}, 112, true},
      {"end one past the payload", {40, 52, 60, 72, 80, 88, 96, 104, 112}, 111, false},
      {"end one short of the payload", {40, 52, 60, 72, 80, 88, 96, 104, 112}, 113, true},
      {"empty tables", {40, 40, 40, 40, 40, 40, 40, 40, 40}, 40, true},
      {"rings before objects", {52, 40, 60, 72, 80, 88, 96, 104, 112}, 200, false},
      {"vertices before chains", {40, 52, 60, 59, 80, 88, 96, 104, 112}, 200, false},
      {"end before attribute values", {40, 52, 60, 72, 80, 88, 96, 104, 103}, 200, false},
      {"negative object offset", {-12, 0, 0, 0, 0, 0, 0, 0, 0}, 200, false},
      {"header stopped before the text hints", {40, 52, 60, 0, 0, 0, 0, 0, 0}, 200, false},
      {"end far beyond the payload", {40, 40, 40, 40, 40, 40, 40, 40, 0x7FFFFFFF}, 0x7FFFFFFE, false},
  };
  for (const Case& c : cases) {
    DuzVectorTileDecoding d;
    d.ReadHeader(OpenBuffer(HeaderBytes(40, 1, 0, c.offsets).get()));
    EXPECT_EQ(KindThrownBy([&] { d.CheckTables(c.payload); }), c.accepted ? "nothing" : kRefused) << c.what;
  }
}

TEST(DuzVectorTileHeader, RecordCountsOfTheTables) {
  VectorTileHeaderStruct h{};
  h.m_vertexEncoding = DuzVertexEncoding_Delta16;
  h.m_objectTableOffset = 40;
  h.m_ringTableOffset = 40 + 3 * 12 + 11;  // a part record at the end counts for nothing
  h.m_chainTableOffset = h.m_ringTableOffset + 2 * 8;
  h.m_vertexTableOffset = h.m_chainTableOffset + 5 * 12;
  h.m_textHintTableOffset = h.m_vertexTableOffset + 7 * 4 + 3;
  h.m_soundingTablesOffset = h.m_textHintTableOffset + 16;
  h.m_featureTableOffset = h.m_soundingTablesOffset + 4 * 8;
  h.m_attributeValueTableOffset = h.m_featureTableOffset + 3 * 8;
  h.m_endOfTablesOffset = h.m_attributeValueTableOffset;
  EXPECT_EQ(ObjectCount(h), 3);
  EXPECT_EQ(RingCount(h), 2);
  EXPECT_EQ(ChainCount(h), 5);
  EXPECT_EQ(VertexCount(h), 7);
  EXPECT_EQ(SoundingCount(h), 4);
  // One feature record per object: the tile's own features.
  EXPECT_TRUE(HasOwnFeatureTable(h));
  // 8n + 8 bytes, and 8n - 8: the chart file's tables are used.
  h.m_attributeValueTableOffset += 8;
  EXPECT_FALSE(HasOwnFeatureTable(h));
  h.m_attributeValueTableOffset -= 16;
  EXPECT_FALSE(HasOwnFeatureTable(h));
  // Root63 defines no vertex or sounding record.
  h.m_vertexEncoding = DuzVertexEncoding_Root63;
  EXPECT_EQ(VertexCount(h), 0);
  EXPECT_EQ(SoundingCount(h), 0);
}

// ---- Vertices ----

TEST(DuzVectorTileVertices, InsignificantBitsOfSixteenBitValues) {
  const double k = 256.0 / 65535.0;
  struct Case {
    const char* what;
    byte encoding;
    byte bits;
    UInt16 x, y;
    double ex, ey;
  };
  const std::vector<Case> cases{
      {"U16 4 bits, both clear: refilled", DuzVertexEncoding_U16, 4, 0xFFF0, 0x0000, 256.0, 0.0},
      {"U16 4 bits, y has a low bit: unchanged", DuzVertexEncoding_U16, 4, 0xFFF0, 0x0001, F(0xFFF0 * k), F(1 * k)},
      {"U16 4 bits, x has a low bit: unchanged", DuzVertexEncoding_U16, 4, 0x0011, 0x8000, F(0x11 * k), F(0x8000 * k)},
      {"U16 0 bits", DuzVertexEncoding_U16, 0, 0xFFF0, 0x0000, F(0xFFF0 * k), 0.0},
      {"U16 1 bit", DuzVertexEncoding_U16, 1, 0x8000, 0x0002, F(0x8001 * k), F(0x0002 * k)},
      {"U16 15 bits", DuzVertexEncoding_U16, 15, 0x8000, 0x0000, F(0xC000 * k), 0.0},
      {"U16 16 bits", DuzVertexEncoding_U16, 16, 0x8000, 0x0000, F(0x8000 * k), 0.0},
      {"U16 200 bits", DuzVertexEncoding_U16, 200, 0xFF00, 0x0000, F(0xFF00 * k), 0.0},
  };
  for (const Case& c : cases) {
    const std::vector<QPointF> p = Decode(c.encoding, c.bits, Bytes().u16(c.x).u16(c.y).get());
    ASSERT_EQ(p.size(), 1u) << c.what;
    EXPECT_EQ(p[0].x(), c.ex) << c.what;
    EXPECT_EQ(p[0].y(), c.ey) << c.what;
  }
}

TEST(DuzVectorTileVertices, InsignificantBitsOfThirtyTwoBitValues) {
  // U32: (v / (2^32 - 1) in double, to single) x 256 in single.
  auto u32 = [](UInt32 v) { return static_cast<double>(F(v * (1.0 / 4294967295.0)) * 256.0f); };
  struct Case {
    const char* what;
    byte bits;
    UInt32 x, y;
    double ex, ey;
  };
  const std::vector<Case> cases{
      {"0 bits", 0, 0xFFFFFF00u, 0, u32(0xFFFFFF00u), 0.0},
      {"8 bits, both clear", 8, 0xFFFFFF00u, 0x100, 256.0, u32(0x100)},
      {"8 bits, x has a low bit", 8, 0xFFFFFF01u, 0x100, u32(0xFFFFFF01u), u32(0x100)},
      {"31 bits", 31, 0x80000000u, 0, u32(0xC0000000u), 0.0},
      {"32 bits", 32, 0x80000000u, 0, u32(0x80000000u), 0.0},
  };
  for (const Case& c : cases) {
    const std::vector<QPointF> p = Decode(DuzVertexEncoding_U32, c.bits, Bytes().u32(c.x).u32(c.y).get());
    ASSERT_EQ(p.size(), 1u) << c.what;
    EXPECT_EQ(p[0].x(), c.ex) << c.what;
    EXPECT_EQ(p[0].y(), c.ey) << c.what;
  }
  // Delta32: the sum as a single x 2^-24. With 31 bits the first sum
  // (0x80000000, 0) is refilled to 0xC0000000; the second, (0x80000100,
  // 0x01000000), has low bits set and stands.
  const std::vector<QPointF> d = Decode(DuzVertexEncoding_Delta32, 31,
                                        Bytes().u32(0x80000000u).u32(0).u32(0x100).u32(0x01000000u).get());
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0], QPointF(192.0, 0.0));
  EXPECT_EQ(d[1], QPointF(128.0 + 256.0 / 16777216.0, 1.0));
}

TEST(DuzVectorTileVertices, EightBitEncodingsIgnoreInsignificantBitsAndWrap) {
  const float k = 256.0f / 255.0f;
  // U8 with 4 "insignificant" bits: values as they stand.
  std::vector<QPointF> p = Decode(DuzVertexEncoding_U8, 4, Bytes().u8(0xF0).u8(0x00).u8(255).u8(1).get());
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], QPointF(double(240.0f * k), 0.0));
  EXPECT_EQ(p[1], QPointF(double(255.0f * k), double(k)));
  EXPECT_EQ(p[1].x(), 256.0);
  EXPECT_EQ(k, 1.0039216f);
  // Delta8: 0xC8 then 0x64 sum to 200, then 300 wraps to 44.
  p = Decode(DuzVertexEncoding_Delta8, 4, Bytes().u8(0xC8).u8(0x00).u8(0x64).u8(0xFF).get());
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], QPointF(double(200.0f * k), 0.0));
  EXPECT_EQ(p[1], QPointF(double(44.0f * k), double(255.0f * k)));
}

TEST(DuzVectorTileVertices, DeltaSumsAreNeverAlteredByTheRefill) {
  // Delta16, 4 bits: the first sum (0x7FF0, 0x10) is refilled to 0x7FF7 for
  // its output only; the second sum is 0x7FF0 + 0x10 = 0x8000 (refilled to
  // 0x8008), not 0x7FF7 + 0x10.
  const float k = static_cast<float>(256.0 / 65535.0);
  EXPECT_EQ(k, 0.0039063096f);
  const std::vector<QPointF> p = Decode(DuzVertexEncoding_Delta16, 4,
                                        Bytes().u16(0x7FF0).u16(0x10).u16(0x10).u16(0x00).u16(0x8000).u16(0x8000).get());
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], QPointF(double(float(0x7FF7) * k), double(float(0x10) * k)));
  EXPECT_EQ(p[1], QPointF(double(float(0x8008) * k), double(float(0x10) * k)));
  // Sums wrap at 16 bits: 0x8000 + 0x8000 = 0; y 0x8010 is refilled to 0x8018.
  EXPECT_EQ(p[2], QPointF(0.0, double(float(0x8018) * k)));
}

TEST(DuzVectorTileVertices, ListGrowsButIsNeverShortened) {
  const DuzVectorTileDecoding d = VertexTile(DuzVertexEncoding_U8, 0, 4);
  const QByteArray records = Bytes().u8(255).u8(255).u8(0).u8(255).get();
  std::vector<QPointF> points(5, QPointF(-1.0, -2.0));
  d.decodePoints(records.constData(), points);
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[0], QPointF(256.0, 256.0));
  EXPECT_EQ(points[1], QPointF(0.0, 256.0));
  EXPECT_EQ(points[2], QPointF(-1.0, -2.0));
  EXPECT_EQ(points[4], QPointF(-1.0, -2.0));
  // A shorter list grows with (0, 0) before the vertices land.
  std::vector<QPointF> one{QPointF(9, 9)};
  d.decodePoints(records.constData(), one);
  EXPECT_EQ(one.size(), 2u);
  EXPECT_EQ(one[1], QPointF(0.0, 256.0));
}

TEST(DuzVectorTileVertices, UnsupportedEncodingsThrow) {
  for (const byte encoding : {byte(DuzVertexEncoding_Root63), byte(7), byte(255)}) {
    const DuzVectorTileDecoding d = VertexTile(encoding, 0, 8);
    std::vector<QPointF> points;
    const QByteArray records(8, '\0');
    EXPECT_EQ(KindThrownBy([&] { d.decodePoints(records.constData(), points); }),
              "DuzNotImplementedException: Unsupported vertex encoding")
        << int(encoding);
    EXPECT_EQ(d.GetVertexEncoding(), encoding);
  }
}

// ---- Soundings ----

namespace {

// A payload of a 40-byte header and a sounding table of the given bytes.
struct SoundingTile {
  DuzVectorTileDecoding decoder;
  QByteArray payload;
};

SoundingTile Soundings(byte encoding, const QByteArray& table) {
  SoundingTile t;
  const Int32 end = 40 + static_cast<Int32>(table.size());
  t.payload = HeaderBytes(40, encoding, 4, {40, 40, 40, 40, 40, 40, end, end, end}).raw(table).get();
  t.decoder.ReadHeader(OpenBuffer(t.payload));
  return t;
}

}  // namespace

TEST(DuzVectorTileSoundings, RecordsOfEachWidthAreNeverDeltaCoded) {
  const float r = 256.0f;
  // Delta16: two plain Sounding16 records (the second is not 100 + 200).
  {
    SoundingTile t = Soundings(DuzVertexEncoding_Delta16,
                               Bytes().u16(100).u16(65535).i32(42000).u16(200).u16(0xFFF0).i32(-5).get());
    std::vector<DuzSounding> s{DuzSounding(QPointF(7, 7), DuzDepth(1))};
    t.decoder.decodeSoundings(OpenBuffer(t.payload), s);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].m_position, QPointF(double(100.0f * 1.5259022e-05f * r), double(65535.0f * 1.5259022e-05f * r)));
    EXPECT_EQ(s[0].m_depth.ToInt(), 42000);
    // No refill of the insignificant bits either.
    EXPECT_EQ(s[1].m_position, QPointF(double(200.0f * 1.5259022e-05f * r), double(65520.0f * 1.5259022e-05f * r)));
    EXPECT_EQ(s[1].m_depth.ToInt(), -5);
  }
  // U8 and Delta8: 6-byte records; U32 and Delta32: 12-byte records.
  for (const byte encoding : {byte(DuzVertexEncoding_U8), byte(DuzVertexEncoding_Delta8)}) {
    SoundingTile t = Soundings(encoding, Bytes().u8(255).u8(51).i32(7).u8(0).u8(1).i32(8).get());
    std::vector<DuzSounding> s;
    t.decoder.decodeSoundings(OpenBuffer(t.payload), s);
    ASSERT_EQ(s.size(), 2u) << int(encoding);
    EXPECT_EQ(s[0].m_position, QPointF(double(255.0f * 0.003921569f * r), double(51.0f * 0.003921569f * r)));
    EXPECT_EQ(s[1].m_depth.ToInt(), 8);
  }
  for (const byte encoding : {byte(DuzVertexEncoding_U32), byte(DuzVertexEncoding_Delta32)}) {
    SoundingTile t = Soundings(encoding, Bytes().u32(0x80000000u).u32(0xFFFFFFFFu).i32(-1).get());
    std::vector<DuzSounding> s;
    t.decoder.decodeSoundings(OpenBuffer(t.payload), s);
    ASSERT_EQ(s.size(), 1u) << int(encoding);
    EXPECT_EQ(s[0].m_position, QPointF(128.0, 256.0));
  }
}

TEST(DuzVectorTileSoundings, NothingDecodedLeavesTheListAlone) {
  const std::vector<DuzSounding> before{DuzSounding(QPointF(1, 2), DuzDepth(3))};
  // Root63 and above 6: no soundings, whatever the table holds.
  for (const byte encoding : {byte(DuzVertexEncoding_Root63), byte(7)}) {
    SoundingTile t = Soundings(encoding, QByteArray(24, '\x01'));
    std::vector<DuzSounding> s = before;
    EXPECT_NO_THROW(t.decoder.decodeSoundings(OpenBuffer(t.payload), s));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].m_position, QPointF(1, 2));
  }
  // A table shorter than one record.
  SoundingTile t = Soundings(DuzVertexEncoding_U16, QByteArray(7, '\x01'));
  std::vector<DuzSounding> s = before;
  t.decoder.decodeSoundings(OpenBuffer(t.payload), s);
  EXPECT_EQ(s.size(), 1u);
}

TEST(DuzVectorTileSoundings, ShortBuffersThrow) {
  SoundingTile t = Soundings(DuzVertexEncoding_U16, Bytes().u16(1).u16(2).i32(3).u16(4).u16(5).i32(6).get());
  std::vector<DuzSounding> s;
  // The buffer ends inside the second record.
  EXPECT_EQ(KindThrownBy([&] { t.decoder.decodeSoundings(OpenBuffer(t.payload.left(t.payload.size() - 1)), s); }),
            "DuzException: Unable to decode Sounding16");
  // The buffer ends before the table starts: refused, not read from elsewhere.
  EXPECT_EQ(KindThrownBy([&] { t.decoder.decodeSoundings(OpenBuffer(t.payload.left(39)), s); }), kRefused);
  // No buffer, or a closed one.
  EXPECT_EQ(KindThrownBy([&] { t.decoder.decodeSoundings(DuzQBufferPtr(), s); }),
            "DuzException: Error reading Sounding");
  EXPECT_EQ(KindThrownBy([&] { t.decoder.decodeSoundings(QSharedPointer<QBuffer>::create(), s); }),
            "DuzException: Error reading Sounding");
  // The whole buffer decodes both.
  t.decoder.decodeSoundings(OpenBuffer(t.payload), s);
  EXPECT_EQ(s.size(), 2u);
}

// ---- The tile's own feature table ----

// Features 0 and 1 of the chart are of definition 0 (z-order 1); the tiles
// carry records naming definition 1 (z-order 2) for their two objects, one
// record per object or one more than that.
TEST(DuzVectorTileFeatureTable, UsedOnlyWithOneRecordPerObject) {
  duz_test::ChartFolder charts;
  bool ok = false;
  const std::string printed = charts.Write(R"PY(
import tiles as TL
T = ['', 'd0', 'd1']
c = K.Chart(segment_size=1 << 22)
c.add(3, R.dictionary_payload(T))
c.add(515, R.feature_definition_header(name_index=1, point=-1, line=-1, area=-1, zorder=1.0) +
           R.feature_definition_header(name_index=2, point=-1, line=-1, area=-1, zorder=2.0))
c.add(513, R.feature_struct(0, 0) + R.feature_struct(0, 0))
c.add(514, bytes(4))
save(c, 'features.duz')
objs = [TL.TileObject(k, R.POINT, [(16.0 * (k + 1), 16.0)], definition=1) for k in range(2)]
put('own.bin', TL.encode_tile(objs, R.U16, tile_features=True))
put('extra.bin', TL.encode_tile(objs, R.U16, tile_features=True, extra_feature_entry=True))
)PY",
                                           &ok);
  ASSERT_TRUE(ok) << printed;
  struct Case {
    const char* payload;
    Int64 records;
    float zorder;
  };
  for (const Case& c : {Case{"own.bin", 2, 2.0f}, Case{"extra.bin", 3, 1.0f}}) {
    QFile f(duz_test::Q(charts.file(c.payload)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray payload = f.readAll();
    DuzVectorTileDecoding d;
    d.ReadHeader(OpenBuffer(payload));
    EXPECT_EQ((d.m_header.m_attributeValueTableOffset - d.m_header.m_featureTableOffset) / 8, c.records);
    EXPECT_EQ(HasOwnFeatureTable(d.m_header), c.records == 2) << c.payload;
    const DuzFilePtr file = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts.file("features.duz"))));
    const DuzVectorTilePtr tile =
        DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, DuzBlockPtr::create(payload, DuzBlockId_VectorTile, DuzBlockFlags_None, 0),
                              file, true, DuzTileOptions_None);
    const std::vector<DuzVectorObject> objects = tile->GetObjects();
    ASSERT_EQ(objects.size(), 2u) << c.payload;
    for (const DuzVectorObject& o : objects) EXPECT_EQ(o.feature()->zOrder(), c.zorder) << c.payload;
  }
}

}  // namespace duz_vector_tile_format_test

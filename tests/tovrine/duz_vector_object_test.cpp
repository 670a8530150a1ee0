// The objects of a vector tile: geometries built from the tile's tables, the
// chain walk with its padding and offset entries, the refusal of indexes
// outside the tables, the visibility a point query uses, the query flags,
// the z-order comparison and the chart's category mask.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/duz_counting_source.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_thrown.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tests/tovrine/duz_feature_charts.h"
#include "tovrine/DuzAreaGeometry.h"
#include "tovrine/DuzContext.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzSettings.h"
#include "tovrine/DuzVectorObject.h"

namespace duz_vector_object_test {

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::DefinitionHeader;
using duz_test::OpenBuffer;
using duz_test::KindThrownBy;

namespace {

// KindThrownBy describes what was thrown as the exception's name and message, or "nothing".
// Comparing whole strings tells a refused index apart from an unsupported geometry type.
const std::string kRefused = std::string("DuzException: ") + kVectorTileHeaderError;

// ---- Chain-table entries ----
QByteArray Pointer(Int32 count, Int32 vertexIndex, byte flags = 0) {
  // The entry kinds built here share one 12-byte layout with the type at byte 4, so a walk can
  // step through mixed entries and read the type before it interprets the words around it.
  return Bytes().i32(count).u8(DuzChainType_Pointer).u8(flags).u16(0).i32(vertexIndex).get();
}
// The first word extends the start of a chain and the last its end, both as fractions of the tile:
// 0.5 of a 256 tile is 128.
QByteArray Padding(float start, float end) {
  return Bytes().f32(start).u8(DuzChainType_Padding).u8(0).u16(0).f32(end).get();
}
QByteArray Offset(float offset) { return Bytes().f32(offset).u8(DuzChainType_Offset).u8(0).u16(0).u32(0).get(); }
// The other words look like a pointer to one vertex at index 0, so an unknown type taken for a
// pointer would show up as an extra chain.
QByteArray Other(byte type) { return Bytes().i32(1).u8(type).u8(0).u16(0).i32(0).get(); }
// The count is of pointer chains, not of table entries: padding and offset entries met on the way
// do not use it up.
QByteArray RingOf(Int32 count, Int32 chainIndex) { return Bytes().i32(count).i32(chainIndex).get(); }

// A chart object with no file source but the given tile size and, when
// given, a "default_line_offset".
class SettingsSource : public test_support::DuzCountingSource {
 public:
  explicit SettingsSource(DuzSettingsPtr settings) : DuzCountingSource(nullptr), settings_(std::move(settings)) {}
  DuzSettingsPtr GetDuzSettings() override { return settings_; }

 private:
  DuzSettingsPtr settings_;
};

// A default offset of -1 stands for no setting, which leaves the tile's own offset entries in
// force.
DuzFilePtr Chart(int defaultLineOffset = -1, UInt32 tileSize = 256) {
  DuzFilePtr file = DuzFile::Create();
  file->m_fileHeader.TileSize = tileSize;
  auto settings = DuzSettingsPtr::create();
  settings->m_defaultLineOffset = defaultLineOffset;
  file->m_pfileSource = DuzFileSourcePtr(new SettingsSource(settings));
  return file;
}

// The defaults describe a feature with no category, no depth and all query flags, so a test names
// only what it is about.
struct FeatureDraft {
  Int32 type = DuzFeatureTypes_General;
  UInt32 categories = 0;
  byte queryFlags = DuzQueryFlags_All;
  float zorder = 1.0f;
  std::vector<std::pair<DuzAttributeFlag, double>> depths;  // flag, metres
};

// The definition is written as bytes and opened the way a stored one would be. Each depth adds an
// attribute record to the definition and a count to the values; both lists must stay in the same
// order, since the records describe the values.
DuzFeaturePtr Feature(const FeatureDraft& s = {}) {
  DefinitionHeader h;
  h.featureType = s.type;
  h.categories = s.categories;
  h.queryFlags = s.queryFlags;
  h.zorder = s.zorder;
  h.minLevel = 0;
  h.sourceId = 0xFFFF;
  std::vector<QByteArray> records;
  Bytes values;
  for (const auto& [flag, metres] : s.depths) {
    records.push_back(duz_test::Attr(1, flag, 4));
    // Metres become counts of a tenth of a millimetre, so 4.9 m is written as 49000.
    values.i32(DuzDepth::FromMeters(metres).ToInt());
  }
  auto definition =
      DuzFeatureDefinitionPtr::create(OpenBuffer(duz_test::Definition(h, records)), DuzDictionaryPtr());
  return DuzFeature::Create(definition, values.get(), DuzDictionaryPtr(), DuzDictionaryPtr());
}

// The tables of a tile: rings, chain entries, decoded vertices and soundings,
// with the header offsets that describe them.
struct Tile {
  // The encoding sets the record sizes behind the header offsets and the unit of offset entries;
  // the vertices in points are already decoded.
  byte encoding = DuzVertexEncoding_U16;
  std::vector<QByteArray> rings;
  std::vector<QByteArray> chains;
  std::vector<QPointF> points;
  std::vector<DuzSounding> soundings;
  // Kept apart from soundings so that the header can announce sounding records which the tile has
  // not decoded.
  Int32 soundingRecords = 0;
  QByteArray ringBytes, chainBytes;

  Tile() {
    // A vertex reveals its own index: {2, 102} is vertex 2, and the last one is {11, 111}.
    for (int i = 0; i < 12; ++i) points.emplace_back(i, 100 + i);
  }

  // Tables are laid end to end from offset 40, so the distance between two neighbouring offsets
  // gives a table's size. With two 8-byte rings and four 12-byte chain entries the chain table
  // starts at 56 and the vertex table at 104.
  VectorTileHeaderStruct Header() {
    // Tests change a tile and build from it again, so bytes from the previous call must go first.
    ringBytes.clear();
    chainBytes.clear();
    for (const QByteArray& r : rings) ringBytes += r;
    for (const QByteArray& c : chains) chainBytes += c;
    VectorTileHeaderStruct h{};
    h.m_headerSize = 40;
    h.m_vertexEncoding = encoding;
    h.m_objectTableOffset = 40;
    h.m_ringTableOffset = 40;
    h.m_chainTableOffset = h.m_ringTableOffset + static_cast<Int32>(ringBytes.size());
    h.m_vertexTableOffset = h.m_chainTableOffset + static_cast<Int32>(chainBytes.size());
    // Each vertex counts for at least one byte, so the vertex table keeps a size even under an
    // encoding whose VertexRecordSize gives less than 1.
    h.m_textHintTableOffset =
        h.m_vertexTableOffset + static_cast<Int32>(points.size()) * std::max(1, VertexRecordSize(encoding));
    h.m_soundingTablesOffset = h.m_textHintTableOffset;
    h.m_featureTableOffset = h.m_soundingTablesOffset + soundingRecords * SoundingRecordSize(encoding);
    h.m_attributeValueTableOffset = h.m_endOfTablesOffset = h.m_featureTableOffset;
    return h;
  }

  // Builds an object as a tile would, with index and count read according to the type: vertices
  // for points, records for soundings, rings for areas, chain entries for lines.
  DuzVectorObject Make(byte type, Int32 index, UInt16 count, DuzFilePtr file = Chart(),
                       DuzFeaturePtr feature = Feature()) {
    VectorObjectStruct o;
    o.FeatureId = 3;
    o.GeometryIndex = index;
    o.Count = count;
    o.RenderHints = 0;
    o.GeometryType = type;
    // Header() has to run before the copies below, because it fills ringBytes and chainBytes.
    const VectorTileHeaderStruct h = Header();
    // Records copied out of an odd address, as a payload may place them.
    QByteArray oddRings = QByteArray(1, '\0') + ringBytes;
    QByteArray oddChains = QByteArray(1, '\0') + chainBytes;
    // The record pointers lead into local arrays that end with this call, so they serve the
    // constructor and must not be used through the returned object.
    return DuzVectorObject(feature, o, h, reinterpret_cast<const RingStruct*>(oddRings.constData() + 1),
                           reinterpret_cast<const ChainStruct*>(oddChains.constData() + 1), points, soundings,
                           file, false);
  }
};

// Meant for objects with a line geometry: on another kind the cast gives null, which is
// dereferenced here. The reference lives as long as the geometry, so calls on a temporary object
// must finish within the same expression.
const std::vector<DuzChain>& ChainsOf(const DuzVectorObject& o) {
  return o.geometry().dynamicCast<DuzLineGeometry>()->chains();
}

}  // namespace

// ---- Geometries and the chain walk ----

TEST(DuzVectorObjectChains, PaddingExtendsTheNextPointerChain) {
  Tile t;
  // The padding entry is held until the next pointer entry and then scaled by the tile size: 0.5 *
  // 256 = 128 at the start and 0.25 * 256 = 64 at the end. The wanted count of 1 covers the
  // pointer alone.
  t.chains = {Padding(0.5f, 0.25f), Pointer(3, 2)};
  const DuzVectorObject o = t.Make(DuzGeometryType_Line, 0, 1);
  ASSERT_EQ(ChainsOf(o).size(), 1u);
  const DuzChain& c = ChainsOf(o)[0];
  EXPECT_EQ(c.points(), (QVector<QPointF>{{2, 102}, {3, 103}, {4, 104}}));
  EXPECT_EQ(c.startExtension(), 128.0);
  EXPECT_EQ(c.endExtension(), 64.0);
  EXPECT_EQ(c.startOffset(), 0.0);
}

TEST(DuzVectorObjectChains, ShortChainsTakeNoExtensionsAndPendingValuesReset) {
  Tile t;
  // Three chains are wanted and six entries are read for them. The first chain has one vertex and
  // the last has none, too few to be extended or shifted, yet each still appears in the result.
  t.chains = {Padding(0.5f, 0.25f), Offset(1000.0f), Pointer(1, 4), Pointer(2, 5), Padding(0.125f, 1.0f),
              Pointer(0, 0)};
  const DuzVectorObject o = t.Make(DuzGeometryType_Line, 0, 3);
  const std::vector<DuzChain>& c = ChainsOf(o);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].points().size(), 1);
  EXPECT_EQ(c[0].startExtension(), 0.0);
  EXPECT_EQ(c[0].endExtension(), 0.0);
  EXPECT_EQ(c[0].startOffset(), 0.0);
  // The padding and offset went with the first chain.
  EXPECT_EQ(c[1].points().size(), 2);
  EXPECT_EQ(c[1].startExtension(), 0.0);
  EXPECT_EQ(c[1].startOffset(), 0.0);
  EXPECT_TRUE(c[2].points().isEmpty());
  // The padding before the last chain would give 1.0 * 256 = 256 if a chain without vertices took
  // extensions.
  EXPECT_EQ(c[2].endExtension(), 0.0);
}

// An offset entry is stored in steps of the vertex encoding: the units are about 1/65535, 1/255
// and 1/2^32 of a tile. Each case picks half the range, 32767.5 / 65535 = 0.5 for instance, so all
// of them come to 128 on a 256 tile.
TEST(DuzVectorObjectChains, OffsetEntriesInTheUnitsOfTheEncoding) {
  struct Case {
    byte encoding;
    float offset;
    float unit;
  };
  const std::vector<Case> cases{
      {DuzVertexEncoding_U16, 32767.5f, 1.5259022e-05f}, {DuzVertexEncoding_Delta16, 32767.5f, 1.5259022e-05f},
      {DuzVertexEncoding_U8, 127.5f, 0.003921569f},      {DuzVertexEncoding_Delta8, 127.5f, 0.003921569f},
      {DuzVertexEncoding_U32, 2147483648.0f, 2.3283064e-10f}, {DuzVertexEncoding_Delta32, 2147483648.0f, 2.3283064e-10f},
  };
  for (const Case& c : cases) {
    Tile t;
    t.encoding = c.encoding;
    t.chains = {Offset(c.offset), Pointer(2, 0)};
    const DuzVectorObject o = t.Make(DuzGeometryType_Line, 0, 1);
    // The product is formed in float, scaled in double and narrowed to float again. EXPECT_EQ
    // needs that same order of steps, as another one could differ in the last bits.
    const double expected = double(static_cast<float>(256.0 * double(c.offset * c.unit)));
    EXPECT_EQ(ChainsOf(o)[0].startOffset(), expected) << int(c.encoding);
    // A second check against the plain value 128, independent of the formula above.
    EXPECT_NEAR(ChainsOf(o)[0].startOffset(), 128.0, 1e-3) << int(c.encoding);
  }
  // The tile size of the chart scales the offset.
  Tile t;
  t.chains = {Offset(32767.5f), Pointer(2, 0)};
  EXPECT_NEAR(ChainsOf(t.Make(DuzGeometryType_Line, 0, 1, Chart(-1, 512)))[0].startOffset(), 256.0, 2e-3);
  // Root63 leaves the pending offset as it was.
  t.encoding = DuzVertexEncoding_Root63;
  t.chains = {Offset(32767.5f), Pointer(0, 0)};
  EXPECT_EQ(ChainsOf(t.Make(DuzGeometryType_Line, 0, 1))[0].startOffset(), 0.0);
}

// With -1 the offset entry counts; any other setting tried here replaces it and is multiplied by
// the tile size, so 1 gives 256. A setting of 0 is a real value and suppresses the entry's 128.
TEST(DuzVectorObjectChains, DefaultLineOffsetOverridesOffsetEntries) {
  struct Case {
    int setting;
    double expected;
  };
  for (const Case& c : std::vector<Case>{{-1, double(static_cast<float>(256.0 * double(32767.5f * 1.5259022e-05f)))},
                                         {0, 0.0},
                                         {1, 256.0}}) {
    Tile t;
    // The second pointer has no offset entry of its own and shows that the first one's offset is
    // not carried over.
    t.chains = {Offset(32767.5f), Pointer(2, 0), Pointer(2, 3)};
    const DuzVectorObject o = t.Make(DuzGeometryType_Line, 0, 2, Chart(c.setting));
    EXPECT_EQ(ChainsOf(o)[0].startOffset(), c.expected) << c.setting;
    // Without an offset entry the chain takes the setting (or 0).
    EXPECT_EQ(ChainsOf(o)[1].startOffset(), c.setting == -1 ? 0.0 : c.setting * 256.0) << c.setting;
  }
}

TEST(DuzVectorObjectChains, RingsWalkTheirOwnEntriesAndStopAtTheirCount) {
  Tile t;
  // Entry 8 would be refused if it were read (its vertices lie outside).
  t.chains = {Pointer(2, 0), Pointer(2, 0), Pointer(2, 0), Pointer(2, 0), Pointer(2, 0),
              Pointer(3, 1), Padding(0.25f, 0.5f), Pointer(2, 7, DuzChainFlags_Masked), Pointer(5, 9999)};
  // The second ring starts at entry 5 and wants two chains. It takes the pointer at 5, holds the
  // padding at 6, takes the pointer at 7 and stops, leaving entry 8 unread.
  t.rings = {RingOf(1, 0), RingOf(2, 5)};
  const DuzVectorObject o = t.Make(DuzGeometryType_Area, 0, 2);
  const auto area = o.geometry().dynamicCast<DuzAreaGeometry>();
  ASSERT_TRUE(area);
  ASSERT_EQ(area->rings().size(), 2u);
  EXPECT_EQ(area->rings()[0].chains().size(), 1u);
  const std::vector<DuzChain>& c = area->rings()[1].chains();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].points().size(), 3);
  // Padding applies forward only: the entry after this chain belongs to the next one, which gets
  // 0.25 * 256 = 64 and 0.5 * 256 = 128.
  EXPECT_EQ(c[0].startExtension(), 0.0);
  EXPECT_EQ(c[1].points(), (QVector<QPointF>{{7, 107}, {8, 108}}));
  EXPECT_EQ(c[1].startExtension(), 64.0);
  EXPECT_EQ(c[1].endExtension(), 128.0);
  EXPECT_TRUE(c[1].masked());
  // A ring wanting three chains reaches entry 8 and is refused.
  t.rings = {RingOf(3, 5)};
  EXPECT_EQ(KindThrownBy([&] { t.Make(DuzGeometryType_Area, 0, 1); }), kRefused);
}

TEST(DuzVectorObjectChains, UnknownEntryTypesArePassedOver) {
  Tile t;
  // The unknown entry is skipped without using up the wanted count, so two chains still come out
  // of three entries.
  t.chains = {Pointer(2, 0), Other(7), Pointer(2, 4)};
  const DuzVectorObject o = t.Make(DuzGeometryType_VirtualLine, 0, 2);
  const std::vector<DuzChain>& c = ChainsOf(o);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].points(), (QVector<QPointF>{{4, 104}, {5, 105}}));
  // A wanted count of 0 reads no entry at all, even one that would be refused.
  t.chains = {Pointer(1, 9999)};
  // Vertex 9999 is far outside the table, so an empty result without an exception shows that the
  // entry was not examined.
  EXPECT_TRUE(ChainsOf(t.Make(DuzGeometryType_Line, 0, 0)).empty());
}

// Codes 129 to 132 build the same kinds of geometry as 1 to 4. Code 128 is refused although 0 is
// accepted, so the upper bit is not simply dropped before the type is chosen.
TEST(DuzVectorObjectGeometry, EveryGeometryTypeBuildsItsGeometryOrThrows) {
  struct Case {
    int type;
    const char* built;  // "", "point", "line", "area", "sounding", or "throws"
  };
  const std::vector<Case> cases{
      {0, ""},           {1, "point"},       {2, "line"},        {3, "area"},        {4, "sounding"},
      {129, "point"},    {130, "line"},      {131, "area"},      {132, "sounding"},  {5, "throws"},
      {15, "throws"},    {17, "throws"},     {18, "throws"},     {19, "throws"},     {20, "throws"},
      {32, "throws"},    {128, "throws"},    {133, "throws"},    {145, "throws"},    {148, "throws"},
      {255, "throws"},
  };
  for (const Case& c : cases) {
    Tile t;
    t.chains = {Pointer(2, 0)};
    t.rings = {RingOf(1, 0)};
    t.soundingRecords = 2;
    t.soundings = {DuzSounding(QPointF(1, 1), DuzDepth(10)), DuzSounding(QPointF(2, 2), DuzDepth(20))};
    // An unsupported type has its own exception, distinct from the refusal of an index, and must
    // be checked before the plain construction below, which would throw out of the test.
    if (std::string(c.built) == "throws") {
      EXPECT_EQ(KindThrownBy([&] { t.Make(static_cast<byte>(c.type), 0, 1); }),
                "DuzNotImplementedException: Unsupported geometry type.")
          << c.type;
      continue;
    }
    const DuzVectorObject o = t.Make(static_cast<byte>(c.type), 0, 1);
    const DuzGeometryPtr g = o.geometry();
    const std::string built = c.built;
    // Type 0 leaves the object without a geometry and does not throw; the loop moves on because
    // the checks below dereference the pointer.
    EXPECT_EQ(g.isNull(), built.empty()) << c.type;
    if (built.empty()) continue;
    // The geometry reports the type after the DuzGeometryType_Type mask, not the code stored in
    // the object.
    EXPECT_EQ(g->Type(), c.type & DuzGeometryType_Type) << c.type;
    EXPECT_EQ(g->isPoint(), built == "point") << c.type;
    EXPECT_EQ(g->isLine(), built == "line") << c.type;
    EXPECT_EQ(g->isArea(), built == "area") << c.type;
    EXPECT_EQ(!g.dynamicCast<DuzSoundingGeometry>().isNull(), built == "sounding") << c.type;
  }
}

TEST(DuzVectorObjectGeometry, PointsAndSoundingsFromTheirFirstIndex) {
  Tile t;
  t.soundingRecords = 3;
  t.soundings = {DuzSounding(QPointF(1, 1), DuzDepth(10)), DuzSounding(QPointF(2, 2), DuzDepth(20)),
                 DuzSounding(QPointF(3, 3), DuzDepth(30))};
  // Index 9 with count 3 takes the last three of the twelve vertices, 9 to 11.
  const auto points = t.Make(DuzGeometryType_Point, 9, 3).geometry().dynamicCast<DuzPointGeometry>();
  EXPECT_EQ(points->points(), (std::vector<QPointF>{{9, 109}, {10, 110}, {11, 111}}));
  EXPECT_TRUE(t.Make(DuzGeometryType_Point, 4, 0).geometry().dynamicCast<DuzPointGeometry>()->points().empty());
  const auto s = t.Make(DuzGeometryType_Sounding, 1, 2).geometry().dynamicCast<DuzSoundingGeometry>();
  ASSERT_EQ(s->GetSoundings().size(), 2u);
  // Index 1 skips the first sounding, so the list begins with the depth of 20 counts.
  EXPECT_EQ(s->GetSoundings()[0].m_depth.ToInt(), 20);
  EXPECT_EQ(s->GetSoundings()[1].m_position, QPointF(3, 3));
  // A tile that decoded no soundings gives sounding geometries without any.
  t.soundings.clear();
  // soundingRecords is still 3, so the header announces the table and the index passes the range
  // check even though the list is empty.
  EXPECT_TRUE(t.Make(DuzGeometryType_Sounding, 1, 2).geometry().dynamicCast<DuzSoundingGeometry>()
                  ->GetSoundings().empty());
}

// An index is accepted when it is not negative and index plus count stays within the table: 10 + 2
// = 12 points fit, 11 + 2 = 13 do not. With a count of 0 nothing is read, so even index -1 is
// accepted.
TEST(DuzVectorObjectGeometry, IndexesOutsideTheirTablesAreRefused) {
  struct Case {
    const char* what;
    byte type;
    Int32 index;
    UInt16 count;
    bool accepted;
  };
  // 12 vertices, 3 sounding records, 2 rings, 4 chain entries.
  const std::vector<Case> cases{
      {"points ending on the last vertex", DuzGeometryType_Point, 10, 2, true},
      {"points one past the last vertex", DuzGeometryType_Point, 11, 2, false},
      {"negative point index", DuzGeometryType_Point, -1, 1, false},
      {"negative index of nothing", DuzGeometryType_Point, -1, 0, true},
      {"soundings ending on the last record", DuzGeometryType_Sounding, 1, 2, true},
      {"soundings one past the last record", DuzGeometryType_Sounding, 2, 2, false},
      {"rings ending on the last ring", DuzGeometryType_Area, 1, 1, true},
      {"rings one past the last ring", DuzGeometryType_Area, 1, 2, false},
      {"line walking off the chain table", DuzGeometryType_Line, 2, 3, false},
      {"line ending on the last entry", DuzGeometryType_Line, 2, 2, true},
      {"line from a negative entry", DuzGeometryType_Line, -1, 1, false},
      {"line from one past the table", DuzGeometryType_Line, 4, 1, false},
  };
  // The outcome must be the same with an empty sounding list, which means the limit comes from the
  // table sizes in the header and not from the number of decoded soundings.
  for (const bool decodedSoundings : {true, false}) {
    for (const Case& c : cases) {
      Tile t;
      // Entries 1 and 3 end exactly on vertex 11 and are valid, so a refused row fails on its own
      // index. A line from entry 2 wanting three chains finds two and then runs off the table at
      // entry 4.
      t.chains = {Pointer(2, 0), Pointer(2, 10), Pointer(2, 2), Pointer(1, 11)};
      t.rings = {RingOf(1, 0), RingOf(2, 2)};
      t.soundingRecords = 3;
      if (decodedSoundings) t.soundings.assign(3, DuzSounding(QPointF(1, 1), DuzDepth(1)));
      EXPECT_EQ(KindThrownBy([&] { t.Make(c.type, c.index, c.count); }), c.accepted ? "nothing" : kRefused)
          << c.what << (decodedSoundings ? "" : ", soundings not decoded");
    }
  }
  // Chain vertices outside the vertex table, whatever the entry's place.
  for (const QByteArray& bad : {Pointer(2, 11), Pointer(1, -1), Pointer(13, 0)}) {
    Tile t;
    t.chains = {bad};
    t.rings = {RingOf(1, 0)};
    // Lines and rings are both tried because each reaches the chain entries by its own route,
    // directly or through a ring record.
    EXPECT_EQ(KindThrownBy([&] { t.Make(DuzGeometryType_Line, 0, 1); }), kRefused);
    EXPECT_EQ(KindThrownBy([&] { t.Make(DuzGeometryType_Area, 0, 1); }), kRefused);
  }
  // decodeChain itself keeps to the list it is given.
  Tile t;
  const DuzVectorObject o = t.Make(DuzGeometryType_None, 0, 0);
  // LoadRecord copies the entry out while the temporary byte array still exists; it is gone after
  // this statement.
  const ChainStruct entry = LoadRecord<ChainStruct>(Pointer(3, 10).constData(), 0);
  // Vertices 10 to 12 are wanted from a list of twelve, one too many. The same entry works below
  // on a list of thirteen, and the last argument comes back as the start offset.
  EXPECT_EQ(KindThrownBy([&] { o.decodeChain(entry, t.points, 1, 1, 1); }), kRefused);
  EXPECT_EQ(o.decodeChain(entry, std::vector<QPointF>(13), 1, 2, 3).startOffset(), 3.0);
}

TEST(DuzVectorObjectGeometry, CopiesShareFeatureAndGeometry) {
  Tile t;
  const DuzVectorObject o = t.Make(DuzGeometryType_Point, 0, 2);
  const DuzVectorObject copy(o);  // NOLINT(performance-unnecessary-copy-initialization)
  // Comparing addresses, not contents, shows that a copy holds the same geometry and feature
  // rather than clones, so copying an object stays cheap.
  EXPECT_EQ(copy.geometry().data(), o.geometry().data());
  EXPECT_EQ(copy.feature().data(), o.feature().data());
  EXPECT_EQ(copy.m_objectStruct.GeometryIndex, 0);
  EXPECT_TRUE(copy.m_transform.isIdentity());
}

// ---- Visibility ----

namespace {

// Options and settings persist from one Visible call to the next, so switches set in a test add up
// until they are changed back. The presentation, assets and context are built anew for each call
// from their current state.
struct View {
  DuzViewOptionsPtr options = DuzViewOptionsPtr::create();
  DuzSettingsPtr settings = DuzSettingsPtr::create();
  DuzRenderAssetsPtr assets;
  DuzContextPtr context;
  View() {
    // A zero offset lets the depths in the tests be compared with the safety depth as written.
    options->setOffsetMeters(0);
    options->setDepthSources(3);
  }
  // The default chart has no category names, so objects with a category bit are filtered out
  // unless they are hazards. A null file turns the category filter off.
  bool Visible(const DuzVectorObject& o, DuzFilePtr file = DuzFile::Create()) {
    const auto presentation = DuzPresentationPtr::create(DuzDictionaryPtr());
    assets = DuzRenderAssetsPtr::create(presentation, settings, QImage());
    // The assets get the same options object as the context, so both see one state during the
    // visibility test.
    assets->SetViewOptions(options);
    context = DuzContextPtr::create(presentation, options, settings, 20);
    return o.isVisible(file, context, assets);
  }
};

// One tile suits all geometry types, since index 0 with count 1 is valid for its vertices, chain
// entries, rings and soundings.
DuzVectorObject ObjectOf(byte type, const FeatureDraft& draft) {
  Tile t;
  t.chains = {Pointer(3, 0)};
  t.rings = {RingOf(1, 0)};
  t.soundingRecords = 2;
  t.soundings.assign(2, DuzSounding(QPointF(1, 1), DuzDepth::FromMeters(2)));
  return t.Make(type, 0, 1, Chart(), Feature(draft));
}

}  // namespace

TEST(DuzVectorObjectVisibility, SpotSoundingsAreNeverShownWhileHidden) {
  FeatureDraft sounding;
  sounding.type = DuzFeatureTypes_DepthSounding;
  sounding.depths = {{DuzAttributeFlag_DuzDepth, 1.0}};
  // A sounding feature may come with either geometry, and the rule follows the feature type. At 1
  // m it is well above the safety depth of 10 m with forced hazards on, yet the spot sounding
  // switch still hides it.
  for (const byte type : {byte(DuzGeometryType_Sounding), byte(DuzGeometryType_Point)}) {
    View v;
    v.options->setSafetyDepth(10.0);
    v.options->enableForcedHazards();
    v.options->disableSpotSoundings();
    EXPECT_FALSE(v.Visible(ObjectOf(type, sounding))) << int(type);
    v.options->enableSpotSoundings();
    EXPECT_TRUE(v.Visible(ObjectOf(type, sounding))) << int(type);
  }
  // A sounding geometry of another type: shown with spot soundings or forced hazards.
  View v;
  v.options->disableSpotSoundings();
  EXPECT_FALSE(v.Visible(ObjectOf(DuzGeometryType_Sounding, FeatureDraft{})));
  // Forced hazards bring this geometry back because its feature is not a depth sounding; the
  // features in the loop above stay hidden under the same switches.
  v.options->enableForcedHazards();
  EXPECT_TRUE(v.Visible(ObjectOf(DuzGeometryType_Sounding, FeatureDraft{})));
  // Other geometries do not depend on the spot soundings.
  v.options->disableFrocedHazards();
  // Both switches are off at this point, which shows that neither matters to a point of a general
  // feature.
  EXPECT_TRUE(v.Visible(ObjectOf(DuzGeometryType_Point, FeatureDraft{})));
}

// With no category displayed, an object appears only as a hazard: it must be depth-relevant and
// its depth plus the offset must not exceed the safety depth. 4.0 m passes by itself, but 4.0 +
// 2.0 = 6.0 is deeper than 5.0 and stays hidden.
TEST(DuzVectorObjectVisibility, HiddenCategoriesShowHazardsOnly) {
  // The chart object has no category names: no category is displayed.
  struct Case {
    const char* what;
    double depth;
    double offset;
    bool hazardType;
    bool visible;
  };
  const std::vector<Case> cases{
      {"shallower than the safety depth", 4.9, 0, true, true},
      {"on the safety depth", 5.0, 0, true, true},
      {"deeper than the safety depth", 5.1, 0, true, false},
      {"shallow, but the offset takes it deeper", 4.0, 2.0, true, false},
      {"shallow, but not depth-relevant", 1.0, 0, false, false},
  };
  for (const Case& c : cases) {
    FeatureDraft rock;
    // Some category bit is needed, because objects without any category pass the filter even on a
    // chart that displays none.
    rock.categories = 0x10;
    rock.depths = {{DuzAttributeFlag_DuzDepth, c.depth}};
    View v;
    v.options->setSafetyDepth(5.0);
    v.options->setOffsetMeters(c.offset);
    // The hazard type makes the feature depth-relevant; without it even a depth of 1 m does not
    // make the object a hazard.
    if (c.hazardType) v.options->addHazardType(DuzFeatureTypes_General);
    EXPECT_EQ(v.Visible(ObjectOf(DuzGeometryType_Point, rock)), c.visible) << c.what;
    // Without a chart there is no category filter.
    EXPECT_TRUE(v.Visible(ObjectOf(DuzGeometryType_Point, rock), DuzFilePtr())) << c.what;
  }
  // Hazard categories make an object depth-relevant too.
  FeatureDraft rock;
  rock.categories = 0x10;
  rock.depths = {{DuzAttributeFlag_DuzDepth, 1.0}};
  View v;
  v.options->setSafetyDepth(5.0);
  // 0x30 and the object's 0x10 share one bit, and that overlap is enough.
  v.options->addHazardCategory(0x30);
  EXPECT_TRUE(v.Visible(ObjectOf(DuzGeometryType_Line, rock)));
  // A shallow depth not deeper than the safety depth is a hazard as well.
  rock.depths = {{DuzAttributeFlag_DuzShallowDepth, 5.0}, {DuzAttributeFlag_DuzDeepDepth, 20.0}};
  // The shallow end decides: 5.0 m lies on the safety depth and counts, although the deep end is
  // 20 m. At 5.5 m below, the whole area is deeper and is hidden.
  EXPECT_TRUE(v.Visible(ObjectOf(DuzGeometryType_Area, rock)));
  rock.depths = {{DuzAttributeFlag_DuzShallowDepth, 5.5}, {DuzAttributeFlag_DuzDeepDepth, 20.0}};
  EXPECT_FALSE(v.Visible(ObjectOf(DuzGeometryType_Area, rock)));
}

TEST(DuzVectorObjectVisibility, DepthRangesKeepObjectsWithADepthInside) {
  struct Case {
    const char* what;
    std::vector<std::pair<DuzAttributeFlag, double>> depths;
    bool visible;
  };
  // One depth inside the range is enough, so a deep depth of 3 m saves an object whose shallow
  // depth is 10 m. The end is inclusive to the count: 5.0 m is 50000, and 5.0001 m is 50001, one
  // past it.
  const std::vector<Case> cases{
      {"deep depth in range", {{DuzAttributeFlag_DuzShallowDepth, 10.0}, {DuzAttributeFlag_DuzDeepDepth, 3.0}}, true},
      {"no depth in range", {{DuzAttributeFlag_DuzShallowDepth, 10.0}, {DuzAttributeFlag_DuzDeepDepth, 7.0}}, false},
      {"depth on the range's end", {{DuzAttributeFlag_DuzDepth, 5.0}}, true},
      {"depth just past it", {{DuzAttributeFlag_DuzDepth, 5.0001}}, false},
      {"no valid depth: ranges ignored", {}, true},
  };
  for (const Case& c : cases) {
    FeatureDraft area;
    area.type = DuzFeatureTypes_DepthArea;
    area.depths = c.depths;
    View v;
    // The filter is registered for the feature type, here the depth areas, with a range from 0 to
    // 5 m.
    v.options->addDepthFilter(DuzFeatureTypes_DepthArea, DuzDepthRange(DuzDepth::FromMeters(0), DuzDepth::FromMeters(5)));
    EXPECT_EQ(v.Visible(ObjectOf(DuzGeometryType_Area, area)), c.visible) << c.what;
    // Sounding geometries are not filtered by the ranges.
    EXPECT_TRUE(v.Visible(ObjectOf(DuzGeometryType_Sounding, area))) << c.what;
  }
}

TEST(DuzVectorObjectVisibility, ObjectsWithoutAGeometryOrFailingTheirFeatureAreHidden) {
  View v;
  // Such an object can be built without an exception, so the visibility test has to cope with a
  // null geometry.
  EXPECT_FALSE(v.Visible(ObjectOf(DuzGeometryType_None, FeatureDraft{})));
  EXPECT_TRUE(v.Visible(ObjectOf(DuzGeometryType_VirtualArea, FeatureDraft{})));
  // The feature's own test: a tide station follows its switch.
  FeatureDraft station;
  station.type = DuzFeatureTypes_TideStation;
  // The switch is turned off explicitly, so the test does not depend on the options' default.
  v.options->disableTideStations();
  EXPECT_FALSE(v.Visible(ObjectOf(DuzGeometryType_Point, station)));
  v.options->enableTideStations();
  EXPECT_TRUE(v.Visible(ObjectOf(DuzGeometryType_Point, station)));
}

// ---- Query flags and z-order ----

TEST(DuzVectorObjectQuery, FindNearestAlwaysAnswers) {
  struct Case {
    byte definitionFlags;
    DuzQueryFlags asked;
    bool answers;
  };
  // Asking for FindNearest or All is answered even by a definition without flags, and asking for
  // None is not. For the others a shared bit is needed: CursorSnap matches a definition holding
  // both flags but not one with ChartInfo alone.
  const std::vector<Case> cases{
      {0, DuzQueryFlags_FindNearest, true},         {0, DuzQueryFlags_ChartInfo, false},
      {0, DuzQueryFlags_All, true},                 {0, DuzQueryFlags_None, false},
      {DuzQueryFlags_ChartInfo, DuzQueryFlags_ChartInfo, true},
      {DuzQueryFlags_ChartInfo, DuzQueryFlags_CursorSnap, false},
      {DuzQueryFlags_CursorSnap | DuzQueryFlags_ChartInfo, DuzQueryFlags_CursorSnap, true},
  };
  for (const Case& c : cases) {
    FeatureDraft draft;
    draft.queryFlags = c.definitionFlags;
    EXPECT_EQ(ObjectOf(DuzGeometryType_Point, draft).checkQueryFlags(c.asked, nullptr), c.answers)
        << int(c.definitionFlags) << " asked " << int(c.asked);
  }
}

// The objects differ in geometry type, so the results show that the z-order alone decides.
// Equality therefore means the same layer, not the same object: a and c are equal though one is a
// point and the other an area.
TEST(DuzVectorObjectQuery, ComparedByTheZOrderOfTheirDefinitions) {
  FeatureDraft low, high, same;
  low.zorder = 1.5f;
  high.zorder = 2.5f;
  same.zorder = 1.5f;
  const DuzVectorObject a = ObjectOf(DuzGeometryType_Point, low);
  const DuzVectorObject b = ObjectOf(DuzGeometryType_Line, high);
  const DuzVectorObject c = ObjectOf(DuzGeometryType_Area, same);
  EXPECT_TRUE(b > a);
  EXPECT_FALSE(a > b);
  EXPECT_FALSE(a > c);
  EXPECT_TRUE(a == c);
  EXPECT_FALSE(a == b);
}

// ---- The chart's category mask ----

class DuzFileCategoryMask : public duz_test::FeatureChartTest {};

TEST_F(DuzFileCategoryMask, FixedBitsBecomeTheChartsOwnMask) {
  // features.duz names Ports, Roads and Marinas in its category block.
  const DuzFilePtr file = Open("features.duz");
  // An assertion that ends the test, because the file is dereferenced in the loop below.
  ASSERT_TRUE(file);
  struct Case {
    UInt32 fixed;
    UInt32 mask;
  };
  // A fixed category maps to the bit of its place in the chart's own list: Ports comes first and
  // gives 1, Roads second and gives 2, and both together give 3. Rocks is not in the list and
  // contributes nothing.
  const std::vector<Case> cases{
      {DuzTarrowFeatureCategories_Ports, 1u},
      {DuzTarrowFeatureCategories_Roads, 2u},
      {DuzTarrowFeatureCategories_Ports | DuzTarrowFeatureCategories_Roads, 3u},
      {DuzTarrowFeatureCategories_Rocks, 0u},
      {DuzTarrowFeatureCategories_None, 0u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file->GetFeatureCategoryMaskByCategories(static_cast<DuzTarrowFeatureCategories>(c.fixed)), c.mask)
        << c.fixed;
  }
  // The mask is the category filter of the visibility test.
  FeatureDraft port;
  // This is the chart's own bit for Ports, the first name in its list, not the fixed constant;
  // features and the mask are compared in the chart's numbering.
  port.categories = 1;
  View v;
  v.options->setDisplayCategories(DuzTarrowFeatureCategories_Ports);
  EXPECT_TRUE(v.Visible(ObjectOf(DuzGeometryType_Point, port), file));
  // Setting the categories replaces the earlier choice. If Ports were still selected, the object
  // would remain visible.
  v.options->setDisplayCategories(DuzTarrowFeatureCategories_Roads);
  EXPECT_FALSE(v.Visible(ObjectOf(DuzGeometryType_Point, port), file));
}

}  // namespace duz_vector_object_test

// Features: what the constructor takes from the attributes, the queries of
// the object class and the depths (own attributes against the S-57 ones),
// depth(), the render context's checks, and the visibility of a feature at a
// level under view options, settings and the object's geometry.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/duz_dictionary_double.h"
#include "support/duz_geometry_double.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_contour_blocks.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tovrine/DuzContext.h"
#include "tovrine/DuzContourInterval.h"
#include "tovrine/DuzFeature.h"

using namespace DuzLib;
using duz_test::Attr;
using duz_test::Bytes;
using duz_test::DefinitionHeader;
using duz_test::MakeDictionary;
using duz_test::MakeGeometry;
using duz_test::OpenBuffer;
using duz_test::ThrownBy;

namespace {

// The lowest Int32 is the count that reads back as an invalid depth. An attribute holding it is
// present but yields a DuzDepth for which IsInvalid() is true.
constexpr Int32 kInvalidCount = std::numeric_limits<Int32>::min();
constexpr UInt16 kEncSingle = 0x8004;
// The low digit gives the value type, 5 for a double and 2 for an integer. Attributes built with
// the 0x8000 bit are the ones the tests find again in encAttributes(), where their name index
// serves as the S-57 attribute code.
constexpr UInt16 kEncDouble = 0x8005;
constexpr UInt16 kEncInteger = 0x8002;

// One attribute: its record and its value bytes.
struct FeatureAttr {
  // The two halves travel separately: the record goes into the definition, the value into the
  // feature's own bytes. They must stay in the same order, because the definition is what tells
  // the feature how to read its values.
  QByteArray record;
  QByteArray value;
};

// The size passed to Attr must equal the number of value bytes written, 4 here and for floats, 8
// for doubles. A mismatch would shift all the values that follow it. The name index matters mainly
// for S-57 attributes, so the others leave it at 1.
FeatureAttr IntAttr(UInt16 flags, Int32 v, UInt32 nameIndex = 1) {
  return {Attr(nameIndex, flags, 4), Bytes().i32(v).get()};
}
FeatureAttr FloatAttr(UInt16 flags, float v, UInt32 nameIndex = 1) {
  return {Attr(nameIndex, flags, 4), Bytes().f32(v).get()};
}
FeatureAttr DoubleAttr(UInt16 flags, double v, UInt32 nameIndex = 1) {
  return {Attr(nameIndex, flags, 8), Bytes().f64(v).get()};
}
// An S-57 attribute of the code, its value a double in metres.
FeatureAttr EncDepth(UInt16 code, double meters) { return DoubleAttr(kEncDouble, meters, code); }

// A source id of 0xFFFF stands for no object class. The minimum level is 0 so that the level test
// in isVisible does not hide a feature unless a test raises it.
DefinitionHeader FeatureHeader(Int32 type, UInt16 sourceId = 0xFFFF) {
  DefinitionHeader h;
  h.featureType = type;
  h.sourceId = sourceId;
  h.minLevel = 0;
  return h;
}

// The values are joined in attribute order with nothing between them. Three 4-byte attributes give
// 12 bytes, and the feature finds the borders from the sizes in the definition's records.
QByteArray FeatureValues(const std::vector<FeatureAttr>& attrs) {
  QByteArray out;
  for (const FeatureAttr& a : attrs) out += a.value;
  return out;
}

// The S-52 records are numbered from 100, which the tests read back as InstructionIndex 100, 101
// and so on. For the depth queries just their presence counts: with at least one record the S-57
// attributes are preferred to the feature's own.
DuzFeatureDefinitionPtr FeatureDefinition(const DefinitionHeader& h, const std::vector<FeatureAttr>& attrs,
                                          int s52Records, DuzDictionaryPtr dictionary) {
  std::vector<QByteArray> records;
  for (const FeatureAttr& a : attrs) records.push_back(a.record);
  std::vector<QByteArray> s52;
  for (int i = 0; i < s52Records; ++i) s52.push_back(duz_test::S52(5, static_cast<UInt32>(100 + i)));
  return DuzFeatureDefinitionPtr::create(OpenBuffer(duz_test::Definition(h, records, s52)), dictionary);
}

// The same attribute list feeds both the definition and the value bytes, so the two cannot get out
// of step. With no arguments beyond the header, the result is a feature without attributes, S-52
// records or dictionary.
DuzFeaturePtr MakeFeature(const DefinitionHeader& h, const std::vector<FeatureAttr>& attrs = {}, int s52Records = 0,
                          DuzDictionaryPtr dictionary = {}) {
  return DuzFeature::Create(FeatureDefinition(h, attrs, s52Records, dictionary), FeatureValues(attrs), dictionary, {});
}

DuzDepth Meters(double m) { return DuzDepth::FromMeters(m); }

// A definition whose depth attribute is pinned to a position, whatever the
// records say: the feature must check the value type it finds there.
class PinnedDepthDefinition : public DuzFeatureDefinition {
 public:
  PinnedDepthDefinition(DuzQBufferPtr buffer, Int32 index) : DuzFeatureDefinition(buffer, {}), index_(index) {}
  // Overriding this lets a test send depth() to an attribute of the wrong type, or past the end of
  // the list, which ordinary records would not bring about.
  Int32 depthAttributeIndex() const override { return index_; }

 private:
  Int32 index_;
};

// The records and values are built as for an ordinary feature, and just the answer to
// depthAttributeIndex() differs. Index 1, for example, makes depth() read attrs[1] whatever flags
// that attribute carries.
DuzFeaturePtr PinnedDepthFeature(const std::vector<FeatureAttr>& attrs, Int32 index) {
  std::vector<QByteArray> records;
  for (const FeatureAttr& a : attrs) records.push_back(a.record);
  // The subclass is made with new and handed to the base pointer, since create() on this pointer
  // type would construct a plain DuzFeatureDefinition and lose the override.
  DuzFeatureDefinitionPtr definition(new PinnedDepthDefinition(
      OpenBuffer(duz_test::Definition(FeatureHeader(DuzFeatureTypes_General), records)), index));
  return DuzFeature::Create(definition, FeatureValues(attrs), {}, {});
}

}  // namespace

// ---- Creation ----

TEST(DuzFeatureCreate, ForwardsTheDefinition) {
  // Fields not set here keep the defaults of DefinitionHeader. The literal values expected below,
  // such as categories 0x10, z-order 2.25 and hazard indices 9 to 11, come from there, so changing
  // those defaults means changing this test.
  DefinitionHeader h = FeatureHeader(DuzFeatureTypes_DepthArea, 42);
  h.minLevel = 6;
  h.maxLevel = 18;
  h.queryFlags = DuzQueryFlags_FindNearest;
  // The keys are string indices the default header refers to: 1 for the name, 8 for the feature
  // name and 12 for the data credit.
  auto dictionary = MakeDictionary({{1, "Depth area"}, {8, "DEPARE"}, {12, "Surveyed by us"}});
  DuzFeaturePtr f = MakeFeature(h, {}, 0, dictionary);
  EXPECT_EQ(f->name(), "Depth area");
  EXPECT_EQ(f->featureName(), "DEPARE");
  EXPECT_TRUE(f->hasFeatureName());
  EXPECT_EQ(f->featureType(), DuzFeatureTypes_DepthArea);
  EXPECT_EQ(f->minLevel(), 6);
  EXPECT_EQ(f->maxLevel(), 18);
  EXPECT_EQ(f->categories(), 0x10u);
  EXPECT_EQ(f->findNearestCategories(), 0x20u);
  EXPECT_FLOAT_EQ(f->zOrder(), 2.25f);
  EXPECT_EQ(f->queryFlags(), DuzQueryFlags_FindNearest);
  EXPECT_EQ(f->hazardPointDefinitionIndex(), 9);
  EXPECT_EQ(f->hazardLineDefinitionIndex(), 10);
  EXPECT_EQ(f->hazardAreaDefinitionIndex(), 11);
  EXPECT_EQ(f->pointDefinitionIndex(), 3);
  EXPECT_EQ(f->lineDefinitionIndex(), 4);
  EXPECT_EQ(f->areaDefinitionIndex(), 5);
  EXPECT_EQ(f->textLabel(), "");
  EXPECT_FALSE(f->hasDepth());
  EXPECT_TRUE(f->hasDataCredit());
  EXPECT_EQ(f->dataCreditText(dictionary), "Surveyed by us");
  EXPECT_EQ(f->attributeCount(), 0);
  // Asking for an attribute beyond the count gives a null pointer, not an exception, so callers
  // have to check the result.
  EXPECT_TRUE(f->attribute(0).isNull());

  // A feature name index of -1 means there is no feature name. The dictionary plays no part in
  // that answer, as this feature is made without one.
  h.featureNameIndex = -1;
  EXPECT_FALSE(MakeFeature(h)->hasFeatureName());
}

TEST(DuzFeatureCreate, TakesIndicesLabelScaleAndSourceFromTheAttributes) {
  auto dictionary = MakeDictionary({{7, "Harbour"}, {9, "Quay"}});
  const std::vector<FeatureAttr> attrs = {
      IntAttr(DuzAttributeFlag_Point, -1),  // -1 keeps the definition's point index
      IntAttr(DuzAttributeFlag_Line, 40),
      IntAttr(DuzAttributeFlag_Area, 50),
      IntAttr(DuzAttributeFlag_TextLabel, 7),
      IntAttr(DuzAttributeFlag_CompilationScale, 25000),
      IntAttr(DuzAttributeFlag_DepthSources, 3),
      IntAttr(DuzAttributeFlag_TextLabel, 9),  // the last label is the one kept
  };
  // Attributes are applied in order on top of the definition's indices. The line index 4 becomes
  // 40 and the area index 5 becomes 50, while the point index stays at 3. The label 7
  // (\"Harbour\") is replaced by the later 9 (\"Quay\").
  DuzFeaturePtr f = MakeFeature(FeatureHeader(DuzFeatureTypes_General), attrs, 2, dictionary);
  EXPECT_EQ(f->pointDefinitionIndex(), 3);
  EXPECT_EQ(f->lineDefinitionIndex(), 40);
  EXPECT_EQ(f->areaDefinitionIndex(), 50);
  EXPECT_EQ(f->textLabel(), "Quay");
  EXPECT_EQ(f->compilationScale(), 25000);
  // The depth sources are bits, ENC being 1 and HD being 2. The value 3 therefore answers true to
  // both queries below.
  EXPECT_EQ(f->depthSource(), 3);
  EXPECT_TRUE(f->hasEncDepthSource());
  EXPECT_TRUE(f->hasHDDepthSource());
  EXPECT_EQ(f->colorDefinitionIndex(), -1);
  EXPECT_EQ(f->textDefinitionIndex(), -1);
  EXPECT_EQ(f->attributeCount(), 7);
  // None of the attributes has the S-57 bit, so this list is empty although the definition carries
  // two S-52 records. The two lists are filled independently.
  EXPECT_TRUE(f->encAttributes().empty());
  ASSERT_EQ(f->getEncSymbology().size(), 2u);
  EXPECT_EQ(f->getEncSymbology()[0].InstructionIndex, 100u);
  EXPECT_EQ(f->getEncSymbology()[1].InstructionIndex, 101u);
}

TEST(DuzFeatureCreate, TheLastS57AttributeDecidesADepthAreasAreaIndex) {
  const std::vector<FeatureAttr> attrs = {
      IntAttr(DuzAttributeFlag_Area, 50),
      EncDepth(DuzEncAttributeAcronym_DRVAL1, 2.0),
      IntAttr(kEncInteger, 2, 0xFDEE),  // the S-57 depth-source attribute
      IntAttr(kEncInteger, 17, 131),
  };
  // The area index is first set to 50 by the own attribute and then replaced by 17, the value of
  // the last S-57 attribute. The 2 held by 0xFDEE ends up as the depth source instead. Reordering
  // the attributes would change the expected index.
  DuzFeaturePtr depare = MakeFeature(FeatureHeader(DuzFeatureTypes_ENC_AREA, DuzEncObjl_DEPARE), attrs);
  EXPECT_EQ(depare->areaDefinitionIndex(), 17);
  EXPECT_EQ(depare->depthSource(), DuzDepthSource_HD);
  ASSERT_EQ(depare->encAttributes().size(), 3u);
  EXPECT_EQ(depare->encAttributes()[0].m_acronym, DuzEncAttributeAcronym_DRVAL1);
  EXPECT_EQ(depare->encAttributes()[1].m_acronym, 0xFDEE);
  EXPECT_EQ(depare->encAttributes()[2].m_acronym, 131);

  // Another class, or the same class outside an ENC type, keeps its own index.
  EXPECT_EQ(MakeFeature(FeatureHeader(DuzFeatureTypes_ENC_AREA, DuzEncObjl_DRGARE), attrs)->areaDefinitionIndex(), 50);
  // Both the ENC type and the DEPARE class are needed for the replacement. With either one
  // missing, the 50 from the area attribute stands.
  EXPECT_EQ(MakeFeature(FeatureHeader(DuzFeatureTypes_DepthArea, DuzEncObjl_DEPARE), attrs)->areaDefinitionIndex(), 50);
}

TEST(DuzFeatureCreate, StreamAndBytesGiveTheSameFeature) {
  const std::vector<FeatureAttr> attrs = {IntAttr(DuzAttributeFlag_Line, 40), FloatAttr(DuzAttributeFlag_Depth, 4.5f),
                                          IntAttr(DuzAttributeFlag_DuzDepth, 45000)};
  const DefinitionHeader h = FeatureHeader(DuzFeatureTypes_General);
  // Both features share one definition, so a difference between them could come only from how the
  // values were read.
  DuzFeatureDefinitionPtr definition = FeatureDefinition(h, attrs, 0, {});

  // The stream stands at the feature's values inside a longer payload.
  QByteArray payload = Bytes().u8(0xEE).u8(0xEE).u8(0xEE).get() + FeatureValues(attrs) + Bytes().u32(0xDDDDDDDD).get();
  QDataStream stream(payload);
  stream.skipRawData(3);
  DuzFeaturePtr fromStream = DuzFeature::Create(definition, stream, {}, {});
  DuzFeaturePtr fromBytes = DuzFeature::Create(definition, FeatureValues(attrs), {}, {});
  for (const DuzFeaturePtr& f : {fromStream, fromBytes}) {
    EXPECT_EQ(f->lineDefinitionIndex(), 40);
    EXPECT_DOUBLE_EQ(f->depth(), 4.5);
    EXPECT_EQ(f->duzDepth(), Meters(4.5));
  }
  // Three leading bytes were skipped and three 4-byte values read, so the stream stands at 15,
  // before the trailing 0xDDDDDDDD. Decoding must consume exactly the feature's own values, or
  // whatever is read next from the same stream would start at the wrong byte.
  EXPECT_EQ(stream.device()->pos(), 3 + 12);
}

TEST(DuzFeatureCreate, ADecodingErrorLeavesNoFeature) {
  // Value type 6 is not one an attribute can hold.
  const FeatureAttr bad{Attr(1, 0x0006, 4), Bytes().u32(0).get()};
  // ThrownBy hands back the text of the exception. The lambda covers building the definition as
  // well as decoding the values, so the test does not depend on which of the two steps refuses the
  // type.
  EXPECT_EQ(ThrownBy([&] { MakeFeature(FeatureHeader(DuzFeatureTypes_General), {bad}); }),
            "Unrecognized attribute value type");
}

// ---- Queries ----

TEST(DuzFeatureQueries, ObjectClassByFeatureType) {
  // Each row pairs a feature type and source id with the expected answers. An expected objl of
  // 0xFFFF means no object class is reported, even where the source id is 42 or 43.
  struct Case {
    Int32 type;
    UInt16 sourceId;
    UInt16 objl;
    bool hasObjl, depthArea, contours, enc;
  };
  const Case cases[] = {
      {DuzFeatureTypes_EdgeMark, 42, 0xFFFF, false, false, false, false},
      {DuzFeatureTypes_ShoalcraftSplitLine, 42, 0xFFFF, false, false, false, false},
      {DuzFeatureTypes_TideCurrentStation, 42, 0xFFFF, false, false, false, false},
      {DuzFeatureTypes_ENC_Point, 42, 42, true, true, false, true},
      {DuzFeatureTypes_ENC, 43, 43, true, false, true, true},
      {DuzFeatureTypes_ENC_DEPARE, 0xFFFF, 0xFFFF, false, false, false, true},
      {DuzFeatureTypes_ENC_SOUNDG, 42, 42, true, true, false, true},
      {DuzFeatureTypes_ExternalBoundary, 42, 0xFFFF, false, false, false, false},
      {DuzFeatureTypes_General, 43, 0xFFFF, false, false, false, false},
  };
  // The class is taken from the source id for ENC types alone: 42 makes a depth area and 43 depth
  // contours. ENC_DEPARE without a source id shows that hasEnc() follows the type and can be true
  // while hasEncObjl() is false.
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " source " + std::to_string(c.sourceId));
    DuzFeaturePtr f = MakeFeature(FeatureHeader(c.type, c.sourceId));
    EXPECT_EQ(f->EncObjl(), c.objl);
    EXPECT_EQ(f->hasEncObjl(), c.hasObjl);
    EXPECT_EQ(f->hasEncDepthArea(), c.depthArea);
    EXPECT_EQ(f->hasEncDepthContours(), c.contours);
    EXPECT_EQ(f->hasEnc(), c.enc);
  }
}

TEST(DuzFeatureQueries, NavigationAidClasses) {
  // The rows probe both sides of each border. Classes 5 to 9, 14 to 19 and 39 are navigation aids,
  // with the borders included, and 4, 10, 13, 20, 38 and 40 lie just outside.
  const std::pair<UInt16, bool> cases[] = {{4, false},  {5, true},  {9, true},   {10, false},
                                           {13, false}, {14, true}, {19, true},  {20, false},
                                           {38, false}, {39, true}, {40, false}, {0xFFFF, false}};
  for (const auto& [objl, navAid] : cases) {
    SCOPED_TRACE(objl);
    EXPECT_EQ(MakeFeature(FeatureHeader(DuzFeatureTypes_ENC_Point, objl))->isEncObjlNavAid(), navAid);
  }
  // Class 5 would be a navigation aid, but a general feature reports no ENC object class, so its
  // source id is not consulted.
  EXPECT_FALSE(MakeFeature(FeatureHeader(DuzFeatureTypes_General, 5))->isEncObjlNavAid());
}

TEST(DuzFeatureQueries, DefinitionAndRenderFlagsAreComparedWhole) {
  // The value 3 combines the flags 1 and 2, which are each accepted alone, yet it is refused. A
  // bit test in place of the comparison would turn that row true.
  const std::pair<byte, bool> group1[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, true}, {8, false}};
  for (const auto& [flags, expected] : group1) {
    SCOPED_TRACE(flags);
    DefinitionHeader h = FeatureHeader(DuzFeatureTypes_General);
    h.definitionFlags = flags;
    EXPECT_EQ(MakeFeature(h)->isEncGroup1Feature(), expected);
  }
  // Here 1 is the accepted value, and 3, which contains that bit, is again refused.
  const std::pair<byte, bool> render[] = {{0, false}, {1, true}, {3, false}};
  for (const auto& [flags, expected] : render) {
    SCOPED_TRACE(flags);
    DefinitionHeader h = FeatureHeader(DuzFeatureTypes_General);
    h.renderFlags = flags;
    EXPECT_EQ(MakeFeature(h)->hasDepthFilter(), expected);
  }
}

TEST(DuzFeatureQueries, BoundariesNeedHighDefinitionData) {
  // The source comes from the feature's attribute. A boundary type with ENC data, or with no
  // source attribute at all, answers false to its own query.
  const FeatureAttr hd = IntAttr(DuzAttributeFlag_DepthSources, DuzDepthSource_HD);
  const FeatureAttr enc = IntAttr(DuzAttributeFlag_DepthSources, DuzDepthSource_ENC);
  DuzFeaturePtr internal = MakeFeature(FeatureHeader(DuzFeatureTypes_InternalBoundary), {hd});
  EXPECT_TRUE(internal->isInternalBoundary());
  EXPECT_FALSE(internal->isExternalBoundary());
  DuzFeaturePtr external = MakeFeature(FeatureHeader(DuzFeatureTypes_ExternalBoundary), {hd});
  EXPECT_TRUE(external->isExternalBoundary());
  EXPECT_FALSE(external->isInternalBoundary());
  EXPECT_FALSE(MakeFeature(FeatureHeader(DuzFeatureTypes_InternalBoundary), {enc})->isInternalBoundary());
  EXPECT_FALSE(MakeFeature(FeatureHeader(DuzFeatureTypes_ExternalBoundary))->isExternalBoundary());
}

TEST(DuzFeatureQueries, S57DepthsWinOnlyWithS52Records) {
  // The own depths and the S-57 ones differ on purpose, 3 m against 2.5 m and 9 m against 8 m, so
  // the result tells which pair was read. Own depths count in units of a ten-thousandth of a
  // metre, which makes 30000 equal to 3 m.
  const std::vector<FeatureAttr> attrs = {
      IntAttr(DuzAttributeFlag_DuzShallowDepth, 30000),
      IntAttr(DuzAttributeFlag_DuzDeepDepth, 90000),
      EncDepth(DuzEncAttributeAcronym_DRVAL1, 2.5),
      EncDepth(DuzEncAttributeAcronym_DRVAL2, 8.0),
  };
  const DefinitionHeader h = FeatureHeader(DuzFeatureTypes_ENC_AREA, DuzEncObjl_DEPARE);
  DuzFeaturePtr withRecords = MakeFeature(h, attrs, 1);
  EXPECT_TRUE(withRecords->hasDuzShallowDepth());
  EXPECT_EQ(withRecords->duzShallowDepth(), Meters(2.5));
  EXPECT_TRUE(withRecords->hasDuzDeepDepth());
  EXPECT_EQ(withRecords->duzDeepDepth(), Meters(8.0));

  // Without S-52 records the same attributes give the own 3 m and 9 m, though the S-57 entries are
  // still there.
  DuzFeaturePtr withoutRecords = MakeFeature(h, attrs, 0);
  EXPECT_EQ(withoutRecords->duzShallowDepth(), DuzDepth(30000));
  EXPECT_EQ(withoutRecords->duzDeepDepth(), DuzDepth(90000));

  // S-52 records without the S-57 entries: nothing, though the own ones exist.
  DuzFeaturePtr ownOnly = MakeFeature(h, {attrs[0], attrs[1]}, 1);
  EXPECT_FALSE(ownOnly->hasDuzShallowDepth());
  EXPECT_TRUE(ownOnly->duzShallowDepth().IsInvalid());
  EXPECT_FALSE(ownOnly->hasDuzDeepDepth());
  EXPECT_TRUE(ownOnly->duzDeepDepth().IsInvalid());

  // Neither.
  DuzFeaturePtr none = MakeFeature(FeatureHeader(DuzFeatureTypes_General));
  EXPECT_FALSE(none->hasDuzShallowDepth());
  EXPECT_TRUE(none->duzShallowDepth().IsInvalid());
  EXPECT_FALSE(none->hasDuzDepth());
  EXPECT_TRUE(none->duzDepth().IsInvalid());
}

TEST(DuzFeatureQueries, ContourDepthFromOwnAttributeOrValdco) {
  // A present but invalid own depth is the interesting input, because the queries then have to
  // decide whether VALDCO may stand in for it.
  const FeatureAttr ownInvalid = IntAttr(DuzAttributeFlag_DuzDepth, kInvalidCount);
  const FeatureAttr ownValid = IntAttr(DuzAttributeFlag_DuzDepth, 40000);
  const FeatureAttr valdco = EncDepth(DuzEncAttributeAcronym_VALDCO, 7.5);
  const FeatureAttr valdcoNaN = EncDepth(DuzEncAttributeAcronym_VALDCO, std::nan(""));
  const DefinitionHeader h = FeatureHeader(DuzFeatureTypes_ENC_LINE, DuzEncObjl_DEPCNT);

  DuzFeaturePtr a = MakeFeature(h, {ownInvalid, valdco}, 1);
  EXPECT_TRUE(a->hasDuzDepth());
  EXPECT_EQ(a->duzDepth(), Meters(7.5));
  // hasDuzDepth() says yes because VALDCO holds a number, while duzDepth() needs the S-52 records
  // before it reads VALDCO and so returns the invalid own value. A true answer is thus no promise
  // of a valid depth, and callers must still test IsInvalid().
  DuzFeaturePtr b = MakeFeature(h, {ownInvalid, valdco}, 0);
  EXPECT_TRUE(b->hasDuzDepth());  // this test does not look at the S-52 records
  EXPECT_TRUE(b->duzDepth().IsInvalid());
  DuzFeaturePtr c = MakeFeature(h, {ownValid}, 0);
  EXPECT_TRUE(c->hasDuzDepth());
  EXPECT_EQ(c->duzDepth(), DuzDepth(40000));
  // A VALDCO of NaN counts as no depth, so it cannot rescue the invalid own attribute even with an
  // S-52 record present.
  EXPECT_FALSE(MakeFeature(h, {ownInvalid, valdcoNaN}, 1)->hasDuzDepth());
  EXPECT_FALSE(MakeFeature(h, {ownInvalid}, 0)->hasDuzDepth());
}

TEST(DuzFeatureQueries, TheFirstS57EntryOfACodeAnswers) {
  // With two entries of one code the earlier wins, giving 1 m and not 2 m. Text labels go the
  // other way and keep the last one. A code that does not occur gives a null pointer.
  DuzFeaturePtr f =
      MakeFeature(FeatureHeader(DuzFeatureTypes_ENC_AREA, 112),
                  {EncDepth(DuzEncAttributeAcronym_DRVAL1, 1.0), EncDepth(DuzEncAttributeAcronym_DRVAL1, 2.0)}, 1);
  ASSERT_FALSE(f->encAttribute(DuzEncAttributeAcronym_DRVAL1).isNull());
  EXPECT_DOUBLE_EQ(f->encAttribute(DuzEncAttributeAcronym_DRVAL1)->toDouble(), 1.0);
  EXPECT_EQ(f->duzShallowDepth(), Meters(1.0));
  EXPECT_TRUE(f->encAttribute(DuzEncAttributeAcronym_DRVAL2).isNull());
}

TEST(DuzFeatureQueries, HazardDepthsTakeTheFirstAttribute) {
  // The two hazard depths are separate attributes: one an integer in depth units, where 11000 is
  // 1.1 m, the other a float in metres. Having one does not make the query for the other succeed.
  DuzFeaturePtr f =
      MakeFeature(FeatureHeader(DuzFeatureTypes_General),
                  {IntAttr(DuzAttributeFlag_HazardDuzDepth, 11000), IntAttr(DuzAttributeFlag_HazardDuzDepth, 22000)});
  EXPECT_TRUE(f->hasHazardDuzDepth());
  EXPECT_EQ(f->hazardDuzDepth(), DuzDepth(11000));
  EXPECT_FALSE(f->hasHazardDepth());
  EXPECT_TRUE(f->hazardDepth().IsInvalid());

  DuzFeaturePtr g =
      MakeFeature(FeatureHeader(DuzFeatureTypes_General),
                  {FloatAttr(DuzAttributeFlag_HazardDepth, 12.5f), FloatAttr(DuzAttributeFlag_HazardDepth, 3.0f)});
  EXPECT_TRUE(g->hasHazardDepth());
  EXPECT_EQ(g->hazardDepth(), Meters(12.5));
  EXPECT_FALSE(g->hasHazardDuzDepth());
  EXPECT_TRUE(g->hazardDuzDepth().IsInvalid());
}

TEST(DuzFeatureDepth, DepthAttributeThenHazardDepth) {
  const FeatureAttr hazard = FloatAttr(DuzAttributeFlag_HazardDepth, 12.5f);
  // The hazard attribute stands first in the list, so the result of 3.25 shows that the depth
  // attribute wins by kind and not by position.
  DuzFeaturePtr both =
      MakeFeature(FeatureHeader(DuzFeatureTypes_General), {hazard, FloatAttr(DuzAttributeFlag_Depth, 3.25f)});
  EXPECT_TRUE(both->hasDepth());
  EXPECT_DOUBLE_EQ(both->depth(), 3.25);

  DuzFeaturePtr hazardOnly = MakeFeature(FeatureHeader(DuzFeatureTypes_General), {hazard});
  // depth() falls back on the hazard depth although hasDepth() is false, so hasDepth() tells
  // whether there is a depth attribute, not whether depth() will succeed.
  EXPECT_FALSE(hazardOnly->hasDepth());
  EXPECT_DOUBLE_EQ(hazardOnly->depth(), 12.5);

  // The integer hazard depth is no fallback for depth(), which throws when it finds neither of the
  // two floating-point attributes.
  DuzFeaturePtr neither =
      MakeFeature(FeatureHeader(DuzFeatureTypes_General), {IntAttr(DuzAttributeFlag_HazardDuzDepth, 11000)});
  EXPECT_EQ(ThrownBy([&] { neither->depth(); }), "no depth??");
}

TEST(DuzFeatureDepth, TheDepthAttributeMustBeFloatingPoint) {
  // The pinned index picks one of three value types: an integer at 0, which is refused, a double
  // at 1 and a float at 2. The double has flags of its own, 0x0605, and is read because depth()
  // looks at its value type.
  const std::vector<FeatureAttr> attrs = {IntAttr(DuzAttributeFlag_DuzDepth, 70000), DoubleAttr(0x0605, 6.5),
                                          FloatAttr(DuzAttributeFlag_Depth, 3.25f)};
  EXPECT_EQ(ThrownBy([&] { PinnedDepthFeature(attrs, 0)->depth(); }), "depths must be floating point");
  EXPECT_DOUBLE_EQ(PinnedDepthFeature(attrs, 1)->depth(), 6.5);
  EXPECT_DOUBLE_EQ(PinnedDepthFeature(attrs, 2)->depth(), 3.25);
  // An index past the feature's attributes is refused, not followed.
  EXPECT_EQ(ThrownBy([&] { PinnedDepthFeature(attrs, 3)->depth(); }), "no depth??");
}

// ---- Render context ----

TEST(DuzContextCreate, RefusesTheFirstNullInOrder) {
  auto presentation = DuzPresentationPtr::create(MakeDictionary());
  auto viewOptions = DuzViewOptionsPtr::create();
  auto settings = DuzSettingsPtr::create();
  // With several nulls at once the message names the first in the order presentation, view
  // options, settings. The fourth call has just the presentation missing, so the check does not
  // depend on the others being null too.
  EXPECT_EQ(ThrownBy([&] { DuzContext({}, {}, {}, 3); }), "presentation cannot be null");
  EXPECT_EQ(ThrownBy([&] { DuzContext(presentation, {}, {}, 3); }), "viewoptions cannot be null");
  EXPECT_EQ(ThrownBy([&] { DuzContext(presentation, viewOptions, {}, 3); }), "settings cannot be null");
  EXPECT_EQ(ThrownBy([&] { DuzContext({}, viewOptions, settings, 3); }), "presentation cannot be null");
  // The context keeps the pointers it was given and not copies of the objects, so later changes to
  // the options or settings are seen through it.
  DuzContext context(presentation, viewOptions, settings, 14);
  EXPECT_EQ(context.m_presentation, presentation);
  EXPECT_EQ(context.m_viewOptions, viewOptions);
  EXPECT_EQ(context.m_settings, settings);
  EXPECT_EQ(context.m_level, 14);
}

// ---- Visibility ----

namespace {

// All the contexts of one test share these objects, so a switch set between two Visible() calls
// affects the second. GoogleTest makes a new fixture for each test, which keeps such changes from
// reaching the next test but not the next loop round inside the same one.
class DuzFeatureVisibility : public ::testing::Test {
 protected:
  DuzContextPtr Context(int level = 14) { return DuzContextPtr::create(presentation_, viewOptions_, settings_, level); }
  // The geometry defaults to a line because the ENC depth filters apply to point and sounding
  // kinds. Tests of other rules are thereby kept clear of them.
  bool Visible(const DuzFeaturePtr& f, int level = 14, DuzGeometryType geometry = DuzGeometryType_Line) {
    return f->isVisible(Context(level), MakeGeometry(geometry));
  }

  DuzPresentationPtr presentation_ = DuzPresentationPtr::create(MakeDictionary());
  DuzViewOptionsPtr viewOptions_ = DuzViewOptionsPtr::create();
  DuzSettingsPtr settings_ = DuzSettingsPtr::create();
};

}  // namespace

TEST_F(DuzFeatureVisibility, MinimumLevel) {
  DefinitionHeader h = FeatureHeader(DuzFeatureTypes_General);
  h.minLevel = 12;
  h.maxLevel = 14;  // not tested here
  DuzFeaturePtr f = MakeFeature(h);
  EXPECT_FALSE(Visible(f, 11));
  EXPECT_TRUE(Visible(f, 12));
  // Level 20 lies above the maximum of 14 and the feature still shows, so isVisible() checks the
  // lower bound alone.
  EXPECT_TRUE(Visible(f, 20));
}

TEST_F(DuzFeatureVisibility, HighDefinitionDataNeedsTheSettingAndTheSource) {
  DuzFeaturePtr f =
      MakeFeature(FeatureHeader(DuzFeatureTypes_General), {IntAttr(DuzAttributeFlag_DepthSources, DuzDepthSource_HD)});
  // For HD data both conditions must hold. Sources 3 includes HD but fails with the switch off,
  // and sources 1 fails with the switch on because the HD bit, 2, is missing.
  struct Case {
    bool renderFishing;
    Int32 sources;
    bool visible;
  };
  for (const Case c : {Case{false, 3, false}, Case{false, 0, false}, Case{true, 2, true}, Case{true, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.renderFishing) + " " + std::to_string(c.sources));
    settings_->m_renderFishing = c.renderFishing;
    viewOptions_->m_depthSources = c.sources;
    EXPECT_EQ(Visible(f), c.visible);
  }
  // ENC-sourced data passes whatever the switch.
  settings_->m_renderFishing = false;
  EXPECT_TRUE(Visible(MakeFeature(FeatureHeader(DuzFeatureTypes_General),
                                  {IntAttr(DuzAttributeFlag_DepthSources, DuzDepthSource_ENC)})));
}

TEST_F(DuzFeatureVisibility, ByFeatureType) {
  const FeatureAttr hd = IntAttr(DuzAttributeFlag_DepthSources, DuzDepthSource_HD);
  // Contours and stations are switched off so that the rows expected to show prove they ignore
  // these options. The stations are switched on again at the end.
  viewOptions_->m_contourLinesVisible = false;
  viewOptions_->m_tideStationsVisible = false;
  // hdData gives the feature itself an HD source attribute, while sources is what the user has
  // selected in the view options. The two are easily confused, and internal boundaries need both.
  struct Case {
    Int32 type;
    bool hdData;
    Int32 sources;
    bool fishingBoundary;
    bool visible;
  };
  const Case cases[] = {
      // Soundings, contours and ENC depth areas always show (contours and stations are off here).
      {DuzFeatureTypes_DepthSounding, false, 0, false, true},
      {DuzFeatureTypes_DepthContour, false, 0, false, true},
      {DuzFeatureTypes_ENC_DEPARE, false, 0, false, true},
      // ENC contours need the ENC source.
      {DuzFeatureTypes_ENC_DEPCNT, false, 0, false, false},
      {DuzFeatureTypes_ENC_DEPCNT, false, 2, false, false},
      {DuzFeatureTypes_ENC_DEPCNT, false, 1, false, true},
      // External boundaries and land follow the HD source.
      {DuzFeatureTypes_ExternalBoundary, false, 0, false, false},
      {DuzFeatureTypes_ExternalBoundary, false, 2, false, true},
      {DuzFeatureTypes_ShoalcraftLand, false, 1, false, false},
      {DuzFeatureTypes_ShoalcraftLand, false, 2, false, true},
      // Internal boundaries need HD data, the option and the source.
      {DuzFeatureTypes_InternalBoundary, false, 2, true, false},
      {DuzFeatureTypes_InternalBoundary, true, 2, false, false},
      {DuzFeatureTypes_InternalBoundary, true, 0, true, false},
      {DuzFeatureTypes_InternalBoundary, true, 2, true, true},
      // Stations follow their option; a general feature shows.
      {DuzFeatureTypes_TideStation, false, 0, false, false},
      {DuzFeatureTypes_CurrentStation, false, 0, false, false},
      {DuzFeatureTypes_TideCurrentStation, false, 0, false, false},
      {DuzFeatureTypes_General, false, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " sources " + std::to_string(c.sources));
    viewOptions_->m_depthSources = c.sources;
    viewOptions_->m_fishingBoundary = c.fishingBoundary;
    // The source id is DEPCNT for all rows, which also shows that class 43 does not bring
    // ENC_DEPARE under the contour switch. An external boundary shows here without HD data of its
    // own, so its visibility goes by the type and the selected sources, unlike
    // isExternalBoundary().
    DuzFeaturePtr f =
        MakeFeature(FeatureHeader(c.type, DuzEncObjl_DEPCNT), c.hdData ? std::vector{hd} : std::vector<FeatureAttr>{});
    EXPECT_EQ(Visible(f), c.visible);
  }
  viewOptions_->m_tideStationsVisible = true;
  EXPECT_TRUE(Visible(MakeFeature(FeatureHeader(DuzFeatureTypes_TideStation))));
  EXPECT_TRUE(Visible(MakeFeature(FeatureHeader(DuzFeatureTypes_TideCurrentStation))));
}

TEST_F(DuzFeatureVisibility, ContoursFollowTheirSwitchAndTheOffset) {
  const DefinitionHeader shoalcraft = FeatureHeader(DuzFeatureTypes_ShoalcraftContour);
  const DefinitionHeader encLine = FeatureHeader(DuzFeatureTypes_ENC_LINE, DuzEncObjl_DEPCNT);
  for (const DefinitionHeader& h : {shoalcraft, encLine}) {
    SCOPED_TRACE(h.featureType);
    // The depth of 50000 units is 5 m. Both kinds of contour go through the same steps, so the
    // offset and the filters have to be put back before the next round.
    DuzFeaturePtr at5 = MakeFeature(h, {IntAttr(DuzAttributeFlag_DuzDepth, 50000)});
    viewOptions_->m_contourLinesVisible = false;
    EXPECT_FALSE(Visible(at5));
    viewOptions_->m_contourLinesVisible = true;
    EXPECT_TRUE(Visible(at5));

    // Depth plus offset: -0.1 m is hidden, 0 goes on to the filters.
    viewOptions_->setOffsetMeters(-5.1);
    EXPECT_FALSE(Visible(at5));
    viewOptions_->setOffsetMeters(-5.0);
    EXPECT_TRUE(Visible(at5));
    // With the offset of -5 m the contour counts as 0 m, which lies outside 1 to 2 m. Compared
    // without the offset, the next filter of 0 to 0.5 m would not let it through either, so the
    // pair shows that filters see the shifted depth.
    viewOptions_->addDepthFilter(h.featureType, DuzDepthRange(Meters(1.0), Meters(2.0)));
    EXPECT_FALSE(Visible(at5));
    // Filters for a type add up, and matching one of them is enough. The first filter still
    // excludes 0 m while this one admits it.
    viewOptions_->addDepthFilter(h.featureType, DuzDepthRange(Meters(0.0), Meters(0.5)));
    EXPECT_TRUE(Visible(at5));
    viewOptions_->clearDepthFilters(h.featureType);
    viewOptions_->setOffsetMeters(0.0);

    // The offset test reads the contour depth itself, even when a depth
    // attribute that the filters read instead lies deeper.
    viewOptions_->setOffsetMeters(-5.1);
    EXPECT_FALSE(
        Visible(MakeFeature(h, {IntAttr(DuzAttributeFlag_DuzDepth, 50000), FloatAttr(DuzAttributeFlag_Depth, 8.0f)})));
    // Here 5.1 m plus the offset of -5.1 m gives exactly 0 and the contour shows. The pair above
    // gives -0.1 m and is hidden, although its depth attribute of 8 m would give 2.9 m.
    EXPECT_TRUE(
        Visible(MakeFeature(h, {IntAttr(DuzAttributeFlag_DuzDepth, 51000), FloatAttr(DuzAttributeFlag_Depth, 8.0f)})));
    viewOptions_->setOffsetMeters(0.0);

    // With no offset the sign of the depth decides by itself: -1000 units is -0.1 m and hidden, 0
    // is shown.
    EXPECT_FALSE(Visible(MakeFeature(h, {IntAttr(DuzAttributeFlag_DuzDepth, -1000)})));
    EXPECT_TRUE(Visible(MakeFeature(h, {IntAttr(DuzAttributeFlag_DuzDepth, 0)})));
  }
  // A contour of class 43 whose type is neither 5 nor ENC is no contour here.
  viewOptions_->m_contourLinesVisible = false;
  EXPECT_TRUE(Visible(MakeFeature(FeatureHeader(DuzFeatureTypes_General, DuzEncObjl_DEPCNT))));
}

TEST_F(DuzFeatureVisibility, ContourDepthFiltersAreInclusive) {
  // ENC contours are hidden unless the ENC source is selected, so without this line all the rows
  // expected to show would fail before reaching the filters.
  viewOptions_->m_depthSources = DuzDepthSource_ENC;
  viewOptions_->addDepthFilter(DuzFeatureTypes_ENC_DEPCNT, DuzDepthRange(Meters(2.0), Meters(5.0)));
  const DefinitionHeader h = FeatureHeader(DuzFeatureTypes_ENC_DEPCNT, DuzEncObjl_DEPCNT);
  // Each row gives the feature at most one depth attribute, so the filter has to find the depth in
  // that particular place.
  struct Case {
    std::vector<FeatureAttr> attrs;
    bool visible;
    const char* what;
  };
  // The bounds of 2 m and 5 m are 20000 and 50000 units, and one unit past either, 50001 or 19999,
  // is already hidden. Once a filter exists for the type, a contour with no depth is hidden as
  // well.
  const Case cases[] = {
      {{IntAttr(DuzAttributeFlag_DuzDepth, 50000)}, true, "contour on the deep bound"},
      {{IntAttr(DuzAttributeFlag_DuzDepth, 50001)}, false, "contour past the deep bound"},
      {{IntAttr(DuzAttributeFlag_DuzDepth, 20000)}, true, "contour on the shallow bound"},
      {{IntAttr(DuzAttributeFlag_DuzDepth, 19999)}, false, "contour above the shallow bound"},
      {{FloatAttr(DuzAttributeFlag_Depth, 5.0f)}, true, "depth attribute in metres"},
      {{FloatAttr(DuzAttributeFlag_Depth, 5.5f)}, false, "depth attribute outside"},
      {{IntAttr(DuzAttributeFlag_DuzShallowDepth, 30000)}, true, "shallow depth inside"},
      {{IntAttr(DuzAttributeFlag_DuzShallowDepth, 60000)}, false, "shallow depth outside"},
      {{IntAttr(DuzAttributeFlag_DuzDeepDepth, 40000)}, true, "deep depth inside"},
      {{}, false, "no depth at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Visible(MakeFeature(h, c.attrs)), c.visible);
  }
  // Without filters for the type any contour that is not negative shows.
  viewOptions_->clearDepthFilters(DuzFeatureTypes_ENC_DEPCNT);
  EXPECT_TRUE(Visible(MakeFeature(h, {IntAttr(DuzAttributeFlag_DuzDepth, 990000)})));
  // The same contour without a depth was hidden while the filter was set. With no filters there is
  // nothing for it to fail.
  EXPECT_TRUE(Visible(MakeFeature(h)));
  EXPECT_FALSE(Visible(MakeFeature(h, {FloatAttr(DuzAttributeFlag_Depth, -0.5f)})));
}

TEST_F(DuzFeatureVisibility, ShoalcraftContoursAskTheChartsContourIntervals) {
  // The chart charts contours every metre down to 100 m, at levels 0 to 20.
  const duz_test::ContourSet set{0, 20, duz_test::DepthCount(1), {duz_test::MetersRange(1, 100, 1)}};
  const auto collection =
      DuzContourIntervalSetCollectionPtr::create(duz_test::ContourBlock(duz_test::ContourPayload({set})));
  // A checker combines the chart's collection with the interval the user asks for. Each row builds
  // its own, since the interval varies from row to row.
  const auto checker = [&](double userMeters) {
    return DuzContourIntervalSetCheckerPtr::create(collection, Meters(userMeters), Meters(10000));
  };
  const DuzFeaturePtr at5 =
      MakeFeature(FeatureHeader(DuzFeatureTypes_ShoalcraftContour), {IntAttr(DuzAttributeFlag_DuzDepth, 50000)});
  const DuzFeaturePtr noDepth = MakeFeature(FeatureHeader(DuzFeatureTypes_ShoalcraftContour));
  const DuzFeaturePtr depthContour =
      MakeFeature(FeatureHeader(DuzFeatureTypes_DepthContour), {IntAttr(DuzAttributeFlag_DuzDepth, 50000)});
  // A row varies the four things that decide whether the intervals are consulted: the feature, the
  // selected sources, the collection and the checker. When one of them rules the question out, the
  // contour stays visible even at a 10 m interval that would hide it.
  struct Case {
    const char* what;
    DuzFeaturePtr feature;
    Int32 sources;
    bool withCollection;
    double user;  // 0: no checker
    int level;
    bool visible;
  };
  // The chart offers 5 m among its contours at 1 to 100 m. A user interval of 1 m or 5 m has a
  // line at 5 m, but one of 10 m does not, so the contour is hidden. Level 21 lies past the set's
  // last level, 20, and hides it even at 1 m.
  const Case cases[] = {
      {"1 m interval shows 5 m", at5, DuzDepthSource_HD, true, 1, 14, true},
      {"10 m interval hides 5 m", at5, DuzDepthSource_HD, true, 10, 14, false},
      {"5 m interval shows 5 m", at5, DuzDepthSource_HD | DuzDepthSource_ENC, true, 5, 14, true},
      {"last level with an entry", at5, DuzDepthSource_HD, true, 10, 20, false},
      {"level without an entry draws no contour", at5, DuzDepthSource_HD, true, 1, 21, false},
      {"HD not selected: not asked", at5, DuzDepthSource_ENC, true, 10, 14, true},
      {"no collection: not asked", at5, DuzDepthSource_HD, false, 10, 14, true},
      {"no checker built yet: not asked", at5, DuzDepthSource_HD, true, 0, 14, true},
      {"no depth: not asked", noDepth, DuzDepthSource_HD, true, 10, 14, true},
      {"a type 3 contour is not asked", depthContour, DuzDepthSource_HD, true, 10, 14, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    viewOptions_->m_depthSources = c.sources;
    // Both the collection and the checker are set in each round, to null where the row wants none,
    // so that nothing from the previous row remains in the shared presentation.
    presentation_->m_contourIntervals = c.withCollection ? collection : DuzContourIntervalSetCollectionPtr();
    presentation_->SetDuzContourIntervalSetChecker(c.user > 0 ? checker(c.user) : DuzContourIntervalSetCheckerPtr());
    EXPECT_EQ(Visible(c.feature, c.level), c.visible);
  }
}

TEST_F(DuzFeatureVisibility, EncDepthFiltersCompareTheDepthInItsOwnUnits) {
  const DefinitionHeader h = FeatureHeader(DuzFeatureTypes_ENC_Point, DuzEncObjl_OBSTRN);
  DuzFeaturePtr at7 = MakeFeature(h, {IntAttr(DuzAttributeFlag_DuzDepth, 70000)});
  const DuzGeometryType pointKinds[] = {DuzGeometryType_Point,           DuzGeometryType_Point63,
                                        DuzGeometryType_VirtualPoint,    DuzGeometryType_VirtualPoint63,
                                        DuzGeometryType_Sounding,        DuzGeometryType_Sounding63,
                                        DuzGeometryType_VirtualSounding, DuzGeometryType_VirtualSounding63};
  const DuzGeometryType otherKinds[] = {DuzGeometryType_Line, DuzGeometryType_Area, DuzGeometryType_Line63,
                                        DuzGeometryType_VirtualArea};

  for (DuzGeometryType g : pointKinds) EXPECT_TRUE(Visible(at7, 14, g)) << "no filters, geometry " << int(g);

  // The obstruction is at 7 m, outside 0 to 5 m. It disappears for the eight point and sounding
  // kinds, while the same feature drawn as a line or area is not tested against the filter.
  viewOptions_->addEncDepthFilter(DuzEncObjl_OBSTRN, DuzDepthRange(Meters(0.0), Meters(5.0)));
  for (DuzGeometryType g : pointKinds) EXPECT_FALSE(Visible(at7, 14, g)) << "geometry " << int(g);
  for (DuzGeometryType g : otherKinds) EXPECT_TRUE(Visible(at7, 14, g)) << "geometry " << int(g);
  // Filters of another class do not apply.
  EXPECT_TRUE(Visible(MakeFeature(FeatureHeader(DuzFeatureTypes_ENC_Point, DuzEncObjl_WRECKS),
                                  {IntAttr(DuzAttributeFlag_DuzDepth, 70000)}),
                      14, DuzGeometryType_Point));

  // This filter joins the first one, and 7 m lies within 6 to 8 m. One matching filter is enough
  // to show the feature.
  viewOptions_->addEncDepthFilter(DuzEncObjl_OBSTRN, DuzDepthRange(Meters(6.0), Meters(8.0)));
  for (DuzGeometryType g : pointKinds) EXPECT_TRUE(Visible(at7, 14, g)) << "geometry " << int(g);

  // The bounds themselves pass; one unit beyond does not.
  viewOptions_->clearEncDepthFilters(DuzEncObjl_OBSTRN);
  viewOptions_->addEncDepthFilter(DuzEncObjl_OBSTRN, DuzDepthRange(Meters(0.0), Meters(7.0)));
  EXPECT_TRUE(Visible(at7, 14, DuzGeometryType_Point));
  EXPECT_FALSE(Visible(MakeFeature(h, {IntAttr(DuzAttributeFlag_DuzDepth, 70001)}), 14, DuzGeometryType_Point));

  // Without a valid depth the filters do not apply.
  EXPECT_TRUE(Visible(MakeFeature(h, {IntAttr(DuzAttributeFlag_DuzDepth, kInvalidCount)}), 14, DuzGeometryType_Point));
  EXPECT_TRUE(Visible(MakeFeature(h), 14, DuzGeometryType_Point));
}

TEST_F(DuzFeatureVisibility, EncDepthFiltersReadValdcoWithS52Records) {
  viewOptions_->addEncDepthFilter(DuzEncObjl_WRECKS, DuzDepthRange(Meters(0.0), Meters(5.0)));
  const DefinitionHeader h = FeatureHeader(DuzFeatureTypes_ENC_Point, DuzEncObjl_WRECKS);
  // The two depths fall on either side of the filter's limit of 5 m. With an S-52 record the
  // VALDCO of 7 m is read and the wreck is hidden, even though its own depth of 3 m is valid.
  // Without a record that own depth is read and the wreck shows.
  const std::vector<FeatureAttr> attrs = {IntAttr(DuzAttributeFlag_DuzDepth, 30000),
                                          EncDepth(DuzEncAttributeAcronym_VALDCO, 7.0)};
  EXPECT_FALSE(Visible(MakeFeature(h, attrs, 1), 14, DuzGeometryType_Sounding));
  EXPECT_TRUE(Visible(MakeFeature(h, attrs, 0), 14, DuzGeometryType_Sounding));
}

// Feature definitions: the record's three parts and where the next one
// starts, the refused sizes, the accessors, the lazily resolved names under
// the definition's lock, and the attributes of a feature decoded in record
// order with the depth attribute found.
#include <gtest/gtest.h>

#include <QDataStream>

#include <cstring>

#include <string>
#include <thread>
#include <vector>

#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tovrine/DuzFeatureDefinition.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::MakeDictionary;
using duz_test::OpenBuffer;
using duz_test::ThrownBy;

namespace {

using Header = duz_test::DefinitionHeader;
using duz_test::Attr;
using duz_test::Definition;
using duz_test::S52;

}  // namespace

// Builds definition records byte by byte, reads them with DuzFeatureDefinition and compares the
// answers with what was written. The first group follows the buffer's position through header,
// attribute records and S-52 records, because a following definition is read from wherever the
// previous one stopped. The second uses a dictionary double that counts lookups to see when names
// are resolved and when the dictionary is let go. The last feeds value bytes to decodeAttributes,
// which returns the attributes and also updates depthAttributeIndex on the definition.
TEST(DuzFeatureDefinitionRead, AccessorsAnswerTheHeaderFields) {
  Header h;
  auto buffer = OpenBuffer(Definition(h, {Attr(1, 0x0602, 4)}, {S52(5, 77), S52(1, 78)}));
  DuzFeatureDefinition d(buffer, MakeDictionary());
  EXPECT_EQ(d.nameIndex(), 1u);
  EXPECT_EQ(d.attributionIndex(), 2u);
  EXPECT_FLOAT_EQ(d.priority(), 1.5f);
  EXPECT_EQ(d.featureType(), DuzFeatureTypes_DepthArea);
  EXPECT_EQ(d.pointDefinitionIndex(), 3);
  EXPECT_EQ(d.lineDefinitionIndex(), 4);
  EXPECT_EQ(d.areaDefinitionIndex(), 5);
  EXPECT_EQ(d.minLevel(), 6);
  EXPECT_EQ(d.maxLevel(), 18);
  EXPECT_EQ(d.categories(), 0x10u);
  EXPECT_EQ(d.findNearestCategories(), 0x20u);
  EXPECT_EQ(d.featureNameIndex(), 8);
  EXPECT_FLOAT_EQ(d.zorder(), 2.25f);
  EXPECT_EQ(d.hazardPointDefinitionIndex(), 9);
  EXPECT_EQ(d.hazardLineDefinitionIndex(), 10);
  EXPECT_EQ(d.hazardAreaDefinitionIndex(), 11);
  EXPECT_EQ(d.renderFlags(), DuzRenderFlags_DepthFilter);
  EXPECT_EQ(d.featureDefinitionFlags(), DuzFeatureDefinitionFlags_ENC_Group1_Water);
  EXPECT_EQ(d.sourceId(), 42);
  EXPECT_EQ(d.dataCreditIndex(), 12u);
  // The index is -1 until decodeAttributes has run; reading the record alone does not set it.
  EXPECT_EQ(d.depthAttributeIndex(), -1);
  EXPECT_EQ(d.definition().QueryFlags, DuzQueryFlags_All);
  EXPECT_EQ(d.definition().HeaderSize, 72);
  EXPECT_EQ(d.s52SymbologyCount(), 2);
  EXPECT_EQ(d.S52SymbologyStruct(0).InstructionIndex, 77u);
  EXPECT_EQ(d.S52SymbologyStruct(1).Command, 1);
  // With two records the valid indexes are 0 and 1, so 2 is the first one refused.
  EXPECT_EQ(ThrownBy([&] { d.S52SymbologyStruct(2); }), "Index out of range");
  // The whole record is consumed: a 72-byte header, one 8-byte attribute record and two 8-byte
  // S-52 records, 96 bytes in all.
  EXPECT_EQ(buffer->pos(), buffer->size());
}

// A record ends after its S-52 records: 72 + 2 * 8 + 3 * 8 = 112 bytes. The second definition has
// neither kind of record, so it ends at 112 + 72 = 184. Its different name index proves that the
// second read began at the right byte.
TEST(DuzFeatureDefinitionRead, RecordLengthAndTheNextDefinition) {
  Header first;
  Header second;
  second.nameIndex = 99;
  const QByteArray one = Definition(first, {Attr(1, 0x0602, 4), Attr(2, 0x0002, 4)}, {S52(5, 1), S52(5, 2), S52(5, 3)});
  ASSERT_EQ(one.size(), 112);
  auto buffer = OpenBuffer(one + Definition(second, {}));
  // Reading needs no dictionary, so a null one will do as long as the names are not asked for.
  DuzFeatureDefinition a(buffer, {});
  EXPECT_EQ(buffer->pos(), 112);
  DuzFeatureDefinition b(buffer, {});
  EXPECT_EQ(b.nameIndex(), 99u);
  EXPECT_EQ(buffer->pos(), 184);
}

TEST(DuzFeatureDefinitionRead, ShortAndLongHeaders) {
  Header shortHeader;
  shortHeader.headerSize = 44;  // up to FeatureNameIndex
  // The extra byte makes the buffer longer than the record, so the position 52 (44 + 8) shows that
  // reading stops at the end of the record and not merely at the end of the data.
  auto buffer = OpenBuffer(Definition(shortHeader, {Attr(1, 0x0002, 4)}) + Bytes().u8(0xEE).get());
  DuzFeatureDefinition d(buffer, {});
  EXPECT_EQ(d.featureNameIndex(), 8);
  EXPECT_FLOAT_EQ(d.zorder(), 0.0f);  // beyond the stored header: the presets
  EXPECT_EQ(d.hazardAreaDefinitionIndex(), 0);
  // Not all presets are zero: a data credit index missing from the stored header reads as all
  // ones.
  EXPECT_EQ(d.dataCreditIndex(), 0xFFFFFFFFu);
  EXPECT_EQ(buffer->pos(), 52);

  Header longHeader;
  // The stored size is 8 bytes more than the 72 the struct knows. The known fields still read
  // normally, the surplus is skipped, and the attribute record is found after it, which gives 80 +
  // 8 = 88.
  longHeader.headerSize = 80;
  auto more = OpenBuffer(Definition(longHeader, {Attr(1, 0x0002, 4)}));
  DuzFeatureDefinition l(more, {});
  EXPECT_EQ(l.dataCreditIndex(), 12u);
  EXPECT_EQ(more->pos(), 88);
}

// Two kinds of refusal are kept apart. Sizes that cannot be right give "Invalid feature
// definition", while records that end too early give an error naming the part being read.
TEST(DuzFeatureDefinitionRead, RefusedRecords) {
  Header h;
  // Attribute records take 8 bytes, so 12 bytes would be one and a half records. The 16 zero bytes
  // that follow leave enough data, so the refusal comes from the size and not from a short read.
  h.attributesSize = 12;
  auto twelve = OpenBuffer(h.bytes() + Bytes().zeros(16).get());
  EXPECT_EQ(ThrownBy([&] { DuzFeatureDefinition(twelve, {}); }), "Invalid feature definition");
  // The size field is itself two bytes long and counts itself, so 0 and 1 are impossible sizes.
  // The 100 zero bytes rule out a short read as the cause.
  for (UInt16 size : {UInt16{0}, UInt16{1}}) {
    SCOPED_TRACE(size);
    auto tiny = OpenBuffer(Bytes().u16(size).zeros(100).get());
    EXPECT_EQ(ThrownBy([&] { DuzFeatureDefinition(tiny, {}); }), "Invalid feature definition");
  }
  Header two;
  // Two is the smallest size accepted: the header is then nothing but its size field, the counts
  // keep their presets of zero, and reading stops at position 2.
  two.headerSize = 2;
  auto minimal = OpenBuffer(two.bytes());
  EXPECT_NO_THROW(DuzFeatureDefinition(minimal, {}));
  EXPECT_EQ(minimal->pos(), 2);

  // The header still declares 72 bytes, but only 50 are there.
  EXPECT_EQ(ThrownBy([&] { DuzFeatureDefinition(OpenBuffer(Header().bytes().left(50)), {}); }),
            "Error reading Feature Definition Header.");
  Header withAttrs;
  // 16 bytes announce two attribute records and only one follows, so reading the second fails.
  withAttrs.attributesSize = 16;
  EXPECT_EQ(ThrownBy([&] { DuzFeatureDefinition(OpenBuffer(withAttrs.bytes() + Attr(1, 2, 4)), {}); }),
            "Error reading Attribute.");
  Header withS52;
  withS52.s52Count = 2;
  // The second S-52 record breaks off after one of its 8 bytes.
  EXPECT_EQ(ThrownBy([&] { DuzFeatureDefinition(OpenBuffer(withS52.bytes() + S52(5, 1) + Bytes().u8(5).get()), {}); }),
            "Error reading S-52 symbology instruction");
}

TEST(DuzFeatureDefinitionRead, AttributeSizesAndCounts) {
  DuzFeatureDefinition none(OpenBuffer(Definition(Header(), {})), {});
  EXPECT_FALSE(none.hasAttributes());
  EXPECT_EQ(none.attributesSize(), 0);

  DuzFeatureDefinition sizes(OpenBuffer(Definition(Header(), {Attr(1, 2, 3), Attr(2, 2, 4), Attr(3, 2, 8)})), {});
  // The size is the sum of the value sizes the attributes declare, 3 + 4 + 8 = 15, not the 24
  // bytes their records take up.
  EXPECT_TRUE(sizes.hasAttributes());
  EXPECT_EQ(sizes.attributesSize(), 15);

  // The sum is kept in 16 bits: 258 * 255 = 65790 wraps to 65790 - 65536 = 254.
  std::vector<QByteArray> many(258, Attr(1, 2, 255));
  DuzFeatureDefinition wraps(OpenBuffer(Definition(Header(), many)), {});
  EXPECT_EQ(wraps.attributesSize(), static_cast<UInt16>(258 * 255));

  // 200 is more than a signed byte can hold, so a count read as signed would go wrong here. The
  // last record carries its own index to show that the final one is reached.
  std::vector<QByteArray> s52(200, S52(5, 1));
  s52.back() = S52(8, 4242);
  auto buffer = OpenBuffer(Definition(Header(), {}, s52));
  DuzFeatureDefinition big(buffer, {});
  EXPECT_EQ(big.s52SymbologyCount(), 200);
  EXPECT_EQ(big.S52SymbologyStruct(199).InstructionIndex, 4242u);
  EXPECT_EQ(buffer->pos(), 72 + 1600);
}

TEST(DuzFeatureDefinitionNames, EmptyIsLookedUpAgainResolvedAreKept) {
  auto dictionary = MakeDictionary({{8, "Depth area"}});
  DuzFeatureDefinition d(OpenBuffer(Definition(Header(), {})), dictionary);
  // Construction looks nothing up. Below, the two empty answers for name cost a lookup apiece and
  // the resolved feature name costs one, which makes three.
  EXPECT_EQ(dictionary->lookups, 0);
  EXPECT_TRUE(d.name().isEmpty());
  EXPECT_TRUE(d.name().isEmpty());
  EXPECT_EQ(dictionary->lookups, 2);
  EXPECT_EQ(d.featureName(), "Depth area");
  EXPECT_EQ(dictionary->lookups, 3);
  dictionary->set(1, "DEPARE");
  EXPECT_EQ(d.name(), "DEPARE");
  const int afterBoth = dictionary->lookups;
  // Both non-empty: the dictionary is let go, and later calls do not reach it.
  dictionary->set(1, "changed");
  // From here a lookup would fail instead of returning the changed text, so the answers below can
  // come only from the kept names.
  dictionary->failing = true;
  EXPECT_EQ(d.name(), "DEPARE");
  EXPECT_EQ(d.featureName(), "Depth area");
  EXPECT_EQ(dictionary->lookups, afterBoth);
}

TEST(DuzFeatureDefinitionNames, DictionaryIsReleasedOnceBothAreResolved) {
  auto dictionary = MakeDictionary({{1, "a"}, {8, "b"}});
  QWeakPointer<duz_test::DictionaryDouble> watch = dictionary;
  DuzFeatureDefinition d(OpenBuffer(Definition(Header(), {})), dictionary);
  // The test gives up its own reference, leaving the definition as the owner the weak pointer
  // watches. The first name resolved must not release the dictionary, because the second still
  // needs it.
  dictionary.reset();
  EXPECT_EQ(d.name(), "a");
  EXPECT_FALSE(watch.isNull());
  EXPECT_EQ(d.featureName(), "b");
  EXPECT_TRUE(watch.isNull());
}

TEST(DuzFeatureDefinitionNames, ConcurrentResolutionIsSafe) {
  auto dictionary = MakeDictionary({{1, "name"}, {8, "feature"}});
  DuzFeatureDefinition d(OpenBuffer(Definition(Header(), {})), dictionary);
  // With the definition holding the last reference, the dictionary is destroyed while the threads
  // are still asking, so the release is exercised along with the lookups.
  dictionary.reset();
  std::vector<std::thread> threads;
  // Sized before the threads start and indexed by thread number, so no two threads write the same
  // element and the counting needs no lock.
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&d, &good, t] {
      for (int i = 0; i < 200; ++i) {
        if (d.name() == "name" && d.featureName() == "feature") ++good[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good, std::vector<int>(4, 200));
}

TEST(DuzFeatureDefinitionNames, EncDefinitionAnswersAsAPlainOneButForItsNames) {
  Header h;
  const QByteArray bytes = Definition(h, {Attr(1, 0x0604, 4), Attr(2, 0x8002, 4)}, {S52(3, 9)});
  DuzFeatureDefinition plain(OpenBuffer(bytes), MakeDictionary({{1, "plain"}, {8, "plain feature"}}));
  DuzEncFeatureDefinition enc(OpenBuffer(bytes), MakeDictionary({{1, "DEPARE"}, {8, "Depth area"}}));
  // The answers are compared through the interface, so that overrides in the ENC class would be
  // the ones called.
  const DuzFeatureDefinitionInterface& a = plain;
  const DuzFeatureDefinitionInterface& b = enc;
  EXPECT_EQ(a.attributesSize(), b.attributesSize());
  EXPECT_EQ(a.hasAttributes(), b.hasAttributes());
  EXPECT_EQ(a.nameIndex(), b.nameIndex());
  EXPECT_EQ(a.featureType(), b.featureType());
  EXPECT_EQ(a.minLevel(), b.minLevel());
  EXPECT_EQ(a.maxLevel(), b.maxLevel());
  EXPECT_EQ(a.categories(), b.categories());
  EXPECT_EQ(a.zorder(), b.zorder());
  EXPECT_EQ(a.pointDefinitionIndex(), b.pointDefinitionIndex());
  const DuzFeatureDefinitionHeaderStruct ha = a.definition();
  const DuzFeatureDefinitionHeaderStruct hb = b.definition();
  // Comparing the structs whole also covers the header fields that have no line of their own
  // above.
  EXPECT_EQ(std::memcmp(&ha, &hb, sizeof ha), 0);
  EXPECT_EQ(plain.S52SymbologyStruct(0).InstructionIndex, enc.S52SymbologyStruct(0).InstructionIndex);
  EXPECT_EQ(plain.name(), "plain");
  EXPECT_EQ(enc.name(), "DEPARE");
  EXPECT_EQ(enc.featureName(), "Depth area");
}

TEST(DuzFeatureDefinitionDecode, AttributesInRecordOrderAndTheDepthAttribute) {
  auto names = MakeDictionary({{1, "depth"}});
  // Attributes 0 and 2 have the same flags, 0x0604, and the depth index ends up as 2: the later of
  // two candidates wins.
  DuzFeatureDefinition d(OpenBuffer(Definition(Header(), {Attr(1, 0x0604, 4), Attr(2, 0x0002, 4),
                                                          Attr(3, 0x0604, 4), Attr(4, 0x8005, 8)})),
                         {});
  // The values lie end to end without padding or ids, 4 + 4 + 4 + 8 = 20 bytes, so only the order
  // and sizes of the attribute records tell where one begins. The first, 2.5, comes out as a
  // DuzDepth of 25000, that is, in steps of 1/10000.
  const QByteArray values = Bytes().f32(2.5f).i32(7).f32(4.0f).f64(1.25).get();
  std::vector<DuzAttributePtr> attrs = d.decodeAttributes(values, names, {});
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_EQ(attrs[0]->toDuzDepth().ToInt(), 25000);
  EXPECT_EQ(attrs[1]->toInt(), 7);
  EXPECT_EQ(attrs[3]->toDouble(), 1.25);
  EXPECT_TRUE(attrs[3]->isEnc());
  EXPECT_EQ(d.depthAttributeIndex(), 2);

  // This attribute differs from the ones above in its value type, 0x0602 against 0x0604, and is
  // not taken as the depth attribute.
  DuzFeatureDefinition duzDepth(OpenBuffer(Definition(Header(), {Attr(1, 0x0602, 4)})), {});
  duzDepth.decodeAttributes(Bytes().i32(1).get(), {}, {});
  EXPECT_EQ(duzDepth.depthAttributeIndex(), -1);

  // The stream form reads from where the stream stands.
  const QByteArray shifted = Bytes().u8(0xFF).raw(values).get();
  QDataStream stream(shifted);
  // With the leading byte skipped, the stream must end at 21, the one byte plus the 20 bytes of
  // values.
  stream.skipRawData(1);
  attrs = d.decodeAttributes(stream, names, {});
  EXPECT_EQ(attrs[1]->toInt(), 7);
  EXPECT_EQ(stream.device()->pos(), shifted.size());

  // Each call starts again: without attribute records there is no depth attribute.
  DuzFeatureDefinition none(OpenBuffer(Definition(Header(), {})), {});
  EXPECT_TRUE(none.decodeAttributes(QByteArray(), {}, {}).empty());
  EXPECT_EQ(none.depthAttributeIndex(), -1);
}

// The first attribute is valid, so the failure arises midway through the list. The error reaches
// the caller instead of a partial list.
TEST(DuzFeatureDefinitionDecode, UnknownValueTypePropagates) {
  DuzFeatureDefinition d(OpenBuffer(Definition(Header(), {Attr(1, 0x0002, 4), Attr(2, 0x0006, 4)})), {});
  EXPECT_EQ(ThrownBy([&] { d.decodeAttributes(Bytes().i32(1).i32(2).get(), {}, {}); }),
            "Unrecognized attribute value type");
}

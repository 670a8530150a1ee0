// Attributes: values decoded from a feature's values stream by their flags,
// the packed lists, the lazily resolved names and string values with the
// dictionaries they let go, depth and height conversions, the list and set
// tests, and the S-57 value texts of block 800.
#include <gtest/gtest.h>

#include <QDataStream>

#include <cmath>
#include <string>
#include <vector>

#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzFileSourceFile.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::DictionaryDouble;
using duz_test::MakeDictionary;
using duz_test::ThrownBy;

namespace {

// ValueSize stays 4 even when the flags name an eight-byte type. The tests still see 8 bytes
// consumed for those types, so the decoded width follows the flags and not this field.
DuzAttributeStruct Record(UInt16 flags, UInt32 nameIndex = 7, byte processing = 0) {
  DuzAttributeStruct r;
  r.NameIndex = nameIndex;
  r.Flags = flags;
  r.ValueSize = 4;
  r.ProcessingFlags = processing;
  return r;
}

// One attribute from the bytes; `consumed` is where the stream stands after it.
DuzAttributePtr Decode(UInt16 flags, const QByteArray& bytes, qint64* consumed = nullptr, UInt32 nameIndex = 7,
                       DuzDictionaryPtr dictionary = {}, DuzDictionaryPtr encDictionary = {}) {
  // The stream is local and ends with this call, so the raw value or dictionary index has to be
  // read completely inside Create. Only the dictionary lookups can happen later. If Create throws,
  // `consumed` keeps the caller's value.
  QDataStream stream(bytes);
  DuzAttributePtr a = DuzAttributeFactory::Create(Record(flags, nameIndex), stream, dictionary, encDictionary);
  if (consumed) *consumed = stream.device()->pos();
  return a;
}

// A variant that holds a plain number has no list form and gives an empty vector, so a scalar
// decoded by mistake fails the comparison with the expected elements.
std::vector<int> Ints(const QVariant& v) {
  std::vector<int> out;
  for (const QVariant& e : v.toList()) out.push_back(e.toInt());
  return out;
}

// Both ends are included: Range(1, 8) gives eight values, and a `from` above `to` gives none.
std::vector<int> Range(int from, int to) {
  std::vector<int> out;
  for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

}  // namespace

// ---- Values --------------------------------------------------------------------------------

TEST(DuzAttributeValues, PackedListsUnpackLowestFirstAndConsumeTheirWidth) {
  struct Case {
    UInt16 flags;
    QByteArray bytes;
    std::vector<int> expected;
    qint64 consumed;
  };
  // The trailing 99 lies just past the list, so reading too far shows up in the elements or in the
  // position. In 0x87654321 the lowest nibble is 1 and the highest is 8, hence Range(1, 8).
  const Case cases[] = {
      {DuzAttributeFlag_ByteList32, Bytes().u8(1).u8(2).u8(3).u8(4).u8(99).get(), {1, 2, 3, 4}, 4},
      {DuzAttributeFlag_NibbleList32, Bytes().u32(0x87654321).u8(99).get(), Range(1, 8), 4},
      {DuzAttributeFlag_NibbleList64, Bytes().u64(0xFEDCBA9876543210ULL).u8(99).get(), Range(0, 15), 8},
      {DuzAttributeFlag_ByteList64, Bytes().ramp(8, 1).u8(99).get(), Range(1, 8), 8},
      // The S-57 bit does not hide a list usage.
      {static_cast<UInt16>(DuzAttributeFlag_ByteList32 | 0x8000), Bytes().u8(1).u8(2).u8(3).u8(4).get(), {1, 2, 3, 4}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Starting from -1 keeps a position that was never written from passing as a real one.
    qint64 consumed = -1;
    DuzAttributePtr a = Decode(c.flags, c.bytes, &consumed);
    EXPECT_EQ(Ints(a->value()), c.expected);
    EXPECT_EQ(consumed, c.consumed);
    EXPECT_TRUE(a->isList());
  }
}

// The low digit of the flags picks the type: 2 is a 32-bit integer, 3 a 64-bit integer, 4 a Single
// and 5 a Double. The position after each read confirms the width, 4 or 8 bytes.
TEST(DuzAttributeValues, ScalarTypesReadLittleEndianRawBytes) {
  qint64 consumed = 0;
  EXPECT_EQ(Decode(0x0002, Bytes().i32(-5).get(), &consumed)->value(), QVariant(-5));
  EXPECT_EQ(consumed, 4);
  EXPECT_EQ(Decode(0x0003, Bytes().i64(-1234567890123LL).get(), &consumed)->toInt64(), -1234567890123LL);
  EXPECT_EQ(consumed, 8);
  EXPECT_FLOAT_EQ(Decode(0x0004, Bytes().f32(2.5f).get(), &consumed)->toFloat(), 2.5f);
  EXPECT_EQ(consumed, 4);
  EXPECT_DOUBLE_EQ(Decode(0x0005, Bytes().f64(-0.125).get(), &consumed)->toDouble(), -0.125);
  EXPECT_EQ(consumed, 8);

  // A stream in big-endian order still reads the value little-endian.
  QByteArray bytes = Bytes().i32(0x01020304).get();
  QDataStream stream(bytes);
  // The bytes lie in the stream as 04 03 02 01. Honouring the stream's order would give
  // 0x04030201, so the expected 0x01020304 shows that the decoder does not depend on how its
  // caller set up the stream.
  stream.setByteOrder(QDataStream::BigEndian);
  EXPECT_EQ(DuzAttributeFactory::Create(Record(0x0002), stream, {}, {})->toInt(), 0x01020304);
}

// Types 0, 6 and 15 are rejected, and the S-57 bit on top of type 6 does not change that. The
// position stays 0 because the type is rejected before any value byte is taken, which leaves the
// stream where the caller had it.
TEST(DuzAttributeValues, UnknownValueTypeThrowsAndConsumesNothing) {
  for (UInt16 flags : {UInt16{0x0006}, UInt16{0x0000}, UInt16{0x000F}, UInt16{0x8006}}) {
    SCOPED_TRACE(flags);
    const QByteArray bytes = Bytes().u32(1).get();
    QDataStream stream(bytes);
    EXPECT_EQ(ThrownBy([&] { DuzAttributeFactory::Create(Record(flags), stream, {}, {}); }),
              "Unrecognized attribute value type");
    EXPECT_EQ(stream.device()->pos(), 0);
  }
}

TEST(DuzAttributeValues, SingleFromAStreamThatEndsIsNaN) {
  qint64 consumed = 0;
  // Only two of the four bytes are there. A short read of a Single gives NaN and does not throw,
  // and the empty stream below behaves the same way.
  DuzAttributePtr a = Decode(0x0004, Bytes().u16(0x4000).get(), &consumed);
  EXPECT_TRUE(std::isnan(a->toFloat()));
  EXPECT_TRUE(a->isNaN());
  EXPECT_TRUE(std::isnan(Decode(0x0004, QByteArray())->toFloat()));
  EXPECT_FALSE(Decode(0x0004, Bytes().f32(1.0f).get())->isNaN());
  // A Double NaN, an invalid DuzDepth and an invalid DuzHeight are NaN too.
  EXPECT_TRUE(Decode(0x0005, Bytes().f64(std::nan("")).get())->isNaN());
  EXPECT_TRUE(Decode(DuzAttributeFlag_DuzDepth, Bytes().i32(DuzDepth::invalidValue).get())->isNaN());
  EXPECT_TRUE(Decode(DuzAttributeFlag_DuzHeight, Bytes().i32(DuzHeight::invalidValue).get())->isNaN());
  EXPECT_FALSE(Decode(DuzAttributeFlag_DuzDepth, Bytes().i32(0).get())->isNaN());
  // The usage decides whether the invalid marker counts: the same raw number under the hazard
  // usage is not NaN. This agrees with isDuzDepth, which is also false for that usage.
  EXPECT_FALSE(Decode(DuzAttributeFlag_HazardDuzDepth, Bytes().i32(DuzDepth::invalidValue).get())->isNaN());
}

TEST(DuzAttributeValues, FactoryChoosesTheClassByBit15) {
  DuzAttributePtr plain = Decode(0x0002, Bytes().i32(1).get());
  DuzAttributePtr enc = Decode(0x8002, Bytes().i32(1).get());
  EXPECT_FALSE(plain->isEnc());
  EXPECT_TRUE(enc->isEnc());
  // The cast goes through data() because dynamic_cast needs a raw pointer. The shared pointers
  // keep ownership, so the cast result must not outlive them.
  EXPECT_NE(dynamic_cast<DuzAttribute*>(plain.data()), nullptr);
  EXPECT_NE(dynamic_cast<DuzEncAttribute*>(enc.data()), nullptr);
  EXPECT_EQ(plain->NameIndex(), 7u);
}

TEST(DuzAttributePackedLists, AtOutsideTheRangeThrows) {
  const ByteList32 bytes(0x04030201);
  // The top nibble sits in the sign bits. For at(7) to give 8 the shifted value has to be masked,
  // since a sign-extending shift alone would give -8. In the wide list at(15) would likewise turn
  // from 15 into -1.
  const NibbleList32 nibbles(static_cast<Int32>(0x87654321));
  const NibbleList64 wide(static_cast<Int64>(0xFEDCBA9876543210ULL));
  EXPECT_EQ(bytes.at(0), 1);
  EXPECT_EQ(bytes.at(3), 4);
  EXPECT_EQ(ThrownBy([&] { bytes.at(-1); }), "Index out of range");
  EXPECT_EQ(ThrownBy([&] { bytes.at(4); }), "Index out of range");
  EXPECT_EQ(nibbles.at(7), 8);
  EXPECT_EQ(ThrownBy([&] { nibbles.at(8); }), "Index out of range");
  EXPECT_EQ(ThrownBy([&] { nibbles.at(-1); }), "Index out of range");
  EXPECT_EQ(wide.at(15), 15);
  EXPECT_EQ(ThrownBy([&] { wide.at(16); }), "Index out of range");
  EXPECT_TRUE(bytes.contains(4));
  EXPECT_FALSE(bytes.contains(5));
  EXPECT_TRUE(nibbles.contains(8));
  EXPECT_FALSE(nibbles.contains(9));
  EXPECT_TRUE(wide.contains(0));
  // Zero is an ordinary element, not a sign of an unused slot. All sixteen nibbles here are 1, so
  // 0 is absent, while the lowest nibble of `wide` is 0 and is found.
  EXPECT_FALSE(NibbleList64(0x1111111111111111LL).contains(0));
}

// ---- Flags ---------------------------------------------------------------------------------

TEST(DuzAttributeFlags, UsageTestsCompareTheWholeFlags) {
  struct Case {
    UInt16 flags;
    bool (DuzAttributeBase::*test)() const;
  };
  const Case cases[] = {
      {DuzAttributeFlag_Color, &DuzAttributeBase::isColor},
      {DuzAttributeFlag_Point, &DuzAttributeBase::isPoint},
      {DuzAttributeFlag_Line, &DuzAttributeBase::isLine},
      {DuzAttributeFlag_Area, &DuzAttributeBase::isArea},
      {DuzAttributeFlag_Text, &DuzAttributeBase::isText},
      {DuzAttributeFlag_Depth, &DuzAttributeBase::isDepth},
      {DuzAttributeFlag_DuzHeight, &DuzAttributeBase::isDuzHeight},
      {DuzAttributeFlag_Height, &DuzAttributeBase::isHeight},
      {DuzAttributeFlag_Distance, &DuzAttributeBase::isDistance},
      {DuzAttributeFlag_Speed, &DuzAttributeBase::isSpeed},
      {DuzAttributeFlag_Direction, &DuzAttributeBase::isDirection},
      {DuzAttributeFlag_Description, &DuzAttributeBase::isDescription},
      {DuzAttributeFlag_TextLabel, &DuzAttributeBase::isTextLabel},
      {DuzAttributeFlag_Name, &DuzAttributeBase::isName},
      {DuzAttributeFlag_AttachmentName, &DuzAttributeBase::isAttachmentName},
      {DuzAttributeFlag_DuzShallowDepth, &DuzAttributeBase::isDuzShallowDepth},
      {DuzAttributeFlag_ShallowDepth, &DuzAttributeBase::isShallowDepth},
      {DuzAttributeFlag_DuzDeepDepth, &DuzAttributeBase::isDuzDeepDepth},
      {DuzAttributeFlag_CompilationScale, &DuzAttributeBase::isCompilationScale},
      {DuzAttributeFlag_EncCellName, &DuzAttributeBase::isEncCellName},
      {DuzAttributeFlag_ObjectIndex, &DuzAttributeBase::isObjectIndex},
      {DuzAttributeFlag_ByteList32, &DuzAttributeBase::isByteList32},
      {DuzAttributeFlag_ByteList64, &DuzAttributeBase::isByteList64},
      {DuzAttributeFlag_NibbleList32, &DuzAttributeBase::isNibbleList32},
      {DuzAttributeFlag_NibbleList64, &DuzAttributeBase::isNibbleList64},
      {DuzAttributeFlag_DepthSources, &DuzAttributeBase::isDepthSources},
      {DuzAttributeFlag_HazardDuzDepth, &DuzAttributeBase::hasHazardDuzDepth},
      {DuzAttributeFlag_HazardDepth, &DuzAttributeBase::hasHazardDepth},
  };
  // Eight bytes cover the widest value type, so one buffer serves each row. The content does not
  // matter because these tests look at the flags alone.
  const QByteArray eight = Bytes().zeros(8).get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The attribute is a temporary that lives until the end of the full expression, long enough
    // for the member call. The inner parentheses are needed because `.*` binds more weakly than
    // the call.
    EXPECT_TRUE(((*Decode(c.flags, eight)).*c.test)());
    // Another usage of the same type, and the same usage as an S-57 attribute, fail it.
    EXPECT_FALSE(((*Decode(static_cast<UInt16>(c.flags ^ 0x0100), eight)).*c.test)());
    // The line above flips the lowest usage bit with XOR, so the usage changes whether or not the
    // bit was set. Flags of 0x0602 become 0x0702 there and 0x8602 here, and neither equals the
    // original.
    EXPECT_FALSE(((*Decode(static_cast<UInt16>(c.flags | 0x8000), eight)).*c.test)());
  }
  // isDuzDepth accepts three usages, unlike the tests in the table that match a single flags
  // value, so it is checked apart. The hazard usage is not among the three, and the S-57 bit rules
  // the attribute out here too.
  for (UInt16 f : {DuzAttributeFlag_DuzDepth, DuzAttributeFlag_DuzShallowDepth, DuzAttributeFlag_DuzDeepDepth}) {
    EXPECT_TRUE(Decode(f, eight)->isDuzDepth());
  }
  EXPECT_FALSE(Decode(DuzAttributeFlag_HazardDuzDepth, eight)->isDuzDepth());
  EXPECT_FALSE(Decode(0x8602, eight)->isDuzDepth());
}

TEST(DuzAttributeFlags, TypeUsageAndProcessingBits) {
  const QByteArray bytes = Bytes().zeros(8).get();
  QDataStream stream(bytes);
  // 0x8A04 splits into the S-57 bit, usage 0x0A00 and type 4, and usage() returns its part
  // unshifted. Processing value 3 sets both bits: the lowest is popup and the next is
  // excludeFromQueries, so the value 2 used further down sets only the second.
  DuzAttributePtr a = DuzAttributeFactory::Create(Record(0x8A04, 7, 3), stream, {}, {});
  EXPECT_EQ(a->valueType(), 4);
  EXPECT_EQ(a->usage(), 0x0A00);
  EXPECT_TRUE(a->isSingle());
  EXPECT_FALSE(a->isDouble());
  EXPECT_TRUE(a->popup());
  EXPECT_TRUE(a->excludeFromQueries());
  QDataStream again(bytes);
  DuzAttributePtr b = DuzAttributeFactory::Create(Record(0x0002, 7, 2), again, {}, {});
  EXPECT_FALSE(b->popup());
  EXPECT_TRUE(b->excludeFromQueries());
  EXPECT_TRUE(b->isInteger());
  EXPECT_FALSE(b->isList());
}

// ---- Names and string values -----------------------------------------------------------------

TEST(DuzAttributeNames, PlainIntegerHasAnEmptyNameAndNoDictionaryUse) {
  auto dictionary = MakeDictionary({{7, "Depth"}});
  // The dictionary does have a text for index 7. The empty name together with zero lookups shows
  // that a plain integer does not even ask for it.
  DuzAttributePtr a = Decode(0x0002, Bytes().i32(5).get(), nullptr, 7, dictionary);
  EXPECT_TRUE(a->name().isEmpty());
  EXPECT_EQ(dictionary->lookups, 0);
}

TEST(DuzAttributeNames, PlainStringResolvesBothFromOneDictionaryThenLetsItGo) {
  for (bool nameFirst : {true, false}) {
    SCOPED_TRACE(nameFirst);
    auto dictionary = MakeDictionary({{7, "Name"}, {42, "Lake Superior"}});
    QWeakPointer<DictionaryDouble> watch = dictionary;
    // This raw pointer is valid only while the attribute keeps the dictionary alive. It is read
    // before either text is resolved and must not be touched once `watch` has become null.
    DictionaryDouble* counter = dictionary.data();
    DuzAttributePtr a = Decode(0x0D01, Bytes().i32(42).get(), nullptr, 7, dictionary);
    // Dropping the test's own reference leaves the attribute as the only owner, so `watch` shows
    // exactly when the attribute releases it. Name and value share this one dictionary, which
    // therefore has to survive until the second of them is resolved, in either order.
    dictionary.reset();
    ASSERT_FALSE(watch.isNull());
    EXPECT_EQ(counter->lookups, 0);  // nothing is looked up while decoding
    if (nameFirst) {
      EXPECT_EQ(a->name(), "Name");
      EXPECT_FALSE(watch.isNull());
      EXPECT_EQ(a->toString(), "Lake Superior");
    } else {
      EXPECT_EQ(a->toString(), "Lake Superior");
      EXPECT_FALSE(watch.isNull());
      EXPECT_EQ(a->name(), "Name");
    }
    // Both resolved: the attribute holds no dictionary any more.
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(a->name(), "Name");
    EXPECT_EQ(a->value(), QVariant(QString("Lake Superior")));
    // The dictionary passed here holds no texts, so "Name" can only come from the text stored
    // earlier.
    EXPECT_EQ(a->name(QSharedPointer<DictionaryDouble>::create()), "Name");
  }
}

TEST(DuzAttributeNames, StringValueWithoutAFullIndexStaysNull) {
  auto dictionary = MakeDictionary({{7, "Name"}});
  // Two bytes cannot hold the four-byte index, so there is nothing to look up and the value stays
  // null. The single lookup counted at the end belongs to the name.
  DuzAttributePtr a = Decode(0x0D01, Bytes().u16(1).get(), nullptr, 7, dictionary);
  EXPECT_TRUE(a->toString().isNull());
  EXPECT_EQ(a->name(), "Name");
  EXPECT_EQ(dictionary->lookups, 1);
}

TEST(DuzAttributeNames, EncNameFromTheEncDictionaryAndFallbackWhenAnotherThrows) {
  auto names = MakeDictionary({{75, "COLOUR"}});
  auto values = MakeDictionary();
  auto described = MakeDictionary({{75, "Colour"}});
  auto broken = MakeDictionary({{75, "never"}});
  // The text "never" is present but must not appear: the double throws when asked, and
  // name(dictionary) has to catch that and return the stored name.
  broken->failing = true;
  DuzAttributePtr a = Decode(0x8002, Bytes().i32(3).get(), nullptr, 75, values, names);
  // Before resolution the fallback is the null stored name.
  EXPECT_TRUE(a->name(broken).isNull());
  EXPECT_EQ(a->name(), "COLOUR");
  EXPECT_EQ(names->lookups, 1);
  EXPECT_EQ(a->name(), "COLOUR");
  EXPECT_EQ(names->lookups, 1);
  EXPECT_EQ(values->lookups, 0);
  // A name from a passed dictionary is returned without being stored. That is why the next two
  // calls, one with a failing dictionary and one with a null pointer, fall back to "COLOUR" and
  // not to "Colour".
  EXPECT_EQ(a->name(described), "Colour");
  EXPECT_EQ(a->name(broken), "COLOUR");
  EXPECT_EQ(a->name(DuzDictionaryPtr()), "COLOUR");
}

TEST(DuzAttributeNames, EncStringValueFromTheOtherDictionary) {
  auto names = MakeDictionary({{116, "OBJNAM"}});
  auto values = MakeDictionary({{9, "Harbour"}});
  QWeakPointer<DictionaryDouble> watch = values;
  // Index 9 exists only in `values` and index 116 only in `names`, so swapping the two arguments
  // would lose both texts. As the name comes from the other dictionary, the value's dictionary is
  // not needed once the value is resolved.
  DuzAttributePtr a = Decode(0x8001, Bytes().i32(9).get(), nullptr, 116, values, names);
  values.reset();
  EXPECT_EQ(a->toString(), "Harbour");
  EXPECT_TRUE(watch.isNull());  // an S-57 attribute drops it at once
  EXPECT_EQ(a->name(), "OBJNAM");
}

TEST(DuzAttributeNames, DictionaryFailuresPropagate) {
  auto broken = MakeDictionary();
  broken->failing = true;
  // Decoding succeeds even with a failing dictionary because no lookup takes place yet. The
  // exception reaches the caller at first use, unlike in name(dictionary), which falls back.
  DuzAttributePtr a = Decode(0x0D01, Bytes().i32(1).get(), nullptr, 7, broken);
  EXPECT_EQ(ThrownBy([&] { a->name(); }), "DictionaryReader error. Device is null.");
  EXPECT_EQ(ThrownBy([&] { a->value(); }), "DictionaryReader error. Device is null.");
}

// ---- Depth and height --------------------------------------------------------------------------

TEST(DuzAttributeDepths, ByFlags) {
  struct Case {
    UInt16 flags;
    QByteArray bytes;
    Int32 raw;
  };
  // Integer values with a depth usage pass through as raw units, negatives included. Singles with
  // usage 0x0600 or 0x1800 are multiplied by 10000, so 12.5 becomes 125000. The remaining rows
  // have no conversion and give the invalid marker. The fractions are exact in binary, so no
  // rounding blurs the comparison.
  const Case cases[] = {
      {0x0602, Bytes().i32(123).get(), 123},
      {0x0F02, Bytes().i32(-7).get(), -7},
      {0x1002, Bytes().i32(90000).get(), 90000},
      {0x1802, Bytes().i32(5).get(), 5},
      {0x0604, Bytes().f32(12.5f).get(), 125000},
      {0x1804, Bytes().f32(0.25f).get(), 2500},
      {0x0F04, Bytes().f32(3.0f).get(), DuzDepth::invalidValue},
      {0x0002, Bytes().i32(10).get(), DuzDepth::invalidValue},
      {0x0702, Bytes().i32(10).get(), DuzDepth::invalidValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(Decode(c.flags, c.bytes)->toDuzDepth().ToInt(), c.raw);
  }
  EXPECT_EQ(Decode(0x0702, Bytes().i32(-30).get())->toDuzHeight().ToInt(), -30);
  EXPECT_TRUE(Decode(0x0704, Bytes().f32(3.0f).get())->toDuzHeight().IsInvalid());
}

TEST(DuzAttributeDepths, EncAttributesAreMetresWhateverTheirFlags) {
  for (UInt16 flags : {UInt16{0x8005}, UInt16{0x8605}, UInt16{0x8F05}}) {
    SCOPED_TRACE(flags);
    DuzAttributePtr a = Decode(flags, Bytes().f64(3.25).get());
    EXPECT_EQ(a->toDuzDepth().ToInt(), 32500);
    EXPECT_EQ(a->toDuzHeight().ToInt(), 32500);
  }
  // The scaling applies to integers as well: 2 becomes 20000, whereas a plain integer with usage
  // 0x0600 keeps its raw number.
  EXPECT_EQ(Decode(0x8002, Bytes().i32(2).get())->toDuzDepth().ToInt(), 20000);
}

// ---- List and set tests -----------------------------------------------------------------------

TEST(DuzAttributeLists, EncIncludes) {
  const UInt16 byteList = 0x8000 | DuzAttributeFlag_ByteList32;
  // COLOUR: a list, and a single value by its low 8 bits.
  EXPECT_TRUE(Decode(byteList, Bytes().u8(1).u8(3).u8(0).u8(0).get(), nullptr, 75)->includes(3));
  EXPECT_FALSE(Decode(byteList, Bytes().u8(1).u8(4).u8(0).u8(0).get(), nullptr, 75)->includes(3));
  // 259 is 0x103, whose low byte is 3, so it matches. 260 is 0x104 with low byte 4, so it does
  // not.
  EXPECT_TRUE(Decode(0x8002, Bytes().i32(259).get(), nullptr, 75)->includes(3));
  EXPECT_FALSE(Decode(0x8002, Bytes().i32(260).get(), nullptr, 75)->includes(3));
  // Another S-57 attribute: a single value never includes, a list does by its elements.
  EXPECT_FALSE(Decode(0x8002, Bytes().i32(3).get(), nullptr, 76)->includes(3));
  EXPECT_TRUE(Decode(byteList, Bytes().u8(1).u8(3).u8(0).u8(0).get(), nullptr, 76)->includes(3));
  // For an S-57 attribute, includes and contains answer differently: the same four bytes include 3
  // but do not contain it. Callers cannot swap one for the other, although both find elements in a
  // plain list.
  EXPECT_FALSE(Decode(byteList, Bytes().u8(1).u8(3).u8(0).u8(0).get(), nullptr, 76)->contains(3));
  EXPECT_TRUE(Decode(byteList, Bytes().u8(1).get(), nullptr, 76)->toIntQSet().isEmpty());
}

TEST(DuzAttributeLists, PlainIncludesOnlyLists) {
  // From the lowest nibble up this is 1, 2, 5 and then five zeros. The zeros count as elements,
  // which is why contains(0) is true.
  DuzAttributePtr list = Decode(DuzAttributeFlag_NibbleList32, Bytes().u32(0x00000521).get());
  EXPECT_TRUE(list->includes(5));
  EXPECT_TRUE(list->contains(0));
  EXPECT_FALSE(list->includes(6));
  EXPECT_FALSE(Decode(0x0002, Bytes().i32(5).get())->includes(5));
  auto* plain = dynamic_cast<DuzAttribute*>(list.data());
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->includes(2));
  // 300 fits in no nibble; asking for it is not an error and simply gives false.
  EXPECT_FALSE(plain->includes(300));
  EXPECT_TRUE(list->toIntQSet().isEmpty());
}

TEST(DuzAttributeLists, SetListMarkerOnlyFromAStringDecodedForCatreaOrRestrn) {
  auto values = MakeDictionary({{4, "1,,2,x, 3"}});
  for (UInt32 code : {56u, 131u, 57u}) {
    SCOPED_TRACE(code);
    // The index is written twice because two reads follow: Create takes the first four bytes and
    // decodeAttributeValue takes the next four from the same stream.
    const QByteArray bytes = Bytes().i32(4).i32(4).get();
    QDataStream stream(bytes);
    DuzAttributePtr a = DuzAttributeFactory::Create(Record(0x8001, code), stream, values, {});
    EXPECT_FALSE(a->isQSet());  // the constructors never mark it
    // Until the attribute is marked, toQSet returns an empty set even for well-formed text, so
    // decodeAttributeValue has to run first. Code 57 is the control that stays unmarked after the
    // same decoding.
    EXPECT_TRUE(a->toQSet("1,2").isEmpty());
    EXPECT_EQ(a->decodeAttributeValue(stream, values), QVariant(QString("1,,2,x, 3")));
    EXPECT_EQ(a->isQSet(), code != 57);
    if (code != 57) {
      // The empty part and "x" are dropped and the blank before 3 is ignored, which leaves 1, 2
      // and 3.
      EXPECT_EQ(a->toQSet("1,,2,x, 3"), (QSet<int>{1, 2, 3}));
    }
  }
}

TEST(DuzAttributeBytes, ColourAppendsCodesOthersNothingPlainThrows) {
  // The 9 already in the vector shows that toBytes appends and does not clear. A colour list adds
  // all four bytes in order, zeros included, while the single value 259 adds only its low byte, 3.
  std::vector<unsigned char> bytes{9};
  Decode(0x8000 | DuzAttributeFlag_ByteList32, Bytes().u8(1).u8(3).u8(0).u8(7).get(), nullptr, 75)->toBytes(bytes);
  EXPECT_EQ(bytes, (std::vector<unsigned char>{9, 1, 3, 0, 7}));
  bytes.clear();
  Decode(0x8002, Bytes().i32(259).get(), nullptr, 75)->toBytes(bytes);
  EXPECT_EQ(bytes, (std::vector<unsigned char>{3}));
  bytes.clear();
  Decode(0x8002, Bytes().i32(4).get(), nullptr, 76)->toBytes(bytes);
  EXPECT_TRUE(bytes.empty());

  DuzAttributePtr plain = Decode(0x0002, Bytes().i32(4).get());
  // The catch clause names the exact exception class, which a comparison of messages would not
  // check. ADD_FAILURE is needed because the test would otherwise pass when nothing is thrown.
  try {
    plain->toBytes(bytes);
    ADD_FAILURE() << "nothing thrown";
  } catch (const DuzNotImplementedException& e) {
    EXPECT_STREQ(e.what(), "Not implemented yet!");
  }
  try {
    plain->attributeAcronym();
    ADD_FAILURE() << "nothing thrown";
  } catch (const DuzNotImplementedException& e) {
    EXPECT_STREQ(e.what(), "Attribute acronym not valid");
  }
  // 0x4B is 75, the code of COLOUR. The bit set above the low 16 is ignored when the acronym is
  // formed.
  EXPECT_EQ(Decode(0x8002, Bytes().i32(4).get(), nullptr, 0x0001004B)->attributeAcronym(),
            DuzEncAttributeAcronym_COLOUR);
}

TEST(DuzAttributeConversions, QVariantConversionsAndZeroWhenNotConvertible) {
  DuzAttributePtr number = Decode(0x0005, Bytes().f64(2.75).get());
  // QVariant rounds a double to the nearest integer, so 2.75 gives 3 and not 2. Lists and
  // non-numeric text give 0 without an error, so a caller cannot tell that 0 from a real one.
  EXPECT_EQ(number->toInt(), 3);
  EXPECT_EQ(number->toString(), "2.75");
  DuzAttributePtr list = Decode(DuzAttributeFlag_ByteList32, Bytes().u32(1).get());
  EXPECT_EQ(list->toInt(), 0);
  EXPECT_EQ(list->toDouble(), 0.0);
  DuzAttributePtr text = Decode(0x0D01, Bytes().i32(1).get(), nullptr, 7, MakeDictionary({{1, "abc"}}));
  EXPECT_EQ(text->toInt(), 0);
  EXPECT_EQ(text->toString(DuzEnumCollectionPtr()), "abc");
}

// ---- Value lists (block 800) --------------------------------------------------------------------

namespace {

// An entry's position in the vector is the attribute code it describes, and a position within
// `indices` is a value code of that attribute. The numbers stored are dictionary indices.
struct EnumEntry {
  UInt32 name;
  UInt32 description;
  std::vector<UInt32> indices;
};

// A block 800 payload: the 12-byte collection header, 16-byte entry headers,
// then every entry's values.
QByteArray EnumBlock(const std::vector<EnumEntry>& entries) {
  const int headers = 12 + 16 * static_cast<int>(entries.size());
  Bytes b;
  b.i32(12).i32(16).i32(static_cast<Int32>(entries.size()));
  int offset = headers;
  for (const EnumEntry& e : entries) {
    // Offsets count from the start of the payload. With two entries the headers take 12 + 32 = 44
    // bytes, so the first values begin at 44. An entry without values gets -1 and does not move
    // the offset.
    b.u32(e.name).u32(e.description).i32(static_cast<Int32>(e.indices.size())).i32(e.indices.empty() ? -1 : offset);
    offset += 4 * static_cast<int>(e.indices.size());
  }
  // The values must follow in the same order as the headers, or the offsets computed above would
  // point at another entry's values.
  for (const EnumEntry& e : entries) {
    for (UInt32 v : e.indices) b.u32(v);
  }
  return b.get();
}

// The collection parses the block in its constructor, so a malformed payload throws from this
// call, and that is what the ThrownBy checks below rely on.
DuzEnumCollectionPtr Collection(const QByteArray& payload, DuzDictionaryPtr dictionary) {
  auto block = QSharedPointer<DuzBlock>::create(payload, DuzBlockId_EncAttributeEnums, DuzBlockFlags_None, 0);
  return DuzEnumCollectionPtr::create(block, dictionary);
}

}  // namespace

TEST(DuzEnumCollectionTest, EntriesByPositionAndEmptyOnesNotStored) {
  auto texts = MakeDictionary({{100, "white"}, {101, "black"}, {102, "red"}});
  // Code 75 needs 76 entries. Those not assigned are value-initialized with no indices, so they
  // are not stored, and neither is entry 3 despite its name and description. The header's Count
  // still reports all 76.
  std::vector<EnumEntry> entries(76);
  entries[75] = {5, 6, {0xFFFFFFFF, 100, 101, 102}};
  entries[3] = {8, 9, {}};
  DuzEnumCollectionPtr c = Collection(EnumBlock(entries), texts);
  ASSERT_EQ(c->m_enumsDict.size(), 1);
  ASSERT_TRUE(c->m_enumsDict.contains(75));
  const DuzEnum e = c->m_enumsDict.value(75);
  EXPECT_EQ(e.m_nameDictionaryIndex, 5u);
  EXPECT_EQ(e.m_descriptionDictionaryIndex, 6u);
  EXPECT_EQ(e.m_dictionaryIndices, (QVector<unsigned int>{0xFFFFFFFF, 100, 101, 102}));
  EXPECT_EQ(e.m_dictionary, texts.staticCast<DuzDictionaryInterface>());
  EXPECT_EQ(c->collectionHeaderStruct.Count, 76);
  // A default entry marks its missing indices with 0xFFFFFFFF because 0 is a usable dictionary
  // index.
  const DuzEnum none;
  EXPECT_EQ(none.m_nameDictionaryIndex, 0xFFFFFFFFu);
  EXPECT_TRUE(none.m_dictionaryIndices.isEmpty());
  EXPECT_TRUE(none.m_dictionary.isNull());
}

TEST(DuzEnumCollectionTest, ToStringJoinsTextsAndFallsBackToThePlainValue) {
  auto texts = MakeDictionary({{100, "zero"}, {101, "white"}, {102, "black"}, {103, ""}});
  std::vector<EnumEntry> entries(77);
  // Code 0 maps to "zero", 1 to "white", 2 to "black" and 3 to an empty text. Codes 4 to 9 carry
  // 0xFFFFFFFF, which means no text.
  entries[75] = {0, 0, {100, 101, 102, 103, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
  entries[76] = {0, 0, {}};  // Count 0: not stored
  DuzEnumCollectionPtr c = Collection(EnumBlock(entries), texts);
  const UInt16 byteList = 0x8000 | DuzAttributeFlag_ByteList32;

  // Codes are translated in list order and repeats are kept. 9 has no text and is skipped without
  // leaving an empty place between commas.
  EXPECT_EQ(Decode(byteList, Bytes().u8(1).u8(9).u8(2).u8(1).get(), nullptr, 75)->toString(c), "white,black,white");
  // No code with a text (9 has none, 3's is empty, 40 is past the list).
  DuzAttributePtr none = Decode(0x8002, Bytes().i32(9).get(), nullptr, 75);
  EXPECT_EQ(none->toString(c), "9");
  EXPECT_EQ(Decode(0x8002, Bytes().i32(3).get(), nullptr, 75)->toString(c), "3");
  EXPECT_EQ(Decode(0x8002, Bytes().i32(40).get(), nullptr, 75)->toString(c), "40");
  // A negative code falls back to the plain number just like one past the end of the list.
  EXPECT_EQ(Decode(0x8002, Bytes().i32(-1).get(), nullptr, 75)->toString(c), "-1");
  // The attribute of an entry that was not stored, and no collection at all.
  EXPECT_EQ(Decode(0x8002, Bytes().i32(1).get(), nullptr, 76)->toString(c), "1");
  EXPECT_EQ(Decode(0x8002, Bytes().i32(1).get(), nullptr, 75)->toString(DuzEnumCollectionPtr()), "1");
  // A string value splits at every ",", an empty part being code 0.
  auto values = MakeDictionary({{4, "1,,2"}, {5, "x"}, {6, "1,9,2"}});
  EXPECT_EQ(Decode(0x8001, Bytes().i32(6).get(), nullptr, 75, values)->toString(c), "white,black");
  EXPECT_EQ(Decode(0x8001, Bytes().i32(4).get(), nullptr, 75, values)->toString(c), "white,zero,black");
  // "x" is no number and is read as code 0, which has a text here. This differs from toQSet, which
  // drops empty and non-numeric parts.
  EXPECT_EQ(Decode(0x8001, Bytes().i32(5).get(), nullptr, 75, values)->toString(c), "zero");
  // A plain attribute ignores the collection.
  EXPECT_EQ(Decode(0x0002, Bytes().i32(1).get(), nullptr, 75)->toString(c), "1");
}

TEST(DuzEnumCollectionTest, MalformedBlocksThrowAndNullBlockIsEmpty) {
  auto texts = MakeDictionary();
  std::vector<EnumEntry> entries(2);
  entries[1] = {0, 0, {1, 2}};
  QByteArray good = EnumBlock(entries);
  EXPECT_EQ(Collection(good, texts)->m_enumsDict.size(), 1);

  // The payload is 12 + 32 + 8 = 52 bytes long and the last value occupies bytes 48 to 51, so
  // losing one byte is enough to break it.
  QByteArray shortValues = good.left(good.size() - 1);
  EXPECT_EQ(ThrownBy([&] { Collection(shortValues, texts); }), "Invalid enumeration");
  QByteArray manyEntries = good;
  manyEntries[8] = 3;  // a third header would run past the end
  EXPECT_EQ(ThrownBy([&] { Collection(manyEntries, texts); }), "Error reading DuzEnumHeaderStruct");
  QByteArray headersPastTheEnd = good;
  // Byte 0 is the low byte of the collection header size, which locates the first entry header.
  // Position 100 lies beyond the 52 bytes and gives a different message from the third header
  // above, which starts inside the payload at 44 but is cut off.
  headersPastTheEnd[0] = 100;
  EXPECT_EQ(ThrownBy([&] { Collection(headersPastTheEnd, texts); }), "Invalid enumeration");
  EXPECT_EQ(ThrownBy([&] { Collection(QByteArray(), texts); }), "Error reading DuzEnumCollectionHeader");
  // The values offset 28 is exactly the end of this payload, so the negative count is the only
  // thing wrong with it.
  QByteArray negativeCount = Bytes().i32(12).i32(16).i32(1).u32(0).u32(0).i32(-2).i32(28).get();
  EXPECT_EQ(ThrownBy([&] { Collection(negativeCount, texts); }), "Invalid enumeration");
  // A huge count over zero-sized entry headers stores nothing and stops at once.
  QByteArray zeroStep = Bytes().i32(12).i32(0).i32(0x7FFFFFFF).get();
  EXPECT_TRUE(Collection(zeroStep, texts)->m_enumsDict.isEmpty());

  // The collection is constructed directly because the Collection helper always makes a block,
  // even for an empty payload.
  DuzEnumCollection empty(QSharedPointer<DuzBlock>(), texts);
  EXPECT_TRUE(empty.m_enumsDict.isEmpty());
}

TEST(DuzEnumCollectionTest, FileSourceBuildsItOverAStoredBlock800) {
  duz_test::ChartFolder charts;
  bool ok = false;
  // The script prints the block's offset after its label, and that offset is looked up by the
  // label below to fetch the block. Its payload has two entries, so the values begin at 12 + 2 *
  // 16 = 44.
  const auto w = duz_test::Words(charts.Write(
      "c = K.Chart()\n"
      "payload = struct.pack('<3i', 12, 16, 2) + struct.pack('<IIii', 0, 0, 0, -1)"
      " + struct.pack('<IIii', 5, 6, 2, 44) + struct.pack('<2I', 100, 0xFFFFFFFF)\n"
      "b = c.add(800, payload)\n"
      "save(c, 'enums.duz')\n"
      "print('at', b.offset)\n",
      &ok));
  // This has to stop the test at once, since everything below depends on the written chart and the
  // printed offset.
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(duz_test::Q(charts.file("enums.duz")));
  const DuzBlockPtr block = source->GetBlock(duz_test::At(w, "at"), DuzBlockId_ANY);
  ASSERT_FALSE(block.isNull());
  auto texts = MakeDictionary({{100, "light"}});
  const DuzEnumCollectionPtr c = source->GetDuzEnumCollection(block, texts);
  ASSERT_FALSE(c.isNull());
  EXPECT_EQ(c->m_enumsDict.keys(), QList<int>{1});
  EXPECT_EQ(c->m_dictionary, texts.staticCast<DuzDictionaryInterface>());
  // Code 0 leads to index 100 and its text. Code 1 has 0xFFFFFFFF in its place, so the plain
  // number is returned.
  EXPECT_EQ(Decode(0x8002, Bytes().i32(0).get(), nullptr, 1)->toString(c), "light");
  EXPECT_EQ(Decode(0x8002, Bytes().i32(1).get(), nullptr, 1)->toString(c), "1");
}

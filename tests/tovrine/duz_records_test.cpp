// The size rule of the chart's fixed records, fixed-size reads, the core
// records of the dictionary and the feature tables, byte order and the
// engine's exception classes.
#include <gtest/gtest.h>

#include <QFile>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_root.h"
#include "tests/tovrine/duz_bytes.h"
#include "tovrine/DuzFileStructs.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::OpenBuffer;

namespace {

// Copies the record's memory, any padding included, into a byte array of its own, so records can
// be compared byte by byte without naming their fields. It is only meaningful for plain records
// that own no outside memory.
template <typename T>
QByteArray ImageOf(const T& record) {
  return QByteArray(reinterpret_cast<const char*>(&record), sizeof(T));
}

// Reads a record of type T declared `n` bytes long from a buffer of
// `available` ramp bytes and checks the size rule's outcome: the bytes taken,
// the presets kept, the result and where the device stands.
template <typename T, typename SizeT>
void ExpectSizeRule(const char* what, SizeT n, int available, bool expectOk, qint64 expectPos, int expectTaken) {
  // Every row of the table fails on the same lines below, so the trace is what tells which record,
  // size and device length was being tried.
  SCOPED_TRACE(std::string(what) + ", declared " + std::to_string(n) + ", " + std::to_string(available) + " bytes");
  // A second, untouched record supplies the expected bytes for whatever part the read should leave
  // alone.
  const T presets{};
  T record{};
  // Neighbouring ramp bytes differ (0x40, 0x41, ...), so a read that started at the wrong place
  // would show in the comparison.
  const QByteArray bytes = Bytes().ramp(available, 0x40).get();
  auto buffer = OpenBuffer(bytes);
  // The size keeps the type the caller named, because the outcome depends on it: -1 reads a whole
  // record as an Int32 but is refused as an Int64.
  SizeT size = n;
  EXPECT_EQ(ReadStruct(record, size, buffer), expectOk);
  EXPECT_EQ(buffer->pos(), expectPos);
  const QByteArray image = ImageOf(record);
  EXPECT_EQ(image.left(expectTaken), bytes.left(expectTaken));
  // The tail past the bytes taken must still hold the presets. For a point definition declared 16
  // bytes long that is bytes 16 to 19; when the whole record was taken both sides are empty.
  EXPECT_EQ(image.mid(expectTaken), ImageOf(presets).mid(expectTaken));
}

TEST(DuzSizeRule, TableOverRecordsAndSizes) {
  // Int32 sizes: S = 20 for a point definition.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzPointDefinitionStruct, Int32>("point, shorter", 16, 64, true, 16, 16)));
  // The cut falls inside the fifth field: its first three bytes come from the device and its last
  // one keeps the preset.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzPointDefinitionStruct, Int32>("point, one short of whole", 19, 64, true, 19, 19)));
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzPointDefinitionStruct, Int32>("point, whole", 20, 64, true, 20, 20)));
  // The position follows the declared size, not the record's: 20 bytes are stored and one is
  // skipped, so the next record would be read from 21.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzPointDefinitionStruct, Int32>("point, one longer", 21, 64, true, 21, 20)));
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzPointDefinitionStruct, Int32>("point, 8 longer", 28, 64, true, 28, 20)));
  // A declared size of zero is a success that reads nothing, not an error.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzPointDefinitionStruct, Int32>("point, nothing", 0, 64, true, 0, 0)));
  // A failed read is not undone: the 12 bytes that were there stay in the record and the device
  // stays after them. A caller must not use the record after a false result.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzPointDefinitionStruct, Int32>("point, short device", 20, 12, false, 12, 12)));
  // Fails while reading the record itself, before any skip, hence the same outcome as the row
  // above.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzPointDefinitionStruct, Int32>("point, longer on a short device", 28, 12, false, 12, 12)));
  // A negative Int32 size counts as larger than any record: the whole
  // record is read and the (impossible) skip is not examined.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzPointDefinitionStruct, Int32>("point, negative", -1, 64, true, 20, 20)));
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzLineDefinitionStruct, Int32>("line, 28", 28, 64, true, 28, 28)));
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzTextDefinitionStruct, Int32>("text, 24", 24, 64, true, 24, 24)));
  // The record is 64 bytes in memory, so the last 8 of the declared 72 are skipped.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzTideStationStruct, Int32>("station, 72", 72, 128, true, 72, 64)));
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzTideStationStruct, Int32>("station, 36", 36, 128, true, 36, 36)));
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzContourIntervalStruct, Int32>("interval, 8", 8, 64, true, 8, 8)));
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzEnumHeaderStruct, Int32>("enum, 8", 8, 64, true, 8, 8)));
  // Int64 sizes: S = 32 for a dictionary header, 20 for a quad-tree node.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DictionaryHeaderStruct, Int64>("dictionary, whole", 32, 64, true, 32, 32)));
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DictionaryHeaderStruct, Int64>("dictionary, longer", 40, 64, true, 40, 32)));
  // Unlike the Int32 case, a negative Int64 is refused before the device is touched: the position
  // stays at 0 and all presets survive.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DictionaryHeaderStruct, Int64>("dictionary, negative", -1, 64, false, 0, 0)));
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzQuadTreeNodeHeader, Int64>("node, shorter", 16, 64, true, 16, 16)));
  // Larger than the record, so all 20 bytes are read. The skip cannot be made on a 64-byte device,
  // yet the result is still true and the position stays at 20.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzQuadTreeNodeHeader, Int64>("node, huge", Int64{1} << 62, 64, true, 20, 20)));
  // UInt16 and byte sizes.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<DuzFeatureDefinitionHeaderStruct, UInt16>("definition, 80", 80, 128, true, 80, 72)));
  // 255 is the largest size a byte can declare: 40 bytes are taken and 215 skipped, which the 300
  // available bytes leave room for.
  ASSERT_NO_FATAL_FAILURE((ExpectSizeRule<VectorTileHeaderStruct, byte>("tile header, 255", 255, 300, true, 255, 40)));
}

TEST(DuzSizeRule, NullAndClosedDevicesFail) {
  DuzPointDefinitionStruct point;
  Int32 size = 20;
  EXPECT_FALSE(ReadStruct(point, size, DuzDevicePtr()));
  // The buffer holds more than enough data but is never opened, so the failure can only come from
  // its being closed. The record must keep its presets, as TextIndex shows.
  auto closed = QSharedPointer<QBuffer>::create();
  closed->setData(QByteArray(64, 'x'));
  EXPECT_FALSE(ReadStruct(point, size, closed));
  EXPECT_EQ(point.TextIndex, -1);
  // A zero size succeeds on an open device, but not here: a missing device is an error even when
  // nothing would be read.
  Int32 none = 0;
  EXPECT_FALSE(ReadStruct(point, none, DuzDevicePtr()));
  // Every fixed-size read refuses a null device.
  EXPECT_FALSE(DictionaryIndexStruct().Read(DuzDevicePtr()));
  EXPECT_FALSE(DuzFeatureStruct().Read(DuzDevicePtr()));
  EXPECT_FALSE(DuzAttributeStruct().Read(DuzDevicePtr()));
  EXPECT_FALSE(DuzQuadTreeTileKey().Read(DuzDevicePtr()));
  EXPECT_FALSE(TilePointerStruct().Read(DuzDevicePtr()));
  EXPECT_FALSE(VectorObjectStruct().Read(DuzDevicePtr()));
  EXPECT_FALSE(TextHintStruct().Read(DuzDevicePtr()));
  EXPECT_FALSE(Sounding16().Read(DuzDevicePtr()));
  EXPECT_FALSE(TextureInfoStruct().Read(DuzDevicePtr()));
  EXPECT_FALSE(DuzLinePatternDefinitionStruct().Read(DuzDevicePtr()));
  EXPECT_FALSE(DictionaryHeaderStruct().Read(QSharedPointer<QFile>()));
  // The braces matter. With parentheses the statement would declare a function named DuzDevicePtr,
  // construct nothing, and so never throw.
  EXPECT_THROW(DictionaryIndexStruct{DuzDevicePtr()}, DuzException);
}

TEST(DuzSizeRule, PointDefinitionsOfAShorterAndALongerSize) {
  // Two definitions stored 16 bytes each: the fifth field is not stored.
  Bytes shorter;
  shorter.i32(1).i32(2).i32(3).i32(4).i32(11).i32(12).i32(13).i32(14);
  auto device = OpenBuffer(shorter.get());
  // Both constructors advance the same device, so their order decides which definition each one
  // gets.
  const DuzPointDefinitionStruct first(device, 16);
  const DuzPointDefinitionStruct second(device, 16);
  EXPECT_EQ(first.TextIndex, 1);
  EXPECT_EQ(first.DisplayNameIndex, 4);
  // Reading the full 20 bytes would have put 11 here, the first value of the second definition;
  // the preset -1 shows that the read stopped at 16.
  EXPECT_EQ(first.VectorSymbolNameIndex, -1);
  EXPECT_EQ(second.TextIndex, 11);
  EXPECT_EQ(second.DisplayNameIndex, 14);
  EXPECT_EQ(second.VectorSymbolNameIndex, -1);
  EXPECT_EQ(device->pos(), 32);
  // Two stored 28 bytes each: 8 surplus bytes skipped after each.
  Bytes longer;
  // The marker values stand in the surplus. If they were not skipped, the second definition would
  // start at byte 20 and take 0xDEADBEEF as its TextIndex. Two records of 28 bytes end at 56.
  longer.i32(1).i32(2).i32(3).i32(4).i32(5).u32(0xDEADBEEF).u32(0xDEADBEEF);
  longer.i32(21).i32(22).i32(23).i32(24).i32(25).u32(0xDEADBEEF).u32(0xDEADBEEF);
  device = OpenBuffer(longer.get());
  const DuzPointDefinitionStruct a(device, 28);
  const DuzPointDefinitionStruct b(device, 28);
  EXPECT_EQ(a.VectorSymbolNameIndex, 5);
  EXPECT_EQ(b.TextIndex, 21);
  EXPECT_EQ(b.VectorSymbolNameIndex, 25);
  EXPECT_EQ(device->pos(), 56);
  // Nothing declared: every preset stays.
  device = OpenBuffer(longer.get());
  const DuzPointDefinitionStruct none(device, 0);
  EXPECT_EQ(none.TextIndex, -1);
  EXPECT_EQ(none.IconIndex, -1);
  EXPECT_EQ(none.Flags, 0);
  EXPECT_EQ(device->pos(), 0);
  // A short device: false from Read, the message from the constructor.
  device = OpenBuffer(Bytes().i32(1).i32(2).get());
  DuzPointDefinitionStruct shortRead;
  EXPECT_FALSE(shortRead.Read(device, 20));
  // The failed Read has already used up the 8 bytes, so the constructor gets a fresh device with
  // the same contents.
  device = OpenBuffer(Bytes().i32(1).i32(2).get());
  // A try block instead of EXPECT_THROW, because the message is checked too. ADD_FAILURE is
  // reached only if the constructor returns normally.
  try {
    DuzPointDefinitionStruct thrown(device, 20);
    ADD_FAILURE() << "a short point definition was read";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading Point Definition.");
  }
}

TEST(DuzCoreRecords, FeatureDefinitionHeaderCarriesItsSize) {
  // Stored 16 bytes long: only the five leading fields.
  Bytes shortHeader;
  // The first five values fill exactly 16 bytes (2 + 2 + 4 + 4 + 4). The two 99s belong to
  // whatever follows, and reading too far would put them into FeatureType and
  // PointDefinitionIndex.
  shortHeader.u16(16).u16(24).u32(7).u32(8).f32(2.5f).i32(99).i32(99);
  auto device = OpenBuffer(shortHeader.get());
  // No size is passed: the record's own first two bytes declare it.
  const DuzFeatureDefinitionHeaderStruct header(device);
  EXPECT_EQ(header.HeaderSize, 16);
  EXPECT_EQ(header.AttributesSize, 24);
  EXPECT_EQ(header.NameIndex, 7u);
  EXPECT_EQ(header.AttributionIndex, 8u);
  EXPECT_EQ(header.Priority, 2.5f);
  EXPECT_EQ(header.FeatureType, 0);
  EXPECT_EQ(header.PointDefinitionIndex, 0);
  EXPECT_EQ(header.LineDefinitionIndex, 0);
  EXPECT_EQ(header.AreaDefinitionIndex, 0);
  EXPECT_EQ(header.MinLevel, -1);
  EXPECT_EQ(header.MaxLevel, -1);
  EXPECT_EQ(header.FeatureNameIndex, -1);
  EXPECT_EQ(header.DataCreditIndex, 0xFFFFFFFFu);
  EXPECT_EQ(header.HazardPointDefinitionIndex, 0);  // no preset: cleared
  EXPECT_EQ(header.SourceId, 0);
  EXPECT_EQ(device->pos(), 16);
  // Stored 80 bytes long: 72 read, the position 80 bytes on.
  Bytes longHeader;
  // The sizes add up to 32 bytes on this line, 28 on the next and 20 on the third. The final 8 are
  // the surplus 0xAAAAAAAA and 0xBBBBBBBB, so DataCreditIndex = 77 is the last value stored in the
  // record.
  longHeader.u16(80).u16(0).u32(1).u32(2).f32(1.0f).i32(3).i32(4).i32(5).i32(6);
  longHeader.i8(2).i8(9).u8(7).u8(1).u32(0x55).i32(42).f32(3.5f).i32(10).i32(11).i32(12);
  longHeader.u8(1).u8(4).u16(0x1234).u32(0x66).u32(77).u32(0xAAAAAAAA).u32(0xBBBBBBBB);
  longHeader.i32(1234);  // the next record
  device = OpenBuffer(longHeader.get());
  DuzFeatureDefinitionHeaderStruct full;
  ASSERT_TRUE(full.Read(device));
  EXPECT_EQ(full.HeaderSize, 80);
  EXPECT_EQ(full.FeatureType, 3);
  EXPECT_EQ(full.AreaDefinitionIndex, 6);
  EXPECT_EQ(full.MinLevel, 2);
  EXPECT_EQ(full.MaxLevel, 9);
  EXPECT_EQ(full.QueryFlags, 7);
  EXPECT_EQ(full.S52SymbologyCount, 1);
  EXPECT_EQ(full.Categories, 0x55u);
  EXPECT_EQ(full.FeatureNameIndex, 42);
  EXPECT_EQ(full.ZOrder, 3.5f);
  EXPECT_EQ(full.HazardAreaDefinitionIndex, 12);
  EXPECT_EQ(full.RenderFlags, DuzRenderFlags_DepthFilter);
  EXPECT_EQ(full.FeatureDefinitionFlags, DuzFeatureDefinitionFlags_ENC_Group1_Structures);
  EXPECT_EQ(full.SourceId, 0x1234);
  EXPECT_EQ(full.FindNearestCategories, 0x66u);
  EXPECT_EQ(full.DataCreditIndex, 77u);
  EXPECT_EQ(device->pos(), 80);
  // A fresh header declares its own full size, the same 72 bytes that were read from the longer
  // record above.
  EXPECT_EQ(DuzFeatureDefinitionHeaderStruct().HeaderSize, 72);
  // A device that ends inside the size, or inside the record.
  EXPECT_FALSE(DuzFeatureDefinitionHeaderStruct().Read(OpenBuffer(Bytes().u8(72).get())));
  // Here the size itself is readable, but only 12 of the 72 bytes it promises exist.
  EXPECT_FALSE(DuzFeatureDefinitionHeaderStruct().Read(OpenBuffer(Bytes().u16(72).zeros(10).get())));
  EXPECT_FALSE(DuzFeatureDefinitionHeaderStruct().Read(DuzDevicePtr()));
  try {
    DuzFeatureDefinitionHeaderStruct thrown(OpenBuffer(Bytes().u16(72).get()));
    ADD_FAILURE() << "a short feature definition header was read";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading Feature Definition Header.");
  }
}

TEST(DuzCoreRecords, DictionaryRecords) {
  Bytes bytes;
  // Exactly one header: 16 identity bytes, 4 for the count, 2 for the flags, 2 for the language
  // and 8 reserved make 32.
  bytes.ramp(16, 0xA0).i32(5).u16(3).u16(DictionaryLanguage_English).u64(0x1122334455667788ull);
  const DictionaryHeaderStruct fromDevice(OpenBuffer(bytes.get()), 32);
  EXPECT_EQ(fromDevice.Count, 5);
  EXPECT_EQ(fromDevice.Flags, 3);
  EXPECT_EQ(fromDevice.Language, DictionaryLanguage_English);
  EXPECT_EQ(fromDevice.Reserved, 0x1122334455667788ull);
  EXPECT_EQ(fromDevice.Uuid.data[0], 0xA0);
  // The ramp runs from 0xA0 to 0xA0 + 15 = 0xAF, so the first and last bytes show that the
  // identity was read whole and in file order.
  EXPECT_EQ(fromDevice.Uuid.data[15], 0xAF);
  Guid id{};
  id.data[3] = 9;
  // Building from an identity alone sets only the Uuid; the count keeps its preset of 0.
  const DictionaryHeaderStruct preset(id);
  EXPECT_EQ(preset.Uuid.data[3], 9);
  EXPECT_EQ(preset.Count, 0);
  try {
    // One byte short is enough to fail: the last byte of Reserved is missing.
    DictionaryHeaderStruct thrown(OpenBuffer(bytes.get().left(31)), 32);
    ADD_FAILURE() << "a short dictionary header was read";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading Dictionary.");
  }
  // The file forms: 32 bytes where the file stands.
  test_support::TempRoot folder(test_support::kFolderOnly);
  const QString path = QString::fromStdString(folder.path() + "/dictionary.bin");
  {
    // `out` lives only in this block. Its destructor closes the file and writes out buffered data
    // before the file is opened again for reading.
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.get().left(40));
  }
  auto file = QSharedPointer<QFile>::create(path);
  ASSERT_TRUE(file->open(QIODevice::ReadOnly));
  // The file form takes no declared size and starts at the file's current position, so it can only
  // be used where a header begins.
  const DictionaryHeaderStruct fromFile(file);
  EXPECT_EQ(fromFile.Count, 5);
  EXPECT_EQ(file->pos(), 32);
  DictionaryHeaderStruct again;
  EXPECT_FALSE(again.Read(file));  // 8 bytes left
  // The reads above have moved the position, so it is set again. Starting at 9 leaves fewer than
  // 32 bytes, and the file form reports this with a message different from the device form's.
  file->seek(9);
  try {
    DictionaryHeaderStruct thrown(file);
    ADD_FAILURE() << "a short dictionary header was read from a file";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading dictionary header");
  }

  const DictionaryIndexStruct index(OpenBuffer(Bytes().u32(10).u32(25).get()));
  EXPECT_EQ(index.startOffset, 10u);
  EXPECT_EQ(index.endOffset, 25u);
  try {
    // Only startOffset is present; an index needs both offsets, 8 bytes.
    DictionaryIndexStruct thrown(OpenBuffer(Bytes().u32(10).get()));
    ADD_FAILURE() << "a short dictionary index was read";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading dictionary index");
  }
}

TEST(DuzCoreRecords, FeatureTableRecords) {
  EXPECT_EQ(DuzFeatureStruct().m_vectorSourceIndex, 0xFFFFFFFFu);
  EXPECT_EQ(DuzFeatureStruct().m_attributeOffset, 0xFFFFFFFFu);
  const DuzFeatureStruct feature(OpenBuffer(Bytes().u32(0x07000012).u32(96).get()));
  // Only the low 24 bits are compared: 0x07000012 & 0xFFFFFF drops the top byte 0x07 and leaves
  // 0x12.
  EXPECT_EQ(feature.m_vectorSourceIndex & 0xFFFFFF, 0x12u);
  EXPECT_EQ(feature.m_attributeOffset, 96u);
  const DuzAttributeStruct attribute(OpenBuffer(Bytes().u32(4).u16(0x8602).u8(4).u8(2).get()));
  EXPECT_EQ(attribute.NameIndex, 4u);
  EXPECT_EQ(attribute.Flags, 0x8602);
  EXPECT_EQ(attribute.ValueSize, 4);
  EXPECT_EQ(attribute.ProcessingFlags, DuzAttributeProcessingFlag_ExcludeFromQueries);
  // Both records report a short read with the same message, so one loop checks both. The feature
  // gets 6 of its 8 bytes and the attribute 4 of its 8.
  for (const auto& read : std::vector<std::function<void()>>{
           [] { DuzFeatureStruct f(OpenBuffer(Bytes().u32(1).u16(0).get())); },
           [] { DuzAttributeStruct a(OpenBuffer(Bytes().u32(1).get())); },
       }) {
    try {
      read();
      ADD_FAILURE() << "a short feature table record was read";
    } catch (const DuzException& e) {
      EXPECT_STREQ(e.what(), "Error reading Attribute.");
    }
  }
  // The size passed in governs the read, not the 16 stored in HeaderSize: only 8 bytes are taken,
  // and AttributionIndex and Priority keep their presets. The feature definition header works the
  // other way round and obeys its stored size.
  const DuzVectorSourceHeaderStruct source(OpenBuffer(Bytes().u16(16).u16(8).u32(3).get()), 8);
  EXPECT_EQ(source.HeaderSize, 16);
  EXPECT_EQ(source.NameIndex, 3u);
  EXPECT_EQ(source.AttributionIndex, 0u);
  EXPECT_EQ(source.Priority, 0.0f);
  try {
    // The 32 zero bytes rule out a short device as the cause; the negative size alone makes the
    // read fail.
    DuzVectorSourceHeaderStruct thrown(OpenBuffer(Bytes().zeros(32).get()), -1);
    ADD_FAILURE() << "a negative 64-bit size was read";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Error reading Vector Source Header.");
  }
}

TEST(DuzByteOrderOfRecords, FieldsTurnAroundOnTheirOwnWidths) {
  DuzAttributeStruct a;
  a.NameIndex = 0x11223344;
  a.Flags = 0x5566;
  a.ValueSize = 0x77;
  a.ProcessingFlags = 0x88;
  // Called directly, so the swap is tested on a host of either byte order. Each field is reversed
  // within its own width: 0x5566 becomes 0x6655, the single bytes stay, and nothing crosses into a
  // neighbouring field.
  ByteOrder::SwapFields(a);
  EXPECT_EQ(a.NameIndex, 0x44332211u);
  EXPECT_EQ(a.Flags, 0x6655);
  EXPECT_EQ(a.ValueSize, 0x77);
  EXPECT_EQ(a.ProcessingFlags, 0x88);
  DictionaryHeaderStruct d;
  d.Uuid.data[0] = 1;
  d.Uuid.data[15] = 2;
  d.Reserved = 0x0102030405060708ull;
  ByteOrder::SwapFields(d);
  EXPECT_EQ(d.Uuid.data[0], 1);  // an identity stays in file order
  EXPECT_EQ(d.Uuid.data[15], 2);
  EXPECT_EQ(d.Reserved, 0x0807060504030201ull);
  const unsigned char raw[4] = {0x78, 0x56, 0x34, 0x12};
  // The first byte is the lowest: 0x78 + (0x56 << 8) + (0x34 << 16) + (0x12 << 24). The second
  // argument is the number of bytes used, so 2 gives 0x5678.
  EXPECT_EQ(ByteOrder::LoadLittle(raw, 4), 0x12345678u);
  EXPECT_EQ(ByteOrder::LoadLittle(raw, 2), 0x5678u);
  // These rules are checked while compiling, so a break stops the build instead of failing a test.
  // Here 4 + 16 + 8 = 28.
  static_assert(ByteOrder::LayoutSize("4g8") == 28);
  // One unknown character makes the size of the whole layout 0, not the 4 of the part before it.
  static_assert(ByteOrder::LayoutSize("4x") == 0);
  // Aligned means that each field starts at a multiple of its width. In "2114" the fields start at
  // 0, 2, 3 and 4; in "14" the 4-byte field would start at 1.
  static_assert(ByteOrder::LayoutAligned("2114"));
  static_assert(!ByteOrder::LayoutAligned("14"));
}

TEST(DuzExceptions, SiblingsCarryTheirMessages) {
  bool asDuz = false;
  std::string message;
  // The inner handler would catch the exception if it derived from DuzException, leaving `message`
  // empty. Passing on to the outer handler proves the two classes are siblings, so code that
  // catches only DuzException does not see tide and current errors.
  try {
    try {
      throw DuzTideCurrentException("Station index out of range.");
    } catch (DuzException&) {
      asDuz = true;
    }
  } catch (DuzTideCurrentException& e) {
    message = e.what();
  }
  EXPECT_FALSE(asDuz);
  EXPECT_EQ(message, "Station index out of range.");
  bool notImplementedAsDuz = false;
  try {
    try {
      throw DuzNotImplementedException();
    } catch (DuzException&) {
      notImplementedAsDuz = true;
    }
  } catch (const std::exception& e) {
    message = e.what();
  }
  EXPECT_FALSE(notImplementedAsDuz);
  EXPECT_EQ(message, "Not implemented yet!");
  // A message built from a QString outlives the QString and every copy of
  // the exception keeps it; characters outside ASCII become '?'.
  DuzException copy("x");
  {
    QString text = QStringLiteral("can't open /card/lake.k01 \u00e9");
    const DuzException original(text);
    // Emptying the QString while the exception still exists would expose a message that merely
    // pointed into it.
    text.clear();
    copy = original;
  }
  EXPECT_STREQ(copy.what(), "can't open /card/lake.k01 ?");
  const DuzException literal("Invalid offset");
  // The same check for copy construction, from an exception built with a plain literal.
  const DuzException copied(literal);
  EXPECT_STREQ(copied.what(), "Invalid offset");
}

}  // namespace

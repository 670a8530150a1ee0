// The tide, current and sun/moon records, the coded prediction records, the
// attribute value lists' and the contour intervals' records.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tovrine/DuzFileStructs.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::OpenBuffer;

namespace {

// NaN never compares equal, even to itself, so the presets are checked by bit pattern rather than
// by value.
constexpr UInt64 kNaNBits = 0x7FF8000000000000ull;

// Builds one 64-byte station: the size field, three indices (to byte 16), two doubles (to 32), two
// 16-bit fields (to 36), six indices (to 60) and 4 zero bytes. The length stays 64 whatever
// structSize claims, so callers trim or extend it themselves. The marker shifts the indices and
// the latitude but not the longitude or flags: with marker 100 the latitude is 150.5 and the last
// index 115.
Bytes StationBytes(Int32 structSize, int marker) {
  Bytes b;
  b.i32(structSize).u32(1 + marker).u32(2 + marker).u32(3 + marker).f64(50.5 + marker).f64(-1.25).u16(1).u16(0);
  for (int i = 0; i < 6; ++i) b.u32(static_cast<std::uint32_t>(10 + i + marker));
  b.zeros(4);
  return b;
}

TEST(DuzTideRecords, StationSizes) {
  const DuzTideStationStruct presets;
  EXPECT_EQ(std::bit_cast<UInt64>(presets.Latitude), kNaNBits);
  EXPECT_EQ(std::bit_cast<UInt64>(presets.Longitude), kNaNBits);
  EXPECT_EQ(presets.SunEventsIndex, 0xFFFFFFFFu);
  // Stored 72 bytes: 64 taken, 8 skipped.
  Bytes two;
  // The 8 bytes between the records are all ones, so a reader that stopped after 64 bytes would
  // take them for the second record's size and first index. Two strides of 72 give the final
  // position of 144.
  two.raw(StationBytes(72, 0).get()).u64(0xFFFFFFFFFFFFFFFFull).raw(StationBytes(72, 100).get()).zeros(8);
  auto buffer = OpenBuffer(two.get());
  const DuzTideStationStruct first(buffer, 72);
  const DuzTideStationStruct second(buffer, 72);
  EXPECT_EQ(first.NameStrIndex, 2u);
  EXPECT_EQ(first.SunEventsIndex, 15u);
  EXPECT_EQ(second.IdStrIndex, 101u);
  EXPECT_DOUBLE_EQ(second.Latitude, 150.5);
  EXPECT_EQ(buffer->pos(), 144);
  // Stored 36 bytes: the datum and the five prediction and event indices keep presets.
  const DuzTideStationStruct s36(OpenBuffer(StationBytes(36, 0).get()), 36);
  EXPECT_DOUBLE_EQ(s36.Longitude, -1.25);
  EXPECT_EQ(s36.Flags, 1);
  // These six indices lie at bytes 36 to 59, past the stored size, although the buffer does hold
  // values for them.
  for (UInt32 index : {s36.DatumIndex, s36.IntervalPredictionsIndex, s36.ExtremePredictionsIndex,
                       s36.CurrentPredictionsIndex, s36.MoonEventsIndex, s36.SunEventsIndex}) {
    EXPECT_EQ(index, 0xFFFFFFFFu);
  }
  // Stored 16 bytes: the position stays the NaN preset.
  const DuzTideStationStruct s16(OpenBuffer(StationBytes(16, 0).get()), 16);
  // Sixteen bytes cover the size field and the three string indices, so the third index, 3, is the
  // last value taken.
  EXPECT_EQ(s16.ReferenceIdStrIndex, 3u);
  EXPECT_EQ(std::bit_cast<UInt64>(s16.Latitude), kNaNBits);
  EXPECT_EQ(std::bit_cast<UInt64>(s16.Longitude), kNaNBits);
  // A block whose first record says 60: every record 60 bytes on.
  Bytes block;
  // Cutting each record to 60 bytes drops the trailing zeros and puts the second record's size
  // field at byte 60.
  block.raw(StationBytes(60, 0).get().left(60)).raw(StationBytes(60, 200).get().left(60));
  buffer = OpenBuffer(block.get());
  // The caller asks for 64 bytes here, but StructSize comes from the data and is 60. That stored
  // value is then the stride for reading the block again.
  const DuzTideStationStruct head(buffer, 64);
  // The head read moved the position, so the block has to be rewound before its records are read
  // in turn.
  buffer->seek(0);
  DuzTideStationStruct a, b;
  ASSERT_TRUE(a.Read(buffer, head.StructSize));
  ASSERT_TRUE(b.Read(buffer, head.StructSize));
  EXPECT_EQ(a.SunEventsIndex, 15u);
  EXPECT_EQ(b.SunEventsIndex, 215u);
  EXPECT_EQ(buffer->pos(), 120);
  // A short station: the tide family's exception, which a catch of the
  // engine's general one does not take.
  bool asDuz = false;
  // Stays empty if nothing is thrown, which makes the message comparison below fail as well.
  std::string message;
  try {
    try {
      DuzTideStationStruct thrown(OpenBuffer(StationBytes(64, 0).get().left(40)), 64);
    } catch (DuzException&) {
      // Reached only if the exception thrown is a DuzException or derives from it; the tide
      // exception has to pass this handler and reach the outer one.
      asDuz = true;
    }
  } catch (const DuzTideCurrentException& e) {
    message = e.what();
  }
  EXPECT_FALSE(asDuz);
  EXPECT_EQ(message, "Error reading tide station struct.");
}

// Builds a 48-byte header. The start time ends at byte 16, the start height at 20, the interval at
// 40 and the datum offset at 48; the size tests below cut at these borders.
Bytes PredictionBytes() {
  Bytes b;
  b.u16(48).u16(DuzTideEncoding_Interval001).u32(DuzTidePredictionsFlags_FirstHigh).i64(1700000000000).i32(12000);
  b.i32(10).i32(-50).zeros(4).i64(600000).i32(2).i32(-300);
  return b;
}

TEST(DuzTideRecords, PredictionAndEventHeaders) {
  const DuzTidePredictionHeaderStruct tide(PredictionBytes().get(), 48);
  EXPECT_EQ(tide.Encoding, DuzTideEncoding_Interval001);
  EXPECT_EQ(tide.StartDateTime.ToDuzDateTime().m_msecSinceEpoch, 1700000000000);
  EXPECT_EQ(tide.StartHeight.ToDuzHeight().ToInt(), 12000);
  EXPECT_EQ(tide.HeightDelta.Value, -50);
  EXPECT_EQ(tide.Interval.ToDuzTimeSpan().m_milliseconds, 600000);
  EXPECT_EQ(tide.MllwDatumOffset.Value, -300);
  // A shorter header leaves the rest cleared.
  const DuzTidePredictionHeaderStruct shortTide(PredictionBytes().get(), 16);
  EXPECT_EQ(shortTide.StartDateTime.MSecsSinceEpoch, 1700000000000);
  // The start height begins at byte 16, exactly where the short header ends, so it reads 0 and not
  // the 12000 present in the bytes.
  EXPECT_EQ(shortTide.StartHeight.Value, 0);
  EXPECT_EQ(shortTide.MllwDatumOffset.Value, 0);
  // From a buffer with the size rule.
  auto buffer = OpenBuffer(PredictionBytes().u32(1).get());
  const DuzTidePredictionHeaderStruct viaBuffer(buffer, 48);
  EXPECT_EQ(viaBuffer.IntervalFactor, 2);
  // Four more bytes follow the header in this buffer; the position shows that they were left
  // unread.
  EXPECT_EQ(buffer->pos(), 48);
  // A 64-byte current blob with size 48: 48 bytes copied; a negative size
  // compares as larger than the record.
  Bytes current;
  // The fields up to the ebb direction fill 32 bytes. The next line adds the interval, the start
  // speed and six zeros, which end at byte 48, before 16 nonzero filler bytes.
  current.u16(48).u16(DuzTideEncoding_Current001).u32(0).i64(5).i32(30000).i32(3).i32(4).u16(90).u16(270);
  current.i64(60000).i16(-12).zeros(6).ramp(16, 1);
  for (Int32 size : {48, -1}) {
    const DuzCurrentPredictionHeaderStruct c(current.get(), size);
    EXPECT_EQ(c.Depth.ToDuzDepth().ToInt(), 30000);
    EXPECT_EQ(c.EbbDirection, 270);
    EXPECT_EQ(c.StartSpeed, -12);
    EXPECT_EQ(c.pad[5], 0);
  }
  Bytes events;
  events.u16(32).u16(DuzTideEncoding_RiseSet001).u32(DuzTidePredictionsFlags_FirstRise).i64(86400000).i64(1000).i32(60).zeros(4);
  const DuzMoonSunEventsHeaderStruct sun(events.get(), 32);
  EXPECT_EQ(sun.Encoding, DuzTideEncoding_RiseSet001);
  EXPECT_EQ(sun.PositiveDeltaFactor.Milliseconds, 1000);
  EXPECT_EQ(sun.DeltaFactor, 60);
  // The first 24 bytes end with PositiveDeltaFactor, so DeltaFactor keeps its cleared value
  // although 60 is stored next.
  const DuzMoonSunEventsHeaderStruct moon(OpenBuffer(events.get()), 24);
  EXPECT_EQ(moon.PositiveDeltaFactor.Milliseconds, 1000);
  EXPECT_EQ(moon.DeltaFactor, 0);

  struct Thrown {
    const char* message;
    std::function<void()> read;
  };
  // Each read is wrapped in a lambda so that the constructor throws inside the try block of the
  // loop and not while the table is built. The inputs cover lengths one byte short (47 of 48, 31
  // of 32), an empty array and a null device.
  const std::vector<Thrown> failures = {
      {"Error reading tide prediction header struct.", [] { DuzTidePredictionHeaderStruct h(QByteArray(40, '\0'), 48); }},
      {"Error reading tide prediction header struct.", [] { DuzTidePredictionHeaderStruct h(QByteArray(), 48); }},
      {"Error reading tide prediction header struct.",
       [] { DuzTidePredictionHeaderStruct h(OpenBuffer(QByteArray(40, '\0')), 48); }},
      {"Error reading current prediction header struct.", [] { DuzCurrentPredictionHeaderStruct h(QByteArray(47, '\0'), 48); }},
      {"Error reading sun/moon header struct.", [] { DuzMoonSunEventsHeaderStruct h(QByteArray(31, '\0'), 32); }},
      {"Error reading sun/moon header struct.", [] { DuzMoonSunEventsHeaderStruct h(DuzDevicePtr(), 32); }},
  };
  // The two nested handlers check both the message and that a DuzException handler does not catch
  // the failure. A read that does not throw leaves the message empty and fails the comparison.
  for (const Thrown& t : failures) {
    bool asDuz = false;
    std::string message;
    try {
      try {
        t.read();
      } catch (DuzException&) {
        asDuz = true;
      }
    } catch (const DuzTideCurrentException& e) {
      message = e.what();
    }
    EXPECT_FALSE(asDuz) << t.message;
    EXPECT_EQ(message, t.message);
  }
}

TEST(DuzTideRecords, CodedRecordsByIndex) {
  // Four 16-bit values and one stray byte, 9 bytes in all. Read as 4-byte records this holds two,
  // as 2-byte records four, and the stray byte never completes another.
  const QByteArray blob = Bytes().i16(10).i16(-20).i16(30).i16(-40).u8(0xFF).get();
  DuzTideExtremes001Prediction e;
  ASSERT_TRUE(e.Read(blob, 1));
  EXPECT_EQ(e.Interval, 30);
  EXPECT_EQ(e.HeightDelta, -40);
  // Past the array (the third record would need 12 bytes of 9): nothing copied.
  EXPECT_FALSE(e.Read(blob, 2));
  EXPECT_FALSE(e.Read(blob, -1));
  // Multiplied by 4 in 32 bits this index would wrap to -4 and the record would seem to end at
  // byte 0, inside the array. The bounds check must not be misled by that.
  EXPECT_FALSE(e.Read(blob, 0x7FFFFFFF));
  EXPECT_FALSE(e.Read(QByteArray(), 0));
  // The refused reads left the values of the earlier successful one in place.
  EXPECT_EQ(e.Interval, 30);
  DuzTideCurrent001Prediction c;
  ASSERT_TRUE(c.Read(Bytes().i16(-7).i8(-3).u8(0).get(), 0));
  EXPECT_EQ(c.Interval, -7);
  EXPECT_EQ(c.Speed, -3);
  DuzMoonSun001Prediction m;
  EXPECT_FALSE(m.Read(blob, 4));  // bytes 8 and 9 would be needed: the array has 9
  ASSERT_TRUE(m.Read(blob, 3));    // the last whole record
  // Bytes 6 and 7 hold -40; this record's interval is unsigned, so the same bits read as 65496, or
  // 0xFFD8.
  EXPECT_EQ(m.Interval, 0xFFD8);
  DuzMoonPhase001Prediction p;
  ASSERT_TRUE(p.Read(blob, 0));
  EXPECT_EQ(p.Interval, 10);
}

TEST(DuzTideRecords, EnumAndContourRecords) {
  // The first value is the stored size, 8, so the record ends after the second value and the 5
  // stays unread.
  auto buffer = OpenBuffer(Bytes().i32(8).i32(16).i32(5).get());
  const DuzEnumCollectionHeaderStruct collection(buffer);
  EXPECT_EQ(collection.DuzEnumHeaderSize, 16);
  EXPECT_EQ(collection.Count, 0);  // beyond the stored 8 bytes
  EXPECT_EQ(buffer->pos(), 8);
  // Eight bytes cover the two dictionary indices. The 9 and 100 behind them are not taken, so
  // Count stays 0 and Offset keeps its preset of -1.
  const DuzEnumHeaderStruct shortEnum(OpenBuffer(Bytes().u32(4).u32(5).i32(9).i32(100).get()), 8);
  EXPECT_EQ(shortEnum.NameDictionaryIndex, 4u);
  EXPECT_EQ(shortEnum.Count, 0);
  EXPECT_EQ(shortEnum.Offset, -1);
  const DuzEnumHeaderStruct presets;
  EXPECT_EQ(presets.DescriptionDictionaryIndex, 0xFFFFFFFFu);

  buffer = OpenBuffer(Bytes().i32(20).i32(20).i32(12).i32(2).u32(0).get());
  const DuzContourIntervalSetCollectionHeaderStruct sets(buffer);
  EXPECT_EQ(sets.DuzIntervalSize, 12);
  EXPECT_EQ(sets.Count, 2);
  EXPECT_EQ(buffer->pos(), 20);
  const DuzContourIntervalSetHeaderStruct setPresets;
  EXPECT_EQ(setPresets.Units, DuzDepthUnits_Meters);
  EXPECT_EQ(setPresets.MinLevel, -1);
  EXPECT_TRUE(setPresets.ShallowDepth.IsInvalid());
  // The size of 16 ends just before the count. The stored 4 is therefore ignored and Count stays
  // 0.
  const DuzContourIntervalSetHeaderStruct set(
      OpenBuffer(Bytes().u8(DuzDepthUnits_Feet).zeros(3).i32(2).i32(9).i32(30480).i32(4).get()), 16);
  EXPECT_EQ(set.Units, DuzDepthUnits_Feet);
  EXPECT_EQ(set.MaxLevel, 9);
  EXPECT_EQ(set.ShallowDepth.ToInt(), 30480);
  EXPECT_EQ(set.Count, 0);  // the set has no intervals
  // Eight bytes hold the two depths of the range. The 50000 behind them is not read, and the
  // interval keeps its invalid preset.
  const DuzContourIntervalStruct interval(OpenBuffer(Bytes().i32(0).i32(100000).i32(50000).get()), 8);
  EXPECT_EQ(interval.MaxDepth.ToInt(), 100000);
  EXPECT_TRUE(interval.Interval.IsInvalid());

  struct Thrown {
    const char* message;
    std::function<void()> read;
  };
  // Unlike the tide headers above, these records report failure as a DuzException. The collection
  // headers take their size from the data, so they fail either on fewer than 4 bytes or when the
  // stored size, here 16, exceeds what follows.
  const std::vector<Thrown> failures = {
      {"Error reading DuzEnumCollectionHeader", [] { DuzEnumCollectionHeaderStruct h(OpenBuffer(QByteArray(3, '\0'))); }},
      {"Error reading DuzEnumHeaderStruct", [] { DuzEnumHeaderStruct h(OpenBuffer(QByteArray(15, '\0')), 16); }},
      {"Error reading DuzContourIntervalSetCollectionHeaderStruct",
       [] { DuzContourIntervalSetCollectionHeaderStruct h(OpenBuffer(Bytes().i32(16).get())); }},
      {"Error reading DuzContourIntervalSetHeaderStruct",
       [] { DuzContourIntervalSetHeaderStruct h(OpenBuffer(QByteArray(4, '\0')), 20); }},
      {"Error reading DuzContourIntervalStruct", [] { DuzContourIntervalStruct h(DuzDevicePtr(), 12); }},
  };
  for (const Thrown& t : failures) {
    try {
      t.read();
      // Without this line a constructor that returned normally would pass unnoticed, since the
      // message check sits in the handler.
      ADD_FAILURE() << "no failure for " << t.message;
    } catch (const DuzException& e) {
      EXPECT_STREQ(e.what(), t.message);
    }
  }
}

}  // namespace

// The fixed records of the tide blocks (stations, prediction and event
// headers, the coded prediction records), of the attribute value lists and
// of the contour intervals. The tide, current and sun/moon constructors throw
// DuzTideCurrentException; the enum and contour ones DuzException.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzReadStruct.h"
#include "tovrine/DuzTypes.h"

#include <QBuffer>
#include <QByteArray>
#include <QSharedPointer>

namespace DuzLib {

using DuzStationFlags = UInt16;

// The quiet NaN 0x7FF8000000000000, the preset of a station's position.
double DuzTideStationNaN();

// One tide or current station of the station block.
struct DuzTideStationStruct {
  static constexpr char kLayout[] = "4444" "88" "22" "444444" "1111";
  DuzTideStationStruct() { SetPresets(); }
  // Throws DuzTideCurrentException "Error reading tide station struct.".
  DuzTideStationStruct(const QSharedPointer<QBuffer>& buffer, Int32 size);
  // The size rule at `size`, compared as an Int32 size (a value outside 32
  // bits counts as larger than any record).
  bool Read(const QSharedPointer<QBuffer>& buffer, Int64 size);

  Int32 StructSize;
  UInt32 IdStrIndex;
  UInt32 NameStrIndex;
  UInt32 ReferenceIdStrIndex;
  double Latitude;
  double Longitude;
  DuzStationFlags Flags;
  UInt16 reserved;
  UInt32 DatumIndex;
  UInt32 IntervalPredictionsIndex;
  UInt32 ExtremePredictionsIndex;
  UInt32 CurrentPredictionsIndex;
  UInt32 MoonEventsIndex;
  UInt32 SunEventsIndex;
  byte pad[4];

 private:
  void SetPresets();
};
DUZ_RECORD_SIZE(DuzTideStationStruct, 64);

enum DuzTideEncoding : UInt16 {
  DuzTideEncoding_Unknown = 0,
  DuzTideEncoding_Interval001 = 1,
  DuzTideEncoding_Extremes001 = 2,
  DuzTideEncoding_Moon001 = 3,
  DuzTideEncoding_RiseSet001 = 4,
  DuzTideEncoding_MoonPhase001 = 5,
  DuzTideEncoding_Current001 = 6,
  DuzTideEncoding_Extremes002 = 7,
  DuzTideEncoding_CurrentInterval001 = 8,
};

enum DuzTidePredictionsFlags : UInt32 {
  DuzTidePredictionsFlags_None = 0,
  DuzTidePredictionsFlags_qCompressed = 1,
  DuzTidePredictionsFlags_FirstHigh = 2,
  DuzTidePredictionsFlags_FirstLow = 4,
  DuzTidePredictionsFlags_FirstRise = 8,
  DuzTidePredictionsFlags_FirstSet = 16,
  DuzTidePredictionsFlags_FirstUp = 32,
  DuzTidePredictionsFlags_FirstDown = 64,
  DuzTidePredictionsFlags_FirstNew = 128,
  DuzTidePredictionsFlags_FirstFirstQuarter = 256,
  DuzTidePredictionsFlags_FirstFull = 512,
  DuzTidePredictionsFlags_FirstThirdQuarter = 1024,
  DuzTidePredictionsFlags_FirstFlood = 2048,
  DuzTidePredictionsFlags_FirstSlack = 4096,
  DuzTidePredictionsFlags_FirstEbb = 8192,
};

// The prediction and event headers are cleared before they are read, so a
// short header leaves every field it does not reach 0 (Encoding Unknown).

// The header of a tide height blob.
struct DuzTidePredictionHeaderStruct {
  static constexpr char kLayout[] = "224" "8" "444" "1111" "8" "44";
  DuzTidePredictionHeaderStruct() = default;
  // From memory: the first min(size, 48) bytes of the blob.
  DuzTidePredictionHeaderStruct(const QByteArray& blob, Int32 size);
  // The size rule at `size` (callers pass 48).
  DuzTidePredictionHeaderStruct(const QSharedPointer<QBuffer>& buffer, Int32 size);

  UInt16 HeaderSize = 0;
  UInt16 Encoding = DuzTideEncoding_Unknown;
  UInt32 Flags = 0;  // DuzTidePredictionsFlags
  DuzDateTimeStruct StartDateTime{0};
  DuzHeightStruct StartHeight{0};
  Int32 HeightFactor = 0;
  DuzHeightStruct HeightDelta{0};
  byte pad[4] = {};
  DuzTimeSpanStruct Interval{0};
  Int32 IntervalFactor = 0;
  DuzHeightStruct MllwDatumOffset{0};
};
DUZ_RECORD_SIZE(DuzTidePredictionHeaderStruct, 48);

// The header of a current blob.
struct DuzCurrentPredictionHeaderStruct {
  static constexpr char kLayout[] = "224" "8" "444" "22" "8" "2" "111111";
  DuzCurrentPredictionHeaderStruct() = default;
  // From memory: the first min(size, 48) bytes of the blob.
  DuzCurrentPredictionHeaderStruct(const QByteArray& blob, Int32 size);

  UInt16 HeaderSize = 0;
  UInt16 Encoding = DuzTideEncoding_Unknown;
  UInt32 Flags = 0;
  DuzDateTimeStruct StartDateTime{0};
  DuzDepthStruct Depth{0};
  Int32 SpeedFactor = 0;
  Int32 IntervalFactor = 0;
  UInt16 FloodDirection = 0;
  UInt16 EbbDirection = 0;
  DuzTimeSpanStruct Interval{0};
  Int16 StartSpeed = 0;
  byte pad[6] = {};
};
DUZ_RECORD_SIZE(DuzCurrentPredictionHeaderStruct, 48);

// The header of a sun or moon event blob and of the moon phase table.
struct DuzMoonSunEventsHeaderStruct {
  static constexpr char kLayout[] = "224" "8" "8" "4" "1111";
  DuzMoonSunEventsHeaderStruct() = default;
  // From memory: the first min(size, 32) bytes of the blob.
  DuzMoonSunEventsHeaderStruct(const QByteArray& blob, Int32 size);
  // The size rule at `size` (callers pass 32).
  DuzMoonSunEventsHeaderStruct(const DuzDevicePtr& device, Int32 size);

  UInt16 HeaderSize = 0;
  UInt16 Encoding = DuzTideEncoding_Unknown;
  UInt32 Flags = 0;
  DuzDateTimeStruct StartDateTime{0};
  DuzTimeSpanStruct PositiveDeltaFactor{0};
  Int32 DeltaFactor = 0;
  byte pad[4] = {};
};
DUZ_RECORD_SIZE(DuzMoonSunEventsHeaderStruct, 32);

// The coded prediction records, taken from a blob by index (counted from the
// blob's first byte). An index whose record is not wholly inside the array
// copies nothing and answers false.
struct DuzTideExtremes001Prediction {
  static constexpr char kLayout[] = "22";
  bool Read(const QByteArray& blob, int index);
  Int16 Interval = 0;
  Int16 HeightDelta = 0;
};
DUZ_RECORD_SIZE(DuzTideExtremes001Prediction, 4);

struct DuzTideCurrent001Prediction {
  static constexpr char kLayout[] = "211";
  bool Read(const QByteArray& blob, int index);
  Int16 Interval = 0;
  sbyte Speed = 0;
  byte pad = 0;
};
DUZ_RECORD_SIZE(DuzTideCurrent001Prediction, 4);

struct DuzMoonSun001Prediction {
  static constexpr char kLayout[] = "2";
  bool Read(const QByteArray& blob, int index);
  UInt16 Interval = 0;
};
DUZ_RECORD_SIZE(DuzMoonSun001Prediction, 2);

struct DuzMoonPhase001Prediction {
  static constexpr char kLayout[] = "2";
  bool Read(const QByteArray& blob, int index);
  UInt16 Interval = 0;
};
DUZ_RECORD_SIZE(DuzMoonPhase001Prediction, 2);

// The header of the attribute value lists block (its size peeked).
struct DuzEnumCollectionHeaderStruct {
  static constexpr char kLayout[] = "444";
  DuzEnumCollectionHeaderStruct() = default;
  // Throws "Error reading DuzEnumCollectionHeader".
  explicit DuzEnumCollectionHeaderStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Int32 DuzEnumCollectionHeaderSize = 0;
  Int32 DuzEnumHeaderSize = 0;
  Int32 Count = 0;
};
DUZ_RECORD_SIZE(DuzEnumCollectionHeaderStruct, 12);

// One attribute value list, read at DuzEnumHeaderSize.
struct DuzEnumHeaderStruct {
  static constexpr char kLayout[] = "4444";
  DuzEnumHeaderStruct() = default;
  // Throws "Error reading DuzEnumHeaderStruct".
  DuzEnumHeaderStruct(const DuzDevicePtr& device, Int32 size);
  bool Read(const DuzDevicePtr& device, Int32 size);

  UInt32 NameDictionaryIndex = 0xFFFFFFFF;
  UInt32 DescriptionDictionaryIndex = 0xFFFFFFFF;
  Int32 Count = 0;
  Int32 Offset = -1;
};
DUZ_RECORD_SIZE(DuzEnumHeaderStruct, 16);

// The header of the contour intervals block (its size peeked).
struct DuzContourIntervalSetCollectionHeaderStruct {
  static constexpr char kLayout[] = "4444";
  DuzContourIntervalSetCollectionHeaderStruct() = default;
  // Throws "Error reading DuzContourIntervalSetCollectionHeaderStruct".
  explicit DuzContourIntervalSetCollectionHeaderStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  Int32 DuzContourIntervalSetCollectionHeaderSize = 0;
  Int32 DuzContourIntervalSetHeaderSize = 0;
  Int32 DuzIntervalSize = 0;
  Int32 Count = 0;
};
DUZ_RECORD_SIZE(DuzContourIntervalSetCollectionHeaderStruct, 16);

// One set of contour intervals, read at DuzContourIntervalSetHeaderSize;
// Count intervals follow it.
struct DuzContourIntervalSetHeaderStruct {
  static constexpr char kLayout[] = "1111" "4444";
  DuzContourIntervalSetHeaderStruct() = default;
  // Throws "Error reading DuzContourIntervalSetHeaderStruct".
  DuzContourIntervalSetHeaderStruct(const DuzDevicePtr& device, Int32 size);
  bool Read(const DuzDevicePtr& device, Int32 size);

  byte Units = DuzDepthUnits_Meters;
  byte pad[3] = {};
  Int32 MinLevel = -1;
  Int32 MaxLevel = -1;
  DuzDepth ShallowDepth;
  Int32 Count = 0;
};
DUZ_RECORD_SIZE(DuzContourIntervalSetHeaderStruct, 20);

// One contour interval, read at DuzIntervalSize.
struct DuzContourIntervalStruct {
  static constexpr char kLayout[] = "444";
  DuzContourIntervalStruct() = default;
  // Throws "Error reading DuzContourIntervalStruct".
  DuzContourIntervalStruct(const DuzDevicePtr& device, Int32 size);
  bool Read(const DuzDevicePtr& device, Int32 size);

  DuzDepth MinDepth;
  DuzDepth MaxDepth;
  DuzDepth Interval;
};
DUZ_RECORD_SIZE(DuzContourIntervalStruct, 12);

}  // namespace DuzLib

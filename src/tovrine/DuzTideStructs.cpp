/*
 * Fills the fixed-layout records of the tide data and of the attribute and contour lists from byte
 * arrays or devices. The constructors turn a failed read into an exception, while the Read methods
 * report it as false and leave the decision to the caller. Station records start from presets and
 * prediction headers from zeros. The small coded records are copied out of a blob by index,
 * without a device.
 */
#include "tovrine/DuzTideStructs.h"

#include <bit>
#include <cstring>
#include <limits>

namespace DuzLib {

// Built from its bits, so the result is the same quiet NaN everywhere. It compares unequal even to
// itself, so test for it with an isnan check and not with ==.
double DuzTideStationNaN() { return std::bit_cast<double>(UInt64{0x7FF8000000000000ull}); }

// ---- Stations ------------------------------------------------------------------------

void DuzTideStationStruct::SetPresets() {
  // The clearing must come first, as it would wipe the presets below. Those replace zeros that
  // could pass for real data: 0 is a valid latitude and longitude, and also a valid index.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  Latitude = DuzTideStationNaN();
  Longitude = DuzTideStationNaN();
  DatumIndex = 0xFFFFFFFF;
  IntervalPredictionsIndex = 0xFFFFFFFF;
  ExtremePredictionsIndex = 0xFFFFFFFF;
  CurrentPredictionsIndex = 0xFFFFFFFF;
  MoonEventsIndex = 0xFFFFFFFF;
  SunEventsIndex = 0xFFFFFFFF;
}

DuzTideStationStruct::DuzTideStationStruct(const QSharedPointer<QBuffer>& buffer, Int32 size) {
  SetPresets();
  if (!Read(buffer, size)) throw DuzTideCurrentException("Error reading tide station struct.");
}

// Applies no presets itself; the constructor above calls SetPresets before it reads.
bool DuzTideStationStruct::Read(const QSharedPointer<QBuffer>& buffer, Int64 size) {
  Int32 n = -1;
  // A size that does not fit Int32 is passed on as -1 and not cut down. A plain cast would turn
  // 4294967360 into 64, which looks like a sensible record size.
  if (size >= std::numeric_limits<Int32>::min() && size <= std::numeric_limits<Int32>::max()) {
    n = static_cast<Int32>(size);
  }
  return ReadStruct(*this, n, DuzDevicePtr(buffer));
}

// ---- Prediction and event headers ------------------------------------------------------

namespace {

// Clears the whole record before reading, so bytes the read does not fill are 0 and not leftover
// memory. T must be a plain struct that can be overwritten bytewise.
template <typename T>
bool HeaderFromBlob(T& record, const QByteArray& blob, Int32 size) {
  std::memset(static_cast<void*>(&record), 0, sizeof(T));
  return ReadFromMemory(record, blob, size);
}

template <typename T>
bool HeaderFromDevice(T& record, const DuzDevicePtr& device, Int32 size) {
  std::memset(static_cast<void*>(&record), 0, sizeof(T));
  return ReadStruct(record, size, device);
}

// Copies record `index` from a packed array that starts at byte 0 of the blob, so any header must
// already be cut off. On false the record is left as it was.
template <typename T>
bool CodedFromBlob(T& record, const QByteArray& blob, int index) {
  if (index < 0 || blob.isNull()) return false;
  // Computed in 64 bits so that a large index cannot overflow. For a T of 4 bytes and a blob of
  // 10, index 1 covers bytes 4 to 7 and is read, while index 2 would end at 12 and is refused.
  const Int64 at = static_cast<Int64>(index) * static_cast<Int64>(sizeof(T));
  if (at + static_cast<Int64>(sizeof(T)) > blob.size()) return false;
  // Copying avoids reading a record in place at an address that may not be aligned for it; the
  // byte order is put right afterwards, on the copy.
  std::memcpy(static_cast<void*>(&record), blob.constData() + at, sizeof(T));
  ByteOrder::LittleToHost(record);
  return true;
}

}  // namespace

// The exception type matters here: DuzTideStation leaves out a series whose header raises
// DuzTideCurrentException, but lets the DuzException of an unreadable encoding through.
DuzTidePredictionHeaderStruct::DuzTidePredictionHeaderStruct(const QByteArray& blob, Int32 size) {
  if (!HeaderFromBlob(*this, blob, size)) throw DuzTideCurrentException("Error reading tide prediction header struct.");
}

DuzTidePredictionHeaderStruct::DuzTidePredictionHeaderStruct(const QSharedPointer<QBuffer>& buffer, Int32 size) {
  if (!HeaderFromDevice(*this, buffer, size)) {
    throw DuzTideCurrentException("Error reading tide prediction header struct.");
  }
}

DuzCurrentPredictionHeaderStruct::DuzCurrentPredictionHeaderStruct(const QByteArray& blob, Int32 size) {
  if (!HeaderFromBlob(*this, blob, size)) {
    throw DuzTideCurrentException("Error reading current prediction header struct.");
  }
}

DuzMoonSunEventsHeaderStruct::DuzMoonSunEventsHeaderStruct(const QByteArray& blob, Int32 size) {
  if (!HeaderFromBlob(*this, blob, size)) throw DuzTideCurrentException("Error reading sun/moon header struct.");
}

DuzMoonSunEventsHeaderStruct::DuzMoonSunEventsHeaderStruct(const DuzDevicePtr& device, Int32 size) {
  if (!HeaderFromDevice(*this, device, size)) throw DuzTideCurrentException("Error reading sun/moon header struct.");
}

bool DuzTideExtremes001Prediction::Read(const QByteArray& blob, int index) { return CodedFromBlob(*this, blob, index); }
bool DuzTideCurrent001Prediction::Read(const QByteArray& blob, int index) { return CodedFromBlob(*this, blob, index); }
bool DuzMoonSun001Prediction::Read(const QByteArray& blob, int index) { return CodedFromBlob(*this, blob, index); }
bool DuzMoonPhase001Prediction::Read(const QByteArray& blob, int index) { return CodedFromBlob(*this, blob, index); }

// ---- Attribute value lists and contour intervals ------------------------------------------

DuzEnumCollectionHeaderStruct::DuzEnumCollectionHeaderStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading DuzEnumCollectionHeader");
}

// Takes no size from the caller, unlike the sized records further down.
bool DuzEnumCollectionHeaderStruct::Read(const DuzDevicePtr& device) {
  return ReadPeeked<DuzEnumCollectionHeaderStruct, Int32>(*this, device, false);
}

DuzContourIntervalSetCollectionHeaderStruct::DuzContourIntervalSetCollectionHeaderStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading DuzContourIntervalSetCollectionHeaderStruct");
}

bool DuzContourIntervalSetCollectionHeaderStruct::Read(const DuzDevicePtr& device) {
  return ReadPeeked<DuzContourIntervalSetCollectionHeaderStruct, Int32>(*this, device, false);
}

// Each use defines a constructor and the Read it calls, so a record type added here must declare
// both with these parameters. The constructor clears nothing before it reads, unlike those of the
// prediction headers.
#define DUZ_SIZED_RECORD(Type, Message)                                                   \
  Type::Type(const DuzDevicePtr& device, Int32 size) {                                     \
    if (!Read(device, size)) throw DuzException(Message);                                  \
  }                                                                                        \
  bool Type::Read(const DuzDevicePtr& device, Int32 size) { return ReadStruct(*this, size, device); }

DUZ_SIZED_RECORD(DuzEnumHeaderStruct, "Error reading DuzEnumHeaderStruct")
DUZ_SIZED_RECORD(DuzContourIntervalSetHeaderStruct, "Error reading DuzContourIntervalSetHeaderStruct")
DUZ_SIZED_RECORD(DuzContourIntervalStruct, "Error reading DuzContourIntervalStruct")

#undef DUZ_SIZED_RECORD

}  // namespace DuzLib

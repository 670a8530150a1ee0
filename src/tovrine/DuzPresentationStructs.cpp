/*
 * Fills the presentation records from a Qt file, buffer or byte array, with constructors that
 * throw DuzException when the matching read returns false. Record lengths come from three places:
 * a size passed by the caller, a size stored in the record's own first field, or the fixed size of
 * the struct. Records that store their size are read in two steps, first the size and then the
 * body, so the device position between those steps matters. Callers that prefer a bool to an
 * exception can default-construct a record and call Read, where one is declared.
 */
#include "tovrine/DuzPresentationStructs.h"

#include <cstring>

namespace DuzLib {

namespace {

// The first sizeof(T) bytes of a block payload that must hold `headerSize`
// bytes and the whole header.
template <typename T>
bool HeaderFromPayload(T& record, const QByteArray& payload, Int64 headerSize) {
  // Both limits must hold, because headerSize may differ from sizeof(T). For an 8-byte record, a
  // 10-byte payload fails when headerSize is 12, and a 6-byte payload fails even when headerSize
  // is 4.
  const Int64 have = payload.isNull() ? 0 : payload.size();
  if (have < headerSize || have < static_cast<Int64>(sizeof(T))) return false;
  // headerSize only gates the read. The number of bytes requested is always sizeof(T), so a longer
  // header's extra bytes are ignored.
  return ReadFromMemory(record, payload, static_cast<Int32>(sizeof(T)));
}

}  // namespace

// Defines the throwing constructor and the bool Read of a record whose length the caller supplies.
// SizeT has to match the type in the class declaration, otherwise the out-of-class definitions
// match no member and compilation fails. The constructor body runs after the default member
// initializers, so ReadStruct starts from the field defaults.
#define DUZ_SIZED_RECORD(Type, SizeT, Message)                                            \
  Type::Type(const DuzDevicePtr& device, SizeT size) {                                     \
    if (!Read(device, size)) throw DuzException(Message);                                  \
  }                                                                                        \
  bool Type::Read(const DuzDevicePtr& device, SizeT size) { return ReadStruct(*this, size, device); }

DUZ_SIZED_RECORD(DuzPointDefinitionBlockHeaderStruct, Int64, "Error reading Point Definition Block Header.")
DUZ_SIZED_RECORD(DuzLineDefinitionBlockHeaderStruct, Int64, "Error reading Line Defintion Block Header.")
DUZ_SIZED_RECORD(DuzAreaDefinitionBlockHeaderStruct, Int64, "Error reading Area Definition Block Header.")
DUZ_SIZED_RECORD(DuzPointDefinitionStruct, Int32, "Error reading Point Definition.")
DUZ_SIZED_RECORD(DuzLineDefinitionStruct, Int32, "Error reading Line Definition.")
DUZ_SIZED_RECORD(DuzAreaDefinitionStruct, Int32, "Error reading Area Definition.")
DUZ_SIZED_RECORD(DuzTextDefinitionStruct, Int32, "Error reading Text Definition.")
DUZ_SIZED_RECORD(TextureMapHeaderStruct, Int64, "Error reading Texture Map Header.")
DUZ_SIZED_RECORD(DuzLinePatternDefinitionHeaderStruct, Int64, "Error reading Line Pattern Header.")
DUZ_SIZED_RECORD(VectorOptionsBlockHeaderStruct, Int64, "Error reading Vector Options Block Header.")
DUZ_SIZED_RECORD(DuzVectorOptionsStruct, Int32, "Error reading Vector Options.")
DUZ_SIZED_RECORD(DuzVectorSymbolRecordStruct, Int32, "Error reading vector symbol record")

#undef DUZ_SIZED_RECORD

// ---- Text definition block header ----------------------------------------------------

DuzTextDefinitionBlockHeaderStruct::DuzTextDefinitionBlockHeaderStruct(const QSharedPointer<QFile>& file, Int64 size) {
  if (!Read(file, size)) throw DuzException("Error reading Text Definition Block Header.");
}

// The size is the record's own first field, so it is read once to learn the length and again as
// part of the record. That is why the start position is saved before the peek. The cast through
// Int32 keeps the sign: a raw 0xFFFFFFFF becomes -1, not 4294967295.
DuzTextDefinitionBlockHeaderStruct::DuzTextDefinitionBlockHeaderStruct(const QSharedPointer<QBuffer>& buffer) {
  const DuzDevicePtr device(buffer);
  if (!RecordRead::Usable(device)) throw DuzException("Error reading Text Definition Block Header.");
  const qint64 start = device->pos();
  UInt64 raw = 0;
  if (!RecordRead::ReadPrefix(*device, 4, raw)) throw DuzException("Error reading Text Definition Block Header.");
  device->seek(start);  // the outcome is not examined
  // The Int32 prefix taken as a 64-bit size: a negative one fails.
  Int64 size = static_cast<Int32>(static_cast<UInt32>(raw));
  if (!ReadStruct(*this, size, device)) throw DuzException("Error reading Text Definition Block Header.");
}

DuzTextDefinitionBlockHeaderStruct::DuzTextDefinitionBlockHeaderStruct(const QByteArray& payload, Int64 headerSize) {
  if (!HeaderFromPayload(*this, payload, headerSize)) throw DuzException("Error reading Text Definition Block Header.");
}

bool DuzTextDefinitionBlockHeaderStruct::Read(const DuzDevicePtr& device, Int64 size) {
  return ReadStruct(*this, size, device);
}

// ---- Texture map -----------------------------------------------------------------

TextureMapHeaderStruct::TextureMapHeaderStruct(const QByteArray& payload, Int64 headerSize) {
  // This record has no size field of its own, its first field being ThemeNameIndex, so the header
  // size has to come from the caller.
  if (!HeaderFromPayload(*this, payload, headerSize)) throw DuzException("Error reading Texture Map Header.");
}

TextureInfoStruct::TextureInfoStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading Texture Info.");
}

// ReadFixed is given no size, so the length cannot vary per file as it can for the records read
// through ReadStruct.
bool TextureInfoStruct::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

// ---- Line patterns -----------------------------------------------------------------

DuzLinePatternDefinitionStruct::DuzLinePatternDefinitionStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading Line Pattern Definition.");
}

bool DuzLinePatternDefinitionStruct::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

// ---- Vector symbols ----------------------------------------------------------------

DuzVectorSymbolTableHeaderStruct::DuzVectorSymbolTableHeaderStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading DuzVectorSymbolTableHeaderStruct");
}

bool DuzVectorSymbolTableHeaderStruct::Read(const DuzDevicePtr& device) {
  return ReadPeeked<DuzVectorSymbolTableHeaderStruct, Int32>(*this, device, false);
}

// ---- ENC SVG symbols ------------------------------------------------------------------

EncSvgSymbolTableStruct::EncSvgSymbolTableStruct(const QSharedPointer<QFile>& file) {
  // A null pointer throws here, before ReadFrom is called.
  if (!file || !ReadFrom(file)) throw DuzException("Error reading ENC SVG symbol table");
}

EncSvgSymbolTableStruct::EncSvgSymbolTableStruct(const QSharedPointer<QBuffer>& buffer) {
  if (!buffer || !ReadFrom(buffer)) throw DuzException("Error reading ENC SVG symbol table");
}

bool EncSvgSymbolTableStruct::Read(const QSharedPointer<QFile>& file) { return ReadFrom(file); }
bool EncSvgSymbolTableStruct::Read(const QSharedPointer<QBuffer>& buffer) { return ReadFrom(buffer); }

// Peeks the 4-byte size, returns to the start and reads the record again from its first field. On
// success with a header longer than the struct, the device ends at the position the stored size
// gives, ready for whatever follows the header.
bool EncSvgSymbolTableStruct::ReadFrom(const DuzDevicePtr& device) {
  if (!RecordRead::Usable(device)) return false;
  const qint64 start = device->pos();
  UInt64 raw = 0;
  if (!RecordRead::ReadPrefix(*device, 4, raw)) return false;
  if (!device->seek(start)) return false;
  const UInt32 size = static_cast<UInt32>(raw);  // compared unsigned
  // A short header requests only its own bytes. With size 6 the read covers HeaderSize,
  // EncColorPalette and reserved1, and stops before reserved2 at offset 6.
  if (size <= sizeof(*this)) return RecordRead::ReadImage(*this, 0, size, *device);
  if (!RecordRead::ReadImage(*this, 0, sizeof(*this), *device)) return false;
  // The target is counted from the saved start, not from the current position. A size of 12 lands
  // on start + 12, four bytes past the eight just read, and a failed seek fails the whole read.
  return device->seek(start + static_cast<qint64>(size));
}

EncSvgSymbolStruct::EncSvgSymbolStruct(const QSharedPointer<QFile>& file) {
  if (!Read(file)) throw DuzException("Error reading ENC SVG symbol information");
}

EncSvgSymbolStruct::EncSvgSymbolStruct(const QSharedPointer<QBuffer>& buffer) {
  if (!Read(buffer)) throw DuzException("Error reading ENC SVG symbol information");
}

bool EncSvgSymbolStruct::Read(const QSharedPointer<QFile>& file) { return ReadFixed(*this, DuzDevicePtr(file)); }
bool EncSvgSymbolStruct::Read(const QSharedPointer<QBuffer>& buffer) { return ReadFixed(*this, DuzDevicePtr(buffer)); }

// ---- S-52 symbology --------------------------------------------------------------------

DuzS52SymbologyStruct::DuzS52SymbologyStruct(const QSharedPointer<QFile>& file) {
  if (!Read(file)) throw DuzException("Error reading S-52 symbology instruction");
}

DuzS52SymbologyStruct::DuzS52SymbologyStruct(const QSharedPointer<QBuffer>& buffer) {
  if (!Read(buffer)) throw DuzException("Error reading S-52 symbology instruction");
}

bool DuzS52SymbologyStruct::Read(const QSharedPointer<QFile>& file) { return ReadFixed(*this, DuzDevicePtr(file)); }
bool DuzS52SymbologyStruct::Read(const QSharedPointer<QBuffer>& buffer) { return ReadFixed(*this, DuzDevicePtr(buffer)); }

// ---- Mariner settings ----------------------------------------------------------------

void EncMarinerSettingsStruct::Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

EncMarinerSettingsStruct::EncMarinerSettingsStruct(const QSharedPointer<QFile>& file) {
  // The member initializers have already set the defaults by now, and a short record would leave
  // some of them in place. With DataSize 12 the record ends after SAFETY_DEPTH, so without this
  // call SHALLOW_CONTOUR would stay 2 instead of 0.
  Clear();
  if (!Read(file)) throw DuzException("Error reading ENC Mariner setting");
}

EncMarinerSettingsStruct::EncMarinerSettingsStruct(const QSharedPointer<QBuffer>& buffer) {
  Clear();
  if (!Read(buffer)) throw DuzException("Error reading ENC Mariner setting");
}

bool EncMarinerSettingsStruct::ReadDataSize(const QSharedPointer<QFile>& file) { return ReadDataSizeFrom(file); }
bool EncMarinerSettingsStruct::ReadDataSize(const QSharedPointer<QBuffer>& buffer) { return ReadDataSizeFrom(buffer); }
// Unlike the constructors, Read does not clear first, so fields beyond a short record keep
// whatever the object held before.
bool EncMarinerSettingsStruct::Read(const QSharedPointer<QFile>& file) { return ReadFrom(file); }
bool EncMarinerSettingsStruct::Read(const QSharedPointer<QBuffer>& buffer) { return ReadFrom(buffer); }

bool EncMarinerSettingsStruct::ReadDataSizeFrom(const DuzDevicePtr& device) {
  // A null device is refused rather than dereferenced.
  if (!device) return false;
  // Relies on DataSize being the first two bytes of the struct.
  return RecordRead::ReadImage(*this, 0, 2, *device);
}

bool EncMarinerSettingsStruct::ReadFrom(const DuzDevicePtr& device) {
  if (!RecordRead::Usable(device)) return false;
  // Must come first, since it sets the DataSize tested below and leaves the device just past it.
  // There is no seek back, so the body read continues at offset 2. A failure after this step
  // leaves the new DataSize in the object.
  if (!ReadDataSizeFrom(device)) return false;
  // A size below the size field itself describes no record.
  if (DataSize < 2) return false;
  // The two size bytes are already consumed, hence the subtraction. DataSize 36 gives 34, 12 gives
  // 10 and 2 gives 0, while 40 is capped at 34 and leaves four bytes on the device, though
  // DataSize still says 40.
  const Int64 rest = DataSize <= sizeof(*this) ? DataSize - 2 : static_cast<Int64>(sizeof(*this)) - 2;
  return RecordRead::ReadImage(*this, 2, rest, *device);
}

}  // namespace DuzLib

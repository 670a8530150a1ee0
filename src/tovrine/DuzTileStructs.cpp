/*
 * Ties the records to the shared reading templates and turns failed reads into exceptions. Read
 * reports failure with false; the constructors that take a device call it and throw, so a record
 * built that way has been read successfully. The records differ in where their size comes from:
 * the caller passes it for the quad-tree node, the first byte gives it for the vector tile header,
 * a 2-byte field for the layer and embedded-files headers, and the others are fixed. Nothing here
 * seeks to a record, so the device must already stand at its start.
 */
#include "tovrine/DuzTileStructs.h"

namespace DuzLib {

DuzQuadTreeNodeHeader::DuzQuadTreeNodeHeader(const QSharedPointer<QFile>& file, Int64 size) {
  if (!Read(file, size)) throw DuzException("Error reading quad tree node header");
}

bool DuzQuadTreeNodeHeader::Read(const DuzDevicePtr& device, Int64 size) { return ReadStruct(*this, size, device); }

DuzQuadTreeTileKey::DuzQuadTreeTileKey(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading tile key");
}

// The accessors split the key afterwards: 0x0003000000001000 is layer 3 at offset 4096.
bool DuzQuadTreeTileKey::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

TilePointerStruct::TilePointerStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error decoding tile pointer");
}

bool TilePointerStruct::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

bool VectorTileHeaderStruct::Read(const DuzDevicePtr& device) {
  // An unusable device leaves the record exactly as its owner prepared it, without the fill-in
  // below.
  if (!RecordRead::Usable(device)) return false;
  const bool ok = ReadPeeked<VectorTileHeaderStruct, byte>(*this, device, true);
  // The order matters, as each offset falls back on the one just settled. A 28-byte header ends
  // after the sounding offset; with 400 there and zeros behind it, all three become 400. If the
  // feature offset is 500, the last two become 500. The read's result is kept in ok, so the
  // fill-in cannot hide a failure.
  if (m_featureTableOffset == 0) m_featureTableOffset = m_soundingTablesOffset;
  if (m_attributeValueTableOffset == 0) m_attributeValueTableOffset = m_featureTableOffset;
  if (m_endOfTablesOffset == 0) m_endOfTablesOffset = m_attributeValueTableOffset;
  return ok;
}

VectorObjectStruct::VectorObjectStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading Vector Object.");
}

bool VectorObjectStruct::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

TextHintStruct::TextHintStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading Text Hint.");
}

bool TextHintStruct::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

Sounding8::Sounding8(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Unable to decode Sounding8");
}

// The record takes 6 bytes, against 8 for Sounding16 and 12 for Sounding32, so the caller must
// pick the type that matches the stored width.
bool Sounding8::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

Sounding16::Sounding16(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Unable to decode Sounding16");
}

bool Sounding16::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

Sounding32::Sounding32(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Unable to decode Sounding32");
}

bool Sounding32::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

DuzLayerInfoHeader::DuzLayerInfoHeader(const QSharedPointer<QFile>& file) {
  if (!Read(file)) throw DuzException("Error reading layer info header");
}

DuzLayerInfoHeader::DuzLayerInfoHeader(const QSharedPointer<QBuffer>& buffer) {
  if (!Read(buffer)) throw DuzException("Error reading layer info header");
}

// Converting to the common device pointer lets files and buffers share one reading path.
bool DuzLayerInfoHeader::Read(const QSharedPointer<QFile>& file) { return ReadSizeThenRest(*this, DuzDevicePtr(file)); }
bool DuzLayerInfoHeader::Read(const QSharedPointer<QBuffer>& buffer) { return ReadSizeThenRest(*this, DuzDevicePtr(buffer)); }

DuzLayerZOrderHeaderStruct::DuzLayerZOrderHeaderStruct(const QSharedPointer<QFile>& file) {
  if (!Read(file)) throw DuzException("Error reading layer info header");
}

DuzLayerZOrderHeaderStruct::DuzLayerZOrderHeaderStruct(const QSharedPointer<QBuffer>& buffer) {
  if (!Read(buffer)) throw DuzException("Error reading layer info header");
}

bool DuzLayerZOrderHeaderStruct::Read(const QSharedPointer<QFile>& file) { return ReadSizeThenRest(*this, DuzDevicePtr(file)); }
bool DuzLayerZOrderHeaderStruct::Read(const QSharedPointer<QBuffer>& buffer) { return ReadSizeThenRest(*this, DuzDevicePtr(buffer)); }

DuzEmbeddedFilesHeaderStruct::DuzEmbeddedFilesHeaderStruct(const QSharedPointer<QFile>& file) {
  if (!Read(file)) throw DuzException("Error reading embedded files header");
}

DuzEmbeddedFilesHeaderStruct::DuzEmbeddedFilesHeaderStruct(const QSharedPointer<QBuffer>& buffer) {
  if (!Read(buffer)) throw DuzException("Error reading embedded files header");
}

bool DuzEmbeddedFilesHeaderStruct::Read(const QSharedPointer<QFile>& file) { return ReadSizeThenRest(*this, DuzDevicePtr(file)); }
bool DuzEmbeddedFilesHeaderStruct::Read(const QSharedPointer<QBuffer>& buffer) { return ReadSizeThenRest(*this, DuzDevicePtr(buffer)); }

}  // namespace DuzLib

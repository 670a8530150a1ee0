/*
 * Fills the chart's fixed records from a file or device and turns a failed read into an exception
 * with the record's own message. The reading constructors go through `Read`, or straight to
 * `ReadStruct` where the caller gives the size. Besides the records, it holds the Guid form of the
 * built-in basemap's identity and the mapping from a block id to the header field where that
 * block's chain starts.
 */
#include "tovrine/DuzFileStructs.h"

#include "tovrine/DuzBlock.h"

#include <cstring>

namespace DuzLib {

// ---- Dictionary -------------------------------------------------------------------

DictionaryHeaderStruct::DictionaryHeaderStruct(const QSharedPointer<QFile>& file) {
  if (!Read(file)) throw DuzException("Error reading dictionary header");
}

DictionaryHeaderStruct::DictionaryHeaderStruct(const DuzDevicePtr& device, Int64 size) {
  if (!ReadStruct(*this, size, device)) throw DuzException("Error reading Dictionary.");
}

bool DictionaryHeaderStruct::Read(const QSharedPointer<QFile>& file) {
  // A null or closed file is refused rather than dereferenced.
  return ReadFixed(*this, DuzDevicePtr(file));
}

DictionaryIndexStruct::DictionaryIndexStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading dictionary index");
}

bool DictionaryIndexStruct::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

// ---- Feature tables ----------------------------------------------------------------

DuzFeatureStruct::DuzFeatureStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading Attribute.");
}

bool DuzFeatureStruct::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

DuzAttributeStruct::DuzAttributeStruct(const DuzDevicePtr& device) {
  if (!Read(device)) throw DuzException("Error reading Attribute.");
}

bool DuzAttributeStruct::Read(const DuzDevicePtr& device) { return ReadFixed(*this, device); }

DuzVectorSourceHeaderStruct::DuzVectorSourceHeaderStruct(const DuzDevicePtr& device, Int64 size) {
  if (!ReadStruct(*this, size, device)) throw DuzException("Error reading Vector Source Header.");
}

void DuzFeatureDefinitionHeaderStruct::SetPresets() {
  // The clearing has to come first: after the assignments below it would wipe the presets that are
  // not 0.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  HeaderSize = kSize;
  MinLevel = -1;
  MaxLevel = -1;
  FeatureNameIndex = -1;
  DataCreditIndex = 0xFFFFFFFF;
}

DuzFeatureDefinitionHeaderStruct::DuzFeatureDefinitionHeaderStruct(const DuzDevicePtr& device) {
  // Presets go in before the read, so a record shorter than 72 bytes keeps them past its end.
  // DataCreditIndex fills the last four bytes, so a 68-byte record leaves it at 0xFFFFFFFF.
  SetPresets();
  HeaderSize = 0;  // the read always fills it
  if (!Read(device)) throw DuzException("Error reading Feature Definition Header.");
}

bool DuzFeatureDefinitionHeaderStruct::Read(const DuzDevicePtr& device) {
  return ReadPeeked<DuzFeatureDefinitionHeaderStruct, UInt16>(*this, device, false);
}


// ---- The file header ------------------------------------------------------------------

const Guid basemapV2010Uuid = [] {
  Guid g{};
  // Copied byte for byte, which keeps the Windows byte order of the array. The copy runs in an
  // initializer, so static initializers of other translation units must not count on it being
  // filled.
  std::memcpy(g.data, basemapV2010id, sizeof g.data);
  return g;
}();

DuzFileSourceHeaderStruct::DuzFileSourceHeaderStruct(const QSharedPointer<QFile>& file) {
  if (!Read(file)) throw DuzException("Unable to read DuzFileSourceHeaderStruct");
}

bool DuzFileSourceHeaderStruct::Read(const QSharedPointer<QFile>& file) { return ReadFixed(*this, DuzDevicePtr(file)); }

// Several ids share one field because a chain mixes kinds of blocks; the caller still has to walk
// the chain to the id it wants. For example, 513 lies in 512 to 515 and answers FeatureOffset,
// while 516 lies in no range and throws. The field is returned as it stands, so 0 is a possible
// answer.
Int64 DuzFileHeaderStruct::getChainOffset(DuzBlockId blockId) const {
  const unsigned id = blockId;
  if (id == 3 || id == 2048) return DictionaryOffset;
  if (id == 4 || id == 6) return TileOffset;
  if ((id >= 512 && id <= 515) || id == 517 || id == 518 || (id >= 528 && id <= 530) || (id >= 752 && id <= 754)) {
    return FeatureOffset;
  }
  if ((id >= 768 && id <= 781) || (id >= 784 && id <= 793) || id == 800) return PresentationOffset;
  if ((id >= 1024 && id <= 1031) || id == 1279) return InfoOffset;
  if (id == 1536) return DownloadStateOffset;
  if (id == 1792 || id == 1793) return EmbeddedFilesOffset;
  if (id >= 2304 && id <= 2307) return TidesAndCurrentsOffset;
  if (id == 2816) return MetadataOffset;
  if (id == 65025) return ReservedSegmentsOffset;
  throw DuzException("Unrecognized block ID");
}

}  // namespace DuzLib

#include "tovrine/DuzFileStructs.h"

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
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  HeaderSize = kSize;
  MinLevel = -1;
  MaxLevel = -1;
  FeatureNameIndex = -1;
  DataCreditIndex = 0xFFFFFFFF;
}

DuzFeatureDefinitionHeaderStruct::DuzFeatureDefinitionHeaderStruct(const DuzDevicePtr& device) {
  SetPresets();
  HeaderSize = 0;  // the read always fills it
  if (!Read(device)) throw DuzException("Error reading Feature Definition Header.");
}

bool DuzFeatureDefinitionHeaderStruct::Read(const DuzDevicePtr& device) {
  return ReadPeeked<DuzFeatureDefinitionHeaderStruct, UInt16>(*this, device, false);
}

}  // namespace DuzLib

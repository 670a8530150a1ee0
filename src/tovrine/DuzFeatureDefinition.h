// Feature definitions: what every feature of one kind shares (names, type,
// presentation definitions, levels, categories, the layout of its attribute
// values and, for ENC kinds, its S-52 instruction references), read once
// from the definition block of a feature table.
#pragma once

#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzTypes.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

namespace DuzLib {

using DuzQBufferPtr = QSharedPointer<QBuffer>;

enum DuzFeatureTypes : Int32 {
  DuzFeatureTypes_Unknown = -1,
  DuzFeatureTypes_General = 0,
  DuzFeatureTypes_DepthSounding = 1,
  DuzFeatureTypes_DepthArea = 2,
  DuzFeatureTypes_DepthContour = 3,
  DuzFeatureTypes_EncCellInfo = 4,
  DuzFeatureTypes_ShoalcraftContour = 5,
  DuzFeatureTypes_ShoalcraftDepthArea = 6,
  DuzFeatureTypes_TideStation = 7,
  DuzFeatureTypes_CurrentStation = 8,
  DuzFeatureTypes_TideCurrentStation = 9,
  DuzFeatureTypes_ENC_Point = 10,
  DuzFeatureTypes_ENC_LINE = 11,
  DuzFeatureTypes_ENC_AREA = 12,
  DuzFeatureTypes_ENC = 13,
  DuzFeatureTypes_EdgeMark = 14,
  DuzFeatureTypes_ShoalcraftSplitLine = 15,
  DuzFeatureTypes_ENC_DEPARE = 16,
  DuzFeatureTypes_ENC_DEPCNT = 17,
  DuzFeatureTypes_ENC_SOUNDG = 18,
  DuzFeatureTypes_ExternalBoundary = 19,
  DuzFeatureTypes_InternalBoundary = 20,
  DuzFeatureTypes_ShoalcraftLand = 21,
};

class DuzFeatureDefinitionInterface {
 public:
  virtual ~DuzFeatureDefinitionInterface() = default;
  virtual UInt16 attributesSize() const = 0;
  virtual bool hasAttributes() const = 0;
  virtual UInt32 nameIndex() const = 0;
  virtual UInt32 attributionIndex() const = 0;
  virtual float priority() const = 0;
  virtual DuzFeatureTypes featureType() const = 0;
  virtual Int32 pointDefinitionIndex() const = 0;
  virtual Int32 lineDefinitionIndex() const = 0;
  virtual Int32 areaDefinitionIndex() const = 0;
  virtual Int32 depthAttributeIndex() const = 0;
  virtual sbyte minLevel() const = 0;
  virtual sbyte maxLevel() const = 0;
  virtual UInt32 categories() const = 0;
  virtual UInt32 findNearestCategories() const = 0;
  virtual Int32 featureNameIndex() const = 0;
  virtual float zorder() const = 0;
  virtual QString name() = 0;
  virtual QString featureName() = 0;
  virtual DuzFeatureDefinitionHeaderStruct definition() const = 0;
};

// One definition record: HeaderSize header bytes, AttributesSize bytes of
// attribute records, 8 x S52SymbologyCount bytes of S-52 records. The two
// names resolve on first use under the definition's own mutex; the
// dictionary is let go once both are non-empty.
class DuzFeatureDefinition : public DuzFeatureDefinitionInterface {
 public:
  // Reads one record where the buffer stands and leaves it just after.
  // Throws "Error reading Feature Definition Header.", "Invalid feature
  // definition" (a HeaderSize below 2, or an AttributesSize that is not a
  // multiple of 8), "Error reading Attribute." and "Error reading S-52
  // symbology instruction".
  DuzFeatureDefinition(DuzQBufferPtr buffer, DuzDictionaryPtr dictionary);
  ~DuzFeatureDefinition() override = default;

  UInt16 attributesSize() const override;
  bool hasAttributes() const override { return !m_attributes.empty(); }
  UInt32 nameIndex() const override { return m_definition.NameIndex; }
  UInt32 attributionIndex() const override { return m_definition.AttributionIndex; }
  float priority() const override { return m_definition.Priority; }
  DuzFeatureTypes featureType() const override { return static_cast<DuzFeatureTypes>(m_definition.FeatureType); }
  Int32 pointDefinitionIndex() const override { return m_definition.PointDefinitionIndex; }
  Int32 lineDefinitionIndex() const override { return m_definition.LineDefinitionIndex; }
  Int32 areaDefinitionIndex() const override { return m_definition.AreaDefinitionIndex; }
  Int32 depthAttributeIndex() const override { return m_depthAttributeIndex.load(); }
  sbyte minLevel() const override { return m_definition.MinLevel; }
  sbyte maxLevel() const override { return m_definition.MaxLevel; }
  UInt32 categories() const override { return m_definition.Categories; }
  UInt32 findNearestCategories() const override { return m_definition.FindNearestCategories; }
  Int32 featureNameIndex() const override { return m_definition.FeatureNameIndex; }
  float zorder() const override { return m_definition.ZOrder; }
  QString name() override;
  QString featureName() override;
  DuzFeatureDefinitionHeaderStruct definition() const override { return m_definition; }

  Int32 hazardPointDefinitionIndex() const { return m_definition.HazardPointDefinitionIndex; }
  Int32 hazardLineDefinitionIndex() const { return m_definition.HazardLineDefinitionIndex; }
  Int32 hazardAreaDefinitionIndex() const { return m_definition.HazardAreaDefinitionIndex; }
  DuzFeatureDefinitionFlags featureDefinitionFlags() const {
    return static_cast<DuzFeatureDefinitionFlags>(m_definition.FeatureDefinitionFlags);
  }
  DuzRenderFlags renderFlags() const { return static_cast<DuzRenderFlags>(m_definition.RenderFlags); }
  UInt16 sourceId() const { return m_definition.SourceId; }
  UInt32 dataCreditIndex() const { return m_definition.DataCreditIndex; }
  int s52SymbologyCount() const { return m_definition.S52SymbologyCount; }
  // Throws "Index out of range" for an index at or past s52SymbologyCount().
  DuzLib::DuzS52SymbologyStruct S52SymbologyStruct(uint index) const;

  // The attributes of one feature from its value bytes, one per attribute
  // record in order; the last attribute of flags DuzAttributeFlag_Depth
  // becomes the depth attribute. Decoding errors propagate.
  std::vector<DuzAttributePtr> decodeAttributes(QDataStream& attributeStream, DuzDictionaryPtr dictionary,
                                                DuzDictionaryPtr encDictionary);
  std::vector<DuzAttributePtr> decodeAttributes(const QByteArray& byteArray, DuzDictionaryPtr dictionary,
                                                DuzDictionaryPtr encDictionary);

 private:
  // Reads the header first, so the members after it see it filled.
  static DuzFeatureDefinitionHeaderStruct ReadHeader(const DuzQBufferPtr& buffer);
  // Looks `index` up when `text` is still empty; lets the dictionary go
  // once both names are non-empty. Called with m_nameMutex held.
  void Resolve(QString& text, Int32 index);

  const DuzFeatureDefinitionHeaderStruct m_definition;
  QString m_name;         // guarded by m_nameMutex
  QString m_featureName;  // guarded by m_nameMutex
  std::atomic<Int32> m_depthAttributeIndex{-1};
  std::vector<DuzAttributeStruct> m_attributes;
  std::vector<DuzS52SymbologyStruct> m_s52Symbology;
  DuzDictionaryPtr m_dictionary;  // guarded by m_nameMutex
  std::mutex m_nameMutex;
};
using DuzFeatureDefinitionPtr = QSharedPointer<DuzFeatureDefinition>;

// A definition of the ENC definition block (528): the same record, its names
// in the ENC dictionary its feature table hands in.
class DuzEncFeatureDefinition : public DuzFeatureDefinition {
 public:
  DuzEncFeatureDefinition(DuzQBufferPtr buffer, DuzDictionaryPtr dictionary)
      : DuzFeatureDefinition(buffer, dictionary) {}
  ~DuzEncFeatureDefinition() override = default;
};

}  // namespace DuzLib

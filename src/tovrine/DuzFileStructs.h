// The chart's fixed records: plain structures whose little-endian byte image
// is their image on disk, each with its presets, readers and the message its
// reading constructor throws (a DuzException by value; the tide, current and
// sun/moon records throw DuzTideCurrentException). `Read` operations answer
// false and never throw. This header holds the dictionary and feature-table
// records and includes the rest: tiles and layers, presentation, tides,
// enums and contour intervals.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzReadStruct.h"
#include "tovrine/DuzTypes.h"

#include <QFile>
#include <QSharedPointer>

namespace DuzLib {

using DictionaryFlags = UInt16;

enum DictionaryLanguage : UInt16 {
  DictionaryLanguage_Unknown = 0,
  DictionaryLanguage_English = 1,
  DictionaryLanguage_Any = 0xFFFF,
};

// The header of a dictionary.
struct DictionaryHeaderStruct {
  static constexpr char kLayout[] = "g4228";
  DictionaryHeaderStruct() = default;
  explicit DictionaryHeaderStruct(const Guid& uuid) : Uuid(uuid) {}
  // 32 bytes where the file stands; throws "Error reading dictionary header".
  explicit DictionaryHeaderStruct(const QSharedPointer<QFile>& file);
  // The size rule at `size` (callers pass 32); throws "Error reading Dictionary.".
  DictionaryHeaderStruct(const DuzDevicePtr& device, Int64 size);
  bool Read(const QSharedPointer<QFile>& file);

  Guid Uuid{};
  Int32 Count = 0;
  DictionaryFlags Flags = 0;
  UInt16 Language = DictionaryLanguage_Unknown;
  UInt64 Reserved = 0;
};
DUZ_RECORD_SIZE(DictionaryHeaderStruct, 32);

// Two consecutive entries of a dictionary's offset table.
struct DictionaryIndexStruct {
  static constexpr char kLayout[] = "44";
  DictionaryIndexStruct() = default;
  // Throws "Error reading dictionary index".
  explicit DictionaryIndexStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  UInt32 startOffset = 0;
  UInt32 endOffset = 0;
};
DUZ_RECORD_SIZE(DictionaryIndexStruct, 8);

// One entry of a feature table: the definition index in the low 24 bits of
// m_vectorSourceIndex, and the offset of the feature's attribute values.
struct DuzFeatureStruct {
  static constexpr char kLayout[] = "44";
  DuzFeatureStruct() = default;
  // Throws "Error reading Attribute.".
  explicit DuzFeatureStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  UInt32 m_vectorSourceIndex = 0xFFFFFFFF;
  UInt32 m_attributeOffset = 0xFFFFFFFF;
};
DUZ_RECORD_SIZE(DuzFeatureStruct, 8);

using DuzAttributeFlag = UInt16;

enum DuzAttributeProcessingFlag : byte {
  DuzAttributeProcessingFlag_None = 0,
  DuzAttributeProcessingFlag_Popup = 1,
  DuzAttributeProcessingFlag_ExcludeFromQueries = 2,
};

// One attribute definition of a feature definition.
struct DuzAttributeStruct {
  static constexpr char kLayout[] = "4211";
  DuzAttributeStruct() = default;
  // Throws "Error reading Attribute.".
  explicit DuzAttributeStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  UInt32 NameIndex = 0;
  DuzAttributeFlag Flags = 0;
  byte ValueSize = 0;
  byte ProcessingFlags = DuzAttributeProcessingFlag_None;
};
DUZ_RECORD_SIZE(DuzAttributeStruct, 8);

// The leading part every feature definition header shares.
struct DuzVectorSourceHeaderStruct {
  static constexpr char kLayout[] = "22444";
  DuzVectorSourceHeaderStruct() = default;
  // The size rule at `size`; throws "Error reading Vector Source Header.".
  DuzVectorSourceHeaderStruct(const DuzDevicePtr& device, Int64 size);

  UInt16 HeaderSize = 0;
  UInt16 AttributesSize = 0;
  UInt32 NameIndex = 0;
  UInt32 AttributionIndex = 0;
  float Priority = 0.0f;
};
DUZ_RECORD_SIZE(DuzVectorSourceHeaderStruct, 16);

enum DuzQueryFlags : byte {
  DuzQueryFlags_ChartInfo = 1,
  DuzQueryFlags_FindNearest = 2,
  DuzQueryFlags_CursorSnap = 4,
  DuzQueryFlags_All = 255,
};

enum DuzRenderFlags : byte {
  DuzRenderFlags_DepthFilter = 1,
};

enum DuzFeatureDefinitionFlags : byte {
  DuzFeatureDefinitionFlags_ENC_Group1_Land = 1,
  DuzFeatureDefinitionFlags_ENC_Group1_Water = 2,
  DuzFeatureDefinitionFlags_ENC_Group1_Structures = 4,
};

// One feature definition record, carrying its own size in its first field.
// Fields without a preset of their own (the hazard indices, RenderFlags,
// SourceId) are cleared, so a short record leaves them 0.
struct DuzFeatureDefinitionHeaderStruct {
  static constexpr char kLayout[] = "22444" "4444" "1111" "444" "444" "11" "2" "44";
  static constexpr UInt16 kSize = 72;
  DuzFeatureDefinitionHeaderStruct() { SetPresets(); }
  // Peeked UInt16 size, then the size rule; throws "Error reading Feature
  // Definition Header.".
  explicit DuzFeatureDefinitionHeaderStruct(const DuzDevicePtr& device);
  bool Read(const DuzDevicePtr& device);

  UInt16 HeaderSize;
  UInt16 AttributesSize;
  UInt32 NameIndex;
  UInt32 AttributionIndex;
  float Priority;
  Int32 FeatureType;  // DuzFeatureTypes
  Int32 PointDefinitionIndex;
  Int32 LineDefinitionIndex;
  Int32 AreaDefinitionIndex;
  sbyte MinLevel;
  sbyte MaxLevel;
  byte QueryFlags;
  byte S52SymbologyCount;
  UInt32 Categories;
  Int32 FeatureNameIndex;
  float ZOrder;
  Int32 HazardPointDefinitionIndex;
  Int32 HazardLineDefinitionIndex;
  Int32 HazardAreaDefinitionIndex;
  byte RenderFlags;
  byte FeatureDefinitionFlags;
  UInt16 SourceId;
  UInt32 FindNearestCategories;
  UInt32 DataCreditIndex;

 private:
  void SetPresets();
};
DUZ_RECORD_SIZE(DuzFeatureDefinitionHeaderStruct, 72);

}  // namespace DuzLib

#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzTideStructs.h"
#include "tovrine/DuzTileStructs.h"

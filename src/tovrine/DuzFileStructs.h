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
  DuzQueryFlags_None = 0,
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


// ---- The file header ----------------------------------------------------------------

// The eight bytes "enirvoT\0" in file order, as the little-endian Int64 they form.
inline constexpr Int64 DuzFileFormatId = 0x00546F7672696E65;

enum DuzProductFamily : UInt32 {
  DuzProductFamily_InternalBaseMap = 0,
  DuzProductFamily_Test = 0x00010001,
  DuzProductFamily_ChartProductionFile = 0x00020001,
  DuzProductFamily_ChartCard = 0x00030001,
  DuzProductFamily_MapPicker = 0x00030002,
  DuzProductFamily_GroupMask = 0xFFFF0000,
};

// The built-in basemap's identity (the GUID 581d6f3a-04c2-4be7-9e21-7db055c8a316
// in the Windows byte layout), and its copy as a Guid.
inline constexpr byte basemapV2010id[16] = {0x3a, 0x6f, 0x1d, 0x58, 0xc2, 0x04, 0xe7, 0x4b,
                                            0x9e, 0x21, 0x7d, 0xb0, 0x55, 0xc8, 0xa3, 0x16};
extern const Guid basemapV2010Uuid;

// The first 72 bytes of a chart's main file: what is needed to check it and
// to find its segments.
struct DuzFileSourceHeaderStruct {
  static constexpr char kLayout[] = "88888g88";
  DuzFileSourceHeaderStruct() = default;
  // 72 bytes where the file stands; throws "Unable to read DuzFileSourceHeaderStruct".
  explicit DuzFileSourceHeaderStruct(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QFile>& file);

  Int64 FormatId = 0;
  Int64 HeaderSize = 0;
  Int64 BlockHeaderSize = 0;
  Int64 FileSegmentSize = 0;
  Int64 FileSegmentCount = 0;
  Guid Uuid{};
  Int64 Version = 0;
  Int64 MinimumVersion = 0;
};
DUZ_RECORD_SIZE(DuzFileSourceHeaderStruct, 72);

using DuzFileSourceHeaderPtr = QSharedPointer<DuzFileSourceHeaderStruct>;

enum DuzBlockId : UInt16;

// The whole file header: the 72 bytes above, the first offsets of the block
// chains, the chart's identity texts (dictionary indices) and its family.
struct DuzFileHeaderStruct {
  static constexpr char kLayout[] = "88888g88" "8888888" "4444" "444444" "11111111" "g" "888888" "44" "88" "44";
  DuzFileHeaderStruct() = default;

  // The header field that starts the chain of blocks of this id; throws
  // "Unrecognized block ID" for an id in no chain.
  Int64 getChainOffset(DuzBlockId blockId) const;

  Int64 FormatId = DuzFileFormatId;
  Int64 HeaderSize = 272;
  Int64 BlockHeaderSize = 0;
  Int64 FileSegmentSize = 0;
  Int64 FileSegmentCount = 0;
  Guid Uuid{};
  Int64 Version = 0;
  Int64 MinimumVersion = 0;
  Int64 Flags = 0;
  Int64 TileSize = 0;
  Int64 TileOffset = 0;
  Int64 PresentationOffset = 0;
  Int64 FeatureOffset = 0;
  Int64 DictionaryOffset = 0;
  Int64 InfoOffset = 0;
  Int32 SoftwareVersionMajor = 0;
  Int32 SoftwareVersionMinor = 0;
  Int32 SoftwareVersionBuild = 0;
  Int32 SoftwareVersionRevision = 0;
  UInt32 BuildNumberIndex = 0;
  UInt32 EngineeringRevIndex = 0;
  UInt32 PartNumberTextIndex = 0xFFFFFFFF;
  UInt32 BuildNumber = 0;
  UInt32 PartNumberMinor = 0;
  UInt32 PartNumberMajor = 0;
  byte Reserved1[8] = {};
  byte Reserved2[16] = {};
  Int64 DownloadStateOffset = 0;
  Int64 EmbeddedFilesOffset = 0;
  Int64 ReservedSegmentsOffset = 0;
  Int64 TidesAndCurrentsOffset = 0;
  Int64 BuildInfoOffset = 0;
  Int64 MetadataOffset = 0;
  UInt32 ProductFamily = DuzProductFamily_InternalBaseMap;
  UInt32 Reserved = 0;
  DuzDateTimeStruct CreationTime{0};
  DuzDateTimeStruct ModificationTime{0};
  UInt32 ChartNameIndex = 0xFFFFFFFF;
  UInt32 PartNameIndex = 0xFFFFFFFF;
};
DUZ_RECORD_SIZE(DuzFileHeaderStruct, 272);

}  // namespace DuzLib

#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzTideStructs.h"
#include "tovrine/DuzTileStructs.h"

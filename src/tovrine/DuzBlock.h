// Blocks: the header every block of a chart starts with (8, 16, 24 or 32
// bytes as its flags say), the block ids and flags, one block in memory with
// its payload already expanded, and the reader a chain of blocks is fed to.
#pragma once

#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzTypes.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QSharedPointer>
#include <QUuid>

namespace DuzLib {

enum DuzBlockId : UInt16 {
  DuzBlockId_Null = 0,
  DuzBlockId_Empty = 1,
  DuzBlockId_Information = 2,
  DuzBlockId_Dictionary = 3,
  DuzBlockId_TileIndex = 4,
  DuzBlockId_QuadTree = 6,
  DuzBlockId_OriginalHeader = 7,
  DuzBlockId_Disabled = 128,
  DuzBlockId_RasterBlock = 256,
  DuzBlockId_RasterTilePng = 256,
  DuzBlockId_RasterTileJpeg = 257,
  DuzBlockId_VectorSources = 512,
  DuzBlockId_FeatureTable = 513,
  DuzBlockId_FeatureValues = 514,
  DuzBlockId_FeatureDefinitions = 515,
  DuzBlockId_VectorTile = 516,
  DuzBlockId_FeatureCategories = 517,
  DuzBlockId_FindNearestCategories = 518,
  DuzBlockId_EncFeatureDefinitions = 528,
  DuzBlockId_EncFeatureTable = 529,
  DuzBlockId_EncFeatureValues = 530,
  DuzBlockId_EncTile = 531,
  DuzBlockId_Ki0FeatureInfo = 752,
  DuzBlockId_Ki0FeatureCoverage = 753,
  DuzBlockId_Ki0FeatureConsolidation = 754,
  DuzBlockId_Ki0VectorBlock = 767,
  DuzBlockId_PresentationBlock = 768,
  DuzBlockId_ColorTable = 768,
  DuzBlockId_TextureMap = 769,
  DuzBlockId_TextDefinitions_OLD = 770,
  DuzBlockId_PointDefinitions = 771,
  DuzBlockId_LineDefinitions = 772,
  DuzBlockId_AreaDefinitions = 773,
  DuzBlockId_VectorOptions = 774,
  DuzBlockId_PresentationLookupTables = 775,
  DuzBlockId_TextDefinitions = 776,
  DuzBlockId_LinePatterns = 777,
  DuzBlockId_ColorTableNames = 778,
  DuzBlockId_VectorSymbolTable = 779,
  DuzBlockId_ThemeAliasTable = 780,
  DuzBlockId_ContourIntervals = 781,
  DuzBlockId_EncSvgDictionary = 784,
  DuzBlockId_EncSvgSymbols = 785,
  DuzBlockId_EncSvgLines = 786,
  DuzBlockId_EncSvgPatterns = 787,
  DuzBlockId_EncObjectDescriptions = 788,
  DuzBlockId_EncObjectAcronyms = 789,
  DuzBlockId_EncAttributeDescriptions = 790,
  DuzBlockId_EncAttributeAcronyms = 791,
  DuzBlockId_EncMarinerSettings = 792,
  DuzBlockId_EncAssetLookupTable = 793,
  DuzBlockId_EncAttributeEnums = 800,
  DuzBlockId_InformationBlock = 1024,
  DuzBlockId_Ki0Info = 1024,
  DuzBlockId_BuildLog = 1025,
  DuzBlockId_BuildNotes = 1026,
  DuzBlockId_LayerInfo = 1027,
  DuzBlockId_LayerInfoDictionary = 1028,
  DuzBlockId_SourceFiles = 1029,
  DuzBlockId_LayerZOrders = 1030,
  DuzBlockId_PoiInfo = 1031,
  DuzBlockId_DisabledInformationBlock = 1152,
  DuzBlockId_Ki0InfoDisabled = 1152,
  DuzBlockId_BuildLogDisabled = 1153,
  DuzBlockId_BuildNotesDisabled = 1154,
  DuzBlockId_LayerInfoDisabled = 1155,
  DuzBlockId_LayerInfoDictionaryDisabled = 1156,
  DuzBlockId_SourceFilesDisabled = 1157,
  DuzBlockId_LayerZOrdersDisabled = 1158,
  DuzBlockId_DuzProject = 1279,
  DuzBlockId_DownloadStateBlock = 1536,
  DuzBlockId_DownloadState = 1536,
  DuzBlockId_EmbeddedFilesBlock = 1792,
  DuzBlockId_EncPicrepFiles = 1792,
  DuzBlockId_EmbeddedFileTestBlock = 1793,
  DuzBlockId_EncDictionary = 2048,
  DuzBlockId_TideAndCurrents = 2304,
  DuzBlockId_TideAndCurrentsDictionary = 2304,
  DuzBlockId_TideStations = 2305,
  DuzBlockId_TidePredictions = 2306,
  DuzBlockId_MoonPhaseTable = 2307,
  DuzBlockId_Metadata = 2816,
  DuzBlockId_FileStructure = 65024,
  DuzBlockId_ReservedSegments = 65025,
  DuzBlockId_BlockGroup = 65280,
  DuzBlockId_Invalid = 65533,
  DuzBlockId_Test = 65534,
  DuzBlockId_ANY = 65535,
};

enum DuzBlockFlags : byte {
  DuzBlockFlags_None = 0,
  DuzBlockFlags_Compressed = 1,
  DuzBlockFlags_CompactHeader = 4,
  DuzBlockFlags_IncludesUuid = 32,
  DuzBlockFlags_Opaque = 64,
};

// The largest payload a compressed block may announce once expanded: a
// block's payload is one table or tile, far below this; a larger figure is
// a damaged or hostile file and is refused before anything is allocated.
inline constexpr Int64 DuzMaxExpandedBlockSize = Int64{64} * 1024 * 1024;

// The 8 bytes every block header starts with.
struct DuzBlockCompactHeaderStruct {
  static constexpr char kLayout[] = "2114";
  // False for a null or closed device or fewer than 8 bytes.
  bool Read(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QBuffer>& buffer);

  UInt16 BlockId = DuzBlockId_Null;
  byte Flags = DuzBlockFlags_None;
  byte Revision = 0;
  Int32 DataSize = 0;
};
DUZ_RECORD_SIZE(DuzBlockCompactHeaderStruct, 8);

// A block header in memory: the fields the stored header does not carry stay
// 0 (a compact header thus ends its chain).
struct DuzBlockHeaderStruct {
  DuzBlockHeaderStruct() = default;
  // Reads where the file stands; throws "Error reading block header".
  explicit DuzBlockHeaderStruct(const QSharedPointer<QFile>& file);
  // Reads the compact part, then NextBlockOffset and Uuid as the flags say;
  // the device then stands at the first payload byte.
  bool Read(const QSharedPointer<QFile>& file);
  bool Read(const QSharedPointer<QBuffer>& buffer);

  // The header's length on disk: 8, 16, 24 or 32.
  int StoredSize() const;

  DuzBlockCompactHeaderStruct CompactBlockHeader{};
  Int64 NextBlockOffset = 0;
  QUuid Uuid{};
};

// A QUuid from 16 bytes in the Windows GUID layout (first three fields little-endian).
QUuid DuzUuidFromBytes(const unsigned char* bytes);

class DuzFile;

// One block, its payload read whole (and expanded when it was stored
// compressed). Immutable once built; shared between threads freely.
class DuzBlock {
 public:
  DuzBlock() = default;
  DuzBlock(const DuzBlock& other) = default;
  DuzBlock(const DuzBlockHeaderStruct& header, const QByteArray& data);
  DuzBlock(DuzBlockId blockId, DuzBlockFlags flags, Int64 nextBlockOffset);
  DuzBlock(const QByteArray& data, DuzBlockId blockId, DuzBlockFlags flags, Int64 nextBlockOffset);
  // Reads the block where the file stands; throws "Error reading block".
  explicit DuzBlock(const QSharedPointer<QFile>& file);
  ~DuzBlock();

  // Header and payload. False for a header that cannot be read, a payload
  // shorter than DataSize (or a negative one, or one longer than the file
  // still holds), or an expanded length announced beyond
  // DuzMaxExpandedBlockSize. A compressed payload that does not expand
  // leaves the payload empty and succeeds.
  bool Read(const QSharedPointer<QFile>& file);

  bool Compressed() const { return (m_header.CompactBlockHeader.Flags & DuzBlockFlags_Compressed) != 0; }
  // A new read-only buffer over the payload itself, at 0. The block must
  // outlive it.
  QSharedPointer<QBuffer> Buffer();

  const DuzBlockHeaderStruct& Header() const { return m_header; }
  const QByteArray& Data() const { return m_data; }

 private:
  QByteArray m_data;
  [[maybe_unused]] DuzFile* m_owner = nullptr;  // the owning chart: no constructor sets it
  DuzBlockHeaderStruct m_header{};
};
using DuzBlockPtr = QSharedPointer<DuzBlock>;

class DuzFileSource;
using DuzFileSourcePtr = QSharedPointer<DuzFileSource>;

// The reader of a chain: it says which block ids it wants and takes them one
// by one; ProcessBlock answers whether the walk goes on.
class DuzBlockProcessorInterface {
 public:
  virtual bool CheckBlockId(DuzBlockId blockId) = 0;
  virtual bool ProcessBlock(DuzBlockPtr block, Int64 offset, DuzFileSourcePtr fileSource) = 0;
  virtual ~DuzBlockProcessorInterface() = default;
};
using DuzBlockProcessorPtr = QSharedPointer<DuzBlockProcessorInterface>;

}  // namespace DuzLib

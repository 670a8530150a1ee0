// A chart on the local file system: one main file ("*.duz") and the segment
// files beside it, one address space of chart offsets. Segment n holds the
// offsets from n x FileSegmentSize; its key is "k00" for the main file, "k"
// and two lower-case hexadecimal digits up to segment 255, and "kx" and
// segment - 256 in lower-case hexadecimal without leading zeros from there
// (kx0 ... kx9, kxa ... kxf, kx10 ... kxff). The segment file's name is the
// main file's with everything after the last '.' of its own name replaced by the key.
//
// One recursive mutex guards the shared segment handles: every block read
// and chain walk holds it, through the block processors a walk feeds (they
// call back into the source). Dictionaries read through handles of their own.
#pragma once

#include "tovrine/DuzFileSource.h"
#include "tovrine/DuzTileIndex.h"

#include <QFile>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

#include <mutex>

namespace DuzLib {

using DuzQFilePtr = QSharedPointer<QFile>;
using DuzQMutexPtr = QSharedPointer<std::recursive_mutex>;
using DuzSegments = QMap<QString, DuzQFilePtr>;

// True when the path exists and is a folder.
bool dirExists(const QString& path);

class DuzFileSourceFile : public DuzFileSource {
 public:
  // A chart has at most this many segments (k00 ... kff, kx0 ... kxff).
  static constexpr Int64 kMaxSegments = 512;
  // The largest segment a position inside it (an unsigned 32-bit value) reaches.
  static constexpr Int64 kMaxSegmentSize = Int64{1} << 32;

  // Checks the path with IsValid ("File/Version error." when it fails) and opens it.
  static QSharedPointer<DuzFileSourceFile> Create(const QString& fileName);
  // A new, independent source over the other's main file.
  static QSharedPointer<DuzFileSourceFile> Create(const DuzFileSourceFile& file);
  explicit DuzFileSourceFile(const QString& fileName);
  DuzFileSourceFile(const DuzFileSourceFile& other);
  DuzFileSourceFile& operator=(const DuzFileSourceFile&) = delete;
  ~DuzFileSourceFile() override;

  // A chart file of a version this engine reads: the magic, Version >= 5,
  // MinimumVersion <= 12, and a segment size above 0 and at most 2^32.
  // Never throws.
  static bool IsValid(const QString& fileName);

  // ---- Blocks and chains ----
  DuzBlockPtr GetBlock(Int64 offset, DuzBlockId blockId) override;
  QByteArray GetBlockData(Int64 offset, int max, int start) override;
  void GetBlocks(Int64 offset, DuzBlockProcessorPtr blockProcessor) override;
  DuzBlockHeaderStruct GetBlockHeader(Int64 offset, DuzBlockId blockId) override;
  // The file quad tree over a handle of its own at the first payload byte of
  // the chain's first quad-tree block (6); null for an offset of 0 or less, a
  // chain without one, or a segment file missing or too short.
  DuzQuadTreePtr GetQuadTree(DuzFileWeakPtr duzFile, Int64 offset) override;
  DuzQFilePtr findBlockHeader(DuzBlockHeaderStruct* pheader, Int64 offset, DuzBlockId blockId);
  Int64 getOffset(Int64 offset, DuzBlockId blockId);
  Int64 getOffset(Int64 offset, DuzBlockId blockId, Int32& dataSize);
  Int64 getOffset(Int64 offset, DuzBlockId blockId, Int32& dataSize, int& headerSize);

  // ---- Header ----
  void GetFileHeader(DuzFileHeaderStruct* header, int headerSize) override;
  Int32 SoftwareVersionMajor() override { return m_fileHeader.SoftwareVersionMajor; }
  Int32 SoftwareVersionMinor() override { return m_fileHeader.SoftwareVersionMinor; }
  Int32 SoftwareVersionBuild() override { return m_fileHeader.SoftwareVersionBuild; }
  Int32 SoftwareVersionRevision() override { return m_fileHeader.SoftwareVersionRevision; }
  QString BuildNumber() override { return EntryOf(m_fileHeader.BuildNumberIndex); }
  QString EngineeringRev() override { return EntryOf(m_fileHeader.EngineeringRevIndex); }
  QString PartNumberText() override { return EntryOf(m_fileHeader.PartNumberTextIndex); }
  QString PartNumber() override;
  UInt32 BuildNumberTimes1000() override { return m_fileHeader.BuildNumber; }
  UInt32 PartNumberMajor() override { return m_fileHeader.PartNumberMajor; }
  UInt32 PartNumberMinor() override { return m_fileHeader.PartNumberMinor; }
  DuzProductFamily ProductFamily() override { return static_cast<DuzProductFamily>(m_fileHeader.ProductFamily); }
  DuzDateTimeStruct CreationTime() override { return m_fileHeader.CreationTime; }
  DuzDateTimeStruct ModificationTime() override { return m_fileHeader.ModificationTime; }
  QString CardType() override { return QStringLiteral("Quorvellin VX"); }
  QString ChartName() override { return EntryOf(m_fileHeader.ChartNameIndex); }
  QString PartName() override { return EntryOf(m_fileHeader.PartNameIndex); }
  // The sizes of the segment files that exist, over at most kMaxSegments.
  Int64 ChartDataSize() override;
  QString GetFilename() const override { return m_fileName; }
  DuzSettingsPtr GetDuzSettings() override { return m_duzSettings; }
  // Throws what the mariner settings' reading throws.
  DuzEncMarinerSettingsPtr GetDuzEncMarinerSettings(DuzBlockPtr block) override;
  // The S-57 attribute value lists of a block 800 over the dictionary.
  DuzEnumCollectionPtr GetDuzEnumCollection(DuzBlockPtr block, DuzDictionaryPtr dictionary) override;

  // ---- Dictionaries ----
  DictionaryLanguage SetLanguage(Int64 offset, DictionaryLanguage language) override;
  DuzDictionaryPtr GetDictionary(Int64 offset, DictionaryLanguage language) override;
  DuzDictionaryPtr GetDictionary(Int64 offset, DuzBlockId blockId, DictionaryLanguage language) override;
  // Not provided: throws DuzNotImplementedException.
  DuzDictionaryPtr GetDictionary(DuzBlockId blockId, DictionaryLanguage language) override;
  DuzDictionaryPtr GetDictionary() override { return m_dictionary; }
  QString GetDictionaryEntry(Int32 index) override;

  // ---- Feature tables ----
  // A new table over the first table block (513) and values block (514) of
  // the chain at `offset`, each read through a handle of its own, fed the
  // chain's definitions. Throws "Dictionary has not been loaded" without a
  // current dictionary, "Feature table block not found" or "Feature values
  // block not found", and the table's own errors.
  DuzFeatureTablePtr GetFeatureTable(Int64 offset, DuzDictionaryPtr encDictionary) override;
  // The ENC table over blocks 529 and 530 with the definitions of block 528
  // named in `encDictionary`. Throws "Dictionary has not been loaded" without
  // one; any other failure (no ENC table in the chain) answers null.
  DuzFeatureTablePtr GetEncFeatureTable(Int64 offset, DuzDictionaryPtr encDictionary) override;

  // ---- Tides ----
  // The stations of the tide chain at `offset` (a reader without stations
  // when the chain holds no station block); null for a file below version
  // 8. Exceptions of the chain's blocks pass to the caller.
  DuzTideStationReaderPtr GetTideStationReader(Int64 offset) override;
  // The moon phases of the tide chain at `offset` (the last block 2307 of
  // it; none without one); null for a file below version 8. Exceptions of
  // the block pass to the caller.
  DuzMoonPhasePredictorPtr GetMoonPhases(Int64 offset) override;

  // ---- Segments ----
  // The shared handle of the segment holding `offset`, positioned at it.
  // Throws "Invalid offset", "can't open <name>" or "seek() failed". The
  // caller holds the file mutex.
  DuzQFilePtr seek(Int64 offset);
  QString offsetToSegmentKey(Int64 offset) const;
  QString offsetToSegmentFileName(Int64 offset) const;
  // A separately opened handle on the segment, positioned at `offset`.
  DuzQFilePtr getBlockQFilePtr(Int64 offset);
  DuzQFilePtr createSegmentFile(Int64 offset) const;

  void SetSelf(const QWeakPointer<DuzFileSourceFile>& self) { m_self = self; }

  // ---- Tile index ----
  // A tile-index node with the tile it stands for and a squared distance.
  class TileIdIndex : public DuzTileIndex {
   public:
    TileIdIndex() = default;
    TileIdIndex(const DuzBlockPtr& block, const DuzTileId& tileId, double distanceSqr)
        : DuzTileIndex(block), m_tileId(tileId), m_distanceSqr(distanceSqr) {}
    DuzTileId GetTileId() const { return m_tileId; }

    DuzTileId m_tileId;
    double m_distanceSqr = 0.0;
  };
  // The smaller squared distance first.
  static bool compareTileIdIndex(const QSharedPointer<TileIdIndex>& left, const QSharedPointer<TileIdIndex>& right) {
    return left->m_distanceSqr < right->m_distanceSqr;
  }
  // The offset of the tile-index node of a tile for a layer, descending from
  // the node block (4) at `offset`; 0 when the path ends before the tile or a
  // node on it lacks the layer. A tile of level 0 answers `offset`.
  Int64 tileIndex(DuzTileId tileId, int layer, Int64 offset);

  const QString KEY_PREFIX_K{"k"};
  const QString KEY_PREFIX_KX{"kx"};
  const QString FIRST_SEGMENT_KEY{"k00"};

 private:
  void open(const QString& fileName);
  QString EntryOf(UInt32 index) { return GetDictionaryEntry(static_cast<Int32>(index)); }
  QString SegmentFileName(const QString& key) const;
  // Walks the chain at `offset`, calling visit(offset, header) at each block
  // until it answers false or the chain ends. Throws "Block chain loops"
  // when the chain comes back to a block it passed. The caller holds the mutex.
  template <typename Visit>
  void WalkChain(Int64 offset, Visit visit);
  // The offset of the chain's first block of the id (any id matches
  // DuzBlockId_ANY), or -1; `last` is left holding the last header read.
  Int64 FindInChain(Int64 offset, DuzBlockId blockId, DuzBlockHeaderStruct* last);
  // A feature table of the class over handles of its own at the headers of
  // the chain's first table and values blocks, fed the chain.
  template <typename Table>
  DuzFeatureTablePtr MakeFeatureTable(Int64 offset, DuzBlockId tableId, DuzBlockId valuesId,
                                      DuzDictionaryPtr encDictionary);

  DuzQMutexPtr m_fileMutex;
  QString m_fileName;
  DuzSegments m_segments;  // guarded by m_fileMutex
  DuzFileSourceHeaderPtr m_psourceHeader;
  DuzFileHeaderStruct m_fileHeader{};
  int m_headerSize = 72;
  QWeakPointer<DuzFileSourceFile> m_self;
  DuzDictionaryPtr m_dictionary;  // set once while the chart is opened
  DuzSettingsPtr m_duzSettings;
};
using DuzFileSourceFilePtr = QSharedPointer<DuzFileSourceFile>;

}  // namespace DuzLib

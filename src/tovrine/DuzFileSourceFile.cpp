/*
 * Reads a chart stored as one or more segment files and serves its headers, blocks, dictionaries,
 * tables and tile index. A file-wide offset is split into a segment number, which gives the file's
 * name, and a position inside that segment. Blocks form chains linked by offset; the lookups here
 * walk a chain through WalkChain, mostly by way of FindInChain or GetBlocks. The shared segment
 * handles have one moving position, so public calls take the recursive mutex before they seek, and
 * objects that go on reading get a handle of their own. SetLanguage must come before
 * GetFeatureTable and GetDictionaryEntry, which use the dictionary it keeps.
 */
#include "tovrine/DuzFileSourceFile.h"

#include "tovrine/DuzEncMarinerSettings.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeatureTable.h"
#include "tovrine/DuzMoonPhasePredictor.h"
#include "tovrine/DuzQuadTree.h"
#include "tovrine/DuzTideStationReader.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace DuzLib {

bool dirExists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && info.isDir();
}

// ---- Creation and checking --------------------------------------------------------

QSharedPointer<DuzFileSourceFile> DuzFileSourceFile::Create(const QString& fileName) {
  // The constructor cannot form a shared pointer to its own object, so the weak self reference is
  // set here, after construction. GetBlocks turns it into the source pointer it gives to block
  // processors; an object made without this step would hand them null.
  QSharedPointer<DuzFileSourceFile> source(new DuzFileSourceFile(fileName));
  source->m_self = source;
  return source;
}

QSharedPointer<DuzFileSourceFile> DuzFileSourceFile::Create(const DuzFileSourceFile& file) {
  QSharedPointer<DuzFileSourceFile> source(new DuzFileSourceFile(file));
  source->m_self = source;
  return source;
}

// Opens the chart or throws, so an object that exists has a source header, a file header and an
// open first segment.
DuzFileSourceFile::DuzFileSourceFile(const QString& fileName)
    : m_fileMutex(QSharedPointer<std::recursive_mutex>::create()),
      m_duzSettings(QSharedPointer<DuzSettings>::create()) {
  if (!IsValid(fileName)) throw DuzException("File/Version error.");
  open(fileName);
}

// A copy shares nothing with its origin: it opens the same file name again, with its own mutex,
// handles and settings. The selected dictionary is not taken over, so SetLanguage has to be called
// on the copy too.
DuzFileSourceFile::DuzFileSourceFile(const DuzFileSourceFile& other)
    : DuzFileSource(),
      m_fileMutex(QSharedPointer<std::recursive_mutex>::create()),
      m_duzSettings(QSharedPointer<DuzSettings>::create()) {
  open(other.m_fileName);
}

// Closes the shared handles only. Those made by getBlockQFilePtr, createSegmentFile and
// GetDictionary are not in the map and live as long as their holders.
DuzFileSourceFile::~DuzFileSourceFile() {
  for (const DuzQFilePtr& handle : std::as_const(m_segments)) handle->close();
}

// Checks through a temporary handle, so nothing of the object is touched and every failure is a
// plain false.
bool DuzFileSourceFile::IsValid(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) return false;
  auto file = QSharedPointer<QFile>::create(fileName);
  if (!file->open(QIODevice::ReadOnly)) return false;
  DuzFileSourceHeaderStruct header;
  const bool read = header.Read(file);
  file->close();
  if (!read) return false;
  // The segment size divides every offset and a position inside a segment
  // is an unsigned 32-bit value: 0, a negative size or one above 2^32 is
  // refused here rather than met by a division or a wrapped position later.
  if (header.FileSegmentSize <= 0 || header.FileSegmentSize > kMaxSegmentSize) return false;
  // The version range is checked from both ends: a file of version 14 whose MinimumVersion is 12
  // passes, one whose MinimumVersion is 13 is refused, and so is one of version 4.
  return header.FormatId == DuzFileFormatId && header.MinimumVersion <= 12 && header.Version >= 5;
}

void DuzFileSourceFile::open(const QString& fileName) {
  m_fileName = fileName;
  m_headerSize = 72;
  // A folder, or a missing file in an existing folder, names the folder's
  // default chart when the folder's "duz.ini" exists.
  const QFileInfo info(fileName);
  const QString folder = info.isDir() ? fileName : (!info.exists() ? info.absolutePath() : QString());
  if (!folder.isEmpty() && dirExists(folder) && QFileInfo(folder + "/duz.ini").isFile()) {
    DuzSettings folderSettings;
    folderSettings.load(folder);
    const QString chart = folderSettings.m_defaultChart;
    m_fileName = chart.startsWith('/') ? chart : folder + "/" + chart;
  }
  if (!QFileInfo(m_fileName).isFile()) throw DuzException("can't open duz file");
  auto main = QSharedPointer<QFile>::create(m_fileName);
  if (!main->open(QIODevice::ReadOnly)) throw DuzException("can't open duz file");
  auto header = QSharedPointer<DuzFileSourceHeaderStruct>::create();
  if (!header->Read(main) || header->FormatId != DuzFileFormatId) throw DuzException("can't open duz file");
  // The source header supplies the segment size by which every later offset is divided, so it has
  // to be in place before the first seek().
  m_psourceHeader = header;
  // Stored before GetFileHeader runs, which then finds this open handle instead of opening the
  // file once more.
  m_segments.insert(FIRST_SEGMENT_KEY, main);
  GetFileHeader(&m_fileHeader, 272);
  // Comes last because m_fileName may have been replaced above; the settings belong to the chart
  // actually opened.
  m_duzSettings->load(m_fileName);
}

// ---- Header -----------------------------------------------------------------------

void DuzFileSourceFile::GetFileHeader(DuzFileHeaderStruct* header, int headerSize) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  DuzQFilePtr main = m_segments.value(FIRST_SEGMENT_KEY);
  if (!main) main = QSharedPointer<QFile>::create(m_fileName);
  if (!main->isOpen() && !main->open(QIODevice::ReadOnly)) throw DuzException("Error opening file");
  DuzFileSourceHeaderStruct check;
  if (!main->seek(0) || !check.Read(main) || check.FormatId != DuzFileFormatId) {
    throw DuzException("Error retrieving header");
  }
  // The check has moved the position, and the full header starts at byte 0 as well, so the file is
  // rewound before the second read.
  main->seek(0);
  // The stored header may be shorter than ours (fields it does not reach keep
  // what the caller held) or longer (the rest is not ours to read).
  const Int64 n = std::min<Int64>({check.HeaderSize, Int64{headerSize}, Int64{sizeof(DuzFileHeaderStruct)}});
  if (n > 0) {
    // Converting before and after the read keeps the untouched fields right on a big-endian host:
    // the caller's values go into stored order first, and the second conversion brings both them
    // and the bytes just read back to host order. With a stored size of 200 and 272 asked for, the
    // last 72 bytes survive this way. On a little-endian host both calls change nothing.
    ByteOrder::LittleToHost(*header);
    main->read(reinterpret_cast<char*>(header), n);
    ByteOrder::LittleToHost(*header);
  }
  main->seek(std::max<Int64>(check.HeaderSize, 0));
  // The chart with this one identifier is given the internal base map family, whatever family its
  // header stores.
  if (std::memcmp(header->Uuid.data, basemapV2010Uuid.data, sizeof basemapV2010Uuid.data) == 0) {
    header->ProductFamily = DuzProductFamily_InternalBaseMap;
  }
}

QString DuzFileSourceFile::PartNumber() {
  // The major number is padded on the left with spaces to six places, the minor one is not padded:
  // 1234 and 5 give "  1234-5".
  return QString("%1-%2").arg(m_fileHeader.PartNumberMajor, 6).arg(m_fileHeader.PartNumberMinor);
}

Int64 DuzFileSourceFile::ChartDataSize() {
  // The count comes from the file: no chart names more than kMaxSegments.
  const Int64 count = std::min(m_fileHeader.FileSegmentCount, kMaxSegments);
  Int64 total = 0;
  for (Int64 i = 0; i < count; ++i) {
    // The first offset of segment i is enough to name its file. Segments that are not on disk are
    // skipped, so the total counts present files only; a negative segment count gives 0.
    const QFileInfo segment(offsetToSegmentFileName(i * m_psourceHeader->FileSegmentSize));
    if (segment.isFile()) total += segment.size();
  }
  return total;
}

// ---- Segments ---------------------------------------------------------------------

QString DuzFileSourceFile::offsetToSegmentKey(Int64 offset) const {
  const Int64 s = m_psourceHeader->FileSegmentSize;
  // A negative offset would give a negative segment number, and the upper bound keeps a damaged
  // offset from naming an endless range of files.
  if (offset < 0 || offset / s >= kMaxSegments) throw DuzException("Invalid offset");
  const Int64 n = offset / s;
  // Segments 0 to 255 get two hexadecimal digits, so segment 10 ends in "0a". From 256 on the
  // other prefix is used and counting restarts without padding: segment 256 ends in "0", segment
  // 300 in "2c".
  if (n < 256) return KEY_PREFIX_K + QString::number(n, 16).rightJustified(2, '0');
  return KEY_PREFIX_KX + QString::number(n - 256, 16);
}

QString DuzFileSourceFile::SegmentFileName(const QString& key) const {
  if (key == FIRST_SEGMENT_KEY) return m_fileName;
  // The extension is the main file's own: a '.' in a folder's name is none.
  const qsizetype dot = m_fileName.lastIndexOf('.');
  if (dot < 0 || dot < m_fileName.lastIndexOf('/')) return m_fileName + "." + key;
  return m_fileName.left(dot + 1) + key;
}

QString DuzFileSourceFile::offsetToSegmentFileName(Int64 offset) const {
  return SegmentFileName(offsetToSegmentKey(offset));
}

// Answers the shared handle of the segment, placed at the offset. The next seek() into the same
// segment moves it, so the caller must hold the mutex and finish reading first. Offset 0 is
// refused because the file header lies there, not a block.
DuzQFilePtr DuzFileSourceFile::seek(Int64 offset) {
  if (offset == 0) throw DuzException("Invalid offset");
  const QString key = offsetToSegmentKey(offset);
  DuzQFilePtr handle = m_segments.value(key);
  if (!handle) {
    const QString name = SegmentFileName(key);
    if (!QFileInfo::exists(name)) throw DuzException(QString("can't open ") + name);
    handle = QSharedPointer<QFile>::create(name);
    // The handle is kept before it is opened. If opening fails, the entry stays and the isOpen()
    // test below tries again at the next call.
    m_segments.insert(key, handle);
  }
  if (!handle->isOpen() && !handle->open(QIODevice::ReadOnly)) throw DuzException("seek() failed");
  // The remainder is below the segment size, which IsValid limits to 2^32, so the cast loses
  // nothing.
  handle->seek(static_cast<UInt32>(offset % m_psourceHeader->FileSegmentSize));
  return handle;
}

// Gives the caller a separate handle on the block's header, whose position no other read disturbs.
// The shared seek() comes first for its checks and the segment's file name. Null for an offset of
// 0 or less; other failures throw.
DuzQFilePtr DuzFileSourceFile::getBlockQFilePtr(Int64 offset) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  if (offset <= 0) return {};
  const DuzQFilePtr shared = seek(offset);
  auto handle = QSharedPointer<QFile>::create(shared->fileName());
  if (!handle->open(QIODevice::ReadOnly)) throw DuzException("Cannot open segment");
  handle->seek(static_cast<UInt32>(offset % m_psourceHeader->FileSegmentSize));
  return handle;
}

// Like getBlockQFilePtr a handle of the caller's own, but failures give null instead of an
// exception, including a position beyond the end of the segment file.
DuzQFilePtr DuzFileSourceFile::createSegmentFile(Int64 offset) const {
  QString name;
  try {
    name = offsetToSegmentFileName(offset);
  } catch (const DuzException&) {
    return {};
  }
  if (!QFileInfo(name).isFile()) return {};
  auto handle = QSharedPointer<QFile>::create(name);
  if (!handle->open(QIODevice::ReadOnly)) return {};
  const UInt32 position = static_cast<UInt32>(offset % m_psourceHeader->FileSegmentSize);
  if (handle->size() < position) return {};
  handle->seek(position);
  return handle;
}

// ---- Blocks and chains --------------------------------------------------------------

template <typename Visit>
void DuzFileSourceFile::WalkChain(Int64 offset, Visit visit) {
  // The offsets already visited are remembered, since a damaged link back to an earlier block
  // would otherwise keep the walk going forever. An offset of 0 or less ends the chain.
  std::unordered_set<Int64> passed;
  while (offset > 0) {
    if (!passed.insert(offset).second) throw DuzException("Block chain loops");
    // The header is copied out before the visitor runs, so the visitor may move the shared handles
    // freely; the next link comes from the copy.
    const DuzBlockHeaderStruct header(seek(offset));
    if (!visit(offset, header)) return;
    offset = header.NextBlockOffset;
  }
}

// Answers the offset of the first matching block, or -1. `last` receives each header passed: after
// a match it is the match's header, after a miss the chain's last one, and for an empty chain it
// is left as it was.
Int64 DuzFileSourceFile::FindInChain(Int64 offset, DuzBlockId blockId, DuzBlockHeaderStruct* last) {
  Int64 found = -1;
  WalkChain(offset, [&](Int64 at, const DuzBlockHeaderStruct& header) {
    *last = header;
    if (blockId != DuzBlockId_ANY && header.CompactBlockHeader.BlockId != blockId) return true;
    found = at;
    return false;
  });
  return found;
}

DuzBlockPtr DuzFileSourceFile::GetBlock(Int64 offset, DuzBlockId blockId) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  if (offset <= 0) return {};
  DuzBlockHeaderStruct header;
  // With DuzBlockId_ANY the block at the offset itself is taken and no chain is walked.
  const Int64 found = blockId == DuzBlockId_ANY ? offset : FindInChain(offset, blockId, &header);
  if (found < 0) return {};
  // Seeks again because the search has read past the header and DuzBlock has to start at it.
  return QSharedPointer<DuzBlock>::create(seek(found));
}

QByteArray DuzFileSourceFile::GetBlockData(Int64 offset, int max, int start) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  // The seek precedes the size test, so a bad offset throws even when no bytes are asked for. The
  // read stays in one segment file and may return fewer than `max` bytes.
  const DuzQFilePtr handle = seek(offset + start);
  if (!handle->isOpen()) throw DuzException("can't open file");
  if (max <= 0) return {};
  return handle->read(max);
}

void DuzFileSourceFile::GetBlocks(Int64 offset, DuzBlockProcessorPtr blockProcessor) {
  // Held for the whole walk; the mutex is recursive, so a processor may call back into this source
  // from ProcessBlock on the same thread.
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  const DuzFileSourcePtr self = m_self.toStrongRef();
  WalkChain(offset, [&](Int64 at, const DuzBlockHeaderStruct& header) {
    if (!blockProcessor->CheckBlockId(static_cast<DuzBlockId>(header.CompactBlockHeader.BlockId))) return true;
    auto block = QSharedPointer<DuzBlock>::create(seek(at));
    // The processor steers the walk: false from ProcessBlock ends it, while blocks it does not
    // want are passed over without being loaded.
    return blockProcessor->ProcessBlock(block, at, self);
  });
}

// Fills the header and answers the shared handle placed on the payload, just behind the stored
// header. Null, when the offset is not positive or no block matches.
DuzQFilePtr DuzFileSourceFile::findBlockHeader(DuzBlockHeaderStruct* pheader, Int64 offset, DuzBlockId blockId) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  if (offset <= 0) return {};
  Int64 found = offset;
  if (blockId == DuzBlockId_ANY) {
    if (!pheader->Read(seek(offset))) throw DuzException("Error reading block header");
  } else {
    found = FindInChain(offset, blockId, pheader);
    if (found < 0) return {};
  }
  return seek(found + pheader->StoredSize());
}

DuzBlockHeaderStruct DuzFileSourceFile::GetBlockHeader(Int64 offset, DuzBlockId blockId) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  DuzBlockHeaderStruct header;
  // The returned handle is not needed. When nothing is found for an offset of 0 or less, the
  // default header is answered.
  findBlockHeader(&header, offset, blockId);
  return header;
}

DuzQuadTreePtr DuzFileSourceFile::GetQuadTree(DuzFileWeakPtr duzFile, Int64 offset) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  if (offset <= 0) return {};
  DuzBlockHeaderStruct header;
  const Int64 found = FindInChain(offset, DuzBlockId_QuadTree, &header);
  if (found < 0) return {};
  // The tree gets its own handle, placed on the payload, so its reads do not depend on the shared
  // position or on this mutex.
  const DuzQFilePtr handle = createSegmentFile(found + header.StoredSize());
  if (handle.isNull()) return {};
  return QSharedPointer<DuzQuadTree>::create(std::move(duzFile), handle);
}

Int64 DuzFileSourceFile::getOffset(Int64 offset, DuzBlockId blockId) {
  if (blockId == DuzBlockId_ANY) return offset;
  Int32 dataSize = 0;
  int headerSize = 0;
  return getOffset(offset, blockId, dataSize, headerSize);
}

Int64 DuzFileSourceFile::getOffset(Int64 offset, DuzBlockId blockId, Int32& dataSize) {
  int headerSize = 0;
  return getOffset(offset, blockId, dataSize, headerSize);
}

// The size outputs are written only on a match; after -1 they still hold what the caller put
// there.
Int64 DuzFileSourceFile::getOffset(Int64 offset, DuzBlockId blockId, Int32& dataSize, int& headerSize) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  DuzBlockHeaderStruct header;
  const Int64 found = FindInChain(offset, blockId, &header);
  if (found >= 0) {
    dataSize = header.CompactBlockHeader.DataSize;
    headerSize = header.StoredSize();
  }
  return found;
}

// ---- Dictionaries -------------------------------------------------------------------

DictionaryLanguage DuzFileSourceFile::SetLanguage(Int64 offset, DictionaryLanguage language) {
  // The answered language can differ from the one asked for, because GetDictionary falls back to
  // another. If it throws, the assignment does not happen and the previous dictionary stays
  // selected.
  m_dictionary = GetDictionary(offset, DuzBlockId_Dictionary, language);
  return m_dictionary->Language();
}

DuzDictionaryPtr DuzFileSourceFile::GetDictionary(Int64 offset, DictionaryLanguage language) {
  return GetDictionary(offset, DuzBlockId_Dictionary, language);
}

DuzDictionaryPtr DuzFileSourceFile::GetDictionary(Int64 offset, DuzBlockId blockId, DictionaryLanguage language) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  Int64 candidate = -1;
  WalkChain(offset, [&](Int64 at, const DuzBlockHeaderStruct& header) {
    if (header.CompactBlockHeader.BlockId != blockId) return true;
    const Int64 payload = at + header.StoredSize();
    const DictionaryHeaderStruct dictionary(seek(payload));
    // The first dictionary of the chain is the fallback and a later one in the wanted language
    // replaces it. If the second of three matches, the walk stops there; if none does, the first
    // is used.
    if (candidate < 0) candidate = payload;
    if (dictionary.Language != language) return true;
    candidate = payload;
    return false;
  });
  if (candidate < 0) throw DuzException("Dictionary not found");
  auto handle = QSharedPointer<QFile>::create(offsetToSegmentFileName(candidate));
  if (!handle->open(QIODevice::ReadOnly)) throw DuzException("Cannot open dictionary");
  const Int64 position = static_cast<UInt32>(candidate % m_psourceHeader->FileSegmentSize);
  return QSharedPointer<DuzDictionaryReader>::create(handle, position);
}

DuzDictionaryPtr DuzFileSourceFile::GetDictionary(DuzBlockId blockId, DictionaryLanguage language) {
  qDebug() << "GetDictionary"
           << "Not Implemented: " << static_cast<unsigned>(blockId) << static_cast<unsigned>(language);
  throw DuzNotImplementedException("Not implemented yet!");
}

QString DuzFileSourceFile::GetDictionaryEntry(Int32 index) {
  return m_dictionary ? m_dictionary->Lookup(index) : QString();
}

// ---- Feature tables ------------------------------------------------------------------

template <typename Table>
DuzFeatureTablePtr DuzFileSourceFile::MakeFeatureTable(Int64 offset, DuzBlockId tableId, DuzBlockId valuesId,
                                                       DuzDictionaryPtr encDictionary) {
  std::lock_guard<std::recursive_mutex> lock(*m_fileMutex);
  // Both blocks are located before anything is built, so a chain lacking either one throws without
  // leaving a half-made table.
  const Int64 tableAt = offset > 0 ? getOffset(offset, tableId) : -1;
  if (tableAt <= 0) throw DuzException("Feature table block not found");
  const Int64 valuesAt = getOffset(offset, valuesId);
  if (valuesAt <= 0) throw DuzException("Feature values block not found");
  const DuzFeatureTablePtr table = QSharedPointer<Table>::create(
      m_dictionary, getBlockQFilePtr(tableAt), getBlockQFilePtr(valuesAt), m_psourceHeader->BlockHeaderSize,
      encDictionary);
  // The table is itself a block processor: once constructed it is fed the whole feature chain, and
  // only then handed out.
  GetBlocks(offset, table);
  return table;
}

DuzFeatureTablePtr DuzFileSourceFile::GetFeatureTable(Int64 offset, DuzDictionaryPtr encDictionary) {
  if (!m_dictionary) throw DuzException("Dictionary has not been loaded");
  return MakeFeatureTable<DuzFeatureDefinitionTable>(offset, DuzBlockId_FeatureTable, DuzBlockId_FeatureValues,
                                                     encDictionary);
}

DuzFeatureTablePtr DuzFileSourceFile::GetEncFeatureTable(Int64 offset, DuzDictionaryPtr encDictionary) {
  // A missing dictionary throws, as it is outside the try block; a DuzException while building,
  // such as an absent ENC block, means null.
  if (!encDictionary) throw DuzException("Dictionary has not been loaded");
  try {
    return MakeFeatureTable<DuzEncFeatureDefinitionTable>(offset, DuzBlockId_EncFeatureTable,
                                                          DuzBlockId_EncFeatureValues, encDictionary);
  } catch (const DuzException&) {
    return {};
  }
}

// ---- Tides ------------------------------------------------------------------------

DuzTideStationReaderPtr DuzFileSourceFile::GetTideStationReader(Int64 offset) {
  // Files before version 8 carry no tide chain.
  if (!m_psourceHeader || m_psourceHeader->Version < 8) return {};
  const DuzTideStationReaderPtr reader = DuzTideStationReader::Create();
  // An offset of 0 or less walks no blocks, so the result is then a reader that was fed nothing,
  // not null.
  GetBlocks(offset, reader);
  return reader;
}

DuzMoonPhasePredictorPtr DuzFileSourceFile::GetMoonPhases(Int64 offset) {
  // Files before version 8 carry no tide chain.
  if (!m_psourceHeader || m_psourceHeader->Version < 8) return {};
  const DuzMoonPhasePredictorPtr phases = DuzMoonPhasePredictor::Create();
  GetBlocks(offset, phases);
  return phases;
}

}  // namespace DuzLib

namespace DuzLib {

DuzEncMarinerSettingsPtr DuzFileSourceFile::GetDuzEncMarinerSettings(DuzBlockPtr block) {
  return DuzEncMarinerSettingsPtr::create(std::move(block));
}

DuzEnumCollectionPtr DuzFileSourceFile::GetDuzEnumCollection(DuzBlockPtr block, DuzDictionaryPtr dictionary) {
  return DuzEnumCollectionPtr::create(block, dictionary);
}

// ---- Tile index ---------------------------------------------------------------------

Int64 DuzFileSourceFile::tileIndex(DuzTileId tileId, int layer, Int64 offset) {
  // Each step goes one level up, so the walk ends whatever the file holds.
  while (offset > 0 && tileId.GetLevel() != 0) {
    const DuzTileIndex node(GetBlock(offset, DuzBlockId_TileIndex));
    // A subtree without the layer cannot lead to the tile, so the descent stops with 0, the answer
    // for "not there".
    if (!node.ContainsLayer(layer)) return 0;
    offset = node.Child(tileId.GetRootQuadrant());
    // The tile is restated relative to the quadrant just entered, which lowers its level by one. A
    // level 3 tile therefore passes three nodes, and a level 0 tile passes none and gets the
    // starting offset back.
    tileId = *tileId.RelativeTileId(1);
  }
  return offset <= 0 ? 0 : offset;
}

}  // namespace DuzLib

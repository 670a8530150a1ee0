// The engine's access to a vector chart: the abstract source through which
// the chart object, the catalogue, the presentation, the tide readers and the
// block processors reach a chart's blocks, header and dictionaries.
#pragma once

#include "tovrine/DuzAttribute.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzDictionaryReader.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzSettings.h"
#include "tovrine/DuzTypes.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

namespace DuzLib {

class DuzTideStationReader;
using DuzTideStationReaderPtr = QSharedPointer<DuzTideStationReader>;
class DuzMoonPhasePredictor;
using DuzMoonPhasePredictorPtr = QSharedPointer<DuzMoonPhasePredictor>;
class DuzFile;
using DuzFileWeakPtr = QWeakPointer<DuzFile>;
class DuzQuadTreeInterface;
using DuzQuadTreePtr = QSharedPointer<DuzQuadTreeInterface>;
class DuzEncMarinerSettings;
using DuzEncMarinerSettingsPtr = QSharedPointer<DuzEncMarinerSettings>;
class DuzFeatureTableInterface;
using DuzFeatureTablePtr = QSharedPointer<DuzFeatureTableInterface>;

class DuzFileSource {
 public:
  virtual DuzBlockPtr GetBlock(Int64 offset, DuzBlockId blockId) = 0;
  virtual QByteArray GetBlockData(Int64 offset, int max, int start) = 0;
  virtual void GetBlocks(Int64 offset, DuzBlockProcessorPtr blockProcessor) = 0;
  // The file quad tree of the chain's first quad-tree block, or null.
  virtual DuzQuadTreePtr GetQuadTree(DuzFileWeakPtr duzFile, Int64 offset) = 0;
  virtual DuzBlockHeaderStruct GetBlockHeader(Int64 offset, DuzBlockId blockId) = 0;
  virtual void GetFileHeader(DuzFileHeaderStruct* header, int headerSize) = 0;
  virtual DictionaryLanguage SetLanguage(Int64 offset, DictionaryLanguage language) = 0;
  virtual DuzDictionaryPtr GetDictionary(Int64 offset, DictionaryLanguage language) = 0;
  virtual DuzDictionaryPtr GetDictionary(Int64 offset, DuzBlockId blockId, DictionaryLanguage language) = 0;
  virtual DuzDictionaryPtr GetDictionary(DuzBlockId blockId, DictionaryLanguage language) = 0;
  virtual DuzDictionaryPtr GetDictionary() = 0;
  virtual QString GetDictionaryEntry(Int32 index) = 0;
  // A new feature table over the feature chain at `offset`, and the ENC one
  // (null when the chain has no ENC table).
  virtual DuzFeatureTablePtr GetFeatureTable(Int64 offset, DuzDictionaryPtr encDictionary) = 0;
  virtual DuzFeatureTablePtr GetEncFeatureTable(Int64 offset, DuzDictionaryPtr encDictionary) = 0;
  virtual DuzTideStationReaderPtr GetTideStationReader(Int64 offset) = 0;
  virtual DuzMoonPhasePredictorPtr GetMoonPhases(Int64 offset) = 0;
  virtual DuzSettingsPtr GetDuzSettings() = 0;
  // New mariner settings read from a block 792.
  virtual DuzEncMarinerSettingsPtr GetDuzEncMarinerSettings(DuzBlockPtr block) = 0;
  virtual DuzEnumCollectionPtr GetDuzEnumCollection(DuzBlockPtr block, DuzDictionaryPtr dictionary) = 0;
  virtual QString GetFilename() const = 0;
  virtual Int32 SoftwareVersionMajor() = 0;
  virtual Int32 SoftwareVersionMinor() = 0;
  virtual Int32 SoftwareVersionBuild() = 0;
  virtual Int32 SoftwareVersionRevision() = 0;
  virtual QString BuildNumber() = 0;
  virtual QString EngineeringRev() = 0;
  virtual QString PartNumberText() = 0;
  virtual QString PartNumber() = 0;
  virtual UInt32 BuildNumberTimes1000() = 0;
  virtual UInt32 PartNumberMajor() = 0;
  virtual UInt32 PartNumberMinor() = 0;
  virtual DuzProductFamily ProductFamily() = 0;
  virtual DuzDateTimeStruct CreationTime() = 0;
  virtual DuzDateTimeStruct ModificationTime() = 0;
  virtual QString CardType() = 0;
  virtual QString ChartName() = 0;
  virtual QString PartName() = 0;
  virtual Int64 ChartDataSize() = 0;
  virtual ~DuzFileSource() = default;
};

}  // namespace DuzLib

// A chart file source for the chart engine's tests that passes every call to
// a real source and counts the reads a test wants to see: chain walks by
// their start offset, quad-tree lookups, block reads, block-header reads and
// feature tables made.
#pragma once

#include <map>

#include "tovrine/DuzFileSource.h"

namespace test_support {

// Counts calls in front of another file source, so a test can check how often the code under test
// reaches for chart data. The test wraps a source, hands this object on in its place and reads the
// public counters afterwards. A counting method raises its counter before it forwards, so a call
// that ends in an exception from the wrapped source is still counted. Calls the wrapped source
// makes on itself do not pass through here and stay out of the counts. Nothing resets the
// counters, so a test that measures one step compares values from before and after it.
class DuzCountingSource : public DuzLib::DuzFileSource {
 public:
  // The source must not be null, since the methods forward through it without a check. A test that
  // still needs its own pointer passes a copy, because the argument is moved in.
  explicit DuzCountingSource(DuzLib::DuzFileSourcePtr inner) : inner_(std::move(inner)) {}

  // GetBlocks calls by chain offset; GetQuadTree and GetBlockHeader calls.
  std::map<DuzLib::Int64, int> walks;
  // Counts requests, whatever the wrapped source does to answer them.
  int quadTreeLookups = 0;
  int blockReads = 0;  // GetBlock calls
  int blockHeaderReads = 0;
  int featureTables = 0;  // GetFeatureTable calls
  int encFeatureTables = 0;  // GetEncFeatureTable calls

  // Two reads of the same block count as two, as the offset and block id are not recorded.
  DuzLib::DuzBlockPtr GetBlock(DuzLib::Int64 offset, DuzLib::DuzBlockId blockId) override {
    ++blockReads;
    return inner_->GetBlock(offset, blockId);
  }
  // Raw byte reads are forwarded uncounted, so blockReads stays unchanged however much is read
  // this way.
  QByteArray GetBlockData(DuzLib::Int64 offset, int max, int start) override {
    return inner_->GetBlockData(offset, max, start);
  }
  // Adds one per walk, not per block handed to the processor. The map creates an offset's entry at
  // zero on first use: two walks from 100 and one from 200 leave {100: 2, 200: 1}, and an offset
  // never walked has no entry. Looking one up in a test with [] would add it, which matters if the
  // test also checks the map's size.
  void GetBlocks(DuzLib::Int64 offset, DuzLib::DuzBlockProcessorPtr processor) override {
    ++walks[offset];
    inner_->GetBlocks(offset, std::move(processor));
  }
  DuzLib::DuzQuadTreePtr GetQuadTree(DuzLib::DuzFileWeakPtr duzFile, DuzLib::Int64 offset) override {
    ++quadTreeLookups;
    return inner_->GetQuadTree(std::move(duzFile), offset);
  }
  // Kept apart from blockReads, so a test can tell a header read from a read of the whole block.
  DuzLib::DuzBlockHeaderStruct GetBlockHeader(DuzLib::Int64 offset, DuzLib::DuzBlockId blockId) override {
    ++blockHeaderReads;
    return inner_->GetBlockHeader(offset, blockId);
  }
  void GetFileHeader(DuzLib::DuzFileHeaderStruct* header, int headerSize) override {
    inner_->GetFileHeader(header, headerSize);
  }
  DuzLib::DictionaryLanguage SetLanguage(DuzLib::Int64 offset, DuzLib::DictionaryLanguage language) override {
    return inner_->SetLanguage(offset, language);
  }
  DuzLib::DuzDictionaryPtr GetDictionary(DuzLib::Int64 offset, DuzLib::DictionaryLanguage language) override {
    return inner_->GetDictionary(offset, language);
  }
  // The GetDictionary overloads differ only in their parameters, so each must pass on exactly what
  // it received to reach its counterpart in the wrapped source.
  DuzLib::DuzDictionaryPtr GetDictionary(DuzLib::Int64 offset, DuzLib::DuzBlockId blockId,
                                         DuzLib::DictionaryLanguage language) override {
    return inner_->GetDictionary(offset, blockId, language);
  }
  DuzLib::DuzDictionaryPtr GetDictionary(DuzLib::DuzBlockId blockId, DuzLib::DictionaryLanguage language) override {
    return inner_->GetDictionary(blockId, language);
  }
  DuzLib::DuzDictionaryPtr GetDictionary() override { return inner_->GetDictionary(); }
  QString GetDictionaryEntry(DuzLib::Int32 index) override { return inner_->GetDictionaryEntry(index); }
  DuzLib::DuzFeatureTablePtr GetFeatureTable(DuzLib::Int64 offset, DuzLib::DuzDictionaryPtr encDictionary) override {
    ++featureTables;
    return inner_->GetFeatureTable(offset, std::move(encDictionary));
  }
  // Has its own counter: one call here and two to GetFeatureTable give encFeatureTables 1 and
  // featureTables 2.
  DuzLib::DuzFeatureTablePtr GetEncFeatureTable(DuzLib::Int64 offset,
                                                DuzLib::DuzDictionaryPtr encDictionary) override {
    ++encFeatureTables;
    return inner_->GetEncFeatureTable(offset, std::move(encDictionary));
  }
  DuzLib::DuzTideStationReaderPtr GetTideStationReader(DuzLib::Int64 offset) override {
    return inner_->GetTideStationReader(offset);
  }
  DuzLib::DuzMoonPhasePredictorPtr GetMoonPhases(DuzLib::Int64 offset) override {
    return inner_->GetMoonPhases(offset);
  }
  DuzLib::DuzSettingsPtr GetDuzSettings() override { return inner_->GetDuzSettings(); }
  DuzLib::DuzEncMarinerSettingsPtr GetDuzEncMarinerSettings(DuzLib::DuzBlockPtr block) override {
    return inner_->GetDuzEncMarinerSettings(std::move(block));
  }
  DuzLib::DuzEnumCollectionPtr GetDuzEnumCollection(DuzLib::DuzBlockPtr block,
                                                    DuzLib::DuzDictionaryPtr dictionary) override {
    return inner_->GetDuzEnumCollection(std::move(block), std::move(dictionary));
  }
  // From here on the file's descriptive values are asked of the wrapped source on each call;
  // nothing is cached or counted.
  QString GetFilename() const override { return inner_->GetFilename(); }
  DuzLib::Int32 SoftwareVersionMajor() override { return inner_->SoftwareVersionMajor(); }
  DuzLib::Int32 SoftwareVersionMinor() override { return inner_->SoftwareVersionMinor(); }
  DuzLib::Int32 SoftwareVersionBuild() override { return inner_->SoftwareVersionBuild(); }
  DuzLib::Int32 SoftwareVersionRevision() override { return inner_->SoftwareVersionRevision(); }
  QString BuildNumber() override { return inner_->BuildNumber(); }
  QString EngineeringRev() override { return inner_->EngineeringRev(); }
  QString PartNumberText() override { return inner_->PartNumberText(); }
  QString PartNumber() override { return inner_->PartNumber(); }
  DuzLib::UInt32 BuildNumberTimes1000() override { return inner_->BuildNumberTimes1000(); }
  DuzLib::UInt32 PartNumberMajor() override { return inner_->PartNumberMajor(); }
  DuzLib::UInt32 PartNumberMinor() override { return inner_->PartNumberMinor(); }
  DuzLib::DuzProductFamily ProductFamily() override { return inner_->ProductFamily(); }
  DuzLib::DuzDateTimeStruct CreationTime() override { return inner_->CreationTime(); }
  DuzLib::DuzDateTimeStruct ModificationTime() override { return inner_->ModificationTime(); }
  QString CardType() override { return inner_->CardType(); }
  QString ChartName() override { return inner_->ChartName(); }
  QString PartName() override { return inner_->PartName(); }
  DuzLib::Int64 ChartDataSize() override { return inner_->ChartDataSize(); }

 private:
  // Set by the constructor and not replaced by any method, so the counts belong to one source.
  DuzLib::DuzFileSourcePtr inner_;
};

}  // namespace test_support

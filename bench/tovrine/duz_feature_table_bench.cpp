// Speed of a feature table's loadFeatureCache (compare with the page memcpy
// of this program): one call over the 10,000 objects of a tile, each naming
// a feature with three integer attributes (12 value bytes) in a table block
// on disk. Cold: a new table for every call, so every feature is one seek
// and read of its record, one of its values and a decode. Cached: 10,000
// objects over 8,192 features the cache already holds, so every object is
// one presence test. Rescan: the 10,000 distinct features again and again;
// they exceed the cache's 8,192, so a scan in order always asks next for the
// feature evicted longest ago and every object costs a decode. Items are
// features: time per item is time per feature.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzFeatureTable.h"

namespace {

using namespace DuzLib;

constexpr int kObjects = 10000;
constexpr int kDefinitions = 16;

void Put(QByteArray& out, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 16-byte block header without a successor.
void BlockHeader(QByteArray& out, DuzBlockId id, int dataSize) {
  Put(out, id, 2);
  Put(out, 0, 2);
  Put(out, static_cast<std::uint32_t>(dataSize), 4);
  Put(out, 0, 8);
}

// A definition record: the 72-byte header (sizes, the name index, an empty
// rest with levels and indices of none), then three integer attribute
// records of 4 value bytes.
QByteArray Definitions() {
  QByteArray out;
  for (int d = 0; d < kDefinitions; ++d) {
    QByteArray header(72, '\0');
    header[0] = 72;
    header[2] = 24;  // AttributesSize: three records
    header[4] = static_cast<char>(d);
    out.append(header);
    for (int a = 0; a < 3; ++a) {
      Put(out, static_cast<std::uint32_t>(a), 4);  // NameIndex
      Put(out, 0x0002, 2);                         // an integer
      Put(out, 4, 1);                              // ValueSize
      Put(out, 0, 1);
    }
  }
  return out;
}

class Chart {
 public:
  Chart() {
    if (!m_dir.isValid()) std::abort();
    m_path = m_dir.filePath("features");
    QByteArray bytes;
    BlockHeader(bytes, DuzBlockId_FeatureTable, 8 * kObjects);
    for (int k = 0; k < kObjects; ++k) {
      Put(bytes, static_cast<std::uint32_t>(k % kDefinitions), 4);
      Put(bytes, static_cast<std::uint32_t>(12 * k), 4);
    }
    m_valuesAt = bytes.size();
    BlockHeader(bytes, DuzBlockId_FeatureValues, 12 * kObjects);
    for (int k = 0; k < 3 * kObjects; ++k) Put(bytes, static_cast<std::uint32_t>(k), 4);
    QFile out(m_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) std::abort();
    m_definitions = DuzBlockPtr::create(Definitions(), DuzBlockId_FeatureDefinitions, DuzBlockFlags_None, 0);
  }

  DuzFeatureTablePtr Table() const {
    const auto table = QSharedPointer<DuzFeatureDefinitionTable>::create(DuzDictionaryPtr(), Handle(0),
                                                                         Handle(m_valuesAt), 16, DuzDictionaryPtr());
    table->ProcessBlock(m_definitions, 0, {});
    return table;
  }

 private:
  DuzQFilePtr Handle(qint64 at) const {
    auto file = DuzQFilePtr::create(m_path);
    if (!file->open(QIODevice::ReadOnly) || !file->seek(at)) std::abort();
    return file;
  }

  QTemporaryDir m_dir;
  QString m_path;
  qint64 m_valuesAt = 0;
  DuzBlockPtr m_definitions;
};

const Chart& TheChart() {
  static const Chart chart;
  return chart;
}

std::vector<VectorObjectStruct> Objects(int distinct) {
  std::vector<VectorObjectStruct> objects(kObjects);
  for (int k = 0; k < kObjects; ++k) objects[k].FeatureId = k % distinct;
  return objects;
}

void Load(benchmark::State& state, const DuzFeatureTablePtr& table, const std::vector<VectorObjectStruct>& objects) {
  std::vector<VectorObjectStruct> kept;
  kept.reserve(kObjects);
  table->loadFeatureCache(objects.data(), kObjects, kept, nullptr);
  if (static_cast<int>(kept.size()) != kObjects) state.SkipWithError("objects left out");
}

void BM_LoadFeatureCacheCold(benchmark::State& state) {
  const auto objects = Objects(kObjects);
  for (auto _ : state) {
    state.PauseTiming();
    DuzFeatureTablePtr table = TheChart().Table();
    state.ResumeTiming();
    Load(state, table, objects);
    state.PauseTiming();
    table.reset();  // the cache's features go outside the timing
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_LoadFeatureCacheCold)->Unit(benchmark::kMicrosecond);

void BM_LoadFeatureCacheCached(benchmark::State& state) {
  const auto objects = Objects(DuzFeatureDefinitionTable::kCacheSize);
  const DuzFeatureTablePtr table = TheChart().Table();
  Load(state, table, objects);
  for (auto _ : state) Load(state, table, objects);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_LoadFeatureCacheCached)->Unit(benchmark::kMicrosecond);

void BM_LoadFeatureCacheRescan(benchmark::State& state) {
  const auto objects = Objects(kObjects);
  const DuzFeatureTablePtr table = TheChart().Table();
  Load(state, table, objects);
  for (auto _ : state) Load(state, table, objects);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_LoadFeatureCacheRescan)->Unit(benchmark::kMicrosecond);

}  // namespace

// Feature tables on charts of our chart writer: the table's checks of its
// two blocks, decoding by index with its bounds, the cache (cached-only
// lookups that read nothing, one object per index, the least recently used
// evicted while held features stay valid), loadFeatureCache with view
// options and with a tile's own records, the ENC table, and the chart
// object's tables and features.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "support/duz_counting_source.h"
#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_feature_charts.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFeatureTable.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzViewOptions.h"

using namespace DuzLib;
using duz_test::kDefinitions;
using duz_test::kFeatures;
using duz_test::ThrownBy;
using test_support::DuzCountingSource;

namespace duz_feature_table_test {

constexpr const char* kOutOfRange = "VectorSourceIndex out of range!";

// A read-only handle that counts its positionings and reads.
class CountingFile : public QFile {
 public:
  explicit CountingFile(const QString& name) : QFile(name) {}
  bool seek(qint64 pos) override {
    ++seeks;
    return QFile::seek(pos);
  }
  std::atomic<int> seeks{0};
  std::atomic<int> reads{0};

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    ++reads;
    return QFile::readData(data, maxSize);
  }
};

QSharedPointer<CountingFile> HandleAt(const std::string& path, Int64 offset) {
  auto file = QSharedPointer<CountingFile>::create(duz_test::Q(path));
  // Unbuffered, so that every read reaches readData.
  if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  file->QFile::seek(offset);
  return file;
}

// The record k of features.duz names this definition (-1: one past the last).
int DefinitionOf(int k) {
  if (k == 0) return -1;
  if (k == 1) return 9;
  if (k == 2) return 5;
  return k % 10;
}

QString NameOf(int k) { return QStringLiteral("def%1").arg(DefinitionOf(k)); }

// What a feature of features.duz should be: its definition's name and, but
// for definition 8, the DuzDepth 7k.
void ExpectFeature(const DuzFeaturePtr& feature, int k) {
  ASSERT_TRUE(feature) << k;
  EXPECT_EQ(feature->name(), NameOf(k)) << k;
  if (DefinitionOf(k) == 8) {
    EXPECT_FALSE(feature->duzDepth().IsValid()) << k;
  } else {
    EXPECT_EQ(feature->duzDepth().ToInt(), 7 * k) << k;
  }
}

std::vector<VectorObjectStruct> Objects(const std::vector<int>& featureIds) {
  std::vector<VectorObjectStruct> out;
  for (int id : featureIds) {
    VectorObjectStruct o;
    o.FeatureId = id;
    o.GeometryIndex = id + 1;
    out.push_back(o);
  }
  return out;
}

std::vector<int> Ids(const std::vector<VectorObjectStruct>& objects) {
  std::vector<int> out;
  for (const auto& o : objects) out.push_back(o.FeatureId);
  return out;
}

class FeatureTables : public duz_test::FeatureChartTest {
 protected:
  // features.duz's table over counting handles of its own, fed the chain.
  struct Counted {
    QSharedPointer<CountingFile> table;
    QSharedPointer<CountingFile> values;
    QSharedPointer<DuzFeatureDefinitionTable> features;
  };
  static Counted CountedTable() {
    const DuzFilePtr file = Open("features.duz");
    Counted c;
    const std::string path = charts_->file("features.duz");
    c.table = HandleAt(path, At("table"));
    c.values = HandleAt(path, At("values"));
    c.features = QSharedPointer<DuzFeatureDefinitionTable>::create(file->m_dictionary, c.table, c.values, 16,
                                                                   DuzDictionaryPtr());
    file->m_pfileSource->GetBlocks(At("features_chain"), c.features);
    c.table->seeks = 0;
    c.table->reads = 0;
    c.values->seeks = 0;
    c.values->reads = 0;
    return c;
  }
};

// ---- The table's blocks ---------------------------------------------------------

TEST(FeatureTableBlocks, HeadersTheTableRefuses) {
  const struct {
    const char* what;
    int tableFlags;
    Int32 tableSize;
    int valuesFlags;
    const char* error;  // nullptr: made, with `count` records
    int count;
  } cases[] = {
      {"empty table", 0, 0, 0, nullptr, 0},
      {"one record", 0, 8, 0, nullptr, 1},
      {"20 bytes", 0, 20, 0, "Invalid feature table block", 0},
      {"12 bytes", 0, 12, 0, "Invalid feature table block", 0},
      {"compressed table", DuzBlockFlags_Compressed, 8, 0,
       "Compressed feature tables and attribute values are not supported", 0},
      {"compressed values", 0, 8, DuzBlockFlags_Compressed,
       "Compressed feature tables and attribute values are not supported", 0},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("blocks");
  for (const auto& t : cases) {
    duz_test::Bytes bytes;
    bytes.u16(DuzBlockId_FeatureTable).u8(static_cast<std::uint8_t>(t.tableFlags)).u8(0).i32(t.tableSize).i64(0);
    bytes.zeros(t.tableSize > 0 ? t.tableSize : 0);
    const int valuesAt = bytes.size();
    bytes.u16(DuzBlockId_FeatureValues).u8(static_cast<std::uint8_t>(t.valuesFlags)).u8(0).i32(4).i64(0).zeros(4);
    {
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(bytes.get());
    }
    const auto table = HandleAt(path.toStdString(), 0);
    const auto values = HandleAt(path.toStdString(), valuesAt);
    if (t.error == nullptr) {
      DuzFeatureDefinitionTable made({}, table, values, 16, {});
      EXPECT_EQ(made.count(), t.count) << t.what;
      // No definitions yet: every decode is out of range.
      if (t.count > 0) {
        EXPECT_EQ(ThrownBy([&] { made.getFeature(0, false); }), kOutOfRange) << t.what;
      }
    } else {
      EXPECT_EQ(ThrownBy([&] { DuzFeatureDefinitionTable({}, table, values, 16, {}); }), t.error) << t.what;
    }
  }
  // Headers that cannot be read.
  const auto shortFile = dir.filePath("short");
  {
    QFile out(shortFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("\x01\x02\x00", 3);
  }
  EXPECT_EQ(ThrownBy([&] {
              DuzFeatureDefinitionTable({}, HandleAt(shortFile.toStdString(), 0), HandleAt(path.toStdString(), 0),
                                        16, {});
            }),
            "Error reading block header");
  EXPECT_EQ(ThrownBy([&] { DuzFeatureDefinitionTable({}, {}, HandleAt(path.toStdString(), 0), 16, {}); }),
            "Error reading block header");
}

TEST_F(FeatureTables, ChartTablesWithBadBlocks) {
  EXPECT_EQ(ThrownBy([&] { Open("badsize.duz")->GetFeatureTable(); }), "Invalid feature table block");
  EXPECT_EQ(ThrownBy([&] { Open("compressed.duz")->GetFeatureTable(); }),
            "Compressed feature tables and attribute values are not supported");
  EXPECT_EQ(ThrownBy([&] { Open("valuescompressed.duz")->GetFeatureTable(); }),
            "Compressed feature tables and attribute values are not supported");
}

// ---- Decoding by index ------------------------------------------------------------

TEST_F(FeatureTables, DefinitionIndexOfARecord) {
  const DuzFeatureTablePtr table = Open("features.duz")->GetFeatureTable();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->count(), kFeatures);
  EXPECT_EQ(table.dynamicCast<DuzFeatureDefinitionTable>()->definitionCount(), kDefinitions);
  // Definition 10 of ten is out of range; 9 is the last; 1 in the top 8 bits
  // of record 2 leaves definition 5.
  EXPECT_EQ(ThrownBy([&] { table->getFeature(0, false); }), kOutOfRange);
  ExpectFeature(table->getFeature(1, false), 1);
  ExpectFeature(table->getFeature(2, false), 2);
  ExpectFeature(table->getFeature(3, false), 3);
  ExpectFeature(table->getFeature(8, false), 8);  // without attributes
  // A failed decode leaves the cache as it was.
  EXPECT_FALSE(table->getFeature(0, true));
  EXPECT_EQ(ThrownBy([&] { table->getFeature(0, false); }), kOutOfRange);
}

TEST_F(FeatureTables, AnIndexOutsideTheTableIsRefused) {
  const DuzFeatureTablePtr table = Open("features.duz")->GetFeatureTable();
  ExpectFeature(table->getFeature(kFeatures - 1, false), kFeatures - 1);
  // Right after the table lies a block whose header reads as a record of
  // definition 2: it must not be decoded as a feature.
  for (int index : {kFeatures, kFeatures + 1, kFeatures + 2, -1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(ThrownBy([&] { table->getFeature(index, false); }), kOutOfRange) << index;
    EXPECT_FALSE(table->getFeature(index, true)) << index;
  }
  std::vector<VectorObjectStruct> kept;
  const auto objects = Objects({5, kFeatures, 6});
  EXPECT_EQ(ThrownBy([&] { table->loadFeatureCache(objects.data(), 3, kept, nullptr); }), kOutOfRange);
  EXPECT_EQ(Ids(kept), std::vector<int>({5}));
}

TEST_F(FeatureTables, CachedOnlyReadsNothingAndAnIndexIsOneObject) {
  const Counted c = CountedTable();
  EXPECT_FALSE(c.features->getFeature(5, true));
  EXPECT_EQ(c.table->seeks + c.table->reads + c.values->seeks + c.values->reads, 0);

  const DuzFeaturePtr first = c.features->getFeature(5, false);
  ExpectFeature(first, 5);
  const int tableReads = c.table->reads;
  const int valueReads = c.values->reads;
  EXPECT_GT(tableReads, 0);
  EXPECT_GT(valueReads, 0);
  EXPECT_EQ(c.features->getFeature(5, false), first);
  EXPECT_EQ(c.features->getFeature(5, true), first);
  EXPECT_EQ(c.table->reads, tableReads);
  EXPECT_EQ(c.values->reads, valueReads);

  // A definition without attributes leaves the values file alone.
  const int valuesTouched = c.values->seeks + c.values->reads;
  ExpectFeature(c.features->getFeature(18, false), 18);
  EXPECT_EQ(c.values->seeks + c.values->reads, valuesTouched);
}

TEST_F(FeatureTables, TheLeastRecentlyUsedIsEvictedAndHeldFeaturesStayValid) {
  ASSERT_EQ(DuzFeatureDefinitionTable::kCacheSize, 8192);
  const Counted c = CountedTable();
  const DuzFeatureTablePtr table = c.features;
  const DuzFeaturePtr a = table->getFeature(10, false);
  const DuzFeaturePtr b = table->getFeature(11, false);
  EXPECT_EQ(table->getFeature(10, false), a);  // a is now more recent than b
  // 8191 further features: 8193 in all, one too many.
  for (int k = 12; k < 12 + 8191; ++k) ASSERT_TRUE(table->getFeature(k, false)) << k;
  EXPECT_FALSE(table->getFeature(11, true));  // b went
  ExpectFeature(b, 11);                       // and stays valid for its holder
  // a is still cached: loadFeatureCache keeps it without reading (and
  // without making it more recent).
  const int reads = c.table->reads;
  std::vector<VectorObjectStruct> kept;
  const auto objects = Objects({10});
  table->loadFeatureCache(objects.data(), 1, kept, nullptr);
  EXPECT_EQ(Ids(kept), std::vector<int>({10}));
  EXPECT_EQ(c.table->reads, reads);
  // One more evicts a, now the least recently used; its holder keeps it.
  ASSERT_TRUE(table->getFeature(12 + 8191, false));
  EXPECT_FALSE(table->getFeature(10, true));
  ExpectFeature(a, 10);
  // Decoded again, it is a new object.
  const DuzFeaturePtr again = table->getFeature(10, false);
  EXPECT_NE(again, a);
  ExpectFeature(again, 10);
}

// ---- loadFeatureCache ---------------------------------------------------------------

TEST_F(FeatureTables, LoadFeatureCacheAppliesTheViewOptionsOnlyToDecoding) {
  const DuzFeatureTablePtr table = Open("features.duz")->GetFeatureTable();
  DuzViewOptions hidden;
  hidden.SetSpotSounding(false);  // definition 3 is a depth sounding
  std::vector<VectorObjectStruct> kept = Objects({99});
  const auto objects = Objects({4, 13, 5, 23});
  table->loadFeatureCache(objects.data(), 0, kept, &hidden);
  EXPECT_EQ(Ids(kept), std::vector<int>({99}));
  table->loadFeatureCache(objects.data(), 4, kept, &hidden);
  // Appended, in order, after what the vector held.
  EXPECT_EQ(Ids(kept), std::vector<int>({99, 4, 5}));
  EXPECT_EQ(kept[1].GeometryIndex, 5);
  EXPECT_FALSE(table->getFeature(13, true));
  ExpectFeature(table->getFeature(4, true), 4);
  ExpectFeature(table->getFeature(5, true), 5);
  // Decoded by index, 13 is cached and kept from then on whatever the options.
  ExpectFeature(table->getFeature(13, false), 13);
  kept.clear();
  table->loadFeatureCache(objects.data(), 4, kept, &hidden);
  EXPECT_EQ(Ids(kept), std::vector<int>({4, 13, 5}));
  // Without options nothing is left out.
  kept.clear();
  table->loadFeatureCache(objects.data(), 4, kept, nullptr);
  EXPECT_EQ(Ids(kept), std::vector<int>({4, 13, 5, 23}));
  ExpectFeature(table->getFeature(23, true), 23);
}

TEST_F(FeatureTables, LoadFeatureCacheFromATilesOwnRecords) {
  const DuzFeatureTablePtr table = Open("features.duz")->GetFeatureTable();
  DuzViewOptions hidden;
  hidden.SetSpotSounding(false);
  ExpectFeature(table->getFeature(4, false), 4);
  // Record i belongs to object i; values at their offsets in the tile's bytes.
  DuzFeatureStruct records[4];
  records[0].m_vectorSourceIndex = 0x02000006;  // definition 6
  records[0].m_attributeOffset = 4;
  records[1].m_vectorSourceIndex = 8;  // no attributes
  records[1].m_attributeOffset = 0;
  records[2].m_vectorSourceIndex = 3;  // a sounding: left out
  records[2].m_attributeOffset = 0;
  records[3].m_vectorSourceIndex = 10;  // would be out of range, but 4 is cached
  const QByteArray values = duz_test::Bytes().i32(111).i32(12345).get();
  const auto objects = Objects({100000, 100001, 100002, 4});
  std::vector<VectorObjectStruct> kept;
  table->loadFeatureCache(objects.data(), 4, kept, records, values, &hidden);
  EXPECT_EQ(Ids(kept), std::vector<int>({100000, 100001, 4}));
  // One key space with the table's features.
  const DuzFeaturePtr own = table->getFeature(100000, true);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->name(), "def6");
  EXPECT_EQ(own->duzDepth().ToInt(), 12345);
  EXPECT_EQ(table->getFeature(100001, true)->name(), "def8");
  EXPECT_FALSE(table->getFeature(100002, true));
  ExpectFeature(table->getFeature(4, true), 4);
  // A record naming no definition fails; what came before it stays appended.
  records[1].m_vectorSourceIndex = 0x00FFFFFF;
  const auto more = Objects({200000, 200001});
  kept.clear();
  EXPECT_EQ(ThrownBy([&] { table->loadFeatureCache(more.data(), 2, kept, records, values, nullptr); }), kOutOfRange);
  EXPECT_EQ(Ids(kept), std::vector<int>({200000}));
  EXPECT_FALSE(table->getFeature(200001, true));
}

// ---- ENC table and the chart object ------------------------------------------------

TEST_F(FeatureTables, TheEncTableReadsItsOwnBlocksWithTheEncNames) {
  const DuzFileSourcePtr source = Source("features.duz");
  const DuzFilePtr file = DuzFile::Create(source);
  const Int64 chain = At("features_chain");
  const auto enc = duz_test::MakeDictionary({{17, QStringLiteral("Pillar buoy")}});
  const DuzFeatureTablePtr table = source->GetEncFeatureTable(chain, enc);
  ASSERT_TRUE(table.dynamicCast<DuzEncFeatureDefinitionTable>());
  EXPECT_EQ(table->count(), 5);
  EXPECT_EQ(table.dynamicCast<DuzFeatureDefinitionTable>()->definitionCount(), 3);
  EXPECT_EQ(table->getFeature(1, false)->name(), "Pillar buoy");  // definition 1: enc1, index 17
  EXPECT_EQ(table->getFeature(4, false)->name(), "Pillar buoy");
  EXPECT_EQ(ThrownBy([&] { table->getFeature(5, false); }), kOutOfRange);
  EXPECT_EQ(ThrownBy([&] { source->GetEncFeatureTable(chain, {}); }), "Dictionary has not been loaded");
  // The plain table takes only block 515.
  EXPECT_EQ(source->GetFeatureTable(chain, enc).dynamicCast<DuzFeatureDefinitionTable>()->definitionCount(),
            kDefinitions);
}

TEST_F(FeatureTables, TheChartKeepsItsTablesOnceMade) {
  const auto counting = QSharedPointer<DuzCountingSource>::create(Source("features.duz"));
  const DuzFilePtr file = DuzFile::Create(counting);
  const DuzFeatureTablePtr table = file->GetFeatureTable();
  ASSERT_TRUE(table);
  EXPECT_TRUE(file->m_presentation);  // loaded first, for its ENC dictionary
  EXPECT_EQ(file->GetFeatureTable(), table);
  EXPECT_EQ(counting->featureTables, 1);
  const DuzFeatureTablePtr enc = file->GetEncFeatureTable();
  ASSERT_TRUE(enc);
  EXPECT_EQ(file->GetEncFeatureTable(), enc);
  EXPECT_EQ(counting->encFeatureTables, 1);
  // The ENC definitions are named in the chart dictionary here.
  EXPECT_EQ(file->GetEncFeature(2, false)->name(), "enc2");
}

TEST_F(FeatureTables, GetFeatureFallsBackToTheEncTablesCache) {
  const DuzFilePtr file = Open("features.duz");
  const DuzFeaturePtr enc = file->GetEncFeature(1, false);
  ASSERT_TRUE(enc);
  EXPECT_EQ(file->GetFeature(1, true), enc);  // the feature table lacks 1
  EXPECT_FALSE(file->GetFeature(3, true));    // held by neither
  EXPECT_FALSE(file->GetEncFeature(3, true));
  ExpectFeature(file->GetFeature(1, false), 1);  // decoded by the feature table
  EXPECT_NE(file->GetFeature(1, true), enc);
  // The feature table's errors pass; the ENC table is not asked.
  EXPECT_EQ(ThrownBy([&] { file->GetFeature(0, false); }), kOutOfRange);
  EXPECT_FALSE(file->GetEncFeature(0, true));
  // LoadFeatureCache forwards to the feature table.
  const auto objects = Objects({6, 7});
  std::vector<VectorObjectStruct> kept;
  file->LoadFeatureCache(objects.data(), 2, kept, nullptr);
  EXPECT_EQ(Ids(kept), std::vector<int>({6, 7}));
  ExpectFeature(file->m_featureTable->getFeature(7, true), 7);
  DuzFeatureStruct records[1];
  records[0].m_vectorSourceIndex = 0;
  records[0].m_attributeOffset = 0;
  kept.clear();
  file->LoadFeatureCache(objects.data(), 1, kept, records, duz_test::Bytes().i32(1).get(), nullptr);
  EXPECT_EQ(Ids(kept), std::vector<int>({6}));  // 6 was cached already
}

TEST_F(FeatureTables, LoadEncFeatureCacheFillsTheCacheGetEncFeatureReads) {
  // The objects of an ENC tile name ENC features: once loaded for a tile
  // they are found in the ENC table's cache alone.
  const DuzFilePtr file = Open("features.duz");
  DuzViewOptions options;
  const auto objects = Objects({0, 2, 4});
  std::vector<VectorObjectStruct> kept;
  file->LoadEncFeatureCache(objects.data(), 3, kept, &options);
  EXPECT_EQ(Ids(kept), std::vector<int>({0, 2, 4}));
  const char* const names[] = {"enc0", "enc2", "enc1"};
  for (int i = 0; i < 3; ++i) {
    const DuzFeaturePtr feature = file->GetEncFeature(objects[static_cast<std::size_t>(i)].FeatureId, true);
    ASSERT_TRUE(feature) << i;
    EXPECT_EQ(feature->name(), names[i]);
  }
  EXPECT_FALSE(file->GetEncFeature(1, true));  // not asked for
  // The ordinary table was not touched: its cache holds none of them.
  EXPECT_FALSE(file->GetFeatureTable()->getFeature(4, true));

  // A tile's own records go to the ENC cache under the objects' ids too.
  DuzFeatureStruct records[1];
  records[0].m_vectorSourceIndex = 1;  // ENC definition 1
  records[0].m_attributeOffset = 0;
  const auto own = Objects({300000});
  kept.clear();
  file->LoadEncFeatureCache(own.data(), 1, kept, records, QByteArray(), &options);
  EXPECT_EQ(Ids(kept), std::vector<int>({300000}));
  ASSERT_TRUE(file->GetEncFeature(300000, true));
  EXPECT_EQ(file->GetEncFeature(300000, true)->name(), "enc1");

  // A chart without an ENC table passes nothing.
  kept.clear();
  Open("nofeatures.duz")->LoadEncFeatureCache(objects.data(), 3, kept, &options);
  EXPECT_TRUE(kept.empty());
}

TEST_F(FeatureTables, AChartWithoutAFeatureChain) {
  const auto counting = QSharedPointer<DuzCountingSource>::create(Source("nofeatures.duz"));
  const DuzFilePtr file = DuzFile::Create(counting);
  EXPECT_FALSE(file->GetEncFeatureTable());
  EXPECT_FALSE(file->GetEncFeatureTable());  // asked again
  EXPECT_EQ(counting->encFeatureTables, 2);
  EXPECT_FALSE(file->GetEncFeature(0, false));
  EXPECT_EQ(ThrownBy([&] { file->GetFeatureTable(); }), "Feature table block not found");
  EXPECT_EQ(ThrownBy([&] { file->GetFeatureTable(); }), "Feature table block not found");
  EXPECT_EQ(counting->featureTables, 2);  // a failure is tried again
  EXPECT_FALSE(file->m_featureTable);
}

TEST_F(FeatureTables, TheSourceNeedsItsDictionary) {
  const auto source = DuzFileSourceFile::Create(duz_test::Q(charts_->file("features.duz")));
  // No language set: no current dictionary.
  EXPECT_EQ(ThrownBy([&] { source->GetFeatureTable(At("features_chain"), {}); }), "Dictionary has not been loaded");
}

TEST_F(FeatureTables, AnEmptyChartObjectHasNoFeatures) {
  const DuzFilePtr file = DuzFile::Create();
  EXPECT_FALSE(file->GetFeatureTable());
  EXPECT_FALSE(file->GetEncFeatureTable());
  EXPECT_FALSE(file->GetFeature(0, false));
  const auto objects = Objects({1});
  std::vector<VectorObjectStruct> kept;
  file->LoadFeatureCache(objects.data(), 1, kept, nullptr);
  EXPECT_TRUE(kept.empty());
}

}  // namespace duz_feature_table_test

// Feature categories: the chart bits of a block's names, the translation of
// the fixed category bits, the bounds of the 32 chart bits, and the chart
// object's two category tables read from its feature chain.
#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <string>

#include "support/duz_counting_source.h"
#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_feature_charts.h"
#include "tovrine/DuzFeatureCategories.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"

using namespace DuzLib;
using duz_test::DictionaryDouble;
using test_support::DuzCountingSource;

namespace duz_feature_categories_test {

// A category block naming the texts in order (index i + 1 for text i), with
// `tail` bytes of a partial index after them.
DuzBlockPtr Block(const QStringList& names, DuzBlockId id = DuzBlockId_FeatureCategories, int tail = 0) {
  // Only the length of `names` shapes the payload; the texts come from the dictionary.
  // Block({"Roads", "Ports"}) therefore writes the indices 1 and 2, whatever those stand for in
  // the dictionary in use.
  duz_test::Bytes payload;
  for (int i = 0; i < names.size(); ++i) payload.u32(static_cast<std::uint32_t>(i + 1));
  payload.zeros(tail);
  return DuzBlockPtr::create(payload.get(), id, DuzBlockFlags_None, 0);
}

// The keys start at 1 to match the indices that Block writes, so one list passed to both gives
// name i at position i of the table.
QSharedPointer<DictionaryDouble> Dictionary(const QStringList& names) {
  QMap<Int32, QString> texts;
  for (int i = 0; i < names.size(); ++i) texts[i + 1] = names[i];
  return duz_test::MakeDictionary(texts);
}

// Returns a table that has already taken its block. The check inside is an EXPECT because the
// fatal ASSERT macros can't be used in a function that returns a value.
DuzFeatureCategories Read(const QStringList& names, int tail = 0) {
  DuzFeatureCategories categories(DuzBlockId_FeatureCategories, Dictionary(names));
  EXPECT_TRUE(categories.ProcessBlock(Block(names, DuzBlockId_FeatureCategories, tail), 0, {}));
  return categories;
}

constexpr auto kPorts = DuzTarrowFeatureCategories_Ports;
constexpr auto kRoads = DuzTarrowFeatureCategories_Roads;
constexpr auto kRocks = DuzTarrowFeatureCategories_Rocks;
constexpr auto kWrecks = DuzTarrowFeatureCategories_Wrecks;

// Lets a test pass a union of categories, or bits that belong to no category, where
// maskByCategories takes the enum type.
DuzTarrowFeatureCategories Fixed(UInt32 bits) { return static_cast<DuzTarrowFeatureCategories>(bits); }

TEST(FeatureCategories, NamesTakeTheChartBitsInBlockOrder) {
  const DuzFeatureCategories c = Read({"Ports", "Roads", "Lighthouses"});
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(c.at(0), "Ports");
  EXPECT_EQ(c.at(2), "Lighthouses");
  EXPECT_EQ(c.mask(QStringLiteral("Ports")), 1u);
  EXPECT_EQ(c.mask(QStringLiteral("Roads")), 2u);
  EXPECT_EQ(c.mask(QStringLiteral("Lighthouses")), 4u);
  EXPECT_EQ(c.mask(QStringLiteral("Rocks")), 0u);
  EXPECT_EQ(c.mask(QStringLiteral("ports")), 0u);  // compared exactly
  // The chart mask is the union of the bits of those names whose fixed bit is set. With every bit
  // set the answer is 1 | 2 = 3 and not 7, because Lighthouses has a chart bit but no fixed one.
  const struct {
    UInt32 fixed;
    UInt32 chart;
  } cases[] = {
      {kPorts | kRoads, 3},  // 257
      {kPorts, 1},
      {kRoads, 2},
      {kRocks, 0},  // not named by the block
      {0, 0},
      {0x10000, 0},  // above the 16 fixed bits
      {0xFFFFFFFF, 3},
  };
  for (const auto& t : cases) EXPECT_EQ(c.maskByCategories(Fixed(t.fixed)), t.chart) << t.fixed;
}

TEST(FeatureCategories, EveryFixedTextMapsToItsBit) {
  QStringList texts;
  for (const char* text : DuzTarrowFeatureCategoryTexts) texts << QString::fromLatin1(text);
  // Reversed, so that fixed bit i lands on chart bit 15 - i.
  QStringList reversed(texts.rbegin(), texts.rend());
  // With 16 names no i equals 15 - i, so every bit has to move: fixed bit 0 becomes 0x8000 and
  // fixed bit 15 becomes 1. A translation that handed its input back unchanged would fail for each
  // of them.
  const DuzFeatureCategories c = Read(reversed);
  for (int i = 0; i < DuzTarrowFeatureCategoryCount; ++i) {
    EXPECT_EQ(c.maskByCategories(Fixed(1u << i)), 1u << (15 - i)) << texts[i].toStdString();
  }
  // The loop takes its names from the table itself, so these literals pin three of its positions
  // independently.
  EXPECT_EQ(texts[1], "POIs");
  EXPECT_EQ(texts[7], "Oil/Gas Production Areas");
  EXPECT_EQ(texts[15], "Rocks");
}

TEST(FeatureCategories, ALaterEqualNameWins) {
  // Wrecks stands at positions 1 and 4. Its mask is 1 << 4 = 16, neither 2 nor the union 18, while
  // both entries still count and can be read by position.
  const DuzFeatureCategories c = Read({"Ports", "Wrecks", "Roads", "Rocks", "Wrecks"});
  EXPECT_EQ(c.maskByCategories(kWrecks), 16u);
  EXPECT_EQ(c.mask(QStringLiteral("Wrecks")), 16u);
  EXPECT_EQ(c.Count(), 5);
  EXPECT_EQ(c.at(1), "Wrecks");
}

TEST(FeatureCategories, OnlyThirtyTwoNamesHaveABit) {
  QStringList names;
  // The fillers use up bits 0 to 30, which leaves the top bit, 0x80000000, for Ports at position
  // 31.
  for (int i = 0; i < 31; ++i) names << QStringLiteral("c%1").arg(i);
  names << "Ports" << "Rocks" << "Roads";  // names 32, 33 and 34
  const DuzFeatureCategories c = Read(names);
  // Names past the 32nd stay in the table and can be read by position; they only lack a bit, so
  // their mask is 0.
  EXPECT_EQ(c.Count(), 34);
  EXPECT_EQ(c.at(32), "Rocks");
  EXPECT_EQ(c.at(33), "Roads");
  EXPECT_EQ(c.maskByCategories(kPorts), 0x80000000u);
  EXPECT_EQ(c.mask(QStringLiteral("Ports")), 0x80000000u);
  EXPECT_EQ(c.mask(QStringLiteral("Rocks")), 0u);
  EXPECT_EQ(c.maskByCategories(kRocks), 0u);
  EXPECT_EQ(c.maskByCategories(Fixed(kRocks | kRoads | kPorts)), 0x80000000u);
}

TEST(FeatureCategories, MaskOfAnIndex) {
  // The table is empty on purpose: the mask of an index follows from the number alone and doesn't
  // depend on how many names there are.
  const DuzFeatureCategories c = Read({});
  const struct {
    int index;
    UInt32 mask;
  } cases[] = {{-1, 0}, {0, 1}, {1, 2}, {30, 0x40000000u}, {31, 0x80000000u}, {32, 0}, {33, 0}};
  for (const auto& t : cases) EXPECT_EQ(c.mask(t.index), t.mask) << t.index;
}

TEST(FeatureCategories, EmptyPayloadAndOutsideIndices) {
  const DuzFeatureCategories c = Read({});
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.maskByCategories(Fixed(0xFFFF)), 0u);
  EXPECT_EQ(c.at(0), QString());
  const DuzFeatureCategories three = Read({"Ports", "Roads", "Rocks"});
  // A position outside the table yields an empty string. QString() compares equal to null and
  // empty strings alike.
  EXPECT_EQ(three.at(-1), QString());
  EXPECT_EQ(three.at(3), QString());
}

TEST(FeatureCategories, APartialIndexAtTheEndIsPassedOver) {
  // An index takes four bytes, so the payload is 8 + tail bytes long and 1 to 3 bytes are left
  // over. They must neither become a third name nor make ProcessBlock fail, which Read checks.
  for (int tail = 1; tail <= 3; ++tail) {
    const DuzFeatureCategories c = Read({"Ports", "Roads"}, tail);
    EXPECT_EQ(c.Count(), 2) << tail;
  }
}

TEST(FeatureCategories, NothingBeforeTheBlockAndTheDictionaryLetGoAfterIt) {
  auto dictionary = Dictionary({"Ports"});
  const QWeakPointer<DictionaryDouble> held = dictionary;
  DuzFeatureCategories c(DuzBlockId_FeatureCategories, dictionary);
  // From here the table holds the only strong reference, so `held` shows exactly when it lets go.
  dictionary.reset();
  EXPECT_EQ(c.maskByCategories(kPorts), 0u);
  EXPECT_EQ(c.Count(), 0);
  EXPECT_FALSE(held.isNull());
  c.ProcessBlock(Block({"Ports"}), 0, {});
  // The names must be looked up while the block is processed, since the dictionary is gone
  // afterwards and the mask below still has to work.
  EXPECT_TRUE(held.isNull());
  EXPECT_EQ(c.maskByCategories(kPorts), 1u);
}

TEST(FeatureCategories, ALaterBlockOfTheSameIdIsIgnored) {
  const auto dictionary = Dictionary({"Ports", "Roads"});
  DuzFeatureCategories c(DuzBlockId_FeatureCategories, dictionary);
  c.ProcessBlock(Block({"Ports"}), 0, {});
  // The test's own reference keeps the double alive after the table has released it, so its
  // counter can still be read. An unchanged count shows that the second block isn't even decoded.
  const int lookups = dictionary->lookups;
  // An ignored block still reports success. Had it been read, the count would be 2 and the mask 3.
  EXPECT_TRUE(c.ProcessBlock(Block({"Roads", "Ports"}), 0, {}));
  EXPECT_EQ(dictionary->lookups, lookups);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.maskByCategories(Fixed(kPorts | kRoads)), 1u);
}

TEST(FeatureCategories, EachReadsItsOwnBlockId) {
  DuzFeatureCategories categories(DuzBlockId_FeatureCategories, Dictionary({}));
  DuzFeatureCategories nearest(DuzBlockId_FindNearestCategories, Dictionary({}));
  EXPECT_TRUE(categories.CheckBlockId(DuzBlockId_FeatureCategories));
  EXPECT_FALSE(categories.CheckBlockId(DuzBlockId_FindNearestCategories));
  EXPECT_TRUE(nearest.CheckBlockId(DuzBlockId_FindNearestCategories));
  EXPECT_FALSE(nearest.CheckBlockId(DuzBlockId_FeatureCategories));
  // ProcessBlock checks the id itself and throws, so a caller that skips CheckBlockId can't fill
  // one table from the other's block.
  EXPECT_EQ(duz_test::ThrownBy([&] { categories.ProcessBlock(Block({"Ports"}, DuzBlockId_FindNearestCategories), 0, {}); }),
            "Incorrect category block");
  EXPECT_EQ(duz_test::ThrownBy([&] { nearest.ProcessBlock(Block({"Ports"}), 0, {}); }), "Incorrect category block");
}

class ChartCategories : public duz_test::FeatureChartTest {};

TEST_F(ChartCategories, BothTablesFromTheFeatureChainOnFirstUse) {
  const auto counting = QSharedPointer<DuzCountingSource>::create(Source("features.duz"));
  const DuzFilePtr file = DuzFile::Create(counting);
  const Int64 chain = file->m_fileHeader.FeatureOffset;
  // An offset of 0 means that the chart has no feature chain, and the walk counts below would then
  // say nothing.
  ASSERT_GT(chain, 0);
  // Opening the file must not walk the chain. count() is used because operator[] would insert an
  // entry for it.
  EXPECT_EQ(counting->walks.count(chain), 0u);
  const DuzFeatureCategoriesPtr categories = file->GetFeatureCategories();
  ASSERT_TRUE(categories);
  EXPECT_EQ(counting->walks[chain], 1);
  EXPECT_EQ(categories->Count(), 3);
  EXPECT_EQ(categories->at(2), "Marinas");
  EXPECT_EQ(categories->maskByCategories(Fixed(kPorts | kRoads)), 3u);
  const DuzFeatureCategoriesPtr nearest = file->GetFindNearestCategories();
  // Each table is read by a walk of its own on first use, so the second getter raises the count
  // from 1 to 2.
  EXPECT_EQ(counting->walks[chain], 2);
  EXPECT_EQ(nearest->Count(), 2);
  // Bits follow the order within each table's own block: 518 lists Rocks, then Wrecks, which gives
  // 1 and 2.
  EXPECT_EQ(nearest->maskByCategories(kWrecks), 2u);
  EXPECT_EQ(nearest->maskByCategories(kRocks), 1u);
  // Kept: the same tables, no further walk.
  EXPECT_EQ(file->GetFeatureCategories(), categories);
  EXPECT_EQ(file->GetFindNearestCategories(), nearest);
  EXPECT_EQ(counting->walks[chain], 2);
}

TEST_F(ChartCategories, WithoutAFeatureChainBothAreEmpty) {
  const DuzFilePtr file = DuzFile::Create(Source("nofeatures.duz"));
  EXPECT_EQ(file->m_fileHeader.FeatureOffset, 0);
  // The getters return a usable empty table and not a null pointer, so callers can use the result
  // without a check.
  EXPECT_EQ(file->GetFeatureCategories()->Count(), 0);
  EXPECT_EQ(file->GetFindNearestCategories()->Count(), 0);
  EXPECT_EQ(file->GetFeatureCategories()->maskByCategories(Fixed(0xFFFF)), 0u);
}

TEST_F(ChartCategories, AnEmptyChartObjectAnswersEmptyTables) {
  // Created without a source, the object has no chain to walk, yet both getters must still answer.
  const DuzFilePtr file = DuzFile::Create();
  EXPECT_EQ(file->GetFeatureCategories()->Count(), 0);
  EXPECT_EQ(file->GetFindNearestCategories()->Count(), 0);
}

}  // namespace duz_feature_categories_test

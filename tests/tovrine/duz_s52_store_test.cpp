// The S-52 instruction factory and store: which records make an instruction,
// what the store keeps and hands out, per chart presentation and index, and
// when it is emptied. The instruction kinds' own parsing is tested with them.
#include <gtest/gtest.h>

#include <QImage>

#include <new>
#include <string>
#include <vector>

#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_thrown.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyFactory.h"
#include "tovrine/DuzS52SymbologyStore.h"

using namespace DuzLib;

namespace duz_s52_store_test {
namespace {

DuzS52SymbologyStruct Record(byte command, UInt32 index) {
  DuzS52SymbologyStruct record;
  record.Command = command;
  record.InstructionIndex = index;
  return record;
}

DuzRenderAssetsPtr AssetsOf(DuzPresentationPtr presentation) {
  return DuzRenderAssetsPtr::create(std::move(presentation), DuzSettingsPtr::create(), QImage());
}

// Every test starts and ends with an empty process-wide store.
class S52Store : public ::testing::Test {
 protected:
  void SetUp() override { store_->Clear(); }
  void TearDown() override { store_->Clear(); }

  // Whether the store holds an entry for the record in the assets' chart.
  bool Holds(const DuzS52SymbologyStruct& record, const DuzRenderAssetsPtr& assets) const {
    const DuzS52SymbologyStore& store = *store_;
    try {
      (void)store.Get(record, assets);
      return true;
    } catch (const DuzException& e) {
      EXPECT_STREQ(e.what(), "Instruction not part of the store");
      return false;
    }
  }

  QSharedPointer<DuzS52SymbologyStore> store_ = DuzS52SymbologyStore::instance();
  QSharedPointer<duz_test::DictionaryDouble> dictionary_ = duz_test::MakeDictionary({{0, "AC(CHBLK)"}});
  DuzPresentationPtr presentation_ = DuzPresentationPtr::create(dictionary_);
  DuzRenderAssetsPtr assets_ = AssetsOf(presentation_);
};

}  // namespace

TEST_F(S52Store, OneProcessWideStore) {
  EXPECT_FALSE(store_.isNull());
  EXPECT_EQ(DuzS52SymbologyStore::instance().data(), store_.data());
  EXPECT_EQ(DuzS52SymbologyStore::m_instance.data(), store_.data());
}

TEST_F(S52Store, CommandsOutsideOneToSevenMakeNoInstructionAndAskNoDictionary) {
  // 8 (conditional procedures) makes none until those procedures exist.
  for (const int command : {0, 8, 9, 200, 255}) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(DuzS52SymbologyFactory::Create(Record(static_cast<byte>(command), 0), assets_).isNull());
    // Nor do they need a chart: nothing is looked up.
    EXPECT_TRUE(DuzS52SymbologyFactory::Create(Record(static_cast<byte>(command), 0), DuzRenderAssetsPtr()).isNull());
  }
  EXPECT_EQ(dictionary_->lookups, 0);
}

TEST_F(S52Store, InstructionsNeedTheChartsDictionary) {
  const DuzRenderAssetsPtr noPresentation = DuzRenderAssetsPtr::create();
  const DuzRenderAssetsPtr noDictionary = AssetsOf(DuzPresentationPtr::create(DuzDictionaryPtr()));
  for (int command = 1; command <= 7; ++command) {
    SCOPED_TRACE(command);
    const DuzS52SymbologyStruct record = Record(static_cast<byte>(command), 0);
    for (const DuzRenderAssetsPtr& assets : {DuzRenderAssetsPtr(), noPresentation, noDictionary}) {
      EXPECT_EQ(duz_test::KindThrownBy([&] { (void)DuzS52SymbologyFactory::Create(record, assets); }),
                "DuzException: Object is not initialized yet!");
      // The store keeps nothing for a record that could not be made.
      EXPECT_EQ(duz_test::KindThrownBy([&] { (void)store_->Get(record, assets); }),
                "DuzException: Object is not initialized yet!");
      EXPECT_FALSE(Holds(record, assets));
    }
  }
}

TEST_F(S52Store, AnEmptyEntryIsKeptAndPassedOver) {
  const DuzS52SymbologyStruct record = Record(9, 4);
  EXPECT_FALSE(Holds(record, assets_));
  EXPECT_TRUE(store_->Get(record, assets_).isNull());
  ASSERT_TRUE(Holds(record, assets_));
  EXPECT_TRUE(std::as_const(*store_).Get(record, assets_).isNull());
  store_->ClearPrerenderedAssets();
  EXPECT_TRUE(Holds(record, assets_));
  // The same index with a command that would make an instruction gets the
  // entry the first record left: the command is no part of the key.
  EXPECT_TRUE(store_->Get(Record(1, 4), assets_).isNull());
  EXPECT_EQ(dictionary_->lookups, 0);
}

TEST_F(S52Store, TheConstGetOnlyLooksUp) {
  const DuzS52SymbologyStore& store = *store_;
  EXPECT_EQ(duz_test::KindThrownBy([&] { (void)store.Get(Record(1, 0), assets_); }),
            "DuzException: Instruction not part of the store");
  EXPECT_EQ(duz_test::KindThrownBy([&] { (void)store.Get(Record(9, 0), assets_); }),
            "DuzException: Instruction not part of the store");
  EXPECT_FALSE(Holds(Record(9, 0), assets_));
  EXPECT_EQ(dictionary_->lookups, 0);
}

TEST_F(S52Store, EntriesAreKeptPerChartAndIndex) {
  const DuzRenderAssetsPtr other = AssetsOf(DuzPresentationPtr::create(duz_test::MakeDictionary()));
  (void)store_->Get(Record(9, 5), assets_);
  EXPECT_TRUE(Holds(Record(9, 5), assets_));
  EXPECT_FALSE(Holds(Record(9, 5), other));
  EXPECT_FALSE(Holds(Record(9, 4), assets_));
  EXPECT_FALSE(Holds(Record(9, 6), assets_));
  // Another render assets object of the same chart shares its entries.
  EXPECT_TRUE(Holds(Record(9, 5), AssetsOf(presentation_)));
  (void)store_->Get(Record(0, 5), other);
  EXPECT_TRUE(Holds(Record(9, 5), other));
  // Indices at both ends of the unsigned range are keys like any other.
  (void)store_->Get(Record(9, 0xFFFFFFFFu), assets_);
  EXPECT_TRUE(Holds(Record(9, 0xFFFFFFFFu), assets_));
  EXPECT_FALSE(Holds(Record(9, 0x7FFFFFFFu), assets_));
  EXPECT_FALSE(Holds(Record(9, 0), assets_));
}

TEST_F(S52Store, AnEntryOfAChartThatIsGoneIsNotHandedToTheChartThatTakesItsPlace) {
  // Two presentations, one after the other, in the same memory: the second
  // must not find what the first left.
  void* memory = ::operator new(sizeof(DuzPresentation));
  const auto destroyOnly = [](DuzPresentation* p) { p->~DuzPresentation(); };
  DuzRenderAssetsPtr first =
      AssetsOf(DuzPresentationPtr(new (memory) DuzPresentation(duz_test::MakeDictionary()), destroyOnly));
  (void)store_->Get(Record(9, 3), first);
  EXPECT_TRUE(Holds(Record(9, 3), first));
  first.reset();

  DuzRenderAssetsPtr second =
      AssetsOf(DuzPresentationPtr(new (memory) DuzPresentation(duz_test::MakeDictionary()), destroyOnly));
  ASSERT_EQ(static_cast<void*>(second->m_presentation.data()), memory);
  EXPECT_FALSE(Holds(Record(9, 3), second));
  // The second chart's own entry replaces it.
  EXPECT_TRUE(store_->Get(Record(9, 3), second).isNull());
  EXPECT_TRUE(Holds(Record(9, 3), second));
  second.reset();
  ::operator delete(memory);
}

TEST_F(S52Store, RecordsOfRenderAssetsWithoutAChartShareOneKeySpace) {
  // Without a presentation only records that make nothing can be kept.
  const DuzRenderAssetsPtr bare = DuzRenderAssetsPtr::create();
  EXPECT_TRUE(store_->Get(Record(9, 2), bare).isNull());
  EXPECT_TRUE(Holds(Record(9, 2), bare));
  EXPECT_TRUE(Holds(Record(9, 2), DuzRenderAssetsPtr()));
  EXPECT_FALSE(Holds(Record(9, 2), assets_));
}

TEST_F(S52Store, ClearForgetsEverything) {
  for (UInt32 index = 0; index < 3; ++index) (void)store_->Get(Record(9, index), assets_);
  store_->Clear();
  for (UInt32 index = 0; index < 3; ++index) EXPECT_FALSE(Holds(Record(9, index), assets_));
  // Clearing an empty store is harmless.
  store_->Clear();
  store_->ClearPrerenderedAssets();
  EXPECT_FALSE(Holds(Record(9, 0), assets_));
}

TEST_F(S52Store, ANewOpenChartSetEmptiesTheStore) {
  (void)store_->Get(Record(9, 1), assets_);
  ASSERT_TRUE(Holds(Record(9, 1), assets_));
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  ASSERT_FALSE(set.isNull());
  EXPECT_FALSE(Holds(Record(9, 1), assets_));
}

}  // namespace duz_s52_store_test

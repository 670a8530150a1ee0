// The S-52 instruction factory and store: which records make an instruction,
// what the store keeps and hands out, per chart presentation and index, and
// when it is emptied. The instruction kinds' own parsing is tested with them.
// The charts here are presentations with a dictionary of instruction texts
// and, where a drawing asset is made, two colours.
#include <gtest/gtest.h>

#include <QImage>

#include <new>
#include <string>
#include <vector>

#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_thrown.h"
#include "tovrine/DuzBlock.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyDraw.h"
#include "tovrine/DuzS52SymbologyFactory.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/DuzS52SymbologyText.h"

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

// A colour table of black (index 0) and red (index 1), CHBLK naming red.
void AddColours(DuzPresentation& presentation) {
  const QByteArray payload(
      "\xff\xff\xff\xff"
      "\x00\x00\x00\xff"
      "\x00\x00\xff\xff",
      12);
  presentation.m_colorTable =
      DuzColorTablePtr::create(DuzBlockPtr::create(payload, DuzBlockId_ColorTable, DuzBlockFlags_None, 0));
  presentation.m_encColourNameIndex.insert(QStringLiteral("CHBLK"), 1);
}

}  // namespace

TEST_F(S52Store, OneProcessWideStore) {
  EXPECT_FALSE(store_.isNull());
  EXPECT_EQ(DuzS52SymbologyStore::instance().data(), store_.data());
  EXPECT_EQ(DuzS52SymbologyStore::m_instance.data(), store_.data());
}

TEST_F(S52Store, CommandsOutsideOneToEightMakeNoInstructionAndAskNoDictionary) {
  for (const int command : {0, 9, 200, 255}) {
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
  for (int command = 1; command <= 8; ++command) {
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

TEST_F(S52Store, TheFactoryBuildsTheClassOfTheCommandFromTheIndexText) {
  struct Case {
    byte command;
    const char* text;
    DuzS52SymbologyType type;
  };
  const std::vector<Case> cases = {
      {1, "AC(CHBLK)", DuzS52SymbologyType_AC},
      {3, "LS(DASH,2,CHBLK)", DuzS52SymbologyType_LS},
      {4, "LC(NOSUCHLINE)", DuzS52SymbologyType_LC},
      {6, "TE('%s','OBJNAM',3,1,2,'15110',1,0,CHBLK,11)", DuzS52SymbologyType_TE},
      {7, "TX(OBJNAM,1,2,3,'15110',2,-1,CHBLK,26)", DuzS52SymbologyType_TX},
      {8, "CS(DEPARE02)", DuzS52SymbologyType_CS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dictionary_->set(40 + c.command, QString::fromUtf8(c.text));
    const DuzS52SymbologyPtr made = DuzS52SymbologyFactory::Create(Record(c.command, 40u + c.command), assets_);
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made->Type(), c.type);
  }
  // The command decides the class, whatever mnemonic the text begins with.
  dictionary_->set(50, QStringLiteral("XX(CHBLK,2)"));
  const DuzS52SymbologyPtr colour = DuzS52SymbologyFactory::Create(Record(1, 50), assets_);
  ASSERT_FALSE(colour.isNull());
  EXPECT_EQ(colour->Type(), DuzS52SymbologyType_AC);
  EXPECT_EQ(colour.dynamicCast<DuzS52SymbologyAC>()->m_transparency, 2);
  // Each call makes a new object; only the store shares.
  EXPECT_NE(DuzS52SymbologyFactory::Create(Record(1, 50), assets_).data(), colour.data());
}

TEST_F(S52Store, OneIndexKeepsTheInstructionOfItsFirstRecord) {
  // Commands 1 then 3 at index 0: both get the area colour made first.
  const DuzS52SymbologyPtr first = store_->Get(Record(1, 0), assets_);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first->Type(), DuzS52SymbologyType_AC);
  EXPECT_EQ(store_->Get(Record(3, 0), assets_).data(), first.data());
  EXPECT_EQ(std::as_const(*store_).Get(Record(3, 0), assets_).data(), first.data());
  EXPECT_EQ(dictionary_->lookups, 1);
}

TEST_F(S52Store, AnInstructionThatCannotBeBuiltIsNotKept) {
  dictionary_->set(2, QStringLiteral("LS(SOLD,2)"));
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(duz_test::KindThrownBy([&] { (void)store_->Get(Record(3, 2), assets_); }),
              "DuzException: Invalid LS instructionLS(SOLD,2)");
    EXPECT_FALSE(Holds(Record(3, 2), assets_));
    EXPECT_EQ(dictionary_->lookups, attempt);
  }
  // Once the text is whole the next Get builds and keeps it.
  dictionary_->set(2, QStringLiteral("LS(SOLD,2,CHBLK)"));
  const DuzS52SymbologyPtr line = store_->Get(Record(3, 2), assets_);
  ASSERT_FALSE(line.isNull());
  EXPECT_EQ(line->Type(), DuzS52SymbologyType_LS);
  EXPECT_TRUE(Holds(Record(3, 2), assets_));
}

TEST_F(S52Store, EachChartGetsTheInstructionItsOwnDictionaryNames) {
  // The same record, an area colour at index 5, in two charts whose
  // dictionaries name different colours there: neither chart may be handed
  // the other's instruction, whichever asks first.
  dictionary_->set(5, QStringLiteral("AC(CHBLK)"));
  AddColours(*presentation_);  // CHBLK is colour 1
  const auto otherDictionary = duz_test::MakeDictionary({{5, "AC(LANDA)"}});
  const auto otherPresentation = DuzPresentationPtr::create(otherDictionary);
  otherPresentation->m_encColourNameIndex.insert(QStringLiteral("LANDA"), 3);
  const DuzRenderAssetsPtr other = AssetsOf(otherPresentation);
  for (const bool oursFirst : {true, false}) {
    SCOPED_TRACE(oursFirst);
    store_->Clear();
    const auto first = store_->Get(Record(1, 5), oursFirst ? assets_ : other).dynamicCast<DuzS52SymbologyAC>();
    const auto second = store_->Get(Record(1, 5), oursFirst ? other : assets_).dynamicCast<DuzS52SymbologyAC>();
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    const auto& ours = oursFirst ? first : second;
    const auto& theirs = oursFirst ? second : first;
    EXPECT_EQ(ours->m_colourIndex, 1);
    EXPECT_EQ(theirs->m_colourIndex, 3);
    EXPECT_EQ(store_->Get(Record(1, 5), assets_).data(), ours.data());
    EXPECT_EQ(store_->Get(Record(1, 5), other).data(), theirs.data());
  }
  EXPECT_EQ(dictionary_->lookups, 2);
  EXPECT_EQ(otherDictionary->lookups, 2);
}

TEST_F(S52Store, ClearPrerenderedAssetsDropsTheCachesOfEveryKeptInstruction) {
  AddColours(*presentation_);
  dictionary_->set(1, QStringLiteral("LS(SOLD,3,CHBLK)"));
  const auto colour = store_->Get(Record(1, 0), assets_).dynamicCast<DuzS52SymbologyAC>();
  const auto line = store_->Get(Record(3, 1), assets_).dynamicCast<DuzS52SymbologyLS>();
  (void)store_->Get(Record(9, 2), assets_);  // an empty entry among them
  ASSERT_FALSE(colour.isNull());
  ASSERT_FALSE(line.isNull());
  ASSERT_FALSE(colour->GetBrush(1.0, assets_, DuzFeaturePtr(), false).isNull());
  ASSERT_FALSE(line->GetPen(1.0, assets_, DuzFeaturePtr()).isNull());
  EXPECT_EQ(colour->m_brush->color(), QColor(255, 0, 0));
  store_->ClearPrerenderedAssets();
  EXPECT_TRUE(colour->m_brush.isNull());
  EXPECT_TRUE(line->m_pen.isNull());
  // The objects themselves stay.
  EXPECT_EQ(store_->Get(Record(1, 0), assets_).data(), colour.data());
  EXPECT_TRUE(Holds(Record(9, 2), assets_));
}

TEST_F(S52Store, ClearLeavesHoldersTheirObjects) {
  const DuzS52SymbologyPtr held = store_->Get(Record(1, 0), assets_);
  ASSERT_FALSE(held.isNull());
  store_->Clear();
  EXPECT_FALSE(Holds(Record(1, 0), assets_));
  EXPECT_EQ(held->Type(), DuzS52SymbologyType_AC);
  // The next Get parses the text again into a new object.
  const DuzS52SymbologyPtr again = store_->Get(Record(1, 0), assets_);
  EXPECT_NE(again.data(), held.data());
  EXPECT_EQ(dictionary_->lookups, 2);
}

}  // namespace duz_s52_store_test

// Preparing and drawing a feature for a tile: the gates of the preparation
// (high-definition data, hidden categories, the types that need no S-52
// records), the drawing path each type and ENC object class takes, with
// the pass in which its geometry draws, and which features take their S-52
// instructions from the instruction store.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tests/tovrine/duz_feature_charts.h"
#include "tests/tovrine/duz_thrown.h"
#include "support/duz_dictionary_double.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;

namespace duz_feature_render_test {
namespace {

// A geometry that notes each drawing call: its pass and the feature it got.
class NotingGeometry : public DuzGeometryInterface {
 public:
  // Builds features from records written in memory, then runs PreRender and Render on them and
  // looks at three traces: the returned answer, the drawing calls that reach a noting geometry,
  // and the lookups counted by a dictionary double. MakeFeature turns a FeatureDraft into a real
  // feature, and the fixture supplies chart, tile, view options and render assets. The S-52
  // instruction store is a single instance shared by the whole process, so tests clear it wherever
  // an instruction kept earlier could change the result.
  explicit NotingGeometry(DuzGeometryType type) : type_(type) {}
  bool Render(QPainter&, double, DuzRenderAssetsPtr, DuzFeaturePtr feature, DuzTileRenderAssetsPtr, DuzContextPtr,
              int pass) const override {
    passes.push_back(pass);
    features.push_back(feature);
    return true;
  }
  // Instruction drawing arrives through this overload, which has no pass argument. Noting it as -1
  // lets one list show both kinds of call in the order they came.
  bool Render(QPainter&, double, DuzEncRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    passes.push_back(-1);
    return true;
  }
  DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return type_ == DuzGeometryType_Point; }
  bool isLine() const override { return type_ == DuzGeometryType_Line; }
  bool isArea() const override { return type_ == DuzGeometryType_Area; }
  // The position methods answer with empty results, since these tests look at which calls are made
  // and not at where anything is drawn.
  DuzRenderPositionVectorPtr GetRenderPositions() override { return DuzRenderPositionVectorPtr::create(); }
  DuzRenderPosition GetRenderPosition(int) override { return {}; }
  int GetRenderPositionCount(bool) override { return 0; }

  // Mutable because both Render overloads are const and still have to take notes.
  mutable std::vector<int> passes;
  mutable std::vector<DuzFeaturePtr> features;

 private:
  DuzGeometryType type_;
};

// What a test wants a feature to be. The case tables fill it by position, so the order of the
// fields matters: {DuzFeatureTypes_General, 0xFFFF, 0, 2} is a general feature without a class,
// without S-52 records and with depth sources 2.
struct FeatureDraft {
  Int32 type = DuzFeatureTypes_General;
  // Stored as the definition's source id. 0xFFFF stands for a feature without an object class.
  UInt16 objectClass = 0xFFFF;
  int s52Records = 0;
  Int32 depthSources = 0;  // no attribute when 0
  UInt32 categories = 0;
  // The commands of the S-52 records when given (record k has index k);
  // else s52Records records of command 8.
  std::vector<byte> commands = {};
};

// Writes a definition record and the matching value bytes, then creates the feature from them
// without any dictionary. The two loops over S-52 records both run, so a draft that sets
// s52Records and commands gets the counted records first and the listed ones after them, with
// indexes starting from 0 again.
DuzFeaturePtr MakeFeature(const FeatureDraft& s) {
  duz_test::DefinitionHeader h;
  h.featureType = s.type;
  h.sourceId = s.objectClass;
  h.categories = s.categories;
  std::vector<QByteArray> records;
  duz_test::Bytes values;
  // The attribute record and its value are added together or not at all, because values are
  // decoded purely by the order and size of the records.
  if (s.depthSources != 0) {
    records.push_back(duz_test::Attr(1, DuzAttributeFlag_DepthSources, 4));
    values.i32(s.depthSources);
  }
  std::vector<QByteArray> s52;
  for (int i = 0; i < s.s52Records; ++i) s52.push_back(duz_test::S52(8, static_cast<UInt32>(i)));
  for (size_t i = 0; i < s.commands.size(); ++i) s52.push_back(duz_test::S52(s.commands[i], static_cast<UInt32>(i)));
  auto definition = DuzFeatureDefinitionPtr::create(duz_test::OpenBuffer(duz_test::Definition(h, records, s52)),
                                                    DuzDictionaryPtr());
  return DuzFeature::Create(definition, values.get(), DuzDictionaryPtr(), DuzDictionaryPtr());
}

class FeatureRender : public duz_test::FeatureChartTest {
 protected:
  // Starts each test with an empty store and with depth sources 3, which covers both of the source
  // bits, 1 and 2, that the drafts use.
  void SetUp() override {
    options_->setDepthSources(3);
    assets_->SetViewOptions(options_);
    tile_ = DuzVectorTile::Create();
    tile_->m_duzFile = file_;
    DuzS52SymbologyStore::instance()->Clear();
  }
  // Leaves nothing behind in the shared store for tests that run later in the same process.
  void TearDown() override { DuzS52SymbologyStore::instance()->Clear(); }

  // Makes a new feature on each call, so nothing prepared for one case can carry over into the
  // next.
  bool PreRender(const FeatureDraft& draft) {
    const DuzBaseVectorTilePtr tile = tile_;
    return MakeFeature(draft)->PreRender(7, assets_, geometry_, tile, QTransform(), 1.0);
  }

  // The tile refers to its chart only weakly, so this member is what keeps the chart alive during
  // a test.
  DuzFilePtr file_ = Open("features.duz");
  DuzViewOptionsPtr options_ = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets_ = DuzRenderAssetsPtr::create();
  DuzGeometryPtr geometry_ = DuzGeometryPtr(new NotingGeometry(DuzGeometryType_Area));
  DuzVectorTilePtr tile_;
};

}  // namespace

// The answer true means that there is nothing left to prepare, either because preparation is done
// or because the feature is passed over; false means that a shown feature has no S-52 records to
// work with. That is why high-definition data answers true when hidden and false when shown, even
// though its records are missing in both cases.
TEST_F(FeatureRender, PreRenderGates) {
  struct Case {
    const char* what;
    FeatureDraft draft;
    bool renderFishing;
    // Compared with the draft's depth sources bit by bit: a draft with 2 is hidden when 1 is shown
    // and visible when 2 is. The two boundary types need no records for high-definition data, but
    // a boundary with source 1 still does.
    Int32 shownSources;
    bool result;
  };
  const std::vector<Case> cases = {
      {"no S-52 records", {}, true, 3, false},
      {"S-52 records", {DuzFeatureTypes_General, 0xFFFF, 2}, true, 3, true},
      {"ENC depth area without records", {DuzFeatureTypes_ENC_DEPARE, 42}, true, 3, true},
      {"HD data, engine switch off", {DuzFeatureTypes_General, 0xFFFF, 0, 2}, false, 3, true},
      {"HD data, HD not shown", {DuzFeatureTypes_General, 0xFFFF, 0, 2}, true, 1, true},
      {"HD data shown", {DuzFeatureTypes_General, 0xFFFF, 0, 2}, true, 2, false},
      {"HD internal boundary", {DuzFeatureTypes_InternalBoundary, 0xFFFF, 0, 2}, true, 2, true},
      {"HD external boundary", {DuzFeatureTypes_ExternalBoundary, 0xFFFF, 0, 2}, true, 2, true},
      {"ENC-sourced boundary", {DuzFeatureTypes_ExternalBoundary, 0xFFFF, 0, 1}, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both settings live in objects shared by all the cases, so each case sets both and does not
    // depend on the one before.
    assets_->m_settings->m_renderFishing = c.renderFishing;
    options_->setDepthSources(c.shownSources);
    EXPECT_EQ(PreRender(c.draft), c.result);
  }
}

TEST_F(FeatureRender, PreRenderPassesHiddenCategoriesOverUnlessHazardsAreForced) {
  // Category 1 of the chart is Ports; without records a shown feature
  // answers false, a feature passed over true.
  FeatureDraft draft;
  draft.categories = 0x1;
  options_->setDisplayCategories(DuzTarrowFeatureCategories_Ports);
  EXPECT_FALSE(PreRender(draft));
  options_->setDisplayCategories(DuzTarrowFeatureCategories_Roads);
  EXPECT_TRUE(PreRender(draft));
  // Roads is still the only category displayed, so the feature is shown again purely because
  // hazards are forced.
  options_->enableForcedHazards();
  EXPECT_FALSE(PreRender(draft));
  // A tile whose chart is gone maps no category: nothing is hidden.
  options_->disableFrocedHazards();
  // Forced hazards are off again and the options still leave Ports out, so only the lost chart can
  // explain the feature being shown. The fixture keeps the chart open; just the tile's weak
  // reference is emptied.
  tile_->m_duzFile = DuzFileWeakPtr();
  EXPECT_FALSE(PreRender(draft));
}

// Render is called without PreRender, so the path follows from type, object class, geometry kind
// and settings alone. Contours and boundaries draw in pass 1, filled areas and the class 122 line
// in pass 0. An empty list with a true answer means that a path was taken on which nothing reached
// the geometry, while false means that no path took the feature.
TEST_F(FeatureRender, DrawingPathsByTypeAndObjectClass) {
  struct Case {
    const char* what;
    FeatureDraft draft;
    DuzGeometryType geometry;
    // Turning ENC drawing off stops the features that draw by their S-52 records, such as class
    // 46, but not the depth area type, which still draws in pass 0.
    bool renderEnc;
    bool result;
    std::vector<int> passes;
  };
  // One S-52 record is enough to get an ENC area past the check for records. The lambda below
  // copies this draft and changes nothing but the class.
  const FeatureDraft encArea{DuzFeatureTypes_ENC_AREA, 0, 1};
  auto enc = [&](UInt16 objectClass) {
    FeatureDraft s = encArea;
    s.objectClass = objectClass;
    return s;
  };
  const std::vector<Case> cases = {
      {"depth contour", {DuzFeatureTypes_DepthContour}, DuzGeometryType_Line, true, true, {1}},
      {"ENC contour", {DuzFeatureTypes_ENC_DEPCNT, 43}, DuzGeometryType_Line, true, true, {1}},
      {"shoalcraft contour", {DuzFeatureTypes_ShoalcraftContour}, DuzGeometryType_Line, true, true, {1}},
      {"external boundary", {DuzFeatureTypes_ExternalBoundary}, DuzGeometryType_Line, true, true, {1}},
      {"internal boundary", {DuzFeatureTypes_InternalBoundary}, DuzGeometryType_Line, true, true, {1}},
      {"shoalcraft land", {DuzFeatureTypes_ShoalcraftLand}, DuzGeometryType_Area, true, true, {0}},
      {"ENC depth area, ENC off", {DuzFeatureTypes_ENC_DEPARE, 42}, DuzGeometryType_Area, false, true, {0}},
      {"general without records", {}, DuzGeometryType_Area, true, false, {}},
      {"general, ENC drawing off", {DuzFeatureTypes_General, 0xFFFF, 1}, DuzGeometryType_Area, false, false, {}},
      {"general with records", {DuzFeatureTypes_General, 0xFFFF, 1}, DuzGeometryType_Area, true, true, {}},
      {"class 42", enc(42), DuzGeometryType_Area, true, true, {0}},
      {"class 46", enc(46), DuzGeometryType_Area, true, true, {0}},
      {"class 43", enc(43), DuzGeometryType_Line, true, true, {0}},
      {"class 75", enc(75), DuzGeometryType_Point, true, true, {}},
      {"class 86", enc(86), DuzGeometryType_Area, true, true, {}},
      {"class 144", enc(144), DuzGeometryType_Point, true, true, {}},
      {"class 159", enc(159), DuzGeometryType_Area, true, true, {}},
      {"class 122 point", enc(122), DuzGeometryType_Point, true, true, {}},
      {"class 122 line", enc(122), DuzGeometryType_Line, true, true, {0}},
      {"class 71", enc(71), DuzGeometryType_Area, true, true, {}},
      {"class 112", enc(112), DuzGeometryType_Area, true, true, {}},
      {"class 46, ENC off", enc(46), DuzGeometryType_Area, false, false, {}},
  };
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    assets_->m_settings->m_renderEnc = c.renderEnc;
    // The raw pointer is kept to read the notes afterwards. The shared pointer on the next line
    // owns the object, so the notes are valid only within this round of the loop.
    auto* noting = new NotingGeometry(c.geometry);
    const DuzGeometryPtr geometry(noting);
    // Held in a variable because the check below compares pointers: the geometry must receive this
    // very object and not a copy.
    const DuzFeaturePtr feature = MakeFeature(c.draft);
    EXPECT_EQ(feature->Render(painter, 1.0, assets_, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr()), c.result);
    EXPECT_EQ(noting->passes, c.passes);
    // The geometry is handed the feature itself.
    for (const DuzFeaturePtr& handed : noting->features) EXPECT_EQ(handed, feature);
  }
}

// A null geometry must not be dereferenced, neither when drawing nor when asking for its kind.
// Class 122 is chosen for the second part because its path differs between points and lines, so
// the kind matters there.
TEST_F(FeatureRender, AnObjectWithoutGeometryTakesItsPathDrawingNothing) {
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  FeatureDraft draft;
  draft.type = DuzFeatureTypes_DepthContour;
  EXPECT_TRUE(MakeFeature(draft)->Render(painter, 1.0, assets_, DuzGeometryPtr(), {}, {}));
  draft.type = DuzFeatureTypes_ENC_AREA;
  draft.objectClass = 122;
  draft.s52Records = 1;
  EXPECT_TRUE(MakeFeature(draft)->Render(painter, 1.0, assets_, DuzGeometryPtr(), {}, {}));
}

// Object class, geometry kind and the records together decide who takes the feature. A restricted
// area goes to a procedure with one record and to the store with two. For obstruction and rock
// points the first record decides: commands {8, 1} ask for no text, while {1, 8} lead to two
// lookups.
TEST_F(FeatureRender, InstructionsComeFromTheStoreUnlessAProcedureTakesTheFeature) {
  // A feature whose instructions come from the store has its record's text
  // looked up in the chart's dictionary; one a procedure takes asks nothing.
  struct Case {
    const char* what;
    UInt16 objectClass;
    DuzGeometryType geometry;
    std::vector<byte> commands;
    // True when the instructions come from the store, in which case the lookups must equal the
    // number of records with command 1 or 8.
    bool store;
  };
  const std::vector<Case> cases = {
      {"no class", 0xFFFF, DuzGeometryType_Area, {1}, true},
      {"class 0", 0, DuzGeometryType_Area, {1}, true},
      {"land line", 71, DuzGeometryType_Line, {1}, false},
      {"land area", 71, DuzGeometryType_Area, {1}, true},
      {"coastline", 30, DuzGeometryType_Line, {1}, false},
      {"shoreline construction line", 122, DuzGeometryType_Line, {1}, false},
      {"shoreline construction area", 122, DuzGeometryType_Area, {1}, false},
      {"shoreline construction point", 122, DuzGeometryType_Point, {1}, true},
      {"restricted area, one record", 112, DuzGeometryType_Area, {1}, false},
      {"restricted area, two records", 112, DuzGeometryType_Area, {1, 1}, true},
      {"depth area", 42, DuzGeometryType_Area, {1}, false},
      {"dredged area", 46, DuzGeometryType_Area, {1}, false},
      {"dredged area line", 46, DuzGeometryType_Line, {1}, true},
      {"obstruction area", 86, DuzGeometryType_Area, {1}, false},
      {"rock area", 153, DuzGeometryType_Area, {1}, false},
      {"wreck area", 159, DuzGeometryType_Area, {1}, false},
      {"topmark", 144, DuzGeometryType_Point, {1}, false},
      {"topmark area", 144, DuzGeometryType_Area, {1}, true},
      {"light", 75, DuzGeometryType_Point, {1}, false},
      {"light line", 75, DuzGeometryType_Line, {1}, true},
      {"wreck point", 159, DuzGeometryType_Point, {1}, false},
      {"obstruction point, procedure first", 86, DuzGeometryType_Point, {8, 1}, false},
      {"obstruction point, procedure second", 86, DuzGeometryType_Point, {1, 8}, true},
      {"rock point, procedure first", 153, DuzGeometryType_Point, {8, 1}, false},
      {"rock point, procedure second", 153, DuzGeometryType_Point, {1, 8}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FeatureDraft draft;
    draft.type = c.objectClass == 0xFFFF ? DuzFeatureTypes_General : DuzFeatureTypes_ENC_AREA;
    draft.objectClass = c.objectClass;
    draft.commands = c.commands;
    const DuzGeometryPtr geometry(new NotingGeometry(c.geometry));
    const DuzBaseVectorTilePtr tile = tile_;
    const DuzFeaturePtr feature = MakeFeature(draft);
    // An instruction already kept is not looked up again, so leftovers from the previous case
    // could make the count too low. The dictionary is new in each round as well, which starts its
    // counter at zero.
    DuzS52SymbologyStore::instance()->Clear();
    const auto dictionary = duz_test::MakeDictionary({{0, "AC(CHBLK)"}, {1, "AC(CHBLK)"}});
    const DuzRenderAssetsPtr assets =
        DuzRenderAssetsPtr::create(DuzPresentationPtr::create(dictionary), DuzSettingsPtr::create(), QImage());
    assets->SetViewOptions(options_);
    EXPECT_TRUE(feature->PreRender(7, assets, geometry, tile, QTransform(), 1.0));
    // Through the store every record of command 1 or 8 asks for its text;
    // a feature a procedure object takes asks for none.
    const int made = static_cast<int>(std::count(c.commands.begin(), c.commands.end(), byte{1}) +
                                      std::count(c.commands.begin(), c.commands.end(), byte{8}));
    EXPECT_EQ(dictionary->lookups, c.store ? made : 0);
  }
}

TEST_F(FeatureRender, EveryRecordIsFetchedFromTheStoreOfItsChart) {
  // With the chart's presentation, records that make no instruction are
  // kept as empty entries of that chart and passed over: nothing is drawn.
  const auto dictionary = duz_test::MakeDictionary();
  const DuzRenderAssetsPtr assets =
      DuzRenderAssetsPtr::create(DuzPresentationPtr::create(dictionary), DuzSettingsPtr::create(), QImage());
  assets->SetViewOptions(options_);
  assets->m_settings->m_renderEnc = true;
  FeatureDraft draft;
  draft.type = DuzFeatureTypes_ENC_AREA;
  draft.objectClass = 0;
  // None of these three commands makes an instruction, yet each record must still leave an entry
  // under its index, 0, 1 and 2.
  draft.commands = {9, 0, 10};
  const DuzFeaturePtr feature = MakeFeature(draft);
  const DuzS52SymbologyStore& store = *DuzS52SymbologyStore::instance();
  // Get throws when the store has no entry, so "nothing" thrown means that the index is held. Only
  // the index is filled in, which shows that the command plays no part in finding an entry.
  auto held = [&](UInt32 index) {
    DuzS52SymbologyStruct record;
    record.InstructionIndex = index;
    return duz_test::KindThrownBy([&] { (void)store.Get(record, assets); }) == "nothing";
  };

  auto* noting = new NotingGeometry(DuzGeometryType_Area);
  const DuzGeometryPtr geometry(noting);
  const DuzBaseVectorTilePtr tile = tile_;
  EXPECT_TRUE(feature->PreRender(7, assets, geometry, tile, QTransform(), 1.0));
  EXPECT_TRUE(held(0));
  EXPECT_TRUE(held(1));
  EXPECT_TRUE(held(2));
  // The control for the three checks above: index 3 belongs to no record, so the lambda must be
  // able to answer false.
  EXPECT_FALSE(held(3));
  // They are this chart's: render assets without it find none.
  EXPECT_EQ(duz_test::KindThrownBy([&] { (void)store.Get(DuzS52SymbologyStruct(), assets_); }),
            "DuzException: Instruction not part of the store");

  // With the store emptied, Render has to fetch the records itself. Drawing therefore does not
  // depend on an earlier PreRender having filled the store.
  DuzS52SymbologyStore::instance()->Clear();
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  EXPECT_TRUE(feature->Render(painter, 1.0, assets, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr()));
  EXPECT_TRUE(held(0));
  EXPECT_TRUE(held(2));
  EXPECT_TRUE(noting->passes.empty());
  // Commands that make no instruction never ask the dictionary for a text, not even after the
  // store was cleared.
  EXPECT_EQ(dictionary->lookups, 0);
}

// An area colour has nothing to fill on a line, so {1, 3} gives two drawings on an area but one on
// a line. In {1, 9, 3} the middle record makes nothing and the last one still uses index 2,
// because a record keeps its own index whatever its neighbours do.
TEST_F(FeatureRender, TheStoresInstructionsPrepareAndDrawTheFeature) {
  // Record k names index k: an area colour at 0, simple lines at 1 and 2.
  // Each draws through the geometry's instruction drawing (pass -1 of the
  // noting geometry) where its kind draws at all.
  const auto dictionary =
      duz_test::MakeDictionary({{0, "AC(CHBLK)"}, {1, "LS(SOLD,2,CHBLK)"}, {2, "LS(DASH,1,CHBLK)"}});
  const DuzRenderAssetsPtr assets =
      DuzRenderAssetsPtr::create(DuzPresentationPtr::create(dictionary), DuzSettingsPtr::create(), QImage());
  assets->SetViewOptions(options_);
  assets->m_settings->m_renderEnc = true;
  struct Case {
    const char* what;
    DuzGeometryType geometry;
    std::vector<byte> commands;
    std::vector<int> passes;
  };
  const std::vector<Case> cases = {
      {"colour on an area", DuzGeometryType_Area, {1}, {-1}},
      {"colour on a line", DuzGeometryType_Line, {1}, {}},
      {"colour and line on an area", DuzGeometryType_Area, {1, 3}, {-1, -1}},
      {"colour and line on a line", DuzGeometryType_Line, {1, 3}, {-1}},
      {"nothing made between", DuzGeometryType_Area, {1, 9, 3}, {-1, -1}},
  };
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases use the same indexes for different commands. Without clearing, index 1 would still
    // hold the line made for {1, 3}, and the last case would draw three times instead of twice.
    DuzS52SymbologyStore::instance()->Clear();
    FeatureDraft draft;
    draft.type = DuzFeatureTypes_ENC_AREA;
    draft.objectClass = 0;
    draft.commands = c.commands;
    const DuzFeaturePtr feature = MakeFeature(draft);
    auto* noting = new NotingGeometry(c.geometry);
    const DuzGeometryPtr geometry(noting);
    const DuzBaseVectorTilePtr tile = tile_;
    EXPECT_TRUE(feature->PreRender(7, assets, geometry, tile, QTransform(), 1.0));
    // Preparation fills the store but must not draw; the calls expected below all come from
    // Render.
    EXPECT_TRUE(noting->passes.empty());
    EXPECT_TRUE(feature->Render(painter, 1.0, assets, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr()));
    EXPECT_EQ(noting->passes, c.passes);
  }
}

TEST_F(FeatureRender, AnInstructionThatCannotBeBuiltIsPassedOver) {
  // Index 1 is a line of two parameters: it throws when built, which costs
  // only its own drawing, here and through assets without a chart.
  const auto dictionary = duz_test::MakeDictionary({{0, "AC(CHBLK)"}, {1, "LS(SOLD,2)"}, {2, "AC(CHBLK)"}});
  const DuzRenderAssetsPtr assets =
      DuzRenderAssetsPtr::create(DuzPresentationPtr::create(dictionary), DuzSettingsPtr::create(), QImage());
  assets->SetViewOptions(options_);
  assets->m_settings->m_renderEnc = true;
  // Set on the fixture's assets too, for the last Render below. With ENC drawing off it would
  // answer false before reaching any instruction.
  assets_->m_settings->m_renderEnc = true;
  FeatureDraft draft;
  draft.type = DuzFeatureTypes_ENC_AREA;
  draft.objectClass = 0;
  draft.commands = {1, 3, 1};
  const DuzFeaturePtr feature = MakeFeature(draft);
  auto* noting = new NotingGeometry(DuzGeometryType_Area);
  const DuzGeometryPtr geometry(noting);
  const DuzBaseVectorTilePtr tile = tile_;
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  bool done = false;
  // The assignment inside the lambda lets one call be checked twice, for throwing nothing and for
  // its answer.
  EXPECT_EQ(duz_test::KindThrownBy([&] { done = feature->PreRender(7, assets, geometry, tile, QTransform(), 1.0); }),
            "nothing");
  EXPECT_TRUE(done);
  // PreRender looked up all three texts and the store kept the two that could be built. Render
  // asks again only for index 1, which brings the lookups to 3 + 1 = 4.
  EXPECT_EQ(duz_test::KindThrownBy([&] { done = feature->Render(painter, 1.0, assets, geometry, {}, {}); }), "nothing");
  EXPECT_TRUE(done);
  // The two drawings are the area colours at indexes 0 and 2; the failure between them does not
  // end the loop over the records.
  EXPECT_EQ(noting->passes, (std::vector<int>{-1, -1}));
  // Tried again each time: the store keeps nothing for it.
  EXPECT_EQ(dictionary->lookups, 4);
  // These assets have no chart dictionary to supply the texts, so no record can give an
  // instruction. The feature still counts as handled and nothing is thrown.
  EXPECT_EQ(duz_test::KindThrownBy([&] { done = feature->Render(painter, 1.0, assets_, geometry, {}, {}); }),
            "nothing");
  EXPECT_TRUE(done);
}

TEST_F(FeatureRender, GenericDrawingAsksTheStore) {
  // A general feature with a record of command 1 draws through the store,
  // which looks its text up in the chart's dictionary.
  const auto dictionary = duz_test::MakeDictionary({{0, "AC(CHBLK)"}});
  const DuzRenderAssetsPtr assets =
      DuzRenderAssetsPtr::create(DuzPresentationPtr::create(dictionary), DuzSettingsPtr::create(), QImage());
  assets->m_settings->m_renderEnc = true;
  assets_->m_settings->m_renderEnc = true;
  FeatureDraft draft;
  // The draft keeps its default type and class, so it is the generic path that reaches the store
  // here, and its single record accounts for the one lookup.
  draft.commands = {1};
  QImage image(8, 8, QImage::Format_ARGB32);
  QPainter painter(&image);
  const DuzFeaturePtr feature = MakeFeature(draft);
  EXPECT_TRUE(feature->Render(painter, 1.0, assets, geometry_, {}, {}));
  EXPECT_EQ(dictionary->lookups, 1);
  // A light point without a procedure draws nothing and asks nothing.
  draft.type = DuzFeatureTypes_ENC_AREA;
  // The draft still has its command 1 record. As a light point it belongs to a procedure, which
  // PreRender was never called to set up, and Render must cope with that by answering true.
  draft.objectClass = 75;
  const DuzGeometryPtr point(new NotingGeometry(DuzGeometryType_Point));
  bool result = false;
  EXPECT_EQ(duz_test::KindThrownBy([&] { result = MakeFeature(draft)->Render(painter, 1.0, assets_, point, {}, {}); }),
            "nothing");
  EXPECT_TRUE(result);
}

}  // namespace duz_feature_render_test

// Render items of a vector tile: which objects qualify under the view
// options, when they are hazards, the point, line, area, sounding and contour
// label items they give, the items re-expressed for a sub-tile, and the
// items the S-52 side hands back. Objects are built in memory over a small
// presentation; the category tests use the engine's feature chart.
#include <gtest/gtest.h>

#include <QString>

#include <utility>
#include <vector>

#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tests/tovrine/duz_feature_charts.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzVectorObject.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;
using duz_test::Attr;
using duz_test::Bytes;
using duz_test::DefinitionHeader;

namespace duz_vector_tile_items_test {
namespace {

// Text styles 0 and 1 exist; 2 is one past the table.
constexpr Int32 kTextStyles = 2;
// Point definitions: 0 text only, 1 an icon (cell 0), 2 nothing at all,
// 3 an SVG icon, 4 text and icon (cell 1).
enum PointDefinition : Int32 { kPointText = 0, kPointIcon = 1, kPointEmpty = 2, kPointSvg = 3, kPointBoth = 4 };
// One past the last valid index, so 4 is in the table and 5 is not. It must grow together with the
// enum and with the list assigned in ItemPresentation.
constexpr Int32 kPointDefinitions = 5;
// Line definitions: 0 with text, 1 without, ... 6 with text (contours).
constexpr Int32 kLineText = 0;
// Indices 2 to 5 are filled the same way as this one; just 0 and 6 are given a text style.
constexpr Int32 kLineNoText = 1;
// Area definitions: 0 with text, 1 without.
constexpr Int32 kAreaText = 0;
constexpr Int32 kAreaNoText = 1;
// The label text of the features (dictionary index 5).
constexpr Int32 kLabelIndex = 5;
// Features store the index 5 and not the string; the label reaches an item after a lookup in the
// dictionary that MakeFeature builds.
const QString kLabel = "Shoal";

// Level of the tile under test. Minimum levels of features and the levels of contour labels are
// checked relative to it.
constexpr int kTileLevel = 5;

// An index of -1 stands for "none", so Point(0, -1) has a text style and no icon, and Point(-1,
// -1) has neither.
DuzPointDefinitionStruct Point(Int32 text, Int32 icon, Int32 flags = 0) {
  DuzPointDefinitionStruct p;
  p.TextIndex = text;
  p.IconIndex = icon;
  p.Flags = flags;
  return p;
}

// Builds the tables directly in memory. Several are created from a short block and then have their
// entries assigned or appended, so the position of an entry here is the index that the constants
// above name.
DuzPresentationPtr ItemPresentation() {
  auto p = DuzPresentationPtr::create(DuzDictionaryPtr());
  // Two text styles, matching kTextStyles. The test for a style outside the table relies on index
  // 2 being absent.
  p->m_textDefinitionTable = DuzTextDefinitionTablePtr::create(duz_test::TextTable({{}, {}}));
  p->m_pointDefinitions = DuzPointDefinitionPtr::create(
      duz_test::StyleBlock(DuzBlockId_PointDefinitions, Bytes().i32(8).i32(20).get()));
  // The order must follow the PointDefinition enum. Entry 0 uses text style 0 while entry 4 uses
  // style 1 and cell 1, so a test can tell from an item's indices which definition it came from.
  p->m_pointDefinitions->m_pointDefinitions = {Point(0, -1), Point(-1, 0), Point(-1, -1),
                                               Point(-1, -7, DuzPointFlags_USE_SVG_ICON), Point(1, 1)};
  p->m_lineDefinitions = DuzLineDefinitionPtr::create(
      duz_test::StyleBlock(DuzBlockId_LineDefinitions, Bytes().i32(8).i32(40).get()));
  std::vector<DuzLineDefinitionStruct> lines(7, duz_test::StyleLineDefinition(-1, 0, -1, 0));
  // Line labels use text style 1 and area labels style 0, which lets LineAndAreaLabels see that
  // each kind reads its own table.
  for (Int32 i : {0, 6}) lines[static_cast<std::size_t>(i)].TextIndex = 1;
  p->m_lineDefinitions->m_lineDefinitions = lines;
  p->m_areaDefinitionTable = DuzAreaDefinitionPtr::create(
      duz_test::StyleBlock(DuzBlockId_AreaDefinitions, Bytes().i32(8).i32(12).i32(0).i32(-1).i32(-1).get()));
  // The block above supplies the definition with text at index 0. This default one lands behind it
  // at index 1, which is kAreaNoText, so it has to be added after the block is read.
  p->m_areaDefinitionTable->m_areaDefinitions.push_back(DuzAreaDefinitionStruct{});
  return p;
}

// A geometry that reports its type and hands out fixed positions.
class PlacedGeometry : public DuzGeometryInterface {
 public:
  // Locations are fractions of the tile, 0 to 1 from one edge to the other, not pixels.
  PlacedGeometry(DuzGeometryType type, std::vector<DuzTilePointF> points) : type_(type) {
    for (const DuzTilePointF& p : points) positions_->push_back(DuzRenderPosition{p, 0.0f});
  }
  // The two Render overloads exist to satisfy the interface. They draw nothing and report success.
  bool Render(QPainter&, double, DuzRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr, DuzContextPtr,
              int) const override {
    return true;
  }
  bool Render(QPainter&, double, DuzEncRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    return true;
  }
  DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return type_ == DuzGeometryType_Point; }
  bool isLine() const override { return type_ == DuzGeometryType_Line; }
  bool isArea() const override { return type_ == DuzGeometryType_Area; }
  // Hands out the geometry's own shared list rather than a copy. Code that changed positions in
  // place would alter this geometry too, which is why the sub-tile test looks at the parent's
  // positions again afterwards.
  DuzRenderPositionVectorPtr GetRenderPositions() override { return positions_; }
  DuzRenderPosition GetRenderPosition(int index) override { return positions_->at(static_cast<std::size_t>(index)); }
  int GetRenderPositionCount(bool) override { return static_cast<int>(positions_->size()); }

 private:
  DuzGeometryType type_;
  DuzRenderPositionVectorPtr positions_ = DuzRenderPositionVectorPtr::create();
};

// What a feature of the tests carries.
struct FeatureDraft {
  // The defaults describe a feature that passes the filters of a fresh fixture and gives a text
  // label whether it is placed as a point, a line or an area. A test changes just the fields it is
  // about.
  Int32 type = DuzFeatureTypes_General;
  Int32 point = kPointText;
  Int32 line = kLineText;
  Int32 area = kAreaText;
  // -1 lies outside the definition tables, so by default a feature has no hazard symbol, line or
  // area of its own. It can still count as a hazard for visibility, as the category test shows.
  Int32 hazardPoint = -1;
  Int32 hazardLine = -1;
  Int32 hazardArea = -1;
  UInt32 categories = 0;
  // Lowest tile level at which the feature shows; 0 lets it show on the tile at level 5.
  sbyte minLevel = 0;
  bool label = true;
  DuzDepth duzDepth;    // none when invalid
  DuzDepth shallow;     // none when invalid
  Int32 stationId = -1;  // none when negative
};

// Encodes the draft as a definition plus a value buffer and lets DuzFeature read them back, so
// features pass through the real attribute decoding. Records and values are appended in pairs:
// each record announces 4 bytes and one 32-bit value follows in the same order. A label and a
// depth give two records and 8 bytes, first the index 5, then the depth. Appending one without the
// other would shift the values behind it.
DuzFeaturePtr MakeFeature(const FeatureDraft& s) {
  DefinitionHeader h;
  h.featureType = s.type;
  h.sourceId = 0xFFFF;
  h.point = s.point;
  h.line = s.line;
  h.area = s.area;
  h.hazardPoint = s.hazardPoint;
  h.hazardLine = s.hazardLine;
  h.hazardArea = s.hazardArea;
  h.categories = s.categories;
  h.minLevel = s.minLevel;
  // Zero sets no upper limit: the features made here are expected to show on a tile at level 5.
  h.maxLevel = 0;
  std::vector<QByteArray> records;
  Bytes values;
  if (s.label) {
    records.push_back(Attr(1, DuzAttributeFlag_TextLabel, 4));
    values.i32(kLabelIndex);
  }
  // An invalid depth adds no record at all, so the feature has no depth. That differs from a depth
  // of zero, which is written.
  if (s.duzDepth.IsValid()) {
    records.push_back(Attr(1, DuzAttributeFlag_DuzDepth, 4));
    values.i32(s.duzDepth.ToInt());
  }
  if (s.shallow.IsValid()) {
    records.push_back(Attr(1, DuzAttributeFlag_DuzShallowDepth, 4));
    values.i32(s.shallow.ToInt());
  }
  if (s.stationId >= 0) {
    // Written for whatever type the draft has. StationsCarryTheirId uses this to check that the
    // feature type, and not the attribute alone, decides whether an item gets the id.
    records.push_back(Attr(1, 0x1302, 4));
    values.i32(s.stationId);
  }
  auto dictionary = duz_test::MakeDictionary({{kLabelIndex, kLabel}});
  auto definition =
      DuzFeatureDefinitionPtr::create(duz_test::OpenBuffer(duz_test::Definition(h, records)), dictionary);
  return DuzFeature::Create(definition, values.get(), dictionary, DuzDictionaryPtr());
}

DuzDepth Meters(double m) { return DuzDepth::FromMeters(m); }

// Assembles a tile by hand instead of loading one from a block, so that a test can swap the chart,
// the presentation or single options. Googletest builds a new fixture for each test, so such
// changes do not leak into the next one.
class TileItems : public duz_test::FeatureChartTest {
 protected:
  void SetUp() override {
    options_->setDepthSources(3);
    // With no offset, depths are compared as written in the tests.
    options_->setOffsetMeters(0);
    // Hazard tests count on this bound: 5 m or less is shallow enough, anything deeper is not.
    options_->m_safetyDepth = Meters(5);
    // The assets share the options object, so a test may change options_ later without setting it
    // again.
    assets_->SetViewOptions(options_);
    tile_ = DuzVectorTile::Create();
    tile_->m_tileId = DuzTileId(3, 4, kTileLevel);
    tile_->m_duzFile = file_;
    tile_->m_presentation = presentation_;
    tile_->m_renderAssets = assets_;
    tile_->m_duzSettings = DuzSettingsPtr::create();
    // A leaf tile makes contour labels for deeper levels as well as its own.
    // ContourLabelsOfANonLeafTileUseOneLevel turns this off.
    tile_->m_isLeaf = true;
  }

  // An object of the feature with the geometry, its record naming `featureId`.
  DuzVectorObject Object(const DuzFeaturePtr& feature, DuzGeometryPtr geometry, byte geometryType,
                         Int32 featureId = 1, byte renderHints = 0) {
    // The object starts from empty structures and no tile buffer. The fields that item creation
    // needs are filled in below, and the geometry is set ready-made instead of being decoded.
    DuzVectorObject object(feature, VectorObjectStruct{}, VectorTileHeaderStruct{}, nullptr, nullptr, {}, {}, file_,
                           false);
    object.m_objectStruct.FeatureId = featureId;
    // Given apart from the geometry's own Type(), so that a test can put a virtual line record
    // over an ordinary line geometry.
    object.m_objectStruct.GeometryType = geometryType;
    object.m_objectStruct.RenderHints = renderHints;
    object.m_geometry = std::move(geometry);
    return object;
  }
  // The default position is the middle of the tile. Several positions stay together in one object
  // and give one item with several positions.
  DuzVectorObject PointObject(const FeatureDraft& draft, std::vector<DuzTilePointF> at = {{0.5, 0.5}}) {
    return Object(MakeFeature(draft), DuzGeometryPtr(new PlacedGeometry(DuzGeometryType_Point, std::move(at))),
                  DuzGeometryType_Point);
  }
  DuzVectorObject LineObject(const FeatureDraft& draft, byte renderHints = 0) {
    return Object(MakeFeature(draft), DuzGeometryPtr(new PlacedGeometry(DuzGeometryType_Line, {{0.25, 0.25}})),
                  DuzGeometryType_Line, 1, renderHints);
  }
  DuzVectorObject AreaObject(const FeatureDraft& draft, byte renderHints = 0) {
    return Object(MakeFeature(draft), DuzGeometryPtr(new PlacedGeometry(DuzGeometryType_Area, {{0.75, 0.75}})),
                  DuzGeometryType_Area, 1, renderHints);
  }
  // Sounding i lies at x = 10 * (i + 1) and y = 20 in tile pixels, so the x of an item tells which
  // sounding it came from. The third one has x = 30, which becomes 30 / 256 in the item.
  DuzVectorObject SoundingObject(const FeatureDraft& draft, std::vector<DuzDepth> depths) {
    std::vector<DuzSounding> soundings;
    for (std::size_t i = 0; i < depths.size(); ++i) {
      DuzSounding s;
      s.m_position = QPointF(10.0 * static_cast<double>(i + 1), 20.0);
      s.m_depth = depths[i];
      soundings.push_back(s);
    }
    return Object(MakeFeature(draft),
                  DuzGeometryPtr(new DuzSoundingGeometry(DuzGeometryType_Sounding, std::move(soundings))),
                  DuzGeometryType_Sounding);
  }

  // Returns a copy of the list, so a result can be kept while options change and Items is called
  // again. Contour labels are not in it: they are left in the tile's m_contourLabelRenderItems as
  // a side effect.
  DuzRenderItemVector Items(std::vector<DuzVectorObject> objects) { return *tile_->createRenderItems(objects); }

  DuzFilePtr file_ = DuzFile::Create();
  // Must be declared before assets_, because members are initialised in declaration order and
  // assets_ is built from this pointer.
  DuzPresentationPtr presentation_ = ItemPresentation();
  DuzViewOptionsPtr options_ = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets_ = DuzRenderAssetsPtr::create(presentation_, DuzSettingsPtr::create(), QImage());
  DuzVectorTilePtr tile_;
};

}  // namespace

// ---- The lists ----

TEST_F(TileItems, NoObjectsGiveEmptyListsThatExist) {
  // Both lists must exist after the call even with nothing to put in them, so a reader needs no
  // null check.
  tile_->createRenderItems(true);
  ASSERT_TRUE(tile_->GetRenderItems());
  EXPECT_TRUE(tile_->GetRenderItems()->empty());
  ASSERT_TRUE(tile_->GetEncRenderItems());
  EXPECT_TRUE(tile_->GetEncRenderItems()->empty());
}

TEST_F(TileItems, NotCreatingOrWithoutRenderAssetsLeavesBothListsEmpty) {
  tile_->m_objects.push_back(PointObject({}));
  for (const bool withAssets : {true, false}) {
    SCOPED_TRACE(withAssets);
    tile_->m_renderAssets = withAssets ? assets_ : DuzRenderAssetsPtr();
    // Each pass takes away one of the two conditions: first the assets are there but creation is
    // off, then creation is on but the assets are missing.
    tile_->createRenderItems(!withAssets);
    ASSERT_TRUE(tile_->GetRenderItems() && tile_->GetEncRenderItems());
    EXPECT_TRUE(tile_->GetRenderItems()->empty());
    EXPECT_TRUE(tile_->GetEncRenderItems()->empty());
  }
  tile_->m_renderAssets = assets_;
  // The control step: with both conditions met the same object gives an item, so the empty lists
  // above were not due to the object.
  tile_->createRenderItems(true);
  EXPECT_EQ(tile_->GetRenderItems()->size(), 1u);
}

TEST_F(TileItems, EncItemsAreAppendedInOrderToTheListHandedOut) {
  tile_->createRenderItems(false);
  // The pointer is taken before anything is added. Finding three items through it later shows that
  // adding extends this list and does not replace it.
  const DuzRenderItemVectorPtr list = tile_->GetEncRenderItems();
  // The ids are out of numeric order on purpose, so a list sorted by id would fail.
  for (Int32 id : {7, 3, 9}) tile_->AddEncRenderItem(DuzRenderItem(id, 1.0, DuzFeatureTypes_ENC_Point), {});
  ASSERT_EQ(tile_->GetEncRenderItems(), list);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].m_featureId, 7);
  EXPECT_EQ((*list)[1].m_featureId, 3);
  EXPECT_EQ((*list)[2].m_featureId, 9);
}

// ---- Items for a sub-tile ----

TEST_F(TileItems, OwnIdGivesTheVeryList) {
  tile_->m_objects.push_back(PointObject({}));
  tile_->createRenderItems(true);
  // Compares the pointers, not the contents: asking for the tile itself must not build a new list.
  EXPECT_EQ(tile_->GetRenderItems(TileIdPtr::create(tile_->m_tileId)), tile_->GetRenderItems());
}

// Of the first object's positions, (0.25, 0.25) becomes (0.5, 0.5) and (0.499, 0.001) becomes
// (0.998, 0.002), and both stay. (0.5, 0.25) becomes x = 1 and (0.0, 0.25) becomes x = 0; both lie
// on an edge of the child and are dropped, since the bounds are exclusive.
TEST_F(TileItems, SubTileKeepsPositionsStrictlyInside) {
  // The child (6, 8, 6) is the top-left quarter: x' = 2x, y' = 2y.
  tile_->m_objects.push_back(PointObject({}, {{0.25, 0.25}, {0.5, 0.25}, {0.0, 0.25}, {0.499, 0.001}}));
  tile_->m_objects.push_back(PointObject({}, {{0.75, 0.25}}));  // wholly in another quarter
  tile_->m_objects.push_back(PointObject({}, {{0.25, 0.5}}));   // on the child's bottom edge
  tile_->createRenderItems(true);
  ASSERT_EQ(tile_->GetRenderItems()->size(), 3u);
  const DuzRenderItemVectorPtr child = tile_->GetRenderItems(TileIdPtr::create(DuzTileId(6, 8, 6)));
  ASSERT_NE(child, tile_->GetRenderItems());
  // An item that loses its last position is left out, so the second and third objects disappear
  // and one item of three remains.
  ASSERT_EQ(child->size(), 1u);
  const DuzRenderPositionVector& kept = *(*child)[0].m_positions;
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_DOUBLE_EQ(kept[0].m_location.x, 0.5);
  EXPECT_DOUBLE_EQ(kept[0].m_location.y, 0.5);
  EXPECT_DOUBLE_EQ(kept[1].m_location.x, 0.998);
  EXPECT_DOUBLE_EQ(kept[1].m_location.y, 0.002);
  // The tile's own items keep their positions.
  EXPECT_EQ((*tile_->GetRenderItems())[0].m_positions->size(), 4u);
  EXPECT_DOUBLE_EQ((*(*tile_->GetRenderItems())[0].m_positions)[0].m_location.x, 0.25);
}

// ---- Hazards ----

TEST_F(TileItems, HazardPointWithHighlightGivesTheHazardItemFirst) {
  // A point gets a separate hazard item just while symbol highlighting is on; the end of the test
  // switches it off to show the difference.
  options_->enableSymbolHighlight();
  FeatureDraft draft;
  draft.point = kPointText;
  // The hazard definition has an icon alone and the ordinary one text alone, so the flags of each
  // item show which definition it was made from.
  draft.hazardPoint = kPointIcon;
  draft.shallow = Meters(2);
  // Makes the feature a candidate. With its shallow depth of 2 m against the safety depth of 5 m
  // it then counts as a hazard.
  options_->addHazardType(DuzFeatureTypes_General);
  const DuzRenderItemVector items = Items({PointObject(draft)});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].m_isHazard);
  EXPECT_TRUE(items[0].m_hasIcon);
  EXPECT_FALSE(items[0].m_hasText);
  EXPECT_FALSE(items[1].m_isHazard);
  EXPECT_TRUE(items[1].m_hasText);
  EXPECT_EQ(items[1].m_text, kLabel);

  // Without highlighting only the ordinary item is made.
  options_->disableSymbolHighlight();
  const DuzRenderItemVector plain = Items({PointObject(draft)});
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_TRUE(plain[0].m_hasText);
  EXPECT_FALSE(plain[0].m_isHazard);
}

TEST_F(TileItems, HazardNeedsTheSafetyDepthReached) {
  // Safety depth 5 m: shallow at the bound is a hazard, 1 cm deeper is not.
  options_->enableSymbolHighlight();
  options_->addHazardType(DuzFeatureTypes_General);
  struct Case {
    double shallow;
    std::size_t items;
  };
  // Two items mean the hazard item plus the ordinary one; one item means the ordinary one alone.
  for (const Case& c : {Case{4.99, 2}, Case{5.0, 2}, Case{5.01, 1}}) {
    SCOPED_TRACE(c.shallow);
    FeatureDraft draft;
    draft.hazardPoint = kPointIcon;
    draft.shallow = Meters(c.shallow);
    EXPECT_EQ(Items({PointObject(draft)}).size(), c.items);
  }
  // Not a candidate (no hazard type, category, forcing or ranges): never.
  options_->removeHazardType(DuzFeatureTypes_General);
  FeatureDraft draft;
  draft.hazardPoint = kPointIcon;
  // Far shallower than the safety depth, so the single item expected below shows that depth by
  // itself does not make a hazard.
  draft.shallow = Meters(1);
  EXPECT_EQ(Items({PointObject(draft)}).size(), 1u);
}

TEST_F(TileItems, DepthSoundingFeatureIsNeverAHazard) {
  options_->enableSymbolHighlight();
  // Forcing, the hazard symbol and the 1 m depth would together give a hazard item for another
  // feature type. Here the type alone rules it out.
  options_->enableForcedHazards();
  FeatureDraft draft;
  draft.type = DuzFeatureTypes_DepthSounding;
  draft.hazardPoint = kPointIcon;
  draft.duzDepth = Meters(1);
  const DuzRenderItemVector items = Items({PointObject(draft)});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].m_isHazard);
  EXPECT_FALSE(items[0].m_hasIcon);

  // Hidden spot soundings: neither its points nor its soundings, even forced.
  options_->disableSpotSoundings();
  // The type matters here as well: the next test shows soundings of a general feature under the
  // same two options, and they do appear.
  EXPECT_TRUE(Items({PointObject(draft), SoundingObject(draft, {Meters(1)})}).empty());
}

TEST_F(TileItems, SoundingsOfOtherFeaturesShowAsForcedHazards) {
  options_->disableSpotSoundings();
  options_->enableForcedHazards();
  FeatureDraft draft;
  draft.label = false;
  // 4 m and 5 m are as shallow as the safety depth; 6 m is not.
  const DuzRenderItemVector items = Items({SoundingObject(draft, {Meters(4), Meters(6), Meters(5)})});
  // Each sounding is judged alone and gives its own item, so the one at 6 m drops out from between
  // its neighbours.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].m_duzDepth, Meters(4));
  EXPECT_EQ(items[1].m_duzDepth, Meters(5));
  // The second item is the third sounding, x = 30 pixels. Its position must follow its depth when
  // an earlier sounding is skipped.
  EXPECT_DOUBLE_EQ((*items[1].m_positions)[0].m_location.x, 30.0 / 256.0);

  // Without forcing nothing shows while spot soundings are hidden.
  options_->disableFrocedHazards();
  EXPECT_TRUE(Items({SoundingObject(draft, {Meters(4)})}).empty());
}

TEST_F(TileItems, SpotSoundingsFollowTheDepthRanges) {
  options_->addDepthFilter(DuzFeatureTypes_General, DuzDepthRange(Meters(10), Meters(20)));
  FeatureDraft draft;
  draft.label = false;
  // Both ends of the range are inclusive: 10 m and 20 m stay, while 9.99 m and 20.01 m, one
  // centimetre outside, go. The filter works on single soundings, not on the object as a whole.
  const DuzRenderItemVector items = Items({SoundingObject(draft, {Meters(9.99), Meters(10), Meters(20), Meters(20.01)})});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].m_duzDepth, Meters(10));
  EXPECT_EQ(items[1].m_duzDepth, Meters(20));
}

TEST_F(TileItems, InvisibleFeatureGivesNoItemEvenAsAHazard) {
  options_->enableForcedHazards();
  options_->enableSymbolHighlight();
  FeatureDraft draft;
  draft.hazardPoint = kPointIcon;
  draft.shallow = Meters(1);
  // One level above the tile's. Level visibility is decided before hazards count, so even a forced
  // hazard at 1 m cannot bring the feature back.
  draft.minLevel = kTileLevel + 1;
  EXPECT_TRUE(Items({PointObject(draft)}).empty());
  draft.minLevel = kTileLevel;
  // The minimum level is inclusive: at exactly the tile's level the feature shows, with its hazard
  // item and its ordinary item.
  EXPECT_EQ(Items({PointObject(draft)}).size(), 2u);
}

TEST_F(TileItems, DepthRangesKeepObjectsWithADepthInside) {
  options_->addDepthFilter(DuzFeatureTypes_General, DuzDepthRange(Meters(0), Meters(3)));
  // An invalid safety depth rules out the hazard path, which could otherwise show an object that
  // the range rejects.
  options_->m_safetyDepth = DuzDepth();  // no hazards at all
  struct Case {
    DuzDepth shallow;
    std::size_t items;
  };
  // The upper bound of 3 m is inclusive and 3.01 m is out. A feature without any depth passes,
  // since there is nothing to compare with the range.
  for (const Case& c : {Case{Meters(3), 1}, Case{Meters(3.01), 0}, Case{DuzDepth(), 1}}) {
    SCOPED_TRACE(c.shallow.ToInt());
    FeatureDraft draft;
    draft.shallow = c.shallow;
    EXPECT_EQ(Items({AreaObject(draft)}).size(), c.items);
  }
}

// ---- Categories ----

TEST_F(TileItems, HiddenCategoriesShowOnlyHazards) {
  // Both the fixture's file and the tile's must change, because Object passes file_ to the objects
  // it builds.
  tile_->m_duzFile = file_ = Open("features.duz");
  // The chart's second category (Roads) hidden: only Ports shown.
  options_->setDisplayCategories(DuzTarrowFeatureCategories_Ports);
  FeatureDraft draft;
  draft.categories = 0x2;
  draft.shallow = Meters(2);
  EXPECT_TRUE(Items({AreaObject(draft)}).empty());
  // Makes the hidden feature a hazard candidate, and at 2 m it is shallower than the safety depth,
  // so it shows despite its category.
  options_->addHazardCategory(0x2);
  const DuzRenderItemVector items = Items({AreaObject(draft)});
  // One item and not two: the draft has no hazard area definition, so being a hazard makes the
  // ordinary label visible and adds nothing else.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].m_hasText);
  // Shown categories need no hazard.
  options_->setDisplayCategories(DuzTarrowFeatureCategories_Roads);
  // With the hazard category gone, the item below can be due to the shown category alone.
  options_->clearHazardCategories();
  EXPECT_EQ(Items({AreaObject(draft)}).size(), 1u);
}

// ---- Points ----

TEST_F(TileItems, PointDefinitionsOutsideTheTableGiveNoContent) {
  struct Case {
    Int32 point;
    bool item;
  };
  // Index 4 is the last entry and 5 is one past it. Index 2 is in the table but has neither text
  // nor icon, so it ends like the two indices outside.
  for (const Case& c : {Case{kPointDefinitions - 1, true}, Case{kPointDefinitions, false}, Case{-1, false},
                        Case{kPointEmpty, false}}) {
    SCOPED_TRACE(c.point);
    FeatureDraft draft;
    draft.point = c.point;
    EXPECT_EQ(Items({PointObject(draft)}).size(), c.item ? 1u : 0u);
  }
}

TEST_F(TileItems, PointSymbols) {
  FeatureDraft draft;
  draft.point = kPointSvg;
  draft.label = false;
  // An SVG icon alone keeps a point: the item draws SVG symbol 7 (the
  // icon index -7 of the definition).
  const DuzRenderItemVector svg = Items({PointObject(draft)});
  ASSERT_EQ(svg.size(), 1u);
  EXPECT_EQ(svg[0].m_svgSymbolIndex, 7);
  EXPECT_FALSE(svg[0].m_hasIcon);
  EXPECT_FALSE(svg[0].m_hasText);
  draft.point = kPointBoth;
  draft.label = true;
  const DuzRenderItemVector items = Items({PointObject(draft)});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].m_hasIcon);
  // Cell 1 and text style 1 both come from definition 4. They differ from the first entries, so a
  // lookup that fell back to index 0 would be noticed.
  EXPECT_EQ(items[0].m_iconIndex, 1);
  EXPECT_EQ(items[0].m_textStyleIndex, 1);
  EXPECT_EQ(items[0].m_text, kLabel);
  // A cell icon leaves the SVG index at -1; the two kinds of icon are reported in separate fields.
  EXPECT_EQ(items[0].m_svgSymbolIndex, -1);
}

// The worked values add half a pixel to the negated delta before cutting off the fraction: 0.5 -
// 2.7 = -2.2 gives -2, and 0.5 + 3.2 = 3.7 gives 3. The negative results tell truncation from
// rounding down, which would give -3 for -2.2 and -1 for -0.1.
TEST_F(TileItems, IconOffsetIsTheNegatedCellDeltaTruncatedTowardZero) {
  presentation_->m_iconTable =
      DuzIconTablePtr::create(duz_test::StyleBlock(DuzBlockId_TextureMap, Bytes().u32(3).i32(0).get()));
  const QUuid uuid("{0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}");
  presentation_->m_iconTable->m_uuid = uuid;
  TextureInfoStruct first;
  first.DeltaX = 2.7f;   // -2.2 -> -2
  first.DeltaY = -3.2f;  // 3.7 -> 3
  TextureInfoStruct second;
  second.DeltaX = 1.5f;  // -1.0 -> -1
  second.DeltaY = 0.6f;  // -0.1 -> 0
  // The order gives the cell numbers: definition kPointIcon uses cell 0, the first entry, and
  // kPointBoth uses cell 1, the second.
  presentation_->m_iconTable->m_icons = {first, second};
  struct Case {
    Int32 point;
    int x;
    int y;
  };
  for (const Case& c : {Case{kPointIcon, -2, 3}, Case{kPointBoth, -1, 0}}) {
    SCOPED_TRACE(c.point);
    FeatureDraft draft;
    draft.point = c.point;
    const DuzRenderItemVector items = Items({PointObject(draft)});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].m_textureMapUuid, uuid);
    EXPECT_EQ(items[0].m_iconPixelOffset.x, c.x);
    EXPECT_EQ(items[0].m_iconPixelOffset.y, c.y);
  }
}

TEST_F(TileItems, PointsOfInterestFollowTheirSwitches) {
  // A chart whose one category (its bit 0) is the points of interest.
  duz_test::ChartFolder folder;
  bool ok = false;
  folder.Write(
      "c = K.Chart(segment_size=1 << 22)\n"
      "c.add(3, R.dictionary_payload(['', 'POIs']))\n"
      "c.add(517, R.categories_payload([1]))\n"
      "save(c, 'poi.duz')\n",
      &ok);
  ASSERT_TRUE(ok);
  // As in the category test, the tile and the fixture must name the same chart, since the meaning
  // of a category bit comes from the chart.
  tile_->m_duzFile = file_ = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(folder.file("poi.duz"))));
  ASSERT_TRUE(file_);
  FeatureDraft draft;
  // The definition has text and an icon, so when labels are switched off the icon still keeps the
  // item and the missing text can be observed.
  draft.point = kPointBoth;
  draft.categories = 0x1;
  struct Case {
    bool shown;
    bool labels;
    std::size_t items;
    bool text;
  };
  for (const Case& c : {Case{true, true, 1, true}, Case{true, false, 1, false}, Case{false, true, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.shown << c.labels);
    options_->m_pointsOfInterest = c.shown;
    options_->m_pointsOfInterestLabels = c.labels;
    const DuzRenderItemVector items = Items({PointObject(draft)});
    ASSERT_EQ(items.size(), c.items);
    // The hidden case has no first item to look at.
    if (c.items == 0) continue;
    EXPECT_EQ(items[0].m_hasText, c.text);
    EXPECT_TRUE(items[0].m_hasIcon);
  }
  // Another category is not a point of interest: its labels stay.
  draft.categories = 0x2;
  options_->setDisplayCategories(0xFFFFFFFF);
  options_->addHazardCategory(0x2);
  options_->m_pointsOfInterest = false;
  // At 1 m, and with category 0x2 named as a hazard category, the feature qualifies as a hazard.
  // The points of interest switch is off, which in the last case above removed the item, but it
  // does not apply to this category.
  draft.shallow = Meters(1);
  const DuzRenderItemVector other = Items({PointObject(draft)});
  ASSERT_EQ(other.size(), 1u);
  EXPECT_TRUE(other[0].m_hasText);
}

TEST_F(TileItems, TextStyleOutsideTheTextTableGivesNoText) {
  // Index 2 is one past the two text styles. The definition keeps its icon, so the item survives
  // and shows that a bad style costs the text alone.
  presentation_->m_pointDefinitions->m_pointDefinitions[kPointBoth].TextIndex = kTextStyles;
  FeatureDraft draft;
  draft.point = kPointBoth;
  const DuzRenderItemVector items = Items({PointObject(draft)});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].m_hasText);
  EXPECT_TRUE(items[0].m_hasIcon);
}

TEST_F(TileItems, StationsCarryTheirId) {
  FeatureDraft draft;
  draft.type = DuzFeatureTypes_TideStation;
  draft.point = kPointEmpty;
  draft.label = false;
  draft.stationId = 4711;
  // Point definition 2 has nothing: the point is dropped before the id.
  EXPECT_TRUE(Items({PointObject(draft)}).empty());
  draft.point = -1;
  const DuzRenderItemVector items = Items({PointObject(draft)});
  // Index -1 is outside the table, so there is no definition that could be found empty. The point
  // goes on, and the station id alone is enough to keep the item.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].m_tideStationId, 4711);
  // Another type with the same attribute carries no id and nothing else.
  draft.type = DuzFeatureTypes_General;
  EXPECT_TRUE(Items({PointObject(draft)}).empty());
}

// ---- Lines and areas ----

TEST_F(TileItems, LineAndAreaLabels) {
  FeatureDraft draft;
  // Items come in the order of the objects: the line at x = 0.25 first, then the area.
  const DuzRenderItemVector items = Items({LineObject(draft), AreaObject(draft)});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].m_text, kLabel);
  EXPECT_EQ(items[0].m_textStyleIndex, 1);
  EXPECT_DOUBLE_EQ((*items[0].m_positions)[0].m_location.x, 0.25);
  EXPECT_EQ(items[1].m_text, kLabel);
  EXPECT_EQ(items[1].m_textStyleIndex, 0);
  // Definitions without text make no label.
  draft.line = kLineNoText;
  draft.area = kAreaNoText;
  EXPECT_TRUE(Items({LineObject(draft), AreaObject(draft)}).empty());
}

TEST_F(TileItems, NoTextHintLeavesLabelsWithoutText) {
  FeatureDraft draft;
  // Without text, depth or anything else the labels are not kept.
  EXPECT_TRUE(Items({LineObject(draft, 0x40), AreaObject(draft, 0x40)}).empty());
  // Hints other than 0x40 keep the text.
  EXPECT_EQ(Items({LineObject(draft, 0x20), AreaObject(draft, 0x20)}).size(), 2u);
}

TEST_F(TileItems, HazardAreaAddsItsItemAfterTheOrdinaryOne) {
  // Forcing makes the feature a candidate without a hazard type or category. This test does not
  // switch on symbol highlighting, which hazard points need.
  options_->enableForcedHazards();
  FeatureDraft draft;
  draft.hazardArea = kAreaText;
  draft.area = kAreaText;
  draft.shallow = Meters(1);
  const DuzRenderItemVector items = Items({AreaObject(draft)});
  // The order is the reverse of points, where the hazard item comes first.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(items[0].m_isHazard);
  EXPECT_TRUE(items[1].m_isHazard);
}

// ---- Contour labels ----

namespace {

// A contour across the tile at height y (tile pixels).
DuzGeometryPtr AcrossTheTile(double y = 100) {
  // A real line geometry with one chain of 200 pixels, because contour labels are placed along the
  // line and PlacedGeometry has no chain to offer.
  return DuzGeometryPtr(new DuzLineGeometry(
      DuzGeometryType_Line, {DuzChain(DuzChainFlags_None, QVector<QPointF>{{0, y}, {100, y}, {200, y}})}));
}

}  // namespace

TEST_F(TileItems, ContourLabelsGoOnlyToTheLabelTable) {
  FeatureDraft draft;
  draft.type = DuzFeatureTypes_DepthContour;
  draft.duzDepth = Meters(10);
  draft.label = false;
  // Labels fall on placer levels 0 (three) and 3 (one): tile levels 5 and 8.
  struct Case {
    byte minLevel;
    std::vector<int> levels;
  };
  // A label's level is the tile level plus its placer level, 5 + 0 and 5 + 3. A minimum of 5 keeps
  // both, 6 and 8 keep just level 8, and 9 keeps none, in which case the feature gets no entry at
  // all.
  for (const Case& c : {Case{5, {5, 8}}, Case{6, {8}}, Case{8, {8}}, Case{9, {}}}) {
    SCOPED_TRACE(static_cast<int>(c.minLevel));
    // The table stays filled between calls, so labels from the previous case could otherwise
    // satisfy the checks of this one.
    tile_->m_contourLabelRenderItems.clear();
    const DuzRenderItemVector items =
        Items({Object(MakeFeature(draft), AcrossTheTile(), DuzGeometryType_Line, 42, c.minLevel)});
    EXPECT_TRUE(items.empty());
    if (c.levels.empty()) {
      EXPECT_FALSE(tile_->m_contourLabelRenderItems.contains(42));
      continue;
    }
    ASSERT_TRUE(tile_->m_contourLabelRenderItems.contains(42));
    // The check for the key comes first because operator[] on a Qt map adds a missing key.
    const std::vector<DuzRenderItem>& labels = tile_->m_contourLabelRenderItems[42];
    ASSERT_EQ(labels.size(), c.levels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].m_minLevel, c.levels[i]);
      EXPECT_TRUE(labels[i].m_hasContourLabel);
      EXPECT_EQ(labels[i].m_duzDepth, Meters(10));
      // Level 5 has one item holding three label positions, level 8 one item with a single
      // position.
      EXPECT_EQ(labels[i].m_positions->size(), c.levels[i] == kTileLevel ? 3u : 1u);
    }
  }
}

TEST_F(TileItems, SecondContourOfAFeatureReplacesTheLabelsOfTheFirst) {
  FeatureDraft draft;
  draft.type = DuzFeatureTypes_DepthContour;
  draft.duzDepth = Meters(10);
  const DuzFeaturePtr first = MakeFeature(draft);
  draft.duzDepth = Meters(20);
  // The two features differ in depth, but both objects below carry the record id 42, which is the
  // key of the label table.
  const DuzFeaturePtr second = MakeFeature(draft);
  // Apart, so that the placer finds room for both.
  Items({Object(first, AcrossTheTile(100), DuzGeometryType_Line, 42),
         Object(second, AcrossTheTile(200), DuzGeometryType_Line, 42)});
  ASSERT_TRUE(tile_->m_contourLabelRenderItems.contains(42));
  const std::vector<DuzRenderItem>& labels = tile_->m_contourLabelRenderItems[42];
  ASSERT_FALSE(labels.empty());
  for (const DuzRenderItem& label : labels) {
    EXPECT_EQ(label.m_duzDepth, Meters(20));
    // Depth and height are checked on each label, so a mixture of both contours would fail. The
    // exact comparison is sound because 200 / 256 = 0.78125 has an exact binary form.
    for (const DuzRenderPosition& p : *label.m_positions) EXPECT_EQ(p.m_location.y, 200.0 / 256.0);
  }
}

TEST_F(TileItems, ContourLabelsOfANonLeafTileUseOneLevel) {
  tile_->m_isLeaf = false;
  FeatureDraft draft;
  draft.type = DuzFeatureTypes_DepthContour;
  draft.duzDepth = Meters(10);
  Items({Object(MakeFeature(draft), AcrossTheTile(), DuzGeometryType_Line, 42)});
  ASSERT_TRUE(tile_->m_contourLabelRenderItems.contains(42));
  // A leaf tile gives two items for this same line, at levels 5 and 8; a non-leaf tile gives one,
  // at its own level.
  ASSERT_EQ(tile_->m_contourLabelRenderItems[42].size(), 1u);
  EXPECT_EQ(tile_->m_contourLabelRenderItems[42][0].m_minLevel, kTileLevel);
  // A virtual line adds no labels.
  tile_->m_contourLabelRenderItems.clear();
  // The geometry and the feature are those that gave labels above. Just the type in the record
  // differs, so the record decides and not the geometry's own type.
  Items({Object(MakeFeature(draft), AcrossTheTile(), DuzGeometryType_VirtualLine, 42)});
  EXPECT_TRUE(tile_->m_contourLabelRenderItems.isEmpty());
}

// ---- An ENC tile prepared for drawing ----

namespace {

// A chart with an ordinary feature table (one definition "plain", five
// records), an ENC one (three definitions, five records: record k of
// definition k % 3), and one ENC tile (531) of five points naming records 0
// to 4.
const char* const kEncTileChart =
    "import tiles as Tl\n"
    "c = K.Chart(segment_size=1 << 22)\n"
    "c.add(3, R.dictionary_payload(['', 'enc0', 'enc1', 'enc2', 'plain']))\n"
    "c.add(515, R.feature_definition_header(name_index=4))\n"
    "c.add(513, b''.join(R.feature_struct(0, 0) for k in range(5)))\n"
    "c.add(514, bytes(4))\n"
    "c.add(528, b''.join(R.feature_definition_header(name_index=1 + i, feature_type=10) for i in range(3)))\n"
    "c.add(529, b''.join(R.feature_struct(k % 3, 0) for k in range(5)))\n"
    "c.add(530, bytes(4))\n"
    "objects = [Tl.TileObject(k, R.POINT, [(10.0 * (k + 1), 20.0)]) for k in range(5)]\n"
    "print('tile', c.add(531, Tl.encode_tile(objects, R.U16), chain=None).offset)\n"
    "save(c, 'enc.duz')\n";

}  // namespace

TEST(EncTileLoading, FilteredObjectsKeepTheirEncFeatures) {
  duz_test::ChartFolder folder;
  bool ok = false;
  // The script prints the word "tile" with the offset of the tile block, and that offset is used
  // below to fetch the block.
  const auto printed = duz_test::Words(folder.Write(kEncTileChart, &ok));
  ASSERT_TRUE(ok);
  // The tile is handed a weak reference to the file, so this pointer has to stay alive as long as
  // the tiles in the loop are used.
  const DuzFilePtr file = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(folder.file("enc.duz"))));
  ASSERT_TRUE(file);
  const DuzBlockPtr block = file->m_pfileSource->GetBlock(duz_test::At(printed, "tile"), DuzBlockId_EncTile);
  ASSERT_TRUE(block);
  auto assets = DuzRenderAssetsPtr::create();
  assets->SetViewOptions(DuzViewOptionsPtr::create());
  // Loaded for drawing (items and filtering) and plainly: the same objects.
  for (const DuzTileOptions options : {DuzTileOptions_RenderItems | DuzTileOptions_FilterObjects,
                                       DuzTileOptions_RenderItems}) {
    SCOPED_TRACE(options);
    const DuzVectorTilePtr tile =
        DuzVectorTile::Create(DuzTileId(0, 0, 0), 0, block, file.toWeakRef(), assets, 0, true, options);
    // Filtering with default view options removes nothing here, so both ways of loading must give
    // five objects.
    ASSERT_EQ(tile->m_objects.size(), 5u);
    // Record k uses definition k % 3, so the names start again after three. A lookup in the
    // ordinary feature table would give "plain" for each object, which is how a feature taken from
    // the wrong table would show.
    const char* const names[] = {"enc0", "enc1", "enc2", "enc0", "enc1"};
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(tile->m_objects[k].m_objectStruct.FeatureId, static_cast<Int32>(k));
      EXPECT_EQ(tile->m_objects[k].m_feature->name(), names[k]);
    }
  }
}

}  // namespace duz_vector_tile_items_test

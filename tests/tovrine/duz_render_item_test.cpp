// Render items: texts, levels, anchors, the collision rectangle, copying and
// re-basing, the diagnostic strings, the z-order sort (a strict weak ordering
// over NaN z-orders and items without positions) and sounding items.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_sounding_presentation.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzTextUtils.h"

using namespace DuzLib;

namespace render_item_test {

// A feature definition with the few values an item reads.
class FakeDefinition : public DuzFeatureDefinitionInterface {
 public:
  // The setters of this fake are its plain public fields: the tests write type, max, z and cats
  // directly and the overrides hand them back. The other overrides return fixed neutral values,
  // with -1 for the indexes that point at nothing.
  DuzFeatureTypes type = DuzFeatureTypes_General;
  sbyte max = 0;
  float z = 0.0f;
  UInt32 cats = 0;

  UInt16 attributesSize() const override { return 0; }
  bool hasAttributes() const override { return false; }
  UInt32 nameIndex() const override { return 0; }
  UInt32 attributionIndex() const override { return 0; }
  float priority() const override { return 0.0f; }
  DuzFeatureTypes featureType() const override { return type; }
  Int32 pointDefinitionIndex() const override { return -1; }
  Int32 lineDefinitionIndex() const override { return -1; }
  Int32 areaDefinitionIndex() const override { return -1; }
  Int32 depthAttributeIndex() const override { return -1; }
  sbyte minLevel() const override { return 0; }
  sbyte maxLevel() const override { return max; }
  UInt32 categories() const override { return cats; }
  UInt32 findNearestCategories() const override { return 0; }
  Int32 featureNameIndex() const override { return -1; }
  float zorder() const override { return z; }
  QString name() override { return {}; }
  QString featureName() override { return {}; }
  DuzFeatureDefinitionHeaderStruct definition() const override { return {}; }
};

// Builds a view at the given level over tiles of at least 256 pixels. The level table asserts that
// MaxLevel() reports this same number before it relies on it.
DuzViewPtr ViewAtLevel(int level) {
  auto view = DuzViewPtr::create();
  view->SetMinTileSize(256);
  view->SetLevel(level);
  return view;
}

// Gives a default item exactly one position, which is the one the sort compares. The angle stays
// 0, and text, icon and depth stay unset, so sort results depend on z-order, place and render
// order alone.
DuzRenderItem Placed(qreal z, double x, double y, byte renderOrder) {
  DuzRenderItem item;
  item.m_zOrder = z;
  item.m_renderOrder = renderOrder;
  item.m_positions->push_back(DuzRenderPosition{DuzTilePointF{x, y}, 0.0f});
  return item;
}

class RenderItemTest : public ::testing::Test {
 protected:
  // Runs once per suite, before its first test. Qt needs a GUI application object before fonts can
  // be measured, and nearly every expectation on texts here measures one. SoundingItemTest
  // inherits this set-up.
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }
};

// ---- Texts ---------------------------------------------------------------------------

TEST_F(RenderItemTest, SetTextTrimsAndBlanksLeaveNoText) {
  DuzRenderItem item;
  item.SetText(QStringLiteral("  Buoy 3 "));
  EXPECT_TRUE(item.m_hasText);
  EXPECT_EQ(item.m_text, QStringLiteral("Buoy 3"));
  // Blanks are set over an existing text on purpose: the call must clear both the flag and the old
  // string, not just skip the assignment.
  item.SetText(QStringLiteral("  "));
  EXPECT_FALSE(item.m_hasText);
  EXPECT_TRUE(item.m_text.isEmpty());
}

TEST_F(RenderItemTest, AnEmptyS52TextKeepsGroupingAndZOrderButHasNoLocation) {
  // The default info has an empty text and no font, so the constructor has nothing to measure.
  // Grouping, z-order and feature id must still be taken over from the arguments.
  auto info = RenderTextInfoPtr::create();
  const DuzRenderItem item(4, 7.5, DuzFeatureTypes_ENC_Point, DuzFilePtr(), info, 9);
  EXPECT_FALSE(item.m_hasEncText);
  EXPECT_FALSE(item.m_textLocationSet);
  EXPECT_EQ(item.m_textGrouping, 9);
  EXPECT_EQ(item.m_zOrder, 7.5);
  EXPECT_EQ(item.m_featureId, 4);
  EXPECT_EQ(item.m_renderTextInfo, info);
  EXPECT_TRUE(item.m_textRectangle.isNull());
}

TEST_F(RenderItemTest, AnS52TextWithAFontFixesItsLocationFromItsOwnFont) {
  auto font = QFontPtr::create(QStringLiteral("DejaVu Sans"), 12);
  auto info = RenderTextInfoPtr::create(QStringLiteral("Rock"), DuzTextJustificationType_Centered,
                                        DuzTextVerticalJustificationType_Bottom, 12, 0, 3, 4, font, QPenPtr(),
                                        QPenPtr());
  // The item is built with no assets or presentation at hand, so the only font it can measure with
  // is the one inside the info.
  const DuzRenderItem item(4, 1.0, DuzFeatureTypes_ENC_Point, DuzFilePtr(), info, 2);
  ASSERT_TRUE(item.m_hasEncText);
  EXPECT_TRUE(item.m_textLocationSet);
  const QFontMetrics metrics(*font);
  const QRect rect = metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Rock"));
  EXPECT_EQ(item.m_textRectangle, rect);
  const auto fm = QFontMetricsPtr::create(*font);
  const QRect measured = DuzTextUtils::GetTextRectangle(QStringLiteral("Rock"), fm, 0);
  // Centred, moved by the horizontal offset; the vertical offset is negated.
  EXPECT_EQ(item.m_textPixelOffset.x, measured.width() / 2 - 3);
  // For example, with an ascent of 12 and a height of 15, the passed offset 4 becomes -4 and the
  // sum is -4 + 6 - 15 = -13. The division is an integer one, so (12 + 1) / 2 gives 6.
  EXPECT_EQ(item.m_textPixelOffset.y, -4 + (metrics.ascent() + 1) / 2 - metrics.height());
  // The sign change happens when the info is constructed, so whoever reads m_verticalOffset later
  // sees the negated value and must not negate it again.
  EXPECT_EQ(info->m_verticalOffset, -4);
  EXPECT_EQ(info->m_textType, DuzTextLayoutType_Point);
}

TEST_F(RenderItemTest, S52AnchorsFollowTheJustificationAndRefuseAnUnknownOne) {
  const auto metrics = QFontMetricsPtr::create(QFont(QStringLiteral("DejaVu Sans"), 10));
  const QRect rect(0, -10, 41, 12);  // width 41: halves truncate to 20
  const struct {
    int justification;
    int x;
  } cases[] = {{DuzTextJustificationType_Left, 0 - 2}, {DuzTextJustificationType_Centered, 20 - 2},
               {DuzTextJustificationType_Right, 41 - 2}};
  // The horizontal offset is subtracted from the justified edge: 0 for left, 20 for centred and 41
  // for right, each less 2, giving -2, 18 and 39.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.justification);
    RenderTextInfo info;
    info.m_textJustification = static_cast<DuzTextJustificationType>(c.justification);
    info.m_horizontalOffset = 2;
    // Written straight into the field, so it skips the negation the constructor applies and enters
    // the anchor as +6.
    info.m_verticalOffset = 6;
    const DuzPixelPoint anchor = info.GetTextAnchor(rect, metrics);
    EXPECT_EQ(anchor.x, c.x);
    // These infos keep the default vertical justification, Centered, while the test with its own
    // font uses Bottom. Both expect the same formula for y, so the vertical justification does not
    // enter this anchor.
    EXPECT_EQ(anchor.y, 6 + (metrics->ascent() + 1) / 2 - metrics->height());
  }
  RenderTextInfo bad;
  // The cast makes a value that is none of the three justifications. The anchor must throw for it
  // instead of falling back to one of them.
  bad.m_textJustification = static_cast<DuzTextJustificationType>(3);
  try {
    bad.GetTextAnchor(rect, metrics);
    // FAIL() records the failure and returns from the test without throwing, so it cannot be
    // swallowed by the catch below.
    FAIL() << "no exception";
  } catch (const DuzException& e) {
    EXPECT_EQ(std::string(e.what()), "invalid text justification");
  }
}

TEST_F(RenderItemTest, TextInfoDefaultsAndTheDefinitionForm) {
  const RenderTextInfo plain;
  EXPECT_EQ(plain.m_backgroundTransparency, 100);
  EXPECT_EQ(plain.m_textVerticalJustification, DuzTextVerticalJustificationType_Centered);
  // The info's own level defaults are the reverse of an item's: here the minimum is -1 and the
  // maximum 0, while a default item has 0 and -1.
  EXPECT_EQ(plain.m_minLevel, -1);
  EXPECT_EQ(plain.m_maxLevel, 0);
  EXPECT_EQ(plain.m_pyrelFontSize, 10);
  EXPECT_EQ(plain.m_fontSpacing, 10);
  EXPECT_EQ(plain.m_pyrelFontStyle, DuzTextStyle_Normal);
  // Without a font: the null rectangle and the anchor (0, 0).
  EXPECT_TRUE(plain.GetTextRectangle().isNull());
  EXPECT_EQ(plain.GetTextAnchor().x, 0);
  EXPECT_EQ(plain.GetTextAnchor().y, 0);

  DuzTextDefinitionStruct def;
  def.TextType = DuzTextLayoutType_Line;
  def.TextJustification = DuzTextJustificationType_Right;
  // 3 here and 2 for the background are deliberately not 1: both numbers must turn into plain true
  // flags, so any test against 1 would fail below.
  def.UpperCase = 3;
  def.Background = 2;
  def.HorizontalOffset = -4;
  def.VerticalOffset = 7;
  def.PyrelFontSize = 14;
  def.BackgroundTransparency = 50;
  // This form trims the text, unlike the instruction form further down. It also replaces the
  // default Centered vertical justification with Bottom and leaves the font null, so such an info
  // cannot measure itself.
  const RenderTextInfo fromDef(QStringLiteral(" Pier "), def);
  EXPECT_EQ(fromDef.m_text, QStringLiteral("Pier"));
  EXPECT_EQ(fromDef.m_textType, DuzTextLayoutType_Line);
  EXPECT_EQ(fromDef.m_textJustification, DuzTextJustificationType_Right);
  EXPECT_EQ(fromDef.m_textVerticalJustification, DuzTextVerticalJustificationType_Bottom);
  EXPECT_TRUE(fromDef.m_displayUpperCase);
  EXPECT_TRUE(fromDef.m_background);
  EXPECT_EQ(fromDef.m_horizontalOffset, -4);
  EXPECT_EQ(fromDef.m_verticalOffset, 7);  // not negated in this form
  EXPECT_EQ(fromDef.m_pyrelFontSize, 14);
  EXPECT_EQ(fromDef.m_backgroundTransparency, 50);
  EXPECT_TRUE(fromDef.m_font.isNull());

  // The instruction form narrows both offsets to a signed byte and keeps blanks.
  const RenderTextInfo narrowed(QStringLiteral(" x "), DuzTextJustificationType_Left,
                                DuzTextVerticalJustificationType_Top, 9, 3, 300, -200, QFontPtr(), QPenPtr(),
                                QPenPtr());
  EXPECT_EQ(narrowed.m_text, QStringLiteral(" x "));
  // 300 does not fit a signed byte and wraps to 300 - 256 = 44.
  EXPECT_EQ(narrowed.m_horizontalOffset, static_cast<sbyte>(300));
  // -200 is negated and narrowed: 200 wraps to 200 - 256 = -56. Narrowing first gives 56, and
  // negating that gives -56 too, so the order of the two steps does not show here.
  EXPECT_EQ(narrowed.m_verticalOffset, static_cast<sbyte>(200));
  EXPECT_EQ(narrowed.m_fontSpacing, 3);
}

TEST_F(RenderItemTest, GetTextPrefersThePresentationStyleAndItsUpperCase) {
  const DuzPresentationPtr presentation = duz_test::SoundingStylePresentation();
  DuzRenderItem item;
  item.SetText(QStringLiteral("Harbour"));
  item.m_textStyleIndex = 0;
  EXPECT_EQ(item.GetText(presentation), QStringLiteral("Harbour"));
  // The item is not touched between the two calls. GetText reads the style's definition at each
  // call, so a change in the table shows at once, and the stored m_text keeps its own case.
  presentation->m_textDefinitionTable->m_definitions[0].UpperCase = 1;
  EXPECT_EQ(item.GetText(presentation), QStringLiteral("HARBOUR"));

  // A style beyond the table falls back to the S-52 text, then to nothing.
  item.m_textStyleIndex = 2;
  // The item still holds "Harbour", but without a usable style its own text is not returned.
  EXPECT_EQ(item.GetText(presentation), QString());
  item.m_renderTextInfo = RenderTextInfoPtr::create();
  item.m_renderTextInfo->m_text = QStringLiteral("enc");
  // Set by hand because assigning m_renderTextInfo directly bypasses the constructor that derives
  // this flag from the info's text.
  item.m_hasEncText = true;
  EXPECT_EQ(item.GetText(presentation), QStringLiteral("enc"));
  // A null presentation is treated like a style that is not in the table: the S-52 text is used
  // and nothing is dereferenced.
  EXPECT_EQ(item.GetText(DuzPresentationPtr()), QStringLiteral("enc"));
}

// IsAngledText finds the layout through m_textStyleIndex in the presentation's table. Line and
// Splined count as line layouts, Point and Polygon do not. An index of -1 or 5 finds no definition
// and gives false whatever the row's layout column says.
TEST_F(RenderItemTest, AngledTextNeedsALineLayoutAndForDepthTypesAText) {
  const DuzPresentationPtr presentation = duz_test::SoundingStylePresentation();
  // A reference, not a copy: the loop rewrites the layout of style 0 for each case, and
  // IsAngledText must see that change through the presentation.
  auto& defs = presentation->m_textDefinitionTable->m_definitions;
  defs[0].TextType = DuzTextLayoutType_Line;
  defs[1].TextType = DuzTextLayoutType_Point;
  const struct {
    DuzFeatureTypes type;
    bool hasText;
    Int32 style;
    byte layout;
    bool angled;
  } cases[] = {
      {DuzFeatureTypes_DepthContour, true, 0, DuzTextLayoutType_Line, true},
      {DuzFeatureTypes_DepthContour, false, 0, DuzTextLayoutType_Line, false},
      {DuzFeatureTypes_ENC_DEPCNT, false, 0, DuzTextLayoutType_Splined, false},
      {DuzFeatureTypes_ENC_LINE, false, 0, DuzTextLayoutType_Splined, true},  // no text test for this type
      {DuzFeatureTypes_ENC_LINE, true, 0, DuzTextLayoutType_Polygon, false},
      {DuzFeatureTypes_General, true, 1, DuzTextLayoutType_Point, false},
      {DuzFeatureTypes_General, true, -1, DuzTextLayoutType_Line, false},
      {DuzFeatureTypes_General, true, 5, DuzTextLayoutType_Line, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type) * 100 + c.style);
    // Only style 0 is rewritten. Style 1 keeps the Point layout set above, and for -1 and 5 there
    // is no entry to write to.
    if (c.style == 0) defs[0].TextType = c.layout;
    DuzRenderItem item;
    item.m_featureType = c.type;
    item.m_hasText = c.hasText;
    item.m_textStyleIndex = c.style;
    EXPECT_EQ(item.IsAngledText(presentation), c.angled);
  }
}

// ---- Levels --------------------------------------------------------------------------

TEST_F(RenderItemTest, NeedsRenderingAppliesTheLevelsAndTheContent) {
  // Both bounds are inclusive. With a minimum of 5, level 4 is hidden and level 5 shows; with a
  // maximum of 12, level 12 shows and level 13 is hidden. A maximum of 0 or less means no upper
  // bound, and m_render = false hides an item inside its levels.
  const struct {
    sbyte minLevel, maxLevel;
    int viewLevel;
    bool render;
    bool shows;
  } cases[] = {
      {0, 0, 25, true, true},    // 0: no upper limit
      {0, -1, 25, true, true},   // -1: no upper limit
      {0, 12, 12, true, true},   // on the bound
      {0, 12, 13, true, false},  // one past it
      {0, 12, 11, true, true},
      {5, -1, 4, true, false},
      {5, -1, 5, true, true},
      {0, -1, 10, false, false},
  };
  for (const auto& c : cases) {
    // Packs the case into one number for the failure message: view level 13 with bounds 0 to 12
    // reads 13120.
    SCOPED_TRACE(c.viewLevel * 1000 + c.maxLevel * 10 + c.minLevel);
    const DuzViewPtr view = ViewAtLevel(c.viewLevel);
    ASSERT_EQ(view->MaxLevel(), c.viewLevel);
    DuzRenderItem item;
    // The icon gives each item something to draw, so a false result can only come from the levels
    // or from m_render, not from lack of content.
    item.m_hasIcon = true;
    item.m_minLevel = c.minLevel;
    item.m_maxLevel = c.maxLevel;
    item.m_render = c.render;
    EXPECT_EQ(item.NeedsRendering(DuzViewOptionsPtr(), view), c.shows);
  }
}

TEST_F(RenderItemTest, EachContentFlagAloneNeedsRendering) {
  const DuzViewPtr view = ViewAtLevel(10);
  DuzRenderItem empty;
  EXPECT_FALSE(empty.NeedsRendering(DuzViewOptionsPtr(), view));
  // Each entry sets one kind of content on a fresh item. The station id and the symbol index are
  // set to 0 because -1 is their "none" value: 0 is a valid index and must count as content, so a
  // test for greater than zero would be wrong.
  const std::vector<void (*)(DuzRenderItem&)> contents = {
      [](DuzRenderItem& i) { i.m_hasText = true; },
      [](DuzRenderItem& i) { i.m_hasIcon = true; },
      [](DuzRenderItem& i) { i.m_tideStationId = 0; },
      [](DuzRenderItem& i) { i.m_svgSymbolIndex = 0; },
      [](DuzRenderItem& i) { i.m_vectorSymbolName = QStringLiteral("BOYLAT"); },
      [](DuzRenderItem& i) { i.m_hasDepth = true; },
      [](DuzRenderItem& i) { i.m_hasImage = true; },
      [](DuzRenderItem& i) { i.m_hasEncText = true; },
  };
  for (std::size_t n = 0; n < contents.size(); ++n) {
    SCOPED_TRACE(n);
    DuzRenderItem item;
    contents[n](item);
    EXPECT_TRUE(item.NeedsRendering(DuzViewOptionsPtr(), view));
    // The render flag overrides content: the same item that just needed rendering must stop doing
    // so.
    item.m_render = false;
    EXPECT_FALSE(item.NeedsRendering(DuzViewOptionsPtr(), view));
  }
}

// ---- Construction, copying and re-basing ----------------------------------------------

TEST_F(RenderItemTest, DefaultsAndSerialNumbers) {
  const DuzRenderItem first;
  const DuzRenderItem second;
  // Each default construction takes the next number from the shared counter. The check holds only
  // because no other item is built between these two.
  EXPECT_EQ(second.m_uniqueId, first.m_uniqueId + 1);
  // The counter holds the number the next item will get, not the last one given out.
  EXPECT_EQ(RenderItemBase::UNIQUE_ID, second.m_uniqueId + 1);
  EXPECT_TRUE(first.m_positions);
  EXPECT_TRUE(first.m_positions->empty());
  EXPECT_EQ(first.m_textStyleIndex, -1);
  // This is Qt's null rectangle: the right edge is one less than the left, so the width is -1 - 0
  // + 1 = 0.
  EXPECT_EQ(first.m_textRectangle, QRect(QPoint(0, 0), QPoint(-1, -1)));
  EXPECT_EQ(first.m_svgSymbolIndex, -1);
  EXPECT_EQ(first.m_tideStationId, -1);
  EXPECT_TRUE(first.m_render);
  EXPECT_EQ(first.m_minLevel, 0);
  EXPECT_EQ(first.m_maxLevel, -1);
  EXPECT_FALSE(first.m_duzDepth.IsValid());
  EXPECT_EQ(first.m_zOrder, -100);
  EXPECT_EQ(first.m_textGrouping, 127);
  // A copy keeps the serial number.
  const DuzRenderItem copy(first);
  EXPECT_EQ(copy.m_uniqueId, first.m_uniqueId);

  const DuzRenderItem symbol(3, 2.5, DuzFeatureTypes_ENC_Point);
  // The symbol form starts in grouping 0, while a default item and one built from a vector object
  // start in 127.
  EXPECT_EQ(symbol.m_textGrouping, 0);
  EXPECT_EQ(symbol.m_zOrder, 2.5);
}

TEST_F(RenderItemTest, AVectorObjectGivesLevelsZOrderAndFeature) {
  VectorObjectStruct record;
  record.FeatureId = 812;
  record.RenderHints = 0xE7;  // level 7 under the flag bits
  FakeDefinition def;
  def.type = DuzFeatureTypes_ENC_Point;
  def.max = 18;
  def.z = 42.5f;
  // The minimum level comes from the record's hints, not from the definition, whose minLevel()
  // returns 0. The maximum level, z-order and type come from the definition. Positions are not
  // filled in here; the caller has to add them.
  const DuzRenderItem item(record, def, DuzFilePtr(), DuzTileId(1, 2, 3));
  EXPECT_EQ(item.m_featureId, 812);
  EXPECT_EQ(item.m_featureType, DuzFeatureTypes_ENC_Point);
  EXPECT_EQ(item.m_minLevel, 7);
  EXPECT_EQ(item.m_maxLevel, 18);
  // The exact comparison works because 42.5 is representable in a float, so widening it to the
  // item's z-order changes nothing.
  EXPECT_EQ(item.m_zOrder, 42.5);
  EXPECT_EQ(item.m_textGrouping, 127);
  EXPECT_TRUE(item.m_positions->empty());
}

TEST_F(RenderItemTest, AnImageItemOffsetsItsIconByTheImageCorner) {
  auto info = RenderImageInfoPtr::create();
  info->m_x = -8;
  info->m_y = -5;
  DuzRenderItem without(1, 0.0, DuzFeatureTypes_ENC_Point, DuzFilePtr(), info, 6);
  EXPECT_FALSE(without.m_hasImage);
  EXPECT_TRUE(without.RenderAsImage(DuzRenderAssetsPtr()).isNull());
  info->m_image = DuzQImagePtr::create(16, 10, QImage::Format_ARGB32);
  // Built after the image is set, because the constructor decides m_hasImage from what the info
  // holds at that moment.
  DuzRenderItem with(1, 0.0, DuzFeatureTypes_ENC_Point, DuzFilePtr(), info, 6);
  EXPECT_TRUE(with.m_hasImage);
  EXPECT_EQ(with.m_renderOrder, 6);
  // The offset is the negated image corner: a corner of (-8, -5) gives an icon offset of (8, 5).
  EXPECT_EQ(with.m_iconPixelOffset.x, 8);
  EXPECT_EQ(with.m_iconPixelOffset.y, 5);
  // The info's own image comes back by pointer, without a new drawing, which is why null assets
  // are enough for this call.
  EXPECT_EQ(with.RenderAsImage(DuzRenderAssetsPtr()), info->m_image);
  // A missing info is an item without image, not a crash.
  const DuzRenderItem none(1, 0.0, DuzFeatureTypes_ENC_Point, DuzFilePtr(), RenderImageInfoPtr(), 6);
  EXPECT_FALSE(none.m_hasImage);
}

TEST_F(RenderItemTest, ReBasingACopyLeavesTheSourceAndAnAssignedItemMovesIt) {
  DuzRenderItem source = Placed(1, 0.25, 0.5, 0);
  source.m_positions->push_back(DuzRenderPosition{DuzTilePointF{0.75, 0.125}, 1.5f});
  // QTransform applies the later call to a point first, so points are scaled and then moved: x
  // becomes 0.5 * x + 0.5 and y becomes 0.5 * y. The point (0.25, 0.5) lands on (0.625, 0.25), and
  // 0.75 on 0.875. Angles are not changed.
  QTransform toParent;
  toParent.translate(0.5, 0.0);
  toParent.scale(0.5, 0.5);

  // The copy constructor gives the copy a position list of its own, so re-basing it must leave the
  // source where it was.
  DuzRenderItem copy(source);
  copy.AdjustRenderPositions(toParent);
  EXPECT_DOUBLE_EQ((*copy.m_positions)[0].m_location.x, 0.625);
  EXPECT_DOUBLE_EQ((*copy.m_positions)[0].m_location.y, 0.25);
  EXPECT_DOUBLE_EQ((*copy.m_positions)[1].m_location.x, 0.875);
  EXPECT_FLOAT_EQ((*copy.m_positions)[1].m_angleRad, 1.5f);
  EXPECT_DOUBLE_EQ((*source.m_positions)[0].m_location.x, 0.25);
  EXPECT_DOUBLE_EQ((*source.m_positions)[1].m_location.y, 0.125);

  DuzRenderItem assigned;
  // Assignment differs from the copy constructor: both items now share one position list.
  // Adjusting either one moves both, so use the copy constructor when the source must stay in its
  // own coordinates.
  assigned = source;
  assigned.AdjustRenderPositions(toParent);
  EXPECT_DOUBLE_EQ((*source.m_positions)[0].m_location.x, 0.625);
  EXPECT_DOUBLE_EQ((*source.m_positions)[1].m_location.y, 0.0625);
  EXPECT_FLOAT_EQ((*source.m_positions)[1].m_angleRad, 1.5f);
}

TEST_F(RenderItemTest, AMovedItemTakesItsPositionsAndAGrowingListMovesItsItems) {
  DuzRenderItem source = Placed(1, 0.25, 0.5, 0);
  source.m_text = QStringLiteral("Ness");
  // Remembers the address of the list itself. Comparing addresses shows that the list was handed
  // over, which comparing values could not tell from a copy.
  const DuzRenderPositionVector* positions = source.m_positions.data();
  DuzRenderItem moved(std::move(source));
  EXPECT_EQ(moved.m_positions.data(), positions);
  EXPECT_EQ(moved.m_text, QStringLiteral("Ness"));
  DuzRenderItem assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.m_positions.data(), positions);
  ASSERT_EQ(assigned.m_positions->size(), 1u);
  EXPECT_DOUBLE_EQ((*assigned.m_positions)[0].m_location.y, 0.5);

  // A list that grows past its room and is sorted keeps each item's own
  // positions (no item's positions copied on the way).
  std::vector<DuzRenderItem> items;
  std::vector<const DuzRenderPositionVector*> before;
  for (int i = 0; i < 40; ++i) {
    // No reserve is made, so the vector reallocates several times. std::vector moves its elements
    // then only if their move constructor cannot throw; otherwise it copies them, and a copy would
    // get a new list at another address.
    items.push_back(Placed(40 - i, 0.5, 0.01 * i, 0));
    before.push_back(items.back().m_positions.data());
  }
  std::sort(items.begin(), items.end(), DuzRenderItem::SortByZOrder);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(items[static_cast<size_t>(i)].m_zOrder, i + 1);
    // The z-orders went in as 40 down to 1, so sorting reverses the list: place i holds the item
    // added as number 39 - i, whose z-order is 40 - (39 - i) = i + 1.
    EXPECT_EQ(items[static_cast<size_t>(i)].m_positions.data(), before[static_cast<size_t>(39 - i)]) << i;
  }
}

// ---- Collision rectangle -------------------------------------------------------------

TEST_F(RenderItemTest, TheCollisionRectangleOfAnS52TextSitsAtItsFirstPosition) {
  const DuzPresentationPtr presentation = duz_test::SoundingStylePresentation();
  DuzRenderAssets assets(presentation, DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));
  auto font = QFontPtr::create(QStringLiteral("DejaVu Sans"), 11);
  auto info = RenderTextInfoPtr::create(QStringLiteral("Wreck"), DuzTextJustificationType_Left,
                                        DuzTextVerticalJustificationType_Bottom, 11, 0, 0, 0, font, QPenPtr(),
                                        QPenPtr());
  DuzRenderItem item(9, 0.0, DuzFeatureTypes_ENC_Point, DuzFilePtr(), info, 0);
  // The rectangle is placed at the first position, so an item without positions has no answer and
  // throws. Callers must add a position first.
  EXPECT_THROW(item.GetTextCollisionRectangle(presentation, assets, QTransform(), 2), std::out_of_range);

  item.m_positions->push_back(DuzRenderPosition{DuzTilePointF{0.5, 0.25}, 0.0f});
  // Points are scaled first and then moved, so (0.5, 0.25) maps to 0.5 * 256 + 10 = 138 and 0.25 *
  // 256 + 20 = 84, the numbers used in the expected corner below.
  QTransform tileToFrame;
  tileToFrame.translate(10, 20);
  tileToFrame.scale(256, 256);
  const QRect got = item.GetTextCollisionRectangle(presentation, assets, tileToFrame, 2);

  // The expected metrics are taken against the assets' image, since the same font can measure
  // differently at another device resolution.
  const auto metrics = QFontMetricsPtr::create(*font, &assets.m_dpiImage);
  const QRect rect = DuzTextUtils::GetTextRectangle(QStringLiteral("Wreck"), metrics, 0);
  const DuzPixelPoint anchor = info->GetTextAnchor(metrics);
  // The anchor is subtracted from the mapped point, the text rectangle's own edge added, and the
  // margin of 2 taken off. Rounding goes down, not towards zero, so that corners at negative
  // coordinates do not shift by a pixel.
  const int left = static_cast<int>(std::floor(138.0 - anchor.x + rect.left() - 2));
  const int top = static_cast<int>(std::floor(84.0 - anchor.y + rect.top() - 2));
  EXPECT_EQ(got.left(), left);
  EXPECT_EQ(got.top(), top);
  // The margin of 2 is applied on both sides, so each dimension grows by 4.
  EXPECT_EQ(got.width(), rect.width() + 4);
  EXPECT_EQ(got.height(), rect.height() + 4);
}

TEST_F(RenderItemTest, AnOutlinedPresentationTextWidensItsCollisionRectangleByOnePixel) {
  const DuzPresentationPtr presentation = duz_test::SoundingStylePresentation();
  DuzRenderAssets assets(presentation, DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));
  const QFontMetricsPtr metrics = assets.GetFontMetrics(1);
  ASSERT_TRUE(metrics);
  ASSERT_TRUE(assets.GetTextOutlinePen(1));
  DuzRenderItem item = Placed(0, 0.0, 0.0, 0);
  item.SetText(QStringLiteral("Light"));
  item.m_textStyleIndex = 1;
  // With an identity transform, the position (0, 0) and a margin of 0, whatever exceeds the plain
  // text rectangle comes from the outline pen: one pixel on each side, so 2 in each dimension.
  const QRect got = item.GetTextCollisionRectangle(presentation, assets, QTransform(), 0);
  const QRect plain = DuzTextUtils::GetTextRectangle(QStringLiteral("Light"), metrics, 0);
  EXPECT_EQ(got.width(), plain.width() + 2);
  EXPECT_EQ(got.height(), plain.height() + 2);
  const DuzPixelPoint anchor =
      DuzTextUtils::GetTextAnchor(QStringLiteral("Light"), metrics, presentation->GetTextDefinition(1));
  EXPECT_EQ(got.left(), -anchor.x + plain.left() - 1);
  EXPECT_EQ(got.top(), -anchor.y + plain.top() - 1);
}

TEST_F(RenderItemTest, SetTextLocationStoresRectangleAndAnchor) {
  const auto metrics = QFontMetricsPtr::create(QFont(QStringLiteral("DejaVu Sans"), 10));
  DuzTextDefinitionStruct def;
  def.TextJustification = DuzTextJustificationType_Right;
  def.HorizontalOffset = 3;
  def.VerticalOffset = -2;
  DuzRenderItem item;
  item.SetTextLocation(QStringLiteral("Pier"), metrics, def);
  const QRect rect = DuzTextUtils::GetTextRectangle(QStringLiteral("Pier"), metrics, 0);
  EXPECT_TRUE(item.m_textLocationSet);
  EXPECT_EQ(item.m_textRectangle, rect);
  EXPECT_EQ(item.m_textPixelOffset.x, rect.width() - 3);
  // In this form the vertical offset is added as given and half the ascent is subtracted; the
  // height plays no part, unlike in the S-52 anchor. With an ascent of 11 this is -2 - 5 = -7.
  EXPECT_EQ(item.m_textPixelOffset.y, -2 - metrics->ascent() / 2);
}

// ---- Diagnostics ---------------------------------------------------------------------

TEST_F(RenderItemTest, ADefaultItemsDiagnosticString) {
  const DuzRenderItem item;
  EXPECT_EQ(item.ToString(),
            QStringLiteral("feature: 0, (no text), textIndex: -1, (no icon), (no depth), UniqueId: %1")
                .arg(item.m_uniqueId));
  // Locations are appended one per position, so an item with none yields exactly the plain string.
  EXPECT_EQ(item.ToStringWithLocations(), item.ToString());
}

TEST_F(RenderItemTest, AFullItemsDiagnosticStrings) {
  DuzRenderItem item = Placed(0, 0.5, 0.125, 0);
  // One third checks that coordinates print with six significant digits, and 2.0 that a whole
  // number prints without decimals.
  item.m_positions->push_back(DuzRenderPosition{DuzTilePointF{1.0 / 3.0, 2.0}, 0.25f});
  item.m_featureId = 77;
  item.SetText(QStringLiteral("Reef"));
  item.m_textStyleIndex = 2;
  item.m_hasIcon = true;
  item.m_iconIndex = 5;
  item.SetDepth(DuzDepth::FromMeters(12.4));
  const QString head =
      QStringLiteral("feature: 77, text: Reef, textIndex: 2, iconIndex: 5, depth: 12.4, UniqueId: %1")
          .arg(item.m_uniqueId);
  EXPECT_EQ(item.ToString(), head);
  EXPECT_EQ(item.ToStringWithLocations(),
            head + QStringLiteral(" DuzRenderPosition:: location: (0.5,0.125), angle(rad): 0") +
                QStringLiteral(" DuzRenderPosition:: location: (0.333333,2), angle(rad): 0.25"));
}

// ---- Sorting -------------------------------------------------------------------------

TEST_F(RenderItemTest, SortByZOrderCases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  DuzRenderItem unplaced;
  unplaced.m_zOrder = 2;
  // In the rows where z-order, y or x decides, the later keys point the other way. In the first
  // row, a has the larger y, x and render order but the lower z-order and must still come first.
  // The keys rank as z-order, unplaced before placed, y, x, then render order.
  const struct {
    const char* what;
    DuzRenderItem a, b;
    bool aFirst, bFirst;
  } cases[] = {
      {"lower z-order first", Placed(1, 0.9, 0.9, 9), Placed(2, 0.1, 0.1, 0), true, false},
      {"smaller y first", Placed(2, 0.9, 0.1, 9), Placed(2, 0.1, 0.2, 0), true, false},
      {"same place: render order", Placed(2, 0.3, 0.3, 1), Placed(2, 0.3, 0.3, 4), true, false},
      {"same place, same order: equivalent", Placed(2, 0.3, 0.3, 1), Placed(2, 0.3, 0.3, 1), false, false},
      {"equal y: x decides", Placed(2, 0.1, 0.3, 9), Placed(2, 0.2, 0.3, 0), true, false},
      {"NaN z-order lowest", Placed(nan, 0.5, 0.5, 0), Placed(-1e9, 0.5, 0.5, 0), true, false},
      {"two NaN z-orders go by place", Placed(nan, 0.5, 0.1, 0), Placed(nan, 0.5, 0.2, 0), true, false},
      {"unplaced before placed", unplaced, Placed(2, 0.0, 0.0, 0), true, false},
      {"unplaced after a lower z-order", unplaced, Placed(1, 0.0, 0.0, 0), false, true},
      {"NaN y lowest", Placed(2, 0.5, nan, 0), Placed(2, 0.5, -5.0, 0), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DuzRenderItem::SortByZOrder(c.a, c.b), c.aFirst);
    // Each pair is compared both ways. Exactly one direction may be true, or neither when the
    // items are equivalent.
    EXPECT_EQ(DuzRenderItem::SortByZOrder(c.b, c.a), c.bFirst);
  }
  EXPECT_FALSE(DuzRenderItem::SortByZOrder(unplaced, unplaced));
}

TEST_F(RenderItemTest, SortByZOrderIsAStrictWeakOrdering) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each z-order gives one unplaced item and 2 * 3 * 2 = 12 placed ones, so 39 items and 39 * 39 *
  // 39 = 59319 triples cover the mixes of NaN, equal and unplaced values.
  std::vector<DuzRenderItem> items;
  for (const double z : {nan, 1.0, 2.0}) {
    DuzRenderItem unplaced;
    unplaced.m_zOrder = z;
    items.push_back(unplaced);
    for (const double x : {0.1, 0.2}) {
      for (const double y : {0.1, 0.2, nan}) {
        for (const byte order : {0, 1}) items.push_back(Placed(z, x, y, order));
      }
    }
  }
  const auto less = &DuzRenderItem::SortByZOrder;
  // Equivalence must be transitive too. A plain < on doubles fails here: NaN would be equivalent
  // to both 1 and 2 although 1 < 2. std::sort has undefined behaviour with such a comparison.
  const auto equiv = [&](const DuzRenderItem& a, const DuzRenderItem& b) { return !less(a, b) && !less(b, a); };
  // Violations are counted and reported once, instead of printing a failure for each of the many
  // triples.
  int failures = 0;
  for (const auto& a : items) {
    if (less(a, a)) ++failures;
    for (const auto& b : items) {
      if (less(a, b) && less(b, a)) ++failures;
      for (const auto& c : items) {
        if (less(a, b) && less(b, c) && !less(a, c)) ++failures;
        if (equiv(a, b) && equiv(b, c) && !equiv(a, c)) ++failures;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(RenderItemTest, SortingTenThousandItemsKeepsTheRules) {
  // The fixed seed makes a run repeatable with the same library and build.
  std::mt19937 random(111);
  std::uniform_int_distribution<int> pick(0, 3);
  std::vector<DuzRenderItem> items;
  items.reserve(10000);
  for (int n = 0; n < 10000; ++n) {
    const int z = pick(random);
    // Picks n = 0, 997, up to 9970, so 11 of the items have no position.
    if (n % 997 == 0) {
      DuzRenderItem unplaced;
      unplaced.m_zOrder = z;
      items.push_back(unplaced);
      continue;
    }
    // Few places: four x and four y values.
    items.push_back(Placed(z, 0.25 * pick(random), 0.25 * pick(random), static_cast<byte>(pick(random))));
  }
  // 17 is not a multiple of 997, so this is a placed item. As the only NaN in the list it must end
  // up first.
  items[17].m_zOrder = std::numeric_limits<double>::quiet_NaN();
  std::sort(items.begin(), items.end(), &DuzRenderItem::SortByZOrder);

  ASSERT_EQ(items.size(), 10000u);
  EXPECT_TRUE(std::isnan(items[0].m_zOrder));
  int broken = 0;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const DuzRenderItem& a = items[i - 1];
    const DuzRenderItem& b = items[i];
    // Asks the comparison itself whether neighbours are out of order. The checks below test the
    // rules on the raw values, so a comparison that is consistent but ranks wrongly is noticed as
    // well.
    if (DuzRenderItem::SortByZOrder(b, a)) ++broken;
    if (std::isnan(a.m_zOrder) || std::isnan(b.m_zOrder)) continue;
    if (a.m_zOrder > b.m_zOrder) ++broken;
    if (a.m_zOrder != b.m_zOrder) continue;
    if (a.m_positions->empty() || b.m_positions->empty()) {
      // Within one z-order the unplaced items come first, so a placed one followed by an unplaced
      // one is an error. The continue then keeps front() away from empty lists.
      if (!a.m_positions->empty() && b.m_positions->empty()) ++broken;
      continue;
    }
    const DuzTilePointF pa = a.m_positions->front().m_location;
    const DuzTilePointF pb = b.m_positions->front().m_location;
    if (pa.y > pb.y) ++broken;
    // Exact equality is fine here because the coordinates are multiples of 0.25, which doubles
    // hold exactly.
    if (pa.x == pb.x && pa.y == pb.y && a.m_renderOrder > b.m_renderOrder) ++broken;
  }
  EXPECT_EQ(broken, 0);
}

TEST_F(RenderItemTest, SortByGroupingComparesUnsignedGroups) {
  DuzRenderItem low;
  low.m_textGrouping = 3;
  DuzRenderItem high;
  // As a signed byte 200 would read as -56 and sort before 3.
  high.m_textGrouping = 200;
  EXPECT_TRUE(DuzRenderItem::SortByGrouping(low, high));
  EXPECT_FALSE(DuzRenderItem::SortByGrouping(high, low));
  EXPECT_FALSE(DuzRenderItem::SortByGrouping(low, low));
}

// ---- Sounding items ------------------------------------------------------------------

class SoundingItemTest : public RenderItemTest {
 protected:
  // Members are initialised in the order they are declared, so the presentation must stay above
  // the assets that are built from it.
  DuzPresentationPtr presentation = duz_test::SoundingStylePresentation();
  DuzViewOptionsPtr options = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets =
      DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));

  void SetUp() override {
    options->setOffset(15000);  // 1.5 m
    options->setSafetyDepth(5.0);
    // The assets have to refer to this same options object: tests add hazards or change the scale
    // after set-up, and the factory receives only the assets, never the options.
    assets->SetViewOptions(options);
  }

  // Runs the factory on one sounding at (64, 192). With known left null, the call finds its
  // texture without help from earlier calls; passing the same object again lets later calls reuse
  // what it holds.
  DuzRenderItem Make(DuzFeatureTypes type, DuzDepth depth, UInt32 categories = 0,
                     DuzRenderItemFactory::SoundingTextures* known = nullptr) {
    VectorObjectStruct record;
    record.FeatureId = 31;
    FakeDefinition def;
    def.type = type;
    def.cats = categories;
    return DuzRenderItemFactory::CreateFromSounding(record, def, DuzSounding(QPointF(64, 192), depth), DuzFilePtr(),
                                                    DuzTileId(0, 0, 1), presentation, assets, known);
  }
  // Only looks the key up and creates nothing; an unknown key gives a null id. Make must therefore
  // run first, so that the texture is already registered.
  QUuid Key(const QString& key) const { return presentation->m_soundingTextureUuidMap.value(key); }
};

TEST_F(SoundingItemTest, ADepthSoundingKeepsItsDepthAndOtherTypesGainTheOffset) {
  const DuzRenderItem sounding = Make(DuzFeatureTypes_DepthSounding, DuzDepth::FromMeters(4.0));
  EXPECT_TRUE(sounding.m_hasDepth);
  EXPECT_DOUBLE_EQ(sounding.m_duzDepth.Meters(), 4.0);
  const DuzRenderItem other = Make(DuzFeatureTypes_ENC_SOUNDG, DuzDepth::FromMeters(4.0));
  // The 1.5 m offset from SetUp is added: 4.0 + 1.5 = 5.5.
  EXPECT_DOUBLE_EQ(other.m_duzDepth.Meters(), 5.5);

  ASSERT_EQ(sounding.m_positions->size(), 1u);
  // The sounding's point is given in units of 1/256 of a tile: 64 / 256 = 0.25 and 192 / 256 =
  // 0.75.
  EXPECT_DOUBLE_EQ(sounding.m_positions->front().m_location.x, 0.25);
  EXPECT_DOUBLE_EQ(sounding.m_positions->front().m_location.y, 0.75);
  EXPECT_EQ(sounding.m_positions->front().m_angleRad, 0.0f);
  EXPECT_EQ(sounding.m_featureId, 31);
  EXPECT_EQ(sounding.m_textStyleIndex, 1);  // the vector options' sounding style
  EXPECT_FALSE(sounding.m_isHazard);
}

TEST_F(SoundingItemTest, AHazardAsksForTheTextureInTheHazardColour) {
  options->addHazardType(DuzFeatureTypes_DepthSounding);
  const struct {
    const char* what;
    DuzFeatureTypes type;
    DuzDepth depth;
    UInt32 categories;
    const char* key;
  } cases[] = {
      {"on the safety depth", DuzFeatureTypes_DepthSounding, DuzDepth::FromMeters(5.0), 0, "1_1_#ff4000"},
      {"deeper", DuzFeatureTypes_DepthSounding, DuzDepth::FromMeters(5.1), 0, "1_1"},
      {"type not a hazard type", DuzFeatureTypes_ENC_SOUNDG, DuzDepth::FromMeters(2.0), 0, "1_1"},
      {"category a hazard category", DuzFeatureTypes_ENC_SOUNDG, DuzDepth::FromMeters(2.0), 0x10, "1_1_#ff4000"},
      {"invalid depth", DuzFeatureTypes_DepthSounding, DuzDepth(), 0, "1_1"},
  };
  // One shared bit is enough: the row's 0x10 lies within 0x30. That row's depth also gains the
  // offset, 2.0 + 1.5 = 3.5, and still lies above the safety depth of 5.0.
  options->addHazardCategory(0x30);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DuzRenderItem item = Make(c.type, c.depth, c.categories);
    const QUuid expected = Key(QString::fromLatin1(c.key));
    // Guards the next check: without it, two null ids would compare equal and hide a texture that
    // was never made.
    EXPECT_FALSE(expected.isNull());
    EXPECT_EQ(item.m_textureMapUuid, expected);
  }
  // The hazard texture is the presentation's hazard texture.
  EXPECT_EQ(presentation->GetHazardSoundingTextureUuid(1.0f), Key(QStringLiteral("1_1_#ff4000")));
}

// A feature's soundings keep the two textures between calls: each depth on
// either side of the safety depth, in any order, gets the texture it gets
// alone, and the hazard texture is made only once a hazard is met.
TEST_F(SoundingItemTest, KeptTexturesGiveEachSoundingTheTextureItGetsAlone) {
  options->addHazardType(DuzFeatureTypes_DepthSounding);
  DuzRenderItemFactory::SoundingTextures known;
  // The first two depths are below the safety depth, so the hazard id must stay null until 5.0
  // arrives as the third. The closing 5.1 repeats a plain depth after several hazards, to show
  // that the kept hazard texture does not leak into it.
  const double depths[] = {9.0, 5.1, 5.0, 2.0, 7.5, 4.9, 5.1};
  for (size_t i = 0; i < std::size(depths); ++i) {
    SCOPED_TRACE(depths[i]);
    const DuzRenderItem kept = Make(DuzFeatureTypes_DepthSounding, DuzDepth::FromMeters(depths[i]), 0, &known);
    if (i < 2) {
      EXPECT_TRUE(known.hazard.isNull()) << "no hazard met yet";
    }
    const DuzRenderItem alone = Make(DuzFeatureTypes_DepthSounding, DuzDepth::FromMeters(depths[i]));
    EXPECT_FALSE(kept.m_textureMapUuid.isNull());
    EXPECT_EQ(kept.m_textureMapUuid, alone.m_textureMapUuid);
  }
  EXPECT_EQ(known.plain, Key(QStringLiteral("1_1")));
  EXPECT_EQ(known.hazard, Key(QStringLiteral("1_1_#ff4000")));
  EXPECT_NE(known.plain, known.hazard);
}

TEST_F(SoundingItemTest, TheTextScaleEntersTheTextureUnlessTheThemeIsSizedForText) {
  options->setTextScaleFactor(1.5f);
  const DuzRenderItem scaled = Make(DuzFeatureTypes_DepthSounding, DuzDepth::FromMeters(9.0));
  EXPECT_EQ(scaled.m_textureMapUuid, Key(QStringLiteral("1_1.5")));
  // The scale factor is still 1.5 at this point; only the theme changes. The key goes back to the
  // unscaled one, so the scale is not applied on top of a theme already sized for text.
  presentation->m_themeType = DuzThemeType_LargeText;
  const DuzRenderItem text = Make(DuzFeatureTypes_DepthSounding, DuzDepth::FromMeters(9.0));
  EXPECT_EQ(text.m_textureMapUuid, Key(QStringLiteral("1_1")));
  EXPECT_NE(text.m_textureMapUuid, scaled.m_textureMapUuid);
  // The id must also lead to an actual texture in the map, not merely be registered under its key.
  EXPECT_TRUE(presentation->m_soundingTextureMap.value(text.m_textureMapUuid));
}

}  // namespace render_item_test

// The frame's older text and icon path: the render-item cache keeps 200
// tiles and the first list of each; the filter admits a text only at its
// levels, clear of the texts admitted before and not repeated, and keeps an
// unlinked icon of a refused text; text images are cached by their key up to
// a megabyte and leave the shared font as they found it; icons and the icon
// rectangle; the hashes of the key.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPen>
#include <QUuid>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/duz_counting_source.h"
#include "tests/support/frame_tile_double.h"
#include "tests/tovrine/duz_frame_support.h"
#include "tests/tovrine/duz_render_draw_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzIconTable.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzRenderItemFilter.h"
#include "tovrine/DuzView.h"

namespace duz_render_item_filter_test {
namespace {

using namespace DuzLib;

// Width and height of the view in pixels, and the scale of the hand-made transform in the icon
// rectangle test, where a tile fraction of 0.5 becomes pixel 128.
constexpr int kSide = 256;
// The tile the view shows whole: the frame is exactly this tile, level 14.
const DuzTileId kTile(8192, 8192, 14);
// The next column at the same level. It serves as a second source tile, so per-tile state can be
// told apart from state that lasts for the whole frame.
const DuzTileId kOtherTile(8193, 8192, 14);

unsigned int Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A source over a real chart that answers the settings a test gives.
class SettingsSource : public test_support::DuzCountingSource {
 public:
  SettingsSource(DuzFileSourcePtr inner, DuzSettingsPtr settings)
      : DuzCountingSource(std::move(inner)), settings_(std::move(settings)) {}
  // Hands out the same shared object on each call, so a flag that a test flips through its own
  // pointer is seen by the next filter call without rebuilding the source.
  DuzSettingsPtr GetDuzSettings() override { return settings_; }

 private:
  DuzSettingsPtr settings_;
};

// Joins a real chart to hand-made style tables, a one-tile view and a render-assets entry. Tests
// reach into the frame's members directly, and what one filter call records there is still present
// for the next call in the same test.
class RenderItemFilter : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because Qt needs a GUI application object before
  // fonts are used for drawing.
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  // The order matters: the source must be in place before the presentation is asked for, and the
  // tables must be replaced before the assets are built from that presentation.
  void SetUp() override {
    // A fatal failure here ends SetUp and gtest then skips the test body, so no test runs on a
    // half-built chart; the printed text tells why the charts are not ready.
    ASSERT_TRUE(duz_frame_support::FrameCharts::Get().ok()) << duz_frame_support::FrameCharts::Get().printed();
    settings = DuzSettingsPtr::create();
    file->m_pfileSource = QSharedPointer<SettingsSource>::create(
        DuzFileSourceFile::Create(duz_test::Q(duz_frame_support::FrameCharts::Get().path("plain"))), settings);
    // The tables are replaced on the object that the file hands out. Later tests call
    // GetPresentation again and count on getting this same object, with these tables in it.
    const DuzPresentationPtr presentation = file->GetPresentation();
    ASSERT_TRUE(presentation);
    duz_test::Bytes colours;
    colours.i32(7).u32(0xFF101010).u32(0xFFF0F0F0);
    presentation->m_colorTable = DuzColorTablePtr::create(duz_test::StyleBlock(DuzBlockId_ColorTable, colours.get()));
    duz_test::TextStyle plain;
    plain.size = 14;
    duz_test::TextStyle outlined = plain;
    outlined.outlineThickness = 1;
    // Style 0 plain, style 1 outlined; both at a point, levels 2 to 20.
    presentation->m_textDefinitionTable =
        DuzTextDefinitionTablePtr::create(duz_test::TextTable({plain, outlined}));
    // Overwrites the layout and level range of both parsed styles, so that at the view's level 14
    // a text is not refused by its definition unless a test changes these fields.
    for (DuzTextDefinitionStruct& definition : presentation->m_textDefinitionTable->m_definitions) {
      definition.TextType = DuzTextLayoutType_Point;
      definition.MinLevel = 2;
      definition.MaxLevel = 20;
    }
    presentation->m_iconTable = DuzIconTablePtr::create(
        duz_test::StyleBlock(DuzBlockId_TextureMap, duz_test::Bytes().u32(3).i32(0).get()));
    // Two equal entries of 10 by 6 make 0 and 1 the valid icon indexes; the icon rectangle test
    // uses -1 and 2 as the indexes just outside.
    TextureInfoStruct icon;
    icon.Width = 10;
    icon.Height = 6;
    presentation->m_iconTable->m_icons = {icon, icon};
    // The assets share the settings object that the source answers with, so both sides see the
    // same flags.
    assets = DuzRenderAssetsPtr::create(presentation, settings, QImage(1, 1, QImage::Format_RGB32));
    assets->SetViewOptions(options);

    // The equator's length in metres in Web Mercator, 2 * pi * 6378137.
    const double world = 40075016.68557849;
    // The middle of tile 8192, 8192 among 16384 columns and rows: 0.5 / 16384 of the world is
    // about 1222.99 m, so the centre is near (1222.99, -1222.99). The y term is reversed because
    // tile rows grow southwards while map y grows northwards.
    DuzMMPointF centre{(8192.5 / 16384.0 - 0.5) * world, (0.5 - 8192.5 / 16384.0) * world};
    // The resolution is the world's width over 256 * 16384 pixels, about 9.55 m a pixel, so 256
    // pixels span one level 14 tile of about 2446 m.
    frame.m_view = DuzViewPtr::create(kSide, kSide, world / (256.0 * 16384.0), 0.0, centre, 256);
    frame.m_view->SetLevel(14);
    frame.m_renderAssets = DuzRenderAssetsMapPtr::create();
    // Entered by hand under the file, since calls such as getTextImage receive no assets and have
    // to find them through the frame.
    frame.m_renderAssets->emplace(file, assets);
  }

  // Positions are fractions of the tile, with 0.5, 0.5 at its middle. Style 0 is the plain one,
  // and the fixed feature id 7 is what the recording test reads back.
  DuzRenderItem TextItem(const char* text, double x, double y, Int32 style = 0) {
    DuzRenderItem item;
    item.m_duzFile = file;
    item.SetText(QString::fromLatin1(text));
    item.m_textStyleIndex = style;
    item.m_featureId = 7;
    item.m_positions = DuzRenderPositionVectorPtr::create(DuzRenderPositionVector{{{x, y}, 0}});
    return item;
  }
  // Has no text, and leaves the icon index at its default unless a test sets one.
  DuzRenderItem IconItem(double x, double y) {
    DuzRenderItem item;
    item.m_duzFile = file;
    item.m_hasIcon = true;
    item.m_positions = DuzRenderPositionVectorPtr::create(DuzRenderPositionVector{{{x, y}, 0}});
    return item;
  }
  // Plotted rectangles and string counts pile up in the frame from call to call, so a test that
  // needs an independent case must clear m_plottedItems, and m_framePlottedStrings where repeats
  // matter.
  DuzRenderItemVectorPtr Filter(std::vector<DuzRenderItem> items, const DuzTileId& tile = kTile) {
    return frame.FilterRenderItems(tile, file, options, DuzRenderItemVectorPtr::create(std::move(items)));
  }
  // An item whose text was refused but whose icon stayed shows as <icon>, which sets it apart from
  // an item that was dropped altogether.
  static QStringList Texts(const DuzRenderItemVectorPtr& items) {
    QStringList out;
    for (const DuzRenderItem& item : *items) out << (item.m_hasText ? item.m_text : QStringLiteral("<icon>"));
    return out;
  }
  // The expected rectangle comes from the frame's own function, so a comparison with it checks
  // which padding the filter chose and that the result was stored, not the geometry itself.
  QRect Collision(const DuzRenderItem& item, int padding) {
    return frame.getTextCollisionRectangle(file->GetPresentation(), *assets, item, frame.m_view->TileToFrame(kTile),
                                           padding);
  }

  // Members are destroyed in reverse order, so the frame goes first, while the assets, settings
  // and file it refers to still exist.
  DuzFilePtr file = DuzFile::Create();
  DuzSettingsPtr settings;
  DuzViewOptionsPtr options = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets;
  DuzFrame frame;
};

// ---- The render-item cache ----------------------------------------------------------------

TEST_F(RenderItemFilter, CacheKeepsTheFirstListOfAnIdAndTwoHundredIds) {
  std::vector<DuzRenderItemVectorPtr> lists;
  for (int i = 0; i < 200; ++i) {
    lists.push_back(DuzRenderItemVectorPtr::create());
    frame.saveRenderItems(DuzTileId(i, 0, 10), 0, lists.back());
  }
  // On the bound: all 200 kept.
  ASSERT_EQ(frame.m_renderItems.size(), 200);
  // Shared pointers compare by address, so this asks for the very list that was saved, not for
  // another empty one.
  EXPECT_EQ(frame.m_renderItems.value(DuzTileId(0, 0, 10)), lists[0]);

  // An id already there keeps its list and its place in the queue.
  frame.saveRenderItems(DuzTileId(0, 0, 10), 0, DuzRenderItemVectorPtr::create());
  EXPECT_EQ(frame.m_renderItems.value(DuzTileId(0, 0, 10)), lists[0]);
  // The queue must not gain a second entry for the same id; queue and map have to stay in step for
  // the eviction to drop the right tile.
  EXPECT_EQ(frame.m_cachedTileIds.size(), 200);

  // The 201st id drops the oldest, the 202nd the next.
  frame.saveRenderItems(DuzTileId(200, 0, 10), 0, DuzRenderItemVectorPtr::create());
  EXPECT_EQ(frame.m_renderItems.size(), 200);
  // Tile 0 goes although it was saved again just before: eviction follows the first insertion, not
  // the latest use.
  EXPECT_FALSE(frame.m_renderItems.contains(DuzTileId(0, 0, 10)));
  EXPECT_TRUE(frame.m_renderItems.contains(DuzTileId(1, 0, 10)));
  EXPECT_TRUE(frame.m_renderItems.contains(DuzTileId(200, 0, 10)));
  frame.saveRenderItems(DuzTileId(201, 0, 10), 0, DuzRenderItemVectorPtr::create());
  EXPECT_FALSE(frame.m_renderItems.contains(DuzTileId(1, 0, 10)));
  EXPECT_EQ(frame.m_cachedTileIds.size(), 200);
}

TEST_F(RenderItemFilter, RenderItemsComeFromTheCompositeTileAndAreCached) {
  const auto items = DuzRenderItemVectorPtr::create(std::vector<DuzRenderItem>{IconItem(0.5, 0.5)});
  frame.m_cachedCompositeTiles.insert(kTile, QSharedPointer<duz_test::ItemListTile>::create(kTile, items));
  // The same list object is handed on, not a copy, so whoever changes its items changes the
  // composite tile's items too.
  EXPECT_EQ(frame.getRenderItems(kTile, 0), items);
  EXPECT_EQ(frame.m_renderItems.value(kTile), items);
  // No composite tile: null, and that is what the cache then holds.
  EXPECT_TRUE(frame.getRenderItems(kOtherTile, 0).isNull());
  // Asks with contains because value would also give null for an id that is not in the map.
  EXPECT_TRUE(frame.m_renderItems.contains(kOtherTile));
  EXPECT_EQ(frame.m_cachedTileIds.size(), 2);
}

// ---- The filter ---------------------------------------------------------------------------

TEST_F(RenderItemFilter, NullListGivesANewEmptyVector) {
  // A null list is valid input and the answer is still a real vector, so a caller can loop over it
  // without a null check.
  const DuzRenderItemVectorPtr result = frame.FilterRenderItems(kTile, file, options, DuzRenderItemVectorPtr());
  ASSERT_FALSE(result.isNull());
  EXPECT_TRUE(result->empty());
  // The same holds one step earlier: this tile has no composite tile, so its item list is null.
  EXPECT_TRUE(frame.GetFilteredRenderItems(kOtherTile, file, 0, options)->empty());
}

TEST_F(RenderItemFilter, LevelAndContentTestAtTheViewsLevel) {
  // The view's level is 14.
  const struct {
    // The lower bound is inclusive: at level 14 an item from 14 is kept and one from 15 is
    // dropped.
    int minLevel;
    // The upper bound is inclusive as well, so 14 is kept and 13 dropped. Zero and -1 set no upper
    // bound, as the kept cases with these values show.
    int maxLevel;
    // A false flag drops the item even when its levels fit.
    bool render;
    bool kept;
  } cases[] = {{13, -1, true, true}, {14, -1, true, true}, {15, -1, true, false}, {0, 13, true, false},
               {0, 14, true, true},  {0, 15, true, true},  {0, 0, true, true},    {0, -1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minLevel << " " << c.maxLevel << " " << c.render);
    DuzRenderItem item = IconItem(0.5, 0.5);
    item.m_minLevel = static_cast<sbyte>(c.minLevel);
    item.m_maxLevel = static_cast<sbyte>(c.maxLevel);
    item.m_render = c.render;
    EXPECT_EQ(Filter({item})->size(), c.kept ? 1u : 0u);
  }
  // With neither text nor icon there is nothing to draw, so the item is dropped.
  DuzRenderItem empty;
  empty.m_duzFile = file;
  EXPECT_TRUE(Filter({empty})->empty());
}

TEST_F(RenderItemFilter, AnItemWithoutTextPassesUnchangedUntested) {
  const DuzRenderItemVectorPtr first = Filter({TextItem("Alpha", 0.5, 0.5)});
  ASSERT_EQ(first->size(), 1u);
  ASSERT_EQ(frame.m_plottedItems.size(), 1);
  DuzRenderItem icon = IconItem(0.5, 0.5);
  icon.m_iconIndex = 1;
  // The icon sits exactly on the admitted text and still passes. The plotted count stays at 1, so
  // an item without text does not take space from later texts either.
  const DuzRenderItemVectorPtr second = Filter({icon});
  ASSERT_EQ(second->size(), 1u);
  EXPECT_EQ((*second)[0].m_iconIndex, 1);
  EXPECT_TRUE((*second)[0].m_hasIcon);
  EXPECT_EQ(frame.m_plottedItems.size(), 1);
}

TEST_F(RenderItemFilter, AdmittedTextsAreRecordedWithTheirRectangles) {
  const DuzRenderItem item = TextItem("Alpha", 0.5, 0.5);
  const DuzRenderItemVectorPtr kept = Filter({item});
  ASSERT_EQ(Texts(kept), QStringList{QStringLiteral("Alpha")});
  ASSERT_EQ(frame.m_plottedItems.size(), 1);
  EXPECT_EQ(frame.m_plottedItems[0].m_sourceTile, kTile);
  EXPECT_EQ(frame.m_plottedItems[0].m_featureId, 7);
  // Padding is 0 because style 0 has no outline and the item has no icon.
  EXPECT_EQ(frame.m_plottedItems[0].m_pixelLocation, Collision(item, 0));
  // The value is a count of admissions under that text, not just a mark.
  EXPECT_EQ(frame.m_framePlottedStrings.value(QStringLiteral("Alpha")), 1);
  // Two empty rectangles would also compare equal, so the match above needs this check to mean
  // anything.
  EXPECT_FALSE(Collision(item, 0).isEmpty());
}

TEST_F(RenderItemFilter, PaddingForTheOutlineAndTheIcon) {
  const struct {
    Int32 style;
    bool icon;
    // The outline's thickness and 8 for an icon are added: style 1 with an icon gives 1 + 8 = 9.
    // Style 5 lies beyond the two definitions; it adds no outline and the text is still admitted.
    int padding;
  } cases[] = {{0, false, 0}, {1, false, 1}, {0, true, 8}, {1, true, 9}, {5, true, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.icon);
    // Each case puts Alpha at the same place, so the rectangle left by the previous case would
    // refuse it.
    frame.m_plottedItems.clear();
    DuzRenderItem item = TextItem("Alpha", 0.5, 0.5, c.style);
    item.m_hasIcon = c.icon;
    ASSERT_EQ(Filter({item})->size(), 1u);
    ASSERT_EQ(frame.m_plottedItems.size(), 1);
    EXPECT_EQ(frame.m_plottedItems[0].m_pixelLocation, Collision(item, c.padding));
  }
}

TEST_F(RenderItemFilter, ACollidingTextKeepsOnlyAnUnlinkedIcon) {
  const struct {
    // Bravo's own icon, the one thing that can survive when its text is refused.
    bool icon;
    // A linked icon shares the fate of its text, so the whole item goes.
    bool linked;
    QStringList result;
  } cases[] = {{true, false, {QStringLiteral("Alpha"), QStringLiteral("<icon>")}},
               {true, true, {QStringLiteral("Alpha")}},
               {false, false, {QStringLiteral("Alpha")}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.icon << " " << c.linked);
    frame.m_plottedItems.clear();
    frame.m_framePlottedStrings.clear();
    // One hundredth of a tile to the right of Alpha, so the texts overlap. Alpha comes first in
    // the list and wins.
    DuzRenderItem bravo = TextItem("Bravo", 0.51, 0.5);
    bravo.m_hasIcon = c.icon;
    bravo.m_linkTextAndIcon = c.linked;
    const DuzRenderItemVectorPtr result = Filter({TextItem("Alpha", 0.5, 0.5), bravo});
    EXPECT_EQ(Texts(result), c.result);
    if (result->size() == 2) {
      // The text itself is emptied along with the flag, so later code cannot draw it by looking at
      // m_text alone.
      EXPECT_TRUE((*result)[1].m_text.isEmpty());
      EXPECT_TRUE((*result)[1].m_hasIcon);
    }
    EXPECT_EQ(frame.m_plottedItems.size(), 1);
    // A refused text is not counted, so it does not stand in the way of the same text elsewhere
    // when repeats are forbidden.
    EXPECT_FALSE(frame.m_framePlottedStrings.contains(QStringLiteral("Bravo")));
  }
  // Far apart, both are admitted.
  frame.m_plottedItems.clear();
  EXPECT_EQ(Filter({TextItem("Alpha", 0.2, 0.2), TextItem("Bravo", 0.8, 0.8)})->size(), 2u);
}

TEST_F(RenderItemFilter, RepeatedStringsPerFrameAndPerTile) {
  const struct {
    bool perFrame;
    bool perTile;
    // The two items lie at opposite corners, so a loss here comes from the repeat rule and not
    // from a collision.
    int keptInTile;    // of two far-apart "Pier" items in one tile
    // Depends on the call before it. With the per-tile rule alone the other tile starts afresh and
    // keeps its Pier; with the per-frame rule the count from the first tile refuses it.
    int keptElsewhere; // of one more "Pier" in another tile afterwards
  } cases[] = {{false, false, 2, 1}, {true, false, 1, 0}, {false, true, 1, 1}, {true, true, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.perFrame << " " << c.perTile);
    frame.m_plottedItems.clear();
    frame.m_framePlottedStrings.clear();
    settings->m_uniqueStringPerFrame = c.perFrame;
    settings->m_uniqueStringPerTile = c.perTile;
    EXPECT_EQ(static_cast<int>(Filter({TextItem("Pier", 0.1, 0.1), TextItem("Pier", 0.9, 0.9)})->size()), c.keptInTile);
    EXPECT_EQ(static_cast<int>(Filter({TextItem("Pier", 0.5, 0.5)}, kOtherTile)->size()), c.keptElsewhere);
  }
  // The repeated text falls back to its icon.
  frame.m_framePlottedStrings.clear();
  frame.m_plottedItems.clear();
  settings->m_uniqueStringPerFrame = true;
  // The refused Pier is reduced to its icon in the same way as a colliding text whose icon is not
  // linked.
  DuzRenderItem withIcon = TextItem("Pier", 0.9, 0.9);
  withIcon.m_hasIcon = true;
  EXPECT_EQ(Texts(Filter({TextItem("Pier", 0.1, 0.1), withIcon})),
            (QStringList{QStringLiteral("Pier"), QStringLiteral("<icon>")}));
}

TEST_F(RenderItemFilter, TheTextDefinitionHidesTextsOutsideItsLevels) {
  // The view's level is 14.
  const struct {
    // Inclusive, like the item's own lower level: 14 is shown and 15 hidden.
    int minLevel;
    // Inclusive too, and 0 again means no upper bound, so the pair 2 and 0 is shown at level 14.
    int maxLevel;
    // Line and splined layouts are hidden for general features, while point and polygon layouts
    // are shown.
    int textType;
    // A depth contour is the exception: its line text is shown where that of a general feature is
    // hidden.
    DuzFeatureTypes featureType;
    bool shown;
  } cases[] = {{2, 20, DuzTextLayoutType_Point, DuzFeatureTypes_General, true},
               {14, 20, DuzTextLayoutType_Point, DuzFeatureTypes_General, true},
               {15, 20, DuzTextLayoutType_Point, DuzFeatureTypes_General, false},
               {2, 14, DuzTextLayoutType_Point, DuzFeatureTypes_General, true},
               {2, 13, DuzTextLayoutType_Point, DuzFeatureTypes_General, false},
               {2, 0, DuzTextLayoutType_Point, DuzFeatureTypes_General, true},
               {2, 20, DuzTextLayoutType_Line, DuzFeatureTypes_General, false},
               {2, 20, DuzTextLayoutType_Splined, DuzFeatureTypes_General, false},
               {2, 20, DuzTextLayoutType_Polygon, DuzFeatureTypes_General, true},
               {2, 20, DuzTextLayoutType_Line, DuzFeatureTypes_DepthContour, true}};
  // A reference into the live table, at the index that TextItem uses by default. Edits through it
  // reach the filter at once; it would dangle if the vector were resized.
  DuzTextDefinitionStruct& definition = file->GetPresentation()->m_textDefinitionTable->m_definitions[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minLevel << " " << c.maxLevel << " " << c.textType << " " << c.featureType);
    frame.m_plottedItems.clear();
    frame.m_framePlottedStrings.clear();
    definition.MinLevel = static_cast<sbyte>(c.minLevel);
    definition.MaxLevel = static_cast<sbyte>(c.maxLevel);
    definition.TextType = static_cast<byte>(c.textType);
    DuzRenderItem item = TextItem("Alpha", 0.5, 0.5);
    item.m_featureType = c.featureType;
    // The icon makes a hidden text visible as a result: the item comes back as <icon> instead of
    // vanishing.
    item.m_hasIcon = true;
    const DuzRenderItemVectorPtr result = Filter({item});
    EXPECT_EQ(Texts(result), QStringList{c.shown ? QStringLiteral("Alpha") : QStringLiteral("<icon>")});
    EXPECT_EQ(frame.m_plottedItems.size(), c.shown ? 1 : 0);
  }
}

// Copying an item copies only the shared pointer to its positions. The filter therefore needs a
// new position vector for the transformed points; otherwise the cached tile's items would be moved
// again by each later call.
TEST_F(RenderItemFilter, FrameCoordinatesAreTheFiltersOwnCopies) {
  DuzRenderItem icon = IconItem(0.25, 0.75);
  const auto items = DuzRenderItemVectorPtr::create(std::vector<DuzRenderItem>{icon});
  frame.m_cachedCompositeTiles.insert(kTile, QSharedPointer<duz_test::ItemListTile>::create(kTile, items));
  // The tile holds the file weakly, so the fixture's own pointer is what keeps the chart alive
  // during the call.
  const auto frameTile = QSharedPointer<test_support::FrameTileDouble>::create(kTile, kTile, file.toWeakRef());
  const DuzRenderItemVectorPtr result = frame.GetFilteredRenderItemsInFrameCoordinates(frameTile, 0, options);
  ASSERT_EQ(result->size(), 1u);
  // The result is in frame pixels divided by 256, not in plain pixels.
  const QPointF expected = frame.m_view->TileToFrame(kTile).map(QPointF(0.25, 0.75)) / 256.0;
  const DuzTilePointF at = (*result)[0].m_positions->at(0).m_location;
  EXPECT_NEAR(at.x, expected.x(), 1e-6);
  EXPECT_NEAR(at.y, expected.y(), 1e-6);
  // Shows that the point really moved; without this a filter that left tile coordinates alone
  // might go unnoticed.
  EXPECT_GT(std::abs(at.x - 0.25), 0.01);
  // The tile's own item stays where it was.
  EXPECT_EQ((*items)[0].m_positions->at(0).m_location.x, 0.25);
  EXPECT_EQ((*items)[0].m_positions->at(0).m_location.y, 0.75);
}

TEST_F(RenderItemFilter, AClosedChartAdmitsNothing) {
  DuzFilePtr closed;
  // The item still points to the open file and would pass on its own, so the refusal rests on the
  // null file argument.
  EXPECT_TRUE(frame.FilterRenderItems(kTile, closed, options,
                                      DuzRenderItemVectorPtr::create(std::vector<DuzRenderItem>{IconItem(0.5, 0.5)}))
                  ->empty());
}

// ---- The key's hashes ---------------------------------------------------------------------

TEST(RenderItemKeyHashes, ExactValues) {
  EXPECT_EQ(qrealHash(1.0f), 0x3F800000u);
  // Negative zero equals zero in a comparison but has its sign bit set, so the two hash
  // differently.
  EXPECT_EQ(qrealHash(-0.0f), 0x80000000u);
  EXPECT_EQ(vectorHash({}), 0u);
  // Terms are joined by exclusive or, so an equal pair cancels to 0, the same value as an empty
  // list.
  EXPECT_EQ(vectorHash({1.0f, 1.0f}), 0u);
  // 0x3F800000 ^ 0x40000000 = 0x7F800000.
  EXPECT_EQ(vectorHash({1.0f, 2.0f}), 0x7F800000u);
  // The corners enter, not the size: right is 1 + 3 - 1 = 3 and bottom is 2 + 4 - 1 = 5, so 1 ^ 2
  // ^ 3 ^ 5 = 5. Width and height would give 4.
  EXPECT_EQ(rectHash(QRect(1, 2, 3, 4)), 5u);
  EXPECT_EQ(rectHash(QRect()), 0u);  // 0, 0, -1, -1
  // The default pen: square cap, opaque black, no dashes, bevel join, miter
  // limit 2, solid, width 1.
  EXPECT_EQ(penHash(QPen()), 0x10u ^ 0xFF000000u ^ 0x40u ^ 0x40000000u ^ 1u ^ 0x3F800000u);
  EXPECT_EQ(textImageKey(1, 0, 0, 0, 0, 0), 1u << 25);
  // The first term is rotated left by 25, not shifted: bit 31 comes round to (31 + 25) mod 32 = 24
  // instead of being lost.
  EXPECT_EQ(textImageKey(0x80000000u, 0, 0, 0, 0, 0), 1u << 24);
  EXPECT_EQ(textImageKey(0, 0, 0, 0, 0, 1), 1u);
  EXPECT_EQ(textImageKey(0, 0, 0, 0, 1, 0), 1u << 5);
  // A missing font and pens enter as 0: the other terms still count.
  EXPECT_EQ(textImageKey(0, 0, 0, 0, 3, 4), (3u << 5) ^ 4u);
}

TEST(RenderItemKeyHashes, EachFieldEntersByExclusiveOr) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(12.0);
  QFont larger = font;
  larger.setPointSizeF(13.0);
  // Exclusive or of two hashes cancels the terms they share, which leaves just the old and the new
  // value of the field that changed. The checks below use the same trick.
  EXPECT_EQ(fontHash(font) ^ fontHash(larger), Bits(12.0f) ^ Bits(13.0f));
  QFont italic = font;
  italic.setItalic(true);
  EXPECT_EQ(fontHash(font) ^ fontHash(italic), 1u);
  QFont underlined = font;
  underlined.setUnderline(true);
  EXPECT_EQ(fontHash(font) ^ fontHash(underlined), 1u);
  // A copy hashes alike, so the hash rests on the font's values and not on the object's address.
  EXPECT_EQ(fontHash(font), fontHash(QFont(font)));

  QPen pen;
  QPen wider = pen;
  wider.setWidthF(2.5);
  EXPECT_EQ(penHash(pen) ^ penHash(wider), Bits(1.0f) ^ Bits(2.5f));
  QPen red = pen;
  red.setColor(QColor(255, 0, 0));
  // The colour enters as 32-bit ARGB with its alpha: opaque black against opaque red leaves
  // 0x00FF0000.
  EXPECT_EQ(penHash(pen) ^ penHash(red), 0xFF000000u ^ 0xFFFF0000u);
  QPen dashed = pen;
  // Setting a pattern also switches the pen's style to CustomDashLine, so the expected value takes
  // SolidLine out, puts the new style in and adds both dash lengths.
  dashed.setDashPattern({4.0, 2.0});
  EXPECT_EQ(penHash(dashed), penHash(pen) ^ static_cast<unsigned>(Qt::SolidLine) ^
                                 static_cast<unsigned>(Qt::CustomDashLine) ^ Bits(4.0f) ^ Bits(2.0f));
}

// ---- Text images --------------------------------------------------------------------------

TEST_F(RenderItemFilter, TextImagesAreCachedByTheirKey) {
  EXPECT_EQ(frame.m_textImageCache.maxCost(), 1048576);
  DuzRenderItem item = TextItem("Alpha", 0.5, 0.5);
  const DuzQImagePtr first = frame.getTextImage(item, 1.0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->isNull());
  // The call writes to the item it is given: the text's rectangle and the flag that it is known
  // are filled in along with the image.
  EXPECT_TRUE(item.m_textLocationSet);
  EXPECT_FALSE(item.m_textRectangle.isNull());
  EXPECT_EQ(frame.m_textImageCache.size(), 1);
  // An entry's cost is its size in bytes, which makes the limit of 1048576 one megabyte.
  EXPECT_EQ(frame.m_textImageCache.totalCost(), first->sizeInBytes());

  DuzRenderItem again = TextItem("Alpha", 0.1, 0.1);
  // The position differs but the image object is the same, so the place of a text is not part of
  // its key.
  EXPECT_EQ(frame.getTextImage(again, 1.0), first);
  EXPECT_EQ(frame.m_textImageCache.size(), 1);
  // Another scale is another key.
  DuzRenderItem larger = TextItem("Alpha", 0.5, 0.5);
  const DuzQImagePtr twice = frame.getTextImage(larger, 2.0);
  ASSERT_TRUE(twice);
  EXPECT_NE(twice, first);
  EXPECT_GT(twice->width(), first->width());
  EXPECT_EQ(frame.m_textImageCache.size(), 2);
}

TEST_F(RenderItemFilter, TheSharedFontComesBackAtItsSize) {
  const QFontPtr font = assets->GetFont(0);
  ASSERT_TRUE(font);
  const qreal size = font->pointSizeF();
  // Qt reports -1 for a font whose size was set in pixels, and the comparison below would then say
  // little about scaling.
  ASSERT_GT(size, 0);
  // Zero and negative scales are included: they must still give an image and leave the font's size
  // alone.
  for (const double scale : {2.5, 0.0, -1.0, 1.0}) {
    SCOPED_TRACE(scale);
    DuzRenderItem item = TextItem("Alpha", 0.5, 0.5);
    EXPECT_TRUE(frame.getTextImage(item, scale));
    EXPECT_EQ(font->pointSizeF(), size);
  }
}

TEST_F(RenderItemFilter, AnEncTextsFontComesBackWhenTheAnchorThrows) {
  DuzRenderItem item;
  item.m_duzFile = file;
  item.m_hasEncText = true;
  item.m_renderTextInfo = RenderTextInfoPtr::create();
  item.m_renderTextInfo->m_text = QStringLiteral("Buoy");
  item.m_renderTextInfo->m_font = QFontPtr::create(QStringLiteral("DejaVu Sans"), 11);
  item.m_renderTextInfo->m_fontPen = QPenPtr::create(QColor(0, 0, 0));
  // A value outside the justifications that the anchor accepts, chosen to make the call throw.
  item.m_renderTextInfo->m_textJustification = static_cast<DuzTextJustificationType>(7);
  EXPECT_THROW(frame.getTextImage(item, 3.0), DuzException);
  // The font belongs to the item and would be 33 points if the scaling by 3 outlived the
  // exception; it has to be restored on the throwing path as well.
  EXPECT_EQ(item.m_renderTextInfo->m_font->pointSizeF(), 11.0);

  item.m_renderTextInfo->m_textJustification = DuzTextJustificationType_Left;
  const DuzQImagePtr image = frame.getTextImage(item, 3.0);
  ASSERT_TRUE(image);
  EXPECT_EQ(item.m_renderTextInfo->m_font->pointSizeF(), 11.0);
  EXPECT_EQ(image->width(), item.m_textRectangle.width());
  EXPECT_EQ(image->height(), item.m_textRectangle.height());
  EXPECT_TRUE(item.m_textLocationSet);
  EXPECT_EQ(frame.getTextImage(item, 3.0), image);
}

TEST_F(RenderItemFilter, ATextImageOverAMegabyteIsReturnedNotKept) {
  DuzRenderItem item = TextItem("A harbour name long enough to fill a megabyte", 0.5, 0.5);
  // QCache deletes an entry that costs more than its whole limit at once, so the caller must hold
  // its own shared pointer for the image to outlive the attempt.
  const DuzQImagePtr image = frame.getTextImage(item, 12.0);
  ASSERT_TRUE(image);
  // Checks the premise: if the text came out smaller, the empty cache below would be the wrong
  // expectation.
  ASSERT_GT(image->sizeInBytes(), 1048576);
  EXPECT_EQ(frame.m_textImageCache.size(), 0);
  EXPECT_EQ(frame.m_textImageCache.totalCost(), 0);
}

TEST_F(RenderItemFilter, GetTextImageTakesTheThemesScale) {
  options->m_textScaleFactor = 2.0f;
  DuzRenderItem scaled = TextItem("Alpha", 0.5, 0.5);
  DuzRenderItem reference = TextItem("Alpha", 0.5, 0.5);
  EXPECT_EQ(frame.GetTextImage(TileIdPtr(), scaled)->size(), frame.getTextImage(reference, 2.0)->size());
  // The option still says 2, yet the next line expects the size drawn at scale 1: a theme with the
  // text bit sets the factor aside.
  file->GetPresentation()->m_themeType = DuzThemeType_SmallText;  // has the text bit
  EXPECT_EQ(frame.GetTextImage(TileIdPtr(), scaled)->size(), frame.getTextImage(reference, 1.0)->size());
  // The two scales must give different sizes, or the equalities above would hold whichever scale
  // was taken.
  EXPECT_NE(frame.getTextImage(reference, 1.0)->size(), frame.getTextImage(reference, 2.0)->size());

  DuzRenderItem orphan = TextItem("Alpha", 0.5, 0.5);
  // The item reaches its chart through a weak pointer. Once that is empty both functions return
  // null instead of throwing.
  orphan.m_duzFile = DuzFileWeakPtr();
  EXPECT_TRUE(frame.GetTextImage(TileIdPtr(), orphan).isNull());
  EXPECT_TRUE(frame.getTextImage(orphan, 1.0).isNull());
}

// ---- Icons --------------------------------------------------------------------------------

TEST_F(RenderItemFilter, TheIconRectangleStandsOnTheFirstPosition) {
  const QTransform toFrame = QTransform::fromScale(kSide, kSide);
  const struct {
    Int32 index;
    // The position maps to 128, 128 and is the icon's lower left corner: 128 - 6 = 122 at the top
    // and 128 + 10 = 138 at the right. Both corners count as inside a QRect, so its width() is 11
    // and its height() 7. Indexes outside the table give a null rectangle.
    QRect rect;
  } cases[] = {{-1, QRect()}, {0, QRect(QPoint(128, 122), QPoint(138, 128))}, {1, QRect(QPoint(128, 122), QPoint(138, 128))},
               {2, QRect()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    DuzRenderItem item = IconItem(0.5, 0.5);
    item.m_iconIndex = c.index;
    EXPECT_EQ(frame.GetIconRectangle(item, toFrame), c.rect);
  }
  DuzRenderItem item = IconItem(0.5, 0.5);
  // Caught by hand rather than with EXPECT_THROW so that the message can be compared too.
  try {
    frame.GetIconRectangle(item);
    ADD_FAILURE() << "no exception";
  } catch (const DuzNotImplementedException& e) {
    EXPECT_STREQ(e.what(), "Not implemented yet!");
  }
}

TEST_F(RenderItemFilter, AnImagesIconAndItsDepth) {
  DuzRenderItem item;
  item.m_duzFile = file;
  item.m_hasImage = true;
  item.m_renderImageInfo = RenderImageInfoPtr::create();
  item.m_renderImageInfo->m_image = DuzQImagePtr::create(12, 8, QImage::Format_ARGB32);
  item.m_renderImageInfo->m_image->fill(0xFF336699);
  item.m_renderImageInfo->m_x = -6;
  item.m_renderImageInfo->m_y = -4;
  const DuzQImagePtr plain = frame.GetIcon(item);
  // Without a depth the item's own image is returned, not a copy, so a caller that paints on it
  // would change the item.
  EXPECT_EQ(plain, item.m_renderImageInfo->m_image);
  // The offset is the image's x and y with the sign reversed: -6 and -4, half of 12 by 8, become 6
  // and 4.
  EXPECT_EQ(item.m_iconPixelOffset.x, 6);
  EXPECT_EQ(item.m_iconPixelOffset.y, 4);

  item.m_hasDepth = true;
  item.m_duzDepth = DuzDepth::FromMeters(4.2);
  const DuzQImagePtr withDepth = frame.GetIcon(item);
  ASSERT_TRUE(withDepth);
  // The depth goes onto a new image of the same size, which leaves the item's image as it was for
  // other uses.
  EXPECT_NE(withDepth, plain);
  EXPECT_EQ(withDepth->size(), plain->size());
  // The corner keeps the fill colour, so the background was carried over and the depth text does
  // not reach it.
  EXPECT_EQ(withDepth->pixel(0, 0), 0xFF336699u);
  EXPECT_TRUE(item.m_hasDepth);
  // The call uses up the depth value but leaves the flag set, so m_hasDepth alone does not tell
  // that a usable depth is there.
  EXPECT_FALSE(item.m_duzDepth.IsValid());

  // The copy still has its image, so the null result comes from the lost chart alone.
  DuzRenderItem orphan = item;
  orphan.m_duzFile = DuzFileWeakPtr();
  EXPECT_TRUE(frame.GetIcon(orphan).isNull());
}

}  // namespace
}  // namespace duz_render_item_filter_test

// The render assets' caches over a presentation of our own style tables: pens
// by exact scale, remembered and unremembered null answers, fonts and their
// metrics, reset, the default object, the uncached ENC colours, the bound of
// every cache list, and the per-instruction ENC bundle.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzRenderAssets.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::StyleBlock;
using duz_test::StyleLineDefinition;
using duz_test::TextStyle;
using duz_test::ThrownBy;

namespace {

// All four are opaque, so a colour taken from a pen or brush with rgba(), or read back as a
// painted pixel, can be compared with the table entry bit for bit.
constexpr QRgb kAssetColours[] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};

// Five line definitions (3 draws in colour 0 without casing, 1 has a casing
// in colour 1), two area definitions (colours 0 and 2), two text styles (0
// without outline, 1 with one) and three named ENC colours.
DuzPresentationPtr AssetPresentation() {
  // The presentation starts with a null dictionary, and the style tables the assets need are then
  // put into it by hand.
  auto p = DuzPresentationPtr::create(DuzDictionaryPtr());
  Bytes colours;
  colours.i32(7);
  for (const QRgb c : kAssetColours) colours.u32(c);
  p->m_colorTable = DuzColorTablePtr::create(StyleBlock(DuzBlockId_ColorTable, colours.get()));

  // The block holds two integers and no definitions. The definitions are assigned to the table
  // directly in the next statement, so no line records have to be written as bytes.
  p->m_lineDefinitions =
      DuzLineDefinitionPtr::create(StyleBlock(DuzBlockId_LineDefinitions, Bytes().i32(8).i32(40).get()));
  // The position in this list is the index the tests pass. Index 3 is the one used for pens that
  // exist while their background pen is null, and index 4 is the last valid one.
  p->m_lineDefinitions->m_lineDefinitions = {StyleLineDefinition(2, 2, -1, 0), StyleLineDefinition(0, 2, 1, 4),
                                             StyleLineDefinition(-1, 0, -1, 0), StyleLineDefinition(0, 2, -1, 0),
                                             StyleLineDefinition(3, 3, -1, 0)};

  Bytes areas;
  // After the first two integers come two groups of three. The middle value of each is the colour,
  // so area 0 takes colour 0 and area 1 takes colour 2, the colour the brush test expects.
  areas.i32(8).i32(12).i32(-1).i32(0).i32(-1).i32(-1).i32(2).i32(-1);
  p->m_areaDefinitionTable = DuzAreaDefinitionPtr::create(StyleBlock(DuzBlockId_AreaDefinitions, areas.get()));

  // The outline thickness is the one difference between the two styles, so style 0 answers a null
  // outline pen and style 1 a real one.
  TextStyle outlined;
  outlined.outlineThickness = 1;
  p->m_textDefinitionTable =
      DuzTextDefinitionTablePtr::create(duz_test::TextTable({TextStyle{}, outlined}));

  // Three names make the ENC pen and brush lists three slots long, independently of the four
  // colours in the table.
  p->m_encColourNameIndex = {{QStringLiteral("NODTA"), 0}, {QStringLiteral("LANDA"), 1}, {QStringLiteral("DEPDW"), 2}};
  return p;
}

QImage AssetDpiImage(int dotsPerMetre) {
  QImage image(1, 1, QImage::Format_RGB32);
  // A value of zero or less leaves the resolution Qt gives a new image, so -1 asks for the
  // platform's default.
  if (dotsPerMetre > 0) {
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
  }
  return image;
}

class DuzRenderAssetsTest : public ::testing::Test {
 protected:
  // QFont and QFontMetrics need a running GUI application, so it is set up once before the first
  // test of the suite.
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  // Must stay declared before the assets, whose initialiser uses it. Both hold the same object, so
  // a test can change a table here and see how the assets react. Each test gets a new fixture, so
  // such changes don't carry over.
  DuzPresentationPtr presentation = AssetPresentation();
  DuzRenderAssetsPtr assets =
      DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), AssetDpiImage(-1));
};

// ---- Sizes --------------------------------------------------------------------------------

TEST_F(DuzRenderAssetsTest, ListsAreSizedByThePresentationsDefinitions) {
  // Line definitions size two lists: every line index has a slot for its foreground pens and one
  // for its background pens.
  EXPECT_EQ(assets->m_foregroundPens.size(), 5u);
  EXPECT_EQ(assets->m_backgroundPens.size(), 5u);
  EXPECT_EQ(assets->m_brushes.size(), 2u);
  // The text style count sizes four lists together, so one style index is valid in all of them or
  // in none.
  for (const std::size_t n : {assets->m_fonts.size(), assets->m_fontMetrics.size(), assets->m_textPens.size(),
                              assets->m_textOutlinePens.size()}) {
    EXPECT_EQ(n, 2u);
  }
  EXPECT_EQ(assets->m_encPens.size(), 3u);
  EXPECT_EQ(assets->m_encBrushes.size(), 3u);

  // A presentation without tables gives empty lists.
  const DuzRenderAssets bare(DuzPresentationPtr::create(DuzDictionaryPtr()), DuzSettingsPtr::create(), QImage());
  EXPECT_TRUE(bare.m_foregroundPens.empty());
  EXPECT_TRUE(bare.m_brushes.empty());
  EXPECT_TRUE(bare.m_fonts.empty());
  EXPECT_TRUE(bare.m_encBrushes.empty());
}

TEST_F(DuzRenderAssetsTest, InitKeepsSlotsWithinTheNewSize) {
  // Holding the pointer keeps this brush alive, so finding the same address later really means the
  // same object.
  const QBrushPtr kept = assets->GetBrush(0);
  // Fills slot 1 too, so that shrinking to one slot has something to drop.
  assets->GetBrush(1);
  // The second argument is the brush count. The others repeat the sizes the fixture already has.
  assets->init(5, 1, 2, 3, 3);
  ASSERT_EQ(assets->m_brushes.size(), 1u);
  EXPECT_EQ(assets->m_brushes[0].data(), kept.data());
  // Growing from one to four slots keeps slot 0 and adds null ones. The brush once held in slot 1
  // was dropped by the shrink and doesn't come back.
  assets->init(5, 4, 2, 3, 3);
  ASSERT_EQ(assets->m_brushes.size(), 4u);
  EXPECT_EQ(assets->m_brushes[0].data(), kept.data());
  EXPECT_TRUE(assets->m_brushes[1].isNull());
  EXPECT_TRUE(assets->m_brushes[3].isNull());
}

// ---- Pens by scale -------------------------------------------------------------------------

TEST_F(DuzRenderAssetsTest, PensAreKeptPerIndexAndExactScale) {
  const QPenPtr first = assets->GetPen(3, 1.0f);
  ASSERT_TRUE(first);
  EXPECT_EQ(assets->GetPen(3, 1.0f).data(), first.data());
  const QPenPtr wider = assets->GetPen(3, 1.5f);
  ASSERT_TRUE(wider);
  // Both pens are still held here, so different addresses prove two objects and not one reused
  // allocation.
  EXPECT_NE(wider.data(), first.data());
  EXPECT_GT(wider->widthF(), first->widthF());
  // Asking for scale 1.5 must not push out the pen of scale 1.0; the scales of one index live side
  // by side.
  EXPECT_EQ(assets->GetPen(3, 1.0f).data(), first.data());
  // The key is the float itself, without rounding: the next float is another pen.
  const QPenPtr next = assets->GetPen(3, std::nextafter(1.0f, 2.0f));
  EXPECT_NE(next.data(), first.data());
  // The three entries are 1.0, 1.5 and the float just above 1.0. The repeated requests for 1.0
  // added none.
  EXPECT_EQ(assets->m_foregroundPens[3].size(), 3u);
  EXPECT_EQ(first->color().rgba(), kAssetColours[0]);
}

TEST_F(DuzRenderAssetsTest, ANullBackgroundPenIsAskedOncePerScale) {
  EXPECT_TRUE(assets->GetBackgroundPen(3, 1.0f).isNull());
  // Looks for the key, not the value: the null answer has its own entry, which is how it can be
  // told from a scale that was not asked yet.
  ASSERT_EQ(assets->m_backgroundPens[3].count(1.0f), 1u);
  // The definition gains a casing: a scale already asked keeps its remembered
  // null, a new scale asks the definition and finds it.
  presentation->m_lineDefinitions->m_lineDefinitions[3] = StyleLineDefinition(0, 2, 1, 4);
  EXPECT_TRUE(assets->GetBackgroundPen(3, 1.0f).isNull());
  const QPenPtr casing = assets->GetBackgroundPen(3, 2.0f);
  ASSERT_TRUE(casing);
  // The new definition names colour 1 for its casing, so the pen must come from the changed
  // definition and not from the line's own colour 0.
  EXPECT_EQ(casing->color().rgba(), kAssetColours[1]);
  EXPECT_EQ(assets->GetBackgroundPen(3, 2.0f).data(), casing.data());
}

// ---- Slots --------------------------------------------------------------------------------

TEST_F(DuzRenderAssetsTest, ATextStyleWithoutOutlineIsAskedOnEveryCall) {
  EXPECT_TRUE(assets->GetTextOutlinePen(0).isNull());
  EXPECT_TRUE(assets->GetTextOutlinePen(0).isNull());
  // The slot has no separate mark for "asked, but there is none". A null slot therefore means ask
  // again, unlike the pens by scale, where a null is remembered.
  EXPECT_TRUE(assets->m_textOutlinePens[0].isNull());
  // Once the style has an outline, the next call finds it and keeps it.
  presentation->m_textDefinitionTable->m_definitions[0].OutlineThickness = 1;
  const QPenPtr outline = assets->GetTextOutlinePen(0);
  ASSERT_TRUE(outline);
  EXPECT_EQ(assets->GetTextOutlinePen(0).data(), outline.data());
  EXPECT_EQ(assets->GetTextOutlinePen(1).data(), assets->GetTextOutlinePen(1).data());
}

TEST_F(DuzRenderAssetsTest, BrushesTextPensAndFontsAreBuiltOnce) {
  const QBrushPtr brush = assets->GetBrush(1);
  ASSERT_TRUE(brush);
  // Area definition 1 uses colour 2, so an expected index equal to the area index would be wrong
  // here.
  EXPECT_EQ(brush->color().rgba(), kAssetColours[2]);
  EXPECT_EQ(assets->GetBrush(1).data(), brush.data());
  const QPenPtr text = assets->GetTextPen(0);
  ASSERT_TRUE(text);
  EXPECT_EQ(assets->GetTextPen(0).data(), text.data());
  const QFontPtr font = assets->GetFont(1);
  ASSERT_TRUE(font);
  EXPECT_EQ(assets->GetFont(1).data(), font.data());
}

TEST_F(DuzRenderAssetsTest, FontMetricsFillTheFontSlot) {
  // Makes sure that no font exists yet, so the one found below was put there by the metrics
  // request.
  ASSERT_TRUE(assets->m_fonts[1].isNull());
  const QFontMetricsPtr metrics = assets->GetFontMetrics(1);
  ASSERT_TRUE(metrics);
  // The metrics are built from the cached font, and the request creates and stores that font when
  // its slot is still empty.
  ASSERT_TRUE(assets->m_fonts[1]);
  const QFontPtr font = assets->GetFont(1);
  EXPECT_EQ(font.data(), assets->m_fonts[1].data());
  EXPECT_EQ(assets->GetFontMetrics(1).data(), metrics.data());
  // The expected height is measured separately with the same font on the same reference image.
  // Metrics taken without that image could follow another resolution.
  EXPECT_EQ(metrics->height(), QFontMetrics(*font, &assets->getDpiImage()).height());
}

TEST_F(DuzRenderAssetsTest, FontMetricsAreMeasuredAtTheReferenceImagesResolution) {
  // Reads the default resolution from an untouched image, so the threefold value below holds on
  // whatever platform runs the test.
  const int base = AssetDpiImage(-1).dotsPerMeterX();
  // Shares the presentation with the fixture's assets, so the reference image's resolution is the
  // one thing that can change the height.
  DuzRenderAssets fine(presentation, DuzSettingsPtr::create(), AssetDpiImage(base * 3));
  const QFontMetricsPtr coarse = assets->GetFontMetrics(1);
  const QFontMetricsPtr sharp = fine.GetFontMetrics(1);
  ASSERT_TRUE(coarse);
  ASSERT_TRUE(sharp);
  // Asks for more than double rather than exactly triple, as heights are rounded to whole pixels:
  // a coarse height of 15 needs a sharp one above 30.
  EXPECT_GT(sharp->height(), 2 * coarse->height());
}

TEST_F(DuzRenderAssetsTest, AStyleWithoutFontLeavesBothSlotsEmpty) {
  // With this value the style yields no font. Metrics can't be made without one, so the null has
  // to pass through both getters and leave nothing stored.
  presentation->m_textDefinitionTable->m_definitions[0].OrvantaFont = OrvantaFontCount;
  EXPECT_TRUE(assets->GetFontMetrics(0).isNull());
  EXPECT_TRUE(assets->m_fonts[0].isNull());
  EXPECT_TRUE(assets->m_fontMetrics[0].isNull());
}

// ---- Reset --------------------------------------------------------------------------------

TEST_F(DuzRenderAssetsTest, ResetRebuildsEverythingAndKeepsTheSizes) {
  // These pointers are held across the reset on purpose. If the old objects were freed, a new one
  // could land on the same address and the comparisons below would fail by chance.
  const QPenPtr pen = assets->GetPen(3, 1.0f);
  const QBrushPtr brush = assets->GetBrush(0);
  const QFontPtr font = assets->GetFont(1);
  const QFontMetricsPtr metrics = assets->GetFontMetrics(1);
  const QPenPtr text = assets->GetTextPen(1);
  const QPenPtr outline = assets->GetTextOutlinePen(1);
  ASSERT_TRUE(pen && brush && font && metrics && text && outline);

  // Drops what the slots hold but not the slots themselves, so every index valid before is valid
  // afterwards.
  assets->reset();
  EXPECT_EQ(assets->m_foregroundPens.size(), 5u);
  EXPECT_EQ(assets->m_backgroundPens.size(), 5u);
  EXPECT_EQ(assets->m_brushes.size(), 2u);
  EXPECT_EQ(assets->m_fonts.size(), 2u);
  EXPECT_EQ(assets->m_fontMetrics.size(), 2u);
  EXPECT_EQ(assets->m_textPens.size(), 2u);
  EXPECT_EQ(assets->m_textOutlinePens.size(), 2u);
  EXPECT_EQ(assets->m_encPens.size(), 3u);
  EXPECT_EQ(assets->m_encBrushes.size(), 3u);
  // The slot of a line is a map by scale; it is still there after the reset but has no entries.
  EXPECT_TRUE(assets->m_foregroundPens[3].empty());
  EXPECT_TRUE(assets->m_fonts[1].isNull());

  EXPECT_NE(assets->GetPen(3, 1.0f).data(), pen.data());
  EXPECT_NE(assets->GetBrush(0).data(), brush.data());
  EXPECT_NE(assets->GetFont(1).data(), font.data());
  EXPECT_NE(assets->GetFontMetrics(1).data(), metrics.data());
  EXPECT_NE(assets->GetTextPen(1).data(), text.data());
  EXPECT_NE(assets->GetTextOutlinePen(1).data(), outline.data());

  // The pen held from before still draws, in its colour.
  QImage canvas(8, 8, QImage::Format_ARGB32);
  // Starts from full transparency, so the colour found at the probe can come from the line alone.
  canvas.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the canvas is read.
    QPainter painter(&canvas);
    // Widens a copy, so the shared pen keeps its width. Three pixels around y = 4 cover rows 3 to
    // 5, which puts the probe at (4, 4) well inside the line.
    QPen wide = *pen;
    wide.setWidth(3);
    painter.setPen(wide);
    painter.drawLine(0, 4, 7, 4);
  }
  EXPECT_EQ(canvas.pixel(4, 4), kAssetColours[0]);
}

TEST_F(DuzRenderAssetsTest, ClearEmptiesEveryList) {
  // Fills one slot first, so that clear() meets a list with content as well as empty ones.
  assets->GetPen(3, 1.0f);
  // Unlike reset(), this takes the sizes down to zero too.
  assets->clear();
  for (const std::size_t n :
       {assets->m_foregroundPens.size(), assets->m_backgroundPens.size(), assets->m_brushes.size(),
        assets->m_fonts.size(), assets->m_fontMetrics.size(), assets->m_textPens.size(),
        assets->m_textOutlinePens.size(), assets->m_encPens.size(), assets->m_encBrushes.size()}) {
    EXPECT_EQ(n, 0u);
  }
}

// ---- Without a presentation ------------------------------------------------------------

TEST_F(DuzRenderAssetsTest, ADefaultObjectIsNotInitialised) {
  DuzRenderAssets bare;
  EXPECT_TRUE(bare.presentation().isNull());
  // The settings exist even without a presentation, with -1 as their display resolution.
  ASSERT_TRUE(bare.settings());
  EXPECT_EQ(bare.settings()->m_displayPixelsPerMeter, -1);
  EXPECT_TRUE(bare.getDpiImage().isNull());
  // Nine getters in one list, all called with index 0, so that each is shown to refuse before it
  // looks at a list.
  const std::vector<std::function<void()>> getters = {
      [&] { bare.GetFont(0); },          [&] { bare.GetPen(0, 1.0f); },     [&] { bare.GetBackgroundPen(0, 1.0f); },
      [&] { bare.GetBrush(0); },         [&] { bare.GetTextPen(0); },       [&] { bare.GetTextOutlinePen(0); },
      [&] { bare.GetFontMetrics(0); },   [&] { bare.GetEncPen(0); },        [&] { bare.GetEncBrush(0, 128); },
  };
  for (std::size_t i = 0; i < getters.size(); ++i) {
    SCOPED_TRACE(i);
    // ThrownBy turns the exception into its text, and the trace above names the position of the
    // getter that differs.
    EXPECT_EQ(ThrownBy(getters[i]), "Object is not initialized yet!");
  }
  // Without display options there is no depth brush; the units are the options' default.
  EXPECT_TRUE(bare.GetDepthBrush(DuzDepth(0), DuzDepth(100), true).isNull());
  EXPECT_EQ(bare.getDepthUnits(), DuzViewOptions().depthUnits());
}

// ---- ENC colours -------------------------------------------------------------------------

TEST_F(DuzRenderAssetsTest, EncColoursAreNewOnEveryCallAndNeverCached) {
  const QBrushPtr one = assets->GetEncBrush(1, 128);
  const QBrushPtr two = assets->GetEncBrush(1, 128);
  ASSERT_TRUE(one && two);
  // Both brushes are alive at this point, so different addresses mean that the second call built a
  // new one.
  EXPECT_NE(one.data(), two.data());
  EXPECT_EQ(one->color().alpha(), 128);
  // rgb() leaves out the alpha on both sides, so the 128 checked above doesn't disturb the
  // comparison with the opaque table colour.
  EXPECT_EQ(one->color().rgb(), QColor::fromRgba(kAssetColours[1]).rgb());
  EXPECT_EQ(one->style(), Qt::SolidPattern);
  const QPenPtr pen = assets->GetEncPen(2);
  ASSERT_TRUE(pen);
  EXPECT_NE(assets->GetEncPen(2).data(), pen.data());
  EXPECT_EQ(pen->color().rgba(), kAssetColours[2]);
  // The lists have a slot per named colour, yet all stay null after the calls above.
  for (const QBrushPtr& slot : assets->m_encBrushes) EXPECT_TRUE(slot.isNull());
  for (const QPenPtr& slot : assets->m_encPens) EXPECT_TRUE(slot.isNull());
}

// ---- The bound of the lists --------------------------------------------------------------

TEST_F(DuzRenderAssetsTest, AnIndexOutsideAListIsAnsweredByThePresentation) {
  // On the bound and one past each end: the line and area tables throw their
  // own texts, the text table answers null; nothing is cached.
  EXPECT_TRUE(assets->GetPen(4, 1.0f));
  EXPECT_TRUE(assets->GetBrush(1));
  EXPECT_TRUE(assets->GetFont(1));
  // Just below the range, the first index past five lines, and one far outside.
  for (const Int32 bad : {-1, 5, 1 << 30}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ThrownBy([&] { assets->GetPen(bad, 1.0f); }), "Index is out of bounds.");
    EXPECT_EQ(ThrownBy([&] { assets->GetBackgroundPen(bad, 1.0f); }), "Index is out of bounds.");
  }
  for (const Int32 bad : {-1, 2, 1 << 30}) {
    SCOPED_TRACE(bad);
    // The area table words its error differently from the line table, so the text also shows which
    // table answered.
    EXPECT_EQ(ThrownBy([&] { assets->GetBrush(bad); }), "Index is out of range.");
    EXPECT_TRUE(assets->GetFont(bad).isNull());
    EXPECT_TRUE(assets->GetFontMetrics(bad).isNull());
    EXPECT_TRUE(assets->GetTextPen(bad).isNull());
    EXPECT_TRUE(assets->GetTextOutlinePen(bad).isNull());
  }
  // A rejected index must not stretch a list to make room for itself.
  EXPECT_EQ(assets->m_foregroundPens.size(), 5u);
  EXPECT_EQ(assets->m_brushes.size(), 2u);
  EXPECT_EQ(assets->m_fonts.size(), 2u);
}

TEST_F(DuzRenderAssetsTest, AStyleAddedAfterTheListsWereSizedIsServedUncached) {
  // A third text style appears (another theme) before the assets are reset.
  TextStyle outlined;
  outlined.outlineThickness = 1;
  // The lists were sized for two styles, so index 2 exists in this table but has no slot in the
  // assets.
  presentation->m_textDefinitionTable =
      DuzTextDefinitionTablePtr::create(duz_test::TextTable({TextStyle{}, TextStyle{}, outlined}));
  const QFontPtr font = assets->GetFont(2);
  ASSERT_TRUE(font);
  // The first font is still held, so another address shows that the second call built its own.
  EXPECT_NE(assets->GetFont(2).data(), font.data());
  EXPECT_TRUE(assets->GetFontMetrics(2));
  EXPECT_TRUE(assets->GetTextPen(2));
  EXPECT_TRUE(assets->GetTextOutlinePen(2));
  EXPECT_EQ(assets->m_fonts.size(), 2u);
  // After a reset the lists keep their size: the index stays uncached.
  assets->reset();
  // The font is still found through the presentation, while the list stays at two because reset()
  // doesn't count the styles again.
  EXPECT_TRUE(assets->GetFont(2));
  EXPECT_EQ(assets->m_fonts.size(), 2u);
}

// ---- Display options ---------------------------------------------------------------------

TEST_F(DuzRenderAssetsTest, DepthBrushAndUnitsComeFromTheAttachedOptions) {
  auto options = DuzViewOptionsPtr::create();
  options->setDepthUnitsFeet();
  assets->SetViewOptions(options);
  EXPECT_EQ(assets->viewOptions().data(), options.data());
  EXPECT_EQ(assets->getDepthUnits(), DuzDepthUnits_Feet);
  // Changed after attaching: the assets share the options object, so the new unit shows without
  // another SetViewOptions call.
  options->setDepthUnitsFathoms();
  EXPECT_EQ(assets->getDepthUnits(), DuzDepthUnits_Fathoms);

  // The expected brushes come from the options themselves, so this checks that the arguments are
  // passed on, whatever the shading colours are.
  options->enableDepthShading();
  // One range starts at zero, one lies wholly below it and one is far deeper, each with both
  // values of the flag.
  for (const auto& [shallow, deep] : {std::pair{0, 20000}, std::pair{-50000, -10000}, std::pair{500000, 900000}}) {
    for (const bool checkAll : {false, true}) {
      SCOPED_TRACE(testing::Message() << shallow << ".." << deep << " checkAll " << checkAll);
      const QBrushPtr expected = options->getBrush(DuzDepth(shallow), DuzDepth(deep), checkAll);
      const QBrushPtr got = assets->GetDepthBrush(DuzDepth(shallow), DuzDepth(deep), checkAll);
      // Null must match null first. Then the colours are compared and not the addresses, as the
      // two calls may build separate brushes.
      ASSERT_EQ(got.isNull(), expected.isNull());
      if (got) {
        EXPECT_EQ(got->color(), expected->color());
      }
    }
  }
}

// ---- The ENC bundle -----------------------------------------------------------------------

TEST_F(DuzRenderAssetsTest, TheEncBundleFallsBackToTheChartsPens) {
  DuzEncRenderAssets brushOnly(assets, QBrushPtr::create(Qt::red));
  const QPenPtr chart = assets->GetPen(3, 1.0f);
  // The same address as the chart's cached pen shows that index and scale were handed on
  // unchanged.
  EXPECT_EQ(brushOnly.GetPen(3, 1.0f).data(), chart.data());

  const auto own = QPenPtr::create(Qt::green);
  DuzEncRenderAssets penOnly(assets, own);
  // Indices 99 and -7 would make the chart's line table throw, so a quiet answer shows that the
  // chart isn't asked when the bundle has its own pen.
  for (const Int32 index : {0, 3, 99, -7}) {
    for (const qreal scale : {0.5, 1.0, 4.0}) {
      EXPECT_EQ(penOnly.GetPen(index, scale).data(), own.data());
    }
  }
  // Without chart assets the fallback is null, not a crash.
  DuzEncRenderAssets orphan(DuzRenderAssetsPtr(), QBrushPtr::create(Qt::red));
  EXPECT_TRUE(orphan.GetPen(3, 1.0f).isNull());
  // The depth brush is fetched through the chart assets as well, so it is null without them.
  EXPECT_TRUE(orphan.GetDepthBrush(DuzDepth(0), DuzDepth(100)).isNull());
}

TEST_F(DuzRenderAssetsTest, EachBundleConstructorFillsItsFields) {
  const auto pen = QPenPtr::create(Qt::green);
  const auto brush = QBrushPtr::create(Qt::red);
  const auto line = DuzQImagePtr::create(4, 4, QImage::Format_ARGB32);
  const auto area = DuzQImagePtr::create(8, 8, QImage::Format_ARGB32);
  // The four flags state which fields the constructor used must fill. The same flag drives both
  // the has... check and the pointer comparison below.
  struct Case {
    const char* what;
    DuzEncRenderAssets bundle;
    bool pen, brush, line, area;
  };
  const Case cases[] = {
      {"images", DuzEncRenderAssets(assets, line, area), false, false, true, true},
      {"brush", DuzEncRenderAssets(assets, brush), false, true, false, false},
      {"pen", DuzEncRenderAssets(assets, pen), true, false, false, false},
      {"pen and brush", DuzEncRenderAssets(assets, pen, brush), true, true, false, false},
      {"all", DuzEncRenderAssets(assets, pen, brush, line, area), true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.bundle.hasPen(), c.pen);
    EXPECT_EQ(c.bundle.hasBrush(), c.brush);
    EXPECT_EQ(c.bundle.hasLineImage(), c.line);
    EXPECT_EQ(c.bundle.hasAreaImage(), c.area);
    // Compares addresses: the bundle must hand back the very object it was given, and null for a
    // field its constructor doesn't take.
    EXPECT_EQ(c.bundle.GetPen().data(), c.pen ? pen.data() : nullptr);
    EXPECT_EQ(c.bundle.GetBrush().data(), c.brush ? brush.data() : nullptr);
    EXPECT_EQ(c.bundle.GetLineImage().data(), c.line ? line.data() : nullptr);
    EXPECT_EQ(c.bundle.GetAreaImage().data(), c.area ? area.data() : nullptr);
    // No constructor sets the overlay brush or the view boxes. They come from the setters alone.
    EXPECT_FALSE(c.bundle.hasOverlayBrush());
    EXPECT_FALSE(c.bundle.hasViewBox());
    EXPECT_FALSE(c.bundle.hasOverlayViewBox());
    EXPECT_TRUE(c.bundle.viewBox().isNull());
    EXPECT_EQ(c.bundle.GetRenderAssets().data(), assets.data());
  }
}

TEST_F(DuzRenderAssetsTest, BundleViewBoxesAreValidWhenLeftAndTopDoNotPassRightAndBottom) {
  DuzEncRenderAssets bundle(assets, QBrushPtr::create(Qt::red));
  bundle.setViewBox(QRect(0, 0, 1, 1));
  EXPECT_TRUE(bundle.hasViewBox());
  // QRect's right and bottom are the last pixels inside, so equal corners make a box of one pixel,
  // not an empty one.
  bundle.setViewBox(QRect(QPoint(5, 5), QPoint(5, 5)));
  EXPECT_TRUE(bundle.hasViewBox());
  // Right 4 lies before left 5, a width of zero, which no longer counts as a view box.
  bundle.setViewBox(QRect(QPoint(5, 5), QPoint(4, 5)));
  EXPECT_FALSE(bundle.hasViewBox());
  // Here the vertical side fails: bottom 2 lies above top 3.
  bundle.setOverlayViewBox(QRect(QPoint(2, 3), QPoint(2, 2)));
  EXPECT_FALSE(bundle.hasOverlayViewBox());
  bundle.setOverlayViewBox(QRect(2, 3, 10, 10));
  EXPECT_TRUE(bundle.hasOverlayViewBox());
  EXPECT_EQ(bundle.overlayViewBox(), QRect(2, 3, 10, 10));
  const auto overlay = QBrushPtr::create(Qt::blue);
  bundle.setOverlayBrush(overlay);
  EXPECT_TRUE(bundle.hasOverlayBrush());
  EXPECT_EQ(bundle.overlayBrush().data(), overlay.data());
}

}  // namespace

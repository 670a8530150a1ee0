// Drawing render items: depth digits copied from the digit atlas, the
// fraction's rule by unit and depth, the tile-edge rule of contour labels,
// declutter with linked icons, upright angled text, north-up and screen-up
// symbols, the shared font's size at every anchor and after a failure, text
// themes, images, atlas cells, SVG symbols and the cursor information's icon.
#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>
#include <QSvgRenderer>
#include <QUuid>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_render_draw_support.h"
#include "tests/tovrine/duz_sounding_presentation.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzIconTable.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::StyleBlock;
using duz_test::TextStyle;

namespace {

// Three opaque colours with no channel in common, so a probe for one exact colour can tell digits,
// subscripts and icons apart.
constexpr QRgb kDrawDigitInk = 0xFFFF0000, kDrawSubscriptInk = 0xFF00FF00, kDrawIconInk = 0xFF0000FF;
// This is 180 divided by pi. The tests give angles in radians, while QPainter::rotate takes
// degrees.
constexpr double kDrawDegrees = 57.29577951308232;

// Returns the exception's text, or "nothing" when the call succeeds, so a missing exception fails
// the comparison with a readable message. Exceptions of other types pass through to the test.
std::string DrawThrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const DuzException& e) {
    return e.what();
  }
  return "nothing";
}

// Answers every text with one answer and records what it was asked.
class ScriptedChecker : public DuzTextPlotInterface {
 public:
  // The answer is fixed at construction, so a test decides beforehand whether all its texts are
  // placed or refused.
  explicit ScriptedChecker(bool answer) : m_answer(answer) {}
  void Clear() override {}
  bool Check(const QString&, QRectF) override { return m_answer; }
  // Records the text and its box even when the answer is no, so a test can see what was asked.
  // Check() answers without recording.
  bool CheckAndAdd(const QString& text, QRectF occupies) override {
    texts << text;
    asked << occupies;
    return m_answer;
  }
  void Add(const QString&, QRectF) override {}

  QStringList texts;
  QVector<QRectF> asked;

 private:
  bool m_answer;
};

// The bounding box of every pixel that is not fully transparent.
QRect InkBox(const QImage& image) {
  // Starts null; uniting a null rectangle with a pixel gives that pixel, so the result stays null
  // when nothing was drawn.
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

class DuzRenderItemDrawTest : public ::testing::Test {
 protected:
  // Laying out and painting text needs a GUI application, which must exist before any fixture is
  // set up.
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  void SetUp() override {
    Bytes colours;
    colours.i32(7).u32(0xFF101010).u32(0xFFF0F0F0);
    presentation->m_colorTable = DuzColorTablePtr::create(StyleBlock(DuzBlockId_ColorTable, colours.get()));
    TextStyle plain;
    plain.size = 14;
    TextStyle outlined = plain;
    outlined.outlineThickness = 1;
    // Style 0 is plain and style 1 is outlined, at the same size of 14.
    presentation->m_textDefinitionTable = DuzTextDefinitionTablePtr::create(duz_test::TextTable({plain, outlined}));
    // Style 0 is laid out at a point, style 1 along lines; both show from
    // level 2 to level 20.
    presentation->m_textDefinitionTable->m_definitions[0].TextType = DuzTextLayoutType_Point;
    presentation->m_textDefinitionTable->m_definitions[1].TextType = DuzTextLayoutType_Line;
    assets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));
    // The assets share this options object, so a test that later sets units or a text scale on it
    // reaches the drawing code.
    assets->SetViewOptions(options);
    // The solid digits are filed under the id that DepthItem writes into its items, which is how
    // Render finds them.
    presentation->m_soundingTextureMap.insert(digitsUuid, duz_test::SolidDigitTexture(kDrawDigitInk, kDrawSubscriptInk));

    // A 6 x 6 atlas icon of the chart whose top-left corner is 3 pixels up
    // and left of its anchor.
    const DuzPresentationPtr chartStyles = file->GetPresentation();
    auto icon = DuzQImagePtr::create(6, 6, QImage::Format_ARGB32);
    icon->fill(kDrawIconInk);
    // Goes into the presentation of the chart file, not into the fixture's own one. An item
    // reaches it through its m_duzFile, its icon id and icon index 0.
    chartStyles->m_iconImages[iconUuid][0] = icon;
    auto table = DuzIconTablePtr::create(StyleBlock(DuzBlockId_TextureMap, Bytes().u32(3).i32(0).get()));
    TextureInfoStruct cell;
    cell.Width = 6;
    cell.Height = 6;
    // Moves the cell up and left by half its size, so the icon is centred: at the anchor (50, 30)
    // it covers (47, 27) to (52, 32).
    cell.DeltaX = -3;
    cell.DeltaY = -3;
    table->m_icons.push_back(cell);
    // Filed under the same id as the image above; the image gives the pixels and this cell their
    // place.
    chartStyles->m_iconTables[iconUuid] = table;
  }

  static DuzRenderPositionVectorPtr At(std::initializer_list<DuzRenderPosition> positions) {
    return DuzRenderPositionVectorPtr::create(positions);
  }

  DuzRenderItem DepthItem(double meters) {
    DuzRenderItem item;
    item.m_hasDepth = true;
    item.m_duzDepth = DuzDepth::FromMeters(meters);
    item.m_textureMapUuid = digitsUuid;
    // Positions are fractions of the tile. Render's transform scales them to the canvas, so (0.5,
    // 0.5) is (50, 30) on a 100 x 60 canvas. The 0 is the position's own rotation.
    item.m_positions = At({{{0.5, 0.5}, 0}});
    return item;
  }

  DuzRenderItem TextItem(const char* text, Int32 style) {
    DuzRenderItem item;
    item.SetText(QString::fromLatin1(text));
    item.m_textStyleIndex = style;
    item.m_positions = At({{{0.5, 0.5}, 0}});
    return item;
  }

  // Turns an item into one that also has the chart's icon. This overwrites m_textureMapUuid, the
  // field in which a depth item keeps its digit atlas.
  void GiveIcon(DuzRenderItem& item) {
    item.m_duzFile = file;
    item.m_hasIcon = true;
    item.m_iconIndex = 0;
    item.m_textureMapUuid = iconUuid;
  }

  // The item drawn on a width x height canvas whose tile spans the canvas.
  QImage Rendered(DuzRenderItem& item, int width, int height, int maxLevel = 14, double mapRotation = 0,
                  DuzOverlapCheckCallbackPtr checker = {}) {
    QImage image = duz_test::Canvas(width, height);
    QPainter painter(&image);
    // The scaling transform is handed over as an argument, and the painter itself stays
    // untransformed.
    item.Render(painter, QTransform::fromScale(width, height), presentation, assets, maxLevel, mapRotation, checker);
    // Ends painting before the image is returned, so all drawing has reached it when it is probed
    // or compared.
    painter.end();
    return image;
  }

  // Runs a drawing function directly on a fresh canvas. The tests use it to call the static
  // drawing methods and to make the reference pictures for Rendered().
  static QImage Drawn(int width, int height, const std::function<void(QPainter&)>& draw) {
    QImage image = duz_test::Canvas(width, height);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
  }

  DuzPresentationPtr presentation = DuzPresentationPtr::create(DuzDictionaryPtr());
  // Null until SetUp() creates it, because the assets need the tables that are put into the
  // presentation there.
  DuzRenderAssetsPtr assets;
  DuzViewOptionsPtr options = DuzViewOptionsPtr::create();
  DuzFilePtr file = DuzFile::Create();
  QUuid digitsUuid = QUuid::createUuid();
  QUuid iconUuid = QUuid::createUuid();
};

// ---- Depth digits -----------------------------------------------------------------------------

// Solid cells make every digit a known rectangle: 12.4 m is "12" (two
// advances of 9) and the subscript "4" (advance 7), 25 pixels centred on
// the origin (from -12), the subscript three pixels below centre.
TEST_F(DuzRenderItemDrawTest, DepthDigitsAreCopiedFromTheAtlasCentredOnTheOrigin) {
  const DuzSoundingTexturePtr texture = presentation->m_soundingTextureMap[digitsUuid];
  struct Case {
    const char* what;
    DuzDepth depth;
    DuzSoundingTexturePtr texture;
    bool fraction;
    QRect whole, subscript;
  };
  const Case cases[] = {
      {"12.4 m", DuzDepth::FromMeters(12.4), texture, true, QRect(38, 24, 17, 12), QRect(56, 29, 6, 8)},
      {"12.4 m without fraction", DuzDepth::FromMeters(12.4), texture, false, QRect(41, 24, 17, 12), QRect()},
      {"0.5 m", DuzDepth::FromMeters(0.5), texture, true, QRect(42, 24, 8, 12), QRect(51, 29, 6, 8)},
      {"an invalid depth", DuzDepth(), texture, true, QRect(), QRect()},
      {"no texture", DuzDepth::FromMeters(12.4), DuzSoundingTexturePtr(), true, QRect(), QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool smooth = false;
    const QImage image = Drawn(100, 60, [&](QPainter& painter) {
      // With the origin at (50, 30), 12.4 m starts at x = 50 - 12 = 38 and its subscript at 38 +
      // 18 = 56. Without the fraction the text is 18 wide and starts at 41. For 0.5 m the width is
      // 9 + 7 = 16, so it starts at 42.
      painter.translate(50, 30);
      DuzRenderItem::RenderDepth(painter, assets, c.depth, DuzDepthUnits_Meters, c.texture, 1.0f, c.fraction);
      smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    });
    // Expected in all cases, also where the depth is invalid or the texture missing and nothing
    // gets drawn.
    EXPECT_TRUE(smooth);
    EXPECT_EQ(duz_test::BoxOf(image, kDrawDigitInk), c.whole);
    EXPECT_EQ(duz_test::BoxOf(image, kDrawSubscriptInk), c.subscript);
    // Without expected digits both rectangles are null, and then any ink on the whole canvas
    // counts as an error.
    EXPECT_EQ(duz_test::InkOutside(image, c.whole | c.subscript), 0);
  }
}

// Digits drawn into an RGB16 frame that the painter only moves them over are
// blended there without the painter: pixel for pixel what the painter draws
// itself (the same drawing under a clip of the whole frame), at fractional
// places, over every shade of the frame, partly off each edge, whole and
// subscript digits of a real font with smoothed edges, plain and outlined.
TEST(DuzRenderDepthRgb16, DigitsBlendedIntoTheFrameAreThoseThePainterDraws) {
  // This test has no fixture, so it starts the GUI application itself.
  duz_test::EnsureGuiApplication();
  const DuzPresentationPtr presentation = duz_test::SoundingStylePresentation();
  const auto assets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage(1, 1, QImage::Format_RGB32));
  for (const Int32 style : {0, 1}) {
    SCOPED_TRACE(style);
    // A texture made from a real font has partly transparent edge pixels. These are where two ways
    // of blending would differ; solid cells couldn't show it.
    const auto texture = DuzSoundingTexturePtr::create(presentation.data(), style, 1.5f, QPenPtr(), QPenPtr());
    QImage ground(160, 96, QImage::Format_RGB16);
    for (int y = 0; y < ground.height(); ++y) {
      auto* row = reinterpret_cast<quint16*>(ground.scanLine(y));
      // The cast keeps the low 16 bits, which spreads neighbouring pixels far apart: (1, 0) gets
      // 7919 and (0, 1) gets 104729 - 65536 = 39193.
      for (int x = 0; x < ground.width(); ++x) row[x] = static_cast<quint16>(x * 7919 + y * 104729);
    }
    const auto draw = [&](bool clipped) {
      // Both runs start from their own copy of the same ground, so differences can come from the
      // drawing alone.
      QImage frame = ground.copy();
      QPainter painter(&frame);
      // The clip covers the whole frame and so cuts off nothing, but it sends the digits through
      // the painter instead of the direct blending.
      if (clipped) painter.setClipRect(frame.rect());
      for (int i = 0; i < 300; ++i) {
        // Saved and restored around each depth, so the translations don't add up.
        painter.save();
        // Origins run from -12 to below 172 across a frame 160 wide, and from -9 to below 105 down
        // one 96 high, so some digits hang over each edge. Step 1 lands at (5.37, 2.61).
        painter.translate(-12.0 + std::fmod(i * 17.37, 184.0), -9.0 + std::fmod(i * 11.61, 114.0));
        // The remainder gives depths from 0.0 to 39.9 m in mixed order, and every third one is
        // drawn without its fraction.
        DuzRenderItem::RenderDepth(painter, assets, DuzDepth::FromMeters(0.1 * ((i * 37) % 400)), DuzDepthUnits_Meters,
                                   texture, 1.5f, i % 3 != 0);
        painter.restore();
      }
      painter.end();
      return frame;
    };
    const QImage blended = draw(false);
    const QImage painted = draw(true);
    int differing = 0;
    int drawn = 0;
    for (int y = 0; y < ground.height(); ++y) {
      for (int x = 0; x < ground.width(); ++x) {
        differing += blended.pixel(x, y) != painted.pixel(x, y) ? 1 : 0;
        drawn += painted.pixel(x, y) != ground.pixel(x, y) ? 1 : 0;
      }
    }
    EXPECT_EQ(differing, 0);
    // Guards against a hollow success: two runs that drew nothing would also agree.
    EXPECT_GT(drawn, 3000);
  }
}

TEST_F(DuzRenderItemDrawTest, RenderShowsTheFractionBelowThirtyAndNeverInFeet) {
  struct Case {
    double meters;
    DuzDepthUnits units;
    int wholeDigits;
    bool fraction;
  };
  const Case cases[] = {
      {12.4, DuzDepthUnits_Meters, 2, true},   {12.4, DuzDepthUnits_Feet, 2, false},
      {12.4, DuzDepthUnits_Fathoms, 1, true},  {29.9, DuzDepthUnits_Meters, 2, true},
      {30.0, DuzDepthUnits_Meters, 2, false},  {31.4, DuzDepthUnits_Meters, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.meters) + " m in unit " + std::to_string(c.units));
    // Set on the shared options, from which Render learns the unit. 12.4 m is about 40.7 feet, two
    // digits, but about 6.8 fathoms, one digit and a subscript.
    options->m_depthUnits = c.units;
    DuzRenderItem item = DepthItem(c.meters);
    const QImage image = Rendered(item, 100, 60);
    // Two digits cover 9 + 8 = 17 pixels and one covers 8, because the last digit counts with its
    // width and not its advance.
    EXPECT_EQ(duz_test::BoxOf(image, kDrawDigitInk).width(), (c.wholeDigits - 1) * duz_test::kDigitAdvance + duz_test::kDigitWidth);
    EXPECT_EQ(duz_test::BoxOf(image, kDrawSubscriptInk).isNull(), !c.fraction);
  }
}

TEST_F(DuzRenderItemDrawTest, DepthOfAStyleOutsideItsLevelsIsNotDrawn) {
  DuzRenderItem item = DepthItem(4.2);
  item.m_textStyleIndex = 0;  // shown from level 2 to 20
  // Both ends of the range belong to it: levels 2 and 20 draw, 1 and 21 don't.
  EXPECT_EQ(duz_test::InkOutside(Rendered(item, 100, 60, 1), QRect()), 0);
  EXPECT_GT(duz_test::InkOutside(Rendered(item, 100, 60, 2), QRect()), 0);
  EXPECT_GT(duz_test::InkOutside(Rendered(item, 100, 60, 20), QRect()), 0);
  EXPECT_EQ(duz_test::InkOutside(Rendered(item, 100, 60, 21), QRect()), 0);
}

TEST_F(DuzRenderItemDrawTest, ContourLabelsNearTheTileEdgeAreLeftOut) {
  struct Case {
    double x, y;
    bool drawn;
  };
  const Case cases[] = {{0.03, 0.5, false},  {0.035, 0.5, true}, {0.965, 0.5, true}, {0.97, 0.5, false},
                        {0.5, 0.034, false}, {0.5, 0.035, true}, {0.5, 0.965, true}, {0.5, 0.966, false}};
  // The limits themselves still count as inside: 0.035 and 0.965 are drawn, while 0.034 and 0.966
  // are not. On the 400-pixel canvas the margin is 14 pixels.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    DuzRenderItem item = DepthItem(12.4);
    item.m_hasContourLabel = true;
    item.m_positions = At({{{c.x, c.y}, 0}});
    EXPECT_EQ(duz_test::BoxOf(Rendered(item, 400, 400), kDrawDigitInk).isNull(), !c.drawn);
    // Anything but a contour label is drawn at the edge.
    item.m_hasContourLabel = false;
    // The same item at the same place, now without the label mark, shows that the position alone
    // doesn't suppress it.
    EXPECT_FALSE(duz_test::BoxOf(Rendered(item, 400, 400), kDrawDigitInk).isNull());
  }
}

// ---- Declutter ----------------------------------------------------------------------------

TEST_F(DuzRenderItemDrawTest, TextRefusedByTheCheckerTakesItsLinkedIconAlong) {
  const QRect iconAt(47, 27, 6, 6);  // around the anchor (50, 30)
  struct Case {
    const char* what;
    bool placed, linked;
    bool icon, text;
  };
  const Case cases[] = {
      {"placed", true, true, true, true},
      {"refused, linked", false, true, false, false},
      {"refused, not linked", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuzRenderItem item = TextItem("Harbour", 0);
    GiveIcon(item);
    item.m_linkTextAndIcon = c.linked;
    auto checker = QSharedPointer<ScriptedChecker>::create(c.placed);
    const QImage image = Rendered(item, 100, 60, 14, 0, checker);
    // The text must be offered exactly once, whether or not an icon is linked to it.
    EXPECT_EQ(checker->texts, QStringList{QStringLiteral("Harbour")});
    EXPECT_EQ(!duz_test::BoxOf(image, kDrawIconInk).isNull(), c.icon);
    if (c.icon && !c.text) {
      // With the text refused and not linked, the icon must still be whole and in its usual place.
      EXPECT_EQ(duz_test::BoxOf(image, kDrawIconInk), iconAt);
    }
    // Ink outside the icon's square can only be text, so this tells whether the text was drawn.
    EXPECT_EQ(duz_test::InkOutside(image, iconAt) > 0, c.text);
  }
}

TEST_F(DuzRenderItemDrawTest, ItemsWithoutTextAreNotChecked) {
  DuzRenderItem item;
  item.m_positions = At({{{0.5, 0.5}, 0}});
  GiveIcon(item);
  // A checker that refuses everything would hide the icon if an item without text were put to it.
  auto checker = QSharedPointer<ScriptedChecker>::create(false);
  const QImage image = Rendered(item, 100, 60, 14, 0, checker);
  EXPECT_TRUE(checker->asked.isEmpty());
  EXPECT_EQ(duz_test::BoxOf(image, kDrawIconInk), QRect(47, 27, 6, 6));
}

// ---- Rotation -----------------------------------------------------------------------------

TEST_F(DuzRenderItemDrawTest, AngledTextIsNeverDrawnUpsideDown) {
  struct Case {
    const char* what;
    double mapRotation;
    double drawnAt;  // radians
  };
  const Case cases[] = {
      {"2.0 rad turns over", -2.0, 2.0 - std::numbers::pi},
      {"exactly a right angle stays", -std::numbers::pi / 2, std::numbers::pi / 2},
      {"-2.0 rad turns over", 2.0, -2.0 + std::numbers::pi},
      {"1.0 rad stays", -1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Style 1 is laid out along lines. The item's own rotation is 0, so the angle comes from the
    // map rotation alone, with its sign reversed.
    DuzRenderItem item = TextItem("Pier", 1);
    auto checker = QSharedPointer<ScriptedChecker>::create(true);
    const QImage image = Rendered(item, 120, 120, 14, c.mapRotation, checker);
    // Draws the same text directly at a given angle, with the assets' own font and pens, as the
    // picture Render has to match.
    const auto drawnTurned = [&](double radians) {
      return Drawn(120, 120, [&](QPainter& p) {
        p.translate(60, 60);
        p.rotate(radians * kDrawDegrees);
        DuzRenderItem::RenderText(p, QPointF(0, 0), item.m_textPixelOffset, QStringLiteral("Pier"),
                                  assets->GetFont(1), assets->GetTextPen(1), assets->GetTextOutlinePen(1), {});
      });
    };
    // At a map rotation of -2.0 the text would stand at 2.0 rad, about 115 degrees. Half a turn
    // less gives about -65 degrees, which reads upright. A right angle is the limit and isn't
    // turned over.
    EXPECT_EQ(image, drawnTurned(c.drawnAt));
    // The checker gets the box of the turned text, centred on the anchor.
    ASSERT_EQ(checker->asked.size(), 1);
    EXPECT_NEAR(checker->asked[0].center().x(), 60, 1e-6);
    EXPECT_NEAR(checker->asked[0].center().y(), 60, 1e-6);
  }
  // The text upside down is another picture.
  DuzRenderItem item = TextItem("Pier", 1);
  // Without this check the comparisons above could pass for a text that looks the same either way
  // up.
  const QImage upright = Rendered(item, 120, 120, 14, -2.0);
  EXPECT_NE(upright, Drawn(120, 120, [&](QPainter& p) {
              p.translate(60, 60);
              p.rotate(2.0 * kDrawDegrees);
              DuzRenderItem::RenderText(p, QPointF(0, 0), item.m_textPixelOffset, QStringLiteral("Pier"),
                                        assets->GetFont(1), assets->GetTextPen(1), assets->GetTextOutlinePen(1), {});
            }));
}

TEST_F(DuzRenderItemDrawTest, NorthUpAndConditionalSymbolsTurnWithTheMapScreenUpOnesOnlyByTheirAngle) {
  auto info = RenderImageInfoPtr::create();
  // A long flat bar makes any difference in angle visible, which a square would hide at some
  // angles.
  info->m_image = DuzQImagePtr::create(20, 4, QImage::Format_ARGB32);
  info->m_image->fill(kDrawIconInk);
  info->m_width = 20;
  info->m_height = 4;
  // Half the width and height to the left and up, so the bar turns about its own centre.
  info->m_x = -10;
  info->m_y = -2;
  struct Case {
    const char* what;
    int flags;
    double turn;  // radians
  };
  const Case cases[] = {
      {"north up", DuzPointFlags_ORIENTATION_NORTH_UP, -0.25 - 0.5},
      {"north up with other flags", DuzPointFlags_ORIENTATION_NORTH_UP | 0x30, -0.25 - 0.5},
      // A light's flare: its angle is a bearing from the chart's north.
      {"conditional", DuzPointFlags_ORIENTATION_CONDITIONAL, -0.25 - 0.5},
      {"screen up", 0, -0.25},
      {"another orientation", 2, -0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuzRenderItem item;
    item.m_renderImageInfo = info;
    item.m_hasImage = true;
    item.m_pointFlags = static_cast<DuzPointFlags>(c.flags);
    // 0.25 is exact as a float, so widening it to double brings no rounding into the angle.
    item.m_positions = At({{{0.5, 0.5}, 0.25f}});
    // The map is turned by 0.5 rad. Symbols bound to north add it to their own angle, -0.25 - 0.5
    // = -0.75 rad, while the others stay at -0.25.
    const QImage image = Rendered(item, 60, 60, 14, 0.5);
    EXPECT_EQ(image, Drawn(60, 60, [&](QPainter& p) {
                p.translate(30, 30);
                p.rotate(c.turn * kDrawDegrees);
                p.drawImage(QRectF(-10, -2, 20, 4), *info->m_image);
              }));
  }
}

// ---- The shared font ---------------------------------------------------------------------------

TEST_F(DuzRenderItemDrawTest, EveryAnchorIsDrawnAtOneSizeAndTheFontGetsItsSizeBack) {
  options->setTextScaleFactor(1.5f);
  // This is the cached font object that the drawing uses too, so a size left changed by Render
  // would show here.
  const QFontPtr font = assets->GetFont(0);
  const qreal size = font->pointSizeF();
  DuzRenderItem item = TextItem("Buoy", 0);
  // On a canvas 200 wide the anchors lie at x = 50 and 150, the same place within each half, so
  // the two halves can be compared directly.
  item.m_positions = At({{{0.25, 0.5}, 0}, {{0.75, 0.5}, 0}});
  const QImage first = Rendered(item, 200, 100);
  EXPECT_EQ(font->pointSizeF(), size);
  const QRect left = InkBox(first.copy(0, 0, 100, 100));
  const QRect right = InkBox(first.copy(100, 0, 100, 100));
  ASSERT_FALSE(left.isNull());
  // If the scale were applied again for each anchor, the second text would come out larger than
  // the first.
  EXPECT_EQ(left, right);
  // A later frame is drawn the same: the size is not scaled again.
  EXPECT_EQ(Rendered(item, 200, 100), first);
  // And it is larger than at scale 1.
  options->setTextScaleFactor(1.0f);
  // Checks for ink first: a box of width 0 would also pass the comparison that follows.
  EXPECT_GT(InkBox(Rendered(item, 200, 100).copy(0, 0, 100, 100)).width(), 0);
  EXPECT_LT(InkBox(Rendered(item, 200, 100).copy(0, 0, 100, 100)).width(), left.width());
}

TEST_F(DuzRenderItemDrawTest, AFailedItemLeavesTheFontAtItsSize) {
  options->setTextScaleFactor(1.5f);
  // The test keeps its own pointer to the font, so it can read the size after the drawing has
  // thrown.
  auto font = QFontPtr::create(QStringLiteral("DejaVu Sans"), 10);
  auto info = RenderTextInfoPtr::create(QStringLiteral("Light"), DuzTextJustificationType_Left,
                                        DuzTextVerticalJustificationType_Bottom, 10, 0, 0, 0, font,
                                        QPenPtr::create(Qt::black), QPenPtr());
  DuzRenderItem item(7, 1.0, DuzFeatureTypes_ENC_Point, file, info, 3);
  item.m_positions = At({{{0.5, 0.5}, 0}});
  // Set on the shared text information after the item was built, so the failure comes while
  // drawing and not from the constructor.
  info->m_textJustification = static_cast<DuzTextJustificationType>(7);
  // Two frames, because an unrestored size would grow with each one: 10 to 15, then to 22.5.
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(DrawThrown([&] { Rendered(item, 100, 60); }), "invalid text justification");
    EXPECT_EQ(font->pointSizeF(), 10.0);
  }
  // A presentation text whose style has no font fails when drawn.
  TextStyle noFont;
  noFont.font = 99;
  presentation->m_textDefinitionTable = DuzTextDefinitionTablePtr::create(duz_test::TextTable({noFont}));
  // A font cached for style 0 would still be served after the table is replaced, so the slots are
  // emptied.
  assets->reset();
  DuzRenderItem orphan = TextItem("Rock", 0);
  EXPECT_EQ(DrawThrown([&] { Rendered(orphan, 100, 60); }), "Font is missing");
}

TEST_F(DuzRenderItemDrawTest, TextThemesKeepTheSizeOfTheirDefinitions) {
  DuzRenderItem item = TextItem("Marina", 0);
  // The reference picture, drawn before the text scale is changed.
  const QImage atOne = Rendered(item, 160, 60);
  options->setTextScaleFactor(1.5f);
  presentation->m_themeType = DuzThemeType_LargeText;
  // With the large text theme the factor of 1.5 must have no effect, so the picture equals the one
  // at scale 1.
  EXPECT_EQ(Rendered(item, 160, 60), atOne);
  presentation->m_themeType = DuzThemeType_Day;
  // The same factor under the day theme does change the picture, which shows that the theme made
  // the difference.
  EXPECT_NE(Rendered(item, 160, 60), atOne);
}

// ---- Images, atlas cells, texts, symbols ------------------------------------------------------

TEST_F(DuzRenderItemDrawTest, ImagesAreDrawnScaledOrTurnedAboutTheAnchor) {
  DuzRenderItem item;
  EXPECT_EQ(DrawThrown([&] { Drawn(10, 10, [&](QPainter& p) { item.RenderImage(p, QPointF()); }); }),
            "Image info is not yet set...");
  EXPECT_EQ(DrawThrown([&] { item.GetImage(); }), "Image info is not yet set...");
  // Image information without an image is a separate error with its own text.
  item.m_renderImageInfo = RenderImageInfoPtr::create();
  EXPECT_EQ(DrawThrown([&] { Drawn(10, 10, [&](QPainter& p) { item.RenderImage(p, QPointF()); }); }),
            "There is no image present.");

  RenderImageInfo& info = *item.m_renderImageInfo;
  info.m_image = DuzQImagePtr::create(4, 2, QImage::Format_ARGB32);
  info.m_image->fill(kDrawIconInk);
  // The drawn size is twice the image's own 4 x 2, so a scaled and an unscaled drawing can be told
  // apart.
  info.m_width = 8;
  info.m_height = 4;
  info.m_x = -4;
  info.m_y = 0;
  // Unturned: scaled into its rectangle beside the anchor.
  EXPECT_EQ(duz_test::BoxOf(Drawn(40, 40, [&](QPainter& p) { item.RenderImage(p, QPointF(20, 10)); }), kDrawIconInk),
            QRect(16, 10, 8, 4));
  // GetImage draws at (0, 0) of an image of the drawn size, which starts
  // transparent (value 19): this image, 4 pixels left of its anchor, fills
  // only the left half.
  const DuzQImagePtr image = item.GetImage();
  ASSERT_EQ(image->size(), QSize(8, 4));
  // The image runs from x = -4 to 3 around the origin, so columns 0 to 3 are what falls into the
  // result.
  EXPECT_EQ(duz_test::BoxOf(*image, kDrawIconInk), QRect(0, 0, 4, 4));
  EXPECT_EQ(image->pixel(5, 1), 19u);
  // Turned: the world transform is replaced, the image drawn at its own size
  // centred on the anchor.
  info.m_rotation = 90;
  const QImage turned = Drawn(40, 40, [&](QPainter& p) {
    // If this shift still counted, the image would land outside the 40 x 40 canvas. Finding it
    // there shows that the transform was replaced.
    p.translate(100, 100);
    item.RenderImage(p, QPointF(20, 10));
  });
  EXPECT_EQ(duz_test::BoxOf(turned, kDrawIconInk), QRect(20, 6, 2, 4));
}

TEST_F(DuzRenderItemDrawTest, AtlasCellIsDrawnAtItsDelta) {
  auto atlas = DuzQImagePtr::create(20, 10, QImage::Format_ARGB32);
  atlas->fill(kDrawDigitInk);
  // The temporary painter ends with this statement, so the atlas is no longer being painted on
  // when it is drawn from. The left half keeps the digit colour as a neighbouring cell.
  QPainter(atlas.data()).fillRect(10, 0, 10, 10, QColor(kDrawIconInk));
  TextureInfoStruct cell;
  cell.OriginX = 10;
  cell.Width = 10;
  cell.Height = 10;
  cell.DeltaX = -5;
  cell.DeltaY = -2;
  DuzRenderItem item;
  const QImage image = Drawn(40, 40, [&](QPainter& p) { item.RenderIcon(p, QPointF(20, 20), atlas, cell); });
  // The anchor (20, 20) plus the delta (-5, -2) gives the corner (15, 18).
  EXPECT_EQ(duz_test::BoxOf(image, kDrawIconInk), QRect(15, 18, 10, 10));
  // None of the left half may show, so the copy has to keep to the cell's origin and width.
  EXPECT_TRUE(duz_test::BoxOf(image, kDrawDigitInk).isNull());
}

TEST_F(DuzRenderItemDrawTest, OutlinedTextTakesOnePixelAllRound) {
  const QFontPtr font = assets->GetFont(0);
  const QPenPtr pen = QPenPtr::create(QColor(Qt::black));
  const auto text = [&](QPenPtr outline) {
    return InkBox(Drawn(120, 60, [&](QPainter& p) {
      DuzRenderItem::RenderText(p, QPointF(30, 40), DuzPixelPoint{5, 2}, QStringLiteral("Wharf"), font, pen, outline, {});
    }));
  };
  const QRect plain = text(QPenPtr());
  // The box is taken from the alpha and not from a colour, so the white outline counts as ink just
  // like the black text.
  const QRect outlined = text(QPenPtr::create(QColor(Qt::white)));
  ASSERT_FALSE(plain.isNull());
  // The outline adds one pixel on each side without moving the text itself.
  EXPECT_EQ(outlined, plain.adjusted(-1, -1, 1, 1));
  EXPECT_EQ(DrawThrown([&] {
              Drawn(10, 10, [&](QPainter& p) {
                DuzRenderItem::RenderText(p, QPointF(), DuzPixelPoint{}, QStringLiteral("x"), QFontPtr(), pen, {}, {});
              });
            }),
            "Font is missing");
  // The rectangle form moves the rectangle for the outline.
  const auto boxed = [&](QPenPtr outline) {
    return InkBox(Drawn(120, 60, [&](QPainter& p) {
      DuzRenderItem::RenderText(p, QRectF(10, 10, 100, 40), Qt::AlignCenter, QStringLiteral("Wharf"), font, pen,
                                outline);
    }));
  };
  EXPECT_EQ(boxed(QPenPtr::create(QColor(Qt::white))), boxed(QPenPtr()).adjusted(-1, -1, 1, 1));
}

TEST_F(DuzRenderItemDrawTest, DepthInFontsPutsTheFractionAfterTheWholePart) {
  const QFontPtr font = assets->GetFont(0);
  // A copy, so shrinking the subscript leaves the assets' shared font at its size.
  auto subscript = QFontPtr::create(*font);
  subscript->setPointSizeF(font->pointSizeF() * 0.7);
  const auto metrics = QFontMetricsPtr::create(*font);
  const QPenPtr pen = QPenPtr::create(QColor(Qt::black));
  const auto drawn = [&](bool fraction) {
    return InkBox(Drawn(120, 60, [&](QPainter& p) {
      DuzRenderItem::RenderDepth(p, QPointF(20, 40), DuzPixelPoint{0, 0}, font, subscript, pen, QPenPtr(), metrics,
                                 DuzDepthUnits_Meters, DuzDepth::FromMeters(12.4), fraction);
    }));
  };
  const QRect whole = drawn(false);
  const QRect both = drawn(true);
  ASSERT_FALSE(whole.isNull());
  // The text starts at x = 20, so the whole part "12" has to end within its advance, and the
  // fraction below has to reach past it.
  EXPECT_LE(whole.right(), 20 + metrics->horizontalAdvance(QStringLiteral("12")));
  EXPECT_GT(both.right(), 20 + metrics->horizontalAdvance(QStringLiteral("12")));
  // The text is set from its left end, so adding the fraction must not shift the whole part.
  EXPECT_EQ(both.left(), whole.left());
}

TEST_F(DuzRenderItemDrawTest, SvgSymbolsAreCentredOnTheViewBoxAndTheScaleGoesBack) {
  QSvgRenderer renderer(QByteArray(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 10'>"
      "<rect id='corner' x='0' y='0' width='4' height='4' fill='#0000ff'/>"
      "<rect id='dot' x='14' y='2' width='4' height='4' fill='#ff0000'/></svg>"));
  ASSERT_TRUE(renderer.isValid());
  const auto drawn = [&](const QString& id, QTransform* after) {
    // The transform is read after the call and handed out, so the test can see whether the
    // symbol's scaling was undone.
    return Drawn(100, 100, [&](QPainter& p) {
      p.translate(50, 50);
      DuzRenderItem::RenderSvgSymbol(p, assets, 2.0f, renderer, id);
      *after = p.worldTransform();
    });
  };
  QTransform after;
  // The element alone, in its place relative to the centre (10, 5).
  const QImage dot = drawn(QStringLiteral("dot"), &after);
  EXPECT_EQ(after, QTransform::fromTranslate(50, 50));
  // At scale 2 about the centre (10, 5), x is 50 + (14 - 10) * 2 = 58 and y is 50 + (2 - 5) * 2 =
  // 44, with sides of 8.
  EXPECT_EQ(duz_test::BoxOf(dot, kDrawDigitInk), QRect(58, 44, 8, 8));
  EXPECT_TRUE(duz_test::BoxOf(dot, kDrawIconInk).isNull());
  // An empty or unknown id draws the whole document.
  for (const QString& id : {QString(), QStringLiteral("nothing")}) {
    const QImage whole = drawn(id, &after);
    EXPECT_EQ(duz_test::BoxOf(whole, kDrawDigitInk), QRect(58, 44, 8, 8));
    // The corner lies at 50 - 10 * 2 = 30 and 50 - 5 * 2 = 40, so the whole document keeps the
    // same centre as a single element.
    EXPECT_EQ(duz_test::BoxOf(whole, kDrawIconInk), QRect(30, 40, 8, 8));
  }
  // A renderer with no document loaded draws nothing and must leave the painter's transform alone.
  QSvgRenderer invalid;
  EXPECT_EQ(InkBox(Drawn(100, 100, [&](QPainter& p) {
              DuzRenderItem::RenderSvgSymbol(p, assets, 2.0f, invalid, QString());
              EXPECT_EQ(p.worldTransform(), QTransform());
            })),
            QRect());
}

// ---- The icon of the cursor information --------------------------------------------------------

TEST_F(DuzRenderItemDrawTest, CursorIconOfImagesAtlasIconsAndSoundings) {
  // A sounding has no icon.
  DuzRenderItem sounding = DepthItem(4.0);
  EXPECT_TRUE(sounding.GetIcon(assets, 0, 16).isNull());
  // Asking a sounding for its icon doesn't use up the depth, in contrast to the image with a depth
  // further down.
  EXPECT_TRUE(sounding.m_duzDepth.IsValid());

  // An atlas icon: the chart's cut icon.
  DuzRenderItem icon;
  GiveIcon(icon);
  const DuzQImagePtr cut = icon.GetIcon(assets, 0, 16);
  ASSERT_FALSE(cut.isNull());
  // The size is that of the chart's image; the 16 passed in doesn't scale it.
  EXPECT_EQ(cut->size(), QSize(6, 6));

  // An image with a depth: the digits drawn over a copy at the anchor, and
  // the depth spent.
  auto info = RenderImageInfoPtr::create();
  info->m_image = DuzQImagePtr::create(60, 40, QImage::Format_ARGB32);
  info->m_image->fill(0xFF808080);
  info->m_width = 60;
  info->m_height = 40;
  info->m_x = -30;
  info->m_y = -20;
  DuzRenderItem marked = DepthItem(12.4);
  // The item now has both an image and a depth, which selects the case where digits are drawn onto
  // the image.
  marked.m_renderImageInfo = info;
  const DuzQImagePtr withDigits = marked.GetIcon(assets, 0, 16);
  ASSERT_FALSE(withDigits.isNull());
  // The offset is the anchor's place inside the image, the negated m_x and m_y: 30 and 20.
  EXPECT_EQ(marked.m_iconPixelOffset.x, 30);
  EXPECT_EQ(marked.m_iconPixelOffset.y, 20);
  // The digits are centred on that anchor: 12 pixels to its left and 6 above, and the subscript
  // begins 18 further on, at 30 + 6.
  EXPECT_EQ(duz_test::BoxOf(*withDigits, kDrawDigitInk), QRect(30 - 12, 20 - 6, 17, 12));
  EXPECT_EQ(duz_test::BoxOf(*withDigits, kDrawSubscriptInk), QRect(30 + 6, 20 - 1, 6, 8));
  EXPECT_TRUE(marked.m_duzDepth.IsInvalid());
  // The flag stays set although the value is now invalid, so the flag alone doesn't tell whether a
  // depth can still be drawn.
  EXPECT_TRUE(marked.m_hasDepth);
  EXPECT_EQ(info->m_image->pixel(30, 20), 0xFF808080u);  // the item's own image is untouched
}

}  // namespace

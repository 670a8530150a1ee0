// The shared S-52 assets: the guard before instance(), the three tile brushes
// and the contour pen in day and night colours, one object until clear(),
// the symbol scale fixed when a brush is made, text themes that get nothing
// and try again, the presentation's theme selection and cache clearing that
// empty them, and the placeholder cog.
#include <gtest/gtest.h>

#include <QBrush>
#include <QImage>
#include <QPen>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyAssets.h"
#include "tovrine/DuzSvg.h"
#include "tovrine/DuzViewOptions.h"

using namespace DuzLib;
using duz_test::ThrownBy;

namespace {

using BrushGetter = QBrushPtr (DuzS52SymbologyAssets::*)(DuzRenderAssetsPtr);

struct SharedBrush {
  const char* name;
  BrushGetter getter;
  int side;                     // tile pixels at scale 1
  float probeScale;             // a scale at which the probes are whole pixels of one kind
  std::vector<QPoint> filled;   // pixels wholly inside a shape at probeScale
  std::vector<QPoint> empty;    // pixels wholly outside every shape at probeScale
  QRgb day;
  QRgb night;
};

const std::vector<SharedBrush>& SharedBrushes() {
  static const std::vector<SharedBrush> table = {
      // At scale 4 (a 32-pixel tile) the band lies between X + Y = 25.6 and
      // 38.4 px, the corners below 6.4 and above 57.6.
      {"drying", &DuzS52SymbologyAssets::DryingAreaBrush, 8, 4.0f,
       {{13, 14}, {16, 16}, {30, 2}, {2, 30}, {1, 1}, {0, 3}, {30, 30}, {31, 27}},
       {{4, 4}, {10, 10}, {22, 22}, {20, 26}, {3, 20}}, qRgb(0x9f, 0xcf, 0xb8), qRgb(0x30, 0x3e, 0x37)},
      // 4-unit squares at (0, 0), (8, 8), (0, 8) and (8, 0) of a 16-unit tile.
      {"obstruction", &DuzS52SymbologyAssets::ObstructionBrush, 16, 1.0f,
       {{1, 1}, {9, 9}, {1, 9}, {9, 1}, {3, 3}}, {{5, 1}, {1, 5}, {13, 13}, {5, 5}, {13, 5}},
       qRgb(0xb4, 0xb4, 0xb4), qRgb(0x36, 0x36, 0x36)},
      // At scale 10 the 14.17-unit tile is 141 px (9.95 px a unit): the band
      // lies between X + Y = 135.0 and 147.0 px, the corners within 6 px.
      {"water-level offset", &DuzS52SymbologyAssets::WaterLevelOffsetAreaBrush, 14, 10.0f,
       {{70, 70}, {100, 40}, {40, 100}, {1, 1}, {139, 139}}, {{20, 20}, {110, 110}, {60, 60}, {10, 0}},
       qRgb(0x7d, 0x7d, 0x7d), qRgb(0x32, 0x32, 0x32)},
  };
  return table;
}

// Render assets over an empty presentation of the given theme type, with view
// options at the given symbol scale.
struct AssetScene {
  explicit AssetScene(byte themeType, float symbolScale = 1.0f) {
    presentation = DuzPresentationPtr::create(DuzDictionaryPtr());
    presentation->m_themeType = static_cast<DuzThemeType>(themeType);
    renderAssets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage());
    options = DuzViewOptionsPtr::create();
    options->setSymbolScaleFactor(symbolScale);
    renderAssets->SetViewOptions(options);
  }
  DuzPresentationPtr presentation;
  DuzRenderAssetsPtr renderAssets;
  DuzViewOptionsPtr options;
};

QImage BrushTexture(const QBrushPtr& brush) { return brush.isNull() ? QImage() : brush->textureImage(); }

std::string ArgbText(QRgb c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%08x", static_cast<unsigned>(c));
  return text;
}

// Every pixel listed holds the colour (opaque) or nothing at all.
void ExpectPixels(const QImage& image, const std::vector<QPoint>& filled, const std::vector<QPoint>& empty,
                  QRgb colour) {
  ASSERT_FALSE(image.isNull());
  for (const QPoint& p : filled) {
    EXPECT_EQ(ArgbText(image.pixel(p)), ArgbText(colour | 0xFF000000u)) << "filled pixel " << p.x() << "," << p.y();
  }
  for (const QPoint& p : empty) {
    EXPECT_EQ(qAlpha(image.pixel(p)), 0) << "empty pixel " << p.x() << "," << p.y();
  }
}

class DuzS52AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override { DuzS52SymbologyAssets::instance()->clear(); }
  void TearDown() override { DuzS52SymbologyAssets::instance()->clear(); }
  static QSharedPointer<DuzS52SymbologyAssets> assets() { return DuzS52SymbologyAssets::instance(); }
};

}  // namespace

// Before instance() has made the shared object, no getter runs; once it has,
// the same calls pass the guard.
TEST(DuzS52AssetsGuard, GettersRefuseBeforeInstance) {
  const QSharedPointer<DuzS52SymbologyAssets> saved = DuzS52SymbologyAssets::m_instance;
  DuzS52SymbologyAssets::m_instance.reset();
  const AssetScene day(DuzThemeType_Day);
  const std::vector<std::pair<const char*, std::function<void(DuzS52SymbologyAssets&)>>> getters = {
      {"DryingAreaBrush", [&](DuzS52SymbologyAssets& a) { a.DryingAreaBrush(day.renderAssets); }},
      {"ObstructionBrush", [&](DuzS52SymbologyAssets& a) { a.ObstructionBrush(day.renderAssets); }},
      {"DefaultContourPen", [&](DuzS52SymbologyAssets& a) { a.DefaultContourPen(day.renderAssets); }},
      {"WaterLevelOffsetAreaBrush", [&](DuzS52SymbologyAssets& a) { a.WaterLevelOffsetAreaBrush(day.renderAssets); }},
  };
  {
    DuzS52SymbologyAssets orphan;
    // Named, not bound: clang 14 lets no lambda capture a structured binding.
    for (const auto& getter : getters) {
      const auto& call = getter.second;
      EXPECT_EQ(ThrownBy([&] { call(orphan); }), "Use instance() to access") << getter.first;
    }
  }
  const QSharedPointer<DuzS52SymbologyAssets> made = DuzS52SymbologyAssets::instance();
  ASSERT_FALSE(made.isNull());
  EXPECT_EQ(DuzS52SymbologyAssets::instance().data(), made.data()) << "every call hands out the same object";
  for (const auto& getter : getters) {
    const auto& call = getter.second;
    EXPECT_EQ(ThrownBy([&] { call(*made); }), "(nothing thrown)") << getter.first;
  }
  DuzS52SymbologyAssets::m_instance = saved;
}

// Each brush in the theme's colours, its tile the document's size at scale 1.
TEST_F(DuzS52AssetsTest, BrushesDrawTheirPatternInDayAndNightColours) {
  for (const SharedBrush& b : SharedBrushes()) {
    SCOPED_TRACE(b.name);
    const AssetScene unit(DuzThemeType_Day);
    const QBrushPtr atOne = (*assets().*b.getter)(unit.renderAssets);
    ASSERT_FALSE(atOne.isNull());
    EXPECT_EQ(atOne->style(), Qt::TexturePattern);
    EXPECT_EQ(BrushTexture(atOne).size(), QSize(b.side, b.side));
    assets()->clear();

    const AssetScene day(DuzThemeType_Day, b.probeScale);
    ExpectPixels(BrushTexture((*assets().*b.getter)(day.renderAssets)), b.filled, b.empty, b.day);
    assets()->clear();
    const AssetScene night(DuzThemeType_Night, b.probeScale);
    ExpectPixels(BrushTexture((*assets().*b.getter)(night.renderAssets)), b.filled, b.empty, b.night);
    assets()->clear();
  }
}

// A brush made by day stays a day brush through a switch to night until
// clear(); then the night colour comes.
TEST_F(DuzS52AssetsTest, DryingBrushTurnsNightOnlyAfterClear) {
  const AssetScene scene(DuzThemeType_Day);
  const QBrushPtr day = assets()->DryingAreaBrush(scene.renderAssets);
  EXPECT_EQ(ArgbText(BrushTexture(day).pixel(3, 4)), ArgbText(0xFF9FCFB8));

  scene.presentation->m_themeType = DuzThemeType_Night;
  const QBrushPtr stale = assets()->DryingAreaBrush(scene.renderAssets);
  EXPECT_EQ(stale.data(), day.data());

  assets()->clear();
  const QBrushPtr night = assets()->DryingAreaBrush(scene.renderAssets);
  ASSERT_FALSE(night.isNull());
  EXPECT_NE(night.data(), day.data());
  EXPECT_EQ(ArgbText(BrushTexture(night).pixel(3, 4)), ArgbText(0xFF303E37));
  EXPECT_EQ(ArgbText(BrushTexture(day).pixel(3, 4)), ArgbText(0xFF9FCFB8)) << "a held brush outlives clear()";
}

// One object per asset until clear(), a new one after it.
TEST_F(DuzS52AssetsTest, OneObjectUntilClear) {
  const AssetScene scene(DuzThemeType_Day);
  for (const SharedBrush& b : SharedBrushes()) {
    SCOPED_TRACE(b.name);
    const QBrushPtr first = (*assets().*b.getter)(scene.renderAssets);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ((*assets().*b.getter)(scene.renderAssets).data(), first.data());
    assets()->clear();
    const QBrushPtr again = (*assets().*b.getter)(scene.renderAssets);
    ASSERT_FALSE(again.isNull());
    EXPECT_NE(again.data(), first.data());
  }
  const QPenPtr pen = assets()->DefaultContourPen(scene.renderAssets);
  ASSERT_FALSE(pen.isNull());
  EXPECT_EQ(assets()->DefaultContourPen(scene.renderAssets).data(), pen.data());
  assets()->clear();
  const QPenPtr newPen = assets()->DefaultContourPen(scene.renderAssets);
  ASSERT_FALSE(newPen.isNull());
  EXPECT_NE(newPen.data(), pen.data());
}

// The tile is the symbol scale times 8 pixels, truncated (1.35 gives 10.8,
// so 10), fixed when the brush is made and kept through a change of scale
// until clear().
TEST_F(DuzS52AssetsTest, DryingTileFollowsTheSymbolScaleWhenMade) {
  const struct {
    float scale;
    int side;
  } cases[] = {{1.0f, 8}, {1.35f, 10}, {2.0f, 16}, {0.5f, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const AssetScene scene(DuzThemeType_Day, c.scale);
    EXPECT_EQ(BrushTexture(assets()->DryingAreaBrush(scene.renderAssets)).size(), QSize(c.side, c.side));
    assets()->clear();
  }

  const AssetScene scene(DuzThemeType_Day, 1.35f);
  const QBrushPtr made = assets()->DryingAreaBrush(scene.renderAssets);
  scene.options->setSymbolScaleFactor(3.0f);
  EXPECT_EQ(BrushTexture(assets()->DryingAreaBrush(scene.renderAssets)).width(), 10);
  assets()->clear();
  EXPECT_EQ(BrushTexture(assets()->DryingAreaBrush(scene.renderAssets)).width(), 24);
}

// Without view options attached the brushes are made at scale 1.
TEST_F(DuzS52AssetsTest, NoViewOptionsRendersAtScaleOne) {
  const AssetScene scene(DuzThemeType_Day, 2.0f);
  scene.renderAssets->SetViewOptions(DuzViewOptionsPtr());
  EXPECT_EQ(BrushTexture(assets()->DryingAreaBrush(scene.renderAssets)).size(), QSize(8, 8));
}

// The contour pen: the colour alone, one device pixel wide, solid, square
// cap, bevel join.
TEST_F(DuzS52AssetsTest, ContourPenByTheme) {
  const struct {
    byte type;
    QRgb colour;
  } cases[] = {{DuzThemeType_Unknown, 0xFF002D64}, {DuzThemeType_Day, 0xFF002D64}, {DuzThemeType_Night, 0xFFE1E1E1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const AssetScene scene(c.type);
    const QPenPtr pen = assets()->DefaultContourPen(scene.renderAssets);
    ASSERT_FALSE(pen.isNull());
    EXPECT_EQ(ArgbText(pen->color().rgba()), ArgbText(c.colour));
    EXPECT_EQ(pen->widthF(), 0.0);
    EXPECT_EQ(pen->style(), Qt::SolidLine);
    EXPECT_EQ(pen->capStyle(), Qt::SquareCap);
    EXPECT_EQ(pen->joinStyle(), Qt::BevelJoin);
    EXPECT_EQ(pen->brush().style(), Qt::SolidPattern);
    assets()->clear();
  }
}

// The night bit of the theme type decides the shade; the text bits (the
// unit asks for "..._Small-Text_Day" and "..._Large-Text_Night" themes) only
// size the texts and take nothing away: every type gets its assets.
TEST_F(DuzS52AssetsTest, TextThemesKeepTheirShade) {
  constexpr QRgb kDay = 0xFF9FCFB8;
  constexpr QRgb kNight = 0xFF303E37;
  const struct {
    byte type;
    QRgb drying;
    QRgb contour;
  } cases[] = {
      {0, kDay, 0xFF002D64},    {1, kDay, 0xFF002D64},    {2, kNight, 0xFFE1E1E1},  {3, kNight, 0xFFE1E1E1},
      {4, kDay, 0xFF002D64},    {5, kDay, 0xFF002D64},    {6, kNight, 0xFFE1E1E1},  {12, kDay, 0xFF002D64},
      {13, kDay, 0xFF002D64},   {14, kNight, 0xFFE1E1E1}, {20, kDay, 0xFF002D64},   {21, kDay, 0xFF002D64},
      {22, kNight, 0xFFE1E1E1}, {255, kNight, 0xFFE1E1E1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const AssetScene scene(c.type);
    const QBrushPtr drying = assets()->DryingAreaBrush(scene.renderAssets);
    ASSERT_FALSE(drying.isNull());
    EXPECT_EQ(ArgbText(BrushTexture(drying).pixel(3, 4)), ArgbText(c.drying));
    EXPECT_FALSE(assets()->ObstructionBrush(scene.renderAssets).isNull());
    EXPECT_FALSE(assets()->WaterLevelOffsetAreaBrush(scene.renderAssets).isNull());
    const QPenPtr pen = assets()->DefaultContourPen(scene.renderAssets);
    ASSERT_FALSE(pen.isNull());
    EXPECT_EQ(ArgbText(pen->color().rgba()), ArgbText(c.contour));
    assets()->clear();
  }
}

// Render assets without a presentation have no theme: nothing is made.
TEST_F(DuzS52AssetsTest, NoPresentationGetsNothing) {
  const auto bare = DuzRenderAssetsPtr::create();
  EXPECT_TRUE(assets()->DryingAreaBrush(bare).isNull());
  EXPECT_TRUE(assets()->DefaultContourPen(bare).isNull());
  EXPECT_TRUE(assets()->DryingAreaBrush(DuzRenderAssetsPtr()).isNull());
}

// A theme change and a cache clearing of the presentation empty the shared
// assets; selecting the theme already selected does not.
TEST_F(DuzS52AssetsTest, PresentationThemeChangeAndClearCacheEmptyThem) {
  const AssetScene scene(DuzThemeType_Unknown);
  DuzPresentation& p = *scene.presentation;
  p.m_themeNameToIndex.insert(QStringLiteral("Day"), 0);
  p.m_themeNameToIndex.insert(QStringLiteral("Night"), 1);

  ASSERT_TRUE(p.SelectTheme(QStringLiteral("Day"), DuzFileSourcePtr()));
  const QBrushPtr day = assets()->DryingAreaBrush(scene.renderAssets);
  ASSERT_FALSE(day.isNull());
  ASSERT_TRUE(p.SelectTheme(QStringLiteral("Day"), DuzFileSourcePtr()));
  EXPECT_EQ(assets()->DryingAreaBrush(scene.renderAssets).data(), day.data()) << "same theme: kept";

  ASSERT_TRUE(p.SelectTheme(QStringLiteral("Night"), DuzFileSourcePtr()));
  const QBrushPtr night = assets()->DryingAreaBrush(scene.renderAssets);
  ASSERT_FALSE(night.isNull());
  EXPECT_EQ(ArgbText(BrushTexture(night).pixel(3, 4)), ArgbText(0xFF303E37));
  const QPenPtr pen = assets()->DefaultContourPen(scene.renderAssets);
  ASSERT_FALSE(pen.isNull());
  EXPECT_EQ(ArgbText(pen->color().rgba()), ArgbText(0xFFE1E1E1));

  p.clearCache();
  const QBrushPtr afterClear = assets()->DryingAreaBrush(scene.renderAssets);
  ASSERT_FALSE(afterClear.isNull());
  EXPECT_NE(afterClear.data(), night.data());
  EXPECT_NE(assets()->DefaultContourPen(scene.renderAssets).data(), pen.data());
}

// The placeholder symbol: a 25-unit cog, orange where the rings and teeth
// are, empty in the centre hole, between the rings, between the teeth and
// in the corners.
TEST(DuzS52AssetsDefaultSymbol, OrangeCogWithRingHole) {
  EXPECT_TRUE(ENC_SYMBOL_DEFAULT.contains(QStringLiteral("<title>Asset 3</title>")));
  constexpr float kScale = 4.0f;
  const DuzQImagePtr image = DuzSvgRenderer::RenderSvg(ENC_SYMBOL_DEFAULT.toUtf8(), kScale, false, false);
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image->size(), QSize(100, 100));
  // A pixel at radius r (units) from the centre (12.5, 12.5), angle a degrees
  // clockwise from up.
  const auto at = [&](double r, double a) {
    const double rad = a * M_PI / 180.0;
    const int x = static_cast<int>(std::floor((12.5 + r * std::sin(rad)) * kScale));
    const int y = static_cast<int>(std::floor((12.5 - r * std::cos(rad)) * kScale));
    return image->pixel(x, y);
  };
  const struct {
    const char* where;
    double r;
    double a;
    bool orange;
  } probes[] = {
      {"centre hole", 1.0, 30.0, false},      {"inner ring", 4.1, 0.0, true},
      {"inner ring", 4.1, 200.0, true},       {"between the rings", 6.25, 90.0, false},
      {"between the rings", 6.25, 300.0, false}, {"outer ring", 8.3, 45.0, true},
      {"outer ring", 8.3, 160.0, true},       {"tooth", 11.0, 0.0, true},
      {"tooth", 11.0, 135.0, true},           {"between teeth", 11.3, 22.5, false},
      {"between teeth", 11.3, 247.5, false},
  };
  for (const auto& p : probes) {
    const QRgb c = at(p.r, p.a);
    if (p.orange) {
      EXPECT_EQ(ArgbText(c), ArgbText(0xFFF1AC1E)) << p.where << " r " << p.r << " a " << p.a;
    } else {
      EXPECT_EQ(qAlpha(c), 0) << p.where << " r " << p.r << " a " << p.a;
    }
  }
  EXPECT_EQ(qAlpha(image->pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image->pixel(99, 99)), 0);
}

// Bridges, caution areas, lights and overhead pipelines keep their symbols
// chart-up; every other class, a feature that is not from an ENC, and no
// feature at all do not.
TEST(DuzS52AssetsChartUp, ForcedForFourObjectClasses) {
  const auto feature = [](Int32 featureType, UInt16 sourceId) {
    duz_test::DefinitionHeader h;
    h.featureType = featureType;
    h.sourceId = sourceId;
    const auto definition =
        DuzFeatureDefinitionPtr::create(duz_test::OpenBuffer(duz_test::Definition(h, {})), DuzDictionaryPtr());
    return DuzFeature::Create(definition, QByteArray(), DuzDictionaryPtr(), DuzDictionaryPtr());
  };
  const struct {
    Int32 type;
    UInt16 objl;
    bool chartUp;
  } cases[] = {
      {DuzFeatureTypes_ENC_Point, DuzEncObjl_LIGHTS, true},  {DuzFeatureTypes_ENC_LINE, DuzEncObjl_BRIDGE, true},
      {DuzFeatureTypes_ENC_AREA, DuzEncObjl_CTNARE, true},   {DuzFeatureTypes_ENC, DuzEncObjl_PIPOHD, true},
      {DuzFeatureTypes_ENC_Point, DuzEncObjl_BOYLAT, false}, {DuzFeatureTypes_ENC_Point, 74, false},
      {DuzFeatureTypes_ENC_Point, 76, false},                {DuzFeatureTypes_ENC_LINE, 10, false},
      {DuzFeatureTypes_ENC_LINE, 12, false},                 {DuzFeatureTypes_ENC_AREA, DuzEncObjl_DEPARE, false},
      {DuzFeatureTypes_ENC_Point, 0xFFFF, false},
      // The same class codes on a feature that is not an ENC feature.
      {DuzFeatureTypes_DepthArea, DuzEncObjl_LIGHTS, false}, {DuzFeatureTypes_DepthArea, DuzEncObjl_BRIDGE, false},
  };
  const QSharedPointer<DuzS52SymbologyAssets> assets = DuzS52SymbologyAssets::instance();
  for (const auto& c : cases) {
    const DuzFeaturePtr f = feature(c.type, c.objl);
    ASSERT_FALSE(f.isNull());
    EXPECT_EQ(assets->forceChartUp(f), c.chartUp) << "type " << c.type << " class " << c.objl;
  }
  EXPECT_FALSE(assets->forceChartUp(DuzFeaturePtr()));
}

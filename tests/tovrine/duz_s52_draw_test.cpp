// The area, line and symbol instructions (AC, AP, LS, LC, SY) on ENC features
// of the demo card chart (the Solent, from our chart writer): what each takes
// from its text or its names, the brush, pen or image it builds once and
// keeps, what it hands the geometry to draw, and the symbol items it adds to
// a tile.
//
// The chart is the writer's demo card with these changes for the tests: an
// ENC SVG dictionary (point symbols are placed only with one), area and line
// symbol tables of the Day theme that name real SVG documents (the DRGARE01
// pattern, the ENTRES51 line, and NOTSVG01 whose document is not SVG), two
// special-purpose buoys with ORIENT 90 and ORIENT NaN, land areas marked as
// S-52 group 1, and ENC feature types on its definitions (the demo leaves
// them general, which gives no object class). It is written without block
// compression: the demo compresses the colour-name dictionary, which the
// engine reads in place, so its colour tokens would all read as none.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_geometry_support.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tovrine/DuzAreaGeometry.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyDraw.h"
#include "tovrine/DuzS52SymbologyFactory.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;
using duz_test::ThrownBy;

namespace duz_s52_draw_test {
namespace {

const char* const kChart = R"PY(
import math
import demo, duzgen, s52symbols
import tiles as TL
from shapely.geometry import Point
desc = demo.card_description()
desc["block_form"] = {}
s57 = demo.S57()
p = desc["presentation"]
p["enc_dictionaries"] = {"svg": ["symbols", "lines", "patterns"]}
patterns = dict(s52symbols.patterns())
lines = dict(s52symbols.lines())
p["vector_symbols"] = [
    {"theme": "Day", "kind": "area", "records": [{"name": "DRGARE01", "svg": patterns["DRGARE01"]},
                                                  {"name": "NOTSVG01", "svg": "not a drawing"}]},
    {"theme": "Day", "kind": "line", "records": [{"name": "ENTRES51", "svg": lines["ENTRES51"]}]},
]
demo.S52["BOYSPP"] = [("SY", "SY(TOPMAR02,ORIENT)")]
desc["definitions"].append(demo.enc_definition(s57, "BOYSPP", ["ORIENT"], "point"))
kinds = {"DEPARE": 16, "DEPCNT": 17, "SOUNDG": 18}
for d in desc["definitions"]:
    d["type"] = kinds.get(d["name"], 10 if "point" in d else 11 if "line" in d else 12)
    if d["name"] == "LNDARE":
        d["definition_flags"] = 1
for value in (90.0, math.nan):
    desc["features"].append({"definition": "BOYSPP", "layer": "ENC",
                             "root_shape": TL.to_root(Point(-1.05, 50.6), "deg"), "values": {"ORIENT": value}})
duzgen.write_files(duzgen.build(desc), out)
print("features", len(desc["features"]))
colours = p["colours"]
for name in ("CHBLK", "CSTLN", "LANDA"):
    print(name, colours.index(name))
)PY";

// The written chart, its features by object class (the first of each), and
// the colour indices the writer printed; made once for the suite.
struct SolentChart {
  duz_test::ChartFolder folder;
  std::map<std::string, std::string> printed;
  DuzFilePtr chart;
  std::map<DuzEncObjl, DuzFeaturePtr> byClass;
  DuzFeaturePtr orient90;
  DuzFeaturePtr orientNaN;
  bool written = false;
};
SolentChart* g_chart = nullptr;

// A geometry that notes every drawing call with the ENC assets it got.
class NotingGeometry : public DuzGeometryInterface {
 public:
  struct Call {
    double scale;
    DuzEncRenderAssetsPtr assets;
    DuzFeaturePtr feature;
  };
  explicit NotingGeometry(DuzGeometryType type, std::vector<DuzRenderPosition> anchors = {})
      : type_(type), anchors_(DuzRenderPositionVectorPtr::create(std::move(anchors))) {}
  bool Render(QPainter&, double, DuzRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr, DuzContextPtr,
              int) const override {
    ADD_FAILURE() << "the chart's own drawing was asked for";
    return true;
  }
  bool Render(QPainter&, double scale, DuzEncRenderAssetsPtr assets, DuzFeaturePtr feature, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    calls.push_back({scale, assets, feature});
    return true;
  }
  DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return type_ == DuzGeometryType_Point; }
  bool isLine() const override { return type_ == DuzGeometryType_Line; }
  bool isArea() const override { return type_ == DuzGeometryType_Area; }
  DuzRenderPositionVectorPtr GetRenderPositions() override { return anchors_; }
  DuzRenderPosition GetRenderPosition(int index) override { return anchors_->at(static_cast<size_t>(index)); }
  int GetRenderPositionCount(bool) override { return static_cast<int>(anchors_->size()); }

  mutable std::vector<Call> calls;

 private:
  DuzGeometryType type_;
  DuzRenderPositionVectorPtr anchors_;
};
using NotingGeometryPtr = QSharedPointer<NotingGeometry>;

DuzRenderPosition Anchor(double x, double y, float angle) {
  DuzRenderPosition p;
  p.m_location = DuzTilePointF{x, y};
  p.m_angleRad = angle;
  return p;
}

constexpr DuzGeometryType kGeometryTypes[] = {DuzGeometryType_Point, DuzGeometryType_Line, DuzGeometryType_Area};

std::string Rgba(QRgb c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%08x", static_cast<unsigned>(c));
  return text;
}

class S52Draw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_chart = new SolentChart;
    bool ok = false;
    g_chart->printed = duz_test::Words(g_chart->folder.Write(kChart, &ok));
    if (!ok) return;
    g_chart->chart = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(g_chart->folder.file("solent.duz"))));
    if (!g_chart->chart) return;
    const int count = static_cast<int>(duz_test::At(g_chart->printed, "features"));
    for (int k = 0; k < count; ++k) {
      const DuzFeaturePtr feature = g_chart->chart->GetEncFeature(k, false);
      if (!feature) return;
      g_chart->byClass.emplace(feature->EncObjl(), feature);
      if (feature->EncObjl() != DuzEncObjl_BOYSPP) continue;
      const float orient = feature->encAttribute(DuzEncAttributeAcronym_ORIENT)->toFloat();
      (std::isnan(orient) ? g_chart->orientNaN : g_chart->orient90) = feature;
    }
    g_chart->written = true;
  }
  static void TearDownTestSuite() {
    delete g_chart;
    g_chart = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(g_chart->written) << "the chart writer failed";
    presentation_ = g_chart->chart->GetPresentation();
    ASSERT_TRUE(presentation_);
    ASSERT_TRUE(presentation_->m_colorTable);
    options_->setSymbolScaleFactor(1.0f);
    assets_ = DuzRenderAssetsPtr::create(presentation_, DuzSettingsPtr::create(),
                                         QImage(16, 16, QImage::Format_ARGB32));
    assets_->SetViewOptions(options_);
    image_.fill(Qt::black);
  }
  void TearDown() override { DuzS52SymbologyStore::instance()->Clear(); }

  static DuzFeaturePtr Feature(DuzEncObjl objl) {
    const auto it = g_chart->byClass.find(objl);
    return it == g_chart->byClass.end() ? DuzFeaturePtr() : it->second;
  }
  static Int16 ColourIndex(const char* token) { return static_cast<Int16>(duz_test::At(g_chart->printed, token)); }
  QColor Colour(const char* token) const { return *presentation_->m_colorTable->Color(ColourIndex(token)); }

  // A tile of the chart at (x, y, 12) that keeps the symbols added to it.
  DuzVectorTilePtr TileAt(int x, int y, int level = 12) const {
    DuzVectorTilePtr tile = DuzVectorTile::Create();
    tile->m_tileId = DuzTileId(x, y, level);
    tile->m_duzFile = g_chart->chart;
    return tile;
  }
  static size_t ItemCount(const DuzVectorTilePtr& tile) {
    return tile->m_encRenderItems ? tile->m_encRenderItems->size() : 0;
  }

  void RenderWith(const DuzS52Symbology& instruction, const DuzFeaturePtr& feature, const DuzGeometryPtr& geometry,
                  double scaleFactor = 1.0, QTransform transform = QTransform()) {
    QPainter painter(&image_);
    painter.setTransform(transform);
    instruction.Render(painter, scaleFactor, assets_, feature, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr());
  }

  DuzPresentationPtr presentation_;
  DuzViewOptionsPtr options_ = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets_;
  QImage image_{64, 64, QImage::Format_ARGB32};
};

}  // namespace

// ---- The chart's own instructions ----------------------------------------------------------

// Every instruction record of the chart's land, coastline and buoy
// definitions becomes its kind through the store, with the names of its text
// resolved in this chart.
TEST_F(S52Draw, TheChartsRecordsBecomeTheirInstructions) {
  const auto instructionOf = [&](DuzEncObjl objl) {
    const DuzFeaturePtr feature = Feature(objl);
    EXPECT_TRUE(feature) << objl;
    if (!feature) return DuzS52SymbologyPtr();
    EXPECT_EQ(feature->getEncSymbology().size(), 1u);
    return DuzS52SymbologyStore::instance()->Get(feature->getEncSymbology().at(0), assets_);
  };
  const auto land = instructionOf(DuzEncObjl_LNDARE).dynamicCast<DuzS52SymbologyAC>();
  ASSERT_TRUE(land);
  EXPECT_EQ(land->m_instruction, "AC(LANDA)");
  EXPECT_EQ(land->m_colourIndex, ColourIndex("LANDA"));

  const auto coast = instructionOf(DuzEncObjl_COALNE).dynamicCast<DuzS52SymbologyLS>();
  ASSERT_TRUE(coast);
  EXPECT_EQ(coast->m_style, LineStyle_Solid);
  EXPECT_EQ(coast->m_width, 1);
  EXPECT_EQ(coast->m_colourIndex, static_cast<UInt32>(ColourIndex("CSTLN")));

  const auto buoy = instructionOf(DuzEncObjl_BOYSPP).dynamicCast<DuzS52SymbologySY>();
  ASSERT_TRUE(buoy);
  EXPECT_TRUE(buoy->m_useOrientation);
  EXPECT_EQ(buoy->m_symbolIndex, presentation_->GetSvgVectorSymbol(QStringLiteral("TOPMAR02")));
}

// The family's construction for the factory: commands 1 to 5 each their own
// class, anything else no object.
TEST_F(S52Draw, CommandsOneToFiveMakeTheirClasses) {
  const std::vector<std::pair<byte, QString>> made = {{1, "AC(CHBLK)"},
                                                      {2, "AP(DRGARE01)"},
                                                      {3, "LS(SOLD,1,CHBLK)"},
                                                      {4, "LC(ENTRES51)"},
                                                      {5, "SY(TOPMAR02)"}};
  for (const auto& [command, text] : made) {
    SCOPED_TRACE(text.toStdString());
    const DuzS52SymbologyPtr instruction = CreateS52DrawInstruction(command, text, assets_);
    ASSERT_TRUE(instruction);
    EXPECT_EQ(instruction->Type(), command);
  }
  for (const byte command : {0, 6, 7, 8, 9, 255}) {
    EXPECT_FALSE(CreateS52DrawInstruction(command, "AC(CHBLK)", assets_)) << int(command);
  }
}

// ---- AC --------------------------------------------------------------------------------------

// Only exactly two parameters carry a transparency; a colour token the
// presentation does not know is its first colour, without an error.
TEST_F(S52Draw, AreaColourFromText) {
  struct Case {
    const char* text;
    Int16 colour;
    Int16 transparency;
  };
  const Int16 chblk = ColourIndex("CHBLK");
  const std::vector<Case> cases = {
      {"AC(CHBLK)", chblk, 0},      {"AC(CHBLK,2)", chblk, 2},  {"AC(CHBLK,2,3)", chblk, 0},
      {"AC(CHBLK,x)", chblk, 0},    {"AC(NOSUCH,2)", 0, 2},     {"AC()", 0, 0},
      {"AC(chblk)", 0, 0},          {"AC(CHBLK,-3)", chblk, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DuzS52SymbologyAC ac(c.text, assets_);
    EXPECT_EQ(ac.Type(), DuzS52SymbologyType_AC);
    EXPECT_EQ(ac.m_colourIndex, c.colour);
    EXPECT_EQ(ac.m_transparency, c.transparency);
    EXPECT_EQ(ac.m_instruction, c.text);
    EXPECT_FALSE(ac.m_brush);
  }
  ASSERT_NE(chblk, 0);
}

// The colour index is kept in 16 signed bits: an index that does not fit
// reads negative and is refused, from a text and from a name alike.
TEST_F(S52Draw, AreaColourIndexBounds) {
  auto presentation = DuzPresentationPtr::create(DuzDictionaryPtr());
  presentation->m_encColourNameIndex = {{"TOP", 32767}, {"PAST", 32768}, {"NEG", -1}};
  auto assets = DuzRenderAssetsPtr::create(presentation, DuzSettingsPtr::create(), QImage());
  EXPECT_EQ(DuzS52SymbologyAC("AC(TOP)", assets).m_colourIndex, 32767);
  EXPECT_EQ(DuzS52SymbologyAC(assets, "TOP", 1).m_colourIndex, 32767);
  for (const char* token : {"PAST", "NEG"}) {
    EXPECT_EQ(ThrownBy([&] { DuzS52SymbologyAC(QStringLiteral("AC(%1)").arg(token), assets); }),
              "Invalid colour index.")
        << token;
    EXPECT_EQ(ThrownBy([&] { DuzS52SymbologyAC(assets, token, 0); }), "Invalid colour index.") << token;
  }
}

TEST_F(S52Draw, AreaColourFromName) {
  const DuzS52SymbologyAC ac(assets_, "CHBLK", 3);
  EXPECT_EQ(ac.m_colourIndex, ColourIndex("CHBLK"));
  EXPECT_EQ(ac.m_transparency, 3);
  EXPECT_TRUE(ac.m_instruction.isEmpty());
  EXPECT_EQ(ThrownBy([] { DuzS52SymbologyAC(DuzRenderAssetsPtr(), "CHBLK", 0); }), "Render assets missing");
  const DuzS52SymbologyAC unknown(assets_, "NOSUCH", 0);
  EXPECT_EQ(unknown.m_colourIndex, 0);
}

// A default object holds the defaults of its fields.
TEST_F(S52Draw, DefaultObjects) {
  const DuzS52SymbologyAC ac;
  EXPECT_EQ(ac.m_colourIndex, -1);
  EXPECT_EQ(ac.m_transparency, 0);
  const DuzS52SymbologyAP ap;
  EXPECT_EQ(ap.m_svgPatternIndex, -1);
  EXPECT_TRUE(ap.m_viewBox.isNull());
  const DuzS52SymbologyLS ls;
  EXPECT_EQ(ls.m_width, -1);
  EXPECT_EQ(ls.m_colourIndex, 0xFFFFFFFFu);
  EXPECT_EQ(ls.m_style, LineStyle_None);
  const DuzS52SymbologyLC lc;
  EXPECT_EQ(lc.m_svgLineIndex, 0xFFFF);
  const DuzS52SymbologySY sy;
  EXPECT_EQ(sy.m_symbolIndex, -1);
  EXPECT_FALSE(sy.m_useOrientation);
  EXPECT_EQ(ac.Type(), DuzS52SymbologyType_AC);
  EXPECT_EQ(ap.Type(), DuzS52SymbologyType_AP);
  EXPECT_EQ(ls.Type(), DuzS52SymbologyType_LS);
  EXPECT_EQ(lc.Type(), DuzS52SymbologyType_LC);
  EXPECT_EQ(sy.Type(), DuzS52SymbologyType_SY);
}

// The alpha: 64 for a transparent brush of a feature outside S-52 group 1,
// 255 otherwise. The first brush made is kept whatever a later call asks.
TEST_F(S52Draw, AreaColourBrushIsMadeOnceOpaqueFirst) {
  const DuzFeaturePtr buoy = Feature(DuzEncObjl_BOYLAT);
  const DuzFeaturePtr land = Feature(DuzEncObjl_LNDARE);
  ASSERT_TRUE(buoy && land);
  ASSERT_FALSE(buoy->isEncGroup1Feature());
  ASSERT_TRUE(land->isEncGroup1Feature());
  struct Case {
    const char* what;
    DuzFeaturePtr feature;
    bool transparent;
    int alpha;
  };
  for (const Case& c : std::vector<Case>{{"opaque", buoy, false, 255},
                                         {"transparent", buoy, true, 64},
                                         {"transparent, group 1", land, true, 255},
                                         {"no feature", DuzFeaturePtr(), true, 64}}) {
    SCOPED_TRACE(c.what);
    DuzS52SymbologyAC ac("AC(CHBLK,2)", assets_);
    const QBrushPtr brush = ac.GetBrush(1.0, assets_, c.feature, c.transparent);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush, ac.m_brush);
    EXPECT_EQ(brush->style(), Qt::SolidPattern);
    QColor expected = Colour("CHBLK");
    expected.setAlpha(c.alpha);
    EXPECT_EQ(Rgba(brush->color().rgba()), Rgba(expected.rgba()));
    // A later call asking the other way gets the same brush, unchanged.
    EXPECT_EQ(ac.GetBrush(2.0, assets_, c.feature, !c.transparent), brush);
    EXPECT_EQ(brush->color().alpha(), c.alpha);
  }

  // PreRender makes the opaque brush; a procedure asking for a transparent
  // one later gets it as it is.
  DuzS52SymbologyAC ac("AC(CHBLK)", assets_);
  ac.PreRender(1, assets_, buoy, DuzGeometryPtr(new NotingGeometry(DuzGeometryType_Area)), TileAt(0, 0), 1.0);
  ASSERT_TRUE(ac.m_brush);
  EXPECT_EQ(ac.m_brush->color().alpha(), 255);
  EXPECT_EQ(ac.GetBrush(1.0, assets_, buoy, true), ac.m_brush);
  EXPECT_EQ(ac.m_brush->color().alpha(), 255);

  // Cleared, the next call makes a new brush as it asks.
  const QBrushPtr before = ac.m_brush;
  ac.ClearPrerenderedAssets();
  EXPECT_FALSE(ac.m_brush);
  const QBrushPtr after = ac.GetBrush(1.0, assets_, buoy, true);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->color().alpha(), 64);
}

// Only areas are filled, with the kept brush (none before PreRender), at the
// symbol scale factor whatever scale the caller passes.
TEST_F(S52Draw, AreaColourDrawsAreasOnly) {
  const DuzFeaturePtr land = Feature(DuzEncObjl_LNDARE);
  DuzS52SymbologyAC ac("AC(CHBLK)", assets_);
  options_->setSymbolScaleFactor(1.5f);
  for (const DuzGeometryType type : kGeometryTypes) {
    SCOPED_TRACE(type);
    auto geometry = NotingGeometryPtr::create(type);
    RenderWith(ac, land, geometry, 3.0);
    if (type != DuzGeometryType_Area) {
      EXPECT_TRUE(geometry->calls.empty());
      continue;
    }
    ASSERT_EQ(geometry->calls.size(), 1u);
    EXPECT_FALSE(geometry->calls[0].assets->m_brush);  // not prepared yet
    ac.PreRender(1, assets_, land, geometry, TileAt(0, 0), 1.0);
    RenderWith(ac, land, geometry, 3.0);
    ASSERT_EQ(geometry->calls.size(), 2u);
    const NotingGeometry::Call& call = geometry->calls[1];
    EXPECT_DOUBLE_EQ(call.scale, 1.5);
    EXPECT_EQ(call.assets->m_brush, ac.m_brush);
    EXPECT_EQ(call.assets->m_renderAssets, assets_);
    EXPECT_FALSE(call.assets->m_pen);
    EXPECT_EQ(call.feature, land);
  }
}

// A real area filled through its geometry: the colour inside the ring, the
// tile's own pixels outside.
TEST_F(S52Draw, AreaColourFillsTheRing) {
  const DuzFeaturePtr land = Feature(DuzEncObjl_LNDARE);
  DuzS52SymbologyAC ac("AC(CHBLK)", assets_);
  ac.PreRender(1, assets_, land, DuzGeometryPtr(), TileAt(0, 0), 1.0);
  const DuzGeometryPtr area(new DuzAreaGeometry(DuzGeometryType_Area, {duz_test::Box(8, 8, 40, 40)}));
  RenderWith(ac, land, area);
  EXPECT_EQ(Rgba(image_.pixel(20, 20)), Rgba(Colour("CHBLK").rgba()));
  EXPECT_EQ(Rgba(image_.pixel(50, 50)), Rgba(qRgb(0, 0, 0)));
}

// ---- AP --------------------------------------------------------------------------------------

TEST_F(S52Draw, AreaPatternFromTextAndName) {
  const DuzS52SymbologyAP ap("AP(DRGARE01)", assets_);
  EXPECT_EQ(ap.Type(), DuzS52SymbologyType_AP);
  EXPECT_EQ(ap.m_svgPatternIndex, presentation_->GetSvgVectorPattern(QStringLiteral("DRGARE01")));
  EXPECT_GT(ap.m_svgPatternIndex, 0);
  EXPECT_EQ(ap.m_name, "DRGARE01");
  EXPECT_EQ(ap.m_instruction, "AP(DRGARE01)");
  EXPECT_TRUE(ap.m_viewBox.isNull());

  const DuzS52SymbologyAP named(assets_, "DRGARE01");
  EXPECT_EQ(named.m_svgPatternIndex, ap.m_svgPatternIndex);
  EXPECT_TRUE(named.m_name.isEmpty());
  EXPECT_TRUE(named.m_instruction.isEmpty());

  const std::vector<std::pair<const char*, const char*>> refused = {
      {"AP(DRGARE01,2)", "Invalid AP instruction"},
      {"AP(NOSUCH01)", "Invalid pattern."},
      {"AP()", "Invalid pattern."},
  };
  for (const auto& entry : refused) {
    // Named, not bound: clang 14 lets no lambda capture a structured binding.
    const char* const text = entry.first;
    EXPECT_EQ(ThrownBy([&] { DuzS52SymbologyAP(text, assets_); }), entry.second) << text;
  }
  EXPECT_EQ(ThrownBy([&] { DuzS52SymbologyAP(assets_, "NOSUCH01"); }), "Invalid pattern.");
  EXPECT_EQ(ThrownBy([] { DuzS52SymbologyAP(DuzRenderAssetsPtr(), "DRGARE01"); }), "Render assets missing");
}

// The pattern's whole 16-unit tile rendered at the ENC scale times the
// symbol scale: dots of the pattern's grey at (4, 4) and (12, 12) units,
// nothing between. The first scale stays until the brush is cleared; the
// view box stays even then.
TEST_F(S52Draw, AreaPatternBrushIsTheRenderedTile) {
  const DuzFeaturePtr area = Feature(DuzEncObjl_RESARE);
  DuzS52SymbologyAP ap("AP(DRGARE01)", assets_);
  options_->setSymbolScaleFactor(2.0f);
  ap.PreRender(1, assets_, area, DuzGeometryPtr(), TileAt(0, 0), 2.0);
  ASSERT_TRUE(ap.m_brush);
  const QImage texture = ap.m_brush->textureImage();
  ASSERT_EQ(texture.size(), QSize(64, 64));
  EXPECT_EQ(ap.m_viewBox, QRect(0, 0, 64, 64));
  EXPECT_EQ(Rgba(texture.pixel(16, 16)), Rgba(qRgb(0x7d, 0x89, 0x8c)));
  EXPECT_EQ(Rgba(texture.pixel(48, 48)), Rgba(qRgb(0x7d, 0x89, 0x8c)));
  EXPECT_EQ(qAlpha(texture.pixel(32, 16)), 0);
  EXPECT_EQ(qAlpha(texture.pixel(16, 48)), 0);

  const QBrushPtr first = ap.m_brush;
  EXPECT_EQ(ap.GetBrush(1.0, assets_, area, false), first);
  EXPECT_EQ(ap.m_brush->textureImage().size(), QSize(64, 64));

  ap.ClearPrerenderedAssets();
  EXPECT_FALSE(ap.m_brush);
  EXPECT_EQ(ap.m_viewBox, QRect(0, 0, 64, 64));
  options_->setSymbolScaleFactor(1.0f);
  ap.PreRender(1, assets_, area, DuzGeometryPtr(), TileAt(0, 0), 1.0);
  ASSERT_TRUE(ap.m_brush);
  EXPECT_EQ(ap.m_brush->textureImage().size(), QSize(16, 16));
  EXPECT_EQ(ap.m_viewBox, QRect(0, 0, 16, 16));
}

// Drawn, the pattern is a new brush of the kept image scaled by the inverse
// of the painter's horizontal scale, so that it keeps its pixel size; the
// view box goes with it. A painter turned a quarter (no horizontal scale)
// leaves the pattern unscaled rather than dividing by zero.
TEST_F(S52Draw, AreaPatternKeepsItsPixelSize) {
  const DuzFeaturePtr area = Feature(DuzEncObjl_RESARE);
  DuzS52SymbologyAP ap("AP(DRGARE01)", assets_);
  ap.PreRender(1, assets_, area, DuzGeometryPtr(), TileAt(0, 0), 1.0);
  ASSERT_TRUE(ap.m_brush);
  struct Case {
    const char* what;
    QTransform transform;
    QTransform expected;
  };
  for (const Case& c : std::vector<Case>{{"unscaled", QTransform(), QTransform()},
                                         {"scaled by 4", QTransform::fromScale(4, 4), QTransform::fromScale(0.25, 0.25)},
                                         {"scaled by 0.5", QTransform::fromScale(0.5, 2), QTransform::fromScale(2, 2)},
                                         {"a quarter turn", QTransform().rotate(90), QTransform()}}) {
    SCOPED_TRACE(c.what);
    auto geometry = NotingGeometryPtr::create(DuzGeometryType_Area);
    RenderWith(ap, area, geometry, 2.5, c.transform);
    ASSERT_EQ(geometry->calls.size(), 1u);
    const NotingGeometry::Call& call = geometry->calls[0];
    EXPECT_DOUBLE_EQ(call.scale, 2.5);
    ASSERT_TRUE(call.assets->m_brush);
    EXPECT_NE(call.assets->m_brush, ap.m_brush);
    EXPECT_EQ(call.assets->m_brush->textureImage(), ap.m_brush->textureImage());
    EXPECT_EQ(call.assets->m_brush->transform(), c.expected);
    EXPECT_EQ(call.assets->m_viewBox, QRect(0, 0, 16, 16));
  }
}

// A pattern whose document does not render leaves no brush: the area is
// filled plainly in RGB 121, 229, 159, through its geometry.
TEST_F(S52Draw, AreaPatternWithoutADrawingFillsPlainly) {
  const DuzFeaturePtr land = Feature(DuzEncObjl_LNDARE);
  DuzS52SymbologyAP ap("AP(NOTSVG01)", assets_);
  ap.PreRender(1, assets_, land, DuzGeometryPtr(), TileAt(0, 0), 1.0);
  EXPECT_FALSE(ap.m_brush);
  EXPECT_TRUE(ap.m_viewBox.isNull());
  auto noted = NotingGeometryPtr::create(DuzGeometryType_Area);
  RenderWith(ap, land, noted);
  ASSERT_EQ(noted->calls.size(), 1u);
  ASSERT_TRUE(noted->calls[0].assets->m_brush);
  EXPECT_EQ(Rgba(noted->calls[0].assets->m_brush->color().rgba()), Rgba(qRgb(121, 229, 159)));
  EXPECT_EQ(noted->calls[0].assets->m_brush->style(), Qt::SolidPattern);

  const DuzGeometryPtr area(new DuzAreaGeometry(DuzGeometryType_Area, {duz_test::Box(8, 8, 40, 40)}));
  RenderWith(ap, land, area);
  EXPECT_EQ(Rgba(image_.pixel(20, 20)), Rgba(qRgb(121, 229, 159)));
  EXPECT_EQ(Rgba(image_.pixel(50, 50)), Rgba(qRgb(0, 0, 0)));
}

TEST_F(S52Draw, AreaPatternDrawsAreasOnly) {
  const DuzFeaturePtr feature = Feature(DuzEncObjl_BOYLAT);
  DuzS52SymbologyAP ap("AP(DRGARE01)", assets_);
  ap.PreRender(1, assets_, feature, DuzGeometryPtr(), TileAt(0, 0), 1.0);
  for (const DuzGeometryType type : {DuzGeometryType_Point, DuzGeometryType_Line}) {
    auto geometry = NotingGeometryPtr::create(type);
    RenderWith(ap, feature, geometry);
    EXPECT_TRUE(geometry->calls.empty()) << type;
  }
  // SetBrushStyle leaves a brush alone.
  auto brush = QBrushPtr::create(Qt::red, Qt::Dense4Pattern);
  ap.SetBrushStyle(brush);
  EXPECT_EQ(brush->style(), Qt::Dense4Pattern);
}

// ---- LS --------------------------------------------------------------------------------------

// Style names exactly; the width in eight signed bits.
TEST_F(S52Draw, SimpleLineFromText) {
  struct Case {
    const char* text;
    LineStyle style;
    sbyte width;
    const char* colour;  // null: index 0
  };
  const std::vector<Case> cases = {
      {"LS(SOLD,1,CSTLN)", LineStyle_Solid, 1, "CSTLN"},  {"LS(DASH,2,CHBLK)", LineStyle_Dashed, 2, "CHBLK"},
      {"LS(DOTT,3,CHBLK)", LineStyle_Dotted, 3, "CHBLK"}, {"LS(sold,1,CHBLK)", LineStyle_None, 1, "CHBLK"},
      {"LS(SOLD,127,CHBLK)", LineStyle_Solid, 127, "CHBLK"}, {"LS(SOLD,128,CHBLK)", LineStyle_Solid, -128, "CHBLK"},
      {"LS(SOLD,300,CHBLK)", LineStyle_Solid, 44, "CHBLK"}, {"LS(SOLD,255,CHBLK)", LineStyle_Solid, -1, "CHBLK"},
      {"LS(SOLD,256,CHBLK)", LineStyle_Solid, 0, "CHBLK"},   {"LS(SOLD,w,NOSUCH)", LineStyle_Solid, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DuzS52SymbologyLS ls(c.text, assets_);
    EXPECT_EQ(ls.Type(), DuzS52SymbologyType_LS);
    EXPECT_EQ(ls.m_style, c.style);
    EXPECT_EQ(ls.m_width, c.width);
    EXPECT_EQ(ls.m_colourIndex, c.colour ? static_cast<UInt32>(ColourIndex(c.colour)) : 0u);
    EXPECT_EQ(ls.m_instruction, c.text);
  }
  for (const char* text : {"LS(DASH,2)", "LS(DASH,2,CHBLK,4)", "LS()"}) {
    EXPECT_EQ(ThrownBy([&] { DuzS52SymbologyLS(text, assets_); }), std::string("Invalid LS instruction") + text);
  }
}

TEST_F(S52Draw, SimpleLineFromName) {
  const DuzS52SymbologyLS ls(assets_, LineStyle_Dotted, 4, "CSTLN");
  EXPECT_EQ(ls.m_style, LineStyle_Dotted);
  EXPECT_EQ(ls.m_width, 4);
  EXPECT_EQ(ls.m_colourIndex, static_cast<UInt32>(ColourIndex("CSTLN")));
  EXPECT_TRUE(ls.m_instruction.isEmpty());
  EXPECT_EQ(ThrownBy([] { DuzS52SymbologyLS(DuzRenderAssetsPtr(), LineStyle_Solid, 1, "CSTLN"); }),
            "Invalid render assets");
}

// The pen of the colour, round cap and join, the style's dashes and the
// width; dashes of 3.6 and 1.8 widths make a custom dash line. A style name
// of none of the three keeps the colour pen's solid line.
TEST_F(S52Draw, SimpleLinePen) {
  struct Case {
    const char* text;
    Qt::PenStyle style;
    int width;
  };
  for (const Case& c : std::vector<Case>{{"LS(SOLD,1,CHBLK)", Qt::SolidLine, 1},
                                         {"LS(DOTT,3,CHBLK)", Qt::DotLine, 3},
                                         {"LS(DASH,2,CHBLK)", Qt::CustomDashLine, 2},
                                         {"LS(XXXX,5,CHBLK)", Qt::SolidLine, 5}}) {
    SCOPED_TRACE(c.text);
    DuzS52SymbologyLS ls(c.text, assets_);
    ls.PreRender(1, assets_, Feature(DuzEncObjl_COALNE), DuzGeometryPtr(), TileAt(0, 0), 1.0);
    const QPenPtr pen = ls.m_pen;
    ASSERT_TRUE(pen);
    EXPECT_EQ(ls.GetPen(3.0, assets_, DuzFeaturePtr()), pen);
    EXPECT_EQ(pen->style(), c.style);
    EXPECT_EQ(pen->capStyle(), Qt::RoundCap);
    EXPECT_EQ(pen->joinStyle(), Qt::RoundJoin);
    EXPECT_EQ(pen->width(), c.width);
    EXPECT_EQ(Rgba(pen->color().rgba()), Rgba(Colour("CHBLK").rgba()));
    if (c.style == Qt::CustomDashLine) {
      EXPECT_EQ(pen->dashPattern(), QList<qreal>({3.6, 1.8}));
    }
    ls.ClearPrerenderedAssets();
    EXPECT_FALSE(ls.m_pen);
    const QPenPtr again = ls.GetPen(1.0, assets_, DuzFeaturePtr());
    ASSERT_TRUE(again);
    EXPECT_NE(again, pen);
    EXPECT_EQ(again->style(), c.style);
  }

  // The procedures style pens of their own the same way.
  const DuzS52SymbologyLS dashed(assets_, LineStyle_Dashed, 2, "CHBLK");
  auto own = QPenPtr::create(QColor(Qt::red), 7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  dashed.SetPenStyle(own);
  EXPECT_EQ(own->style(), Qt::CustomDashLine);
  EXPECT_EQ(own->dashPattern(), QList<qreal>({3.6, 1.8}));
  EXPECT_EQ(own->capStyle(), Qt::RoundCap);
  EXPECT_EQ(own->joinStyle(), Qt::RoundJoin);
  EXPECT_EQ(own->width(), 2);
  EXPECT_EQ(own->color(), QColor(Qt::red));
}

// Any geometry is drawn with the kept pen, at the symbol scale times 256
// times the caller's scale.
TEST_F(S52Draw, SimpleLineDrawsEveryGeometry) {
  const DuzFeaturePtr coast = Feature(DuzEncObjl_COALNE);
  DuzS52SymbologyLS ls("LS(SOLD,1,CSTLN)", assets_);
  ls.PreRender(1, assets_, coast, DuzGeometryPtr(), TileAt(0, 0), 1.0);
  options_->setSymbolScaleFactor(1.5f);
  for (const DuzGeometryType type : kGeometryTypes) {
    SCOPED_TRACE(type);
    auto geometry = NotingGeometryPtr::create(type);
    RenderWith(ls, coast, geometry, 0.5);
    ASSERT_EQ(geometry->calls.size(), 1u);
    EXPECT_DOUBLE_EQ(geometry->calls[0].scale, 1.5 * 256.0 * 0.5);
    EXPECT_EQ(geometry->calls[0].assets->m_pen, ls.m_pen);
    EXPECT_FALSE(geometry->calls[0].assets->m_brush);
    EXPECT_EQ(geometry->calls[0].feature, coast);
  }
}

// ---- LC --------------------------------------------------------------------------------------

TEST_F(S52Draw, ComplexLineFromTextAndName) {
  const DuzS52SymbologyLC lc("LC(ENTRES51)", assets_);
  EXPECT_EQ(lc.Type(), DuzS52SymbologyType_LC);
  EXPECT_EQ(lc.m_svgLineIndex, presentation_->GetSvgVectorLine(QStringLiteral("ENTRES51")));
  EXPECT_NE(lc.m_svgLineIndex, 0xFFFF);
  EXPECT_EQ(lc.m_svgDictionary, presentation_->m_svgDictionary);
  ASSERT_TRUE(lc.m_svgDictionary);
  EXPECT_FALSE(lc.m_lineDefinitions);

  const DuzS52SymbologyLC named(assets_, "ENTRES51");
  EXPECT_EQ(named.m_svgLineIndex, lc.m_svgLineIndex);
  EXPECT_TRUE(named.m_instruction.isEmpty());

  for (const char* text : {"LC(ENTRES51,2)", "LC(A,B,C)"}) {
    EXPECT_EQ(ThrownBy([&] { DuzS52SymbologyLC(text, assets_); }), std::string("Invalid LC instruction") + text);
  }
  EXPECT_EQ(ThrownBy([&] { DuzS52SymbologyLC(assets_, "NOSUCH01"); }), "Invalid line pattern nameNOSUCH01");
}

// A line the presentation does not know, from a text: made, and nothing
// rendered or drawn.
TEST_F(S52Draw, ComplexLineOfAnUnknownNameDrawsNothing) {
  const DuzFeaturePtr coast = Feature(DuzEncObjl_COALNE);
  DuzS52SymbologyLC lc("LC(NOSUCH01)", assets_);
  EXPECT_EQ(lc.m_svgLineIndex, 0xFFFF);
  lc.PreRender(1, assets_, coast, DuzGeometryPtr(), TileAt(0, 0), 1.0);
  EXPECT_FALSE(lc.m_image);
  auto geometry = NotingGeometryPtr::create(DuzGeometryType_Line);
  RenderWith(lc, coast, geometry);
  EXPECT_TRUE(geometry->calls.empty());
}

// The right half of the 30 x 8 symbol, half a unit higher and one unit
// taller: 15 x 8.5 units, at the ENC scale times the symbol scale. The
// dash from 19 to 30 units at height 4 lies at pixel row (4 + 0.5) x 2.
TEST_F(S52Draw, ComplexLineImageIsTheSymbolsRightHalf) {
  const DuzFeaturePtr coast = Feature(DuzEncObjl_COALNE);
  DuzS52SymbologyLC lc("LC(ENTRES51)", assets_);
  lc.PreRender(1, assets_, coast, DuzGeometryPtr(), TileAt(0, 0), 2.0);
  ASSERT_TRUE(lc.m_image);
  ASSERT_EQ(lc.m_image->size(), QSize(30, 17));
  EXPECT_EQ(Rgba(lc.m_image->pixel(20, 9)), Rgba(qRgb(0xc5, 0x45, 0xc3)));
  EXPECT_EQ(qAlpha(lc.m_image->pixel(20, 1)), 0);
  EXPECT_EQ(qAlpha(lc.m_image->pixel(20, 15)), 0);

  // Kept at the first scale until cleared.
  const DuzQImagePtr first = lc.m_image;
  options_->setSymbolScaleFactor(2.0f);
  lc.PreRender(1, assets_, coast, DuzGeometryPtr(), TileAt(0, 0), 2.0);
  EXPECT_EQ(lc.m_image, first);
  lc.ClearPrerenderedAssets();
  EXPECT_FALSE(lc.m_image);
  lc.PreRender(1, assets_, coast, DuzGeometryPtr(), TileAt(0, 0), 2.0);
  ASSERT_TRUE(lc.m_image);
  EXPECT_EQ(lc.m_image->size(), QSize(60, 34));
}

// Drawn with the image along the line, the chart's own pen of the feature's
// line definition at the caller's scale (none without one), no brush, at 256
// times the caller's scale; nothing before PreRender.
TEST_F(S52Draw, ComplexLineDrawsItsImageWithTheFeaturesPen) {
  DuzS52SymbologyLC lc("LC(ENTRES51)", assets_);
  const DuzFeaturePtr coast = Feature(DuzEncObjl_COALNE);
  const DuzFeaturePtr land = Feature(DuzEncObjl_LNDARE);
  ASSERT_GE(coast->lineDefinitionIndex(), 0);
  ASSERT_LT(land->lineDefinitionIndex(), 0);

  auto before = NotingGeometryPtr::create(DuzGeometryType_Line);
  RenderWith(lc, coast, before);
  EXPECT_TRUE(before->calls.empty());

  lc.PreRender(1, assets_, coast, DuzGeometryPtr(), TileAt(0, 0), 1.0);
  ASSERT_TRUE(lc.m_image);
  auto line = NotingGeometryPtr::create(DuzGeometryType_Line);
  RenderWith(lc, coast, line, 0.5);
  ASSERT_EQ(line->calls.size(), 1u);
  const NotingGeometry::Call& call = line->calls[0];
  EXPECT_DOUBLE_EQ(call.scale, 128.0);
  EXPECT_EQ(call.assets->m_lineImage, lc.m_image);
  EXPECT_FALSE(call.assets->m_areaImage);
  EXPECT_FALSE(call.assets->m_brush);
  ASSERT_TRUE(call.assets->m_pen);
  EXPECT_EQ(call.assets->m_pen, assets_->GetPen(coast->lineDefinitionIndex(), 0.5f));

  auto boundary = NotingGeometryPtr::create(DuzGeometryType_Area);
  RenderWith(lc, land, boundary, 0.5);
  ASSERT_EQ(boundary->calls.size(), 1u);
  EXPECT_FALSE(boundary->calls[0].assets->m_pen);
  EXPECT_EQ(boundary->calls[0].assets->m_lineImage, lc.m_image);

  auto pen = QPenPtr::create(QColor(Qt::red), 3, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
  lc.SetPenStyle(pen);
  EXPECT_EQ(pen->capStyle(), Qt::RoundCap);
  EXPECT_EQ(pen->joinStyle(), Qt::RoundJoin);
  EXPECT_EQ(pen->style(), Qt::DashLine);
  EXPECT_EQ(pen->width(), 3);
}

// ---- SY --------------------------------------------------------------------------------------

TEST_F(S52Draw, SymbolFromText) {
  struct Case {
    const char* text;
    bool orient;
  };
  for (const Case& c : std::vector<Case>{{"SY(TOPMAR02)", false},
                                         {"SY(TOPMAR02,ORIENT)", true},
                                         {"SY(TOPMAR02,orient)", false},
                                         {"SY(TOPMAR02, ORIENT)", false},
                                         {"SY(TOPMAR02,ORIENT,X)", false}}) {
    SCOPED_TRACE(c.text);
    const DuzS52SymbologySY sy(c.text, assets_);
    EXPECT_EQ(sy.Type(), DuzS52SymbologyType_SY);
    EXPECT_EQ(sy.m_symbolIndex, presentation_->GetSvgVectorSymbol(QStringLiteral("TOPMAR02")));
    EXPECT_GE(sy.m_symbolIndex, 0);
    EXPECT_EQ(sy.m_useOrientation, c.orient);
    EXPECT_EQ(sy.m_instruction, c.text);
  }
  EXPECT_EQ(ThrownBy([&] { DuzS52SymbologySY("SY(NOSUCH01,ORIENT)", assets_); }),
            "Invalid symbol/unable to find symbol. NOSUCH01");
  EXPECT_EQ(ThrownBy([&] { DuzS52SymbologySY("SY()", assets_); }), "Invalid symbol/unable to find symbol. ");
}

// One item per instruction and feature: the feature's id, z-order and
// type, the tile's chart, the symbol, and every anchor of the geometry.
TEST_F(S52Draw, SymbolAddsOneItemWithTheAnchors) {
  const DuzFeaturePtr buoy = Feature(DuzEncObjl_BOYLAT);
  DuzS52SymbologySY sy("SY(TOPMAR02)", assets_);
  auto geometry = NotingGeometryPtr::create(DuzGeometryType_Point,
                                            std::vector<DuzRenderPosition>{Anchor(0.25, 0.5, 0.3f),
                                                                           Anchor(0.75, 0.125, -1.0f)});
  const DuzVectorTilePtr tile = TileAt(3, 5);
  sy.PreRender(42, assets_, buoy, geometry, tile, 1.0);
  ASSERT_EQ(ItemCount(tile), 1u);
  const DuzRenderItem& item = tile->m_encRenderItems->at(0);
  EXPECT_EQ(item.m_featureId, 42);
  EXPECT_EQ(item.m_zOrder, static_cast<qreal>(buoy->definition()->zorder()));
  EXPECT_EQ(item.m_featureType, buoy->definition()->featureType());
  EXPECT_EQ(item.m_svgSymbolIndex, sy.m_symbolIndex);
  EXPECT_EQ(item.m_duzFile.toStrongRef(), g_chart->chart);
  EXPECT_EQ(item.m_renderOrder, 0);
  ASSERT_TRUE(item.m_positions);
  ASSERT_EQ(item.m_positions->size(), 2u);
  EXPECT_EQ(item.m_positions->at(0).m_location.x, 0.25);
  EXPECT_EQ(item.m_positions->at(0).m_location.y, 0.5);
  EXPECT_EQ(item.m_positions->at(1).m_location.x, 0.75);
  EXPECT_EQ(item.m_positions->at(1).m_location.y, 0.125);
  EXPECT_FLOAT_EQ(item.m_positions->at(0).m_angleRad, 0.3f);
  EXPECT_FLOAT_EQ(item.m_positions->at(1).m_angleRad, -1.0f);

  // The symbol draws nothing itself.
  RenderWith(sy, buoy, geometry);
  EXPECT_TRUE(geometry->calls.empty());
}

// Topmarks and daymarks come before lights at the same place, and lights
// before everything else.
TEST_F(S52Draw, SymbolRenderOrderByObjectClass) {
  DuzS52SymbologySY sy("SY(TOPMAR02)", assets_);
  const std::vector<std::pair<DuzEncObjl, int>> cases = {
      {DuzEncObjl_TOPMAR, 1}, {DuzEncObjl_LIGHTS, 2}, {DuzEncObjl_BOYLAT, 0}, {DuzEncObjl_WRECKS, 0}};
  for (const auto& [objl, order] : cases) {
    SCOPED_TRACE(objl);
    const DuzFeaturePtr feature = Feature(objl);
    ASSERT_TRUE(feature);
    auto geometry = NotingGeometryPtr::create(DuzGeometryType_Point, std::vector<DuzRenderPosition>{Anchor(0.5, 0.5, 0)});
    const DuzVectorTilePtr tile = TileAt(0, 0);
    sy.PreRender(1, assets_, feature, geometry, tile, 1.0);
    ASSERT_EQ(ItemCount(tile), 1u);
    EXPECT_EQ(tile->m_encRenderItems->at(0).m_renderOrder, order);
  }
}

// ORIENT turns every anchor to minus the angle in radians; a light keeps its
// symbols chart-up whatever is asked. A feature whose ORIENT has no value, or
// that has no ORIENT, keeps the angles of its geometry. The geometry's own
// anchors keep theirs in every case.
TEST_F(S52Draw, SymbolOrientation) {
  ASSERT_TRUE(g_chart->orient90 && g_chart->orientNaN);
  struct Case {
    const char* what;
    const char* text;
    DuzFeaturePtr feature;
    bool turned;
    float angle;
  };
  const float kept[] = {0.3f, -1.0f};
  for (const Case& c : std::vector<Case>{
           {"ORIENT 90", "SY(TOPMAR02,ORIENT)", g_chart->orient90, true, static_cast<float>(-M_PI / 2)},
           {"ORIENT not asked for", "SY(TOPMAR02)", g_chart->orient90, false, 0},
           {"ORIENT without a value", "SY(TOPMAR02,ORIENT)", g_chart->orientNaN, false, 0},
           {"no ORIENT attribute", "SY(TOPMAR02,ORIENT)", Feature(DuzEncObjl_BOYLAT), false, 0},
           {"a light, chart-up", "SY(TOPMAR02,ORIENT)", Feature(DuzEncObjl_LIGHTS), true, 0.0f},
           {"a light without ORIENT asked", "SY(TOPMAR02)", Feature(DuzEncObjl_LIGHTS), true, 0.0f}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.feature);
    DuzS52SymbologySY sy(c.text, assets_);
    auto geometry = NotingGeometryPtr::create(
        DuzGeometryType_Point, std::vector<DuzRenderPosition>{Anchor(0.25, 0.5, kept[0]), Anchor(0.5, 0.5, kept[1])});
    const DuzVectorTilePtr tile = TileAt(0, 0);
    sy.PreRender(1, assets_, c.feature, geometry, tile, 1.0);
    ASSERT_EQ(ItemCount(tile), 1u);
    const DuzRenderPositionVector& positions = *tile->m_encRenderItems->at(0).m_positions;
    ASSERT_EQ(positions.size(), 2u);
    for (size_t i = 0; i < positions.size(); ++i) {
      EXPECT_FLOAT_EQ(positions[i].m_angleRad, c.turned ? c.angle : kept[i]) << i;
      EXPECT_FLOAT_EQ(geometry->GetRenderPositions()->at(i).m_angleRad, kept[i]) << i;
    }
  }
}

// Area symbols only in tiles whose x + y is odd (x taken within the level);
// point symbols in every tile.
TEST_F(S52Draw, AreaSymbolsInEveryOtherTile) {
  const DuzFeaturePtr area = Feature(DuzEncObjl_RESARE);
  const DuzFeaturePtr point = Feature(DuzEncObjl_BOYLAT);
  DuzS52SymbologySY sy("SY(TOPMAR02)", assets_);
  struct Case {
    int x, y, level;
    size_t areaItems;
  };
  for (const Case& c : std::vector<Case>{{3, 5, 12, 0},
                                         {3, 4, 12, 1},
                                         {0, 0, 12, 0},
                                         {0, 1, 12, 1},
                                         {-1, 4, 3, 1},    // x 7 within level 3
                                         {-1, 3, 3, 0},
                                         {9, 4, 3, 1}}) {  // x 1 within level 3
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.level));
    const std::vector<DuzRenderPosition> anchors = {Anchor(0.5, 0.5, 0)};
    const DuzVectorTilePtr areaTile = TileAt(c.x, c.y, c.level);
    sy.PreRender(1, assets_, area, NotingGeometryPtr::create(DuzGeometryType_Area, anchors), areaTile, 1.0);
    EXPECT_EQ(ItemCount(areaTile), c.areaItems);
    const DuzVectorTilePtr pointTile = TileAt(c.x, c.y, c.level);
    sy.PreRender(1, assets_, point, NotingGeometryPtr::create(DuzGeometryType_Point, anchors), pointTile, 1.0);
    EXPECT_EQ(ItemCount(pointTile), 1u);
  }
}

// Nothing to place: no anchors, or a presentation without an ENC SVG
// dictionary.
TEST_F(S52Draw, SymbolWithoutAnchorsOrDictionaryAddsNothing) {
  const DuzFeaturePtr buoy = Feature(DuzEncObjl_BOYLAT);
  DuzS52SymbologySY sy("SY(TOPMAR02)", assets_);
  const DuzVectorTilePtr tile = TileAt(3, 4);
  sy.PreRender(1, assets_, buoy, NotingGeometryPtr::create(DuzGeometryType_Point), tile, 1.0);
  EXPECT_EQ(ItemCount(tile), 0u);

  auto bare = DuzRenderAssetsPtr::create(DuzPresentationPtr::create(DuzDictionaryPtr()), DuzSettingsPtr::create(),
                                         QImage());
  sy.PreRender(1, bare, buoy,
               NotingGeometryPtr::create(DuzGeometryType_Point, std::vector<DuzRenderPosition>{Anchor(0.5, 0.5, 0)}),
               tile, 1.0);
  EXPECT_EQ(ItemCount(tile), 0u);

  // The same instruction with the chart's assets places its symbol.
  sy.PreRender(1, assets_, buoy,
               NotingGeometryPtr::create(DuzGeometryType_Point, std::vector<DuzRenderPosition>{Anchor(0.5, 0.5, 0)}),
               tile, 1.0);
  EXPECT_EQ(ItemCount(tile), 1u);
}

// ---- Clearing -------------------------------------------------------------------------------

// Clearing drops each kind's cache: brushes, pens and images go, the
// resolved indices (and the pattern's view box) stay.
TEST_F(S52Draw, ClearingDropsEveryKindsCache) {
  const DuzFeaturePtr land = Feature(DuzEncObjl_LNDARE);
  std::vector<DuzS52SymbologyPtr> made;
  const std::vector<std::pair<byte, QString>> texts = {
      {1, "AC(CHBLK)"}, {2, "AP(DRGARE01)"}, {3, "LS(SOLD,1,CHBLK)"}, {4, "LC(ENTRES51)"}};
  for (const auto& [command, text] : texts) {
    made.push_back(CreateS52DrawInstruction(command, text, assets_));
    made.back()->PreRender(1, assets_, land, DuzGeometryPtr(), TileAt(0, 0), 1.0);
  }
  const auto ac = made[0].dynamicCast<DuzS52SymbologyAC>();
  const auto ap = made[1].dynamicCast<DuzS52SymbologyAP>();
  const auto ls = made[2].dynamicCast<DuzS52SymbologyLS>();
  const auto lc = made[3].dynamicCast<DuzS52SymbologyLC>();
  ASSERT_TRUE(ac && ap && ls && lc);
  ASSERT_TRUE(ac->m_brush && ap->m_brush && ls->m_pen && lc->m_image);
  for (const DuzS52SymbologyPtr& s : made) s->ClearPrerenderedAssets();
  EXPECT_FALSE(ac->m_brush);
  EXPECT_FALSE(ap->m_brush);
  EXPECT_FALSE(ls->m_pen);
  EXPECT_FALSE(lc->m_image);
  EXPECT_EQ(ac->m_colourIndex, ColourIndex("CHBLK"));
  EXPECT_EQ(ap->m_viewBox, QRect(0, 0, 16, 16));
  EXPECT_NE(lc->m_svgLineIndex, 0xFFFF);
}

}  // namespace duz_s52_draw_test

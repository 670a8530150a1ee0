// The depth and hazard procedures (DEPARE02, OBSTRN06, WRECKS04 with their
// helpers DEPVAL02 and UDWHAZ04) on ENC features made in memory, with the
// presentation of the demo card chart (the Solent, from our chart writer):
// what each decides from the attributes and the mariner's settings, the
// symbols it places in the tile, and what its class hands the geometry to
// draw.
//
// The chart is the writer's demo card with an ENC SVG dictionary (the hazard
// symbols are placed only with one), the DRGARE01 and FOULAR01 patterns in
// the Day theme, two colours the demo lacks (CHGRF, CHBRN), and no block
// compression (the demo compresses the colour-name dictionary, which the
// engine reads in place).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyAssets.h"
#include "tovrine/DuzS52SymbologyCS.h"
#include "tovrine/DuzS52SymbologyDraw.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/DuzVectorTile.h"

using namespace DuzLib;

namespace duz_s52_cs_depth_test {
namespace {

// The closing loop prints a name and its index in the presentation's colour table on each line.
// Those lines become the map that Colour() reads, so a colour token that a test asks for has to be
// in that tuple as well as in the table.
const char* const kChart = R"PY(
import demo, duzgen, s52symbols
demo.COLOURS.append(("CHGRF", [104, 120, 136], [30, 34, 38]))
demo.COLOURS.append(("CHBRN", [150, 110, 70], [40, 30, 20]))
desc = demo.card_description()
desc["block_form"] = {}
p = desc["presentation"]
p["enc_dictionaries"] = {"svg": ["symbols", "lines", "patterns"]}
patterns = dict(s52symbols.patterns())
p["vector_symbols"] = [
    {"theme": "Day", "kind": "area", "records": [{"name": "DRGARE01", "svg": patterns["DRGARE01"]},
                                                  {"name": "FOULAR01", "svg": patterns["FOULAR01"]}]},
]
duzgen.write_files(duzgen.build(desc), out)
colours = p["colours"]
for name in ("CHBLK", "CHGRF", "CHBRN", "LANDA"):
    print(name, colours.index(name))
)PY";

// Members are destroyed in reverse order, so the reference to the file goes before the folder it
// was read from. Keep the folder declared first.
struct Chart {
  duz_test::ChartFolder folder;
  // Words printed by the chart script, here a colour name mapped to its index as text.
  std::map<std::string, std::string> printed;
  // Stays null when the writer fails. SetUp() checks it before a test touches the chart.
  DuzFilePtr file;
};
// One chart serves the whole suite, since SetUpTestSuite() builds it and TearDownTestSuite()
// deletes it. A change that a test makes to its presentation therefore reaches later tests unless
// TearDown() undoes it.
Chart* g_chart = nullptr;

// ---- Features in memory --------------------------------------------------------------------

constexpr UInt16 kEncInteger = 0x8002;
// The type code goes with a width in MakeFeature(): 8 value bytes for a double, 4 for an integer.
// Code, width and the bytes written have to agree.
constexpr UInt16 kEncDouble = 0x8005;

// One S-57 attribute: an integer, or a depth in metres (NaN: present, no depth).
struct Attribute {
  DuzEncAttributeAcronym code;
  // Chooses the encoding: true writes the value as a double, false as a 32-bit integer.
  bool depth;
  // Holds integers too. A double represents a 32-bit integer exactly, so the cast back in
  // MakeFeature() loses nothing.
  double value;
};
Attribute Int(DuzEncAttributeAcronym code, int v) { return {code, false, static_cast<double>(v)}; }
Attribute Metres(DuzEncAttributeAcronym code, double m) { return {code, true, m}; }
Attribute Valsou(double m) { return Metres(DuzEncAttributeAcronym_VALSOU, m); }
Attribute Watlev(int v) { return Int(DuzEncAttributeAcronym_WATLEV, v); }
Attribute Catwrk(int v) { return Int(DuzEncAttributeAcronym_CATWRK, v); }

// An ENC feature of the type and object class, outside S-52 group 1.
DuzFeaturePtr MakeFeature(Int32 featureType, UInt16 objl, const std::vector<Attribute>& attributes,
                          UInt32 categories = 0) {
  // The feature is built from two parallel streams, the attribute records of its definition and
  // the packed values. No offset is written for a value, so both streams have to follow the order
  // of the attributes.
  duz_test::DefinitionHeader h;
  h.featureType = featureType;
  h.sourceId = objl;
  h.minLevel = 0;
  h.categories = categories;
  // The flags stay clear, which is what keeps the feature outside group 1. The brown fill of wreck
  // areas depends on it, because the test expects that fill to be transparent.
  h.definitionFlags = 0;
  std::vector<QByteArray> records;
  QByteArray values;
  // The record and its value bytes are appended in the same pass, which keeps the two streams in
  // step. For {Valsou(5.0), Watlev(3)} this gives two records and 8 + 4 = 12 value bytes.
  for (const Attribute& a : attributes) {
    const UInt32 code = static_cast<UInt32>(a.code);
    if (a.depth) {
      records.push_back(duz_test::Attr(code, kEncDouble, 8));
      values += duz_test::Bytes().f64(a.value).get();
    } else {
      records.push_back(duz_test::Attr(code, kEncInteger, 4));
      values += duz_test::Bytes().i32(static_cast<Int32>(a.value)).get();
    }
  }
  // The dictionary pointers are null here and in Create() below, so the attributes have to be
  // complete in the definition and the value bytes.
  const auto definition =
      DuzFeatureDefinitionPtr::create(duz_test::OpenBuffer(duz_test::Definition(h, records)), DuzDictionaryPtr());
  return DuzFeature::Create(definition, values, DuzDictionaryPtr(), DuzDictionaryPtr());
}

// Anything other than a point or a line counts as an area, which is enough for the geometries used
// here.
Int32 TypeOf(DuzGeometryType geometry) {
  switch (geometry) {
    case DuzGeometryType_Point:
      return DuzFeatureTypes_ENC_Point;
    case DuzGeometryType_Line:
      return DuzFeatureTypes_ENC_LINE;
    default:
      return DuzFeatureTypes_ENC_AREA;
  }
}

// ---- A geometry that notes what it is asked to draw ----------------------------------------

class NotingGeometry : public DuzGeometryInterface {
 public:
  // One request to draw. The tests tell the two Render() overloads apart by whether assets is
  // null.
  struct Call {
    double scale;
    DuzEncRenderAssetsPtr assets;  // null for the chart's own drawing
    // The pass of the ordinary drawing, or -1 for the overload with ENC assets, which has no such
    // argument.
    int pass;
  };
  // Two anchors rather than one, so that a test can see that an item carries the whole list of
  // positions. HazardItemsAtTheGeometrysPositions reads the second one, at x 0.75.
  explicit NotingGeometry(DuzGeometryType type)
      : type_(type), anchors_(DuzRenderPositionVectorPtr::create(std::vector<DuzRenderPosition>(2))) {
    (*anchors_)[0].m_location = DuzTilePointF{0.25, 0.5};
    (*anchors_)[1].m_location = DuzTilePointF{0.75, 0.5};
  }
  // The ordinary drawing. A null asset pointer is noted in place of the chart's assets, and that
  // null is what marks the call as ordinary.
  bool Render(QPainter&, double scale, DuzRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr, DuzContextPtr,
              int pass) const override {
    calls.push_back({scale, DuzEncRenderAssetsPtr(), pass});
    return true;
  }
  // The drawing with a procedure's own pen, brush and image. The assets are kept by shared
  // pointer, so a test can inspect them after Render() has returned.
  bool Render(QPainter&, double scale, DuzEncRenderAssetsPtr assets, DuzFeaturePtr, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    calls.push_back({scale, assets, -1});
    return true;
  }
  DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return type_ == DuzGeometryType_Point; }
  bool isLine() const override { return type_ == DuzGeometryType_Line; }
  bool isArea() const override { return type_ == DuzGeometryType_Area; }
  // Hands out the shared vector itself, not a copy.
  DuzRenderPositionVectorPtr GetRenderPositions() override { return anchors_; }
  DuzRenderPosition GetRenderPosition(int index) override { return anchors_->at(static_cast<size_t>(index)); }
  int GetRenderPositionCount(bool) override { return static_cast<int>(anchors_->size()); }

  // Mutable because both Render() overloads are const in the interface but have to append here.
  mutable std::vector<Call> calls;

 private:
  DuzGeometryType type_;
  DuzRenderPositionVectorPtr anchors_;
};
using NotingGeometryPtr = QSharedPointer<NotingGeometry>;

// Colours are compared as text so that a failed check prints readable values. A QRgb is laid out
// as AARRGGBB, so opaque black reads "#ff000000". That takes 9 characters and the terminator,
// within the 16 of the buffer.
std::string Rgba(QRgb c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%08x", static_cast<unsigned>(c));
  return text;
}

// SymbolOf() tries these in order and returns the first whose image matches. A symbol missing from
// the list shows up as "?" in Items(), so a test that expects a new hazard symbol needs it added
// here.
const char* const kSymbols[] = {"ISODGR01", "DANGER01", "DANGER02", "DANGER03", "OBSTRN01", "OBSTRN03",
                                "OBSTRN11", "UWTROC03", "UWTROC04", "WRECKS01", "WRECKS04", "WRECKS05"};

class S52CsDepth : public ::testing::Test {
 protected:
  // A failure here cannot be asserted per test, so it leaves the file null and lets SetUp() report
  // it.
  static void SetUpTestSuite() {
    g_chart = new Chart;
    bool ok = false;
    g_chart->printed = duz_test::Words(g_chart->folder.Write(kChart, &ok));
    // Without a written chart there is nothing to open. The null file then fails the first
    // assertion of SetUp().
    if (!ok) return;
    g_chart->file = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(g_chart->folder.file("solent.duz"))));
  }
  static void TearDownTestSuite() {
    delete g_chart;
    g_chart = nullptr;
  }

  // Gives each test the same starting point: safety depth 10 m, shallow-water depth 2 m, offset
  // +0.5 m and highlight on. The expected results in the tables are worked out from these numbers,
  // so changing one here changes many of them.
  void SetUp() override {
    ASSERT_TRUE(g_chart->file) << "the chart writer failed";
    presentation_ = g_chart->file->GetPresentation();
    ASSERT_TRUE(presentation_);
    // The presentation belongs to the shared chart and the text-theme test overwrites its theme,
    // so the original is kept for TearDown().
    themeType_ = presentation_->m_themeType;
    // The symbology assets are a singleton that outlives a test. Clearing them stops a hatch made
    // for an earlier test's theme from being handed out here.
    DuzS52SymbologyAssets::instance()->clear();
    options_->setSafetyDepth(10.0);
    options_->setShallowWaterDepth(2.0);
    options_->setOffsetMeters(0.5);
    options_->enableSymbolHighlight();
    assets_ = DuzRenderAssetsPtr::create(presentation_, DuzSettingsPtr::create(), QImage(16, 16, QImage::Format_ARGB32));
    // The assets share the options object. Changing a setting through options_ takes effect at
    // once, but pointing options_ at a new object needs another call of SetViewOptions().
    assets_->SetViewOptions(options_);
  }
  // Google Test calls this even when SetUp() failed an assertion, so the presentation may still be
  // null.
  void TearDown() override {
    // Puts back the theme that a test may have changed on the shared presentation.
    if (presentation_) presentation_->m_themeType = themeType_;
    DuzS52SymbologyAssets::instance()->clear();
    DuzS52SymbologyStore::instance()->Clear();
  }

  // Takes the index that the chart script printed and looks it up in the presentation's own colour
  // table, so expected colours follow the chart's theme instead of being written out here.
  static QColor Colour(const char* token) {
    const DuzPresentationPtr p = g_chart->file->GetPresentation();
    return *p->m_colorTable->Color(static_cast<Int16>(duz_test::At(g_chart->printed, token)));
  }

  // A tile of the chart at (x, y, 12) that keeps the items added to it.
  static DuzVectorTilePtr TileAt(int x, int y) {
    DuzVectorTilePtr tile = DuzVectorTile::Create();
    tile->m_tileId = DuzTileId(x, y, 12);
    tile->m_duzFile = g_chart->file;
    return tile;
  }

  // The symbol an item shows, by its pixels; "?" for none of the hazard symbols.
  std::string SymbolOf(const DuzRenderItem& item) const {
    // An item without an image gives a text that is no symbol name, so it cannot be mistaken for a
    // match or for an unknown symbol.
    if (!item.m_renderImageInfo || !item.m_renderImageInfo->m_image) return "(no image)";
    for (const char* name : kSymbols) {
      // The reference image is made from the same chart and compared by QImage equality, so size
      // as well as pixels have to agree. Tests that alter the scale factors compare widths
      // instead.
      const int index = presentation_->GetSvgVectorSymbol(QString::fromLatin1(name));
      const DuzQImagePtr image = presentation_->GetIconImageFromSvg(static_cast<UInt32>(index), 1.0f, true, true);
      if (image && *image == *item.m_renderImageInfo->m_image) return name;
    }
    return "?";
  }

  // The tile's items as "NAME" or "NAME@metres" (the label's depth), in order.
  std::string Items(const DuzVectorTilePtr& tile) const {
    std::string out;
    // A tile to which nothing was added may have no item list. It reads the same as an empty one.
    if (!tile->m_encRenderItems) return out;
    for (const DuzRenderItem& item : *tile->m_encRenderItems) {
      if (!out.empty()) out += ' ';
      out += SymbolOf(item);
      if (item.m_hasDepth) {
        char text[32];
        // Two decimals hide the smallest step used in the tables: 9.5001 m plus 0.5 m prints as
        // 10.00, like 9.5 m does. In those cases it is the symbol name that shows which side of
        // the limit the depth fell on.
        std::snprintf(text, sizeof text, "@%.2f", item.m_duzDepth.Meters());
        out += text;
      }
    }
    return out;
  }

  // Fetches an area pattern by name without going through a depth procedure, as the reference for
  // their brushes. It returns a null image when there is no brush, so callers assert that it is
  // not null. Otherwise two missing patterns would compare equal.
  QImage PatternTexture(const char* name) const {
    DuzS52SymbologyAP pattern(assets_, QString::fromLatin1(name));
    const QBrushPtr brush = pattern.GetBrush(1.0, assets_, DuzFeaturePtr(), true);
    return brush ? brush->textureImage() : QImage();
  }

  DuzPresentationPtr presentation_;
  DuzThemeType themeType_ = DuzThemeType_Unknown;
  DuzViewOptionsPtr options_ = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets_;
  // Only has to be a valid paint device. NotingGeometry paints nothing on it and no test looks at
  // its pixels.
  QImage canvas_{64, 64, QImage::Format_ARGB32};
};

// A painter over the canvas that scales by 2, as a tile drawn at twice its size.
struct ScaledPainter {
  // The factor 2 gives the brushes something to undo: the tests expect a texture brush to come
  // back with a scale of 0.5. A paint device takes one active painter at a time, so the tests keep
  // this object in a block of its own and the painter ends with the block.
  explicit ScaledPainter(QImage& canvas) : painter(&canvas) { painter.setTransform(QTransform::fromScale(2, 2)); }
  QPainter painter;
};

}  // namespace

// ---- DEPVAL02 and UDWHAZ04 -----------------------------------------------------------------

// The least depth is the surrounding depth area's DRVAL1 (kdrva1); with an
// EXPSOU it becomes the seabed depth instead, except for an always-submerged
// object within or deeper than the range. An unsurveyed area has neither.
TEST_F(S52CsDepth, DepthOfAnObjectWithoutSounding) {
  // NaN metres stand for "no depth" both in an attribute and in an expected result.
  const double none = std::nan("");
  struct Case {
    const char* what;
    UInt16 objl;
    std::vector<Attribute> attributes;
    // Expected depth in metres. NaN means that the result has to be invalid.
    double seabed;
    double least;
  };
  // A kdrva1 of 12 m with EXPSOU 1 and WATLEV 3 keeps both depths at 12 m. EXPSOU 2 with WATLEV 3,
  // or EXPSOU 1 with WATLEV 4, moves the value to the seabed and clears the least depth.
  const Attribute kdrva1 = Metres(DuzEncAttributeAcronym_kdrva1, 12.0);
  const auto expsou = [](int v) { return Int(DuzEncAttributeAcronym_EXPSOU, v); };
  const std::vector<Case> cases = {
      {"nothing", DuzEncObjl_OBSTRN, {}, none, none},
      {"kdrva1 alone", DuzEncObjl_OBSTRN, {kdrva1}, none, 12.0},
      {"kdrva1, EXPSOU 1", DuzEncObjl_OBSTRN, {kdrva1, expsou(1)}, 12.0, none},
      {"kdrva1, EXPSOU 1, WATLEV 3", DuzEncObjl_OBSTRN, {kdrva1, expsou(1), Watlev(3)}, 12.0, 12.0},
      {"kdrva1, EXPSOU 3, WATLEV 3", DuzEncObjl_OBSTRN, {kdrva1, expsou(3), Watlev(3)}, 12.0, 12.0},
      {"kdrva1, EXPSOU 2, WATLEV 3", DuzEncObjl_OBSTRN, {kdrva1, expsou(2), Watlev(3)}, 12.0, none},
      {"kdrva1, EXPSOU 1, WATLEV 4", DuzEncObjl_WRECKS, {kdrva1, expsou(1), Watlev(4)}, 12.0, none},
      {"EXPSOU without kdrva1", DuzEncObjl_OBSTRN, {expsou(1), Watlev(3)}, none, none},
      {"kdrva1 of no depth, EXPSOU 1", DuzEncObjl_OBSTRN, {Metres(DuzEncAttributeAcronym_kdrva1, none), expsou(1)},
       none, none},
      {"unsurveyed area", DuzEncObjl_UNSARE, {kdrva1, expsou(1), Watlev(3)}, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuzS52SymbologyCS cs;
    // Both results start as valid depths, so a case that expects none passes only if the procedure
    // really overwrites them.
    DuzDepth seabed(123);
    DuzDepth least(456);
    cs.processDepval02(1, MakeFeature(DuzFeatureTypes_ENC_Point, c.objl, c.attributes), seabed, least);
    EXPECT_EQ(seabed.IsValid(), !std::isnan(c.seabed));
    EXPECT_EQ(least.IsValid(), !std::isnan(c.least));
    // Metres are compared only for a valid depth. The two checks above have already reported a
    // wrong validity.
    if (seabed.IsValid()) {
      EXPECT_DOUBLE_EQ(seabed.Meters(), c.seabed);
    }
    if (least.IsValid()) {
      EXPECT_DOUBLE_EQ(least.Meters(), c.least);
    }
  }
}

// The isolated danger: a depth at most the safety depth, highlighting on and
// a water level other than 1 and 2 (present).
TEST_F(S52CsDepth, IsolatedDangerTest) {
  // Depths are counted in ten-thousandths of a metre. The 10 m limit is therefore 100000 counts,
  // and DuzDepth(100001) is the first depth beyond it.
  struct Case {
    const char* what;
    DuzDepth depth;
    bool highlight;
    std::vector<Attribute> attributes;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"on the safety depth", DuzDepth::FromMeters(10.0), true, {Watlev(3)}, "ISODGR01"},
      {"just deeper", DuzDepth(100001), true, {Watlev(3)}, ""},
      {"shallower", DuzDepth::FromMeters(9.9999), true, {Watlev(4)}, "ISODGR01"},
      {"drying", DuzDepth::FromMeters(-15.0), true, {Watlev(5)}, "ISODGR01"},
      {"no depth", DuzDepth(), true, {Watlev(3)}, ""},
      {"highlight off", DuzDepth::FromMeters(5.0), false, {Watlev(3)}, ""},
      {"WATLEV 1", DuzDepth::FromMeters(5.0), true, {Watlev(1)}, ""},
      {"WATLEV 2", DuzDepth::FromMeters(5.0), true, {Watlev(2)}, ""},
      {"WATLEV 7", DuzDepth::FromMeters(5.0), true, {Watlev(7)}, "ISODGR01"},
      {"no WATLEV", DuzDepth::FromMeters(5.0), true, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in both directions, because the options object is shared by the cases and would
    // otherwise keep the setting of the one before.
    c.highlight ? options_->enableSymbolHighlight() : options_->disableSymbolHighlight();
    DuzS52SymbologyCS cs;
    const DuzFeaturePtr feature = MakeFeature(DuzFeatureTypes_ENC_Point, DuzEncObjl_OBSTRN, c.attributes);
    // The depth is handed in directly. VALSOU and the water-level offset play no part here, unlike
    // in the point and area tests that reach this procedure through OBSTRN06 or WRECKS04.
    EXPECT_EQ(cs.processUdwhaz04(1, assets_, feature, NotingGeometryPtr::create(DuzGeometryType_Point), TileAt(1, 0),
                                 c.depth),
              c.result);
  }
  // A safety depth of no depth compares false with everything.
  options_->setSafetyDepth(std::nan(""));
  DuzS52SymbologyCS cs;
  EXPECT_EQ(cs.processUdwhaz04(1, assets_, MakeFeature(DuzFeatureTypes_ENC_Point, DuzEncObjl_OBSTRN, {Watlev(3)}),
                               NotingGeometryPtr::create(DuzGeometryType_Point), TileAt(1, 0),
                               DuzDepth::FromMeters(-15.0)),
            "");
}

// ---- DEPARE02 ------------------------------------------------------------------------------

namespace {
// What m_brush is expected to hold. None means a null brush, which covers an ordinary area and
// also a drying one that the offset lifts to the datum, so the drying flag is checked separately.
enum class Fill { None, Land, WaterLevelHatch, DredgedPattern };
}  // namespace

// What the procedure decides for depth and dredged areas, and what its class
// hands the geometry: the ordinary depth-area drawing, or its own pen and
// brush with the drying hatch laid over a drying area.
TEST_F(S52CsDepth, DepthAreas) {
  const double none = std::nan("");
  struct Case {
    const char* what;
    Int32 type;
    UInt16 objl;
    // An empty optional leaves the attribute off the feature, while NaN writes it without a depth.
    // The two take different paths into the procedure, although neither leads to a fill.
    std::optional<double> drval1;
    std::optional<double> drval2;
    // Water-level offset in metres, added to DRVAL1 to decide on the land fill.
    double offset;
    // Follows from the charted DRVAL1 alone. At -0.5 m the area is drying whatever the offset, and
    // so gets the hatch.
    bool drying;
    // For a drying area this depends on DRVAL1 plus the offset: -0.5 + 0.4999 = -0.0001 is still
    // below zero and gives land, while -0.5 + 0.5 = 0 gives none. For the others DRVAL2 is
    // compared with the shallow-water depth of 2 m: 2.0 gets the hatch and 2.0001 does not.
    Fill fill;
    // Dredged areas get their pen and pattern even without depth attributes.
    bool dredgedPen;
  };
  const Int32 depare = DuzFeatureTypes_ENC_DEPARE;
  const Int32 area = DuzFeatureTypes_ENC_AREA;
  const std::vector<Case> cases = {
      {"drying, the offset covers it", depare, DuzEncObjl_DEPARE, -0.5, 1.0, 1.0, true, Fill::None, false},
      {"drying, no offset", depare, DuzEncObjl_DEPARE, -0.5, 1.0, 0.0, true, Fill::Land, false},
      {"drying, offset of no depth", depare, DuzEncObjl_DEPARE, -0.5, 1.0, none, true, Fill::None, false},
      {"drying, offset just short", depare, DuzEncObjl_DEPARE, -0.5, 1.0, 0.4999, true, Fill::Land, false},
      {"drying, offset on the level", depare, DuzEncObjl_DEPARE, -0.5, 1.0, 0.5, true, Fill::None, false},
      {"just drying", depare, DuzEncObjl_DEPARE, -0.0001, 1.0, 0.0, true, Fill::Land, false},
      {"DRVAL1 0 is not drying", depare, DuzEncObjl_DEPARE, 0.0, 3.0, 0.0, false, Fill::None, false},
      {"shallow", depare, DuzEncObjl_DEPARE, 0.0, 1.0, 0.0, false, Fill::WaterLevelHatch, false},
      {"DRVAL2 on the shallow depth", depare, DuzEncObjl_DEPARE, 0.0, 2.0, 0.0, false, Fill::WaterLevelHatch, false},
      {"DRVAL2 just deeper", depare, DuzEncObjl_DEPARE, 0.0, 2.0001, 0.0, false, Fill::None, false},
      {"ordinary", depare, DuzEncObjl_DEPARE, 0.0, 3.0, 0.0, false, Fill::None, false},
      {"DEPARE area type", area, DuzEncObjl_DEPARE, 0.0, 1.0, 0.0, false, Fill::WaterLevelHatch, false},
      {"type 16 without class", depare, 0xFFFF, -0.5, 1.0, 0.0, true, Fill::Land, false},
      {"without DRVAL2", depare, DuzEncObjl_DEPARE, -0.5, std::nullopt, 0.0, false, Fill::None, false},
      {"without DRVAL1", depare, DuzEncObjl_DEPARE, std::nullopt, 1.0, 0.0, false, Fill::None, false},
      {"DRVAL2 of no depth", depare, DuzEncObjl_DEPARE, 0.0, none, 0.0, false, Fill::None, false},
      {"dredged", area, DuzEncObjl_DRGARE, -0.5, 1.0, 0.0, false, Fill::DredgedPattern, true},
      {"dredged without depths", area, DuzEncObjl_DRGARE, std::nullopt, std::nullopt, 0.0, false,
       Fill::DredgedPattern, true},
      {"another class", area, DuzEncObjl_OBSTRN, -0.5, 1.0, 0.0, false, Fill::None, false},
  };
  // Taken once before the loop, as the pattern depends on neither the offset nor the attributes.
  const QImage dredged = PatternTexture("DRGARE01");
  ASSERT_FALSE(dredged.isNull());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Changes the object that the assets already hold, so it needs no new SetViewOptions().
    options_->setOffsetMeters(c.offset);
    std::vector<Attribute> attributes;
    if (c.drval1) attributes.push_back(Metres(DuzEncAttributeAcronym_DRVAL1, *c.drval1));
    if (c.drval2) attributes.push_back(Metres(DuzEncAttributeAcronym_DRVAL2, *c.drval2));
    const DuzFeaturePtr feature = MakeFeature(c.type, c.objl, attributes);
    const auto geometry = NotingGeometryPtr::create(DuzGeometryType_Area);
    DuzS52SymbologyDepare02 depare02;
    // PreRender() makes the decision and stores it in the object. Render() further down only turns
    // it into a call on the geometry, so the same object has to go through both, in this order.
    depare02.PreRender(7, assets_, feature, geometry, TileAt(1, 0), 1.0);
    EXPECT_TRUE(depare02.m_processed);
    EXPECT_EQ(depare02.m_dryingArea, c.drying);
    EXPECT_FALSE(depare02.m_image);  // no RESTRN, no restriction symbol

    // Fetched from the cache that PreRender() used, with no clearing in between. The pointer
    // comparison for the shallow hatch relies on that.
    const QBrushPtr hatch = DuzS52SymbologyAssets::instance()->WaterLevelOffsetAreaBrush(assets_);
    ASSERT_TRUE(hatch);
    switch (c.fill) {
      case Fill::None:
        EXPECT_FALSE(depare02.m_brush);
        break;
      case Fill::Land:
        ASSERT_TRUE(depare02.m_brush);
        EXPECT_EQ(depare02.m_brush->style(), Qt::SolidPattern);
        EXPECT_EQ(Rgba(depare02.m_brush->color().rgba()), Rgba(Colour("LANDA").rgba()));  // opaque
        break;
      case Fill::WaterLevelHatch:
        EXPECT_EQ(depare02.m_brush, hatch);  // the shared brush itself
        break;
      case Fill::DredgedPattern:
        ASSERT_TRUE(depare02.m_brush);
        EXPECT_EQ(depare02.m_brush->textureImage(), dredged);
        break;
    }
    if (c.dredgedPen) {
      ASSERT_TRUE(depare02.m_pen);
      EXPECT_EQ(depare02.m_pen->style(), Qt::CustomDashLine);
      EXPECT_EQ(depare02.m_pen->width(), 1);
      EXPECT_EQ(Rgba(depare02.m_pen->color().rgba()), Rgba(Colour("CHGRF").rgba()));
    } else {
      EXPECT_FALSE(depare02.m_pen);
    }

    {
      ScaledPainter scaled(canvas_);
      // The scale 1.5 is an arbitrary value that can be recognised in the call. It is passed on as
      // it is for ordinary drawing and multiplied by 256 for the procedure's own.
      depare02.Render(scaled.painter, 1.5, assets_, feature, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr());
    }
    ASSERT_EQ(geometry->calls.size(), 1u);
    const NotingGeometry::Call& call = geometry->calls[0];
    // With no drying, fill or pen decided, the class falls back on the ordinary overload. A drying
    // area without land fill does not end up here, because its hatch still needs the procedure's
    // own drawing.
    if (!c.drying && c.fill == Fill::None && !c.dredgedPen) {
      // The ordinary depth area, shaded by the view's rules.
      EXPECT_FALSE(call.assets);
      EXPECT_EQ(call.pass, 0);
      EXPECT_DOUBLE_EQ(call.scale, 1.5);
      continue;
    }
    ASSERT_TRUE(call.assets);
    // The ENC drawing works in tile pixels: 256 times 1.5 gives 384.
    EXPECT_DOUBLE_EQ(call.scale, 256.0 * 1.5);
    EXPECT_EQ(call.assets->m_pen, depare02.m_pen);
    EXPECT_EQ(call.assets->m_renderAssets, assets_);
    if (c.drying) {
      const QBrushPtr drying = DuzS52SymbologyAssets::instance()->DryingAreaBrush(assets_);
      ASSERT_TRUE(drying);
      ASSERT_TRUE(call.assets->m_overlayBrush);
      // Textures are compared instead of pointers, because the overlay is a brush of its own that
      // carries a transform.
      EXPECT_EQ(call.assets->m_overlayBrush->textureImage(), drying->textureImage());
      // The painter scales by 2, and the brush undoes it with 1/2, so the hatch keeps its pixel
      // size when the tile is stretched.
      EXPECT_DOUBLE_EQ(call.assets->m_overlayBrush->transform().m11(), 0.5);
      // The box covers one tile of the texture from the origin, so it follows the size of the
      // hatch image.
      EXPECT_EQ(call.assets->m_overlayViewBox, QRect(QPoint(0, 0), drying->textureImage().size()));
      EXPECT_TRUE(drying->transform().isIdentity());  // the shared hatch is left as it is
      // The land fill as decided, without transform or view box.
      EXPECT_EQ(call.assets->m_brush, depare02.m_brush);
      EXPECT_FALSE(call.assets->hasViewBox());
    } else {
      EXPECT_FALSE(call.assets->m_overlayBrush);
      ASSERT_TRUE(call.assets->m_brush);
      // The decided brush is copied before it gets its transform, so it is the texture that has to
      // match, not the pointer. The check that the original still has an identity transform
      // confirms the copy.
      EXPECT_EQ(call.assets->m_brush->textureImage(), depare02.m_brush->textureImage());
      EXPECT_DOUBLE_EQ(call.assets->m_brush->transform().m11(), 0.5);
      EXPECT_EQ(call.assets->m_viewBox, QRect(QPoint(0, 0), depare02.m_brush->textureImage().size()));
      EXPECT_TRUE(depare02.m_brush->transform().isIdentity());
    }
  }
}

// A text theme (the unit asks for "..._Small-Text_Day_..." themes) keeps the
// shared hatches: a drying area gets its land fill and the hatch over it.
TEST_F(S52CsDepth, DryingAreaOfATextThemeKeepsTheSharedHatch) {
  // Two kinds of text theme are combined with Day. The flags are cast through byte because the
  // combined value need not be a named enumerator.
  for (const byte type : {byte{DuzThemeType_Text | DuzThemeType_Day}, byte{DuzThemeType_LargeText | DuzThemeType_Day}}) {
    SCOPED_TRACE(static_cast<int>(type));
    // Written to the presentation of the shared chart. TearDown() puts the old theme back.
    presentation_->m_themeType = static_cast<DuzThemeType>(type);
    // Drops the hatches cached under the theme before, so that the next request is answered for
    // the text theme.
    DuzS52SymbologyAssets::instance()->clear();
    const QBrushPtr hatch = DuzS52SymbologyAssets::instance()->DryingAreaBrush(assets_);
    ASSERT_TRUE(hatch);
    // The 0.5 m offset of SetUp() would lift DRVAL1 from -0.5 to 0 and leave no land fill to
    // check.
    options_->setOffsetMeters(0.0);

    const DuzFeaturePtr drying = MakeFeature(DuzFeatureTypes_ENC_DEPARE, DuzEncObjl_DEPARE,
                                             {Metres(DuzEncAttributeAcronym_DRVAL1, -0.5),
                                              Metres(DuzEncAttributeAcronym_DRVAL2, 1.0)});
    auto geometry = NotingGeometryPtr::create(DuzGeometryType_Area);
    DuzS52SymbologyDepare02 depare02;
    depare02.PreRender(7, assets_, drying, geometry, TileAt(1, 0), 1.0);
    EXPECT_TRUE(depare02.m_dryingArea);
    ASSERT_TRUE(depare02.m_brush);
    {
      ScaledPainter scaled(canvas_);
      depare02.Render(scaled.painter, 1.0, assets_, drying, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr());
    }
    ASSERT_EQ(geometry->calls.size(), 1u);
    ASSERT_TRUE(geometry->calls[0].assets);
    ASSERT_TRUE(geometry->calls[0].assets->m_overlayBrush);
    EXPECT_EQ(geometry->calls[0].assets->m_overlayBrush->textureImage(), hatch->textureImage());
    EXPECT_EQ(geometry->calls[0].assets->m_brush, depare02.m_brush);
  }
}

// A shallow-water depth of no depth makes no area shallow, however shallow
// its DRVAL2 (the difference of the raw counts would wrap to below zero).
TEST_F(S52CsDepth, ShallowWaterDepthOfNoDepthMakesNothingShallow) {
  // Overrides the 2 m of SetUp(), under which a DRVAL2 of 0 or 1 m would get the shallow hatch.
  // The assertion that follows makes sure that NaN really is stored as no depth, since the rest of
  // the test depends on it.
  options_->setShallowWaterDepth(std::nan(""));
  ASSERT_FALSE(options_->shallowWaterDepth().IsValid());
  for (const double drval2 : {0.0, 1.0, 3.0}) {
    SCOPED_TRACE(drval2);
    DuzS52SymbologyDepare02 depare02;
    depare02.PreRender(7, assets_,
                       MakeFeature(DuzFeatureTypes_ENC_DEPARE, DuzEncObjl_DEPARE,
                                   {Metres(DuzEncAttributeAcronym_DRVAL1, 0.0),
                                    Metres(DuzEncAttributeAcronym_DRVAL2, drval2)}),
                       NotingGeometryPtr::create(DuzGeometryType_Area), TileAt(1, 0), 1.0);
    EXPECT_FALSE(depare02.m_brush);
    EXPECT_FALSE(depare02.m_dryingArea);
  }
}

// A restricted depth area gets the restriction symbol as its area image; an
// ordinary one is drawn the ordinary way, without it.
TEST_F(S52CsDepth, RestrictionSymbolOfADepthArea) {
  // With the 0.5 m offset of SetUp() the drying case would sit exactly on the datum. Zero keeps it
  // at -0.5 m, so it also has a land fill.
  options_->setOffsetMeters(0.0);
  // The symbol that RESTRN 7 is expected to lead to. A negative index would mean that the
  // dictionary lacks it, and the cast below would turn that into a huge number.
  const int index = presentation_->GetSvgVectorSymbol(QStringLiteral("ENTRES51"));
  ASSERT_GE(index, 0);
  const DuzQImagePtr entry = presentation_->GetIconImageFromSvg(static_cast<UInt32>(index), 1.0f, true, true);
  ASSERT_TRUE(entry);
  struct Case {
    const char* what;
    double drval1;
    bool ordinary;
  };
  for (const Case& c : std::vector<Case>{{"drying", -0.5, false}, {"ordinary", 0.0, true}}) {
    SCOPED_TRACE(c.what);
    const DuzFeaturePtr feature =
        MakeFeature(DuzFeatureTypes_ENC_DEPARE, DuzEncObjl_DEPARE,
                    {Metres(DuzEncAttributeAcronym_DRVAL1, c.drval1), Metres(DuzEncAttributeAcronym_DRVAL2, 3.0),
                     Int(DuzEncAttributeAcronym_RESTRN, 7)});
    const auto geometry = NotingGeometryPtr::create(DuzGeometryType_Area);
    const DuzVectorTilePtr tile = TileAt(1, 0);
    DuzS52SymbologyDepare02 depare02;
    depare02.PreRender(7, assets_, feature, geometry, tile, 1.0);
    // The image is decided in both cases. What differs is whether Render() uses it.
    ASSERT_TRUE(depare02.m_image);
    EXPECT_EQ(*depare02.m_image, *entry);
    EXPECT_EQ(Items(tile), "");  // drawn with the area, not placed as an item
    {
      ScaledPainter scaled(canvas_);
      depare02.Render(scaled.painter, 1.0, assets_, feature, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr());
    }
    ASSERT_EQ(geometry->calls.size(), 1u);
    // An ordinary area goes to the overload that takes no ENC assets, so there is nothing through
    // which the image could reach the geometry.
    if (c.ordinary) {
      EXPECT_FALSE(geometry->calls[0].assets);
    } else {
      ASSERT_TRUE(geometry->calls[0].assets);
      EXPECT_EQ(geometry->calls[0].assets->m_areaImage, depare02.m_image);
    }
  }
}

// ---- OBSTRN06 and WRECKS04 on points -------------------------------------------------------

// The symbols placed for obstruction, rock and wreck points, in order, with
// the depth each label shows (VALSOU plus the water-level offset). Safety
// depth 10 m, offset +0.5 m and symbol highlight on unless a case says else.
TEST_F(S52CsDepth, HazardPoints) {
  const double none = std::nan("");
  struct Case {
    const char* what;
    UInt16 objl;
    std::vector<Attribute> attributes;
    // The exact result of Items(), in which the isolated-danger symbol comes before the hazard's
    // own. An empty text means that nothing is placed.
    const char* items;
    // Runs after the defaults of the loop, so a case states only what differs. An empty function
    // leaves them alone.
    std::function<void(DuzViewOptions&)> settings;
    // Category bits of the feature. With 0x10 the feature is hidden when no category is displayed,
    // while 0 means that it belongs to none and stays visible.
    UInt32 categories;
  };
  const auto highlightOff = [](DuzViewOptions& o) { o.disableSymbolHighlight(); };
  const auto hidden = [](DuzViewOptions& o) { o.setDisplayCategories(0); };
  // Forced hazards bring back a hidden feature only when it is shallow enough: at 5 m it shows, at
  // 12 m with a 10 m safety depth it does not. The isolated-danger symbol is separate from this
  // and appears for a hidden 5 m obstruction even when nothing is forced.
  const auto hiddenForced = [](DuzViewOptions& o) {
    o.setDisplayCategories(0);
    o.enableForcedHazards();
  };
  // The filter is compared with the sounding plus the offset: 4.5 + 0.5 = 5.0 m is on the bound
  // and stays, 4.5001 m goes just past it and is dropped.
  const auto upToFive = [](DuzViewOptions& o) {
    o.addEncDepthFilter(DuzEncObjl_OBSTRN, DuzDepthRange(DuzDepth(0), DuzDepth::FromMeters(5.0)));
  };
  const auto upToFiveForced = [](DuzViewOptions& o) {
    o.addEncDepthFilter(DuzEncObjl_OBSTRN, DuzDepthRange(DuzDepth(0), DuzDepth::FromMeters(5.0)));
    o.enableForcedHazards();
  };
  // A sum with no depth is no depth, so a 5 m obstruction gets neither a label nor a danger symbol
  // and is shown as OBSTRN01. The isolated-danger symbol goes too, though the same WATLEV without
  // any VALSOU has it.
  const auto noOffset = [](DuzViewOptions& o) { o.setOffsetMeters(std::nan("")); };
  // Captures the number by value, since the returned function runs long after this call has ended.
  const auto safety = [](double m) { return [m](DuzViewOptions& o) { o.setSafetyDepth(m); }; };
  // Without VALSOU, this attribute and EXPSOU supply the depth through DEPVAL02. A least depth of
  // 3 m is then a danger under the 10 m safety depth and one of 30 m is not.
  const auto kdrva1 = [](double m) { return Metres(DuzEncAttributeAcronym_kdrva1, m); };
  const Attribute expsou1 = Int(DuzEncAttributeAcronym_EXPSOU, 1);
  const Attribute foul = Int(DuzEncAttributeAcronym_CATOBS, 6);
  const UInt16 obstrn = DuzEncObjl_OBSTRN;
  const UInt16 rock = DuzEncObjl_UWTROC;
  const UInt16 wreck = DuzEncObjl_WRECKS;
  // Two limits meet in this table. The safety depth is compared after the offset: 9.5 + 0.5 = 10.0
  // m is still DANGER01. The 20 m limit for wrecks without WATLEV applies to the sounding itself:
  // 20.0 m gives DANGER01 though its label reads 20.50. For wrecks over a known seabed 66 m is
  // taken off, but not below 20.1 m: 100 - 66 = 34, and 80 - 66 = 14 becomes 20.1. At -214700 m,
  // or -2147000000 counts, taking off 660000 more would pass the lower end of 32 bits.
  const std::vector<Case> cases = {
      // Obstructions with a sounding.
      {"5.0 m, WATLEV 3", obstrn, {Valsou(5.0), Watlev(3)}, "ISODGR01 DANGER01@5.50", {}, 0},
      {"12.0 m, WATLEV 3", obstrn, {Valsou(12.0), Watlev(3)}, "DANGER02@12.50", {}, 0},
      {"5.0 m, highlight off", obstrn, {Valsou(5.0), Watlev(3)}, "DANGER01@5.50", highlightOff, 0},
      {"on the safety depth", obstrn, {Valsou(9.5), Watlev(3)}, "ISODGR01 DANGER01@10.00", {}, 0},
      {"just deeper", obstrn, {Valsou(9.5001), Watlev(3)}, "DANGER02@10.00", {}, 0},
      {"WATLEV 1", obstrn, {Valsou(5.0), Watlev(1)}, "OBSTRN11", {}, 0},
      {"WATLEV 2", obstrn, {Valsou(5.0), Watlev(2)}, "OBSTRN11", {}, 0},
      {"WATLEV 4", obstrn, {Valsou(5.0), Watlev(4)}, "ISODGR01 DANGER03@5.50", {}, 0},
      {"WATLEV 5", obstrn, {Valsou(5.0), Watlev(5)}, "ISODGR01 DANGER03@5.50", {}, 0},
      {"no WATLEV", obstrn, {Valsou(5.0)}, "DANGER01@5.50", {}, 0},
      {"foul area", obstrn, {Valsou(5.0), foul}, "DANGER02@5.50", {}, 0},
      {"offset of no depth", obstrn, {Valsou(5.0), Watlev(3)}, "OBSTRN01", noOffset, 0},
      {"VALSOU of no depth", obstrn, {Valsou(none), Watlev(4)}, "OBSTRN03", {}, 0},
      // Obstructions without a sounding.
      {"no sounding, WATLEV 3", obstrn, {Watlev(3)}, "ISODGR01 OBSTRN01", {}, 0},
      {"no sounding, WATLEV 1", obstrn, {Watlev(1)}, "OBSTRN11", {}, 0},
      {"no sounding, WATLEV 5", obstrn, {Watlev(5)}, "ISODGR01 OBSTRN03", {}, 0},
      {"no sounding, foul area", obstrn, {foul, Watlev(1)}, "OBSTRN01", {}, 0},
      {"no sounding, WATLEV 6", obstrn, {Watlev(6)}, "", {}, 0},
      {"no sounding, nothing", obstrn, {}, "", {}, 0},
      {"least depth 3 m", obstrn, {kdrva1(3.0), expsou1, Watlev(3)}, "ISODGR01 OBSTRN01", {}, 0},
      {"least depth 30 m", obstrn, {kdrva1(30.0), expsou1, Watlev(3)}, "OBSTRN01", {}, 0},
      // Rocks.
      {"rock, WATLEV 3", rock, {Watlev(3)}, "UWTROC03", highlightOff, 0},
      {"rock, WATLEV 4", rock, {Watlev(4)}, "UWTROC04", highlightOff, 0},
      {"rock, WATLEV 3, highlight", rock, {Watlev(3)}, "ISODGR01 UWTROC03", {}, 0},
      {"rock 5.0 m, WATLEV 3", rock, {Valsou(5.0), Watlev(3)}, "ISODGR01 DANGER01@5.50", {}, 0},
      {"rock 5.0 m, WATLEV 5", rock, {Valsou(5.0), Watlev(5)}, "ISODGR01 UWTROC04", {}, 0},
      {"rock 12.0 m", rock, {Valsou(12.0), Watlev(5)}, "DANGER02@12.50", {}, 0},
      // Hidden categories.
      {"hidden, forced, 5.0 m", obstrn, {Valsou(5.0)}, "DANGER01@5.50", hiddenForced, 0x10},
      {"hidden, forced, 12.0 m", obstrn, {Valsou(12.0)}, "", hiddenForced, 0x10},
      {"hidden, not forced, 5.0 m", obstrn, {Valsou(5.0)}, "", hidden, 0x10},
      {"hidden, forced, 12.0 m, WATLEV 3", obstrn, {Valsou(12.0), Watlev(3)}, "", hiddenForced, 0x10},
      {"hidden, 5.0 m, isolated danger", obstrn, {Valsou(5.0), Watlev(3)}, "ISODGR01", hidden, 0x10},
      {"no categories", obstrn, {Valsou(5.0)}, "DANGER01@5.50", hidden, 0},
      // Depth filters.
      {"filtered out, 8.0 m", obstrn, {Valsou(8.0)}, "", upToFive, 0},
      {"filtered in, 3.0 m", obstrn, {Valsou(3.0)}, "DANGER01@3.50", upToFive, 0},
      {"filter bound, 4.5 m", obstrn, {Valsou(4.5)}, "DANGER01@5.00", upToFive, 0},
      {"filter just out, 4.5001 m", obstrn, {Valsou(4.5001)}, "", upToFive, 0},
      {"filtered out but forced", obstrn, {Valsou(8.0)}, "DANGER01@8.50", upToFiveForced, 0},
      {"filtered out, forced, deeper than safety", obstrn, {Valsou(12.0)}, "", upToFiveForced, 0},
      // Wrecks.
      {"wreck 1/3", wreck, {Catwrk(1), Watlev(3)}, "WRECKS04", {}, 0},
      {"wreck 4/3", wreck, {Catwrk(4), Watlev(3)}, "WRECKS05", highlightOff, 0},
      {"wreck 4/3, highlight", wreck, {Catwrk(4), Watlev(3)}, "ISODGR01 WRECKS05", {}, 0},
      {"wreck 4/4", wreck, {Catwrk(4), Watlev(4)}, "WRECKS01", highlightOff, 0},
      {"wreck 2/3", wreck, {Catwrk(2), Watlev(3)}, "WRECKS05", highlightOff, 0},
      {"wreck 5", wreck, {Catwrk(5)}, "WRECKS01", {}, 0},
      {"wreck 2/1", wreck, {Catwrk(2), Watlev(1)}, "WRECKS01", {}, 0},
      {"wreck, nothing", wreck, {}, "WRECKS05", {}, 0},
      {"wreck, WATLEV 3 only", wreck, {Watlev(3)}, "ISODGR01 WRECKS05", {}, 0},
      {"wreck 20.0 m", wreck, {Valsou(20.0)}, "DANGER01@20.50", {}, 0},
      {"wreck 20.0001 m", wreck, {Valsou(20.0001)}, "DANGER02@20.50", {}, 0},
      {"wreck 5.0 m, WATLEV 3", wreck, {Valsou(5.0), Watlev(3)}, "ISODGR01 DANGER01@5.50", {}, 0},
      {"wreck of no sounding", wreck, {Valsou(none), Catwrk(1), Watlev(3)}, "WRECKS04", {}, 0},
      // A non-dangerous wreck over a 100 m seabed lies at 34 m (plus the
      // offset), over an 80 m seabed at 20.1 m.
      {"wreck over 100 m, safety 34.5", wreck, {kdrva1(100.0), expsou1, Catwrk(1), Watlev(4)},
       "ISODGR01 WRECKS01", safety(34.5), 0},
      {"wreck over 100 m, safety 34.4999", wreck, {kdrva1(100.0), expsou1, Catwrk(1), Watlev(4)}, "WRECKS01",
       safety(34.4999), 0},
      {"wreck over 80 m, safety 20.6", wreck, {kdrva1(80.0), expsou1, Catwrk(1), Watlev(4)}, "ISODGR01 WRECKS01",
       safety(20.6), 0},
      {"wreck over 80 m, safety 20.5999", wreck, {kdrva1(80.0), expsou1, Catwrk(1), Watlev(4)}, "WRECKS01",
       safety(20.5999), 0},
      {"wreck over 86.2 m, safety 20.6", wreck, {kdrva1(86.2), expsou1, Catwrk(1), Watlev(4)}, "WRECKS01",
       safety(20.6), 0},
      // A seabed far above the datum leaves the wreck at 20.1 m: the
      // clearance is not taken from it (the difference would wrap).
      {"wreck over -214700 m, safety 20.6", wreck, {kdrva1(-214700.0), expsou1, Catwrk(1), Watlev(4)},
       "ISODGR01 WRECKS01", safety(20.6), 0},
      {"wreck with least depth", wreck, {kdrva1(3.0), expsou1, Catwrk(1), Watlev(3)}, "ISODGR01 WRECKS04", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh object for each case, because the settings functions add filters and flags that
    // nothing here removes again.
    options_ = DuzViewOptionsPtr::create();
    options_->setSafetyDepth(10.0);
    options_->setOffsetMeters(0.5);
    options_->enableSymbolHighlight();
    if (c.settings) c.settings(*options_);
    // The assets still hold the options of the case before, so the new object has to be handed
    // over.
    assets_->SetViewOptions(options_);

    const DuzFeaturePtr feature = MakeFeature(DuzFeatureTypes_ENC_Point, c.objl, c.attributes, c.categories);
    const auto geometry = NotingGeometryPtr::create(DuzGeometryType_Point);
    const DuzVectorTilePtr tile = TileAt(2, 2);
    // Held by the base class so that one body tests both procedures. Rocks go to OBSTRN06 together
    // with the obstructions.
    QSharedPointer<DuzS52SymbologyCS> cs;
    if (c.objl == DuzEncObjl_WRECKS) {
      cs = QSharedPointer<DuzS52SymbologyWrecks04>::create();
    } else {
      cs = QSharedPointer<DuzS52SymbologyObstrn06>::create();
    }
    cs->PreRender(3, assets_, feature, geometry, tile, 1.0);
    EXPECT_TRUE(cs->m_processed);
    EXPECT_EQ(Items(tile), c.items);
    // Points keep no pen: their class draws nothing for them.
    EXPECT_FALSE(cs->m_pen);
    {
      ScaledPainter scaled(canvas_);
      cs->Render(scaled.painter, 1.0, assets_, feature, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr());
    }
    // The symbols are already in the tile as items. A call here would draw the hazard a second
    // time.
    EXPECT_TRUE(geometry->calls.empty());
  }
}

// A hazard symbol with a depth label is sized with the texts, one without
// with the symbols (the presentation's symbol cache emptied before each
// render, as a theme change does).
TEST_F(S52CsDepth, LabelledHazardsFollowTheTextScaleOthersTheSymbolScale) {
  struct Case {
    const char* what;
    std::vector<Attribute> attributes;
    bool labelled;
  };
  const std::vector<Case> cases = {
      {"DANGER01 with its depth", {Valsou(5.0), Watlev(3)}, true},
      {"DANGER02 with its depth", {Valsou(12.0), Watlev(3)}, true},
      {"OBSTRN11 without", {Valsou(5.0), Watlev(1)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Renders one obstruction under the given scales and returns the width of the image it chose,
    // or -1 if it chose none. A larger width is the sign that a scale took effect.
    const auto width_at = [&](float symbolScale, float textScale) {
      options_ = DuzViewOptionsPtr::create();
      options_->setSafetyDepth(10.0);
      options_->setOffsetMeters(0.5);
      // With the highlight off, the hazard's own symbol is the one image in play.
      options_->disableSymbolHighlight();
      options_->setSymbolScaleFactor(symbolScale);
      options_->setTextScaleFactor(textScale);
      assets_->SetViewOptions(options_);
      const DuzFeaturePtr feature = MakeFeature(DuzFeatureTypes_ENC_Point, DuzEncObjl_OBSTRN, c.attributes, 0);
      const auto geometry = NotingGeometryPtr::create(DuzGeometryType_Point);
      DuzS52SymbologyObstrn06 cs;
      // An image cached at another scale would be reused and hide the effect of the new factor.
      assets_->m_presentation->m_svgIconImages.clear();
      cs.PreRender(3, assets_, feature, geometry, TileAt(2, 2), 1.0);
      // Emptied again afterwards, so that enlarged images do not stay in the shared presentation.
      // SymbolOf() in other tests takes its references from there.
      assets_->m_presentation->m_svgIconImages.clear();
      return cs.m_image ? cs.m_image->width() : -1;
    };
    const int plain = width_at(1.0f, 1.0f);
    // Rules out the -1 of a missing image, against which any real width would look like growth.
    ASSERT_GT(plain, 0);
    // The comparison with the flag checks both directions: the width has to grow for a labelled
    // symbol and must not grow for the others.
    EXPECT_EQ(width_at(1.0f, 2.0f) > plain, c.labelled) << "twice the text size";
    EXPECT_EQ(width_at(2.0f, 1.0f) > plain, !c.labelled) << "twice the symbol size";
  }
}

// A hazard's items lie at the geometry's positions, screen up, with render
// order 0 and the feature's z-order; the isolated-danger item has no label.
TEST_F(S52CsDepth, HazardItemsAtTheGeometrysPositions) {
  // Shallow and with WATLEV 3, so that it yields both items: the isolated danger and the labelled
  // DANGER01.
  const DuzFeaturePtr feature = MakeFeature(DuzFeatureTypes_ENC_Point, DuzEncObjl_OBSTRN, {Valsou(5.0), Watlev(3)});
  const auto geometry = NotingGeometryPtr::create(DuzGeometryType_Point);
  const DuzVectorTilePtr tile = TileAt(2, 2);
  DuzS52SymbologyObstrn06 obstrn06;
  // The number 42 comes back as the feature id of each item.
  obstrn06.PreRender(42, assets_, feature, geometry, tile, 1.0);
  ASSERT_TRUE(tile->m_encRenderItems);
  ASSERT_EQ(tile->m_encRenderItems->size(), 2u);
  for (const DuzRenderItem& item : *tile->m_encRenderItems) {
    EXPECT_EQ(item.m_featureId, 42);
    EXPECT_EQ(item.m_renderOrder, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(item.m_zOrder), feature->zOrder());
    // The other bits of the flags are masked off, so this pins only the orientation.
    EXPECT_EQ(static_cast<int>(item.m_pointFlags) & DuzPointFlags_ORIENTATION_MASK,
              static_cast<int>(DuzPointFlags_ORIENTATION_SCREEN_UP));
    ASSERT_TRUE(item.m_positions);
    ASSERT_EQ(item.m_positions->size(), 2u);
    EXPECT_DOUBLE_EQ((*item.m_positions)[1].m_location.x, 0.75);
  }
  // The order in the tile matters as well: the isolated danger is added first, the labelled hazard
  // second.
  EXPECT_FALSE(tile->m_encRenderItems->at(0).m_hasDepth);
  EXPECT_TRUE(tile->m_encRenderItems->at(1).m_hasDepth);
  // 5.0 m charted plus the 0.5 m offset. This compares the exact depth, where Items() would round
  // it.
  EXPECT_EQ(tile->m_encRenderItems->at(1).m_duzDepth, DuzDepth::FromMeters(5.5));
}

// ---- OBSTRN06 and WRECKS04 on lines and areas ----------------------------------------------

// Pens and fills of obstruction lines and areas and of wreck areas, and
// what their class hands the geometry.
TEST_F(S52CsDepth, HazardLinesAndAreas) {
  const double none = std::nan("");
  enum class Pen { Dotted, Dashed };
  // Expected fill: none, the FOULAR01 pattern, the shared drying hatch, or plain CHBRN.
  enum class Brush { None, Foul, Drying, Brown };
  struct Case {
    const char* what;
    UInt16 objl;
    DuzGeometryType geometry;
    std::vector<Attribute> attributes;
    Pen pen;
    Brush brush;
    const char* items;
  };
  const UInt16 obstrn = DuzEncObjl_OBSTRN;
  const UInt16 wreck = DuzEncObjl_WRECKS;
  const DuzGeometryType line = DuzGeometryType_Line;
  const DuzGeometryType area = DuzGeometryType_Area;
  // The offset of 0.5 m does not enter here: an area at 10.0 m is still foul under the 10 m safety
  // depth, though 10.5 would be deeper. Lines change from dotted to dashed just past 20.0 m. A
  // line without VALSOU stays dotted, while one whose VALSOU has no depth is dashed. The
  // isolated-danger symbol comes with the shallow wreck area that has WATLEV 3, but not with an
  // obstruction area at 9.9 m.
  const std::vector<Case> cases = {
      {"line at 25.0 m", obstrn, line, {Valsou(25.0)}, Pen::Dashed, Brush::None, ""},
      {"line without VALSOU", obstrn, line, {}, Pen::Dotted, Brush::None, ""},
      {"line at 20.0 m", obstrn, line, {Valsou(20.0)}, Pen::Dotted, Brush::None, ""},
      {"line at 20.0001 m", obstrn, line, {Valsou(20.0001)}, Pen::Dashed, Brush::None, ""},
      {"line of no depth", obstrn, line, {Valsou(none)}, Pen::Dashed, Brush::None, ""},
      {"rock line", DuzEncObjl_UWTROC, line, {Valsou(25.0)}, Pen::Dashed, Brush::None, ""},
      {"area at 5.0 m", obstrn, area, {Valsou(5.0)}, Pen::Dotted, Brush::Foul, ""},
      {"area at 10.0 m", obstrn, area, {Valsou(10.0)}, Pen::Dotted, Brush::Foul, ""},
      {"area at 10.0001 m", obstrn, area, {Valsou(10.0001)}, Pen::Dotted, Brush::None, ""},
      {"area at 9.9 m, WATLEV 3", obstrn, area, {Valsou(9.9), Watlev(3)}, Pen::Dotted, Brush::Foul, ""},
      {"area without VALSOU", obstrn, area, {}, Pen::Dotted, Brush::Foul, ""},
      {"area of no depth", obstrn, area, {Valsou(none)}, Pen::Dotted, Brush::Foul, ""},
      {"wreck area, WATLEV 4", wreck, area, {Watlev(4)}, Pen::Dotted, Brush::Drying, ""},
      {"wreck area, WATLEV 1", wreck, area, {Watlev(1)}, Pen::Dotted, Brush::Brown, ""},
      {"wreck area, WATLEV 2", wreck, area, {Watlev(2)}, Pen::Dotted, Brush::Brown, ""},
      {"wreck area, WATLEV 3", wreck, area, {Watlev(3)}, Pen::Dotted, Brush::Foul, ""},
      {"wreck area, nothing", wreck, area, {}, Pen::Dotted, Brush::Foul, ""},
      {"wreck area at 5.0 m", wreck, area, {Valsou(5.0)}, Pen::Dotted, Brush::Foul, ""},
      {"wreck area at 5.0 m, WATLEV 3", wreck, area, {Valsou(5.0), Watlev(3)}, Pen::Dotted, Brush::Foul,
       "ISODGR01"},
      {"wreck area at 12.0 m", wreck, area, {Valsou(12.0), Watlev(3)}, Pen::Dotted, Brush::None, ""},
  };
  // The reference for the foul fill. The assertion keeps two null textures from passing as equal.
  const QImage foulTexture = PatternTexture("FOULAR01");
  ASSERT_FALSE(foulTexture.isNull());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DuzFeaturePtr feature = MakeFeature(TypeOf(c.geometry), c.objl, c.attributes);
    const auto geometry = NotingGeometryPtr::create(c.geometry);
    const DuzVectorTilePtr tile = TileAt(2, 2);
    QSharedPointer<DuzS52SymbologyCS> cs;
    if (c.objl == DuzEncObjl_WRECKS) {
      cs = QSharedPointer<DuzS52SymbologyWrecks04>::create();
    } else {
      cs = QSharedPointer<DuzS52SymbologyObstrn06>::create();
    }
    cs->PreRender(3, assets_, feature, geometry, tile, 1.0);
    EXPECT_TRUE(cs->m_processed);

    // Unlike points, lines and areas have a pen in each of these cases, and Render() needs it.
    ASSERT_TRUE(cs->m_pen);
    EXPECT_EQ(cs->m_pen->style(), c.pen == Pen::Dashed ? Qt::CustomDashLine : Qt::DotLine);
    EXPECT_EQ(cs->m_pen->width(), 2);
    EXPECT_EQ(Rgba(cs->m_pen->color().rgba()), Rgba(Colour("CHBLK").rgba()));
    switch (c.brush) {
      case Brush::None:
        EXPECT_FALSE(cs->m_brush);
        break;
      case Brush::Foul:
        ASSERT_TRUE(cs->m_brush);
        EXPECT_EQ(cs->m_brush->textureImage(), foulTexture);
        break;
      case Brush::Drying:
        // The pointers have to be equal, so the procedure hands on the cached hatch and makes no
        // brush of its own.
        EXPECT_EQ(cs->m_brush, DuzS52SymbologyAssets::instance()->DryingAreaBrush(assets_));
        ASSERT_TRUE(cs->m_brush);
        break;
      case Brush::Brown: {
        ASSERT_TRUE(cs->m_brush);
        QColor brown = Colour("CHBRN");
        brown.setAlpha(64);  // transparent: not an S-52 group 1 feature
        EXPECT_EQ(Rgba(cs->m_brush->color().rgba()), Rgba(brown.rgba()));
        break;
      }
    }
    EXPECT_EQ(Items(tile), c.items);

    // Raised after PreRender(), so it cannot affect what was decided, only the scale that Render()
    // works out.
    options_->setSymbolScaleFactor(2.0f);
    {
      ScaledPainter scaled(canvas_);
      cs->Render(scaled.painter, 1.5, assets_, feature, geometry, DuzTileRenderAssetsPtr(), DuzContextPtr());
    }
    // Put back before the next case, whose PreRender() would otherwise run with doubled symbols.
    // SymbolOf() could then fail to recognise them.
    options_->setSymbolScaleFactor(1.0f);
    ASSERT_EQ(geometry->calls.size(), 1u);
    const NotingGeometry::Call& call = geometry->calls[0];
    ASSERT_TRUE(call.assets);
    // Symbol factor, tile size and the scale passed in: 2 x 256 x 1.5 = 768.
    EXPECT_DOUBLE_EQ(call.scale, 2.0 * 256.0 * 1.5);
    EXPECT_EQ(call.assets->m_pen, cs->m_pen);
    if (cs->m_brush) {
      ASSERT_TRUE(call.assets->m_brush);
      // The plain brown fill has no texture. Both images are null then, and the view box expected
      // below is empty.
      EXPECT_EQ(call.assets->m_brush->textureImage(), cs->m_brush->textureImage());
      EXPECT_DOUBLE_EQ(call.assets->m_brush->transform().m11(), 0.5);
      EXPECT_EQ(call.assets->m_viewBox, QRect(QPoint(0, 0), cs->m_brush->textureImage().size()));
      EXPECT_TRUE(cs->m_brush->transform().isIdentity());  // a shared hatch is not changed
    } else {
      EXPECT_FALSE(call.assets->m_brush);
    }
  }
}

// WRECKS04 takes points and areas only: a line throws, decides nothing and
// leaves the object unprocessed.
TEST_F(S52CsDepth, WreckLineIsRefused) {
  // Has a shallow sounding and WATLEV 3, so a point or an area with these attributes would get a
  // symbol. The empty results below are therefore due to the geometry.
  const DuzFeaturePtr feature = MakeFeature(DuzFeatureTypes_ENC_LINE, DuzEncObjl_WRECKS, {Valsou(5.0), Watlev(3)});
  const DuzVectorTilePtr tile = TileAt(2, 2);
  DuzS52SymbologyWrecks04 wrecks04;
  // Stays empty if nothing is thrown, so the comparison after the block fails in that case too.
  std::string thrown;
  try {
    wrecks04.PreRender(3, assets_, feature, NotingGeometryPtr::create(DuzGeometryType_Line), tile, 1.0);
  } catch (const DuzException& e) {
    thrown = e.what();
  }
  EXPECT_EQ(thrown, "This geometry type is not supported for WRECKS04");
  // Together with the null members and the empty tile, this shows that the refusal comes before
  // anything is stored.
  EXPECT_FALSE(wrecks04.m_processed);
  EXPECT_FALSE(wrecks04.m_pen);
  EXPECT_FALSE(wrecks04.m_brush);
  EXPECT_FALSE(wrecks04.m_image);
  EXPECT_EQ(Items(tile), "");
}

// SNDFRM03 decides nothing; the procedures give up without view options.
TEST_F(S52CsDepth, NothingWithoutASettingOrProcedure) {
  // With view options this feature gets two symbols, so the empty tile at the end means something.
  const DuzFeaturePtr feature = MakeFeature(DuzFeatureTypes_ENC_Point, DuzEncObjl_OBSTRN, {Valsou(5.0), Watlev(3)});
  const DuzVectorTilePtr tile = TileAt(2, 2);
  const auto geometry = NotingGeometryPtr::create(DuzGeometryType_Point);
  DuzS52SymbologyCS cs;
  cs.processSndfrm03(1, assets_, feature, geometry, tile);
  EXPECT_FALSE(cs.m_image || cs.m_pen || cs.m_brush);

  // Made like the fixture's assets but without SetViewOptions(), which is the condition under
  // test.
  const auto bare = DuzRenderAssetsPtr::create(presentation_, DuzSettingsPtr::create(), QImage());
  DuzS52SymbologyObstrn06 obstrn06;
  obstrn06.PreRender(1, bare, feature, geometry, tile, 1.0);
  DuzS52SymbologyDepare02 depare02;
  // A DRVAL1 of -1.0 m would be a drying area under the settings of SetUp().
  depare02.PreRender(1, bare,
                     MakeFeature(DuzFeatureTypes_ENC_DEPARE, DuzEncObjl_DEPARE,
                                 {Metres(DuzEncAttributeAcronym_DRVAL1, -1.0), Metres(DuzEncAttributeAcronym_DRVAL2, 1.0)}),
                     NotingGeometryPtr::create(DuzGeometryType_Area), tile, 1.0);
  EXPECT_FALSE(depare02.m_dryingArea);
  EXPECT_FALSE(depare02.m_brush);
  // The same tile went through all three calls, so this one check covers the items of each.
  EXPECT_EQ(Items(tile), "");
}

}  // namespace duz_s52_cs_depth_test

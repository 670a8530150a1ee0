// The light procedure LIGHTS05 and the light description LITDSN01: which
// symbol a light gets (floodlights, flares by colour, the 45- and 135-degree
// flares), its sector image (arc colour over a black outline, the dashed
// arc of a faint sector, the legs, the span across north), the orientation
// and description texts it places, and the description's text with every
// slot filled to and past its bound.
//
// The symbols come from a small chart of our writer whose point symbols are
// each a different drawing, so that an image tells which symbol it is.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyCS.h"
#include "tovrine/DuzVectorTile.h"
#include "tovrine/litdsn01.h"

using namespace DuzLib;
using duz_test::Bytes;

namespace duz_s52_cs_lights_test {
namespace {

// ---- LITDSN01 -------------------------------------------------------------------------------

struct Description {
  const char* catlit = nullptr;
  int litchr = 0;
  const char* siggrp = nullptr;
  std::vector<unsigned char> colours;
  float sigper = 0.0f;
  float height = 0.0f;
  float valnmr = 0.0f;
  const char* status = nullptr;
};

// The description written into a heap buffer of exactly its size, so that
// the address sanitizer sees a write past it.
std::string Describe(const Description& d) {
  const std::unique_ptr<char[]> out(new char[LITDSN01_TEXT_SIZE]);
  std::memset(out.get(), 'x', LITDSN01_TEXT_SIZE);
  litdsn01_ex(d.catlit, &d.litchr, d.siggrp, d.colours.data(), static_cast<int>(d.colours.size()), &d.sigper,
              &d.height, &d.valnmr, d.status, out.get());
  EXPECT_NE(std::memchr(out.get(), '\0', LITDSN01_TEXT_SIZE), nullptr) << "not terminated";
  return std::string(out.get(), strnlen(out.get(), LITDSN01_TEXT_SIZE));
}

TEST(Litdsn01, DescriptionsOfTheirParts) {
  struct Case {
    const char* what;
    Description d;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"every part", {"1", 2, "(2)", {1, 3}, 10.0f, 15.0f, 12.0f, "7"}, "Dir Fl(2)WR 10s15m12M (temp)"},
      {"a composite characteristic", {"", 25, "(6)(1)", {1}}, "Q(6)+LFl(1)W "},
      {"a composite with an empty first group", {nullptr, 14, "()(1)", {4}}, "Fl+LFl(1)G "},
      {"an empty group left out", {nullptr, 2, "()(3)", {3}}, "Fl(3)R "},
      {"only an empty group", {nullptr, 2, "()", {}}, "Fl "},
      {"characters after the last group", {nullptr, 2, "(2)xyz", {}}, "Fl(2) "},
      {"no signal group", {nullptr, 7, "", {6}}, "IsoY "},
      {"no characteristic", {nullptr, 22, "(2)", {}}, "(2) "},
      {"the last category wins", {"1,6", 1, nullptr, {}}, "Aero F "},
      {"the last category clears", {"6,5", 1, nullptr, {}}, "F "},
      {"colours without letters skipped", {nullptr, 4, nullptr, {11, 1, 9, 4, 0}}, "QWG "},
      {"period truncated, height rounded", {nullptr, 8, nullptr, {}, 2.9f, 15.6f, 0.0f}, "Oc 2s16m"},
      {"statuses in order, unknown ones empty", {nullptr, 1, nullptr, {}, 0, 0, 0, "2,3,8"}, "F  (occas)"},
      {"two statuses", {nullptr, 1, nullptr, {}, 0, 0, 0, "8,11"}, "F  (priv) (exting)"},
      {"nothing at all", {}, " "},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.d), c.text) << c.what;
}

// The text holds 29 characters: a description of 28 and 29 stays whole, one
// of 30 loses its last character.
TEST(Litdsn01, TheTextIsCutAfter29Characters) {
  Description d{"1", 2, "(2)", {1, 3}, 10.0f, 15.0f, 12.0f, "7"};
  EXPECT_EQ(Describe(d), "Dir Fl(2)WR 10s15m12M (temp)");
  d.sigper = 100.0f;
  EXPECT_EQ(Describe(d), "Dir Fl(2)WR 100s15m12M (temp)");
  d.sigper = 1000.0f;
  EXPECT_EQ(Describe(d), "Dir Fl(2)WR 1000s15m12M (temp");
}

// Every slot over-full: a 40-character signal group of 5 groups, 9 colours,
// 4 statuses and 7-digit numbers. Nothing is written past a buffer (the
// sanitizer reports it) and the text keeps its first 29 characters.
TEST(Litdsn01, OverFullSlotsStayInTheirBuffers) {
  const Description d{"1,1,1,6,1",
                      29,
                      "(123456789012)(2)(3)(4)(5678901234567)ab",
                      {1, 3, 4, 6, 1, 3, 4, 6, 1},
                      1234567.0f,
                      7654321.0f,
                      1111111.0f,
                      "2,7,8,11"};
  const std::string text = Describe(d);
  EXPECT_EQ(text, "Dir AlF Fl(12345678(2)WRGYW 1");
  EXPECT_EQ(text.size(), 29u);

  // The text-list form the same way, through a composite characteristic.
  const std::unique_ptr<char[]> out(new char[LITDSN01_TEXT_SIZE]);
  const int litchr = 26;
  const float big = 9999999.0f;
  litdsn01("6", &litchr, d.siggrp, "1,3,4,6,1,3,4,6,1", &big, &big, &big, "2,7,8,11", out.get());
  EXPECT_EQ(std::string(out.get(), strnlen(out.get(), LITDSN01_TEXT_SIZE)), "Aero VQ(12345678+LFl(2)WRGYW ");
}

TEST(Litdsn01, SignalGroupsColoursAndStatusesAtTheirBounds) {
  char groups[LITDSN01_GROUP_COUNT][LITDSN01_GROUP_SIZE];
  EXPECT_EQ(get_sig_group("(1234567)(12345678)", groups), 2);
  EXPECT_STREQ(groups[0], "(1234567)");  // 9 characters: whole
  EXPECT_STREQ(groups[1], "(12345678");  // 10: cut to 9
  EXPECT_EQ(get_sig_group("(1)(2)(3)", groups), 2);
  EXPECT_STREQ(groups[1], "(2)");
  EXPECT_EQ(get_sig_group("no group", groups), 0);
  EXPECT_EQ(get_sig_group(nullptr, groups), 0);

  char colours[LITDSN01_COLOUR_COUNT][LITDSN01_COLOUR_SIZE];
  const unsigned char four[] = {1, 3, 4, 6};
  const unsigned char six[] = {1, 3, 4, 6, 1, 3};
  EXPECT_EQ(get_colour_ex(four, 4, colours), 4);
  EXPECT_EQ(get_colour_ex(six, 5, colours), 5);
  EXPECT_EQ(get_colour_ex(six, 6, colours), 5);
  EXPECT_STREQ(colours[4], "W");
  EXPECT_EQ(get_colour("1,3,4,6", colours), 4);
  EXPECT_EQ(get_colour("1,3,4,6,9", colours), 5);
  EXPECT_STREQ(colours[4], "");  // a code without a letter takes an empty slot
  EXPECT_EQ(get_colour("1,3,4,6,1,3", colours), 5);
  EXPECT_EQ(get_colour("", colours), 0);

  char statuses[LITDSN01_STATUS_COUNT][LITDSN01_STATUS_SIZE];
  EXPECT_EQ(get_status("11", statuses), 1);
  EXPECT_STREQ(statuses[0], "(exting)");
  EXPECT_EQ(get_status("2,7", statuses), 2);
  EXPECT_EQ(get_status("2,7,8", statuses), 2);
  EXPECT_STREQ(statuses[1], "(temp)");
  EXPECT_EQ(get_status(nullptr, statuses), 0);
}

TEST(Litdsn01, CategoryAndCharacteristicTables) {
  char category[LITDSN01_CATEGORY_SIZE];
  const std::vector<std::pair<const char*, const char*>> categories = {
      {"1", "Dir"}, {"6", "Aero"}, {"16", ""}, {"", ""}, {"4, 1", "Dir"}, {"1,", ""}, {"x", ""}};
  for (const auto& [catlit, text] : categories) {
    get_category(catlit, category);
    EXPECT_STREQ(category, text) << catlit;
  }

  const std::map<int, const char*> characteristics = {
      {0, ""},         {1, "F"},      {2, "Fl"},      {3, "LFl"},     {4, "Q"},      {5, "VQ"},
      {6, "UQ"},       {7, "Iso"},    {8, "Oc"},      {9, "IQ"},      {10, "IVQ"},   {11, "IUQ"},
      {12, "Mo"},      {13, "FFl"},   {14, "Fl+LFl"}, {15, "AlOc Fl"}, {16, "FLFl"}, {17, "AlOc"},
      {18, "AlLFl"},   {19, "AlFl"},  {20, "Al"},     {21, ""},       {24, ""},      {25, "Q+LFl"},
      {26, "VQ+LFl"},  {27, "UQ+LFl"}, {28, "Al"},    {29, "AlF Fl"}, {30, ""},      {-1, ""}};
  char characteristic[LITDSN01_CHARACTERISTIC_SIZE];
  for (const auto& [litchr, text] : characteristics) {
    get_characteristic(litchr, characteristic);
    EXPECT_STREQ(characteristic, text) << litchr;
  }
}

// ---- Sector images -------------------------------------------------------------------------

// The pixel at a screen bearing (degrees clockwise from up) and distance
// from the image's centre.
QColor At(const QImage& image, double bearing, double distance) {
  const double c = image.width() / 2.0;
  const double r = bearing * M_PI / 180.0;
  return image.pixelColor(static_cast<int>(std::floor(c + distance * std::sin(r))),
                          static_cast<int>(std::floor(c - distance * std::cos(r))));
}

const QColor kClear(0, 0, 0, 0);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

// Black, nearly opaque: the arcs are smoothed, and a curve drawn as Bézier
// pieces strays from the circle by a fraction of a pixel.
bool Black(const QColor& c) { return c.red() == 0 && c.green() == 0 && c.blue() == 0 && c.alpha() >= 240; }

TEST(LightSector, ImageSizeIsTwiceTheLongerOfRadiusAndLeg) {
  for (const auto& [radius, leg, side] : std::vector<std::tuple<int, int, int>>{
           {65, 130, 260}, {75, 150, 300}, {100, 50, 200}, {40, 40, 80}}) {
    const DuzQImagePtr image = DuzS52SymbologyLights05::drawLightSector(10, 20, radius, leg, Qt::red, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(side, side)) << radius << " " << leg;
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
  }
}

// Limits 270 and 90 (the second taken as 450): seen from the light the arc
// runs from east through south to west, with the legs east and west.
TEST(LightSector, FullSectorIsColourOverAWiderBlackOutlineWithDashedLegs) {
  const DuzQImagePtr image = DuzS52SymbologyLights05::drawLightSector(270, 450, 65, 130, kRed, true);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(260, 260));
  // Straight down, where the pixels follow the pens' edges: the coloured
  // pen 4 wide, the black one 8 wide under it.
  EXPECT_EQ(At(*image, 180, 65.5), kRed);
  EXPECT_TRUE(Black(At(*image, 180, 68.0)));
  EXPECT_TRUE(Black(At(*image, 180, 61.5)));
  EXPECT_EQ(At(*image, 180, 71.5), kClear);
  EXPECT_EQ(At(*image, 180, 58.0), kClear);
  for (const double bearing : {100.0, 135.0, 225.0, 260.0}) EXPECT_EQ(At(*image, bearing, 65.5), kRed) << bearing;
  // No arc to the north.
  for (const double bearing : {0.0, 45.0, 315.0}) EXPECT_EQ(At(*image, bearing, 65.5), kClear) << bearing;
  // The legs: dashes of 8 pixels and gaps of 4 from the centre, 130 long.
  EXPECT_EQ(image->pixelColor(133, 130), kBlack);
  EXPECT_EQ(image->pixelColor(126, 130), kBlack);
  EXPECT_EQ(image->pixelColor(139, 130), kClear);
  EXPECT_EQ(image->pixelColor(120, 130), kClear);
  EXPECT_EQ(image->pixelColor(130, 124), kClear);  // no leg to the north
}

// A faint sector: a dashed black arc 2 wide, no colour anywhere.
TEST(LightSector, FaintSectorIsADashedBlackArc) {
  const DuzQImagePtr image = DuzS52SymbologyLights05::drawLightSector(270, 450, 65, 130, kRed, false);
  ASSERT_TRUE(image);
  int dark = 0;
  int clear = 0;
  for (int b = 95; b < 265; ++b) {
    const QColor c = At(*image, b, 65.0);
    if (c.alpha() == 0) {
      ++clear;
    } else {
      ++dark;
      EXPECT_EQ(c.red(), 0) << b;
      EXPECT_EQ(c.green(), 0) << b;
    }
    EXPECT_EQ(At(*image, b, 69.0), kClear) << b;  // nothing as wide as the full sector's outline
  }
  EXPECT_GT(dark, 40);
  EXPECT_GT(clear, 20);  // the gaps of the dashes
  for (int y = 0; y < image->height(); ++y) {
    for (int x = 0; x < image->width(); ++x) ASSERT_EQ(image->pixelColor(x, y).red(), 0) << x << "," << y;
  }
}

// Limits 300 and 60: the arc spans 120 degrees across north (60 + 360 -
// 300), seen from the light from 120 through 180 to 240.
TEST(LightSector, SectorAcrossNorthSpans120Degrees) {
  const DuzQImagePtr image = DuzS52SymbologyLights05::drawLightSector(300, 420, 65, 130, kRed, true);
  ASSERT_TRUE(image);
  for (const int bearing : {125, 150, 180, 210, 235}) EXPECT_EQ(At(*image, bearing, 65.5), kRed) << bearing;
  for (const int bearing : {0, 60, 90, 112, 248, 270, 300}) EXPECT_EQ(At(*image, bearing, 65.5), kClear) << bearing;
}

// ---- LIGHTS05 -----------------------------------------------------------------------------------

constexpr UInt16 kEncString = 0x8001;
constexpr UInt16 kEncInteger = 0x8002;
constexpr UInt16 kEncDouble = 0x8005;
constexpr UInt16 kEncByteList = 0x9502;

// Texts of the feature dictionary that string attributes point at.
enum Text : Int32 { kGroup2 = 1, kGroups61, kGroupsEmpty3 };

struct EncAttr {
  QByteArray record;
  QByteArray value;
};
EncAttr Int(UInt16 code, Int32 v) { return {duz_test::Attr(code, kEncInteger, 4), Bytes().i32(v).get()}; }
EncAttr Dbl(UInt16 code, double v) { return {duz_test::Attr(code, kEncDouble, 8), Bytes().f64(v).get()}; }
EncAttr Str(UInt16 code, Text text) { return {duz_test::Attr(code, kEncString, 4), Bytes().i32(text).get()}; }
// A list of up to four codes packed in one word, as the writer stores them.
EncAttr List(UInt16 code, std::vector<byte> codes) {
  Bytes b;
  for (size_t i = 0; i < 4; ++i) b.u8(i < codes.size() ? codes[i] : byte{0});
  return {duz_test::Attr(code, kEncByteList, 4), b.get()};
}

constexpr UInt16 kCATLIT = DuzEncAttributeAcronym_CATLIT;
constexpr UInt16 kCOLOUR = DuzEncAttributeAcronym_COLOUR;
constexpr UInt16 kHEIGHT = DuzEncAttributeAcronym_HEIGHT;
constexpr UInt16 kLITCHR = DuzEncAttributeAcronym_LITCHR;
constexpr UInt16 kLITVIS = DuzEncAttributeAcronym_LITVIS;
constexpr UInt16 kORIENT = DuzEncAttributeAcronym_ORIENT;
constexpr UInt16 kSECTR1 = DuzEncAttributeAcronym_SECTR1;
constexpr UInt16 kSECTR2 = DuzEncAttributeAcronym_SECTR2;
constexpr UInt16 kSIGGRP = DuzEncAttributeAcronym_SIGGRP;
constexpr UInt16 kSIGPER = DuzEncAttributeAcronym_SIGPER;
constexpr UInt16 kSTATUS = DuzEncAttributeAcronym_STATUS;
constexpr UInt16 kVALNMR = DuzEncAttributeAcronym_VALNMR;
constexpr UInt16 kNoSector = DuzEncAttributeAcronym_knosec;
constexpr UInt16 kExtendedArc = DuzEncAttributeAcronym_kexarc;
constexpr byte kWhite = 1, kRedLight = 3, kGreen = 4, kYellow = 6, kOrange = 11;

// Every symbol name the procedure may choose; the chart draws each differently.
const char* const kSymbols[] = {"LIGHTS81",           "LIGHTS82",     "LIGHTS_WHITE_RED", "LIGHTS_RED",
                                "LIGHTS_WHITE_GREEN", "LIGHTS_GREEN", "LIGHTS_ORANGE",    "LIGHTS_YELLOW",
                                "LIGHTS_WHITE",       "LIGHTS_GENERAL"};

// A chart holding only a presentation: its point symbols are bars of
// different lengths and heights, one per name of kSymbols.
const char* const kChart = R"PY(
import demo, duzgen, s52symbols
import tiles as TL
from shapely.geometry import Point
names = ["LIGHTS81", "LIGHTS82", "LIGHTS_WHITE_RED", "LIGHTS_RED", "LIGHTS_WHITE_GREEN", "LIGHTS_GREEN",
         "LIGHTS_ORANGE", "LIGHTS_YELLOW", "LIGHTS_WHITE", "LIGHTS_GENERAL"]
symbols = [(n, s52symbols.svg(20, 20, '<rect x="2" y="2" width="%d" height="%d" fill="#070707"/>'
                                     % (2 + k, 2 + k % 3))) for k, n in enumerate(names)]
blocks = s52symbols.enc_svg_blocks()
blocks[0]["records"] = [{"name": n, "svg": s, "pivot": [10, 10], "box": [0, 0, 20, 20], "spacing": [0, 0]}
                        for n, s in symbols]
s57 = demo.S57()
desc = {
    "name": "lights", "family": "card",
    "presentation": {"colours": [c for c, _, _ in demo.COLOURS],
                     "themes": {"Day": {c: d for c, d, _ in demo.COLOURS}},
                     "enc_svg": blocks, "enc_dictionaries": {"svg": ["symbols", "lines", "patterns"]}},
    "levels": [6, 6],
    "definitions": [dict(demo.enc_definition(s57, "LIGHTS", ["COLOUR"], "point"), type=10)],
    "layers": [{"id": "ENC", "name": "ENC", "type": "enc", "levels": [6, 6], "zorder": 1.0}],
    "features": [{"definition": "LIGHTS", "layer": "ENC", "root_shape": TL.to_root(Point(-1.3, 50.7), "deg"),
                  "values": {"COLOUR": [1]}}],
}
duzgen.write_files(duzgen.build(desc), out)
)PY";

// A geometry of one anchor that draws nothing.
class AnchorGeometry : public DuzGeometryInterface {
 public:
  explicit AnchorGeometry(DuzGeometryType type)
      : type_(type), positions_(DuzRenderPositionVectorPtr::create(DuzRenderPositionVector{{{0.25, 0.75}, 0.5f}})) {}
  bool Render(QPainter&, double, DuzRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr, DuzContextPtr,
              int) const override {
    return false;
  }
  bool Render(QPainter&, double, DuzEncRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    return false;
  }
  DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return type_ == DuzGeometryType_Point; }
  bool isLine() const override { return type_ == DuzGeometryType_Line; }
  bool isArea() const override { return type_ == DuzGeometryType_Area; }
  DuzRenderPositionVectorPtr GetRenderPositions() override { return positions_; }
  DuzRenderPosition GetRenderPosition(int index) override { return positions_->at(static_cast<size_t>(index)); }
  int GetRenderPositionCount(bool) override { return static_cast<int>(positions_->size()); }

 private:
  DuzGeometryType type_;
  DuzRenderPositionVectorPtr positions_;
};

struct LightsChart {
  duz_test::ChartFolder folder;
  DuzFilePtr chart;
};
LightsChart* g_chart = nullptr;

class Lights05 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    g_chart = new LightsChart;
    bool ok = false;
    const std::string printed = g_chart->folder.Write(kChart, &ok);
    if (!ok) {
      ADD_FAILURE() << printed;
      return;
    }
    g_chart->chart = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(g_chart->folder.file("lights.duz"))));
  }
  static void TearDownTestSuite() {
    delete g_chart;
    g_chart = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(g_chart->chart) << "the chart writer failed";
    presentation_ = g_chart->chart->GetPresentation();
    ASSERT_TRUE(presentation_);
    assets_ = DuzRenderAssetsPtr::create(presentation_, DuzSettingsPtr::create(),
                                         QImage(16, 16, QImage::Format_ARGB32));
    assets_->SetViewOptions(options_);
    NewTile();
    tile_->m_tileId = DuzTileId(3, 4, 5);
    tile_->m_duzFile = g_chart->chart;
    // Each name draws a different image.
    for (const char* name : kSymbols) {
      const DuzQImagePtr image = probe_.renderSymbolSvg(QString::fromLatin1(name), assets_, 1.0);
      ASSERT_TRUE(image && !image->isNull()) << name;
      for (const auto& [other, seen] : symbols_) ASSERT_NE(*seen, *image) << name << " draws as " << other;
      symbols_.emplace_back(name, image);
    }
  }

  DuzFeaturePtr Light(const std::vector<EncAttr>& attributes) const {
    duz_test::DefinitionHeader h;
    h.featureType = DuzFeatureTypes_ENC;
    h.sourceId = DuzEncObjl_LIGHTS;
    h.zorder = 7.5f;
    std::vector<QByteArray> records;
    QByteArray values;
    for (const EncAttr& a : attributes) {
      records.push_back(a.record);
      values += a.value;
    }
    auto definition =
        DuzFeatureDefinitionPtr::create(duz_test::OpenBuffer(duz_test::Definition(h, records)), dictionary_);
    return DuzFeature::Create(definition, values, dictionary_, dictionary_);
  }

  // The name of the symbol an image is; "none" for no image, "other" for
  // one that is no symbol of the chart.
  std::string SymbolOf(const DuzQImagePtr& image) const {
    if (!image) return "none";
    for (const auto& [name, symbol] : symbols_) {
      if (*symbol == *image) return name;
    }
    return "other";
  }

  struct Run {
    QSharedPointer<DuzS52SymbologyLights05> light;
    DuzPointFlags flag = DuzPointFlags_ORIENTATION_SCREEN_UP;
  };
  // The procedure alone on a fresh object.
  Run Process(const DuzFeaturePtr& feature) {
    Run run{QSharedPointer<DuzS52SymbologyLights05>::create()};
    run.light->processLights05(11, assets_, feature, geometry_, tile_, run.flag);
    return run;
  }

  void NewTile() {
    tile_ = DuzVectorTile::Create();
    tile_->m_tileId = DuzTileId(3, 4, 5);
    tile_->m_duzFile = g_chart->chart;
  }

  DuzRenderItemVector Items() const {
    const DuzRenderItemVectorPtr items = tile_->GetEncRenderItems();
    return items ? *items : DuzRenderItemVector();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const DuzRenderItem& item : Items()) {
      if (item.m_renderTextInfo) texts.push_back(item.m_renderTextInfo->m_text.toStdString());
    }
    return texts;
  }

  QSharedPointer<duz_test::DictionaryDouble> dictionary_ = duz_test::MakeDictionary({
      {kGroup2, QStringLiteral("(2)")},
      {kGroups61, QStringLiteral("(6)(1)")},
      {kGroupsEmpty3, QStringLiteral("()(3)")},
  });
  DuzPresentationPtr presentation_;
  DuzViewOptionsPtr options_ = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets_;
  DuzVectorTilePtr tile_;
  DuzGeometryPtr geometry_ = DuzGeometryPtr(new AnchorGeometry(DuzGeometryType_Point));
  DuzS52SymbologyCS probe_;
  std::vector<std::pair<std::string, DuzQImagePtr>> symbols_;
};

TEST_F(Lights05, FlareSymbolByColour) {
  const std::vector<std::pair<std::vector<byte>, const char*>> cases = {
      {{kWhite, kRedLight}, "LIGHTS_WHITE_RED"},   {{kRedLight, kWhite}, "LIGHTS_WHITE_RED"},
      {{kRedLight}, "LIGHTS_RED"},                 {{kGreen, kRedLight}, "LIGHTS_RED"},
      {{kWhite, kGreen}, "LIGHTS_WHITE_GREEN"},    {{kGreen}, "LIGHTS_GREEN"},
      {{kOrange, kYellow}, "LIGHTS_ORANGE"},       {{kYellow}, "LIGHTS_YELLOW"},
      {{kWhite, kYellow}, "LIGHTS_YELLOW"},        {{kWhite}, "LIGHTS_WHITE"},
      {{2}, "LIGHTS_GENERAL"},                     {{}, "LIGHTS_GENERAL"},
  };
  for (const auto& [colours, name] : cases) {
    const DuzFeaturePtr light = Light({List(kCOLOUR, colours)});
    EXPECT_EQ(probe_.getLightSymbol(light->encAttribute(DuzEncAttributeAcronym_COLOUR)).toStdString(), name);
  }
  EXPECT_EQ(probe_.getLightSymbol(DuzAttributePtr()), QStringLiteral("LIGHTS_GENERAL"));
}

// Floodlights (8), spotlights (11) and strip lights (9) get their symbol and
// nothing else, sectors or not.
TEST_F(Lights05, FloodSpotAndStripLightsGetTheirSymbolOnly) {
  for (const auto& [category, name] : std::vector<std::pair<byte, const char*>>{
           {8, "LIGHTS82"}, {11, "LIGHTS82"}, {9, "LIGHTS81"}}) {
    SCOPED_TRACE(static_cast<int>(category));
    const Run run = Process(Light({List(kCATLIT, {category}), List(kCOLOUR, {kWhite, kRedLight}),
                                   Dbl(kSECTR1, 10.0), Dbl(kSECTR2, 80.0), Dbl(kORIENT, 90.0)}));
    EXPECT_EQ(SymbolOf(run.light->m_image), name);
    EXPECT_EQ(run.flag, DuzPointFlags_ORIENTATION_SCREEN_UP);
    EXPECT_EQ(run.light->m_rotation, 0.0);
    EXPECT_FALSE(run.light->m_lightsector);
    EXPECT_FALSE(run.light->m_renderLightSectorText);
  }
  // Given as a plain number the same.
  EXPECT_EQ(SymbolOf(Process(Light({Int(kCATLIT, 11)})).light->m_image), "LIGHTS82");

  // Placed, it is one image item and no text.
  DuzS52SymbologyLights05 light;
  light.PreRender(5, assets_, Light({List(kCATLIT, {11}), List(kCOLOUR, {kWhite})}), geometry_, tile_, 1.0);
  ASSERT_EQ(Items().size(), 1u);
  EXPECT_EQ(SymbolOf(Items()[0].m_renderImageInfo->m_image), "LIGHTS82");
  EXPECT_EQ(Items()[0].m_renderOrder, 2);
}

// Every symbol a light gets follows the symbol size of the view options
// (the presentation's symbol cache emptied first, as a theme change does).
TEST_F(Lights05, EverySymbolFollowsTheSymbolScale) {
  struct Case {
    const char* what;
    std::vector<EncAttr> attributes;
    const char* symbol;
  };
  const std::vector<Case> cases = {
      {"floodlight", {List(kCATLIT, {8})}, "LIGHTS82"},
      {"strip light", {List(kCATLIT, {9})}, "LIGHTS81"},
      {"equal sector limits", {List(kCOLOUR, {kGreen}), Dbl(kSECTR1, 0.0), Dbl(kSECTR2, 0.0)}, "LIGHTS_GREEN"},
      {"no sector", {List(kCOLOUR, {kWhite})}, "LIGHTS_WHITE"},
      {"directional", {List(kCATLIT, {1}), List(kCOLOUR, {kRedLight}), Dbl(kORIENT, 90.0)}, "LIGHTS_RED"},
  };
  options_->setSymbolScaleFactor(2.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presentation_->m_svgIconImages.clear();
    const Run run = Process(Light(c.attributes));
    ASSERT_TRUE(run.light->m_image);
    presentation_->m_svgIconImages.clear();
    const DuzQImagePtr expected = probe_.renderSymbolSvg(QString::fromLatin1(c.symbol), assets_, 2.0);
    ASSERT_TRUE(expected);
    EXPECT_EQ(*run.light->m_image, *expected);
    const auto plain = std::find_if(symbols_.begin(), symbols_.end(), [&](const auto& e) { return e.first == c.symbol; });
    ASSERT_NE(plain, symbols_.end());
    EXPECT_GT(run.light->m_image->width(), plain->second->width()) << "drawn larger than at 1.0";
  }
  options_->setSymbolScaleFactor(1.0f);
  presentation_->m_svgIconImages.clear();
}

// Equal limits (0 and 0) are an all-round light: the flare at 135 degrees,
// north up, no sector.
TEST_F(Lights05, EqualSectorLimitsGiveTheFlareNorthUp) {
  const Run run = Process(Light({List(kCOLOUR, {kGreen}), Dbl(kSECTR1, 0.0), Dbl(kSECTR2, 0.0)}));
  EXPECT_EQ(SymbolOf(run.light->m_image), "LIGHTS_GREEN");
  EXPECT_EQ(run.light->m_rotation, 135.0);
  EXPECT_EQ(run.flag, DuzPointFlags_ORIENTATION_NORTH_UP);
  EXPECT_FALSE(run.light->m_lightsector);
  EXPECT_TRUE(run.light->m_renderLightSectorText);

  options_->disableLightSectorText();
  EXPECT_FALSE(Process(Light({Dbl(kSECTR1, 0.0), Dbl(kSECTR2, 0.0)})).light->m_renderLightSectorText);
  options_->enableLightSectorText();
}

// A sector from 300 to 60: the image is the sector of 300 to 420, red over
// black for a white and red light, north up, with a description.
TEST_F(Lights05, SectorLightsDrawTheirSector) {
  const Run run = Process(Light({List(kCOLOUR, {kWhite, kRedLight}), Dbl(kSECTR1, 300.0), Dbl(kSECTR2, 60.0)}));
  ASSERT_TRUE(run.light->m_image);
  EXPECT_EQ(*run.light->m_image, *DuzS52SymbologyLights05::drawLightSector(300, 420, 65, 130, kRed, true));
  EXPECT_EQ(At(*run.light->m_image, 180, 65.5), kRed);
  EXPECT_EQ(At(*run.light->m_image, 0, 65.5), kClear);
  EXPECT_TRUE(run.light->m_lightsector);
  EXPECT_TRUE(run.light->m_renderLightSectorText);
  EXPECT_EQ(run.flag, DuzPointFlags_ORIENTATION_NORTH_UP);
  EXPECT_EQ(run.light->m_rotation, 0.0);

  // The arc colour, first match wins; LITVIS 1 is no faint sector.
  const std::vector<std::pair<std::vector<byte>, QColor>> colours = {
      {{kWhite, kRedLight}, kRed},         {{kRedLight, kGreen}, kRed},      {{kWhite, kGreen}, QColor(0, 255, 0)},
      {{kGreen}, QColor(0, 255, 0)},       {{kOrange}, QColor(255, 127, 0)}, {{kYellow}, QColor(255, 255, 0)},
      {{kWhite}, QColor(255, 255, 255)},   {{}, QColor(198, 77, 187)}};
  for (const auto& [codes, colour] : colours) {
    const Run coloured = Process(Light({List(kCOLOUR, codes), List(kLITVIS, {1}), Dbl(kSECTR1, 90.0),
                                        Dbl(kSECTR2, 270.0)}));
    ASSERT_TRUE(coloured.light->m_image);
    EXPECT_EQ(At(*coloured.light->m_image, 0, 65.5), colour) << colour.name().toStdString();
    EXPECT_TRUE(Black(At(*coloured.light->m_image, 0, 68.0)));
  }
}

// Radius and legs: 75 and 150 with the extended-arc flag present, even as
// 0, except for a faint sector, which needs it non-zero.
TEST_F(Lights05, ExtendedArcRadius) {
  struct Case {
    std::vector<EncAttr> extra;
    int side;
    bool faint;
  };
  const std::vector<Case> cases = {
      {{}, 260, false},
      {{Int(kExtendedArc, 1)}, 300, false},
      {{Int(kExtendedArc, 0)}, 300, false},
      {{List(kLITVIS, {3})}, 260, true},
      {{List(kLITVIS, {3}), Int(kExtendedArc, 0)}, 260, true},
      {{List(kLITVIS, {7}), Int(kExtendedArc, 1)}, 300, true},
  };
  for (const Case& c : cases) {
    std::vector<EncAttr> attributes = {Dbl(kSECTR1, 10.0), Dbl(kSECTR2, 100.0)};
    attributes.insert(attributes.end(), c.extra.begin(), c.extra.end());
    const Run run = Process(Light(attributes));
    ASSERT_TRUE(run.light->m_image);
    EXPECT_EQ(run.light->m_image->width(), c.side);
    // The arc itself at the radius (the legs twice as long): a faint sector
    // dashed in black, any other in the colour of a light without COLOUR.
    const int radius = c.side == 300 ? 75 : 65;
    const QColor colour = c.faint ? QColor(0, 0, 0) : QColor(198, 77, 187);
    EXPECT_EQ(*run.light->m_image, *DuzS52SymbologyLights05::drawLightSector(10, 100, radius, 2 * radius, colour, !c.faint));
  }
}

// LITVIS 3, 7 and 8: a dashed black arc and legs, and no description.
TEST_F(Lights05, FaintAndObscuredSectorsAreDashedWithoutDescription) {
  for (const byte visibility : {3, 7, 8}) {
    SCOPED_TRACE(static_cast<int>(visibility));
    const Run run = Process(Light({List(kCOLOUR, {kWhite, kRedLight}), List(kLITVIS, {visibility}),
                                   Dbl(kSECTR1, 270.0), Dbl(kSECTR2, 90.0)}));
    ASSERT_TRUE(run.light->m_image);
    EXPECT_EQ(*run.light->m_image, *DuzS52SymbologyLights05::drawLightSector(270, 450, 65, 130, kBlack, false));
    EXPECT_TRUE(run.light->m_lightsector);
    EXPECT_FALSE(run.light->m_renderLightSectorText);
    EXPECT_EQ(run.flag, DuzPointFlags_ORIENTATION_NORTH_UP);
  }
}

// Light sectors hidden: a sector light shows nothing at all.
TEST_F(Lights05, HiddenSectorsShowNothing) {
  options_->disableLightSectors();
  const DuzFeaturePtr feature = Light({List(kCOLOUR, {kWhite, kRedLight}), Dbl(kSECTR1, 90.0), Dbl(kSECTR2, 180.0)});
  const Run run = Process(feature);
  EXPECT_FALSE(run.light->m_image);
  EXPECT_FALSE(run.light->m_lightsector);
  EXPECT_FALSE(run.light->m_renderLightSectorText);
  DuzS52SymbologyLights05 light;
  light.PreRender(5, assets_, feature, geometry_, tile_, 1.0);
  EXPECT_TRUE(Items().empty());
  options_->enableLightSectors();
}

// Without sectors the flare stands at 45 degrees for a white or orange light
// that shares its position (65002 non-zero), else at 135; conditional.
TEST_F(Lights05, AllRoundFlareAt45Or135) {
  struct Case {
    std::vector<EncAttr> attributes;
    bool noSector;
    double rotation;
    const char* symbol;
  };
  const std::vector<Case> cases = {
      {{List(kCOLOUR, {kWhite}), Int(kNoSector, 1)}, true, 45.0, "LIGHTS_WHITE"},
      {{List(kCOLOUR, {kOrange}), Int(kNoSector, 1)}, true, 45.0, "LIGHTS_ORANGE"},
      {{List(kCOLOUR, {kYellow}), Int(kNoSector, 1)}, true, 135.0, "LIGHTS_YELLOW"},
      {{List(kCOLOUR, {kWhite}), Int(kNoSector, 0)}, false, 135.0, "LIGHTS_WHITE"},
      {{List(kCOLOUR, {kWhite})}, false, 135.0, "LIGHTS_WHITE"},
      {{List(kCOLOUR, {kRedLight, kWhite}), Int(kNoSector, 2)}, true, 45.0, "LIGHTS_WHITE_RED"},
      {{Dbl(kSECTR1, 45.0), Int(kNoSector, 1)}, true, 135.0, "LIGHTS_GENERAL"},  // one limit is no sector
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const DuzFeaturePtr feature = Light(c.attributes);
    const Run run = Process(feature);
    EXPECT_EQ(run.light->m_rotation, c.rotation);
    EXPECT_EQ(SymbolOf(run.light->m_image), c.symbol);
    EXPECT_EQ(run.flag, DuzPointFlags_ORIENTATION_CONDITIONAL);
    EXPECT_TRUE(run.light->m_renderLightSectorText);
    EXPECT_FALSE(run.light->m_lightsector);
    EXPECT_EQ(probe_.hasNoSectorLights(feature), c.noSector);
  }
}

// A directional light (CATLIT 1) with ORIENT 270 and no sectors: rotation
// 270, conditional, and the orientation text "270 deg". Without ORIENT the
// rotation stays 0 and the flare is screen up; a moiré light (16) is
// directional too.
TEST_F(Lights05, DirectionalLightsPointAlongOrient) {
  const Run run = Process(Light({List(kCATLIT, {1}), List(kCOLOUR, {kWhite}), Dbl(kORIENT, 270.0)}));
  EXPECT_EQ(run.light->m_rotation, 270.0);
  EXPECT_EQ(run.flag, DuzPointFlags_ORIENTATION_CONDITIONAL);
  EXPECT_EQ(SymbolOf(run.light->m_image), "LIGHTS_WHITE");
  EXPECT_EQ(Texts(), std::vector<std::string>{"270 deg"});

  NewTile();
  const Run moire = Process(Light({List(kCATLIT, {16}), Dbl(kORIENT, 5.0)}));
  EXPECT_EQ(moire.light->m_rotation, 5.0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"005 deg"});

  NewTile();
  const Run without = Process(Light({List(kCATLIT, {1}), List(kCOLOUR, {kWhite})}));
  EXPECT_EQ(without.light->m_rotation, 0.0);
  EXPECT_EQ(without.flag, DuzPointFlags_ORIENTATION_SCREEN_UP);
  EXPECT_TRUE(without.light->m_renderLightSectorText);
  EXPECT_TRUE(Texts().empty());
}

// Pre-rendered: the flare item turned by -rotation (conditional), the
// orientation text and the description, in that order; once processed the
// object places the image again screen up and asks for the text again.
TEST_F(Lights05, PreRenderPlacesFlareOrientationAndDescription) {
  const DuzFeaturePtr feature =
      Light({List(kCATLIT, {1}), Int(kLITCHR, 2), Str(kSIGGRP, kGroup2), List(kCOLOUR, {kWhite, kRedLight}),
             Dbl(kSIGPER, 10.0), Dbl(kHEIGHT, 15.0), Dbl(kVALNMR, 12.0), List(kSTATUS, {7}), Dbl(kORIENT, 270.0)});
  DuzS52SymbologyLights05 light;
  light.PreRender(5, assets_, feature, geometry_, tile_, 1.0);
  EXPECT_TRUE(light.m_processed);
  EXPECT_EQ(light.m_name, QStringLiteral("Lights05"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"270 deg", "Dir Fl(2)WR 10s15m12M (temp)"}));
  const DuzRenderItemVector first = Items();
  ASSERT_EQ(first.size(), 3u);
  const DuzRenderItem& flare = first[1];
  ASSERT_TRUE(flare.m_renderImageInfo);
  EXPECT_EQ(SymbolOf(flare.m_renderImageInfo->m_image), "LIGHTS_WHITE_RED");
  EXPECT_EQ(flare.m_pointFlags & DuzPointFlags_ORIENTATION_MASK, DuzPointFlags_ORIENTATION_CONDITIONAL);
  EXPECT_FLOAT_EQ(flare.m_positions->at(0).m_angleRad, static_cast<float>(-1.5 * M_PI));
  EXPECT_EQ(first[2].m_textGrouping, 23);

  NewTile();
  light.PreRender(5, assets_, feature, geometry_, tile_, 1.0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Dir Fl(2)WR 10s15m12M (temp)"});
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_EQ(Items()[0].m_pointFlags & DuzPointFlags_ORIENTATION_MASK, DuzPointFlags_ORIENTATION_SCREEN_UP);

  // Texts switched off: the flare alone.
  NewTile();
  options_->disableLightSectorText();
  light.PreRender(5, assets_, feature, geometry_, tile_, 1.0);
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(Items().size(), 1u);
  options_->enableLightSectorText();
}

// A sector light's item carries the sector flag, and the description.
TEST_F(Lights05, SectorItemIsMarkedAsLightSector) {
  DuzS52SymbologyLights05 light;
  light.PreRender(5, assets_,
                  Light({List(kCOLOUR, {kGreen}), Int(kLITCHR, 2), Dbl(kSECTR1, 10.0), Dbl(kSECTR2, 100.0)}),
                  geometry_, tile_, 1.0);
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_TRUE(Items()[0].m_isLightSector);
  EXPECT_EQ(Items()[0].m_pointFlags & DuzPointFlags_ORIENTATION_MASK, DuzPointFlags_ORIENTATION_NORTH_UP);
  EXPECT_EQ(Items()[0].m_renderImageInfo->m_width, 260);
  EXPECT_EQ(Items()[0].m_renderImageInfo->m_x, -130);
  EXPECT_EQ(Texts(), std::vector<std::string>{"FlG "});
}

// Descriptions from the feature's attributes.
TEST_F(Lights05, DescriptionsFromTheAttributes) {
  struct Case {
    std::vector<EncAttr> attributes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{List(kCATLIT, {1}), Int(kLITCHR, 2), Str(kSIGGRP, kGroup2), List(kCOLOUR, {kWhite, kRedLight}),
        Dbl(kSIGPER, 10.0), Dbl(kHEIGHT, 15.0), Dbl(kVALNMR, 12.0), List(kSTATUS, {7})},
       "Dir Fl(2)WR 10s15m12M (temp)"},
      {{Int(kLITCHR, 25), Str(kSIGGRP, kGroups61), List(kCOLOUR, {kWhite})}, "Q(6)+LFl(1)W "},
      {{Int(kLITCHR, 2), Str(kSIGGRP, kGroupsEmpty3), List(kCOLOUR, {kRedLight})}, "Fl(3)R "},
      {{List(kCATLIT, {4, 6}), Int(kLITCHR, 1), List(kSTATUS, {2, 8})}, "Aero F  (occas) (priv)"},
      {{}, " "},
  };
  for (const Case& c : cases) EXPECT_EQ(DuzS52SymbologyLights05::getLightSectorText(Light(c.attributes)).toStdString(), c.text);
  EXPECT_TRUE(DuzS52SymbologyLights05::getLightSectorText(DuzFeaturePtr()).isEmpty());
}

// A signal group holding a comma reaches the description whole.
TEST_F(Lights05, DescriptionWithACommaIsPlacedWhole) {
  dictionary_->set(kGroup2, QStringLiteral("(2,1)"));
  DuzS52SymbologyLights05 light;
  light.PreRender(5, assets_, Light({Int(kLITCHR, 2), Str(kSIGGRP, kGroup2), List(kCOLOUR, {kWhite})}), geometry_,
                  tile_, 1.0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Fl(2,1)W "});
}

}  // namespace
}  // namespace duz_s52_cs_lights_test

// What the conditional symbology tests share: a chart of our chart writer
// whose presentation carries the S-52 colour tokens of the demo charts and
// their symbols, complex lines and area patterns (the lines and patterns
// also named in the Day theme's vector symbol tables, so that they resolve
// to their documents); ENC features made from definition bytes with the
// S-57 attributes a case needs (and no others); and a geometry that notes
// every drawing call.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/duz_dictionary_double.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_definition_bytes.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzS52SymbologyCS.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/DuzVectorTile.h"

namespace duz_cs_test {

using namespace DuzLib;

// The presentation-only chart (soundings in its second text style, no
// default text style); it prints the colour indices of the tokens
// the procedures use.
inline const char* const kCsChart = R"PY(
import demo, duzgen, s52symbols
patterns = dict(s52symbols.patterns())
lines = dict(s52symbols.lines())
colours = demo.COLOURS
p = {"colours": [c for c, _, _ in colours],
     "themes": {"Day": {c: d for c, d, _ in colours}, "Night": {c: n for c, _, n in colours}},
     "lines": [{"colour": "CSTLN", "thickness": 2, "display_name": "Coastline"}],
     "texts": {"Day": [{"font": 3, "colour": "CHBLK"},
                       {"font": 3, "colour": "CHBLK", "outline": "LANDA", "outline_thickness": 1}]},
     "vector_options": {"sounding_text": 1, "default_text": -1},
     "enc_svg": s52symbols.enc_svg_blocks(),
     "enc_dictionaries": {"svg": ["symbols", "lines", "patterns"]},
     "vector_symbols": [
         {"theme": "Day", "kind": "area", "records": [{"name": n, "svg": patterns[n]} for n in sorted(patterns)]},
         {"theme": "Day", "kind": "line", "records": [{"name": n, "svg": lines[n]} for n in sorted(lines)]}]}
duzgen.write_files(duzgen.build({"name": "cs", "block_form": {}, "presentation": p}), out)
for name in ("CSTLN", "CHBLK", "LANDA"):
    print(name, p["colours"].index(name))
)PY";

// The chart, written once for the test program.
struct CsChart {
  duz_test::ChartFolder folder;
  std::map<std::string, std::string> printed;
  DuzFilePtr chart;
  bool written = false;
};

inline CsChart& TheChart() {
  static CsChart* const chart = [] {
    auto* c = new CsChart;
    bool ok = false;
    c->printed = duz_test::Words(c->folder.Write(kCsChart, &ok));
    if (ok) {
      c->chart = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(c->folder.file("cs.duz"))));
      c->written = !c->chart.isNull() && !c->chart->GetPresentation().isNull();
    }
    return c;
  }();
  return *chart;
}

// S-57 attribute flags of the chart's value types.
constexpr UInt16 kEncString = 0x8001;
constexpr UInt16 kEncInteger = 0x8002;
constexpr UInt16 kEncDouble = 0x8005;
constexpr UInt16 kEncByteList32 = 0x9502;

// One S-57 attribute of a feature: its record, its value bytes, and the text
// a String value names.
struct EncAttr {
  UInt16 code;
  UInt16 flags;
  QByteArray value;
  QString text;
};
inline EncAttr Int(UInt16 code, Int32 v) { return {code, kEncInteger, duz_test::Bytes().i32(v).get(), {}}; }
inline EncAttr Dbl(UInt16 code, double v) { return {code, kEncDouble, duz_test::Bytes().f64(v).get(), {}}; }
// Up to four values packed in one byte list, as the chart writer stores lists.
inline EncAttr List(UInt16 code, std::vector<int> values) {
  UInt32 packed = 0;
  for (size_t i = 0; i < values.size() && i < 4; ++i) packed |= static_cast<UInt32>(values[i] & 0xFF) << (8 * i);
  return {code, kEncByteList32, duz_test::Bytes().u32(packed).get(), {}};
}
// A list as text such as "7,14", as the vendor's charts store it.
inline EncAttr Text(UInt16 code, const char* text) {
  return {code, kEncString, {}, QString::fromUtf8(text)};
}

// An ENC feature of the object class with these attributes and S-52
// records (one CS record when none are given).
inline DuzFeaturePtr EncFeature(DuzEncObjl objl, const std::vector<EncAttr>& attributes,
                                std::vector<QByteArray> s52 = {duz_test::S52(8, 0)},
                                Int32 featureType = DuzFeatureTypes_ENC, float zorder = 4.5f, Int32 line = 0) {
  duz_test::DefinitionHeader h;
  h.featureType = featureType;
  h.sourceId = objl;
  h.zorder = zorder;
  h.categories = 0;
  h.line = line;
  const auto dictionary = duz_test::MakeDictionary();
  std::vector<QByteArray> records;
  QByteArray values;
  Int32 nextText = 100;
  for (const EncAttr& a : attributes) {
    records.push_back(duz_test::Attr(a.code, a.flags, a.flags == kEncDouble ? 8 : 4));
    if (a.flags == kEncString) {
      dictionary->set(nextText, a.text);
      values += duz_test::Bytes().i32(nextText++).get();
    } else {
      values += a.value;
    }
  }
  auto definition =
      DuzFeatureDefinitionPtr::create(duz_test::OpenBuffer(duz_test::Definition(h, records, s52)), dictionary);
  return DuzFeature::Create(definition, values, dictionary, dictionary);
}

inline DuzRenderPosition Anchor(double x, double y, float angle = 0.0f) {
  DuzRenderPosition p;
  p.m_location = DuzTilePointF{x, y};
  p.m_angleRad = angle;
  return p;
}

// A geometry with anchors of its own that notes its drawing calls: the
// chart's own drawing by pass, the instructions' drawing with their assets.
class NotingGeometry : public DuzGeometryInterface {
 public:
  struct EncCall {
    double scale;
    DuzEncRenderAssetsPtr assets;
    DuzFeaturePtr feature;
  };
  explicit NotingGeometry(DuzGeometryType type, std::vector<DuzRenderPosition> anchors = {Anchor(0.25, 0.5)})
      : type_(type), anchors_(DuzRenderPositionVectorPtr::create(std::move(anchors))) {}
  bool Render(QPainter&, double scale, DuzRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr, DuzContextPtr,
              int pass) const override {
    plain.emplace_back(scale, pass);
    return true;
  }
  bool Render(QPainter&, double scale, DuzEncRenderAssetsPtr assets, DuzFeaturePtr feature, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    enc.push_back({scale, assets, feature});
    return true;
  }
  DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return type_ == DuzGeometryType_Point; }
  bool isLine() const override { return type_ == DuzGeometryType_Line; }
  bool isArea() const override { return type_ == DuzGeometryType_Area; }
  DuzRenderPositionVectorPtr GetRenderPositions() override { return anchors_; }
  DuzRenderPosition GetRenderPosition(int index) override { return anchors_->at(static_cast<size_t>(index)); }
  int GetRenderPositionCount(bool) override { return static_cast<int>(anchors_->size()); }

  mutable std::vector<std::pair<double, int>> plain;  // scale, pass
  mutable std::vector<EncCall> enc;

 private:
  DuzGeometryType type_;
  DuzRenderPositionVectorPtr anchors_;
};
using NotingGeometryPtr = QSharedPointer<NotingGeometry>;

// The fixture: render assets of the chart with their own view options and
// settings, and tiles of the chart that keep what is added to them.
class CsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    (void)TheChart();
  }

  void SetUp() override {
    ASSERT_TRUE(TheChart().written) << "the chart writer failed";
    presentation_ = TheChart().chart->GetPresentation();
    QImage dpi(16, 16, QImage::Format_ARGB32);
    dpi.setDotsPerMeterX(3780);
    dpi.setDotsPerMeterY(3780);
    assets_ = DuzRenderAssetsPtr::create(presentation_, DuzSettingsPtr::create(), dpi);
    assets_->SetViewOptions(options_);
    DuzS52SymbologyStore::instance()->Clear();
  }
  void TearDown() override { DuzS52SymbologyStore::instance()->Clear(); }

  static int ColourIndex(const char* token) { return static_cast<int>(duz_test::At(TheChart().printed, token)); }
  QColor Colour(const char* token) const { return *presentation_->m_colorTable->Color(ColourIndex(token)); }

  DuzVectorTilePtr TileAt(int x, int y, int level = 12) const {
    DuzVectorTilePtr tile = DuzVectorTile::Create();
    tile->m_tileId = DuzTileId(x, y, level);
    tile->m_duzFile = TheChart().chart;
    return tile;
  }
  static size_t ItemCount(const DuzVectorTilePtr& tile) {
    return tile->m_encRenderItems ? tile->m_encRenderItems->size() : 0;
  }
  static const DuzRenderItem& Item(const DuzVectorTilePtr& tile, size_t k) { return tile->m_encRenderItems->at(k); }

  // The presentation's cached image of a symbol, at the scale the procedures
  // ask for it: the same object they were handed.
  DuzQImagePtr Symbol(const char* name, float scale = 1.0f) const {
    const int index = presentation_->GetSvgVectorSymbol(QString::fromLatin1(name));
    EXPECT_GE(index, 0) << name;
    if (index < 0) return {};
    return presentation_->GetIconImageFromSvg(static_cast<UInt32>(index), scale, true, true);
  }
  // The name of the symbol an image was made for; empty for none.
  std::string SymbolName(const DuzQImagePtr& image) const {
    if (image.isNull()) return {};
    for (const char* name :
         {"ENTRES51", "ENTRES61", "ENTRES71", "ACHRES51", "ACHRES61", "ACHRES71", "FSHRES51", "FSHRES61",
          "FSHRES71", "CTYARE51", "CTYARE71", "INFARE51", "RSRDEF51", "TMARDEF1", "TMARDEF2", "TOPMAR02",
          "TOPMAR04", "TOPMAR05", "TOPMAR06", "TOPMAR07", "TOPMAR08", "TOPMAR10", "TOPMAR12", "TOPMAR13",
          "TOPMAR14", "TOPMAR16", "TOPMAR17", "TOPMAR18", "TOPMAR22", "TOPMAR24", "TOPMAR25", "TOPMAR26",
          "TOPMAR27", "TOPMAR28", "TOPMAR30", "TOPMAR32", "TOPMAR33", "TOPMAR34", "TOPMAR36", "TOPMAR65",
          "TOPMAR85", "TOPMAR86", "TOPMAR87", "TOPMAR88", "TOPMAR89", "LIGHTS82"}) {
      if (Symbol(name, options_->symbolScaleFactor()).data() == image.data()) return name;
    }
    return "(another image)";
  }

  DuzPresentationPtr presentation_;
  DuzViewOptionsPtr options_ = DuzViewOptionsPtr::create();
  DuzRenderAssetsPtr assets_;
};

}  // namespace duz_cs_test

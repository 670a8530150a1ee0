// The SVG renderer against rsvg-convert (librsvg): each symbol file of ours
// (paths, strokes, transforms, groups with ids) rendered by both at four
// times its view box. Their opaque masks (alpha >= 128) agree on at least 98 %
// of the pixels, and a pixel opaque in both differs by at most 3 per channel.
// The last rule holds where both renderers cover a pixel alike: on the
// symbols whose edges lie on the pixel grid at that scale (every pixel), and
// on the curved and slanted ones where a pixel is wholly covered in both
// (alpha 255); a pixel an anti-aliased edge crosses carries each renderer's
// own estimate of its coverage, which differ by more than 3.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSvgRenderer>

#include <ostream>
#include <string>

#include "support/test_paths.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tests/tovrine/duz_svg_support.h"
#include "tovrine/DuzSvg.h"

using namespace DuzLib;

namespace {

constexpr float kOracleScale = 4.0f;

QString SymbolFolder() { return QString::fromUtf8(TORVEX_SOURCE_DIR) + QStringLiteral("/tests/tovrine/svg_symbols"); }

struct OracleSymbol {
  const char* file;
  bool onTheGrid;  // every edge on a pixel boundary at the oracle scale
};

void PrintTo(const OracleSymbol& symbol, std::ostream* os) { *os << symbol.file; }

class DuzSvgOracleTest : public ::testing::TestWithParam<OracleSymbol> {
 protected:
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }
};

TEST_P(DuzSvgOracleTest, AgreesWithRsvgConvert) {
#if defined(__SANITIZE_THREAD__)
  // Qt rasterises anti-aliased paths on its pooled threads, whose locks the
  // uninstrumented Qt hides from ThreadSanitizer: every slanted edge reads as
  // a race. The comparison runs in the other builds.
  GTEST_SKIP() << "Qt's pooled rasterisation is not instrumented for ThreadSanitizer";
#endif
  const QString path = SymbolFolder() + QLatin1Char('/') + QString::fromLatin1(GetParam().file);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray svg = file.readAll();

  const DuzQImagePtr ours = DuzSvgRenderer::RenderSvg(svg, kOracleScale, false, false);
  ASSERT_TRUE(ours);
  const QRectF viewBox = QSvgRenderer(svg).viewBoxF();
  ASSERT_EQ(ours->width(), static_cast<int>(kOracleScale * viewBox.width()));
  ASSERT_EQ(ours->height(), static_cast<int>(kOracleScale * viewBox.height()));

  const QByteArray png = duz_test::RsvgPng(path, ours->width(), ours->height());
  ASSERT_FALSE(png.isEmpty()) << "rsvg-convert (librsvg2-bin, scripts/deps.sh) gave no picture";
  const duz_test::DecodedPng theirs = duz_test::DecodePng(png);
  ASSERT_TRUE(theirs.ok);
  ASSERT_EQ(theirs.width, ours->width());
  ASSERT_EQ(theirs.height, ours->height());

  const duz_test::OracleAgreement a = duz_test::CompareWithOracle(
      *ours, theirs,
      GetParam().onTheGrid ? duz_test::OracleCompare::kEveryPixel : duz_test::OracleCompare::kWhollyCovered);
  EXPECT_GE(a.agreeing * 100, a.total * 98) << a.agreeing << " of " << a.total << " pixels agree";
  EXPECT_LE(a.worst, 3) << "at " << a.worstAt.x() << "," << a.worstAt.y();
  // The symbol draws something: the comparison is not of two empty pictures.
  EXPECT_GT(a.opaqueInBoth * 20, a.total) << a.opaqueInBoth << " opaque pixels of " << a.total;
}

INSTANTIATE_TEST_SUITE_P(Symbols, DuzSvgOracleTest,
                         ::testing::Values(OracleSymbol{"daymark.svg", true}, OracleSymbol{"mooring.svg", true},
                                           OracleSymbol{"buoy.svg", false}, OracleSymbol{"beacon.svg", false},
                                           OracleSymbol{"light.svg", false}, OracleSymbol{"wreck.svg", false}),
                         [](const ::testing::TestParamInfo<OracleSymbol>& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace

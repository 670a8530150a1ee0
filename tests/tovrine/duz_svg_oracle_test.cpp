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
#include <QProcess>
#include <QSvgRenderer>

#include <cstdlib>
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

// rsvg-convert's PNG of the file at width x height, from its standard output.
QByteArray RsvgPng(const QString& path, int width, int height) {
  QProcess rsvg;
  rsvg.start(QStringLiteral("rsvg-convert"),
             {QStringLiteral("-w"), QString::number(width), QStringLiteral("-h"), QString::number(height),
              QStringLiteral("-f"), QStringLiteral("png"), path});
  if (!rsvg.waitForStarted(-1) || !rsvg.waitForFinished(-1)) return {};
  if (rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0) return {};
  return rsvg.readAllStandardOutput();
}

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

  const QByteArray png = RsvgPng(path, ours->width(), ours->height());
  ASSERT_FALSE(png.isEmpty()) << "rsvg-convert (librsvg2-bin, scripts/deps.sh) gave no picture";
  const duz_test::DecodedPng theirs = duz_test::DecodePng(png);
  ASSERT_TRUE(theirs.ok);
  ASSERT_EQ(theirs.width, ours->width());
  ASSERT_EQ(theirs.height, ours->height());

  long agreeing = 0, opaqueInBoth = 0;
  int worst = 0;
  QPoint worstAt;
  for (int y = 0; y < theirs.height; ++y) {
    for (int x = 0; x < theirs.width; ++x) {
      const QRgb mine = ours->pixel(x, y);
      const std::uint8_t* other = theirs.at(x, y);
      const bool mineOpaque = qAlpha(mine) >= 128;
      const bool otherOpaque = other[3] >= 128;
      if (mineOpaque == otherOpaque) ++agreeing;
      if (!mineOpaque || !otherOpaque) continue;
      if (!GetParam().onTheGrid && (qAlpha(mine) != 255 || other[3] != 255)) continue;
      ++opaqueInBoth;
      const int channels[4][2] = {
          {qRed(mine), other[0]}, {qGreen(mine), other[1]}, {qBlue(mine), other[2]}, {qAlpha(mine), other[3]}};
      for (const auto& c : channels) {
        const int d = std::abs(c[0] - c[1]);
        if (d > worst) {
          worst = d;
          worstAt = QPoint(x, y);
        }
      }
    }
  }
  const long total = static_cast<long>(theirs.width) * theirs.height;
  EXPECT_GE(agreeing * 100, total * 98) << agreeing << " of " << total << " pixels agree";
  EXPECT_LE(worst, 3) << "at " << worstAt.x() << "," << worstAt.y();
  // The symbol draws something: the comparison is not of two empty pictures.
  EXPECT_GT(opaqueInBoth * 20, total) << opaqueInBoth << " opaque pixels of " << total;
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

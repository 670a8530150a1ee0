// Chains and rings: the extended points, the dash phase put on a pen, plain
// strokes, symbol lines (whole and partial symbols, trimmed extensions, short
// segments, symbols of no length), and the polygon of a ring.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>

#include <string>
#include <vector>

#include "tests/tovrine/duz_geometry_support.h"
#include "tovrine/DuzChain.h"
#include "tovrine/DuzException.h"

using namespace DuzLib;

namespace {

// A symbol 8 px wide and 2 px high whose column k is colour ChainSymbolColumn(k).
QRgb ChainSymbolColumn(int k) { return qRgb(40 + 25 * k, 10, 200); }
DuzQImagePtr ChainSymbol(int width = 8) {
  auto image = DuzQImagePtr::create(width, 2, QImage::Format_ARGB32);
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < 2; ++y) image->setPixel(x, y, ChainSymbolColumn(x));
  }
  return image;
}
constexpr QRgb kChainDefaultPen = 0xFF00FF00;
QPenPtr ChainDefaultPen() { return QPenPtr::create(QColor(kChainDefaultPen), 1.0); }

// The column of the symbol at a pixel, -1 for none.
int ChainColumnAt(const QImage& image, int x, int y) {
  for (int k = 0; k < 8; ++k) {
    if (image.pixel(x, y) == ChainSymbolColumn(k)) return k;
  }
  return -1;
}

// The pen's colour at x on row y or the row above (a 1-unit line on a pixel
// edge lands on one of the two).
bool ChainPenAt(const QImage& image, int x, int y) {
  return image.pixel(x, y) == kChainDefaultPen || image.pixel(x, y - 1) == kChainDefaultPen;
}

int ChainSymbolPixels(const QImage& image) {
  int count = 0;
  for (int k = 0; k < 8; ++k) count += duz_test::CountOf(image, ChainSymbolColumn(k));
  return count;
}

DuzChain MakeChain(std::initializer_list<QPointF> points, qreal start = 0, qreal end = 0, qreal offset = 0,
               DuzChainFlags flags = DuzChainFlags_None) {
  return DuzChain(flags, QVector<QPointF>(points), start, end, offset);
}

}  // namespace

// ---- Extended points ----

struct ChainExtensionCase {
  std::string name;
  std::vector<QPointF> points;
  qreal start, end;
  std::vector<QPointF> expected;
};

TEST(DuzChainLinePoints, ExtendsTheEndSegments) {
  const std::vector<ChainExtensionCase> cases = {
      {"horizontal both ends", {{0, 10}, {100, 10}}, 5, 5, {{-5, 10}, {105, 10}}},
      {"drawn right to left", {{100, 10}, {0, 10}}, 5, 0, {{105, 10}, {0, 10}}},
      {"vertical", {{10, 0}, {10, 20}}, 2, 3, {{10, -2}, {10, 23}}},
      {"diagonal 3-4-5", {{3, 4}, {0, 0}, {-3, -4}}, 5, 10, {{6, 8}, {0, 0}, {-9, -12}}},
      {"first two points coincide", {{10, 10}, {10, 10}, {50, 50}}, 5, 0, {{10, 10}, {10, 10}, {50, 50}}},
      {"no extension", {{1, 2}, {3, 4}}, 0, 0, {{1, 2}, {3, 4}}},
      {"negative extensions do nothing", {{1, 2}, {3, 4}}, -4, -1, {{1, 2}, {3, 4}}},
      {"one point stays", {{7, 7}}, 5, 5, {{7, 7}}},
      {"no points", {}, 5, 5, {}},
  };
  for (const ChainExtensionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DuzChain chain(DuzChainFlags_None, QVector<QPointF>(c.points.begin(), c.points.end()), c.start, c.end);
    const QVector<QPointF> got = chain.linePoints();
    ASSERT_EQ(got.size(), static_cast<qsizetype>(c.expected.size()));
    for (qsizetype i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x(), c.expected[static_cast<size_t>(i)].x(), 1e-9) << i;
      EXPECT_NEAR(got[i].y(), c.expected[static_cast<size_t>(i)].y(), 1e-9) << i;
    }
    // The stored points never move.
    EXPECT_EQ(chain.points(), QVector<QPointF>(c.points.begin(), c.points.end()));
  }
}

TEST(DuzChainLinePoints, SharesThePointsWithoutExtensions) {
  const DuzChain plain = MakeChain({{0, 0}, {5, 5}});
  EXPECT_TRUE(plain.linePoints().isSharedWith(plain.points()));
  const DuzChain extended = MakeChain({{0, 0}, {5, 5}}, 1);
  EXPECT_FALSE(extended.linePoints().isSharedWith(extended.points()));
}

TEST(DuzChainAccessors, MaskedAndReversedBits) {
  EXPECT_FALSE(MakeChain({}).masked());
  EXPECT_TRUE(MakeChain({}, 0, 0, 0, DuzChainFlags_Masked).masked());
  EXPECT_FALSE(MakeChain({}, 0, 0, 0, DuzChainFlags_Masked).reversed());
  EXPECT_TRUE(MakeChain({}, 0, 0, 0, DuzChainFlags_Reversed).reversed());
  const DuzChain both = MakeChain({}, 1, 2, 3, static_cast<DuzChainFlags>(3));
  EXPECT_TRUE(both.masked() && both.reversed());
  EXPECT_EQ(both.startExtension(), 1);
  EXPECT_EQ(both.endExtension(), 2);
  EXPECT_EQ(both.startOffset(), 3);
}

// ---- Dash phase ----

TEST(DuzChainUseOffset, SetsThePhaseOfDashedPens) {
  struct Case {
    qreal startOffset;
    qreal expected;
  };
  for (const Case c : {Case{-1, 5}, Case{3, 3}, Case{0, 0}, Case{-6, 0}, Case{-7, -1}}) {
    SCOPED_TRACE(c.startOffset);
    auto pen = QPenPtr::create(Qt::red);
    pen->setDashPattern({4, 2});
    MakeChain({{0, 0}, {1, 1}}, 0, 0, c.startOffset).useOffset(pen);
    // Negative phases move forward by one whole pattern, once.
    EXPECT_DOUBLE_EQ(pen->dashOffset(), c.expected);
  }
}

TEST(DuzChainUseOffset, LeavesASolidPenAlone) {
  auto pen = QPenPtr::create(Qt::red);
  pen->setDashOffset(7);
  pen->setStyle(Qt::SolidLine);
  MakeChain({{0, 0}, {1, 1}}, 0, 0, 3).useOffset(pen);
  EXPECT_DOUBLE_EQ(pen->dashOffset(), 7);
  EXPECT_EQ(pen->style(), Qt::SolidLine);
  MakeChain({}).useOffset(QPenPtr());  // no pen: nothing to do
}

TEST(DuzRingUseOffsetForChains, LeavesTheLastChainsPhase) {
  const DuzRing ring({MakeChain({{0, 0}, {1, 0}}, 0, 0, 1), MakeChain({{1, 0}, {2, 0}}, 0, 0, 2),
                      MakeChain({{2, 0}, {0, 0}}, 0, 0, 3, DuzChainFlags_Masked)});
  auto pen = QPenPtr::create(Qt::red);
  pen->setStyle(Qt::DashLine);
  ring.useOffsetForChains(pen);
  EXPECT_DOUBLE_EQ(pen->dashOffset(), 3);  // masked chains count
}

// ---- Plain strokes ----

TEST(DuzChainDrawLines, StrokesTheRawPointsWithThePaintersPen) {
  QImage image = duz_test::Tile(QImage::Format_ARGB32);
  {
    QPainter painter(&image);
    painter.setPen(QPen(QColor(kChainDefaultPen), 1.0, Qt::SolidLine, Qt::FlatCap));
    MakeChain({{20, 100.5}, {200, 100.5}}, 10, 10).drawLines(painter);
    MakeChain({{20, 150.5}, {200, 150.5}}, 0, 0, 0, DuzChainFlags_Masked).drawLines(painter);
  }
  // 180 units of line on row 100, not the 200 of the extended one; the masked
  // chain is not drawn.
  int drawn = 0;
  for (int x = 0; x < 256; ++x) drawn += image.pixel(x, 100) == kChainDefaultPen ? 1 : 0;
  EXPECT_GE(drawn, 179);
  EXPECT_LE(drawn, 181);
  EXPECT_EQ(duz_test::CountOf(image, kChainDefaultPen), drawn);
  EXPECT_EQ(qAlpha(image.pixel(15, 100)), 0);
  EXPECT_EQ(qAlpha(image.pixel(205, 100)), 0);
}

TEST(DuzRingDrawLines, StrokesEveryUnmaskedChain) {
  QImage image = duz_test::Tile(QImage::Format_ARGB32);
  {
    QPainter painter(&image);
    painter.setPen(QPen(QColor(kChainDefaultPen), 1.0));
    DuzRing({MakeChain({{10, 10}, {100, 10}}), MakeChain({{100, 10}, {100, 100}}, 0, 0, 0, DuzChainFlags_Masked),
             MakeChain({{100, 100}, {10, 10}})})
        .drawLines(painter);
  }
  EXPECT_TRUE(ChainPenAt(image, 50, 10));
  EXPECT_TRUE(ChainPenAt(image, 50, 50));
  EXPECT_EQ(qAlpha(image.pixel(100, 50)), 0);
}

// ---- Symbol lines ----

TEST(DuzChainSymbolLine, TwoAndAHalfSymbolsThenAWholeOne) {
  QImage image = duz_test::Tile(QImage::Format_ARGB32);
  {
    QPainter painter(&image);
    MakeChain({{0, 10}, {20, 10}, {20, 30}}).drawLines(painter, ChainSymbol(), ChainDefaultPen(), 1.0);
  }
  // Along the first segment: columns 0..7, 0..7, 0..3, on both rows of the symbol.
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(ChainColumnAt(image, x, 9), x % 8) << x;
    EXPECT_EQ(ChainColumnAt(image, x, 10), x % 8) << x;
  }
  EXPECT_EQ(ChainColumnAt(image, 20, 9), -1);
  // The second segment runs down and starts again at column 0.
  for (int y = 20; y < 30; ++y) EXPECT_EQ(ChainColumnAt(image, 19, y), (y - 20) % 8) << y;
  EXPECT_EQ(duz_test::CountOf(image, kChainDefaultPen), 0);
}

TEST(DuzChainSymbolLine, LongExtensionsKeepOnlyTheirPartSymbol) {
  struct Case {
    qreal start, end;
    int firstDrawn, lastDrawn;
  };
  // Raw chain 40..100: a start extension of 20 with 8-unit symbols keeps 4
  // (20 mod 8), one of 12 (not over two symbols) keeps all; likewise at the
  // end. Exactly 16 (two symbols) is not over two and stays whole.
  for (const Case c : {Case{20, 0, 36, 99}, Case{12, 0, 28, 99}, Case{16, 0, 24, 99}, Case{17, 0, 39, 99},
                       Case{0, 20, 40, 103}, Case{0, 12, 40, 111}}) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
    QImage image = duz_test::Tile(QImage::Format_ARGB32);
    {
      QPainter painter(&image);
      MakeChain({{40, 10}, {100, 10}}, c.start, c.end).drawLines(painter, ChainSymbol(), ChainDefaultPen(), 1.0);
    }
    EXPECT_EQ(ChainColumnAt(image, c.firstDrawn, 10), 0);
    EXPECT_EQ(ChainColumnAt(image, c.firstDrawn - 1, 10), -1);
    EXPECT_EQ(ChainColumnAt(image, c.lastDrawn, 10), (c.lastDrawn - c.firstDrawn) % 8);
    EXPECT_EQ(ChainColumnAt(image, c.lastDrawn + 1, 10), -1);
  }
}

TEST(DuzChainSymbolLine, ScalesTheSymbol) {
  QImage image = duz_test::Tile(QImage::Format_ARGB32);
  {
    QPainter painter(&image);
    MakeChain({{0, 10}, {32, 10}}).drawLines(painter, ChainSymbol(), ChainDefaultPen(), 2.0);
  }
  // 16 units a symbol: column k covers 2k and 2k + 1; 4 rows high.
  for (int x = 0; x < 32; ++x) EXPECT_EQ(ChainColumnAt(image, x, 8), (x % 16) / 2) << x;
  EXPECT_EQ(ChainSymbolPixels(image), 32 * 4);
}

TEST(DuzChainSymbolLine, ShortSegmentsArePlainLinesInTheDefaultPen) {
  QImage image = duz_test::Tile(QImage::Format_ARGB32);
  {
    QPainter painter(&image);
    // 7 units (under one symbol), then 8 (exactly one).
    MakeChain({{10, 50}, {17, 50}, {25, 50}}).drawLines(painter, ChainSymbol(), ChainDefaultPen(), 1.0);
  }
  EXPECT_TRUE(ChainPenAt(image, 12, 50));
  for (int x = 17; x < 25; ++x) EXPECT_EQ(ChainColumnAt(image, x, 50), x - 17) << x;
  EXPECT_EQ(ChainSymbolPixels(image), 16);
}

TEST(DuzChainSymbolLine, MaskedChainsDrawNothingAndShortChainsThrow) {
  QImage image = duz_test::Tile(QImage::Format_ARGB32);
  QPainter painter(&image);
  MakeChain({{10, 50}}, 0, 0, 0, DuzChainFlags_Masked).drawLines(painter, ChainSymbol(), ChainDefaultPen(), 1.0);
  MakeChain({{10, 50}, {60, 50}}, 0, 0, 0, DuzChainFlags_Masked).drawLines(painter, ChainSymbol(), ChainDefaultPen(), 1.0);
  for (const DuzChain& chain : {MakeChain({{10, 50}}, 5, 5), MakeChain({})}) {
    try {
      chain.drawLines(painter, ChainSymbol(), ChainDefaultPen(), 1.0);
      ADD_FAILURE() << "no exception";
    } catch (const DuzException& e) {
      EXPECT_STREQ(e.what(), "Insufficient points");
    }
  }
  painter.end();
  EXPECT_EQ(duz_test::CountOf(image, 0u), 256 * 256);
}

// A symbol of no length would be repeated without end: the segment is a plain
// line in the default pen, its extensions whole.
TEST(DuzChainSymbolLine, SymbolsOfNoLengthArePlainLines) {
  struct Case {
    std::string name;
    DuzQImagePtr image;
    double scale;
  };
  const std::vector<Case> cases = {
      {"image 0 px wide", DuzQImagePtr::create(QImage(0, 2, QImage::Format_ARGB32)), 1.0},
      {"no image", DuzQImagePtr(), 1.0},
      {"scale 0", ChainSymbol(), 0.0},
      {"negative scale", ChainSymbol(), -1.0},
      {"symbols too small to count", ChainSymbol(), 1e-9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image = duz_test::Tile(QImage::Format_ARGB32);
    {
      QPainter painter(&image);
      MakeChain({{40, 50}, {100, 50}}, 20, 20).drawLines(painter, c.image, ChainDefaultPen(), c.scale);
    }
    EXPECT_EQ(ChainSymbolPixels(image), 0);
    EXPECT_TRUE(ChainPenAt(image, 22, 50));
    EXPECT_TRUE(ChainPenAt(image, 118, 50));
    EXPECT_EQ(qAlpha(image.pixel(15, 50)), 0);
  }
}

TEST(DuzChainSymbolRun, CarriesThePhaseOfTheLastSymbol) {
  QImage image = duz_test::Tile(QImage::Format_ARGB32);
  const DuzChain chain;
  float offset = 0.25f;
  {
    QPainter painter(&image);
    chain.drawLines(painter, ChainSymbol(), QLineF(0, 10, 10, 10), offset, 1.0);
  }
  // From column 2: 6 columns finish the symbol, 4 more start the next.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(ChainColumnAt(image, x, 10), (x + 2) % 8) << x;
  EXPECT_FLOAT_EQ(offset, 0.5f);

  // A phase outside [0, 1) starts with a whole symbol rather than running backwards.
  QImage other = duz_test::Tile(QImage::Format_ARGB32);
  offset = 1.5f;
  {
    QPainter painter(&other);
    chain.drawLines(painter, ChainSymbol(), QLineF(0, 10, 12, 10), offset, 1.0);
  }
  for (int x = 0; x < 12; ++x) EXPECT_EQ(ChainColumnAt(other, x, 10), x % 8) << x;
  EXPECT_FLOAT_EQ(offset, 0.5f);

  // A symbol of no length draws nothing and leaves the phase.
  offset = 0.25f;
  {
    QPainter painter(&other);
    chain.drawLines(painter, ChainSymbol(), QLineF(0, 40, 12, 40), offset, 0.0);
  }
  EXPECT_EQ(ChainColumnAt(other, 2, 40), -1);
  EXPECT_FLOAT_EQ(offset, 0.25f);
}

TEST(DuzRingSymbolLine, DrawsEveryChain) {
  QImage image = duz_test::Tile(QImage::Format_ARGB32);
  {
    QPainter painter(&image);
    DuzRing({MakeChain({{0, 10}, {16, 10}}), MakeChain({{16, 10}, {16, 10}}, 0, 0, 0, DuzChainFlags_Masked),
             MakeChain({{0, 40}, {8, 40}})})
        .drawLines(painter, ChainSymbol(), ChainDefaultPen(), 1.0);
  }
  EXPECT_EQ(ChainSymbolPixels(image), (16 + 8) * 2);
}

// ---- Ring polygon ----

TEST(DuzRingPolygon, JoinsTheChains) {
  const DuzRing ring({MakeChain({{0, 0}, {10, 0}, {10, 10}}), MakeChain({{10, 10}, {5, 15}, {0, 10}, {0, 0}})});
  const QPolygonF expected({{0, 0}, {10, 0}, {10, 10}, {5, 15}, {0, 10}, {0, 0}});
  EXPECT_EQ(ring.toQPolygonF(), expected);
  EXPECT_EQ(ring.toQPolygonF().size(), 6);

  const DuzRing withMaskedAndEmpty({MakeChain({{0, 0}, {10, 0}}), MakeChain({}),
                                    MakeChain({{10, 0}, {10, 10}, {0, 0}}, 0, 0, 0, DuzChainFlags_Masked)});
  EXPECT_EQ(withMaskedAndEmpty.toQPolygonF(), QPolygonF({{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
  EXPECT_EQ(withMaskedAndEmpty.chains().size(), 3u);
}

TEST(DuzRingPolygon, EmptyRings) {
  EXPECT_TRUE(DuzRing().toQPolygonF().isEmpty());
  EXPECT_TRUE(DuzRing({MakeChain({}), MakeChain({{1, 1}, {2, 2}})}).toQPolygonF().isEmpty());
  EXPECT_EQ(DuzRing({MakeChain({{1, 1}})}).toQPolygonF(), QPolygonF({{1, 1}}));
}

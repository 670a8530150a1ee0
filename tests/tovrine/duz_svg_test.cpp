// The SVG renderer: raster sizes of the scale-factor rendering with sections,
// shifts and small view boxes, trimming and centred trimming, the transform
// and fixed-size renderings, invalid documents, the raster limit, PNG arrays
// (decoded with libpng) with the buffer's capacity, texture brushes, and the
// presentation's icons of ENC SVG symbols.
#include <gtest/gtest.h>

#include <QBrush>
#include <QImage>
#include <QTransform>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "tests/tovrine/duz_style_blocks.h"
#include "tests/tovrine/duz_svg_support.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzSvg.h"

using namespace DuzLib;
using duz_test::DecodePng;
using duz_test::SvgDocument;

namespace {

// Hand-written SVG documents go through the renderer's overloads (scale, transform, fixed size,
// PNG bytes, brush), and the tests check the size, format and single pixels of what comes back.
// The shapes lie on whole units, so with the scales used where pixels are checked their edges fall
// between pixels and colours can be compared exactly, without blended edge pixels. PNG output is
// decoded first and then probed the same way. The last group feeds the same documents through a
// dictionary and a symbol table into the presentation, where the order of calls matters because
// untrimmed and centred icons are cached.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;
// As ARGB this is 0x00000013, alpha 0 with a blue of 19. Such a pixel is fully transparent and
// still differs from one written as plain 0, so an exact comparison tells "never painted" from
// "cleared".
constexpr QRgb kUntouched = 19;  // the fill of every new image

// View box (0, 0, 10, 20): the left half red, the right half blue.
QByteArray Halves() {
  // The seam at x = 5 is what most pixel checks aim at: at scale 2 it lies between columns 9 and
  // 10, stretched to 40 pixels between 19 and 20.
  return SvgDocument("0 0 10 20",
                     "<rect x=\"0\" y=\"0\" width=\"5\" height=\"20\" fill=\"#ff0000\"/>"
                     "<rect x=\"5\" y=\"0\" width=\"5\" height=\"20\" fill=\"#0000ff\"/>");
}

// One red rectangle in a 20 x 20 view box.
QByteArray RectIn20(int x, int y, int w, int h) {
  // The rectangle is the whole drawing, so the bounds that trimming works from are exactly these
  // four numbers, while the view box stays 20 x 20.
  return SvgDocument("0 0 20 20", QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#ff0000\"/>")
                                      .arg(x)
                                      .arg(y)
                                      .arg(w)
                                      .arg(h));
}

// Kept as bytes for the byte overloads; the tests of the text overloads convert it with
// fromLatin1.
const QByteArray kNotSvg("this is no drawing");

class DuzSvgRendererTest : public ::testing::Test {
 protected:
  // Runs once before the first test of a suite. The icon fixture below derives from this class and
  // inherits it.
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }
};

// ---- Scale-factor rendering ------------------------------------------------------------

TEST_F(DuzSvgRendererTest, RasterSizeFollowsViewBoxSectionShiftAndScale) {
  // The section is given in fractions of the view box, the shift in view box units.
  struct Case {
    const char* what;
    const char* viewBox;
    float scale;
    QRectF section, shift;
    int width, height;
  };
  // The widths follow (view width * section width + shift x + shift width) * scale, cut to a whole
  // number, and the heights likewise. A height of 20 with shift -0.5 and 1 gives 20.5 * 2 = 41,
  // and 10 * 1.35 = 13.5 gives 13. A sectioned side below one unit counts as one unit before
  // scaling, so 10 * 0.05 = 0.5 becomes 1 * 2 = 2.
  const Case cases[] = {
      {"whole at 2", "0 0 10 20", 2.0f, {0, 0, 1, 1}, {0, 0, 0, 0}, 20, 40},
      {"truncated at 1.35", "0 0 10 20", 1.35f, {0, 0, 1, 1}, {0, 0, 0, 0}, 13, 27},
      {"half-unit view box is one unit", "0 0 0.5 20", 2.0f, {0, 0, 1, 1}, {0, 0, 0, 0}, 2, 40},
      {"section under a unit is one unit", "0 0 10 20", 2.0f, {0, 0, 0.05, 1}, {0, 0, 0, 0}, 2, 40},
      {"right half from half a unit above", "0 0 10 20", 2.0f, {0.5, 0, 0.5, 1}, {0, -0.5, 0, 1}, 10, 41},
      {"shift widens", "0 0 10 20", 1.0f, {0, 0, 1, 1}, {2, 0, 3, 0}, 15, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The body is empty because without trimming the size comes from the view box and not from
    // what is drawn.
    const DuzQImagePtr image = DuzSvgRenderer::RenderSvg(SvgDocument(c.viewBox, ""), c.scale, false, false, c.section,
                                                         c.shift);
    // An ASSERT, since the lines after it dereference the pointer; a null image would otherwise
    // crash the run instead of failing one case.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), c.width);
    EXPECT_EQ(image->height(), c.height);
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
  }
}

// The rendered area starts at y = -0.5 and is 20.5 units high, so it ends at the view box's lower
// edge, 20. At scale 2 the half unit above is one pixel row, and the 40 rows after it show the
// drawing.
TEST_F(DuzSvgRendererTest, ASectionWithAShiftRendersTheRightHalfFromHalfAUnitAbove) {
  const DuzQImagePtr image =
      DuzSvgRenderer::RenderSvg(Halves(), 2.0f, false, false, QRectF(0.5, 0, 0.5, 1), QRectF(0, -0.5, 0, 1));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), QSize(10, 41));
  for (int x = 0; x < 10; ++x) {
    SCOPED_TRACE(x);
    // Row 0 lies above the view box; below it the right half, blue only.
    EXPECT_EQ(image->pixel(x, 0), kUntouched);
    // ASSERT ends the test at the first wrong pixel, so a shifted picture gives one message and
    // not hundreds.
    for (int y = 1; y < 41; ++y) ASSERT_EQ(image->pixel(x, y), kBlue) << "y " << y;
  }
}

TEST_F(DuzSvgRendererTest, TheWholeViewBoxIsStretchedOverTheImage) {
  // Section and shift are left to their defaults, which must mean the whole view box without a
  // shift.
  const DuzQImagePtr image = DuzSvgRenderer::RenderSvg(Halves(), 2.0f, false, false);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixel(0, 0), kRed);
  EXPECT_EQ(image->pixel(9, 39), kRed);
  // Column 10 is the first one right of the seam: 5 units * 2. Together with the red at column 9
  // it pins the seam to the exact pixel.
  EXPECT_EQ(image->pixel(10, 0), kBlue);
  EXPECT_EQ(image->pixel(19, 39), kBlue);
}

TEST_F(DuzSvgRendererTest, TrimmingRendersTheDrawingBoundsGrownByOneUnit) {
  // Bounds (3, 4, 10, 6) give the view box (2, 3, 12, 8).
  for (const float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const DuzQImagePtr image = DuzSvgRenderer::RenderSvg(RectIn20(3, 4, 10, 6), scale, true, false);
    ASSERT_TRUE(image);
    // The margin is one unit of the document, not one pixel. At scale 2 the image is 24 x 16, the
    // rectangle covers columns 2 to 21 and rows 2 to 13, and the border around it is two pixels
    // wide.
    const int s = static_cast<int>(scale);
    ASSERT_EQ(image->size(), QSize(12 * s, 8 * s));
    EXPECT_EQ(image->pixel(0, 0), kUntouched);
    EXPECT_EQ(image->pixel(1 * s - 1, 1 * s - 1), kUntouched);
    EXPECT_EQ(image->pixel(1 * s, 1 * s), kRed);
    // The last red pixel, followed by the first untouched one on the diagonal; the pair fixes the
    // lower right corner as the two checks before it fix the upper left.
    EXPECT_EQ(image->pixel(11 * s - 1, 7 * s - 1), kRed);
    EXPECT_EQ(image->pixel(11 * s, 7 * s), kUntouched);
  }
}

// On each axis both sides lose the same amount, the smaller margin less one unit, so the centre of
// the view box stays where it was and an off-centre symbol keeps its offset.
TEST_F(DuzSvgRendererTest, CentredTrimmingKeepsOneUnitOfTheSmallerMargin) {
  // Margins left 5, top 4 and the right and bottom ones of each case.
  struct Case {
    int right, bottom;
    QSize size;
    QPoint firstRed;  // top-left pixel of the rectangle in the image
  };
  // First case: margins 5 and 3 take 2 off left and right, 20 - 4 = 16; margins 4 and 6 take 3 off
  // top and bottom, 20 - 6 = 14. The rectangle's corner moves from (5, 4) to (5 - 2, 4 - 3) = (3,
  // 1). In the second and third cases one axis has a margin of 2, and then the other axis is not
  // trimmed either, although its smaller margin is 4 or 3.
  const Case cases[] = {
      {3, 6, {16, 14}, {3, 1}},   // view box (2, 3, 16, 14)
      {2, 6, {20, 20}, {5, 4}},   // a horizontal margin of 2 leaves the view box
      {3, 2, {20, 20}, {5, 4}},   // so does a vertical one
      {4, 3, {14, 16}, {2, 2}},   // margins 4 and 3: view box (3, 2, 14, 16)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "right " << c.right << " bottom " << c.bottom);
    // The rectangle's size is worked out from the margins: right 3 and bottom 6 give 12 x 10 at
    // (5, 4).
    const DuzQImagePtr image =
        DuzSvgRenderer::RenderSvg(RectIn20(5, 4, 20 - 5 - c.right, 20 - 4 - c.bottom), 1.0f, true, true);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), c.size);
    EXPECT_EQ(image->pixel(c.firstRed), kRed);
    // The diagonal neighbour catches an error of one pixel in either direction. It lies inside the
    // image in every case, as the smallest coordinate of a first red pixel is 1.
    EXPECT_EQ(image->pixel(c.firstRed - QPoint(1, 1)), kUntouched);
  }
}

TEST_F(DuzSvgRendererTest, AnInvalidDocumentGivesNullOrATransparentImage) {
  // These forms take their size from the document, so without a readable one there is no image to
  // make and the result is null.
  EXPECT_TRUE(DuzSvgRenderer::RenderSvg(kNotSvg, 2.0f, false, false).isNull());
  EXPECT_TRUE(DuzSvgRenderer::RenderSvg(kNotSvg, 2.0f, true, true).isNull());
  EXPECT_TRUE(DuzSvgRenderer::RenderSvg(kNotSvg, QTransform(), false, false).isNull());
  EXPECT_TRUE(DuzSvgRenderer::BrushFromSvg(kNotSvg).isNull());
  // With the size given by the caller there is an image even when nothing can be drawn: it keeps
  // its fill. The byte and the text overload must agree in this.
  for (const DuzQImagePtr& image : {DuzSvgRenderer::RenderSvg(kNotSvg, 32, 32, QTransform()),
                                    DuzSvgRenderer::RenderSvg(QString::fromLatin1(kNotSvg), 32, 32, QTransform())}) {
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(32, 32));
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) ASSERT_EQ(image->pixel(x, y), kUntouched) << x << "," << y;
    }
  }
  // The sized brush follows the fixed-size rendering: it exists, and its texture is the unpainted
  // image. The unsized brush above is null instead, so callers have to check only that form for an
  // unreadable document.
  const QBrushPtr brush = DuzSvgRenderer::BrushFromSvg(QString::fromLatin1(kNotSvg), 8, 8);
  ASSERT_TRUE(brush);
  EXPECT_EQ(brush->textureImage().size(), QSize(8, 8));
  EXPECT_EQ(brush->textureImage().pixel(4, 4), kUntouched);
}

// ---- The raster limit ------------------------------------------------------------------

TEST_F(DuzSvgRendererTest, ARasterOver4096PixelsOnASideIsRefusedWithOneLine) {
  // made tells whether an image is expected; a refused one must come back null with exactly one
  // message.
  struct Case {
    const char* viewBox;
    float scale;
    bool made;
  };
  // The limit is inclusive and applies to the scaled size: 2048 * 2 = 4096 is made, 2048.5 * 2 =
  // 4097 is not. Comparisons with NaN are false, so a check written as "larger than the limit"
  // would let the NaN scale through; the case guards against such a rewrite.
  const Case cases[] = {
      {"0 0 4095 10", 1.0f, true},  {"0 0 4096 10", 1.0f, true},  {"0 0 4097 10", 1.0f, false},
      {"0 0 10 4095", 1.0f, true},  {"0 0 10 4096", 1.0f, true},  {"0 0 10 4097", 1.0f, false},
      {"0 0 2048 10", 2.0f, true},  {"0 0 2048.5 10", 2.0f, false}, {"0 0 1e9 1e9", 1.0f, false},
      {"0 0 10 10", std::numeric_limits<float>::quiet_NaN(), false},
      {"0 0 10 10", std::numeric_limits<float>::infinity(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewBox << " at " << c.scale);
    // Made before the rendering so that its messages are caught, and anew for each case: the count
    // of 0 expected after a refused case holds only if the list starts empty.
    const duz_test::QtMessages messages;
    const DuzQImagePtr image = DuzSvgRenderer::RenderSvg(SvgDocument(c.viewBox, ""), c.scale, false, false);
    EXPECT_EQ(!image.isNull(), c.made);
    // A made image must be silent too. On a mismatch the caught lines are printed with the
    // failure.
    EXPECT_EQ(duz_test::QtMessages::Lines().size(), c.made ? 0 : 1) << duz_test::QtMessages::Lines().join('|').toStdString();
    if (image) {
      EXPECT_LE(image->width(), DuzSvgRenderer::kMaxRasterSide);
      EXPECT_LE(image->height(), DuzSvgRenderer::kMaxRasterSide);
    }
  }
  // The transform rendering takes its size from the view box too.
  const duz_test::QtMessages messages;
  // No scale is involved here, so the view box width of 4097 is itself the raster width.
  EXPECT_TRUE(DuzSvgRenderer::RenderSvg(SvgDocument("0 0 4097 10", ""), QTransform(), false, false).isNull());
  EXPECT_EQ(duz_test::QtMessages::Lines().size(), 1);
  // One unit less is still made, which shows the same inclusive limit for this overload.
  const DuzQImagePtr edge = DuzSvgRenderer::RenderSvg(SvgDocument("0 0 4096 10", ""), QTransform(), false, false);
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->size(), QSize(4096, 10));
}

// ---- Transform and fixed-size rendering ---------------------------------------------------

TEST_F(DuzSvgRendererTest, TheTransformRenderingDrawsIntoTheViewBoxThroughTheTransform) {
  // The rectangle has no x or y, which SVG takes as 0.
  const QByteArray leftRed = SvgDocument("0 0 10 20", "<rect width=\"5\" height=\"20\" fill=\"#ff0000\"/>");
  const DuzQImagePtr plain = DuzSvgRenderer::RenderSvg(leftRed, QTransform(), false, false);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->size(), QSize(10, 20));
  EXPECT_EQ(plain->pixel(4, 10), kRed);
  EXPECT_EQ(plain->pixel(5, 10), kUntouched);
  // The image keeps the view box's size and the drawing moves inside it: the red columns 0 to 4
  // become 5 to 9.
  const DuzQImagePtr moved = DuzSvgRenderer::RenderSvg(leftRed, QTransform::fromTranslate(5, 0), false, false);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->pixel(4, 10), kUntouched);
  EXPECT_EQ(moved->pixel(5, 10), kRed);
  EXPECT_EQ(moved->pixel(9, 19), kRed);
  // Trimmed, the image has the trimmed view box's size.
  const DuzQImagePtr trimmed = DuzSvgRenderer::RenderSvg(RectIn20(3, 4, 10, 6), QTransform(), true, false);
  ASSERT_TRUE(trimmed);
  // One unit is one pixel here, so the grown bounds of 12 x 8 units are the image size directly.
  EXPECT_EQ(trimmed->size(), QSize(12, 8));
}

TEST_F(DuzSvgRendererTest, TheFixedSizeRenderingStretchesTheDocument) {
  // The proportions are not kept: a 10 x 20 document in 40 x 20 pixels is stretched four times
  // across and not at all down, which puts the seam at 5 * 4 = 20.
  const DuzQImagePtr image = DuzSvgRenderer::RenderSvg(Halves(), 40, 20, QTransform());
  ASSERT_TRUE(image);
  ASSERT_EQ(image->size(), QSize(40, 20));
  EXPECT_EQ(image->pixel(19, 0), kRed);
  EXPECT_EQ(image->pixel(20, 19), kBlue);
  const DuzQImagePtr text = DuzSvgRenderer::RenderSvg(QString::fromUtf8(Halves()), 40, 20, QTransform());
  ASSERT_TRUE(text);
  // QImage compares sizes and pixels, so the text overload has to match the byte overload
  // everywhere, not just at the probed points.
  EXPECT_EQ(*text, *image);
  // Through a transform: halved, into the top-left quarter.
  const DuzQImagePtr quarter = DuzSvgRenderer::RenderSvg(Halves(), 40, 20, QTransform::fromScale(0.5, 0.5));
  // The transform works on pixels after the stretching: 40 x 20 becomes 20 x 10 and the seam moves
  // from 20 to 10. Column 20 and row 10 are the first ones outside the drawing and keep the fill.
  ASSERT_TRUE(quarter);
  EXPECT_EQ(quarter->pixel(9, 9), kRed);
  EXPECT_EQ(quarter->pixel(10, 9), kBlue);
  EXPECT_EQ(quarter->pixel(20, 5), kUntouched);
  EXPECT_EQ(quarter->pixel(5, 10), kUntouched);
}

// ---- PNG arrays ---------------------------------------------------------------------------

TEST_F(DuzSvgRendererTest, PngArraysDecodeToTheRequestedSize) {
  const QString svg = QString::fromUtf8(Halves());
  // After width and height come the nine matrix entries row by row, m11 to m33; these are the
  // identity. The position matters, since all of them are plain numbers and a swapped pair would
  // still compile.
  const QByteArray png = DuzSvgRenderer::RenderSvgToArray(svg, 24, 16, 1, 0, 0, 0, 1, 0, 0, 0, 1);
  const duz_test::DecodedPng decoded = DecodePng(png);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 24);
  EXPECT_EQ(decoded.height, 16);
  // The decoded bytes are in the order red, green, blue, alpha, so index 0 is red, 2 blue and 3
  // alpha.
  EXPECT_EQ(decoded.at(0, 0)[0], 255);
  EXPECT_EQ(decoded.at(0, 0)[3], 255);
  EXPECT_EQ(decoded.at(23, 15)[2], 255);

  // The reference form replaces what the array held.
  QByteArray array("left over");
  DuzSvgRenderer::RenderSvgToArray(array, svg, 24, 16, 1, 0, 0, 0, 1, 0, 0, 0, 1);
  // Comparing the encoded bytes also requires that the same rendering encodes to the same PNG each
  // time.
  EXPECT_EQ(array, png);

  // m31 and m32 translate.
  const duz_test::DecodedPng moved =
      DecodePng(DuzSvgRenderer::RenderSvgToArray(svg, 24, 16, 1, 0, 0, 0, 1, 0, 12, 0, 1));
  ASSERT_TRUE(moved.ok);
  // Moved by 12 of 24 pixels, the red half starts at column 12, the blue half falls outside, and
  // the columns before 12 stay transparent in the PNG.
  EXPECT_EQ(moved.at(5, 5)[3], 0);
  EXPECT_EQ(moved.at(12, 5)[0], 255);
  EXPECT_EQ(moved.at(12, 5)[3], 255);
}

TEST_F(DuzSvgRendererTest, ABufferTakesThePngOnlyWhenItFits) {
  const QString svg = QString::fromUtf8(Halves());
  const QByteArray png = DuzSvgRenderer::RenderSvgToArray(svg, 24, 16, 1, 0, 0, 0, 1, 0, 0, 0, 1);
  // The size is taken from a real encoding, so the capacities below sit exactly around the
  // boundary whatever libpng's or Qt's compression yields.
  const int n = static_cast<int>(png.size());
  ASSERT_GT(n, 0);
  constexpr unsigned char kSentinel = 0xAB;
  // One byte short, an exact fit, one byte to spare, then no room and a negative capacity, which
  // must be refused like any other that is too small.
  for (const int capacity : {n - 1, n, n + 1, 0, -1}) {
    SCOPED_TRACE(capacity);
    // The eight spare bytes keep the vector larger than every capacity tried, so a write past the
    // PNG lands in memory the test owns and shows up as a lost sentinel.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(n) + 8, kSentinel);
    const int written = DuzSvgRenderer::RenderSvgToArray(buffer.data(), capacity, svg, 24, 16, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (capacity >= n) {
      ASSERT_EQ(written, n);
      EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), n), png);
      // The byte just after the PNG must survive, also when the capacity would have allowed
      // writing it.
      EXPECT_EQ(buffer[static_cast<std::size_t>(n)], kSentinel);
    } else {
      // A refusal is all or nothing: the result is -1 and not even the part that would fit is
      // copied.
      EXPECT_EQ(written, -1);
      for (const unsigned char b : buffer) ASSERT_EQ(b, kSentinel);
    }
  }
}

TEST_F(DuzSvgRendererTest, TheViewBoxPngIsTheTransformRendering) {
  const QString svg = QString::fromUtf8(Halves());
  std::vector<unsigned char> buffer(65536, 0);
  // This overload has no width and height between the text and the matrix, so the PNG takes the
  // size of the view box.
  const int written = DuzSvgRenderer::RenderSvgToArray(buffer.data(), static_cast<int>(buffer.size()), svg, 1, 0, 0, 0,
                                                        1, 0, 0, 0, 1);
  ASSERT_GT(written, 0);
  // Only the bytes reported as written are decoded; the rest of the buffer is still zeros.
  const duz_test::DecodedPng decoded = DecodePng(buffer.data(), static_cast<std::size_t>(written));
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 10);
  EXPECT_EQ(decoded.height, 20);
  EXPECT_EQ(decoded.at(0, 0)[0], 255);
  EXPECT_EQ(decoded.at(9, 0)[2], 255);

  // Too small a buffer: -1 and nothing written; an invalid document: 0.
  std::vector<unsigned char> small(static_cast<std::size_t>(written - 1), 0xAB);
  EXPECT_EQ(DuzSvgRenderer::RenderSvgToArray(small.data(), written - 1, svg, 1, 0, 0, 0, 1, 0, 0, 0, 1), -1);
  for (const unsigned char b : small) ASSERT_EQ(b, 0xAB);
  std::vector<unsigned char> untouched(64, 0xAB);
  // The results differ on purpose: 0 means there was nothing to encode, -1 that the buffer was too
  // small, so a caller can tell when a larger buffer would help.
  EXPECT_EQ(DuzSvgRenderer::RenderSvgToArray(untouched.data(), 64, QString::fromLatin1(kNotSvg), 1, 0, 0, 0, 1, 0, 0,
                                             0, 1),
            0);
  for (const unsigned char b : untouched) ASSERT_EQ(b, 0xAB);
}

// ---- Brushes ------------------------------------------------------------------------------

TEST_F(DuzSvgRendererTest, BrushesCarryTheRenderingAsTexture) {
  // The caller's size stretches the document as in the fixed-size rendering; with 8 pixels the
  // seam lies at column 4.
  const QBrushPtr sized = DuzSvgRenderer::BrushFromSvg(QString::fromUtf8(Halves()), 8, 8);
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->style(), Qt::TexturePattern);
  const QImage texture = sized->textureImage();
  ASSERT_EQ(texture.size(), QSize(8, 8));
  EXPECT_EQ(texture.pixel(0, 0), kRed);
  EXPECT_EQ(texture.pixel(7, 7), kBlue);

  // Without a size the texture has the view box's own 10 x 20 pixels, with the seam at column 5.
  const QBrushPtr own = DuzSvgRenderer::BrushFromSvg(Halves());
  ASSERT_TRUE(own);
  ASSERT_EQ(own->textureImage().size(), QSize(10, 20));
  EXPECT_EQ(own->textureImage().pixel(4, 19), kRed);
  EXPECT_EQ(own->textureImage().pixel(5, 0), kBlue);
}

// ---- The presentation's icons of ENC SVG symbols -------------------------------------------

// Dictionary texts by index; an index without a text is the empty text.
class SvgTexts : public DuzDictionaryInterface {
 public:
  explicit SvgTexts(std::map<Int32, QString> texts) : m_texts(std::move(texts)) {}
  QString Lookup(Int32 index) override {
    // find is used rather than the map's index operator, which would add an empty entry for each
    // missing index.
    const auto it = m_texts.find(index);
    return it == m_texts.end() ? QString() : it->second;
  }
  // A fixed count, not the number of texts: it covers the indexes these tests ask for, up to 9,
  // whether or not they have a text.
  Int32 Count() override { return 16; }
  DictionaryLanguage Language() override { return DictionaryLanguage{}; }
  // Built on Lookup, so bytes and text cannot disagree, and a missing text gives an empty array.
  QByteArray GetBytes(Int32 index) override { return Lookup(index).toUtf8(); }

 private:
  std::map<Int32, QString> m_texts;
};

// An icon index leads through the symbol table to a dictionary index and from there to the
// document. GoogleTest makes a new fixture for each test, so every test starts with an empty icon
// cache.
class DuzSvgIconTest : public DuzSvgRendererTest {
 protected:
  DuzSvgIconTest() {
    // Dictionary 2: the 10 x 20 halves; 5: a rectangle (3, 4, 10, 6) in 20 x 20.
    presentation = DuzPresentationPtr::create(DuzDictionaryPtr(new SvgTexts(
        {{2, QString::fromUtf8(Halves())}, {5, QString::fromUtf8(RectIn20(3, 4, 10, 6))}})));
    // Symbols: 7 draws document 2, 9 document 5, 8 names none.
    auto symbols = DuzEncSvgDefinitionPtr::create();
    // The first element spells out the pair type, which the braces after it rely on.
    for (const auto& [name, svg] : {std::pair<UInt32, UInt32>{7, 2}, {8, 0xFFFFFFFF}, {9, 5}}) {
      EncSvgSymbolStruct record;
      record.NameIndex = name;
      record.SvgIndex = svg;
      // The table is keyed by the same number the record carries as NameIndex; the icon tests pass
      // this key.
      symbols->m_symbolTable[name] = record;
    }
    presentation->m_svgSymbolDefinitions = symbols;
  }

  // The exact text expected, so a change of the message's wording has to be made here as well.
  static QString NotASymbol(UInt32 index) {
    return QStringLiteral("GetIconImageFromSvg :: %1 not in enc svg symbols").arg(index);
  }
  // The diagnostics of the icon lookup among Qt's messages (QtSvg may add its own).
  static QStringList Diagnostics() {
    return duz_test::QtMessages::Lines().filter(QStringLiteral("GetIconImageFromSvg"));
  }

  DuzPresentationPtr presentation;
};

// The scale is not part of the cache key: whoever asks first decides the size for later calls,
// until the cache is cleared.
TEST_F(DuzSvgIconTest, AnUntrimmedIconIsCachedUnderItsIndexAlone) {
  const DuzQImagePtr first = presentation->GetIconImageFromSvg(7, 1.0f, false, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), QSize(10, 20));
  EXPECT_EQ(first->pixel(0, 0), kRed);
  // A second scale gets the first image.
  EXPECT_EQ(presentation->GetIconImageFromSvg(7, 2.0f, false, false).data(), first.data());
  // Needed for the second scale to take effect; the image made next is 20 x 40 instead of the
  // cached 10 x 20.
  presentation->clearCache();
  const DuzQImagePtr again = presentation->GetIconImageFromSvg(7, 2.0f, false, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), QSize(20, 40));
}

TEST_F(DuzSvgIconTest, TheCentredIconIsCachedToo) {
  const DuzQImagePtr icon = presentation->GetIconImageFromSvg(9, 1.0f, true, true);
  ASSERT_TRUE(icon);
  // Margins 3 and 4 of the smaller sides: view box (2, 3, 16, 14).
  EXPECT_EQ(icon->size(), QSize(16, 14));
  EXPECT_EQ(presentation->GetIconImageFromSvg(9, 1.0f, true, true).data(), icon.data());
  // The key is the index the caller asked for, 9, and not the dictionary index 5 that its symbol
  // draws.
  EXPECT_TRUE(presentation->m_svgIconImages.contains(9));
}

TEST_F(DuzSvgIconTest, AnIndexThatIsNoSymbolIsADictionaryIndex) {
  const duz_test::QtMessages messages;
  // Index 2 is not in the symbol table, so it is tried as a dictionary index. The image is made,
  // and the missed symbol is reported all the same.
  const DuzQImagePtr direct = presentation->GetIconImageFromSvg(2, 1.0f, false, false);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->size(), QSize(10, 20));
  ASSERT_EQ(Diagnostics().size(), 1);
  EXPECT_EQ(Diagnostics()[0], NotASymbol(2));

  // A symbol without a document falls back to its own index, which holds none:
  // null, made again (and reported again) on the next call.
  EXPECT_TRUE(presentation->GetIconImageFromSvg(8, 1.0f, false, false).isNull());
  // A null result is not stored; a stored one would silence the second report expected below.
  EXPECT_FALSE(presentation->m_svgIconImages.contains(8));
  EXPECT_TRUE(presentation->GetIconImageFromSvg(8, 1.0f, false, false).isNull());
  EXPECT_EQ(Diagnostics(), QStringList({NotASymbol(2), NotASymbol(8), NotASymbol(8)}));

  // Without symbol definitions every index is a dictionary index.
  presentation->m_svgSymbolDefinitions.reset();
  // Drops the images made while the definitions were there, so what follows depends on the
  // dictionary alone.
  presentation->clearCache();
  // 7 was a symbol before; as a dictionary index it has no text, so the result is null.
  EXPECT_TRUE(presentation->GetIconImageFromSvg(7, 1.0f, false, false).isNull());
  const DuzQImagePtr five = presentation->GetIconImageFromSvg(5, 1.0f, false, false);
  ASSERT_TRUE(five);
  // Untrimmed, document 5 keeps its whole 20 x 20 view box.
  EXPECT_EQ(five->size(), QSize(20, 20));
}

// The order is the reverse of the other modes: the index is tried as a document first and as a
// symbol second.
TEST_F(DuzSvgIconTest, TrimmedWithoutOffsetTriesTheDocumentThenTheSymbolAndCachesNothing) {
  const duz_test::QtMessages messages;
  // 5 is a document itself: no symbol lookup, no diagnostic.
  const DuzQImagePtr document = presentation->GetIconImageFromSvg(5, 1.0f, true, false);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->size(), QSize(12, 8));
  EXPECT_TRUE(Diagnostics().isEmpty());
  // 9 holds no document: its symbol draws document 5.
  const DuzQImagePtr symbol = presentation->GetIconImageFromSvg(9, 2.0f, true, false);
  ASSERT_TRUE(symbol);
  // The trimmed 12 x 8 units at scale 2.
  EXPECT_EQ(symbol->size(), QSize(24, 16));
  // symbol still holds the first image, so its memory cannot be reused and a different address
  // does mean a new image.
  EXPECT_NE(presentation->GetIconImageFromSvg(9, 2.0f, true, false).data(), symbol.data());
  EXPECT_TRUE(presentation->m_svgIconImages.isEmpty());
  // 8 has neither: null and one diagnostic.
  EXPECT_TRUE(presentation->GetIconImageFromSvg(8, 1.0f, true, false).isNull());
  // The list is complete for all calls above: a symbol that was found leaves no report, and
  // neither does a document.
  EXPECT_EQ(Diagnostics(), QStringList({NotASymbol(8)}));
}

}  // namespace

// Text layout: quoted parameters, alignment flags, text rectangles and
// anchors, and the text images with and without an outline, drawn through
// the offscreen platform in DejaVu Sans (fontconfig). Fonts need the GUI
// application, made once.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <string>

#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzTextUtils.h"

using namespace DuzLib;

namespace {

// The cut starts one character after the first delimiter and ends where the last one begins. In
// "a--b--c" the delimiters stand at 1 and 4, so characters 2 and 3 are kept, which gives "-b".
// With a lone delimiter first and last coincide, and the result then runs to the end of the
// source.
TEST(DuzTextUtils, StringStripTakesWhatLiesBetweenTheFirstAndLastDelimiter) {
  const struct {
    const char* source;
    const char* delimiter;
    const char* stripped;
  } cases[] = {
      {"'abc'", "'", "abc"},
      {"abc", "'", "abc"},        // no delimiter: the whole source
      {"abc'def", "'", "def"},    // a lone delimiter: everything after it
      {"'a'b'c'", "'", "a'b'c"},  // first to last
      {"x'y'z", "'", "y"},
      {"''", "'", ""},
      {"abc'", "'", ""},
      {"", "'", ""},
      {"a--b--c", "--", "-b"},  // the step past the first delimiter is one character
      {"'A'", "a", "'A'"},  // case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(DuzTextUtils::StringStrip(c.source, c.delimiter), QString(c.stripped));
  }
}

// Each axis adds its own Qt flag: horizontal 0, 1, 2 give left 0x01, centre 0x04, right 0x02, and
// vertical 0, 1, 2 give bottom 0x40, centre 0x80, top 0x20. A value outside that range adds
// nothing and leaves the other axis intact, so (3, 1) is 0x80 and (1, 3) is 0x04. No exception is
// raised here, unlike in GetTextAnchor.
TEST(DuzTextUtils, ToQtAlignmentCombinesTheHorizontalAndVerticalFlags) {
  const struct {
    int horizontal, vertical, flags;
  } cases[] = {
      {0, 0, 0x41}, {0, 1, 0x81}, {0, 2, 0x21}, {1, 0, 0x44}, {1, 1, 0x84}, {1, 2, 0x24},
      {2, 0, 0x42}, {2, 1, 0x82}, {2, 2, 0x22}, {3, 3, 0},    {3, 1, 0x80}, {1, 3, 0x04},
      {255, 255, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << ", " << c.vertical);
    // The casts let the table carry values such as 3 and 255 that name no justification.
    EXPECT_EQ(DuzTextUtils::ToQtAlignment(static_cast<DuzTextJustificationType>(c.horizontal),
                                          static_cast<DuzTextVerticalJustificationType>(c.vertical)),
              c.flags);
  }
  EXPECT_EQ(DuzTextUtils::ToQtAlignment(DuzTextJustificationType_Centered, DuzTextVerticalJustificationType_Centered),
            int(Qt::AlignCenter));
}

class DuzTextLayout : public testing::Test {
 protected:
  // The application has to exist before SetUp builds a font and its metrics. DuzTextImages
  // inherits this step.
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  void SetUp() override {
    font_ = QFontPtr::create(QStringLiteral("DejaVu Sans"), 20);
    metrics_ = QFontMetricsPtr::create(*font_);
  }

  // Values are narrowed to the structure's byte fields, so a justification must stay within 0 to
  // 255 and an offset within -128 to 127 to arrive unchanged.
  static DuzTextDefinitionStruct Definition(int justification, int horizontalOffset = 0, int verticalOffset = 0) {
    DuzTextDefinitionStruct definition;
    definition.TextJustification = static_cast<byte>(justification);
    definition.HorizontalOffset = static_cast<sbyte>(horizontalOffset);
    definition.VerticalOffset = static_cast<sbyte>(verticalOffset);
    return definition;
  }

  QFontPtr font_;
  // Metrics describe the font as it was when they were made; a test that changes font_ has to make
  // them again.
  QFontMetricsPtr metrics_;
};

TEST_F(DuzTextLayout, TheRectangleIsTheMetricsBoxGrownByThePadding) {
  const QString text = QStringLiteral("Harbour Qy");
  // The inner call measures the text from its baseline origin, and the outer one lays the text out
  // in that box with no flags. The expected value follows both steps, because the second need not
  // return the first box unchanged.
  const QRect measured = metrics_->boundingRect(metrics_->boundingRect(text), 0, text);
  const QRect plain = DuzTextUtils::GetTextRectangle(text, metrics_, 0);
  EXPECT_EQ(plain, measured);
  EXPECT_LT(plain.top(), 0);  // above the baseline
  EXPECT_GT(plain.bottom(), 0);  // the descender of Q and y
  const QRect padded = DuzTextUtils::GetTextRectangle(text, metrics_, 2);
  // Padding moves all four edges outwards, so a padding of 2 adds 4 to the width and 4 to the
  // height.
  EXPECT_EQ(padded, plain.adjusted(-2, -2, 2, 2));
  EXPECT_EQ(padded.width(), plain.width() + 4);
  EXPECT_EQ(padded.height(), plain.height() + 4);
}

// Expected x is 0, half the width or the whole width, less the horizontal offset; expected y is
// the vertical offset less half the ascent. For the 41 pixel rectangle, centred gives 41 / 2 = 20,
// and right with an offset of -4 gives 41 + 4 = 45. The rectangle's own position plays no part:
// starting at -7 still gives 20.
TEST_F(DuzTextLayout, TheAnchorFollowsTheJustificationAndOffsets) {
  const int ascent = metrics_->ascent();
  const QRect wide(0, -15, 41, 20);
  const struct {
    const char* what;
    QRect rect;
    DuzTextDefinitionStruct definition;
    int x, y;
  } cases[] = {
      {"left, no offsets", wide, Definition(0), 0, -ascent / 2},
      {"centred", wide, Definition(1), 20, -ascent / 2},
      {"right", wide, Definition(2), 41, -ascent / 2},
      {"centred on a rectangle left of the origin", QRect(-7, -15, 41, 20), Definition(1), 20, -ascent / 2},
      {"centred, negative width truncates toward zero", QRect(0, 0, -41, 1), Definition(1), -20, -ascent / 2},
      {"left with offsets", wide, Definition(0, 5, -3), -5, -3 - ascent / 2},
      {"right with offsets", wide, Definition(2, -4, 6), 45, 6 - ascent / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The text argument has no say once a rectangle is given: the expected x comes from the 41
    // pixel width, whatever "ignored" would measure.
    const DuzPixelPoint anchor = DuzTextUtils::GetTextAnchor("ignored", c.rect, metrics_, c.definition);
    EXPECT_EQ(anchor.x, c.x);
    EXPECT_EQ(anchor.y, c.y);
  }
}

// The overload without a rectangle measures the text itself, with padding 0. Both overloads must
// agree for the three valid justifications, with offsets that are not zero so that a lost offset
// would show.
TEST_F(DuzTextLayout, TheMeasuringAnchorUsesTheUnpaddedRectangle) {
  const QString text = QStringLiteral("Lighthouse");
  const QRect rect = DuzTextUtils::GetTextRectangle(text, metrics_, 0);
  for (int justification = 0; justification < 3; ++justification) {
    SCOPED_TRACE(justification);
    const DuzPixelPoint measured = DuzTextUtils::GetTextAnchor(text, metrics_, Definition(justification, 2, 1));
    const DuzPixelPoint given = DuzTextUtils::GetTextAnchor(text, rect, metrics_, Definition(justification, 2, 1));
    EXPECT_EQ(measured.x, given.x);
    EXPECT_EQ(measured.y, given.y);
  }
  // Right justified without offsets, x is the full measured width, which ties the measuring
  // overload to the unpadded rectangle directly.
  EXPECT_EQ(DuzTextUtils::GetTextAnchor(text, metrics_, Definition(2)).x, rect.width());
}

TEST_F(DuzTextLayout, AnUnknownJustificationThrows) {
  for (const int justification : {3, 255}) {
    SCOPED_TRACE(justification);
    // The explicit try block gives access to the message, which EXPECT_THROW does not compare.
    // Reaching ADD_FAILURE means the call returned normally.
    try {
      DuzTextUtils::GetTextAnchor("x", QRect(0, 0, 10, 10), metrics_, Definition(justification));
      ADD_FAILURE() << "no exception";
    } catch (const DuzException& e) {
      EXPECT_STREQ(e.what(), "invalid text justification");
    }
    // The measuring overload has to refuse the same values.
    EXPECT_THROW(DuzTextUtils::GetTextAnchor("x", metrics_, Definition(justification)), DuzException);
  }
}

// The text images. Antialiasing is off so that every pixel is either blank
// or drawn, and the outline's relation to the plain text is exact.
class DuzTextImages : public DuzTextLayout {
 protected:
  void SetUp() override {
    DuzTextLayout::SetUp();
    // The strategy is set after the base class has built its metrics, so the metrics are made anew
    // below; otherwise the rectangles would be measured with the antialiased font.
    font_->setStyleStrategy(QFont::NoAntialias);
    metrics_ = QFontMetricsPtr::create(*font_);
  }

  // Returns the stored 32-bit word. The image must have 32 bits per pixel, and the coordinates are
  // not checked here, so callers keep them inside the image.
  static QRgb Raw(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
  }
  // Coordinates outside the image count as blank, and the range tests come before the read. The
  // outline tests rely on this when they ask for neighbours beyond an edge.
  static bool Opaque(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qAlpha(Raw(image, x, y)) >= 128;
  }
  static int CountOpaque(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += Opaque(image, x, y) ? 1 : 0;
    }
    return count;
  }
  // Every pixel the plain drawing left alone still holds the starting value.
  static bool BlankWhereNotOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // The word 19 has alpha 0, so it counts as not opaque, yet it differs from a pixel cleared
        // to 0. Any faint drawing or a clearing of the background would therefore be noticed.
        if (!Opaque(image, x, y) && Raw(image, x, y) != 19u) return false;
      }
    }
    return true;
  }

  // The foreground has no blue and the outline no red, so the two channels tell which pen coloured
  // a pixel.
  const QPenPtr foreground_ = QPenPtr::create(QColor(200, 0, 0));
  const QPenPtr outline_ = QPenPtr::create(QColor(0, 0, 255));
};

TEST_F(DuzTextImages, TheFittedImagePlacesTheTextsBoxAtItsTopLeft) {
  const QString text = QStringLiteral("Jetty 12");
  const QRect r = DuzTextUtils::GetTextRectangle(text, metrics_, 0);
  const DuzQImagePtr image = DuzTextUtils::getTextImage(text, font_, metrics_, foreground_, QPenPtr());
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
  // Since right() is left + width - 1, this equals the rectangle's width less left once more. With
  // left 2 and right 81 the rectangle is 80 wide and the image 81 - 4 + 1 = 78. The height has no
  // such term.
  EXPECT_EQ(image->width(), r.right() - 2 * r.left() + 1);
  EXPECT_EQ(image->height(), r.bottom() - r.top() + 1);
  EXPECT_EQ(Raw(*image, 0, 0), 19u);
  EXPECT_TRUE(BlankWhereNotOpaque(*image));

  // The same text drawn on a canvas at a known origin, cut where the image's
  // origin (-left, -top) falls, is the image pixel for pixel.
  QImage canvas(400, 200, QImage::Format_ARGB32_Premultiplied);
  // The canvas starts from the same word as the image, so blank pixels also match in the
  // comparison below.
  canvas.fill(19u);
  const QPoint origin(100, 100);
  {
    // The inner block ends the painter before the canvas is copied and compared.
    QPainter painter(&canvas);
    painter.setFont(*font_);
    painter.setPen(*foreground_);
    painter.drawText(QPointF(origin), text);
  }
  // This canvas point corresponds to pixel (0, 0) of the image. With top -15 it lies at y = 85,
  // above the baseline at 100.
  const QPoint corner = origin + QPoint(r.left(), r.top());
  EXPECT_EQ(canvas.copy(QRect(corner, image->size())), *image);
  // Nothing of the text falls outside the image.
  EXPECT_EQ(CountOpaque(canvas), CountOpaque(*image));
  // Two blank images would pass the comparisons above, so some ink is required.
  EXPECT_GT(CountOpaque(*image), 50);
}

TEST_F(DuzTextImages, TheOutlineGrowsTheTextByOnePixelInEveryDirectionUnderTheForeground) {
  for (const QString& text : {QStringLiteral("Jetty 12"), QStringLiteral("W"), QStringLiteral("i.")}) {
    SCOPED_TRACE(text.toStdString());
    const DuzQImagePtr plain = DuzTextUtils::getTextImage(text, font_, metrics_, foreground_, QPenPtr());
    const DuzQImagePtr outlined = DuzTextUtils::getTextImage(text, font_, metrics_, foreground_, outline_);
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(outlined.isNull());
    EXPECT_EQ(outlined->format(), QImage::Format_ARGB32_Premultiplied);
    // One extra pixel on each side makes room for the outline, and the text itself moves by (1,
    // 1).
    EXPECT_EQ(outlined->width(), plain->width() + 2);
    EXPECT_EQ(outlined->height(), plain->height() + 2);
    EXPECT_TRUE(BlankWhereNotOpaque(*outlined));

    int mismatches = 0;
    int foreground = 0;
    for (int y = 0; y < outlined->height(); ++y) {
      for (int x = 0; x < outlined->width(); ++x) {
        // The plain image's pixel under (x, y) sits one pixel up and left.
        bool grown = false;
        // An outlined pixel is expected wherever the 3 by 3 block around the matching plain pixel
        // holds ink, diagonals included. At x = 0 the block covers plain columns -2 to 0, of which
        // the first two count as blank.
        for (int dx = -1; dx <= 1; ++dx) {
          for (int dy = -1; dy <= 1; ++dy) grown = grown || Opaque(*plain, x - 1 + dx, y - 1 + dy);
        }
        mismatches += Opaque(*outlined, x, y) != grown ? 1 : 0;
        // Where the plain text has ink, the outlined image must hold the identical word, so the
        // foreground lies over the outline. Other drawn pixels must be the outline's blue with no
        // red.
        if (Opaque(*plain, x - 1, y - 1)) {
          ++foreground;
          EXPECT_EQ(Raw(*outlined, x, y), Raw(*plain, x - 1, y - 1)) << x << ", " << y;
        } else if (Opaque(*outlined, x, y)) {
          EXPECT_EQ(qBlue(Raw(*outlined, x, y)), 255) << x << ", " << y;
          EXPECT_EQ(qRed(Raw(*outlined, x, y)), 0) << x << ", " << y;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    // The counts agree when the shifted walk has met all the plain ink, so none was lost at the
    // edges.
    EXPECT_EQ(foreground, CountOpaque(*plain));
    EXPECT_GT(CountOpaque(*outlined), CountOpaque(*plain));
  }
}

TEST_F(DuzTextImages, TheRectangleFormDrawsIntoTheRectangleItself) {
  const QString text = QStringLiteral("Pier");
  // The image takes the rectangle's truncated size.
  const DuzQImagePtr image = DuzTextUtils::getTextImage(text, font_, foreground_, QPenPtr(),
                                                        QRectF(0, 0, 120.9, 40.7), Qt::AlignLeft | Qt::AlignVCenter);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image->size(), QSize(120, 40));
  EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_GT(CountOpaque(*image), 20);
  EXPECT_TRUE(BlankWhereNotOpaque(*image));

  // The rectangle is not moved to the image's corner: one far off draws nothing.
  const DuzQImagePtr away = DuzTextUtils::getTextImage(text, font_, foreground_, outline_,
                                                       QRectF(500, 500, 120, 40), Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_EQ(away->size(), QSize(120, 40));
  EXPECT_EQ(CountOpaque(*away), 0);
  // The centre still holds the starting word, so the image was filled even though nothing was
  // drawn in it.
  EXPECT_EQ(Raw(*away, 60, 20), 19u);
}

TEST_F(DuzTextImages, TheRectangleFormHonoursTheAlignmentAndOutlines) {
  const QString text = QStringLiteral("Pier");
  const QRectF rect(0, 0, 120, 40);
  // Finds the leftmost and rightmost inked columns. A blank image leaves first at the width and
  // last at -1, values that fail the checks on left and right placement below.
  const auto inkColumns = [](const QImage& image, int& first, int& last) {
    first = image.width();
    last = -1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (Opaque(image, x, y)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
  };
  const int width = metrics_->horizontalAdvance(text);
  int first = 0, last = 0;
  inkColumns(*DuzTextUtils::getTextImage(text, font_, foreground_, QPenPtr(), rect, Qt::AlignLeft), first, last);
  // The few spare columns allow for the blank space a glyph may have beside its ink.
  EXPECT_LE(first, 3);
  inkColumns(*DuzTextUtils::getTextImage(text, font_, foreground_, QPenPtr(), rect, Qt::AlignRight), first, last);
  // Right aligned, the ink may start no earlier than one text advance from the right edge, less
  // one pixel, and must reach column 116 or beyond.
  EXPECT_GE(first, 120 - width - 1);
  EXPECT_GE(last, 120 - 4);

  // With an outline the drawing is the plain one grown by a pixel all round
  // (the image keeps the rectangle's size, so nothing is shifted).
  const int flags = Qt::AlignHCenter | Qt::AlignVCenter;
  const DuzQImagePtr plain = DuzTextUtils::getTextImage(text, font_, foreground_, QPenPtr(), rect, flags);
  const DuzQImagePtr outlined = DuzTextUtils::getTextImage(text, font_, foreground_, outline_, rect, flags);
  ASSERT_EQ(outlined->size(), plain->size());
  int mismatches = 0;
  for (int y = 0; y < plain->height(); ++y) {
    for (int x = 0; x < plain->width(); ++x) {
      bool grown = false;
      for (int dx = -1; dx <= 1; ++dx) {
        // Same neighbourhood rule as for the fitted image but without the shift by one, since both
        // images share the rectangle's coordinates.
        for (int dy = -1; dy <= 1; ++dy) grown = grown || Opaque(*plain, x + dx, y + dy);
      }
      mismatches += Opaque(*outlined, x, y) != grown ? 1 : 0;
      if (Opaque(*plain, x, y)) {
        EXPECT_EQ(Raw(*outlined, x, y), Raw(*plain, x, y)) << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(DuzTextImages, ARectangleOfNoPixelsGivesAnEmptyImage) {
  const DuzQImagePtr image =
      DuzTextUtils::getTextImage("x", font_, foreground_, outline_, QRectF(0, 0, 0.5, 30), Qt::AlignLeft);
  // A width of 0.5 truncates to 0. The pointer is still set, while the QImage it holds is null, so
  // a caller has to test the image and not just the pointer.
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image->isNull());
}

}  // namespace

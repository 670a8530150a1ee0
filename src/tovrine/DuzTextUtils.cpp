/*
 * Measures chart texts, works out where they are anchored and draws them on transparent images.
 * Measuring starts with GetTextRectangle, whose result gives the anchor its width and the fitted
 * image its size and origin. Both image functions make a blank image, then let DrawOutlined call
 * back once for each shifted copy of the text.
 */
#include "tovrine/DuzTextUtils.h"

#include "tovrine/DuzException.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QtGlobal>

namespace DuzLib {

namespace {

// The engine's images start as this 32-bit value: alpha 0, blue 19.
constexpr uint kBlankPixel = 19;

// QImage does not initialise its pixels, so the fill is what makes the background transparent. A
// side of 0 or less gives a null image, which callers must test for before opening a painter.
DuzQImagePtr NewBlankImage(int width, int height) {
  DuzQImagePtr image = DuzQImagePtr::create(width, height, QImage::Format_ARGB32_Premultiplied);
  image->fill(kBlankPixel);
  return image;
}

}  // namespace

QRect DuzTextUtils::GetTextRectangle(const QString& text, const QFontMetricsPtr fontMetrics, int padding) {
  const QRect first = fontMetrics->boundingRect(text);
  // The second measurement lays the text out inside the first rectangle and breaks lines at
  // newlines, which the first treats as ordinary characters.
  const QRect rect = fontMetrics->boundingRect(first, 0, text);
  return rect.adjusted(-padding, -padding, padding, padding);
}

int DuzTextUtils::JustifiedX(int justification, int width) {
  switch (justification) {
    case DuzTextJustificationType_Left:
      return 0;
    case DuzTextJustificationType_Centered:
      return width / 2;
    case DuzTextJustificationType_Right:
      return width;
    default:
      throw DuzException("invalid text justification");
  }
}

DuzPixelPoint DuzTextUtils::GetTextAnchor(const QString& text, QRect textRect, QFontMetricsPtr fontMetrics,
                                          const DuzTextDefinitionStruct& textDefinition) {
  (void)text;
  const int x = JustifiedX(textDefinition.TextJustification, textRect.width());
  // Centred text 41 wide with HorizontalOffset 3, VerticalOffset 2 and ascent 15 gives (20 - 3, 2
  // - 7) = (17, -5). Subtracting that puts the origin 17 pixels left of the point and 5 below it.
  return DuzPixelPoint{x - textDefinition.HorizontalOffset, textDefinition.VerticalOffset - fontMetrics->ascent() / 2};
}

DuzPixelPoint DuzTextUtils::GetTextAnchor(const QString& text, QFontMetricsPtr fontMetrics,
                                          const DuzTextDefinitionStruct& textDefinition) {
  // Padding would widen the rectangle and shift centred and right-justified anchors.
  return GetTextAnchor(text, GetTextRectangle(text, fontMetrics, 0), fontMetrics, textDefinition);
}

QString DuzTextUtils::StringStrip(const QString& source, const QString& delimiterCharacter) {
  const qsizetype first = source.indexOf(delimiterCharacter, 0, Qt::CaseSensitive);
  const qsizetype last = source.lastIndexOf(delimiterCharacter, -1, Qt::CaseSensitive);
  // For x'abc'y the delimiters are at 1 and 5, so 3 characters are taken from 2. With one
  // delimiter or none the length is -1, which mid reads as the rest of the string. The + 1 steps
  // over a single-character delimiter.
  return source.mid(first + 1, last - first - 1);
}

int DuzTextUtils::ToQtAlignment(DuzTextJustificationType horizontal, DuzTextVerticalJustificationType vertical) {
  int flags = 0;
  switch (horizontal) {
    case DuzTextJustificationType_Left:
      flags = Qt::AlignLeft;
      break;
    case DuzTextJustificationType_Centered:
      flags = Qt::AlignHCenter;
      break;
    case DuzTextJustificationType_Right:
      flags = Qt::AlignRight;
      break;
    default:
      break;
  }
  switch (vertical) {
    case DuzTextVerticalJustificationType_Bottom:
      flags |= Qt::AlignBottom;
      break;
    case DuzTextVerticalJustificationType_Centered:
      flags |= Qt::AlignVCenter;
      break;
    case DuzTextVerticalJustificationType_Top:
      flags |= Qt::AlignTop;
      break;
    default:
      break;
  }
  return flags;
}

DuzQImagePtr DuzTextUtils::getTextImage(const QString& text, QFontPtr font, QPenPtr foregroundPen, QPenPtr outlinePen,
                                        QRectF rect, int flags) {
  Q_ASSERT(!font.isNull());
  Q_ASSERT(!foregroundPen.isNull());
  // Only rect's size shapes the image, but the text is drawn at rect's own position: a rect
  // starting at x = 10 moves the text 10 pixels right within the image.
  DuzQImagePtr image = NewBlankImage(int(rect.width()), int(rect.height()));
  // A painter cannot open on an image of no pixels; there is nothing to draw.
  if (image->isNull()) return image;
  QPainter painter(image.data());
  painter.setFont(*font);
  DrawOutlined(painter, foregroundPen, outlinePen,
               [&](int dx, int dy) { painter.drawText(rect.translated(dx, dy), flags, text); });
  return image;
}

DuzQImagePtr DuzTextUtils::getTextImage(const QString& text, QFontPtr font, QFontMetricsPtr fontMetrics,
                                        QPenPtr foregroundPen, QPenPtr outlinePen) {
  Q_ASSERT(!font.isNull());
  Q_ASSERT(!foregroundPen.isNull());
  const QRect r = GetTextRectangle(text, fontMetrics, 0);
  // The rectangle's width less its left coordinate, so a text whose ink
  // starts left of its origin still fits from the origin on.
  const int width = r.right() - 2 * r.left() + 1;
  const int height = r.bottom() - r.top() + 1;
  const int border = outlinePen.isNull() ? 0 : 1;
  // The border matches the one-pixel shifts of DrawOutlined; a wider outline there needs a wider
  // border here.
  DuzQImagePtr image = NewBlankImage(width + 2 * border, height + 2 * border);
  if (image->isNull()) return image;
  // Moves the rectangle's top left corner to (border, border): with left -2, top -12 and a border
  // of 1 the baseline starts at (3, 13).
  const QPointF origin(-r.left() + border, -r.top() + border);
  QPainter painter(image.data());
  painter.setFont(*font);
  DrawOutlined(painter, foregroundPen, outlinePen,
               [&](int dx, int dy) { painter.drawText(origin + QPointF(dx, dy), text); });
  return image;
}

}  // namespace DuzLib

// Measuring, placing and drawing chart texts; static functions, no state.
// A text's origin is the left end of its baseline, where
// QPainter::drawText(QPointF, text) starts; rectangles are relative to it
// (their top is negative). Every result is in whole pixels.
#pragma once

#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"

#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QString>

namespace DuzLib {

// Outlined drawing: the outline pen at the eight one-pixel neighbours (x -1,
// 0, +1, and for each x the y shifts -1, 0, +1), then the foreground pen at
// the place itself. Without an outline pen only the foreground is drawn;
// without a foreground pen it is drawn in the painter's pen.
template <typename DrawAt>
void DrawOutlined(QPainter& painter, const QPenPtr& foregroundPen, const QPenPtr& outlinePen, DrawAt drawAt) {
  if (!outlinePen.isNull()) {
    painter.setPen(*outlinePen);
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (dx == 0 && dy == 0) continue;
        drawAt(dx, dy);
      }
    }
  }
  if (!foregroundPen.isNull()) painter.setPen(*foregroundPen);
  drawAt(0, 0);
}

class DuzTextUtils {
 public:
  // The text's bounding rectangle in the metrics' font, grown by padding on
  // every side.
  static QRect GetTextRectangle(const QString& text, const QFontMetricsPtr fontMetrics, int padding);

  // How far right of a text's origin its justified point lies in a text
  // `width` pixels wide: 0 (Left), width / 2 truncated (Centered), width
  // (Right). Throws "invalid text justification" for any other value.
  static int JustifiedX(int justification, int width);

  // The offset to subtract from a point so that the point lands on the
  // justified edge or centre of the text, moved by the definition's offsets,
  // about half the ascent above the baseline. text is not used. Throws
  // "invalid text justification" for a justification other than 0, 1 or 2.
  static DuzPixelPoint GetTextAnchor(const QString& text, QRect textRect, QFontMetricsPtr fontMetrics,
                                     const DuzTextDefinitionStruct& textDefinition);
  // The same, measuring the rectangle with padding 0.
  static DuzPixelPoint GetTextAnchor(const QString& text, QFontMetricsPtr fontMetrics,
                                     const DuzTextDefinitionStruct& textDefinition);

  // The part of source between its first and its last delimiter: everything
  // after a lone delimiter, the whole source without one.
  static QString StringStrip(const QString& source, const QString& delimiterCharacter);

  // Qt::Alignment flags of the engine's justifications; an unknown code adds
  // no flag.
  static int ToQtAlignment(DuzTextJustificationType horizontal, DuzTextVerticalJustificationType vertical);

  // The text drawn with the alignment flags into rect itself, on an image of
  // rect's (truncated) size. A null outline pen means no outline; font and
  // foreground pen must not be null.
  static DuzQImagePtr getTextImage(const QString& text, QFontPtr font, QPenPtr foregroundPen, QPenPtr outlinePen,
                                   QRectF rect, int flags);
  // The text on an image that fits it, with one more pixel on every side for
  // the outline when there is an outline pen.
  static DuzQImagePtr getTextImage(const QString& text, QFontPtr font, QFontMetricsPtr fontMetrics,
                                   QPenPtr foregroundPen, QPenPtr outlinePen);
};

}  // namespace DuzLib

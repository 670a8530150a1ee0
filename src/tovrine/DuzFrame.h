// The frame renderer of one chart view. For now it holds the two overlap
// checkers with which its passes declutter the texts they draw.
#pragma once

#include "tovrine/DuzTextPlotInterface.h"

#include <QRectF>
#include <QSet>
#include <QString>
#include <QTransform>
#include <QVector>

namespace DuzLib {

class DuzFrame {
 public:
  // Declutter of unrotated rectangles: a text is refused where it would
  // overlap one admitted before and, while a one-per flag is set, when the
  // same text was admitted before. The first item admitted keeps its place.
  class RectangleOverlapChecker : public DuzTextPlotInterface {
   public:
    // Nothing occupied, null boundaries, one text per frame.
    RectangleOverlapChecker() = default;

    // Empties the rectangles only; the recorded texts and the flags stay.
    void Clear() override;
    bool Check(const QString& text, QRectF occupies) override;
    bool CheckAndAdd(const QString& text, QRectF occupies) override;
    void Add(const QString& text, QRectF occupies) override;

    QVector<QRectF> m_occupied;    // in insertion order
    QRectF m_tileBoundary;         // the tile's frame rectangle; recorded, not tested
    QRectF m_frameBoundary;        // the frame rectangle; recorded, not tested
    QSet<QString> m_tileStrings;   // texts added while m_onePerTile was set
    QSet<QString> m_frameStrings;  // texts added while m_onePerFrame was set
    bool m_onePerTile = false;
    bool m_onePerFrame = true;
  };

  // Declutter inside a bounding box, where texts are drawn rotated along
  // lines: a rectangle must lie inside the box and overlap nothing admitted
  // before. The text plays no part in the answer.
  class RotatedRectangleOverlapChecker : public DuzTextPlotInterface {
   public:
    explicit RotatedRectangleOverlapChecker(QRectF boundingBox);

    // Empties the rectangles only.
    void Clear() override;
    bool Check(const QString& text, QRectF occupies) override;
    bool CheckAndAdd(const QString& text, QRectF occupies) override;
    void Add(const QString& text, QRectF occupies) override;

    QVector<QRectF> m_occupied;
    QRectF m_boundingBox;
    QTransform m_undoChartRotation;  // identity; nothing reads or changes it
    QSet<QString> m_tileStrings;     // every text added
    QSet<QString> m_frameStrings;    // every text added
  };
};

}  // namespace DuzLib

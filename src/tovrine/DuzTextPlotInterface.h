// The declutter interface: whoever draws a set of texts asks it whether a
// text may take a rectangle of the picture, so texts do not cover each other.
// A checker lives for one drawing pass and serves the one thread that draws it.
#pragma once

#include <QRectF>
#include <QSharedPointer>
#include <QString>

namespace DuzLib {

class DuzTextPlotInterface {
 public:
  // Forgets the occupied rectangles.
  virtual void Clear() = 0;
  // True when an item with this text may occupy this rectangle.
  virtual bool Check(const QString& text, QRectF occupies) = 0;
  // Check, and Add when it answered true; returns the Check answer.
  virtual bool CheckAndAdd(const QString& text, QRectF occupies) = 0;
  // Records the rectangle (and the text) as occupied.
  virtual void Add(const QString& text, QRectF occupies) = 0;
  virtual ~DuzTextPlotInterface() = default;
};

// How checkers are handed to the drawing of render items.
using DuzOverlapCheckCallbackPtr = QSharedPointer<DuzTextPlotInterface>;

}  // namespace DuzLib

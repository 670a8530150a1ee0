/*
 * Decides whether a text may be placed in a frame, by a linear scan over the rectangles admitted
 * so far. In both checkers Check only asks, Add records without testing, and CheckAndAdd runs the
 * two in that order, so a refused text leaves nothing behind. One checker can also refuse repeated
 * strings, the other refuses rectangles that reach outside its box. The order of calls matters,
 * since an admitted rectangle blocks later ones.
 */
#include "tovrine/DuzFrame.h"

namespace DuzLib {

namespace {

// QRectF::intersects: a common area of positive size; rectangles that only
// touch, and empty ones, intersect nothing. The first hit ends the scan.
bool OverlapsAny(const QVector<QRectF>& occupied, const QRectF& occupies) {
  for (const QRectF& taken : occupied) {
    if (occupies.intersects(taken)) return true;
  }
  return false;
}

// Whether value lies in [low, low + extent], ends included, in the single
// precision the painter works in.
bool WithinSingle(float value, float low, float extent) { return value >= low && value <= low + extent; }

// Check, and Add when admitted, both through the checker's own operations.
bool CheckThenAdd(DuzTextPlotInterface& checker, const QString& text, const QRectF& occupies) {
  // Check has to come before Add: once recorded, a rectangle of positive size would intersect
  // itself and be refused.
  const bool admitted = checker.Check(text, occupies);
  if (admitted) checker.Add(text, occupies);
  return admitted;
}

}  // namespace

void DuzFrame::RectangleOverlapChecker::Clear() { m_occupied.clear(); }

bool DuzFrame::RectangleOverlapChecker::Check(const QString& text, QRectF occupies) {
  // The set lookups come first, so a repeated string is refused wherever it lies and costs no
  // scan.
  if (m_onePerFrame && m_frameStrings.contains(text)) return false;
  if (m_onePerTile && m_tileStrings.contains(text)) return false;
  return !OverlapsAny(m_occupied, occupies);
}

bool DuzFrame::RectangleOverlapChecker::CheckAndAdd(const QString& text, QRectF occupies) {
  return CheckThenAdd(*this, text, occupies);
}

void DuzFrame::RectangleOverlapChecker::Add(const QString& text, QRectF occupies) {
  m_occupied.append(occupies);
  // Recording depends on the flag, so switching a flag on later does not catch texts added before.
  if (m_onePerFrame) m_frameStrings.insert(text);
  if (m_onePerTile) m_tileStrings.insert(text);
}

DuzFrame::RotatedRectangleOverlapChecker::RotatedRectangleOverlapChecker(QRectF boundingBox)
    : m_boundingBox(boundingBox) {}

void DuzFrame::RotatedRectangleOverlapChecker::Clear() { m_occupied.clear(); }

bool DuzFrame::RotatedRectangleOverlapChecker::Check(const QString& text, QRectF occupies) {
  (void)text;
  const float boxTop = static_cast<float>(m_boundingBox.top());
  const float boxHeight = static_cast<float>(m_boundingBox.height());
  const float boxLeft = static_cast<float>(m_boundingBox.left());
  const float boxWidth = static_cast<float>(m_boundingBox.width());
  const float top = static_cast<float>(occupies.top());
  const float left = static_cast<float>(occupies.left());
  const float bottom = top + static_cast<float>(occupies.height());
  const float right = left + static_cast<float>(occupies.width());
  // Both edges are tested on each axis. In a box from 0 to 256, top 250 with height 10 ends at 260
  // and is refused, while height 6 ends at 256 and passes.
  if (!WithinSingle(top, boxTop, boxHeight) || !WithinSingle(bottom, boxTop, boxHeight)) return false;
  if (!WithinSingle(left, boxLeft, boxWidth) || !WithinSingle(right, boxLeft, boxWidth)) return false;
  // The overlap test uses the rectangle in its own precision, not the narrowed edges.
  return !OverlapsAny(m_occupied, occupies);
}

bool DuzFrame::RotatedRectangleOverlapChecker::CheckAndAdd(const QString& text, QRectF occupies) {
  return CheckThenAdd(*this, text, occupies);
}

void DuzFrame::RotatedRectangleOverlapChecker::Add(const QString& text, QRectF occupies) {
  m_occupied.append(occupies);
  m_tileStrings.insert(text);
  m_frameStrings.insert(text);
}

}  // namespace DuzLib

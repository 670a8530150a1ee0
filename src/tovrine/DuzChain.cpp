#include "tovrine/DuzChain.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzRenderAssets.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace DuzLib {

namespace {

// Moves `p` away from `from` by `length`, along the axis when the two share
// the other coordinate; a point on top of `from` stays.
void extendAway(QPointF& p, const QPointF& from, qreal length) {
  const double dx = p.x() - from.x();
  const double dy = p.y() - from.y();
  if (dx != 0 && dy != 0) {
    const double scale = length / std::sqrt(dx * dx + dy * dy);
    p += QPointF(dx * scale, dy * scale);
  } else if (dx != 0) {
    p.rx() += dx > 0 ? length : -length;
  } else if (dy != 0) {
    p.ry() += dy > 0 ? length : -length;
  }
}

// Keeps of an extension `e` longer than two symbols only the part that is not
// a whole number of symbols; returns the new far end.
QPointF trimExtension(QLineF e, double symbolLength) {
  if (e.length() > 2 * symbolLength) {
    e.setLength(std::fmod(static_cast<float>(e.length()), static_cast<float>(symbolLength)));
  }
  return e.p2();
}

// The fractional number of symbols of length `symbolLength` along a segment.
// Beyond 2^24 a float count no longer steps down by whole symbols, so the run
// would never end; such a count (and an infinite one) is no run at all.
constexpr float kMaxSymbols = 16777216.0f;
float symbolCount(const QLineF& line, double symbolLength) {
  const float n = static_cast<float>(line.length() / symbolLength);
  return std::isfinite(n) && n < kMaxSymbols ? n : -1.0f;
}

}  // namespace

DuzChain::DuzChain(DuzChainFlags flags, QVector<QPointF> points, qreal startExtension, qreal endExtension,
                   qreal startOffset)
    : m_flags(flags),
      m_points(std::move(points)),
      m_startExtension(startExtension),
      m_endExtension(endExtension),
      m_startOffset(startOffset) {}

QVector<QPointF> DuzChain::linePoints() const {
  if ((m_startExtension <= 0 && m_endExtension <= 0) || m_points.size() < 2) return m_points;
  QVector<QPointF> points = m_points;
  const qsizetype last = points.size() - 1;
  if (m_startExtension > 0) extendAway(points[0], points[1], m_startExtension);
  if (m_endExtension > 0) extendAway(points[last], points[last - 1], m_endExtension);
  return points;
}

void DuzChain::useOffset(QPenPtr pen) const {
  if (pen.isNull()) return;
  if (pen->style() != Qt::SolidLine) pen->setDashOffset(m_startOffset);
  if (pen->dashOffset() < 0) {
    const QList<qreal> pattern = pen->dashPattern();
    qreal sum = 0;
    for (qreal entry : pattern) sum += entry;
    pen->setDashOffset(pen->dashOffset() + sum);
  }
}

void DuzChain::drawLines(QPainter& painter) const {
  if (masked()) return;
  QPainterPath path;
  path.addPolygon(QPolygonF(m_points));
  painter.strokePath(path, painter.pen());
}

void DuzChain::strokeWithOwnPhase(QPainter& painter, const QPenPtr& pen) const {
  useOffset(pen);
  if (masked()) return;
  painter.setPen(*pen);
  drawLines(painter);
}

void DuzChain::drawLines(QPainter& painter, DuzQImagePtr image, QPenPtr defaultPen, double scaleFactor) const {
  if (masked()) return;
  const QVector<QPointF> points = linePoints();
  if (points.size() < 2) throw DuzException("Insufficient points");

  const double w = image.isNull() ? 0.0 : image->width() * scaleFactor;
  // A symbol of no length (an image 0 px wide, a scale of 0) would be repeated
  // without end: such a chain is a plain line.
  const bool symbols = std::isfinite(w) && w > 0;
  if (!defaultPen.isNull()) painter.setPen(*defaultPen);
  float offset = 0;
  const qsizetype last = points.size() - 1;
  for (qsizetype i = 1; i <= last; ++i) {
    QLineF line(points[i - 1], points[i]);
    QLineF trimmed = line;
    if (symbols && m_startExtension > 0 && i == 1) {
      trimmed.setP1(trimExtension(QLineF(m_points.first(), trimmed.p1()), w));
    }
    if (symbols && m_endExtension > 0 && i == last) {
      trimmed.setP2(trimExtension(QLineF(m_points.last(), trimmed.p2()), w));
    }
    // Symbols too small to count along this segment: a plain line, extensions whole.
    if (symbols && symbolCount(trimmed, w) >= 0) {
      line = trimmed;
      if (line.length() >= w * (1 - offset)) {
        drawLines(painter, image, line, offset, scaleFactor);
        offset = 0;
        continue;
      }
    }
    painter.drawLines(&line, 1);
    offset = 0;
  }
}

void DuzChain::drawLines(QPainter& painter, DuzQImagePtr image, QLineF line, float& offset,
                         double scaleFactor) const {
  if (image.isNull()) return;
  const double imageWidth = image->width();
  const double imageHeight = image->height();
  float n = symbolCount(line, imageWidth * scaleFactor);
  if (n <= 0) return;
  // The phase of a symbol is within [0, 1); anything else starts a whole one.
  if (!(offset >= 0.0f && offset < 1.0f)) offset = 0;
  painter.save();
  painter.translate(line.p1());
  painter.rotate(-line.angle());
  double x = 0;
  while (n > 0) {
    const float part = std::min(1.0f - offset, n);
    const QRectF source(imageWidth * offset, 0, part * imageWidth, imageHeight);
    const QRectF target(x, -0.5 * scaleFactor * imageHeight, part * imageWidth * scaleFactor,
                        imageHeight * scaleFactor);
    painter.drawImage(target, *image, source);
    n -= part;
    offset += part;
    if (offset >= 1.0f) offset = 0;
    x += part * imageWidth * scaleFactor;
  }
  painter.restore();
}

QPolygonF DuzRing::toQPolygonF() const {
  QPolygonF polygon;
  if (m_chains.empty() || m_chains.front().m_points.isEmpty()) return polygon;
  qsizetype capacity = 1;
  for (const DuzChain& chain : m_chains) capacity += std::max<qsizetype>(chain.m_points.size() - 1, 0);
  polygon.reserve(capacity);
  polygon.append(m_chains.front().m_points.first());
  for (const DuzChain& chain : m_chains) {
    for (qsizetype i = 1; i < chain.m_points.size(); ++i) polygon.append(chain.m_points[i]);
  }
  return polygon;
}

void DuzRing::drawLines(QPainter& painter) const {
  for (const DuzChain& chain : m_chains) chain.drawLines(painter);
}

void DuzRing::drawLines(QPainter& painter, DuzQImagePtr image, QPenPtr pen, double scaleFactor) const {
  for (const DuzChain& chain : m_chains) chain.drawLines(painter, image, pen, scaleFactor);
}

void DuzRing::useOffsetForChains(QPenPtr pen) const {
  for (const DuzChain& chain : m_chains) chain.useOffset(pen);
}

void DuzDrawEncOutline(QPainter& painter, double scaleFactor, DuzEncRenderAssets& encRenderAssets, Int32 lineIndex,
                       const std::vector<const DuzChain*>& chains) {
  if (const DuzQImagePtr image = encRenderAssets.GetLineImage(); !image.isNull()) {
    const QPenPtr pen = encRenderAssets.hasPen()
                            ? encRenderAssets.GetPen()
                            : QPenPtr::create(QBrush(QColor(189, 62, 175), Qt::SolidPattern), scaleFactor,
                                              Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    for (const DuzChain* chain : chains) chain->drawLines(painter, image, pen, scaleFactor);
    return;
  }
  if (encRenderAssets.hasPen()) {
    // The instruction's pen is shared: its own width is put back afterwards.
    const QPenPtr pen = encRenderAssets.GetPen();
    const qreal width = pen->widthF();
    pen->setWidthF(width * scaleFactor);
    for (const DuzChain* chain : chains) chain->strokeWithOwnPhase(painter, pen);
    pen->setWidthF(width);
    return;
  }
  const QPenPtr pen = encRenderAssets.GetPen(lineIndex, scaleFactor);
  if (pen.isNull()) return;
  for (const DuzChain* chain : chains) chain->strokeWithOwnPhase(painter, pen);
}

}  // namespace DuzLib

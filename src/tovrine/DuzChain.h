// Chains and rings: the stored form of a vector tile's lines and area
// boundaries, in tile coordinates (0 to 256 along each side of a tile).
//
// A chain is a run of points with a flag byte, optional prolongations of its
// first and last segments, and the dash phase of the pen at its first point,
// so a dash pattern continues across the pieces of one line. A ring is a list
// of chains joined end to end (the last point of each is the first of the
// next). Both draw themselves: plain strokes with the painter's pen, and
// symbol lines, a small image repeated along the chain.
#pragma once

#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzTypes.h"

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QVector>

#include <vector>

class QPainter;

namespace DuzLib {

enum DuzChainFlags : byte {
  DuzChainFlags_None = 0,
  // Part of the geometry (outline polygon, centroid) but never stroked, never
  // drawn as a symbol line and never a label anchor.
  DuzChainFlags_Masked = 1,
  // Carried with the chain; nothing here consults it.
  DuzChainFlags_Reversed = 2,
};

class DuzChain {
 public:
  DuzChain() = default;
  DuzChain(DuzChainFlags flags, QVector<QPointF> points, qreal startExtension = 0, qreal endExtension = 0,
           qreal startOffset = 0);

  DuzChainFlags flags() const { return m_flags; }
  const QVector<QPointF>& points() const { return m_points; }
  qreal startExtension() const { return m_startExtension; }
  qreal endExtension() const { return m_endExtension; }
  qreal startOffset() const { return m_startOffset; }
  bool masked() const { return (m_flags & DuzChainFlags_Masked) != 0; }
  bool reversed() const { return (m_flags & DuzChainFlags_Reversed) != 0; }

  // The points with the extensions applied; shares the stored vector when
  // neither extension is set.
  QVector<QPointF> linePoints() const;
  // Puts the chain's dash phase on a dashed pen (a negative phase is moved
  // forward by one whole pattern); a solid pen is left alone.
  void useOffset(QPenPtr pen) const;
  // Strokes the raw points as one open polyline with the painter's pen;
  // nothing for a masked chain.
  void drawLines(QPainter& painter) const;
  // Puts the chain's dash phase on `pen` (masked chains too), then strokes
  // the chain with it: each piece of an outline keeps its own phase.
  void strokeWithOwnPhase(QPainter& painter, const QPenPtr& pen) const;
  // Draws the chain as a symbol line: the image repeated along each segment,
  // every segment starting with a whole symbol. A segment too short for its
  // symbols, or a symbol of no length, is a plain line in the default pen.
  // Throws DuzException "Insufficient points" for an unmasked chain of fewer
  // than two points.
  void drawLines(QPainter& painter, DuzQImagePtr image, QPenPtr defaultPen, double scaleFactor) const;
  // Repeats the image along one segment starting at the symbol phase
  // `offset` (0 to 1); `offset` leaves with the phase after the last symbol.
  void drawLines(QPainter& painter, DuzQImagePtr image, QLineF line, float& offset, double scaleFactor) const;

  DuzChainFlags m_flags = DuzChainFlags_None;
  QVector<QPointF> m_points;
  qreal m_startExtension = 0;
  qreal m_endExtension = 0;
  qreal m_startOffset = 0;
};

class DuzRing {
 public:
  DuzRing() = default;
  explicit DuzRing(std::vector<DuzChain> chains) : m_chains(std::move(chains)) {}

  const std::vector<DuzChain>& chains() const { return m_chains; }
  // The ring as one polygon: the first point of the first chain, then every
  // chain's points but its first. Masked chains are included.
  QPolygonF toQPolygonF() const;
  // Each chain in order.
  void drawLines(QPainter& painter) const;
  void drawLines(QPainter& painter, DuzQImagePtr image, QPenPtr pen, double scaleFactor) const;
  // Every chain's dash phase put on the pen in turn, masked chains included:
  // the pen is left with the last chain's.
  void useOffsetForChains(QPenPtr pen) const;

  std::vector<DuzChain> m_chains;
};

class DuzEncRenderAssets;

// The outline of chains from one S-52 instruction's resources: its line image
// as a symbol line (in the instruction's pen, else a magenta dash of width
// `scaleFactor`); else its pen, widened by `scaleFactor` for the call; else
// the chart pen of line definition `lineIndex`. Nothing without any of them.
// Throws DuzException "Insufficient points" as the symbol line does.
void DuzDrawEncOutline(QPainter& painter, double scaleFactor, DuzEncRenderAssets& encRenderAssets, Int32 lineIndex,
                       const std::vector<const DuzChain*>& chains);

}  // namespace DuzLib

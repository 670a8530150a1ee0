// The geometries of a vector tile's line, point and sounding objects, and the
// depth-filter test of contours.
//
// A line decides whether it is drawn at all (contour switch and depth
// filters, HD boundaries), picks the pen of the pass (casing in pass 0, centre
// line in pass 1, or a contour pen in both), colours contours by depth or in
// the user's contour colour, and strokes its chains with their own dash
// phases. Points and soundings draw nothing themselves: their symbols and
// digits are render items of the frame; only a point given an S-52 area image
// draws it. Each geometry yields render positions in unit-tile coordinates.
#pragma once

#include "tovrine/DuzChain.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzSounding.h"
#include "tovrine/DuzTileRenderAssets.h"
#include "tovrine/DuzViewOptions.h"

#include <QPointF>

#include <vector>

namespace DuzLib {

class DuzFeature;
using DuzFeaturePtr = QSharedPointer<DuzLib::DuzFeature>;

// Whether a contour passes the user's depth filters of its feature type: never
// at a valid negative depth (offset added); always when the type has no
// filters; otherwise when a filter range holds its depth, shallow depth or
// deep depth. False for a null feature or null options.
bool shouldDrawContour(DuzFeaturePtr feature, DuzViewOptionsPtr viewOptions);
// The same on the objects themselves (the feature's own visibility test).
bool shouldDrawContour(const DuzFeature& feature, const DuzViewOptions& viewOptions);

// A label direction (radians, y upward) folded into [-pi/2, pi/2] so that a
// label never stands upside down: the bound is taken in double precision and
// pi in single, so a segment running right to left gives exactly 0 and a
// vertical one stays just inside the bound.
double FoldUprightAngle(float radians);

class DuzLineGeometry : public DuzGeometryInterface {
 public:
  DuzLineGeometry(DuzGeometryType type, std::vector<DuzChain> chains);
  ~DuzLineGeometry() override;

  // True when done, false when pass 1 is wanted. Contours (types 5 and 17 and
  // ENC depth contours) and HD internal boundaries obey the display options;
  // a line definition's background pen strokes in pass 0, its foreground pen
  // in pass 1; a contour pen strokes in every pass. Null assets or feature:
  // true, nothing drawn.
  bool Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context, int pass) const override;
  // With one S-52 instruction's resources: a symbol line when they hold a
  // line image, else a stroke with their pen (scaled) or the chart's line
  // pen. Always true.
  bool Render(QPainter& painter, double scaleFactor, DuzEncRenderAssetsPtr encRenderAssets, DuzFeaturePtr feature,
              DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  // Straight from the presentation's line definitions, with the pass
  // protocol of the render-assets form.
  bool Render(QPainter& painter, double scaleFactor, DuzPresentationPtr presentation, DuzFeaturePtr feature,
              DuzContextPtr context, int pass) const;

  DuzGeometryType Type() const override { return static_cast<DuzGeometryType>(m_type & DuzGeometryType_Type); }
  bool isPoint() const override { return false; }
  bool isLine() const override { return true; }
  bool isArea() const override { return false; }

  // One position, at the middle segment of the first unmasked chain of at
  // least two points (extensions applied), its angle folded into
  // [-pi/2, pi/2]; none without such a chain.
  DuzRenderPositionVectorPtr GetRenderPositions() override;
  // A copy of entry `index`; a default position outside the list.
  DuzRenderPosition GetRenderPosition(int index) override;
  int GetRenderPositionCount(bool forceCreation) override;

  const std::vector<DuzChain>& chains() const { return m_chains; }

  // Label anchors proposed along the longest unmasked chain and the chain
  // that was longest before it: at the middle, and at 3/8 and 5/8 of a chain
  // of more than 8 points or either side of the middle for 5 to 8 points.
  DuzRenderPositionVectorPtr CreateContourLinePossibilities() const;
  void AddContourLinePossibilities(int chainIndex, DuzRenderPositionVectorPtr result) const;
  // The anchor on segment pointIndex to pointIndex + 1 of the chain's raw
  // points; nothing when that segment does not exist.
  void AddContourLinePossibility(int chainIndex, int pointIndex, DuzRenderPositionVectorPtr result) const;

 private:
  void createRenderPositions();
  // Each chain's dash phase put on the pen, and every unmasked chain stroked.
  void strokeChains(QPainter& painter, const QPenPtr& pen) const;

  const DuzGeometryType m_type;
  const std::vector<DuzChain> m_chains;
  DuzRenderPositionVectorPtr m_renderPositions;
};

class DuzPointGeometry : public DuzGeometryInterface {
 public:
  DuzPointGeometry(DuzGeometryType type, std::vector<QPointF> points);
  ~DuzPointGeometry() override;

  // Points are drawn as render items: throws DuzNotImplementedException
  // "Not implemented for DuzPointGeometry::Render()".
  bool Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context, int pass) const override;
  // Draws the instruction's area image with its top-left corner at the first
  // point, when there are a feature, such an image and a point. Always true.
  bool Render(QPainter& painter, double scaleFactor, DuzEncRenderAssetsPtr encRenderAssets, DuzFeaturePtr feature,
              DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  // Throws as the render-assets form.
  bool Render(QPainter& painter, double scaleFactor, DuzPresentationPtr presentation, DuzFeaturePtr feature,
              DuzContextPtr context, int pass) const;

  DuzGeometryType Type() const override { return static_cast<DuzGeometryType>(m_type & DuzGeometryType_Type); }
  bool isPoint() const override { return true; }
  bool isLine() const override { return false; }
  bool isArea() const override { return false; }

  // One position per point, angle 0.
  DuzRenderPositionVectorPtr GetRenderPositions() override;
  DuzRenderPosition GetRenderPosition(int index) override;
  int GetRenderPositionCount(bool forceCreation) override;

  const std::vector<QPointF>& points() const { return m_points; }
  QPointF at(unsigned index) const { return m_points.at(index); }
  std::size_t size() const { return m_points.size(); }

 private:
  void createRenderPositions();

  const DuzGeometryType m_type;
  const std::vector<QPointF> m_points;
  DuzRenderPositionVectorPtr m_renderPositions;
};

class DuzSoundingGeometry : public DuzGeometryInterface {
 public:
  DuzSoundingGeometry(DuzGeometryType type, std::vector<DuzSounding> soundings);
  ~DuzSoundingGeometry() override;

  // Soundings are drawn as digits by the frame: every form draws nothing and
  // answers false.
  bool Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context, int pass) const override;
  bool Render(QPainter& painter, double scaleFactor, DuzEncRenderAssetsPtr encRenderAssets, DuzFeaturePtr feature,
              DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  bool Render(QPainter& painter, double scaleFactor, DuzPresentationPtr presentation, DuzFeaturePtr feature,
              DuzContextPtr context, int pass) const;

  DuzGeometryType Type() const override { return static_cast<DuzGeometryType>(m_type & DuzGeometryType_Type); }
  bool isPoint() const override { return false; }
  bool isLine() const override { return false; }
  bool isArea() const override { return false; }

  // One position per sounding, angle 0.
  DuzRenderPositionVectorPtr GetRenderPositions() override;
  DuzRenderPosition GetRenderPosition(int index) override;
  int GetRenderPositionCount(bool forceCreation) override;

  const std::vector<DuzSounding>& GetSoundings() const { return m_soundings; }

 private:
  void createRenderPositions();

  const DuzGeometryType m_type;
  const std::vector<DuzSounding> m_soundings;
  DuzRenderPositionVectorPtr m_renderPositions;
};

}  // namespace DuzLib

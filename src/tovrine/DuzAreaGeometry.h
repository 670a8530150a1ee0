// The geometry of an area object of a vector tile: rings of chains in tile
// coordinates. It fills itself by depth band (or with the land, chart
// background or area-definition brush), outlines itself with its line
// definition's pens in two passes, draws with the brushes, pens and symbol
// images of an S-52 instruction for ENC features, and yields one label anchor
// at the centroid of its outer ring.
#pragma once

#include "tovrine/DuzChain.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzRenderItem.h"
#include "tovrine/DuzTileRenderAssets.h"

#include <QColor>

#include <vector>

class QPainterPath;

namespace DuzLib {

class DuzAreaGeometry : public DuzGeometryInterface {
 public:
  DuzAreaGeometry(DuzGeometryType type, std::vector<DuzRing> rings);
  ~DuzAreaGeometry() override;

  // Pass 0: the fill and the background pen of the outline; pass 1: the
  // foreground pen. False only from pass 0 when a foreground pen is to come.
  // True and nothing drawn without a feature or assets.
  bool Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
              DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context, int pass) const override;
  // Fill, overlay pattern and outline (plain or symbol line) from one S-52
  // instruction's resources. Always true.
  bool Render(QPainter& painter, double scaleFactor, DuzEncRenderAssetsPtr encRenderAssets, DuzFeaturePtr feature,
              DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context) const override;
  // Straight from the presentation's definitions, both pens at once; the pass
  // is not consulted. Always true.
  bool Render(QPainter& painter, double scaleFactor, DuzPresentationPtr presentation, DuzFeaturePtr feature,
              DuzContextPtr context, int pass) const;

  DuzGeometryType Type() const override { return static_cast<DuzGeometryType>(m_type & DuzGeometryType_Type); }
  bool isPoint() const override { return false; }
  bool isLine() const override { return false; }
  bool isArea() const override { return true; }

  // The positions are made on first request: one at the outer ring's centroid
  // when that ring covers more than half a tile, else none unless forced.
  DuzRenderPositionVectorPtr GetRenderPositions() override;
  DuzRenderPosition GetRenderPosition(int index) override;
  // A caller that needs a position for every area asks with force: an empty
  // list is then made again, forced.
  int GetRenderPositionCount(bool forceCreation) override;

  const std::vector<DuzRing>& rings() const { return m_rings; }
  // Every ring's chain phases put on a dashed pen in turn; a solid pen is left alone.
  void useOffsetForChains(QPenPtr pen) const;
  // A continuous colour between the settings' shallow and deep depth-area
  // colours; the settings of `renderAssets`, or the defaults without them.
  QColor depthToColor(DuzDepth depth, DuzRenderAssetsPtr renderAssets) const;

 private:
  void createRenderPositions(bool forceCreation);
  QPainterPath ringsPath() const;
  // The outline's strokes, each chain with its own dash phase on `pen`.
  void strokeChains(QPainter& painter, const QPenPtr& pen) const;

  const DuzGeometryType m_type;
  const std::vector<DuzRing> m_rings;
  DuzRenderPositionVectorPtr m_renderPositions;
};

}  // namespace DuzLib

// The geometry of one object of a decoded vector tile (an area, a line, a
// point or a set of soundings) behind one interface: it draws itself for its
// feature and yields the anchor points of the feature's texts and icons.
// Coordinates are tile coordinates, 0 to 256 along each side.
#pragma once

#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzTileStructs.h"
#include "tovrine/DuzTypes.h"

#include <QSharedPointer>

#include <vector>

class QPainter;

namespace DuzLib {

class DuzContext;
using DuzContextPtr = QSharedPointer<DuzLib::DuzContext>;
class DuzFeature;
using DuzFeaturePtr = QSharedPointer<DuzLib::DuzFeature>;
struct DuzTileRenderAssets;
using DuzTileRenderAssetsPtr = QSharedPointer<DuzLib::DuzTileRenderAssets>;
struct DuzRenderPosition;
using DuzRenderPositionVectorPtr = QSharedPointer<std::vector<DuzLib::DuzRenderPosition>>;

class DuzGeometryInterface {
 public:
  // Draws with the chart's own drawing resources in pass 0 or 1.
  virtual bool Render(QPainter& painter, double scaleFactor, DuzRenderAssetsPtr renderAssets, DuzFeaturePtr feature,
                      DuzTileRenderAssetsPtr tileRenderAssets, DuzContextPtr context, int pass) const = 0;
  // Draws with the resources one S-52 instruction prepared.
  virtual bool Render(QPainter& painter, double scaleFactor, DuzEncRenderAssetsPtr encRenderAssets,
                      DuzFeaturePtr feature, DuzTileRenderAssetsPtr tileRenderAssets,
                      DuzContextPtr context) const = 0;
  virtual DuzGeometryType Type() const = 0;
  virtual bool isPoint() const = 0;
  virtual bool isLine() const = 0;
  virtual bool isArea() const = 0;
  virtual DuzRenderPositionVectorPtr GetRenderPositions() = 0;
  virtual DuzRenderPosition GetRenderPosition(int index) = 0;
  virtual int GetRenderPositionCount(bool forceCreation) = 0;
  virtual ~DuzGeometryInterface() = default;
};
using DuzGeometryPtr = QSharedPointer<DuzLib::DuzGeometryInterface>;

}  // namespace DuzLib

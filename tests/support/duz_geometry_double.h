// A vector object's geometry for the chart engine's tests: it reports the
// type byte it was made with, draws nothing and has no render positions.
#pragma once

#include <QSharedPointer>

#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzRenderItem.h"

namespace duz_test {

// Stands in where the engine needs a geometry of a given kind but no shape, with its answers
// resting on the stored type alone.
class GeometryDouble : public DuzLib::DuzGeometryInterface {
 public:
  explicit GeometryDouble(DuzLib::DuzGeometryType type) : type_(type) {}

  // Both Render overloads ignore their arguments and return false, so the painter is left
  // untouched.
  bool Render(QPainter&, double, DuzLib::DuzRenderAssetsPtr, DuzLib::DuzFeaturePtr, DuzLib::DuzTileRenderAssetsPtr,
              DuzLib::DuzContextPtr, int) const override {
    return false;
  }
  bool Render(QPainter&, double, DuzLib::DuzEncRenderAssetsPtr, DuzLib::DuzFeaturePtr, DuzLib::DuzTileRenderAssetsPtr,
              DuzLib::DuzContextPtr) const override {
    return false;
  }
  DuzLib::DuzGeometryType Type() const override { return type_; }
  // Only the bits under the DuzGeometryType_Type mask decide the kind, so further bits in the type
  // byte do not change the answer, while Type() returns them too.
  bool isPoint() const override { return (type_ & DuzLib::DuzGeometryType_Type) == DuzLib::DuzGeometryType_Point; }
  bool isLine() const override { return (type_ & DuzLib::DuzGeometryType_Type) == DuzLib::DuzGeometryType_Line; }
  bool isArea() const override { return (type_ & DuzLib::DuzGeometryType_Type) == DuzLib::DuzGeometryType_Area; }
  DuzLib::DuzRenderPositionVectorPtr GetRenderPositions() override { return {}; }
  // Gives a default position for whatever index is asked, without a range check, although the
  // count is 0.
  DuzLib::DuzRenderPosition GetRenderPosition(int) override { return {}; }
  int GetRenderPositionCount(bool) override { return 0; }

 private:
  DuzLib::DuzGeometryType type_;
};

inline DuzLib::DuzGeometryPtr MakeGeometry(DuzLib::DuzGeometryType type) {
  return DuzLib::DuzGeometryPtr(new GeometryDouble(type));
}

}  // namespace duz_test

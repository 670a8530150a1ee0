// A geometry for the fuzz targets of the S-52 drawing: a point, line or area
// with `anchors` label anchors along y = 0.5, whose drawing only counts the
// draws through the ENC drawing assets (the form the instructions use).
#pragma once

#include "fuzz_env.h"
#include "tovrine/DuzGeometryInterface.h"
#include "tovrine/DuzRenderItem.h"

namespace duz_fuzz {

class AnchorGeometry : public DuzLib::DuzGeometryInterface {
 public:
  AnchorGeometry(DuzLib::DuzGeometryType type, int anchors)
      : type_(type), anchors_(DuzLib::DuzRenderPositionVectorPtr::create()) {
    for (int i = 0; i < anchors; ++i) anchors_->push_back({DuzLib::DuzTilePointF{0.25 * i, 0.5}, 0.5f * i});
  }
  bool Render(QPainter&, double, DuzLib::DuzRenderAssetsPtr, DuzLib::DuzFeaturePtr, DuzLib::DuzTileRenderAssetsPtr,
              DuzLib::DuzContextPtr, int) const override {
    return true;
  }
  bool Render(QPainter&, double, DuzLib::DuzEncRenderAssetsPtr assets, DuzLib::DuzFeaturePtr,
              DuzLib::DuzTileRenderAssetsPtr, DuzLib::DuzContextPtr) const override {
    FUZZ_CHECK(!assets.isNull());
    ++draws;
    return true;
  }
  DuzLib::DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return type_ == DuzLib::DuzGeometryType_Point; }
  bool isLine() const override { return type_ == DuzLib::DuzGeometryType_Line; }
  bool isArea() const override { return type_ == DuzLib::DuzGeometryType_Area; }
  DuzLib::DuzRenderPositionVectorPtr GetRenderPositions() override { return anchors_; }
  DuzLib::DuzRenderPosition GetRenderPosition(int) override { return {}; }
  int GetRenderPositionCount(bool) override { return static_cast<int>(anchors_->size()); }

  mutable int draws = 0;

 private:
  DuzLib::DuzGeometryType type_;
  DuzLib::DuzRenderPositionVectorPtr anchors_;
};

}  // namespace duz_fuzz

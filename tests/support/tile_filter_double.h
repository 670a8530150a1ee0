// A tile filter for the chart engine's index tests: a rectangle in root
// coordinates (a tile is wanted when its square overlaps the rectangle with
// some area, world copies placed by their stored x), a maximum level, a
// centre of interest and the two date-line flags. It counts the questions
// asked, so a test can see what a traversal visited.
#pragma once

#include <QPointF>
#include <QRectF>

#include <cmath>
#include <vector>

#include "tovrine/DuzTileId.h"

namespace test_support {

class TileFilterDouble : public DuzLib::DuzTileFilterInterface {
 public:
  TileFilterDouble(QRectF rect, int maxLevel, QPointF centre, bool crossEtoW = false, bool crossWtoE = false)
      : rect_(rect), maxLevel_(maxLevel), centre_(centre), crossEtoW_(crossEtoW), crossWtoE_(crossWtoE) {}

  bool Includes(DuzLib::DuzTileId tile) override {
    asked.push_back(tile);
    if (tile.GetLevel() < 0 || tile.GetLevel() > maxLevel_) return false;
    const QPointF tl = tile.TopLeft();
    const QPointF br = tile.BottomRight();
    return tl.x() < rect_.right() && br.x() > rect_.left() && tl.y() < rect_.bottom() && br.y() > rect_.top();
  }
  int MinRootX() override { return static_cast<int>(std::floor(rect_.left())); }
  bool DateLineCrossEtoW() const override { return crossEtoW_; }
  int MaxRootX() override { return static_cast<int>(std::floor(rect_.right())); }
  bool DateLineCrossWtoE() const override { return crossWtoE_; }
  int MaxLevel() override { return maxLevel_; }
  QPointF CenterRoot() override { return centre_; }

  // Every tile Includes was asked about, in order.
  std::vector<DuzLib::DuzTileId> asked;

 private:
  QRectF rect_;
  int maxLevel_;
  QPointF centre_;
  bool crossEtoW_;
  bool crossWtoE_;
};

}  // namespace test_support

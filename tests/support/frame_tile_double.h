// A frame tile for the view and render-info tests: fixed source and frame
// tile ids, a chart file identity, an offset per layer and nothing loaded.
// Chart files are stand-ins: distinct non-null pointers never looked into.
#pragma once

#include "tovrine/DuzQuadTreeInterface.h"

namespace test_support {

inline QSharedPointer<DuzLib::DuzFile> NewFileDouble() {
  auto* raw = new char(0);
  return QSharedPointer<DuzLib::DuzFile>(reinterpret_cast<DuzLib::DuzFile*>(raw),
                                         [raw](DuzLib::DuzFile*) { delete raw; });
}

class FrameTileDouble : public DuzLib::DuzFrameTileInterface {
 public:
  FrameTileDouble(DuzLib::DuzTileId source, DuzLib::DuzTileId frame, DuzLib::DuzFileWeakPtr file = {},
                  int layer = 0)
      : source_(DuzLib::TileIdPtr::create(source)),
        frame_(DuzLib::TileIdPtr::create(frame)),
        file_(file),
        layer_(layer) {}

  DuzLib::DuzTileId getFrameTileId() const override { return *frame_; }
  DuzLib::TileIdPtr getFrameTileIdPtr() const override { return frame_; }
  DuzLib::DuzTileId getSourceTileId() const override { return *source_; }
  DuzLib::TileIdPtr getSourceTileIdPtr() const override { return source_; }
  DuzLib::Int64 getOffset(int layer) const override { return 1000 + layer; }
  DuzLib::Int64 getOffset() const override { return getOffset(layer_); }
  DuzLib::DuzTilePtr getTile() const override { return {}; }
  DuzLib::DuzFileWeakPtr getFile() const override { return file_; }
  void setTile(DuzLib::DuzTilePtr) override {}
  bool sourceTileLoaded() const override { return false; }
  bool loadTile() const override { return false; }
  bool isSubtile() const override { return !(*frame_ == *source_); }
  bool isLeaf() const override { return true; }
  DuzLib::DuzCommonAncestorPtr getAncestor() const override { return {}; }
  void setAncestor(DuzLib::DuzCommonAncestorPtr) override {}
  void removeAncestor() override {}
  int layer() const override { return layer_; }
  void setLayer(int layer) override { layer_ = layer; }
  float getDistanceSqr() const override { return 0.0f; }
  QString ToString() const override { return frame_->ToString(); }

 private:
  DuzLib::TileIdPtr source_;
  DuzLib::TileIdPtr frame_;
  DuzLib::DuzFileWeakPtr file_;
  int layer_;
};

}  // namespace test_support

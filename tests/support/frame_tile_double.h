// Frame tiles for the engine's tests, benchmarks and fuzz targets.
// FrameTileDouble (view and render-info tests): fixed source and frame tile
// ids, a chart file identity, an offset per layer and nothing loaded; chart
// files are stand-ins, distinct non-null pointers never looked into.
// HeldFrameTile: any source tile, chart and block offset, its loaded tile in
// a common ancestor.
#pragma once

#include "tovrine/DuzQuadTreeInterface.h"

#include <utility>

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

// A frame tile over any source tile, chart and block offset; its loaded tile
// lives in the common ancestor, which frame tiles of one source may share.
class HeldFrameTile : public DuzLib::DuzFrameTileInterface {
 public:
  HeldFrameTile(DuzLib::DuzTileId source, DuzLib::DuzTileId frame, DuzLib::DuzFileWeakPtr file,
                DuzLib::Int64 offset, int layer, DuzLib::DuzCommonAncestorPtr ancestor = {})
      : source_(DuzLib::TileIdPtr::create(source)),
        frame_(DuzLib::TileIdPtr::create(frame)),
        file_(std::move(file)),
        offset_(offset),
        layer_(layer),
        ancestor_(std::move(ancestor)) {}

  DuzLib::DuzTileId getFrameTileId() const override { return *frame_; }
  DuzLib::TileIdPtr getFrameTileIdPtr() const override { return frame_; }
  DuzLib::DuzTileId getSourceTileId() const override { return *source_; }
  DuzLib::TileIdPtr getSourceTileIdPtr() const override { return source_; }
  DuzLib::Int64 getOffset(int) const override { return offset_; }
  DuzLib::Int64 getOffset() const override { return offset_; }
  DuzLib::DuzTilePtr getTile() const override { return DuzLib::DuzCommonAncestor::TileOf(ancestor_); }
  DuzLib::DuzFileWeakPtr getFile() const override { return file_; }
  void setTile(DuzLib::DuzTilePtr tile) override { DuzLib::DuzCommonAncestor::Store(ancestor_, std::move(tile)); }
  bool sourceTileLoaded() const override { return !DuzLib::DuzCommonAncestor::TileOf(ancestor_).isNull(); }
  bool loadTile() const override { return true; }
  bool isSubtile() const override { return !(*frame_ == *source_); }
  bool isLeaf() const override { return true; }
  DuzLib::DuzCommonAncestorPtr getAncestor() const override { return ancestor_; }
  void setAncestor(DuzLib::DuzCommonAncestorPtr ancestor) override { ancestor_ = std::move(ancestor); }
  void removeAncestor() override { ancestor_.reset(); }
  int layer() const override { return layer_; }
  void setLayer(int layer) override { layer_ = layer; }
  float getDistanceSqr() const override { return 0.0f; }
  QString ToString() const override { return frame_->ToString(); }

 private:
  DuzLib::TileIdPtr source_;
  DuzLib::TileIdPtr frame_;
  DuzLib::DuzFileWeakPtr file_;
  DuzLib::Int64 offset_;
  int layer_;
  DuzLib::DuzCommonAncestorPtr ancestor_;
};

}  // namespace test_support

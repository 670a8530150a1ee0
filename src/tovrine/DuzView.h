// The geometry of one chart view: frame size in pixels, centre and scale in
// Web Mercator metres, rotation, and the smallest on-screen tile side, from
// which the deepest level worth drawing follows. The view converts between
// frame pixels, Web Mercator metres, root coordinates and positions, places
// tiles on the frame, and is the tile filter of the frame's index walks.
//
// Both frame transforms keep north up: frame y grows downward, root y grows
// southward and Web Mercator y grows northward, so a position and its root
// point land on the same pixel. No lock: the chart task's thread alone uses
// a view.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzLayerTileId.h"
#include "tovrine/DuzLine.h"
#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/Transform.h"

#include <QMap>
#include <QPointF>
#include <QSharedPointer>
#include <QSizeF>
#include <QTransform>

#include <map>
#include <memory>
#include <vector>

namespace DuzLib {

using DuzTileIdVectorPtr = QSharedPointer<std::vector<DuzTileId>>;

class DuzView : public DuzTileFilterInterface {
 public:
  // Unset: frame size, minimum tile size and maximum level -1; scale 1,
  // rotation 0, centre (0, 0).
  DuzView();
  DuzView(int width, int height, double mmpp, double rotation, DuzMMPointF& centerMM, int minTileSize);
  DuzView(int width, int height, double mmpp, double rotation, DuzMMPoint& centerMM, int minTileSize);
  DuzView(int width, int height, double mmpp, double rotation, DuzLocation& center, int minTileSize);
  DuzView(const DuzView& other) = default;
  DuzView& operator=(const DuzView& other) = default;

  void SetFrameSize(int width, int height);
  void SetCenterPoint(DuzMMPointF& centerMM);
  void SetCenterPoint(DuzMMPoint& centerMM);
  void SetCenterPoint(DuzLocation& location);
  void SetCenterPoint(double lat, double lon);
  void SetRotation(double rotation);
  void Rotate(double rotation);
  // Refuses a scale that is zero, negative or not finite: the previous one
  // stays and one line is logged.
  void SetMMPerPixel(double mpp);
  // The scale in the middle of the level's range. Refuses a level outside
  // 0..30 or a view without a positive minimum tile size.
  void SetLevel(int level);
  // Does not rebuild the transforms. Refuses a size below 1.
  void SetMinTileSize(int minTileSize);

  double GetMMPerPixel() const { return m_mmpp; }
  double GetRotation() const { return m_rotation; }
  DuzMMPointF GetCenterPoint() const { return m_centerMM; }
  int GetFrameWidth() const { return m_frameWidth; }
  int GetFrameHeight() const { return m_frameHeight; }
  int GetMinTileSize() const { return m_minTileSize; }
  bool isInitialized() const;

  // The tile filter.
  bool Includes(DuzTileId tileId) override;
  int MinRootX() override { return m_minRootX; }
  bool DateLineCrossEtoW() const override { return m_minRootX < 0; }
  int MaxRootX() override { return m_maxRootX; }
  bool DateLineCrossWtoE() const override { return m_maxRootX > 1; }
  int MaxLevel() override { return m_maxLevel; }
  QPointF CenterRoot() override;

  // A position is drawn in the world copy the frame shows.
  DuzPixelPointF LocationToPixel(DuzLocation& location);
  DuzLocation PixelToLocation(DuzPixelPointF& pixel);
  DuzLocation PixelToLocation(DuzPixelPoint& pixel);
  DuzPixelPointF MMToPixel(DuzMMPointF& mm);
  DuzPixelPointF RootToPixel(DuzRootPointF& root);
  DuzPixelPointF TopLeftPixel(TileIdPtr tile);
  DuzPixelPointF TopRightPixel(TileIdPtr tile);
  DuzPixelPointF BottomLeftPixel(TileIdPtr tile);
  DuzPixelPointF BottomRightPixel(TileIdPtr tile);

  // The tile's unit square, unturned, on a square of the tile's on-screen
  // side at the frame pixel of its top-left corner.
  QTransform getTileTransform(DuzTileId tileId);
  // The unit square onto the tile's place in the turned frame: a painter
  // with this transform draws a tile image into (0, 0, 1, 1).
  QTransform QPainterTileToFrame(DuzTileId tileId);
  QTransform QPainterTileToFrame(TileIdPtr tileId);
  // The same square turned the other way.
  QTransform TileToFrame(DuzTileId tileId);
  QTransform TileToFrame(TileIdPtr tileId);
  QTransform TileToFrame(DuzTileId tileId, int tileSize);
  QSizeF GetFrameTileSize(DuzTileId tileId);
  // 1 / the tile's on-screen side.
  double TileToFrameScaleFactor(DuzTileId tileId);
  double TileToFrameScaleFactor(QTransform transform);

  // The tiles of nativeLevel below currentTileId that the frame shows, then
  // those of the western and the eastern world copy when the frame crosses
  // the date line; depth first in quadrant order. Null for an unset view.
  DuzTileIdVectorPtr GetNativeTiles(DuzTileId currentTileId, int nativeLevel);
  // The frame tiles of the layer maps grouped per tile id (a tile of a
  // neighbouring world copy with its wrapped twin), in layer order; a tile
  // of another chart for an id already taken is dropped.
  static std::map<DuzTileId, std::vector<DuzFrameTilePtr>> MapLayeredFrameTiles(
      const std::vector<QMap<DuzLayerTileId, DuzFrameTilePtr>>& layeredFrameTiles);

  // Declared, not provided: each throws DuzNotImplementedException.
  [[noreturn]] void Translate(DuzPixelPoint& movement);
  [[noreturn]] void Translate(DuzPixelPointF& movement);
  [[noreturn]] void PinchStart(DuzPixelPoint& point1, DuzPixelPoint& point2);
  [[noreturn]] void PixelCoverage(DuzTileId tileId);
  [[noreturn]] void RemapPoints(DuzPixelPointF& start1, DuzPixelPointF& start2, DuzPixelPointF& end1,
                                DuzPixelPointF& end2);
  [[noreturn]] void PinchGesture(DuzPixelPoint& position1, DuzLocation& location1, DuzPixelPoint position2,
                                 DuzLocation& location2);

  // The frame's outline in root coordinates, closed (five vertices).
  const DuzPolygon& RootCoverage() const { return m_rootCoverage; }

 private:
  void init(int width, int height, double mmpp, double rotation, DuzMMPointF centerMM, int minTileSize);
  void updateTransforms();
  void updateLevel();
  DuzPixelPointF rootToPixel(double x, double y) const;
  // The pixel of a tile corner: right and down are 0 or 1.
  DuzPixelPointF cornerPixel(const DuzTileId& tile, int right, int down) const;
  void collectNativeTiles(const DuzTileId& tile, int nativeLevel, std::vector<DuzTileId>& tiles);

  double m_mmpp = 1.0;
  double m_rotation = 0.0;
  DuzMMPointF m_centerMM;
  int m_frameWidth = -1;
  int m_frameHeight = -1;
  Transform m_pixelToMM;
  Transform m_pixelToRoot;
  DuzPolygon m_rootCoverage;
  int m_minRootX = 0;
  int m_maxRootX = 0;
  int m_minTileSize = -1;
  int m_maxLevel = -1;
};

using DuzViewPtr = QSharedPointer<DuzView>;

}  // namespace DuzLib

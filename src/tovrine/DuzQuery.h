// The point query: the point objects of the open charts that lie within a
// radius of a centre, kept when the query's flags, category mask and feature
// types admit them, returned as result items nearest first and cut to the
// result limit.
//
// A query is short-lived: one of the static Query forms builds it, runs
// Result and lets it go; the items outlive it through the returned pointer.
// The walk over the tiles and the sorting belong to DuzFindObjects; the query
// supplies the object filter the walk applies (PointQueryFilter) and, for
// callers without render assets of their own, the shared default ones.
//
// Centres arrive as Web Mercator metres or as degrees; the search works in
// root coordinates (the world as the unit square, y southward), in which the
// radius and every squared distance are given. The root centre is held in
// single precision, as the painter-side points are.
//
// No lock: the callers run queries and renders one at a time under the chart
// mutex, which also guards the shared default render assets.
#pragma once

#include "tovrine/DuzContext.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzObjectFilterInterface.h"
#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzQueryItem.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzTileId.h"
#include "tovrine/DuzTypes.h"
#include "tovrine/DuzVectorObject.h"
#include "tovrine/DuzVectorTile.h"

#include <QPointF>
#include <QSet>

#include <vector>

namespace DuzLib {

class DuzQuery {
 public:
  // The object filter of a point query: point objects only, admitted by
  // feature type, find-nearest category, the definitions' query flags and
  // visibility; measured to their nearest point.
  class PointQueryFilter : public DuzObjectFilterInterface {
   public:
    PointQueryFilter(DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes);

    // The tile's point objects shown at `level`, of any ENC object class.
    std::vector<DuzVectorObject> SelectObjects(DuzVectorTilePtr tile, int level) override;
    // True when a point of a point object lies strictly nearer to `origin`
    // than `distanceSqr`; then `distanceSqr`, `closest` and the vertex index
    // take the nearest point (the first of equally near ones). The chain and
    // ring indexes are never written; any other geometry answers false and
    // leaves every output alone.
    bool FindObjectDistance(TileIdPtr ptileId, QPointF origin, const DuzVectorObject& obj, QPointF& closest,
                            double& distanceSqr, Int32& vertexIndexOut, Int32& chainIndexOut,
                            Int32& ringIndexOut) override;
    // Erases, in place and keeping the order of the rest, each object that
    // fails (in this order) the feature types, the category mask against
    // the find-nearest categories, the definition's query flags, and - for
    // any flag besides FindNearest - the visibility. `level` is not used.
    void FilterObjects(DuzFilePtr duzFile, std::vector<DuzVectorObject>& objects, int level, DuzContextPtr context,
                       DuzRenderAssetsPtr renderAssets) override;
    ~PointQueryFilter() override = default;

    DuzQueryFlags m_queryFlags;
    UInt32 m_categoryMask;  // 0: no category test
    QSet<int> m_validFeatureTypes;  // empty: every type
  };

  // ---- Construction: a filter of the three parameters ----
  DuzQuery(double radius, int level, const DuzMMPointF& centerMM, int layer, DuzFileWithBackgroundPtr duzFiles,
           int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes);
  DuzQuery(double radius, int level, const DuzMMPoint& centerMM, int layer, DuzFileWithBackgroundPtr duzFiles,
           int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes);
  DuzQuery(double radius, int level, const DuzLocation& location, int layer, DuzFileWithBackgroundPtr duzFiles,
           int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes);
  DuzQuery(double radius, int level, double latitude, double longitude, int layer, DuzFileWithBackgroundPtr duzFiles,
           int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes);
  // The caller's filter; a null one becomes a filter for chart information
  // (flags ChartInfo, no category mask, every feature type).
  DuzQuery(double radius, int level, const DuzLocation& location, int layer, DuzFileWithBackgroundPtr duzFiles,
           int resultItemsLimit, DuzObjectFilterPtr filter);
  // Drops the class-wide default render assets first, so every query ends
  // with them released; then the result, the filter and the chart set.
  ~DuzQuery();
  DuzQuery(const DuzQuery&) = delete;
  DuzQuery& operator=(const DuzQuery&) = delete;

  // ---- The query operations: build a query, run Result, return the items ----
  // With the caller's filter (null: the chart-information filter); the
  // items carry the flags All.
  static DuzQueryItemsPtr Query(double radius, int level, DuzLocation& location, int layer,
                                DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzObjectFilterPtr filter,
                                DuzRenderAssetsPtr renderAssets);
  static DuzQueryItemsPtr Query(double radius, int level, DuzMMPoint& centerMM, int layer,
                                DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets);
  static DuzQueryItemsPtr Query(double radius, int level, DuzMMPointF& centerMM, int layer,
                                DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets);
  static DuzQueryItemsPtr Query(double radius, int level, double latitude, double longitude, int layer,
                                DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets);
  // The level from the radius: 2.5 - log2(radius) truncated toward zero for
  // a positive radius, 32 for a radius of 0, below 0 or NaN (which finds
  // nothing).
  static DuzQueryItemsPtr Query(double radius, DuzLocation& location, int layer, DuzFileWithBackgroundPtr duzFiles,
                                int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask,
                                QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets);
  // A radius of `tileRadius` tiles of the level (levels 0 to 30).
  static DuzQueryItemsPtr Query(int tileRadius, int level, DuzLocation& location, int layer,
                                DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets);
  static DuzQueryItemsPtr Query(double radius, int level, DuzLocation& location, int layer,
                                DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit, DuzQueryFlags queryFlags,
                                UInt32 categoryMask, QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets);

  // Runs the search and builds one item per found object, nearest first; the
  // flags go to every item. Never null; an earlier result is emptied and
  // reused. Without render assets and without charts nothing is searched.
  DuzQueryItemsPtr Result(DuzQueryFlags queryFlags, DuzRenderAssetsPtr renderAssets);

  // The shared default render assets: built on the first call after a
  // release from the presentation of the set's last chart and the set's
  // settings, for a 1 x 1 image at the display's resolution. Null, and
  // nothing kept, for a set without charts.
  static DuzRenderAssetsPtr GetDefaultRenderAssets(DuzFileWithBackgroundPtr file);

  // The search level the radius form takes: 2.5 - log2(radius) truncated
  // toward zero for a positive radius (an infinite one the lowest level an
  // int holds), 32 for a radius of 0, below 0 or NaN.
  static int LevelFromRadius(double radius);

  // ---- The centre, set again as the constructors set it ----
  void setCenterPoint(const DuzMMPoint& centerMM);
  void setCenterPoint(const DuzMMPointF& centerMM);
  void setCenterPoint(double lat, double lon);
  void setCenterPoint(const DuzLocation& location);
  // m_centerRoot and m_centerRootVertex from m_centerMM.
  void setCenterRoot();
  // (to.y - from.y)^2 + (to.x - from.x)^2: differences in single precision,
  // squares summed in double.
  static double distanceSqr(QPointF fromPoint, QPointF toPoint);

  double m_radius;
  double m_radiusSqr;
  int m_level;
  DuzMMPointF m_centerMM;
  QPointF m_centerRoot;
  DuzVertex m_centerRootVertex;
  int m_layer;
  DuzFileWithBackgroundPtr m_duzFiles;
  DuzObjectFilterPtr m_filter;
  double m_minDistanceSqr;
  int m_maxLevel;
  int m_resultItemsLimit;  // 0: no limit
  DuzQueryItemsPtr m_result;

  static DuzRenderAssetsPtr m_renderAssets;

 private:
  void init(double radius, int level, int layer, DuzFileWithBackgroundPtr duzFiles, int resultItemsLimit);
};

}  // namespace DuzLib

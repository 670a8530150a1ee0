// The open-chart set: the charts open now, the basemap at position 0 and the
// charts added after it in the order they came. The renderer and the query
// code walk the members in that order; the set answers the display settings,
// the tile size, the layers and the feature categories for them.
//
// The lead chart is the member at position 1 when the set holds two or more,
// and the basemap when it holds one. The set shares its members with whoever
// else holds them; one chart may be a member twice.
//
// No lock of its own: the caller serialises changes of the members (the C
// interface's chart mutex). GetFileFromIconTableUuid writes the uuid map.
#pragma once

#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileInterface.h"
#include "tovrine/DuzLayers.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzSettings.h"
#include "tovrine/DuzTileId.h"

#include <QMap>
#include <QMultiMap>
#include <QSharedPointer>
#include <QString>
#include <QUuid>
#include <QWeakPointer>

#include <map>
#include <vector>

namespace DuzLib {

class DuzFileWithBackground;
using DuzFileWithBackgroundPtr = QSharedPointer<DuzFileWithBackground>;

class DuzFileWithBackground : public DuzFileInterface {
 public:
  // The one way to make a working set: empty, with default settings, owned by
  // the returned pointer. Empties the S-52 instruction store.
  static DuzFileWithBackgroundPtr Create();
  ~DuzFileWithBackground() override;

  // Empties the member list and gives the set new default settings; the uuid
  // map stays.
  void init();

  // ---- Building and trimming ----
  // Appends an opened chart, adopts its settings under the settings rule
  // (below), enables all its layers, then disables the settings' disabled
  // layers in every member. Registers no icon-table uuid.
  void AddFile(DuzFilePtr file) override;
  // The same; the tile map is not used.
  void AddFile(DuzFilePtr file, DuzTileMapPtr tileMap);
  // Opens the chart at the path as the basemap (position 0), unless the
  // basemap already is that path. Opening failures pass and leave the set
  // unchanged; a replaced basemap's uuid entries stay.
  void SetBasemap(const QString& pathName);
  // Opens and appends the chart at the path. Throws "Must specify a basemap
  // first" on an empty set; any failure of opening is dropped.
  void SetMap(const QString& pathName);
  // Takes out every member past the basemap whose file lies in the card
  // folder, as the chart catalogue lists it, with its icon-table uuids.
  void RemoveMountPoint(const QString& mountPoint);

  // ---- Themes ----
  // Every member in order; a member lacking the theme stops the walk and
  // answers false (those before keep the new theme). An empty set: true.
  bool SelectTheme(const QString& themeName) override;

  // ---- Frame tiles ----
  // For every tile id the filter covers, the frame tiles of all members and
  // layers: the latest added chart first, the basemap last. Each member adds
  // its tiles to the distance map.
  std::map<DuzTileId, std::vector<DuzFrameTilePtr>> GetFrameTiles(DuzTileFilterPtr tileFilter,
                                                                  QMultiMap<float, DuzTileId>& tileDistanceMap);

  // ---- Point queries (DuzQuery), the render assets the default ones when
  // null; never null ----
  // Around a latitude and longitude; `radius` in root units.
  DuzQueryItemsPtr Query(double radius, int level, DuzLocation& location, int layer, int resultItemsLimit,
                         DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes,
                         DuzRenderAssetsPtr renderAssets) override;
  // Around a point in Web Mercator metres.
  DuzQueryItemsPtr Query(double radius, int level, DuzMMPointF& centerMM, int layer, int resultItemsLimit,
                         DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes,
                         DuzRenderAssetsPtr renderAssets) override;
  // With the radius in tiles of `level`.
  DuzQueryItemsPtr Query(int tileRadius, int level, DuzLocation& location, int layer, int resultItemsLimit,
                         DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes,
                         DuzRenderAssetsPtr renderAssets);
  // Tide, current, and tide and current stations only.
  DuzQueryItemsPtr QueryTideStations(double radius, int level, DuzLocation& location, int layer, int resultItemsLimit,
                                     DuzQueryFlags queryFlags, UInt32 categoryMask, DuzRenderAssetsPtr renderAssets);
  // The same with the level the query derives from the radius.
  DuzQueryItemsPtr QueryTideStations(double radius, DuzLocation& location, int layer, int resultItemsLimit,
                                     DuzQueryFlags queryFlags, UInt32 categoryMask, DuzRenderAssetsPtr renderAssets);

  // ---- Icon tables ----
  // The member holding the icon table, or null; an unknown uuid leaves a null
  // entry in the map and is searched again next time. Of two members with
  // one uuid the later answers.
  DuzFilePtr GetFileFromIconTableUuid(QUuid uuid);

  // ---- Tile size and layers: the lead chart's, or the member's at `index`
  // (which the caller keeps within the set) ----
  int TileSize();
  DuzFileLayers GetTileLayers();
  DuzFileLayers GetTileLayers(int index);
  std::vector<QString> GetTileLayerNames();
  std::vector<QString> GetTileLayerNames(int index);
  int GetTileLayerCount();
  int GetTileLayerCount(int index);
  int GetLayerIndex(const QString& layerName);
  int GetLayerIndex(const QString& layerName, int index);
  float GetLayerZOrder(const QString& layerName);
  float GetLayerZOrder(const QString& layerName, int index);

  // ---- Members and settings ----
  Int32 GetFileCount() const { return static_cast<Int32>(m_duzFiles.size()); }
  DuzFilePtr GetFile(int index) const { return m_duzFiles.at(static_cast<size_t>(index)); }
  DuzPresentationPtr GetPresentation(int index) const { return GetFile(index)->GetPresentation(); }
  DuzSettingsPtr GetDuzSettings() const { return m_duzSettings; }
  int GetDisplayPixelsPerMeter() const { return m_duzSettings->m_displayPixelsPerMeter; }
  // In the set's settings and in every member's file source's.
  void SetDisplayPixelsPerMeter(int value);

  // ---- Feature categories of the last member (the set must not be empty) ----
  int GetFeatureCategoryCount();
  QString GetFeatureCategoryAt(int index);
  UInt32 GetFeatureCategoryMaskAt(int index);
  UInt32 GetFeatureCategoryMaskByName(const QString& name);
  int GetFindNearestCategoryCount();
  QString GetFindNearestCategoryAt(int index);
  UInt32 GetFindNearestCategoryMaskAt(int index);
  UInt32 GetFindNearestCategoryMaskByName(const QString& name);

  QMap<QUuid, DuzFilePtr> m_uuidToFilePtr;
  std::vector<DuzFilePtr> m_duzFiles;
  // Defaults at first; after AddFile possibly the very settings object of a
  // member's file source, shared.
  DuzSettingsPtr m_duzSettings;
  QWeakPointer<DuzFileWithBackground> m_self;

 private:
  DuzFileWithBackground() = default;
  // The member the index-less forms answer from; throws `emptyText` on an
  // empty set.
  DuzFilePtr leadFile(const char* emptyText) const;
  DuzFilePtr lastFile() const;
  // Opens the chart at the path; the source's and the chart's exceptions pass.
  static DuzFilePtr openChart(const QString& pathName);
  void registerIconTables(const DuzFilePtr& file);
};

}  // namespace DuzLib

// One open vector chart: the object through which the engine reaches a
// chart's header, dictionary, tile index, layers and tide readers. Creation
// does a fixed amount of work in a fixed order (header, dictionary language,
// tile index, tide and moon readers); the layers load on first use and are
// kept for the chart's life, and so is the presentation, loaded at creation
// when the settings name a default theme, and so are the feature tables and
// the category tables. The vector tiles join with their class.
//
// The chart takes no lock: calls that may load a member (the layers) must
// not run at once on one chart. Members set at creation are only read later.
// Tiles, frame tiles and the tile index refer back to it weakly.
#pragma once

#include "tovrine/DuzChartInfo.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzFeatureCategories.h"
#include "tovrine/DuzFeatureTable.h"
#include "tovrine/DuzFileSource.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzLayerTileId.h"
#include "tovrine/DuzLayers.h"
#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzQuadTreeInterface.h"

#include <QMap>
#include <QMultiMap>
#include <QSharedPointer>
#include <QString>
#include <QUuid>
#include <QWeakPointer>

#include <vector>

namespace DuzLib {

class DuzTideStation;
using DuzFileHeaderPtr = QSharedPointer<DuzFileHeaderStruct>;

class DuzFile {
 public:
  // A chart over an opened file source; exceptions of the steps leave, and no
  // chart is made then ("Dictionary not found" for a chart without one). A
  // null source gives an object with nothing read.
  static DuzFilePtr Create(DuzFileSourcePtr fileSource);
  // An object without a file source; its presentation is empty.
  static DuzFilePtr Create();
  // The 272-byte header of the chart file at the path; null when no source
  // was made. The source's exceptions pass.
  static DuzFileHeaderPtr getFileHeader(const QString& duzFileName);
  // What the header and the dictionary of the chart file at the path say,
  // read without building the chart object; null when no source was made or
  // the chart has no dictionary. The source's exceptions pass.
  static DuzChartInfoPtr getChartInfo(const QString& duzFileName);
  // Reads the 272-byte header into fileHeader, selects the dictionary the
  // header names (any language) and answers it; null for a null source.
  static DuzDictionaryPtr getHeaderAndDictionary(DuzFileSourcePtr fileSource, DuzFileHeaderStruct& fileHeader);

  int TileSize() const { return static_cast<int>(m_fileHeader.TileSize); }
  // The index set at creation; otherwise the chain at TileOffset is searched
  // again: the file quad tree of a quad-tree block, else the tile-index tree
  // of the first tile-index block, else null.
  DuzQuadTreePtr GetQuadTree();

  // The presentation, made and fed the presentation chain on first use.
  DuzPresentationPtr GetPresentation();
  // The presentation's theme selection with the chart's source; its
  // exceptions pass.
  bool SelectTheme(const QString& themeName);
  // The presentation's cut icon and icon cell of an icon table.
  DuzQImagePtr GetIconImage(QUuid uuid, Int32 index);
  TextureInfoStruct GetIcon(QUuid uuid, Int32 index);

  // ---- Features ----
  // The feature table over the chain at FeatureOffset, made on first use
  // with the presentation's ENC attribute dictionary (the presentation is
  // loaded first) and kept once made; a failure passes and the next call
  // tries again. Null for an object without a source.
  DuzFeatureTablePtr GetFeatureTable();
  // The ENC feature table, named in the chart dictionary; null while the
  // chain holds none, asked again at the next call.
  DuzFeatureTablePtr GetEncFeatureTable();
  // The category tables of blocks 517 and 518, made and fed the feature
  // chain on first use (empty for an object without a source).
  DuzFeatureCategoriesPtr GetFeatureCategories();
  DuzFeatureCategoriesPtr GetFindNearestCategories();
  // The chart's own category mask of a set of fixed category bits: the OR of
  // the file's masks of every bit set.
  UInt32 GetFeatureCategoryMaskByCategories(DuzTarrowFeatureCategories categories);
  // The feature table's feature; when it answers null (onlyCached and not
  // cached), the ENC table's. The feature table's errors pass and the ENC
  // table is not asked then.
  DuzFeaturePtr GetFeature(int index, bool onlyCached);
  // The ENC table's feature; null without an ENC table.
  DuzFeaturePtr GetEncFeature(int index, bool onlyCached);
  // The feature table's two loadFeatureCache, arguments unchanged.
  void LoadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                        std::vector<VectorObjectStruct>& filteredObjects, const DuzViewOptions* viewOptions);
  void LoadFeatureCache(const VectorObjectStruct* objects, int objectCount,
                        std::vector<VectorObjectStruct>& filteredObjects, const DuzFeatureStruct* featureTable,
                        const QByteArray& attributeBuffer, const DuzViewOptions* viewOptions);
  // The same through the ENC feature table, whose cache GetEncFeature reads:
  // the objects of an ENC tile name ENC features. Nothing passes without an
  // ENC table.
  void LoadEncFeatureCache(const VectorObjectStruct* objects, int objectCount,
                           std::vector<VectorObjectStruct>& filteredObjects, const DuzViewOptions* viewOptions);
  void LoadEncFeatureCache(const VectorObjectStruct* objects, int objectCount,
                           std::vector<VectorObjectStruct>& filteredObjects, const DuzFeatureStruct* featureTable,
                           const QByteArray& attributeBuffer, const DuzViewOptions* viewOptions);

  // The chart's tide stations: none until the station reader is linked.
  int GetTideStationCount() const;
  QSharedPointer<DuzTideStation> GetTideStation(int index) const;
  QSharedPointer<DuzTideStation> GetTideStation(int index, DuzDateTime dateTime, DuzTimeSpan before,
                                                DuzTimeSpan after) const;

  // The vector tile of the layer covering the tile: the block of the finest
  // node on the tile's path that holds the layer, decoded with render items
  // asked for (the node's id may be coarser than `tileId`). Null without an
  // index or when the index holds no node of the layer; the index's, the
  // block read's and the decoder's exceptions pass.
  DuzTilePtr GetVectorTile(DuzTileId tileId, int layer);

  // The frame tiles of one layer: the root selection, then the repeat west
  // of the date line (root (-1, 0, 0)) when the filter reaches there, then
  // the one east (root (1, 0, 0)); each part nearest first. Empty without an
  // index.
  std::vector<DuzFrameTilePtr> GetFrameTiles(DuzTileFilterPtr tileFilter, int layer);
  // One map per enabled layer that yields frame tiles, in layer-name order;
  // every (distance, tile id) pair is added to tilesDistanceMap once.
  std::vector<QMap<DuzLayerTileId, DuzFrameTilePtr>> GetLayeredFrameTiles(
      DuzTileFilterPtr tileFilter, QMultiMap<float, DuzTileId>& tilesDistanceMap);

  // ---- Layers (each loads them first while the working set is empty) ----
  void loadLayerInfo();
  void resetTileLayers();
  DuzFileLayers GetTileLayers();
  std::vector<QString> GetTileLayerNames();
  int GetTileLayerCount();
  int GetLayerIndex(const QString& name);
  float GetLayerZOrder(const QString& name);
  float GetLayerZOrder(int index);
  void setZOrder(const QString& name, float zOrder);
  void setZOrder(int index, float zOrder);
  void setLayersEnabled();
  void setLayerEnabled(const QString& name);
  void setLayerEnabled(int index);
  void setLayerDisabled(const QString& name);
  void setLayerDisabled(int index);
  bool layerEnabled(int index);

  DuzFileSourcePtr m_pfileSource;
  DuzFileHeaderStruct m_fileHeader{};
  DuzDictionaryPtr m_dictionary;
  DuzPresentationPtr m_presentation;
  DuzFeatureTablePtr m_featureTable;
  DuzQuadTreePtr m_quadTree;
  DuzTideStationReaderPtr m_tideStationReader;
  DuzMoonPhasePredictorPtr m_moonPhasePredictor;
  DuzFeatureCategoriesPtr m_featureCategories;
  DuzFeatureCategoriesPtr m_findNearestCategories;
  DuzFileWeakPtr m_self;
  DuzFileLayers m_fileLayers;
  DuzTileLayers m_layers;
  DuzFeatureTablePtr m_encFeatureTable;

 private:
  DuzFile() = default;
  static DuzFilePtr Make();
  // The empty presentation of an object without a source.
  void init();
  // Loads the layers while the working set is empty.
  void ensureLayers();
  // The member, or a new category table of the block id kept in it and fed
  // the feature chain.
  DuzFeatureCategoriesPtr loadCategories(DuzFeatureCategoriesPtr& member, DuzBlockId blockId);
};

}  // namespace DuzLib

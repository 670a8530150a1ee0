// One open vector chart: the object through which the engine reaches a
// chart's header, dictionary, tile index, layers and tide readers. Creation
// does a fixed amount of work in a fixed order (header, dictionary language,
// tile index, tide and moon readers); the layers load on first use and are
// kept for the chart's life, and so is the presentation, loaded at creation
// when the settings name a default theme. The feature tables and the vector
// tiles join with their classes.
//
// The chart takes no lock: calls that may load a member (the layers) must
// not run at once on one chart. Members set at creation are only read later.
// Tiles, frame tiles and the tile index refer back to it weakly.
#pragma once

#include "tovrine/DuzDepth.h"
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

  // The chart's tide stations: none until the station reader is linked.
  int GetTideStationCount() const;
  QSharedPointer<DuzTideStation> GetTideStation(int index) const;
  QSharedPointer<DuzTideStation> GetTideStation(int index, DuzDateTime dateTime, DuzTimeSpan before,
                                                DuzTimeSpan after) const;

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
  DuzQuadTreePtr m_quadTree;
  DuzTideStationReaderPtr m_tideStationReader;
  DuzMoonPhasePredictorPtr m_moonPhasePredictor;
  DuzFileWeakPtr m_self;
  DuzFileLayers m_fileLayers;
  DuzTileLayers m_layers;

 private:
  DuzFile() = default;
  static DuzFilePtr Make();
  // The empty presentation of an object without a source.
  void init();
  // Loads the layers while the working set is empty.
  void ensureLayers();
};

}  // namespace DuzLib

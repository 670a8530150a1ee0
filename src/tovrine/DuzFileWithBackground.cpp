/*
 * Holds an ordered list of charts and lets callers treat them as one. SetBasemap fills position 0,
 * and SetMap and AddFile append behind it; SetMap refuses to work on an empty list. Questions
 * about tile size and layers go to the first chart after the basemap, those about feature
 * categories to the last chart, while themes, frame tiles and display resolution involve every
 * member. Point queries pass the set itself on to DuzQuery through a weak self reference that
 * Create sets up. A map from icon table uuid to chart is filled when charts are opened by path and
 * completed on demand by GetFileFromIconTableUuid.
 */
#include "tovrine/DuzFileWithBackground.h"

#include "tovrine/DuzChartStore.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzQuery.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/DuzView.h"

#include <QDebug>

#include <exception>
#include <utility>

namespace DuzLib {

namespace {

constexpr const char* kNoBasemap = "Must specify a basemap first";
constexpr const char* kNoFiles = "No files have been associated";

// An empty name stands for a null chart or one without a source, so callers can compare names
// without checks of their own.
QString fileNameOf(const DuzFilePtr& file) {
  return file && file->m_pfileSource ? file->m_pfileSource->GetFilename() : QString();
}

QSet<QUuid> iconTableUuidsOf(const DuzFilePtr& file) {
  const DuzPresentationPtr presentation = file ? file->GetPresentation() : DuzPresentationPtr();
  if (!presentation) return {};
  return presentation->GetAllIconTableUuids(file->m_pfileSource);
}

}  // namespace

// ---- Lifecycle ----------------------------------------------------------------------

DuzFileWithBackgroundPtr DuzFileWithBackground::Create() {
  DuzFileWithBackgroundPtr set(new DuzFileWithBackground());
  // The queries promote this reference to hand the set on. It is weak so that the set does not
  // keep itself alive.
  set->m_self = set;
  set->init();
  // Instruction indices mean something only within the charts that use
  // them: a new set starts from an empty S-52 instruction store.
  DuzS52SymbologyStore::instance()->Clear();
  return set;
}

DuzFileWithBackground::~DuzFileWithBackground() {
  m_self.clear();
  m_duzSettings.clear();
  m_duzFiles.clear();
  m_uuidToFilePtr.clear();
}

void DuzFileWithBackground::init() {
  m_duzFiles.clear();
  // Default settings are in place from the start because AddFile and SetDisplayPixelsPerMeter use
  // m_duzSettings without a null check. AddFile keeps this up by replacing them only with settings
  // that are not null.
  m_duzSettings = DuzSettingsPtr::create();
}

// ---- Building and trimming ------------------------------------------------------------

void DuzFileWithBackground::AddFile(DuzFilePtr file) {
  // A null chart would only crash the first walk over the members.
  if (!file) {
    qWarning() << "DuzFileWithBackground: a null chart is not added";
    return;
  }
  // Settings read from no "duz.ini" are replaced by the chart's; settings
  // from one give way only to a chart that is no internal basemap and has a
  // "duz.ini" of its own. A chart without a source has no settings to give.
  const DuzFileSourcePtr source = file->m_pfileSource;
  const DuzSettingsPtr chartSettings = source ? source->GetDuzSettings() : DuzSettingsPtr();
  if (chartSettings) {
    if (!m_duzSettings || !m_duzSettings->m_duzIniFound) {
      m_duzSettings = chartSettings;
    } else {
      // The low 16 bits of the family decide: InternalBaseMap (0) gives 0 and counts as internal,
      // while ChartCard (0x00030001) gives 1 and does not.
      const bool internalBasemap = (static_cast<UInt32>(source->ProductFamily()) & 0xFFFFU) == 0;
      if (!internalBasemap && chartSettings->m_duzIniFound) m_duzSettings = chartSettings;
    }
  }
  // The chart joins the list before the loop below so that the loop reaches it too. Its layers are
  // enabled first, since enabling them afterwards would undo the disabling. The loop runs over all
  // members because the chart may just have brought new settings, whose disabled layers then apply
  // to the earlier charts as well.
  m_duzFiles.push_back(file);
  file->setLayersEnabled();
  // Earlier members are not enabled again: what they had disabled stays so.
  for (const DuzFilePtr& member : m_duzFiles) {
    for (const int layer : m_duzSettings->m_disabledLayers) member->setLayerDisabled(layer);
  }
}

// The tile map has no effect here.
void DuzFileWithBackground::AddFile(DuzFilePtr file, DuzTileMapPtr /*tileMap*/) { AddFile(std::move(file)); }

// An exception from opening the source passes through: SetBasemap lets it reach its caller, SetMap
// logs it.
DuzFilePtr DuzFileWithBackground::openChart(const QString& pathName) {
  const DuzFileSourcePtr source = DuzFileSourceFile::Create(pathName);
  return DuzFile::Create(source);
}

void DuzFileWithBackground::registerIconTables(const DuzFilePtr& file) {
  // Inserting replaces an earlier entry, so a uuid held by two charts leads to the one registered
  // last.
  for (const QUuid& uuid : iconTableUuidsOf(file)) m_uuidToFilePtr.insert(uuid, file);
}

void DuzFileWithBackground::SetBasemap(const QString& pathName) {
  // Setting the same path again does nothing, which spares reopening the chart.
  if (!m_duzFiles.empty() && fileNameOf(m_duzFiles.front()) == pathName) return;
  // The new chart is opened before the list is touched, so a failure here leaves the old basemap
  // in place. The charts behind position 0 keep their positions, and m_duzSettings stays as it is,
  // because only AddFile takes over a chart's settings.
  const DuzFilePtr file = openChart(pathName);
  if (!file) return;
  if (m_duzFiles.empty()) {
    m_duzFiles.push_back(file);
  } else {
    m_duzFiles.front() = file;
  }
  registerIconTables(file);
}

void DuzFileWithBackground::SetMap(const QString& pathName) {
  // This check stands outside the try block so that a missing basemap reaches the caller. A
  // std::exception from opening the chart is only logged, and the list is then unchanged.
  if (m_duzFiles.empty()) throw DuzException(kNoBasemap);
  try {
    const DuzFilePtr file = openChart(pathName);
    if (!file) return;
    m_duzFiles.push_back(file);
    registerIconTables(file);
  } catch (const std::exception& e) {
    qWarning().noquote() << QStringLiteral("DuzFileWithBackground: %1 not added: %2").arg(pathName, e.what());
  }
}

void DuzFileWithBackground::RemoveMountPoint(const QString& mountPoint) {
  const std::vector<QString> names = DuzChartStore::instance()->fileNamesByMountPoint(mountPoint);
  for (const QString& name : names) {
    // The basemap at position 0 stays whatever folder it lies in.
    for (size_t i = 1; i < m_duzFiles.size();) {
      if (fileNameOf(m_duzFiles[i]) != name) {
        ++i;
        continue;
      }
      // The uuids have to be collected before the erase, after which position i holds another
      // chart. If a remaining chart has the same icon table, GetFileFromIconTableUuid finds it
      // again by its scan.
      for (const QUuid& uuid : iconTableUuidsOf(m_duzFiles[i])) m_uuidToFilePtr.remove(uuid);
      // i is not advanced, because the next chart slides into its place: with basemap, a and b,
      // erasing a at 1 puts b at 1.
      m_duzFiles.erase(m_duzFiles.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// ---- Themes -----------------------------------------------------------------------------

bool DuzFileWithBackground::SelectTheme(const QString& themeName) {
  // An empty set answers true.
  bool selected = true;
  for (const DuzFilePtr& member : m_duzFiles) {
    try {
      // The call stands before `selected` so that each member is still asked after an earlier one
      // answered false; the other way round, && would skip it.
      selected = member->SelectTheme(themeName) && selected;
    } catch (const DuzException&) {
      // An exception ends the walk: members before this one have already been asked to switch,
      // those after it have not.
      return false;
    }
  }
  return selected;
}

// ---- Frame tiles ------------------------------------------------------------------------

std::map<DuzTileId, std::vector<DuzFrameTilePtr>> DuzFileWithBackground::GetFrameTiles(
    DuzTileFilterPtr tileFilter, QMultiMap<float, DuzTileId>& tileDistanceMap) {
  std::vector<QMap<DuzLayerTileId, DuzFrameTilePtr>> layered;
  // Members are visited from the last added back to the basemap, and their maps reach
  // MapLayeredFrameTiles in that order. All of them are given the same tileDistanceMap.
  for (auto member = m_duzFiles.rbegin(); member != m_duzFiles.rend(); ++member) {
    auto maps = (*member)->GetLayeredFrameTiles(tileFilter, tileDistanceMap);
    layered.insert(layered.end(), std::make_move_iterator(maps.begin()), std::make_move_iterator(maps.end()));
  }
  return DuzView::MapLayeredFrameTiles(layered);
}

// ---- Icon tables ------------------------------------------------------------------------

DuzFilePtr DuzFileWithBackground::GetFileFromIconTableUuid(QUuid uuid) {
  // The inserting lookup: an unknown uuid stays behind with a null chart.
  const DuzFilePtr known = m_uuidToFilePtr[uuid];
  // A null entry left by an earlier lookup counts as unknown, so a chart added since then is still
  // found. That matters for AddFile, which does not register icon tables.
  if (known) return known;
  DuzFilePtr found;
  // The scan does not stop at a match, so one miss records the tables of all members. If several
  // charts hold the uuid, the last one wins, both in the map and in the answer.
  for (const DuzFilePtr& member : m_duzFiles) {
    for (const QUuid& held : iconTableUuidsOf(member)) {
      m_uuidToFilePtr.insert(held, member);
      if (held == uuid) found = member;
    }
  }
  return found;
}

// ---- Tile size and layers ---------------------------------------------------------------

DuzFilePtr DuzFileWithBackground::leadFile(const char* emptyText) const {
  if (m_duzFiles.empty()) throw DuzException(emptyText);
  // With basemap, a and b this answers a; with the basemap alone, the basemap itself.
  return m_duzFiles.size() >= 2 ? m_duzFiles[1] : m_duzFiles.front();
}

DuzFilePtr DuzFileWithBackground::lastFile() const {
  if (m_duzFiles.empty()) throw DuzException(kNoFiles);
  return m_duzFiles.back();
}

int DuzFileWithBackground::TileSize() { return leadFile(kNoBasemap)->TileSize(); }

DuzFileLayers DuzFileWithBackground::GetTileLayers() { return leadFile(kNoFiles)->GetTileLayers(); }
// The overloads with an index ask the chart GetFile answers for it, instead of the lead chart.
DuzFileLayers DuzFileWithBackground::GetTileLayers(int index) { return GetFile(index)->GetTileLayers(); }

std::vector<QString> DuzFileWithBackground::GetTileLayerNames() { return leadFile(kNoFiles)->GetTileLayerNames(); }
std::vector<QString> DuzFileWithBackground::GetTileLayerNames(int index) {
  return GetFile(index)->GetTileLayerNames();
}

int DuzFileWithBackground::GetTileLayerCount() { return leadFile(kNoFiles)->GetTileLayerCount(); }
int DuzFileWithBackground::GetTileLayerCount(int index) { return GetFile(index)->GetTileLayerCount(); }

int DuzFileWithBackground::GetLayerIndex(const QString& layerName) {
  return leadFile(kNoFiles)->GetLayerIndex(layerName);
}
int DuzFileWithBackground::GetLayerIndex(const QString& layerName, int index) {
  return GetFile(index)->GetLayerIndex(layerName);
}

float DuzFileWithBackground::GetLayerZOrder(const QString& layerName) {
  return leadFile(kNoFiles)->GetLayerZOrder(layerName);
}
float DuzFileWithBackground::GetLayerZOrder(const QString& layerName, int index) {
  return GetFile(index)->GetLayerZOrder(layerName);
}

// ---- Settings ---------------------------------------------------------------------------

void DuzFileWithBackground::SetDisplayPixelsPerMeter(int value) {
  // The set's settings may be the same object as one chart's, since AddFile shares the pointer;
  // that object is then given the same value twice. Charts without a source or settings are passed
  // over.
  m_duzSettings->setDisplayPixelsPerMeter(value);
  for (const DuzFilePtr& member : m_duzFiles) {
    if (!member->m_pfileSource) continue;
    const DuzSettingsPtr settings = member->m_pfileSource->GetDuzSettings();
    if (settings) settings->setDisplayPixelsPerMeter(value);
  }
}

// ---- Point queries ------------------------------------------------------------------------
// The set hands itself to the query code, with the default render assets
// when the caller has none.

namespace {

// Tide, current, and tide and current stations.
const QSet<int> kTideStationTypes = {DuzFeatureTypes_TideStation, DuzFeatureTypes_CurrentStation,
                                     DuzFeatureTypes_TideCurrentStation};

DuzRenderAssetsPtr queryAssets(const DuzFileWithBackgroundPtr& self, DuzRenderAssetsPtr renderAssets) {
  return renderAssets ? renderAssets : DuzQuery::GetDefaultRenderAssets(self);
}

}  // namespace

DuzQueryItemsPtr DuzFileWithBackground::Query(double radius, int level, DuzLocation& location, int layer,
                                              int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask,
                                              QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets) {
  // The strong reference lasts until the function returns, so the set outlives the query that
  // works on it.
  const DuzFileWithBackgroundPtr self = m_self.toStrongRef();
  renderAssets = queryAssets(self, std::move(renderAssets));
  return DuzQuery::Query(radius, level, location, layer, self, resultItemsLimit, queryFlags, categoryMask,
                         std::move(validFeatureTypes), std::move(renderAssets));
}

DuzQueryItemsPtr DuzFileWithBackground::Query(double radius, int level, DuzMMPointF& centerMM, int layer,
                                              int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask,
                                              QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets) {
  const DuzFileWithBackgroundPtr self = m_self.toStrongRef();
  renderAssets = queryAssets(self, std::move(renderAssets));
  return DuzQuery::Query(radius, level, centerMM, layer, self, resultItemsLimit, queryFlags, categoryMask,
                         std::move(validFeatureTypes), std::move(renderAssets));
}

// Only the type of the first argument tells this overload from the one with a double radius: a
// literal 2 selects this one, 2.0 the other.
DuzQueryItemsPtr DuzFileWithBackground::Query(int tileRadius, int level, DuzLocation& location, int layer,
                                              int resultItemsLimit, DuzQueryFlags queryFlags, UInt32 categoryMask,
                                              QSet<int> validFeatureTypes, DuzRenderAssetsPtr renderAssets) {
  const DuzFileWithBackgroundPtr self = m_self.toStrongRef();
  renderAssets = queryAssets(self, std::move(renderAssets));
  return DuzQuery::Query(tileRadius, level, location, layer, self, resultItemsLimit, queryFlags, categoryMask,
                         std::move(validFeatureTypes), std::move(renderAssets));
}

DuzQueryItemsPtr DuzFileWithBackground::QueryTideStations(double radius, int level, DuzLocation& location, int layer,
                                                          int resultItemsLimit, DuzQueryFlags queryFlags,
                                                          UInt32 categoryMask, DuzRenderAssetsPtr renderAssets) {
  // Query fills in the default assets, so they are passed on as they come.
  return Query(radius, level, location, layer, resultItemsLimit, queryFlags, categoryMask, kTideStationTypes,
               std::move(renderAssets));
}

DuzQueryItemsPtr DuzFileWithBackground::QueryTideStations(double radius, DuzLocation& location, int layer,
                                                          int resultItemsLimit, DuzQueryFlags queryFlags,
                                                          UInt32 categoryMask, DuzRenderAssetsPtr renderAssets) {
  // Without a level there is no Query overload to forward to, so the self reference and the assets
  // are resolved here.
  const DuzFileWithBackgroundPtr self = m_self.toStrongRef();
  renderAssets = queryAssets(self, std::move(renderAssets));
  return DuzQuery::Query(radius, location, layer, self, resultItemsLimit, queryFlags, categoryMask, kTideStationTypes,
                         std::move(renderAssets));
}

// ---- Feature categories -----------------------------------------------------------------

int DuzFileWithBackground::GetFeatureCategoryCount() { return lastFile()->GetFeatureCategories()->Count(); }
// Index and mask belong to the category list of the last chart. Appending or removing a chart can
// change which list that is, so they should not be kept across such a change.
QString DuzFileWithBackground::GetFeatureCategoryAt(int index) {
  return lastFile()->GetFeatureCategories()->at(index);
}
UInt32 DuzFileWithBackground::GetFeatureCategoryMaskAt(int index) {
  return lastFile()->GetFeatureCategories()->mask(index);
}
UInt32 DuzFileWithBackground::GetFeatureCategoryMaskByName(const QString& name) {
  return lastFile()->GetFeatureCategories()->mask(name);
}

// The find-nearest categories are fetched separately from the feature categories above, so an
// index or mask from one group should not be used with the other.
int DuzFileWithBackground::GetFindNearestCategoryCount() { return lastFile()->GetFindNearestCategories()->Count(); }
QString DuzFileWithBackground::GetFindNearestCategoryAt(int index) {
  return lastFile()->GetFindNearestCategories()->at(index);
}
UInt32 DuzFileWithBackground::GetFindNearestCategoryMaskAt(int index) {
  return lastFile()->GetFindNearestCategories()->mask(index);
}
UInt32 DuzFileWithBackground::GetFindNearestCategoryMaskByName(const QString& name) {
  return lastFile()->GetFindNearestCategories()->mask(name);
}

}  // namespace DuzLib

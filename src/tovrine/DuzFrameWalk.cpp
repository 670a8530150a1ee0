// The frame's tile selection and its resumable walk: which tiles the view
// covers, in which order they go to the tile callback, and the processors
// that hand them over.
#include "tovrine/DuzFrame.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <exception>

namespace DuzLib {

namespace {

// The guard of one render: taken when free, released at the end only by
// the call that took it, so that a refused call leaves the running one be.
class RenderingGuard {
 public:
  // Only binds the references: constructing the guard takes nothing, so the mutex and the flag
  // must outlive it. A guard whose take() was refused or never called leaves the flag untouched in
  // its destructor.
  RenderingGuard(std::mutex& mutex, bool& rendering) : m_mutex(mutex), m_rendering(rendering) {}
  ~RenderingGuard() {
    if (!m_taken) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rendering = false;
  }
  RenderingGuard(const RenderingGuard&) = delete;
  RenderingGuard& operator=(const RenderingGuard&) = delete;

  // The mutex is held for the test and set alone, not for the render, so a second caller gets
  // false at once instead of waiting. The flag is what stays taken until the guard goes out of
  // scope.
  bool take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_rendering) return false;
    m_rendering = true;
    m_taken = true;
    return true;
  }

 private:
  std::mutex& m_mutex;
  bool& m_rendering;
  bool m_taken = false;
};

void RequireView(const DuzViewPtr& view) {
  if (!view) throw DuzException("!m_view.isNull()");
}

void RequireCallback(const DuzTileCallbackPtr& callback) {
  if (!callback) throw DuzException("!m_callback.isNull()");
}

}  // namespace

// ---- The two renders ----------------------------------------------------------------------

bool DuzFrame::RenderTiles(DuzViewOptionsPtr viewOptions, DuzTileCallbackPtr callback,
                           DuzRenderProgressCallbackPtr progressCallback, int tileSize, int forceNewRender,
                           int overrideLevel) {
  m_lastTileRenderStartTimeMSec = GetCurrentTimeMSec();
  // Declared outside the try block, so its destructor releases the flag on each way out: normal
  // return, callback stop or exception.
  RenderingGuard guard(m_renderMutex, m_rendering);
  try {
    // Has to run before m_previousOptions is replaced below, or the new options would be compared
    // with themselves. On a first call there is nothing to compare with and nothing is cleared.
    if (m_previousOptions && viewOptions && m_previousOptions->NeedsChartUpdate(*viewOptions)) Clear();
    if (viewOptions) {
      // A copy, so that a caller who later edits its own options object does not also change what
      // the next call compares against.
      m_previousOptions = DuzViewOptionsPtr::create(*viewOptions);
      setContourIntervals(viewOptions);
    }
    m_tileSize = tileSize;
    if (!guard.take()) return false;
    // For an unchanged view without forceNewRender this keeps the earlier selection, and
    // ResumeRender then walks those same tiles again.
    generateLayeredTilesToProcess(m_cachedLayerFrameTiles, forceNewRender != 0, overrideLevel);
    addViewOptionsToRenderAssets(viewOptions);
    return ResumeRender(viewOptions, callback, progressCallback, tileSize);
  } catch (const std::exception&) {
    // The exception's text is dropped here: the caller sees the same false as for a render already
    // running or a callback that stopped the walk.
    return false;
  }
}

bool DuzFrame::RenderTiles(DuzViewOptionsPtr viewOptions, int layer, DuzTileCallbackPtr callback, int tileSize,
                           int forceNewRender) {
  m_lastTileRenderStartTimeMSec = GetCurrentTimeMSec();
  RenderingGuard guard(m_renderMutex, m_rendering);
  try {
    if (m_previousOptions && viewOptions && m_previousOptions->NeedsChartUpdate(*viewOptions)) Clear();
    if (viewOptions) m_previousOptions = DuzViewOptionsPtr::create(*viewOptions);
    m_tileSize = tileSize;
    if (!guard.take()) return false;
    // The single-layer render works on the chart at index 0 only; the layered one asks the whole
    // m_file for its selection.
    generateFrameTiles(layer, 0, forceNewRender != 0);
    addViewOptionsToRenderAssets(viewOptions);
    return ResumeRender(viewOptions, layer, callback, tileSize);
  } catch (const std::exception&) {
    return false;
  }
}

// ---- Selection ------------------------------------------------------------------------------

void DuzFrame::generateLayeredTilesToProcess(std::map<DuzTileId, std::vector<DuzFrameTilePtr>>& frameTilesToProcess,
                                             bool forceNewRender, int overrideLevel) {
  RequireView(m_view);
  // A negative override means the view's own deepest level; 0 is a real level and is honoured.
  const int level = overrideLevel >= 0 ? overrideLevel : m_view->MaxLevel();
  const DuzTileIdVectorPtr viewTiles = m_view->GetNativeTiles(DuzTileId::Root(), level);

  // A render levels above the view's own walks a smaller frame at that level:
  // the same ground, fewer and coarser tiles.
  DuzViewPtr filterView = m_view;
  if (overrideLevel >= 0) {
    // Resized and moved to the other level on a copy, since m_view must keep its own frame for the
    // drawing that follows.
    filterView = DuzViewPtr::create(*m_view);
    // Each level halves the frame's side: with MaxLevel 12 and override 10, s is 4 and a 1024 x
    // 768 frame becomes 256 x 192. An override deeper than the view gives s below 1 and a larger
    // frame, 0.5 for one level.
    const float s = std::pow(2.0f, static_cast<float>(m_view->MaxLevel() - overrideLevel));
    filterView->SetFrameSize(static_cast<int>(static_cast<float>(m_view->GetFrameWidth()) / s),
                             static_cast<int>(static_cast<float>(m_view->GetFrameHeight()) / s));
    filterView->SetLevel(overrideLevel);
  }

  if (!forceNewRender && !hasViewChanged(viewTiles)) return;

  frameTilesToProcess.clear();
  m_framePlottedStrings.clear();
  m_cachedTilesByDistance.clear();
  m_tilesInFrame.clear();
  // Starts as every composite tile kept so far; the loop strikes off each id selected again, and
  // what remains has left the view and is removed after it.
  QList<DuzTileId> previousIds = m_cachedCompositeTiles.keys();

  if (!m_file) throw DuzException("!m_file.isNull()");
  // m_cachedTilesByDistance goes along to receive the ids by distance. ResumeRender takes its
  // order from it, so it is cleared above together with the old selection.
  const std::map<DuzTileId, std::vector<DuzFrameTilePtr>> selection =
      m_file->GetFrameTiles(filterView, m_cachedTilesByDistance);
  for (const auto& [id, frameTiles] : selection) {
    if (!frameTiles.empty() && frameTiles.front()) {
      const DuzTileId frameTileId = frameTiles.front()->getFrameTileId();
      // False stands for selected but not yet drawn; finishTile sets it to true.
      if (!m_tilesInFrame.contains(frameTileId)) m_tilesInFrame.insert(frameTileId, false);
    }
    frameTilesToProcess.emplace(id, frameTiles);
    previousIds.removeOne(id);
  }
  for (const DuzTileId& gone : previousIds) m_cachedCompositeTiles.remove(gone);
  // What was kept of tiles the view no longer shows goes with them: a view
  // moved for hours would otherwise keep every tile it ever drew.
  for (auto it = m_renderItems.begin(); it != m_renderItems.end();) {
    // Continues from the iterator erase returns, because the erased one may no longer be advanced.
    it = m_tilesInFrame.contains(it.key()) ? std::next(it) : m_renderItems.erase(it);
  }
  std::erase_if(*m_renderTileIds, [this](const DuzTileId& id) { return !m_tilesInFrame.contains(id); });
}

void DuzFrame::generateFrameTiles(int layer, int fileIndex, bool forceNewRender) {
  RequireView(m_view);
  const DuzTileIdVectorPtr viewTiles = m_view->GetNativeTiles(DuzTileId::Root(), m_view->MaxLevel());
  // Checked before Clear(), so an unchanged view keeps its tiles and can be walked again.
  if (!forceNewRender && !hasViewChanged(viewTiles)) return;
  Clear();
  if (!m_file || fileIndex < 0 || fileIndex >= m_file->GetFileCount()) {
    throw DuzException("fileIndex < m_file->GetFileCount()");
  }
  m_cachedFrameTiles = m_file->GetFile(fileIndex)->GetFrameTiles(m_view, layer);
  AddTiles(m_cachedFrameTiles);
}

void DuzFrame::AddTile(DuzFrameTilePtr tileToRender) { AddTile(std::move(tileToRender), m_tilesInFrame); }

void DuzFrame::AddTile(DuzFrameTilePtr tileToRender, QHash<DuzTileId, bool>& tilesInFrame) {
  if (!tileToRender) return;
  const DuzTileId key = tileToRender->getFrameTileId();
  // An id already present keeps its value, so adding a tile twice does not turn a drawn mark back
  // to false.
  if (!tilesInFrame.contains(key)) tilesInFrame.insert(key, false);
}

void DuzFrame::AddTiles(std::vector<DuzFrameTilePtr> tilesToRender) {
  for (const DuzFrameTilePtr& tile : tilesToRender) AddTile(tile, m_tilesInFrame);
}

DuzTileIdVectorPtr DuzFrame::GetTiles() const {
  auto ids = DuzTileIdVectorPtr::create();
  for (const DuzFrameTilePtr& tile : m_cachedFrameTiles) {
    if (tile) ids->push_back(tile->getFrameTileId());
  }
  return ids;
}

QVector<DuzTilePtr> DuzFrame::GetRenderedTiles() {
  QVector<DuzTilePtr> tiles;
  tiles.reserve(m_cachedCompositeTiles.size());
  for (auto it = m_cachedCompositeTiles.cbegin(); it != m_cachedCompositeTiles.cend(); ++it) tiles.append(it.value());
  return tiles;
}

// ---- The walks ------------------------------------------------------------------------------

bool DuzFrame::ResumeRender(DuzViewOptionsPtr viewOptions, DuzTileCallbackPtr callback,
                            DuzRenderProgressCallbackPtr progressCallback, int tileSize) {
  (void)viewOptions;
  (void)tileSize;
  // Progress is mandatory for the layered walk: the object is written to even when there are no
  // tiles.
  if (!progressCallback) throw DuzException("!progressCallback.isNull()");
  DuzRenderProgressCallbackInterface& progress = *progressCallback;
  const int n = static_cast<int>(m_cachedTilesByDistance.size());
  progress.m_tileIndex = 0;
  progress.m_tileCount = n;
  progress.m_percentageComplete = 0.0f;
  // With 4 tiles each step is 25. For an empty selection the divisor is 1, which avoids dividing
  // by zero; the loop is then skipped and one report at 0 percent goes out.
  const float step = 100.0f / static_cast<float>(std::max(n, 1));

  CompositeTileRenderProcessor processor(this, m_file, callback);

  // Nearest first, and of those the ones whose images are cached ahead: they
  // cost next to nothing and fill the screen from the centre at once.
  QList<DuzTileId> order = m_cachedTilesByDistance.values();
  // The stable form keeps nearest-first order inside both groups: A B C D with B and D cached
  // becomes B D A C, and m_cachedCount is 2.
  const auto firstUncached = std::stable_partition(
      order.begin(), order.end(), [this](const DuzTileId& id) { return m_cachedTileImages.contains(id); });
  progress.m_cachedCount = static_cast<int>(std::distance(order.begin(), firstUncached));

  for (const DuzTileId& id : order) {
    // Reported before the tile is handed over, so m_tileIndex is the number already finished. An
    // id without frame tiles is skipped but still counted.
    progress.RenderProgressCallback();
    const auto found = m_cachedLayerFrameTiles.find(id);
    if (found != m_cachedLayerFrameTiles.end() && !found->second.empty()) {
      // False from the tile callback ends the walk at once, without the closing report.
      if (!processor.ProcessRenderTiles(found->second)) return false;
    }
    progress.m_percentageComplete += step;
    progress.m_tileIndex += 1;
  }
  // Closing report, with m_tileIndex equal to m_tileCount. The percentage is a sum of float steps
  // and may miss 100 by a rounding error, so completion is better read from the index.
  progress.RenderProgressCallback();
  return true;
}

bool DuzFrame::ResumeRender(DuzViewOptionsPtr viewOptions, int layer, DuzTileCallbackPtr callback, int tileSize) {
  (void)viewOptions;
  (void)tileSize;
  TileRenderTileProcessor processor(this, m_file, callback, layer);
  // Goes in the order the chart returned the tiles, with neither sorting by distance nor progress
  // reports.
  for (const DuzFrameTilePtr& frameTile : m_cachedFrameTiles) {
    if (!frameTile) continue;
    if (!processor.ProcessRenderTile(frameTile)) return false;
  }
  return true;
}

// ---- Processors -----------------------------------------------------------------------------

CompositeTileRenderProcessor::CompositeTileRenderProcessor(DuzFrame* frame, DuzFileWithBackgroundPtr duzFile,
                                                           DuzTileCallbackPtr callback)
    : m_frame(frame), m_duzFile(std::move(duzFile)), m_callback(std::move(callback)) {}

bool CompositeTileRenderProcessor::ProcessRenderTiles(std::vector<DuzFrameTilePtr> frameTiles) {
  if (frameTiles.empty()) return true;
  RequireCallback(m_callback);
  const DuzFrameTilePtr& first = frameTiles.front();
  if (!first) throw DuzException("!frameTile.isNull()");
  // Only the first frame tile travels in the info. RenderCompositeTile finds the others by tile id
  // in m_cachedLayerFrameTiles and uses this one for the chart file and the leaf flag. Layer and
  // offset are 0 because a composite spans layers.
  const DuzTileRenderInfoPtr info(new TileRenderInfo(0, 0, first));
  return m_callback->TileCallback(first->getFrameTileIdPtr(), info);
}

bool CompositeTileRenderProcessor::ProcessTile(TileIdPtr tileId, Int64 blockOffset, int quadrant) {
  (void)blockOffset;
  (void)quadrant;
  RequireCallback(m_callback);
  // This info has no frame tile, so a callback must check for null before using it; SourceOf
  // refuses such an info with an exception.
  const DuzTileRenderInfoPtr info(new TileRenderInfo(0, 0, DuzFrameTilePtr()));
  return m_callback->TileCallback(std::move(tileId), info);
}

TileRenderTileProcessor::TileRenderTileProcessor(DuzFrame* frame, DuzFileWithBackgroundPtr duzFile,
                                                 DuzTileCallbackPtr callback, int layer)
    : m_frame(frame), m_duzFile(std::move(duzFile)), m_callback(std::move(callback)), m_layer(layer) {}

bool TileRenderTileProcessor::ProcessRenderTile(DuzFrameTilePtr frameTile) {
  RequireCallback(m_callback);
  if (!frameTile) throw DuzException("!frameTile.isNull()");
  // The offset is looked up for the walk's layer, not for the layer stored in the frame tile,
  // which may differ.
  const DuzTileRenderInfoPtr info(new TileRenderInfo(m_layer, frameTile->getOffset(m_layer), frameTile));
  return m_callback->TileCallback(frameTile->getFrameTileIdPtr(), info);
}

bool TileRenderTileProcessor::ProcessTile(TileIdPtr tileId, Int64 blockOffset, int quadrant) {
  (void)quadrant;
  RequireCallback(m_callback);
  // Here the caller supplies the block offset, as there is no frame tile to ask for it.
  const DuzTileRenderInfoPtr info(new TileRenderInfo(m_layer, blockOffset, DuzFrameTilePtr()));
  return m_callback->TileCallback(std::move(tileId), info);
}

}  // namespace DuzLib

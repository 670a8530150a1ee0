// The frame's construction, set-up, background colour, cache housekeeping
// and drawing assets.
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzLogging.h"

#include "runtime/svc_clock.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSource.h"
#include "tovrine/DuzS52SymbologyStore.h"

#include <QDebug>

namespace DuzLib {

namespace {

constexpr int kTileCacheCost = 100;
constexpr int kTextImageCacheCost = 1048576;

}  // namespace

const QColor DuzFrame::m_defaultBackgroundColor = QColor::fromRgba(0xFFFFFFFFu);

// Both divisions truncate, so the result never rounds up: 1234567890 ns gives 1 s and 234567
// microseconds, hence 1234 ms.
Int64 GetCurrentTimeMSec() {
  // As gettimeofday would give it: whole seconds and microseconds, then ms.
  const Int64 ns = svc_clock::wall_ns();
  const Int64 seconds = ns / 1000000000;
  const Int64 micros = (ns % 1000000000) / 1000;
  return seconds * 1000 + micros / 1000;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue; the masks also drop the alpha bits that
// the shifts bring down. 0xFFFF8040 gives 0xF800, 0x0400 and 0x0008, together 0xFC08.
uint DuzFrame::ToRgb565(QRgb value) {
  return (((value >> 19) << 11) & 0xF800u) | (((value >> 10) << 5) & 0x7E0u) | ((value >> 3) & 0x1Fu);
}

// Green keeps 5 bits here, moved from bits 11-15 to bits 5-9. 0xFFFF8040 gives 0x7C00, 0x0200 and
// 0x0008, together 0x7E08.
uint DuzFrame::ToRgb555(QRgb value) {
  return (((value >> 19) << 10) & 0x7C00u) | ((value & 0xF800u) >> 6) | ((value >> 3) & 0x1Fu);
}

DuzFrame::DuzFrame() : m_renderTileIds(DuzTileIdVectorPtr::create()), m_backgroundColor(m_defaultBackgroundColor) {
  // A QCache limit counts in the unit the inserting code passes as cost; beyond it the least
  // recently used entries are evicted.
  m_cachedTiles.setMaxCost(kTileCacheCost);
  m_cachedTileImages.setMaxCost(kTileCacheCost);
  m_textImageCache.setMaxCost(kTextImageCacheCost);
}

// The delegated constructor runs first, so the default background is in place before SetFile may
// replace it.
DuzFrame::DuzFrame(DuzFileWithBackgroundPtr file, DuzViewPtr view) : DuzFrame() {
  m_view = std::move(view);
  SetFile(std::move(file));
}

DuzFrame::~DuzFrame() = default;

void DuzFrame::SetFile(DuzFileWithBackgroundPtr file) {
  if (file == m_file) {
    if (!m_renderAssets) return;
    for (auto& [chart, assets] : *m_renderAssets) {
      const DuzPresentationPtr presentation = assets ? assets->presentation() : DuzPresentationPtr();
      if (presentation && presentation->m_themeChanged) {
        // Clearing the flag after the reset makes one theme change cost one reset; Clear uses the
        // same flag in the same way.
        assets->reset();
        presentation->m_themeChanged = false;
      }
    }
    return;
  }
  m_file = std::move(file);
  if (m_file) {
    const DuzSettingsPtr settings = m_file->GetDuzSettings();
    // Without a valid colour in the settings the current one stays, be it the default or that of
    // an earlier set.
    if (settings && settings->m_backgroundColor.isValid()) m_backgroundColor = settings->m_backgroundColor;
  }
  // The three packed values must follow each change of the colour, because fillWithBackground
  // reads them and not m_backgroundColor.
  m_backgroundColorValue32 = m_backgroundColor.rgba();
  m_backgroundColorValue565 = ToRgb565(m_backgroundColor);
  m_backgroundColorValue555 = ToRgb555(m_backgroundColor);
}

void DuzFrame::SetView(DuzViewPtr view) {
  qCDebug(lcDuzRender) << "DuzFrame" << "SetView" << "View Addr:" << static_cast<const void*>(view.data());
  if (view == m_view) return;
  std::lock_guard<std::mutex> lock(m_fillMutex);
  m_view = std::move(view);
}

void DuzFrame::fillWithBackground(QImage& image) const {
  // QImage::fill with an integer writes a raw pixel value, so the value must be packed for the
  // image's format. A 16-bit image would take only the low 16 bits of the 32-bit value and show a
  // wrong colour.
  switch (image.format()) {
    case QImage::Format_RGB16:
      image.fill(m_backgroundColorValue565);
      break;
    case QImage::Format_RGB555:
      image.fill(m_backgroundColorValue555);
      break;
    default:
      image.fill(m_backgroundColorValue32);
      break;
  }
}

void DuzFrame::SetImage(DuzQImagePtr image) {
  if (!image) return;
  // The image is shared with the caller, not copied, so the fill overwrites whatever the caller
  // had drawn in it.
  m_image = std::move(image);
  fillWithBackground(*m_image);
}

void DuzFrame::initBlankImage() {
  if (m_image) fillWithBackground(*m_image);
}

void DuzFrame::ClearImage() { initBlankImage(); }

// The test runs one way only. With tiles A, B and C held, a view of A and B is unchanged, while
// one of A and D has changed. An empty list counts as unchanged, a null one as changed.
bool DuzFrame::hasViewChanged(DuzTileIdVectorPtr viewTiles) const {
  if (!viewTiles) return true;
  for (const DuzTileId& id : *viewTiles) {
    if (!m_tilesInFrame.contains(id)) return true;
  }
  return false;
}

bool DuzFrame::HasViewChanged() const {
  if (!m_view) return true;
  return hasViewChanged(m_view->GetNativeTiles(DuzTileId::Root(), m_view->MaxLevel()));
}

void DuzFrame::Clear() {
  m_renderTileIds->clear();
  m_renderItems.clear();
  m_plottedItems.clear();
  m_tilesInFrame.clear();
  m_cachedFrameTiles.clear();
  m_cachedCompositeTiles.clear();
  m_framePlottedStrings.clear();
  m_cachedTileImages.clear();
  m_cachedTiles.clear();
  // The store is reached through instance() and not owned by the frame, so this clearing is not
  // confined to one frame's symbols.
  DuzS52SymbologyStore::instance()->Clear();
  if (!m_renderAssets) return;
  for (auto& [chart, assets] : *m_renderAssets) {
    if (!assets) continue;
    const DuzPresentationPtr presentation = assets->presentation();
    if (!presentation) continue;
    presentation->clearCache();
    if (presentation->m_themeChanged) {
      assets->reset();
      presentation->m_themeChanged = false;
    }
    const DuzViewOptionsPtr options = assets->viewOptions();
    // The previous interval is updated only once a checker has been built. After a change from 5
    // to 10 the first pass rebuilds and stores 10, and the next Clear finds them equal and skips
    // the work.
    if (options && !(options->m_contourInterval == options->m_previousContourInterval) &&
        presentation->m_contourIntervals) {
      m_contourIntervalChecker =
          makeContourChecker(presentation->m_contourIntervals, options->m_contourInterval, assets->settings());
      options->m_previousContourInterval = options->m_contourInterval;
    }
  }
}

// Each presentation with contour intervals receives a checker built from its own collection; the
// frame's member ends up holding the last one built. Options passed in take precedence over those
// the assets carry.
void DuzFrame::setContourIntervals(DuzViewOptionsPtr viewOptions) {
  const DuzRenderAssetsMapPtr map = GetRenderAssetsMap();
  if (!map) return;
  for (auto& [chart, assets] : *map) {
    if (!assets) continue;
    const DuzPresentationPtr presentation = assets->presentation();
    if (!presentation || !presentation->m_contourIntervals) continue;
    const DuzViewOptionsPtr options = viewOptions ? viewOptions : assets->viewOptions();
    // Assets without options of their own take the options' default interval.
    const DuzDepth interval = options ? options->m_contourInterval : DuzViewOptions().m_contourInterval;
    m_contourIntervalChecker = makeContourChecker(presentation->m_contourIntervals, interval, assets->settings());
    presentation->SetDuzContourIntervalSetChecker(m_contourIntervalChecker);
  }
}

void DuzFrame::addViewOptionsToRenderAssets(DuzViewOptionsPtr viewOptions) {
  const DuzRenderAssetsMapPtr map = GetRenderAssetsMap();
  if (!map) return;
  for (auto& [chart, assets] : *map) {
    if (assets) assets->SetViewOptions(viewOptions);
  }
}

DuzRenderAssetsMapPtr DuzFrame::GetRenderAssetsMap() {
  // Create returns a map even without a set, so a null m_renderAssets means only that the assets
  // were not yet asked for. SetFile and Clear rely on this to avoid making them.
  if (!m_renderAssets) m_renderAssets = RenderAssetsMapFactory::Create(m_file);
  return m_renderAssets;
}

DuzRenderAssetsMapPtr RenderAssetsMapFactory::Create(DuzFileWithBackgroundPtr file) {
  auto map = DuzRenderAssetsMapPtr::create();
  if (!file) return map;
  const DuzSettingsPtr settings = file->GetDuzSettings();
  QImage dpiImage(1, 1, QImage::Format_RGB32);
  // A value of -1 means no resolution is given, and the image then keeps Qt's default.
  if (settings && settings->m_displayPixelsPerMeter != -1) {
    dpiImage.setDotsPerMeterX(settings->m_displayPixelsPerMeter);
    dpiImage.setDotsPerMeterY(settings->m_displayPixelsPerMeter);
  }
  // Entries are keyed by the chart pointer, and each gets a deep copy of the reference image, so
  // no two share pixel data.
  for (const DuzFilePtr& chart : file->m_duzFiles) {
    if (!chart) continue;
    (*map)[chart] = DuzRenderAssetsPtr::create(chart->GetPresentation(), settings, dpiImage.copy());
  }
  return map;
}

}  // namespace DuzLib

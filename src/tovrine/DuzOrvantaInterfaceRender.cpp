// View set-up and frame rendering of the engine interface: per view id the
// interface keeps a frame with its tile caches and the last image, reuses
// that image while nothing changed, and bounds a fast render by a time
// budget on the service layer's free-running clock.
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <numbers>

#include "runtime/h_tick.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/DuzPaintThread.h"
#include "tovrine/DuzS52SymbologyStore.h"
#include "tovrine/WebMercator.h"

using namespace DuzLib;

// ---- View and render variables ----
int m_s32ViewWidth = 1024;
int m_s32ViewHeight = 768;
double m_dLatitude = 0.0;
double m_dLongitude = 0.0;
double m_dRotation = 0.0;
double m_dMeterPerPixel = 1.0;
double m_dMMPerPixel = 1.0;
double m_dLatitudeWebMY = 0.0;
double m_dLongitudeWebMX = 0.0;
BOOLEAN m_bFastRendering = FALSE;
U32 m_u32StartRenderingTimer = 0;
U32 m_u32PreviousPositionTime = 0;
std::atomic<S64> m_s64GpsTimeInMSec{0};

namespace {

// A GPS time is taken only when it is more than this much later.
constexpr S64 kGpsStepMSec = 359000;
// Budget of a fast render per tile of the frame.
constexpr U32 kMSecPerTile = 15;
// Levels a fast render may fall back to cached ancestors when oversampling.
constexpr int kOversampleLevels = 3;

// Bytes of one row of the caller's RGB565 buffer: padded to 4 bytes.
qsizetype RowBytes(int width) { return (static_cast<qsizetype>(width) * 2 + 3) / 4 * 4; }

}  // namespace

// ---- Progress and tile callbacks ----

RenderProgressRenderAllFrames::RenderProgressRenderAllFrames(S32* percentageProgress)
    : m_percentageProgress(percentageProgress) {}

void RenderProgressRenderAllFrames::RenderProgressCallback() {
  if (m_percentageProgress != nullptr) *m_percentageProgress = static_cast<S32>(m_percentageComplete);
}

TileRenderCallback::TileRenderCallback(DuzFrame* frame, DuzView* view, DuzViewOptionsPtr viewOptions,
                                       DuzRenderProgressCallbackPtr renderProgress, int overrideZoomLevel,
                                       int renderedTileCount, int previousRenderedTileCount,
                                       BOOLEAN bAllowOversampling, QPainter* painter)
    : m_frame(frame),
      m_view(view),
      m_viewOptions(std::move(viewOptions)),
      m_renderProgress(std::move(renderProgress)),
      m_overrideZoomLevel(overrideZoomLevel),
      m_renderedTileCount(renderedTileCount),
      m_previousRenderedTileCount(previousRenderedTileCount),
      m_bAllowOversampling(bAllowOversampling),
      m_painter(painter) {}

bool TileRenderCallback::TileCallback(TileIdPtr tileId, DuzTileRenderInfoPtr renderInfo) {
  const int tileCount = m_renderProgress ? m_renderProgress->m_tileCount : 0;
  const int cachedCount = m_renderProgress ? m_renderProgress->m_cachedCount : 0;
  U32 budget = RENDER_TIME_LIMIT;
  const U32 perTiles = kMSecPerTile * static_cast<U32>(std::max(tileCount, 0));
  if (perTiles < budget) budget = perTiles;

  // A fast render stops when its budget is spent, but only after the tiles
  // the cache serves and more tiles than the previous render drew, so that
  // repeated fast renders of a moving view make progress.
  const U32 elapsed = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - m_u32StartRenderingTimer;
  if (m_bFastRendering && elapsed > budget && m_renderedTileCount >= cachedCount &&
      m_renderedTileCount > m_previousRenderedTileCount) {
    return false;
  }

  double tileSize = m_view->GetFrameTileSize(*tileId).width();
  int oversampleLimit = m_bAllowOversampling ? kOversampleLevels : 0;
  if (m_overrideZoomLevel >= 0) {
    // The override level is never below 0 and MaxLevel at most 30: the
    // factor fits an int.
    const int drop = std::clamp(m_view->MaxLevel() - m_overrideZoomLevel, 0, 30);
    tileSize /= static_cast<double>(1 << drop);
    oversampleLimit = std::max(0, oversampleLimit + m_overrideZoomLevel - m_view->MaxLevel());
  }

  DuzTilePtr renderedTile;
  const DuzQImagePtr image = m_frame->RenderTile(m_viewOptions, tileId, renderInfo, renderedTile, true, true,
                                                 static_cast<int>(std::ceil(tileSize)), oversampleLimit);
  if (image && !image->isNull() && renderedTile && m_painter != nullptr) {
    m_painter->save();
    const QTransform toFrame = m_view->QPainterTileToFrame(renderedTile->TileId());
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (toFrame.type() <= QTransform::TxScale) {
      // A north-up view: both edges of the tile rounded to whole pixels the
      // same way, so that a tile ends on the pixel where its neighbour starts
      // (the painter's own rounding of a scaled image left a one-pixel seam of
      // the frame's background between them).
      const QRectF place = toFrame.mapRect(QRectF(0, 0, 1, 1));
      const QRect pixels(QPoint(qRound(place.left()), qRound(place.top())),
                         QPoint(qRound(place.right()) - 1, qRound(place.bottom()) - 1));
      m_painter->setTransform(QTransform());
      m_painter->drawImage(pixels, *image, image->rect());
    } else {
      m_painter->setTransform(toFrame);
      m_painter->drawImage(QRectF(0, 0, 1, 1), *image, QRectF(0, 0, image->width(), image->height()));
    }
    m_painter->restore();
  }
  m_renderedTileCount += 1;
  return true;
}

// ---- View set-up ----

void SetViewSize(int s32ViewWidth, int s32ViewHeight) {
  m_s32ViewWidth = s32ViewWidth;
  m_s32ViewHeight = s32ViewHeight;
  if (m_pDuzView) m_pDuzView->SetFrameSize(s32ViewWidth, s32ViewHeight);
}

void SetViewPosition(double dLatitude, double dLongitude) {
  m_dLatitude = dLatitude;
  m_dLongitude = dLongitude;
}

void SetViewRotation(double dRotation) { m_dRotation = dRotation; }

void SetViewScale(double dMeterPerPixel) { m_dMeterPerPixel = dMeterPerPixel; }

void SetFastRendering(BOOLEAN bFastRendering) { m_bFastRendering = bFastRendering; }

void vSetDuzViews() {
  if (!m_pDuzView) return;
  if (m_pDuzFileWithBackground) m_pDuzFileWithBackground->SelectTheme(rGetThemeString());
  m_dMMPerPixel = m_dMeterPerPixel / WebMercator::MetersPerMercatorMeter(m_dLatitude);
  m_dLatitudeWebMY = WebMercator::LatToY(m_dLatitude);
  m_dLongitudeWebMX = WebMercator::LonToX(m_dLongitude, true);
  DuzMMPointF centre{m_dLongitudeWebMX, m_dLatitudeWebMY};
  m_pDuzView->SetCenterPoint(centre);
  m_pDuzView->SetRotation(std::fmod(360.0 - m_dRotation, 360.0) * std::numbers::pi / 180.0);
  m_pDuzView->SetMMPerPixel(m_dMMPerPixel);
}

BOOLEAN bSetTovrineGPSTimeInSec(U32 u32GpsTimeInSec) {
  if (s32InitDuzChart == 0) return FALSE;
  const S64 msec = static_cast<S64>(u32GpsTimeInSec) * 1000;
  if (msec - m_s64GpsTimeInMSec.load() <= kGpsStepMSec) return FALSE;
  m_s64GpsTimeInMSec.store(msec);
  if (m_viewOptions) m_viewOptions->setGpsTime(msec);
  return TRUE;
}

S32 GetRenderingPercentage(int viewId) { return m_renderStateMap[viewId].s32RenderingPercentage; }

// ---- Frame rendering ----

namespace {

// The level to which a fast render of a moving view falls back, or -1: the
// view is predicted to move on as it moved since the last render, for one
// and a half time limits; each 1.25 minimum tile sides of predicted movement
// drop one level. `predicted` receives the predicted centre.
int PredictOverrideLevel(DuzView& view, const DuzRenderState& state, DuzMMPointF& predicted) {
  // No earlier render (of any view), or none of this view: nothing to
  // continue from (a new state's previous centre is not a place it showed).
  if (m_u32PreviousPositionTime == 0 || state.previousZoomLevel < 0) return -1;
  const U32 sinceLast = m_u32StartRenderingTimer - m_u32PreviousPositionTime;
  // Two renders in one millisecond: no motion to measure.
  if (sinceLast == 0) return -1;
  const double w = static_cast<double>(RENDER_TIME_LIMIT) * 1.5 / static_cast<double>(sinceLast);
  DuzMMPointF centre = view.GetCenterPoint();
  predicted = DuzMMPointF{centre.x + w * (centre.x - state.previousCenter.x),
                          centre.y + w * (centre.y - state.previousCenter.y)};
  const DuzPixelPointF from = view.MMToPixel(centre);
  const DuzPixelPointF to = view.MMToPixel(predicted);
  const double distance = std::max(std::fabs(to.x - from.x), std::fabs(to.y - from.y));
  const double levels = std::floor(distance / (1.25 * static_cast<double>(view.GetMinTileSize())));
  if (!(levels >= 1.0)) return -1;
  const int maxLevel = view.MaxLevel();
  if (maxLevel < 0) return -1;
  // A long move drops at most to level 0.
  return levels >= static_cast<double>(maxLevel) ? 0 : maxLevel - static_cast<int>(levels);
}

// Whether the previous image of the view can stand for this render.
bool CanReuse(const DuzRenderState& state, const DuzFrame& frame, int width, int height) {
  if (!frame.m_previousOptions) return false;
  const DuzViewOptions& now = *m_viewOptions;
  const DuzViewOptions& before = *frame.m_previousOptions;
  if (now.NeedsChartUpdate(before) || now.NeedsRenderItemsUpdate(before) || now.NeedsChartReload(before)) return false;
  return state.previousRender->width() == width && state.previousRender->height() == height;
}

// Whether the previous image still shows this render's texts and icons
// although the GPS time moved on: nothing it shows is drawn with the time,
// and nothing else of the options changed since.
bool TextsStandFor(const DuzRenderState& state, const DuzFrame& frame, int width, int height) {
  if (!state.previousRender || !state.bPreviousRenderFull || state.bPreviousRenderTimed) return false;
  if (!frame.m_previousOptions) return false;
  const DuzViewOptions& now = *m_viewOptions;
  const DuzViewOptions& before = *frame.m_previousOptions;
  if (now.NeedsChartUpdate(before) || now.NeedsTimelessItemsUpdate(before) || now.NeedsChartReload(before)) {
    return false;
  }
  return state.previousRender->width() == width && state.previousRender->height() == height;
}

// Copies the stored image into the caller's buffer, row by row.
void CopyImage(const QImage& image, void* buffer, int width, int height) {
  const qsizetype rowBytes = RowBytes(width);
  const qsizetype copyBytes = std::min<qsizetype>(rowBytes, image.bytesPerLine());
  auto* out = static_cast<uchar*>(buffer);
  for (int y = 0; y < height; ++y) std::memcpy(out + y * rowBytes, image.constScanLine(y), static_cast<size_t>(copyBytes));
}

int Render(int width, int height, void* buffer, int viewId) {
  // The state is worked on as a copy and stored back only at the end of a
  // render; the progress object writes its percentage into the stored one,
  // whose place in the map does not move.
  DuzRenderState& stored = m_renderStateMap[viewId];
  DuzRenderState state = stored;
  if (!state.renderProgress) {
    state.renderProgress = QSharedPointer<RenderProgressRenderAllFrames>::create(&stored.s32RenderingPercentage);
  }
  if (!state.frame) state.frame = QSharedPointer<DuzFrame>::create();
  m_u32StartRenderingTimer = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();

  if (!m_pDuzFileWithBackground) {
    std::printf("no file\n");
    return 1;
  }
  if (!state.frame) {
    std::printf("no frame\n");
    return 1;
  }
  if (!m_pDuzView) {
    std::printf("no view\n");
    return 1;
  }
  if (buffer == nullptr || width <= 0 || height <= 0) {
    std::printf("no buffer\n");
    return 1;
  }
  DuzFrame& frame = *state.frame;
  DuzView& view = *m_pDuzView;

  const DuzMMPointF centre = view.GetCenterPoint();
  vUpdateDepthHighlightPalette();
  vUpdateDepthShadingPalette();
  vUpdateSoundingFilter();
  vUpdateRockFilter();

  frame.SetFile(m_pDuzFileWithBackground);
  frame.SetView(m_pDuzView);
  if (m_viewOptions->scaleFactorChanged()) DuzS52SymbologyStore::instance()->ClearPrerenderedAssets();

  // Reuse, or how to render.
  if (!state.bPreviousRenderAllTiles) {
    m_bFastRendering = TRUE;
  } else if (centre.x != state.previousCenter.x || centre.y != state.previousCenter.y ||
             view.GetRotation() != state.previousRotation || view.MaxLevel() != state.previousZoomLevel ||
             frame.HasViewChanged()) {
    m_bFastRendering = TRUE;
  } else if (state.previousRender && state.bPreviousRenderFull && CanReuse(state, frame, width, height)) {
    CopyImage(*state.previousRender, buffer, width, height);
    return 0;
  }
  // Only the time moved on, and the previous picture shows nothing drawn
  // with it: the tiles are walked (the cache keeps them or a lost one is
  // drawn again) but the picture is the previous one, copied once here
  // rather than painted tile by tile and text by text.
  const bool keptPicture = !m_bFastRendering && TextsStandFor(state, frame, width, height);
  if (keptPicture) CopyImage(*state.previousRender, buffer, width, height);

  // The drawing: of tiles, texts and icons on the pool's thread (their fills
  // in line); a walk that only checks the kept tiles on this one.
  const auto draw = [&] {
    const auto output = DuzQImagePtr::create(static_cast<uchar*>(buffer), width, height, RowBytes(width),
                                             QImage::Format_RGB16);
    QPainter painter(output.data());

    int overrideLevel = -1;
    BOOLEAN allowOversampling = FALSE;
    if (m_bFastRendering) {
      DuzMMPointF predicted;
      overrideLevel = PredictOverrideLevel(view, state, predicted);
      if (overrideLevel >= 0) {
        const auto predictedView = DuzViewPtr::create(view);
        predictedView->SetCenterPoint(predicted);
        frame.SetView(predictedView);
      }
      if (frame.HasViewChanged() && (overrideLevel >= 0 || view.MaxLevel() != state.previousZoomLevel)) {
        allowOversampling = TRUE;
      }
    }

    if (!keptPicture) frame.SetImage(output);
    const auto callback = QSharedPointer<TileRenderCallback>::create(&frame, &view, m_viewOptions, state.renderProgress,
                                                                     overrideLevel, 0, state.previousRenderedTileCount,
                                                                     allowOversampling, keptPicture ? nullptr : &painter);
    const bool allTiles = frame.RenderTiles(m_viewOptions, callback, state.renderProgress, 256, 0, overrideLevel);
    state.previousRenderedTileCount = allTiles ? 0 : callback->m_renderedTileCount;

    S32 percentage = 90;
    if (!allTiles || overrideLevel >= 0 || allowOversampling) {
      state.bPreviousRenderFull = FALSE;
      state.bPreviousRenderAllTiles = FALSE;
      frame.SetView(m_pDuzView);
    } else {
      state.bPreviousRenderAllTiles = TRUE;
      frame.SetView(m_pDuzView);
      if (H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - m_u32StartRenderingTimer > RENDER_TIME_LIMIT) {
        // No time left for the texts: this picture is not the full one, and an
        // older full picture no longer shows this view.
        state.bPreviousRenderFull = FALSE;
      } else if (keptPicture) {
        // The walk may have drawn a tile the cache had lost: the same tile.
        percentage = 100;
      } else {
        painter.setTransform(QTransform());
        const QVector<DuzTilePtr> tiles = frame.GetRenderedTiles();
        frame.RenderRenderItems(painter, m_viewOptions, tiles, QUuid());
        state.bPreviousRenderFull = m_bFastRendering ? FALSE : TRUE;
        state.bPreviousRenderTimed = DuzFrame::ShowsTimedItems(tiles) ? TRUE : FALSE;
        state.previousRender = DuzQImagePtr::create(frame.m_image->copy());
        percentage = 100;
      }
    }

    state.s32RenderingPercentage = percentage;
    painter.end();
    // The frame must not keep the caller's buffer past this call.
    frame.m_image.reset();
    m_viewOptions->resetScaleFactorChanged();
    m_u32PreviousPositionTime = m_u32StartRenderingTimer;
    state.previousCenter = view.GetCenterPoint();
    state.bPreviousRenderFast = m_bFastRendering;
    state.previousZoomLevel = view.MaxLevel();
    state.previousRotation = view.GetRotation();
    state.previousCachedTileCount = state.renderProgress->m_cachedCount;
    stored = state;
  };
  if (keptPicture) {
    draw();
  } else {
    PaintOnPoolThread(draw);
  }
  return 0;
}

}  // namespace

int vRenderDuzChart(int width, int height, void* buffer, int viewId) {
  if (s32InitQt == 0) return 0;
  try {
    return Render(width, height, buffer, viewId);
  } catch (const std::exception& e) {
    // An engine failure ends this render, not the caller's task.
    std::printf("vRenderDuzChart: %s\n", e.what());
    return 1;
  }
}

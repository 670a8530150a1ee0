// Speed of the frame's main road (compare with the page memcpy of this
// program): the harbour chart of the frame's tests (tests/tovrine/
// duz_main_road_chart.h, written by our chart writer before the first run)
// in a 1024 x 768 RGB16 frame at harbour scale with depth shading, every
// tile rendered through a tile callback that paints it into the frame, then
// the text and icon pass.
// Each benchmark first checks that a redrawn frame shows the chart
// (FrameLacks) and is timed in real time: the frame is drawn on a thread of
// Qt's pool, as the engine interface draws it.
// - BM_FrameCold: a new frame each iteration: every tile selected, drawn
//   and cached anew (the charts' decoded tiles stay with their frame tiles).
// - BM_FrameCached: one frame rendered again and again: every tile comes
//   from the image cache and is only painted.
// - BM_RenderTileMiss: one tile drawn into a new 256 x 256 image with the
//   cache off, as a miss does.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/tovrine/duz_bench_writer.h"
#include "bench/tovrine/duz_pane_frames.h"
#include "tests/tovrine/duz_main_road_chart.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzPaintThread.h"
#include "tovrine/DuzView.h"

namespace {

using namespace DuzLib;
namespace road = duz_main_road;

// The fonts of the text pass need a GUI application (offscreen).
void EnsureApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tovrine_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

class Road {
 public:
  Road() {
    EnsureApplication();
    m_folder = duz_bench::WriteCharts("duz_main_road", road::kScript);
    m_set = DuzFileWithBackground::Create();
    m_set->AddFile(DuzFile::Create(
        DuzFileSourceFile::Create(QString::fromStdString(m_folder + "/main_road/harbour.duz"))));
    if (!m_set->SelectTheme(QStringLiteral("Day"))) std::abort();
    DuzMMPointF centre{road::kCentreX, road::kCentreY};
    m_view = DuzViewPtr::create(road::kWidth, road::kHeight, road::kMetresPerPixel, 0.0, centre, 192);
    m_options = DuzViewOptionsPtr::create();
    m_options->setDepthUnitsMeters();
    m_options->enableDepthShading();
    for (int k = 0; k < 20; ++k) {
      m_options->addDepthAreaMeters(0.5 * k, 0.5 * (k + 1),
                                    k == 8 ? QColor(0xC8, 0xFF, 0x32) : QColor(20 + 5 * k, 40 + 3 * k, 90 + 4 * k));
    }
  }
  ~Road() {
    m_set.reset();
    std::filesystem::remove_all(m_folder);
  }
  DuzFileWithBackgroundPtr set() const { return m_set; }
  DuzViewPtr view() const { return m_view; }
  DuzViewOptionsPtr options() const { return m_options; }

 private:
  std::string m_folder;
  DuzFileWithBackgroundPtr m_set;
  DuzViewPtr m_view;
  DuzViewOptionsPtr m_options;
};

Road& TheRoad() {
  static Road road;
  return road;
}

// The C interface's tile callback: render, then paint into the unit square.
class PaintTile : public DuzTileCallbackInterface {
 public:
  PaintTile(DuzFrame& frame, DuzViewOptionsPtr options) : m_frame(frame), m_options(std::move(options)) {}
  bool TileCallback(TileIdPtr tileId, DuzTileRenderInfoPtr renderInfo) override {
    const int tileSize = static_cast<int>(std::ceil(m_frame.m_view->GetFrameTileSize(*tileId).width()));
    DuzTilePtr rendered;
    const DuzQImagePtr image = m_frame.RenderTile(m_options, tileId, renderInfo, rendered, true, true, tileSize, 0);
    if (!image || !rendered) return false;
    QPainter painter(m_frame.m_image.data());
    painter.setTransform(m_frame.m_view->QPainterTileToFrame(rendered->TileId()));
    painter.drawImage(QRectF(0, 0, 1, 1), *image);
    return true;
  }

 private:
  DuzFrame& m_frame;
  DuzViewOptionsPtr m_options;
};

class Progress : public DuzRenderProgressCallbackInterface {
 public:
  void RenderProgressCallback() override {}
};

// One redraw as the C interface does it: the image, the tiles, the texts.
// On a thread of Qt's pool, as the engine interface draws a frame.
bool Redraw(DuzFrame& frame, const DuzQImagePtr& image, const DuzViewOptionsPtr& options) {
  bool done = false;
  PaintOnPoolThread([&] {
    frame.SetImage(image);
    done = frame.RenderTiles(options, QSharedPointer<PaintTile>::create(frame, options),
                             QSharedPointer<Progress>::create(), 256, 0, -1);
    QPainter painter(image.data());
    painter.setTransform(QTransform());
    frame.RenderRenderItems(painter, options, frame.GetRenderedTiles(), QUuid());
  });
  return done;
}
bool Redraw(DuzFrame& frame, const DuzQImagePtr& image) { return Redraw(frame, image, TheRoad().options()); }

// The pixels of a new frame of the road.
bool NewFrame(const DuzViewOptionsPtr& options, std::vector<quint16>& pixels) {
  Road& road = TheRoad();
  const auto image = DuzQImagePtr::create(road::kWidth, road::kHeight, QImage::Format_RGB16);
  DuzFrame frame(road.set(), road.view());
  if (!Redraw(frame, image, options)) return false;
  pixels.assign(static_cast<size_t>(road::kWidth) * road::kHeight, 0);
  for (int y = 0; y < road::kHeight; ++y) {
    const auto* row = reinterpret_cast<const quint16*>(image->constScanLine(y));
    std::copy(row, row + road::kWidth, pixels.begin() + static_cast<std::ptrdiff_t>(y) * road::kWidth);
  }
  return true;
}

// Empty when a redrawn frame shows the chart: the island's land, each depth
// ring in its shading colour, the soundings' figures, the fairway, and the
// contour across the 4-6 m ring; else
// what it lacks. Found once. (The fairway's name is not drawn.)
const std::string& FrameLacks() {
  static const std::string lacks = [] {
    std::vector<quint16> full;
    if (!NewFrame(TheRoad().options(), full)) return std::string("a whole render");
    std::string out = duz_pane_frames::Lacks(full.data(), full.size(),
                                             {{"the island", road::kLanda & 0xFFFFFFu, 10000},
                                              {"the 0-2 m ring", 0x14285A, 5000},
                                              {"the 2-4 m ring", 0x28346A, 5000},
                                              {"the 4-6 m ring", 0xC8FF32, 5000},
                                              {"the 6-10 m area", 0x504C8A, 100000},
                                              {"the soundings' figures", road::kSounding & 0xFFFFFFu, 20},
                                              {"the fairway", 0x787878, 1000}});
    // The contour's circle crosses the 4-6 m ring: along it, a pixel of
    // another colour than the ring's at nearly every degree.
    const double cx = road::kWidth / 2.0 + road::kIslandX / road::kMetresPerPixel;
    const double cy = road::kHeight / 2.0 - road::kIslandY / road::kMetresPerPixel;
    const double r = road::kContourRadius / road::kMetresPerPixel;
    const quint16 ring = duz_pane_frames::Rgb16(0xC8FF32);
    int crossed = 0;
    for (int degree = 0; degree < 360; ++degree) {
      const double a = degree * std::numbers::pi / 180.0;
      bool seen = false;
      for (double d = -1.0; d <= 1.0; d += 0.5) {
        const int x = static_cast<int>(std::floor(cx + (r + d) * std::cos(a)));
        const int y = static_cast<int>(std::floor(cy + (r + d) * std::sin(a)));
        seen = seen || full[static_cast<size_t>(y) * road::kWidth + static_cast<size_t>(x)] != ring;
      }
      crossed += seen ? 1 : 0;
    }
    if (crossed < 300) {
      out += std::string(out.empty() ? "" : ", ") + "the contour (" + std::to_string(crossed) + " of 360 degrees)";
    }
    return out;
  }();
  return lacks;
}

// False with the benchmark skipped when the frame lacks something.
bool ShowsTheChart(benchmark::State& state) {
  if (FrameLacks().empty()) return true;
  state.SkipWithError(("the frame lacks " + FrameLacks()).c_str());
  return false;
}

void BM_FrameCold(benchmark::State& state) {
  if (!ShowsTheChart(state)) return;
  Road& road = TheRoad();
  const auto image = DuzQImagePtr::create(road::kWidth, road::kHeight, QImage::Format_RGB16);
  int tiles = 0;
  for (auto _ : state) {
    DuzFrame frame(road.set(), road.view());
    if (!Redraw(frame, image)) {
      state.SkipWithError("the render stopped");
      return;
    }
    tiles = static_cast<int>(frame.m_renderTileIds->size());
    benchmark::DoNotOptimize(image->constBits());
  }
  state.counters["tiles"] = tiles;
}
BENCHMARK(BM_FrameCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameCached(benchmark::State& state) {
  if (!ShowsTheChart(state)) return;
  Road& road = TheRoad();
  const auto image = DuzQImagePtr::create(road::kWidth, road::kHeight, QImage::Format_RGB16);
  DuzFrame frame(road.set(), road.view());
  if (!Redraw(frame, image)) {
    state.SkipWithError("the first render stopped");
    return;
  }
  const size_t drawn = frame.m_renderTileIds->size();
  for (auto _ : state) {
    Redraw(frame, image);
    benchmark::DoNotOptimize(image->constBits());
  }
  if (frame.m_renderTileIds->size() != drawn) state.SkipWithError("a cached render drew tiles again");
  state.counters["tiles"] = static_cast<double>(drawn);
}
BENCHMARK(BM_FrameCached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderTileMiss(benchmark::State& state) {
  if (!ShowsTheChart(state)) return;
  Road& road = TheRoad();
  DuzFrame frame(road.set(), road.view());
  const auto image = DuzQImagePtr::create(road::kWidth, road::kHeight, QImage::Format_RGB16);
  // The selection, nothing drawn.
  class Select : public DuzTileCallbackInterface {
   public:
    bool TileCallback(TileIdPtr, DuzTileRenderInfoPtr) override { return true; }
  };
  frame.SetImage(image);
  frame.RenderTiles(road.options(), QSharedPointer<Select>::create(), QSharedPointer<Progress>::create(), 256, 0, -1);
  if (frame.m_cachedLayerFrameTiles.empty()) {
    state.SkipWithError("nothing selected");
    return;
  }
  // The tile at the frame's centre: the island's edge and the depth rings.
  const DuzTileId id = frame.m_cachedTilesByDistance.first();
  const auto tileId = TileIdPtr::create(id);
  const DuzTileRenderInfoPtr info(new TileRenderInfo(0, 0, frame.m_cachedLayerFrameTiles.at(id).front()));
  for (auto _ : state) {
    DuzTilePtr rendered;
    const DuzQImagePtr tile = frame.RenderTile(road.options(), tileId, info, rendered, true, false, 256, 0);
    benchmark::DoNotOptimize(tile->constBits());
  }
}
BENCHMARK(BM_RenderTileMiss)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Speed of the live map's depth labels alone (compare with the page memcpy
// of this program): a frame's 676 turned depths (1 ... 25 m, 14-point bold,
// each at its own angle within ±90°) drawn into an 800 × 480 chart pane, as
// the contour labels of a whole map are drawn at every frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "../support/services.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"

namespace {

constexpr S32 kW = 800;
constexpr S32 kH = 480;
constexpr int kLabels = 26 * 26;

struct Label {
  char text[8];
  POINT at;
  POINT centre;
  double angle;
};

struct Scene {
  std::vector<COLOR> pixels = std::vector<COLOR>(static_cast<size_t>(kW) * kH, 0x39E7);
  BITMAP bitmap{};
  std::vector<Label> labels;
  Scene() {
    bench_support::start_services();
    (void)G_TRUETYPE_bInit();
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap, reinterpret_cast<const U32*>(pixels.data()));
    const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
    U32 seed = 12345;
    const auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < kLabels; ++i) {
      Label l{};
      std::snprintf(l.text, sizeof l.text, "%u", 1 + next() % 25);
      l.at = POINT{static_cast<S32>(8 + (i % 26) * 30 + next() % 8), static_cast<S32>(6 + (i / 26) * 18 + next() % 6)};
      l.centre = POINT{static_cast<S32>(G_TRUETYPE_M_u32GetWidth(l.text, font) / 2), 6};
      l.angle = (static_cast<double>(next() % 18000) / 100.0 - 90.0) * 0.017453292519943295;
      labels.push_back(l);
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_DepthLabels676Turned(benchmark::State& state) {
  Scene& s = scene();
  const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
  for (auto _ : state) {
    for (Label& l : s.labels) G_TRUETYPE_M_vPutRotated(&s.bitmap, l.text, &l.at, 0x0000, font, &l.centre, l.angle);
    benchmark::DoNotOptimize(s.pixels[kW * kH / 2]);
  }
  // What a user sees: the labels darken a share of the pane.
  S32 dark = 0;
  for (COLOR c : s.pixels) dark += c == 0 ? 1 : 0;
  if (dark < kLabels * 20) state.SkipWithError("the labels drew almost nothing");
}
BENCHMARK(BM_DepthLabels676Turned)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The chart turning under them (course up while the boat turns): every
// frame draws each label at a new angle.
void BM_DepthLabels676TurnedChartTurning(benchmark::State& state) {
  Scene& s = scene();
  const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
  double turn = 0.0;
  for (auto _ : state) {
    turn += 0.0017;
    for (Label& l : s.labels)
      G_TRUETYPE_M_vPutRotated(&s.bitmap, l.text, &l.at, 0x0000, font, &l.centre, l.angle + turn);
    benchmark::DoNotOptimize(s.pixels[kW * kH / 2]);
  }
}
BENCHMARK(BM_DepthLabels676TurnedChartTurning)->Unit(benchmark::kMillisecond);

}  // namespace

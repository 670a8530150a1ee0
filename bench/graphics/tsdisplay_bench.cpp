// The 3-D renderer: one terrain frame as the chart view draws it at
// bird's-eye scale 18 (128 tiles of 2048 m, each its own texture), and one
// terrain texture fused from shade and height maps. The ratios to the page
// memcpy are printed by the program's reporter.
#include <benchmark/benchmark.h>

#include <vector>

#include "ts_scene.h"

namespace {

void BM_TerrainFrame(benchmark::State& state) {
  static std::vector<ts_scene::Tile> tiles = ts_scene::tiles(true);
  std::vector<u32> front(800 * 480 / 2), back(800 * 480 / 2);
  tsDisplay* d = new tsDisplay{};
  tsDisplay_Init(d, 800, 480, front.data(), back.data(), nullptr);
  tsTVertex tv[4];
  tsVertex sv[4];
  tsDisplay_SetVertexBuffers(d, tv, sv, 4);
  for (auto _ : state) {
    ts_scene::camera(d);
    ts_scene::draw_frame(d, tiles);
    benchmark::DoNotOptimize(d->BackBuffer);
    benchmark::ClobberMemory();
  }
  delete d;
}
BENCHMARK(BM_TerrainFrame);

void BM_FuseShadeHeight(benchmark::State& state) {
  const std::vector<u16> colours = ts_scene::colour_map();
  std::vector<u8> shade(512 * 512), height(512 * 512);
  for (int i = 0; i < 512 * 512; ++i) {
    shade[i] = static_cast<u8>(i * 7);
    height[i] = static_cast<u8>((i >> 9) ^ i);
  }
  std::vector<u16> texture(TS_TEXTURE_TEXELS);
  for (auto _ : state) {
    tsDisplay_FuseShadeHeight(texture.data(), shade.data(), height.data(), const_cast<u16*>(colours.data()));
    benchmark::DoNotOptimize(texture.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FuseShadeHeight);

}  // namespace

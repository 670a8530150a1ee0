// One render of a coastal view by the kit: every layer of a high-resolution
// regional chart (made by the generator of tools/charts before the run) drawn
// into 1024 x 768 at its native pixels, the chart served from memory through
// the kit's read hook. Given as a ratio to a memcpy of one 768,000-byte page.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/ratio_main.h"
#include "../support/source_dir.h"
#include "vendorkit/pltr_draw.h"

namespace {

constexpr SINT kW = 1024, kH = 768;

std::vector<std::uint8_t> s_chart;
std::jmp_buf s_back;

void read_block(UCHAR* buffer, SINT n, CHARTCONTEXT2* ctx) {
  if (n < 0 || std::uint64_t{ctx->Address} + static_cast<std::uint64_t>(n) > s_chart.size()) std::longjmp(s_back, 1);
  std::memcpy(buffer, s_chart.data() + ctx->Address, static_cast<size_t>(n));
  ctx->Address += static_cast<UINT32>(n);
}

VENDORKIT_HOOKS s_hooks;
MAPHEADER2 s_header;
MAPCONTEXT2 s_map;
std::vector<COLOR> s_pixels(static_cast<size_t>(kW * kH));
COLOR s_palette[GR_PALETTE_ENTRIES];
GL_POLYFILL s_fill;
SINT s_vsmem[GL_VSMEM_SINTS];

// The chart of the Stockholm archipelago at GSHHG's high resolution.
bool make_chart() {
  char dir[] = "/tmp/torvex-render-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return false;
  const std::string path = std::string(dir) + "/region.VC2";
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR +
                          "/tools/charts/make_charts.py region " + path +
                          " --bbox 18.05 59.25 18.45 59.42 --resolution high >/dev/null 2>&1";
  const bool made = std::system(cmd.c_str()) == 0;
  std::ifstream in(path, std::ios::binary);
  s_chart.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  rmdir(dir);
  return made && !s_chart.empty();
}

// The map on a view of native pixels around the centre (Mercator metres of
// 18.16 E, 59.33 N, the unit's sphere).
bool set_view() {
  s_hooks = VENDORKIT_defaultHooks();
  s_hooks.ch2_ReadBlock = read_block;
  VENDORKIT_vSetHooks(&s_hooks);
  if (setjmp(s_back) != 0) return false;
  MAPDIRECTORY2 dir{0, 1, &s_header};
  if (ch2_LoadMapDirectory(0, &dir, 0) != VENDOR_OK) return false;
  ch2_ClearMapHeader(&s_map);
  if (ch2_SetMapHeader(&s_map, &s_header) != VENDOR_OK) return false;
  if (ch2_CalcMapZoom(&s_map, 0, kW, kH) != VENDOR_OK) return false;
  const POINT centre{2021642, 8215429};
  POINT c{};
  ch2_MeterToPixel(&s_map, &centre, &c);
  s_map.sMapView.sPointLeftBottom = POINT{c.x - kW / 2, c.y - kH / 2};
  if (ch2_CalcChartView(&s_map) != VENDOR_OK || ch2_CountLayers(&s_map) != VENDOR_OK) return false;
  ch2_SetAllLayersOn(&s_map);
  for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) s_palette[i] = static_cast<COLOR>(0x841 * (i % 31));
  gr_SetColorPalette(s_palette);
  return gr_PolyFillInit(&s_fill, kW, kH, s_vsmem) == VENDOR_OK;
}

void BM_RenderCoastalView(benchmark::State& state) {
  if (!make_chart() || !set_view()) {
    state.SkipWithError("no chart: the generator of tools/charts did not run");
    return;
  }
  GR_CONTEXT gc{};
  gr_InitGC(&gc, kW, kH, s_pixels.data());
  const POINT centreRel{kW / 2, kH / 2}, offset{kW / 2, kH / 2};
  PLTK_WINDOWINFO win{};
  pltr_InitWL(&win, &gc, nullptr, &centreRel, &offset);
  PLT_CONSTDBASE constant{};
  constant.pPolyFillDescr = &s_fill;
  int layers = 0;
  for (auto _ : state) {
    std::fill(s_pixels.begin(), s_pixels.end(), COLOR{0x001F});
    if (setjmp(s_back) != 0) {
      state.SkipWithError("a chart read failed");
      break;
    }
    ERRORCODE code = pltr_DrawLayer(&win, &s_map, nullptr, &constant, TRUE, nullptr);
    for (layers = 1; code == VENDOR_OK; ++layers) code = pltr_DrawLayer(&win, &s_map, nullptr, &constant, FALSE, nullptr);
    if (code != VENDOR_END) {
      state.SkipWithError("the render failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.counters["layers"] = layers;
  state.counters["chart_bytes"] = static_cast<double>(s_chart.size());
  VENDORKIT_vSetHooks(nullptr);
}
BENCHMARK(BM_RenderCoastalView)->Unit(benchmark::kMillisecond);

}  // namespace

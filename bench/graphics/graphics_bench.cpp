// Speed of the graphics core and of a page show, each also given as a ratio
// to a memcpy of one 768,000-byte page measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../support/ratio_main.h"
#include "board/dd_lcd.h"
#include "board/fb_device.h"
#include "graphics/g_bmp.h"
#include "graphics/g_box.h"
#include "graphics/g_buffers.h"
#include "graphics/g_line.h"

namespace {

constexpr size_t kPageBytes = 768000;

// Deterministic shapes, the same in every run.
struct Lcg {
  U32 s = 1;
  int next(int n) {
    s = s * 1664525u + 1013904223u;
    return static_cast<int>((s >> 8) % static_cast<U32>(n));
  }
};

void BM_FullScreenFill(benchmark::State& state) {
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  COLOR c = 0;
  for (auto _ : state) {
    G_BMP_vSet(screen, c++);
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(screen);
}
BENCHMARK(BM_FullScreenFill);

void BM_FilledBoxes1000(benchmark::State& state) {
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  struct Box {
    POINT at;
    U32 w, h;
  };
  std::vector<Box> boxes;
  Lcg r;
  for (int i = 0; i < 1000; ++i) {
    // Menu-sized boxes, some running off the screen.
    boxes.push_back(
        {{r.next(860) - 30, r.next(520) - 20}, static_cast<U32>(10 + r.next(150)), static_cast<U32>(5 + r.next(60))});
  }
  for (auto _ : state) {
    for (const Box& b : boxes) G_BOX_vDrawFilled(screen, 0x1234, &b.at, b.w, b.h);
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(screen);
}
BENCHMARK(BM_FilledBoxes1000);

void BM_Lines1000(benchmark::State& state) {
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  std::vector<std::pair<POINT, POINT>> lines;
  Lcg r;
  for (int i = 0; i < 1000; ++i) lines.push_back({{r.next(800), r.next(480)}, {r.next(800), r.next(480)}});
  for (auto _ : state) {
    for (auto& [a, b] : lines) G_LINE_vDraw(screen, 0x4321, &a, &b);
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(screen);
}
BENCHMARK(BM_Lines1000);

// Pan, the 200-microsecond pause and the wait for the panel's vertical sync.
void BM_PageShow(benchmark::State& state) {
  U32* pages[2] = {DD_LCD_pu32GetDisplayBuffer(), DD_LCD_pu32GetDisplayBuffer()};
  int k = 0;
  for (auto _ : state) {
    DD_LCD_vDisplayScreen(pages[k]);
    k ^= 1;
  }
  DD_LCD_vFreeDisplayBuffer(pages[0]);
  DD_LCD_vFreeDisplayBuffer(pages[1]);
}
BENCHMARK(BM_PageShow)->UseRealTime();

// A foreign buffer shown: copied into the page on display.
void BM_ForeignBufferShow(benchmark::State& state) {
  DD_LCD_vDisplayScreen(DD_LCD_pu32GetDisplayBuffer());
  std::vector<U32> foreign(kPageBytes / 4, 0x12341234u);
  for (auto _ : state) {
    DD_LCD_vDisplayScreen(foreign.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ForeignBufferShow);

}  // namespace

// Before any benchmark runs: the page show runs against the simulated panel,
// without a window (the ratios are printed by bench/support/ratio_main.cpp).
void bench_support::before_run() {
  setenv("TORVEX_HEADLESS", "1", 1);
  unsetenv("TORVEX_SCREEN_PNG");
  FB_DEVICE_vUse(&g_fbDeviceSimulated);
  DD_LCD_vInit();
}

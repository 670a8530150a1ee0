// Speed of a menu page of text and of a turned 64 x 64 icon (the ratios to a
// page memcpy are printed by the graphics benchmark's reporter).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "assets/images.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"

namespace {

U32 s_language = 0;
bool read_language(U32* v) {
  *v = s_language;
  return true;
}

// The mutex table and the engine, once. Without a database the model is the
// built one, which loads all three faces. No service thread runs.
void start_engine() {
  static const bool started = [] {
    TASK_Init();
    MUTEX_Init();
    MEM_Init();
    L_UTILS_vSetLanguageReader(read_language);
    U_WSTRING_vUpdateCurrentLanguage();
    return G_TRUETYPE_bInit() == TRUE;
  }();
  if (!started) std::abort();
}

void set_language(U32 lang) {
  s_language = lang;
  U_WSTRING_vUpdateCurrentLanguage();
}

// A menu page: 20 lines of 30 characters in bold 17, 23 pixels apart.
void BM_MenuPageText(benchmark::State& state) {
  start_engine();
  set_language(0);
  const char* lines[] = {
      "Sonar Sensitivity Auto 12 dB",  "Chart Orientation North Up  ",  "Depth Alarm Off Shallow 3 ft ",
      "Fish ID+ Fish Alarm Off Tone ", "Water Temperature 18.5 C Log",  "Ping Speed Max Chart Speed 5",
      "Surface Clutter Normal Filter", "Lower Range Auto 120 ft Zoom ", "Upper Range 0 ft Bottom Lock",
      "Waypoints Routes Tracks Group", "GPS Source Internal WAAS On ",  "Units Depth Feet Distance nm",
      "Backlight Level 8 Night Mode ", "Language English Time Zone +1"};
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  for (auto _ : state) {
    G_BMP_vSet(screen, 0x2104);
    for (int i = 0; i < 20; ++i) {
      POINT at{40, 460 - 23 * i};
      G_STRING_vPut(screen, 0xFFFF, &at, myriad_pro_bold_size17_font_def_ptr,
                    reinterpret_cast<const BYTE*>(lines[i % 14]));
    }
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(screen);
}
BENCHMARK(BM_MenuPageText);

// The same page in a Unicode language: 20 lines of 15 ideographs and kana.
void BM_MenuPageTextCjk(benchmark::State& state) {
  start_engine();
  const std::u16string text =
      u"\u6C34\u6DF1\u8B66\u5831\u30BD\u30CA\u30FC\u611F\u5EA6\u5730\u56F3\u8A2D\u5B9A\u9B5A\u6E29";
  std::string wide;
  for (char16_t u : text) {
    wide.push_back(static_cast<char>(u >> 8));
    wide.push_back(static_cast<char>(u & 0xFF));
  }
  wide.append(2, '\0');
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  set_language(22);
  for (auto _ : state) {
    G_BMP_vSet(screen, 0x2104);
    for (int i = 0; i < 20; ++i) {
      POINT at{40, 455 - 23 * i};
      G_STRING_vPut(screen, 0xFFFF, &at, arialuni_size17_font_def_ptr, reinterpret_cast<const BYTE*>(wide.c_str()));
    }
    benchmark::ClobberMemory();
  }
  set_language(0);
  G_BUFFERS_vFreeFullScreenBitmap(screen);
}
BENCHMARK(BM_MenuPageTextCjk);

// Fill only, to take out of the two pages above.
void BM_MenuPageBackgroundOnly(benchmark::State& state) {
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  for (auto _ : state) {
    G_BMP_vSet(screen, 0x2104);
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(screen);
}
BENCHMARK(BM_MenuPageBackgroundOnly);

// The 64 x 64 RGBA arrow icon turned by a changing angle about its middle.
void BM_RotatedIcon64(benchmark::State& state) {
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmap();
  G_BMP_vSet(screen, 0x2104);
  const POINT at{400, 240}, centre{32, 32};
  double angle = 0.0;
  for (auto _ : state) {
    G_ICON_vPutRotatedAngle(screen, &north_arrow_icon, &at, &centre, angle);
    angle += 0.01;
    benchmark::ClobberMemory();
  }
  G_BUFFERS_vFreeFullScreenBitmap(screen);
}
BENCHMARK(BM_RotatedIcon64);

}  // namespace

// The screenshot: one screen dump (PNG and thumbnail written to the card
// folder of a temporary root) and one full-screen decode of that PNG into a
// bitmap, as the card task does them. The page memcpy of this program is the
// yardstick (BM_MemcpyPage, bench/support/page_memcpy.cpp): the ratio is each
// operation's time over the page copy's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_env.h"
#include "card/t_mmc_images.h"
#include "card/t_mmc_snapshot.h"
#include "runtime/h_memory.h"
#include "runtime/u_file.h"

namespace {

struct Screen {
  std::vector<U32> pixels = std::vector<U32>(800 * 480 / 2);
  BITMAP b{};
  Screen() {
    b.pBuffer = pixels.data();
    b.pixels_wide = b.pixels_wide_full_screen = 800;
    b.pixels_high = b.pixels_high_full_screen = 480;
    b.s32ClipRight = 799;
    b.s32ClipTop = 479;
    b.__u32PixelWidthOfBuffer = 800;
    b.__u32PixelHeightOfBuffer = 480;
    // A screen of smooth areas and detail, like a chart with a sonar pane.
    std::mt19937 g(1);
    auto* px = reinterpret_cast<COLOR*>(pixels.data());
    for (U32 i = 0; i < 800 * 480; ++i)
      px[i] = (i % 800) < 400 ? static_cast<COLOR>(i / 4000) : static_cast<COLOR>(g());
  }
};

void BM_ScreenDump(benchmark::State& state) {
  card_bench::set_up_once();
  Screen s;
  for (auto _ : state) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("SFID"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_MMC_vScreenDump(&s.b);
    if (T_MMC_eStatus() != SUCCESS) {
      state.SkipWithError("the screen dump failed");
      return;
    }
    state.PauseTiming();
    std::filesystem::remove_all(path_map::map("/mnt/mmc0/SNAPSHOT"));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScreenDump)->Unit(benchmark::kMillisecond);

void BM_FullScreenDecode(benchmark::State& state) {
  card_bench::set_up_once();
  Screen s;
  H_DATABASE_bUpdateEverythingU32(FOURCC("SFID"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_MMC_vScreenDump(&s.b);
  const std::string png = path_map::map("/mnt/mmc0/SNAPSHOT") + "/S00001.PNG";
  Screen out;
  for (auto _ : state) {
    auto* name = static_cast<char*>(H_MEMORY_pvCalloc(1, U_FILE_NAME_SIZE * 2));
    std::snprintf(name, U_FILE_NAME_SIZE * 2, "%s", png.c_str());
    U32 latest = 1;
    T_MMC_vReadBMP16(name, &out.b, 1, &latest);
    if (T_MMC_eStatus() != SUCCESS) {
      state.SkipWithError("the decode failed");
      return;
    }
  }
}
BENCHMARK(BM_FullScreenDecode)->Unit(benchmark::kMillisecond);

}  // namespace

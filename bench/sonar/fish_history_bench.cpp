// The fish symbols of a full sonar pane: 820 history columns of six fish
// each (820 screen columns, ten off each edge of the page; every fish a
// symbol, with its depth label or without) drawn on an 800 x 480 page, in
// the standard and the bottom-lock view, with the page memcpy of this program as the yardstick (BM_MemcpyPage,
// bench/support/page_memcpy.cpp): divide the two times.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "runtime/lsvc_gen.h"
#include "sonar/s_fishhistory.h"

namespace {

struct Pane {
  std::vector<U32> words = std::vector<U32>(800 * 480 / 2 + 2, 0);
  BITMAP bmp{};
  std::unique_ptr<FISH_TARGET_HISTORY> history = std::make_unique<FISH_TARGET_HISTORY>();
  std::unique_ptr<FULL_SCREEN_TSU> tsu = std::make_unique<FULL_SCREEN_TSU>();
  Pane(bool labels) {
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    S_FISHID_vInitialiseHistory(history.get());
    // Six fish a column, none linked or ignored, sizes and beams mixed,
    // spread over the range so that every symbol lands on the page.
    for (U32 c = 0; c < SONAR_HISTORY_COLUMNS; ++c) {
      FISH_TARGET_LIST& l = history->Items[c];
      l.u8NumberOfTargets = MAX_FISH_PER_PING;
      for (U32 i = 0; i < MAX_FISH_PER_PING; ++i) {
        FISH_TARGET& f = l.target[i];
        f = FISH_TARGET{};
        f.u32DepthInSamples = 100 + 140 * i + (c % 40);
        f.u8Size = static_cast<U8>((c + i) % 3);
        f.beam = (c + i) % 2 == 0 ? BEAM_LOW_FREQUENCY : BEAM_200KHZ;
        f.bIdPlusThisFish = labels ? TRUE : FALSE;
      }
      tsu->aTsuStore[c].u32SmoothedDepthInSamples = 1000;
    }
    history->u16IndexToMostRecentTargets = SONAR_HISTORY_COLUMNS - 1;
    tsu->u32NextFreeColumn = 0;
  }
};

U32 s_language = 0;
bool read_language(U32* v) {
  *v = s_language;
  return true;
}

// The service tables the drawing and the text engine use, and the engine,
// once (English). No service thread runs.
void set_up_once() {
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

void BM_FishStandard820Columns(benchmark::State& state) {
  set_up_once();
  Pane p(state.range(0) != 0);
  for (auto _ : state) {
    S_FISHID_vDrawStandardFishHistory(&p.bmp, p.history.get(), -10, 809, 0, 479, 0, 1000, U_METRES, 0xFFFF, FALSE);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FishStandard820Columns)->Arg(0)->Arg(1)->ArgName("labels");

void BM_FishBottomLock820Columns(benchmark::State& state) {
  set_up_once();
  Pane p(state.range(0) != 0);
  for (auto _ : state) {
    S_FISHID_vDrawBottomLockFishHistory(&p.bmp, p.history.get(), p.tsu.get(), -10, 809, 480, 1000, 100, U_METRES,
                                        0xFFFF);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FishBottomLock820Columns)->Arg(0)->Arg(1)->ArgName("labels");

}  // namespace

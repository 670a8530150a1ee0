// One frame of the full circular flasher view (68): the ping's 1024 samples
// fetched and coloured, the ring of 1024 sectors, the cursor line, the frame,
// the tick labels, the zoom icons and range readout, and the dashboard, on a
// full page. The ping is a water column with a bottom at 60 % of the range.
// Compare with the page memcpy of this program (BM_MemcpyPage).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/system_states.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_keys.h"
#include "../support/services.h"

namespace {

void start() {
  static const bool started = [] {
    bench_support::start_services();
    if (G_TRUETYPE_bInit() == FALSE) return false;
    H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), SONAR_FLASHER_ICE_PRIORITY, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SUDP"), U_FEET, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SSTS"), 27, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("IBAT"), 80, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("IDTM"), 1735000000u, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SITF"), 3, P_NORMAL);
    T_N_HISTORY_vInitialiseSonarWindows();
    vInitializeAccumulators();
    for (U32 v = 0; v < 256; ++v) StandardBeamGrayScaleTable.acColor[v] = static_cast<COLOR>(v * 257);
    s_beamSelect = BEAM_200KHZ;
    s_bFlasherICEOn.store(TRUE);
    T_N_HISTORY_vCircularFlasherSetup(TRUE);
    T_N_HISTORY_vMakeFlasherIcons();
    s_fCurrentDepth = 6.0f;
    return true;
  }();
  if (!started) std::abort();
}

void BM_FullFlasherFrame(benchmark::State& state) {
  start();
  {
    MutexGuard lock(RES_S_INFO);
    vVerifyAndUpdateWindowSettings(SONAR_FLASHER_ICE_PRIORITY);
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    w.u32UpperDigits = 0;
    w.u32LowerDigits = 30;
    w.u32UpperSample = 0;
    w.u32LowerSample = static_cast<U32>(30.0 * 0.3048 * 2000000.0 / 1463.0 + 13) / 26;
    SonarViewInfo.RTSBeam = BEAM_200KHZ;
  }
  const U32 lower = SonarViewInfo.Window[0].u32LowerSample;
  std::vector<U8> samples(lower + 100);
  for (U32 i = 0; i < samples.size(); ++i) samples[i] = static_cast<U8>(i < lower * 6 / 10 ? (i * 7) % 40 : 220);
  PING_DESCRIPTOR p{};
  p.u32NumberOfSamples = static_cast<U32>(samples.size());
  p.fDepthMetres = 5.5f;
  p.bSimulated = TRUE;
  vPlaceInAccumulator(BEAM_200KHZ, &p, samples.data(), nullptr);
  s_u32RtsType = static_cast<U32>(state.range(0));
  s_bFlasherCurorOn.store(TRUE);
  s_u16FlasherCursorPos.store(300);
  s_bFlasherZoomOn.store(TRUE);
  std::vector<U32> buffer(800 * 480 / 2);
  BITMAP header{};
  BITMAP* page = G_BUFFERS_pCreateBitmap(800, 480, &header, buffer.data());
  WINDOW_SPECIFICATION w{};
  w.currentLayer = SONAR_FLASHER_ICE_PRIORITY;
  w.drawWindow = {0, 479, 799, 0};
  for (auto _ : state) {
    T_N_HISTORY_vDrawCircularFlasher(page, &w);
    benchmark::ClobberMemory();
  }
}
// 66: the full-colour style; 67: the colour A-scope style.
BENCHMARK(BM_FullFlasherFrame)->Arg(66)->Arg(67)->Unit(benchmark::kMicrosecond);

}  // namespace

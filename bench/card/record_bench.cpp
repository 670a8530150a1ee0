// The sonar recorder's append: one full 89,000-sample ping built into its
// tagged record and written to its beam's SON file with its index entry, as
// the process task does for every ping while recording (a card folder of a
// temporary root standing for the card). The page memcpy of this program is
// the yardstick (BM_MemcpyPage, bench/support/page_memcpy.cpp): records per
// second = 1 / the time of one append; the ratio is the append's time over
// the page copy's.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_env.h"
#include "card/t_mmc.h"
#include "card/t_mmc_record.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"

namespace {

void BM_AppendFullPing(benchmark::State& state) {
  card_bench::set_up_once();
  std::vector<U8> samples(MAX_SAMPLES_PER_PING);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<U8>(i * 7);
  PING_DESCRIPTOR p{};
  p.Beam = 1;
  p.u8Transducer = 1;
  p.u8TransmitCycles = 8;
  p.u32NumberOfSamples = MAX_SAMPLES_PER_PING;
  p.pu8RawSonarData = samples.data();
  if (T_MMC_bOpenSonarMMCFiles() == FALSE) {
    state.SkipWithError("no recording could be started");
    return;
  }
  U32 n = 0;
  for (auto _ : state) {
    p.u32TimeStampMilliSeconds = n * 50;
    T_MMC_vSaveRawDataToMMC(&p);
    // A fresh recording every 200 pings keeps the files small.
    if (++n % 200 == 0) {
      state.PauseTiming();
      T_MMC_vCloseSonarMMCFiles(TRUE);
      T_MMC_bOpenSonarMMCFiles();
      state.ResumeTiming();
    }
  }
  T_MMC_vCloseSonarMMCFiles(TRUE);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (MAX_SAMPLES_PER_PING + 67));
  state.counters["records_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendFullPing);

}  // namespace

// The process task's pipeline as built so far (recording check, filter stage,
// time-varied gain twice, keel offset, noise removal, bottom and depth items,
// ping period, fish, accumulator and columns through their hooks, the
// descriptor given back), per ping of 2,000 and of 89,000 samples from the
// simulated coprocessor, with the hand-off message that brings each ping.
//
// Counters:
//   ns_per_sample     time of one ping divided by its samples;
//   listen_fraction   time of one ping over its listening time (samples x
//                     26 us): the share of the ping period the process task
//                     needs for this beam at the ping's depth;
//   heap_allocs_ping  operator new calls per ping, over 100 pings after the
//                     timed ones (0: nothing is allocated but the message,
//                     which comes from message memory);
//   descriptors_out   descriptors not back on the queue after the run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc_gen.h"
#include "sonar/h_coproc.h"
#include "sonar/s_coproc.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_echo.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_process.h"
#include "../support/services.h"

namespace {
std::atomic<long> g_news{0};
}

// Counts the heap allocations of the process (replacing the global new).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void release_all(MBOX mbox) {
  while (MSGHEADER* h = L_MBOX_Receive(mbox)) {
    if (mbox == M_PROCESS) {
      T_N_PROCESS_bHandleMessage(h);
    } else {
      H_MEMORY_vDumpMail(h);
    }
  }
}

// Service tables, database, both tasks' set-up, and the simulated coprocessor.
void set_up_once() {
  static bool done = false;
  if (done) return;
  done = true;
  bench_support::start_service_tables();
  H_DATABASE_bUpdateValueU32(FOURCC("SSTS"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), 3, P_NORMAL);
  board::set_sonar_port(&board::sim_dsp());
  board::sim_dsp().reset(3);
  board::sim_dsp().set_pacing(false);
  board::sim_dsp().set_bottom(12.0f);
  T_N_PING_vStart();
  T_N_PROCESS_vStart();
  H_COPROC_vInitialize();
  release_all(M_PING);
  release_all(M_PROCESS);
}

// Fills every descriptor with one echo of the simulated coprocessor.
void load_pings(U32 samples) {
  MULTI_TX tx{};
  S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(&tx, 20, samples, 200, 200, TXPOWER_MED, 0, 0, 83, 83, TXPOWER_MED, 0, 0,
                                               0, 0, TXPOWER_AUTO, 0, 0, 0, 0, TXPOWER_AUTO, BOTH, 1, 0, 2);
  T_N_PING_vSetCurrentTransducer(1);
  S_COPROC_vPackMultiTx(&tx, gpu8NonCachedDataBlock);
  H_COPROC_s32Transfer(gpu8NonCachedDataBlock, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
  const S32 got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
  U8 noise[NOISE_SAMPLES_PER_PING] = {};
  for (U32 i = 0; i < NUMBER_OF_PING_DESCRIPTORS; ++i) {
    PING_DESCRIPTOR* p = T_N_PING_pDescriptor(i);
    BOOLEAN txFail = FALSE;
    T_N_PING_bFillDescriptorFromEcho(gpu8NonCachedDataBlock, got, p, noise, &txFail);
  }
}

void BM_ProcessPipeline(benchmark::State& state) {
  set_up_once();
  const U32 samples = static_cast<U32>(state.range(0));
  load_pings(samples);
  const U32 loaded = T_N_PING_pDescriptor(0)->u32NumberOfSamples;
  const auto one_ping = [loaded] {
    PING_DESCRIPTOR* p = T_N_PING_pTakeDescriptor();
    p->u32NumberOfSamples = loaded;
    auto* m = static_cast<PING_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(PING_MESSAGE)));
    m->header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    m->pReturnDescriptor = p;
    T_N_PROCESS_bHandleMessage(&m->header.msghdr);
  };
  one_ping();  // the first ping creates the depth and period items
  for (auto _ : state) one_ping();
  // Counted outside the timed loop, whose own bookkeeping allocates.
  const long news0 = g_news.load();
  for (int i = 0; i < 100; ++i) one_ping();
  const long news = g_news.load() - news0;
  state.counters["ns_per_sample"] =
      benchmark::Counter(loaded * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["listen_fraction"] =
      benchmark::Counter(loaded * SAMPLE_PERIOD_MICROSECONDS * 1e-6,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["heap_allocs_ping"] = static_cast<double>(news) / 100.0;
  state.counters["descriptors_out"] = static_cast<double>(NUMBER_OF_PING_DESCRIPTORS - L_QUEUE_Inquire(Q_PING));
  state.counters["samples"] = loaded;
}
BENCHMARK(BM_ProcessPipeline)->Arg(2000)->Arg(89000)->Unit(benchmark::kMicrosecond);

}  // namespace

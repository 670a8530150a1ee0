// Speed of the PC link's record stream over a full store (compare with the
// page memcpy of this program): 3000 waypoint-table slots, 50 routes of 50
// points and 50 saved tracks with their flash files, 6,668,800 bytes of
// records. The filler holds the store's mutex from its start to its end, so
// the full stream is how long the navigation data stays locked while the
// stream is made (the serial line itself is far slower). Also the full
// stream with no track file mapped before it, the stream
// without tracks (the card export's record file) and the receiving side's
// reassembly of the full stream in 1024-byte blocks, and a plain memcpy of
// the full stream's bytes (the floor of any stream that copies them once).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "navdata/nav_records.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_data_stream.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_twr.h"
#include "navdata/u_nav_track.h"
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
#include "runtime/system_states.h"
#include "../support/services.h"

namespace {

void start() {
  static const bool started = [] {
    bench_support::use_own_root("record_stream_bench");
    bench_support::start_service_tables();
    H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_HIGHEST);
    T_NAV_NVRAM_vInit();
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      WAYPOINT& w = T_NAV_pWaypointTable()[i];
      w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
      w.u8Icon = static_cast<U8>(i % 40);
      w.u32DateTime = 1700000000 + i;
      w.pt = POINT{i * 100, -i * 50};
      std::snprintf(w.sName, sizeof(w.sName), "WP%04u", i);
    }
    for (U16 r = 0; r < NAV_ROUTES; ++r) {
      ROUTE& route = T_NAV_pRouteTable()[r];
      ROUTE_vSetCount(route, NAV_ROUTE_POINTS);
      route.u32DateTime = 1700000000;
      for (U16 p = 0; p < NAV_ROUTE_POINTS; ++p) route.anWaypoint[p] = static_cast<U16>(r * 50 + p);
    }
    std::unique_ptr<TRACK> t(new TRACK{});
    U_NAV_vClearTrack(&t->header);
    for (U32 i = 0; i < NAV_TRACK_RING_ENTRIES + 1; ++i)
      U_NAV_vAddTrackPoint(t.get(), POINT{static_cast<S32>(i * 7), static_cast<S32>(i * 3)}, 100, FALSE);
    for (U16 i = 0; i < NAV_TRACKS; ++i) {
      T_NAV_NVRAM_vSaveTrack(t.get(), i, TRUE);
      T_NAV_pTrackHeaderTable()[i] = t->header;
    }
    return true;
  }();
  (void)started;
}

template <class FILL>
size_t run_stream(FILL fill) {
  U8 segment[NAV_STREAM_SEGMENT_BYTES];
  size_t bytes = 0;
  for (;;) {
    const U32 n = fill(segment);
    if (n == 0) break;
    bytes += n;
    benchmark::DoNotOptimize(segment);
  }
  return bytes;
}

void BM_StreamFullStore(benchmark::State& state) {
  start();
  size_t bytes = 0;
  for (auto _ : state) {
    T_NAV_DATA_vFillBufferInit();
    bytes = run_stream([](U8* s) { return T_NAV_DATA_u32FillBufferSegment(s, nullptr); });
  }
  state.counters["stream_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StreamFullStore)->Unit(benchmark::kMillisecond);

// The same stream with no saved track mapped before it (the first stream
// after start-up, or after every track was saved anew): each file is mapped
// and its pages reached for the first time.
void BM_StreamFullStoreFirstMapping(benchmark::State& state) {
  start();
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    T_NAV_NVRAM_vForgetTrackViews();  // nothing is mapped at start-up: not timed
    state.ResumeTiming();
    T_NAV_DATA_vFillBufferInit();
    bytes = run_stream([](U8* s) { return T_NAV_DATA_u32FillBufferSegment(s, nullptr); });
  }
  state.counters["stream_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StreamFullStoreFirstMapping)->Unit(benchmark::kMillisecond);

void BM_StreamWithoutTracks(benchmark::State& state) {
  start();
  size_t bytes = 0;
  for (auto _ : state) {
    T_NAV_DATA_vFillBufferStart(FBS_WAYPOINTS);
    bytes = run_stream([](U8* s) { return T_NAV_DATA_u32FillBufferSegment(s, nullptr); });
  }
  state.counters["stream_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StreamWithoutTracks)->Unit(benchmark::kMillisecond);

// The floor of the full stream: one plain memcpy of as many bytes as it
// carries (6,668,800), from one buffer into another.
void BM_MemcpyFullStreamBytes(benchmark::State& state) {
  constexpr size_t kBytes = 6668800;
  std::vector<U8> from(kBytes, 1);
  std::vector<U8> to(kBytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_MemcpyFullStreamBytes)->Unit(benchmark::kMillisecond);

void count_record(const U8*, U32, void* records) { ++*static_cast<size_t*>(records); }

void BM_ReassembleFullStream(benchmark::State& state) {
  start();
  std::vector<U8> stream;
  T_NAV_DATA_vFillBufferInit();
  U8 segment[NAV_STREAM_SEGMENT_BYTES];
  for (U32 n; (n = T_NAV_DATA_u32FillBufferSegment(segment, nullptr)) != 0;)
    stream.insert(stream.end(), segment, segment + n);
  std::vector<U8> buffer(NAV_DATA_TRACK_RECORD_BYTES);
  size_t records = 0;
  for (auto _ : state) {
    NAV_STREAM_RX rx{buffer.data(), 0, 0, 0};
    records = 0;
    for (size_t at = 0; at < stream.size(); at += NAV_STREAM_SEGMENT_BYTES) {
      const size_t n = std::min<size_t>(NAV_STREAM_SEGMENT_BYTES, stream.size() - at);
      T_NAV_DATA_vStreamConsume(&rx, stream.data() + at, static_cast<U32>(n), count_record, &records);
    }
  }
  state.counters["records"] = static_cast<double>(records);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ReassembleFullStream)->Unit(benchmark::kMillisecond);

}  // namespace

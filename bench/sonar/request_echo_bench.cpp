// Building a transmit request and turning an 89,000-sample echo block into a
// ping descriptor: the two steps of the link that run on every ping.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "sonar/s_coproc.h"
#include "sonar/s_demultiplex.h"
#include "sonar/sonar_types.h"
#include "sonar/t_n_ping_echo.h"
#include "sonar/t_n_ping_settings.h"

namespace {

// Times the two per-ping steps of the sonar link, then the simulated coprocessor as a reference.
// The request benchmark builds a MULTI_TX and packs it into wire bytes. The echo benchmark packs a
// TX_SEQUENCE into a synthetic block and has it parsed into a descriptor. The last one sends a
// packed request to the simulator and times reading blocks back. Setup stays ahead of each timed
// loop.
void BM_BuildAndPackRequest(benchmark::State& state) {
  std::array<U8, MULTI_TX_WIRE_SIZE> wire{};
  for (auto _ : state) {
    MULTI_TX tx{};
    S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(&tx, 8, 6000, 175, 225, TXPOWER_MED, 8, 6000, 75, 95, TXPOWER_MED, 0,
                                                 0, 0, 0, TXPOWER_AUTO, 0, 0, 0, 0, TXPOWER_AUTO, BOTH, 1, 0, 2);
    S_COPROC_vPackMultiTx(&tx, wire.data());
    benchmark::DoNotOptimize(wire.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildAndPackRequest);

void BM_EchoBlockToDescriptor(benchmark::State& state) {
  const U32 samples = static_cast<U32>(state.range(0));
  T_N_PING_sSettings().s_db_TransducerSelect = 1;
  TX_SEQUENCE seq{};
  seq.TxPulse[0].u16TxFreq = 200;
  seq.TxPulse[0].u16EndFreq = 200;
  seq.TxPulse[0].u16TxCycles = 20;
  seq.u8SampleRate = 26;
  seq.u32Samples = samples;
  seq.u16NoiseSamples = 50;
  std::vector<U8> block(ECHO_BLOCK_HEADER_SIZE + 50 + samples);
  // The sequence goes in at byte 4 of the header, leaving the first four bytes zero. It must
  // describe the same 50 noise bytes and sample count that sized the block.
  S_COPROC_vPackTxSequence(&seq, block.data() + 4);
  // Filling starts after the header, so the packed sequence survives. As 31 is odd, the bytes run
  // through all 256 values before repeating.
  for (std::size_t i = ECHO_BLOCK_HEADER_SIZE; i < block.size(); ++i) block[i] = static_cast<U8>(i * 31u);
  std::vector<U8> raw(MAX_SAMPLES_PER_PING);
  std::array<U8, NOISE_SAMPLES_PER_PING> noise{};
  PING_DESCRIPTOR p{};
  // The descriptor only points at raw, which must outlive the loop.
  p.pu8RawSonarData = raw.data();
  BOOLEAN fail = FALSE;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        T_N_PING_bFillDescriptorFromEcho(block.data(), static_cast<S32>(block.size()), &p, noise.data(), &fail));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<S64>(state.iterations()) * samples);
  // Inverting the rate gives time per sample: 89,000 samples in 89 microseconds is 1 ns each.
  state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(samples) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The short block shows how much of the cost does not scale with sample count.
BENCHMARK(BM_EchoBlockToDescriptor)->Arg(89000)->Arg(2000);

}  // namespace

// For scale: what the simulated coprocessor spends making one such block.
#include <fcntl.h>

#include "board/dsp_firmware.h"
#include "board/sim_dsp.h"

namespace {

void BM_SimulatedDspBlock(benchmark::State& state) {
  const U32 samples = static_cast<U32>(state.range(0));
  board::SimDsp& sim = board::sim_dsp();
  sim.reset(5);
  sim.set_pacing(false);
  // The firmware image is written through this handle and closed before the data device is opened.
  const int dl = sim.open("/dev/sonar1", O_RDWR);
  const auto img = board::dsp_firmware_make();
  sim.write(dl, img.data(), img.size());
  sim.close(dl);
  const int h = sim.open("/dev/sonar2", O_RDWR);
  MULTI_TX tx{};
  S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(&tx, 20, samples, 200, 200, TXPOWER_HI, 0, 0, 0, 0, TXPOWER_AUTO, 0, 0,
                                               0, 0, TXPOWER_AUTO, 0, 0, 0, 0, TXPOWER_AUTO, BOTH, 1, 0, 2);
  std::array<U8, MULTI_TX_WIRE_SIZE> wire{};
  S_COPROC_vPackMultiTx(&tx, wire.data());
  // Sent once, outside the timing, so the loop measures reads alone.
  sim.write(h, wire.data(), wire.size());
  // Fixed at 146 bytes more than the 89,000 samples, so a larger Arg needs a larger buffer.
  std::vector<U8> buf(89146);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sim.read(h, buf.data(), buf.size()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SimulatedDspBlock)->Arg(89000);

}  // namespace

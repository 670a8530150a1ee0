// The sonar simulator's replay of a recording: an index of big-endian
// offsets and the data file of records they name. Two bytes give the index's
// length, the index follows, the rest is the data file. A replayed ping lies
// wholly inside the data file and carries a usable beam, sample count and
// sample period; a refused record ends the call without a ping.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "sonar/s_synthsim.h"

namespace {

struct Memory {
  const U8* bytes;
  int size;
  int pos = 0;
};

int mem_read(void* ctx, void* buf, int n) {
  auto* m = static_cast<Memory*>(ctx);
  const int k = n < m->size - m->pos ? n : m->size - m->pos;
  if (k <= 0) return 0;
  std::memcpy(buf, m->bytes + m->pos, static_cast<size_t>(k));
  m->pos += k;
  return k;
}
int mem_seek(void* ctx, int offset) {
  auto* m = static_cast<Memory*>(ctx);
  if (offset < 0 || offset > m->size) return -1;
  m->pos = offset;
  return 0;
}
int mem_tell(void* ctx) { return static_cast<Memory*>(ctx)->pos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const size_t indexBytes = std::min<size_t>(static_cast<size_t>(data[0] | (data[1] << 8)), size - 2);
  Memory index{data + 2, static_cast<int>(indexBytes)};
  Memory file{data + 2 + indexBytes, static_cast<int>(size - 2 - indexBytes)};
  const SIM_SOURCE idx{&index, mem_read, mem_seek, mem_tell};
  const SIM_SOURCE dat{&file, mem_read, mem_seek, mem_tell};

  static std::vector<U8> samples(MAX_SAMPLES_PER_PING);
  PING_DESCRIPTOR ping{};
  ping.pu8RawSonarData = samples.data();
  for (int call = 0; call < 4; ++call) {
    const SIM_REPLAY_RESULT r =
        S_SYNTHSIM_eReplayNext(idx, static_cast<U32>(index.size), dat, static_cast<U32>(file.size), &ping);
    if (r != SIM_REPLAY_PING) {
      FUZZ_CHECK(r == SIM_REPLAY_NOTHING || r == SIM_REPLAY_BAD_BEAM || r == SIM_REPLAY_BAD_SAMPLES);
      break;
    }
    FUZZ_CHECK(ping.Beam <= BEAM_DOWN_IMAGING);
    FUZZ_CHECK(ping.u32NumberOfSamples <= MAX_SAMPLES_PER_PING);
    FUZZ_CHECK(ping.u32SamplePeriodMicroSeconds != 0);
    FUZZ_CHECK(ping.u32PPIPositionInfo == 1 || ping.u32PPIPositionInfo == SIM_NO_PPI_POSITION);
    // The record ends where the data file's reader stands, inside the file.
    FUZZ_CHECK(file.pos <= file.size);
    FUZZ_CHECK(static_cast<U64>(file.pos) >= SIM_RECORD_HEADER_SIZE + static_cast<U64>(ping.u32NumberOfSamples));
  }
  return 0;
}

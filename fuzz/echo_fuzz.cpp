// Echo blocks from the sonar coprocessor. Mode byte: bit 0 set, the input is
// the block as received; clear, the next bytes give the echoed sequence's
// channel, frequency, sample and noise counts (packed as the coprocessor
// packs them) and the rest is the block's data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_env.h"
#include "sonar/s_coproc.h"
#include "sonar/s_demultiplex.h"
#include "sonar/sonar_types.h"
#include "sonar/t_n_ping_echo.h"
#include "sonar/t_n_ping_settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  T_N_PING_vResetSettingsForTests();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::Reader in{data, size};
  const U8 mode = in.byte();
  std::vector<U8> block;
  if ((mode & 1) != 0) {
    block.assign(data + in.pos, data + size);
  } else {
    TX_SEQUENCE s{};
    s.TxPulse[0].u8ChannelId = static_cast<U8>(in.byte() & 7);
    s.TxPulse[0].u16TxFreq = static_cast<U16>(in.u16());
    s.TxPulse[0].u16TxCycles = static_cast<U16>(in.byte());
    s.u32Samples = in.u16();
    s.u16NoiseSamples = static_cast<U16>(in.u16() & 0x3FF);
    s.bTxFail = static_cast<BOOLEAN>(in.byte() & 1);
    block.assign(ECHO_BLOCK_HEADER_SIZE, 0);
    S_COPROC_vPackTxSequence(&s, block.data() + echo_wire::SEQUENCE);
    if (!in.empty()) block.insert(block.end(), data + in.pos, data + size);
  }
  T_N_PING_sSettings().s_db_TransducerSelect = (mode >> 1) & 31;
  T_N_PING_sSettings().s_bFlasherICEOn = static_cast<BOOLEAN>((mode >> 6) & 1);
  T_N_PING_vSetCurrentTransducer((mode >> 1) & 63);

  std::vector<U8> raw(MAX_SAMPLES_PER_PING, 0xA5);
  U8 noise[NOISE_SAMPLES_PER_PING] = {};
  PING_DESCRIPTOR ping{};
  ping.pu8RawSonarData = raw.data();
  BOOLEAN fail = FALSE;
  // The block in a buffer of exactly its size: a read past it is seen.
  std::vector<U8> exact(block);
  const BOOLEAN ok =
      T_N_PING_bFillDescriptorFromEcho(exact.data(), static_cast<S32>(exact.size()), &ping, noise, &fail);
  if (ok != FALSE) {
    FUZZ_CHECK(ping.u32NumberOfSamples <= MAX_SAMPLES_PER_PING);
    // The samples are the block's bytes after all the noise bytes it carries.
    TX_SEQUENCE echoed{};
    TX_SEQUENCE seq{};
    U8* start = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(block.data(), &echoed, &start);
    S_COPROC_vCopyAndConvertEndianTxSequence(&echoed, &seq);
    const size_t first = ECHO_BLOCK_HEADER_SIZE + seq.u16NoiseSamples;
    FUZZ_CHECK(first + ping.u32NumberOfSamples <= block.size());
    FUZZ_CHECK(
        std::equal(raw.begin(), raw.begin() + ping.u32NumberOfSamples, block.begin() + static_cast<long>(first)));
  }
  return 0;
}

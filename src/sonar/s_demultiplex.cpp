/*
 * Splits a received echo block in two steps: the first call decodes the echoed sequence and yields
 * the data address, which the second call takes, with the counts, to cut out noise and samples.
 */
#include "sonar/s_demultiplex.h"

#include <cstring>

namespace {

// Copies eight bytes at a time while source and destination do not overlap,
// byte by byte otherwise and for the tail.
void copy_bytes(U8* dst, const U8* src, std::size_t n) {
  const bool overlap = (dst < src + n) && (src < dst + n);
  if (overlap) {
    std::memmove(dst, src, n);
    return;
  }
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    U64 word;
    // Going through memcpy permits unaligned addresses, which a data area starting at byte 38
    // needs.
    std::memcpy(&word, src + i, 8);
    std::memcpy(dst + i, &word, 8);
  }
  for (; i < n; ++i) dst[i] = src[i];
}

}  // namespace

BOOLEAN S_DEMULTIPLEX_bExtractTxSequence(U8* pau8ReceivedCoprocData, TX_SEQUENCE* pTxSequence, U8** ppau8StartOfData) {
  S_COPROC_vUnpackTxSequence(pau8ReceivedCoprocData + echo_wire::SEQUENCE, pTxSequence);
  *ppau8StartOfData = pau8ReceivedCoprocData + echo_wire::DATA;
  return TRUE;
}

void S_DEMULTIPLEX_vGetExtractRxData(U8* pau8StartOfData, U8 u8Channel, U16 u16NoiseSamples, U32 u32RxSamples,
                                     U8* pau8Noise, U8* pau8SonarData) {
  const U8* p = pau8StartOfData + u8Channel;
  if (pau8Noise != nullptr && u16NoiseSamples != 0) copy_bytes(pau8Noise, p, u16NoiseSamples);
  // The samples start after the noise even when the noise copy was skipped.
  if (pau8SonarData != nullptr && u32RxSamples != 0) copy_bytes(pau8SonarData, p + u16NoiseSamples, u32RxSamples);
}

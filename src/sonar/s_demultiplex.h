// The echo block: what one receive from the coprocessor yields.
//
//   offset 0                    4 bytes  block head (not interpreted)
//   offset 4                   34 bytes  the TX_SEQUENCE this block answers,
//                                        packed as in the request; bTxFail set
//                                        by the coprocessor on a failed transmission
//   offset 38         u16NoiseSamples    noise bytes, recorded before the echo
//   38 + noise             u32Samples    echo samples, in time order
//
// The counts are the echoed sequence's own. Channel data begins at byte 38 plus
// the channel offset (always 0 in this system).
#pragma once

#include <cstddef>

#include "runtime/types.h"
#include "sonar/s_coproc.h"

namespace echo_wire {
inline constexpr std::size_t HEAD = 0;
inline constexpr std::size_t HEAD_SIZE = 4;
inline constexpr std::size_t SEQUENCE = HEAD + HEAD_SIZE;
inline constexpr std::size_t DATA = SEQUENCE + TX_SEQUENCE_WIRE_SIZE;
static_assert(DATA == 38, "channel data begins at byte 38 of an echo block");
}  // namespace echo_wire

inline constexpr std::size_t ECHO_BLOCK_HEADER_SIZE = echo_wire::DATA;

// Decodes the echoed sequence (byte 4 on) into pTxSequence and points
// *ppau8StartOfData at byte 38. Always TRUE.
BOOLEAN S_DEMULTIPLEX_bExtractTxSequence(U8* pau8ReceivedCoprocData, TX_SEQUENCE* pTxSequence, U8** ppau8StartOfData);

// Copies a channel's noise and samples out of the block data: with
// p = pau8StartOfData + u8Channel, u16NoiseSamples bytes from p to pau8Noise
// and u32RxSamples bytes from p + u16NoiseSamples to pau8SonarData; a null
// destination or a zero count skips that copy. Callers cap the counts (50
// noise bytes, 89000 samples).
void S_DEMULTIPLEX_vGetExtractRxData(U8* pau8StartOfData, U8 u8Channel, U16 u16NoiseSamples, U32 u32RxSamples,
                                     U8* pau8Noise, U8* pau8SonarData);

// The bytes a block with these counts occupies.
inline std::size_t S_DEMULTIPLEX_u32BlockSize(U16 u16NoiseSamples, U32 u32Samples) {
  return ECHO_BLOCK_HEADER_SIZE + u16NoiseSamples + static_cast<std::size_t>(u32Samples);
}

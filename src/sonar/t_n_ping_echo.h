// From echo block to ping descriptor: the ping task's conversion of an echoed
// sequence into the beam, frequency, sample and transmit fields of a
// PING_DESCRIPTOR, and the receive step that fills a descriptor from one block.
#pragma once

#include "runtime/types.h"
#include "sonar/s_coproc.h"
#include "sonar/sonar_types.h"

// The transducer of the last request built (the ping task sets it when it builds one).
void T_N_PING_vSetCurrentTransducer(U32 u32Transducer);
U32 T_N_PING_u32GetCurrentTransducer();
// Set by the conversion when a block has no usable channel.
BOOLEAN T_N_PING_bBadPing();

// Fills Beam, u32TransmitFrequencyHertz, u32SamplePeriodMicroSeconds,
// u32NumberOfSamples, u8TransmitCycles, u8TransmitPower and u8Transducer from
// an echoed sequence. A channel it does not know gives Beam 255, sets the
// bad-ping flag and leaves the other fields alone.
void vConvertSideScanTxSequenceToPingDescriptor(const TX_SEQUENCE* pTxSequence, PING_DESCRIPTOR* pPing);

// One received block into a descriptor: decodes the echoed sequence, converts
// it, copies the first 50 of the noise bytes the block carries into au8Noise
// (bytes of earlier pings stay where fewer arrive) and up to 89000 of the
// samples that follow all of them into pu8RawSonarData, and sets
// the noise levels (20 and 20 in ice mode). s32Received is what the receive
// returned. Returns FALSE, leaving the samples alone, when the block is
// unusable: Beam 255, or shorter than the bytes its own counts promise (that
// one with a log line). *pbTxFail takes the echoed bTxFail either way.
BOOLEAN T_N_PING_bFillDescriptorFromEcho(U8* pau8Block, S32 s32Received, PING_DESCRIPTOR* pPing,
                                         U8 au8Noise[NOISE_SAMPLES_PER_PING], BOOLEAN* pbTxFail);

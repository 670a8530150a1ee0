/*
 * Turns a received echo block into a filled ping descriptor. T_N_PING_bFillDescriptorFromEcho
 * checks that the head arrived, decodes the echoed sequence, lets
 * vConvertSideScanTxSequenceToPingDescriptor set beam and frequency, and copies samples only once
 * the block has proved long enough. Two things outlive a call: the transducer of the last request,
 * which decides whether down-imaging echoes are accepted, and the bad-ping flag, which makes the
 * imaging cycles build a new request.
 */
#include "sonar/t_n_ping_echo.h"

#include <algorithm>
#include <atomic>

#include "sonar/s_demultiplex.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping_settings.h"

namespace {

std::atomic<U32> s_CurrentTransducer{0};
BOOLEAN s_bBadPing = FALSE;  // ping task only

}  // namespace

void T_N_PING_vSetCurrentTransducer(U32 u32Transducer) { s_CurrentTransducer.store(u32Transducer); }
U32 T_N_PING_u32GetCurrentTransducer() { return s_CurrentTransducer.load(); }
BOOLEAN T_N_PING_bBadPing() { return s_bBadPing; }

void vConvertSideScanTxSequenceToPingDescriptor(const TX_SEQUENCE* pTxSequence, PING_DESCRIPTOR* pPing) {
  const PING_SETTINGS& s = T_N_PING_sSettings();
  const U32 t = s.s_db_TransducerSelect;
  const ECHO_BANDS bands = S_TRANSDUCER_sFacts(t).eEchoBands;
  // The frequency bands follow the transducer selected now, but the down-imaging test uses the one
  // the last request was built for, since echoes answer that request.
  const U32 c = s_CurrentTransducer.load();
  const TX_PULSE& pulse = pTxSequence->TxPulse[0];
  const U32 f = pulse.u16TxFreq;

  // Cleared on each conversion, so the flag speaks for the latest converted sequence alone.
  s_bBadPing = FALSE;
  switch (pulse.u8ChannelId) {
    case TX_CHANNEL_DOWN:
      if (bands == ECHO_BANDS_BY_CHIRP_LIMITS) {
        pPing->Beam = f >= T_N_PING_u32GetChirpHighFreqLowerLimit() ? BEAM_200KHZ : BEAM_LOW_FREQUENCY;
      } else if (bands == ECHO_BANDS_LOW_ONLY) {
        pPing->Beam = BEAM_LOW_FREQUENCY;
      } else {
        pPing->Beam = f > 129 ? BEAM_200KHZ : BEAM_LOW_FREQUENCY;
      }
      break;
    case TX_CHANNEL_LEFT:
      pPing->Beam = BEAM_SIDE_LEFT;
      break;
    case TX_CHANNEL_RIGHT:
      pPing->Beam = BEAM_SIDE_RIGHT;
      break;
    case TX_CHANNEL_DOWN_IMAGING:
      if (S_TRANSDUCER_sFacts(c).bDownImagingChannel) {
        pPing->Beam = BEAM_DOWN_IMAGING;
        break;
      }
      [[fallthrough]];
    default:  // 255 and any channel this unit does not have
      pPing->Beam = BEAM_NONE;
      s_bBadPing = TRUE;
      return;
  }
  if (s.s_u32SIOrientation == 1) {
    if (pPing->Beam == BEAM_SIDE_LEFT) {
      pPing->Beam = BEAM_SIDE_RIGHT;
    } else if (pPing->Beam == BEAM_SIDE_RIGHT) {
      pPing->Beam = BEAM_SIDE_LEFT;
    }
  }

  U32 hz;
  if (bands == ECHO_BANDS_BY_CHIRP_LIMITS) {
    if (f > T_N_PING_u32GetChirpHighFreqUpperLimit()) {
      hz = f * 1000;
    } else if (f >= T_N_PING_u32GetChirpHighFreqLowerLimit()) {
      hz = 200000;
    } else if (f < 75) {
      hz = 50000;
    } else {
      hz = 83000;
    }
  } else {
    // Without chirp limits, 251 kHz and up keeps its own value, 130 to 250 becomes 200000 Hz, 75
    // to 129 becomes 83000 and anything lower becomes 50000.
    if (f > 250) {
      hz = f * 1000;
    } else if (f >= 130) {
      hz = 200000;
    } else if (f >= 75) {
      hz = 83000;
    } else {
      hz = 50000;
    }
  }
  pPing->u32TransmitFrequencyHertz = hz;
  pPing->u32SamplePeriodMicroSeconds = SAMPLE_PERIOD_MICROSECONDS;
  pPing->u32NumberOfSamples = std::min(pTxSequence->u32Samples, MAX_SAMPLES_PER_PING);
  // Saturates instead of wrapping: 300 cycles are stored as 255, where a bare cast would give 44.
  pPing->u8TransmitCycles = static_cast<U8>(std::min<U32>(pulse.u16TxCycles, 255));
  pPing->u8TransmitPower = 1;
  pPing->u8Transducer = static_cast<U8>(t);
}

BOOLEAN T_N_PING_bFillDescriptorFromEcho(U8* pau8Block, S32 s32Received, PING_DESCRIPTOR* pPing,
                                         U8 au8Noise[NOISE_SAMPLES_PER_PING], BOOLEAN* pbTxFail) {
  TX_SEQUENCE echoed{};
  TX_SEQUENCE sequence{};
  U8* data = nullptr;
  *pbTxFail = FALSE;
  // The signed comparison also rejects negative receive results.
  if (s32Received < static_cast<S32>(ECHO_BLOCK_HEADER_SIZE)) {
    sonar_svc::log("T_N_PING: echo block of %d bytes has no head; dropped\n", s32Received);
    return FALSE;
  }
  S_DEMULTIPLEX_bExtractTxSequence(pau8Block, &echoed, &data);
  S_COPROC_vCopyAndConvertEndianTxSequence(&echoed, &sequence);
  *pbTxFail = sequence.bTxFail;
  vConvertSideScanTxSequenceToPingDescriptor(&sequence, pPing);
  if (pPing->Beam == BEAM_NONE) return FALSE;

  // The samples follow all the noise bytes the block carries; only the
  // first 50 of them are kept.
  const U16 carried = sequence.u16NoiseSamples;
  const U16 kept = static_cast<U16>(std::min<U32>(carried, NOISE_SAMPLES_PER_PING));
  const U32 samples = std::min(sequence.u32Samples, MAX_SAMPLES_PER_PING);
  // The size is worked out from all carried noise bytes, not the kept ones, and checked before
  // either copy so that neither reads past the received data.
  const std::size_t needed = S_DEMULTIPLEX_u32BlockSize(carried, samples);
  if (static_cast<std::size_t>(s32Received) < needed) {
    sonar_svc::log("T_N_PING: echo block of %d bytes is shorter than its %zu; dropped\n", s32Received, needed);
    pPing->Beam = BEAM_NONE;
    return FALSE;
  }
  // Two calls are needed because the samples start after all carried noise: with 64 noise bytes,
  // the first call skips 64 to reach the samples and the second stores 50.
  S_DEMULTIPLEX_vGetExtractRxData(data, 0, carried, samples, nullptr, pPing->pu8RawSonarData);
  S_DEMULTIPLEX_vGetExtractRxData(data, 0, kept, 0, au8Noise, nullptr);

  if (T_N_PING_sSettings().s_bFlasherICEOn) {
    pPing->u8NoiseLevel = 20;
    pPing->u8PeakNoiseLevel = 20;
  } else {
    U32 sum = 0;
    U8 peak = 0;
    for (U32 i = 0; i < NOISE_SAMPLES_PER_PING; ++i) {
      sum += au8Noise[i];
      peak = std::max(peak, au8Noise[i]);
    }
    // The divisor stays 50 even when fewer bytes arrived, as the buffer then still holds bytes of
    // earlier pings.
    pPing->u8NoiseLevel = static_cast<U8>(sum / NOISE_SAMPLES_PER_PING);
    pPing->u8PeakNoiseLevel = peak;
  }
  return TRUE;
}

/*
 * Finds out whether a transducer is present, letting each simpler sign settle the question before
 * echoes are judged. One request is packed into the shared coprocessor block and sent, and the
 * same block then receives the echoes, so each pass has to unpack its samples before the next
 * transfer overwrites them. The verdict compares the mean echo minus the mean noise with a
 * threshold derived from a stored margin; the published measures play no part in it. The sample
 * buffers are file-wide, so calls must not overlap.
 */
#include "sonar/s_detect.h"

#include <algorithm>

#include "runtime/l_utils.h"
#include "sonar/h_coproc.h"
#include "sonar/s_demultiplex.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_services.h"

namespace {

constexpr const char* kFunction = "S_DETECT_bTransducerConnected";
constexpr FOURCHARID detect_fcids[5] = {FOURCC("DET1"), FOURCC("DET2"), FOURCC("DET3"), FOURCC("DET4"), FOURCC("DET5")};

U8 au8SampleData[DETECT_ECHO_SAMPLES];
U8 au8NoiseData[DETECT_NOISE_SAMPLES];

U8 margin() {
  U32 v = 0;
  const bool have = sonar_svc::fetch_u32(FOURCC("SDET"), &v);
  // The low byte alone counts. If it is 0, or nothing was fetched, the margin is taken as unset
  // and the default is stored.
  const U8 m = static_cast<U8>(v & 0xFFu);
  if (have && m != 0) return m;
  sonar_svc::update_u32(FOURCC("SDET"), DETECT_DEFAULT_MARGIN, P_NORMAL);
  return DETECT_DEFAULT_MARGIN;
}

bool thermistor_connected() {
  U32 v = 0;
  return sonar_svc::fetch_u32(FOURCC("AD02"), &v) && v <= DETECT_THERMISTOR_MAX;
}

U32 mean(const U8* p, U32 n) {
  if (n == 0) return 0;
  U32 sum = 0;
  for (U32 i = 0; i < n; ++i) sum += p[i];
  return sum / n;
}

}  // namespace

void S_DETECT_vBuildTestRequest(MULTI_TX* pMultiTx) {
  *pMultiTx = MULTI_TX{};
  TX_SEQUENCE& s = pMultiTx->MultiSonar[0];
  TX_PULSE& p = s.TxPulse[0];
  p.u8ChannelId = TX_CHANNEL_DOWN;
  p.u16TxFreq = 200;
  p.u16EndFreq = 200;
  p.u16TxCycles = 10;
  p.eTxMode = TXMODE_DMA;
  p.u8TxOutput = 1;
  p.u8DutyCycle = 50;
  p.u8Delay = 0;
  s.eTxPower0 = TXPOWER_LOW;
  s.eTxPower1 = TXPOWER_LOW;
  s.u8Tx0Level = 0;
  s.u8Tx1Level = 0;
  s.u8PingRate = 0;
  // The remaining fields as the ping task sends them: 0, and its sample period.
  s.u8SampleRate = static_cast<U8>(SAMPLE_PERIOD_MICROSECONDS);
  s.u32Samples = DETECT_ECHO_SAMPLES;
  s.u16NoiseSamples = DETECT_NOISE_SAMPLES;
  s.bRxFrequency = 0xFC;
  s.bBandwidth = 1;
  s.bRxEnable = 0xF5;
  s.u8NumberOfBursts = 1;
  s.bTxFail = FALSE;
  pMultiTx->u32SetDepth = 0;
  pMultiTx->u8NumberOfSequences = 1;
  pMultiTx->u8Dummy = 0;
}

S32 S_DETECT_s32Measure(S32 s32Difference) { return s32Difference * 90 / 256; }

BOOLEAN S_DETECT_bTransducerConnected() {
  // Comes before the first early return, so the coprocessor is initialised whatever the answer.
  H_COPROC_vInitialize();
  if (opt_fake_transducer.load()) return FALSE;
  if (!S_TRANSDUCER_bIsDefaultTransducer()) {
    sonar_svc::log("[%d]%s: transducer detected (not default)\n", __LINE__, kFunction);
    return TRUE;
  }
  // An early return leaves later attempts unpublished; clearing first keeps them from showing an
  // earlier run's values.
  for (FOURCHARID id : detect_fcids) sonar_svc::update_u32(id, 0, P_NORMAL);
  // The default 32 gives 8192 / 90 = 91. A difference of 91 passes although its published measure
  // is 8190 / 256 = 31, since the test below compares differences.
  const S32 threshold = static_cast<S32>(margin()) * 256 / 90;

  U8* block = gpu8NonCachedDataBlock;
  if (block == nullptr) return FALSE;
  MULTI_TX request;
  S_DETECT_vBuildTestRequest(&request);
  S_COPROC_vPackMultiTx(&request, block);
  H_COPROC_s32Transfer(block, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
  H_COPROC_s32Transfer(block, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);  // the first block is discarded

  U32 successes = 0;
  for (U32 n = 0; n < DETECT_ATTEMPTS; ++n) {
    const S32 got = H_COPROC_s32Transfer(block, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    // Asked again on each pass, so a reading that becomes valid during the loop still ends it.
    if (thermistor_connected()) {
      sonar_svc::log("[%d]%s: transducer detected (thermister)\n", __LINE__, kFunction);
      return TRUE;
    }
    // With both counts 0 the two means are 0. The smallest margin, 1, still gives a threshold of
    // 2, so an attempt without samples cannot succeed.
    U32 noiseCount = 0, sampleCount = 0;
    if (got >= static_cast<S32>(ECHO_BLOCK_HEADER_SIZE)) {
      TX_SEQUENCE echoed{}, sequence{};
      U8* data = nullptr;
      S_DEMULTIPLEX_bExtractTxSequence(block, &echoed, &data);
      S_COPROC_vCopyAndConvertEndianTxSequence(&echoed, &sequence);
      // The counts come from the received header and are cut to the sizes of the static buffers
      // they fill.
      noiseCount = std::min<U32>(sequence.u16NoiseSamples, DETECT_NOISE_SAMPLES);
      sampleCount = std::min<U32>(sequence.u32Samples, DETECT_ECHO_SAMPLES);
      // Only what the block brought counts: the noise first, then the echo.
      const U32 body = static_cast<U32>(got) - static_cast<U32>(ECHO_BLOCK_HEADER_SIZE);
      if (noiseCount + sampleCount > body) {
        sonar_svc::log("[%d]%s: test echo of %d bytes is short; no samples taken\n", __LINE__, kFunction,
                       static_cast<int>(got));
        noiseCount = 0;
        sampleCount = 0;
      }
      S_DEMULTIPLEX_vGetExtractRxData(data, 0, static_cast<U16>(noiseCount), sampleCount, au8NoiseData, au8SampleData);
    }
    const S32 noise = static_cast<S32>(mean(au8NoiseData, noiseCount));
    const S32 energy = static_cast<S32>(mean(au8SampleData, sampleCount));
    const S32 measure = S_DETECT_s32Measure(energy - noise);
    if (n < 5) sonar_svc::update_u32(detect_fcids[n], static_cast<U32>(measure), P_NORMAL);
    sonar_svc::log("attempt #%d ping_energy %d noise measure %d calc value %d\n", static_cast<int>(n),
                   static_cast<int>(energy), static_cast<int>(noise), static_cast<int>(measure));
    if (energy - noise >= threshold) ++successes;
    if (successes >= DETECT_SUCCESSES_NEEDED) return TRUE;
  }
  return FALSE;
}

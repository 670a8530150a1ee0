#include "sonar/h_coproc.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "board/sonar_port.h"
#include "runtime/h_tick.h"
#include "runtime/l_mutex.h"
#include "sonar/s_coproc.h"
#include "sonar/sonar_services.h"

constexpr std::array<U8, board::DSP_FIRMWARE_SIZE> au8SonarCoprocessorFwUpdateImage = board::dsp_firmware_make();

U8* gpu8NonCachedDataBlock = nullptr;

namespace {

constexpr const char* kDownloadDevice = "/dev/sonar1";
constexpr const char* kDataDevice = "/dev/sonar2";
constexpr const char* kAdcDevices[3] = {"/dev/ainput0", "/dev/ainput1", "/dev/ainput2"};
constexpr U32 kAdcPeriodMs = 500;
constexpr U32 kAdcTimeOutSeconds = 4000;

int s_iDigitalSonarFileHandle = 0;
std::array<int, 3> s_aiAdcFileHandles{};
std::atomic<BOOLEAN> s_bNoAdc{FALSE};

// The read size; written on send and read on receive by the same thread.
U32 s_u32SampleSize = 0;
U16 s_u16NoiseSampleSize = 0;

// Analog-input state. The free-running clock counts from the process's first
// reading, so a reading can well be made at 0 ms: whether one was made is a
// flag of its own, not u32LastTime == 0.
U32 u32LastTime = 0;
bool s_bAdcEverRead = false;
U16 u16BatteryVoltage = 0;
U16 u16ExternalTemp = 0;
U16 u16TransducerTemp = 0;

U32 now_ms() { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }

U8* data_block() {
  // Ordinary memory on this board; kept for the life of the process.
  static U8 block[COPROC_DATA_BLOCK_SIZE];
  return block;
}

void load_blackfin() {
  board::SonarPort& port = board::sonar_port();
  const int h = port.open(kDownloadDevice, O_RDWR);
  if (h < 1) sonar_svc::fatal(__FILE__, __LINE__, "No bfin coprocessor device present\n");
  const long written = port.write(h, au8SonarCoprocessorFwUpdateImage.data(), au8SonarCoprocessorFwUpdateImage.size());
  // The line goes through the log like every other output of the process:
  // a bare line on standard output would break the log's layout and "no_log".
  if (written == static_cast<long>(board::DSP_FIRMWARE_SIZE)) {
    sonar_svc::log("Downloaded to Blackfin all %d bytes\n", static_cast<int>(board::DSP_FIRMWARE_SIZE));
  } else {
    sonar_svc::log("Downloaded to Blackfin %d of %d bytes only\n", static_cast<int>(written),
                   static_cast<int>(board::DSP_FIRMWARE_SIZE));
  }
  port.close(h);
}

U16 le16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
U32 le32(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

}  // namespace

void H_COPROC_vInitialize() {
  // RES_COPROC_INIT serialises the start-up task's and the ping task's calls.
  MutexGuard lock(RES_COPROC_INIT);
  if (gpu8NonCachedDataBlock == nullptr) gpu8NonCachedDataBlock = data_block();
  const bool adcOpen = std::all_of(s_aiAdcFileHandles.begin(), s_aiAdcFileHandles.end(), [](int h) { return h >= 1; });
  if (s_iDigitalSonarFileHandle >= 1 && adcOpen) return;

  board::SonarPort& port = board::sonar_port();
  if (s_iDigitalSonarFileHandle < 1) {
    load_blackfin();
    s_iDigitalSonarFileHandle = port.open(kDataDevice, O_RDWR);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (s_aiAdcFileHandles[i] < 1) s_aiAdcFileHandles[i] = port.open(kAdcDevices[i], O_RDONLY);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (s_aiAdcFileHandles[i] < 1) {
      sonar_svc::log("%s(): Could not open adc input dev files, disabling adc input\n", "H_COPROC_vInitialize");
      s_bNoAdc.store(TRUE);
    }
  }
}

void H_COPROC_vLoadBlackfin() { load_blackfin(); }

S32 H_COPROC_s32Transfer(U8* pau8Data, U32 /*u32TransferSize*/, COPROC_DATA_DIRECTION eDirection) {
  if (s_iDigitalSonarFileHandle < 1 || pau8Data == nullptr) return -1;
  board::SonarPort& port = board::sonar_port();

  if (eDirection == SEND_TO_COPROC) {
    const U32 n = std::min<U32>(pau8Data[tx_wire::MTX_COUNT], MULTI_TX_SEQUENCES);
    if (n != 0) {
      U32 maxSamples = 0;
      U16 maxNoise = s_u16NoiseSampleSize;
      for (U32 i = 0; i < n; ++i) {
        const U8* seq = pau8Data + i * tx_wire::SEQ_SIZE;
        maxSamples = std::max(maxSamples, le32(seq + tx_wire::SEQ_SAMPLES));
        maxNoise = std::max(maxNoise, le16(seq + tx_wire::SEQ_NOISE));
      }
      s_u16NoiseSampleSize = maxNoise;
      // The noise term never shrinks during a run; every read stays inside
      // the transfer buffer whatever the requests asked for.
      const U64 size = static_cast<U64>(maxSamples) + 38 + maxNoise;
      s_u32SampleSize = static_cast<U32>(std::min<U64>(size, COPROC_DATA_BLOCK_SIZE));
    }
    port.write(s_iDigitalSonarFileHandle, pau8Data, MULTI_TX_WIRE_SIZE);
    return -1;
  }
  if (eDirection == RECEIVE_FROM_COPROC) {
    const long got = port.read(s_iDigitalSonarFileHandle, pau8Data, s_u32SampleSize);
    if (got > 8) H_COPROC_vReadAdcInputs();
    return static_cast<S32>(got);
  }
  return -1;
}

void H_COPROC_vReadAdcInputs() {
  const U32 now = now_ms();
  if (s_bNoAdc.load()) return;
  if (s_bAdcEverRead && H_TICK_u32ElapsedTime(u32LastTime, now) < kAdcPeriodMs) return;
  board::SonarPort& port = board::sonar_port();
  U16* readings[3] = {&u16BatteryVoltage, &u16ExternalTemp, &u16TransducerTemp};
  for (std::size_t i = 0; i < 3; ++i) {
    U8 raw[2];
    // A failed read keeps the previous reading, which is published again.
    if (port.read(s_aiAdcFileHandles[i], raw, sizeof raw) == 2) *readings[i] = le16(raw);
  }
  sonar_svc::update_everything_u32(FOURCC("AD05"), static_cast<U32>(u16BatteryVoltage) << 4, P_NORMAL, D_UNKNOWN,
                                   nullptr, kAdcTimeOutSeconds);
  sonar_svc::update_everything_u32(FOURCC("AD02"), static_cast<U32>(u16TransducerTemp) << 4, P_NORMAL, D_UNKNOWN,
                                   nullptr, kAdcTimeOutSeconds);
  sonar_svc::update_everything_u32(FOURCC("AD00"), static_cast<U32>(u16ExternalTemp) << 4, P_NORMAL, D_UNKNOWN, nullptr,
                                   kAdcTimeOutSeconds);
  u32LastTime = now;
  s_bAdcEverRead = true;
}

BOOLEAN H_COPROC_bCoprocessorReady() { return s_iDigitalSonarFileHandle >= 1 ? TRUE : FALSE; }

void H_COPROC_vSimulate(BOOLEAN /*bSimulate*/) {}
void H_COPROC_vRefresh() {}

BOOLEAN H_COPROC_bAdcDisabled() { return s_bNoAdc.load(); }
U32 H_COPROC_u32ReadSize() { return s_u32SampleSize; }

void H_COPROC_vResetForTests() {
  MutexGuard lock(RES_COPROC_INIT);
  board::SonarPort& port = board::sonar_port();
  if (s_iDigitalSonarFileHandle >= 1) port.close(s_iDigitalSonarFileHandle);
  s_iDigitalSonarFileHandle = 0;
  for (int& h : s_aiAdcFileHandles) {
    if (h >= 1) port.close(h);
    h = 0;
  }
  s_bNoAdc.store(FALSE);
  s_u32SampleSize = 0;
  s_u16NoiseSampleSize = 0;
  u32LastTime = 0;
  s_bAdcEverRead = false;
  u16BatteryVoltage = u16ExternalTemp = u16TransducerTemp = 0;
}

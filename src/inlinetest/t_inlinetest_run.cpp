// The factory tests of the t command, their timer work and their keys.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/bt_link.h"
#include "board/h_backlight.h"
#include "board/i2c_port.h"
#include "inlinetest/t_inlinetest.h"
#include "inlinetest/t_inlinetest_state.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/svc_clock.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "sonar/h_coproc.h"
#include "sonar/s_coproc.h"
#include "sonar/s_demultiplex.h"

using namespace inlinetest_detail;

// The row index is the beam number the station sends and also the index into params.aBeamData.
// Rows 2 and 3 carry the same BEAM value, so a BEAM alone does not identify a row; u32CurrentBeam
// has to go with it. Reordering the rows would change what the station's numbers mean.
const BEAM_ORDER aBeamOrder[BEAM_ORDER_COUNT] = {
    {1, " KHz ", "Switch #2 ", 0},      {0, " KHz ", "Switch #2 ", 0},       {2, " KHz Down ", "Switch #2 ", 1},
    {2, " KHz Left ", "Switch #3 ", 1}, {3, " KHz Right ", "Switch #4 ", 2}, {4, " KHz DI ", "Switch #6 ", 2},
};

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_inlinetest_run";
// Capacity of the signal buffer and also the number of samples requested for the pinged beam. The
// noise samples are counted separately and come before these in the received data.
constexpr U32 kSonarSamples = 4096;
constexpr U32 kNoiseSamples = 50;
// With 416 microseconds per foot, one foot spans 416 / 26 = 16 samples. Sample index 160 is
// therefore 160 * 26 = 4160 microseconds, or 10 feet.
constexpr U32 kSamplePeriodUs = 26;
// The search for the strongest echo starts here, at 50 * 26 = 1300 microseconds, so the smallest
// depth it can report is 1300 / 416 = 3 whole feet.
constexpr U32 kFirstSignalSample = 50;
// Sample time in microseconds per foot of depth (there and back).
constexpr U32 kMicrosecondsPerFoot = 416;

// The test ping's buffers (task only).
U8 s_au8SonarSamples[kSonarSamples];
U8 s_au8NoiseSamples[kNoiseSamples];

// The text goes through "%s", so a percent sign in it is not taken as a format. Anything beyond
// 511 characters is cut. The argument text in the same buffer is lost, so fields still needed must
// be read first.
void reply(U8* pu8Buffer, const char* pcText) {
  std::snprintf(reinterpret_cast<char*>(pu8Buffer), INLINETEST_BUFFER_BYTES, "%s", pcText);
}

// The draw function reads the test state from the view task under the same mutex, hence the lock
// around a single assignment.
void set_test(TEST_TYPE test) {
  MutexGuard lock(RES_INLINETEST);
  state().eCurrentTest = test;
}

void set_result(TEST_RESULT result) {
  MutexGuard lock(RES_INLINETEST);
  state().eTestResult = result;
}

// Everything but PASS reads as a failure, PENDING included. The trailing space is part of the
// reply text.
const char* verdict(TEST_RESULT r) { return r == PASS ? "Pass " : "Fail "; }

// Repeats a measurement until it passes or the time limit (rounded down to
// 10 ms) has run out.
template <class F>
TEST_RESULT measure(S32 s32LimitMs, F&& once) {
  // A limit of 1234 ms becomes 1230 ms, and zero or a negative limit becomes 0. The measurement
  // comes before the clock check, so even a limit of 0 gives one attempt. Both FAIL and PENDING
  // are retried, and the last result is what the caller sees when time runs out.
  const U64 limit = s32LimitMs > 0 ? static_cast<U64>(s32LimitMs / 10 * 10) : 0;
  const U64 start = svc_clock::mono_ms();
  for (;;) {
    const TEST_RESULT r = once();
    if (r == PASS || svc_clock::mono_ms() - start >= limit) return r;
    svc_clock::sleep_ms(10);
  }
}

// title + verdict, then ", value".
void measured_reply(U8* pu8Buffer, const char* pcTitle, TEST_RESULT r, U32 u32Value) {
  char head[96];
  // The verdict's own space stays before the comma, as in "Battery Test Pass , 126". The value is
  // printed signed, so a measurement held as 0xFFFFFFFB appears as -5.
  std::snprintf(head, sizeof head, "%s%s", pcTitle, verdict(r));
  std::snprintf(reinterpret_cast<char*>(pu8Buffer), INLINETEST_BUFFER_BYTES, "%s, %d", head,
                static_cast<int>(u32Value));
}

// A measuring test's end: a pass clears the current test.
void finish_measure(TEST_RESULT r, U32 u32Value) {
  MutexGuard lock(RES_INLINETEST);
  state().eTestResult = r;
  state().u32DisplayValue = u32Value;
  // Result, value and test change under one lock, so the screen never sees a new verdict with an
  // old value. After FAIL or PENDING the test stays current; a caller that wants it cleared in
  // those cases too must call set_test afterwards.
  if (r == PASS) state().eCurrentTest = WAITING_FOR_TEST;
}

S16 s16(S32 v) { return static_cast<S16>(v); }

// ---- The accessory-authentication chip ----
void mfi_test(U8* pu8Buffer) {
  // Three stages share one outcome: open the bus, select the chip, then read eight bytes from
  // register 0 and compare them. Each way out leaves a reply, records a result and returns the
  // current test to WAITING_FOR_TEST, even on failure.
  board::I2cPort& bus = board::i2c_port();
  set_result(PENDING);
  const int h = bus.open("/dev/i2c-1");
  if (h < 0) {
    reply(pu8Buffer, "MFI Chip--FAIL--cant open i2c bus");
    finish_measure(FAIL, 0);
    set_test(WAITING_FOR_TEST);
    return;
  }
  // Up to 1000 attempts with 500 microseconds between them. Running out of attempts does not end
  // the test here; the read below is still tried and decides the result.
  for (int i = 0; i < 1000 && bus.select_slave(h, 0x11) == FALSE; ++i) {
    log_me("Select Chip error");
    svc_clock::svc_usleep(500);
  }
  U8 b[8] = {};
  bool got = false;
  // Only a full eight-byte read counts, so a short read is repeated after 1 ms, up to 1000 times.
  // The handle is closed whether or not the read worked.
  for (int i = 0; i < 1000 && !got; ++i) {
    got = bus.read_register(h, 0x11, 0, b, 8) == 8;
    if (!got) svc_clock::sleep_ms(1);
  }
  bus.close(h);
  TEST_RESULT r = FAIL;
  if (!got) {
    reply(pu8Buffer, "MFI Chip--FAIL--cant read MFI chip");
  } else {
    // Each mismatch sets its own bit, so one reply tells which checks failed. The bytes 5, 1, 2,
    // 3, 0, 0, 2, 0 miss only the fourth check, because b[3] should be 0, and give "FAIL--error
    // code 0x08". The last four bytes are joined high byte first into id, here 0x200, which
    // matches.
    U32 code = 0;
    if (b[0] != 5) code |= 1;
    if (b[1] != 1) code |= 2;
    if (b[2] != 2) code |= 4;
    if (b[3] != 0) code |= 8;
    const U32 id =
        (static_cast<U32>(b[4]) << 24) | (static_cast<U32>(b[5]) << 16) | (static_cast<U32>(b[6]) << 8) | b[7];
    if (id != 0x200) code |= 16;
    if (code == 0) {
      r = PASS;
      reply(pu8Buffer, "MFI Chip--PASS");
    } else {
      std::snprintf(reinterpret_cast<char*>(pu8Buffer), INLINETEST_BUFFER_BYTES, "FAIL--error code 0x%.2x",
                    static_cast<unsigned>(code));
    }
  }
  finish_measure(r, 0);
  set_test(WAITING_FOR_TEST);
}

// ---- The Bluetooth link ----
void bluetooth_test(U8* pu8Buffer) {
  // The connection, the signal reading and the echo are tried in turn, and each step is reported
  // to the station as its own line. The final verdict goes into the command buffer as the reply.
  // The address must be copied out of the fields before that, as they point into the same buffer.
  char* fields[SCAN_FIELDS] = {};
  const int n = scan_strs(reinterpret_cast<char*>(pu8Buffer), fields);
  char address[18] = "00:11:22:33:44:55";
  // Only a second field of exactly 17 characters replaces the default address. That length plus
  // the terminator fills the 18-byte array. A missing or differently sized field leaves the
  // default in use without a message.
  if (n > 1 && std::strlen(fields[1]) == 17) std::snprintf(address, sizeof address, "%s", fields[1]);
  board::BluetoothLink& link = board::bluetooth_link();
  char line[160];
  std::snprintf(line, sizeof line, "dest = %s", address);
  T_INLINETEST_vSendString(line);
  const int sock = link.connect_rfcomm(address, 1);
  std::snprintf(line, sizeof line, "Connecting to %s ...", address);
  T_INLINETEST_vSendString(line);
  // Stays 9999 in the reply and in the display value when no reading was obtained, for example
  // because the connection failed.
  int rssi = 9999;
  bool pass = false;
  if (sock < 0) {
    std::snprintf(line, sizeof line, "Error connecting %s: %s", address, std::strerror(-sock));
    T_INLINETEST_vSendString(line);
  } else {
    std::snprintf(line, sizeof line, "Connection established, sock = %d", sock);
    T_INLINETEST_vSendString(line);
    bool hciFailed = false;
    bool echoStep = true;
    // Readings of zero or above are repeated, up to 100 in all; the first negative one ends the
    // loop. A read error ends it too and rules out the echo step.
    for (int i = 1; i <= 100; ++i) {
      S8 value = 0;
      const int rc = link.read_rssi(sock, address, 1000, &value);
      if (rc < 0) {
        // The HCI failure fails the test; the unit stays in the test.
        std::snprintf(line, sizeof line, "Read RSSI failed: %s", std::strerror(-rc));
        T_INLINETEST_vSendString(line);
        hciFailed = true;
        break;
      }
      rssi = value;
      std::snprintf(line, sizeof line, "RSSI return value: %d", rssi);
      T_INLINETEST_vSendString(line);
      if (rssi < 0) {
        if (i == 100) {
          pass = true;
          echoStep = false;
        }
        break;
      }
    }
    if (!hciFailed && echoStep) {
      const char kHello[] = "Hello World";
      // All 11 characters must be written, and after a pause of one second the same 11 must come
      // back from a single read. A shorter answer fails the test without a line of its own.
      if (link.write(sock, kHello, 11) != 11) {
        std::snprintf(line, sizeof line, "Write failed: %s", std::strerror(errno));
        T_INLINETEST_vSendString(line);
      } else {
        svc_clock::sleep_ms(1000);
        char back[12] = {};
        const long got = link.read(sock, back, 11);
        if (got < 0) {
          std::snprintf(line, sizeof line, "Read failed: %s", std::strerror(errno));
          T_INLINETEST_vSendString(line);
        } else {
          pass = got == 11 && std::memcmp(back, kHello, 11) == 0;
        }
      }
    }
    link.close(sock);
  }
  std::snprintf(reinterpret_cast<char*>(pu8Buffer), INLINETEST_BUFFER_BYTES, "Bluetooth Test--%sRSSI value: %d",
                pass ? "Pass--" : "Fail--", rssi);
  finish_measure(pass ? PASS : FAIL, static_cast<U32>(rssi));
  set_test(WAITING_FOR_TEST);
}

// ---- The external NMEA loop ----
void external_nmea_test(U8* pu8Buffer) {
  // Characters already waiting from the station would otherwise be taken for the start of the
  // echo.
  L_QUEUE_Purge(Q_RECEIVE_UART2);
  // Sent as raw bytes because T_INLINETEST_vSendString would add CR LF, and the comparison below
  // expects exactly these 13 characters.
  T_INLINETEST_vSendBytes("%TEST PASSED\n", 13);
  char echoed[15] = {};
  U32 n = 0;
  U16 element = 0;
  TICKS wait = 250;
  // The wait of 250 ticks starts again for every character, so it limits the gap between
  // characters and not the whole echo. At most 14 characters are taken, which leaves the last of
  // the 15 array bytes as the terminator. A line feed ends the reading early.
  while (n < 14 && L_QUEUE_GetWaitTicks(Q_RECEIVE_UART2, &element, wait) == 0) {
    echoed[n++] = static_cast<char>(element & 0xFF);
    if ((element & 0xFF) == '\n') break;
    wait = 250;
  }
  const bool pass = n >= 13 && std::strncmp(echoed, "%TEST PASSED\n", 13) == 0;
  std::snprintf(reinterpret_cast<char*>(pu8Buffer), INLINETEST_BUFFER_BYTES, "External NMEA Test %s%s",
                pass ? "Pass " : "Fail", echoed);
  finish_measure(pass ? PASS : FAIL, 0);
}

void store_record() {
  // The packed record takes the first 264 of the 508 bytes; the rest of the block is written as
  // zeros.
  U8 bytes[SONAR_BLOCK_BYTES] = {};
  U_INLINETEST_vPackV3(&state().params, bytes);
  SONAR_DATA_BLOCK block{};
  std::memcpy(block.au16Words, bytes, sizeof bytes);
  U_INLINETEST_bWriteSonarData(&block);
}

BOOLEAN beam_accepted(S32 s32Beam) {
  // The argument is a row of aBeamOrder, not a BEAM. The range checks must stand first, since they
  // keep the table access within its rows. A row whose BEAM lies above BEAM_SIDE_RIGHT is refused
  // as well, the same limit that T_INLINETEST_bPingForSonarTestData applies.
  return s32Beam >= 0 && s32Beam < BEAM_ORDER_COUNT && aBeamOrder[s32Beam].sonarBeamEnum <= BEAM_SIDE_RIGHT ? TRUE
                                                                                                            : FALSE;
}

// The strongest raw sample of 50..4095 and its index (the first of equals).
U32 strongest(U8* pu8Value) {
  // The strict comparison keeps the earliest of equal peaks, that is the shallowest one. With a
  // buffer of zeros the answer is index 50 and value 0, so a result does not prove that there was
  // an echo.
  U32 at = kFirstSignalSample;
  U8 best = s_au8SonarSamples[at];
  for (U32 i = kFirstSignalSample + 1; i < kSonarSamples; ++i) {
    if (s_au8SonarSamples[i] > best) {
      best = s_au8SonarSamples[i];
      at = i;
    }
  }
  *pu8Value = best;
  return at;
}

void sonar_tuning(U8* pu8Buffer, const S32* p, int n) {
  TASK_STATE& s = state();
  const S32 beam = n > 1 ? p[1] : 0;
  if (beam_accepted(beam) == FALSE) {
    reply(pu8Buffer, "#NAK");
    return;
  }
  set_test(TEST_SONAR_TUNING);
  V3_BEAM_DATA& bd = s.params.aBeamData[beam];
  // Only fields that were sent replace the record, so a short command pings again with the earlier
  // settings. The t command for the sonar test differs here: it sets missing fields to zero.
  if (n > 2) bd.s16TransmitFrequency = s16(p[2]);
  if (n > 3) bd.s16RecieverNumber = s16(p[3]);
  if (n > 4) bd.s16Bandwidth = s16(p[4]);
  set_result(PENDING);
  // Must be set before the ping, which picks its frequency and receiver number from the record
  // with this index.
  s.u32CurrentBeam = static_cast<U32>(beam);
  T_INLINETEST_bPingForSonarTestData(aBeamOrder[beam].sonarBeamEnum);
  const S32 depth = n > 5 ? p[5] : 0;
  const S32 listing = n > 6 ? p[6] : 0;
  char* out = reinterpret_cast<char*>(pu8Buffer);
  // A seventh field below 100, or none, asks for the peak value alone. From 100 on, the reply
  // lists the samples around the depth given in the sixth field.
  if (listing < 100) {
    U8 v = 0;
    strongest(&v);
    std::snprintf(out, INLINETEST_BUFFER_BYTES, "%d", v);
    return;
  }
  // The inverse of the depth calculation in sonar_tick. A depth of 10 gives 10 * 416 / 26 = 160,
  // and the reply lists samples 151 to 169 with number 160 between ">>" and "<<".
  const S64 index = static_cast<S64>(depth) * kMicrosecondsPerFoot / kSamplePeriodUs;
  std::size_t used = 0;
  out[0] = '\0';
  for (S64 i = index - 9; i <= index + 9; ++i) {
    if (i < 0 || i >= static_cast<S64>(kSonarSamples)) continue;  // outside the buffer: left out
    const int v = s_au8SonarSamples[i];
    const int w = i == index ? std::snprintf(out + used, INLINETEST_BUFFER_BYTES - used, ">> %d << , ", v)
                             : std::snprintf(out + used, INLINETEST_BUFFER_BYTES - used, "%d, ", v);
    // An entry that does not fit ends the list. used then still counts only complete entries, so
    // the next write could never start beyond the buffer.
    if (w < 0 || used + static_cast<std::size_t>(w) >= INLINETEST_BUFFER_BYTES) break;
    used += static_cast<std::size_t>(w);
  }
}

void sonar_test(U8* pu8Buffer, const S32* p, int n) {
  TASK_STATE& s = state();
  const S32 beam = n > 1 ? p[1] : 0;
  if (beam_accepted(beam) == FALSE) {
    reply(pu8Buffer, "#NAK");
    return;
  }
  // Stopped before the settings change, so that no tick of an earlier test runs against a
  // half-prepared sonar test.
  stop_timer();
  {
    // The screen reads the beam's record and the sonar figures.
    MutexGuard guard(RES_INLINETEST);
    // set_test and the inner block lock RES_INLINETEST again while guard already holds it. This
    // works only as long as the mutex lets its owner lock it repeatedly.
    set_test(TESTING_SONAR);
    V3_BEAM_DATA& bd = s.params.aBeamData[beam];
    auto at = [&](int i) { return n > i ? p[i] : 0; };
    bd.s16TransmitFrequency = s16(at(2));
    bd.s16RecieverNumber = s16(at(3));
    bd.s16Bandwidth = s16(at(4));
    bd.s16MinSignalLevel = s16(at(5));
    bd.s16MaxSignalLevel = s16(at(6));
    bd.s16MinDepth = s16(at(7));
    bd.s16MaxDepth = s16(at(8));
    bd.s16NoiseFloor = s16(at(9));
    s.s32BeamTimeoutms = at(10);
    // The three settings depend on each other in order: a power of 0 also leaves the ping interval
    // and the cycles as they were, and an interval of 0 leaves the cycles. Unlike the beam's
    // limits above, they keep earlier values when missing.
    if (at(11) > 0) {
      s.s32TxPower = at(11);
      if (at(12) > 0) {
        s.s32timeBetweenPingsMs = at(12);
        if (at(13) > 0) s.s32TxCycles = at(13);
      }
    }
    s.u32CurrentBeam = static_cast<U32>(beam);
    s.u32TickCounter = 0;
    // Allows one report for this command. sonar_tick clears it once the verdict line has been
    // sent.
    s.bReturnPingResults = TRUE;
    {
      MutexGuard lock(RES_INLINETEST);
      s.sonar.bDepthPass = FALSE;
      s.sonar.bSignalPass = FALSE;
      s.sonar.bNoisePass = FALSE;
      s.eTestResult = PENDING;
    }
  }
  // The first ping follows after 15 ms. A timeout of 0 sets no repeat period, and sonar_tick then
  // decides on that first ping. The reply is left empty because the verdict comes later as a
  // separate line.
  start_timer(15, s.s32BeamTimeoutms == 0 ? 0 : static_cast<U32>(s.s32timeBetweenPingsMs));
  pu8Buffer[0] = 0;
}

void sonar_tick() {
  TASK_STATE& s = state();
  const S32 beam = static_cast<S32>(s.u32CurrentBeam);
  if (beam_accepted(beam) == FALSE) return;
  // The ping goes out on every tick, even after the verdict, while the figures are evaluated only
  // as long as the result is PENDING. The reported numbers therefore stay frozen.
  T_INLINETEST_bPingForSonarTestData(aBeamOrder[beam].sonarBeamEnum);
  const V3_BEAM_DATA& bd = s.params.aBeamData[beam];
  if (s.eTestResult == PENDING) {
    ++s.u32TickCounter;
    U8 signal = 0;
    const U32 index = strongest(&signal);
    // Turns the index into time and then into whole feet: index 168 is 4368 microseconds, and 4368
    // / 416 gives 10, the remainder being dropped.
    const U16 time = static_cast<U16>(index * kSamplePeriodUs);
    const U16 depth = static_cast<U16>(time / kMicrosecondsPerFoot);
    U32 sum = 0;
    for (U8 v : s_au8NoiseSamples) sum += v;
    const U16 noise = static_cast<U16>((sum / kNoiseSamples) & 0xFF);
    MutexGuard lock(RES_INLINETEST);
    s.sonar.u16Signal = signal;
    s.sonar.u16Depth = depth;
    s.sonar.u16Noise = noise;
    // Signal and depth must lie within their limits, both ends included, while noise has only an
    // upper limit. All three must pass on the same ping; passes from different pings are not added
    // up.
    s.sonar.bSignalPass = bd.s16MinSignalLevel <= signal && signal <= bd.s16MaxSignalLevel ? TRUE : FALSE;
    s.sonar.bDepthPass = bd.s16MinDepth <= depth && depth <= bd.s16MaxDepth ? TRUE : FALSE;
    s.sonar.bNoisePass = noise <= bd.s16NoiseFloor ? TRUE : FALSE;
    if (s.sonar.bSignalPass && s.sonar.bDepthPass && s.sonar.bNoisePass) {
      s.eTestResult = PASS;
      s.u32TickCounter = 0;
    } else if (s.s32BeamTimeoutms <= static_cast<S32>(static_cast<U32>(s.s32timeBetweenPingsMs) * s.u32TickCounter)) {
      s.eTestResult = FAIL;
      s.u32TickCounter = 0;
    }
  }
  redraw();
  redraw();
  if (s.eTestResult != PENDING && s.bReturnPingResults != FALSE) {
    std::snprintf(s.acSonarResult, sizeof s.acSonarResult, "Sonar Test %s,%d,%d,%d",
                  s.eTestResult == PASS ? "Pass" : "Fail", s.sonar.u16Signal, s.sonar.u16Depth, s.sonar.u16Noise);
    ++s.params.u8NumberSonarBeams;
    T_INLINETEST_vSendString(s.acSonarResult);
    s.bReturnPingResults = FALSE;
    redraw();
  }
}

void good_click() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

}  // namespace

// ---- Fields ----

int scan_strs(char* pcText, char* apcOut[SCAN_FIELDS]) {
  // Even an empty text yields one field, an empty one. Fields are not copied, so they live only as
  // long as the text is left alone. The comma behind the sixteenth field is replaced too, and
  // whatever follows it is dropped.
  int n = 0;
  char* p = pcText;
  while (n < SCAN_FIELDS) {
    apcOut[n++] = p;
    char* comma = std::strchr(p, ',');
    if (comma == nullptr) break;
    *comma = '\0';
    p = comma + 1;
  }
  return n;
}

int scan_ints(char* pcText, S32 as32Out[SCAN_FIELDS]) {
  char* fields[SCAN_FIELDS] = {};
  const int n = scan_strs(pcText, fields);
  for (int i = 0; i < n; ++i) {
    // "7,2,,F" gives 7, 2, 0, 1 and a count of 4: an empty field or one without digits reads as 0,
    // so only the count tells a missing field from a zero one.
    as32Out[i] = fields[i][0] == 'F' ? 1 : static_cast<S32>(std::strtol(fields[i], nullptr, 10));
  }
  // Zeroing the rest lets callers read any of the 16 values without checking the count.
  for (int i = n; i < SCAN_FIELDS; ++i) as32Out[i] = 0;
  return n;
}

// ---- The test ping ----

BOOLEAN T_INLINETEST_bPingForSonarTestData(BEAM beam) {
  if (beam > BEAM_SIDE_RIGHT) return FALSE;
  TASK_STATE& s = state();
  // Clearing both buffers first keeps the samples of the previous ping from being taken for new
  // ones when the received block is short.
  std::memset(s_au8SonarSamples, 0, sizeof s_au8SonarSamples);
  std::memset(s_au8NoiseSamples, 0, sizeof s_au8NoiseSamples);
  U32 noiseFilter = 0;
  H_DATABASE_bFetchU32(FOURCC("SSNF"), &noiseFilter, nullptr, nullptr);
  const U32 transducer = MODEL_bIceModel() != FALSE ? 27 : 1;
  const V3_BEAM_DATA* bd = nullptr;
  // The record is that of u32CurrentBeam, checked against the beam to be pinged. If the two do not
  // match, the fallback still takes the record at that index, or record 0 when the index lies
  // beyond the eight records.
  for (int i = 0; i < BEAM_ORDER_COUNT; ++i) {
    if (aBeamOrder[i].sonarBeamEnum == beam && static_cast<U32>(i) == s.u32CurrentBeam) bd = &s.params.aBeamData[i];
  }
  if (bd == nullptr) bd = &s.params.aBeamData[s.u32CurrentBeam < V3_BEAMS ? s.u32CurrentBeam : 0];
  const U16 f = static_cast<U16>(bd->s16TransmitFrequency);
  const U8 cycles = static_cast<U8>(s.s32TxCycles);
  const auto power = static_cast<TXPOWER>(s.s32TxPower);
  // Only the requested beam gets a sample count; the other two counts are zero. Both side beams
  // share nSI and are told apart by the side argument further down.
  const U32 n200 = beam == BEAM_200KHZ ? kSonarSamples : 0;
  const U32 nLF = beam == BEAM_LOW_FREQUENCY ? kSonarSamples : 0;
  const U32 nSI = beam == BEAM_SIDE_LEFT || beam == BEAM_SIDE_RIGHT ? kSonarSamples : 0;
  MULTI_TX tx{};
  S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(&tx, cycles, n200, f, f, power, cycles, nLF, f, f, power, cycles, nSI, f,
                                               f, power, 0, 0, 0, 0, TXPOWER_AUTO,
                                               beam == BEAM_SIDE_RIGHT  ? RIGHT_SIDE
                                               : beam == BEAM_SIDE_LEFT ? LEFT_SIDE
                                                                        : BOTH,
                                               transducer, MODEL_bIceModel(), static_cast<U8>(noiseFilter));
  H_COPROC_vInitialize();
  if (gpu8NonCachedDataBlock == nullptr) {
    ERROR_error(kSource, __LINE__, "Failed to communicate with coprocessor");
    U_RESET_vReset(FALSE, FALSE);
  }
  // The same block serves both directions, so the answer overwrites the packed request. The order
  // of packing, sending and receiving must stay.
  S_COPROC_vPackMultiTx(&tx, gpu8NonCachedDataBlock);
  H_COPROC_s32Transfer(gpu8NonCachedDataBlock, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
  const S32 got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
  if (got < 1) {
    ERROR_error(kSource, __LINE__, "Failed to communicate with coprocessor");
    U_RESET_vReset(FALSE, FALSE);
  }
  TX_SEQUENCE echoed{};
  U8* data = nullptr;
  S_DEMULTIPLEX_bExtractTxSequence(gpu8NonCachedDataBlock, &echoed, &data);
  // Only what the block holds is copied.
  const std::size_t head = static_cast<std::size_t>(data - gpu8NonCachedDataBlock);
  // A negative receiver number counts as 0. The number then enters the size calculation as a count
  // of bytes between the header and the first noise sample.
  const U8 receiver = static_cast<U8>(bd->s16RecieverNumber > 0 ? bd->s16RecieverNumber : 0);
  const std::size_t need = head + receiver + kNoiseSamples + kSonarSamples;
  if (static_cast<std::size_t>(got) < need) {
    log_me("in-line test: echo block of %d bytes holds no %u samples", static_cast<int>(got),
           static_cast<unsigned>(kSonarSamples));
    // The noise samples are served first and the signal gets the remainder. With 1050 bytes left
    // after header and receiver offset, 50 are noise and 1000 signal; with 30 left, all are noise
    // and none are signal. The ping still returns TRUE.
    const std::size_t have =
        static_cast<std::size_t>(got) > head + receiver ? static_cast<std::size_t>(got) - head - receiver : 0;
    const U16 noise = static_cast<U16>(std::min<std::size_t>(have, kNoiseSamples));
    const U32 samples = static_cast<U32>(have > kNoiseSamples ? have - kNoiseSamples : 0);
    S_DEMULTIPLEX_vGetExtractRxData(data, receiver, noise, samples, s_au8NoiseSamples, s_au8SonarSamples);
    return TRUE;
  }
  S_DEMULTIPLEX_vGetExtractRxData(data, receiver, kNoiseSamples, kSonarSamples, s_au8NoiseSamples, s_au8SonarSamples);
  return TRUE;
}

// ---- The t command ----

BOOLEAN T_INLINETEST_bRunTest(U8* pu8Buffer) {
  // The buffer is argument and reply at once. The first field is the test number, and the scan
  // writes zeros over the commas, so each case must take its values before it stores a reply. A
  // single zero byte means no immediate reply text. The return value is TRUE even when the reply
  // is "#NAK".
  TASK_STATE& s = state();
  char* text = reinterpret_cast<char*>(pu8Buffer);
  const long number = std::strtol(text, nullptr, 10);
  S32 p[SCAN_FIELDS] = {};
  auto scan = [&] { return scan_ints(text, p); };
  switch (number) {
    case TESTING_KEYPAD: {
      scan();
      stop_timer();
      {
        MutexGuard lock(RES_INLINETEST);
        s.eCurrentTest = TESTING_KEYPAD;
        s.eCurrentKey = TESTING_KEY_VIEW_DOWN;
      }
      // The limit covers the whole sequence of keys, not each key, because the timer is started
      // once without a repeat period. Without a positive argument it is 2000 ms.
      const U32 limit = static_cast<U32>(p[1] > 0 ? p[1] : 2000);
      start_timer(limit, 0);
      // Said in the log too: a key pressed before this line counts for nothing.
      log_me("in-line test: keypad check started, %u ms to pass", static_cast<unsigned>(limit));
      pu8Buffer[0] = 0;
      redraw();
      break;
    }
    case TESTING_DISPLAY: {
      scan();
      stop_timer();
      {
        MutexGuard lock(RES_INLINETEST);
        s.eCurrentTest = TESTING_DISPLAY;
        s.s32DisplayNextColor = 5;
        if (p[1] == 1) {
          s.s32DisplaySplash = 1;
        } else if (p[1] == 2) {
          // Packs red, green and blue into 16 bits as 5, 6 and 5 bits. The values 255, 128, 0 give
          // 0xF800 + 0x0400 + 0 = 0xFC00.
          s.s32DisplayColor = ((p[2] & 0xF8) << 8) + ((p[3] & 0xFC) << 3) + ((p[4] & 0xFF) >> 3);
        }
      }
      // Only mode 0 steps through the colours by timer. The fixed colour and the splash mode stay
      // until a key ends the test.
      if (p[1] == 0) start_timer(500, 500);
      pu8Buffer[0] = 0;
      redraw();
      break;
    }
    case TESTING_CONTRAST:
      redraw();
      pu8Buffer[0] = 0;
      break;
    case TESTING_BACK_LIGHT: {
      scan();
      stop_timer();
      set_test(TESTING_BACK_LIGHT);
      if (p[2] > 0) {
        // The station counts levels from 1 while the intensity value starts at 0; 0 or a missing
        // field selects the timed steps instead.
        H_BACKLIGHT_vChangeIntensity(static_cast<DISPLAY_BACKLIGHT>(p[2] - 1));
        std::snprintf(text, INLINETEST_BUFFER_BYTES, "Backlight is now level %d\n", static_cast<int>(p[2]));
      } else {
        {
          MutexGuard lock(RES_INLINETEST);
          s.s32BacklightStepsLeft = p[1] > 0 ? p[1] : 3;
        }
        start_timer(500, 500);
        pu8Buffer[0] = 0;
      }
      redraw();
      break;
    }
    case TESTING_BUZZER:
      scan();
      stop_timer();
      set_test(TESTING_BUZZER);
      start_timer(500, 500);
      redraw();
      break;
    case TESTING_SONAR:
      sonar_test(pu8Buffer, p, scan());
      redraw();
      break;
    case TESTING_SPEED: {
      scan();
      set_test(TESTING_SPEED);
      set_result(PENDING);
      // The station sends the maximum before the minimum, but the measuring function takes the
      // minimum first, hence p[2], p[1] below. The fourth field is the time limit in milliseconds.
      s.params.s16MaxSpeed = s16(p[1]);
      s.params.s16MinSpeed = s16(p[2]);
      U32 v = 0;
      const TEST_RESULT r = measure(p[3], [&] { return H_INLINETEST_eTestSpeed(&v, p[2], p[1]); });
      if (r == PENDING) {
        reply(pu8Buffer, "Paddle Wheel Test --No speed detected");
        finish_measure(PENDING, 0);
      } else {
        measured_reply(pu8Buffer, "Paddle Wheel Test ", r, v);
        finish_measure(r, v);
      }
      redraw();
      break;
    }
    case TESTING_TRANSDUCER_WATER_TEMPERATURE:
    case TESTING_SPEED_WATER_TEMPERATURE: {
      scan();
      const bool transducer = number == TESTING_TRANSDUCER_WATER_TEMPERATURE;
      set_test(static_cast<TEST_TYPE>(number));
      set_result(PENDING);
      H_COPROC_vReadAdcInputs();
      U32 v = 0;
      const TEST_RESULT r = measure(p[3], [&] {
        return transducer ? H_INLINETEST_eTestTransducerWaterTemperatue(&v, p[2], p[1])
                          : H_INLINETEST_eTestSpeedWaterTemperatue(&v, p[2], p[1]);
      });
      if (r == PENDING) {
        reply(pu8Buffer, "#NAK");
        finish_measure(PENDING, 0);
      } else {
        measured_reply(pu8Buffer, transducer ? "Transducer Water Test " : "Speed Water Test ", r, v);
        // These limits enter the record only after a pass, unlike those for speed and voltage,
        // which are stored before the measurement.
        if (r == PASS) {
          (transducer ? s.params.s16MaxTransducerTemp : s.params.s16MaxPaddleWheelTemp) = s16(p[1]);
          (transducer ? s.params.s16MinTransducerTemp : s.params.s16MinPaddleWheelTemp) = s16(p[2]);
        }
        finish_measure(r, v);
      }
      redraw();
      break;
    }
    case TESTING_BATTERY_VOLTAGE: {
      scan();
      set_test(TESTING_BATTERY_VOLTAGE);
      set_result(PENDING);
      s.params.s16MaxVoltage = s16(p[1]);
      s.params.s16MinVoltage = s16(p[2]);
      H_COPROC_vReadAdcInputs();
      U32 v = 0;
      TEST_RESULT r = measure(
          p[3], [&] { return H_INLINETEST_eBatteryVoltage(&v, static_cast<U32>(p[1]), static_cast<U32>(p[2])); });
      // No reading within the time limit counts as a failure here, whereas the speed and
      // temperature tests answer PENDING with a text of their own.
      if (r == PENDING) r = FAIL;
      measured_reply(pu8Buffer, "Battery Test ", r, v);
      finish_measure(r, v);
      redraw();
      break;
    }
    case TESTING_NAND_MAP:
      T_INLINETEST_vRunNandMapTest(pu8Buffer, "NAND Map Test ");
      break;
    case TESTING_NAND_SIM:
      T_INLINETEST_vRunNandMapTest(pu8Buffer, "NAND Simulator Test ");
      break;
    case TESTING_INTERNAL_GPS: {
      scan();
      set_test(TESTING_INTERNAL_GPS);
      set_result(PENDING);
      s.params.s16SatelliteNo = s16(p[1]);
      s.params.s16MinCNOvalue = s16(p[2]);
      s.params.s16MaxCNOvalue = s16(p[3]);
      U32 v = 0;
      const TEST_RESULT r =
          H_INLINETEST_eTestGPS(&v, static_cast<U32>(p[3]), static_cast<U32>(p[2]), static_cast<U32>(p[1]));
      measured_reply(pu8Buffer, "GPS Test ", r, v);
      finish_measure(r, v);
      redraw();
      break;
    }
    case TESTING_MMC:
    case TESTING_IF_MMC_CARD_PRESENT: {
      scan();
      // Checked before the cast to unsigned. Slot 0 is reported as left and slot 1 as right; a
      // missing field means slot 0. On refusal the current test and result stay untouched.
      if (p[1] < 0 || p[1] > 1) {
        reply(pu8Buffer, "#NAK");
        break;
      }
      const U32 slot = static_cast<U32>(p[1]);
      set_test(static_cast<TEST_TYPE>(number));
      set_result(PENDING);
      const char* words = "Fail";
      TEST_RESULT r = FAIL;
      if (number == TESTING_MMC) {
        const U32 result = H_INLINETEST_eTestMMC(slot);
        r = result == 1 ? PENDING : result == 2 ? PASS : FAIL;
        words = result == 1   ? "Fail Card not Found"
                : result == 2 ? "Pass"
                : result == 3 ? "Fail on write"
                              : "Fail on read";
        MutexGuard lock(RES_INLINETEST);
        s.u32MmcResult = result;
      } else {
        r = H_INLINETEST_eTestMMCCardPresent(slot);
        words = r == PASS ? "Pass" : r == PENDING ? "Fail Card Still in Unit" : "Fail";
      }
      {
        MutexGuard lock(RES_INLINETEST);
        s.u32MmcSlot = slot;
        s.eTestResult = r;
        // A passed card test ends here, but the check for a removed card stays the current test
        // even after a pass.
        if (r == PASS && number == TESTING_MMC) s.eCurrentTest = WAITING_FOR_TEST;
      }
      char head[64];
      std::snprintf(head, sizeof head, "MMC Test %s", words);
      std::snprintf(text, INLINETEST_BUFFER_BYTES, "%s in %sslot", head, slot == 0 ? "Left " : "Right ");
      redraw();
      break;
    }
    case TESTING_EXTERNAL_NMEA:
      set_test(TESTING_EXTERNAL_NMEA);
      set_result(PENDING);
      external_nmea_test(pu8Buffer);
      redraw();
      break;
    case TEST_SONAR_TUNING:
      sonar_tuning(pu8Buffer, p, scan());
      redraw();
      break;
    case TESTING_FINISHED_PASS:
      T_INLINETEST_vRunTestsPassed(pu8Buffer);
      break;
    case TESTING_FINISHED_FAIL:
      T_INLINETEST_vRunTestsFailed(pu8Buffer);
      break;
    case TESTING_MFI:
      set_test(TESTING_MFI);
      mfi_test(pu8Buffer);
      redraw();
      break;
    case TESTING_BLUETOOTH:
      set_test(TESTING_BLUETOOTH);
      set_result(PENDING);
      bluetooth_test(pu8Buffer);
      redraw();
      break;
    default:
      // Not a test of this unit: the argument goes back unchanged.
      break;
  }
  return TRUE;
}

void T_INLINETEST_vRunNandMapTest(U8* pu8Buffer, const char* pcTitle) {
  char* text = reinterpret_cast<char*>(pu8Buffer);
  // The number is read before the text is split, and both paths point into the command buffer. The
  // check must therefore finish before the reply is written over them.
  const long number = std::strtol(text, nullptr, 10);
  char* f[SCAN_FIELDS] = {};
  const int n = scan_strs(text, f);
  set_test(static_cast<TEST_TYPE>(number));
  set_result(PENDING);
  const TEST_RESULT r = H_INLINETEST_eCheckNand(n > 1 ? f[1] : "", n > 2 ? f[2] : "",
                                                n > 3 && std::strcmp(f[3], "1") == 0 ? TRUE : FALSE);
  finish_measure(r, 0);
  std::snprintf(text, INLINETEST_BUFFER_BYTES, "%s%s", pcTitle, r == PASS ? "Pass " : "Fail ");
  redraw();
}

void T_INLINETEST_vRunTestsPassed(U8* pu8Buffer) {
  TASK_STATE& s = state();
  if (s.eTestControl == PC_DRIVEN_TEST) {
    U32 passed = 0;
    H_DATABASE_bFetchU32(FOURCC("STTP"), &passed, nullptr, nullptr);
    // Adds one bit to the stored value, so bits set earlier survive. If the fetch delivers
    // nothing, the variable is still 0 and only this bit is written.
    passed |= 0x40000000u;
    H_DATABASE_bUpdateEverythingU32(FOURCC("STTP"), passed, P_TESTMODE, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s.u32PassedTests = passed;
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    store_record();
    reply(pu8Buffer, "#ACK");
  }
  // The final screen appears for either kind of control; storing the results and replying happen
  // only when the station drives the test.
  set_test(TESTING_FINISHED_PASS);
  redraw();
}

void T_INLINETEST_vRunTestsFailed(U8* pu8Buffer) {
  // The stored "STTP" value is left alone, so an earlier pass bit is not cleared. The parameter
  // record is saved as it is after a pass, and "#NAK" tells the station that the run failed.
  if (state().eTestControl == PC_DRIVEN_TEST) {
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
    store_record();
    reply(pu8Buffer, "#NAK");
  }
  set_test(TESTING_FINISHED_FAIL);
  redraw();
}

void T_INLINETEST_vReportPodTest(U32 u32Result, U32 u32Position) {
  char line[48];
  switch (u32Result) {
    case 1:
      T_INLINETEST_vSendString("PASS");
      break;
    case 2:
      T_INLINETEST_vSendString("FAILED - timeout");
      break;
    case 3:
      T_INLINETEST_vSendString("FAILED - not enough parameters");
      break;
    case 4:
      T_INLINETEST_vSendString("FAILED - FAULT or OVERTEMP");
      break;
    case 5:
      std::snprintf(line, sizeof line, "Encoder Count = %d", static_cast<int>(u32Position));
      T_INLINETEST_vSendString(line);
      break;
    default:
      break;
  }
}

// ---- Timer and keys ----

void T_INLINETEST_vTimerWork() {
  TASK_STATE& s = state();
  switch (s.eCurrentTest) {
    case TESTING_KEYPAD:
      T_INLINETEST_vSendString("Fail--Timeout occured");
      redraw();
      break;
    case TESTING_DISPLAY: {
      MutexGuard lock(RES_INLINETEST);
      ++s.s32DisplayNextColor;
    }
      // The lock on the colour counter ends with the braces above, before the screen is asked to
      // redraw.
      redraw();
      redraw();
      break;
    case TESTING_BACK_LIGHT:
      if (s.s32BacklightStepsLeft > 0) {
        H_INLINETEST_eTestBackLight();
        MutexGuard lock(RES_INLINETEST);
        --s.s32BacklightStepsLeft;
      }
      // Once the last step is done the timer stops, but the test stays current and waits for the
      // operator's key.
      if (s.s32BacklightStepsLeft <= 0) stop_timer();
      redraw();
      break;
    case TESTING_BUZZER:
      L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
      redraw();
      break;
    case TESTING_SONAR:
      sonar_tick();
      break;
    default:
      redraw();
      break;
  }
}

// Called under RES_INLINETEST.
void T_INLINETEST_vHandleTestKey(const MSG_KEY_CHANGE* pKey) {
  TASK_STATE& s = state();
  // Menu and exit count only on the press, so their release does not answer a test twice. Menu
  // means pass and exit means fail, and the verdict is sent as a line of its own because the
  // command was answered long before.
  const bool pressed = pKey->state == KEY_DOWN;
  const bool menu = pressed && pKey->key == KEY_BIT_MENU;
  const bool exit = pressed && pKey->key == KEY_BIT_EXIT;
  switch (s.eCurrentTest) {
    case TESTING_KEYPAD:
      H_INLINETEST_vHandleKeypadTest(pKey, &s.eCurrentKey, s.acLastKeyAction, s.acPrevKeyAction);
      T_INLINETEST_vSendString(s.acLastKeyAction);
      // The steps run from 0 to 25, one for each press and release, so a value of 26 means that
      // all keys have been seen. Stopping the timer keeps the timeout message from following the
      // pass.
      if (s.eCurrentKey > TESTING_KEY_CURSOR_WEST_UP) {
        s.acLastKeyAction[0] = '\0';
        s.acPrevKeyAction[0] = '\0';
        s.eCurrentTest = WAITING_FOR_TEST;
        stop_timer();
        T_INLINETEST_vSendString("Pass");
      }
      break;
    case TESTING_DISPLAY:
      if (menu || exit) {
        T_INLINETEST_vSendString(menu ? "Pass" : "Fail");
        s.eCurrentTest = WAITING_FOR_TEST;
        // Resets the fixed colour and the splash mode, which would otherwise carry over into the
        // next display test, since starting one sets only the mode it was asked for.
        s.s32DisplayColor = -1;
        s.s32DisplaySplash = 0;
        stop_timer();
        good_click();
      } else if (pressed) {
        bad_click();
      }
      break;
    case TESTING_BACK_LIGHT:
      if (menu) {
        // A pass is accepted only after all brightness steps have been shown; until then the menu
        // key gives the error click. A fail is accepted at any time and must stop the timer, as
        // steps may remain.
        if (s.s32BacklightStepsLeft <= 0) {
          T_INLINETEST_vSendString("Pass");
          s.eCurrentTest = WAITING_FOR_TEST;
          good_click();
        } else {
          bad_click();
        }
      } else if (exit) {
        T_INLINETEST_vSendString("Fail");
        s.eCurrentTest = WAITING_FOR_TEST;
        stop_timer();
        good_click();
      } else if (pressed) {
        bad_click();
      }
      break;
    case TESTING_BUZZER:
    case TEST_SONAR_TUNING:
      if (menu || exit) {
        T_INLINETEST_vSendString(menu ? "Pass" : "Fail");
        s.eCurrentTest = WAITING_FOR_TEST;
        stop_timer();
        good_click();
      } else if (pressed) {
        bad_click();
      }
      break;
    default:
      if (menu) bad_click();
      break;
  }
}

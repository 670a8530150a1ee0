// The process task's pipeline, one ping at a time: descriptors given back,
// columns scheduled, the sonar switch, the keel offset, the bottom search
// window and the depth items, the ping period, and the playback scroll state.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_queue.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/u_ping.h"
#include "fake_sonar_db.h"
#include "sonar_hook_double.h"
#include "support/svc_fixture.h"

namespace {

struct Window {
  U32 start = 0, end = 0, calls = 0, echoUs = 0;
};
Window g_window;

U32 find_depth_double(PING_DESCRIPTOR*, U32 start, U32 end) {
  g_window.start = start;
  g_window.end = end;
  ++g_window.calls;
  return g_window.echoUs;
}

// The tests give messages straight to T_N_PROCESS_bHandleMessage in the test thread, so a ping has
// been dealt with when post() returns. The ping task is started too, since it owns the twelve
// descriptors that live_ping() takes and the process task gives back; a count of 12 on Q_PING
// means that none was lost.
class ProcessTask : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    db.install();
    hooks.install();
    T_N_PROCESS_vSetBottomFinderForTests(find_depth_double);
    g_window = Window{};
    T_N_PING_vResetSettingsForTests();
    U_PING_vResetForTests();
    T_N_PING_vResetForTests();
    T_N_PROCESS_vResetForTests();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    T_N_PING_vStart();
    T_N_PROCESS_vStart();
    // No test here reads M_PING, so whatever the two starts posted there is freed at once.
    drain_ping_mailbox();
  }
  void TearDown() override {
    T_N_PING_vResetForTests();
    T_N_PROCESS_vResetForTests();
    hooks.uninstall();
    T_N_PROCESS_vSetBottomFinderForTests(nullptr);
    db.uninstall();
    svc_clock::use_real();
  }
  static void drain_ping_mailbox() {
    while (MSGHEADER* h = L_MBOX_Receive(M_PING)) H_MEMORY_vDumpMail(h);
  }
  void notice(FOURCHARID id, U32 value) {
    db.set(id, value);
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = id;
    m->dbValue.u32Val = value;
    m->bValid = TRUE;
    EXPECT_TRUE(T_N_PROCESS_bHandleMessage(&m->Header.msghdr));
  }
  // A descriptor from the queue filled as a live ping: samples 1 to 200 over and over.
  PING_DESCRIPTOR* live_ping(BEAM beam, U8 cycles = 10, U32 samples = 1000) {
    PING_DESCRIPTOR* p = T_N_PING_pTakeDescriptor();
    p->Beam = beam;
    p->u8TransmitCycles = cycles;
    p->u32NumberOfSamples = samples;
    p->u32SamplePeriodMicroSeconds = 26;
    p->u32TransmitFrequencyHertz = beam == BEAM_200KHZ ? 200000 : 83000;
    p->u8Transducer = 1;
    p->bSimulated = FALSE;
    // Within the ping no sample is 0 and neighbours differ, so a shift of a few samples shows and
    // zeros mark filled-in places. The whole buffer is written because descriptors come round
    // again with old data.
    for (U32 i = 0; i < MAX_SAMPLES_PER_PING; ++i)
      p->pu8RawSonarData[i] = i < samples ? static_cast<U8>(i % 200 + 1) : 0;
    // A marker: a 7 still here after post() tells that the ping was not worked on.
    std::fill(p->pu8TvgdData, p->pu8TvgdData + MAX_SAMPLES_PER_PING, 7);
    return p;
  }
  // The ping as its message arrives.
  static void post(PING_DESCRIPTOR* p) {
    auto* m = static_cast<PING_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(PING_MESSAGE)));
    m->header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    m->pReturnDescriptor = p;
    // The handler takes the message over and gives the descriptor back. The tests go on reading p
    // afterwards, which holds as long as no later live_ping() takes the same descriptor and
    // refills it.
    EXPECT_TRUE(T_N_PROCESS_bHandleMessage(&m->header.msghdr));
  }

  FakeSonarDb& db = FakeSonarDb::instance();
  SonarHookDouble& hooks = SonarHookDouble::instance();
};

TEST_F(ProcessTask, RegistrationPublishesTheMailboxAndTheDefaults) {
  EXPECT_EQ(db.get(FOURCC("TSNR")), static_cast<U32>(M_PROCESS));
  EXPECT_EQ(db.get(FOURCC("BDEP")), FOURCC("IDEP"));
  EXPECT_EQ(db.get(FOURCC("SSNF")), 25u);
  EXPECT_EQ(db.get(FOURCC("SEAF")), 3u);
  EXPECT_EQ(db.get(FOURCC("SSDB")), 1637u);
  EXPECT_EQ(db.item(FOURCC("CSRB")).priority, 16u);
  EXPECT_EQ(T_N_PROCESS_u32NoiseFilterValue(), 25u);
  for (const char* name : {"SSEN", "CSRE", "CCST", "SSWA", "SEAS", "SACG", "CVEW"}) {
    EXPECT_TRUE(db.subscribed(MAKE_FOURCHARID(name[0], name[1], name[2], name[3]))) << name;
  }
  EXPECT_EQ(db.send_all_calls(), 2);  // the ping task's and the process task's
}

TEST_F(ProcessTask, NoiseFilterMenuValuesMapToTheirStrengths) {
  // Strengths come in two steps: 25 and 50 give 25, 75 and 100 give 75. A value off the menu, here
  // 60, counts as no filter rather than as the nearest step.
  const U32 menu[] = {0, 25, 50, 75, 100, 60};
  const U32 strength[] = {0, 25, 25, 75, 75, 0};
  for (size_t i = 0; i < 6; ++i) {
    notice(FOURCC("SSNF"), menu[i]);
    EXPECT_EQ(T_N_PROCESS_u32NoiseFilterValue(), strength[i]) << menu[i];
  }
}

TEST_F(ProcessTask, APingWithoutTransmitCyclesIsGivenBackWithoutColumnsOutsidePlayback) {
  PING_DESCRIPTOR* p = live_ping(BEAM_200KHZ, 0);
  post(p);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  EXPECT_TRUE(hooks.columns_added().empty());
  // Without transmit cycles the ping goes back before the bottom search as well as before the
  // columns.
  EXPECT_EQ(g_window.calls, 0u);
  // In playback it still scrolls its column.
  notice(FOURCC("CCST"), STATE_PLAYBACK);
  post(live_ping(BEAM_200KHZ, 0));
  ASSERT_EQ(hooks.columns_added().size(), 1u);
  EXPECT_EQ(hooks.columns_added()[0].beam, BEAM_200KHZ);
  // An ordinary ping schedules its columns.
  notice(FOURCC("CCST"), STATE_NORMAL_RUN);
  post(live_ping(BEAM_LOW_FREQUENCY, 12));
  ASSERT_EQ(hooks.columns_added().size(), 2u);
  EXPECT_EQ(hooks.columns_added()[1].beam, BEAM_LOW_FREQUENCY);
  EXPECT_EQ(hooks.columns_added()[1].transducer, 1u);
  EXPECT_EQ(T_N_PING_u32DescriptorsOut(), 0u);
}

TEST_F(ProcessTask, SonarOffDeletesTheDepthAndReturnsPingsUntouched) {
  db.set_float(FOURCC("IDEP"), 12.0f);
  notice(FOURCC("SSEN"), 0);
  EXPECT_FALSE(db.has(FOURCC("IDEP")));
  EXPECT_EQ(db.removed(), (std::vector<FOURCHARID>{FOURCC("IDEP")}));
  PING_DESCRIPTOR* p = live_ping(BEAM_200KHZ);
  const std::vector<U8> raw(p->pu8RawSonarData, p->pu8RawSonarData + 1000);
  post(p);
  EXPECT_EQ(std::vector<U8>(p->pu8RawSonarData, p->pu8RawSonarData + 1000), raw);
  EXPECT_EQ(p->pu8TvgdData[10], 7);
  EXPECT_EQ(p->u32NumberOfSamples, 1000u);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  EXPECT_TRUE(hooks.columns_added().empty());
  notice(FOURCC("SSEN"), 1);
  post(live_ping(BEAM_200KHZ));
  EXPECT_EQ(hooks.columns_added().size(), 1u);
}

TEST_F(ProcessTask, KeelOffsetMovesTheSamplesByItsSampleCount) {
  struct Case {
    float offset;
    S32 shift;  // samples, deeper when positive
  };
  // 0.5 m at 1463 m/s: 683 us, 26 samples; 0.03 m and less: nothing.
  const Case cases[] = {{0.03f, 0}, {-0.03f, 0}, {0.0f, 0}, {0.5f, 26}, {-0.5f, -26}};
  for (const Case& c : cases) {
    db.set_float(FOURCC("SDPO"), c.offset);
    PING_DESCRIPTOR* p = live_ping(BEAM_200KHZ);
    // The shift is done in the ping's own buffer, so the comparison needs a copy from before.
    std::vector<U8> before(p->pu8RawSonarData, p->pu8RawSonarData + 1000);
    post(p);
    // The echo travels both ways: 2 x 0.5 m / 1463 m/s is 683 us, or 26 periods of 26 us. A
    // positive offset makes the ping 1026 samples long with 26 zeros in front; a negative one
    // drops the first 26, leaves 974 and zeroes the tail.
    EXPECT_EQ(p->u32NumberOfSamples, static_cast<U32>(1000 + c.shift)) << c.offset;
    const U8* raw = p->pu8RawSonarData;
    if (c.shift >= 0) {
      for (S32 i = 0; i < c.shift; ++i) EXPECT_EQ(raw[i], 0) << c.offset;
      for (S32 i = 0; i < 1000; ++i) ASSERT_EQ(raw[i + c.shift], before[i]) << c.offset << " at " << i;
    } else {
      const S32 n = -c.shift;
      for (S32 i = 0; i < 1000 - n; ++i) ASSERT_EQ(raw[i], before[i + n]) << c.offset << " at " << i;
      for (S32 i = 1000 - n; i < 1000; ++i) EXPECT_EQ(raw[i], 0) << c.offset;
    }
    // A positive offset is recorded in feet even when it is too small to move a sample: 0.03 m
    // gives 0.098 with no shift, 0.5 m gives 1.64. Negative ones are recorded as 0.
    EXPECT_FLOAT_EQ(p->fDepthOffsetFeet, c.offset > 0 ? c.offset * 3.2808333f : 0.0f);
  }
}

TEST_F(ProcessTask, KeelOffsetsBeyondThePingEmptyIt) {
  db.set_float(FOURCC("SDPO"), 2000.0f);  // beyond 89000 samples
  PING_DESCRIPTOR* p = live_ping(BEAM_200KHZ);
  post(p);
  // 2 x 2000 m / 1463 m/s is about 2.73 s, over 105000 samples of 26 us. The count stops at the
  // buffer's 89000 and the echoes are pushed out, leaving zeros.
  EXPECT_EQ(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING);
  EXPECT_EQ(p->pu8RawSonarData[500], 0);
  db.set_float(FOURCC("SDPO"), -1.0f);  // 53 samples, more than the ping holds
  p = live_ping(BEAM_200KHZ, 10, 40);
  post(p);
  // Dropping 53 of 40 samples must end at 0; the count is unsigned, and a plain subtraction would
  // wrap to a huge number.
  EXPECT_EQ(p->u32NumberOfSamples, 0u);
  EXPECT_EQ(p->pu8RawSonarData[10], 0);
}

TEST_F(ProcessTask, BottomSearchWindowAndTheDepthItems) {
  struct Case {
    BEAM beam;
    U32 water;
    float lowerRange;
    U32 samples;
    U32 start;
    FOURCHARID item;
  };
  // Start times are two-way, 2000000 x metres / 1463 in microseconds: 1220000 is 0.61 m, or 833
  // us, and 6096000 is 3.048 m, or 4166 us. In deep salt water a lower range of 100 moves the
  // start to 5 m and 1000 to 22 m. The 4000-sample ping listens for 104000 us, about 76 m or 250
  // ft, which takes it past the 200 ft mark.
  const Case cases[] = {
      {BEAM_200KHZ, WATER_FRESH, 0.0f, 1000, 1220000u / 1463, FOURCC("IDE2")},
      {BEAM_LOW_FREQUENCY, WATER_SALT_SHALLOW, 0.0f, 1000, 1220000u / 1463, FOURCC("IDE8")},
      {BEAM_200KHZ, WATER_SALT_DEEP, 100.0f, 1000, static_cast<U32>(5.0f * 2000000.0f / 1463.0f), FOURCC("IDE2")},
      {BEAM_200KHZ, WATER_SALT_DEEP, 1000.0f, 1000, static_cast<U32>(22.0f * 2000000.0f / 1463.0f), FOURCC("IDE2")},
      {BEAM_200KHZ, WATER_SALT_DEEP, 0.0f, 1000, 1220000u / 1463, FOURCC("IDE2")},
      {BEAM_200KHZ, WATER_SALT_DEEP, 0.0f, 4000, 6096000u / 1463, FOURCC("IDE2")},  // past 200 ft
  };
  g_window.echoUs = 13672;  // 10.0 m
  for (const Case& c : cases) {
    notice(FOURCC("SSWA"), c.water);
    notice(FOURCC("SSLD"), sonar_svc::float_bits(c.lowerRange));
    post(live_ping(c.beam, 10, c.samples));
    EXPECT_NEAR(g_window.start, c.start, 1) << c.water << " " << c.lowerRange;
    EXPECT_EQ(g_window.end, c.samples * 26);
    const FakeSonarDb::Item it = db.item(c.item);
    EXPECT_NEAR(sonar_svc::bits_float(it.value), 1463 * 5e-7 * 13672, 1e-4);  // 10.001 m
    EXPECT_EQ(it.type, static_cast<U32>(D_DEPTH));
  }
  // Imaging beams find no bottom here.
  const U32 calls = g_window.calls;
  post(live_ping(BEAM_SIDE_LEFT));
  EXPECT_EQ(g_window.calls, calls);
}

TEST_F(ProcessTask, PingPeriodIsTheRunningMeanOfSixtyFourAndRestartsOnAJump) {
  // 130 enters the mean with a weight of one in 64: (63 x 100 + 130) / 64 = 100.47, stored as 100.
  // 400 is too far off to be averaged and becomes the new mean at once.
  const U32 gaps[] = {100, 100, 100, 130, 400};
  const U32 mean[] = {100, 100, 100, 100, 400};
  post(live_ping(BEAM_200KHZ));  // the first period runs from 0: a jump
  for (size_t i = 0; i < 5; ++i) {
    svc_clock::advance_ms(gaps[i]);
    post(live_ping(BEAM_200KHZ));
    EXPECT_EQ(db.get(FOURCC("CSPT")), mean[i]) << i;
  }
  // Low-frequency pings do not count.
  svc_clock::advance_ms(10);
  post(live_ping(BEAM_LOW_FREQUENCY));
  EXPECT_EQ(db.get(FOURCC("CSPT")), 400u);
}

TEST_F(ProcessTask, FirstPingOnlyStartsThePeriodWhateverTheUptime) {
  // The machine has been up a long while when the first ping comes.
  svc_clock::advance_ms(477211);
  post(live_ping(BEAM_200KHZ));
  // A period needs two 200 kHz pings; the 477211 ms on the clock must not be published as one.
  EXPECT_FALSE(db.has(FOURCC("CSPT")));
  EXPECT_EQ(0u, T_N_PROCESS_u32PingPeriodAverage());
  // A low-frequency ping starts nothing.
  svc_clock::advance_ms(40);
  post(live_ping(BEAM_LOW_FREQUENCY));
  EXPECT_FALSE(db.has(FOURCC("CSPT")));
  svc_clock::advance_ms(110);
  post(live_ping(BEAM_200KHZ));
  // 40 + 110 ms: the low-frequency ping in between did not move the starting point.
  EXPECT_EQ(150u, db.get(FOURCC("CSPT")));
  EXPECT_EQ(150u, T_N_PROCESS_u32PingPeriodAverage());
  svc_clock::advance_ms(150);
  post(live_ping(BEAM_200KHZ));
  EXPECT_EQ(150u, db.get(FOURCC("CSPT")));
}

TEST_F(ProcessTask, AfterTheScrollTurnsInPlaybackSevenPingsFillWithoutColumns) {
  notice(FOURCC("CCST"), STATE_PLAYBACK);
  auto mode = [&](U32 m) {
    auto* msg = static_cast<MSG_NEW_PLAYBACK_STATE*>(H_MEMORY_pvMalloc(sizeof(MSG_NEW_PLAYBACK_STATE)));
    msg->header.Cmd = CMD_ID_NEW_PLAYBACK_STATE;
    msg->u32NewPlaybackState = m;
    T_N_PROCESS_bHandleMessage(&msg->header.msghdr);
  };
  // Forward comes first, so that the reverse that follows is a turn and not just the first mode
  // heard.
  mode(PLAYBACK_MODE_FORWARD);
  EXPECT_FALSE(T_N_PROCESS_bReverseScroll());
  mode(PLAYBACK_MODE_4XREVERSE);
  EXPECT_TRUE(T_N_PROCESS_bReverseScroll());
  EXPECT_EQ(T_N_PROCESS_u32RefillAccumulatorBeams(), PROCESS_REFILL_PINGS);
  for (U32 i = 0; i < PROCESS_REFILL_PINGS; ++i) post(live_ping(BEAM_200KHZ));
  EXPECT_TRUE(hooks.columns_added().empty());
  post(live_ping(BEAM_200KHZ));
  EXPECT_EQ(hooks.columns_added().size(), 1u);
  // In reverse playback the depth is not published.
  EXPECT_FALSE(db.has(FOURCC("IDE2")));
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
}

TEST_F(ProcessTask, BlankScrollAddsAnEmptyColumnOfItsBeamOnly) {
  // Beam 7 is refused and adds nothing; the one column comes from beam 3. No ping stands behind
  // it, hence transducer 0.
  for (BEAM b : {BEAM(3), BEAM(7)}) {
    auto* m = static_cast<MSG_BLANK_SCROLL_PING*>(H_MEMORY_pvMalloc(sizeof(MSG_BLANK_SCROLL_PING)));
    m->header.Cmd = CMD_ID_BLANK_SCROLL_PING;
    m->Beam = b;
    T_N_PROCESS_bHandleMessage(&m->header.msghdr);
  }
  ASSERT_EQ(hooks.columns_added().size(), 1u);
  EXPECT_EQ(hooks.columns_added()[0].beam, 3);
  EXPECT_EQ(hooks.columns_added()[0].transducer, 0u);
}

TEST_F(ProcessTask, EachPingLandsInItsAccumulatorAndABlankScrollEmptiesIt) {
  post(live_ping(BEAM_200KHZ, 10, 1000));
  post(live_ping(BEAM_LOW_FREQUENCY, 10, 600));
  EXPECT_EQ(T_N_PROCESS_accumulator(BEAM_200KHZ).u32NumberOfSamples[0], 1000u);
  EXPECT_EQ(T_N_PROCESS_accumulator(BEAM_LOW_FREQUENCY).u32RtsSamples, 600u);
  auto* m = static_cast<MSG_BLANK_SCROLL_PING*>(H_MEMORY_pvMalloc(sizeof(MSG_BLANK_SCROLL_PING)));
  m->header.Cmd = CMD_ID_BLANK_SCROLL_PING;
  m->Beam = BEAM_200KHZ;
  T_N_PROCESS_bHandleMessage(&m->header.msghdr);
  BOOLEAN noise = FALSE;
  // Null buffers of size 0 ask for the accumulator's state without fetching samples. The blank
  // scroll named the 200 kHz beam, so the low-frequency data is still there and still new.
  EXPECT_EQ(
      T_N_PROCESS_eGetDataForDisplay(BEAM_200KHZ, nullptr, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, FALSE, &noise),
      ACCUMULATOR_HAD_NO_DATA);
  EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_LOW_FREQUENCY, nullptr, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0,
                                           FALSE, &noise),
            ACCUMULATOR_HAD_NEW_DATA);
}

// A transducer without imaging can still ping beams 2 to 4 on the 2D path;
// those pings are not searched for fish (the fish search takes beams 0 and 1
// only, and any other beam would end the unit).
TEST_F(ProcessTask, NonImagingPingsOfBeamsTwoToFourAreNotSearchedForFish) {
  for (BEAM b : {BEAM_SIDE_LEFT, BEAM_SIDE_RIGHT, BEAM_DOWN_IMAGING}) {
    PING_DESCRIPTOR* p = live_ping(b);
    // live_ping() does not set this field, so it would otherwise hold what the descriptor's last
    // use left.
    p->u8PeakNoiseLevel = 0;
    post(p);
    EXPECT_EQ(T_N_PROCESS_accumulator(b).u32RtsSamples, 1000u) << int(b);
  }
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
}

TEST_F(ProcessTask, ARecordingThatCannotStartTurnsTheSwitchBackOff) {
  // notice() has put 1 in CSRE; the handler writes 0 back when the files cannot be opened, so that
  // the item matches the real state.
  notice(FOURCC("CSRE"), 1);  // the card's hook refuses
  EXPECT_FALSE(T_N_PROCESS_bRecording());
  EXPECT_EQ(db.get(FOURCC("CSRE")), 0u);
  hooks.table.openSonarFiles = [] { return TRUE; };
  notice(FOURCC("CSRE"), 1);
  EXPECT_TRUE(T_N_PROCESS_bRecording());
  post(live_ping(BEAM_200KHZ));
  EXPECT_EQ(hooks.saved, 1);
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_SHUTDOWN;
  // Shutdown returns FALSE, the sign to stop handling messages, and also ends the recording.
  EXPECT_FALSE(T_N_PROCESS_bHandleMessage(&m->msghdr));
  EXPECT_FALSE(T_N_PROCESS_bRecording());
}

TEST_F(ProcessTask, ImagingFrequenciesTheModelLacksAreRefusedWithALogLine) {
  // The expected outcome is taken from the model's own beam mask, so the test holds with or
  // without support for these frequencies. A bit of 0 stands for the value that is accepted
  // whatever the mask says.
  const U32 model = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  struct Case {
    FOURCHARID value;
    U32 bit;
    const char* refusal;
  };
  const Case cases[] = {{FOURCC("SSF3"), BEAM_MASK_SI_262KHZ, "262kHz not supported"},
                        {FOURCC("SSF5"), BEAM_MASK_SI_800KHZ, "800kHz not supported"},
                        {FOURCC("SSF4"), 0, nullptr}};
  for (const Case& c : cases) {
    const FOURCHARID before = T_N_PROCESS_fcidDIFreq();
    ::testing::internal::CaptureStdout();
    notice(FOURCC("SDIF"), c.value);
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (c.bit != 0 && (model & c.bit) == 0) {
      EXPECT_NE(out.find(c.refusal), std::string::npos) << out;
      EXPECT_EQ(T_N_PROCESS_fcidDIFreq(), before);
    } else {
      EXPECT_NE(out.find("value OK YDIF/SDIF"), std::string::npos) << out;
      EXPECT_EQ(T_N_PROCESS_fcidDIFreq(), c.value);
    }
  }
}

TEST_F(ProcessTask, BeamSelectionFollowsTheSourceChirpSwitch) {
  notice(FOURCC("SSSV"), 0);
  EXPECT_EQ(T_N_PROCESS_beamSelected(), 0);
  notice(FOURCC("SCFE"), 1);
  notice(FOURCC("SSSV"), 1);  // ignored while the source chirp is on
  // Switching the source chirp does not itself change the beam: it stays 0 until SCFT brings 12,
  // and 12 stays after the switch goes off.
  EXPECT_EQ(T_N_PROCESS_beamSelected(), 0);
  notice(FOURCC("SCFT"), 12);
  EXPECT_EQ(T_N_PROCESS_beamSelected(), 12);
  notice(FOURCC("SCFE"), 0);
  notice(FOURCC("SCFT"), 11);  // ignored while it is off
  EXPECT_EQ(T_N_PROCESS_beamSelected(), 12);
}

TEST_F(ProcessTask, APingOfAnUnknownBeamIsGivenBackAndRefused) {
  PING_DESCRIPTOR* p = live_ping(BEAM_200KHZ);
  p->Beam = 9;
  // More than the 89000 samples a buffer holds, on top of an unknown beam: the ping must be turned
  // away before either number is used, yet its descriptor still has to go back, or the queue would
  // stay one short.
  p->u32NumberOfSamples = 500000;
  post(p);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  EXPECT_TRUE(hooks.columns_added().empty());
}

}  // namespace

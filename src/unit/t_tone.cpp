/*
 * Plays buzzer bursts as a small state machine stepped by one timer. A burst accepted by play()
 * starts its first pulse; the TONE1 expiry silences it and times the gap, and the TONE2 expiry
 * starts the next pulse, the next repeat, or ends the burst. The current burst pointer, pulse
 * index and repeat count carry the state between wake-ups, and a null pointer means idle. Settings
 * arrive as database notices in the same mailbox as play requests, so both are handled in order on
 * one thread. T_TONE_vStart must run first, since it allocates the timer that playback uses.
 */
#include "unit/t_tone.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "board/h_tone.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "sonar/s_transducer_menus.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_tone";

// One pulse at the three pitches.
constexpr TONE_PULSE pulse(float high, float normal, float low, TICKS tone, TICKS space) {
  return TONE_PULSE{TONE_FREQUENCY{high, normal, low}, tone, space};
}

// The two leading numbers are the pulse count and the repeat count, in that order; the last one is
// the pause between repeats. This burst has 3 pulses played 2 times, 1000 apart.
constexpr TONE_BURST toneTestBurst = {
    3, 2, {pulse(2575, 1575, 875, 100, 0), pulse(1650, 650, 250, 200, 100), pulse(3500, 2500, 1500, 100, 0)}, 1000};
constexpr TONE_BURST toneStartBurst = {1, 1, {pulse(1500, 1000, 500, 50, 0)}, 0};
constexpr TONE_BURST toneKeyClickGood = {1, 1, {pulse(1390, 1010, 800, 70, 0)}, 0};
constexpr TONE_BURST toneKeyClickBad = {2, 1, {pulse(1390, 1010, 830, 70, 0), pulse(1330, 990, 800, 110, 0)}, 10};
constexpr TONE_BURST toneLargeFish = {1, 4, {pulse(4200, 2090, 1390, 40, 20)}, 0};
constexpr TONE_BURST toneSmallFish = {1, 2, {pulse(3670, 1390, 810, 40, 20)}, 0};
constexpr TONE_BURST toneGeneralAlert = {1, 3, {pulse(4140, 2070, 1380, 150, 50)}, 0};
constexpr TONE_BURST toneAlarmAlert = {1, 1, {pulse(4140, 2070, 1380, 150, 50)}, 0};

// Indexed by TONE_SEQUENCE; 0 is the custom tone.
constexpr const TONE_BURST* kStandard[NUM_STANDARD_TONES] = {
    nullptr,        &toneTestBurst, &toneStartBurst, &toneKeyClickGood, &toneKeyClickBad,
    &toneLargeFish, &toneSmallFish, &toneSmallFish,  &toneGeneralAlert, &toneAlarmAlert,
};

// One pass lasts 100 + 300 + 100 + 1000 = 1500, so 2 repeats give 3000. Only the repeat count is
// read from the burst: the durations are copied by hand and must be changed along with it.
static_assert(toneTestBurst.s32RepeatCount * (100 + 0 + 200 + 100 + 100 + 0 + 1000) == 3000);

constexpr SEMA kWaitList[] = {SEMA_MBOX_TONE,         SEMA_TIMER_TONE1,      SEMA_TIMER_TONE2,
                              SEMA_KEYCLICK_GOOD,     SEMA_KEYCLICK_BAD,     SEMA_FISH_ALARM_LARGE,
                              SEMA_FISH_ALARM_MEDIUM, SEMA_FISH_ALARM_SMALL, 0};

// Task state: the task's thread only (tests read it between wake-ups).
const TONE_BURST* s_pCurrentBurst = nullptr;
// Index of the pulse sounding, or of the next one once pulse_over has run.
U32 s_u32PulseSequence = 0;
// Repeats completed so far in the current burst.
S32 s_u32BurstSequence = 0;
TONE_PITCH s_eTonePitch = PITCH_NORMAL;
TONE_MODE s_eToneMode = TONE_MODE_ALL;
BOOLEAN s_bKeyclickOn = TRUE;
TIMER_INFO* s_pclkTimer1 = nullptr;
// Atomic because the stop request may come from a thread other than the loop's.
std::atomic<bool> s_stop{false};

// Texts and values are matched by position, and the menu registration passes their count as a
// literal 3, so an added choice needs all three changed.
const ARRAY_OF_STRING_PTRS* const kPitchTexts[] = {&Tone_High, &Tone_Medium, &Tone_Low};
constexpr U32 kPitchValues[] = {PITCH_HIGH, PITCH_NORMAL, PITCH_LOW};
const ARRAY_OF_STRING_PTRS* const kModeTexts[] = {&Tone_No_Sounds, &Tone_Alarms_Only, &Tone_All_Sounds};
constexpr U32 kModeValues[] = {TONE_MODE_SILENT, TONE_MODE_ALARMS_ONLY, TONE_MODE_ALL};

U32 pulses_of(const TONE_BURST* burst) {
  return burst->u32NumPulses > TONE_MAX_PULSES ? TONE_MAX_PULSES : burst->u32NumPulses;
}

// An item that cannot be fetched reads as FALSE, just like a stored 0.
BOOLEAN fetch_boolean(FOURCHARID id) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) != FALSE && v != 0 ? TRUE : FALSE;
}

// The mode of the ice setting: alarms only on the ice, every sound otherwise.
TONE_MODE ice_mode_default() { return fetch_boolean(FOURCC("SICE")) != FALSE ? TONE_MODE_ALARMS_ONLY : TONE_MODE_ALL; }

void subscribe(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_TONE, TRUE, FALSE, FALSE); }

float frequency_of(const TONE_PULSE& p) {
  switch (s_eTonePitch) {
    case PITCH_HIGH:
      return p.sFreq.fHigh;
    case PITCH_LOW:
      return p.sFreq.fLow;
    default:
      return p.sFreq.fNormal;
  }
}

void go_idle() {
  s_pCurrentBurst = nullptr;
  s_u32PulseSequence = 0;
  s_u32BurstSequence = 0;
}

// Starts the pulse at the current index, or closes the repeat when the index has reached the pulse
// count. With the test burst, indexes 0, 1 and 2 sound; index 3 makes the repeat counter 1 and
// starts the 1000 pause; after the second pass the counter is 2 and the task goes idle.
void T_TONE_vHandleTonePulseStart() {
  L_TIMER_Stop(s_pclkTimer1);
  if (s_pCurrentBurst == nullptr) return;
  if (s_u32PulseSequence < pulses_of(s_pCurrentBurst)) {
    const TONE_PULSE& p = s_pCurrentBurst->tone[s_u32PulseSequence];
    H_TONE_vStartTone(frequency_of(p));
    L_TIMER_Start(s_pclkTimer1, p.ticksToneDuration, 0, SEMA_TIMER_TONE1);
    return;
  }
  s_u32PulseSequence = 0;
  // The counter may wrap; a burst without end never compares it.
  s_u32BurstSequence = static_cast<S32>(static_cast<U32>(s_u32BurstSequence) + 1u);
  // The equality test is enough because the counter starts at 0 and rises by one, and play()
  // refuses finite counts below 1. The last repeat goes idle here without waiting for the pause
  // between bursts.
  if (s_pCurrentBurst->s32RepeatCount != TONE_REPEAT_FOREVER && s_u32BurstSequence == s_pCurrentBurst->s32RepeatCount) {
    go_idle();
    return;
  }
  L_TIMER_Start(s_pclkTimer1, s_pCurrentBurst->ticksSpaceBetweenBurstDuration, 0, SEMA_TIMER_TONE2);
}

// Replaces whatever plays and starts at the first pulse at once. A null or refused burst returns
// before any state changes, so the current one carries on. Callers decide beforehand whether the
// sound mode allows it and whether interrupting is acceptable.
void play(const TONE_BURST* burst) {
  if (burst == nullptr) return;
  if (burst->s32RepeatCount < 1 && burst->s32RepeatCount != TONE_REPEAT_FOREVER) {
    log_me("[%d]%s: a burst repeated %d times refused", __LINE__, "T_TONE", static_cast<int>(burst->s32RepeatCount));
    return;
  }
  // Too many pulses is only logged: the burst still plays, cut to the first TONE_MAX_PULSES. Zero
  // pulses is refused, as there would be nothing to sound.
  if (burst->u32NumPulses == 0 || burst->u32NumPulses > TONE_MAX_PULSES) {
    log_me("[%d]%s: a burst of %u pulses plays %u", __LINE__, "T_TONE", static_cast<unsigned>(burst->u32NumPulses),
           static_cast<unsigned>(pulses_of(burst)));
    if (burst->u32NumPulses == 0) return;
  }
  // The burst replaced may have left an expiry signalled: it must not step
  // the new one.
  L_TIMER_Stop(s_pclkTimer1);
  L_SEMA_SetPending(SEMA_TIMER_TONE1);
  L_SEMA_SetPending(SEMA_TIMER_TONE2);
  // Only the pointer is kept, so a custom burst must stay valid and unchanged until it ends or is
  // replaced.
  s_pCurrentBurst = burst;
  s_u32PulseSequence = 0;
  s_u32BurstSequence = 0;
  T_TONE_vHandleTonePulseStart();
}

void pulse_over() {
  H_TONE_vStopTone();
  L_TIMER_Stop(s_pclkTimer1);
  if (s_pCurrentBurst == nullptr) return;
  const U32 i = s_u32PulseSequence < TONE_MAX_PULSES ? s_u32PulseSequence : TONE_MAX_PULSES - 1;
  const TICKS space = s_pCurrentBurst->tone[i].ticksSpaceDuration;
  // A space of 0 becomes 1 tick, so the next step still comes through a TONE2 expiry. The index
  // may be raised after the timer starts because that expiry is handled by this same thread at a
  // later wake-up.
  L_TIMER_Start(s_pclkTimer1, space == 0 ? 1 : space, 0, SEMA_TIMER_TONE2);
  ++s_u32PulseSequence;
}

// Writes only the database; the pitch in force changes when the notice comes back through
// new_data.
void write_pitch(TONE_PITCH pitch) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("STON"), pitch, P_NORMAL, D_UNKNOWN, Tone_Alarm_Tone, DB_NEVER_EXPIRES);
}
void write_mode(TONE_MODE mode) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("STMD"), mode, P_NORMAL, D_UNKNOWN, Tone_Mode_Text, DB_NEVER_EXPIRES);
}

void new_data(const MESSAGE_NEW_DATA* m) {
  // An invalid notice leaves the last good setting in force.
  if (m->bValid == FALSE) return;
  const U32 v = m->dbValue.u32Val;
  switch (m->FourCharId) {
    case FOURCC("STMD"):
      s_eToneMode = static_cast<TONE_MODE>(v);
      break;
    case FOURCC("SICE"):
      // A change of the ice setting overrides the mode the user had chosen, in both directions.
      // The new mode applies here at once, and is written to the database before the NVRAM update
      // is signalled.
      s_eToneMode = v != 0 ? TONE_MODE_ALARMS_ONLY : TONE_MODE_ALL;
      write_mode(s_eToneMode);
      L_SEMA_Signal(SEMA_NVRAM_UPDATE);
      log_me("[%d]%s: ice mode change done", __LINE__, "T_TONE_vMain");
      break;
    case FOURCC("CKCK"):
      s_bKeyclickOn = v != 0 ? TRUE : FALSE;
      break;
    case FOURCC("STON"):
      if (v >= PITCH_HIGH && v <= PITCH_LOW) {
        // An unchanged pitch is ignored, so a repeated notice does not play the sample again.
        if (v != s_eTonePitch) {
          s_eTonePitch = static_cast<TONE_PITCH>(v);
          // A sample of the new pitch.
          if (s_eToneMode != TONE_MODE_SILENT) play(&toneTestBurst);
        }
      } else {
        // Out of range: 0 becomes High, anything else Low; the corrected
        // value comes back as a notice of its own.
        write_pitch(v == 0 ? PITCH_HIGH : PITCH_LOW);
      }
      break;
    default:
      break;
  }
}

void play_request(const MSG_PLAY_TONE* m) {
  // In alarms-only mode the request's own alarm flag decides, whichever tone it names. Silent mode
  // drops alarms too.
  if (s_eToneMode == TONE_MODE_ALARMS_ONLY && m->bAlarmTone == FALSE) return;
  if (s_eToneMode == TONE_MODE_SILENT) return;
  // A valid standard id wins over a custom tone sent in the same message.
  const TONE_BURST* burst = T_TONE_pStandardBurst(m->StandardToneID);
  if (burst == nullptr) burst = m->pCustomTone;
  if (burst == nullptr) return;  // nothing to play: what plays goes on
  play(burst);
}

void handle_message(MSGHEADER* msg) {
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
  switch (generic->Cmd) {
    case CMD_ID_PLAY_TONE:
      play_request(reinterpret_cast<const MSG_PLAY_TONE*>(msg));
      break;
    case CMD_ID_NEW_DATA:
      new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(msg));
      break;
    case CMD_ID_RESET_POS:
      // Both defaults go through the database, so they take effect by the notices that follow; the
      // mode depends on the ice setting.
      write_pitch(PITCH_NORMAL);
      write_mode(ice_mode_default());
      break;
    case CMD_ID_SHUTDOWN:
      H_TONE_vStopTone();
      break;
    default:
      break;
  }
}

}  // namespace

// The entries are copied one by one, so a semaphore added to kWaitList must be added here and the
// size raised, here and in the header.
const SEMA g_T_TONE_waitList[9] = {
    kWaitList[0], kWaitList[1], kWaitList[2], kWaitList[3], kWaitList[4], kWaitList[5], kWaitList[6], kWaitList[7], 0};

const TONE_BURST* T_TONE_pStandardBurst(TONE_SEQUENCE id) {
  // Id 0 and ids out of range give null, which callers take as the cue to use the custom tone.
  return id >= TONE_TEST && id < NUM_STANDARD_TONES ? kStandard[id] : nullptr;
}

// For the large fish tone: 4 x (40 + 20 + 0) = 240. The pause is counted once per repeat, the last
// one included.
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE tone_sequence, const TONE_BURST* ptone_burst) {
  const TONE_BURST* burst = T_TONE_pStandardBurst(tone_sequence);
  if (burst == nullptr) burst = ptone_burst;
  if (burst == nullptr) return 0;
  if (burst->s32RepeatCount == TONE_REPEAT_FOREVER) return 0xFFFFFFFFu;
  if (burst->s32RepeatCount < 1) return 0;
  // Summed in 64 bits so that long bursts cannot wrap at 32.
  U64 one = burst->ticksSpaceBetweenBurstDuration;
  for (U32 i = 0; i < pulses_of(burst); ++i)
    one += U64{burst->tone[i].ticksToneDuration} + burst->tone[i].ticksSpaceDuration;
  const U64 total = one * static_cast<U64>(burst->s32RepeatCount);
  // Capped one below 0xFFFFFFFF, which is reserved for a burst without end.
  return total >= 0xFFFFFFFFu ? 0xFFFFFFFEu : static_cast<U32>(total);
}

void T_TONE_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_TONE_vMain", static_cast<long>(syscall(SYS_gettid)));
  H_TONE_vInit();
  // A result other than FALSE is taken to mean that the name was already registered, and leads to
  // a reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TTON"), static_cast<U32>(M_TONE), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Tone Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Defaults, weakly owned: stored values win.
  H_DATABASE_bUpdateEverythingU32(FOURCC("STON"), PITCH_NORMAL, P_DEFAULT_SETTING, D_UNKNOWN, Tone_Alarm_Tone,
                                  DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("STMD"), ice_mode_default(), P_DEFAULT_SETTING, D_UNKNOWN, Tone_Mode_Text,
                                  DB_NEVER_EXPIRES);
  U32 v = PITCH_NORMAL;
  // The pitch is read before subscribing, so a first notice carrying the same value finds nothing
  // changed and plays no sample.
  H_DATABASE_bFetchU32(FOURCC("STON"), &v, nullptr, nullptr);
  s_eTonePitch = static_cast<TONE_PITCH>(v);
  subscribe(FOURCC("STON"));
  if (H_DATABASE_bFetchU32(FOURCC("STMD"), &v, nullptr, nullptr) != FALSE) {
    s_eToneMode = static_cast<TONE_MODE>(v);
  } else {
    s_eToneMode = ice_mode_default();
    write_mode(s_eToneMode);
  }
  subscribe(FOURCC("STMD"));
  subscribe(FOURCC("SICE"));
  s_bKeyclickOn = TRUE;
  // Key clicks are switched on at each start, whatever the item held before.
  H_DATABASE_bUpdateValueU32(FOURCC("CKCK"), TRUE, P_NORMAL);
  subscribe(FOURCC("CKCK"));
  U_MENU_bRegisterMainSelectorMenu(&Tone_Alarm_Tone, &UI_Alarms, MENU_TONE_FREQUENCY, FOURCC("STON"), 3, kPitchTexts,
                                   kPitchValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(&Tone_Sound_Control, &UI_Setup, MENU_TONE_MODE, FOURCC("STMD"), 3, kModeTexts,
                                   kModeValues, M_ADVANCED);
  s_pclkTimer1 = L_TIMER_Allocate();
  if (s_pclkTimer1 == nullptr) {
    ERROR_error(kSourceName, __LINE__, "Unable to allocate a Tone Timer");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Must come after the timer is allocated, because play() stops and starts it.
  if (s_eToneMode == TONE_MODE_ALL) play(&toneStartBurst);
}

void T_TONE_vHandle(SEMA fired) {
  switch (fired) {
    case SEMA_MBOX_TONE:
      // Empties the mailbox in one wake-up. The message is released right after it is handled, so
      // nothing may keep a pointer into it.
      while (MSGHEADER* msg = L_MBOX_Receive(M_TONE)) {
        handle_message(msg);
        H_MEMORY_vDumpMail(msg);
      }
      break;
    case SEMA_TIMER_TONE1:
      pulse_over();
      break;
    case SEMA_TIMER_TONE2:
      T_TONE_vHandleTonePulseStart();
      break;
    case SEMA_KEYCLICK_GOOD:
    case SEMA_KEYCLICK_BAD:
      // A click that comes while a burst is active, gaps included, is dropped and not queued.
      if (s_pCurrentBurst == nullptr && s_bKeyclickOn != FALSE && s_eToneMode == TONE_MODE_ALL)
        play(fired == SEMA_KEYCLICK_GOOD ? &toneKeyClickGood : &toneKeyClickBad);
      break;
    case SEMA_FISH_ALARM_LARGE:
    case SEMA_FISH_ALARM_MEDIUM:
    case SEMA_FISH_ALARM_SMALL:
      // Fish tones also sound in alarms-only mode, unlike clicks. Medium and small fish share one
      // tone.
      if (s_pCurrentBurst == nullptr && s_eToneMode != TONE_MODE_SILENT)
        play(fired == SEMA_FISH_ALARM_LARGE ? &toneLargeFish : &toneSmallFish);
      break;
    default:
      break;
  }
}

void T_TONE_vMain() {
  T_TONE_vStart();
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    // Checked again after the wait so that the wake-up sent by the stop request ends the loop
    // without handling mail.
    if (s_stop.load()) break;
    T_TONE_vHandle(fired);
  }
}

BOOLEAN T_TONE_bPlaying() { return s_pCurrentBurst != nullptr ? TRUE : FALSE; }
TONE_PITCH T_TONE_ePitch() { return s_eTonePitch; }
TONE_MODE T_TONE_eMode() { return s_eToneMode; }

bool T_TONE_bTimerRemaining(TICKS* pRemaining) {
  // On false the caller's value is left untouched.
  if (s_pclkTimer1 == nullptr || s_pclkTimer1->u8TimerState.load() == TMRST_IDLE) return false;
  *pRemaining = L_TIMER_GetRemaining(s_pclkTimer1);
  return true;
}

void T_TONE_vRequestStop() {
  // The flag is set before the signal; the other way round, the loop could wake, see no stop and
  // wait again.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_TONE);
}

void T_TONE_vResetForTests() {
  if (s_pclkTimer1 != nullptr) {
    // The timer is stopped before it is released, and the pointer cleared so that a second call
    // skips both. Database items and subscriptions stay as they are.
    L_TIMER_Stop(s_pclkTimer1);
    L_TIMER_Release(s_pclkTimer1);
  }
  s_pclkTimer1 = nullptr;
  H_TONE_vStopTone();
  go_idle();
  s_eTonePitch = PITCH_NORMAL;
  s_eToneMode = TONE_MODE_ALL;
  s_bKeyclickOn = TRUE;
  s_stop.store(false);
}

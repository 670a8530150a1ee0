/*
 * Runs a small state machine for each depth source and turns its transitions into messages for the
 * alarm task. A depth at or beyond a set point stamps the trigger time and takes a cleared source
 * to active; a depth well away from it, or away for long enough, leads back to cleared. The cancel
 * callbacks put a source into a silent third state, which a later compare re-arms. The state is
 * stored before its message is posted, so a cancel that answers the message is not overwritten by
 * that same transition.
 */
#include "sonar/s_depthalarm.h"

#include <array>
#include <atomic>

#include "navdata/u_convert.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/s_transducer_phrases.h"
#include "sonar/sonar_services.h"
#include "text/phrases.h"

const TONE_BURST g_tDepthAlarmTone = {1, 2, {TONE_PULSE{TONE_FREQUENCY{3500, 2500, 1500}, 400, 50}}, 0};
const TONE_BURST g_tDepthAlarmReminderTone = {1, 1, {TONE_PULSE{TONE_FREQUENCY{3500, 2500, 1500}, 400, 1500}}, 0};

namespace {

// Written by the process task's compares and the alarm task's callbacks.
std::array<std::atomic<U32>, DEPTH_ALARM_SOURCES> s_bAlarmActive = {DEPTH_ALARM_CLEARED, DEPTH_ALARM_CLEARED};
// The last time a depth was at or inside the set point: one per entry, each
// shared by both sources. The process task's thread only.
U64 s_TimeLastTriggered = 0;
U64 s_TimeLastTriggered2 = 0;

// The source indexes the state array, so the compares check it before touching any state.
bool known_source(DEPTH_SOURCE src) {
  if (src < DEPTH_ALARM_SOURCES) return true;
  sonar_svc::log("S_DEPTHALARM: depth source %u refused\n", static_cast<unsigned>(src));
  return false;
}

DEPTH_ALARM_STATE state_of(DEPTH_SOURCE src) { return static_cast<DEPTH_ALARM_STATE>(s_bAlarmActive[src].load()); }
void set_state(DEPTH_SOURCE src, DEPTH_ALARM_STATE s) { s_bAlarmActive[src].store(s); }

// Strictly more than the hold time: 5000 ms is not enough, 5001 ms is.
bool held_long_enough(U64 since) { return svc_clock::mono_ms() - since > DEPTH_ALARM_HOLD_MS; }

// Clears an active alarm of the source and posts the clear.
void clear_if_active(DEPTH_SOURCE src) {
  // A cancelled source stays cancelled here, and a cleared one posts no second clear.
  if (state_of(src) != DEPTH_ALARM_ACTIVE) return;
  set_state(src, DEPTH_ALARM_CLEARED);
  vPostDepthAlarmMessage(src, DEPTH_ALARM_CLEARED, nullptr);
}

}  // namespace

double S_DEPTHALARM_dHysteresisMetres() { return dConvertToInternal(10.0, D_DEPTH, U_FEET); }

void S_DEPTHALARM_vInitDepthAlarms() {}

void S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE src, const float d, const float sp) {
  if (!known_source(src)) return;
  if (sp == 0.0f) {
    clear_if_active(src);
    return;
  }
  // The set point itself counts as too shallow. The time is stamped on every such depth, also
  // while active or cancelled, so the hold runs from the last one and not from the start of the
  // alarm.
  if (d <= sp) {
    s_TimeLastTriggered = svc_clock::mono_ms();
    // A cancelled source stays silent for as long as the depth remains at or inside the set point.
    if (state_of(src) == DEPTH_ALARM_CLEARED) {
      set_state(src, DEPTH_ALARM_ACTIVE);
      vPostDepthAlarmMessage(src, DEPTH_ALARM_ACTIVE, nullptr);
    }
    return;
  }
  // Re-arming needs no hysteresis: with a set point of 3.0 m, a depth of 3.1 m is enough.
  if (state_of(src) == DEPTH_ALARM_MANUALLY_CANCELLED) {
    set_state(src, DEPTH_ALARM_CLEARED);  // re-armed, nothing posted
    return;
  }
  // With a set point of 2 m the alarm clears at once beyond 5.048 m; between the two it waits for
  // the hold time below.
  if (static_cast<double>(d) > static_cast<double>(sp) + S_DEPTHALARM_dHysteresisMetres()) {
    clear_if_active(src);
    return;
  }
  if (held_long_enough(s_TimeLastTriggered)) clear_if_active(src);
}

void S_DEPTH2ALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE src, const float d, const float shallow,
                                                        const float deep) {
  if (!known_source(src)) return;
  const double h = S_DEPTHALARM_dHysteresisMetres();
  // Shallow half.
  if (shallow == 0.0f) {
    clear_if_active(src);
  } else if (d <= shallow) {
    s_TimeLastTriggered2 = svc_clock::mono_ms();
    if (state_of(src) == DEPTH_ALARM_CLEARED) {
      set_state(src, DEPTH_ALARM_ACTIVE);
      vPostDepthAlarmMessage(src, DEPTH_ALARM_ACTIVE, &ShallowWater2);
      // Leaves before the deep half, which works on the same state and could withdraw the alarm
      // just posted.
      return;
    }
  } else if (state_of(src) == DEPTH_ALARM_MANUALLY_CANCELLED) {
    set_state(src, DEPTH_ALARM_CLEARED);
  } else if (static_cast<double>(d) > static_cast<double>(shallow) + h) {
    clear_if_active(src);
  } else if (held_long_enough(s_TimeLastTriggered2)) {
    clear_if_active(src);
  }
  // Deep half, mirrored.
  if (deep == 0.0f) {
    clear_if_active(src);
  } else if (d >= deep) {
    // The deep half shares the trigger time with the shallow one, so a stamp from either restarts
    // the hold.
    s_TimeLastTriggered2 = svc_clock::mono_ms();
    if (state_of(src) == DEPTH_ALARM_CLEARED) {
      set_state(src, DEPTH_ALARM_ACTIVE);
      vPostDepthAlarmMessage(src, DEPTH_ALARM_ACTIVE, &Deep_Water);
    }
  } else if (state_of(src) == DEPTH_ALARM_MANUALLY_CANCELLED) {
    set_state(src, DEPTH_ALARM_CLEARED);
  } else if (static_cast<double>(d) < static_cast<double>(deep) - h) {
    clear_if_active(src);
  } else if (held_long_enough(s_TimeLastTriggered2)) {
    clear_if_active(src);
  }
}

void vPostDepthAlarmMessage(DEPTH_SOURCE src, const DEPTH_ALARM_STATE AlarmState,
                            const ARRAY_OF_STRING_PTRS* pAlarmMsg) {
  U32 mailbox = 0;
  // Checked before a message is allocated, so leaving here has nothing to release.
  if (sonar_svc::fetch_u32(FOURCC("TALR"), &mailbox) == FALSE || mailbox == 0) return;
  // Set and clear of one source carry the same priority value, which differs from the other
  // source's.
  const ALARM_PRIORITY rank = src == DEPTH_SOURCE_LOCAL_DEPTH ? DEPTH_ALARM : REMOTE_DEPTH_ALARM;
  if (AlarmState != DEPTH_ALARM_ACTIVE) {
    auto* clear = H_MEMORY_pNewMessage<ALARM_CLEAR_MESSAGE>(CMD_ID_CLEAR_ALARM);
    clear->Priority = rank;
    H_MEMORY_eSendMail(static_cast<MBOX>(mailbox), &clear->header.msghdr, NORMAL_PRIORITY);
    return;
  }
  const ARRAY_OF_STRING_PTRS* texts = pAlarmMsg;
  if (texts == nullptr) texts = src == DEPTH_SOURCE_LOCAL_DEPTH ? &sonar_text::Depth_Alarm : &Remote_Depth_Alarm;
  auto* set = H_MEMORY_pNewMessage<ALARM_SET_MESSAGE>(CMD_ID_SET_ALARM);
  set->Priority = rank;
  set->pLeftIcon = nullptr;
  set->pRightIcon = nullptr;
  // The remainder keeps the index inside the table of texts whatever the language number is.
  set->pMessageString = (*texts)[nCurrentLanguage() % LANGUAGE_COUNT];
  set->InitialToneID = TONE_USE_CUSTOM;
  // The message carries pointers, not copies; the tones have static storage, so they outlive this
  // call.
  set->pInitialCustomTone = &g_tDepthAlarmTone;
  set->ReminderToneID = TONE_USE_CUSTOM;
  set->pReminderCustomTone = &g_tDepthAlarmReminderTone;
  // The callbacks take no argument, so each source needs its own to tell which alarm was
  // cancelled.
  set->pFunctionAlarmCancel = src == DEPTH_SOURCE_LOCAL_DEPTH ? vAlarmCancelledCallback : vRemoteAlarmCancelledCallback;
  H_MEMORY_eSendMail(static_cast<MBOX>(mailbox), &set->header.msghdr, NORMAL_PRIORITY);
}

// Runs in the alarm task and just stores the state; no clear is posted for a cancel.
void vAlarmCancelledCallback() { set_state(DEPTH_SOURCE_LOCAL_DEPTH, DEPTH_ALARM_MANUALLY_CANCELLED); }
void vRemoteAlarmCancelledCallback() { set_state(DEPTH_SOURCE_REMOTE_DEPTH, DEPTH_ALARM_MANUALLY_CANCELLED); }

// An unknown source reads as cleared, without the log line the compares write.
DEPTH_ALARM_STATE S_DEPTHALARM_eState(DEPTH_SOURCE src) {
  return src < DEPTH_ALARM_SOURCES ? state_of(src) : DEPTH_ALARM_CLEARED;
}

// The trigger times are not atomic, so no compare may run in another thread meanwhile.
void S_DEPTHALARM_vResetForTests() {
  for (auto& s : s_bAlarmActive) s.store(DEPTH_ALARM_CLEARED);
  s_TimeLastTriggered = 0;
  s_TimeLastTriggered2 = 0;
}

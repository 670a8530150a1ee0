/*
 * Turns navigation conditions, AIS target alarms and short user notes into set and clear messages
 * for the alarm mailbox. T_NAV_vUpdateAlarms is the tick: it compares the conditions with flags
 * kept here, sends a message when one changes, and counts down the arrival alarm and the note. A
 * set message carries a callback, and the user's dismissal comes back through it to the Cancelled
 * functions, which alter the same flags. Arrival handling can start from the tick or from a
 * dismissal, and the completion it is handed re-arms the alarm.
 */
#include "nav/t_nav_alarm.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "nmea/ais/t_nmea_ais.h"
#include "text/phrases.h"

namespace {

// Each flag is written by one side at a time (the tick or the alarm task);
// atomics make the hand-over between the threads well defined.
std::atomic<BOOLEAN> s_bOffCourseAlarmActive{FALSE};
// TRUE once the user has dismissed the alarm while its condition still holds. The active flag
// stays up beside it, so the tick does not raise the alarm again.
std::atomic<BOOLEAN> s_bOffCourseAlarmCleared{FALSE};
std::atomic<BOOLEAN> s_bDriftAlarmActive{FALSE};
std::atomic<BOOLEAN> s_bDriftAlarmCleared{FALSE};
std::atomic<BOOLEAN> s_bPastWaypointAlarmActive{FALSE};
std::atomic<BOOLEAN> s_bArrivalAlarmActive{FALSE};
// Taken by exchange: the tick's expiry and the user's dismissal may meet,
// and only the one that turns it from FALSE runs the arrival handling.
std::atomic<BOOLEAN> s_bArrivalFunctionCalled{FALSE};
std::atomic<NAV_ARRIVAL_FUNCTION> s_pArrivalFunction{nullptr};
// Counts calls of T_NAV_vUpdateAlarms; s_nArrivalExpires is a value on this same scale.
std::atomic<S32> s_nTick{0};
std::atomic<S32> s_nArrivalExpires{0};
std::atomic<BOOLEAN> s_bUIErrorActive{FALSE};
// Notes posted and not yet dismissed; expiry of the countdown sets it back to zero.
std::atomic<S32> s_nUINoteCount{0};
// Ticks left before the tick clears the note; at zero or below no clearing is pending.
std::atomic<S32> s_nUINoteCountdown{0};
// The one text every note message points to; a later note replaces it.
char s_sResult[NAV_NOTE_BYTES];

// 3600/2600/1600 Hz pulses.
constexpr TONE_FREQUENCY kFreq = {3600.0f, 2600.0f, 1600.0f};
// Shared by the off-course and drift alarms. The messages carry its address, so it has to have
// static lifetime.
const TONE_BURST OffCourseTone = {2, 1, {{kFreq, 150, 50}, {kFreq, 400, 150}, {}, {}, {}}, 0};
const TONE_BURST OffCourseReminderTone = {2, 1, {{kFreq, 400, 150}, {kFreq, 400, 1500}, {}, {}, {}}, 0};

const char* phrase(const ARRAY_OF_STRING_PTRS& table) { return table[nCurrentLanguage() % LANGUAGE_COUNT]; }

// Looks the mailbox up at every use. FALSE means it is not registered: *pBox is then left alone
// and the callers drop their message.
bool alarm_mailbox(MBOX* pBox) {
  U32 box = 0;
  if (H_DATABASE_bFetchU32(FOURCC("TALR"), &box, nullptr, nullptr) == FALSE) return false;
  *pBox = static_cast<MBOX>(box);
  return true;
}

// A message that was sent belongs to the receiver; one that could not be sent is still ours and is
// freed here.
void post(MBOX box, MSGHEADER* msg) {
  if (L_MBOX_Send(box, msg, NORMAL_PRIORITY, 0) != 0) H_MEMORY_vFree(msg);
}

// The text and the tones travel as pointers, not copies, so they must outlive the message. Callers
// therefore pass phrase tables, static tones, s_sResult or the AIS target's own text field, never
// a local buffer.
void send_set(ALARM_PRIORITY priority, const char* text, TONE_SEQUENCE initial, const TONE_BURST* initialTone,
              const TONE_BURST* reminderTone, ALARM_CALLBACK cancel) {
  MBOX box{};
  if (!alarm_mailbox(&box)) return;
  auto* msg = H_MEMORY_pNewMessage<ALARM_SET_MESSAGE>(CMD_ID_SET_ALARM);
  msg->Priority = priority;
  msg->pLeftIcon = nullptr;
  msg->pRightIcon = nullptr;
  msg->pMessageString = text;
  msg->InitialToneID = initial;
  msg->pInitialCustomTone = initialTone;
  msg->ReminderToneID = TONE_USE_CUSTOM;
  msg->pReminderCustomTone = reminderTone;
  msg->pFunctionAlarmCancel = cancel;
  post(box, &msg->header.msghdr);
}

void clear_alarm(ALARM_PRIORITY priority) {
  MBOX box{};
  if (!alarm_mailbox(&box)) return;
  auto* msg = H_MEMORY_pNewMessage<ALARM_CLEAR_MESSAGE>(CMD_ID_CLEAR_ALARM);
  msg->Priority = priority;
  post(box, &msg->header.msghdr);
}

// Copies a text of the current language kind into a buffer of `room` bytes,
// cut on a whole character and always terminated (two zero bytes for wide).
void copy_cut(char* dest, const char* src, U32 room) {
  // Zeroing the whole buffer first supplies the terminator for both branches. It also means src
  // must not lie inside dest.
  std::memset(dest, 0, room);
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    // Steps by two-byte characters and keeps two bytes free for the terminator. With room 8, n
    // stops at 6 at the latest, leaving bytes 6 and 7 zero.
    U32 n = 0;
    while (n + 3 < room && (src[n] != 0 || src[n + 1] != 0)) n += 2;
    std::memcpy(dest, src, n);
  } else {
    std::memcpy(dest, src, strnlen(src, room - 1));
  }
}

// The arrival handling of a past or arrival alarm, once.
void run_arrival(void (*complete)()) {
  // The exchange makes a dismissal lose if the tick's expiry came first, and the other way round.
  // The active flag is not touched here; the completion passed on lowers it.
  if (s_bArrivalFunctionCalled.exchange(TRUE) != FALSE) return;
  if (NAV_ARRIVAL_FUNCTION f = s_pArrivalFunction.load()) f(complete);
}

void post_note(const char* text, S32 countdown) {
  MBOX box{};
  if (alarm_mailbox(&box)) {
    // Copied before the message goes out, because the message points at s_sResult. The text passed
    // in must not be s_sResult itself, since copy_cut wipes its target first.
    copy_cut(s_sResult, text, sizeof s_sResult);
    send_set(NAV_UI_ALARM, s_sResult, TONE_USE_CUSTOM, nullptr, nullptr, T_NAV_vUINoteCancelled);
    s_nUINoteCount.fetch_add(1);
  }
  s_nUINoteCountdown.store(countdown);
}

}  // namespace

void T_NAV_ALARM_vInit() {}

// Only the AIS alarm uses pMessageString; the navigation alarms take their phrase in the current
// language, so callers may pass null for them. Other priorities are ignored.
void T_NAV_vSetAlarm(ALARM_PRIORITY AlarmPriority, const char* pMessageString) {
  switch (AlarmPriority) {
    case NAV_OFF_COURSE_ALARM:
      send_set(AlarmPriority, phrase(Off_Course_Alarm), TONE_USE_CUSTOM, &OffCourseTone, &OffCourseReminderTone,
               T_NAV_vOffCourseAlarmCancelled);
      break;
    case NAV_PAST_WAYPOINT_ALARM:
      send_set(AlarmPriority, phrase(Past_Waypoint), TONE_GENERAL_ALERT, nullptr, nullptr,
               T_NAV_vPastWaypointAlarmCancelled);
      break;
    case NAV_ARRIVAL_ALARM:
      send_set(AlarmPriority, phrase(Arrival_Alarm), TONE_GENERAL_ALERT, nullptr, nullptr,
               T_NAV_vArrivalAlarmCancelled);
      break;
    case NAV_DRIFT_ALARM:
      send_set(AlarmPriority, phrase(Drift_Alarm), TONE_USE_CUSTOM, &OffCourseTone, &OffCourseReminderTone,
               T_NAV_vDriftAlarmCancelled);
      break;
    case AIS_CPA_ALARM:
      send_set(AlarmPriority, pMessageString, TONE_GENERAL_ALERT, nullptr, nullptr, T_NAV_vAisAlarmCancelled);
      break;
    default:
      break;
  }
}

void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint, BOOLEAN bArrival,
                         NAV_ARRIVAL_FUNCTION pArrivalFunction) {
  // Stored at every tick so that a later dismissal, arriving in the alarm task, can find the
  // handler.
  s_pArrivalFunction.store(pArrivalFunction);
  struct Edge {
    BOOLEAN condition;
    std::atomic<BOOLEAN>& active;
    std::atomic<BOOLEAN>& cleared;
    ALARM_PRIORITY priority;
  };
  // The entries refer to the file's atomics, so the loop below writes straight through to them.
  const Edge edges[] = {{bOffCourse, s_bOffCourseAlarmActive, s_bOffCourseAlarmCleared, NAV_OFF_COURSE_ALARM},
                        {bDrift, s_bDriftAlarmActive, s_bDriftAlarmCleared, NAV_DRIFT_ALARM}};
  for (const Edge& e : edges) {
    // Works on edges. A condition going TRUE raises the alarm once; while it stays TRUE nothing
    // more is sent, even after a dismissal. When it goes FALSE the alarm is re-armed.
    if (e.condition != FALSE && e.active.load() == FALSE) {
      e.active.store(TRUE);
      T_NAV_vSetAlarm(e.priority, nullptr);
    } else if (e.condition == FALSE && e.active.load() != FALSE) {
      e.active.store(FALSE);
      // A dismissed alarm is already gone from the alarm task, so its mark is used up here and no
      // clear message is sent.
      if (e.cleared.load() != FALSE) {
        e.cleared.store(FALSE);
      } else {
        clear_alarm(e.priority);
      }
    }
  }
  const bool past = s_bPastWaypointAlarmActive.load() != FALSE;
  const bool arrival = s_bArrivalAlarmActive.load() != FALSE;
  // The two alarms exclude each other: neither is raised while one is active, and a passed
  // waypoint wins when both conditions are set.
  if ((bPastWaypoint != FALSE || bArrival != FALSE) && !past && !arrival) {
    const ALARM_PRIORITY p = bPastWaypoint != FALSE ? NAV_PAST_WAYPOINT_ALARM : NAV_ARRIVAL_ALARM;
    T_NAV_vSetAlarm(p, nullptr);
    (p == NAV_PAST_WAYPOINT_ALARM ? s_bPastWaypointAlarmActive : s_bArrivalAlarmActive).store(TRUE);
    s_bArrivalFunctionCalled.store(FALSE);
    // The tick count rises at the end of each call, so an alarm raised at tick 10 expires in the
    // call that sees tick 15, the fifth one after it. Expiry does not ask whether the condition
    // still holds.
    s_nArrivalExpires.store(s_nTick.load() + 5);
  } else if ((past || arrival) && s_nTick.load() >= s_nArrivalExpires.load() &&
             s_bArrivalFunctionCalled.load() == FALSE) {
    // Taken first, so that a dismissal arriving now finds it called and
    // neither runs the arrival handling a second time.
    if (s_bArrivalFunctionCalled.exchange(TRUE) == FALSE) {
      clear_alarm(past ? NAV_PAST_WAYPOINT_ALARM : NAV_ARRIVAL_ALARM);
      if (NAV_ARRIVAL_FUNCTION f = s_pArrivalFunction.load()) {
        f(past ? T_NAV_vPastWaypointAlarmCancelledComplete : T_NAV_vArrivalAlarmCancelledComplete);
      }
    }
  }
  s_nTick.fetch_add(1);
  // fetch_sub returns the old value, so 1 means the countdown has just reached zero. A note posted
  // with 5 is cleared by the fifth tick after it.
  if (s_nUINoteCountdown.load() > 0 && s_nUINoteCountdown.fetch_sub(1) == 1) {
    clear_alarm(NAV_UI_ALARM);
    s_nUINoteCount.store(0);
  }
}

// Same edge logic as in T_NAV_vUpdateAlarms, but the active and cleared flags live in the target,
// so targets are followed separately.
void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pAisInfo) {
  if (pAisInfo == nullptr) return;
  if (bAisAlarm != FALSE && pAisInfo->bAisAlarmActive == FALSE) {
    pAisInfo->bAisAlarmActive = TRUE;
    // Composed in scratch, then copied to the target's text field, which
    // holds the whole text of every language.
    char scratch[2 * AIS_ALARM_STRING_BYTES] = {};
    // Fits the longest 64-bit value: 20 characters with the sign, three for the space and
    // brackets, and the terminator make 24.
    char number[24];
    std::snprintf(number, sizeof number, " <%ld>", static_cast<long>(pAisInfo->aisInfo.MMSI));
    U_WSTRING_vAscii2Unicode(scratch, phrase(Ais_Alarm), 64, FALSE);
    U_WSTRING_vAscii2UnicodeCat(scratch, number, 0);
    copy_cut(pAisInfo->sAlarmString, scratch, sizeof pAisInfo->sAlarmString);
    T_NAV_vSetAlarm(AIS_CPA_ALARM, pAisInfo->sAlarmString);
  } else if (bAisAlarm == FALSE && pAisInfo->bAisAlarmActive != FALSE) {
    pAisInfo->bAisAlarmActive = FALSE;
    if (pAisInfo->bAisAlarmCleared != FALSE) {
      pAisInfo->bAisAlarmCleared = FALSE;
    } else {
      clear_alarm(AIS_CPA_ALARM);
    }
  }
}

void T_NAV_vSetNavUIError(const ARRAY_OF_STRING_PTRS* pMessageText) {
  // Errors and notes share the NAV_UI_ALARM priority. An error still marked active is cleared
  // before the new one is sent.
  if (s_bUIErrorActive.load() != FALSE) {
    clear_alarm(NAV_UI_ALARM);
    s_bUIErrorActive.store(FALSE);
  }
  if (pMessageText != nullptr) {
    send_set(NAV_UI_ALARM, phrase(*pMessageText), TONE_USE_CUSTOM, nullptr, nullptr, T_NAV_vUIErrorCancelled);
  }
  s_bUIErrorActive.store(TRUE);
}

void T_NAV_vClearNavUIError() {
  clear_alarm(NAV_UI_ALARM);
  s_bUIErrorActive.store(FALSE);
}

void T_NAV_vSetNavUINote(const ARRAY_OF_STRING_PTRS* pMessageText, const char* sParam, BOOLEAN bParamWyptName) {
  T_NAV_vSetNavUINoteWithTimeout(pMessageText, sParam, 5, bParamWyptName);
}

// Builds the note from a phrase with an optional parameter, by one of two ways: wide text through
// the U_WSTRING helpers, or narrow text by cutting at the braces. Both end in work, which
// post_note copies, so it can be freed straight afterwards.
void T_NAV_vSetNavUINoteWithTimeout(const ARRAY_OF_STRING_PTRS* pMessageText, const char* sParam,
                                    S32 nUINoteCountdown, BOOLEAN bParamWyptName) {
  if (pMessageText == nullptr) return;
  // Composed in a scratch far larger than the note, then cut to it.
  constexpr U32 kScratch = 2048;
  auto* work = static_cast<char*>(H_MEMORY_pvMalloc(kScratch));
  std::memset(work, 0, kScratch);
  const char* text = phrase(*pMessageText);
  char narrowed[24];
  const char* param = sParam;
  const bool unicode = nCurrentLanguage() >= LANGUAGE_JAPANESE && nCurrentLanguage() <= LANGUAGE_ENGLISH_UNICODE;
  bool done = false;
  if (unicode && U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    if (param == nullptr) {
      U_WSTRING_vAscii2Unicode(work, text, kScratch - 2, FALSE);
    } else {
      // The parameter is at most a name; copied so its length is bounded.
      char arg[64] = {};
      copy_cut(arg, param, sizeof arg);
      char* args[1] = {arg};
      if (bParamWyptName != FALSE) {
        U_WSTRING_vReplaceCrossHatchWithWString(text, work, args, 1, FALSE, TRUE);
      } else {
        U_WSTRING_vReplaceCrossHatchWithNString(text, work, args, 1, FALSE, TRUE);
      }
    }
    done = true;
  } else if (unicode && param != nullptr && bParamWyptName != FALSE) {
    // Reached when the language number is in the wide range but wide text is switched off. The
    // waypoint name is then narrowed so that it can be joined to narrow text.
    U_WSTRING_vUnicode2Ascii(narrowed, param, 21, FALSE);
    param = narrowed;
  }
  if (!done) {
    const char* brace = std::strchr(text, '{');
    if (brace == nullptr) {
      std::strncpy(work, text, kScratch - 1);
    } else {
      // The first braced placeholder gives way to the parameter: "At {0}!" with "BUOY" becomes "At
      // BUOY!". A null parameter just removes the placeholder, and without a closing brace the
      // rest of the phrase is dropped.
      std::string out(text, static_cast<size_t>(brace - text));
      if (param != nullptr) out += std::string(param, strnlen(param, 64));
      const char* close = std::strchr(brace, '}');
      if (close != nullptr) out += close + 1;
      std::strncpy(work, out.c_str(), kScratch - 1);
    }
  }
  post_note(work, nUINoteCountdown);
  H_MEMORY_vFree(work);
}

void T_NAV_ALARM_vSetNavUIRawNote(const char* pString) { T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(pString, 5); }

// Takes text that is already composed, in the current language kind. With a null string or no
// mailbox nothing changes, the running countdown included.
void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pString, S32 nUINoteCountdown) {
  MBOX box{};
  if (pString == nullptr || !alarm_mailbox(&box)) return;
  post_note(pString, nUINoteCountdown);
}

void T_NAV_vOffCourseAlarmCancelled() { s_bOffCourseAlarmCleared.store(TRUE); }
void T_NAV_vDriftAlarmCancelled() { s_bDriftAlarmCleared.store(TRUE); }
void T_NAV_vPastWaypointAlarmCancelled() { run_arrival(T_NAV_vPastWaypointAlarmCancelledComplete); }
void T_NAV_vArrivalAlarmCancelled() { run_arrival(T_NAV_vArrivalAlarmCancelledComplete); }
void T_NAV_vUIErrorCancelled() { s_bUIErrorActive.store(FALSE); }
void T_NAV_vUINoteCancelled() {
  // Only dismissing the last outstanding note stops the countdown. With two posted, the first
  // dismissal leaves it running for the other.
  if (s_nUINoteCount.fetch_sub(1) == 1) s_nUINoteCountdown.store(0);
}
// The callback does not say which target was meant, so every target with an active alarm is
// marked. T_NAV_vUpdateAisAlarm uses up the mark when that target's condition ends.
void T_NAV_vAisAlarmCancelled() {
  MutexGuard lock(RES_AIS_DATA);
  ais_DeviceInfo* info = nullptr;
  for (S32 i = 0; T_NMEA_bScanAisPoints(i, &info) != FALSE; ++i) {
    if (info != nullptr && info->bAisAlarmActive != FALSE) info->bAisAlarmCleared = TRUE;
  }
}
// Handed to the arrival handler as its completion. Until it runs, the active flag blocks both a
// new past-waypoint and a new arrival alarm.
void T_NAV_vPastWaypointAlarmCancelledComplete() { s_bPastWaypointAlarmActive.store(FALSE); }
void T_NAV_vArrivalAlarmCancelledComplete() { s_bArrivalAlarmActive.store(FALSE); }

// The values are loaded one after another, so a tick running meanwhile can leave them from
// different moments.
NAV_ALARM_STATE T_NAV_ALARM_state() {
  return {s_bOffCourseAlarmActive.load(), s_bOffCourseAlarmCleared.load(), s_bDriftAlarmActive.load(),
          s_bDriftAlarmCleared.load(), s_bPastWaypointAlarmActive.load(), s_bArrivalAlarmActive.load(),
          s_bArrivalFunctionCalled.load(), s_bUIErrorActive.load(), s_nTick.load(), s_nArrivalExpires.load(),
          s_nUINoteCount.load(), s_nUINoteCountdown.load()};
}

// Points at the live buffer: the next note changes the text under the caller.
const char* T_NAV_ALARM_pcNoteText() { return s_sResult; }

// Resets only the state held here; no clear messages are sent and the flags in the AIS targets
// stay as they are.
void T_NAV_ALARM_vResetForTests() {
  for (auto* f : {&s_bOffCourseAlarmActive, &s_bOffCourseAlarmCleared, &s_bDriftAlarmActive, &s_bDriftAlarmCleared,
                  &s_bPastWaypointAlarmActive, &s_bArrivalAlarmActive, &s_bArrivalFunctionCalled, &s_bUIErrorActive})
    f->store(FALSE);
  s_pArrivalFunction.store(nullptr);
  for (auto* n : {&s_nTick, &s_nArrivalExpires, &s_nUINoteCount, &s_nUINoteCountdown}) n->store(0);
  std::memset(s_sResult, 0, sizeof s_sResult);
}

/*
 * Drives the tone and alarm tasks from the test's own thread: pending semaphores are served one by
 * one, and the virtual clock jumps from one timer expiry to the next. Tests post messages or
 * signal semaphores, let time run, then read the buzzer's events back as tones. The set-up must
 * run before either task starts, and the alarm task is served only after start_both has started
 * it.
 */
#include "unit_env.h"

#include <algorithm>
#include <cstring>

#include "runtime/l_timer.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"
#include "unit/unit_hooks.h"

namespace unit_test {

namespace {

// Lives outside the fixture object, so it outlasts a test; both SetUp and TearDown clear it.
bool s_alarmStarted = false;

// The array order is the serving order, and the alarm task's semaphores come before the tone
// task's.
constexpr SEMA kAlarmSemas[] = {SEMA_MBOX_ALARM, SEMA_TIMER_ALARM, SEMA_CLEAR_ALARMS};
constexpr SEMA kToneSemas[] = {SEMA_MBOX_TONE,    SEMA_TIMER_TONE1,      SEMA_TIMER_TONE2,       SEMA_KEYCLICK_GOOD,
                               SEMA_KEYCLICK_BAD, SEMA_FISH_ALARM_LARGE, SEMA_FISH_ALARM_MEDIUM, SEMA_FISH_ALARM_SMALL};

// Serves one pending wake-up; false when none is pending.
bool serve_one() {
  if (s_alarmStarted) {
    for (SEMA s : kAlarmSemas) {
      if (!signalled(s)) continue;
      // The wait takes the signal that was just seen pending, so it does not block the only thread
      // that runs the tasks.
      L_SEMA_Wait(s);
      T_ALARM_vHandle(s);
      return true;
    }
  }
  for (SEMA s : kToneSemas) {
    if (!signalled(s)) continue;
    L_SEMA_Wait(s);
    T_TONE_vHandle(s);
    return true;
  }
  return false;
}

}  // namespace

std::vector<Taken> take_all(MBOX mbox) {
  std::vector<Taken> out;
  while (MSGHEADER* msg = L_MBOX_Receive(mbox)) {
    Taken t;
    t.cmd = reinterpret_cast<const GENERIC_MESSAGE*>(msg)->Cmd;
    // The bytes of the message's own type: message memory beyond them is
    // not the sender's.
    size_t size = sizeof(GENERIC_MESSAGE);
    // A command not listed is copied only as a GENERIC_MESSAGE, so reading a larger type from it
    // with as() needs a case here first.
    switch (t.cmd) {
      case CMD_ID_REGISTER_MENU_ITEM:
        size = sizeof(MSG_ADD_MENU_ITEM);
        break;
      case CMD_ID_REGISTER_LAYER:
        size = sizeof(MSG_REGISTER_LAYER);
        break;
      case CMD_ID_UNREGISTER_LAYER:
        size = sizeof(MSG_UNREGISTER_LAYER);
        break;
      case CMD_ID_REGISTER_FOR_KEYS:
        size = sizeof(MSG_REGISTER_FOR_KEYS);
        break;
      case CMD_ID_UNREGISTER_FOR_KEYS:
        size = sizeof(MSG_UNREGISTER_FOR_KEYS);
        break;
      case CMD_ID_PLAY_TONE:
        size = sizeof(MSG_PLAY_TONE);
        break;
      default:
        break;
    }
    t.bytes.resize(size);
    std::memcpy(t.bytes.data(), msg, size);
    out.push_back(std::move(t));
    // The message is released only after its bytes are copied; the result stays valid without it.
    H_MEMORY_vDumpMail(msg);
  }
  return out;
}

void UnitTasks::SetUp() {
  test_support::init_service_tables();
  H_DATABASE_vInit();
  const struct {
    MBOX m;
    SEMA s;
  } bindings[] = {{M_TONE, SEMA_MBOX_TONE}, {M_ALARM, SEMA_MBOX_ALARM}, {M_VIEW, SEMA_MBOX_VIEW},
                  {M_KEYB, SEMA_MBOX_KEYB}, {M_MENU, SEMA_MBOX_MENU},   {M_NVRAM, SEMA_MBOX_NVRAM}};
  // Mailboxes are bound to their semaphores before the tasks can post, since serve() notices mail
  // only through those semaphores.
  for (const auto& b : bindings) L_MBOX_DefineSema(b.m, b.s);
  publish("TVUE", M_VIEW);
  publish("TKBD", M_KEYB);
  publish("TMNU", M_MENU);
  s_alarmStarted = false;
  sim_buzzer::clear();
}

void UnitTasks::TearDown() {
  // The tasks are reset before their mailboxes are drained, and the virtual clock ends last.
  T_ALARM_vResetForTests();
  T_TONE_vResetForTests();
  for (MBOX m : {M_TONE, M_ALARM, M_VIEW, M_KEYB, M_MENU, M_NVRAM}) take_all(m);
  s_alarmStarted = false;
  sim_buzzer::clear();
  test_support::end_virtual_clock();
}

void UnitTasks::serve() {
  while (serve_one()) {
  }
}

void UnitTasks::run_for(U64 ms) {
  const U64 end = svc_clock::mono_ms() + ms;
  for (;;) {
    serve();
    TICKS tone = 0;
    TICKS alarm = 0;
    const bool toneRuns = T_TONE_bTimerRemaining(&tone);
    const bool alarmRuns = s_alarmStarted && T_ALARM_bReminderRemaining(&alarm);
    U64 next = ~0ull;
    if (toneRuns) next = tone;
    if (alarmRuns) next = std::min<U64>(next, alarm);
    const U64 now_ms = svc_clock::mono_ms();
    // An expiry exactly at the end is still served; a later one stays armed and the clock stops at
    // the end.
    if (next == ~0ull || now_ms + next > end) {
      if (end > now_ms) svc_clock::advance_ms(end - now_ms);
      serve();
      return;
    }
    svc_clock::advance_ms(next);
    // The timer thread delivers the expiry; a late one moves the clock on.
    const auto due = [] {
      return signalled(SEMA_TIMER_TONE1) || signalled(SEMA_TIMER_TONE2) ||
             (s_alarmStarted && signalled(SEMA_TIMER_ALARM));
    };
    // If no expiry arrives in time, the clock moves 1 ms so the loop cannot stall, but not beyond
    // the end.
    if (!test_support::eventually(due, 2000) && svc_clock::mono_ms() < end) svc_clock::advance_ms(1);
  }
}

std::vector<Tone> UnitTasks::tones() const {
  std::vector<Tone> out;
  const auto ev = sim_buzzer::events();
  for (size_t i = 0; i < ev.size(); ++i) {
    if (ev[i].frequency == 0 || ev[i].time_ms < zero_ms) continue;
    // A tone lasts until the next event, be it silence or another tone: one begun at 0 and
    // replaced at 50 is 50 ms long.
    const U64 end = i + 1 < ev.size() ? ev[i + 1].time_ms : svc_clock::mono_ms();
    out.push_back({ev[i].time_ms - zero_ms, ev[i].frequency, end - ev[i].time_ms});
  }
  return out;
}

void UnitTasks::start_tone_task() {
  T_TONE_vStart();
  // 100 ms outlasts the 50 ms start burst.
  run_for(100);
  take_all(M_MENU);
}

void UnitTasks::start_both() {
  set("CCST", STATE_NORMAL_RUN);
  T_TONE_vStart();
  T_ALARM_vStart();
  s_alarmStarted = true;
  run_for(100);
  for (MBOX m : {M_VIEW, M_KEYB, M_MENU}) take_all(m);
  // Zeroed last, so the start burst is not in the trace.
  zero();
}

void UnitTasks::post(MBOX mbox, MSGHEADER* msg, PRIORITY priority) {
  H_MEMORY_eSendMail(mbox, msg, priority);
  serve();
}

void UnitTasks::play(TONE_SEQUENCE id, const TONE_BURST* custom, bool alarm) {
  auto* msg = H_MEMORY_pNewMessage<MSG_PLAY_TONE>(CMD_ID_PLAY_TONE);
  msg->StandardToneID = id;
  msg->pCustomTone = custom;
  msg->bAlarmTone = alarm ? TRUE : FALSE;
  post(M_TONE, &msg->header.msghdr);
}

}  // namespace unit_test

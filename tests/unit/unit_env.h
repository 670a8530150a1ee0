// Shared set-up of the tone and alarm task tests: the service tables on the
// virtual clock, an empty database, a root of the test's own (so the
// simulated board's buzzer answers), the mailboxes of the tasks they post to
// bound and published, and a driver that runs both tasks' wake-ups from the
// test's thread while it moves the virtual clock from one timer expiry to
// the next: the buzzer's trace then carries exact virtual times.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/sim_buzzer.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "unit/t_alarm.h"
#include "unit/t_tone.h"

namespace unit_test {

// One tone as the buzzer heard it, in ms since the driver's zero.
struct Tone {
  U64 at;
  U32 hz;
  U64 ms;
  bool operator==(const Tone& o) const { return at == o.at && hz == o.hz && ms == o.ms; }
};
inline std::ostream& operator<<(std::ostream& os, const Tone& t) {
  return os << "{" << t.at << " ms, " << t.hz << " Hz, " << t.ms << " ms}";
}

using test_support::signalled;

inline void publish(const char (&item)[5], MBOX mbox) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(item), static_cast<U32>(mbox), P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}
inline void set(const char (&item)[5], U32 value) { H_DATABASE_bUpdateValueU32(FOURCC(item), value, P_NORMAL); }
inline U32 get(const char (&item)[5], U32 absent = 0xDEADu) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(item), &v, nullptr, nullptr);
  return v;
}

// The messages waiting in a mailbox, taken out: their commands, and each
// message's bytes (the caller reads them as their type).
struct Taken {
  U32 cmd;
  std::vector<unsigned char> bytes;
  template <class T>
  const T& as() const {
    return *reinterpret_cast<const T*>(bytes.data());
  }
};
std::vector<Taken> take_all(MBOX mbox);

class UnitTasks : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Serves every pending wake-up of the two tasks (mailboxes, timers, click
  // and fish semaphores, clear-all) until none is left.
  void serve();
  // Runs the tasks with the virtual clock for `ms` milliseconds, from timer
  // expiry to timer expiry.
  void run_for(U64 ms);
  // Milliseconds since the driver's zero (set by zero()).
  U64 now() const { return svc_clock::mono_ms() - zero_ms; }
  void zero() {
    zero_ms = svc_clock::mono_ms();
    sim_buzzer::clear();
  }
  // The buzzer's tones since zero(), each with its length (up to the next
  // event; a tone still sounding lasts until now()).
  std::vector<Tone> tones() const;

  // The tone task started (and its start burst, if any, played out).
  void start_tone_task();
  // Both tasks started, the state "CCST" normal, the trace zeroed.
  void start_both();

  // A message to a task's mailbox, then served.
  void post(MBOX mbox, MSGHEADER* msg, PRIORITY priority = NORMAL_PRIORITY);
  void play(TONE_SEQUENCE id, const TONE_BURST* custom = nullptr, bool alarm = false);

  test_support::TempRoot root;
  U64 zero_ms = 0;
};

}  // namespace unit_test

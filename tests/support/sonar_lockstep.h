// Virtual time in lockstep with the ping and process tasks running against
// the simulated coprocessor.
#pragma once

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "runtime/l_task.h"
#include "runtime/svc_clock.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process_acc.h"

namespace test_support {

// Counts the pings the process task finishes from now on (it places every
// ping in its beam's accumulator); take it before the ping task starts, as
// the ping task's count of pings handed on starts at its reset.
// The simulated coprocessor's paced read waits for its echo block in a sleep
// on the clock, so the ping task's sleep is all the lockstep watches, and the
// clock moves only to a deadline a sleep has taken: the read sleeps for the
// time left as it saw it, and a clock moved to the block's time before that
// sleep began would make the sleep, and the echo block, a whole listening
// time late.
class SonarLockstep {
 public:
  SonarLockstep() : placedBefore_(T_N_PROCESS_u32PingsPlaced()) {}

  U32 processed() const { return T_N_PROCESS_u32PingsPlaced() - placedBefore_; }

  // Lets `ms` of virtual time pass. The tasks are at rest once the process
  // task has finished every ping handed to it and the ping task sleeps on
  // the clock, waiting for its next echo block or between pings; the clock
  // then jumps to the end of that sleep. Until they are at rest the clock
  // stands still, however long a loaded machine keeps them busy; only when
  // they stay busy for seconds of real time (waiting on something else of
  // the clock's) does it move 1 ms. `each` runs after every step;
  // `at_rest` whenever both tasks are at rest, the only time a test may
  // read what the tasks write without a lock.
  template <typename F, typename R>
  void run_ms(U32 ms, F each, R at_rest) {
    const pthread_t pinger = TASK_psBlock(PINGTASK)->ThreadID.load();
    const U64 end = svc_clock::mono_ns() + static_cast<U64>(ms) * 1000000u;
    for (U64 now = svc_clock::mono_ns(); now < end; now = svc_clock::mono_ns()) {
      U64 due = 0;
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (due == 0 && std::chrono::steady_clock::now() < give_up) {
        // The ping task's sleep first: while it sleeps it hands nothing on,
        // so the counts read after it hold until the clock moves. Read the
        // other way round, the task could hand on a ping and fall asleep
        // between the two looks, and the clock would move while the
        // process task still works on that ping.
        U64 sleeping = 0;
        if (svc_clock::next_sleep_deadline_of(pinger, &sleeping) && sleeping > now &&
            T_N_PING_u32DescriptorsOut() <= 1 && processed() == T_N_PING_u32PingsHandedOn()) {
          due = sleeping;
          at_rest();
          break;
        }
        const timespec pause{0, 20000};
        nanosleep(&pause, nullptr);
      }
      const U64 step = due != 0 ? due - now : 1000000u;
      svc_clock::advance_ns(std::min(step, end - now));
      each();
    }
  }
  template <typename F>
  void run_ms(U32 ms, F each) {
    run_ms(ms, each, [] {});
  }
  void run_ms(U32 ms) {
    run_ms(ms, [] {});
  }

 private:
  const U32 placedBefore_;
};

}  // namespace test_support

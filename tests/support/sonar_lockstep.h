// Virtual time in lockstep with the ping and process tasks running against
// the simulated coprocessor.
#pragma once

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "board/sim_dsp.h"
#include "runtime/l_task.h"
#include "runtime/svc_clock.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process_acc.h"

namespace test_support {

// Counts the pings the process task finishes from now on (it places every
// ping in its beam's accumulator); take it before the ping task starts, as
// the ping task's count of pings handed on starts at its reset.
class SonarLockstep {
 public:
  explicit SonarLockstep(board::SimDsp& sim) : sim_(sim), placedBefore_(T_N_PROCESS_u32PingsPlaced()) {}

  U32 processed() const { return T_N_PROCESS_u32PingsPlaced() - placedBefore_; }

  // Lets `ms` of virtual time pass. The tasks are at rest once the process
  // task has finished every ping handed to it and the ping task waits for
  // its next echo block or sleeps between pings; the clock then jumps to the
  // earlier of the two. Until they are at rest the clock stands still,
  // however long a loaded machine keeps them busy; only when they stay busy
  // for seconds of real time (waiting on something else of the clock's)
  // does it move 1 ms. `each` runs after every step; `at_rest` whenever
  // both tasks are at rest, the only time a test may read what the tasks
  // write without a lock.
  template <typename F, typename R>
  void run_ms(U32 ms, F each, R at_rest) {
    constexpr U64 kNever = ~U64{0};
    const pthread_t pinger = TASK_psBlock(PINGTASK)->ThreadID.load();
    const U64 end = svc_clock::mono_ns() + static_cast<U64>(ms) * 1000000u;
    for (U64 now = svc_clock::mono_ns(); now < end; now = svc_clock::mono_ns()) {
      U64 due = 0;
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (due == 0 && std::chrono::steady_clock::now() < give_up) {
        if (T_N_PING_u32DescriptorsOut() <= 1 && processed() == T_N_PING_u32PingsHandedOn()) {
          const U64 reading = sim_.read_waiting_until_ns();
          U64 sleeping = 0;
          if (!svc_clock::next_sleep_deadline_of(pinger, &sleeping) || sleeping <= now) sleeping = kNever;
          const U64 next = std::min(reading > now ? reading : kNever, sleeping);
          if (next != kNever) {
            due = next;
            at_rest();
            break;
          }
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
  board::SimDsp& sim_;
  const U32 placedBefore_;
};

}  // namespace test_support

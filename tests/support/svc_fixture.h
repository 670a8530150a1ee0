// The one set-up of the service layer's tables for a test, and the one wait
// helper for hand-overs between threads.
//
// Each ctest test runs in its own process, so SetUp simply calls the Init
// functions in main's order; they also reset their tables when a test
// program runs all its tests in one process. Tests that start tasks pass
// their own task table (73 rows, row i for task id i + 1).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "runtime/l_sema.h"
#include "runtime/l_task.h"

namespace test_support {

// A task table whose rows all carry the given stack and priority and no entry
// function (such a task cannot be started); tests fill in the rows they use.
std::array<TASK_PARAM, ntasks> make_task_table(U16 stack = 1024, PRIORITY priority = 100);

// The clock the service layer runs on: switched to the virtual one that tests
// advance (the default), or left as it is (real, unless the test made it
// virtual itself) for tests whose peers run in real time (serial peers,
// devices, card hot-plug) or that set the clock up themselves.
enum class Clock { Virtual, AsIs };

// The clock, then the service tables in main's order (mutexes, semaphores,
// memory partitions, timers, mailboxes, queues, tasks). `table` may be null:
// no task can then be started.
void init_service_tables(const TASK_PARAM* table = nullptr, Clock clock = Clock::Virtual);

// Back to the real clock: every fixture whose set-up called
// init_service_tables calls this in its tear-down, so that a test program
// run whole gives the next test the clock a fresh process has.
void end_virtual_clock();

// Waits, in real time, for another thread to make `done` true: polls every
// millisecond for at most `real_ms`. Returns the last value of `done`.
// For hand-overs between threads only; time-outs run on the virtual clock.
bool eventually(const std::function<bool()>& done, int real_ms = 5000);
// Waits, in real time, until the thread of task `id` has ended (a task that
// has left its loop may still be on its way out, and a task cannot be started
// again while its last thread runs).
bool task_ended(TASK id, int real_ms = 5000);
// The same without sleeping, for windows of microseconds: spins until `done`
// holds, for at most `real_ms`.
bool spin_until(const std::function<bool()>& done, int real_ms = 5000);
// True when the event semaphore `s` is signalled and nobody waits on it.
bool signalled(SEMA s);
// True when the event semaphore `s` is signalled; the look takes the signal.
// Only a signal it saw is cleared: one that a timer or task gives while the
// test looks stays for the next look.
bool took_signal(SEMA s);
// Gives other threads a short real moment (to show that something does NOT
// happen before the virtual clock reaches it).
void settle(int real_ms = 20);

}  // namespace test_support

class SvcFixture : public ::testing::Test {
 protected:
  void SetUp() override { test_support::init_service_tables(); }
  // The next test starts from the real clock, as a fresh process would.
  void TearDown() override { test_support::end_virtual_clock(); }
};

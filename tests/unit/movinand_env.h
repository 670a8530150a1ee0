// Set-up of the flash maintenance tests that run the whole routine in a
// temporary root: the service tables on the virtual clock, the view task
// running on the simulated panel (no wait for vertical sync), the card task's
// slot running the routine, a card at "/mnt/mmc0", and a thread that moves
// the virtual clock to the end of every sleep.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>

#include "runtime/l_task.h"
#include "runtime/types.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace movinand_test {

// Writes a file (and its folders) under the root.
void write_file(const std::string& host_path, const std::string& bytes);
std::string read_file(const std::string& host_path);
// The progress line now.
std::string progress_line();
using test_support::signalled;
U32 item(const char (&id)[5]);

class MovinandRun : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Writes "movinand.inf" on the card.
  void card_inf(const std::string& text);
  // Starts the card task's routine and waits (real time) for its result
  // line ("DONE: …" or "ERROR: …"); the line, or "" when none came.
  std::string run();
  // Waits until the routine gave up without taking the unit over.
  bool returned_nothing_done();
  // The panel's pixel at (x, y), y from the top.
  COLOR shown(S32 x, S32 y) const;

  std::string card(const std::string& rel) const { return root.host("/mnt/mmc0/" + rel); }
  std::string flash(const std::string& rel) const { return root.host("/usr/torvex/" + rel); }

  test_support::TempRoot root;
  std::array<TASK_PARAM, ntasks> table{};
  std::atomic<bool> nudging{false};
  std::thread nudger;
  bool started = false;
};

}  // namespace movinand_test

// Shared set-up of the view, view-key and keyboard task tests: the service
// tables on the virtual clock, an empty database, the tasks' mailboxes bound,
// the hooks at their defaults, and a simulated panel whose vertical sync does
// not wait, so that a refresh can be driven from the test's own thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/bitmap.h"
#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "support/svc_fixture.h"

namespace ui_test {

// Everything above, fresh for each test.
void set_up();
void tear_down();

// The pixel the panel shows at logical (x, y), y up.
COLOR shown(S32 x, S32 y);
// Pans served by the panel so far (one per page shown).
U32 pans();

// Commands of the messages waiting in a mailbox, taken out and released.
std::vector<U32> drain_commands(MBOX mbox);
// Takes the first message of a mailbox (null when empty); the caller
// releases it with H_MEMORY_vDumpMail.
MSGHEADER* take(MBOX mbox);

// Waits (real time) until a timer has signalled the semaphore, then takes
// the signal. False when it did not come.
bool take_signal(SEMA sema);
using test_support::signalled;

// Runs one turn of a task's loop (its handler for `fired`) in a thread of
// its own, moving the virtual clock in small steps meanwhile: showing a page
// waits a little on the application clock, as the panel does. With
// `start_when`, the turn begins the moment it holds (spinning, at most 5 s;
// no turn without it), as a task woken by another thread would.
void serve(void (*handler)(SEMA), SEMA fired, const std::function<bool()>& start_when = {});

// The menu task's state: the express menu of a view shown, and everything
// back to its start (menu_view_env.cpp).
void show_express_menu_of(U32 view);
void reset_menu_state();
// The menu task's start (T_MENU_vInit), in the calling thread.
void run_menu_task_start();

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { set_up(); }
  void TearDown() override { tear_down(); }
};

}  // namespace ui_test

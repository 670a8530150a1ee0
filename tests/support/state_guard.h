// Process-wide state that every test must leave as it found it.
//
// A test program may run all its tests in one process (CI runs each program
// whole as well as test by test), so a test that leaves the application clock
// virtual or a hook table replaced changes the next test's world. After every
// test the entry of each test program (test_main.cpp) runs the registered
// checks: a test that left one dirty fails with the check's name, and the
// state is put back so that the tests after it still run in a clean world.
#pragma once

namespace test_state {

struct Check {
  const char* what;   // what was left changed, for the failure message
  bool (*clean)();    // true when the state is the one tests start from
  void (*restore)();  // puts it back
};

// Registers a check; returns true so that a namespace-scope
// `const bool registered = test_state::add_check(...)` registers at start.
bool add_check(const Check& check);

}  // namespace test_state

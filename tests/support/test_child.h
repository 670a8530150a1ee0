// A child process of a test that must not be a fork of the test process. A
// fork copies the locks that the process's other threads hold at that moment
// (the timer thread's, the sanitizer allocator's, whose locks GCC's
// AddressSanitizer does not take around a fork), and the child can wait on
// one of them for ever. The test starts its own program again instead, as the
// child it registered here: the program's entry (test_main.cpp) sees the
// child's name on its command line and runs the child in place of the tests.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

// The body of a child: its arguments, the exit status it returns.
using TestChild = int (*)(const std::vector<std::string>& args);

// Registers a child under its name; returns true so that a namespace-scope
// `const bool registered = test_support::add_test_child(...)` registers at start.
bool add_test_child(const char* name, TestChild child);

// Starts this program again as the named child with `args`. The descriptor
// `pass_fd` (-1: none) is open in the child as `child_fd` (at least 3), with the
// standard three and no other. Returns the child's pid, -1 on failure.
pid_t spawn_test_child(const char* name, const std::vector<std::string>& args, int pass_fd = -1,
                       int child_fd = 3);

// The entry's part: when argv asks for a child, runs it with its standard
// output on /dev/null and stores its exit status in *status; false when this
// process is not a child.
bool run_test_child(int argc, char** argv, int* status);

}  // namespace test_support

// Chart files held in memory and served to the kit through its read hook,
// as the chart-file cache serves the unit's: a read beyond a file's end (or
// of an unknown chart) jumps to the buffer armed by guarded(), and fails the
// test when none is armed.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "vendorkit/vendorkit_hooks.h"

namespace memory_charts {

// Installs the read hook (and keeps the kit's other defaults) for the
// fixture's life; the defaults are back afterwards and the files forgotten.
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  // A file; its chart id.
  int add(std::vector<std::uint8_t> bytes);
  // Reads served so far.
  std::size_t reads() const;
};

// The jump buffer of the current thread's guarded() call, or null.
std::jmp_buf* armed();
extern thread_local std::jmp_buf* t_armed;

// Runs f with a jump buffer armed; false when a read jumped out of it. The
// jump crosses f's frame: f holds nothing with a destructor across a read.
template <class F>
bool guarded(F&& f) {
  std::jmp_buf here;
  std::jmp_buf* before = armed();
  t_armed = &here;
  if (setjmp(here) != 0) {
    t_armed = before;
    return false;
  }
  f();
  t_armed = before;
  return true;
}

}  // namespace memory_charts

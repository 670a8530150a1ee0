// What the chart-cache tests share: chart files in the test's own root, a
// body run in a task of the unit's table (the cache knows the tasks that
// read charts by their ids), and a read made with the task's buffer armed.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csetjmp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace chart_test {

// The byte at `address` of every test chart file.
inline BYTE pattern(U32 address) { return static_cast<BYTE>((address * 131u) ^ (address >> 14)); }

// Writes a file of `size` bytes of the pattern (folders made as needed).
inline void write_pattern_file(const std::string& path, U32 size) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::vector<char> bytes(size);
  for (U32 i = 0; i < size; ++i) bytes[i] = static_cast<char>(pattern(i));
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Cuts a file to `size` bytes, so that a read which still succeeds was served
// from the cache.
inline void truncate_file(const std::string& path, U32 size) { std::filesystem::resize_file(path, size); }

// Runs `read` with the calling task's buffer armed for this frame; true when
// the read jumped back. Whatever `read` does, it holds nothing with a
// destructor across the read (the jump skips its frames).
inline bool jumps(const std::function<void()>& read) {
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return true;
  read();
  return false;
}

// True when another thread can take the cache's lock at once.
bool mutex_free();

// A fixture with the cache empty and a task table whose chart-reading tasks
// run the body given to run_in.
class ChartTaskTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs `body` as task `task` and waits (in real time) until it has ended.
  void run_in(TASK task, const std::function<void()>& body);
  // Starts `body` as task `task` without waiting; ended() tells (waiting up
  // to a generous real time) when it has run to its end.
  void start_in(TASK task, const std::function<void()>& body);
  bool ended(TASK task);
  std::array<TASK_PARAM, ntasks> table_{};
};

// The same with a temporary root of the unit, whose card slot 1 holds the
// test's chart files.
class ChartCacheTest : public ChartTaskTest {
 protected:
  void SetUp() override {
    root_.activate();
    ChartTaskTest::SetUp();
  }
  // The host path of a file in the chart folder of card slot 1.
  std::string card_file(const std::string& name) const {
    return root_.host("/mnt/mmc1/VENDOR/CHARTS/" + name);
  }
  test_support::TempRoot root_;
};

}  // namespace chart_test

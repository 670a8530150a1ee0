// Shared set-up of the card tests: the service tables on the virtual clock,
// an empty database, the program's shared root with the simulated board's
// card folders (the card driver's hot-plug thread watches that root for the
// life of the process), the mailboxes the card task posts to bound and
// published, a double of the card hooks that records its calls, and a driver
// thread that moves the virtual clock to each sleep while the test's thread
// does card work. Every wait is bounded in real time.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/dd_sd.h"
#include "board/sim_card.h"
#include "card/card_hooks.h"
#include "card/t_mmc.h"
#include "card/t_mmc_devices.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/hook_double.h"
#include "support/language_env.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

namespace card_test {

namespace fs = std::filesystem;

using CardHookDouble = test_support::HookDouble<CARD_HOOKS, CARD_defaultHooks, CARD_vSetHooks>;

// What the hooks were asked, in order ("profile 1", "update 10", ...).
inline std::mutex g_callsMutex;
inline std::vector<std::string> g_calls;  // guarded by g_callsMutex
inline void note(const std::string& call) {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  g_calls.push_back(call);
}
inline std::vector<std::string> calls() {
  std::lock_guard<std::mutex> lock(g_callsMutex);
  return g_calls;
}
inline int count_calls(const std::string& call) {
  int n = 0;
  for (const std::string& c : calls()) n += c == call ? 1 : 0;
  return n;
}

using test_support::signalled;
using test_support::took_signal;

inline void set_u32(const char (&item)[5], U32 value) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline void set_bool(const char (&item)[5], BOOLEAN value) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline U32 get_u32(const char (&item)[5], U32 absent = 0xDEADu) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(item), &v, nullptr, nullptr);
  return v;
}
inline bool exists_item(const char (&item)[5]) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FOURCC(item), &v, nullptr, nullptr) != FALSE;
}

// The layer traffic to the view task since the last look: "+333" a layer
// registered, "-333" removed; and key registrations "+K8", "-K8".
std::string traffic();
// The claim level of the last key claim that traffic() took.
U32 last_key_usage();

class CardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { root_ = &test_support::shared_root(); }
  void SetUp() override;
  void TearDown() override;

  static std::string card(int slot) { return sim_card::card_folder(static_cast<U32>(slot)); }
  static std::string host(const std::string& unit_path) { return root_->host(unit_path); }
  static void marker(const std::string& path, const std::string& text = "\n") { std::ofstream(path) << text; }
  static void file(const std::string& path, const std::string& text = "x") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }

  // Makes the card of `slot` (with the markers given, written first) and
  // waits until the board shows all of it (sysfs entry and block devices).
  // False when the board did not within the bound.
  bool insert(int slot, const std::vector<std::string>& markers = {});
  // Removes the card's folder and waits until the board shows none of it.
  bool remove(int slot);
  // After a change the board made: waits for the card driver's hot-plug
  // line (one more than settled so far), moves the clock through its 2 s
  // settling and takes its poll signal. Every insertion and removal does
  // this, so no sleeper of the driver is left to move the clock later.
  void settle_hotplug(const std::string& line);

  // Runs `work` while a driver thread moves the virtual clock to each sleep
  // any thread makes; returns the virtual milliseconds it took. Fails the
  // test when the work took more than 30 real seconds.
  U64 drive(const std::function<void()>& work);
  // One wake-up of the card task by `fired`, driven as above.
  U64 handle(SEMA fired) {
    return drive([fired] { T_MMC_vHandle(fired); });
  }
  // The card task started, "CCST" in the normal state, the start's pending
  // poll signal taken.
  void start(U32 state = STATE_NORMAL_RUN);
  // A card poll, as the hot-plug signal brings it.
  U64 poll() { return handle(SEMA_TIMER_MMC); }
  // A message to the card task's mailbox, served.
  void post(MSGHEADER* msg, PRIORITY priority = NORMAL_PRIORITY);

  static test_support::TempRoot* root_;
  CardHookDouble hooks_;
  std::unique_ptr<test_support::LogCapture> log_;
  // Hot-plug lines settled so far, by line.
  std::map<std::string, int> settled_;
};

inline test_support::TempRoot* CardTest::root_ = nullptr;

}  // namespace card_test

// Runs the real `torvex` binary for end-to-end tests: in a temporary root of
// its own (TORVEX_ROOT and TORVEX_CWD point into it), with its standard
// output and error captured.
//
// The unit runs on simulated time behind a clock gate (TORVEX_CLOCK=simulated,
// TORVEX_CLOCK_GATE): its clock stands until the test grants it more, so the
// test looks at the output and the screen while nothing moves, and every
// wait below counts the unit's simulated time (a 40 s wait is 40 simulated
// seconds, however loaded the machine). A test whose peer keeps its own time
// (a real program, a device, a window) gives TORVEX_CLOCK=real (kRealTime)
// and waits in real time. A command (a script that starts the unit) runs in
// real time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex_test {

class TorvexProcess {
 public:
  // One change of the child's environment: `value` set, or the variable
  // removed when `unset`.
  struct EnvChange {
    std::string name;
    std::string value;
    bool unset = false;
  };

  // How the unit boots. kViews (the default) goes straight to the views:
  // "nodisclaimer" comes first on the command line; the settings hold a
  // serial number (no burn-in) and a first boot that is past with no quick
  // set-up pending ("SQCD" present but FALSE, no factory defaults to
  // confirm: the quick set-up does not open and the power-key menu stays
  // closed, as before the start-up sequence existed; a test that wants the
  // set-up done gives SQCD=1) - TORVEX_NVR_SET starts with "SENU=1,SQCD=0"
  // and the test's own items follow and win; and the splash ends at once
  // (TORVEX_SPLASH_MS=0 unless the test gives its own). kFresh boots the
  // unit as it is, for the tests of the start-up sequence itself.
  enum class Boot { kViews, kFresh };

  // Starts TORVEX_EXE with `args`, TORVEX_ROOT = root and TORVEX_CWD =
  // root + "/data" (created, or `cwd` when given), the test's environment
  // changed by `env` in the child only.
  TorvexProcess(const std::string& root, const std::vector<std::string>& args, const std::vector<EnvChange>& env = {},
                const std::string& cwd = {}, Boot boot = Boot::kViews);
  // Starts `command` (a program and its words: a script that starts the
  // unit, say) as the unit is started above with Boot::kFresh.
  struct Command {
    std::vector<std::string> words;
  };
  TorvexProcess(const Command& command, const std::string& root, const std::vector<EnvChange>& env = {},
                const std::string& cwd = {});
  ~TorvexProcess();  // kills the process when it still runs
  TorvexProcess(const TorvexProcess&) = delete;
  TorvexProcess& operator=(const TorvexProcess&) = delete;

  // The opt-out of simulated time, for `env`.
  static EnvChange real_time() { return {"TORVEX_CLOCK", "real", false}; }

  // Reads output until standard output contains `text`; false on time-out or
  // when the process ended without it.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds limit);
  void send_signal(int signo);
  // Waits for the end; the exit status, or -1 on time-out (the process is
  // then killed), or 128 + signal when a signal ended it.
  int wait_exit(std::chrono::milliseconds limit);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  pid_t pid() const { return pid_; }

  // Reads whatever output is available within `ms` milliseconds (keeps the
  // unit's pipes drained while a test waits on something else). On
  // simulated time: lets the unit run `ms` simulated milliseconds and reads
  // all it wrote meanwhile (at once when the unit has ended).
  void pump(int ms);

  // On simulated time: true, and the time the unit's clock stands at.
  bool simulated() const { return gate_fd_ >= 0 || gate_used_; }
  std::uint64_t sim_ns() const { return sim_ns_; }
  // The test's clock: the unit's simulated time (plus what was pumped after
  // the unit ended, so that a wait always ends), or the real clock.
  std::chrono::steady_clock::time_point now() const;
  // Lets the unit run `ms` simulated milliseconds (0: take what the test
  // wrote at the time it stands at) and waits until it stands again; false
  // when it ended, or stood for kGuard of real time without standing still
  // at its horizon (a hung unit: the test then fails rather than wait).
  bool advance(std::chrono::milliseconds ms);
  // A hung unit's guard in real time: never what a healthy unit meets.
  static constexpr std::chrono::seconds kGuard{300};
  // Waits on the test's clock: on simulated time the unit runs that long
  // (nothing sleeps in real time), else a real sleep.
  void sleep_for(std::chrono::milliseconds ms);
  void sleep_until(std::chrono::steady_clock::time_point t);

  // The unit running now on `root` (the key pad of that root presses its
  // keys on its clock); null when none.
  static TorvexProcess* on_root(const std::string& root);

  // A peer of the test's own (a receiver on one of the unit's lines) served
  // on simulated time whoever steps the unit (the test, a key pad's press, a
  // UnitWait): every grant is cut into steps of at most `step`, and `serve`
  // runs while the unit stands before each of them, so the peer reads what
  // the unit wrote and talks at the unit's times, as a device on the line
  // would. `serve` must not step the unit itself. Empty: none. Real time
  // does not call it (a peer there serves itself).
  void serve_peer(std::function<void()> serve, std::chrono::milliseconds step = std::chrono::milliseconds(5));

 private:
  void start(std::vector<std::string> words, const std::string& root, const std::vector<EnvChange>& env,
             const std::string& cwd, bool gated);
  // Reads every byte the unit's output pipes hold now.
  void drain();
  // Reads the gate until the unit reports itself idle at `target` or later.
  bool wait_idle(std::uint64_t target);
  // One grant of `step_ns` and the wait for the unit to stand at it.
  bool grant(std::uint64_t step_ns);
  void reap();
  // With TORVEX_TEST_KEEP=<folder>: the unit's output and its last screen
  // kept there under the test's name, for a comparison of two runs
  // (scripts/same_twice.sh): at the test's first signal to the unit (whose
  // moment of delivery is the host's) what came until then, and at the end
  // the rest as "<name>.end.log"; else all of it at the end.
  void keep(bool at_signal);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string out_;
  std::string err_;
  int gate_fd_ = -1;       // the test's end of the clock gate
  bool gate_used_ = false;  // the unit ran behind a gate (it may have ended)
  std::string gate_in_;     // what the gate said, not yet a whole line
  std::string root_;
  std::string screen_;  // the unit's TORVEX_SCREEN_PNG, if any
  std::string kept_;    // the base name kept at the first signal, if any
  size_t kept_at_ = 0;  // how much of the output that kept
  std::uint64_t sim_ns_ = 0;
  std::uint64_t dead_ns_ = 0;  // pumped after the unit ended or hung
  bool hung_ = false;
  std::function<void()> peer_;  // serve_peer's peer
  std::uint64_t peer_step_ns_ = 0;
  bool serving_peer_ = false;  // peer_ runs now
};

}  // namespace torvex_test

// Runs the real `torvex` binary for end-to-end tests: in a temporary root of
// its own (TORVEX_ROOT and TORVEX_CWD point into it), with its standard
// output and error captured.
#pragma once

#include <sys/types.h>

#include <chrono>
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
  // unit's pipes drained while a test waits on something else).
  void pump(int ms);

 private:
  void start(std::vector<std::string> words, const std::string& root, const std::vector<EnvChange>& env,
             const std::string& cwd);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string out_;
  std::string err_;
};

}  // namespace torvex_test

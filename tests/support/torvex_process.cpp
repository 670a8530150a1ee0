#include "support/torvex_process.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torvex_test {

namespace {

// The value the child would see for `name`: the test's change, else the
// test process's own environment; `set` false when it is unset.
std::string child_value(const std::vector<TorvexProcess::EnvChange>& env, const char* name, bool* set) {
  for (auto it = env.rbegin(); it != env.rend(); ++it) {
    if (it->name != name) continue;
    *set = !it->unset;
    return it->unset ? std::string() : it->value;
  }
  const char* v = std::getenv(name);
  *set = v != nullptr;
  return v != nullptr ? v : "";
}

// The clock of a unit whose test chose none.
constexpr bool kSimulatedByDefault = true;

// The units running now, by root (on_root). Guarded by s_units_mutex.
std::mutex s_units_mutex;
std::map<std::string, TorvexProcess*>& units() {
  static std::map<std::string, TorvexProcess*> by_root;
  return by_root;
}

}  // namespace

TorvexProcess* TorvexProcess::on_root(const std::string& root) {
  std::lock_guard<std::mutex> lock(s_units_mutex);
  const auto it = units().find(root);
  return it == units().end() ? nullptr : it->second;
}

void TorvexProcess::sleep_for(std::chrono::milliseconds ms) {
  if (!simulated()) {
    std::this_thread::sleep_for(ms);
    return;
  }
  sleep_until(now() + ms);
}

void TorvexProcess::sleep_until(std::chrono::steady_clock::time_point t) {
  if (!simulated()) {
    std::this_thread::sleep_until(t);
    return;
  }
  const auto left = t - now();
  if (left > std::chrono::nanoseconds(0)) advance(std::chrono::ceil<std::chrono::milliseconds>(left));
}

TorvexProcess::TorvexProcess(const std::string& root, const std::vector<std::string>& given_args,
                             const std::vector<EnvChange>& given_env, const std::string& data, Boot boot) {
  std::vector<std::string> args = given_args;
  std::vector<EnvChange> env = given_env;
  if (boot == Boot::kViews) {
    args.insert(args.begin(), "nodisclaimer");
    bool set = false;
    const std::string items = child_value(given_env, "TORVEX_NVR_SET", &set);
    env.push_back({"TORVEX_NVR_SET", items.empty() ? "SENU=1,SQCD=0" : "SENU=1,SQCD=0," + items});
    child_value(given_env, "TORVEX_SPLASH_MS", &set);
    if (!set) env.push_back({"TORVEX_SPLASH_MS", "0"});
  }
  // Simulated time behind the gate unless the test (or whoever runs the
  // tests) chose the clock.
  bool clock_set = false;
  const std::string clock = child_value(env, "TORVEX_CLOCK", &clock_set);
  if (!clock_set && kSimulatedByDefault) env.push_back({"TORVEX_CLOCK", "simulated"});
  const bool gated = clock_set ? clock == "simulated" : kSimulatedByDefault;
  std::vector<std::string> words{TORVEX_EXE};
  words.insert(words.end(), args.begin(), args.end());
  start(std::move(words), root, env, data, gated);
}

TorvexProcess::TorvexProcess(const Command& command, const std::string& root, const std::vector<EnvChange>& env,
                             const std::string& data) {
  start(command.words, root, env, data, false);
}

void TorvexProcess::start(std::vector<std::string> words, const std::string& root,
                          const std::vector<EnvChange>& env, const std::string& data, bool gated) {
  root_ = root;
  {
    std::lock_guard<std::mutex> lock(s_units_mutex);
    units()[root_] = this;
  }
  const std::string cwd = data.empty() ? root + "/data" : data;
  mkdir(cwd.c_str(), 0755);
  // A unit that ended without closing its lines (killed, or still ending on a
  // loaded machine) leaves its peers file behind: a test reading it before this
  // unit writes its own would open the old unit's pseudo-terminals, whose names
  // the system may since have given to another process's.
  unlink((root + "/uart_peers.txt").c_str());
  // Everything the child needs is made here: between fork and exec it only
  // moves descriptors, changes folder and execs (no allocation, no locks).
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
  const auto put = [&vars](const std::string& name, const std::string* value) {
    const std::string prefix = name + "=";
    std::erase_if(vars, [&prefix](const std::string& v) { return v.starts_with(prefix); });
    if (value != nullptr) vars.push_back(prefix + *value);
  };
  bool screen_set = false;
  screen_ = child_value(env, "TORVEX_SCREEN_PNG", &screen_set);
  put("TORVEX_ROOT", &root);
  put("TORVEX_CWD", &cwd);
  for (const EnvChange& e : env) put(e.name, e.unset ? nullptr : &e.value);
  // The clock gate: the unit's end is inherited (its close-on-exec flag is
  // cleared in the child), the test keeps the other.
  int gate[2] = {-1, -1};
  if (gated && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gate) != 0) {
    err_ = std::string("torvex test: no clock gate: ") + std::strerror(errno) + "\n";
    exited_ = true;
    return;
  }
  const std::string gate_word = std::to_string(gate[1]);
  put("TORVEX_CLOCK_GATE", gated ? &gate_word : nullptr);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  static const char kExecFailed[] = "torvex test: the unit could not be started\n";

  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    err_ = std::string("torvex test: no output pipe: ") + std::strerror(errno) + "\n";
    exited_ = true;
    return;
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    err_ = std::string("torvex test: no error pipe: ") + std::strerror(errno) + "\n";
    close(out_pipe[0]);
    close(out_pipe[1]);
    exited_ = true;
    return;
  }
  // A machine at its limit of processes refuses a fork for a moment.
  pid_ = fork();
  for (int tries = 0; pid_ < 0 && (errno == EAGAIN || errno == ENOMEM) && tries < 50; ++tries) {
    const timespec pause{0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    pid_ = fork();
  }
  if (pid_ == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    if (gate[1] >= 0) fcntl(gate[1], F_SETFD, 0);
    if (chdir(cwd.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
    const ssize_t ignored = write(2, kExecFailed, sizeof kExecFailed - 1);
    (void)ignored;
    _exit(127);
  }
  if (pid_ < 0) {
    err_ = std::string("torvex test: fork failed: ") + std::strerror(errno) + "\n";
    exited_ = true;
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  if (gated) {
    close(gate[1]);
    if (pid_ > 0) {
      gate_fd_ = gate[0];
      gate_used_ = true;
      // The unit stands at its start until the first grant: from here on
      // the test's clock is the unit's.
      wait_idle(0);
    } else {
      close(gate[0]);
    }
  }
}

TorvexProcess::~TorvexProcess() {
  keep(false);
  {
    std::lock_guard<std::mutex> lock(s_units_mutex);
    const auto it = units().find(root_);
    if (it != units().end() && it->second == this) units().erase(it);
  }
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
  if (gate_fd_ >= 0) close(gate_fd_);
}

void TorvexProcess::keep(bool at_signal) {
  const char* folder = std::getenv("TORVEX_TEST_KEEP");
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (folder == nullptr || folder[0] == '\0' || test == nullptr) return;
  if (!kept_.empty()) {
    if (!at_signal) std::ofstream(kept_ + ".end.log", std::ios::binary) << out_.substr(kept_at_);
    return;
  }
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  // The units of one test in the order they were kept.
  static std::map<std::string, int> counts;
  const std::string base = std::string(folder) + "/" + name + "." + std::to_string(++counts[name]);
  drain();
  std::ofstream(base + ".log", std::ios::binary) << out_;
  if (at_signal) {
    kept_ = base;
    kept_at_ = out_.size();
  }
  std::error_code ec;
  if (!screen_.empty() && std::filesystem::exists(screen_, ec)) {
    std::filesystem::copy_file(screen_, base + ".png", std::filesystem::copy_options::overwrite_existing, ec);
  }
}

std::chrono::steady_clock::time_point TorvexProcess::now() const {
  if (!simulated()) return std::chrono::steady_clock::now();
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(sim_ns_ + dead_ns_));
}

void TorvexProcess::drain() {
  char buf[65536];
  for (;;) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(fds, 2, 0) <= 0) return;
    bool got = false;
    for (int i = 0; i < 2; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? out_ : err_).append(buf, static_cast<size_t>(n));
        got = true;
      }
    }
    if (!got) return;  // both at their end
  }
}

void TorvexProcess::reap() {
  if (exited_ || pid_ <= 0) return;
  // The gate ended: the unit has ended or is ending now (it is the last to
  // hold the gate), so this wait is short.
  int st = 0;
  if (waitpid(pid_, &st, 0) == pid_) {
    exited_ = true;
    status_ = st;
  }
}

bool TorvexProcess::wait_idle(std::uint64_t target) {
  const auto guard = std::chrono::steady_clock::now() + kGuard;
  char buf[256];
  while (gate_fd_ >= 0) {
    for (size_t end = gate_in_.find('\n'); end != std::string::npos; end = gate_in_.find('\n')) {
      const std::string line = gate_in_.substr(0, end);
      gate_in_.erase(0, end + 1);
      std::uint64_t at = 0;
      if (std::sscanf(line.c_str(), "idle %" SCNu64, &at) == 1) {
        sim_ns_ = at;
        if (at >= target) {
          // Everything stands: what the unit wrote is in its pipes.
          drain();
          return true;
        }
      }
    }
    if (std::chrono::steady_clock::now() >= guard) {
      hung_ = true;
      err_ += "torvex test: the unit's simulated clock did not stand still within the guard of real time\n";
      return false;
    }
    pollfd fds[3] = {{gate_fd_, POLLIN, 0}, {out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(fds, 3, 1000) < 0 && errno != EINTR) return false;
    // Keeps the unit's pipes drained: a unit blocked on a full pipe never stands.
    for (int i = 1; i < 3; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) (i == 1 ? out_ : err_).append(buf, static_cast<size_t>(n));
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(gate_fd_, buf, sizeof buf);
      if (n > 0) {
        gate_in_.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(gate_fd_);
        gate_fd_ = -1;
        reap();
        drain();
      }
    }
  }
  return false;
}

void TorvexProcess::serve_peer(std::function<void()> serve, std::chrono::milliseconds step) {
  peer_ = std::move(serve);
  peer_step_ns_ = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(step).count());
}

bool TorvexProcess::advance(std::chrono::milliseconds ms) {
  const auto ns = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ms).count());
  if (!peer_ || serving_peer_ || peer_step_ns_ == 0) return grant(ns);
  // The peer takes its turn while the unit stands, before each step.
  std::uint64_t left = ns;
  do {
    if (gate_fd_ < 0 || hung_) return grant(left);
    serving_peer_ = true;
    peer_();
    serving_peer_ = false;
    const std::uint64_t step = std::min(left, peer_step_ns_);
    left -= step;
    if (!grant(step)) {
      if (left > 0) grant(left);  // counts the rest of the wait as passed
      return false;
    }
  } while (left > 0);
  return true;
}

bool TorvexProcess::grant(std::uint64_t step_ns) {
  if (gate_fd_ < 0 || hung_) {
    dead_ns_ += step_ns;
    drain();
    return false;
  }
  const std::uint64_t target = sim_ns_ + step_ns;
  const std::string line = "until " + std::to_string(target) + "\n";
  if (send(gate_fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
    close(gate_fd_);
    gate_fd_ = -1;
    reap();
    drain();
    dead_ns_ += step_ns;
    return false;
  }
  if (wait_idle(target)) return true;
  dead_ns_ += step_ns;
  return false;
}

void TorvexProcess::pump(int ms) {
  if (simulated()) {
    advance(std::chrono::milliseconds(ms));
    return;
  }
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (poll(fds, 2, ms) <= 0) return;
  char buf[4096];
  for (int i = 0; i < 2; ++i) {
    if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = read(fds[i].fd, buf, sizeof buf);
    if (n > 0) (i == 0 ? out_ : err_).append(buf, static_cast<size_t>(n));
  }
}

bool TorvexProcess::wait_for_output(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = now() + limit;
  while (out_.find(text) == std::string::npos) {
    if (now() >= end) return false;
    if (!exited_) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        exited_ = true;
        status_ = st;
      }
    }
    pump(20);
    if (exited_) {
      pump(0);
      return out_.find(text) != std::string::npos;
    }
  }
  return true;
}

void TorvexProcess::send_signal(int signo) {
  if (pid_ > 0 && !exited_) keep(true);
  if (pid_ > 0 && !exited_) kill(pid_, signo);
}

int TorvexProcess::wait_exit(std::chrono::milliseconds limit) {
  const auto end = now() + limit;
  while (!exited_) {
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      exited_ = true;
      status_ = st;
      break;
    }
    if (now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exited_ = true;
      status_ = -1;
      return -1;
    }
    pump(10);
  }
  // Drain what is left in the pipes.
  for (int i = 0; i < 50; ++i) {
    const size_t before = out_.size() + err_.size();
    pump(10);
    if (out_.size() + err_.size() == before) break;
  }
  if (status_ == -1) return -1;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

}  // namespace torvex_test

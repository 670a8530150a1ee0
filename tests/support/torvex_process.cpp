#include "support/torvex_process.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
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

}  // namespace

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
  std::vector<std::string> words{TORVEX_EXE};
  words.insert(words.end(), args.begin(), args.end());
  start(std::move(words), root, env, data);
}

TorvexProcess::TorvexProcess(const Command& command, const std::string& root, const std::vector<EnvChange>& env,
                             const std::string& data) {
  start(command.words, root, env, data);
}

void TorvexProcess::start(std::vector<std::string> words, const std::string& root,
                          const std::vector<EnvChange>& env, const std::string& data) {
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
  put("TORVEX_ROOT", &root);
  put("TORVEX_CWD", &cwd);
  for (const EnvChange& e : env) put(e.name, e.unset ? nullptr : &e.value);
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
}

TorvexProcess::~TorvexProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

void TorvexProcess::pump(int ms) {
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
  const auto end = std::chrono::steady_clock::now() + limit;
  while (out_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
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
  if (pid_ > 0 && !exited_) kill(pid_, signo);
}

int TorvexProcess::wait_exit(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!exited_) {
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      exited_ = true;
      status_ = st;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) {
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

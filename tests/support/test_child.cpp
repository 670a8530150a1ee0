#include "support/test_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

extern char** environ;

namespace test_support {

namespace {

constexpr const char* kChildOption = "--torvex-test-child";

std::map<std::string, TestChild>& children() {
  static std::map<std::string, TestChild> registered;
  return registered;
}

}  // namespace

bool add_test_child(const char* name, TestChild child) {
  children()[name] = child;
  return true;
}

pid_t spawn_test_child(const char* name, const std::vector<std::string>& args, int pass_fd, int child_fd) {
  char exe[4096];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) return -1;
  exe[length] = '\0';
  std::vector<std::string> words{exe, kChildOption, name};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A descriptor made by dup2 is never closed on exec: the passed one stays open.
  // Every other descriptor above the standard three is closed in the child: a
  // pipe's write end kept open there would keep its reader waiting.
  if (pass_fd >= 0) {
    if (pass_fd != child_fd) posix_spawn_file_actions_adddup2(&actions, pass_fd, child_fd);
    posix_spawn_file_actions_addclosefrom_np(&actions, child_fd + 1);
  } else {
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  }
  pid_t pid = -1;
  std::fflush(nullptr);
  const int rc = posix_spawn(&pid, exe, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool run_test_child(int argc, char** argv, int* status) {
  if (argc < 3 || std::strcmp(argv[1], kChildOption) != 0) return false;
  const auto found = children().find(argv[2]);
  if (found == children().end()) {
    std::fprintf(stderr, "no test child named %s\n", argv[2]);
    *status = 2;
    return true;
  }
  // Standard output (the unit's log lines) goes to /dev/null, so that a
  // child killed in the middle of its work leaves neither its lines among the
  // parent's output nor a capture file behind; standard error (the
  // sanitizers' reports) stays.
  std::fflush(stdout);
  if (const int null = open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  *status = found->second(std::vector<std::string>(argv + 3, argv + argc));
  return true;
}

}  // namespace test_support

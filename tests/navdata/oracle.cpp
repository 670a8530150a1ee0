/*
 * Finds a reference program on PATH, runs it as a child process over two pipes and cuts its text
 * output into words. run_program resolves args[0] through find_program, forks, and feeds the input
 * from a writer thread while the calling thread reads to end of file. It joins that thread before
 * reaping the child, since the thread borrows the caller's input string.
 */
#include "oracle.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace navdata_test {

std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> run_program(const std::vector<std::string>& args, const std::string& input) {
  const auto program = find_program(args.at(0));
  if (!program) return std::nullopt;
  int in[2];
  int out[2];
  if (pipe(in) != 0) return std::nullopt;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return std::nullopt;
  }
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the fork; execv takes them as non-const char*.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execv(program->c_str(), argv.data());
    // Reached only when execv fails. The 127 makes the parent return nothing, and _exit skips the
    // exit handlers copied from the parent.
    _exit(127);
  }
  close(in[0]);
  // While the parent still held this write end, the read loop below would never see end of file.
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return std::nullopt;
  }
  // The input is written from a second thread so that a program that answers
  // line by line cannot fill its output pipe while we still write.
  std::thread writer([fd = in[1], &input] {
    size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Closing the pipe is what tells the child that its input has ended.
    close(fd);
  });
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  writer.join();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

std::vector<std::vector<std::string>> split_lines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::stringstream all(text);
  std::string line;
  while (std::getline(all, line)) {
    std::stringstream words(line);
    std::vector<std::string> fields;
    std::string w;
    while (words >> w) fields.push_back(w);
    if (!fields.empty()) lines.push_back(fields);
  }
  return lines;
}

}  // namespace navdata_test

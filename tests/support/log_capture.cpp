#include "log_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test_support {

LogCapture::LogCapture() {
  char tmpl[] = "/tmp/torvex-log-XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) std::abort();
  path_ = tmpl;
  std::fflush(stdout);
  saved_fd_ = dup(1);
  dup2(fd, 1);
  close(fd);
}

LogCapture::~LogCapture() {
  std::fflush(stdout);
  const std::string caught = text();
  dup2(saved_fd_, 1);
  close(saved_fd_);
  unlink(path_.c_str());
  // What was caught is shown after all: the test's own failure messages are
  // among it.
  std::fwrite(caught.data(), 1, caught.size(), stdout);
  std::fflush(stdout);
}

std::string LogCapture::text() const {
  std::fflush(stdout);
  std::ifstream in(path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int LogCapture::count(const std::string& needle) const {
  const std::string t = text();
  int n = 0;
  for (size_t pos = t.find(needle); pos != std::string::npos; pos = t.find(needle, pos + 1)) ++n;
  return n;
}

}  // namespace test_support

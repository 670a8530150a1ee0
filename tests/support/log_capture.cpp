/*
 * Gathers service-layer lines through a sink into a process-wide list, and standard output by
 * pointing descriptor 1 at a temporary file that is read back on demand. List and sink are shared,
 * so captures must not overlap: a second one empties the first's lines, and its end removes the
 * sink.
 */
#include "log_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "runtime/svc_log.h"
#include "support/temp_root.h"

namespace test_support {

namespace {
std::mutex s_linesMutex;
std::vector<std::string> s_lines;  // guarded by s_linesMutex

void capture_sink(const char* text) {
  std::lock_guard<std::mutex> lock(s_linesMutex);
  s_lines.emplace_back(text);
}
}  // namespace

LogCapture::LogCapture() {
  {
    std::lock_guard<std::mutex> lock(s_linesMutex);
    s_lines.clear();
  }
  SVC_vSetLogSink(capture_sink);
  char tmpl[] = "/tmp/torvex-log-XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) std::abort();
  path_ = tmpl;
  remove_at_run_end(path_);  // a death test's child never reaches the destructor
  // Text buffered before the capture must reach the old output, not the file.
  std::fflush(stdout);
  saved_fd_ = dup(1);
  dup2(fd, 1);
  close(fd);
}

LogCapture::~LogCapture() {
  SVC_vSetLogSink(nullptr);
  std::fflush(stdout);
  // Read before the unlink, as text() opens the file by its path.
  const std::string caught = text();
  dup2(saved_fd_, 1);
  close(saved_fd_);
  unlink(path_.c_str());
  std::fwrite(caught.data(), 1, caught.size(), stdout);
  std::fflush(stdout);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(s_linesMutex);
  return s_lines;
}

std::string LogCapture::text() const {
  // Text still in stdio's buffer is not in the file yet.
  std::fflush(stdout);
  std::ifstream in(path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool LogCapture::contains(const std::string& part) const {
  for (const std::string& line : lines()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return text().find(part) != std::string::npos;
}

int LogCapture::count(const std::string& needle) const {
  const std::string t = text();
  int n = 0;
  // Advances by one, so overlapping matches count: "aa" occurs twice in "aaa".
  for (size_t pos = t.find(needle); pos != std::string::npos; pos = t.find(needle, pos + 1)) ++n;
  return n;
}

}  // namespace test_support

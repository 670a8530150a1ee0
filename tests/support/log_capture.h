// The one log capture of the tests. While it lives it catches both logs of
// the process: the service layer's lines (svc_log) and what the unit writes
// to standard output (log_me and the tasks' log lines). Standard output is
// given back at the end, and what was caught there is written to it then
// (the test's own failure messages are among it).
#pragma once

#include <string>
#include <vector>

namespace test_support {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The service layer's lines so far.
  std::vector<std::string> lines() const;
  // Everything written to standard output so far.
  std::string text() const;
  // TRUE when `part` occurs in a service-layer line or in standard output.
  bool contains(const std::string& part) const;
  // How many times `needle` occurs in standard output so far.
  int count(const std::string& needle) const;

 private:
  int saved_fd_ = -1;
  std::string path_;
};

}  // namespace test_support

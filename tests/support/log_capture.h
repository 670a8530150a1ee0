// Catches what the process writes to standard output (the log) while it
// lives, in a file that can be read at any moment; standard output is given
// back at the end, and what was caught is written to it then.
#pragma once

#include <string>

namespace test_support {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything logged so far.
  std::string text() const;
  // How many times `needle` occurs in the log so far.
  int count(const std::string& needle) const;

 private:
  int saved_fd_ = -1;
  std::string path_;
};

}  // namespace test_support

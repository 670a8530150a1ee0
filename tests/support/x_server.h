// A private X server for the window tests: Xvfb (Debian package xvfb) on a
// display number it picks itself, and the desktop's close button of a window
// (the WM_DELETE_WINDOW message a window manager sends).
#pragma once

#include <sys/types.h>

#include <string>

namespace torvex_test {

class XServer {
 public:
  XServer();   // starts Xvfb and waits until it takes connections
  ~XServer();  // ends it when it still runs
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // ":N"; empty when the server did not start.
  const std::string& display() const { return display_; }
  // Ends the server at once (SIGKILL) and reaps it.
  void kill_now();
  // Waits (at most `timeout_ms`) for a top-level window titled `title` and
  // sends it the close request of the desktop's close button. False when no
  // such window appeared.
  bool close_window(const std::string& title, int timeout_ms);

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace torvex_test

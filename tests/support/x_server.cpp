/*
 * Runs Xvfb as a child process and sends close requests to windows on it. The constructor forks
 * the server and reads the display number it picked from a pipe into display_, which close_window
 * needs to connect as a client. An empty display_ marks a failed start and makes close_window
 * return false at once. kill_now, also called by the destructor, ends and reaps the child.
 */
#include "support/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace torvex_test {

XServer::XServer() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The display number comes back on descriptor 3.
    dup2(fds[1], 3);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1920x1080x24", nullptr);
    _exit(127);
  }
  // With the parent's write end closed, a child that exits early gives end of file on the pipe, so
  // the loop below stops instead of waiting out its 20 seconds.
  close(fds[1]);
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') {
      display_ = ":" + number;
      break;
    }
    number += c;
  }
  close(fds[0]);
}

XServer::~XServer() { kill_now(); }

void XServer::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // Forgetting the id makes a second call do nothing, so a process that later gets the same number
  // is not killed.
  pid_ = -1;
}

namespace {

// Searches depth first: the window itself, then its children, stopping at the first exact title
// match. 0 means not found.
Window find_titled(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) != 0 && name != nullptr) {
    const bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = find_titled(d, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

bool XServer::close_window(const std::string& title, int timeout_ms) {
  if (display_.empty()) return false;
  Display* d = XOpenDisplay(display_.c_str());
  if (d == nullptr) return false;
  Window w = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while ((w = find_titled(d, DefaultRootWindow(d), title)) == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (w != 0) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
  }
  XCloseDisplay(d);
  return w != 0;
}

}  // namespace torvex_test

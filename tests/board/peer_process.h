// A program on the peer side of a simulated serial line (lrzsz as the PC).
//
// The program has the line's peer pseudo-terminal as its terminal, or talks
// through pipes that a forwarder of this class joins to it. A receiving
// lrzsz needs the pipes: it flushes its terminal's output when it exits, and
// on a pseudo-terminal that throws away its last acknowledgement unless the
// other side has read it within a moment (on a real line the bytes have left
// by then). Through pipes nothing can be flushed away, and the bytes still
// cross the pseudo-terminal pair.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

namespace test_support {

class PeerProcess {
 public:
  enum class Link { kTerminal, kPipes };
  // Starts `args` in `workdir`, its standard error into `log_path`.
  PeerProcess(const std::string& peer_tty, const std::vector<std::string>& args, const std::string& workdir,
              const std::string& log_path, Link link = Link::kPipes);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits for the program's end; its exit status, -1 when it did not exit.
  int wait();

 private:
  void forward();
  pid_t pid_ = -1;
  int tty_ = -1;
  int to_child_ = -1;    // write end of the program's standard input
  int from_child_ = -1;  // read end of its standard output
  int stop_ = -1;        // eventfd ending the forwarder
  std::thread forwarder_;
  int status_ = -1;
  bool waited_ = false;
};

}  // namespace test_support

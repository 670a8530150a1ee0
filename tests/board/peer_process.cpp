/*
 * Runs a program on a terminal line, with its stderr going to a log file. The child gets either
 * the terminal itself as stdin and stdout, or two pipes, and then a thread copies bytes both ways
 * between pipes and terminal. Teardown ends the child first, then stops the thread through an
 * eventfd, and closes the descriptors last.
 */
#include "peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

extern char** environ;

namespace test_support {
namespace {

// A short write advances p and goes round again: 10 bytes of which 4 are taken leave 6.
bool write_all(int fd, const char* p, ssize_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, static_cast<size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= w;
  }
  return true;
}

}  // namespace

PeerProcess::PeerProcess(const std::string& peer_tty, const std::vector<std::string>& args, const std::string& workdir,
                         const std::string& log_path, Link link) {
  tty_ = open(peer_tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty_ < 0) return;
  termios t{};
  if (tcgetattr(tty_, &t) == 0) {
    // Without raw mode the terminal could echo, translate line ends or hold bytes back until a
    // newline.
    cfmakeraw(&t);
    tcsetattr(tty_, TCSANOW, &t);
  }
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (link == Link::kTerminal) {
    posix_spawn_file_actions_adddup2(&fa, tty_, 0);
    posix_spawn_file_actions_adddup2(&fa, tty_, 1);
  } else {
    // Close-on-exec keeps the pipes' original descriptors out of the child; the copies dup2 makes
    // on 0 and 1 stay open.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  }
  posix_spawn_file_actions_addopen(&fa, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&fa, workdir.c_str());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  if (link == Link::kTerminal) return;
  // While the parent held out[1], reading from_child_ could never reach end of file.
  close(in[0]);
  close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  stop_ = eventfd(0, EFD_CLOEXEC);
  if (pid_ > 0) forwarder_ = std::thread([this] { forward(); });
}

void PeerProcess::forward() {
  bool child_open = true;
  char buf[4096];
  while (true) {
    pollfd fds[3] = {{tty_, POLLIN, 0}, {from_child_, child_open ? short(POLLIN) : short(0), 0}, {stop_, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents & POLLIN) {
      // The program has ended: what it wrote last still goes to the line.
      ssize_t n = 0;
      while (child_open && (n = read(from_child_, buf, sizeof buf)) > 0) write_all(tty_, buf, n);
      return;
    }
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(tty_, buf, sizeof buf);
      // Once the child's stdin fails, bytes from the line are still read, but dropped.
      if (n > 0 && to_child_ >= 0 && !write_all(to_child_, buf, n)) {
        close(to_child_);
        to_child_ = -1;
      }
    }
    if (child_open && (fds[1].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = read(from_child_, buf, sizeof buf);
      if (n > 0) {
        write_all(tty_, buf, n);
      } else {
        child_open = false;
      }
    }
  }
}

int PeerProcess::wait() {
  // A reaped pid can't be waited for again, so later calls return the stored status.
  if (waited_ || pid_ <= 0) return status_;
  int status = 0;
  waitpid(pid_, &status, 0);
  waited_ = true;
  // Exit code 3 gives 3; death by a signal gives -1.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

PeerProcess::~PeerProcess() {
  if (pid_ > 0 && !waited_) {
    kill(pid_, SIGTERM);
    wait();
  }
  if (forwarder_.joinable()) {
    const uint64_t one = 1;
    if (write(stop_, &one, sizeof one) < 0) {
    }
    // The join precedes the closes because forward() uses these descriptors until it returns.
    forwarder_.join();
  }
  for (int fd : {tty_, to_child_, from_child_, stop_}) {
    if (fd >= 0) close(fd);
  }
}

}  // namespace test_support

#include "board/sim_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"

namespace sim_serial {
namespace {

// Bytes the relay moves per step: small enough that a byte never waits long
// behind the others of its step.
constexpr size_t kStepBytes = 16;
// A pause longer than this between two steps means the line was idle.
constexpr U64 kIdleGapNs = 2000000;
// A change waits this long (real time) for the unit's bytes sent before it
// to reach the relay; bytes that never come were lost on the unit's side.
constexpr int kLateBytesMs = 1000;
// With this many changes waiting behind one, the relay no longer waits for
// the peer's reader before it applies that one: the line keeps up with the
// unit.
constexpr size_t kPatientChanges = 8;

// A change of the unit's line settings: the bytes the unit sent before it
// (the first `sent` of the line) go at the settings before it.
struct Change {
  U64 sent;
  termios settings;
};

// One relayed channel. The slaves are held open by the relay itself so that a
// master never sees a hang-up while nobody has its slave open.
struct Line {
  int unit_master = -1;
  int unit_slave_hold = -1;
  int peer_master = -1;
  int peer_slave_hold = -1;
  int stop_fd = -1;       // eventfd: ends both directions
  int changed_fd = -1;    // eventfd: the unit changed its line settings
  int peer_read_fd = -1;  // inotify on the peer side: its reader read
  std::string unit_slave_name;
  std::string peer_slave_name;
  std::array<pthread_t, 2> threads{};
  std::array<bool, 2> started{};
  // Bytes the unit wrote to its side, each counted before its write.
  std::atomic<U64> sent{0};
  // The unit's changes of its settings that the relay has not yet applied,
  // oldest first (guarded by `changes_mutex`).
  std::mutex changes_mutex;
  std::deque<Change> changes;
  // The following belong to the relay's unit-to-peer thread (and to the
  // line's set-up before that thread starts).
  // The settings the bytes now relayed were sent at.
  termios settings{};
  // Bytes of the unit the relay has passed on, or given up as lost.
  U64 carried = 0;
  // Someone reads the peer side: a read of its device file was seen.
  std::atomic<bool> peer_reads{false};
  // The relay wrote bytes to the peer side that neither its unread count nor
  // a read has shown since (the relay's unit-to-peer thread only).
  bool unseen_writes = false;
};

// Guards s_lines, s_provided and the uart_peers.txt file.
std::mutex s_mutex;
std::array<Line*, kChannels> s_lines{};
// The channel's device link was made by this run (the simulated line's or
// the environment's device).
std::array<bool, kChannels> s_provided{};

const char* kEnvNames[kChannels] = {"TORVEX_UART0", "TORVEX_UART1", "TORVEX_UART2"};

// Character time at the speed of `t`, in nanoseconds (ten bit times).
U64 char_time_ns(const termios& t) {
  const speed_t code = cfgetospeed(&t);
  struct Row {
    speed_t code;
    U32 baud;
  };
  static constexpr Row kRows[] = {
      {B50, 50},     {B75, 75},       {B110, 110},     {B134, 134},     {B150, 150},       {B200, 200},
      {B300, 300},   {B600, 600},     {B1200, 1200},   {B1800, 1800},   {B2400, 2400},     {B4800, 4800},
      {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
  for (const Row& r : kRows) {
    if (r.code == code) return 10ull * 1000000000ull / r.baud;
  }
  return 0;  // B0 or an unknown code: no pacing
}

// Character time at the speed the unit's side has now.
U64 char_time_ns(int unit_master) {
  termios t{};
  return tcgetattr(unit_master, &t) == 0 ? char_time_ns(t) : 0;
}

// Empties an eventfd or an inotify descriptor (both non-blocking); true when
// there was something in it.
bool drain(int fd) {
  char buf[512];
  bool any = false;
  while (read(fd, buf, sizeof buf) > 0) any = true;
  return any;
}

// Waits until `done` holds, blocked in poll on `wake_fd` (which the awaited
// progress makes readable) and `stop_fd`; nothing runs while nothing
// happens. Gives up after two seconds of waiting, when `stop_fd` fires or,
// unless `patient`, after a second in which `progress` stayed the same. A
// wake-up counts as a millisecond of waiting (wake-ups come from progress,
// so they are few), which bounds the wait without reading a clock.
template <typename Done, typename Progress>
void wait_until(int wake_fd, int stop_fd, bool patient, Done done, Progress progress) {
  constexpr int kMostMs = 2000;
  constexpr int kStalledMs = 1000;
  int spent = 0;
  int stalled = 0;
  long long last = progress();
  while (!done()) {
    if (spent >= kMostMs || (!patient && stalled >= kStalledMs)) return;
    const int slice = std::min(kMostMs - spent, patient ? kMostMs : kStalledMs - stalled);
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    // A wait for the peer's reader: on the unit's clock (simulated time waits
    // for it as for any outside wait).
    const int ready = svc_clock::poll_ms(fds, wake_fd >= 0 ? 2 : 1, slice);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) return;
    if (ready > 0 && (fds[1].revents & POLLIN)) drain(wake_fd);
    const int charged = ready == 0 ? slice : 1;
    spent += charged;
    const long long now = progress();
    stalled = now == last ? stalled + charged : 0;
    last = now;
  }
}

// Bytes waiting on the peer side for its reader (-1 when unknown).
int peer_unread(const Line* line) {
  int unread = 0;
  return ioctl(line->peer_slave_hold, FIONREAD, &unread) == 0 ? unread : -1;
}

// Notes whether a reader read the peer side since the last call, from the
// access events of its device file. Only the relay's unit-to-peer thread
// calls it (and the line's set-up before that thread starts), so no wake-up
// of a wait on those events is taken from under it. The unread count could
// not tell: the kernel passes a write on to the side a moment after it
// returns, so a count taken then may miss the bytes a reader takes at once.
bool note_peer_reads(Line* line) {
  if (!drain(line->peer_read_fd)) return false;
  line->peer_reads.store(true);
  return true;
}

// Waits until the bytes the relay last wrote to the peer side have arrived
// there: the kernel hands them on a moment after the write (later still on a
// loaded machine), and until then the side looks empty. They have arrived
// once they show as unread, or once a reader read after the write (its
// access event; the relay takes the events right after each write, so one
// waiting now came later). False when the line is stopping.
bool await_arrival(Line* line) {
  constexpr int kMostMs = 2000;
  for (int ms = 0; line->unseen_writes && ms < kMostMs; ++ms) {
    if (peer_unread(line) > 0) break;
    pollfd fds[2] = {{line->stop_fd, POLLIN, 0}, {line->peer_read_fd, POLLIN, 0}};
    const int ready = svc_clock::poll_ms(fds, 2, 1);
    if (ready > 0 && (fds[0].revents & POLLIN)) return false;
    if (ready > 0 && (fds[1].revents & POLLIN)) break;
  }
  line->unseen_writes = false;
  return true;
}

// Applies a change of the unit's line settings to the peer side, once the
// relay has passed on every byte the unit sent before it. Those bytes were on
// the wire at the old settings: the peer side keeps them until a reader has
// taken the bytes (patiently when someone reads the side, else for a second
// at most), so a peer that judges what it reads by its side's speed judges
// every byte by the speed it was sent at, however late it reads. With a few
// changes already waiting behind this one (`later`), the reader is not
// waited for, so that the line keeps up with the unit. False when the line
// is stopping.
bool apply_change(Line* line, const termios& t, size_t later) {
  if (!await_arrival(line)) return false;
  note_peer_reads(line);
  const bool patient = line->peer_reads.load();
  if (later < kPatientChanges) {
    const int unread_before = peer_unread(line);
    wait_until(
        line->peer_read_fd, line->stop_fd, patient, [line] { return peer_unread(line) <= 0; },
        [line] { return peer_unread(line); });
    // The wait empties the read events it wakes on: a reader that first read
    // during it shows in what it took.
    if (peer_unread(line) < unread_before) line->peer_reads.store(true);
  }
  tcsetattr(line->peer_master, TCSANOW, &t);
  line->settings = t;
  return true;
}

// The oldest change of the unit's settings the relay has not applied, and
// how many wait behind it; false when none waits, with `counted` the bytes
// the unit has sent so far: a change it makes later comes after all of them
// (it takes the count and joins the queue while it holds the lock every
// count is made under, and the driver counts each byte before writing it).
bool next_change(Line* line, Change* change, size_t* later, U64* counted) {
  std::lock_guard<std::mutex> lock(line->changes_mutex);
  if (line->changes.empty()) {
    *counted = line->sent.load();
    return false;
  }
  *change = line->changes.front();
  *later = line->changes.size() - 1;
  return true;
}

void drop_change(Line* line) {
  std::lock_guard<std::mutex> lock(line->changes_mutex);
  if (!line->changes.empty()) line->changes.pop_front();
}

// Writes all of `n` bytes to a non-blocking master, waiting for room.
bool write_all(int fd, int stop_fd, const U8* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_fd, POLLIN, 0}};
    if (svc_clock::poll_ms(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[1].revents & POLLIN) return false;
  }
  return true;
}

struct Args {
  Line* line;
  bool unit_to_peer;
};
std::array<std::array<Args, 2>, kChannels> s_args{};

// Waits until `from` has bytes to read (true), `stop_fd` fires or, when
// `ms` is not negative, `ms` milliseconds pass; `wake_fd` (when not
// negative) only wakes the wait and is emptied.
bool await_bytes(int from, int stop_fd, int wake_fd, int ms, bool* stopping) {
  for (;;) {
    pollfd fds[3] = {{from, POLLIN, 0}, {stop_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    // Bytes from the unit's or the peer's side, or the unit's change: a wait
    // for the outside, with a deadline on the unit's clock.
    const int ready = svc_clock::poll_ms(fds, wake_fd >= 0 ? 3 : 2, ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN)) {
      *stopping = true;
      return false;
    }
    if (wake_fd >= 0 && (fds[2].revents & POLLIN)) drain(wake_fd);
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
}

// One direction of a line: bytes from `from` reach `to` no sooner than the
// line could carry them at the speed they were sent at. The unit-to-peer
// direction also applies the unit's changes of its settings in their place
// among the bytes; the unit never waits for them, as a UART's new speed does
// not wait for its peer.
void* relay_thread(void* arg) {
  const Args* a = static_cast<const Args*>(arg);
  Line* line = a->line;
  const int from = a->unit_to_peer ? line->unit_master : line->peer_master;
  const int to = a->unit_to_peer ? line->peer_master : line->unit_master;
  U64 line_free_ns = 0;
  // The bytes waiting were not counted when the relay last looked.
  bool looked_again = false;
  for (;;) {
    size_t room = kStepBytes;
    bool change_waits = false;
    Change change{};
    bool stopping = false;
    if (a->unit_to_peer) {
      size_t later = 0;
      U64 counted = 0;
      while (!stopping && (change_waits = next_change(line, &change, &later, &counted)) &&
             line->carried >= change.sent) {
        stopping = !apply_change(line, change.settings, later);
        if (!stopping) drop_change(line);
      }
      if (stopping) break;
      // The bytes of a change that waits go no further than it; with none
      // waiting, no further than the bytes counted now, as a change the unit
      // makes while this thread waits comes after those alone.
      const U64 limit = change_waits ? change.sent : counted;
      room = limit > line->carried ? static_cast<size_t>(std::min<U64>(room, limit - line->carried)) : 0;
    }
    // A change waiting for bytes that do not come (lost on the unit's side)
    // stops waiting for them after a while; with none waiting, a new change
    // wakes the unit-to-peer direction.
    const int wake_fd = a->unit_to_peer && !change_waits ? line->changed_fd : -1;
    if (!await_bytes(from, line->stop_fd, wake_fd, change_waits ? kLateBytesMs : -1, &stopping)) {
      if (stopping) break;
      if (change_waits) line->carried = change.sent;
      continue;
    }
    if (a->unit_to_peer && room == 0) {
      // Bytes counted after the look above: look again, for a change made
      // before them. Bytes still not counted then came from another writer
      // than the driver and go at the present settings.
      if (!looked_again) {
        looked_again = true;
        continue;
      }
      room = kStepBytes;
    }
    looked_again = false;
    U8 buf[kStepBytes];
    const ssize_t got = read(from, buf, room);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) break;
    // The unit's bytes go at the settings they were sent at, the peer's at
    // the unit's current ones.
    const U64 per_char = a->unit_to_peer ? char_time_ns(line->settings) : char_time_ns(line->unit_master);
    if (per_char != 0) {
      const U64 now = svc_clock::mono_ns();
      // A line that was idle starts now; one that was busy goes on from where
      // its last character ended, so that a late wake-up of this thread is
      // made up and the line keeps its rate.
      if (line_free_ns + kIdleGapNs < now) line_free_ns = now;
      line_free_ns += per_char * static_cast<U64>(got);
      if (line_free_ns > now) svc_clock::sleep_ns(line_free_ns - now);
    }
    if (a->unit_to_peer) note_peer_reads(line);
    if (!write_all(to, line->stop_fd, buf, static_cast<size_t>(got))) break;
    if (a->unit_to_peer) {
      // A read seen now came after the write: these bytes have arrived.
      line->unseen_writes = !note_peer_reads(line);
      line->carried += static_cast<U64>(got);
    }
  }
  return nullptr;
}

int open_pty(std::string* slave_name, int* slave_hold) {
  const int m = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m < 0) return -1;
  char name[128];
  if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof name) != 0) {
    close(m);
    return -1;
  }
  const int s = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s < 0) {
    close(m);
    return -1;
  }
  // Raw until the unit programs its side: nothing echoes on an idle line.
  termios t{};
  if (tcgetattr(s, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(s, TCSANOW, &t);
  }
  *slave_name = name;
  *slave_hold = s;
  return m;
}

void close_line(Line* line) {
  for (int* fd : {&line->unit_master, &line->unit_slave_hold, &line->peer_master, &line->peer_slave_hold,
                  &line->stop_fd, &line->changed_fd, &line->peer_read_fd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void write_peers_file_locked() {
  const std::string path = path_map::map("/uart_peers.txt");
  std::ofstream out(path, std::ios::trunc);
  for (U8 p = 0; p < kChannels; ++p) {
    if (s_lines[p] == nullptr) continue;
    out << static_cast<int>(p) << ' ' << s_lines[p]->unit_slave_name << ' ' << s_lines[p]->peer_slave_name << '\n';
  }
}

bool make_link(const std::string& link, const std::string& target) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(link).parent_path(), ec);
  std::filesystem::remove(link, ec);
  std::filesystem::create_symlink(target, link, ec);
  return !ec;
}

}  // namespace

bool needs_line(U8 port, const std::string& host_path) {
  struct stat st {};
  if (lstat(host_path.c_str(), &st) != 0) return true;
  if (!S_ISLNK(st.st_mode)) return false;
  if (path_map::root() == "/") return stat(host_path.c_str(), &st) != 0;
  std::lock_guard<std::mutex> lock(s_mutex);
  return port >= kChannels || !s_provided[port];
}

bool provide(U8 port, const char* unit_path) {
  if (port >= kChannels || unit_path == nullptr) return false;
  if (path_map::root() == "/") {
    log_me("uart %d: %s missing, and no simulated board under root /", port, unit_path);
    return false;
  }
  const std::string host_path = path_map::map(unit_path);
  std::lock_guard<std::mutex> lock(s_mutex);

  const char* env = std::getenv(kEnvNames[port]);
  if (env != nullptr) {
    // A device named by the environment must be one; otherwise the line is
    // simulated, and the line says why.
    struct stat dev {};
    const char* refused = nullptr;
    if (env[0] == '\0') {
      refused = "is empty";
    } else if (stat(env, &dev) != 0) {
      refused = "names nothing that exists";
    } else if (!S_ISCHR(dev.st_mode)) {
      refused = "names no character device";
    }
    if (refused != nullptr) {
      log_me("uart %d: %s \"%.60s\" %s: the simulated line is used", port, kEnvNames[port], env, refused);
      env = nullptr;
    }
  }
  if (env != nullptr) {
    if (!make_link(host_path, env)) {
      log_me("uart %d: cannot link %s to %s", port, unit_path, env);
      return false;
    }
    log_me("uart %d: %s is %s (from %s)", port, unit_path, env, kEnvNames[port]);
    s_provided[port] = true;
    return true;
  }

  if (s_lines[port] != nullptr) {
    // The relay runs already: only the link may have gone.
    struct stat st {};
    if (lstat(host_path.c_str(), &st) != 0) make_link(host_path, s_lines[port]->unit_slave_name);
    return true;
  }

  auto* line = new Line;
  line->unit_master = open_pty(&line->unit_slave_name, &line->unit_slave_hold);
  line->peer_master = open_pty(&line->peer_slave_name, &line->peer_slave_hold);
  line->stop_fd = eventfd(0, EFD_CLOEXEC);
  line->changed_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // A read of the peer side is an access of its device file: the waits for
  // the peer's reader sleep until one happens.
  line->peer_read_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (line->peer_read_fd >= 0 && inotify_add_watch(line->peer_read_fd, line->peer_slave_name.c_str(), IN_ACCESS) < 0) {
    close(line->peer_read_fd);
    line->peer_read_fd = -1;
  }
  if (line->unit_master < 0 || line->peer_master < 0 || line->stop_fd < 0 || line->changed_fd < 0 ||
      line->peer_read_fd < 0 || !make_link(host_path, line->unit_slave_name)) {
    log_me("uart %d: cannot make the simulated line: %s", port, strerror(errno));
    close_line(line);
    delete line;
    return false;
  }
  // The peer side starts with the unit's settings.
  if (tcgetattr(line->unit_master, &line->settings) == 0) tcsetattr(line->peer_master, TCSANOW, &line->settings);
  for (int d = 0; d < 2; ++d) {
    s_args[port][d] = Args{line, d == 0};
    // On simulated time the clock waits for the relay whenever it works.
    svc_clock::SimStart* start = svc_clock::sim_start_args("uart relay", relay_thread, &s_args[port][d]);
    svc_clock::sim_expect();
    line->started[d] = pthread_create(&line->threads[d], nullptr, svc_clock::sim_thread_main, start) == 0;
    if (!line->started[d]) {
      svc_clock::sim_expected_gone();
      delete start;
    }
  }
  s_lines[port] = line;
  s_provided[port] = true;
  log_me("uart %d: %s is pseudo-terminal %s, peer side %s", port, unit_path, line->unit_slave_name.c_str(),
         line->peer_slave_name.c_str());
  write_peers_file_locked();
  return true;
}

void unit_sending(U8 port) {
  if (port >= kChannels) return;
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_lines[port] != nullptr) ++s_lines[port]->sent;
}

void unit_not_sent(U8 port) {
  if (port >= kChannels) return;
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_lines[port] != nullptr) --s_lines[port]->sent;
}

void line_changed(U8 port) {
  if (port >= kChannels) return;
  std::lock_guard<std::mutex> lock(s_mutex);
  Line* line = s_lines[port];
  if (line == nullptr) return;
  Change change{line->sent.load(), {}};
  if (tcgetattr(line->unit_master, &change.settings) != 0) return;
  {
    std::lock_guard<std::mutex> changes_lock(line->changes_mutex);
    line->changes.push_back(change);
  }
  const U64 one = 1;
  if (write(line->changed_fd, &one, sizeof one) < 0) {
  }
}

std::string peer_path(U8 port) {
  if (port >= kChannels) return {};
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_lines[port] == nullptr ? std::string() : s_lines[port]->peer_slave_name;
}

void shutdown() {
  std::lock_guard<std::mutex> lock(s_mutex);
  for (U8 p = 0; p < kChannels; ++p) {
    Line* line = s_lines[p];
    if (line == nullptr) continue;
    const U64 one = 1;
    if (write(line->stop_fd, &one, sizeof one) < 0) {
    }
    for (int d = 0; d < 2; ++d) {
      if (line->started[d]) pthread_join(line->threads[d], nullptr);
    }
    close_line(line);
    delete line;
    s_lines[p] = nullptr;
  }
  s_provided = {};
  std::error_code ec;
  std::filesystem::remove(path_map::map("/uart_peers.txt"), ec);
}

}  // namespace sim_serial

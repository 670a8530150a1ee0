/*
 * Simulates two card slots with plain folders under the mapped root. A watcher thread sees card
 * folders come and go and creates or removes the matching sysfs entry and block device files. The
 * card_port calls then "mount" a card by replacing the mount point with a link to its folder, and
 * unmounting puts an empty folder back. Marker files beside the card folder (.nopart, .readonly,
 * .busy, .space) choose the card's behaviour. Under the root "/" the card_port calls go to the
 * system instead, and start does nothing.
 */
#include "board/sim_card.h"

#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"

namespace fs = std::filesystem;

namespace {

bool exists(const std::string& p) {
  std::error_code ec;
  // Looks at the entry itself without following links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(p, ec));
}

// Slot of a unit path "/mnt/mmc<d>", -1 for any other.
int slot_of_mount_point(const char* target) {
  if (std::strncmp(target, "/mnt/mmc", 8) != 0) return -1;
  // The checks run left to right, so a bare "/mnt/mmc" stops at its terminator and the byte after
  // it is not read.
  if (target[8] < '0' || target[8] > '1' || target[9] != '\0') return -1;
  return target[8] - '0';
}

// Block device number N and whether it is the first partition, of a unit path
// "/dev/mmcblkN" or "/dev/mmcblkNp1"; false for any other.
bool parse_block_device(const char* source, int* n, bool* partition) {
  if (std::strncmp(source, "/dev/mmcblk", 11) != 0) return false;
  const char* p = source + 11;
  if (*p < '0' || *p > '9') return false;
  *n = *p - '0';
  ++p;
  if (*p == '\0') {
    *partition = false;
    return true;
  }
  *partition = true;
  // "/dev/mmcblk2p1" gives 2 and true, while "/dev/mmcblk12" is refused for its second digit. The
  // outputs may be written even when the result is false, so they count only on true.
  return std::strcmp(p, "p1") == 0;
}

// Lets a function refuse in one statement the way a system call does: -1 with the reason in errno.
int fail(int e) {
  errno = e;
  return -1;
}

// The one target mount_detected accepts on the simulated board. Its name carries no slot digit, so
// umount finds the slot through the link instead.
constexpr const char* kSpecialPoint = "/mnt/mmc_ext4";

// The slot whose card folder holds the host path, -1 for none (links such as
// the mount points resolved).
int slot_of_host_path(const std::string& host_path) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(host_path, ec);
  if (ec) return -1;
  for (U32 slot = 0; slot < 2; ++slot) {
    const fs::path card = fs::weakly_canonical(sim_card::card_folder(slot), ec);
    if (ec) continue;
    auto r = real.begin();
    bool inside = true;
    // Compared name by name rather than as text, so that "/cards/sd0.space" does not pass as lying
    // inside "/cards/sd0".
    for (auto c = card.begin(); c != card.end(); ++c, ++r) {
      if (r == real.end() || *r != *c) {
        inside = false;
        break;
      }
    }
    if (inside) return static_cast<int>(slot);
  }
  return -1;
}

// Reads at most 256 bytes of a marker file; false when it cannot be read.
bool read_marker(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char buffer[256];
  in.read(buffer, sizeof buffer);
  // A file shorter than the buffer sets the stream's fail state, yet gcount still tells how much
  // arrived. An empty file gives true and an empty text.
  text->assign(buffer, static_cast<size_t>(in.gcount()));
  return true;
}

// Runs a program with its arguments in a child and waits for it; 0 when it
// ended with status 0, else -1 with errno set.
int run_program(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must stay unchanged until the program is
  // started.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself and does not search PATH, so the first argument
  // has to be a full path.
  const int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return fail(rc);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : fail(EIO);
}

// Binds the card of `slot` to the host mount point `point` (a link).
int bind_card(U32 slot, const std::string& point) {
  std::error_code ec;
  // A link at the mount point means that something is mounted there already.
  if (fs::is_symlink(point, ec)) return fail(EBUSY);
  // Only an empty folder can be removed this way. If it holds files it stays, creating the link
  // then fails, and the caller gets EIO with those files untouched.
  fs::remove(point, ec);  // the empty mount point folder
  fs::create_directories(fs::path(point).parent_path(), ec);
  fs::create_directory_symlink(sim_card::card_folder(slot), point, ec);
  return ec ? fail(EIO) : 0;
}

// Guards the watcher's start and stop.
std::mutex s_mutex;
// Guards s_mount_calls.
std::mutex s_calls_mutex;
std::map<std::string, int> s_mount_calls;
pthread_t s_thread{};
bool s_running = false;
int s_stop_fd = -1;

// The numbers differ by slot: slot 0 is host mmc0 with block device mmcblk1, slot 1 is host mmc2
// with mmcblk2.
std::string host_name(U32 slot) { return slot == 0 ? "mmc0" : "mmc2"; }
int block_number(U32 slot) { return static_cast<int>(slot) + 1; }

std::string sys_card_folder(U32 slot) {
  return path_map::map("/sys/class/mmc_host/" + host_name(slot) + "/" + host_name(slot) + ":0001");
}
std::string dev_path(U32 slot, bool partition) {
  return path_map::map("/dev/mmcblk" + std::to_string(block_number(slot)) + (partition ? "p1" : ""));
}

// Shows the card of `slot` as the kernel would: sysfs entry first, then the
// block devices (the driver hears of the devices and then reads sysfs).
void present(U32 slot) {
  std::error_code ec;
  const std::string card = sys_card_folder(slot);
  fs::create_directories(card + "/block/mmcblk" + std::to_string(block_number(slot)), ec);
  std::ofstream(card + "/type") << "SD\n";
  std::ofstream(dev_path(slot, false)).put('\0');
  // The ".nopart" marker is read at this moment, so it must be in place before the card folder
  // appears.
  if (!exists(sim_card::card_folder(slot) + ".nopart")) std::ofstream(dev_path(slot, true)).put('\0');
  log_me("sim card: card in slot %u", static_cast<unsigned>(slot));
}

// A card is a folder (or a link to one): a plain file or a dangling link
// in its place is logged and is no card.
bool is_card(U32 slot) {
  std::error_code ec;
  return fs::is_directory(sim_card::card_folder(slot), ec);
}

void present_if_card(U32 slot) {
  if (is_card(slot)) {
    present(slot);
  } else {
    log_me("sim card: cards/sd%u is no folder: not a card", static_cast<unsigned>(slot));
  }
}

// Takes the entries away in the reverse order of present. Entries that are already missing are no
// error, and a mount point linked to the card is left for umount.
void withdraw(U32 slot) {
  std::error_code ec;
  fs::remove(dev_path(slot, true), ec);
  fs::remove(dev_path(slot, false), ec);
  fs::remove_all(sys_card_folder(slot), ec);
  log_me("sim card: slot %u empty", static_cast<unsigned>(slot));
}

// Owns the inotify descriptor passed in as its argument and closes it on the way out.
void* watcher(void* arg) {
  const int ifd = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  alignas(inotify_event) char buf[4096];
  for (;;) {
    pollfd fds[2] = {{ifd, POLLIN, 0}, {s_stop_fd, POLLIN, 0}};
    if (svc_clock::poll_until(fds, 2, svc_clock::kNever) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The stop signal is looked at before the events: those still waiting are dropped, as stop
    // withdraws both cards anyway.
    if (fds[1].revents & POLLIN) break;
    const ssize_t got = read(ifd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      // Records vary in length because the name follows the fixed part. Stepping on before the
      // checks lets each "continue" below move to the next record.
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (off > got || ev->len == 0) continue;
      const char* name = ev->name;
      // Only the exact folder names count, so creating a marker such as "sd0.busy" neither
      // presents nor withdraws a card.
      if (std::strcmp(name, "sd0") != 0 && std::strcmp(name, "sd1") != 0) continue;
      const U32 slot = static_cast<U32>(name[2] - '0');
      // Renaming a folder into or out of the watched place acts like inserting or pulling the
      // card.
      if (ev->mask & (IN_CREATE | IN_MOVED_TO)) present_if_card(slot);
      if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) withdraw(slot);
    }
  }
  close(ifd);
  return nullptr;
}

}  // namespace

namespace card_port {

int mount(const char* source, const char* target, const char* fstype, unsigned long flags, const char* data) {
  if (source == nullptr || target == nullptr) return fail(EINVAL);
  if (!sim_card::active()) {
    return ::mount(path_map::map(source).c_str(), path_map::map(target).c_str(), fstype, flags, data);
  }
  {
    std::lock_guard<std::mutex> lock(s_calls_mutex);
    // Counted before the checks below, so refused attempts are included.
    ++s_mount_calls[source];
  }
  int n = 0;
  bool partition = false;
  const int slot = slot_of_mount_point(target);
  if (slot < 0 || !parse_block_device(source, &n, &partition)) return fail(EINVAL);
  if (!exists(path_map::map(source))) return fail(ENOENT);
  // Block devices 1 and 2 stand for the cards in slots 0 and 1. The card follows from the source,
  // and the target's own slot digit is not compared with it.
  if (n < 1 || n > 2) return fail(ENXIO);
  const std::string card = sim_card::card_folder(static_cast<U32>(n - 1));
  if (!is_card(static_cast<U32>(n - 1))) return fail(ENXIO);
  // The whole device of a partitioned card holds no file system.
  if (!partition && !exists(card + ".nopart")) return fail(EINVAL);
  // A protected card refuses a writable mount with EROFS; the same call with MS_RDONLY gets past
  // this check.
  if (!(flags & MS_RDONLY) && exists(card + ".readonly")) return fail(EROFS);
  return bind_card(static_cast<U32>(n - 1), path_map::map(target));
}

int umount(const char* target) {
  if (target == nullptr) return fail(EINVAL);
  if (!sim_card::active()) return ::umount(path_map::map(target).c_str());
  const std::string point = path_map::map(target);
  std::error_code ec;
  int slot = slot_of_mount_point(target);
  // Resolves the link to learn which card is mounted here, which is needed to find that card's
  // ".busy" marker.
  if (std::strcmp(target, kSpecialPoint) == 0 && fs::is_symlink(point, ec)) slot = slot_of_host_path(point);
  if (slot < 0 || !fs::is_symlink(point, ec)) return fail(EINVAL);
  if (exists(sim_card::card_folder(static_cast<U32>(slot)) + ".busy")) return fail(EBUSY);
  // Removes the link itself, not the card folder it points to. The empty folder made next is what
  // bind_card expects to find at the following mount.
  fs::remove(point, ec);
  fs::create_directory(point, ec);
  return 0;
}

int mount_detected(const char* source, const char* target) {
  if (source == nullptr || target == nullptr) return fail(EINVAL);
  if (!sim_card::active()) {
    // No file system type is passed, which leaves it to the mount program to detect it.
    return run_program({"/bin/mount", path_map::map(source), path_map::map(target)});
  }
  {
    std::lock_guard<std::mutex> lock(s_calls_mutex);
    ++s_mount_calls[source];
  }
  int n = 0;
  bool partition = false;
  if (std::strcmp(target, kSpecialPoint) != 0 || !parse_block_device(source, &n, &partition)) return fail(EINVAL);
  if (!exists(path_map::map(source))) return fail(ENOENT);
  if (n < 1 || n > 2 || !is_card(static_cast<U32>(n - 1))) return fail(ENXIO);
  const std::string card = sim_card::card_folder(static_cast<U32>(n - 1));
  if (!partition && !exists(card + ".nopart")) return fail(EINVAL);
  // The mount program falls back to reading only on a protected card.
  return bind_card(static_cast<U32>(n - 1), path_map::map(target));
}

// The result is cleared first and filled only on success, so a failed call with a valid out leaves
// zeros in it.
int volume(const char* host_path, VOLUME* out) {
  if (out == nullptr) return fail(EINVAL);
  *out = VOLUME{};
  if (host_path == nullptr) return fail(EINVAL);
  if (sim_card::active()) {
    const int slot = slot_of_host_path(host_path);
    std::string text;
    // With a ".space" marker the card reports the sizes written there. Without one, the figures of
    // the host's own file system are used.
    if (slot >= 0 && read_marker(sim_card::card_folder(static_cast<U32>(slot)) + ".space", &text)) {
      if (sim_card::parse_space(text.data(), text.size(), out)) return 0;
      log_me("sim card: sd%d.space refused (block size, total and free blocks expected)", slot);
      return fail(EIO);
    }
  }
  struct statvfs st {};
  if (::statvfs(host_path, &st) != 0) return -1;
  // statvfs counts its blocks in units of f_frsize; f_bsize serves where that is reported as 0.
  out->u64BlockSize = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  out->u64TotalBlocks = st.f_blocks;
  out->u64FreeBlocks = st.f_bavail;
  return 0;
}

}  // namespace card_port

namespace sim_card {

// Reads three decimal numbers parted by blanks, commas or line ends: "4096,1000 250" is a block
// size of 4096 with 1000 blocks, 250 of them free. Bytes past the first 256 are ignored, and out
// is written only on success.
bool parse_space(const char* bytes, size_t n, card_port::VOLUME* out) {
  if (bytes == nullptr || out == nullptr) return false;
  if (n > 256) n = 256;
  U64 v[3] = {0, 0, 0};
  int count = 0;
  bool in_number = false;
  for (size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (!in_number) {
        if (count == 3) return false;
        in_number = true;
        ++count;
      }
      const U64 digit = static_cast<U64>(c - '0');
      U64& x = v[count - 1];
      // Tested before multiplying, as the product itself could wrap. After 1844674407370955161 a
      // digit 5 still fits and a 6 is refused.
      if (x > (~0ull - digit) / 10) return false;  // beyond 64 bits
      x = x * 10 + digit;
    } else if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
      in_number = false;
    } else {
      return false;
    }
  }
  // More free blocks than total blocks is refused as well.
  if (count != 3 || v[2] > v[1]) return false;
  *out = card_port::VOLUME{v[0], v[1], v[2]};
  return true;
}

bool active() { return path_map::root() != "/"; }

std::string card_folder(U32 slot) { return path_map::map("/cards/sd" + std::to_string(slot)); }

// Attempts for this exact unit path since the list was last cleared by start; 0 for a path not
// tried.
int mount_calls(const char* source) {
  std::lock_guard<std::mutex> lock(s_calls_mutex);
  const auto it = s_mount_calls.find(source);
  return it == s_mount_calls.end() ? 0 : it->second;
}

void start() {
  if (!active()) return;
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_running) return;
  {
    std::lock_guard<std::mutex> calls(s_calls_mutex);
    s_mount_calls.clear();
  }
  std::error_code ec;
  const std::string cards = path_map::map("/cards");
  fs::create_directories(cards, ec);
  fs::create_directories(path_map::map("/dev"), ec);
  for (U32 slot = 0; slot < 2; ++slot)
    fs::create_directories(path_map::map("/sys/class/mmc_host/" + host_name(slot)), ec);
  const int ifd = inotify_init1(IN_CLOEXEC);
  // The watch is set before the slots are scanned, so a card added in between is not missed. Being
  // seen twice does no harm, since present only writes the same entries again.
  if (ifd < 0 || inotify_add_watch(ifd, cards.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
    log_me("sim card: cannot watch %s, %s", cards.c_str(), strerror(errno));
    if (ifd >= 0) close(ifd);
    return;
  }
  for (U32 slot = 0; slot < 2; ++slot) {
    if (fs::exists(fs::symlink_status(card_folder(slot), ec))) present_if_card(slot);
  }
  // Must exist before the thread starts, because the watcher polls it from its first round.
  s_stop_fd = eventfd(0, EFD_CLOEXEC);
  // On simulated time the clock waits for the watcher whenever it works.
  svc_clock::SimStart* start =
      svc_clock::sim_start_args("card watch", watcher, reinterpret_cast<void*>(static_cast<intptr_t>(ifd)));
  // The new thread is announced to the simulated clock before it is created, and the announcement
  // is taken back below if creation fails.
  svc_clock::sim_expect();
  s_running = pthread_create(&s_thread, nullptr, svc_clock::sim_thread_main, start) == 0;
  if (!s_running) {
    svc_clock::sim_expected_gone();
    delete start;
    close(ifd);
  }
}

void stop() {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!s_running) return;
  // An eventfd takes a write of exactly 8 bytes; the non-zero value makes it readable and wakes
  // the watcher's poll.
  const U64 one = 1;
  if (write(s_stop_fd, &one, sizeof one) < 0) {
  }
  // Joined before the descriptor is closed, as the watcher may still be polling it.
  pthread_join(s_thread, nullptr);
  close(s_stop_fd);
  s_stop_fd = -1;
  s_running = false;
  // Done after the join, so that the watcher cannot present a card again behind this. The card
  // folders themselves stay, and a later start finds them.
  for (U32 slot = 0; slot < 2; ++slot) withdraw(slot);
}

}  // namespace sim_card

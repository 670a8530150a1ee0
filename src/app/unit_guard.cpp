/*
 * Tests whether a root folder can be written, takes a per-folder lock, supplies the command-line
 * help, and turns a closed window into a power-off. The two checks hand back a status and put the
 * reason in a caller's string, leaving it to the caller to report it. The lock is an flock on an
 * open descriptor, so it lasts as long as that descriptor and a leftover lock file blocks nobody.
 * The power-off path prefers the keyboard task and falls back to a separate thread.
 */
#include "app/unit_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/h_shutdown.h"
#include "runtime/l_utils.h"
#include "runtime/u_shutdown.h"
#include "ui/t_keyboard.h"

// *pWhy is written only on a FALSE result. stat follows symbolic links, so a link to a folder
// passes as a folder.
BOOLEAN APP_bRootUsable(const std::string& root, std::string* pWhy) {
  if (root == "/") return TRUE;
  struct stat st {};
  if (stat(root.c_str(), &st) != 0) {
    *pWhy = errno == ENOENT ? "does not exist" : std::string("cannot be reached (") + std::strerror(errno) + ")";
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    *pWhy = "is not a folder";
    return FALSE;
  }
  if (access(root.c_str(), W_OK) != 0) {
    *pWhy = errno == EROFS || errno == EACCES ? "is read-only"
                                              : std::string("cannot be written (") + std::strerror(errno) + ")";
    return FALSE;
  }
  return TRUE;
}

namespace {

// The id written in a lock file, as "process N (name)"; "another process"
// when none can be read.
std::string holder_of(int fd) {
  char buf[32] = {};
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  long pid = 0;
  // Stops at the first non-digit, so "1234\n" gives 1234. The bound lets in nine digits at most,
  // which keeps pid within a 32-bit long; an empty file leaves it 0.
  for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9' && pid < 100000000; ++i) pid = pid * 10 + (buf[i] - '0');
  if (pid <= 0) return "another process";
  std::string text = "process " + std::to_string(pid);
  const std::string comm_path = "/proc/" + std::to_string(pid) + "/comm";
  // The process may have ended or its name may be unreadable; the text then stays "process N"
  // without a name.
  const int comm = open(comm_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (comm >= 0) {
    char name[32] = {};
    const ssize_t m = read(comm, name, sizeof name - 1);
    close(comm);
    std::string_view v(name, m > 0 ? static_cast<size_t>(m) : 0);
    while (!v.empty() && (v.back() == '\n' || v.back() == '\0')) v.remove_suffix(1);
    if (!v.empty()) text += " (" + std::string(v) + ")";
  }
  return text;
}

}  // namespace

int APP_nLockFolder(const std::string& folder, std::string* pHolder) {
  const std::string path = folder + "/" + APP_LOCK_FILE;
  // Opened without O_TRUNC, because at this point the file may still carry the id of the unit that
  // holds the lock.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *pHolder = std::strerror(errno);
    return -2;
  }
  // LOCK_NB makes a second unit fail at once instead of waiting for the first to end.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *pHolder = holder_of(fd);
    close(fd);
    return -1;
  }
  const std::string id = std::to_string(static_cast<long>(getpid())) + "\n";
  // The id is only information for holder_of, so a failed write is logged and the lock still
  // counts. Truncating first removes the tail of a longer old id.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
    log_me("start: the process id cannot be written to %s", path.c_str());
  }
  return fd;
}

const char* APP_pcUsage() {
  return "usage: torvex [word [value]] ...\n"
         "  task_flush            disable every task\n"
         "  task_add ID[,ID...]   enable those tasks (1 to 73)\n"
         "  task_rem ID[,ID...]   disable those tasks (1 to 73)\n"
         "  quit_sec N            end with status 4 after N seconds\n"
         "  debug_sec N           dump the service tables and end with status 3 after N s without a log line\n"
         "  fake_key N            press contact N (0 to 12) again and again\n"
         "  sleeper N             pause N ms before each simulated ping return\n"
         "  fake_transducer       set that flag\n"
         "  no_log                print no log lines\n"
         "  no_adc                set that flag\n"
         "  fsync                 flush every log line to the disk\n"
         "  nodisclaimer          set that flag\n"
         "  notone                set that flag\n"
         "  --help                print this and end (also -h)\n"
         "exit statuses: 0 help, 1 bad command line or refused start, 2 SIGINT or SIGTERM, 3 debug_sec,\n"
         "  4 quit_sec, 10 fatal error or power-down (also closing the window)\n";
}

bool APP_bHelpAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Matches at any position after the program name, even where another word's value is expected:
    // "quit_sec --help" asks for help.
    if (argv[i] != nullptr && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) return true;
  }
  return false;
}

namespace {

void* power_off_thread(void*) {
  // The task walk comes before the power-down, since it is what saves the settings.
  U_SHUTDOWN_vShutdown(nullptr);
  H_SHUTDOWN_vShutdown();
}

}  // namespace

void APP_vWindowClosed() {
  MBOX keyboard = 0;
  if (H_DATABASE_bFetchMailbox(FOURCC("TKBD"), &keyboard) != FALSE) {
    auto* msg = H_MEMORY_pNewMessage<MSG_INITIATE_SHUTDOWN>(CMD_ID_INITIATE_SHUTDOWN);
    msg->bPowerOff = TRUE;
    msg->bReset = FALSE;
    // Once the mail is accepted the keyboard task owns the shutdown, so the fallback below must
    // not run as well.
    if (H_MEMORY_eSendMail(keyboard, &msg->header.msghdr, NORMAL_PRIORITY) == 0) return;
    log_me("display: the keyboard task refused the power-off");
  }
  // No keyboard task to run the shutdown: the same walk on a thread of its
  // own (the panel thread must go on serving the window meanwhile).
  if (L_UTILS_threadCreateSimpleThread("poweroff", power_off_thread, nullptr) == 0) H_SHUTDOWN_vShutdown();
}

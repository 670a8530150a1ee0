#include "board/dd_keyboard.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/l_sched.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"

const U16 g_DD_KEYBOARD_au16InputCode[DKEY_NUM_KEYS] = {
    KEY_C,      // DKEY_POWER
    KEY_M,      // DKEY_MENU
    KEY_A,      // DKEY_EXIT
    KEY_ENTER,  // DKEY_VIEW
    KEY_RIGHT,  // DKEY_ZOOM_IN
    KEY_UP,     // DKEY_ZOOM_OUT
    KEY_J,      // DKEY_MARK
    KEY_E,      // DKEY_GOTO
    KEY_O,      // DKEY_INFO
    KEY_LEFT,   // DKEY_CURSOR_UP
    KEY_DOWN,   // DKEY_CURSOR_DOWN
    KEY_I,      // DKEY_CURSOR_LEFT
    KEY_N,      // DKEY_CURSOR_RIGHT
};
static_assert(sizeof(input_event) == DD_KEYBOARD_RECORD_SIZE &&
                  offsetof(input_event, type) == DD_KEYBOARD_RECORD_TYPE &&
                  offsetof(input_event, code) == DD_KEYBOARD_RECORD_CODE &&
                  offsetof(input_event, value) == DD_KEYBOARD_RECORD_VALUE &&
                  offsetof(input_event, time) == DD_KEYBOARD_RECORD_TIME && sizeof(input_event::time) == 16,
              "the key-event record of a 64-bit host");
static_assert(KEY_C == 46 && KEY_M == 50 && KEY_A == 30 && KEY_ENTER == 28 && KEY_RIGHT == 106 && KEY_UP == 103 &&
              KEY_J == 36 && KEY_E == 18 && KEY_O == 24 && KEY_LEFT == 105 && KEY_DOWN == 108 && KEY_I == 23 &&
              KEY_N == 49);

namespace {

// One contact as the writers (the reader thread, the simulated keypad, the
// fake key) leave it for the keyboard task's poll. Each poll reads one level;
// the levels that the device went through since the last poll and that no
// poll has read yet wait in `queued`, oldest first, so that a poll that came
// late still reads every press and every release between two presses, one
// per poll, as a keypad that queues its events. The poll reads `level` once
// the queue is empty.
struct Contact {
  BOOLEAN level = FALSE;     // pressed now
  BOOLEAN unseen = FALSE;    // pressed, and no read has reported this press yet
  BOOLEAN lastRead = FALSE;  // the level the last read reported
  U64 downMs = 0;            // when the press began (monotonic ms)
  U64 downStampMs = 0;       // the device's stamp of the press record (0: none)
  U8 queued[DD_KEYBOARD_QUEUE_LEVELS] = {};
  U32 queuedCount = 0;
};

// s_stateMutex guards s_state: a poll that comes late must not see a press
// half recorded.
pthread_mutex_t s_stateMutex = PTHREAD_MUTEX_INITIALIZER;
std::array<Contact, DKEY_NUM_KEYS> s_state{};

// The level the polls will have read once the queue is read out, before the
// present level (s_stateMutex held).
BOOLEAN last_reported(const Contact& c) {
  return c.queuedCount != 0 ? static_cast<BOOLEAN>(c.queued[c.queuedCount - 1]) : c.lastRead;
}

// Queues a level for the polls (s_stateMutex held). A full queue (a device
// that floods the reader with changes no poll keeps up with) takes no more:
// the change reads merged with its neighbour instead.
bool queue_level(Contact& c, BOOLEAN bPressed) {
  if (c.queuedCount >= DD_KEYBOARD_QUEUE_LEVELS) return false;
  c.queued[c.queuedCount++] = static_cast<U8>(bPressed != FALSE ? TRUE : FALSE);
  return true;
}

// `stampMs`: the device's time of the change (0: none, timed now).
void set_contact(U32 contact, BOOLEAN bPressed, U64 stampMs = 0) {
  const U64 now = svc_clock::mono_ms();
  pthread_mutex_lock(&s_stateMutex);
  Contact& c = s_state[contact];
  if (bPressed != FALSE && c.level == FALSE) {
    // A press after a release that no poll has read: the release is read
    // first, so the two presses stay two.
    if (last_reported(c) != FALSE) queue_level(c, FALSE);
    c.level = TRUE;
    c.unseen = TRUE;
    c.downMs = now;
    c.downStampMs = stampMs;
  } else if (bPressed == FALSE && c.level != FALSE) {
    c.level = FALSE;
    // Both records stamped: the press lasted what the device says, however
    // late they were read; else what the reads saw.
    const bool stamped = stampMs != 0 && c.downStampMs != 0;
    const U64 heldMs = stamped ? (stampMs > c.downStampMs ? stampMs - c.downStampMs : 0) : now - c.downMs;
    // A press the poll would have seen had it come on time reads pressed
    // once; a shorter one is lost as it is between polls that are on time.
    if (c.unseen != FALSE && heldMs >= DD_KEYBOARD_KEEP_MS) queue_level(c, TRUE);
    c.unseen = FALSE;
  }
  pthread_mutex_unlock(&s_stateMutex);
}

// What one poll reads of a contact (s_stateMutex held).
BOOLEAN read_contact(Contact& c) {
  BOOLEAN read = c.level;
  if (c.queuedCount != 0) {
    read = static_cast<BOOLEAN>(c.queued[0]);
    --c.queuedCount;
    for (U32 i = 0; i < c.queuedCount; ++i) c.queued[i] = c.queued[i + 1];
  } else if (c.level != FALSE) {
    c.unseen = FALSE;
  }
  c.lastRead = read;
  return read;
}

void clear_contacts() {
  pthread_mutex_lock(&s_stateMutex);
  s_state.fill(Contact{});
  pthread_mutex_unlock(&s_stateMutex);
}

// Fake-key timing; belongs to the thread that polls (the keyboard task).
constexpr TICKS fk_timeouts[2] = {DD_KEYBOARD_FAKE_RELEASED_MS, DD_KEYBOARD_FAKE_PRESSED_MS};
U64 fk_lasttime = 200;
U32 fk_currstate = 0;

// The reader thread. s_readerMutex guards s_started, s_wake and s_running
// changes; s_readerEnded is signalled when the thread has ended.
pthread_mutex_t s_readerMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_readerEnded = PTHREAD_COND_INITIALIZER;
bool s_started = false;
std::atomic<bool> s_running{false};
int s_wake[2] = {-1, -1};  // the stop request: a byte written to s_wake[1]

void reader_ended() {
  pthread_mutex_lock(&s_readerMutex);
  s_running.store(false);
  svc_clock::notify(&s_readerEnded);
  pthread_mutex_unlock(&s_readerMutex);
}

// What read_record found.
enum class Read { kRecord, kStop, kFailed, kEnded };

// Reads one whole record into `bytes`, taking as many reads as the device
// needs. kEnded: the device reached its end (a pipe standing for it lost its
// last writer); a part of a record read before the end is dropped.
Read read_record(int fd, int wake, U8* bytes) {
  size_t have = 0;
  while (have < DD_KEYBOARD_RECORD_SIZE) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // A wait for the outside: on simulated time the clock does not wait for it.
    const int n = svc_clock::poll_until(fds, 2, svc_clock::kNever);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Read::kFailed;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) return Read::kStop;
    if (fds[0].revents == 0) continue;
    const ssize_t got = read(fd, bytes + have, DD_KEYBOARD_RECORD_SIZE - have);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got == 0) return Read::kEnded;
    if (got < 0) return Read::kFailed;
    have += static_cast<size_t>(got);
  }
  return Read::kRecord;
}

// Opens the device without waiting (a pipe standing for it may have no
// writer yet); -1 when it cannot be opened.
int open_device(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == 0) {
    // Descriptor 0 is taken for a closed standard input, never for the device.
    close(fd);
    return -1;
  }
  return fd;
}

bool is_pipe(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

void* reader_main(void* arg) {
  const int wake = static_cast<int>(reinterpret_cast<intptr_t>(arg));
  pthread_detach(pthread_self());
  if (L_SCHED_nApplySelf(98) != 0) {
    log_me("key thread: real-time priority refused, running ordinarily");
  }
  show_linux_priority("key thread");

  const std::string path = path_map::map(DD_KEYBOARD_DEVICE);
  int fd = open_device(path);
  U8 record[DD_KEYBOARD_RECORD_SIZE];
  while (fd > 0) {
    const Read r = read_record(fd, wake, record);
    if (r == Read::kRecord) {
      DD_KEYBOARD_bTakeRecord(record, sizeof record);
      continue;
    }
    // A pipe whose writer closed it waits for the next writer: opened again,
    // it reports no end until a new writer has come and gone. Any other
    // device that ends (a file) is read once.
    const bool reopen = r == Read::kEnded && is_pipe(fd);
    close(fd);
    fd = -1;
    if (reopen) {
      fd = open_device(path);
      if (fd > 0) {
        log_me("key thread: the writer of %s closed it; waiting for the next", path.c_str());
      } else {
        log_me("key thread: %s not opened again (%s), no more keys", path.c_str(), std::strerror(errno));
      }
    }
  }
  // The stop pipe stays open until DD_KEYBOARD_vStop has seen the end, so a
  // late stop request never writes into a closed pipe.
  reader_ended();
  return nullptr;
}

}  // namespace

void DD_KEYBOARD_vInit() {
  pthread_mutex_lock(&s_readerMutex);
  if (s_started) {
    pthread_mutex_unlock(&s_readerMutex);
    return;
  }
  s_started = true;
  clear_contacts();
  if (pipe2(s_wake, O_CLOEXEC) != 0) {
    log_me("key thread: no stop pipe (%s), not started", std::strerror(errno));
    s_wake[0] = s_wake[1] = -1;
    pthread_mutex_unlock(&s_readerMutex);
    return;
  }
  s_running.store(true);
  const pthread_t tid = L_UTILS_threadCreateSimpleThread("keyboard", reader_main,
                                                         reinterpret_cast<void*>(static_cast<intptr_t>(s_wake[0])));
  if (tid == 0) {
    s_running.store(false);
    close(s_wake[0]);
    close(s_wake[1]);
    s_wake[0] = s_wake[1] = -1;
  }
  pthread_mutex_unlock(&s_readerMutex);
}

void DD_KEYBOARD_vGetState(BOOLEAN* pbList) {
  const U32 fake = opt_fakekey.load();
  // The option is checked when it is read; the index is checked again here
  // because it names the contact that is written.
  if (fake != 0xFFFFFFFFu && fake < DKEY_NUM_KEYS) {
    const U64 now = svc_clock::mono_ms();
    if (now > fk_lasttime) {
      fk_currstate ^= 1u;
      set_contact(fake, static_cast<BOOLEAN>(fk_currstate));
      fk_lasttime = now + fk_timeouts[fk_currstate];
    }
  }
  pthread_mutex_lock(&s_stateMutex);
  for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) pbList[i] = read_contact(s_state[i]);
  pthread_mutex_unlock(&s_stateMutex);
}

void DD_KEYBOARD_vPhasedScan() {}

namespace {

DD_KEYBOARD_EVENT decode(U16 u16Type, U16 u16Code, S32 s32Value) {
  DD_KEYBOARD_EVENT e{FALSE, DKEY_NUM_KEYS, FALSE};
  if (u16Type != EV_KEY || (s32Value != 0 && s32Value != 1)) return e;
  for (U32 i = 0; i < DKEY_NUM_KEYS; ++i) {
    if (g_DD_KEYBOARD_au16InputCode[i] == u16Code) {
      e.bContact = TRUE;
      e.contact = static_cast<DKEY_ID>(i);
      e.bPressed = static_cast<BOOLEAN>(s32Value);
      return e;
    }
  }
  return e;
}

}  // namespace

DD_KEYBOARD_EVENT DD_KEYBOARD_sDecodeRecord(const U8* pu8Record, size_t size) {
  if (pu8Record == nullptr || size != DD_KEYBOARD_RECORD_SIZE) return DD_KEYBOARD_EVENT{FALSE, DKEY_NUM_KEYS, FALSE};
  U16 type = 0;
  U16 code = 0;
  S32 value = 0;
  // Field by field, in the host's byte order (the device's own).
  std::memcpy(&type, pu8Record + DD_KEYBOARD_RECORD_TYPE, sizeof type);
  std::memcpy(&code, pu8Record + DD_KEYBOARD_RECORD_CODE, sizeof code);
  std::memcpy(&value, pu8Record + DD_KEYBOARD_RECORD_VALUE, sizeof value);
  return decode(type, code, value);
}

U64 DD_KEYBOARD_u64RecordTimeMs(const U8* pu8Record, size_t size) {
  if (pu8Record == nullptr || size != DD_KEYBOARD_RECORD_SIZE) return 0;
  std::int64_t sec = 0;
  std::int64_t usec = 0;
  std::memcpy(&sec, pu8Record + DD_KEYBOARD_RECORD_TIME, sizeof sec);
  std::memcpy(&usec, pu8Record + DD_KEYBOARD_RECORD_TIME + sizeof sec, sizeof usec);
  // A stamp the kernel would never give (before the epoch, microseconds out
  // of range, beyond what milliseconds hold) counts as none.
  if (sec < 0 || usec < 0 || usec >= 1000000 || sec > std::int64_t{1} << 40) return 0;
  return static_cast<U64>(sec) * 1000u + static_cast<U64>(usec) / 1000u;
}

BOOLEAN DD_KEYBOARD_bTakeRecord(const U8* pu8Record, size_t size) {
  const DD_KEYBOARD_EVENT e = DD_KEYBOARD_sDecodeRecord(pu8Record, size);
  if (e.bContact == FALSE) return FALSE;
  set_contact(e.contact, e.bPressed, DD_KEYBOARD_u64RecordTimeMs(pu8Record, size));
  return TRUE;
}

size_t DD_KEYBOARD_u32ApplyRecords(const U8* pu8Bytes, size_t size, BOOLEAN abStates[DKEY_NUM_KEYS]) {
  if (pu8Bytes == nullptr || abStates == nullptr) return 0;
  size_t used = 0;
  for (; used + DD_KEYBOARD_RECORD_SIZE <= size; used += DD_KEYBOARD_RECORD_SIZE) {
    const DD_KEYBOARD_EVENT e = DD_KEYBOARD_sDecodeRecord(pu8Bytes + used, DD_KEYBOARD_RECORD_SIZE);
    if (e.bContact != FALSE) abStates[e.contact] = e.bPressed;
  }
  return used;
}

BOOLEAN DD_KEYBOARD_bPostInputEvent(U16 u16Type, U16 u16Code, S32 s32Value) {
  const DD_KEYBOARD_EVENT e = decode(u16Type, u16Code, s32Value);
  if (e.bContact == FALSE) return FALSE;
  set_contact(e.contact, e.bPressed);
  return TRUE;
}

void DD_KEYBOARD_vStop() {
  pthread_mutex_lock(&s_readerMutex);
  if (s_wake[1] >= 0) {
    const U8 byte = 1;
    // The reader wakes on the byte (or on the closed pipe) and ends.
    if (write(s_wake[1], &byte, 1) < 0) {
      log_me("key thread: stop request not written (%s)", std::strerror(errno));
    }
  }
  while (s_running.load()) svc_clock::wait(&s_readerEnded, &s_readerMutex);
  if (s_wake[0] >= 0) close(s_wake[0]);
  if (s_wake[1] >= 0) close(s_wake[1]);
  s_wake[0] = s_wake[1] = -1;
  pthread_mutex_unlock(&s_readerMutex);
}

BOOLEAN DD_KEYBOARD_bReaderRunning() { return s_running.load() ? TRUE : FALSE; }

void DD_KEYBOARD_vResetForTests() {
  DD_KEYBOARD_vStop();
  pthread_mutex_lock(&s_readerMutex);
  s_started = false;
  pthread_mutex_unlock(&s_readerMutex);
  clear_contacts();
  fk_lasttime = 200;
  fk_currstate = 0;
}

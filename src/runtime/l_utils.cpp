#include "runtime/l_utils.h"

#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/l_sched.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/runtime_hooks.h"
#include "runtime/svc_log.h"
#include "runtime/svc_clock.h"

// ---- Option variables ----
std::atomic<U64> quit_seconds{0};
std::atomic<U32> debug_seconds{0};
std::atomic<U32> opt_fakekey{0xFFFFFFFFu};
std::atomic<U64> opt_sleeper{1000};
std::atomic<BOOLEAN> opt_fake_transducer{FALSE};
std::atomic<BOOLEAN> opt_nolog{FALSE};
std::atomic<BOOLEAN> opt_noadc{FALSE};
std::atomic<BOOLEAN> opt_fsync{FALSE};
std::atomic<BOOLEAN> opt_nodisclaimer{FALSE};
std::atomic<BOOLEAN> opt_notone{FALSE};

const char model_string[17] = "TORVEX SIMULATOR";

namespace {

// The source name under which this module reports its own exits.
constexpr const char* kThisFile = "./Working/LSVC/l_utils";
constexpr int kSigtermLine = 206;
constexpr int kBailOutLine = 345;
constexpr int kWatchdogLine = 181;

// Each formatted text stays below this many characters.
constexpr size_t kTextBytes = 256;

// The plain threads' stack: 24576 bytes on the unit; on the host the
// sanitizers and 64-bit frames need more room.
constexpr size_t kSimpleThreadStack = 24576;
// ThreadSanitizer keeps its per-thread state (about 900 KB) in the static TLS
// that glibc carves out of the same stack.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kHostStackExtra = 2 * 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr size_t kHostStackExtra = 2 * 1024 * 1024;
#else
constexpr size_t kHostStackExtra = 256 * 1024;
#endif
#else
constexpr size_t kHostStackExtra = 256 * 1024;
#endif

// State of the log. Lines of different threads may update last_time at the
// same moment; the time since the previous line is informative only.
std::atomic<S32> last_time{0};
// Where lines go: none until the first line, then standard output, standard
// error while a dump runs.
std::atomic<FILE*> output_handle{nullptr};
// The task running a dump; 0 otherwise.
std::atomic<U32> debug_taskno{0};
std::atomic<bool> debug_thread_started{false};

// Set by lm_exit so that the exit line itself does not run into "quit_sec".
std::atomic<bool> s_exiting{false};
// Set once "quit_sec" fired, so that only one thread runs the quit path.
std::atomic<bool> s_quit_fired{false};

std::atomic<bool (*)(U32*)> s_language_reader{nullptr};

// Process start on the monotonic clock, in milliseconds; U64 max = not yet taken.
std::atomic<U64> s_process_start_ms{std::numeric_limits<U64>::max()};

std::once_flag s_first_line_once;

// ---- Signals ----
// SIGTERM and SIGINT are not served inside the signal handler: logging and the
// dump take the stream's lock, which the interrupted thread may hold. The
// handler only posts the signal number; the "signals" thread runs
// sigterm_handler in an ordinary thread context.
sem_t s_signal_sem;
std::atomic<int> s_pending_signal{0};
// Run before a SIGTERM or SIGINT ends the process (the settings' save).
std::atomic<void (*)()> s_signal_exit_action{nullptr};

void sigterm_handler(int signo);

void on_signal(int signo) {
  int expected = 0;
  if (s_pending_signal.compare_exchange_strong(expected, signo)) sem_post(&s_signal_sem);
}

void* signal_thread(void*) {
  for (;;) {
    if (sem_wait(&s_signal_sem) != 0) continue;
    sigterm_handler(s_pending_signal.load());
  }
  return nullptr;
}

void install_signal_handling() {
  sem_init(&s_signal_sem, 0, 0);
  pthread_t tid;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // The thread itself blocks every signal: the handler runs on some other
  // thread and only wakes this one.
  sigset_t all;
  sigfillset(&all);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &all, &old);
  const int rc = pthread_create(&tid, &attr, signal_thread, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_attr_destroy(&attr);
  if (rc != 0) return;
  pthread_setname_np(tid, "signals");

  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

void service_log_sink(const char* text) { log_me("%s", text); }

void first_line() {
  output_handle.store(stdout);
  // The service layer's own lines (its part of the dump, refused
  // scheduling) go to this log from now on.
  SVC_vSetLogSink(service_log_sink);
  install_signal_handling();
}

U32 caller_task() { return static_cast<U32>(L_TASK_GetID(0)); }

// Writes one line in the log's layout to `out` and moves last_time. The gap
// since the previous line is never shown negative: another thread may have
// logged a later time between this line's clock read and its writing.
void write_line(FILE* out, const char* text, S32 now) {
  const S32 delta = std::max<S32>(0, now - last_time.load());
  const U32 task = caller_task();
  char shown[kTextBytes * 4];
  L_UTILS_uEscapeForLog(text, shown, sizeof shown);
  std::fprintf(out, "%5d.%03d %5d.%03d %2d %s %s\r\n", delta / 1000, delta % 1000, now / 1000, now % 1000,
               static_cast<int>(task), get_task_name(task), shown);
  std::fflush(out);
  if (opt_fsync.load()) fsync(fileno(out));
}

// Switches the log to standard error and prints every service table.
void run_debug_dump() {
  std::call_once(s_first_line_once, first_line);
  output_handle.store(stderr);
  debug_taskno.store(caller_task());
  RUNTIME_hooks().vDumpServiceTables();
}

void* lm_debug(void*) {
  const int rc = L_SCHED_nApplySelf(98);
  if (rc != 0) log_me("watchdog: real-time priority refused (%d), running ordinarily", rc);
  pthread_detach(pthread_self());

  S32 prev = last_time.load();
  for (;;) {
    svc_clock::svc_sleep(debug_seconds.load());
    const S32 now_last = last_time.load();
    if (now_last == prev) {
      run_debug_dump();
      lm_exit(kThisFile, kWatchdogLine, 3);
    }
    prev = now_last;
  }
  return nullptr;
}

void sigterm_handler(int signo) {
  if (signo == SIGINT) run_debug_dump();
  // A kill or Ctrl-C is the end a user gives a desktop run: what was
  // changed since the last periodic save is kept.
  if (void (*action)() = s_signal_exit_action.load()) action();
  lm_exit(kThisFile, kSigtermLine, 2);
}

}  // namespace

// ---- Command line ----

namespace {

// Reads a decimal number of at most `max`; false for anything else.
// The last contact index of the keypad ("fake_key" takes 0 to 12).
constexpr U64 kFakeKeyLast = 12;

bool read_number(const char* text, U64 max, U64* value) {
  if (text == nullptr || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || v > max) return false;
  *value = v;
  return true;
}

// Sets (disable) or clears the flags of a comma-separated list of task ids;
// the whole list is checked before any flag moves.
bool apply_task_list(const char* list, BOOLEAN disable, BOOLEAN* flags) {
  std::vector<U64> ids;
  std::string text(list);
  size_t pos = 0;
  for (;;) {
    const size_t comma = text.find(',', pos);
    const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    U64 id = 0;
    if (!read_number(item.c_str(), static_cast<U64>(ntasks), &id) || id == 0) return false;
    ids.push_back(id);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  for (U64 id : ids) flags[id - 1] = disable;
  return true;
}

L_UTILS_OPTIONS_RESULT refuse(L_UTILS_OPTIONS_RESULT result, const char* word, char* out, size_t size) {
  if (out != nullptr && size > 0) std::snprintf(out, size, "%s", word != nullptr ? word : "");
  return result;
}

}  // namespace

static_assert(sizeof(L_UTILS_OPTIONS::abTaskDisabled) == ntasks * sizeof(BOOLEAN));

L_UTILS_OPTIONS L_UTILS_sCurrentOptions() {
  L_UTILS_OPTIONS o{};
  o.u64QuitMs = quit_seconds.load();
  o.u32DebugSeconds = debug_seconds.load();
  o.u32FakeKey = opt_fakekey.load();
  o.u64SleeperUs = opt_sleeper.load();
  o.bFakeTransducer = opt_fake_transducer.load();
  o.bNoLog = opt_nolog.load();
  o.bNoAdc = opt_noadc.load();
  o.bFsync = opt_fsync.load();
  o.bNoDisclaimer = opt_nodisclaimer.load();
  o.bNoTone = opt_notone.load();
  for (size_t i = 0; i < task_disabled.size(); ++i) o.abTaskDisabled[i] = task_disabled[i].load();
  return o;
}

L_UTILS_OPTIONS_RESULT L_UTILS_eParseOptions(int argc, const char* const* argv, L_UTILS_OPTIONS* pOptions, char* pcWord,
                                             size_t wordSize) {
  if (pOptions == nullptr) return refuse(L_UTILS_OPTIONS_INVALID, "", pcWord, wordSize);
  if (pcWord != nullptr && wordSize > 0) pcWord[0] = 0;
  L_UTILS_OPTIONS& o = *pOptions;
  for (int i = 1; i < argc; ++i) {
    const char* raw = argv[i] != nullptr ? argv[i] : "";
    const std::string_view word = raw;
    const bool needs_value = word == "task_add" || word == "task_rem" || word == "quit_sec" || word == "fake_key" ||
                             word == "debug_sec" || word == "sleeper";
    if (needs_value && i + 1 >= argc) return refuse(L_UTILS_OPTIONS_MISSING, raw, pcWord, wordSize);
    const char* value = needs_value ? (argv[i + 1] != nullptr ? argv[i + 1] : "") : nullptr;
    U64 n = 0;
    if (word == "task_flush") {
      for (BOOLEAN& flag : o.abTaskDisabled) flag = TRUE;
    } else if (word == "task_add" || word == "task_rem") {
      if (!apply_task_list(value, word == "task_rem" ? TRUE : FALSE, o.abTaskDisabled)) {
        return refuse(L_UTILS_OPTIONS_INVALID, value, pcWord, wordSize);
      }
    } else if (word == "quit_sec") {
      if (!read_number(value, 0xFFFFFFFFu, &n)) return refuse(L_UTILS_OPTIONS_INVALID, value, pcWord, wordSize);
      o.u64QuitMs = n * 1000u;
    } else if (word == "fake_key") {
      // A contact index of the keypad (0 to 12): the key driver writes that
      // contact's state, so any other number is refused here.
      if (!read_number(value, kFakeKeyLast, &n)) return refuse(L_UTILS_OPTIONS_INVALID, value, pcWord, wordSize);
      o.u32FakeKey = static_cast<U32>(n);
    } else if (word == "debug_sec") {
      if (!read_number(value, 0xFFFFFFFFu, &n)) return refuse(L_UTILS_OPTIONS_INVALID, value, pcWord, wordSize);
      o.u32DebugSeconds = static_cast<U32>(n);
    } else if (word == "sleeper") {
      if (!read_number(value, 0xFFFFFFFFu, &n)) return refuse(L_UTILS_OPTIONS_INVALID, value, pcWord, wordSize);
      o.u64SleeperUs = n * 1000u;
    } else if (word == "fake_transducer") {
      o.bFakeTransducer = TRUE;
    } else if (word == "no_log") {
      o.bNoLog = TRUE;
    } else if (word == "no_adc") {
      o.bNoAdc = TRUE;
    } else if (word == "fsync") {
      o.bFsync = TRUE;
    } else if (word == "nodisclaimer") {
      o.bNoDisclaimer = TRUE;
    } else if (word == "notone") {
      o.bNoTone = TRUE;
    } else {
      return refuse(L_UTILS_OPTIONS_INVALID, raw, pcWord, wordSize);
    }
    if (needs_value) ++i;
  }
  return L_UTILS_OPTIONS_OK;
}

void L_UTILS_vReadOptions(int argc, char** argv) {
  L_UTILS_OPTIONS o = L_UTILS_sCurrentOptions();
  char word[kTextBytes];
  const L_UTILS_OPTIONS_RESULT result = L_UTILS_eParseOptions(argc, argv, &o, word, sizeof word);
  // What the words before a refused one set holds when the process ends:
  // a "no_log" before it silences the exit line too.
  quit_seconds.store(o.u64QuitMs);
  debug_seconds.store(o.u32DebugSeconds);
  opt_fakekey.store(o.u32FakeKey);
  opt_sleeper.store(o.u64SleeperUs);
  opt_fake_transducer.store(o.bFakeTransducer);
  opt_nolog.store(o.bNoLog);
  opt_noadc.store(o.bNoAdc);
  opt_fsync.store(o.bFsync);
  opt_nodisclaimer.store(o.bNoDisclaimer);
  opt_notone.store(o.bNoTone);
  for (size_t i = 0; i < task_disabled.size(); ++i) task_disabled[i].store(o.abTaskDisabled[i]);
  if (result == L_UTILS_OPTIONS_MISSING) bail_out("specifier required for argument %s", word);
  if (result == L_UTILS_OPTIONS_INVALID) bail_out("invalid argument %s", word);
}

// ---- Log and exits ----

namespace {

// The length of the printable UTF-8 sequence at `p` (at most `left` bytes),
// 0 when the bytes there are no such sequence: an invalid or overlong
// sequence, a surrogate, or a C1 control (U+0080 to U+009F).
size_t utf8_printable(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  size_t n = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    if (c == 0xC2) lo = 0xA0;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (left < n || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return n;
}

}  // namespace

size_t L_UTILS_uEscapeForLog(const char* pcText, char* pcOut, size_t uOutBytes) {
  if (uOutBytes == 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(pcText != nullptr ? pcText : "");
  const size_t len = std::strlen(reinterpret_cast<const char*>(p));
  // The line ends the text may carry at its end stay as they are.
  size_t body = len;
  while (body > 0 && p[body - 1] == '\n') --body;
  size_t o = 0;
  auto put = [&](const char* bytes, size_t n) {
    if (o + n >= uOutBytes) return false;
    std::memcpy(pcOut + o, bytes, n);
    o += n;
    return true;
  };
  for (size_t i = 0; i < len;) {
    const unsigned char c = p[i];
    size_t n = 1;
    bool ok = true;
    if (i >= body || (c >= 0x20 && c < 0x7F)) {
      ok = put(reinterpret_cast<const char*>(p + i), 1);
    } else if (c >= 0x80 && (n = utf8_printable(p + i, len - i)) != 0) {
      ok = put(reinterpret_cast<const char*>(p + i), n);
    } else {
      n = 1;
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      ok = put(esc, 4);
    }
    if (!ok) break;
    i += n;
  }
  pcOut[o] = '\0';
  return o;
}

void log_me(const char* msg, ...) {
  const U32 dumper = debug_taskno.load();
  if (dumper != 0 && caller_task() != dumper) svc_clock::svc_sleep(60);

  std::call_once(s_first_line_once, first_line);

  const S32 now = lm_gettime(nullptr);
  if (!opt_nolog.load()) {
    char text[kTextBytes];
    va_list args;
    va_start(args, msg);
    std::vsnprintf(text, sizeof text, msg, args);
    va_end(args);
    write_line(output_handle.load(), text, now);
  }
  last_time.store(now);

  if (output_handle.load() != stderr && !s_exiting.load()) {
    const U64 quit = quit_seconds.load();
    if (quit != 0 && L_UTILS_u64ProcessMs() >= quit && !s_quit_fired.exchange(true)) {
      run_debug_dump();
      write_line(stderr, "quit seconds expired", lm_gettime(nullptr));
      lm_exit(kThisFile, __LINE__, 4);
    }
  }

  if (debug_seconds.load() != 0 && !debug_thread_started.exchange(true)) {
    L_UTILS_threadCreateSimpleThread("debug", lm_debug, nullptr);
  }
}

void bail_out(const char* msg, ...) {
  std::call_once(s_first_line_once, first_line);
  char text[kTextBytes];
  va_list args;
  va_start(args, msg);
  std::vsnprintf(text, sizeof text, msg, args);
  va_end(args);
  const S32 now = lm_gettime(nullptr);
  write_line(output_handle.load(), text, now);
  last_time.store(now);
  lm_exit(kThisFile, kBailOutLine, 1);
}

std::atomic<void (*)()> s_exitHook{nullptr};

void lm_set_exit_hook(void (*pfnBeforeExit)()) { s_exitHook.store(pfnBeforeExit); }

void lm_exit(const char* fname, int lineno, int status) {
  s_exiting.store(true);
  if (void (*hook)() = s_exitHook.exchange(nullptr)) hook();
  log_me("exit from file %s line #%d status %d", fname, lineno, status);
  std::fflush(nullptr);
  // _Exit: other threads still run, so static destructors must not.
  std::_Exit(status);
}

int lm_gettime(struct timeval* tv) {
  const U64 ns = svc_clock::mono_ns();
  if (tv != nullptr) {
    tv->tv_sec = static_cast<time_t>(ns / 1000000000u);
    tv->tv_usec = static_cast<suseconds_t>((ns % 1000000000u) / 1000u);
  }
  return static_cast<int>(static_cast<U32>(ns / 1000000u));
}

void L_UTILS_vSetSignalExitAction(void (*pAction)()) { s_signal_exit_action.store(pAction); }

void L_UTILS_vMarkProcessStart() { s_process_start_ms.store(svc_clock::mono_ms()); }

U64 L_UTILS_u64ProcessMs() {
  U64 start = s_process_start_ms.load();
  const U64 now = svc_clock::mono_ms();
  if (start == std::numeric_limits<U64>::max()) {
    // Not marked by the process entry: count from the first reading.
    U64 expected = start;
    s_process_start_ms.compare_exchange_strong(expected, now);
    start = s_process_start_ms.load();
  }
  return now >= start ? now - start : 0;
}

void L_UTILS_vDebugDump() { run_debug_dump(); }

// ---- Names of the service objects ----

namespace {
template <size_t N>
const char* name_from(const std::array<const char*, N>& table, U32 id) {
  return id < N && table[id] != nullptr ? table[id] : "INVALID";
}
}  // namespace

const char* get_task_name(U32 id) { return name_from(str_tasks, id); }
const char* get_semaphore_name(U32 id) {
  if (id == 0xFFFFFFFFu) return "RC_TIMEOUT";
  return name_from(str_semaphores, id);
}
const char* get_queue_name(U32 id) { return name_from(str_queues, id); }
const char* get_mutex_name(U32 id) { return name_from(str_mutexes, id); }
const char* get_mailbox_name(U32 id) { return name_from(str_mailboxes, id); }
const char* get_memory_name(U32 /*id*/) { return "INVALID"; }

// ---- Threads, clock, data directory, language ----

pthread_t L_UTILS_threadCreateSimpleThread(const char* name, void* (*start)(void*), void* arg) {
  // The C library takes the stack and gives it back when the thread ends.
  const size_t size = std::max<size_t>(kSimpleThreadStack, PTHREAD_STACK_MIN) + kHostStackExtra;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, size);
  if (rc != 0) {
    log_me("pthread_attr_setstack result = %d, %d, %s", rc, rc, std::strerror(rc));
    pthread_attr_destroy(&attr);
    return 0;
  }
  // The root decides the new thread's scheduling (the board's own root, or a
  // desktop's): it is read here, in the creating thread, so that the new one
  // never reads the environment while its creator (a test) may change it.
  (void)path_map::root();
  pthread_t tid = 0;
  if (svc_clock::is_simulated()) {
    // The thread takes part in simulated time: the clock waits for it.
    svc_clock::SimStart* args = svc_clock::sim_start_args(name, start, arg);
    svc_clock::sim_expect();
    rc = pthread_create(&tid, &attr, svc_clock::sim_thread_main, args);
    if (rc != 0) {
      svc_clock::sim_expected_gone();
      delete args;
    }
  } else {
    rc = pthread_create(&tid, &attr, start, arg);
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    log_me("pthread_create result = %d, %d, %s", rc, rc, std::strerror(rc));
    return 0;
  }
  if (name != nullptr) pthread_setname_np(tid, name);
  log_me("pthread_create (%s): %d", name != nullptr ? name : "", static_cast<int>(tid));
  return tid;
}

namespace {
// The last value L_UTILS_vSetSysDate applied; 0 before the first.
std::atomic<U32> s_last_sys_date{0};
std::mutex s_pathname_mutex;
std::string s_pathname;          // guarded by s_pathname_mutex
bool s_pathname_loaded = false;  // guarded by s_pathname_mutex
}  // namespace

void L_UTILS_vSetSysDate(U32 u32DateTime) {
  // Small moves are left to the clock itself: only a difference of an hour
  // or more from the last value set is applied.
  const S64 diff = static_cast<S64>(u32DateTime) - static_cast<S64>(s_last_sys_date.load());
  if (diff < 3600 && diff > -3600) return;
  s_last_sys_date.store(u32DateTime);
  svc_clock::set_wall_seconds(static_cast<S64>(u32DateTime));
}

U32 L_UTILS_u32LastSysDateForTests() { return s_last_sys_date.load(); }
void L_UTILS_vSetLastSysDateForTests(U32 u32DateTime) { s_last_sys_date.store(u32DateTime); }

const char* L_UTILS_cpGetPathnamePtr() {
  std::lock_guard<std::mutex> lock(s_pathname_mutex);
  if (!s_pathname_loaded) {
    const char* env = std::getenv("TORVEX_CWD");
    s_pathname = (env != nullptr && env[0] != '\0') ? std::string(env) : path_map::map("/usr/torvex");
    s_pathname_loaded = true;
  }
  return s_pathname.c_str();
}

void L_UTILS_vResetPathnameForTests() {
  std::lock_guard<std::mutex> lock(s_pathname_mutex);
  s_pathname_loaded = false;
}

void L_UTILS_vSetLanguageReader(bool (*reader)(U32* value)) { s_language_reader.store(reader); }

U32 nCurrentLanguage() {
  constexpr U32 kLanguages = 27;
  auto reader = s_language_reader.load();
  U32 value = 0;
  if (reader == nullptr || !reader(&value)) return 0;
  return value < kLanguages ? value : 0;
}

// ---- Text helpers ----

char* itoa(int value, char* out, int radix) {
  if (out == nullptr) return out;
  if (radix < 2 || radix > 36) {
    out[0] = '\0';
    return out;
  }
  constexpr int kMaxDigits = 15;
  char digits[kMaxDigits];
  // Work on the magnitude as unsigned so that INT_MIN has one.
  U32 magnitude = value < 0 ? 0u - static_cast<U32>(value) : static_cast<U32>(value);
  int n = 0;
  do {
    const U32 d = magnitude % static_cast<U32>(radix);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10));
    magnitude /= static_cast<U32>(radix);
  } while (magnitude != 0 && n < kMaxDigits);
  char* p = out;
  if (value < 0) *p++ = '-';
  while (n > 0) *p++ = digits[--n];
  *p = '\0';
  return out;
}

long atoh(const char* text) {
  if (text == nullptr) return 0;
  unsigned long value = 0;
  for (const char* p = text;; ++p) {
    const char c = *p;
    unsigned long d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned long>(c - '0');
    } else if (c >= 'A' && c <= 'Z') {
      d = static_cast<unsigned long>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'z') {
      d = static_cast<unsigned long>(c - 'a' + 10);
    } else {
      break;
    }
    value = value * 16u + d;  // wraps like the unit's long on overflow
  }
  return static_cast<long>(value);
}

void show_linux_priority(const char* name) {
  static std::once_flag once;
  std::call_once(once, [] {
    log_me("sched priorities min %d max %d", sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
  });
  int policy = 0;
  sched_param sp{};
  if (pthread_getschedparam(pthread_self(), &policy, &sp) == 0) {
    log_me("priority for \"%s\" is %d policy %d", name, sp.sched_priority, policy);
  } else {
    log_me("could not get priority for \"%s\"", name);
  }
}

// Process-wide utilities of the service layer: the log, the orderly exits,
// the option variables set from the command line, the name getters of the
// service tables, the data directory, plain threads and small text helpers.
//
// Every module of the unit logs through log_me and leaves the process through
// lm_exit (or bail_out); nothing else prints to standard output or calls exit.
#pragma once

#include <pthread.h>
#include <sys/time.h>

#include <atomic>
#include <cstddef>

#include "runtime/types.h"

// ---- Option variables ----
// Written by the command line before any task runs, read by every thread
// afterwards; atomic so that a late writer (a test) is still safe.
// The per-task flags (task_disabled) live with the task module (runtime/l_task.h).

// What a SIGTERM or SIGINT runs (in the signals thread) before it ends the
// process with status 2; null for nothing.
void L_UTILS_vSetSignalExitAction(void (*pAction)());

// Milliseconds since the start of the process after which the first log line
// ends the process with status 4; 0 = off.
extern std::atomic<U64> quit_seconds;
// Seconds without a log line after which the watchdog ends the process with
// status 3; 0 = off.
extern std::atomic<U32> debug_seconds;
// A key number the key driver presses by itself; 0xFFFFFFFF (-1) = off.
extern std::atomic<U32> opt_fakekey;
// Microseconds of pause before each synthesised ping return (default 1000).
extern std::atomic<U64> opt_sleeper;
extern std::atomic<BOOLEAN> opt_fake_transducer;
extern std::atomic<BOOLEAN> opt_nolog;
extern std::atomic<BOOLEAN> opt_noadc;
extern std::atomic<BOOLEAN> opt_fsync;
extern std::atomic<BOOLEAN> opt_nodisclaimer;
extern std::atomic<BOOLEAN> opt_notone;

// The unit's model, logged at start.
extern const char model_string[17];

// The values the command line sets: the option variables and the
// task-disabled flags (index id - 1) as plain values.
struct L_UTILS_OPTIONS {
  U64 u64QuitMs;
  U32 u32DebugSeconds;
  U32 u32FakeKey;
  U64 u64SleeperUs;
  BOOLEAN bFakeTransducer;
  BOOLEAN bNoLog;
  BOOLEAN bNoAdc;
  BOOLEAN bFsync;
  BOOLEAN bNoDisclaimer;
  BOOLEAN bNoTone;
  BOOLEAN abTaskDisabled[73];
};

// How a command line was read.
enum L_UTILS_OPTIONS_RESULT : U8 {
  L_UTILS_OPTIONS_OK = 0,
  L_UTILS_OPTIONS_INVALID = 1,  // "invalid argument %s" (the word or value in pcWord)
  L_UTILS_OPTIONS_MISSING = 2,  // "specifier required for argument %s"
};

// The option variables and flags as they stand now.
L_UTILS_OPTIONS L_UTILS_sCurrentOptions();
// Reads the command line (argv[1] on) over *pOptions in command-line order:
// the pure reading, no process state touched and no exit. On a refusal
// *pOptions holds what the words before the refused one set (a list or
// number is taken whole or not at all) and pcWord (wordSize bytes, cut to
// fit) names the word or value refused.
L_UTILS_OPTIONS_RESULT L_UTILS_eParseOptions(int argc, const char* const* argv, L_UTILS_OPTIONS* pOptions, char* pcWord,
                                             size_t wordSize);

// Reads the command line (argv[1] on) into the option variables and the
// task-disabled flags, in command-line order (through L_UTILS_eParseOptions). A word that is no option, or a
// list or number that cannot be read, ends the process with status 1 after
// "invalid argument %s"; an option missing its value with
// "specifier required for argument %s".
void L_UTILS_vReadOptions(int argc, char** argv);

// ---- Log and exits ----

// Writes one line "%5d.%03d %5d.%03d %2d %s %s\r\n" to standard output:
// seconds.milliseconds since the previous line, seconds.milliseconds of the
// monotonic clock, the calling task's id and name, and the formatted text
// (below 256 characters). Prints nothing with "no_log", but still ends the
// process when "quit_sec" has expired.
void log_me(const char* msg, ...) __attribute__((format(printf, 1, 2)));

// What log_me and bail_out print of a text: bytes that are not printable
// (controls, DEL, bytes that are no printable UTF-8) are shown as "\xNN";
// line ends at the very end of the text stay. Writes at most uOutBytes - 1
// characters (whole characters and escapes only) and a terminating NUL to
// pcOut; returns the characters written.
size_t L_UTILS_uEscapeForLog(const char* pcText, char* pcOut, size_t uOutBytes);

// Writes one line like log_me (whatever "no_log" says) and ends the process
// with status 1.
[[noreturn]] void bail_out(const char* msg, ...) __attribute__((format(printf, 1, 2)));

// Logs "exit from file %s line #%d status %d" and ends the process with `status`.
[[noreturn]] void lm_exit(const char* fname, int lineno, int status);
// A function lm_exit calls before it ends the process (null: none): the
// simulated panel keeps the picture it shows at that moment, as a real
// panel goes on showing it.
void lm_set_exit_hook(void (*pfnBeforeExit)());

// The monotonic clock (time since the system started) in milliseconds, cut to
// 32 bits; also fills `tv` with the same time when given.
int lm_gettime(struct timeval* tv);

// What a SIGTERM or SIGINT runs (in the signals thread) before it ends the
// process with status 2; null for nothing.
void L_UTILS_vSetSignalExitAction(void (*pAction)());

// Milliseconds since the start of the process (the reference of "quit_sec").
U64 L_UTILS_u64ProcessMs();
// Marks the start of the process now; the process entry calls it first.
// Without it the first reading of L_UTILS_u64ProcessMs counts as the start.
void L_UTILS_vMarkProcessStart();

// The debug dump: switches the log to standard error, marks the calling task
// as the one dumping (other tasks that log meanwhile are held 60 s per line)
// and prints every service table through the runtime hook
// vDumpServiceTables (runtime/runtime_hooks.h). The log
// stays on standard error: every dump is followed by the end of the process.
void L_UTILS_vDebugDump();

// ---- Names of the service objects ----
// The generated name for an id below the table's size, else "INVALID";
// get_semaphore_name(0xFFFFFFFF) is "RC_TIMEOUT". Partitions have no names.
const char* get_task_name(U32 id);
const char* get_semaphore_name(U32 id);
const char* get_queue_name(U32 id);
const char* get_mutex_name(U32 id);
const char* get_mailbox_name(U32 id);
const char* get_memory_name(U32 id);

// ---- Threads, clock, data directory, language ----

// Starts a plain (non-task) thread on a 24576-byte stack; its pthread id, or 0
// on failure (logged).
pthread_t L_UTILS_threadCreateSimpleThread(const char* name, void* (*start)(void*), void* arg);

// Sets the calendar time (UTC seconds since 1970) when it differs by 3600 s or
// more from the last value set (0 before the first). Moves the application
// clock's calendar; the host's clock is never changed.
void L_UTILS_vSetSysDate(U32 u32DateTime);
// Tests only: the last value L_UTILS_vSetSysDate applied (0 before the
// first), and putting it back.
U32 L_UTILS_u32LastSysDateForTests();
void L_UTILS_vSetLastSysDateForTests(U32 u32DateTime);

// The data directory: TORVEX_CWD, or "/usr/torvex" (mapped) when unset.
// Looked up once and kept.
const char* L_UTILS_cpGetPathnamePtr();
// Tests only: read TORVEX_CWD again at the next call.
void L_UTILS_vResetPathnameForTests();

// The current language: item "SLNG" when valid and below 27, else 0.
U32 nCurrentLanguage();
// Sets the reader of item "SLNG" (true and the value when the item is valid).
// The system database installs it; until then the language is English (0).
void L_UTILS_vSetLanguageReader(bool (*reader)(U32* value));

// Writes `value` in `radix` (2 to 36) to `out`: '-' first when negative,
// digits above 9 as 'A'…; at most 15 digits. Returns `out`.
char* itoa(int value, char* out, int radix);

// Reads base-16 digits from the start of `text` ('0'-'9', and letters of
// either case counting 10 for 'A' up to 35 for 'Z'); stops at any other character.
long atoh(const char* text);

// Logs the scheduling priority of the calling thread.
void show_linux_priority(const char* name);

/*
 * Does arithmetic on second-and-nanosecond records and moves an application clock kept by
 * svc_clock, which counts wall time in nanoseconds as a signed 64-bit integer. Network setting
 * runs in stages: the server name is checked, ntpdate is spawned with its output on a pipe, the
 * collected text is split into lines and tokens, and the last offset found is added to the clock.
 * Reading and setting the clock directly convert between the nanosecond count and the record. The
 * arithmetic functions expect normalized inputs and keep no state between calls.
 */
#include "astro/gtime.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

extern char** environ;

namespace {

constexpr long kNanoPerSecond = 1000000000L;
// The longest server name: the unit's command buffer held 256 characters
// with the command around the name and its terminating zero.
constexpr std::size_t kMaxServerName = 223;
// What is read of ntpdate's answer; a query prints a few lines.
constexpr std::size_t kMaxAnswer = 64 * 1024;
// An offset beyond this is no answer of a time server.
constexpr double kMaxOffsetSeconds = 1e9;

bool server_name_ok(const char* name) {
  const std::size_t length = std::strlen(name);
  // A leading '-' is refused because ntpdate would take the argument for an option instead of a
  // host.
  if (length == 0 || length > kMaxServerName || name[0] == '-') return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = name[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// A number that fills the whole token (a trailing comma allowed).
bool number_of(std::string_view token, double* value) {
  while (!token.empty() && token.back() == ',') token.remove_suffix(1);
  if (token.empty() || token.size() > 40) return false;
  // strtod needs a terminating zero, which a view into the middle of the answer lacks, hence the
  // copy.
  const std::string text(token);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // The end check refuses trailing text such as "0.5s", and errno catches values out of double's
  // range.
  if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(v) || std::fabs(v) > kMaxOffsetSeconds) {
    return false;
  }
  *value = v;
  return true;
}

// The offset one line of the answer gives, in either form.
bool offset_of_line(std::string_view line, double* value) {
  std::string_view tokens[64];
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < line.size() && count < 64) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    // Empty tokens are never stored, so the later call to front() on a token is valid.
    if (end > at) tokens[count++] = line.substr(at, end - at);
    at = end;
  }
  bool found = false;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    double v = 0;
    if (tokens[i] == "offset" && number_of(tokens[i + 1], &v)) {
      *value = v;
      found = true;
    }
  }
  // The "offset" form takes precedence; the "+/-" form is tried only when no number followed that
  // word. In "+0.001234 +/- 0.0123" the value is the token before the marker, and it must carry an
  // explicit sign.
  if (found) return true;
  for (std::size_t i = 1; i < count; ++i) {
    double v = 0;
    const std::string_view before = tokens[i - 1];
    if (tokens[i] == "+/-" && (before.front() == '+' || before.front() == '-') && number_of(before, &v)) {
      *value = v;
      found = true;
    }
  }
  return found;
}

// Runs "ntpdate -q <server>" and collects its standard output; the wait
// status is the result, -1 when it could not be started.
int run_ntpdate_query(const char* server, std::string* answer) {
  int fds[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of the spawned program; the dup2 action below gives it
  // the write end as descriptor 1, which stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char program[] = "ntpdate";
  char query[] = "-q";
  char* argv[] = {program, query, const_cast<char*>(server), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    // posix_spawnp returns its error instead of setting errno. It is stored after the close, which
    // could overwrite errno, so that the caller's perror reports the spawn failure.
    errno = spawned;
    return -1;
  }
  char chunk[4096];
  // Reading goes on until end of file even when the answer is full: room is then 0 and the rest is
  // dropped, so the child does not block on a full pipe. End of file arrives only because the
  // parent closed its own write end above.
  for (;;) {
    const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const std::size_t room = kMaxAnswer - answer->size();
    answer->append(chunk, static_cast<std::size_t>(got) < room ? static_cast<std::size_t>(got) : room);
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

BOOLEAN GTIME_bInitTime(GTIME* pTime, S32 nMilliseconds) {
  if (pTime == nullptr) return FALSE;
  pTime->tv_sec = nMilliseconds / 1000;
  pTime->tv_nsec = static_cast<long>(nMilliseconds % 1000) * 1000000L;
  return TRUE;
}

BOOLEAN GTIME_bMakeTime(GTIME* pTime, S32 nHours, S32 nMinutes, S32 nSeconds, S32 nMilliseconds) {
  if (pTime == nullptr) return FALSE;
  // The casts make the products time_t instead of S32; 596524 hours, for example, is 2147486400
  // seconds, past the S32 maximum.
  pTime->tv_sec = 3600 * static_cast<time_t>(nHours) + 60 * static_cast<time_t>(nMinutes) + nSeconds +
                  nMilliseconds / 1000;
  pTime->tv_nsec = static_cast<long>(nMilliseconds % 1000) * 1000000L;
  return TRUE;
}

BOOLEAN GTIME_bMakeDate(GTIME* pTime, S32 nYear, S32 nMonth, S32 nDay, BOOLEAN bFromUTC) {
  if (pTime == nullptr) return FALSE;
  // Fields that the broken-down time cannot hold cannot be represented.
  const S64 year = static_cast<S64>(nYear) - 1900;
  const S64 month = static_cast<S64>(nMonth) - 1;
  // The subtractions are done in 64 bits because a year near the S32 minimum would overflow there.
  // Only the lower bound needs a check, since subtracting cannot exceed the upper one.
  if (year < INT32_MIN || month < INT32_MIN) return FALSE;
  struct tm parts {};
  parts.tm_year = static_cast<int>(year);
  parts.tm_mon = static_cast<int>(month);
  parts.tm_mday = nDay;
  parts.tm_isdst = 0;
  const time_t t = bFromUTC != FALSE ? timegm(&parts) : mktime(&parts);
  if (t == static_cast<time_t>(-1)) return FALSE;
  pTime->tv_sec = t;
  pTime->tv_nsec = 0;
  return TRUE;
}

BOOLEAN GTIME_bGetTime(GTIME* pTime) {
  if (pTime == nullptr) return FALSE;
  const S64 now = svc_clock::wall_ns();
  S64 seconds = now / kNanoPerSecond;
  S64 nanos = now % kNanoPerSecond;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. For -1 ns,
  // seconds 0 and nanos -1 become -1 and 999999999.
  if (nanos < 0) {
    nanos += kNanoPerSecond;
    seconds -= 1;
  }
  pTime->tv_sec = static_cast<time_t>(seconds);
  pTime->tv_nsec = static_cast<long>(nanos);
  return TRUE;
}

BOOLEAN GTIME_bSetTimeWithNtpServer(const char* pNtpServer) {
  if (pNtpServer == nullptr || !server_name_ok(pNtpServer)) {
    log_me("Time server name refused: \"%.64s\"", pNtpServer == nullptr ? "" : pNtpServer);
    return FALSE;
  }
  log_me("ntpdate -q %s", pNtpServer);
  std::string answer;
  const int status = run_ntpdate_query(pNtpServer, &answer);
  if (status == -1) {
    std::perror("system");
    log_me("Return value = %d", status);
    return FALSE;
  }
  log_me("Return value = %d", status);
  // Any nonzero wait status, from an exit code or a signal, leaves the clock alone.
  if (status != 0) return FALSE;
  double offset = 0;
  if (GTIME_bParseNtpdateOffset(answer.data(), answer.size(), &offset) == FALSE) {
    log_me("No clock offset in ntpdate's answer");
    return FALSE;
  }
  // The clock is read again here, after the query, so the time spent waiting is already included.
  // The parser's limit of 1e9 seconds keeps the product within 1e18, which fits in S64; 0.001234 s
  // becomes 1234000 ns.
  svc_clock::set_wall_ns(svc_clock::wall_ns() + static_cast<S64>(std::llround(offset * 1e9)));
  return TRUE;
}

BOOLEAN GTIME_bSetTime(const GTIME* pTime) {
  struct tm parts {};
  // The null test must come first, as the later tests dereference pTime. gmtime_r also fills parts
  // for the log line below. The bounds on tv_sec stop one second short of the S64 range in
  // nanoseconds, leaving room for tv_nsec.
  if (pTime == nullptr || pTime->tv_nsec < 0 || pTime->tv_nsec >= kNanoPerSecond ||
      gmtime_r(&pTime->tv_sec, &parts) == nullptr || pTime->tv_sec > INT64_MAX / kNanoPerSecond - 1 ||
      pTime->tv_sec < INT64_MIN / kNanoPerSecond + 1) {
    log_me("Is sudo setup to work with 'date'?");
    return FALSE;
  }
  char text[64] = {};
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &parts);
  log_me("Clock set to %s UTC", text);
  svc_clock::set_wall_ns(static_cast<S64>(pTime->tv_sec) * kNanoPerSecond + pTime->tv_nsec);
  return TRUE;
}

int GTIME_nCompareTime(const GTIME* pTimeA, const GTIME* pTimeB) {
  if (pTimeA->tv_sec != pTimeB->tv_sec) return pTimeA->tv_sec > pTimeB->tv_sec ? 1 : -1;
  if (pTimeA->tv_nsec != pTimeB->tv_nsec) return pTimeA->tv_nsec > pTimeB->tv_nsec ? 1 : -1;
  return 0;
}

BOOLEAN GTIME_bAddTime(const GTIME* pTimeA, const GTIME* pTimeB, GTIME* pTimeSum) {
  GTIME sum{};
  sum.tv_sec = pTimeA->tv_sec + pTimeB->tv_sec;
  sum.tv_nsec = pTimeA->tv_nsec + pTimeB->tv_nsec;
  // Two normalized inputs sum to at most 1999999998 ns, so a single carry is enough. The result is
  // built in a local, so pTimeSum may be one of the inputs.
  if (sum.tv_nsec >= kNanoPerSecond) {
    sum.tv_sec += 1;
    sum.tv_nsec -= kNanoPerSecond;
  }
  *pTimeSum = sum;
  return TRUE;
}

BOOLEAN GTIME_bSubTime(const GTIME* pTimeA, const GTIME* pTimeB, GTIME* pTimeDiff) {
  const bool aNotBefore = GTIME_nCompareTime(pTimeA, pTimeB) >= 0;
  GTIME diff{};
  diff.tv_sec = pTimeA->tv_sec - pTimeB->tv_sec;
  diff.tv_nsec = pTimeA->tv_nsec - pTimeB->tv_nsec;
  // The sign of the whole difference decides which way to borrow. 1.2 s - 0.5 s gives 1 s and
  // -300000000 ns, then 0 s and 700000000 ns; the reverse gives -1 s and 300000000 ns, then 0 s
  // and -700000000 ns.
  if (aNotBefore && diff.tv_nsec < 0) {
    diff.tv_sec -= 1;
    diff.tv_nsec += kNanoPerSecond;
  } else if (!aNotBefore && diff.tv_nsec > 0) {
    diff.tv_sec += 1;
    diff.tv_nsec -= kNanoPerSecond;
  }
  *pTimeDiff = diff;
  return TRUE;
}

BOOLEAN GTIME_bAbsTime(GTIME* pTime) {
  // Negating the fields separately gives the true absolute value only when they do not differ in
  // sign, as in the results of GTIME_bSubTime.
  if (pTime->tv_sec < 0) pTime->tv_sec = -pTime->tv_sec;
  if (pTime->tv_nsec < 0) pTime->tv_nsec = -pTime->tv_nsec;
  return TRUE;
}

BOOLEAN GTIME_bParseNtpdateOffset(const char* pText, std::size_t uLength, double* pdOffset) {
  if (pText == nullptr || pdOffset == nullptr) return FALSE;
  const std::string_view text(pText, uLength);
  bool found = false;
  double offset = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The last line may lack a newline; the text needs no terminating zero, as its length bounds
    // the search.
    if (end == std::string_view::npos) end = text.size();
    double v = 0;
    if (offset_of_line(text.substr(at, end - at), &v)) {
      offset = v;
      found = true;
    }
    at = end + 1;
  }
  if (!found) return FALSE;
  *pdOffset = offset;
  return TRUE;
}

#include "runtime/u_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"
#include "runtime/u_reset.h"

namespace {

// Each line of the report fits this many bytes. The path may be longer on a
// desktop, where the data directory can lie deep in a temporary folder: it is
// never cut, since a cut path would name another file.
constexpr size_t kLineBytes = 128;

}  // namespace

void ERROR_error(const char* pFilename, U32 u32LineNumber, const char* pDescription) {
  if (pFilename == nullptr) pFilename = "";
  if (pDescription == nullptr) pDescription = "";

  char path[PATH_MAX];
  const int path_len = std::snprintf(path, sizeof path, "%s/FATAL.LOG", L_UTILS_cpGetPathnamePtr());

  char line[kLineBytes];
  const int line_len = std::snprintf(line, sizeof line, "error: %s in %s at %d%c", pDescription, pFilename,
                                     static_cast<int>(u32LineNumber), '\n');
  // A cut line still ends the line, so that the next report starts on its own.
  if (line_len >= static_cast<int>(sizeof line)) line[sizeof line - 2] = '\n';

  // Append; create when that fails. Both lines go in one appending write, so
  // that two reports from different threads stay whole.
  int fd = -1;
  int err = ENAMETOOLONG;
  if (path_len > 0 && static_cast<size_t>(path_len) < sizeof path) {
    fd = open(path, O_WRONLY | O_APPEND);
    if (fd < 0) fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
    err = errno;
  }
  if (fd < 0) {
    log_me(" Error opening %s, Result = %d, error %d, %s", path, fd, err, std::strerror(err));
  } else {
    // The ctime() layout of the unit's calendar time, which is UTC.
    const time_t now = static_cast<time_t>(svc_clock::wall_seconds());
    tm parts{};
    char stamp[64];
    if (gmtime_r(&now, &parts) == nullptr || asctime_r(&parts, stamp) == nullptr) {
      std::snprintf(stamp, sizeof stamp, "?\n");
    }
    char both[2 * kLineBytes];
    const int n = std::snprintf(both, sizeof both, "%s%s", stamp, line);
    if (n > 0) {
      const size_t len = static_cast<size_t>(n) < sizeof both ? static_cast<size_t>(n) : sizeof both - 1;
      if (write(fd, both, len) < 0) {
        // Nothing more to do: the line below still reaches the log.
      }
    }
    close(fd);
  }
  // The log line carries no trailing newline of its own.
  line[std::strcspn(line, "\n")] = '\0';
  log_me("%s", line);
}

extern "C" void __rt_raise() {
  ERROR_error("./Working/SOURCE/Error", 514, "rt_raise");
  U_RESET_vReset(FALSE, FALSE);
}

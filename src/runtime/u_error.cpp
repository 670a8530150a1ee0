#include "runtime/u_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"
#include "runtime/u_reset.h"

namespace {

// Each path and line of the report fits this many bytes.
constexpr size_t kLineBytes = 128;

}  // namespace

void ERROR_error(const char* pFilename, U32 u32LineNumber, const char* pDescription) {
  if (pFilename == nullptr) pFilename = "";
  if (pDescription == nullptr) pDescription = "";

  char path[kLineBytes];
  std::snprintf(path, sizeof path, "%s/FATAL.LOG", L_UTILS_cpGetPathnamePtr());

  char line[kLineBytes];
  std::snprintf(line, sizeof line, "error: %s in %s at %d%c", pDescription, pFilename,
                static_cast<int>(u32LineNumber), '\n');

  // Append; create when that fails. One write per line keeps two reports
  // from different threads whole.
  int fd = open(path, O_WRONLY | O_APPEND);
  if (fd < 0) fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) {
    const int err = errno;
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

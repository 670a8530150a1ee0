/*
 * Chooses where the coprocessor link's bytes go. sonar_port() decides anew at each call and keeps
 * no result, so a port installed while a handle is open sends that handle's later calls to a
 * different port.
 */
#include "board/sonar_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "board/sim_dsp.h"
#include "runtime/path_map.h"

namespace board {
namespace {

class RealSonarPort final : public SonarPort {
 public:
  int open(const char* unit_path, int flags) override {
    const int fd = ::open(path_map::map(unit_path).c_str(), flags | O_CLOEXEC);
    return fd >= 1 ? fd : -1;
  }
  long read(int handle, void* buf, std::size_t len) override { return ::read(handle, buf, len); }
  long write(int handle, const void* buf, std::size_t len) override { return ::write(handle, buf, len); }
  int close(int handle) override { return ::close(handle); }
};

std::atomic<SonarPort*> s_installed{nullptr};

}  // namespace

SonarPort& real_sonar_port() {
  static RealSonarPort port;
  return port;
}

SonarPort& sonar_port() {
  if (SonarPort* p = s_installed.load()) return *p;
  struct stat st {};
  if (::stat(path_map::map("/dev/sonar1").c_str(), &st) == 0) return real_sonar_port();
  // The environment is applied once, before the simulated DSP is first handed out; later calls
  // leave its settings as they stand.
  static std::once_flag scene;
  std::call_once(scene, [] { sim_dsp().apply_environment(); });
  return sim_dsp();
}

void set_sonar_port(SonarPort* port) { s_installed.store(port); }

}  // namespace board

// The sonar coprocessor's device files, behind one narrow interface.
//
// The coprocessor link opens "/dev/sonar1" (firmware download), "/dev/sonar2"
// (requests out, echo blocks in) and "/dev/ainput0" to "/dev/ainput2" (analog
// inputs) and moves bytes through them. On the unit these are real device
// files; on a machine without them the simulated DSP (sim_dsp.h) stands in.
#pragma once

#include <cstddef>

#include "runtime/types.h"

namespace board {

class SonarPort {
 public:
  virtual ~SonarPort() = default;
  // Opens a device of the unit by its path ("/dev/sonar2"); open(2) flags.
  // Returns a handle of 1 or more, or -1.
  virtual int open(const char* unit_path, int flags) = 0;
  // read(2) / write(2) on a handle: bytes moved, 0, or -1.
  virtual long read(int handle, void* buf, std::size_t len) = 0;
  virtual long write(int handle, const void* buf, std::size_t len) = 0;
  virtual int close(int handle) = 0;
};

// The real device files, opened under the mapped root (path_map).
SonarPort& real_sonar_port();

// The port in use: one installed by set_sonar_port, else the real device
// files when "/dev/sonar1" exists under the mapped root, else the simulated DSP.
SonarPort& sonar_port();
// Tests and the desktop run: use this port (null: choose again as above).
void set_sonar_port(SonarPort* port);

}  // namespace board

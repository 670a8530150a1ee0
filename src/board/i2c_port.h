// The I2C buses of the unit, behind one narrow interface: open a bus device,
// address a slave and read a register with a combined transfer.
//
// On the unit (and on a host running under the root "/") the calls go to the
// kernel's i2c-dev driver. Under any other root the simulated board answers:
// the mapped bus device (e.g. "<root>/dev/i2c-1") is a plain file that
// stands for the bus; its text, hexadecimal byte pairs separated by blanks
// ("05 01 02 00 00 00 02 00"), is what the slave at address 0x11 answers from
// register 0 on; an empty file is a bus on which no chip answers. No file, no
// bus.
#pragma once

#include "runtime/types.h"

namespace board {

class I2cPort {
 public:
  virtual ~I2cPort() = default;
  // Opens the bus device (a unit path) read-write: a handle of 0 or more, or -1.
  virtual int open(const char* unit_path) = 0;
  // Addresses the slave (I2C_SLAVE): FALSE when refused.
  virtual BOOLEAN select_slave(int handle, U8 address) = 0;
  // Writes the register address and reads `count` bytes in one combined
  // transfer (I2C_RDWR): the bytes read, or -1.
  virtual int read_register(int handle, U8 address, U8 reg, U8* out, int count) = 0;
  virtual void close(int handle) = 0;
};

I2cPort& real_i2c_port();
I2cPort& sim_i2c_port();
// The port in use: one installed by set_i2c_port, else the real one under
// the root "/" and the simulated one under any other root.
I2cPort& i2c_port();
// Tests: use this port (null: choose again as above).
void set_i2c_port(I2cPort* port);

}  // namespace board

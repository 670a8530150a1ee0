/*
 * Reads chip registers through one interface with two implementations: one talks to the Linux I2C
 * device, the other takes the bytes from a text file of hex values. i2c_port chooses at each call,
 * an installed port first and otherwise by the mapped root. A handle has meaning only for the port
 * that opened it, a descriptor in one and a list index in the other.
 */
#include "board/i2c_port.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/path_map.h"

namespace board {
namespace {

class RealI2cPort final : public I2cPort {
 public:
  int open(const char* unit_path) override { return ::open(path_map::map(unit_path).c_str(), O_RDWR); }
  BOOLEAN select_slave(int handle, U8 address) override {
    return ::ioctl(handle, I2C_SLAVE, static_cast<unsigned long>(address)) < 0 ? FALSE : TRUE;
  }
  int read_register(int handle, U8 address, U8 reg, U8* out, int count) override {
    U8 r = reg;
    // One combined transfer: the register number is written, then the data read after a repeated
    // start. Each message carries the chip address itself.
    i2c_msg msgs[2] = {{address, 0, 1, &r}, {address, I2C_M_RD, static_cast<U16>(count), out}};
    i2c_rdwr_ioctl_data data{msgs, 2};
    return ::ioctl(handle, I2C_RDWR, &data) < 0 ? -1 : count;
  }
  void close(int handle) override { ::close(handle); }
};

// The simulated chip answers at this address only.
constexpr U8 kSimChipAddress = 0x11;

class SimI2cPort final : public I2cPort {
 public:
  int open(const char* unit_path) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string path = path_map::map(unit_path);
    if (::access(path.c_str(), R_OK | W_OK) != 0) return -1;
    m_paths.push_back(path);
    // Entries are not removed, even by close, so handles given out earlier keep their index.
    return static_cast<int>(m_paths.size() - 1);
  }
  BOOLEAN select_slave(int handle, U8) override { return valid(handle) ? TRUE : FALSE; }
  int read_register(int handle, U8 address, U8 reg, U8* out, int count) override {
    std::string path;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!valid(handle)) return -1;
      // Copied so that the lock is not held during the file access.
      path = m_paths[static_cast<std::size_t>(handle)];
    }
    if (address != kSimChipAddress || count < 0) return -1;
    // The file is parsed again at each read, so edits to it show up at once.
    std::vector<U8> bytes;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
      unsigned v = 0;
      while (std::fscanf(f, "%2x", &v) == 1) bytes.push_back(static_cast<U8>(v));
      std::fclose(f);
    }
    // A read past the last byte fails whole: with three bytes in the file, two from register 1
    // succeed and two from register 2 give -1.
    if (bytes.size() < static_cast<std::size_t>(reg) + static_cast<std::size_t>(count)) return -1;
    for (int i = 0; i < count; ++i) out[i] = bytes[reg + static_cast<std::size_t>(i)];
    return count;
  }
  void close(int) override {}

 private:
  bool valid(int handle) const { return handle >= 0 && static_cast<std::size_t>(handle) < m_paths.size(); }
  std::mutex m_mutex;
  std::vector<std::string> m_paths;  // guarded by m_mutex; a handle is an index
};

std::atomic<I2cPort*> s_installed{nullptr};

}  // namespace

I2cPort& real_i2c_port() {
  static RealI2cPort port;
  return port;
}

I2cPort& sim_i2c_port() {
  static SimI2cPort port;
  return port;
}

I2cPort& i2c_port() {
  if (I2cPort* port = s_installed.load()) return *port;
  return path_map::root() == "/" ? real_i2c_port() : sim_i2c_port();
}

// The port is not owned and must outlive its use; null returns to the choice by root.
void set_i2c_port(I2cPort* port) { s_installed.store(port); }

}  // namespace board

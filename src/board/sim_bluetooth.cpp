// The simulated board's Bluetooth adapters: folders "/sys/class/bluetooth/hci<N>"
// under the mapped root (see bt_port.h).
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "board/bt_port.h"
#include "runtime/path_map.h"

namespace board {

namespace {

std::string adapter_folder(U16 dev_id) { return path_map::map("/sys/class/bluetooth/hci" + std::to_string(dev_id)); }

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The adapter's "address" file in HCI order; FALSE when it is missing or not
// six pairs of hexadecimal digits joined by colons.
bool read_address_file(U16 dev_id, U8 out[BT_ADDRESS_BYTES]) {
  FILE* f = std::fopen((adapter_folder(dev_id) + "/address").c_str(), "r");
  if (f == nullptr) return false;
  char text[32] = {};
  const bool got = std::fgets(text, sizeof text, f) != nullptr;
  std::fclose(f);
  if (!got) return false;
  unsigned b[BT_ADDRESS_BYTES];
  char tail = 0;
  const int n = std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail);
  if (n < BT_ADDRESS_BYTES || (n == 7 && tail != '\n' && tail != '\r')) return false;
  for (int i = 0; i < BT_ADDRESS_BYTES; ++i) out[i] = static_cast<U8>(b[BT_ADDRESS_BYTES - 1 - i]);
  return true;
}

// A handle that stands for the control socket.
constexpr int kControl = 3;

class SimBluetoothPort final : public BluetoothPort {
 public:
  int open_control() override { return kControl; }

  int device_list(int handle, U16* ids, int max) override {
    if (handle != kControl || ids == nullptr || max <= 0) return -1;
    int count = 0;
    for (U16 id = 0; id < BT_MAX_DEVICES && count < max; ++id) {
      if (is_folder(adapter_folder(id))) ids[count++] = id;
    }
    return count;
  }

  BOOLEAN device_info(int handle, U16 dev_id, BT_DEVICE_INFO* info) override {
    if (handle != kControl || info == nullptr || !is_folder(adapter_folder(dev_id))) return FALSE;
    *info = BT_DEVICE_INFO{};
    info->u16DevId = dev_id;
    info->bRaw = exists(adapter_folder(dev_id) + "/raw") ? TRUE : FALSE;
    if (!info->bRaw && !read_address_file(dev_id, info->au8Address)) return FALSE;
    return TRUE;
  }

  BOOLEAN read_address(U16 dev_id, int /*timeout_ms*/, U8 address[BT_ADDRESS_BYTES]) override {
    return read_address_file(dev_id, address) ? TRUE : FALSE;
  }

  void close_control(int /*handle*/) override {}
};

}  // namespace

BluetoothPort& sim_bluetooth_port() {
  static SimBluetoothPort port;
  return port;
}

}  // namespace board

// The Bluetooth port: BlueZ's HCI requests, and the choice of the port.
#include "board/bt_port.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "runtime/path_map.h"

namespace board {

namespace {

// The control handle serves device_list and device_info; read_address opens the adapter itself and
// needs no control handle.
class RealBluetoothPort final : public BluetoothPort {
 public:
  int open_control() override { return ::socket(AF_BLUETOOTH, SOCK_RAW | SOCK_CLOEXEC, BTPROTO_HCI); }

  int device_list(int handle, U16* ids, int max) override {
    if (ids == nullptr || max <= 0) return -1;
    // One block holds the list header and, right behind it, max entries, since the kernel writes
    // the entries straight after the header.
    std::vector<U8> raw(sizeof(hci_dev_list_req) + static_cast<size_t>(max) * sizeof(hci_dev_req));
    auto* list = reinterpret_cast<hci_dev_list_req*>(raw.data());
    // Goes in as the room available and comes back as the number of entries filled in.
    list->dev_num = static_cast<uint16_t>(max);
    if (::ioctl(handle, HCIGETDEVLIST, list) < 0) return -1;
    const int count = list->dev_num < max ? list->dev_num : max;
    for (int i = 0; i < count; ++i) ids[i] = list->dev_req[i].dev_id;
    return count;
  }

  BOOLEAN device_info(int handle, U16 dev_id, BT_DEVICE_INFO* info) override {
    if (info == nullptr) return FALSE;
    hci_dev_info di{};
    di.dev_id = dev_id;
    if (::ioctl(handle, HCIGETDEVINFO, &di) < 0) return FALSE;
    // Reached only after the request succeeded, so a failed one leaves *info untouched.
    info->u16DevId = dev_id;
    info->bRaw = hci_test_bit(HCI_RAW, &di.flags) ? TRUE : FALSE;
    // bdaddr_t already holds the least significant byte first, so the bytes are copied without
    // reversing.
    std::memcpy(info->au8Address, di.bdaddr.b, BT_ADDRESS_BYTES);
    return TRUE;
  }

  BOOLEAN read_address(U16 dev_id, int timeout_ms, U8 address[BT_ADDRESS_BYTES]) override {
    const int dd = hci_open_dev(dev_id);
    if (dd < 0) return FALSE;
    bdaddr_t ba{};
    const int r = hci_read_bd_addr(dd, &ba, timeout_ms);
    // Closed before the result is checked, so the failure path releases the descriptor too;
    // address is then left unwritten.
    hci_close_dev(dd);
    if (r < 0) return FALSE;
    std::memcpy(address, ba.b, BT_ADDRESS_BYTES);
    return TRUE;
  }

  void close_control(int handle) override {
    // Accepts the -1 of a failed open_control and does nothing with it.
    if (handle >= 0) ::close(handle);
  }
};

std::atomic<BluetoothPort*> s_installed{nullptr};

}  // namespace

BluetoothPort& real_bluetooth_port() {
  static RealBluetoothPort port;
  return port;
}

BluetoothPort& bluetooth_port() {
  // An installed port wins over the root's choice; it is not owned here and must outlive its use.
  if (BluetoothPort* port = s_installed.load()) return *port;
  return path_map::root() == "/" ? real_bluetooth_port() : sim_bluetooth_port();
}

void set_bluetooth_port(BluetoothPort* port) { s_installed.store(port); }

}  // namespace board

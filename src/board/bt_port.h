// The Bluetooth adapters of the unit, behind one narrow interface: the few
// HCI requests that tell an adapter's address.
//
// On the unit (and on a host running under the root "/") the requests go to
// the kernel through BlueZ: a raw HCI socket, the device list, each device's
// information and, for an adapter in raw mode, the address read by an HCI
// command. Under any other root the simulated board's adapter list stands for
// them: one folder "/sys/class/bluetooth/hci<N>" per adapter (N 0 to 15,
// listed in ascending order) holding "address", the address as text
// ("00:1A:7D:DA:71:13", most significant byte first), and, for an adapter in
// raw mode, a file "raw": its device information then reports the all-zero
// address and only the direct read gives the one in "address". No folder, no
// adapter.
//
// Addresses cross this interface in HCI byte order: least significant byte
// first, as bdaddr_t holds them.
#pragma once

#include "runtime/types.h"

namespace board {

inline constexpr int BT_ADDRESS_BYTES = 6;
// The most devices one list request returns.
inline constexpr int BT_MAX_DEVICES = 16;

struct BT_DEVICE_INFO {
  U16 u16DevId;
  BOOLEAN bRaw;                     // the adapter is in raw mode
  U8 au8Address[BT_ADDRESS_BYTES];  // as the device information reports it (HCI order)
};

class BluetoothPort {
 public:
  virtual ~BluetoothPort() = default;
  // Opens the raw HCI control socket: a handle of 0 or more, or -1.
  virtual int open_control() = 0;
  // The ids of up to `max` adapters (HCIGETDEVLIST): their count, or -1.
  virtual int device_list(int handle, U16* ids, int max) = 0;
  // One adapter's information (HCIGETDEVINFO): FALSE when the request fails.
  virtual BOOLEAN device_info(int handle, U16 dev_id, BT_DEVICE_INFO* info) = 0;
  // Reads the adapter's address by an HCI command (hci_open_dev,
  // hci_read_bd_addr within timeout_ms, hci_close_dev): FALSE on failure.
  virtual BOOLEAN read_address(U16 dev_id, int timeout_ms, U8 address[BT_ADDRESS_BYTES]) = 0;
  virtual void close_control(int handle) = 0;
};

// BlueZ and the kernel.
BluetoothPort& real_bluetooth_port();
// The simulated board's adapter list under the mapped root.
BluetoothPort& sim_bluetooth_port();

// The port in use: one installed by set_bluetooth_port, else the real one
// under the root "/" and the simulated one under any other root.
BluetoothPort& bluetooth_port();
// Tests: use this port (null: choose again as above).
void set_bluetooth_port(BluetoothPort* port);

}  // namespace board

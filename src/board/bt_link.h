// A Bluetooth serial link to a peer (RFCOMM) and the link's signal strength,
// behind one narrow interface.
//
// On the unit (and on a host running under the root "/") the calls go to
// BlueZ and the kernel: an RFCOMM stream socket, and the RSSI read through the
// HCI device that holds the connection (hci_for_each_dev, the connection
// list, the connection's information and hci_read_rssi). Under any other root
// the simulated board's peers answer: one file per peer,
// "<root>/sys/class/bluetooth/peers/<address>" (the address as
// "00:11:22:33:44:55"), holding the RSSI in decimal and, optionally, the
// words "echo" (the peer sends back what it receives) and "nohci" (the
// adapter cannot tell the connection's RSSI). No file: the peer is not
// there (connecting fails with EHOSTDOWN).
#pragma once

#include <cstddef>

#include "runtime/types.h"

namespace board {

class BluetoothLink {
 public:
  virtual ~BluetoothLink() = default;
  // Connects an RFCOMM stream to the peer on the channel: a handle of 0 or
  // more, or minus the error number.
  virtual int connect_rfcomm(const char* address, U8 channel) = 0;
  // The connection's RSSI within timeout_ms: 0, or minus the error number
  // (the HCI device, the connection or the RSSI could not be read).
  virtual int read_rssi(int handle, const char* address, int timeout_ms, S8* rssi) = 0;
  virtual long write(int handle, const void* data, std::size_t count) = 0;
  virtual long read(int handle, void* data, std::size_t count) = 0;
  virtual void close(int handle) = 0;
};

BluetoothLink& real_bluetooth_link();
BluetoothLink& sim_bluetooth_link();
// The link in use: one installed by set_bluetooth_link, else the real one
// under the root "/" and the simulated one under any other root.
BluetoothLink& bluetooth_link();
// Tests: use this link (null: choose again as above).
void set_bluetooth_link(BluetoothLink* link);

}  // namespace board

// The peer side of the simulated board's serial channels, for end-to-end
// tests that play a GPS, a PC or another device against the real binary.
#pragma once

#include <string>

namespace test_support {

// The peer device of channel `port` as the unit lists it in its root's
// uart_peers.txt ("" until the unit has written the file).
std::string serial_peer_of(const std::string& root, int port);

// Opens a peer device for reading and writing, raw and non-blocking; -1 on
// failure.
int open_serial_raw(const std::string& path);

}  // namespace test_support

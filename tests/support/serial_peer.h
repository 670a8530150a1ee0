// The peer side of the simulated board's serial channels, for end-to-end
// tests that play a GPS, a PC or another device against the real binary.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace test_support {

// The clock a helper's limit counts on: the unit's on simulated time
// (TorvexProcess::now); empty, the real clock.
using PeerClock = std::function<std::chrono::steady_clock::time_point()>;

// The peer device of channel `port` as the unit lists it in its root's
// uart_peers.txt ("" until the unit has written the file).
std::string serial_peer_of(const std::string& root, int port);

// Opens a peer device for reading and writing, raw and non-blocking; -1 on
// failure.
int open_serial_raw(const std::string& path);

// The peer device of channel `port` once the unit has listed it, running
// `wait` (say, draining the unit's output) between looks, for at most
// `limit` of the clock `now`; "" when it was not listed in that time.
std::string wait_serial_peer(const std::string& root, int port, std::chrono::milliseconds limit,
                             const std::function<void()>& wait, const PeerClock& now = {});

// Opens channel `port`'s peer device as soon as the unit has listed it,
// running `wait` (say, draining the unit's output) between looks, for at
// most `limit` of the clock `now`; -1 when it was not listed and opened in
// that time.
int open_serial_peer(const std::string& root, int port, std::chrono::milliseconds limit,
                     const std::function<void()>& wait, const PeerClock& now = {});

// Writes all of `bytes` to a non-blocking peer device. While the line's
// buffer is full (a busy unit reads it late) `wait` runs (say, draining the
// unit's output) and the write goes on, for at most `limit` of the clock
// `now`. 0 when all was written, else the errno that stopped it (EAGAIN when
// the limit passed).
int write_serial_all(int fd, const std::string& bytes, std::chrono::milliseconds limit,
                     const std::function<void()>& wait, const PeerClock& now = {});

}  // namespace test_support

// The simulated board's serial lines.
//
// On a machine without the unit's UARTs, each channel is a pair of
// pseudo-terminals joined by a relay of the board:
//
//   unit side: the device "/dev/ttyO4" (mapped under TORVEX_ROOT) is a link to
//              the slave of the first pseudo-terminal; the UART driver opens it
//              and programs it with its ordinary termios code;
//   peer side: the slave of the second pseudo-terminal, whose name is logged
//              and written to "<TORVEX_ROOT>/uart_peers.txt", for a real peer
//              (gpsd, lrzsz, a script) to open.
//
// The relay carries the bytes both ways at the speed the unit programmed (one
// character is ten bit times), so that the line behaves like a real one, and
// copies the unit's line settings to the peer side whenever the driver changes
// them (so `stty -F <peer>` shows the programmed speed and raw mode); bytes
// the unit sent before a change go at the settings they were sent at.
//
// A pseudo-terminal always receives (the kernel keeps CREAD set), so the
// simulated line cannot switch the unit's receiver off; transmit enable works
// as on the board, in the driver.
//
// A channel can instead be given a real device by the environment
// (TORVEX_UART0, TORVEX_UART1, TORVEX_UART2): the unit's device then links to
// that path and no relay runs.
//
// The board never creates anything when the root is "/": there the devices
// are the unit's own.
#pragma once

#include <string>

#include "runtime/types.h"

namespace sim_serial {

inline constexpr U8 kChannels = 3;

// Whether the unit device of channel `port` at `host_path` (mapped) is still
// to be provided: it is missing, or, under a simulated root, it is a link this
// run did not make. Such a link was left by an earlier run and may name a
// pseudo-terminal that is now another program's.
bool needs_line(U8 port, const std::string& host_path);

// Makes sure that the unit device `unit_path` of channel `port` exists under
// the mapped root, creating the simulated line (or the link to the device of
// the environment) when it does not. Returns false when the channel cannot be
// provided (root "/", channel above 2, no pseudo-terminal); the reason is logged.
bool provide(U8 port, const char* unit_path);

// The driver is about to write a byte to the unit side of channel `port`:
// it is counted first, so that the relay never meets a byte of the driver's
// that it cannot place before or after a change of the settings.
// `unit_not_sent` takes it back when the write failed.
void unit_sending(U8 port);
void unit_not_sent(U8 port);

// The driver changed the line settings of channel `port`: the relay copies
// them to the peer side once it has carried, at the old settings, every byte
// the unit sent before; the driver does not wait for that, as a UART's new
// speed does not wait for the line's peer. Nothing happens for a channel the
// board does not relay.
void line_changed(U8 port);

// The peer side's device path of a relayed channel ("" when the channel is not
// relayed by the board).
std::string peer_path(U8 port);

// Ends every relay of the board and removes the links it made (tests; the
// unit's channels must be closed first).
void shutdown();

}  // namespace sim_serial

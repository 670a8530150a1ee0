// Driver of the paddle-wheel speed sensor: "/dev/paddlewheel" delivers a
// free-running 32-bit pulse count, four bytes per read. Under a TORVEX_ROOT
// without that device the simulated board's counter (board/sim_speed.h)
// stands for it.
#pragma once

#include "runtime/types.h"

// Opens the device; failure is fatal ("DD_SPEED_vInit open?").
void DD_SPEED_vInit(void);
// Pulses since the previous call, modulo 2^32; the first good read only primes
// the driver and gives 0, as does a read that does not give four bytes.
U32 DD_SPEED_u32GetPulses(void);
// Forgets the previous count and closes the device (tests).
void DD_SPEED_vResetForTests(void);

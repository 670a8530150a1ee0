// The simulated board's paddle-wheel speed sensor: a free-running 32-bit
// pulse counter driven by the simulated boat's speed through water.
//
// The wheel turns at the pulse rate that the unit's speed facade reads back
// as the set speed (the inverse of its conversion bands), and the count grows
// with the application clock, so a virtual-clock test moves the boat by
// advancing the clock.
#pragma once

#include "runtime/types.h"

namespace sim_speed {

// The boat's speed through water in knots (0 stops the wheel; negative is 0).
void set_boat_speed_knots(double knots);
// Sets the running count as it stands now (tests: counter wrap-around).
void set_count(U32 count);
// The running count now.
U32 count();
// The pulse rate in Hz that the speed facade turns into `knots`.
double pulse_rate_for_knots(double knots);

}  // namespace sim_speed

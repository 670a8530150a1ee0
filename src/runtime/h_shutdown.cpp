/*
 * Passes the hard shutdown straight on to the power driver.
 */
#include "runtime/h_shutdown.h"

#include "runtime/dd_power.h"

void H_SHUTDOWN_vShutdown() { DD_POWER_vShutdown(); }

/*
 * Maps power-down onto lm_exit, passing it file, line and status.
 */
#include "runtime/dd_power.h"

#include "runtime/l_utils.h"

void DD_POWER_vShutdown() { lm_exit("./Working/SOURCE/Platform/AM335X/dd_power", 88, 10); }

void DD_POWER_vSetupPins() {}

/*
 * Carries out a reset by ending the process through the shutdown.
 */
#include "runtime/u_reset.h"

#include "runtime/h_shutdown.h"

void U_RESET_vReset(BOOLEAN /*bUpload*/, BOOLEAN /*bBootROM*/) { H_SHUTDOWN_vShutdown(); }

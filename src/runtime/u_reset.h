// Reset of the unit: the end of every fatal path and of power-down.
#pragma once

#include "runtime/types.h"

// Ignores both arguments and shuts the unit down (H_SHUTDOWN_vShutdown): the
// process ends with status 10 after "exit from file %s line #%d status %d".
[[noreturn]] void U_RESET_vReset(BOOLEAN bUpload, BOOLEAN bBootROM);

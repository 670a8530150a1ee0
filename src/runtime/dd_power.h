// Power control of the board. On every platform the power-down is the end of
// the process with status 10; what the platform then does (restart or power
// off) lies outside the application.
#pragma once

// Ends the process with status 10 after "exit from file %s line #%d status %d".
[[noreturn]] void DD_POWER_vShutdown();
// No pins to prepare.
void DD_POWER_vSetupPins();

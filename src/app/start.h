// Main's own steps before it starts the tasks: the system database, the
// platform set-up and the unit-conversion tables. The start-up sequence
// itself is the start-up task's (unit/t_startup.h).
#pragma once

// H_DATABASE_vInit: empties the system database.
void START_vInitDatabase();

// H_PLATFORM_vSetup (palettes, card slots, chart cache, fonts). The steps
// owned by subsystems above the board (colour table and icon palette, chart
// cache, 3-D image toolkit) are the board's hooks, which the wiring
// (app/wiring.h) fills before this runs; a step whose subsystem is not built
// is skipped and logged. Under a simulated board's root the serial lines are
// made first (board/sim_serial.h). Last, the text engine (G_TRUETYPE_bInit,
// for the model in "SMDL" when set).
void START_vSetupPlatform();

// U_CONVERT_vInitialiseConversionUtility (navdata/u_convert.h). The callers
// below navdata (the menus, the paddle-wheel speed) reach the conversions
// through their areas' hooks, filled in app/wiring.cpp.
void START_vInitConversion();

// True when Main must wait for bStartupTaskInitialized (unit/t_startup.h):
// the start-up task was started. Main does not wait for a task that the
// command line disabled (it would never set the flag); it logs that instead.
bool START_bAwaitStartupTask();

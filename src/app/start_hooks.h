// The calls Main makes into subsystems that are not built yet. Each hook does
// the least Main needs and no more; the issue that builds the subsystem makes
// the hook call it (one line here) and removes the note.
#pragma once

#include <atomic>

#include "runtime/types.h"

// H_DATABASE_vInit: empties the system database.
void START_vInitDatabase();

// H_PLATFORM_vSetup (palettes, card slots, chart cache, fonts). The steps
// owned by subsystems above the board (colour table and icon palette, chart
// cache, 3-D image toolkit) are installed with H_PLATFORM_vSetHooks as those
// subsystems are built; until then the set-up skips and logs them. Under a
// simulated board's root the serial lines are made first (board/sim_serial.h).
void START_vSetupPlatform();

// U_CONVERT_vInitialiseConversionUtility: the unit-conversion tables are not
// built yet; nothing is prepared.
void START_vInitConversion();

// Set by the start-up task (STARTTASK) once it has started the display,
// view, ADC, view-key, NVRAM, keyboard and menu tasks. Main waits for it only
// when the start-up task is really started (see START_bAwaitStartupTask):
// while STARTTASK is not built nobody would ever set it.
extern std::atomic<BOOLEAN> bStartupTaskInitialized;

// True when Main must wait for bStartupTaskInitialized: STARTTASK is built
// and not disabled on the command line.
bool START_bAwaitStartupTask();

// While the start-up task is not built, Main makes the starts it would make
// itself before it sets bStartupTaskInitialized: the font engine, then of the display, view, ADC,
// view-key, NVRAM, keyboard and menu tasks, those that are built, each
// awaited until it publishes its mailbox ("TNVR" for the NVRAM task, which
// publishes it once the settings are loaded). Nothing else of the start-up
// sequence is done.
void START_vStartupTaskStarts();

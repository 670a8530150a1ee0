// The calls Main makes into subsystems that are not built yet. Each hook does
// the least Main needs and no more; the issue that builds the subsystem makes
// the hook call it (one line here) and removes the note.
#pragma once

#include <atomic>

#include "runtime/types.h"

// H_DATABASE_vInit: empties the system database.
void START_vInitDatabase();

// H_PLATFORM_vSetup (palettes, card slots, chart cache, fonts): not built
// yet; nothing is prepared.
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
// itself before it sets bStartupTaskInitialized: of the display, view, ADC,
// view-key, NVRAM, keyboard and menu tasks, those that are built, each
// awaited until it publishes its mailbox ("TNVR" for the NVRAM task, which
// publishes it once the settings are loaded). Nothing else of the start-up
// sequence is done.
void START_vStartupTaskStarts();

// While the start-up task is not built, Main does the one step of its system
// start that the running tasks need: once the ping and process tasks (those
// built and not disabled) have published their mailboxes, it writes the
// model's default transducer to "SSTS" when no transducer is chosen yet, the
// system state "CCST" = STATE_NORMAL_RUN (3) and sends CMD_ID_RUN_SYSTEM to
// every mailbox published in a 'T' item. No splash, disclaimer or start-up
// option is shown.
void START_vRunSystemStandIn();

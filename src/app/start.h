// Main's steps of the start-up sequence. Until the start-up task (STARTTASK)
// is built, Main makes here, itself, the starts that task would make and
// starts the system as it would when its splash ends; each step does the
// least Main needs and no more. The start-up task replaces these steps when
// it is built.
#pragma once

#include <atomic>

#include "runtime/lsvc.h"
#include "runtime/types.h"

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
// awaited until it publishes its mailbox ("TVUE", "TVKY", "TNVR" (published
// once the settings are loaded), "TKBD", "TMNU"; the ADC task publishes none).
// The start-up task does not wait for the view-key task; this step does, so
// that START_vStartSystem finds its mailbox published. While the display task
// is not built, the screen is opened first
// (H_DISPLAY_vInitScreen, the display task's first step), so that the view
// task has pages to draw into. Nothing else of the start-up sequence is done.
void START_vStartupTaskStarts();

// While the start-up task is not built, Main starts the system as it would
// when its splash ends: once the ping and process tasks (those built and not
// disabled) have published their mailboxes, the model's default transducer
// in "SSTS" when none is chosen yet (weakly owned), the run state "CCST" := STATE_NORMAL_RUN (3, owner
// priority 2), then CMD_ID_RUN_SYSTEM (priority 3) to the mailboxes of its
// run-system list, in its order, of the tasks that run (their mailbox is
// published in a 'T' item, or, for the message-box task, which publishes its
// mailbox only on that command, the task is built and enabled). No splash,
// start-up options, disclaimer, first-boot set-up or transducer detection.
void START_vStartSystem();

// The run-system list of the start-up task, in send order.
extern const MBOX g_START_runSystemMailboxes[31];

// The sonar's calls up and across: into the areas above it and into the
// sonar's own stages that are not built yet (the sonar history and its
// drawing of the scheduled columns, the card's recordings and playback, live
// depth mapping, the depth alarm, the readouts of the sonar views, the
// start-up task's transducer detection, the sonar simulator, the imaging
// ping cycles).
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles (tests/support/sonar_hook_double.h) that start from
// SONAR_defaultHooks() and restore the defaults on teardown.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_states.h"
#include "sonar/sonar_types.h"
#include "ui/u_view.h"

// The draw callbacks of the sonar views, which the sonar history owns.
enum SONAR_HISTORY_DRAW : U32 {
  HISTORY_DRAW_FULL_SCREEN_SONAR = 0,     // T_N_HISTORY_vDrawFullScreenSonar
  HISTORY_DRAW_ZOOM_SONAR,                // T_N_HISTORY_vDrawZoomSonar
  HISTORY_DRAW_VEXA_DIGITS,               // T_N_HISTORY_vDrawVexaDigitsScreenSonar
  HISTORY_DRAW_DUAL_BEAM,                 // T_N_HISTORY_vDrawDualBeamView
  HISTORY_DRAW_CIRCULAR_FLASHER,          // T_N_HISTORY_vDrawCircularFlasher
  HISTORY_DRAW_SONAR_FLASHER_SPLIT,       // T_N_HISTORY_vDrawSonarFlasherSplit
  HISTORY_DRAW_ZOOM_SONAR_FLASHER_SPLIT,  // T_N_HISTORY_vDrawZoomSonarFlasherSplit
  HISTORY_DRAW_COUNT,
};

// The menu actions of the sonar views, which the sonar history owns.
enum SONAR_HISTORY_ACTION : U32 {
  HISTORY_ACTION_ICE_FISHING = 0,    // T_N_HISTORY_vActionIceFishing
  HISTORY_ACTION_OPEN_WATER,         // T_N_HISTORY_vActionOpenWater
  HISTORY_ACTION_RESET_BOTTOM_ZOOM,  // T_N_HISTORY_vResetBottomZoom
  HISTORY_ACTION_SHOW_CURSOR,        // T_N_HISTORY_vShowCursor
  HISTORY_ACTION_COUNT,
};

using MENU_FUNCTION_PTR = void (*)();

struct SONAR_HOOKS {
  // ---- Sonar history ----
  // TRUE once a history task exists: the ping task then waits for "TSMG"
  // and the process task for SEMA_TNHIST_WAIT, and leaves the enabling of
  // the selected transducer at system start to the history (it enables it
  // itself at CMD_ID_RUN_SYSTEM while there is none). Default: FALSE (no
  // history task is built, so nobody would ever publish or signal).
  BOOLEAN (*historyPresent)();
  // The history's publication of the selected transducer "SSTS" at system
  // start. Default: the model's default transducer, weakly owned (a
  // persisted choice wins), when none is chosen yet; the ping task calls it
  // at CMD_ID_RUN_SYSTEM.
  void (*publishSelectedTransducer)();
  // The history's writer of the ping list. Default: the history's selection
  // rule applied once to the transducer "SSTS" names (see
  // SONAR_HOOK_vSelectPingModeForTransducer); the ping task calls it at
  // RUN_SYSTEM and on a transducer change while no history is present.
  void (*selectPingMode)();
  // Clears the column stores, bitmaps, fish histories and accumulators for
  // playback. Default: nothing to clear.
  void (*prepareForPlayback)();
  // Switches the history's scroll direction. Default: nothing drawn to turn.
  void (*setReverseScroll)(BOOLEAN bReverse, BOOLEAN bEndFill);
  // Per beam, the ping time stamp of the column the history would seek to.
  // Default: all 0 (no columns are kept).
  void (*lookupColumnPingTimeStamps)(BOOLEAN bReverse, U32 au32Stamps[NUMBER_OF_BEAMS]);
  // The lower edge of the shown depth range in whole feet. Default: the
  // display's lower depth item "CSLD" (metres) in feet, 0 when it is unset.
  U32 (*displayedLowerRangeInFeet)();
  // The lower edge of the shown depth range in metres. Default: "CSLD", 0
  // when it is unset.
  float (*lowerRangeForDisplay)();
  // TRUE while the composite down-imaging mode is shown. Default: FALSE.
  BOOLEAN (*compositeDIMode)();
  // The history's draw callback of a sonar view. Default: null (no such
  // view; the transducer handlers then register no layer).
  DRAW_FUNCTION* (*historyDrawFunction)(SONAR_HISTORY_DRAW eDraw);
  // The history's function behind a sonar menu action. Default: null (no
  // such action; the line is not registered).
  MENU_FUNCTION_PTR (*historyMenuAction)(SONAR_HISTORY_ACTION eAction);
  // T_N_HISTORY_vAddColumns: draws the given number of new columns of the
  // beam from its accumulator, in the calling (process) thread. Default:
  // nothing drawn.
  void (*addColumns)(U32 u32NumColumns, BEAM beam, U32 u32Transducer);
  // T_N_HISTORY_bReverseScrollForMode: the history's scroll direction for a
  // playback mode. Default: the modes' own rule (TRUE for the reverse modes
  // 2 to 5 and the end fill, FALSE for the forward modes 7 to 10 and stop,
  // otherwise the direction given).
  BOOLEAN (*reverseScrollForMode)(U32 u32Mode, BOOLEAN bCurrent);

  // ---- Card: recordings and playback ----
  // Default: FALSE (no card task: a recording cannot start).
  BOOLEAN (*openSonarFiles)();
  void (*saveRawData)(const PING_DESCRIPTOR* pPing);  // default: nothing recorded
  void (*closeSonarFiles)(BOOLEAN bRemove);           // default: nothing open
  void (*drawErrorMessage)();                         // default: a log line
  void (*closePlaybackFiles)();                       // default: nothing open
  // The next recorded ping: 0 nothing read, 1 a ping, 2 the beam's recording
  // ended, 238 a blank column due. Default: 0 and no delay (nothing to read).
  U32 (*readPing)(PING_DESCRIPTOR* pPing, U32* pu32DelayMs, U32 u32PlaybackMode, BOOLEAN* pbSeek);
  void (*seekPings)(const U32 au32Stamps[NUMBER_OF_BEAMS]);  // default: nothing to seek
  // Deletes the items playback wrote. Default: deletes the position,
  // heading, time, course and speed items.
  void (*cleanupDatabaseAfterPlayback)();

  // ---- Live depth mapping ----
  void (*btUpdate)(const PING_DESCRIPTOR* pPing, float fDepthMetres, WATER_TYPE eWater);  // default: nothing
  void (*invalidBtData)();                                                                // default: nothing
  void (*setBtGain)(S32 s32GainDb);                                                       // default: nothing
  // The bottom hardness and vegetation estimates published with the depth
  // ("ITWE", "ITVE"). Default: FALSE (no estimate; published as -1).
  BOOLEAN (*getBottomHardness)(double* pValue);
  BOOLEAN (*getVegetation)(double* pValue);

  // ---- Depth alarm ----
  // Compares a new depth of a source against the shallow-water set point.
  // Default: nothing compared (no depth alarm is built).
  void (*compareDepthAgainstAlarm)(U32 u32Source, float fDepth, float fSetPoint);

  // ---- Readouts (info task) ----
  // T_INFO_vDrawInfoLayer_Instrumentation_SonarView: the data-box overlay of
  // the sonar views. Default: null (no readouts; no overlay is registered).
  DRAW_FUNCTION* (*sonarViewReadouts)();

  // ---- Start-up task ----
  // Default: TRUE when "fake_transducer" was given or the coprocessor link
  // is ready (the detection of the start-up task is not built).
  BOOLEAN (*isSonarTransducerDetected)();

  // ---- Sonar simulator ----
  // Fills the descriptor with a synthetic ping; FALSE when no ping was made.
  // Default: FALSE with one log line (the simulator is not built).
  BOOLEAN (*synthesizeReturn)(PING_DESCRIPTOR* pPing);

  // ---- Imaging ping cycles (vexa imaging and side imaging) ----
  // One cycle; FALSE when none was made. Default: FALSE with one log line;
  // the ping task then runs its idle step.
  BOOLEAN (*vexaImagingCycle)();
  BOOLEAN (*sideImagingCycle)();

  // ---- Stages of the process pipeline not built yet ----
  void (*initDepthAlarms)();  // default: nothing to set up
};

// The table in force (never null).
const SONAR_HOOKS& SONAR_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void SONAR_vSetHooks(const SONAR_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const SONAR_HOOKS& SONAR_defaultHooks();

// The history's ping-list rule for one transducer, outside playback: beam 0
// when the transducer has a low-frequency 2D beam, beam 1 unless it is 19 or
// 20, beams 2 and 3 for side imaging or the point-of-sale state, beam 4 for
// down imaging; in playback nothing.
void SONAR_HOOK_vSelectPingModeForTransducer(U32 u32Transducer, U32 u32SystemState);

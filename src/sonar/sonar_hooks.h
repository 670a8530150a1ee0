// The calls the ping, playback-reader and process tasks make into subsystems
// that are not built yet: the sonar history, the card's recordings and
// playback, live depth mapping, the transducer enable dispatcher, the start-up
// task's transducer detection, the sonar simulator, the imaging ping cycles
// and the later stages of the process pipeline (bottom finder, best depth,
// depth alarm, water-column boost).
//
// Each call goes through one table of hooks. The product's table does the
// least each caller needs and never pretends to more (every entry below says
// what it does); the module that builds a subsystem installs its own entries.
// Tests install doubles (tests/support/sonar_hook_double.h).
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_states.h"
#include "sonar/sonar_types.h"

struct SONAR_HOOKS {
  // ---- Sonar history ----
  // TRUE once a history task exists: the ping task then waits for "TSMG"
  // and the process task for SEMA_TNHIST_WAIT. Product: FALSE (no history
  // task is built, so nobody would ever publish or signal).
  BOOLEAN (*historyPresent)();
  // The history's writer of the ping list. Product: the history's selection
  // rule applied once to the transducer "SSTS" names (see
  // SONAR_HOOK_vSelectPingModeForTransducer); the ping task calls it at
  // RUN_SYSTEM and on a transducer change while no history is present.
  void (*selectPingMode)();
  // Clears the column stores, bitmaps, fish histories and accumulators for
  // playback. Product: nothing to clear.
  void (*prepareForPlayback)();
  // Switches the history's scroll direction. Product: nothing drawn to turn.
  void (*setReverseScroll)(BOOLEAN bReverse, BOOLEAN bEndFill);
  // Per beam, the ping time stamp of the column the history would seek to.
  // Product: all 0 (no columns are kept).
  void (*lookupColumnPingTimeStamps)(BOOLEAN bReverse, U32 au32Stamps[NUMBER_OF_BEAMS]);
  // T_N_HISTORY_vAddColumns: draws the given number of new columns of the
  // beam from its accumulator, in the calling (process) thread. Product:
  // nothing drawn.
  void (*addColumns)(U32 u32NumColumns, BEAM beam, U32 u32Transducer);

  // ---- Card: recordings and playback ----
  // Product: FALSE (no card task: a recording cannot start).
  BOOLEAN (*openSonarFiles)();
  void (*saveRawData)(const PING_DESCRIPTOR* pPing);  // product: nothing recorded
  void (*closeSonarFiles)(BOOLEAN bRemove);           // product: nothing open
  void (*drawErrorMessage)();                         // product: a log line
  void (*closePlaybackFiles)();                       // product: nothing open
  // The next recorded ping: 0 nothing read, 1 a ping, 2 the beam's recording
  // ended, 238 a blank column due. Product: 0 and no delay (nothing to read).
  U32 (*readPing)(PING_DESCRIPTOR* pPing, U32* pu32DelayMs, U32 u32PlaybackMode, BOOLEAN* pbSeek);
  void (*seekPings)(const U32 au32Stamps[NUMBER_OF_BEAMS]);  // product: nothing to seek
  // Deletes the items playback wrote. Product: deletes the position,
  // heading, time, course and speed items.
  void (*cleanupDatabaseAfterPlayback)();

  // ---- Live depth mapping ----
  void (*btUpdate)(const PING_DESCRIPTOR* pPing, float fDepthMetres, WATER_TYPE eWater);  // product: nothing
  void (*invalidBtData)();                                                                // product: nothing
  void (*setBtGain)(S32 s32GainDb);                                                       // product: nothing

  // ---- Transducer enable dispatcher ----
  // Product: notes the transducer; no menu or view is registered (the menu
  // and view tasks are not built).
  void (*enableTransducer)(U32 u32Transducer);

  // ---- Start-up task ----
  // Product: TRUE when "fake_transducer" was given or the coprocessor link
  // is ready (the detection of the start-up task is not built).
  BOOLEAN (*isSonarTransducerDetected)();

  // ---- Sonar simulator ----
  // Fills the descriptor with a synthetic ping; FALSE when no ping was made.
  // Product: FALSE with one log line (the simulator is not built).
  BOOLEAN (*synthesizeReturn)(PING_DESCRIPTOR* pPing);

  // ---- Imaging ping cycles (vexa imaging and side imaging) ----
  // One cycle; FALSE when none was made. Product: FALSE with one log line;
  // the ping task then runs its idle step.
  BOOLEAN (*vexaImagingCycle)();
  BOOLEAN (*sideImagingCycle)();

  // ---- Later stages of the process pipeline ----
  void (*initDepthAlarms)();                  // product: nothing to set up
  // The bottom finder's energy criterion. Product: S_DEPTH_vSetEnergyCriteriaFlag.
  void (*setEnergyCriteriaFlag)(BOOLEAN b);
  // Echo time in µs of the bottom, searched from the start time; 0 = none.
  // Product: the bottom finder, S_DEPTH_u32FindDepth (s_depth.h).
  U32 (*findDepth)(PING_DESCRIPTOR* pPing, U32 u32StartUs, U32 u32EndUs);
  // The best depth of the beams, metres; 0 = none. Product: fSelectBestDepth
  // (t_n_process_bestdepth.h).
  float (*selectBestDepth)();
  // Reverse playback: the best of the given per-beam depths. Product:
  // T_N_PROCESS_fSelectBestDepthInMeters.
  float (*selectBestDepthInMeters)(float f200kHz, float fLowFrequency, float fShortTransmit);
  // Publishes the unit's depth ("IDEP", "ITWE", "ITVE"). Product:
  // T_N_PROCESS_vUpdateDepthInDatabase.
  void (*updateDepthInDatabase)(float fDepthMetres);
  // Water-column boost of imaging beams on the ping's gain-corrected samples.
  // Product: bWaterColBoost (t_n_process_boost.h), which keeps its
  // thresholds in a buffer of its own (the third argument is not used).
  void (*waterColumnBoost)(PING_DESCRIPTOR* pPing, S32 s32Level, U8* pu8Thresholds);
};

// The table in force (never null).
const SONAR_HOOKS& SONAR_hooks();
// Installs a table (null restores the product's).
void SONAR_vSetHooks(const SONAR_HOOKS* pHooks);
// The product's table, for doubles that change a few entries.
const SONAR_HOOKS& SONAR_productHooks();

// The history's ping-list rule for one transducer, outside playback: beam 0
// when the transducer has a low-frequency 2D beam, beam 1 unless it is 19 or
// 20, beams 2 and 3 for side imaging or the point-of-sale state, beam 4 for
// down imaging; in playback nothing.
void SONAR_HOOK_vSelectPingModeForTransducer(U32 u32Transducer, U32 u32SystemState);

// The history's scroll direction for a playback mode: TRUE for the reverse
// modes 2 to 5 and the end fill, FALSE for the forward modes 7 to 10 and
// stop, otherwise the direction given.
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32Mode, BOOLEAN bCurrent);

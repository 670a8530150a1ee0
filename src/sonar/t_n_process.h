// The process task: turns each received ping into displayable data.
//
// The ping task (and, in playback, the playback reader) posts every filled
// descriptor in a PING_MESSAGE. For each ping the task records it when
// recording is on, filters it, applies the time-varied gain, shifts it by the
// keel offset, removes noise, finds the bottom, publishes the depth, measures
// the ping period, identifies fish, boosts imaging beams, places the result
// in the beam's accumulator, gives the descriptor back to Q_PING and asks the
// history to scroll in new columns. It keeps the processing settings it reads
// from the database, the recording switch and the playback scroll state.
//
// The bottom finder (s_depth.h), the best depth (t_n_process_bestdepth.h),
// the water-column boost (t_n_process_boost.h), fish identification
// (s_fishid.h), the return accumulators (t_n_process_acc.h) and the column
// scheduling (t_n_process_columns.h) are called directly; the history's
// drawing of the scheduled columns, and the stages not built yet, are
// reached through sonar_hooks.h.
#pragma once

#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "sonar/sonar_states.h"
#include "sonar/sonar_types.h"

// Pings processed after a change of scroll direction before columns are drawn again.
inline constexpr U32 PROCESS_REFILL_PINGS = 7;
// Ping periods averaged for "CSPT".
// The first 200 kHz ping only starts the measure; each later one adds the
// time since the one before.
inline constexpr U32 PING_PERIODS_AVERAGED = 64;

// Task entry.
void T_N_PROCESS_vMain();

// ---- Steps of the task (the entry runs them; tests drive them) ----
// Start-up steps before the mailbox loop (settings, accumulators, alarms,
// depth history, the wait for the history).
void T_N_PROCESS_vStart();
// Handles one message and releases it. Returns FALSE after CMD_ID_SHUTDOWN.
BOOLEAN T_N_PROCESS_bHandleMessage(MSGHEADER* pMessage);
// The pipeline of one ping (command 4).
void T_N_PROCESS_vProcessPing(PING_DESCRIPTOR* p);
// Playback mode change (command 8).
void T_N_PROCESS_vSetPlaybackMode(U32 u32Mode);
// The settings: defaults, reads and subscriptions (start: FALSE; command 3: TRUE).
void T_N_PROCESS_vRegisterDatabaseItems(BOOLEAN bForceFactoryDefaults);

// ---- Observation ----
BOOLEAN T_N_PROCESS_bSonarEnabled();
BOOLEAN T_N_PROCESS_bRecording();
BOOLEAN T_N_PROCESS_bReverseScroll();
U32 T_N_PROCESS_u32RefillAccumulatorBeams();
U32 T_N_PROCESS_u32PingPeriodAverage();
FOURCHARID T_N_PROCESS_fcidDIFreq();
BEAM T_N_PROCESS_beamSelected();
U32 T_N_PROCESS_u32NoiseFilterValue();
const U8* T_N_PROCESS_pu8DisplayData();  // s_u8TmpTvgData
U32 T_N_PROCESS_u32DeepWaterCount(BEAM beam);
U32 T_N_PROCESS_u32SystemState();   // "CCST" as the task last saw it
U32 T_N_PROCESS_u32PlaybackMode();  // the playback mode in force
BOOLEAN T_N_PROCESS_bIceMode();     // "SICE" as read at registration

// Back to the values at load (tests).
void T_N_PROCESS_vResetForTests();
// Tests only: the bottom finder the process task asks (null restores
// S_DEPTH_u32FindDepth), so that a test can set the echo time and see the
// search window. It is not a hook: the unit always uses the sonar's own.
using T_N_PROCESS_BOTTOM_FINDER = U32 (*)(PING_DESCRIPTOR* pPing, U32 u32StartUs, U32 u32EndUs);
void T_N_PROCESS_vSetBottomFinderForTests(T_N_PROCESS_BOTTOM_FINDER pfnFinder);

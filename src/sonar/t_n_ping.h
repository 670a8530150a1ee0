// The ping task: the pacemaker of the sonar.
//
// It owns the twelve ping descriptors and the queue Q_PING through which they
// circulate (a pointer in the queue is a free descriptor), and the ping list
// that says which beams are wanted. Each ping pass takes a free descriptor,
// decides how deep to ping, builds and sends a transmit request when an input
// of it changed and every echo block of the last one was read, fills the
// descriptor from one echo block and hands it to the process task, which puts
// it back. It also decides whether the unit pings at all, restarts the
// program when the ice mode changes and paces pings while recording.
//
// The playback step that feeds recorded pings through the same descriptors
// runs in the playback reader task (t_read_record_pingdata.h).
#pragma once

#include "runtime/l_mbox.h"
#include "runtime/types.h"
#include "sonar/sonar_states.h"
#include "sonar/sonar_types.h"

inline constexpr U32 NUMBER_OF_PING_DESCRIPTORS = 12;
inline constexpr U32 PING_LIST_CAPACITY = 10;
// Descriptors 4b to 4b+3 share block b of eight 89000-byte buffers.
inline constexpr U32 PING_BUFFER_BLOCK_BYTES = 712000;
inline constexpr U32 PING_DESCRIPTORS_PER_BLOCK = 4;

// How a filled descriptor is handed on.
enum SONAR_PROCESS_TYPE : U32 {
  NETWORK_SONAR_PROCESS = 0,
  NETWORK_SONAR_PROCESS_BLANK = 1,
  NETWORK_SONAR_PROCESS_3D = 2,
};

struct PING_MESSAGE {
  GENERIC_MESSAGE header;  // CMD_ID_SONAR_PROCESS_PING
  PING_DESCRIPTOR* pReturnDescriptor;
};

struct MSG_BLANK_SCROLL_PING {
  GENERIC_MESSAGE header;  // CMD_ID_BLANK_SCROLL_PING
  BEAM Beam;
  U32 u32TransmitFrequencyHertz;
};

struct MSG_TRIPLE_PING {
  GENERIC_MESSAGE header;  // CMD_ID_SONAR_PROCESS_TRIPLE_PING
  PING_DESCRIPTOR* pReturnDescriptor;
  U32 u32Reserved1;
  U32 u32Reserved2;
  U8 u8Reserved;
};

struct MSG_NEW_PLAYBACK_STATE {
  GENERIC_MESSAGE header;  // CMD_ID_NEW_PLAYBACK_STATE
  U32 u32NewPlaybackState;
};

// ---- Task entry ----
void T_N_PING_vMain();

// ---- Ping list (caller holds RES_PINGLIST around each append) ----
BOOLEAN T_N_PING_bAddBeamToPingList(BEAM Beam);
void T_N_PING_vClearPingList();
U8 T_N_PING_u8PingListSize();
BOOLEAN T_N_PING_bPingListHas(BEAM Beam);

// ---- Leftover entry points ----
void T_N_PING_vSetRemoteInfo(FOURCHARID fcid, S32 s32Value);
void T_N_PING_vSendString(const U8* pu8String);
void T_N_PING_vSetSideBeamRange(float fSideBeamRange);

// ---- Steps of the task (the entry runs them; tests drive them one by one) ----
// Start-up steps: log line, settings, Q_PING with the twelve descriptors,
// priority, the wait for the history, the trigger timer.
void T_N_PING_vStart();
// One pass of the main loop: the ice-mode exit, the simulation decision, the
// wait on the mailbox and the queue, then the mailbox or one ping pass.
void T_N_PING_vLoopPass();
// One ping pass (what SEMA_PING_QNE triggers).
void T_N_PING_vPingPass();
// Drains M_PING. Returns FALSE once the task has been told to shut down.
BOOLEAN T_N_PING_bDrainMailbox();
// Hands a descriptor on (the playback reader uses it too).
void X_pingDataDirector(U32 processType, PING_DESCRIPTOR* pDescriptor);
// Puts a descriptor back on Q_PING, waiting while the queue is full.
void T_N_PING_vReturnDescriptor(PING_DESCRIPTOR* pDescriptor);
// The same without the fatal end: FALSE when the queue refused it.
BOOLEAN T_N_PING_bGiveBackDescriptor(PING_DESCRIPTOR* pDescriptor);
// Takes a free descriptor, waiting for one.
PING_DESCRIPTOR* T_N_PING_pTakeDescriptor();

// ---- Observation ----
PING_DESCRIPTOR* T_N_PING_pDescriptor(U32 index);  // 0 to 11
// Descriptors taken from Q_PING and not yet put back.
U32 T_N_PING_u32DescriptorsOut();
BOOLEAN T_N_PING_bSystemPinging();
BOOLEAN T_N_PING_bSimulateCoprocessor();
BOOLEAN T_N_PING_bRunning();
S32 T_N_PING_s32BeamSequenceCountDown();
U32 T_N_PING_u32RequestsBuilt();
U32 T_N_PING_u32PingsHandedOn();
// The process task's measured ping period ("CSPT") is logged with the
// number of descriptors in circulation at most this often (ms).
inline constexpr U32 PING_REPORT_PERIOD_MS = 5000;

// The shared state the playback step reads and the ping task clears.
BOOLEAN T_N_PING_bNeedSeekPing();
// The playback reader's read has sought: the request is done.
void T_N_PING_vSeekDone();
U32 T_N_PING_u32PlaybackMode();
void T_N_PING_vClearPlaybackBeams();

// Back to a fresh process: no descriptors, queue undefined, all state as at
// load (tests). Releases nothing (the blocks stay with message memory).
void T_N_PING_vResetForTests();

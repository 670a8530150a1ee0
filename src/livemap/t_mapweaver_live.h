// The live-mapping task: the thread that owns depth recording and drives the
// live map.
//
// It follows the recording switch "CMWL" (checking the storage, opening and
// closing the active log), samples depth, position, hardness and vegetation
// once a second while recording, filters them and hands each accepted sample
// to the mapping manager; every 100 ms it runs one slice of the manager's
// state machine; it forwards the live-map settings to the manager and the
// recording store, shows the storage prompts (a message layer and message
// boxes), feeds the built-in track into the database in the simulator and
// records single samples on request in ice-fishing mode.
//
// Threads. The task's own thread is the only one that touches the recording
// store and the manager's state. Every call from another thread that would
// touch them, or the task's prompt timer, is handed to the task through its
// mailbox (73): the ice mark and the simulation position (navigation task),
// the prompts asked for by the menus, the message-box callbacks (message-box
// task), the delete-and-refresh (chart overlay) and the card task's close of
// the log, for which the card task waits. The view thread draws the prompt
// layer and reads only atomics. The chart task's deferred re-centre writes
// the manager's atomics (u_livemapper.h).
#pragma once

#include <array>
#include <atomic>

#include "chartoverlay/chartoverlay_hooks.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// The task's state (file-level in the unit; one record here so that tests can
// look at it and start afresh).
struct MWL_TASK_STATE {
  // Save location in use: 0 card slot 1, 1 card slot 2, 2 internal flash.
  // Read by the view thread.
  std::atomic<U32> s_u32DeviceNum{2};
  U32 s_eCurrentState = 1;  // STATE_STARTUP until "CCST" says otherwise
  S32 s_s32MwlUseShoreLine = 1;
  U32 s_u32BTType = 1;
  S32 s_s32UseEdgeMark = 0;
  S32 s_s32UseFleetPool = 0;
  S32 s_s32UseMwPc = 0;
  S32 s_s32BTGain = 0;
  std::atomic<BOOLEAN> s_bMapWeaverOnIce{FALSE};  // an ice-mode log is open
  BOOLEAN s_bMapWeaverOnIceSample = FALSE;        // an ice-mode sample is pending
  U32 s_u32PosSimCnt = 0;                         // update ticks, for the one-in-ten sampling
  float s_fMaxDpt = 0.0F;
  float s_fMaxBT = 0.0F;
  float s_fLatPrev = 0.0F;  // the last accepted sample, degrees
  float s_fLongPrev = 0.0F;
  // The prompt the layer shows; read by the view thread.
  std::atomic<U32> s_eErrorMessage{NO_MESSAGE};
  // Per prompt: its message box is queued (entries 3, 4 and 5 are used). Set
  // by the view thread, cleared by the task.
  std::array<std::atomic<BOOLEAN>, 6> s_bMessageOn{};
  BOOLEAN s_bMessageDisplayed = FALSE;  // the prompt layer is registered
  TIMER_INFO* s_pMWLErrorMsgTimer = nullptr;
  TIMER_INFO* s_pMapweaverUpdateTimer = nullptr;
  TIMER_INFO* s_pMapweaverSimTimer = nullptr;
  std::atomic<BOOLEAN> s_bInitMWLSimFlag{FALSE};
  double s_dCurrentSimLat = 0.0;
  double s_dCurrentSimLong = 0.0;
  float s_fCurrentDpt = 0.0F;
  std::atomic<BOOLEAN> s_bPendingDataPathTrigger{FALSE};
  std::atomic<BOOLEAN> s_bPendingSimulationTrigger{FALSE};
  // The card slot of the stored save location whose card could not be read
  // at start (the card task had not taken it into use yet): taken when its
  // card comes; -1 for none.
  S32 s_s32AwaitedCardSlot = -1;
};

// The task's state. Tests only read it, or reset it before a start.
MWL_TASK_STATE& T_MAPWEAVER_LIVE_state();
// Every field to its start value, the shared items cleared (tests).
void T_MAPWEAVER_LIVE_vResetForTests();

// ---- The task ----
// The entry of the roster: start, then serve events for ever.
void T_MAPWEAVER_LIVE_vMain();
// The start: the mailbox "TMWL", the timers, the flags, the manager, the
// subscriptions and the settings read in their order. A refused mailbox or no
// free timer is fatal.
void T_MAPWEAVER_LIVE_vStart();
// Waits for one of the task's semaphores and handles it.
void T_MAPWEAVER_LIVE_vServeOneEvent();

// ---- Calls of other tasks ----
// Shows a prompt. From another thread it is handed to the task.
void T_MAPWEAVER_LIVE_vAddMessage(MWL_MESSAGES eMessage);
// Ice-fishing mark: records one sample, opening a log first if needed.
// Handed to the task (it opens and writes the log the task appends to).
void T_MAPWEAVER_LIVE_vIceModeRecord();
// The start position of the simulation track. Handed to the task.
void T_MAPWEAVER_LIVE_vSetMWLSimulationPosition(double dLat, double dLon);
// Simulation mode on or off. Handed to the task.
void T_MAPWEAVER_LIVE_vSetMWLSimulationMode(BOOLEAN bSimulation);
BOOLEAN T_MAPWEAVER_LIVE_bIsIceModeRecording();
// The card task's close of the active log before it unmounts the cards:
// handed to the task, waiting (at most 5 s) for its answer. The close's
// result; FALSE when the task is not there or did not answer in time.
BOOLEAN T_MAPWEAVER_LIVE_bCloseLog();
// The chart overlay's delete action: deletes the recorded points around a
// position and redraws (U_LIVEMAPPER_vDeleteDataAndRefresh), in the task.
void T_MAPWEAVER_LIVE_vDeleteDataAndRefresh(double dLat, double dLong, double dDiameter);
// The in-line test's stop: CMD_ID_SHUTDOWN to the task's mailbox with
// SEMA_SONAR_SHUTDOWN, waiting at most 1000 ticks for the acknowledgement.
void T_MAPWEAVER_LIVE_vShutdown();

// ---- The prompt layer and its boxes ----
// The layer's draw function (view thread).
void T_MAPWEAVER_LIVE_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The message-box callbacks (message-box thread); each hands its work to the
// task.
void T_MAPWEAVER_LIVE_vPause();
void T_MAPWEAVER_LIVE_vDeleteFull();
void T_MAPWEAVER_LIVE_vDeleteCancel();
void T_MAPWEAVER_LIVE_vSaveNewLocation();

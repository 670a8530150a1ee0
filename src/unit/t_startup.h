// The start-up task (STARTTASK, task 18, mailbox 17 "TTAR").
//
// T_STARTUP_vInit brings the core tasks up in a fixed order (display, view,
// ADC, view-key, NVRAM, keyboard, menu), makes sure the unit-header items
// exist, loads the owner text, registers the start-up keys, the menu tabs
// and the language selector, repairs the language against the model, runs
// the first-boot set-up and the transducer detection and picks the start
// state; then bStartupTaskInitialized lets Main start every other task.
// The loop waits for the user or the 12 s timer while the splash shows,
// offers the start-up options (MENU), shows the ice-mode note and the
// disclaimer where they apply, and starts the system: "CCST", the first-boot
// quick set-up, CMD_ID_RUN_SYSTEM to the 31 mailboxes of the run list in
// order, then a database poll every 2 s.
//
// Threads: everything but the draw functions runs in the start-up task's
// thread. The draw functions (t_startup_draw.cpp) run in the view task's and
// read the state below, whose shared fields are atomics.
#pragma once

#include <atomic>
#include <cstddef>
#include <ctime>

#include "runtime/l_mbox.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// Set once T_STARTUP_vInit has returned; Main polls it before it starts the
// other tasks.
extern std::atomic<BOOLEAN> bStartupTaskInitialized;

enum DISCLAIMER : U32 { DISCLAIMER_INACTIVE = 0, DISCLAIMER_ACTIVE = 1, DISCLAIMER_FINISHED = 2 };

// Timings of the sequence, in milliseconds.
inline constexpr TICKS T_STARTUP_SPLASH_MS = 12000;
inline constexpr TICKS T_STARTUP_MENU_IDLE_MS = 5000;
inline constexpr TICKS T_STARTUP_POLL_MS = 2000;
inline constexpr TICKS T_STARTUP_COUNTDOWN_MS = 1000;
inline constexpr int T_STARTUP_DEMO_SECONDS = 30;
// The NVRAM task's mailbox is looked for this many times, 100 ms apart.
inline constexpr int T_STARTUP_NVRAM_TRIES = 50;
// The operating time "SAGE" advances 600 s every 300 polls.
inline constexpr U32 T_STARTUP_AGE_POLLS = 300;
inline constexpr U32 T_STARTUP_AGE_STEP_S = 600;
// The owner text: 252 bytes, at most four lines split by the byte 0x03.
inline constexpr size_t T_STARTUP_OWNER_BYTES = 252;
inline constexpr size_t T_STARTUP_OWNER_LINES = 4;
inline constexpr char T_STARTUP_OWNER_SEPARATOR = 0x03;
// The model whose splash shows the banner and starts the coprocessor.
inline constexpr U32 T_STARTUP_MODEL = 594;
// The ice transducer.
inline constexpr U32 T_STARTUP_ICE_TRANSDUCER = 27;
// Keys: the start-up claim (every key but power) and what it gives back.
inline constexpr U32 T_STARTUP_KEYS = 0x1FBFE;
inline constexpr U32 T_STARTUP_KEYS_RELEASED = 0x1FFFE;

// One row of the unit header: created with its default when absent.
struct STARTUP_HEADER_ITEM {
  FOURCHARID item;
  U32 defaultValue;
  U32 defaultValueDomestic;
};
extern const STARTUP_HEADER_ITEM s_sMyItems[9];

// One line of the start-up options.
struct STARTUP_MENU_LINE {
  const ARRAY_OF_STRING_PTRS* pString;
  BOOLEAN bIsNormalDefault;
  BOOLEAN bIsSimulatedDefault;
  U32 state;
};
extern const STARTUP_MENU_LINE s_structStartupMenu[4];
// Lines 0 to 2 can be selected.
inline constexpr S32 T_STARTUP_MENU_LAST_LINE = 2;

// The run-system list, in send order.
extern const MBOX mboxTaskMailboxes[31];
// The diagnostic views VIEW and EXIT step through in System Status.
extern const LAYER_ID layerSequence[3];

// The state of the start-up module. Written by the start-up task; the
// fields the draw functions read are atomics.
struct STARTUP_STATE {
  std::atomic<U32> eState{3};  // STATE_NORMAL_RUN until T_STARTUP_vInit decides
  std::atomic<BOOLEAN> bTransducerConnected{FALSE};
  S32 s32TransducerConnectedTimer = 0;
  std::atomic<S64> tBurnInTimerStart{-1};  // wall seconds; -1 unknown
  TIMER_INFO* pTimer = nullptr;
  char personalString[T_STARTUP_OWNER_BYTES + 1] = {};
  std::atomic<BOOLEAN> bIceMode{FALSE};
  U32 eDataBoxOption = 0;
  std::atomic<U32> eDisclaimerState{DISCLAIMER_INACTIVE};
  std::atomic<BOOLEAN> bSystemStarted{FALSE};
  std::atomic<BOOLEAN> bInMenu{FALSE};
  std::atomic<S32> s32MenuLine{0};
  BOOLEAN bInIceNote = FALSE;
  BOOLEAN bIceTranducerConnected = FALSE;
  std::atomic<int> nDemoModeCounter{0};
  std::atomic<BOOLEAN> bQuickConfigMenuDisplayed{FALSE};  // read by the menu task
  BOOLEAN bDiagnosticMode = FALSE;
  BOOLEAN bInitialState = FALSE;
  U32 u32AgeCountdown = T_STARTUP_AGE_POLLS;
  U32 numSequence = 0;
  std::atomic<BOOLEAN> bDisplayFullSplashScreen{TRUE};
  BOOLEAN bShutDown = FALSE;
  U32 u32Language = 0;
  // The hidden cursor sequence of System Status: presses matched so far.
  U32 u32SecretStep = 0;
  // The core tasks this pass started (index: task id - 1).
  bool abStarted[ntasks] = {};
};
STARTUP_STATE& T_STARTUP_state();
// Tests: the state as a fresh process has it (the timer is released).
void T_STARTUP_vResetForTests();

// ---- The task ----
void T_STARTUP_vMain();
void T_STARTUP_vInit();
// One wake of the loop by one of its semaphores.
void T_STARTUP_vHandle(SEMA fired);
// One message of the mailbox; released (acknowledged) here.
void T_STARTUP_vHandleMessage(MSGHEADER* pMsg);
void T_STARTUP_vHandleStartupTimer();
void T_STARTUP_vHandleDBPOLLTimer();
void T_STARTUP_vStartSystem();
void T_STARTUP_vRemoveQuickConfigMenu();
BOOLEAN T_STARTUP_bIsSonarTransducerDetected();
void T_STARTUP_vRegisterSplashScreen();
void T_STARTUP_vUnRegisterSplashScreen();

// ---- Steps of T_STARTUP_vInit, callable on their own ----
// Starts a task at priority 2; with `priptr` its old priority is stored
// there and it stays raised, else the old one is restored after 100 us. A
// task that did not start (disabled, not built) is logged and not awaited.
void T_STARTUP_vExecWithHighPriority(TASK sTask, PRIORITY* priptr);
// A task's mailbox from its item, looked for T_STARTUP_NVRAM_TRIES times
// 100 ms apart and accepted when valid and not 0; 0 at once when the owner
// was not started here (it would never publish). Not found: fatal.
MBOX T_STARTUP_mboxFetchMailbox(FOURCHARID id4ID, TASK owner);
// The unit-header items: an absent one gets its default (and, with a
// mailbox, a write-to-header message); "SMDL" 0 becomes 594.
void T_STARTUP_vNVRVirginSetup(MBOX mboxNvram);
// The owner text through the NVRAM task; FALSE leaves it empty.
BOOLEAN T_STARTUP_bReadPersonalizationData();
void T_STARTUP_vFixLanguage();
void T_STARTUP_vSetupMenuTabs();
void T_STARTUP_vFirstBoot();
void T_STARTUP_vSetupQuickConfig();
void T_STARTUP_vChooseStartState();

// ---- Pure helpers ----
// Splits the owner text in place at the separators into at most four lines
// (a lone separator is an empty line; the text ends at a zero byte or at its
// 252nd byte). Returns the number of lines.
U32 T_STARTUP_u32SplitOwnerText(char (&text)[T_STARTUP_OWNER_BYTES + 1], const char* apLines[T_STARTUP_OWNER_LINES]);
// The wait before a start by key: 6000 ms from the process start less the
// time since, at most 3000 ms, never negative.
U32 T_STARTUP_u32KeyStartDelayMs(U64 u64ProcessMs);
// "Burn-In <flash text> HH:MM:SS " (the time when elapsed >= 0, capped at
// 99:59:59), at most 55 characters.
void T_STARTUP_vFormatBurnIn(char* pOut, size_t uOutBytes, const char* pFlashText, S64 s64ElapsedSeconds);
// "Demonstration mode in ## seconds" with "##" as "%2d" of the count.
void T_STARTUP_vFormatCountdown(char* pOut, size_t uOutBytes, int nSeconds);

// ---- Draw functions (t_startup_draw.cpp), run by the view task ----
void T_STARTUP_vDisplaySplashScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_STARTUP_vDisplayStartupMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_STARTUP_vDisplayIceNotification(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_STARTUP_vDisplayDisclaimer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_STARTUP_vDrawTransducerNotDetected(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_STARTUP_vDrawSelfTestView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The System Status rows' baselines (from the bottom) and their count.
inline constexpr S32 T_STARTUP_STATUS_FIRST_Y = 27;
inline constexpr S32 T_STARTUP_STATUS_STEP_Y = 45;
inline constexpr U32 T_STARTUP_STATUS_ROWS = 9;
// The texts of the System Status rows, from the bottom (label, value).
struct STARTUP_STATUS_ROW {
  char label[64];
  char value[64];
};
void T_STARTUP_vStatusRows(STARTUP_STATUS_ROW (&rows)[T_STARTUP_STATUS_ROWS]);

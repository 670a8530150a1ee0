// The card task (MMCTASK 29, entry T_MMC_vMain, mailbox M_MMC 29 published
// as "TMMC") and the card message layer.
//
// The task owns the two SD card slots: it notices cards that arrive and
// leave (a poll on SEMA_TIMER_MMC, signalled by its one-shot timer and by the
// card driver's hot-plug thread), mounts them, checks a new card (profile
// file, software update, internal-flash image, navigation data to import)
// and serves the requests other tasks post to its mailbox. The message layer
// is the one place where every card operation reports its progress and
// result to the user.
//
// Threads: the poll, the commands and the update query run in the card
// task's thread; the recorder, the playback reader, the chart task's remount
// and the layers' draw functions (view task) share the card flags and the
// message status. Both are atomics; the file name shown by the message layer
// is guarded by the module's own name mutex (t_mmc_message.cpp).
#pragma once

#include <atomic>

#include "runtime/bitmap.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// ---- Card flags: one byte per slot ----
inline constexpr U8 MMC_FLAG_WRITE_ENABLED = 0x01;    // bWriteEnabled: the system may write
inline constexpr U8 MMC_FLAG_HARDWARE_WP = 0x02;      // bHardwareWP: write-protect switch on (or no card)
inline constexpr U8 MMC_FLAG_VENDOR_WP = 0x04;        // bVendorWP: a chart-vendor card (or no card)
inline constexpr U8 MMC_FLAG_QUESTION_ASKED = 0x08;   // bQuestionAsked: writing to a vendor card settled
inline constexpr U8 MMC_FLAG_CARD_PRESENT = 0x10;     // bCardPresent: a card is mounted
inline constexpr U8 MMC_FLAG_CARD_VENDOR = 0x20;      // bCardVendor: the card holds "VENDOR"
inline constexpr U8 MMC_FLAG_WRITE_CANDIDATE = 0x40;  // bWriteCandidate: scratch of the card choice

// CARD_FLAGS[2]: the flag byte of each slot, shared between threads.
struct CARD_FLAGS {
  std::atomic<U8> u8Bits{0};
};
inline constexpr U32 MMC_SLOTS = 2;

// The one status through which every card operation reports.
enum SAVE_STATUS : U32 {
  SUCCESS = 1,
  FAILURE = 2,
  BUSY = 3,
  NO_MMC = 4,
  DELETING = 5,
  DELETED = 6,
  VENDOR_WRITE_DISABLE = 7,
  BUSY_ENDFILL = 8,
  BUSY_ENDFILL_DONE = 9,
  MMC_FULL = 10,
  MMC_CREATE_ERROR = 11,
  MMC_WRITE_ERROR = 12,
  MMC_FILE_TOO_BIG = 13,
};

// Length of the file name the message layer shows, its end included.
inline constexpr U32 MMC_FILE_NAME_CHARS = 25;

// ---- The task ----
void T_MMC_vMain();
// Start: "TMMC", the card items, the poll timer (2 ticks), the flags, the
// vendor-notice timer, the "DLUA" subscription.
void T_MMC_vStart();
// One wake-up of the task's loop by `fired` (the signal already taken).
void T_MMC_vHandle(SEMA fired);
extern const SEMA g_T_MMC_waitList[4];
// The card poll of both slots (SEMA_TIMER_MMC in a state that allows card work).
void T_MMC_vPollCards();

// Milliseconds until the poll timer or the vendor-notice timer expires;
// false when it is not running (the task's thread and tests).
bool T_MMC_bPollTimerRemaining(TICKS* pRemaining);
bool T_MMC_bVendorNoticeRemaining(TICKS* pRemaining);
// TRUE for a card file name of the navigation export (".QT", ".QWR", letter
// case ignored).
BOOLEAN T_MMC_bIsNavigationExportName(const char* pcName);

// ---- Card flags (any thread) ----
U8 T_MMC_u8CardFlags(U32 u32Slot);
void T_MMC_vSetCardFlags(U32 u32Slot, U8 u8Flags);
// TRUE while the slot is taken out of normal use for a special mount.
BOOLEAN T_MMC_bCardUnmounted(U32 u32Slot);
// Set once the user was asked about a software update: later update notices
// of "DLUA" are ignored.
void T_MMC_vSetUpdateQueried();

// CMD_ID_SHUTDOWN's work: the poll timer stopped and released (its pending
// signal cleared), the live-map log closed, both slots unmounted, polling
// stopped for good.
void T_MMC_vShutdownCard();

// The special mounts' hold on a slot: while marked, the card poll skips it.
void T_MMC_vMarkCardUnmounted(U32 u32Slot, BOOLEAN bUnmounted);
// A card leaves use (removal, special mount): flags of no card ("present",
// "write-enabled" and "asked" cleared, both protections set), "CSD0"/"CSD1"
// FALSE, "CCHA"/"CCH1" NULL, the snapshot list invalid.
void T_MMC_vTakeCardOutOfUse(U32 u32Slot);

// ---- The message layer (MMC_MESSAGE_LAYER) ----
// Sets the status (and the file name shown, unless null) and registers the
// layer when it is not; MMC_FILE_TOO_BIG also takes the EXIT key for the card
// task, which ends it.
void T_MMC_vShowStatus(SAVE_STATUS eStatus, const char* pcFileName);
// Sets the status only (the layer is registered by whoever shows it).
void T_MMC_vSetStatus(SAVE_STATUS eStatus);
SAVE_STATUS T_MMC_eStatus();
BOOLEAN T_MMC_bMessageRegistered();
// Rows of the screenshot written so far (the BUSY percentage).
void T_MMC_vSetLineCount(int numLineCnt);
// When the layer is not registered: MMC_CREATE_ERROR, and the layer registered.
void T_MMC_vDrawErrorMessage();
// The text the layer shows for the current status, in the current language
// (wide in the wide-text languages); empty for an unknown status. Also turns
// BUSY_ENDFILL into BUSY_ENDFILL_DONE once "CTCU" passes 818.
void T_MMC_vComposeMessage(char* pcOut, U32 u32Size);
// Draw functions (view task's thread).
void T_MMC_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_MMC_vDrawCardWarningMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_MMC_vDrawImportMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The card task's EXIT key: ends a message that stays until EXIT.
void T_MMC_vHandleExitKey();
// The import note from now on (10,000 ticks).
void T_MMC_vShowImportNote();

// ---- Tests ----
// Back to the state before T_MMC_vStart: timers released, flags, status,
// layers and counters as at power-up.
void T_MMC_vResetForTests();
// The message layer's state back to power-up (tests).
void T_MMC_vResetMessageForTests();

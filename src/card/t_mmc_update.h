// Software update from a card or the download folder: update files (any
// name with the extension "BIN", letter case ignored), their 640-byte
// trailer (a 512-byte description block of zero-terminated "key=value"
// lines ended by an empty line, then the 128-byte RSA signature over the
// SHA-1 digest of everything before it), the model and version checks, the
// two questions and the hand-over to the platform's installer: the file's
// path in "/tmp/up_fname.txt", the tasks shut down, the process ended with
// status 20 + device (20 slot 0, 21 slot 1, 30 the download folder).
//
// Threads: everything runs in the card task; the draw functions run in the
// view task and read the question text under its own mutex.
#pragma once

#include <atomic>
#include <cstddef>

#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// Sizes of an update file's trailer.
inline constexpr U32 MMC_UPDATE_TRAILER_BYTES = 640;
inline constexpr U32 MMC_UPDATE_DESCRIPTION_BYTES = 512;
inline constexpr U32 MMC_UPDATE_SIGNATURE_BYTES = 128;
// The rescan offset of super-user mode: an unsigned file has its
// description in its last 512 bytes, 128 bytes into the trailer.
inline constexpr U32 MMC_UPDATE_UNSIGNED_OFFSET = 128;
// The device number of the download folder "/usr/torvex/download/".
inline constexpr U32 MMC_UPDATE_DOWNLOAD_DEVICE = 10;
// Exit status of the hand-over: this + device.
inline constexpr int MMC_UPDATE_EXIT_BASE = 20;

enum REFLASH_STATUS : U32 {
  REFLASH_IDLE = 0,
  REFLASH_WAIT_FOR_FIRST_ACKNOWLEDGE = 1,
  REFLASH_WAIT_FOR_SECOND_ACKNOWLEDGE = 2,
  REFLASH_ABORT = 3,
  REFLASH_PROCEED = 4,
  REFLASH_STARTING = 5,
  REFLASH_IN_PROGRESS = 6,
  REFLASH_COMPLETING = 7,
  REFLASH_MMC_READ_FAILURE = 8,
};

// ---- The build names of the family (t_mmc_models.cpp) ----
struct MMC_BUILD_MODEL {
  U32 u32Model;
  const char* pcBuildName;
};
inline constexpr int MMC_BUILD_MODEL_ROWS = 149;
extern const MMC_BUILD_MODEL s_mmcBuildModels[MMC_BUILD_MODEL_ROWS];
// The build name of a model id, or null when the table has none.
const char* T_MMC_pcBuildModelName(U32 u32Model);

// ---- The description block (pure: bytes in, result out) ----
// The value (at most 63 characters) of the first line "key=value" of the
// `u32Length` bytes at `pcBlock`; the scan stops at an empty line and never
// reads past the block's end (a last line without its zero ends there).
// FALSE when no such line.
BOOLEAN T_MMC_bScanDescription(const char* pcBlock, U32 u32Length, const char* pcKey, char (&acValue)[64]);
// The same with the super-user rescan: when nothing is found and
// `bSuperUser`, once more from 128 bytes into the block.
BOOLEAN T_MMC_bFindDescriptionValue(const char* pcBlock, U32 u32Length, const char* pcKey, BOOLEAN bSuperUser,
                                    char (&acValue)[64]);
// TRUE when a "model" line names this unit's build name ("SMDL" through the
// build-name table) or "all"; FALSE when "SMDL" cannot be read or has no row.
BOOLEAN T_MMC_bVerifyNewCodeModel(const char* pcBlock, U32 u32Length);
// The decimal number of the first "version" line, 0 when none.
U32 T_MMC_u32FetchNewCodeVersion(const char* pcBlock, U32 u32Length);

// The running software's version in thousandths (2330 for "2.330").
U32 T_MMC_u32RunningVersion();
// "%1d.%03d" of a version in thousandths.
void T_MMC_vFormatVersion(U32 u32Version, char (&acOut)[16]);
// Every "#.###" of `pcTemplate` replaced, in order, by the versions given
// (at most two); narrow text.
void T_MMC_vFillVersions(const char* pcTemplate, const U32* pu32Versions, int nCount, char* pcOut, U32 u32Size);

// ---- The signature ----
// TRUE when the last 128 bytes of the open file of `u64Size` bytes are a
// PKCS #1 v1.5 RSA signature, with the public key of the PEM file at the
// host path `pcKeyPath`, over the SHA-1 digest of the bytes before them.
// A signature whose first byte is 0, a file shorter than the trailer, a key
// that cannot be read or is not an RSA key of 1024 bits: FALSE (logged).
BOOLEAN T_MMC_bVerifySignature(int fd, U64 u64Size, const char* pcKeyPath);

// ---- The update check ----
// Runs the check over the update files of a slot (0, 1) or of the download
// folder (10). Returns only when no update was started.
void T_MMC_vUpdateFlash(U32 u32Device);
// One wait on the card mailbox during a question, and every queued message
// handled.
void T_MMC_vReflashWait();
// The next state for a key event during the questions; *pbGood tells the
// key click (good or bad). States other than the two questions stay.
REFLASH_STATUS T_MMC_eReflashKey(REFLASH_STATUS eState, U32 u32Key, U32 u32Cursor, BOOLEAN* pbGood);

// Draw functions (view task).
void T_MMC_vDrawConfirmMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_MMC_vDrawReflashProgressScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// The state and the text of the question or progress line (tests, the
// draw functions).
REFLASH_STATUS T_MMC_eReflashState();
void T_MMC_vReflashMessage(char* pcOut, U32 u32Size);
// Questions shown so far (each counted once its text is in place).
U32 T_MMC_u32QuestionsShown();
// Tests: a state and its text as the update would set them (the question
// shown).
void T_MMC_vSetReflashStateForTests(REFLASH_STATUS eState, const char* pcText);
// Tests: the update state back to idle.
void T_MMC_vResetUpdateForTests();

// The hand-over file "/tmp/up_fname.txt" holding exactly `pcUnitPath`, no
// line end (the PC link's update). FALSE, and nothing left behind, when it
// cannot be written whole.
BOOLEAN T_MMC_bWriteHandOver(const char* pcUnitPath);

// Before the unit ends for an update, the screen that says so must be on the
// panel: the view task draws it at a refresh, which a loaded unit can put off
// past any fixed pause. `draws` counts the drawings of that screen; the
// second one begins only after the first was shown. Asks for refreshes every
// UPDATE_SCREEN_POLL_TICKS until then, at most UPDATE_SCREEN_LIMIT_TICKS (a
// line says so); without a view task it returns at once.
inline constexpr TICKS UPDATE_SCREEN_POLL_TICKS = 20;
inline constexpr TICKS UPDATE_SCREEN_LIMIT_TICKS = 10000;
void T_MMC_vAwaitScreenShown(const std::atomic<U32>& draws);

// The card task: start, its loop, the card poll and the commands it serves.
#include "card/t_mmc.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "board/dd_sd.h"
#include "board/h_keyboard.h"
#include "card/card_hooks.h"
#include "card/t_mmc_images.h"
#include "card/t_mmc_list.h"
#include "card/t_mmc_record.h"
#include "card/t_mmc_snapshot.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_file.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_mmc";
constexpr const char* kMain = "T_MMC_vMain";
constexpr TICKS kFirstPollTicks = 2;
constexpr TICKS kStatePollTicks = 2000;
constexpr TICKS kVendorNoticeTicks = 6000;
constexpr U64 kSettleMs = 1000;
constexpr U32 kUpdateDevice = 10;  // the download folder

CARD_FLAGS s_sCardFlags[MMC_SLOTS];
// A slot marked here is passed over by T_MMC_vPollCards, so neither a removal nor an insertion is
// noticed until the mark is cleared.
std::atomic<BOOLEAN> s_bCardUnmounted[MMC_SLOTS];
// TRUE until the first poll has gone through both slots. Cards that were already in at start are
// therefore not offered for import.
std::atomic<BOOLEAN> s_bSDcardInitCheck{TRUE};
// Once TRUE, notices of "DLUA" no longer start an update check; T_MMC_vStart sets it back to
// FALSE.
std::atomic<BOOLEAN> s_bUpdateQueried{FALSE};
std::atomic<U32> s_eSystemState{STATE_STARTUP};
// Lets handle_timer ignore a timer signal that arrives after the shutdown.
std::atomic<bool> s_bRunning{false};
// The task's own: touched only in its thread (and by the tests' reset).
TIMER_INFO* s_pTimer = nullptr;
TIMER_INFO* s_pVendorMsgTimer = nullptr;
bool s_bVendorNoticeShown = false;

const FOURCHARID kPresentItem[MMC_SLOTS] = {FOURCC("CSD0"), FOURCC("CSD1")};
const FOURCHARID kCardItem[MMC_SLOTS] = {FOURCC("CCHA"), FOURCC("CCH1")};

bool valid(U32 slot) { return slot < MMC_SLOTS; }

void put_bool(FOURCHARID id, BOOLEAN value) {
  H_DATABASE_bUpdateEverythingBoolean(id, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_u32(FOURCHARID id, U32 value) {
  H_DATABASE_bUpdateEverythingU32(id, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_null(FOURCHARID id) {
  H_DATABASE_bUpdateEverythingVoidPointer(id, nullptr, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

U8 flags(U32 slot) { return s_sCardFlags[slot].u8Bits.load(); }
void set_flags(U32 slot, U8 value) { s_sCardFlags[slot].u8Bits.store(value); }

// TRUE when the folder `name` at the root of the card in `slot` opens (its
// letter case as the card has it).
bool card_folder_opens(U32 slot, const char* name, char* found, size_t size) {
  // Both composed names are heap blocks that this function frees on every path; the caller gets
  // the resolved path in its own buffer and should use it only after TRUE.
  char* root = U_FILE_psCreateDeviceName("mmc", static_cast<int>(slot));
  if (root == nullptr) return false;
  char* path = U_FILE_psComposeFileName(root, name);
  H_MEMORY_vFree(root);
  if (path == nullptr) return false;
  const bool ok = U_FILE_bResolveCardName(path, found, size);
  H_MEMORY_vFree(path);
  if (!ok) return false;
  TORVEX_DIR* dir = FS_OpenDir(found);
  if (dir == nullptr) return false;
  FS_CloseDir(dir);
  return true;
}

// The vendor notice: shown for 6000 ticks from the last vendor card's arrival.
// The timer starts once the layer is in place, so the notice stays its whole
// time however long the view list kept the registration waiting.
void show_vendor_notice() {
  if (!s_bVendorNoticeShown) {
    U_VIEW_bRegisterLayer(T_MMC_vDrawCardWarningMessage, MMC_WARNING_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    s_bVendorNoticeShown = true;
    log_me("[%d]%s: vendor card notice shown", __LINE__, kMain);
    L_TIMER_Start(s_pVendorMsgTimer, kVendorNoticeTicks, 0, SEMA_TIMER_VENDOR_MSG);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    // The notice is already up, so only its time starts over. An expiry that was signalled but not
    // yet handled is dropped first; otherwise it would end the notice at once, in spite of the new
    // 6000 ticks.
    L_SEMA_SetPending(SEMA_TIMER_VENDOR_MSG);
    L_TIMER_Start(s_pVendorMsgTimer, kVendorNoticeTicks, 0, SEMA_TIMER_VENDOR_MSG);
  }
}

// Step 10 of an insertion: navigation export files in "TORVEX".
void offer_import(U32 slot) {
  char folder[256];
  if (!card_folder_opens(slot, "TORVEX", folder, sizeof folder)) return;
  bool files = false;
  if (TORVEX_DIR* dir = FS_OpenDir(folder)) {
    while (TORVEX_DIRENT* e = FS_ReadDir(dir)) {
      char name[256];
      FS_DirEnt2Name(e, name);
      if (T_MMC_bIsNavigationExportName(name) != FALSE) files = true;
    }
    FS_CloseDir(dir);
  }
  // The second of settling passes whether or not export files were found, and only after the
  // folder has been closed again.
  svc_clock::sleep_ms(kSettleMs);
  if (!files) return;
  U32 navigating = 0;
  // Import runs only when "INIP" can be read and is 0. An item that cannot be read counts like
  // active navigation: the user gets the note and nothing is imported.
  if (H_DATABASE_bFetchU32(FOURCC("INIP"), &navigating, nullptr, nullptr) == FALSE || navigating != 0) {
    T_MMC_vShowImportNote();
  } else {
    CARD_hooks().importNavData(slot);
  }
}

// The card is taken out of use before it is unmounted: flags and database items change first, then
// a second passes in which users of the card can let go of it, and only then does the file system
// go away.
void card_removed(U32 slot) {
  T_MMC_vTakeCardOutOfUse(slot);
  svc_clock::sleep_ms(kSettleMs);
  DD_SD_vUmount(slot);
}

// Also runs for an empty slot, at each poll that finds no present flag, and then ends at
// DD_SD_bInitCard with the flags of step 1 in place. The flags of a mounted card are gathered in f
// and published together at step 5, so no other reader sees a present card whose protections are
// still undecided.
void card_inserted(U32 slot) {
  const CARD_HOOKS& hooks = CARD_hooks();
  // 1. No card yet: not writable, both protections on.
  U8 f = static_cast<U8>((flags(slot) & ~(MMC_FLAG_WRITE_ENABLED | MMC_FLAG_HARDWARE_WP | MMC_FLAG_QUESTION_ASKED |
                                          MMC_FLAG_CARD_PRESENT)) |
                         MMC_FLAG_HARDWARE_WP | MMC_FLAG_VENDOR_WP);
  set_flags(slot, f);
  // 2.-3.
  if (DD_SD_bInitCard(slot) == FALSE) return;
  log_me("[%d]%s: card remounted as MSDOS", __LINE__, kMain);
  f |= MMC_FLAG_CARD_PRESENT;
  // 4. Protections.
  if (DD_SD_bIsHardwareWriteEnabled(slot) == FALSE) {
    // With the hardware protection on, the "VENDOR" folder is not looked for, and the vendor
    // protection set in step 1 stays on as well.
    f |= MMC_FLAG_HARDWARE_WP;
  } else {
    f &= static_cast<U8>(~MMC_FLAG_HARDWARE_WP);
    char found[256];
    if (card_folder_opens(slot, "VENDOR", found, sizeof found)) {
      // A "VENDOR" folder marks the card but lifts the vendor protection, so such a card ends up
      // writable in step 5. The question flag is set along with it.
      f |= MMC_FLAG_CARD_VENDOR | MMC_FLAG_QUESTION_ASKED;
      f &= static_cast<U8>(~MMC_FLAG_VENDOR_WP);
    } else {
      f &= static_cast<U8>(~(MMC_FLAG_CARD_VENDOR | MMC_FLAG_VENDOR_WP));
    }
  }
  // 5.
  if (f & (MMC_FLAG_HARDWARE_WP | MMC_FLAG_VENDOR_WP)) {
    // Write enable is derived, never set by itself: it is on exactly when both protections are
    // off.
    f &= static_cast<U8>(~MMC_FLAG_WRITE_ENABLED);
  } else {
    f |= MMC_FLAG_WRITE_ENABLED;
  }
  set_flags(slot, f);
  // 6. The profile file, unless a vendor card.
  if (!(f & MMC_FLAG_CARD_VENDOR)) hooks.checkProfile(slot);
  // 7. The vendor notice in the wide-text languages.
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE && (f & MMC_FLAG_CARD_VENDOR)) show_vendor_notice();
  // 8.-9. Software update, internal-flash image.
  hooks.updateFlash(slot);
  hooks.updateMoviNAND(slot);
  // 10. Navigation data to import, never at the first poll after start.
  if (s_bSDcardInitCheck.load() == FALSE) offer_import(slot);
  // 11.
  put_bool(kPresentItem[slot], TRUE);
  // The list is invalidated after "CSD0" or "CSD1" has turned TRUE, so whoever rebuilds it from
  // then on finds the card announced.
  hooks.invalidateThumbnails();
  put_u32(FOURCC("CBMI"), 0);
  log_me("[%d]%s: CBMI to 0, CSD%u to TRUE", __LINE__, kMain, static_cast<unsigned>(slot));
}

void handle_timer() {
  if (!s_bRunning.load()) return;
  U32 state = 0;
  // A "CCST" that cannot be read does not hold the cards back: known is then false, both state
  // tests are skipped and the poll runs.
  const bool known = H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE;
  if (known && (state == STATE_STARTUP || state == STATE_BURN_IN || state == STATE_DIAGNOSTIC ||
                state == STATE_INLINE_TEST)) {
    s_eSystemState.store(state);
    // In these four states no card is touched; the timer brings the task back in 2000 ticks to
    // look at the state again. This is the only branch that restarts it.
    L_TIMER_Start(s_pTimer, kStatePollTicks, 0, SEMA_TIMER_MMC);
    return;
  }
  // While code is being updated the last stored state is kept, but the cards are still polled.
  if (known && state != STATE_UPDATING_CODE) s_eSystemState.store(state);
  T_MMC_vPollCards();
}

void handle_shutdown() { T_MMC_vShutdownCard(); }

}  // namespace

// The order matters. The timer goes first and its pending signal is dropped, so no poll can mount
// a card again; the depth log is closed while its card is still mounted; then both slots are
// unmounted. A second call finds s_pTimer null and skips the timer part.
void T_MMC_vShutdownCard() {
  if (s_pTimer != nullptr) {
    L_TIMER_Stop(s_pTimer);
    L_TIMER_Release(s_pTimer);
    s_pTimer = nullptr;
  }
  L_SEMA_SetPending(SEMA_TIMER_MMC);
  CARD_hooks().closeLiveMapLog();
  DD_SD_vUmount(0);
  DD_SD_vUmount(1);
  s_bRunning.store(false);
}

namespace {

// Takes over the message and releases it once, after the switch, whatever the command was. A case
// must therefore leave with break, not return, and must not keep pointers into the message.
void handle_message(MSGHEADER* msg) {
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
  const CARD_HOOKS& hooks = CARD_hooks();
  switch (generic->Cmd) {
    case CMD_ID_SHUTDOWN:
      handle_shutdown();
      break;
    case CMD_ID_NEW_DATA: {
      const auto* data = reinterpret_cast<const MESSAGE_NEW_DATA*>(msg);
      // Only the notice that the folder may hold an update: the task's own
      // write of FALSE comes back as a notice too.
      if (data->FourCharId == FOURCC("DLUA") && data->dbValue.u32Val != 0 && s_bUpdateQueried.load() == FALSE) {
        log_me("[%d]%s: update check of the download folder", __LINE__, kMain);
        hooks.updateFlash(kUpdateDevice);
        H_DATABASE_bUpdateValueBoolean(FOURCC("DLUA"), FALSE, P_NORMAL);
      }
      break;
    }
    case CMD_ID_KEY_CHANGE:
      if (reinterpret_cast<const MSG_KEY_CHANGE*>(msg)->key == KEY_BIT_EXIT) T_MMC_vHandleExitKey();
      U_KEYBOARD_vLogHandled(M_MMC, reinterpret_cast<const MSG_KEY_CHANGE*>(msg));
      break;
    case CMD_ID_EXPORT_NAV_DATA:
      // Set before the hook is called, because the hook clears the item when the export ends. The
      // other way round, a hook that finishes at once would leave "CSNE" at TRUE.
      put_bool(FOURCC("CSNE"), TRUE);
      hooks.exportAllNavData();
      break;
    case CMD_ID_EXPORT_SELECTED_NAV_DATA:
      hooks.exportSelectedNavData();
      break;
    case CMD_ID_LOAD_RECORDING:
      T_MMC_vHandleLoadRecording(reinterpret_cast<MSG_LOAD_THUMBNAIL*>(msg));
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    case CMD_ID_SCREEN_DUMP:
      T_MMC_vScreenDump(reinterpret_cast<MSG_GET_SCREEN_DUMP*>(msg)->pBitmap);
      break;
    case CMD_ID_IHELMO_SCREENSHOT:
      T_MMC_vIhelmoScreenshot(reinterpret_cast<MSG_IHELMO_SCREENSHOT*>(msg));
      break;
    case CMD_ID_LOAD_THUMBNAIL: {
      auto* load = reinterpret_cast<MSG_LOAD_THUMBNAIL*>(msg);
      T_MMC_vLoad_Snapshot_Thumbnail(load->pFilename, load->pThumbnailDestination);
      // The name is detached from the message here, so the release at the end can no longer reach
      // it. CMD_ID_LOAD_BMP does the same with its file name.
      load->pFilename = nullptr;
      break;
    }
    case CMD_ID_DELETE_IMAGE: {
      auto* del = reinterpret_cast<MSG_DELETE_IMAGE*>(msg);
      // The name arrives in a fixed array that may be full; the last byte is forced to zero so
      // that the delete cannot read past it.
      del->FileName[sizeof del->FileName - 1] = '\0';
      T_MMC_vDeleteImage(del->FileName);
      break;
    }
    case CMD_ID_LOAD_BMP: {
      auto* load = reinterpret_cast<MSG_LOAD_BITMAP*>(msg);
      T_MMC_vReadBMP16(load->pFileName, load->pBitmap, load->u32RequestID, load->pu32LatestRequestID);
      load->pFileName = nullptr;
      L_SEMA_Signal(SEMA_VIEW_UPDATE);  // the acknowledge, when carried, comes with the release below
      break;
    }
    case CMD_ID_LOAD_SHOALCRAFT_IMAGE:
      // The lock covers the whole read into the bitmap. The view is signalled only after the
      // unlock, so it does not wake up just to wait for this lock.
      L_MUTEX_LockWait(RES_CHART_IMAGES);
      T_MMC_vReadShoalcraftBMP(reinterpret_cast<MSG_LOAD_SHOALCRAFT_IMAGE*>(msg)->pBitmap);
      L_MUTEX_Unlock(RES_CHART_IMAGES);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(msg);
}

}  // namespace

// Zero ends the list. A semaphore added here also needs a case in T_MMC_vHandle, or its signal is
// consumed without effect.
const SEMA g_T_MMC_waitList[4] = {SEMA_MBOX_MMC, SEMA_TIMER_MMC, SEMA_TIMER_VENDOR_MSG, 0};

namespace {

// False means that no time is running, either because there is no timer or because it is idle;
// pRemaining is then left untouched. A null pRemaining just asks whether the timer runs.
bool remaining(TIMER_INFO* timer, TICKS* pRemaining) {
  if (timer == nullptr || timer->u8TimerState.load() == TMRST_IDLE) return false;
  if (pRemaining != nullptr) *pRemaining = L_TIMER_GetRemaining(timer);
  return true;
}

}  // namespace

bool T_MMC_bPollTimerRemaining(TICKS* pRemaining) { return remaining(s_pTimer, pRemaining); }
bool T_MMC_bVendorNoticeRemaining(TICKS* pRemaining) { return remaining(s_pVendorMsgTimer, pRemaining); }

// Accepts the extensions "QT" and "QWR"; a null name is no export file.
BOOLEAN T_MMC_bIsNavigationExportName(const char* pcName) {
  if (pcName == nullptr) return FALSE;
  return U_FILE_bCheckExtension(pcName, "QT") != FALSE || U_FILE_bCheckExtension(pcName, "QWR") != FALSE ? TRUE
                                                                                                        : FALSE;
}

U8 T_MMC_u8CardFlags(U32 u32Slot) { return valid(u32Slot) ? flags(u32Slot) : 0; }
void T_MMC_vSetCardFlags(U32 u32Slot, U8 u8Flags) {
  if (valid(u32Slot)) set_flags(u32Slot, u8Flags);
}
BOOLEAN T_MMC_bCardUnmounted(U32 u32Slot) { return valid(u32Slot) ? s_bCardUnmounted[u32Slot].load() : FALSE; }
void T_MMC_vSetUpdateQueried() { s_bUpdateQueried.store(TRUE); }

void T_MMC_vMarkCardUnmounted(U32 u32Slot, BOOLEAN bUnmounted) {
  if (valid(u32Slot)) s_bCardUnmounted[u32Slot].store(bUnmounted);
}

void T_MMC_vTakeCardOutOfUse(U32 u32Slot) {
  if (!valid(u32Slot)) return;
  // The mask keeps bits 2 and 5 to 7, and then bits 1 and 2 are set. For example, 0xF9 becomes
  // 0xE0 after the mask and 0xE6 in the end; bits 0, 3 and 4 are always clear afterwards.
  set_flags(u32Slot, static_cast<U8>((flags(u32Slot) & 0xE4) | 0x06));
  put_bool(kPresentItem[u32Slot], FALSE);
  put_null(kCardItem[u32Slot]);
  CARD_hooks().invalidateThumbnails();
}

// A slot takes at most one step per poll, a removal or an insertion. When a card is exchanged, one
// poll deals with the old card and a later one mounts the new card.
void T_MMC_vPollCards() {
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    if (s_bCardUnmounted[slot].load() != FALSE) continue;
    if (flags(slot) & MMC_FLAG_CARD_PRESENT) {
      if (DD_SD_bIsCardPresent(slot) == FALSE) card_removed(slot);
    } else {
      card_inserted(slot);
    }
  }
  // Cleared after the loop and not inside it, so that the second slot also counts as part of the
  // first poll.
  s_bSDcardInitCheck.store(FALSE);
}

void T_MMC_vStart() {
  // 1.
  log_me("[%d]%s: LWP ID %ld", __LINE__, kMain, static_cast<long>(syscall(SYS_gettid)));
  // The update is expected to return FALSE for a new item. Any other result is taken to mean that
  // another task already holds the mailbox entry, and the unit is reset, since messages for the
  // card would go astray.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TMMC"), static_cast<U32>(M_MMC), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSource, __LINE__, "Somebody else registered the MMC Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  // 2.
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    // The items are written before the first poll, so readers find "no card" instead of a missing
    // item.
    put_bool(kPresentItem[slot], FALSE);
    put_null(kCardItem[slot]);
  }
  // 3.
  s_pTimer = L_TIMER_Start(nullptr, kFirstPollTicks, 0, SEMA_TIMER_MMC);
  // 4. No card, both protections on.
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    set_flags(slot, static_cast<U8>((flags(slot) & ~(MMC_FLAG_WRITE_ENABLED | MMC_FLAG_QUESTION_ASKED |
                                                     MMC_FLAG_CARD_PRESENT)) |
                                    MMC_FLAG_HARDWARE_WP | MMC_FLAG_VENDOR_WP));
    s_bCardUnmounted[slot].store(FALSE);
  }
  // 5.
  put_u32(FOURCC("CTCU"), 0);
  s_pVendorMsgTimer = L_TIMER_Allocate();
  if (s_pVendorMsgTimer == nullptr) {
    ERROR_error(kSource, __LINE__, "Unable to allocate the MMC vendor message timer");
    U_RESET_vReset(FALSE, FALSE);
  }
  put_bool(FOURCC("CSNE"), FALSE);
  // From here on each write of "DLUA" reaches the mailbox as CMD_ID_NEW_DATA, including the task's
  // own write of FALSE after a check.
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("DLUA"), M_MMC, TRUE, FALSE, FALSE);
  s_bUpdateQueried.store(FALSE);
  s_bRunning.store(true);
}

// Handles one fired semaphore per call, so a test can drive the task step by step without entering
// the endless loop of T_MMC_vMain.
void T_MMC_vHandle(SEMA fired) {
  switch (fired) {
    case SEMA_TIMER_VENDOR_MSG:
      // The layer is removed before the flag is cleared, so the next vendor card registers it
      // afresh instead of only restarting the time.
      U_VIEW_bUnRegisterLayer(MMC_WARNING_MESSAGE_LAYER);
      if (s_bVendorNoticeShown) log_me("[%d]%s: vendor card notice ended", __LINE__, kMain);
      s_bVendorNoticeShown = false;
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      break;
    // One signal may stand for several messages, so the mailbox is emptied before the task waits
    // again.
    case SEMA_MBOX_MMC:
      while (MSGHEADER* msg = L_MBOX_Receive(M_MMC)) handle_message(msg);
      break;
    case SEMA_TIMER_MMC:
      handle_timer();
      break;
    default:
      break;
  }
}

void T_MMC_vMain() {
  T_MMC_vStart();
  // Everything runs on this one thread, so handlers never overlap and the timer pointers need no
  // lock. The price is that a card's settling time or a long load holds up the messages behind it.
  for (;;) T_MMC_vHandle(L_SEMA_WaitMultiple(g_T_MMC_waitList));
}

// Puts the state back to what it was before the first T_MMC_vStart, including the TRUE that marks
// the first poll. It also releases the vendor timer, which T_MMC_vShutdownCard leaves allocated.
void T_MMC_vResetForTests() {
  if (s_pTimer != nullptr) L_TIMER_Release(s_pTimer);
  if (s_pVendorMsgTimer != nullptr) L_TIMER_Release(s_pVendorMsgTimer);
  s_pTimer = nullptr;
  s_pVendorMsgTimer = nullptr;
  s_bVendorNoticeShown = false;
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    set_flags(slot, 0);
    s_bCardUnmounted[slot].store(FALSE);
  }
  s_bSDcardInitCheck.store(TRUE);
  s_bUpdateQueried.store(FALSE);
  s_eSystemState.store(STATE_STARTUP);
  s_bRunning.store(false);
  T_MMC_vResetMessageForTests();
}

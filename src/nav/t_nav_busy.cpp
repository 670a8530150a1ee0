// Busy notices and the snapshot preview; export, delete-all and the wipe of
// the navigation flash.
#include <atomic>
#include <cstring>

#include "board/h_display.h"
#include "graphics/g_fonts.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_shutdown.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "ui/t_view.h"
#include "ui/u_dialog.h"

namespace {

// Read through T_NAV_bIsBusyNotice. T_NAV_vSetBusyNotice changes this flag alone and leaves the
// notice layer as it is.
std::atomic<BOOLEAN> s_bProcessingData{FALSE};
// The preview: its image (a bitmap header and display buffer from message
// memory), shown while s_bSnapshotPreviewImage is set.
std::atomic<BITMAP*> s_pSnapshotPreviewImage{nullptr};
std::atomic<BOOLEAN> s_bSnapshotPreviewImage{FALSE};
// Holds 0xFFFF until T_NAV_vSetSnapshotWaypoint stores a waypoint.
std::atomic<U16> s_u16SnapshotWaypoint{0xFFFF};

// The remainder keeps the index inside the table: a language number equal to LANGUAGE_COUNT picks
// entry 0.
const char* phrase(const ARRAY_OF_STRING_PTRS& table) { return table[nCurrentLanguage() % LANGUAGE_COUNT]; }
void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void notice(BITMAP* pBitmap, const ARRAY_OF_STRING_PTRS& text) {
  const FONT_DEF* font =
      U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, phrase(text), font, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

// The sleep blocks the calling task for a second, which gives the view time to draw the notice
// before the caller starts its long work. Each busy start therefore costs at least that second.
void show_notice(DRAW_FUNCTION* draw, LAYER_ID layer) {
  U_VIEW_bRegisterLayer(draw, layer, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  T_VIEW_vRequestExpeditedViewUpdate();
  svc_clock::sleep_ms(1000);
}

void reset_name_counters() {
  for (FOURCHARID id : {FOURCC("SGID"), FOURCC("SWCN"), FOURCC("SRCN")}) {
    H_DATABASE_bUpdateEverythingS32(id, 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingS32(FOURCC("SWID"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Takes the save question down, then looks up the receiving mailbox in "TMMC". The message is
// allocated only once that lookup succeeds, so a failed lookup leaves no message behind.
void send_export(CMD_ID cmd) {
  T_MESSAGEBOX_vRemoveAllMatching(phrase(Chartplotter_save));
  U32 box = 0;
  if (H_DATABASE_bFetchU32(FOURCC("TMMC"), &box, nullptr, nullptr) != FALSE) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
    H_MEMORY_eSendMail(static_cast<MBOX>(box), &msg->msghdr, NORMAL_PRIORITY);
  }
  click(true);
}

}  // namespace

// ---- Busy notices ----

void T_NAV_vStartBusy() {
  // Set before the notice is shown, so other tasks already read busy during the one-second sleep
  // in show_notice.
  s_bProcessingData.store(TRUE);
  show_notice(T_NAV_vBusyNoticeDisplay, NOTE_LAYER);
}

void T_NAV_vStopBusy() {
  s_bProcessingData.store(FALSE);
  U_VIEW_bUnRegisterLayer(NOTE_LAYER);
}

BOOLEAN T_NAV_bIsBusyNotice() { return s_bProcessingData.load(); }
void T_NAV_vSetBusyNotice(BOOLEAN bBusy) { s_bProcessingData.store(bBusy); }
void T_NAV_vRefreshBusy() {}

// Uses CONFIRM_MENU_LAYER and leaves the busy flag alone, so T_NAV_vStopBusy does not take this
// notice down. T_NAV_bWipeFlash shows it on its way to shutdown.
void T_NAV_vStartFormatBusy() { show_notice(T_NAV_vBusyFormatNoticeDisplay, CONFIRM_MENU_LAYER); }

void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION*) { notice(pBitmap, Processing_wait); }
void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION*) { notice(pBitmap, Format_Wait_Warning); }

// ---- Snapshot preview ----

void T_NAV_vSetSnapshotWaypoint(U16 u16Waypoint) { s_u16SnapshotWaypoint.store(u16Waypoint); }

void T_NAV_vViewSnapshot() {
  const NAV_HOOKS& hooks = NAV_hooks();
  char name[256] = {};
  // Starts as TRUE so that a thumbnail counts as usable only when the hook explicitly reports the
  // right size.
  BOOLEAN wrongSize = TRUE;
  BITMAP* image = nullptr;
  if (hooks.findThumbnail(s_u16SnapshotWaypoint.load(), name, sizeof name, &wrongSize) != FALSE &&
      wrongSize == FALSE) {
    image = hooks.requestSnapshotImage(name);
  }
  if (image == nullptr) {
    click(false);
    return;
  }
  // The image is stored before the flag and the layer, because the renderer may run as soon as the
  // layer is registered.
  s_pSnapshotPreviewImage.store(image);
  s_bSnapshotPreviewImage.store(TRUE);
  // Tied to the view current at this moment, unlike the busy notices, which are registered for all
  // views.
  U_VIEW_bRegisterLayer(T_NAV_vRenderViewSnapshot, SNAPSHOT_PREVIEW_LAYER, U_VIEW_eCurrentView(), 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  click(true);
}

void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  // The pointer is null once the preview has been taken down; a late draw then paints only the
  // border.
  if (BITMAP* image = s_pSnapshotPreviewImage.load()) G_BMP_vCopyRegion(image, pBitmap, 0, 0, 800);
  NAV_hooks().drawSnapshotPreviewBorder(pBitmap);
}

void T_NAV_vUnRegisterSnapshotPreviewLayer() {
  // The exchange lets one caller through per preview. Repeated or concurrent calls find FALSE and
  // return, so the image is not freed twice.
  if (s_bSnapshotPreviewImage.exchange(FALSE) == FALSE) return;
  U_VIEW_bUnRegisterLayer(SNAPSHOT_PREVIEW_LAYER);
  if (BITMAP* image = s_pSnapshotPreviewImage.exchange(nullptr)) {
    // The image lives in a display page: it goes back to the display's pool.
    if (image->pBuffer != nullptr) H_DISPLAY_vFreeDisplayBuffer(image->pBuffer);
    // Freed after the display buffer, whose address is read from this header.
    H_MEMORY_vFree(image);
  }
}

BOOLEAN T_NAV_bSnapshotPreviewShown() { return s_bSnapshotPreviewImage.load(); }

// ---- Export, delete-all and the flash wipe ----

void T_NAV_vExportAllNavData() {
  // The null argument is the action for "no"; the export runs only from the "yes" callback.
  T_MESSAGEBOX_vSetupConfMessageNoTitle(phrase(Chartplotter_save), nullptr, T_NAV_vDoExportAllNavData, TRUE, 0);
  click(true);
}

void T_NAV_vDoExportAllNavData() { send_export(CMD_ID_EXPORT_NAV_DATA); }
void T_NAV_vExportSelectNavData() { send_export(CMD_ID_EXPORT_SELECTED_NAV_DATA); }

void T_NAV_vDeleteAllNavData() {
  reset_name_counters();
  U32 navigating = 0;
  // Deletion is refused with a note while "INIP" is nonzero. A missing entry counts as not
  // navigating, and the question is then asked.
  if (H_DATABASE_bFetchU32(FOURCC("INIP"), &navigating, nullptr, nullptr) != FALSE && navigating != 0) {
    T_NAV_vSetNavUINote(&Delete_Canceled_By_Nav, nullptr, FALSE);
    click(false);
    return;
  }
  T_MESSAGEBOX_vSetupConfMessageWithTitle(phrase(Delete_All_TW), nullptr, T_NAV_vDoDeleteAllNavData, TRUE, 0);
  click(true);
}

// Runs once the question is confirmed. The notice stays up for the whole deletion, which starts
// after the second spent in T_NAV_vStartBusy.
void T_NAV_vDoDeleteAllNavData() {
  reset_name_counters();
  T_NAV_vStartBusy();
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  T_NAV_vStopBusy();
  click(true);
}

void T_NAV_vWipeNav() {
  T_MESSAGEBOX_vSetupConfMessageWithTitle(phrase(Continue_Nav_Confirm), nullptr,
                                          [] { T_NAV_bWipeFlash(); }, TRUE, 0);
  click(true);
}

BOOLEAN T_NAV_bWipeFlash() {
  click(true);
  T_NAV_vStartFormatBusy();
  // No key may interrupt the wipe.
  L_TASK_Terminate(KBDTASK);
  // The store is erased and then initialised again before the shutdown below, so it is not left
  // merely erased.
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  // The list ends with a zero entry, since the shutdown call is given no count.
  static const FOURCHARID kKeep[] = {FOURCC("TVUE"), FOURCC("TDSP"), 0};
  U_SHUTDOWN_vShutdown(kKeep);
  lm_exit(__FILE__, __LINE__, 5);
}

// Resets the variables only: registered layers stay, and a preview image still held is not freed.
void T_NAV_vResetBusyForTests() {
  s_bProcessingData.store(FALSE);
  s_bSnapshotPreviewImage.store(FALSE);
  s_pSnapshotPreviewImage.store(nullptr);
  s_u16SnapshotWaypoint.store(0xFFFF);
}

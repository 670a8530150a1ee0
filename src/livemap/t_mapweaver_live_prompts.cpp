// The live-mapping task's prompts: the message layer (336) with the card
// dialogs, the three message boxes it queues, their callbacks and the 5 s
// time-out of the card prompts.
#include <cstdio>

#include "graphics/g_fonts.h"
#include "livemap/t_mapweaver_live.h"
#include "livemap/t_mapweaver_live_internal.h"
#include "livemap/u_datafilemng.h"
#include "nav/t_nav_small.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "ui/u_dialog.h"
#include "ui/u_view.h"

namespace mwl_task {

namespace {

// The card prompts close after this long.
constexpr TICKS kCardPromptMs = 5000;

// The language is looked up at each call, so a prompt drawn again after a language change appears
// in the new language.
const char* phrase(const ARRAY_OF_STRING_PTRS& table) { return table[nCurrentLanguage()]; }

// The font follows the same test as card_removed_text, so the text's encoding and the font that
// draws it have to change together.
const FONT_DEF* font17() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}

// Every number other than 0 and 1 counts as internal flash, which covers the state's start value
// of 2.
const ARRAY_OF_STRING_PTRS& location_name(U32 u32Device) {
  if (u32Device == 0) return SD_Card1;
  if (u32Device == 1) return SD_Card2;
  return Internal;
}

// "Selected … is now set to" + " " + the location + ".".
void card_removed_text(char* pcOut, U32 u32Size) {
  const char* removed = phrase(MWL_Card_Removed);
  const char* where = phrase(location_name(T_MAPWEAVER_LIVE_state().s_u32DeviceNum.load()));
  if (U_WSTRING_bIsUnicodeLanguage() == FALSE) {
    std::snprintf(pcOut, u32Size, "%s %s.", removed, where);
    return;
  }
  // Two zero bytes end a text of two-byte characters. Such phrases cannot go through the "%s"
  // above, which would stop at the first zero byte, so the sentence is put together piece by
  // piece.
  pcOut[0] = '\0';
  pcOut[1] = '\0';
  U_WSTRING_vw_strncpy(pcOut, removed, u32Size, FALSE);
  U_WSTRING_vAscii2UnicodeCat(pcOut, " ", u32Size);
  U_WSTRING_vw_strncat(pcOut, where, u32Size, FALSE);
  U_WSTRING_vAscii2UnicodeCat(pcOut, ".", u32Size);
}

// Queues the prompt's box once, until its callback clears the guard.
bool first_time(MWL_MESSAGES eMessage) {
  // The exchange reads the old value and sets the guard in one step. The first redraw gets FALSE
  // and queues the box; later redraws get TRUE and leave it alone. eMessage is the array index, so
  // it has to stay below 6.
  return T_MAPWEAVER_LIVE_state().s_bMessageOn[eMessage].exchange(TRUE) == FALSE;
}

// The callback's common part: its boxes removed, the prompt cleared, its guard
// lowered.
void close_box(const ARRAY_OF_STRING_PTRS& text, MWL_MESSAGES eMessage) {
  T_MESSAGEBOX_vRemoveAllMatching(phrase(text));
  clear_prompt();
  // Lowered only after the prompt is cleared: the other way round, a redraw in between would still
  // find the prompt and queue its box a second time.
  T_MAPWEAVER_LIVE_state().s_bMessageOn[eMessage].store(FALSE);
}

void set_recording(BOOLEAN bOn) { H_DATABASE_bUpdateValueU32(FOURCC("CMWL"), bOn, P_NORMAL); }

}  // namespace

void add_message(MWL_MESSAGES eMessage) {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  // Without a detected GPS the prompt is dropped, not kept for later.
  if (T_NAV_bGPSDetected() == FALSE) return;
  MWL_LOG("Mapweaver live message = %d\n", static_cast<int>(eMessage));
  // Stored before the layer is registered, so that the draw function finds the new prompt at its
  // first call.
  s.s_eErrorMessage.store(eMessage);
  if (s.s_bMessageDisplayed != FALSE) U_VIEW_bUnRegisterLayer(MMC_MAPWEAVER_LIVE_MESSAGE_LAYER);
  if (eMessage == MWL_CARD_LOCKED || eMessage == MWL_CARD_REMOVED) {
    // The first card prompt creates the timer and later ones restart it, giving each its full
    // time: a second prompt 3 s after the first closes 8 s after the first, not 5.
    if (s.s_pMWLErrorMsgTimer != nullptr) {
      MWL_LOG("restart timer\n");
      L_TIMER_Start(s.s_pMWLErrorMsgTimer, kCardPromptMs, 0, SEMA_TIMER_MWL_MSG);
    } else {
      MWL_LOG("start timer\n");
      s.s_pMWLErrorMsgTimer = L_TIMER_Start(nullptr, kCardPromptMs, 0, SEMA_TIMER_MWL_MSG);
    }
  }
  U_VIEW_bRegisterLayer(T_MAPWEAVER_LIVE_vDrawMessage, MMC_MAPWEAVER_LIVE_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE,
                        nullptr, nullptr, nullptr);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  s.s_bMessageDisplayed = TRUE;
}

// May be called with no prompt showing: the layer is unregistered only if the flag says it is
// registered.
void clear_prompt() {
  MWL_TASK_STATE& s = T_MAPWEAVER_LIVE_state();
  s.s_eErrorMessage.store(NO_MESSAGE);
  if (s.s_bMessageDisplayed != FALSE) U_VIEW_bUnRegisterLayer(MMC_MAPWEAVER_LIVE_MESSAGE_LAYER);
  s.s_bMessageDisplayed = FALSE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void pause_recording() {
  close_box(MWL_Overwrite_Confirmation, MWL_OVERWRITE_CONFIRM);
  MWL_LOG("turn record off, card is full\n");
  set_recording(FALSE);
}

void delete_full() {
  close_box(MWL_Internal_Limit_Reached, MWL_INTERNAL_LIMIT_REACHED);
  MWL_LOG("delete old map\n");
  // The switch goes off before the files are removed and on again only after the store's vInit.
  set_recording(FALSE);
  U_DATAFILEMNG_vRemoveAllInternalFiles();
  U_DATAFILEMNG_vInit();
  // Recording restarts on a new log through the recording switch.
  set_recording(TRUE);
}

// Answers the same box as delete_full and lowers the same guard, but leaves the recorded files in
// place.
void delete_cancel() {
  close_box(MWL_Internal_Limit_Reached, MWL_INTERNAL_LIMIT_REACHED);
  MWL_LOG("turn record off, don't delete old map\n");
  set_recording(FALSE);
}

// Only closes the box; the save location is read for the log line and not changed here.
void save_new_location() {
  close_box(MWL_Card_Location, MWL_SAVE_LOCATION_CHANGE);
  MWL_LOG("data now saving to device %d\n", static_cast<int>(T_MAPWEAVER_LIVE_state().s_u32DeviceNum.load()));
}

}  // namespace mwl_task

using namespace mwl_task;

void T_MAPWEAVER_LIVE_vAddMessage(MWL_MESSAGES eMessage) {
  // add_message uses the timer pointer and the displayed flag, which are not atomic, so it has to
  // run in the task. For other threads the call returns with the prompt merely posted.
  if (called_in_task()) {
    add_message(eMessage);
  } else {
    hand_over_prompt(eMessage);
  }
}

// Runs at each redraw. The card prompts are painted every time; the other three paint nothing and
// only queue a message box.
void T_MAPWEAVER_LIVE_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER /*psWindowSpec*/) {
  switch (T_MAPWEAVER_LIVE_state().s_eErrorMessage.load()) {
    case MWL_CARD_LOCKED:
      U_DIALOG_vDrawDialog(pBitmap, phrase(MWL_Card_Locked), font17(), nullptr, nullptr, JUSTIFICATION_CENTER,
                           JUSTIFICATION_CENTER);
      break;
    case MWL_CARD_REMOVED: {
      char text[1024];
      card_removed_text(text, sizeof text);
      U_DIALOG_vDrawDialog(pBitmap, text, font17(), nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
      break;
    }
    case MWL_OVERWRITE_CONFIRM:
      if (first_time(MWL_OVERWRITE_CONFIRM)) {
        T_MESSAGEBOX_vSetupConfMessageWithTitle(phrase(MWL_Overwrite_Confirmation), nullptr, T_MAPWEAVER_LIVE_vPause,
                                                FALSE, 0);
      }
      break;
    case MWL_INTERNAL_LIMIT_REACHED:
      if (first_time(MWL_INTERNAL_LIMIT_REACHED)) {
        T_MESSAGEBOX_vSetupWarnMessageWithTitle(phrase(MWL_Internal_Limit_Reached), T_MAPWEAVER_LIVE_vDeleteCancel,
                                                T_MAPWEAVER_LIVE_vDeleteFull, TRUE, 0);
      }
      break;
    case MWL_SAVE_LOCATION_CHANGE:
      if (first_time(MWL_SAVE_LOCATION_CHANGE)) {
        T_MESSAGEBOX_vSetupConfMessageWithTitle(phrase(MWL_Card_Location), nullptr, T_MAPWEAVER_LIVE_vSaveNewLocation,
                                                FALSE, 0);
      }
      break;
    default: break;
  }
}

namespace {

// The request and the function must stand for the same work, because a hand-over carries only the
// request number and pfWork is then not used.
void callback(REQUEST eRequest, void (*pfWork)()) {
  if (called_in_task()) {
    pfWork();
  } else {
    hand_over(eRequest);
  }
}

}  // namespace

void T_MAPWEAVER_LIVE_vPause() { callback(REQUEST_PAUSE, pause_recording); }
void T_MAPWEAVER_LIVE_vDeleteFull() { callback(REQUEST_DELETE_FULL, delete_full); }
void T_MAPWEAVER_LIVE_vDeleteCancel() { callback(REQUEST_DELETE_CANCEL, delete_cancel); }
void T_MAPWEAVER_LIVE_vSaveNewLocation() { callback(REQUEST_SAVE_NEW_LOCATION, save_new_location); }

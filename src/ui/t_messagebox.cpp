// The message-box task: its lists, queueing, removal and keys. The drawing of
// its two layers and the base-map dialog texts are in t_messagebox_draw.cpp.
#include "ui/t_messagebox.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_messagebox_state.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

namespace t_messagebox {

// Keeps three linked lists of boxes (confirmation, notification, pane) that calling tasks append
// to and the message-box task empties by key. The set-up helpers pick labels, functions and a
// type, then go through an add function that copies the statement, fills a node and links it at
// the tail. A key message runs from the mailbox loop to the handler for the first confirmation
// box, or failing that the first pane box, which detaches the box and hands back its function to
// run once the mutex is free. Removal by text, type or icon edits the same lists from other tasks,
// so lists and key flags change together under RES_MESSAGEBOX_CONF.
MESSAGEBOX_CONF_NODE* s_pConf = nullptr;
MESSAGEBOX_INFO_NODE* s_pInfo = nullptr;
MESSAGEBOX_LOCAL_CONF_NODE* s_pLocalConf = nullptr;
// Set while either key set is held. Read with s_bLocalKeysRegistered it gives three states:
// FALSE/FALSE nothing held, TRUE/FALSE the full set, TRUE/TRUE the pane set.
BOOLEAN s_bKeysRegistered = FALSE;
BOOLEAN s_bLocalKeysRegistered = FALSE;
// Cleared whenever the step or the versions of the base-map dialog change, which marks the text in
// s_cMessage as out of date.
BOOLEAN s_bBasemapMessageSetup = FALSE;
char s_cMessage[600] = {};
U32 s_u32CurrentBaseMap = 0;
U32 s_u32NewBaseMap = 0;
U32 s_u32MinorVersion = 0;
// Starts outside 0 to 100, so no real percentage can equal it.
U32 s_u32LastPercent = 0xFFFFFFFFu;

namespace {
constexpr const char* kSourceName = "./Working/SOURCE/t_messagebox";
// The placeholder of the base-map box's texts, narrow and wide.
constexpr char kBaseMapPlaceholder[] = "IBMU";
constexpr char kBaseMapPlaceholderWide[] = {0, 'I', 0, 'B', 0, 'M', 0, 'U', 0, 0};
// Atomic because it is set from another task while the mailbox loop reads it without the mutex.
std::atomic<bool> s_stop{false};
// The empty text in either form (two zero bytes).
constexpr char kEmpty[2] = {0, 0};
constexpr SEMA kWaitList[] = {SEMA_MBOX_MESSAGEBOX, 0};
}  // namespace

// The modulo wraps a language number at or above LANGUAGE_COUNT back into the table instead of
// reading past its end.
const char* phrase(ARRAY_OF_STRING_PTRS table) { return table[nCurrentLanguage() % LANGUAGE_COUNT]; }

// Length in bytes, not characters, and without the terminator; a null text counts as 0. The copy
// and compare functions rely on this for their memcpy and memcmp sizes.
U32 text_bytes(const char* p) { return p == nullptr ? 0 : U_WSTRING_u32w_strlen(p, FALSE); }

// Returns a copy the caller owns, or null when memory is short. Two zero bytes are added whatever
// the language, because a wide text needs both and a narrow one is ended by the first.
char* copy_text(const char* p) {
  const U32 n = text_bytes(p);
  auto* out = static_cast<char*>(H_MEMORY_pvMallocNoWait(n + 2));
  if (out == nullptr) return nullptr;
  if (n > 0) std::memcpy(out, p, n);
  out[n] = 0;
  out[n + 1] = 0;
  return out;
}

// Null matches nothing, not even another null, so a pane box queued without a statement is never
// removed by text. Two empty texts do match. Lengths are compared first, so memcmp stays inside
// both texts.
bool same_text(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  const U32 la = text_bytes(a);
  return la == text_bytes(b) && std::memcmp(a, b, la) == 0;
}

// Frees what the node owns and then the node. It does not follow pNext, so the node must be off
// its list first or the rest of the list is lost. Title, choices and icon belong to others and
// stay.
void free_conf(MESSAGEBOX_CONF_NODE* node) {
  if (node == nullptr) return;
  H_MEMORY_vFree(node->pStatement);
  for (char*& line : node->apMultiLineStatement) {
    H_MEMORY_vFree(line);
    line = nullptr;
  }
  H_MEMORY_vFree(node);
}

void free_info(MESSAGEBOX_INFO_NODE* node) {
  if (node == nullptr) return;
  H_MEMORY_vFree(node->pStatement);
  H_MEMORY_vFree(node);
}

void free_local(MESSAGEBOX_LOCAL_CONF_NODE* node) {
  if (node == nullptr) return;
  H_MEMORY_vFree(node->pStatement);
  H_MEMORY_vFree(node);
}

// Call with the mutex held. Returns at once when the full set is already held; when the pane set
// is held it is released first, so the two are never registered together.
void take_full_keys() {
  if (s_bKeysRegistered != FALSE && s_bLocalKeysRegistered == FALSE) return;  // held already
  if (s_bKeysRegistered != FALSE) release_keys();
  // MESSAGEBOX_FULL_KEYS has bit 0x10 clear, so the cursor key needs its own call with its own
  // cursor arguments. Both calls must succeed for the set to count as held.
  const bool ok = U_KEYBOARD_bRegisterKeys(M_MESSAGEBOX, MESSAGEBOX_FULL_KEYS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                           REGISTER_DIALOG_BOX) != FALSE &&
                  U_KEYBOARD_bRegisterKeys(M_MESSAGEBOX, MESSAGEBOX_CURSOR_KEY, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                           REGISTER_DIALOG_BOX) != FALSE;
  // Without a keyboard task nothing is held; the next draw tries again.
  s_bKeysRegistered = ok ? TRUE : FALSE;
  s_bLocalKeysRegistered = FALSE;
}

// Registers just the cursor key, and at REGISTER_VIEW where the full set uses REGISTER_DIALOG_BOX.
// The other keys are therefore not claimed while only a pane box is shown.
void take_local_keys() {
  if (s_bKeysRegistered != FALSE) release_keys();
  const bool ok = U_KEYBOARD_bRegisterKeys(M_MESSAGEBOX, MESSAGEBOX_CURSOR_KEY, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                                           REGISTER_VIEW) != FALSE;
  // Both flags follow the result, so after a failure the state reads as nothing held and not as a
  // half-set pair.
  s_bKeysRegistered = ok ? TRUE : FALSE;
  s_bLocalKeysRegistered = ok ? TRUE : FALSE;
}

// Can be called repeatedly: the keyboard is told only if a set is held. The one release mask
// serves both the full and the pane set.
void release_keys() {
  s_bLocalKeysRegistered = FALSE;
  if (s_bKeysRegistered != FALSE) {
    U_KEYBOARD_bUnregisterKeys(M_MESSAGEBOX, MESSAGEBOX_RELEASE_KEYS);
    s_bKeysRegistered = FALSE;
  }
}

// After a removal: the pane-box keys when only pane boxes are left, none
// when no box asks anything.
void settle_keys() {
  // A confirmation box comes before pane boxes, so while one is queued the keys stay as they are.
  // Callers hold the mutex, since the lists and the flags must agree here.
  if (s_pConf != nullptr) return;
  if (s_pLocalConf != nullptr) {
    // If the full set is still held from a removed confirmation box, take_local_keys releases it
    // before registering the smaller one.
    if (s_bLocalKeysRegistered == FALSE) take_local_keys();
  } else {
    release_keys();
  }
}

// Needs the mutex held. The caller becomes the owner and must free the node; its pNext still
// points into the list and must not be followed. Returns null on an empty list.
MESSAGEBOX_CONF_NODE* detach_conf_head() {
  MESSAGEBOX_CONF_NODE* head = s_pConf;
  if (head != nullptr) s_pConf = head->pNext;
  return head;
}

MESSAGEBOX_LOCAL_CONF_NODE* detach_local_head() {
  MESSAGEBOX_LOCAL_CONF_NODE* head = s_pLocalConf;
  if (head != nullptr) s_pLocalConf = head->pNext;
  return head;
}

void append_conf(MESSAGEBOX_CONF_NODE* node) {
  // Walks the links rather than the nodes, so an empty list needs no special case: the link found
  // is then s_pConf itself. The node must arrive complete with a null pNext, because other tasks
  // can see it as soon as the mutex is released.
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  MESSAGEBOX_CONF_NODE** at = &s_pConf;
  while (*at != nullptr) at = &(*at)->pNext;
  *at = node;
}

}  // namespace t_messagebox

using namespace t_messagebox;

namespace {

MESSAGEBOX_CONF_NODE* new_conf() {
  auto* node = static_cast<MESSAGEBOX_CONF_NODE*>(H_MEMORY_pvMallocNoWait(sizeof(MESSAGEBOX_CONF_NODE)));
  // The allocation is raw memory. Clearing it gives null pointers and a zero expiry time, which
  // lets free_conf take a node that is only partly filled.
  if (node != nullptr) *node = MESSAGEBOX_CONF_NODE{};
  return node;
}

// A line of a multi-line box: wide in the Unicode languages (a narrow line is
// widened), at most 511 bytes of it.
char* copy_input_line(const char* p) {
  // A missing line becomes an empty copy, so a null result from here can only mean that memory ran
  // out.
  if (p == nullptr) return copy_text(kEmpty);
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  U32 n = 0;
  if (wide && U_WSTRING_bIsWideText(p) == FALSE) {
    // Each narrow character takes two bytes once widened, so the buffer is sized for the result
    // and not for the input.
    n = static_cast<U32>(std::strlen(p)) * 2;
  } else {
    n = text_bytes(p);
  }
  // In the Unicode languages the limit drops to 510 so that a two-byte character is not cut in
  // half. A narrow line of 300 characters would widen to 600 bytes, is limited to 510, and so
  // keeps 255 characters; in the other languages 511 bytes are kept.
  if (n > MESSAGEBOX_MAX_INPUT_LINE_BYTES)
    n = wide ? MESSAGEBOX_MAX_INPUT_LINE_BYTES - 1 : MESSAGEBOX_MAX_INPUT_LINE_BYTES;
  auto* out = static_cast<char*>(H_MEMORY_pvMallocNoWait(n + 2));
  if (out == nullptr) return nullptr;
  // Repeats the test made for the size, so the branch that writes n bytes is the one n was
  // computed for.
  if (wide && U_WSTRING_bIsWideText(p) == FALSE) {
    U_WSTRING_vAscii2Unicode(out, p, n, FALSE);
  } else {
    std::memcpy(out, p, n);
  }
  out[n] = 0;
  out[n + 1] = 0;
  return out;
}

void handle_run_system() { T_MESSAGEBOX_vInit(); }

}  // namespace

void T_MESSAGEBOX_vInit() {
  // Publishes the mailbox number so that other tasks can look it up. A result other than FALSE is
  // taken to mean that the item already had an owner, which is logged and answered with a reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TMBX"), static_cast<U32>(M_MESSAGEBOX), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the MessageBox Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  U_VIEW_bRegisterLayer(T_MESSAGEBOX_vDrawMessageBoxLayer, MESSAGEBOX_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  U_VIEW_bRegisterLayer(T_MESSAGEBOX_vDrawLocalMessageBoxLayer, SWEEP_NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
}

// The message stays the caller's and is released right after this returns, so nothing here may
// keep a pointer into it. Commands without a case are ignored.
void T_MESSAGEBOX_vHandleMessage(MSGHEADER* pMsg) {
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (generic->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      handle_run_system();
      break;
    // Takes the two layers off the screen but leaves the mailbox loop running and the queued boxes
    // in place; only T_MESSAGEBOX_vRequestStop ends the loop.
    case CMD_ID_SHUTDOWN:
      U_VIEW_bUnRegisterLayer(MESSAGEBOX_LAYER);
      U_VIEW_bUnRegisterLayer(SWEEP_NOTE_LAYER);
      break;
    case CMD_ID_KEY_CHANGE:
      T_MESSAGEBOX_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      U_KEYBOARD_vLogHandled(M_MESSAGEBOX, reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    default:
      break;
  }
}

void T_MESSAGEBOX_vMain() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_MESSAGEBOX_vMain", static_cast<long>(syscall(SYS_gettid)));
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    // Checked again after the wait, because a stop request arrives as this same semaphore. Without
    // it, mail still waiting would be handled before the loop ended.
    if (s_stop.load()) break;
    if (fired != SEMA_MBOX_MESSAGEBOX) continue;
    // Empties the mailbox on every wake-up, so messages that arrived close together are all
    // handled even if they produced a single wake-up.
    while (MSGHEADER* msg = L_MBOX_Receive(M_MESSAGEBOX)) {
      T_MESSAGEBOX_vHandleMessage(msg);
      H_MEMORY_vDumpMail(msg);
    }
  }
}

void T_MESSAGEBOX_vRequestStop() {
  // The flag must be set before the signal. In the other order the loop could wake, find the flag
  // still clear and go back to waiting with nothing left to wake it.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_MESSAGEBOX);
}

// ---- Queueing ----

void T_MESSAGEBOX_vAddMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                 const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                 MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType) {
  MESSAGEBOX_CONF_NODE* node = new_conf();
  if (node == nullptr) return;
  // A null statement is stored as an empty text, so a confirmation node on the list always has a
  // statement to compare or copy.
  node->pStatement = copy_text(pStatement != nullptr ? pStatement : kEmpty);
  if (node->pStatement == nullptr) {
    free_conf(node);
    return;
  }
  // The two functions are stored by side, not by meaning: pNo is whatever the left choice runs and
  // pYes whatever the right one runs. Helpers that put Yes on the left therefore store their Yes
  // function in pNo.
  node->pNo = pfLeftAction;
  node->pYes = pfRightAction;
  // Title and labels are kept as pointers, unlike the statement, so they must stay valid until the
  // box is gone. A buffer on the caller's stack would not do.
  node->pTitle = pTitle;
  node->pLeftChoice = pLeftChoice;
  node->pRightChoice = pRightChoice;
  node->u32Timer = u32Timer;
  node->TextJustification = JUSTIFICATION_CENTER;
  node->eType = eType;
  node->u32NumberOfInputLines = 1;
  // Must come last: once linked, the box can be drawn, answered and freed by other tasks.
  append_conf(node);
}

void T_MESSAGEBOX_vAddMessageBoxWithIcon(const char* pTitle, char** pStatement, const char* pLeftChoice,
                                         const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                         MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, const ICON* pIcon,
                                         U32 u32NumberOfInputLines, MESSAGE_BOX_TYPE eType) {
  // Limits the count before the loop, which writes into a fixed array of five entries; a request
  // for 7 lines keeps the first 5.
  if (u32NumberOfInputLines > MESSAGEBOX_MAX_INPUT_LINES) u32NumberOfInputLines = MESSAGEBOX_MAX_INPUT_LINES;
  MESSAGEBOX_CONF_NODE* node = new_conf();
  if (node == nullptr) return;
  for (U32 i = 0; i < u32NumberOfInputLines; ++i) {
    node->apMultiLineStatement[i] = copy_input_line(pStatement != nullptr ? pStatement[i] : nullptr);
    if (node->apMultiLineStatement[i] == nullptr) {
      free_conf(node);  // every copy made so far goes with it
      return;
    }
  }
  // The first line also serves as the statement, which is the text that removal by text compares
  // and the head-statement read returns. With zero lines it is empty.
  node->pStatement = copy_text(node->apMultiLineStatement[0] != nullptr ? node->apMultiLineStatement[0] : kEmpty);
  if (node->pStatement == nullptr) {
    free_conf(node);
    return;
  }
  node->pNo = pfLeftAction;
  node->pYes = pfRightAction;
  node->pTitle = pTitle;
  node->pLeftChoice = pLeftChoice;
  node->pRightChoice = pRightChoice;
  node->u32Timer = u32Timer;
  node->TextJustification = JUSTIFICATION_CENTER;
  node->eType = eType;
  node->pIcon = pIcon;
  node->u32NumberOfInputLines = u32NumberOfInputLines;
  append_conf(node);
}

void T_MESSAGEBOX_vAddInfo(const char* pStatement, U32 u32Timer, INFO_ICON_TYPE eIcon) {
  auto* node = static_cast<MESSAGEBOX_INFO_NODE*>(H_MEMORY_pvMallocNoWait(sizeof(MESSAGEBOX_INFO_NODE)));
  if (node == nullptr) return;
  *node = MESSAGEBOX_INFO_NODE{};
  // The allocation and the copy are done before the mutex is taken, so drawing and key handling
  // are not held up by them.
  node->pStatement = copy_text(pStatement != nullptr ? pStatement : kEmpty);
  if (node->pStatement == nullptr) {
    free_info(node);
    return;
  }
  node->eIcon = eIcon;
  node->u32Timer = u32Timer;
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  MESSAGEBOX_INFO_NODE** at = &s_pInfo;
  while (*at != nullptr) at = &(*at)->pNext;
  *at = node;
}

void T_MESSAGEBOX_vAddLocalConfMessageBox(const char* pTitle, const char* pStatement, const char* pLeftChoice,
                                          const char* pRightChoice, MESSAGEBOX_ACTION pfLeftAction,
                                          MESSAGEBOX_ACTION pfRightAction, U32 u32Timer, MESSAGE_BOX_TYPE eType,
                                          U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit, const ICON* pStatementIcon,
                                          const ICON* pLeftIcon, const ICON* pRightIcon, U32 u32Position) {
  auto* node = static_cast<MESSAGEBOX_LOCAL_CONF_NODE*>(H_MEMORY_pvMallocNoWait(sizeof(MESSAGEBOX_LOCAL_CONF_NODE)));
  if (node == nullptr) {
    log_me("T_MESSAGEBOX_vAddLocalConfMessageBox: no memory for the box");
    return;
  }
  *node = MESSAGEBOX_LOCAL_CONF_NODE{};
  // Unlike the other two lists, a null statement stays null here. Such a box cannot be removed by
  // text, only by icon, by key or by a reset.
  if (pStatement != nullptr) {
    node->pStatement = copy_text(pStatement);
    if (node->pStatement == nullptr) {
      log_me("T_MESSAGEBOX_vAddLocalConfMessageBox: no memory for the text");
      free_local(node);
      return;
    }
  }
  node->pYes = pfRightAction;
  node->pNo = pfLeftAction;
  node->pTitle = pTitle;
  node->pLeftChoice = pLeftChoice;
  node->pRightChoice = pRightChoice;
  node->u32Timer = u32Timer;
  node->TextJustification = JUSTIFICATION_CENTER;
  // Position 1 puts the box at the top and 2 at the bottom; every other value, including the 0
  // passed by the plain confirmation helpers, centres it.
  node->BoxJustification = u32Position == 1   ? JUSTIFICATION_TOP_CENTER
                           : u32Position == 2 ? JUSTIFICATION_BOTTOM_CENTER
                                              : JUSTIFICATION_CENTER;
  node->eType = eType;
  node->u32SplitSizeFcid = u32Fcid;
  node->eViewSplit = eSplit;
  node->pStatementIcon = pStatementIcon;
  node->pLeftIcon = pLeftIcon;
  node->pRightIcon = pRightIcon;
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  MESSAGEBOX_LOCAL_CONF_NODE** at = &s_pLocalConf;
  while (*at != nullptr) at = &(*at)->pNext;
  *at = node;
}

// ---- Set-up helpers ----

void T_MESSAGEBOX_vSetupConfMessageWithTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  // bLeftChoiceAllowed drops only the left label. pNo is stored either way, and the Exit key still
  // runs it.
  T_MESSAGEBOX_vAddMessageBox(phrase(Confirm), stmt, bLeftChoiceAllowed != FALSE ? phrase(Choice_No) : nullptr,
                              phrase(Choice_Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF);
}

void T_MESSAGEBOX_vSetupConfMessageWithCustomTitle(const char* pTitle, const char* stmt, MESSAGEBOX_ACTION pNo,
                                                   MESSAGEBOX_ACTION pYes, BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  T_MESSAGEBOX_vAddMessageBox(pTitle, stmt, bLeftChoiceAllowed != FALSE ? phrase(Choice_No) : nullptr,
                              phrase(Confirm_No_Colon), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF_CUSTOM);
}

void T_MESSAGEBOX_vSetupConfMessageWithTitleSwapped(const char* stmt, MESSAGEBOX_ACTION pYes, MESSAGEBOX_ACTION pNo,
                                                    BOOLEAN bRightChoiceAllowed, U32 u32Timer) {
  // Yes is on the left here, so pYes lands in the node's pNo and pNo in its pYes. The WARN_SPECIAL
  // type tells conf_key about the swap: Exit then runs the right-hand function, which is the No of
  // the caller.
  T_MESSAGEBOX_vAddMessageBox(phrase(Confirm), stmt, phrase(Choice_Yes),
                              bRightChoiceAllowed != FALSE ? phrase(Choice_No) : nullptr, pYes, pNo, u32Timer,
                              MESSAGE_BOX_TYPE_WARN_SPECIAL);
}

void T_MESSAGEBOX_vSetupConfMessageNoTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                           BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  T_MESSAGEBOX_vAddMessageBox(nullptr, stmt, bLeftChoiceAllowed != FALSE ? phrase(Choice_No) : nullptr,
                              phrase(Choice_Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF);
}

void T_MESSAGEBOX_vSetupFlipConfMessageNoTitle(const char* stmt, MESSAGEBOX_ACTION pYes, MESSAGEBOX_ACTION pNo,
                                               U32 u32Timer) {
  // Yes is on the left as in the swapped variant, but the type is plain CONF, so Exit runs the
  // left-hand function and that is the Yes of the caller.
  T_MESSAGEBOX_vAddMessageBox(nullptr, stmt, phrase(Choice_Yes), phrase(Choice_No), pYes, pNo, u32Timer,
                              MESSAGE_BOX_TYPE_CONF);
}

void T_MESSAGEBOX_vSetupConfMessageNoTitleWithCancel(const char* stmt, MESSAGEBOX_ACTION pCancel, U32 u32Timer) {
  // Cancel takes the left side, so both West and Exit run pCancel. The type makes conf_key refuse
  // East, which would otherwise close the box without running anything.
  T_MESSAGEBOX_vAddMessageBox(nullptr, stmt, phrase(Choice_Cancel), nullptr, pCancel, nullptr, u32Timer,
                              MESSAGE_BOX_TYPE_CANCEL_ONLY);
}

void T_MESSAGEBOX_vSetupWarnMessageWithTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                             BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  T_MESSAGEBOX_vAddMessageBox(phrase(Warning1), stmt, bLeftChoiceAllowed != FALSE ? phrase(Choice_No) : nullptr,
                              phrase(Choice_Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_WARN);
}

void T_MESSAGEBOX_vSetupLanguageModeChangeWarnMessageWithTitle(const char* pTitle, const char* stmt,
                                                               MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                               BOOLEAN bLeftChoiceAllowed, U32 u32Timer) {
  // The parameters arrive as No then Yes but are passed on as Yes then No, to match the labels:
  // Yes left, No right. With WARN_SPECIAL, Exit runs pNo.
  T_MESSAGEBOX_vAddMessageBox(pTitle, stmt, bLeftChoiceAllowed != FALSE ? phrase(Choice_Yes) : nullptr,
                              phrase(Choice_No), pYes, pNo, u32Timer, MESSAGE_BOX_TYPE_WARN_SPECIAL);
}

void T_MESSAGEBOX_vSetupBasicMessage(const char* stmt, U32 u32Timer) {
  // With no labels and no functions, East or Exit closes the box with a good click, while West
  // gets a bad click and leaves it open.
  T_MESSAGEBOX_vAddMessageBox(nullptr, stmt, nullptr, nullptr, nullptr, nullptr, u32Timer, MESSAGE_BOX_TYPE_BASIC);
}

void T_MESSAGEBOX_vSetupInfoMessage(const char* stmt, U32 u32Timer) {
  T_MESSAGEBOX_vAddInfo(stmt, u32Timer, ICON_NULL);
}

void T_MESSAGEBOX_vSetupInfoMessageWithIcon(const char* stmt, INFO_ICON_TYPE eIcon, U32 u32Timer) {
  T_MESSAGEBOX_vAddInfo(stmt, u32Timer, eIcon);
}

void T_MESSAGEBOX_vSetupLocalBasicMessage(const char* stmt, U32 u32Timer, U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit,
                                          U32 u32Position) {
  T_MESSAGEBOX_vAddLocalConfMessageBox(nullptr, stmt, nullptr, nullptr, nullptr, nullptr, u32Timer,
                                       MESSAGE_BOX_TYPE_BASIC, u32Fcid, eSplit, nullptr, nullptr, nullptr, u32Position);
}

void T_MESSAGEBOX_vSetupLocalConfMessageWithTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                  BOOLEAN bLeftChoiceAllowed, U32 u32Timer, U32 u32Fcid,
                                                  SPLIT_WINDOW_TYPE eSplit) {
  T_MESSAGEBOX_vAddLocalConfMessageBox(phrase(Confirm), stmt, bLeftChoiceAllowed != FALSE ? phrase(Choice_No) : nullptr,
                                       phrase(Choice_Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF, u32Fcid, eSplit,
                                       nullptr, nullptr, nullptr, 0);
}

void T_MESSAGEBOX_vSetupLocalConfMessageNoTitle(const char* stmt, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                BOOLEAN bLeftChoiceAllowed, U32 u32Timer, U32 u32Fcid,
                                                SPLIT_WINDOW_TYPE eSplit) {
  T_MESSAGEBOX_vAddLocalConfMessageBox(nullptr, stmt, bLeftChoiceAllowed != FALSE ? phrase(Choice_No) : nullptr,
                                       phrase(Choice_Yes), pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF, u32Fcid, eSplit,
                                       nullptr, nullptr, nullptr, 0);
}

void T_MESSAGEBOX_vSetupLocalConfMessageWithTitleAndLabels(
    const char* pTitle, const char* stmt, const ICON* pStatementIcon, const char* pLeftLabel, const ICON* pLeftIcon,
    MESSAGEBOX_ACTION pNo, const char* pRightLabel, const ICON* pRightIcon, MESSAGEBOX_ACTION pYes,
    BOOLEAN bLeftChoiceAllowed, U32 u32Timer, U32 u32Fcid, SPLIT_WINDOW_TYPE eSplit, U32 u32Position) {
  T_MESSAGEBOX_vAddLocalConfMessageBox(pTitle, stmt, bLeftChoiceAllowed != FALSE ? pLeftLabel : nullptr, pRightLabel,
                                       pNo, pYes, u32Timer, MESSAGE_BOX_TYPE_CONF, u32Fcid, eSplit, pStatementIcon,
                                       pLeftIcon, pRightIcon, u32Position);
}

void T_MESSAGEBOX_vSetupVariableConfMessageWithFixedImage(const char* pTitle, char** lines, U32 n,
                                                          const char* pLeftText, const char* pRightText,
                                                          MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes,
                                                          const ICON* pIcon, U32 u32Timer, BOOLEAN bTextCentered,
                                                          BOOLEAN bBoxCentered) {
  // Centred text decides first; bBoxCentered matters only when the text is not centred. Text FALSE
  // and box TRUE gives LEFT_JUSTIFIED, both FALSE gives LEFT_JUSTIFIED_SCREEN_WIDE.
  const MESSAGE_BOX_TYPE type = bTextCentered != FALSE ? MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE
                                : bBoxCentered != FALSE
                                    ? MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED
                                    : MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE;
  T_MESSAGEBOX_vAddMessageBoxWithIcon(pTitle, lines, pLeftText, pRightText, pNo, pYes, u32Timer, pIcon, n, type);
}

void T_MESSAGEBOX_vSetupUpdateBaseMapDialog(U32 u32CurrentVersion, U32 u32NewVersion, U32 u32MinorVersion) {
  U32 state = 0;
  // A step other than 0 means a dialog is already past its first question, so a second one is
  // refused. The variable starts at 0 so that a fetch that stores nothing counts as no dialog.
  H_DATABASE_bFetchU32(FOURCC("IBMU"), &state, nullptr, nullptr);
  if (state != 0) {
    std::printf("Already popup and during the handle, cannot popup again\n");
    return;
  }
  H_DATABASE_bUpdateValueBoolean(FOURCC("PPOS"), TRUE, P_NORMAL);
  {
    MutexGuard lock(RES_MESSAGEBOX_CONF);
    if (s_pConf != nullptr && s_pConf->eType == MESSAGE_BOX_TYPE_BT_MSG_POPUP) return;
    // The versions are stored under the mutex together with clearing the set-up flag, so a reader
    // holding it cannot pair new versions with a flag that still calls the old text current.
    s_u32CurrentBaseMap = u32CurrentVersion;
    s_u32NewBaseMap = u32NewVersion;
    s_u32MinorVersion = u32MinorVersion;
    s_bBasemapMessageSetup = FALSE;
  }
  const char* placeholder = U_WSTRING_bIsUnicodeLanguage() ? kBaseMapPlaceholderWide : kBaseMapPlaceholder;
  // No functions and no timer are given: conf_key recognises the type and sends the keys to
  // base_map_key, which keeps the step in the database.
  T_MESSAGEBOX_vAddMessageBox(placeholder, placeholder, placeholder, placeholder, nullptr, nullptr, 0,
                              MESSAGE_BOX_TYPE_UPDATE_BASE_MAP);
}

// ---- Removal ----

void T_MESSAGEBOX_vRemoveAllMatching(const char* pStatement) {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  int index = 0;
  // The cursor is the link that leads to the node, not the node. After a removal it stays where it
  // is, so the next node is tested too: from A, B, B, C, removing B takes out both and leaves A,
  // C.
  for (MESSAGEBOX_CONF_NODE** at = &s_pConf; *at != nullptr; ++index) {
    MESSAGEBOX_CONF_NODE* node = *at;
    if (!same_text(node->pStatement, pStatement)) {
      at = &node->pNext;
      continue;
    }
    // Logged only when the match is at the front of the list at that moment; index counts the
    // nodes visited, removed ones included.
    if (at == &s_pConf) log_me("msgbox [%d] %s ", index, node->pStatement);
    *at = node->pNext;
    free_conf(node);
  }
  for (MESSAGEBOX_LOCAL_CONF_NODE** at = &s_pLocalConf; *at != nullptr;) {
    MESSAGEBOX_LOCAL_CONF_NODE* node = *at;
    if (!same_text(node->pStatement, pStatement)) {
      at = &node->pNext;
      continue;
    }
    *at = node->pNext;
    free_local(node);
  }
  // Done once after both lists are final and still under the mutex, so the keys are chosen from
  // what is really left.
  settle_keys();
}

void T_MESSAGEBOX_vRemoveAllMatchingInfo(const char* pStatement) {
  // No key settling is needed afterwards, because notification boxes never take keys.
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  for (MESSAGEBOX_INFO_NODE** at = &s_pInfo; *at != nullptr;) {
    MESSAGEBOX_INFO_NODE* node = *at;
    if (!same_text(node->pStatement, pStatement)) {
      at = &node->pNext;
      continue;
    }
    *at = node->pNext;
    free_info(node);
  }
}

void T_MESSAGEBOX_vRemoveBaseMapUpdate() {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  for (MESSAGEBOX_CONF_NODE** at = &s_pConf; *at != nullptr;) {
    MESSAGEBOX_CONF_NODE* node = *at;
    // Matches by type and not by text, since the statement of these boxes is just a placeholder
    // that differs between narrow and wide languages.
    if (node->eType != MESSAGE_BOX_TYPE_UPDATE_BASE_MAP) {
      at = &node->pNext;
      continue;
    }
    *at = node->pNext;
    free_conf(node);
  }
}

void T_MESSAGEBOX_vRemoveAllMatchingIcon(const ICON* pIcon) {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  for (MESSAGEBOX_LOCAL_CONF_NODE** at = &s_pLocalConf; *at != nullptr;) {
    MESSAGEBOX_LOCAL_CONF_NODE* node = *at;
    // Compares addresses, not pictures, so the caller must pass the same icon object it queued. A
    // null argument matches every pane box queued without a statement icon.
    if (node->pStatementIcon != pIcon) {
      at = &node->pNext;
      continue;
    }
    *at = node->pNext;
    free_local(node);
  }
  settle_keys();
}

// Drops just the first confirmation box; those behind it stay queued. On an empty list the detach
// gives null and free_conf does nothing, so calling it without a box is allowed.
void T_MESSAGEBOX_vResetConfState() {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  release_keys();
  free_conf(detach_conf_head());
}

void T_MESSAGEBOX_vResetLocalConfState() {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  release_keys();
  free_local(detach_local_head());
}

// ---- Keys ----

namespace {

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// These types treat a side without a function as unavailable, whereas most other types let East
// close the box even when it has nothing to run.
bool is_image_type(MESSAGE_BOX_TYPE t) {
  return t == MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE ||
         t == MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED ||
         t == MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE;
}

// The value starts at 0, so an item for which the fetch stores nothing reads as 0.
U32 read_u32(FOURCHARID id) {
  U32 v = 0;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// What a key did: the box taken off its list (freed after the mutex is
// released) and the function to run then.
struct Outcome {
  // At most one of pConf and pLocal is set, because a key goes to a single list.
  MESSAGEBOX_CONF_NODE* pConf = nullptr;
  MESSAGEBOX_LOCAL_CONF_NODE* pLocal = nullptr;
  MESSAGEBOX_ACTION action = nullptr;
  // Asks T_MESSAGEBOX_vHandleKeys for the redraw and the key release. base_map_abort leaves it
  // false because it does both itself.
  bool changed = false;
};

// Ends the dialog from step 0 or 1. It needs the mutex held and the base-map box at the head,
// since it detaches whatever is first. Step and PPOS go back to their idle values, so a later
// dialog can be queued.
void base_map_abort(Outcome* out) {
  H_DATABASE_bUpdateValueU32(FOURCC("IBMU"), 0, P_NORMAL);
  s_bBasemapMessageSetup = FALSE;
  click(true);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  release_keys();
  out->pConf = detach_conf_head();
  H_DATABASE_bUpdateValueBoolean(FOURCC("PPOS"), FALSE, P_NORMAL);
}

void base_map_key(const MSG_KEY_CHANGE* m, Outcome* out) {
  const bool pos = read_u32(FOURCC("CCST")) == STATE_POINT_OF_SALE;
  // The key clicks of the point-of-sale state are on while the key is
  // handled. Both writes at the strongest priority: a write at a weaker one
  // could not take the stronger value back.
  if (pos) H_DATABASE_bUpdateValueBoolean(FOURCC("CKCK"), TRUE, P_HIGHEST);
  const bool exitKey = m->key == KEY_BIT_EXIT;
  const bool right = m->key == KEY_BIT_CURSOR && m->cursor == CURSOR_EAST;
  const bool left = m->key == KEY_BIT_CURSOR && m->cursor == CURSOR_WEST;
  // The confirming side changes between the steps: East moves 0 to 1, then West moves 1 to 2.
  // Pressing East twice therefore goes to step 1 and then aborts, so the update cannot be
  // confirmed by repeating one key. At step 2 keys get only a bad click.
  switch (read_u32(FOURCC("IBMU"))) {
    case 0:
      if (right) {
        H_DATABASE_bUpdateValueU32(FOURCC("IBMU"), 1, P_NORMAL);
        s_bBasemapMessageSetup = FALSE;
        click(true);
      } else if (left || exitKey) {
        base_map_abort(out);
      } else {
        click(false);
      }
      break;
    case 1:
      if (left) {
        H_DATABASE_bUpdateValueU32(FOURCC("IBMU"), 2, P_NORMAL);
        s_bBasemapMessageSetup = FALSE;
        click(true);
      } else if (right || exitKey) {
        base_map_abort(out);
      } else {
        click(false);
      }
      break;
    case 2:
      click(false);
      break;
    default:
      break;  // finished: the next draw removes the box
  }
  if (pos) H_DATABASE_bUpdateValueBoolean(FOURCC("CKCK"), FALSE, P_HIGHEST);
}

// Called with the mutex held and a box at the head. It never runs the function or frees the box;
// both are handed back through out.
void conf_key(const MSG_KEY_CHANGE* m, Outcome* out) {
  MESSAGEBOX_CONF_NODE* box = s_pConf;
  if (box->eType == MESSAGE_BOX_TYPE_UPDATE_BASE_MAP) {
    base_map_key(m, out);
    return;
  }
  if (m->key == KEY_BIT_EXIT) {
    // WARN_SPECIAL boxes have their No on the right, so Exit takes pYes there and pNo elsewhere. A
    // box from the swapped helper thus runs the caller's pNo on Exit.
    out->action = box->eType == MESSAGE_BOX_TYPE_WARN_SPECIAL ? box->pYes : box->pNo;
    // The good click is signalled here only when there is no function to run. The same rule holds
    // for the East and West choices.
    if (out->action == nullptr) click(true);
    out->pConf = detach_conf_head();
    out->changed = true;
    return;
  }
  if (m->key == KEY_BIT_CURSOR && m->cursor == CURSOR_EAST) {
    // East is refused where the right side does not exist. Any other type with a null pYes is
    // closed with a good click.
    if (box->eType == MESSAGE_BOX_TYPE_CANCEL_ONLY || (is_image_type(box->eType) && box->pYes == nullptr)) {
      click(false);
      return;
    }
    out->action = box->pYes;
    if (out->action == nullptr) click(true);
    out->pConf = detach_conf_head();
    out->changed = true;
    return;
  }
  if (m->key == KEY_BIT_CURSOR && m->cursor == CURSOR_WEST) {
    if (is_image_type(box->eType) && box->pNo == nullptr) {
      click(false);
      return;
    }
    // Outside the image types a left label alone is enough to close the box. With neither function
    // nor label there is no left choice, so the box stays and the click is bad.
    if (box->pNo != nullptr) {
      out->action = box->pNo;
    } else if (box->pLeftChoice != nullptr) {
      click(true);
    } else {
      click(false);
      return;
    }
    out->pConf = detach_conf_head();
    out->changed = true;
    return;
  }
  click(false);
}

void local_key(const MSG_KEY_CHANGE* m, Outcome* out) {
  MESSAGEBOX_LOCAL_CONF_NODE* box = s_pLocalConf;
  // The pane set registers only the cursor key, so Exit does not close a pane box; any other key
  // that still arrives gets a bad click.
  if (m->key != KEY_BIT_CURSOR) {
    click(false);
    return;
  }
  // East always closes a pane box, with or without a function, so a note without choices can be
  // dismissed this way.
  if (m->cursor == CURSOR_EAST) {
    out->action = box->pYes;
    if (out->action == nullptr) click(true);
    out->pLocal = detach_local_head();
    out->changed = true;
    return;
  }
  if (m->cursor == CURSOR_WEST) {
    if (box->pNo != nullptr) {
      out->action = box->pNo;
    } else if (box->pLeftChoice != nullptr) {
      click(true);
    } else {
      click(false);
      return;
    }
    out->pLocal = detach_local_head();
    out->changed = true;
    return;
  }
  click(false);
}

}  // namespace

void T_MESSAGEBOX_vHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  // The registrations are for presses only; anything else is not ours.
  if (pMsg->state != KEY_DOWN) return;
  Outcome out;
  {
    MutexGuard lock(RES_MESSAGEBOX_CONF);
    // A confirmation box always gets the key first; a pane box sees it only when the confirmation
    // list is empty.
    if (s_pConf != nullptr) {
      conf_key(pMsg, &out);
    } else if (s_pLocalConf != nullptr) {
      local_key(pMsg, &out);
    } else {
      return;  // no box: released without a click
    }
    // The keys go back together with the box that was using them, before the mutex is released, so
    // no task sees the flags still set for a box that is gone.
    if (out.changed) {
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      release_keys();
    }
  }
  // Outside the mutex: the box is off its list, its function may queue or
  // remove boxes or wait for a task that does.
  free_conf(out.pConf);
  free_local(out.pLocal);
  // The function pointer was copied into out, so it is still valid although its box has just been
  // freed. It runs in this task, so the mailbox waits until it returns.
  if (out.action != nullptr) out.action();
}

// ---- Reads ----

U32 T_MESSAGEBOX_u32CountConf() {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  U32 n = 0;
  for (auto* p = s_pConf; p != nullptr; p = p->pNext) ++n;
  return n;
}

U32 T_MESSAGEBOX_u32CountInfo() {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  U32 n = 0;
  for (auto* p = s_pInfo; p != nullptr; p = p->pNext) ++n;
  return n;
}

U32 T_MESSAGEBOX_u32CountLocal() {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  U32 n = 0;
  for (auto* p = s_pLocalConf; p != nullptr; p = p->pNext) ++n;
  return n;
}

namespace {
void copy_out(char* pOut, U32 u32Room, const char* text) {
  // There must be room for the two zero bytes. The test also keeps u32Room - 2 from wrapping to a
  // huge unsigned number; with room 0 or 1 the output is left untouched.
  if (u32Room < 2) return;
  U32 n = text_bytes(text);
  // Cuts the text to what fits before the terminator: with room 10, a text of 12 bytes gives 8
  // bytes and two zeros.
  if (n > u32Room - 2) n = u32Room - 2;
  if (n > 0) std::memcpy(pOut, text, n);
  pOut[n] = 0;
  pOut[n + 1] = 0;
}
}  // namespace

void T_MESSAGEBOX_vCopyHeadStatement(char* pOut, U32 u32Room) {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  copy_out(pOut, u32Room, s_pConf != nullptr ? s_pConf->pStatement : nullptr);
}

void T_MESSAGEBOX_vCopyBaseMapText(char* pOut, U32 u32Room) {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  copy_out(pOut, u32Room, s_cMessage);
}

BOOLEAN T_MESSAGEBOX_bKeysRegistered() {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  return s_bKeysRegistered;
}

BOOLEAN T_MESSAGEBOX_bLocalKeysRegistered() {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  return s_bLocalKeysRegistered;
}

void T_MESSAGEBOX_vResetForTests() {
  MutexGuard lock(RES_MESSAGEBOX_CONF);
  while (s_pConf != nullptr) free_conf(detach_conf_head());
  while (s_pLocalConf != nullptr) free_local(detach_local_head());
  while (s_pInfo != nullptr) {
    MESSAGEBOX_INFO_NODE* n = s_pInfo;
    s_pInfo = n->pNext;
    free_info(n);
  }
  // The flags are cleared directly, without unregistering anything at the keyboard.
  s_bKeysRegistered = FALSE;
  s_bLocalKeysRegistered = FALSE;
  s_bBasemapMessageSetup = FALSE;
  std::memset(s_cMessage, 0, sizeof(s_cMessage));
  s_u32CurrentBaseMap = s_u32NewBaseMap = s_u32MinorVersion = 0;
  s_u32LastPercent = 0xFFFFFFFFu;
  // Clears an earlier stop request, so that the mailbox loop can be started again.
  s_stop.store(false);
}

// The view task: start, loop, messages, change notices, refresh scheduling
// and the frozen display.
#include "ui/t_view.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "board/h_display.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "ui/CViewSelectMenu.h"
#include "runtime/system_states.h"
#include "ui/t_view_capture.h"
#include "ui/t_view_state.h"
#include "ui/u_keyboard.h"
#include "ui/ui_hooks.h"

namespace t_view {

// Members are linked by next, and the panes of one split member by pSplit. Changes that concern a
// whole member must therefore walk its pSplit chain as well.
LAYER_ITEM* s_playerHeadPointer = nullptr;
WINDOW_SPECIFICATION s_windowSpec{NO_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, SPLIT_FULL_WINDOW, {}, FALSE, 0};
std::atomic<S32> s_currentLayer{NO_VIEW_PRIORITY};
std::atomic<S32> s_wantedView{NO_VIEW_PRIORITY};
// Goes from idle to requested to running, then back to idle, or to requested if a new request came
// during the refresh. Every step outside the test reset is a compare-exchange, since other tasks
// change it too.
std::atomic<U32> s_eExpeditedViewUpdateState{EXPEDITE_IDLE};
std::atomic<BOOLEAN> s_bViewUpdateCancelled{FALSE};
std::atomic<BOOLEAN> s_bViewChanged{FALSE};
std::atomic<BOOLEAN> s_bLocalViewUpdate{FALSE};
std::atomic<S32> s_s32RefreshesSinceLastRequest{0};
std::atomic<U32> s_eDataBoxOption{DATA_BOXES_OFF};
// Both priorities stay unset until the run command arrives; set_priority then leaves the task's
// priority alone.
std::atomic<U32> s_priorityHigh{PRIORITY_UNSET};
std::atomic<U32> s_priorityNormal{PRIORITY_UNSET};

void set_priority(U32 priority) {
  if (priority == PRIORITY_UNSET) return;
  L_TASK_SetPriority(VIEWTASK, static_cast<PRIORITY>(priority));
}

}  // namespace t_view

using namespace t_view;

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_view";

// Owned by the view task's thread.
TICKS LastUpdateTime = 0;
TIMER_INFO* s_pViewUpdateTimer = nullptr;
TIMER_INFO* s_pFrozenTimer = nullptr;
// Not null means the display is frozen; the refresh code tests this pointer instead of a separate
// flag.
BITMAP* s_pFrozenBitmap = nullptr;
// The cursor keys taken for the capture review view.
std::atomic<BOOLEAN> s_bCursorKeysRegistered{FALSE};
std::atomic<bool> s_stop{false};

// The zero ends the list. Each semaphore named here has its case in T_VIEW_vHandle.
constexpr SEMA kWaitList[] = {SEMA_MBOX_VIEW,
                              SEMA_VIEW_RELEASE_BITMAP,
                              SEMA_KEYBOARD_LONG_MARK,
                              SEMA_TIMER_SIM_MSG,
                              SEMA_TIMER_VIEW_UPDATE,
                              SEMA_VIEW_UPDATE,
                              0};

TICKS now_ms() { return static_cast<TICKS>(svc_clock::mono_ms()); }

// A timer not yet allocated counts as not running.
bool timer_running(const TIMER_INFO* t) { return t != nullptr && t->u8TimerState.load() != TMRST_IDLE; }

void subscribe(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_VIEW, TRUE, FALSE, FALSE); }

// ---- Refresh scheduling ----

void refresh_now() {
  // Taken before drawing, so the refresh interval runs from start to start and does not grow by
  // the drawing time.
  LastUpdateTime = now_ms();
  T_VIEW_vHandleRefreshDisplay();
}

// Serves an expedited request at once and spaces ordinary ones at least T_VIEW_REFRESH_MS apart.
// It runs in the view task and needs the timer that T_VIEW_vInit allocates.
void handle_view_update() {
  // A frozen picture is redrawn by its own timer, and a normal refresh would paint over it.
  if (s_pFrozenBitmap != nullptr) return;
  U32 requested = EXPEDITE_REQUESTED;
  // Succeeds only if a request is waiting, and marks it as running in the same step. A request
  // made from here on is therefore seen as a new one.
  if (s_eExpeditedViewUpdateState.compare_exchange_strong(requested, EXPEDITE_RUNNING)) {
    LastUpdateTime = now_ms();
    // This refresh also covers the one the timer was waiting to do.
    if (s_pViewUpdateTimer != nullptr) L_TIMER_Stop(s_pViewUpdateTimer);
    s_windowSpec.bExpedited = TRUE;
    T_VIEW_vHandleRefreshDisplay();
    s_windowSpec.bExpedited = FALSE;
    // A request that came during the refresh left the state at 1 and its
    // signal pending: another expedited refresh follows at once.
    U32 running = EXPEDITE_RUNNING;
    // If the state is no longer "running", another request is waiting, and the task keeps its
    // raised priority for that refresh.
    if (s_eExpeditedViewUpdateState.compare_exchange_strong(running, EXPEDITE_IDLE)) {
      set_priority(s_priorityNormal.load());
    }
    return;
  }
  if (timer_running(s_pViewUpdateTimer)) return;  // the pending timer will refresh
  // If the interval were 200 ms and 150 had passed, the timer would be started for the remaining
  // 50. Further signals in that time return above, so a burst of them ends in one refresh.
  const TICKS e = now_ms() - LastUpdateTime;
  if (e < T_VIEW_REFRESH_MS) {
    L_TIMER_Start(s_pViewUpdateTimer, T_VIEW_REFRESH_MS - e, 0, SEMA_TIMER_VIEW_UPDATE);
    return;
  }
  refresh_now();
}

// ---- The frozen display ----

// Draws one of the layers shown over a frozen picture.
void draw_frozen_layer(BITMAP* page, LAYER_ID id) {
  // Stops at the first member with this id; a layer that is not in the list is simply not drawn.
  for (LAYER_ITEM* item = s_playerHeadPointer; item != nullptr; item = item->next) {
    if (item->layer != id) continue;
    T_VIEW_vSetupWindow(page, item);
    s_windowSpec.u32User = item->user;
    if (item->pDrawFunction != nullptr) item->pDrawFunction(page, &s_windowSpec);
    return;
  }
}

// Puts a fresh page together on each tick: the frozen picture first, then the few layers that must
// stay visible over it. Without a free display buffer this tick is skipped and the next one tries
// again.
void T_VIEW_vHandleRefreshFrozenDisplay() {
  U32* buffer = H_DISPLAY_pu32GetDisplayBuffer();
  if (buffer == nullptr) return;
  BITMAP* page = G_BUFFERS_pCreateFullScreenBitmapHeader();
  page->pBuffer = buffer;
  // The copy goes onto the page and the layers are drawn there, so the frozen picture itself stays
  // unmarked and a message that has ended disappears at the next tick.
  G_BMP_vCopyRegion(s_pFrozenBitmap, page, 0, 0, static_cast<U32>(SCREEN_PIXELS_WIDE));
  for (LAYER_ID id : {ALARM_LAYER, MMC_MESSAGE_LAYER, MMC_VENDOR_MESSAGE}) draw_frozen_layer(page, id);
  H_DISPLAY_vDisplayBitmap(page);
  // Only the header is freed here; the pixel buffer has gone to the display with the page.
  G_BUFFERS_vFreeFullScreenBitmapHeader(page);
}

// May be called when nothing is frozen. The timer is stopped first so that it does not go on
// ticking for a picture that is gone.
void release_frozen() {
  if (s_pFrozenTimer != nullptr) L_TIMER_Stop(s_pFrozenTimer);
  if (s_pFrozenBitmap == nullptr) return;
  // The pixel buffer goes first, because its address is held in the header freed next.
  H_DISPLAY_vFreeDisplayBuffer(s_pFrozenBitmap->pBuffer);
  G_BUFFERS_vFreeFullScreenBitmapHeader(s_pFrozenBitmap);
  s_pFrozenBitmap = nullptr;
}

// ---- Messages ----

void set_display_mode(LAYER_ITEM* member, BOOLEAN value) {
  for (LAYER_ITEM* pane = member; pane != nullptr; pane = pane->pSplit) pane->bCurrentDisplayMode = value;
}

void set_split_percentage(LAYER_ITEM* member, S32 value) {
  for (LAYER_ITEM* pane = member; pane != nullptr; pane = pane->pSplit) pane->s32SplitPercentage = value;
}

// Tries the task's own items first, then the capture code, and only then looks the id up in the
// layer list.
void handle_new_data(const MESSAGE_NEW_DATA* msg) {
  const FOURCHARID id = msg->FourCharId;
  if (id == FOURCC("CVEW")) {
    BOOLEAN local = TRUE;
    // The flag is tested and cleared in one exchange, so one set flag swallows exactly one notice.
    if (s_bLocalViewUpdate.compare_exchange_strong(local, FALSE)) return;
    // Another task chose a view (a late echo of an own write names the view
    // already current and chooses nothing).
    if (msg->dbValue.s32Val != s_currentLayer.load()) s_wantedView.store(NO_VIEW_PRIORITY);
    T_VIEW_vUpdateView(static_cast<LAYER_ID>(msg->dbValue.s32Val));
    return;
  }
  if (id == FOURCC("CVAS")) {
    s_windowSpec.activeWindow = static_cast<SPLIT_WINDOW_TYPE>(msg->dbValue.s32Val);
    // Asks for an ordinary refresh, which may wait for the interval, unlike a change of view,
    // which is expedited.
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (id == FOURCC("SDBO")) {
    s_eDataBoxOption.store(msg->dbValue.u32Val);
    return;
  }
  if (T_VIEW_bHandleCaptureNewData(msg) != FALSE) return;
  // A view's visibility item, or else a split position, of the first list
  // member that uses it.
  MutexGuard lock(RES_VIEW_LIST);
  for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr; member = member->next) {
    if (member->fcidDisplay == id) {
      // Only the low byte counts: 0x100 would read as FALSE.
      set_display_mode(member, static_cast<BOOLEAN>(msg->dbValue.u32Val & 0xFFu));
      break;
    }
    if (member->fcidSplitControl == id) {
      set_split_percentage(member, msg->dbValue.s32Val);
      break;
    }
  }
}

// The capture review view moves its cursor with the cursor key. A claim
// refused before the keyboard task is up is made again at the run command.
void update_cursor_keys(LAYER_ID eLayer) {
  if (eLayer == CAPTURE_REVIEW_VIEW_PRIORITY) {
    // The flag is set only after a successful claim, so a refused one is tried again at the next
    // call, and keys already held are not claimed twice.
    if (s_bCursorKeysRegistered.load() == FALSE &&
        U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_BIT_CURSOR, KEY_DOWN, TRUE, FALSE, CURSOR_4, REGISTER_VIEW) != FALSE) {
      s_bCursorKeysRegistered.store(TRUE);
    }
  } else if (s_bCursorKeysRegistered.load() != FALSE) {
    U_KEYBOARD_bUnregisterKeys(M_VIEW, KEY_BIT_CURSOR);
    s_bCursorKeysRegistered.store(FALSE);
  }
}

void handle_run_system() {
  update_cursor_keys(T_VIEW_eCurrentLayer());
  const U32 normal = L_TASK_GetPriority(VIEWTASK);
  s_priorityNormal.store(normal);
  // A smaller number is the more urgent priority: 50 gives 20. The test keeps the unsigned
  // subtraction from wrapping, so 20 gives 0.
  s_priorityHigh.store(normal >= 30 ? normal - 30 : 0);
}

void restore_visibility() {
  U32 state = 0;
  // During the inline test the visibility items are left as they are. If the state cannot be read,
  // the defaults are restored all the same.
  if (H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE && state == STATE_INLINE_TEST) return;
  MutexGuard lock(RES_VIEW_LIST);
  for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr; member = member->next) {
    if (member->fcidDisplay != 0) H_DATABASE_bUpdateValueBoolean(member->fcidDisplay, member->bDefault, P_NORMAL);
  }
}

// Runs in the view task for one message and does not free it; T_VIEW_vHandle does that afterwards.
void handle_message(MSGHEADER* header) {
  auto* generic = reinterpret_cast<GENERIC_MESSAGE*>(header);
  switch (generic->Cmd) {
    case CMD_ID_REGISTER_LAYER: {
      auto* msg = reinterpret_cast<MSG_REGISTER_LAYER*>(header);
      // The result is written back into the message itself, so it has to be there before the mail
      // is dumped.
      msg->flag = T_VIEW_bInsertLayer(msg);
      break;
    }
    case CMD_ID_UNREGISTER_LAYER: {
      auto* msg = reinterpret_cast<MSG_UNREGISTER_LAYER*>(header);
      msg->flag = T_VIEW_bRemoveLayer(msg->layer, msg->eLocation);
      break;
    }
    case CMD_ID_SET_VIEW:
      T_VIEW_vSetBackgroundLayer(static_cast<LAYER_ID>(reinterpret_cast<MSG_LAYER_FROM_HOT*>(header)->layer));
      break;
    case CMD_ID_NEW_DATA:
      handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(header));
      break;
    case CMD_ID_KEY_CHANGE:
      T_VIEW_vHandleCaptureKey(reinterpret_cast<const MSG_KEY_CHANGE*>(header));
      // Signalled after the key was handled, so the refresh shows what the key changed.
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      U_KEYBOARD_vLogHandled(M_VIEW, reinterpret_cast<const MSG_KEY_CHANGE*>(header));
      break;
    case CMD_ID_RUN_SYSTEM:
      T_VIEW_vHandleRunSystem();
      handle_run_system();
      break;
    case CMD_ID_RESET_POS:
      T_VIEW_vHandlePOSReset();
      restore_visibility();
      break;
    case CMD_ID_PING_START:
      T_VIEW_vHandlePingStart(reinterpret_cast<const MSG_PING_VIEW_START*>(header));
      break;
    default:
      break;
  }
}

}  // namespace

// ---- The task ----

const SEMA* T_VIEW_psWaitList() { return kWaitList; }

// Must run once before the first semaphore is handled. The database items for the current view and
// the active pane get the same start values as the task's own copies, so the two agree from the
// beginning.
void T_VIEW_vInit() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_VIEW_vInit", static_cast<long>(syscall(SYS_gettid)));
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVEW"), NO_VIEW_PRIORITY, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  subscribe(FOURCC("CVEW"));
  s_currentLayer.store(NO_VIEW_PRIORITY);
  s_wantedView.store(NO_VIEW_PRIORITY);
  s_windowSpec.currentLayer = NO_VIEW_PRIORITY;
  H_DATABASE_bUpdateEverythingS32(FOURCC("CVAS"), SPLIT_RIGHT_WINDOW, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  subscribe(FOURCC("CVAS"));
  s_windowSpec.activeWindow = SPLIT_RIGHT_WINDOW;
  subscribe(FOURCC("CSD0"));
  subscribe(FOURCC("CSD1"));
  subscribe(FOURCC("SDBO"));
  for (FOURCHARID id : {FOURCC("CPSM"), FOURCC("CPSP"), FOURCC("CSRE")}) subscribe(id);
  U32 option = DATA_BOXES_OFF;
  // Only a successful read replaces the option set at definition.
  if (H_DATABASE_bFetchU32(FOURCC("SDBO"), &option, nullptr, nullptr) != FALSE) s_eDataBoxOption.store(option);

  // Here a result other than FALSE is the error case: the mailbox item is taken to be registered
  // already, and the system is reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), static_cast<U32>(M_VIEW), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the View Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  s_pViewUpdateTimer = L_TIMER_Allocate();
}

void T_VIEW_vHandle(SEMA fired) {
  switch (fired) {
    case SEMA_MBOX_VIEW:
      // Empties the mailbox on one signal. Each message is given back right after its handler, so
      // no handler may keep a pointer into it.
      while (MSGHEADER* msg = L_MBOX_Receive(M_VIEW)) {
        handle_message(msg);
        H_MEMORY_vDumpMail(msg);
      }
      break;
    case SEMA_VIEW_RELEASE_BITMAP:
      release_frozen();
      break;
    case SEMA_TIMER_VIEW_UPDATE:
      // The refresh timer and the frozen timer signal the same semaphore; the frozen bitmap tells
      // which kind of redraw is due.
      if (s_pFrozenBitmap != nullptr) {
        T_VIEW_vHandleRefreshFrozenDisplay();
      } else {
        L_SEMA_SetPending(SEMA_VIEW_UPDATE);
        refresh_now();
      }
      break;
    case SEMA_VIEW_UPDATE:
      handle_view_update();
      break;
    case SEMA_KEYBOARD_LONG_MARK:
      T_VIEW_vHandleScreenCapture();
      break;
    case SEMA_TIMER_SIM_MSG:
      T_VIEW_vHandleSimTimer();
      break;
    default:
      break;
  }
}

void T_VIEW_vMain() {
  T_VIEW_vInit();
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    // Checked again after the wait, so the signal that ends the task is not handled as a refresh.
    if (s_stop.load()) break;
    if (fired > 0) T_VIEW_vHandle(fired);
  }
}

void T_VIEW_vRequestStop() {
  // The flag is set before the signal, so the loop, which may be blocked in its wait, finds it set
  // when it wakes.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- Offered to other tasks ----

void T_VIEW_vUpdateView(LAYER_ID eLayer) {
  // The new layer is stored before the refresh is requested, so the refresh this triggers already
  // sees it.
  s_currentLayer.store(eLayer);
  T_VIEW_vRequestExpeditedViewUpdate();
  update_cursor_keys(eLayer);
  // A screenshot shown full screen goes back to the list.
  if (T_VIEW_eGetSRViewState() == SR_VIEW_FULLIMAGE) {
    T_VIEW_vResetViewScreenshot();
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  }
}

// Idle: cancel a normal refresh that may be running, ask for an expedited one
// and raise the task; running: ask for another after it; requested: nothing
// more. Each step is one exchange of the state, so a refresh that ends at the
// same moment (running to idle) cannot swallow the request.
void T_VIEW_vRequestExpeditedViewUpdate() {
  U32 state = s_eExpeditedViewUpdateState.load();
  for (;;) {
    if (state == EXPEDITE_IDLE) {
      s_bViewUpdateCancelled.store(TRUE);
      // A failed exchange puts the actual value into state, and the loop decides again from that.
      if (!s_eExpeditedViewUpdateState.compare_exchange_weak(state, EXPEDITE_REQUESTED)) continue;
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      set_priority(s_priorityHigh.load());
      return;
    }
    if (state == EXPEDITE_RUNNING) {
      // The priority needs no change here: it was raised for the refresh now running, and
      // handle_view_update lowers it only when it can go back to idle.
      if (!s_eExpeditedViewUpdateState.compare_exchange_weak(state, EXPEDITE_REQUESTED)) continue;
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
    }
    return;
  }
}

BOOLEAN T_VIEW_bViewUpdateCancelled() { return s_bViewUpdateCancelled.load(); }

BOOLEAN T_VIEW_bViewChangedWhileRendering() { return s_bViewChanged.load(); }

// Reads and clears the count in one step, so a refresh counted at the same moment is not lost.
S32 T_VIEW_s32RefreshesSinceLastRequest() { return s_s32RefreshesSinceLastRequest.exchange(0); }

void T_VIEW_vToggleDisplayUpdateFreeze() { T_VIEW_pFreezeDisplay(); }

// Takes a copy of the screen and starts the repeating redraw. Returns null if a picture is already
// frozen or no display buffer is free. The returned bitmap stays owned by this task:
// release_frozen frees it when SEMA_VIEW_RELEASE_BITMAP is signalled, so callers must not.
BITMAP* T_VIEW_pFreezeDisplay() {
  if (s_pFrozenBitmap != nullptr) return nullptr;
  U32* buffer = H_DISPLAY_pu32GetDisplayBuffer();
  if (buffer == nullptr) return nullptr;
  BITMAP* frozen = G_BUFFERS_pCreateFullScreenBitmapHeader();
  frozen->pBuffer = buffer;
  s_pFrozenBitmap = frozen;
  H_DISPLAY_vScreenDump(reinterpret_cast<SCREEN_BUFFER*>(buffer));
  // Allocated at the first freeze and kept for later ones, since release_frozen only stops it.
  if (s_pFrozenTimer == nullptr) s_pFrozenTimer = L_TIMER_Allocate();
  L_TIMER_Start(s_pFrozenTimer, T_VIEW_FROZEN_REFRESH_MS, T_VIEW_FROZEN_REFRESH_MS, SEMA_TIMER_VIEW_UPDATE);
  return frozen;
}

const WINDOW_SPECIFICATION* T_VIEW_psWindowSpec() { return &s_windowSpec; }

LAYER_ID T_VIEW_eCurrentLayer() { return static_cast<LAYER_ID>(s_currentLayer.load()); }

LAYER_ITEM* T_VIEW_pHead() { return s_playerHeadPointer; }

void T_VIEW_vResetForTests() {
  // Comes first because it still needs the timer and bitmap pointers, which are cleared further
  // down.
  release_frozen();
  T_VIEW_vResetCaptureForTests();
  while (s_playerHeadPointer != nullptr) {
    LAYER_ITEM* member = s_playerHeadPointer;
    s_playerHeadPointer = member->next;
    // The views menu follows the list: a view taken out is no longer offered.
    if (member->fcidDisplay != 0) GUI_vSetViewRegisteration(static_cast<U32>(member->layer), FALSE);
    for (LAYER_ITEM* pane = member; pane != nullptr;) {
      // The next pane is read before the current one is freed; the outer loop moves the list head
      // on early for the same reason.
      LAYER_ITEM* nextPane = pane->pSplit;
      H_MEMORY_vFree(pane);
      pane = nextPane;
    }
  }
  // From here on the state returns to the values given at its definitions, so T_VIEW_vInit can run
  // again as in a new process.
  s_windowSpec = WINDOW_SPECIFICATION{NO_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, SPLIT_FULL_WINDOW, {}, FALSE, 0};
  s_currentLayer.store(NO_VIEW_PRIORITY);
  s_wantedView.store(NO_VIEW_PRIORITY);
  s_eExpeditedViewUpdateState.store(EXPEDITE_IDLE);
  s_bViewUpdateCancelled.store(FALSE);
  s_bViewChanged.store(FALSE);
  s_bLocalViewUpdate.store(FALSE);
  s_s32RefreshesSinceLastRequest.store(0);
  s_eDataBoxOption.store(DATA_BOXES_OFF);
  s_priorityHigh.store(PRIORITY_UNSET);
  s_priorityNormal.store(PRIORITY_UNSET);
  s_bCursorKeysRegistered.store(FALSE);
  s_stop.store(false);
  LastUpdateTime = 0;
  s_pViewUpdateTimer = nullptr;
  s_pFrozenTimer = nullptr;
}

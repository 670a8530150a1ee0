// The chart selection task: start-up, messages, the three opening actions,
// the lake list and the layer array, their windows and widths, the keys and
// the picks. The drawing is in t_chart_select_draw.cpp.
#include "chart/t_chart_select.h"

#include <cstring>

#include "chart/u_chart_generic_layers.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "ui/t_menu.h"
#include "ui/t_menu_draw.h"
#include "ui/u_active_menu.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// Runs the chart pick lists. An opening action fills a lake list or, with fewer than two groups,
// goes straight to the layers of the one lake, and then takes the keys and the drawing layer. Key
// mail moves the selection, opens a lake's layers or writes a layer pick to the database, while
// database mail refreshes the stored picks and groups. The lists, their counts and their windows
// change under RES_CHART_SELECT_MENU; nested calls take it again, so the mutex must let its owner
// re-enter. An opening frees the previous lists before it builds new ones.
CS_LLItem* s_pLakeListHead = nullptr;
CS_LLItem* s_pLakeListTail = nullptr;
CS_LLItem* s_pSelectedLLItem = nullptr;
LAYERINFONODE* s_pAvailableLayers = nullptr;
U32 s_u32NumLayers = 0;

U32 s_u32NumGroups = 0;
U32 s_u32MaxLakesOnScreen = 0;
// The number of rows in use, which shrinks to the layer count when a lake has few layers. It can
// therefore be too small for the next lake, and the East key works it out again when needed.
U32 s_u32MaxLayersOnScreen = 0;
U32 s_u32MaxLayersAllowedOnScreen = 0;
// Lake rows count from 1 and layer indices from 0, so the first lake is row 1 while the first
// layer is index 0. The window indices below follow the same two bases.
S32 s_s32LakeListIndex = 1;
S32 s_s32LakeTopIndex = 0;
S32 s_s32LakeBottomIndex = 0;
S32 s_s32LayerIndex = 0;
S32 s_s32LayerTopIndex = 0;
S32 s_s32LayerBottomIndex = 0;
U32 s_u32ActualLakeMenuWidth = CHART_SELECT_MIN_WIDTH;
U32 s_u32ActualLayerMenuWidth = CHART_SELECT_MIN_WIDTH;

// These flags and the picks below are atomics because some code, such as the new-data handler and
// T_CHART_SELECT_bIsLayerListUp, uses them without taking the menu mutex.
std::atomic<BOOLEAN> s_bBaseMenuUp{FALSE};
std::atomic<BOOLEAN> s_bOverlayMenuUp{FALSE};
std::atomic<BOOLEAN> s_bExpress{FALSE};
std::atomic<BOOLEAN> s_bLakesReady{FALSE};
std::atomic<BOOLEAN> s_bLayersReady{FALSE};
// A pick holds the u32Index of a layer record, not its position in the array; -1 stands for an
// overlay that is off.
std::atomic<S32> s_s32SelectedIndexBase{0};
std::atomic<S32> s_s32SelectedIndexOverlay{0};
std::atomic<S32> s_s32SelectedIndexOverlayR{0};
std::atomic<S32> s_s32GroupIndexBase{0};
std::atomic<S32> s_s32GroupIndexOverlay{0};
std::atomic<S32> s_s32GroupIndexOverlayR{0};
// Set when the user picks a layer or "OFF" from a list; values that arrive by database mail leave
// these flags alone.
std::atomic<BOOLEAN> s_bManualBase{FALSE};
std::atomic<BOOLEAN> s_bManualOverlay{FALSE};
std::atomic<BOOLEAN> s_bManualOverlayR{FALSE};

namespace {

constexpr FOURCHARID kCLMB = MAKE_FOURCHARID('C', 'L', 'M', 'B');
constexpr FOURCHARID kCLMO = MAKE_FOURCHARID('C', 'L', 'M', 'O');
constexpr FOURCHARID kCLRO = MAKE_FOURCHARID('C', 'L', 'R', 'O');
constexpr FOURCHARID kCLGB = MAKE_FOURCHARID('C', 'L', 'G', 'B');
constexpr FOURCHARID kCLGO = MAKE_FOURCHARID('C', 'L', 'G', 'O');
constexpr FOURCHARID kCLGR = MAKE_FOURCHARID('C', 'L', 'G', 'R');
constexpr FOURCHARID kCMNU = MAKE_FOURCHARID('C', 'M', 'N', 'U');

constexpr char kOff[] = "OFF";

constexpr CHART_SELECT_LISTS kLayerList = {
    .groups = U_CHART_GENERIC_u32GetMapPickerGroups,
    .lakeName = U_CHART_GENERIC_pGetMapPickerLakeName,
    .numberLayers = U_CHART_GENERIC_u32NumberLayers,
    .getLayers = U_CHART_GENERIC_vGetMapPickerLayers,
};
// Every list query goes through this pointer, so a test can replace all four functions at once.
std::atomic<const CHART_SELECT_LISTS*> s_pLists{&kLayerList};
const CHART_SELECT_LISTS& lists() { return *s_pLists.load(); }

void fatal(const char* pcText) {
  ERROR_error(__FILE__, __LINE__, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

void good_click() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Visible rows of a list whose top line stands `top` pixels up for the menu
// row m; a list always shows at least its selected row.
U32 rows_below(S32 top, S32 m) {
  // The division drops a partly visible row. With top 438 and menu row 2, 438 - 108 = 330 pixels
  // are shared out; with menu row 9 the result is -48 pixels, which the next line turns into one
  // row.
  const S32 r = (top - 54 * m) / CHART_SELECT_ROW_HEIGHT;
  return r > 0 ? static_cast<U32>(r) : 1U;
}

U32 smaller(U32 a, U32 b) { return a < b ? a : b; }

// The layer list is open: its array holds records the keys may walk.
bool layer_list_open() { return s_bLayersReady.load() != FALSE && s_pAvailableLayers != nullptr && s_u32NumLayers > 0; }

// The pick of the open list: 'CLMB' for the base list, 'CLRO' for the
// overlay list of the express menu, else 'CLMO'.
S32 current_pick() {
  // The base flag is tested first because s_bExpress keeps its value from the last overlay opening
  // and means nothing while the base list is open.
  if (s_bBaseMenuUp.load() != FALSE) return s_s32SelectedIndexBase.load();
  return s_bExpress.load() != FALSE ? s_s32SelectedIndexOverlayR.load() : s_s32SelectedIndexOverlay.load();
}

// T_CHART_SELECT_vAddLake: one item at the end of the lake list.
CS_LLItem* add_lake(const char* pcName, U32 u32Layers, S32 s32Grouping) {
  auto* p = static_cast<CS_LLItem*>(H_MEMORY_pvMalloc(sizeof(CS_LLItem)));
  if (p == nullptr) return nullptr;
  // The zeroed record also gives the new last item a null pNextItem, which ends the list walks.
  std::memset(p, 0, sizeof *p);
  U_WSTRING_vAscii2Unicode(p->cLakeName, pcName, CHART_SELECT_LAKE_NAME_CHARS, FALSE);
  p->u32NumLayers = u32Layers;
  p->s32Grouping = s32Grouping;
  if (s_pLakeListTail == nullptr) {
    s_pLakeListHead = p;
  } else {
    s_pLakeListTail->pNextItem = p;
  }
  s_pLakeListTail = p;
  return p;
}

// Rows count from 1; a row of 0 or one past the end gives nullptr.
CS_LLItem* lake_at_row(S32 s32Row) {
  S32 k = 1;
  for (CS_LLItem* p = s_pLakeListHead; p != nullptr; p = p->pNextItem, ++k) {
    if (k == s32Row) return p;
  }
  return nullptr;
}

void free_lakes() {
  CS_LLItem* p = s_pLakeListHead;
  while (p != nullptr) {
    // The link has to be read before its item is freed.
    CS_LLItem* next = p->pNextItem;
    H_MEMORY_vFree(p);
    p = next;
  }
  s_pLakeListHead = nullptr;
  s_pLakeListTail = nullptr;
  // The selected item points into the list just freed, so it must be cleared with it.
  s_pSelectedLLItem = nullptr;
}

// The layer list closes: array freed, not ready, selection back on 0.
void free_layers() {
  if (s_pAvailableLayers != nullptr) H_MEMORY_vFree(s_pAvailableLayers);
  s_pAvailableLayers = nullptr;
  s_u32NumLayers = 0;
  s_bLayersReady.store(FALSE);
  // The lake list is left untouched, so closing the layers can lead back to it. The index returns
  // to 0 because the next lake may have fewer layers.
  s_s32LayerIndex = 0;
}

// Fills a fixed text field of a layer record. The size must be at least 2, since the unsigned
// limit u32Bytes - 2 would otherwise wrap to a huge value.
void write_wide(char* pDest, U32 u32Bytes, const char* pcNarrow) {
  std::memset(pDest, 0, u32Bytes);
  U_WSTRING_vAscii2Unicode(pDest, pcNarrow, u32Bytes - 2, FALSE);
}

// Registers the draw function and two key groups, the cursor keys separately because they need
// other flags. close_lists is the counterpart that gives all of this back.
void take_keys_and_layer() {
  U_VIEW_bRegisterLayer(T_CHART_SELECT_vDrawMasterList, NAV_CHART_SELECT_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  U_KEYBOARD_bRegisterKeys(M_CHART_SELECT, CHART_SELECT_KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(M_CHART_SELECT, CHART_SELECT_CURSOR_KEYS, KEY_DOWN, TRUE, TRUE, CURSOR_4,
                           REGISTER_DIALOG_BOX);
}

// Both lists close: keys and layer given back, everything freed.
void close_lists() {
  // Keys and drawing layer are given back before the memory behind them is freed.
  U_KEYBOARD_bUnregisterKeys(M_CHART_SELECT, CHART_SELECT_KEYS_RELEASED);
  U_VIEW_bUnRegisterLayer(NAV_CHART_SELECT_LAYER);
  MutexGuard guard(RES_CHART_SELECT_MENU);
  T_CHART_SELECT_vCleanUp();
  s_bBaseMenuUp.store(FALSE);
  s_bOverlayMenuUp.store(FALSE);
}

// Keeps the row number and the item pointer in step; both should change through here, as the East
// key uses the pointer and the North and South keys use the row.
void select_lake_row(S32 s32Row) {
  s_s32LakeListIndex = s32Row;
  s_pSelectedLLItem = lake_at_row(s32Row);
}

// The last step of a successful opening, called after the mutex is released. The lists must be
// complete by now, because keys and drawing can reach them from here on.
void opened(const char* pcFunction) {
  s_bLakesReady.store(TRUE);
  log_me("[%d]%s; s_u32MaxLayersOnScreen = %d, s_u32MaxLakesOnScreen = %d", __LINE__, pcFunction,
         static_cast<int>(s_u32MaxLayersOnScreen), static_cast<int>(s_u32MaxLakesOnScreen));
  take_keys_and_layer();
}

// No group of the chart-select lists has a name: nothing to show, the lists
// stay closed.
bool no_lakes(const char* pcFunction) {
  if (s_pLakeListHead != nullptr) return false;
  // The opening action raised its menu flag before building, so it is taken back here. The caller
  // then returns before opened(), and neither keys nor layer are registered.
  s_bBaseMenuUp.store(FALSE);
  s_bOverlayMenuUp.store(FALSE);
  log_me("[%d]%s: no lake to show", __LINE__, pcFunction);
  return true;
}

// Copies database values into the atomics. An open list does not move its selection for them; the
// next opening or the next opened lake reads them when it looks for its starting row.
void handle_new_data(const MESSAGE_NEW_DATA* m) {
  static const char kFn[] = "T_CHART_SELECT_vHandleNewData";
  const S32 v = m->dbValue.s32Val;
  switch (m->FourCharId) {
    case kCLGB:
      s_s32GroupIndexBase.store(v);
      log_me("[%d]%s: s_s32GroupIndexBase %d", __LINE__, kFn, v);
      break;
    case kCLMB:
      s_s32SelectedIndexBase.store(v);
      log_me("[%d]%s: s_s32SelectedIndexBase %d", __LINE__, kFn, v);
      break;
    case kCLGO:
      s_s32GroupIndexOverlay.store(v);
      log_me("[%d]%s: s_s32GroupIndexOverlay %d", __LINE__, kFn, v);
      break;
    case kCLMO:
      s_s32SelectedIndexOverlay.store(v);
      log_me("[%d]%s: s_s32SelectedIndexOverlay %d", __LINE__, kFn, v);
      break;
    case kCLRO:
      s_s32SelectedIndexOverlayR.store(v);
      log_me("[%d]%s: s_s32SelectedIndexOverlayR %d", __LINE__, kFn, v);
      break;
    case kCLGR:
      s_s32GroupIndexOverlayR.store(v);
      log_me("[%d]%s: s_s32GroupIndexOverlayR %d", __LINE__, kFn, v);
      break;
    case kCMNU:
      // The menu closed elsewhere: the lists count as closed, their memory
      // stays until the next opening rebuilds them.
      if (m->dbValue.u32Val == NO_MENU) {
        s_bBaseMenuUp.store(FALSE);
        s_bOverlayMenuUp.store(FALSE);
      }
      break;
    default:
      break;
  }
}

// Moves the selection by one with wrap-around and then lets the window follow. The layer list has
// priority when it is open; otherwise the lake list moves.
void handle_north_south(bool bNorth) {
  {
    MutexGuard guard(RES_CHART_SELECT_MENU);
    if (layer_list_open()) {
      const S32 last = static_cast<S32>(s_u32NumLayers) - 1;
      S32 i = s_s32LayerIndex + (bNorth ? -1 : 1);
      // With 5 layers, North from index 0 gives -1 and wraps to 4, and South from 4 gives 5 and
      // wraps to 0.
      if (i < 0) i = last;
      if (i > last) i = 0;
      s_s32LayerIndex = i;
      T_CHART_SELECT_vFindTopAndBottom(FALSE, FALSE, static_cast<U32>(i));
    } else if (s_u32NumGroups > 0) {
      const S32 last = static_cast<S32>(s_u32NumGroups);
      S32 r = s_s32LakeListIndex + (bNorth ? -1 : 1);
      // The same wrap for rows counted from 1: with 3 lakes, North from row 1 gives 0 and wraps to
      // 3.
      if (r < 1) r = last;
      if (r > last) r = 1;
      select_lake_row(r);
      T_CHART_SELECT_vFindTopAndBottom(TRUE, FALSE, static_cast<U32>(r));
    }
  }
  good_click();
}

// Goes back one level: an open layer list closes to the lake list, and a lake list closes
// altogether.
void handle_west() {
  MutexGuard guard(RES_CHART_SELECT_MENU);
  if (s_pAvailableLayers != nullptr || s_bLayersReady.load() != FALSE) {
    free_layers();
    // With a single lake the layers were opened directly and there is no lake list to return to,
    // so this case falls through and closes everything.
    if (s_u32NumGroups > 1) return;
  }
  close_lists();
}

// Steps back by the same rule as the West key, but confirms with a key click.
void handle_exit() {
  MutexGuard guard(RES_CHART_SELECT_MENU);
  if (s_pAvailableLayers != nullptr || s_bLayersReady.load() != FALSE) {
    free_layers();
    if (s_u32NumGroups > 1) {
      good_click();
      return;
    }
  }
  close_lists();
  good_click();
}

void handle_keys(const MSG_KEY_CHANGE* k) {
  static const char kFn[] = "T_CHART_SELECT_vHandleKeys";
  // A cursor event with any other direction value skips this block and ends at the bad click
  // below.
  if (k->key == KEY_BIT_CURSOR &&
      (k->cursor == CURSOR_NORTH || k->cursor == CURSOR_SOUTH || k->cursor == CURSOR_EAST || k->cursor == CURSOR_WEST)) {
    switch (k->cursor) {
      case CURSOR_NORTH:
        handle_north_south(true);
        break;
      case CURSOR_SOUTH:
        handle_north_south(false);
        break;
      case CURSOR_EAST:
        T_CHART_SELECT_vHandleCursorKeyEast();
        break;
      default:
        handle_west();
        break;
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  if (k->key == KEY_BIT_INFO) {
    bool selected;
    {
      MutexGuard guard(RES_CHART_SELECT_MENU);
      // This lock is released before the East handler takes its own. The handler tests the lists
      // again, so a list that closes in between is not used.
      selected = layer_list_open() || s_pSelectedLLItem != nullptr;
    }
    if (selected) {
      T_CHART_SELECT_vHandleCursorKeyEast();
    } else {
      bad_click();
    }
    return;
  }
  if (k->key == KEY_BIT_EXIT) {
    handle_exit();
    return;
  }
  log_me("[%d]%s: received %d\n", __LINE__, kFn, static_cast<int>(k->key));
  // Only the press sounds the bad click; the release of the same key stays silent.
  if (k->state == KEY_DOWN) bad_click();
}

}  // namespace

// ---- The task ----

void T_CHART_SELECT_vInit() {
  // A result other than FALSE is treated as the mailbox item already having an owner, which ends
  // in a reset.
  if (H_DATABASE_bUpdateEverythingU32(CHART_SELECT_MAILBOX_ITEM, M_CHART_SELECT, P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    fatal("Somebody else registered the MapPicker Mailbox");
  }
  // The ids in these two loops are the ones handle_new_data has cases for; an id added there needs
  // a registration here as well.
  for (FOURCHARID id : {kCLMB, kCLMO, kCLRO}) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_CHART_SELECT, TRUE, FALSE, FALSE);
  }
  for (FOURCHARID id : {kCLGB, kCLGO, kCLGR, kCMNU}) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_CHART_SELECT, TRUE, FALSE, TRUE);
  }
}

// Dispatches one mail and then releases it. The caller must not touch the message afterwards, and
// handlers must copy what they want to keep. A null message returns early, as there is nothing to
// release.
void T_CHART_SELECT_vHandleMessage(GENERIC_MESSAGE* pMessage) {
  if (pMessage == nullptr) return;
  switch (pMessage->Cmd) {
    case CMD_ID_NEW_DATA:
      handle_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_KEY_CHANGE:
      handle_keys(reinterpret_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_SHUTDOWN: {
      MutexGuard guard(RES_CHART_SELECT_MENU);
      T_CHART_SELECT_vCleanUp();
      break;
    }
    default:
      break;
  }
  H_MEMORY_vDumpMail(&pMessage->msghdr);
}

// Waits once and then empties the mailbox, so several mails behind one signal are all handled. A
// signal left over from mail already taken only causes an empty pass.
void T_CHART_SELECT_vServeOneEvent() {
  L_SEMA_Wait(SEMA_MBOX_MAPPICKER);
  while (MsgHeader* m = L_MBOX_Receive(M_CHART_SELECT)) {
    T_CHART_SELECT_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
  }
}

void T_CHART_SELECT_vMain() {
  T_CHART_SELECT_vInit();
  for (;;) T_CHART_SELECT_vServeOneEvent();
}

// ---- Menu actions ----

void T_CHART_SELECT_vSetupMenuBase() {
  static const char kFn[] = "T_CHART_SELECT_vSetupMenuBase";
  const S32 m = T_MENU_s32GetMenuIndex();
  // The list source is asked before the mutex is taken.
  const U32 n = lists().groups();
  {
    MutexGuard guard(RES_CHART_SELECT_MENU);
    // Frees what an earlier opening left behind, including lists whose menu was closed by a kCMNU
    // mail, and sets the group count back to 0 for the counting loop below.
    T_CHART_SELECT_vCleanUp();
    s_u32MaxLakesOnScreen = rows_below(438, m);
    s_u32MaxLayersOnScreen = rows_below(430, m);
    s_u32MaxLayersAllowedOnScreen = s_u32MaxLayersOnScreen;
    // The flag must be set before the windows are worked out: T_CHART_SELECT_vFindTopAndBottom
    // looks for the current pick only while a menu is up, and the flag tells it which pick to use.
    s_bBaseMenuUp.store(TRUE);
    s_bOverlayMenuUp.store(FALSE);
    s_bLakesReady.store(FALSE);
    // Zero groups also come this way. Name 0 is then still asked for, and a null name leaves the
    // list empty for no_lakes to catch.
    if (n < 2) {
      const char* name = lists().lakeName(0);
      if (name != nullptr) {
        CS_LLItem* lake = add_lake(name, lists().numberLayers(0), 0);
        if (lake != nullptr) {
          s_u32NumGroups = 1;
          select_lake_row(1);
          T_CHART_SELECT_vBuildLayerList(0, lake->u32NumLayers);
          // T_CHART_SELECT_vBuildLayerList does not set the ready flag itself; without this line
          // the keys would not treat the layer list as open.
          if (s_pAvailableLayers != nullptr) s_bLayersReady.store(TRUE);
          if (s_u32NumLayers > s_u32MaxLayersOnScreen) {
            // A list that does not fit is measured again from 406 instead of 430, 24 pixels less,
            // so it may show fewer rows than first worked out.
            s_u32MaxLayersOnScreen = rows_below(406, m);
            s_u32MaxLayersAllowedOnScreen = s_u32MaxLayersOnScreen;
          } else {
            s_u32MaxLayersOnScreen = s_u32NumLayers;
          }
          T_CHART_SELECT_vFindTopAndBottom(FALSE, TRUE, 0);
        }
      }
    } else {
      for (U32 g = 0; g < n; ++g) {
        const char* name = lists().lakeName(g);
        if (name != nullptr) add_lake(name, lists().numberLayers(g), static_cast<S32>(g));
      }
      // Counts the items really in the list, since groups without a name are skipped and an
      // allocation can fail: 4 groups with one unnamed give 3 rows. The width step needs this
      // count, as it does nothing for a count of 1 or less.
      for (CS_LLItem* p = s_pLakeListHead; p != nullptr; p = p->pNextItem) ++s_u32NumGroups;
      if (s_u32NumGroups > s_u32MaxLakesOnScreen) {
        s_u32MaxLakesOnScreen = rows_below(406, m);
      } else {
        s_u32MaxLakesOnScreen = s_u32NumGroups;
      }
      select_lake_row(1);
      // The initial call moves the selection from row 1 to the lake of the stored group, if that
      // lake is in the list.
      T_CHART_SELECT_vFindTopAndBottom(TRUE, TRUE, 0);
      T_CHART_SELECT_vFindMenuWidth(TRUE);
    }
    if (no_lakes(kFn)) return;
  }
  opened(kFn);
}

// Opens the overlay lists for the main or the express menu; bExpress decides which overlay pick
// later key presses change. Unlike the base list, these have a fixed row limit and offer an "OFF"
// entry.
void T_CHART_SELECT_vSetupMenuOverlay(BOOLEAN bExpress) {
  static const char kFn[] = "T_CHART_SELECT_vSetupMenuOverlay";
  const U32 n = lists().groups();
  {
    MutexGuard guard(RES_CHART_SELECT_MENU);
    T_CHART_SELECT_vCleanUp();
    s_u32MaxLakesOnScreen = CHART_SELECT_OVERLAY_ROWS;
    s_u32MaxLayersOnScreen = CHART_SELECT_OVERLAY_ROWS;
    s_u32MaxLayersAllowedOnScreen = CHART_SELECT_OVERLAY_ROWS;
    s_bOverlayMenuUp.store(TRUE);
    s_bBaseMenuUp.store(FALSE);
    // This must be set before any layer list is built or windowed, because both steps use it to
    // choose between the two overlay picks.
    s_bExpress.store(bExpress);
    s_bLakesReady.store(FALSE);
    if (n < 2) {
      const char* name = lists().lakeName(0);
      CS_LLItem* lake = name != nullptr ? add_lake(name, lists().numberLayers(0), 0) : nullptr;
      if (lake != nullptr) {
        s_u32NumGroups = 1;
        select_lake_row(1);
        T_CHART_SELECT_vBuildLayerList(0, lake->u32NumLayers);
        // An "OFF" record in front of the lake's layers.
        auto* grown = static_cast<LAYERINFONODE*>(
            H_MEMORY_pvRealloc(s_pAvailableLayers, static_cast<U32>(sizeof(LAYERINFONODE) * (s_u32NumLayers + 1))));
        if (grown != nullptr) {
          // Copies from the end so that no record is overwritten before it has moved: with 3
          // layers, 2 goes to 3, 1 to 2 and 0 to 1, which frees slot 0.
          for (U32 i = s_u32NumLayers; i > 0; --i) grown[i] = grown[i - 1];
          LAYERINFONODE& off = grown[0];
          // As an unsigned value -1 is 0xFFFFFFFF, and a stored pick of -1 casts to the same
          // number. That is how the search for the current pick finds "OFF" when the overlay is
          // off.
          off.u32Index = static_cast<U32>(-1);
          off.s32GroupIndex = -1;
          write_wide(off.cLakeName, sizeof off.cLakeName, kOff);
          write_wide(off.cLayerName, sizeof off.cLayerName, kOff);
          write_wide(off.cLayerDescriptor, sizeof off.cLayerDescriptor, kOff);
          s_pAvailableLayers = grown;
          ++s_u32NumLayers;
          // The lake's own count follows the array, which now holds one record more than the list
          // source reported.
          ++lake->u32NumLayers;
          // Measured again because the width found while building did not include the "OFF"
          // record.
          T_CHART_SELECT_vFindMenuWidth(FALSE);
        }
        if (s_pAvailableLayers != nullptr) s_bLayersReady.store(TRUE);
        s_u32MaxLayersOnScreen = smaller(CHART_SELECT_OVERLAY_ROWS, s_u32NumLayers);
        T_CHART_SELECT_vFindTopAndBottom(FALSE, TRUE, 0);
      }
    } else {
      // Zero layers make the East key switch the overlay off instead of opening a list, and group
      // -1 lets this row be preselected when the stored group is -1.
      add_lake(kOff, 0, -1);
      for (U32 g = 0; g < n; ++g) {
        const char* name = lists().lakeName(g);
        if (name != nullptr) add_lake(name, lists().numberLayers(g), static_cast<S32>(g));
      }
      for (CS_LLItem* p = s_pLakeListHead; p != nullptr; p = p->pNextItem) ++s_u32NumGroups;
      s_u32MaxLakesOnScreen = smaller(CHART_SELECT_OVERLAY_ROWS, s_u32NumGroups);
      select_lake_row(1);
      T_CHART_SELECT_vFindTopAndBottom(TRUE, TRUE, 0);
      // The overlay lake list needs its width as much as the base one.
      T_CHART_SELECT_vFindMenuWidth(TRUE);
    }
    if (no_lakes(kFn)) return;
  }
  opened(kFn);
}

void T_CHART_SELECT_vSetupMenuOverlayMain() { T_CHART_SELECT_vSetupMenuOverlay(FALSE); }
void T_CHART_SELECT_vSetupMenuOverlayExpress() { T_CHART_SELECT_vSetupMenuOverlay(TRUE); }

// ---- Questions ----

BOOLEAN T_CHART_SELECT_bIsLayerListUp() {
  // Also TRUE while only the lake list is showing; it tells that either menu is up, not that
  // layers are loaded.
  return s_bBaseMenuUp.load() != FALSE || s_bOverlayMenuUp.load() != FALSE ? TRUE : FALSE;
}

// Frees both lists and resets the readiness flags, the group count and the lake row. The menu-up
// flags, picks and windows stay, so a caller that closes the menu must clear its flags itself.
void T_CHART_SELECT_vCleanUp() {
  MutexGuard guard(RES_CHART_SELECT_MENU);
  free_lakes();
  free_layers();
  s_bLakesReady.store(FALSE);
  s_bLayersReady.store(FALSE);
  s_u32NumGroups = 0;
  s_s32LakeListIndex = 1;
}

BOOLEAN T_CHART_SELECT_bIsManual(U32 eLayer) {
  switch (eLayer) {
    case CHART_SELECT_BASE:
      return s_bManualBase.load();
    case CHART_SELECT_OVERLAY:
      return s_bManualOverlay.load();
    case CHART_SELECT_OVERLAY_RIGHT:
      return s_bManualOverlayR.load();
    default:
      return FALSE;
  }
}

// Clears one manual mark and keeps the pick itself; an unknown layer value changes nothing.
void T_CHART_SELECT_vResetManual(U32 eLayer) {
  switch (eLayer) {
    case CHART_SELECT_BASE:
      s_bManualBase.store(FALSE);
      break;
    case CHART_SELECT_OVERLAY:
      s_bManualOverlay.store(FALSE);
      break;
    case CHART_SELECT_OVERLAY_RIGHT:
      s_bManualOverlayR.store(FALSE);
      break;
    default:
      break;
  }
}

// ---- Inner steps ----

void T_CHART_SELECT_vFindTopAndBottom(BOOLEAN bLake, BOOLEAN bInitial, U32 u32Index) {
  MutexGuard guard(RES_CHART_SELECT_MENU);
  if (bLake != FALSE) {
    const S32 rows = static_cast<S32>(s_u32MaxLakesOnScreen);
    S32 row = static_cast<S32>(u32Index);
    if (bInitial != FALSE) {
      const S32 group =
          s_bBaseMenuUp.load() != FALSE ? s_s32GroupIndexBase.load() : s_s32GroupIndexOverlay.load();
      // Row 1 stands when no lake has the stored group.
      row = 1;
      S32 k = 1;
      for (CS_LLItem* p = s_pLakeListHead; p != nullptr; p = p->pNextItem, ++k) {
        if (p->s32Grouping == group) {
          select_lake_row(k);
          row = k;
          break;
        }
      }
    }
    if (row == 0) {
      s_s32LakeBottomIndex = 0;
      s_s32LakeTopIndex = 1 - rows;
    } else if (row > rows) {
      // Past the first page the selected row is the bottom one: with 5 rows, row 7 shows 3 to 7
      // and North to row 6 shows 2 to 6. Rows 1 to 5 show the window 1 to 5.
      s_s32LakeBottomIndex = row;
      s_s32LakeTopIndex = row - rows + 1;
    } else {
      s_s32LakeTopIndex = 1;
      s_s32LakeBottomIndex = rows;
    }
    return;
  }
  const S32 rows = static_cast<S32>(s_u32MaxLayersOnScreen);
  S32 index = static_cast<S32>(u32Index);
  // Without an open menu or an array there is no pick to look for, and the window starts at the
  // first layer.
  bool window_at_start = T_CHART_SELECT_bIsLayerListUp() == FALSE || s_pAvailableLayers == nullptr;
  if (!window_at_start && bInitial != FALSE) {
    const U32 pick = static_cast<U32>(current_pick());
    // Assume the pick is not in this lake, as happens when it belongs to another one; a match
    // below takes this back.
    window_at_start = true;
    const auto* layers = s_pAvailableLayers;
    for (U32 i = 0; i < s_u32NumLayers; ++i) {
      // Compares the layer's own index, then selects its position: a pick of 12 found in the third
      // record selects index 2.
      if (layers[i].u32Index == pick) {
        s_s32LayerIndex = static_cast<S32>(i);
        index = static_cast<S32>(i);
        window_at_start = false;
        break;
      }
    }
  }
  // The zero-based form of the lake window: with 5 rows, index 4 still fits in 0 to 4, while index
  // 7 gives 3 to 7.
  if (!window_at_start && index > rows - 1) {
    s_s32LayerBottomIndex = index;
    s_s32LayerTopIndex = index - rows + 1;
  } else {
    s_s32LayerTopIndex = 0;
    s_s32LayerBottomIndex = rows - 1;
  }
}

// Finds the width of the widest text plus a margin, starting from the minimum width. The text is
// measured with the bold17 font, so the result depends on that font.
void T_CHART_SELECT_vFindMenuWidth(BOOLEAN bLake) {
  MutexGuard guard(RES_CHART_SELECT_MENU);
  const FONT_DEF* measure = menu_draw::bold17();
  if (bLake != FALSE) {
    if (s_u32NumGroups <= 1) return;
    U32 width = CHART_SELECT_MIN_WIDTH;
    bool too_wide = false;
    for (const CS_LLItem* p = s_pLakeListHead; p != nullptr; p = p->pNextItem) {
      const U32 need = static_cast<U32>(menu_draw::text_width(measure, p->cLakeName)) + CHART_SELECT_LAKE_MARGIN;
      if (need > CHART_SELECT_MAX_LAKE_WIDTH) too_wide = true;
      if (need > width) width = need;
    }
    // One name over the limit sends the whole lake list back to the minimum width rather than to
    // the limit. The layer list below has no upper limit.
    s_u32ActualLakeMenuWidth = too_wide ? CHART_SELECT_MIN_WIDTH : width;
    return;
  }
  // Measured whenever there are layers: the express menu's overlay list
  // counts as closed as soon as the express menu goes, and still shows them.
  if (s_pAvailableLayers == nullptr) return;
  U32 width = CHART_SELECT_MIN_WIDTH;
  const auto* layers = s_pAvailableLayers;
  for (U32 i = 0; i < s_u32NumLayers; ++i) {
    const U32 need =
        static_cast<U32>(menu_draw::text_width(measure, layers[i].cLayerDescriptor)) + CHART_SELECT_LAYER_MARGIN;
    if (need > width) width = need;
  }
  s_u32ActualLayerMenuWidth = width;
}

// Fills the layer array for one lake, reusing the old block if there is one. It leaves the ready
// flag to the caller, who must check s_pAvailableLayers first, because a failed allocation or the
// "OFF" lake can leave no array.
void T_CHART_SELECT_vBuildLayerList(U32 u32Grouping, U32 u32Layers) {
  static const char kFn[] = "T_CHART_SELECT_vBuildLayerList";
  MutexGuard guard(RES_CHART_SELECT_MENU);
  if (u32Layers == 0) {
    // The "OFF" lake: the overlay of the open list's pane goes off.
    if (s_bExpress.load() != FALSE) {
      s_bManualOverlayR.store(TRUE);
      // Both the database and the local copies get -1, so the next opening finds the overlay off
      // even before any mail about it is handled.
      H_DATABASE_bUpdateValueS32(kCLRO, -1, P_NORMAL);
      s_s32GroupIndexOverlayR.store(-1);
      s_s32SelectedIndexOverlayR.store(-1);
    } else {
      s_bManualOverlay.store(TRUE);
      H_DATABASE_bUpdateValueS32(kCLMO, -1, P_NORMAL);
      s_s32GroupIndexOverlay.store(-1);
      s_s32SelectedIndexOverlay.store(-1);
    }
    free_layers();
    return;
  }
  auto* grown = static_cast<LAYERINFONODE*>(
      H_MEMORY_pvRealloc(s_pAvailableLayers, static_cast<U32>(sizeof(LAYERINFONODE) * u32Layers)));
  // The array and its count are left unchanged together, so the count still matches the records.
  if (grown == nullptr) return;
  // A list the chart-select lists cannot fill shows empty rows, never old
  // records.
  std::memset(static_cast<void*>(grown), 0, sizeof(LAYERINFONODE) * u32Layers);
  s_pAvailableLayers = grown;
  s_u32NumLayers = u32Layers;
  // A failure is only logged; the list keeps its length and shows the zeroed records.
  if (lists().getLayers(grown, u32Grouping, u32Layers) == FALSE) {
    log_me("[%d]%s: unable to build layer list", __LINE__, kFn);
  }
  T_CHART_SELECT_vFindMenuWidth(FALSE);
}

// Acts on the selection: with layers open it stores the selected layer as the pick and leaves the
// list open, otherwise it opens the layers of the selected lake. The Info key comes here too.
void T_CHART_SELECT_vHandleCursorKeyEast() {
  static const char kFn[] = "T_CHART_SELECT_vHandleCursorKeyEast";
  {
    MutexGuard guard(RES_CHART_SELECT_MENU);
    if (layer_list_open()) {
      // An index outside the array falls back to the first record, so the access below stays in
      // range.
      const S32 i = s_s32LayerIndex >= 0 && static_cast<U32>(s_s32LayerIndex) < s_u32NumLayers ? s_s32LayerIndex : 0;
      const LAYERINFONODE& layer = s_pAvailableLayers[i];
      log_me("[%d]%s: index %d layer type %s lake %s", __LINE__, kFn, static_cast<int>(layer.u32Index),
             layer.cLayerName, layer.cLakeName);
      // The "OFF" record's 0xFFFFFFFF becomes -1 here, the value that means no overlay.
      const S32 pick = static_cast<S32>(layer.u32Index);
      if (s_bBaseMenuUp.load() != FALSE) {
        s_bManualBase.store(TRUE);
        // The local copy changes at once, so the current pick is right without waiting for
        // database mail.
        s_s32SelectedIndexBase.store(pick);
        H_DATABASE_bUpdateValueU32(kCLMB, layer.u32Index, P_NORMAL);
        s_s32GroupIndexBase.store(layer.s32GroupIndex);
      } else if (s_bExpress.load() != FALSE) {
        s_bManualOverlayR.store(TRUE);
        s_s32SelectedIndexOverlayR.store(pick);
        H_DATABASE_bUpdateValueS32(kCLRO, pick, P_NORMAL);
        s_s32GroupIndexOverlayR.store(layer.s32GroupIndex);
      } else {
        s_bManualOverlay.store(TRUE);
        s_s32SelectedIndexOverlay.store(pick);
        H_DATABASE_bUpdateValueS32(kCLMO, pick, P_NORMAL);
        s_s32GroupIndexOverlay.store(layer.s32GroupIndex);
      }
    } else if (s_pSelectedLLItem != nullptr) {
      const CS_LLItem* lake = s_pSelectedLLItem;
      T_CHART_SELECT_vBuildLayerList(static_cast<U32>(lake->s32Grouping), lake->u32NumLayers);
      // After the "OFF" lake the array is gone, so this is skipped and the lake list stays in
      // view.
      if (s_pAvailableLayers != nullptr) {
        s_bLayersReady.store(TRUE);
        const U32 count = s_u32NumLayers;
        // The row number may still be that of a smaller lake. After a lake with 3 layers, one with
        // 8 is over 3, so the room is worked out again: space for 6 gives 6 rows, space for 10
        // gives 8.
        if (count > s_u32MaxLayersOnScreen) {
          const U32 rows = s_bBaseMenuUp.load() != FALSE ? rows_below(406, T_MENU_s32GetMenuIndex())
                                                         : CHART_SELECT_OVERLAY_ROWS;
          s_u32MaxLayersOnScreen = rows == 0 || count <= rows ? count : rows;
          s_u32MaxLayersAllowedOnScreen = s_u32MaxLayersOnScreen;
        } else {
          s_u32MaxLayersOnScreen = count;
        }
        T_CHART_SELECT_vFindTopAndBottom(FALSE, TRUE, 0);
      }
    }
  }
  good_click();
}

// Only the pointer is stored, so the table must outlive its use; nullptr brings back the built-in
// functions.
void T_CHART_SELECT_vSetListsForTests(const CHART_SELECT_LISTS* pLists) {
  s_pLists.store(pLists != nullptr ? pLists : &kLayerList);
}

// Returns the lists, windows, widths, flags and picks to their start values. It does not
// unregister keys or the drawing layer, nor change the list source set for tests.
void T_CHART_SELECT_vResetState() {
  {
    MutexGuard guard(RES_CHART_SELECT_MENU);
    T_CHART_SELECT_vCleanUp();
    s_u32MaxLakesOnScreen = 0;
    s_u32MaxLayersOnScreen = 0;
    s_u32MaxLayersAllowedOnScreen = 0;
    s_s32LakeTopIndex = 0;
    s_s32LakeBottomIndex = 0;
    s_s32LayerTopIndex = 0;
    s_s32LayerBottomIndex = 0;
    s_u32ActualLakeMenuWidth = CHART_SELECT_MIN_WIDTH;
    s_u32ActualLayerMenuWidth = CHART_SELECT_MIN_WIDTH;
  }
  s_bBaseMenuUp.store(FALSE);
  s_bOverlayMenuUp.store(FALSE);
  s_bExpress.store(FALSE);
  for (auto* v : {&s_s32SelectedIndexBase, &s_s32SelectedIndexOverlay, &s_s32SelectedIndexOverlayR,
                  &s_s32GroupIndexBase, &s_s32GroupIndexOverlay, &s_s32GroupIndexOverlayR}) {
    v->store(0);
  }
  for (auto* f : {&s_bManualBase, &s_bManualOverlay, &s_bManualOverlayR}) f->store(FALSE);
}

// View selection: next, previous and named views, run in the caller's
// thread over the view task's list under RES_VIEW_LIST.
#include <atomic>
#include <cctype>
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "ui/t_view.h"
#include "ui/t_view_state.h"

using namespace t_view;

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_view";
constexpr size_t kLongestName = 39;
std::atomic<bool> s_namesLogged{false};

bool selectable(const LAYER_ITEM* member) {
  return member->where_used == USED_BY_NONE && member->bCurrentDisplayMode != FALSE;
}

// Writes "CVEW"; false when the database refused the write (a view set at a
// stronger priority holds the item). The echo of the write is ignored by the
// view task; a write that changes nothing (or is refused) sends no echo, so
// the mark is set only for a write that changes the item.
bool write_current_view(LAYER_ID layer) {
  S32 stored = 0;
  const bool exists = H_DATABASE_bFetchS32(FOURCC("CVEW"), &stored, nullptr, nullptr) != FALSE;
  const bool changes = !exists || stored != layer;
  if (changes) s_bLocalViewUpdate.store(TRUE);
  const bool refused = H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), layer, P_NORMAL) != FALSE;
  if (refused && changes) s_bLocalViewUpdate.store(FALSE);
  return !refused;
}

// Writes "CVEW" and asks for the view (RES_VIEW_LIST held). A view the
// database refuses is not shown: the view set at the stronger priority (the
// card update's screen, the in-line test's) stays on the screen.
void set_view(LAYER_ID layer) {
  log_me("[%d]%s: update CVEW to %d", __LINE__, "T_VIEWKEY_vSetBackgroundLayer", static_cast<int>(layer));
  if (!write_current_view(layer)) {
    log_me("[%d]%s: CVEW is held at a stronger priority: view %d not shown", __LINE__,
           "T_VIEWKEY_vSetBackgroundLayer", static_cast<int>(layer));
    return;
  }
  T_VIEW_vUpdateView(layer);
}

// A view the unit comes back to: one of the views the user steps through,
// not a start-up or special full-screen view.
bool may_be_wanted(LAYER_ID layer) { return layer >= NORMAL_VIEW_PRIORITIES && layer <= RADAR_VIEW_PRIORITY; }

[[noreturn]] void fatal(U32 line, const char* text) {
  ERROR_error(kSourceName, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// "CVEW" for the previous view and the shutdown save: missing or invalid is fatal.
LAYER_ID read_current_view() {
  S32 value = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchS32(FOURCC("CVEW"), &value, &valid, nullptr) == FALSE) fatal(__LINE__, "T_VIEW, no CVEW item");
  if (valid == FALSE) fatal(__LINE__, "T_VIEW, CVEW invalid");
  return static_cast<LAYER_ID>(value);
}

}  // namespace

namespace t_view {

// The view after the current one (RES_VIEW_LIST taken here).
LAYER_ID next_selectable_view() {
  MutexGuard lock(RES_VIEW_LIST);
  const LAYER_ID current = static_cast<LAYER_ID>(s_currentLayer.load());
  LAYER_ITEM* found = nullptr;
  for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr; member = member->next) {
    if (member->layer == current && member->bCurrentDisplayMode != FALSE) {
      found = member;
      break;
    }
  }
  LAYER_ID result = NO_VIEW_PRIORITY;
  bool have = false;
  if (found != nullptr) {
    for (LAYER_ITEM* member = found->next; member != nullptr && !have; member = member->next) {
      if (selectable(member)) {
        result = member->layer;
        have = true;
      }
    }
  }
  for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr && !have; member = member->next) {
    if (selectable(member)) {
      result = member->layer;
      have = true;
    }
  }
  return result;
}

void move_off_current(bool gone) {
  MutexGuard lock(RES_VIEW_LIST);
  const LAYER_ID current = static_cast<LAYER_ID>(s_currentLayer.load());
  const LAYER_ID next = next_selectable_view();
  log_me("[%d]%s: call T_VIEWKEY_vSetBackgroundLayer(%d)", __LINE__, "T_VIEW_vSetNextBackgroundLayer",
         static_cast<int>(next));
  // The first view left this way is the one chosen; the views the unit
  // moved on to meanwhile were not.
  if (gone && may_be_wanted(current) && s_wantedView.load() == NO_VIEW_PRIORITY) s_wantedView.store(current);
  set_view(next);
}

bool unit_starting() {
  U32 state = STATE_STARTUP;
  H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr);
  return state == STATE_STARTUP;
}

bool moved_to_by_itself(LAYER_ID layer) {
  if (layer == CAPTURE_REVIEW_VIEW_PRIORITY) return false;
  if (layer < STARTUP_SPLASH_VIEW_PRIORITY || layer > STARTUP_CHART_DISCLAIMER) return true;
  return unit_starting();
}

void leave_awaited_view(const LAYER_ITEM* item) {
  if (!selectable(item) || unit_starting()) return;
  const LAYER_ID current = static_cast<LAYER_ID>(s_currentLayer.load());
  if (current == NO_VIEW_PRIORITY || current == item->layer) return;
  // Only a view that is not in the list at all is awaited; a hidden one, or
  // no view, is the refresh's to leave.
  for (const LAYER_ITEM* member = s_playerHeadPointer; member != nullptr; member = member->next) {
    if (member->layer == current) return;
  }
  const LAYER_ID next = next_selectable_view();
  if (next == current || !moved_to_by_itself(next)) return;
  mark_view_changing();
  move_off_current(true);
}

void return_to_wanted(const LAYER_ITEM* item) {
  if (item->layer != s_wantedView.load()) return;
  if (item->where_used != USED_BY_NONE || item->bCurrentDisplayMode == FALSE) return;
  s_wantedView.store(NO_VIEW_PRIORITY);
  if (item->layer == static_cast<LAYER_ID>(s_currentLayer.load())) return;
  log_me("view %d registered: shown again", static_cast<int>(item->layer));
  mark_view_changing();
  set_view(item->layer);
}

}  // namespace t_view

// A change of view is one step under RES_VIEW_LIST: the view task moves off
// a view it removes while other tasks set one (the view-key task restoring
// the saved view at start), and a move computed from a current view that
// another task has just replaced would undo that task's choice. A view set
// here is chosen: the unit no longer goes back to a view it left by itself.
void T_VIEWKEY_vSetBackgroundLayer(LAYER_ID layer) {
  MutexGuard lock(RES_VIEW_LIST);
  s_wantedView.store(NO_VIEW_PRIORITY);
  set_view(layer);
}

void T_VIEW_vSetBackgroundLayer(LAYER_ID layer) {
  mark_view_changing();
  T_VIEWKEY_vSetBackgroundLayer(layer);
}

void T_VIEW_vSetNextBackgroundLayer() {
  MutexGuard lock(RES_VIEW_LIST);
  const LAYER_ID next = next_selectable_view();
  log_me("[%d]%s: call T_VIEWKEY_vSetBackgroundLayer(%d)", __LINE__, "T_VIEW_vSetNextBackgroundLayer",
         static_cast<int>(next));
  T_VIEWKEY_vSetBackgroundLayer(next);
}

LAYER_ID T_VIEW_eWantedView() { return static_cast<LAYER_ID>(s_wantedView.load()); }

void T_VIEWKEY_vSetPriorBackgroundLayer() {
  MutexGuard lock(RES_VIEW_LIST);
  const LAYER_ID current = read_current_view();
  LAYER_ID before = NO_VIEW_PRIORITY;
  {
    bool met = false;
    for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr && member->layer != current;
         member = member->next) {
      if (selectable(member)) {
        before = member->layer;
        met = true;
      }
    }
    if (!met) {
      for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr; member = member->next) {
        if (selectable(member)) before = member->layer;
      }
    }
  }
  T_VIEWKEY_vSetBackgroundLayer(before);
}

BOOLEAN T_VIEW_bIsLayerActive(LAYER_ID TargeLayer) {
  MutexGuard lock(RES_VIEW_LIST);
  BOOLEAN found = FALSE;
  for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr; member = member->next) {
    if (member->layer == TargeLayer) {
      found = TRUE;
      break;
    }
  }
  return found;
}

LAYER_ID T_VIEW_GetSelectableView(const char* selectableView) {
  const U32 language = nCurrentLanguage();
  MutexGuard lock(RES_VIEW_LIST);
  if (!s_namesLogged.exchange(true)) {
    for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr; member = member->next) {
      if (member->fcidDisplay == 0) continue;
      if (member->pString != nullptr && (*member->pString)[language] != nullptr) {
        log_me("view %d: %.39s", static_cast<int>(member->layer), (*member->pString)[language]);
      } else {
        log_me("view %d has no name", static_cast<int>(member->layer));
      }
    }
  }
  for (LAYER_ITEM* member = s_playerHeadPointer; member != nullptr; member = member->next) {
    if (member->fcidDisplay == 0) continue;
    if (member->pString == nullptr || (*member->pString)[language] == nullptr) {
      log_me("view %d has no name", static_cast<int>(member->layer));
      continue;
    }
    char name[kLongestName + 1] = {};
    std::strncpy(name, (*member->pString)[language], kLongestName);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (selectableView != nullptr && std::strcmp(name, selectableView) == 0) {
      const LAYER_ID id = member->layer;
      H_DATABASE_bUpdateValueBoolean(member->fcidDisplay, TRUE, P_NORMAL);
      return id;
    }
  }
  return UNKNOWN_VIEW;
}

// The view task's layer list: registration and removal of layers and panes.
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "ui/t_view.h"
#include "ui/t_view_state.h"
#include "ui/CViewSelectMenu.h"
#include "ui/u_menu.h"
#include "ui/u_menu_view.h"
#include "ui/ui_hooks.h"
#include "text/phrases.h"

using namespace t_view;

namespace {

constexpr U32 kViewChoiceCount = 2;
const ARRAY_OF_STRING_PTRS* const kViewChoices[kViewChoiceCount] = {&UI_Hidden, &UI_Visible};
constexpr U32 kViewChoiceValues[kViewChoiceCount] = {0, 1};

// Views whose vertical split has no position slider.
bool fixed_split(LAYER_ID layer) {
  return layer == SONAR_2D_PLUS_FLASHER_ICE_PRIORITY || layer == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY ||
         layer == CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY;
}

// Visibility and split position of a new list member (RES_VIEW_LIST held).
void take_settings(LAYER_ITEM* item) {
  if (item->fcidDisplay == 0) {
    item->bCurrentDisplayMode = TRUE;
  } else {
    DB_DATA_TYPE value{};
    DB_ATTRIBUTES attributes{};
    if (H_DATABASE_bFetch(item->fcidDisplay, &value, nullptr, &attributes) != FALSE) {
      item->bCurrentDisplayMode = static_cast<BOOLEAN>(value.u32Val & 0xFFu);
      H_DATABASE_bRegisterForDataWithConditions(item->fcidDisplay, M_VIEW, TRUE, FALSE, FALSE);
      item->pString = reinterpret_cast<const ARRAY_OF_STRING_PTRS*>(attributes.ppcText);
      U_MENU_bRegisterMainSelectorMenu(item->pString, &UI_Views, static_cast<MENU_PRIORITY>(item->layer),
                                       item->fcidDisplay, kViewChoiceCount, kViewChoices, kViewChoiceValues, M_BASIC);
      GUI_vSetViewRegisteration(static_cast<U32>(item->layer), TRUE);
    } else {
      // An item that cannot be read: the view follows its registered default
      // and has no selector in the "Views" tab.
      item->bCurrentDisplayMode = item->bDefault;
    }
  }
  if (item->fcidSplitControl != 0) {
    S32 percent = 0;
    if (H_DATABASE_bFetchS32(item->fcidSplitControl, &percent, nullptr, nullptr) != FALSE) {
      H_DATABASE_bRegisterForDataWithConditions(item->fcidSplitControl, M_VIEW, TRUE, FALSE, FALSE);
      item->s32SplitPercentage = percent;
    }
  }
}

// A further pane of the split view whose list member is `first`.
bool join_chain(LAYER_ITEM* first, LAYER_ITEM* item) {
  if (item->eSplit == SPLIT_FULL_WINDOW) return false;
  if (item->fcidSplitControl != first->fcidSplitControl) return false;
  LAYER_ITEM* last = nullptr;
  for (LAYER_ITEM* pane = first; pane != nullptr; pane = pane->pSplit) {
    if (pane->eSplit == item->eSplit || pane->eSplit == SPLIT_FULL_WINDOW) return false;
    last = pane;
  }
  last->pSplit = item;
  item->next = first->next;
  item->where_used = last->where_used;
  item->fcidDisplay = last->fcidDisplay;
  item->bDefault = last->bDefault;
  item->bCurrentDisplayMode = last->bCurrentDisplayMode;
  item->s32SplitPercentage = last->s32SplitPercentage;
  item->pString = last->pString;
  item->bHorizontalSplit = last->bHorizontalSplit;
  return true;
}

void T_VIEW_vSetupSplitControls(const LAYER_ITEM* item) {
  U_MENU_bRegisterExpressMenu(item->layer, item->eSplit);
  U_MENU_bRegisterActivePaneSelector(item->layer, item->eSplit, item->bHorizontalSplit);
  if (item->bHorizontalSplit != FALSE || !fixed_split(item->layer)) {
    U_MENU_bRegisterSplitSlider(item->layer, item->eSplit, item->fcidSplitControl, item->bHorizontalSplit);
  }
}

void remove_split_controls(const LAYER_ITEM* item) {
  U_MENU_bUnregisterHotMenuItem(&UI_Split_Position, item->layer, item->eSplit);
  U_MENU_bUnregisterHotMenuItem(&UI_Active_Pane, item->layer, item->eSplit);
}

// Points the predecessor (and all its panes) at `to`, or the head when there
// is no predecessor.
void relink(LAYER_ITEM* prev, LAYER_ITEM* to) {
  if (prev == nullptr) {
    s_playerHeadPointer = to;
    return;
  }
  for (LAYER_ITEM* pane = prev; pane != nullptr; pane = pane->pSplit) pane->next = to;
}

}  // namespace

BOOLEAN T_VIEW_bInsertLayer(MSG_REGISTER_LAYER* pMsg) {
  auto* item = static_cast<LAYER_ITEM*>(H_MEMORY_pvMalloc(sizeof(LAYER_ITEM)));
  *item = LAYER_ITEM{};
  item->layer = pMsg->layer;
  item->where_used = pMsg->where_used;
  item->pDrawFunction = pMsg->pDrawFunction;
  item->fcidDisplay = pMsg->fcidDisplayFlag;
  item->bDefault = pMsg->bDisplay;
  item->pPlaybackString = pMsg->pPlaybackString;
  item->pSimString = pMsg->pSimString;
  item->pPOSString = pMsg->pPOSString;
  item->user = pMsg->user;
  item->fcidSplitControl = pMsg->fcidSplitControl;
  item->eSplit = pMsg->eLocation;
  item->bHorizontalSplit = pMsg->bHorizontalSplit;

  bool accepted = true;
  {
    MutexGuard lock(RES_VIEW_LIST);
    LAYER_ITEM* prev = nullptr;
    LAYER_ITEM* cur = s_playerHeadPointer;
    while (cur != nullptr && cur->layer < item->layer) {
      prev = cur;
      cur = cur->next;
    }
    if (cur != nullptr && cur->layer == item->layer) {
      accepted = join_chain(cur, item);
    } else {
      item->next = cur;
      relink(prev, item);
      take_settings(item);
      return_to_wanted(item);
      leave_awaited_view(item);
    }
    if (accepted && item->eSplit != SPLIT_FULL_WINDOW) T_VIEW_vSetupSplitControls(item);
  }
  if (!accepted) H_MEMORY_vFree(item);
  return accepted ? TRUE : FALSE;
}

BOOLEAN T_VIEW_bRemoveLayer(LAYER_ID layer, SPLIT_WINDOW_TYPE eLocation) {
  MutexGuard lock(RES_VIEW_LIST);
  LAYER_ITEM* prev = nullptr;
  LAYER_ITEM* member = s_playerHeadPointer;
  while (member != nullptr && member->layer != layer) {
    prev = member;
    member = member->next;
  }
  if (member == nullptr) {
    return FALSE;
  }
  // The current view moves on before its last pane goes (not for a view
  // that is not in the list, nor for one pane of several), and comes back
  // when its owner registers it again.
  if (layer == T_VIEW_eCurrentLayer() && member->eSplit == eLocation && member->pSplit == nullptr) {
    move_off_current(true);
  }

  LAYER_ITEM* removed = nullptr;
  if (member->eSplit == eLocation) {
    removed = member;
    if (member->pSplit != nullptr) {
      // The next pane takes the member's place; it already has its `next`.
      relink(prev, member->pSplit);
    } else {
      relink(prev, member->next);
      if (member->fcidDisplay != 0) {
        U_MENU_bUnregisterMainMenuItem(member->pString, &UI_Views);
        GUI_vSetViewRegisteration(static_cast<U32>(layer), FALSE);
      }
    }
  } else {
    for (LAYER_ITEM* pane = member; pane->pSplit != nullptr; pane = pane->pSplit) {
      if (pane->pSplit->eSplit == eLocation) {
        removed = pane->pSplit;
        pane->pSplit = removed->pSplit;
        break;
      }
    }
  }
  if (removed == nullptr) {
    return FALSE;
  }
  if (removed->eSplit != SPLIT_FULL_WINDOW) remove_split_controls(removed);
  H_MEMORY_vFree(removed);
  return TRUE;
}

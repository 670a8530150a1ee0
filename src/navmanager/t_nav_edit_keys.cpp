// The key map of every edit-layer dialog. The dispatcher (t_nav_edit.cpp)
// calls these with RES_NAV_EDIT held and requests the redraw; each one gives
// its own clicks. List moves and character steps click only on the first
// event of a press, so a held cursor key steps silently.
#include <algorithm>

#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "navmanager/navmanager_hooks.h"
#include "navmanager/t_nav_edit_priv.h"
#include "navmanager/t_nav_group_priv.h"  // pcPhrase
#include "text/phrases.h"

// Turns key presses into changes of the edit dialogs' shared selection and editor state. Each
// handler treats EXIT first, then maps the cursor to a direction and acts on the current row or
// state. The lists share the row moves and a common confirm-or-run step, and some keep an extra
// row at position -1 whose E and W change an order, page or direction. The track dialogs switch on
// their state and pass value changes to the editor hook, while the waypoint editor looks up an
// action table first and a next-state table second. The direction values also serve as column
// numbers, so DIR_NONE must be filtered out before any lookup.
nav_edit::DIRECTION nav_edit::direction(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg->key != KEY_BIT_CURSOR) return DIR_NONE;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      return DIR_N;
    case CURSOR_EAST:
      return DIR_E;
    case CURSOR_SOUTH:
      return DIR_S;
    case CURSOR_WEST:
      return DIR_W;
    default:
      return DIR_NONE;
  }
}

namespace {

using namespace nav_edit;

BOOLEAN is_exit(const MSG_KEY_CHANGE* pMsg) { return pMsg->key == KEY_BIT_EXIT ? TRUE : FALSE; }

void close_with_click() {
  T_NAV_EDIT_vResetState();
  T_NAV_EDIT_vGoodClick();
}

// ---- Lists ----

// Up one row in a list whose first row is nFirst; nTop follows.
void row_up(S32& nPosition, S32& nTop, S32 nFirst, const MSG_KEY_CHANGE* pMsg) {
  // nFirst is 0 for a plain list and -1 for one with a heading row above its items, so the same
  // test refuses to leave either kind.
  if (nPosition <= nFirst) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  --nPosition;
  // The window scrolls only when the cursor leaves its upper edge: position 5 with top 5 becomes 4
  // and 4, while position 5 with top 3 leaves the top alone. One step is enough because the
  // position moves by one.
  if (nPosition < nTop) --nTop;
  T_NAV_EDIT_vClickOnFirst(pMsg);
}

// Down one row in a list of nCount rows showing nRows; nTop follows.
void row_down(S32& nPosition, S32& nTop, U32 nCount, S32 nRows, const MSG_KEY_CHANGE* pMsg) {
  // The signed cast matters, since the position can be -1 and the count can be 0. An empty list
  // gives a last row of -1, so even the heading row cannot step down.
  if (nPosition >= static_cast<S32>(nCount) - 1) {
    T_NAV_EDIT_vBadClick();
    return;
  }
  ++nPosition;
  // The last visible row is nTop + nRows - 1. With top 0 and five rows, moving from 4 to 5 passes
  // row 4 and the top becomes 1; moving from 2 to 3 scrolls nothing.
  if (nPosition > nTop + nRows - 1) ++nTop;
  T_NAV_EDIT_vClickOnFirst(pMsg);
}

// The waypoint list and the point list both store their order under this one key, so a choice made
// in either replaces the other's.
void write_sort_order(NAV_WPT_SORT_ORDER eSortBy) { H_DATABASE_bUpdateValueU32(FOURCC("SNWS"), eSortBy, 2); }

// The waypoint list's order steps: Name, Time, Distance; a stored later
// order (the point list's categories) steps back to Time either way.
void waypoint_sort_step(DIRECTION eDir) {
  NAV_WPT_SORT_ORDER eNext;
  const NAV_WPT_SORT_ORDER eNow = s_WptSel.eSortBy;
  if (eDir == DIR_E) {
    if (eNow == NAV_WPT_SORT_BY_DISTANCE) {
      T_NAV_EDIT_vBadClick();
      return;
    }
    // Going east, Name leads to Time and Time to Distance. Distance was refused above, so the last
    // branch is reached only by a later order.
    eNext = eNow == NAV_WPT_SORT_BY_NAME
                ? NAV_WPT_SORT_BY_TIME
                : (eNow == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_DISTANCE : NAV_WPT_SORT_BY_TIME);
  } else {
    if (eNow == NAV_WPT_SORT_BY_NAME) {
      T_NAV_EDIT_vBadClick();
      return;
    }
    eNext = eNow == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_NAME : NAV_WPT_SORT_BY_TIME;
  }
  s_WptSel.eSortBy = eNext;
  write_sort_order(eNext);
  // Rebuilds the count and the index array together, as the row moves take their limit from that
  // count. The position needs no correction, because this step runs only from the order row at -1.
  T_NAV_vGetSortedWaypoints(eNext, &s_WptSel.nCount, s_au16SortedIndexes, TRUE, TRUE);
  T_NAV_EDIT_vGoodClick();
}

// The lake lists' page steps: four letter pages and "Hi-Def" on the lake-chart
// list, the letter pages alone on the fishing-data list.
void lake_page_step(DIRECTION eDir) {
  // The comparison below uses >=, so a page number past the last one is refused as well. On the
  // fishing-data list S - Z is the end; on the lake-chart list one more step reaches Hi-Def.
  const U32 u32Last = (s_bCGLakeListMode != FALSE) ? NAV_LAKELIST_SORT_BY_S_Z : NAV_LAKELIST_SORT_BY_HI_DEF;
  U32 u32Page = s_WptSel.eSortByLakeList;
  if (eDir == DIR_E) {
    if (u32Page >= u32Last) {
      T_NAV_EDIT_vBadClick();
      return;
    }
    ++u32Page;
  } else {
    if (u32Page == 0) {
      T_NAV_EDIT_vBadClick();
      return;
    }
    --u32Page;
  }
  s_WptSel.eSortByLakeList = static_cast<NAV_LAKELIST_SORT_ORDER>(u32Page);
  // The new page may hold no lakes. The cursor is on the page row at -1 whenever this runs, so a
  // count of 0 leaves no item selected and E and W still change the page.
  T_NAV_EDIT_vGetSortedLakeLists(s_WptSel.eSortByLakeList, &s_WptSel.nCount, s_au16SortedIndexes,
                                 s_bCGLakeListMode != FALSE ? 1u : 0u);
  T_NAV_EDIT_vGoodClick();
}

// ---- Editors: their operations are hooks until the editors are built ----

BOOLEAN op(NAV_EDIT_EDITOR_OP eOp) { return NAVMANAGER_hooks().editorOperation(eOp); }

// An editor operation as a confirmation action.
template <NAV_EDIT_EDITOR_OP eOp>
void op_action() {
  // Confirmation callbacks take no arguments, so the operation is fixed as a template parameter.
  // Its result is dropped here.
  op(eOp);
}

// Only styles 1 to 3 have a colour to choose. For any other value the dialogs join Style directly
// to Save and skip the Colour row in both directions.
BOOLEAN has_colour(U32 u32Style) { return (u32Style >= 1 && u32Style <= 3) ? TRUE : FALSE; }

// Every move between track states goes through here, so the character position restarts at 0
// whenever a row or value is entered.
void track_row(TRK_EDIT_STATE eState) {
  s_TrkEdit.eState = eState;
  s_TrkEdit.nPosition = 0;
  T_NAV_EDIT_vGoodClick();
}

// Separates the rows, where EXIT ends the dialog, from the value states, where EXIT in the track
// editor only returns to the row.
BOOLEAN is_track_row(TRK_EDIT_STATE eState) {
  return (eState == TRK_EDIT_NAME || eState == TRK_EDIT_VISIBILITY || eState == TRK_EDIT_STYLE ||
          eState == TRK_EDIT_COLOR || eState == TRK_EDIT_SAVE)
             ? TRUE
             : FALSE;
}

// EXIT of the two appearance dialogs: their question goes through the
// navigation task's own confirmation queue.
void appearance_exit(NAV_CONF_ACTION pSave) {
  // A state that is not a row has no edit to save or cancel, so the dialog state is simply reset.
  // On a row, the question is asked only if something changed; otherwise the cancel operation runs
  // directly.
  if (is_track_row(s_TrkEdit.eState) == FALSE) {
    T_NAV_EDIT_vResetState();
  } else if (s_TrkEdit.bDirty != FALSE) {
    T_NAV_CONF_vSetup(t_nav_group::pcPhrase(&Save_Changes), pSave, op_action<NAV_EDIT_OP_ET_CANCEL>);
    T_NAV_EDIT_vGoodClick();
  } else {
    op(NAV_EDIT_OP_ET_CANCEL);
  }
}

// The two appearance dialogs: rows only, E and W change the row's value.
struct APPEARANCE {
  // Indexed by the row, in the order given. Both dialogs pair E with the "down" operation for
  // visibility and style but with "up" for colour, so the two arrays must be kept as mirror
  // images.
  NAV_EDIT_EDITOR_OP aeEast[3];  // visibility, style, colour
  NAV_EDIT_EDITOR_OP aeWest[3];
  NAV_EDIT_EDITOR_OP eSave;
  // The track being recorded skips its style and colour rows while hidden;
  // new tracks keep them.
  BOOLEAN bHiddenSkips;
  // S and W on Save: refused (the track being recorded) or a good click.
  BOOLEAN bSaveRefusesSW;
};

constexpr APPEARANCE kCurrentTrack = {
    {NAV_EDIT_OP_ET_VISIBILITY_DOWN, NAV_EDIT_OP_ET_STYLE_DOWN, NAV_EDIT_OP_ET_COLOR_UP},
    {NAV_EDIT_OP_ET_VISIBILITY_UP, NAV_EDIT_OP_ET_STYLE_UP, NAV_EDIT_OP_ET_COLOR_DOWN},
    NAV_EDIT_OP_ECT_SAVE,
    TRUE,
    TRUE,
};
constexpr APPEARANCE kTrackDefaults = {
    {NAV_EDIT_OP_EDT_VISIBILITY_DOWN, NAV_EDIT_OP_ET_STYLE_DOWN, NAV_EDIT_OP_EDT_COLOR_UP},
    {NAV_EDIT_OP_EDT_VISIBILITY_UP, NAV_EDIT_OP_ET_STYLE_UP, NAV_EDIT_OP_EDT_COLOR_DOWN},
    NAV_EDIT_OP_EDT_SAVE,
    FALSE,
    FALSE,
};

void save_refused_or_kept(const APPEARANCE& a) {
  if (a.bSaveRefusesSW != FALSE) {
    T_NAV_EDIT_vBadClick();
  } else {
    T_NAV_EDIT_vGoodClick();
  }
}

void appearance_keys(MSG_KEY_CHANGE* pMsg, const APPEARANCE& a) {
  if (is_exit(pMsg) != FALSE) {
    // The save action needs a function pointer known at compile time, so the dialog's save
    // operation is matched to its template instance here. A further dialog with another save
    // operation would need its own branch.
    appearance_exit(a.eSave == NAV_EDIT_OP_ECT_SAVE ? op_action<NAV_EDIT_OP_ECT_SAVE>
                                                    : op_action<NAV_EDIT_OP_EDT_SAVE>);
    return;
  }
  // The state is copied once before the tests below. track_row changes the shared state, but the
  // later tests still see the old row, so one key press moves one row and cannot fall through
  // several.
  const TRK_EDIT_STATE eState = s_TrkEdit.eState;
  // Only the current-track dialog can skip rows this way. With the track hidden, S on Visibility
  // goes straight to Save and N on Save comes straight back.
  const BOOLEAN bHidden = (a.bHiddenSkips != FALSE && s_TrkEdit.bVisible == FALSE) ? TRUE : FALSE;
  // The two neighbours are worked out again on every key, because the style may have changed since
  // the last one. With style 2, S from Style reaches Colour; with style 0 it reaches Save, and N
  // from Save returns to Style.
  const TRK_EDIT_STATE eAfterStyle = has_colour(s_TrkEdit.u32Style) != FALSE ? TRK_EDIT_COLOR : TRK_EDIT_SAVE;
  const TRK_EDIT_STATE eBeforeSave = has_colour(s_TrkEdit.u32Style) != FALSE ? TRK_EDIT_COLOR : TRK_EDIT_STYLE;
  const DIRECTION eDir = direction(pMsg);
  switch (eDir) {
    case DIR_N:
      if (eState == TRK_EDIT_VISIBILITY) T_NAV_EDIT_vGoodClick();
      if (eState == TRK_EDIT_STYLE) track_row(TRK_EDIT_VISIBILITY);
      if (eState == TRK_EDIT_COLOR) track_row(TRK_EDIT_STYLE);
      if (eState == TRK_EDIT_SAVE) track_row(bHidden != FALSE ? TRK_EDIT_VISIBILITY : eBeforeSave);
      break;
    case DIR_S:
      if (eState == TRK_EDIT_VISIBILITY) track_row(bHidden != FALSE ? TRK_EDIT_SAVE : TRK_EDIT_STYLE);
      if (eState == TRK_EDIT_STYLE) track_row(eAfterStyle);
      if (eState == TRK_EDIT_COLOR) track_row(TRK_EDIT_SAVE);
      if (eState == TRK_EDIT_SAVE) save_refused_or_kept(a);
      break;
    case DIR_E:
    case DIR_W: {
      const NAV_EDIT_EDITOR_OP* pOps = eDir == DIR_E ? a.aeEast : a.aeWest;
      if (eState == TRK_EDIT_VISIBILITY || eState == TRK_EDIT_STYLE || eState == TRK_EDIT_COLOR) {
        // The row states lie two apart with a value state between them, so halving the distance
        // from Visibility gives 0, 1 and 2 for visibility, style and colour. Adding or reordering
        // states in that enumeration breaks this lookup.
        op(pOps[(eState - TRK_EDIT_VISIBILITY) / 2]);
        T_NAV_EDIT_vGoodClick();
      } else if (eState == TRK_EDIT_SAVE) {
        if (eDir == DIR_E) {
          op(a.eSave);
        } else {
          save_refused_or_kept(a);
        }
      }
      break;
    }
    default:
      break;
  }
}

// Right on an item of a list: through the caller's question when it gave
// one, else at once.
void choose(const ARRAY_OF_STRING_PTRS* pConfirmation, MESSAGEBOX_ACTION pNo, MESSAGEBOX_ACTION pYes) {
  // pNo matters only when there is a question. Without one, pYes runs at once.
  if (pConfirmation != nullptr) {
    T_NAV_EDIT_vConfirm(pConfirmation, pNo, pYes);
  } else {
    pYes();
  }
}

// A value state of the track editor: N and S change the value, E and W
// leave it for the next or its own row.
void track_value_step(DIRECTION eDir, NAV_EDIT_EDITOR_OP eUp, NAV_EDIT_EDITOR_OP eDown, TRK_EDIT_STATE eEast,
                      TRK_EDIT_STATE eWest) {
  // Callers filter out DIR_NONE first, so the else branch means E or W.
  if (eDir == DIR_N || eDir == DIR_S) {
    op(eDir == DIR_N ? eUp : eDown);
    T_NAV_EDIT_vGoodClick();
  } else {
    track_row(eDir == DIR_E ? eEast : eWest);
  }
}

// EXIT on a row of an editor: "Save Changes?" when it changed, else cancel.
void ask_or_cancel(BOOLEAN bDirty, MESSAGEBOX_ACTION pCancel, MESSAGEBOX_ACTION pSave, NAV_EDIT_EDITOR_OP eCancel) {
  // pCancel and eCancel must stand for the same operation: the first runs from the question, the
  // second directly when nothing was changed.
  if (bDirty != FALSE) {
    T_NAV_EDIT_vConfirm(&Save_Changes, pCancel, pSave);
  } else {
    op(eCancel);
  }
}

BOOLEAN is_man_overboard(const WAYPOINT& w) { return WAYPOINT_u8Status(w) == NAV_SLOT_MOB_WAYPOINT ? TRUE : FALSE; }

// Tells the rows, where EXIT leaves the editor, from the value states, where it returns to the
// row.
BOOLEAN is_waypoint_row(WPT_EDIT_STATE eState) {
  return (eState == WPT_EDIT_NAME || eState == WPT_EDIT_LAT || eState == WPT_EDIT_LON || eState == WPT_EDIT_ICON ||
          eState == WPT_EDIT_SAVE)
             ? TRUE
             : FALSE;
}

void waypoint_row(WPT_EDIT_STATE eState) {
  s_WptEdit.eState = eState;
  s_WptEdit.nPosition = 0;
  T_NAV_EDIT_vGoodClick();
}

}  // namespace

// One line per editor state in enumeration order, with columns N, E, S, W. A function here takes
// the key over completely and its result chooses the click; a null entry passes the key to the
// next-state table. On Save, for instance, E saves while N, S and W are row moves.
BOOLEAN (*const s_apAction[WPT_EDIT_STATE_COUNT][4])() = {
    /* NONE */ {nullptr, nullptr, nullptr, nullptr},
    /* NAME */ {nullptr, nullptr, nullptr, nullptr},
    /* NAME_VALUE */ {T_NAV_bEWNameUp, T_NAV_bEWNameRight, T_NAV_bEWNameDown, T_NAV_bEWNameLeft},
    /* LAT */ {nullptr, nullptr, nullptr, nullptr},
    /* LAT_VALUE */ {T_NAV_bEWLatUp, T_NAV_bEWLatRight, T_NAV_bEWLatDown, T_NAV_bEWLatLeft},
    /* LON */ {nullptr, nullptr, nullptr, nullptr},
    /* LON_VALUE */ {T_NAV_bEWLonUp, T_NAV_bEWLonRight, T_NAV_bEWLonDown, T_NAV_bEWLonLeft},
    /* ICON */ {nullptr, nullptr, nullptr, nullptr},
    /* ICON_VALUE */ {T_NAV_bEWIconUp, nullptr, T_NAV_bEWIconDown, nullptr},
    /* SAVE */ {nullptr, T_NAV_bEWSave, nullptr, nullptr},
};

// Used only where the action table has no entry; WPT_EDIT_NONE means the key does nothing. From
// Name, E enters the name value and S goes to Latitude. An entry naming its own state, such as N
// on Name, stays put with a good click. The table is not const because the key handler rewrites
// three entries for the waypoint being edited.
WPT_EDIT_STATE s_aeNextState[WPT_EDIT_STATE_COUNT][4] = {
    /* NONE */ {WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE},
    /* NAME */ {WPT_EDIT_NAME, WPT_EDIT_NAME_VALUE, WPT_EDIT_LAT, WPT_EDIT_NAME},
    /* NAME_VALUE */ {WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE},
    /* LAT */ {WPT_EDIT_NAME, WPT_EDIT_LAT_VALUE, WPT_EDIT_LON, WPT_EDIT_NAME},
    /* LAT_VALUE */ {WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE},
    /* LON */ {WPT_EDIT_LAT, WPT_EDIT_LON_VALUE, WPT_EDIT_ICON, WPT_EDIT_LAT},
    /* LON_VALUE */ {WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE, WPT_EDIT_NONE},
    /* ICON */ {WPT_EDIT_LON, WPT_EDIT_ICON_VALUE, WPT_EDIT_SAVE, WPT_EDIT_LON},
    /* ICON_VALUE */ {WPT_EDIT_NONE, WPT_EDIT_SAVE, WPT_EDIT_NONE, WPT_EDIT_ICON},
    /* SAVE */ {WPT_EDIT_ICON, WPT_EDIT_NONE, WPT_EDIT_SAVE, WPT_EDIT_ICON},
};

void T_NAV_vSelectTrackHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (is_exit(pMsg) != FALSE) {
    close_with_click();
    return;
  }
  switch (direction(pMsg)) {
    case DIR_N:
      row_up(s_TrkSel.nPosition, s_TrkSel.nTop, 0, pMsg);
      break;
    case DIR_S:
      row_down(s_TrkSel.nPosition, s_TrkSel.nTop, s_TrkSel.nCount, NAV_EDIT_PANEL_ROWS, pMsg);
      break;
    case DIR_E:
      choose(s_TrkSel.pConfirmation, T_NAV_vSTCancel, T_NAV_vSTSelect);
      break;
    case DIR_W:
      T_NAV_EDIT_vBadClick();
      break;
    default:
      break;
  }
}

void T_NAV_vCurrentTrackAppearanceHandleKeys(MSG_KEY_CHANGE* pMsg) { appearance_keys(pMsg, kCurrentTrack); }

void T_NAV_vTrackDefaultsHandleKeys(MSG_KEY_CHANGE* pMsg) { appearance_keys(pMsg, kTrackDefaults); }

void T_NAV_vEditTrackHandleKeys(MSG_KEY_CHANGE* pMsg) {
  const TRK_EDIT_STATE eState = s_TrkEdit.eState;
  // EXIT works in two levels: from a value state it goes back to that value's row and keeps the
  // change, and from a row it leaves the editor, asking first if anything changed.
  if (is_exit(pMsg) != FALSE) {
    if (is_track_row(eState) != FALSE) {
      ask_or_cancel(s_TrkEdit.bDirty, op_action<NAV_EDIT_OP_ET_CANCEL>, op_action<NAV_EDIT_OP_ET_SAVE>,
                    NAV_EDIT_OP_ET_CANCEL);
    } else if (eState == TRK_EDIT_NAME_VALUE) {
      track_row(TRK_EDIT_NAME);
    } else if (eState == TRK_EDIT_VISIBILITY_VALUE) {
      track_row(TRK_EDIT_VISIBILITY);
    } else if (eState == TRK_EDIT_STYLE_VALUE) {
      track_row(TRK_EDIT_STYLE);
    } else if (eState == TRK_EDIT_COLOR_VALUE) {
      track_row(TRK_EDIT_COLOR);
    } else {
      T_NAV_EDIT_vResetState();
    }
    return;
  }
  const DIRECTION eDir = direction(pMsg);
  // Needed before the switch, because the name operations are indexed by direction and several
  // cases treat whatever is left over as N or W.
  if (eDir == DIR_NONE) return;
  // Shared by S on the Style row and E out of the style value, so both skip Colour for a style
  // without one.
  const TRK_EDIT_STATE eAfterStyle = has_colour(s_TrkEdit.u32Style) != FALSE ? TRK_EDIT_COLOR : TRK_EDIT_SAVE;
  switch (eState) {
    case TRK_EDIT_NAME:
      if (eDir == DIR_E) track_row(TRK_EDIT_NAME_VALUE);
      if (eDir == DIR_S) track_row(TRK_EDIT_VISIBILITY);
      break;
    case TRK_EDIT_NAME_VALUE: {
      static constexpr NAV_EDIT_EDITOR_OP kName[4] = {NAV_EDIT_OP_ET_NAME_UP, NAV_EDIT_OP_ET_NAME_RIGHT,
                                                      NAV_EDIT_OP_ET_NAME_DOWN, NAV_EDIT_OP_ET_NAME_LEFT};
      // The array follows the direction order N, E, S, W, here up, right, down, left.
      op(kName[eDir]);
      T_NAV_EDIT_vClickOnFirst(pMsg);
      break;
    }
    case TRK_EDIT_VISIBILITY:
      // E opens the value and S moves on; N and W both go back one row. The Style and Colour rows
      // follow the same pattern.
      track_row(eDir == DIR_E ? TRK_EDIT_VISIBILITY_VALUE : (eDir == DIR_S ? TRK_EDIT_STYLE : TRK_EDIT_NAME));
      break;
    case TRK_EDIT_VISIBILITY_VALUE:
      track_value_step(eDir, NAV_EDIT_OP_ET_VISIBILITY_UP, NAV_EDIT_OP_ET_VISIBILITY_DOWN, TRK_EDIT_STYLE,
                       TRK_EDIT_VISIBILITY);
      break;
    case TRK_EDIT_STYLE:
      track_row(eDir == DIR_E ? TRK_EDIT_STYLE_VALUE : (eDir == DIR_S ? eAfterStyle : TRK_EDIT_VISIBILITY));
      break;
    case TRK_EDIT_STYLE_VALUE:
      track_value_step(eDir, NAV_EDIT_OP_ET_STYLE_UP, NAV_EDIT_OP_ET_STYLE_DOWN, eAfterStyle, TRK_EDIT_STYLE);
      break;
    case TRK_EDIT_COLOR:
      track_row(eDir == DIR_E ? TRK_EDIT_COLOR_VALUE : (eDir == DIR_S ? TRK_EDIT_SAVE : TRK_EDIT_STYLE));
      break;
    case TRK_EDIT_COLOR_VALUE:
      track_value_step(eDir, NAV_EDIT_OP_ET_COLOR_UP, NAV_EDIT_OP_ET_COLOR_DOWN, TRK_EDIT_SAVE, TRK_EDIT_COLOR);
      break;
    case TRK_EDIT_SAVE:
      if (eDir == DIR_E) {
        op(NAV_EDIT_OP_ET_SAVE);
      } else if (eDir == DIR_S) {
        // Save is the last row, so S is acknowledged without moving.
        T_NAV_EDIT_vGoodClick();
      } else {
        track_row(has_colour(s_TrkEdit.u32Style) != FALSE ? TRK_EDIT_COLOR : TRK_EDIT_STYLE);
      }
      break;
    default:
      break;
  }
}

void T_NAV_vSelectWaypointHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (is_exit(pMsg) != FALSE) {
    close_with_click();
    return;
  }
  const BOOLEAN bLakes = (s_bLakeListMode != FALSE || s_bCGLakeListMode != FALSE) ? TRUE : FALSE;
  // With no items this is -1, the same as the heading row, so a lake page without lakes wraps onto
  // itself in both directions.
  const S32 nLast = static_cast<S32>(s_WptSel.nCount) - 1;
  const DIRECTION eDir = direction(pMsg);
  switch (eDir) {
    case DIR_N:
      if (s_WptSel.nPosition == -1 && bLakes != FALSE) {
        // The lake lists wrap from the page row to the last lake.
        s_WptSel.nPosition = nLast;
        // Places the last lake on the bottom line. With 20 lakes and a panel of 6 rows the top
        // would be 14, showing 14 to 19. For a list shorter than the panel the limit of -1 keeps
        // the page row as the first line.
        s_WptSel.nTop = std::max(static_cast<S32>(s_WptSel.nCount) - NAV_EDIT_PANEL_ROWS, -1);
        T_NAV_EDIT_vClickOnFirst(pMsg);
      } else {
        row_up(s_WptSel.nPosition, s_WptSel.nTop, -1, pMsg);
      }
      break;
    case DIR_S:
      if (s_WptSel.nPosition >= nLast && bLakes != FALSE) {
        // Position and top must return to -1 together, or the page row would be selected but
        // scrolled out of view.
        s_WptSel.nPosition = -1;
        s_WptSel.nTop = -1;
        T_NAV_EDIT_vClickOnFirst(pMsg);
      } else {
        row_down(s_WptSel.nPosition, s_WptSel.nTop, s_WptSel.nCount, NAV_EDIT_PANEL_ROWS, pMsg);
      }
      break;
    case DIR_E:
    case DIR_W:
      if (s_WptSel.nPosition == -1) {
        if (bLakes != FALSE) {
          lake_page_step(eDir);
        } else {
          waypoint_sort_step(eDir);
        }
      } else if (eDir == DIR_W) {
        T_NAV_EDIT_vBadClick();
      } else {
        choose(s_WptSel.pConfirmation, T_NAV_vSWCancel, T_NAV_vSWSelect);
      }
      break;
    default:
      break;
  }
}

void T_NAV_vEditWaypointHandleKeys(MSG_KEY_CHANGE* pMsg) {
  const WPT_EDIT_STATE eState = s_WptEdit.eState;
  if (is_exit(pMsg) != FALSE) {
    if (is_waypoint_row(eState) != FALSE) {
      if (s_WptEdit.bDirty != FALSE) {
        T_NAV_EDIT_vConfirm(&Save_Changes, T_NAV_vEWCancel, T_NAV_vEWSave);
      } else {
        T_NAV_vEWCancel();
      }
    } else if (eState == WPT_EDIT_NAME_VALUE) {
      // The name entry is ended before the row change, since waypoint_row resets the character
      // position.
      T_NAV_vEWEndName();
      waypoint_row(WPT_EDIT_NAME);
    } else if (eState == WPT_EDIT_LAT_VALUE) {
      waypoint_row(WPT_EDIT_LAT);
    } else if (eState == WPT_EDIT_ICON_VALUE) {
      waypoint_row(WPT_EDIT_ICON);
    } else if (eState == WPT_EDIT_LON_VALUE) {
      // Longitude is the one value checked on EXIT. If the check fails, the state stays on the
      // value, so the user cannot return to the row until it passes.
      if (T_NAV_bEWCheckLongitude() == FALSE) {
        T_NAV_EDIT_vBadClick();
      } else {
        waypoint_row(WPT_EDIT_LON);
      }
    } else {
      T_NAV_EDIT_vResetState();
    }
    return;
  }
  const DIRECTION eDir = direction(pMsg);
  // Both tables are indexed by state and direction without further checks, so this line keeps the
  // two indexes in range.
  if (eDir == DIR_NONE || eState >= WPT_EDIT_STATE_COUNT) return;
  // A man-overboard waypoint has no editable position or icon: its Name and
  // Save rows skip them.
  const BOOLEAN bMob = is_man_overboard(s_WptEdit.Waypoint);
  // All three entries are written on every key, for both kinds of waypoint, because the table
  // outlives the dialog and would otherwise keep the links of the waypoint edited before. For a
  // man-overboard waypoint, S on Name gives Save, and N or W on Save gives Name.
  s_aeNextState[WPT_EDIT_NAME][DIR_S] = bMob != FALSE ? WPT_EDIT_SAVE : WPT_EDIT_LAT;
  s_aeNextState[WPT_EDIT_SAVE][DIR_N] = bMob != FALSE ? WPT_EDIT_NAME : WPT_EDIT_ICON;
  s_aeNextState[WPT_EDIT_SAVE][DIR_W] = bMob != FALSE ? WPT_EDIT_NAME : WPT_EDIT_ICON;
  BOOLEAN (*const pAction)() = s_apAction[eState][eDir];
  if (pAction != nullptr) {
    // FALSE from an action means the step was refused. The return below also keeps a handled key
    // from changing the row, even when it was refused.
    if (pAction() != FALSE) {
      T_NAV_EDIT_vClickOnFirst(pMsg);
    } else {
      T_NAV_EDIT_vBadClick();
    }
    return;
  }
  const WPT_EDIT_STATE eNext = s_aeNextState[eState][eDir];
  if (eNext != WPT_EDIT_NONE) waypoint_row(eNext);
}

void T_NAV_vSelectRouteHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (is_exit(pMsg) != FALSE) {
    close_with_click();
    return;
  }
  const DIRECTION eDir = direction(pMsg);
  switch (eDir) {
    case DIR_N:
      // The direction row at -1 can be reached only when the caller asked for a direction;
      // otherwise the first route is the top.
      row_up(s_RteSel.nPosition, s_RteSel.nTop, s_RteSel.bAskDirection != FALSE ? -1 : 0, pMsg);
      break;
    case DIR_S:
      row_down(s_RteSel.nPosition, s_RteSel.nTop, s_RteSel.nCount, NAV_EDIT_ROUTE_ROWS, pMsg);
      break;
    case DIR_E:
    case DIR_W:
      if (s_RteSel.nPosition == -1) {
        // The "Direction" row: E sets Reverse, W sets Forward.
        const BOOLEAN bWanted = eDir == DIR_E ? TRUE : FALSE;
        // Choosing the direction already set is refused, so a good click means the setting
        // changed.
        if (s_RteSel.bReverse == bWanted) {
          T_NAV_EDIT_vBadClick();
        } else {
          s_RteSel.bReverse = bWanted;
          T_NAV_EDIT_vGoodClick();
        }
      } else if (eDir == DIR_W) {
        T_NAV_EDIT_vBadClick();
      } else {
        choose(s_RteSel.pConfirmation, T_NAV_vSRCancel, T_NAV_vSRSelect);
      }
      break;
    default:
      break;
  }
}

void T_NAV_vRouteInfoHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (is_exit(pMsg) != FALSE) {
    close_with_click();
    return;
  }
  switch (direction(pMsg)) {
    case DIR_N:
      // There is no cursor in this dialog, only a scroll position, and -1 is its top.
      if (s_RteInfo.nRteTop <= -1) {
        T_NAV_EDIT_vBadClick();
      } else {
        --s_RteInfo.nRteTop;
        T_NAV_EDIT_vClickOnFirst(pMsg);
      }
      break;
    case DIR_S:
      // Eight legs are visible under the boat row.
      if (s_RteInfo.nRteTop + 8 < static_cast<S32>(T_NAV_EDIT_u32RoutePoints(s_RteInfo.Route))) {
        ++s_RteInfo.nRteTop;
        T_NAV_EDIT_vClickOnFirst(pMsg);
      } else {
        T_NAV_EDIT_vBadClick();
      }
      break;
    case DIR_E:
    case DIR_W:
      T_NAV_EDIT_vBadClick();
      break;
    default:
      break;
  }
}

void T_NAV_vSelectTwrPointHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (is_exit(pMsg) != FALSE) {
    close_with_click();
    return;
  }
  const DIRECTION eDir = direction(pMsg);
  switch (eDir) {
    case DIR_N:
      row_up(s_TwrPointSel.nPosition, s_TwrPointSel.nTop, -1, pMsg);
      break;
    case DIR_S:
      row_down(s_TwrPointSel.nPosition, s_TwrPointSel.nTop, s_TwrPointSel.nCount, NAV_EDIT_PANEL_ROWS, pMsg);
      break;
    case DIR_E:
    case DIR_W:
      if (s_TwrPointSel.nPosition == -1) {
        // The order also picks the category; it stops at Routes, and a
        // stored order beyond the choices never steps further out.
        const U32 u32Now = s_TwrPointSel.eSortBy;
        // The order is held unsigned, so W at 0 must be refused before the subtraction, which
        // would wrap round. An order beyond Routes refuses E but can still step back with W, one
        // at a time.
        if ((eDir == DIR_E && u32Now >= NAV_WPT_SORT_BY_ROUTES) || (eDir == DIR_W && u32Now == 0)) {
          T_NAV_EDIT_vBadClick();
          break;
        }
        const auto eNext = static_cast<NAV_WPT_SORT_ORDER>(eDir == DIR_E ? u32Now + 1 : u32Now - 1);
        s_TwrPointSel.eSortBy = eNext;
        write_sort_order(eNext);
        // Refills the count and the list for the new order. The cursor is on the order row at -1,
        // so it stays valid however many points the new category has.
        T_NAV_vGetSortedPointsList(eNext, &s_TwrPointSel.nCount, s_aRerservedBuffer2, TRUE, TRUE, FALSE, FALSE);
        T_NAV_EDIT_vGoodClick();
      } else if (eDir == DIR_W) {
        T_NAV_EDIT_vBadClick();
      } else {
        choose(s_TwrPointSel.pConfirmation, T_NAV_vSWCancel, T_NAV_vSelectTWRPoint);
      }
      break;
    default:
      break;
  }
}

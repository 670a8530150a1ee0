// The message-box task's two layers (drawn in the view task's thread) and the
// texts of the base-map dialog.
#include <cstdio>
#include <cstring>

#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "ui/t_messagebox_state.h"
#include "ui/t_view.h"
#include "ui/ui_hooks.h"

using namespace t_messagebox;

namespace {

// Both layer functions pass this limit to their MutexGuard and return at once if the lock was not
// obtained, so a busy mutex costs one refresh of the boxes and never stalls the view task for
// long.
constexpr TICKS kLockMs = 100;
constexpr const char* kProductName = "Quorvellin Basemap";

// The draw functions never wait more than 100 ms for the mutex (kLockMs).

U32 now_ms() { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }

// The timer of a shown box: armed at the first draw; TRUE once it ran out.
bool timer_expired(U32 u32Timer, U32* pu32Expire) {
  // For a timer of 5 first drawn at 1000 ms the deadline is 6000. The draw at 6000 still returns
  // false and the one at 6001 returns true. A timer of 0 never arms a deadline.
  if (u32Timer != 0 && *pu32Expire == 0) {
    *pu32Expire = now_ms() + u32Timer * 1000u;
    // The sum can wrap to exactly 0, which would arm the timer again at the next draw, so the
    // deadline moves on by 1 ms.
    if (*pu32Expire == 0) *pu32Expire = 1;  // 0 means "not armed"
  }
  // The signed difference keeps the comparison right when the millisecond counter wraps: with a
  // deadline of 0x10 and a time of 0xFFFFFFF0 it is -32, so the box stays.
  return *pu32Expire != 0 && static_cast<S32>(now_ms() - *pu32Expire) > 0;
}

const FONT_DEF* box_font() {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
}

// The template filled: "#" alone takes the product name (with " %d" of
// the minor number when above 1), "#.###" a version "%1d.%03d".
struct Arg {
  // Matters for "#.###" alone: when false, the part before the dot prints as 0.
  bool version;
  U32 value;
};

// Arguments are consumed in the order in which the "#" marks appear, so a template must keep the
// order of the caller's array. With {false, 3} and {true, 2105}, "# #.###" becomes the product
// name, " 3" and " 2.105". Marks beyond nArgs are copied as they stand. The room must be at least
// 1, for the terminator.
void fill_template(char* out, size_t room, const char* tmpl, const Arg* args, int nArgs) {
  size_t n = 0;
  int used = 0;
  // Text that does not fit is cut, and one byte is kept free for the terminator.
  auto put = [&](const char* s) {
    while (*s != 0 && n + 1 < room) out[n++] = *s++;
  };
  for (const char* p = tmpl; *p != 0 && n + 1 < room; ++p) {
    if (*p != '#' || used >= nArgs) {
      out[n++] = *p;
      continue;
    }
    const Arg& a = args[used++];
    // The longest piece is the 18-character product name, a space and ten digits, which fits with
    // its terminator.
    char piece[48];
    if (std::strncmp(p, "#.###", 5) == 0) {
      std::snprintf(piece, sizeof(piece), "%1u.%03u", a.version ? a.value / 1000 : 0, a.value % 1000);
      // Together with the loop's own step this skips all five characters of "#.###".
      p += 4;
    } else if (a.value > 1) {
      std::snprintf(piece, sizeof(piece), "%s %u", kProductName, a.value);
    } else {
      std::snprintf(piece, sizeof(piece), "%s", kProductName);
    }
    put(piece);
  }
  out[n] = 0;
}

// The narrow template of a phrase: the current language's, or the English
// one in the Unicode languages (widened afterwards).
const char* base_map_template(ARRAY_OF_STRING_PTRS table) {
  return U_WSTRING_bIsUnicodeLanguage() ? table[LANGUAGE_ENGLISH] : phrase(table);
}

// Rebuilds s_cMessage for the given update state: 0 shows the old and new versions, 1 is the abort
// question, and the rest is the progress text. The caller must hold the message-box mutex, as the
// versions and the buffer are shared state.
void build_base_map_text(U32 state) {
  char narrow[290];
  const U32 minorNow = UI_hooks().U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber();
  if (state == 0) {
    const Arg args[] = {
        {false, minorNow}, {true, s_u32CurrentBaseMap}, {false, s_u32MinorVersion}, {true, s_u32NewBaseMap}};
    fill_template(narrow, sizeof(narrow), base_map_template(Basemap_Update), args, 4);
  } else if (state == 1) {
    // With 2105 installed and 2090 offered this is a downgrade and both versions are named. An
    // equal or higher new version takes the shorter text below.
    if (s_u32NewBaseMap < s_u32CurrentBaseMap) {
      const Arg args[] = {{false, s_u32MinorVersion}, {true, s_u32CurrentBaseMap}, {true, s_u32NewBaseMap}};
      fill_template(narrow, sizeof(narrow), base_map_template(Abort_Basemap_Downgrade), args, 3);
    } else {
      const Arg args[] = {{false, s_u32MinorVersion}, {true, s_u32NewBaseMap}};
      fill_template(narrow, sizeof(narrow), base_map_template(Abort_Basemap_Update), args, 2);
    }
  } else {
    const Arg args[] = {{false, s_u32MinorVersion}, {true, s_u32NewBaseMap}};
    fill_template(narrow, sizeof(narrow), base_map_template(Updating_Basemap), args, 2);
    // The percentage is not part of the template, so it goes behind the filled text, within
    // whatever room the narrow buffer has left.
    const size_t len = std::strlen(narrow);
    std::snprintf(narrow + len, sizeof(narrow) - len, "  %u%c", s_u32LastPercent, '%');
  }
  // strncpy adds no terminator when the text fills its limit. Clearing the buffer first and
  // stopping two bytes early guarantees one.
  std::memset(s_cMessage, 0, sizeof(s_cMessage));
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vAscii2Unicode(s_cMessage, narrow, sizeof(s_cMessage) - 2, TRUE);
  } else {
    std::strncpy(s_cMessage, narrow, sizeof(s_cMessage) - 2);
  }
  s_bBasemapMessageSetup = TRUE;
}

// The base-map box; FALSE when it was removed (the update finished).
bool draw_base_map(BITMAP* pBitmap) {
  // Stays 0, the first question, if the fetch delivers no value.
  U32 state = 0;
  H_DATABASE_bFetchU32(FOURCC("IBMU"), &state, nullptr, nullptr);
  // The finished box is freed here and the state item goes back to 0, so a later box starts with
  // the question again. Clearing the setup flag makes that box build its own text.
  if (state >= 3) {
    free_conf(detach_conf_head());
    H_DATABASE_bUpdateValueU32(FOURCC("IBMU"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FOURCC("PPOS"), FALSE, P_NORMAL);
    s_bBasemapMessageSetup = FALSE;
    return false;
  }
  take_full_keys();
  // The text is rebuilt only when the percentage moved. The new value is stored first because
  // build_base_map_text reads it from s_u32LastPercent.
  if (state == 2) {
    const U32 percent = UI_hooks().U_CHART_GENERIC_u32GetUpdateMapdataPercent();
    if (percent != s_u32LastPercent) {
      s_u32LastPercent = percent;
      s_bBasemapMessageSetup = FALSE;
    }
  }
  if (s_bBasemapMessageSetup == FALSE) build_base_map_text(state);
  // States 0 and 1 wait for an answer and show both choices; while the update runs, the box has
  // none.
  const bool ask = state < 2;
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, nullptr, s_cMessage, box_font(), phrase(Choice_No), phrase(Choice_Yes),
                                  JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, ask ? TRUE : FALSE, ask ? TRUE : FALSE,
                                  FALSE, 0);
  return true;
}

// Draws the head of the confirmation list; s_pConf must not be null and the mutex must be held.
// The first switch settles the title and whether the box takes keys, the second picks the dialog
// layout.
void T_MESSAGEBOX_vDrawMessage(BITMAP* pBitmap) {
  MESSAGEBOX_CONF_NODE* box = s_pConf;
  const char* title = nullptr;
  bool keys = true;
  switch (box->eType) {
    case MESSAGE_BOX_TYPE_BASIC:
    case MESSAGE_BOX_TYPE_BT_MSG_POPUP:
      keys = false;
      break;
    case MESSAGE_BOX_TYPE_CONF:
      title = phrase(Confirm);
      break;
    case MESSAGE_BOX_TYPE_WARN:
      title = phrase(Warning1);
      break;
    case MESSAGE_BOX_TYPE_CANCEL_ONLY:
    case MESSAGE_BOX_TYPE_BT_SCAN:
      break;
    case MESSAGE_BOX_TYPE_UPDATE_BASE_MAP:
      // draw_base_map may have freed the box, so nothing may touch it after this call; the timer
      // check at the end is skipped too.
      draw_base_map(pBitmap);
      return;
    default:
      title = box->pTitle;  // CONF_CUSTOM, WARN_SPECIAL and the image types
      break;
  }
  if (keys) take_full_keys();
  const FONT_DEF* font = box_font();
  // A choice is shown only if the box was given a text for it.
  const BOOLEAN left = box->pLeftChoice != nullptr ? TRUE : FALSE;
  const BOOLEAN right = box->pRightChoice != nullptr ? TRUE : FALSE;
  switch (box->eType) {
    case MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE:
      U_DIALOG_vDrawDialogWithFixedImage(pBitmap, title, box->apMultiLineStatement, box->u32NumberOfInputLines, font,
                                         box->pLeftChoice, box->pRightChoice, JUSTIFICATION_CENTER,
                                         JUSTIFICATION_CENTER, left, right, FALSE, 0, box->pIcon);
      break;
    case MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED:
      U_DIALOG_vDrawDialogWithFixedImage(pBitmap, title, box->apMultiLineStatement, box->u32NumberOfInputLines, font,
                                         box->pLeftChoice, box->pRightChoice, JUSTIFICATION_LEFT, JUSTIFICATION_CENTER,
                                         left, right, FALSE, 0, box->pIcon);
      break;
    case MESSAGE_BOX_TYPE_CONF_VARIABLE_WITH_IMAGE_LEFT_JUSTIFIED_SCREEN_WIDE:
      U_DIALOG_vDrawDialogWithFixedImage(pBitmap, title, box->apMultiLineStatement, box->u32NumberOfInputLines, font,
                                         box->pLeftChoice, box->pRightChoice, JUSTIFICATION_LEFT,
                                         JUSTIFICATION_SCREEN_CENTER, left, right, FALSE, 0, box->pIcon);
      break;
    case MESSAGE_BOX_TYPE_BASIC:
      // The choice texts are passed along, but both show flags are FALSE, in line with this type
      // taking no keys.
      U_DIALOG_vDrawDialogWithConfirm(pBitmap, nullptr, box->pStatement, font, phrase(Choice_No), phrase(Choice_Yes),
                                      JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, FALSE, FALSE, FALSE, 0);
      break;
    default:
      U_DIALOG_vDrawDialogWithConfirm(pBitmap, title, box->pStatement, font, box->pLeftChoice, box->pRightChoice,
                                      JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, left, right, FALSE, 0);
      break;
  }
  // Checked after drawing, so the refresh that finds the time run out still shows the box once
  // more. The keys are released before the node goes, and box is invalid afterwards.
  if (timer_expired(box->u32Timer, &box->u32TimerExpire)) {
    release_keys();
    free_conf(detach_conf_head());
  }
}

}  // namespace

void T_MESSAGEBOX_vDrawMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  MutexGuard lock(RES_MESSAGEBOX_CONF, kLockMs);
  if (!lock.held()) return;  // skipped this refresh
  if (s_pConf != nullptr) T_MESSAGEBOX_vDrawMessage(pBitmap);
  // Drawn after the confirmation box, so a notification lies on top of it. Only the head is shown,
  // and a queued one starts its timer when it is first drawn, not while it waits.
  if (s_pInfo != nullptr) {
    MESSAGEBOX_INFO_NODE* info = s_pInfo;
    // The ASCII mode is set for this one call and cleared right after, so that text drawn later is
    // not affected.
    if (info->eIcon != ICON_NULL) G_TRUETYPE_vSetASCIIMode(TRUE);
    U_DIALOG_vDrawDialogGenericNotificationWithIcon(pBitmap, info->pStatement, info->eIcon);
    if (info->eIcon != ICON_NULL) G_TRUETYPE_vSetASCIIMode(FALSE);
    if (timer_expired(info->u32Timer, &info->u32TimerExpire)) {
      // The list head moves on before the node is freed, as pNext cannot be read afterwards.
      s_pInfo = info->pNext;
      free_info(info);
    }
  }
}

void T_MESSAGEBOX_vDrawLocalMessageBoxLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* /*psWindowSpec*/) {
  MutexGuard lock(RES_MESSAGEBOX_CONF, kLockMs);
  if (!lock.held() || s_pLocalConf == nullptr) return;
  MESSAGEBOX_LOCAL_CONF_NODE* box = s_pLocalConf;
  const SPLIT_WINDOW_TYPE active = U_VIEW_eCurrentSplit();
  // A box tied to one pane gives up its keys when the other pane becomes active, and takes them
  // again below once its own pane is active. A full-window box keeps them throughout.
  if (s_bLocalKeysRegistered != FALSE && box->eViewSplit != SPLIT_FULL_WINDOW && active != box->eViewSplit) {
    release_keys();
  }
  const BOOLEAN left = (box->pLeftChoice != nullptr || box->pLeftIcon != nullptr) ? TRUE : FALSE;
  const BOOLEAN right = (box->pRightChoice != nullptr || box->pRightIcon != nullptr) ? TRUE : FALSE;
  const char* title = nullptr;
  if (box->eType == MESSAGE_BOX_TYPE_CONF) {
    title = box->pTitle != nullptr ? box->pTitle : phrase(Confirm);
    // No keys while a confirmation box holds the full set.
    if (s_bKeysRegistered == FALSE && (box->eViewSplit == SPLIT_FULL_WINDOW || box->eViewSplit == active)) {
      take_local_keys();
    }
  }
  const S32 x0 = static_cast<S32>(UI_hooks().T_INFO_u32XOrigin());
  S32 clipLeft = x0;
  S32 clipRight = SCREEN_PIXELS_WIDE;
  if (box->u32SplitSizeFcid != 0) {
    // Half the width is assumed unless the database supplies a split position.
    S32 percent = 50;
    H_DATABASE_bFetchS32(box->u32SplitSizeFcid, &percent, nullptr, nullptr);
    clipLeft = T_VIEW_s32SplitViewClipLeft(SCREEN_PIXELS_WIDE, percent, box->eViewSplit);
    if (box->eViewSplit == SPLIT_LEFT_WINDOW && box->BoxJustification == JUSTIFICATION_CENTER) {
      // The pane's share is taken from the width right of the origin. With a screen 800 wide, an
      // origin of 100 and 50 percent, the edge is 100 + 350 = 450. In the other cases the right
      // limit stays the screen edge.
      clipRight = x0 + static_cast<S32>(percent * 0.01 * (SCREEN_PIXELS_WIDE - x0));
    }
  }
  const char* leftText = box->pLeftChoice != nullptr ? box->pLeftChoice : phrase(Choice_No);
  // A right choice given only as an icon gets no text, while the left one falls back to the "no"
  // phrase even beside an icon.
  const char* rightText = box->pRightChoice != nullptr ? box->pRightChoice
                          : box->pRightIcon != nullptr ? nullptr
                                                       : phrase(Choice_Yes);
  U_DIALOG_vDrawLocalDialogWithConfirm(pBitmap, title, box->pStatement, box_font(), leftText, rightText,
                                       JUSTIFICATION_CENTER, box->BoxJustification, left, right, FALSE, 0, clipLeft,
                                       clipRight, box->pStatementIcon, box->pLeftIcon, box->pRightIcon);
  // As with the confirmation box, the last draw comes first, then the keys are released and the
  // node is freed.
  if (timer_expired(box->u32Timer, &box->u32TimerExpire)) {
    release_keys();
    free_local(detach_local_head());
  }
}

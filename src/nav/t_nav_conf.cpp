/*
 * Asks the user questions with two choices, one at a time, from a linked queue whose head is the
 * question on screen. Adding the first question registers the keys and the dialog layer, and later
 * ones wait at the tail. A key press runs the chosen action and removes the head, which brings up
 * the next question; removing the last gives keys and layer back. Drawing takes its positions from
 * a separate geometry calculation that reads the same head. The queue is guarded by RES_NAV_CONF,
 * which is recursive because these functions call each other, and run actions, while holding it.
 */
#include "nav/t_nav_conf.h"

#include <algorithm>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_fonts.h"
#include "graphics/g_line.h"
#include "graphics/g_truetype.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "ui/t_messagebox.h"
#include "ui/t_view.h"

namespace {

constexpr U16 kWrapWidth = 533;
// Bit 4 is clear; the cursor key is registered separately, with different arguments.
constexpr U32 kAllButCursor = 0x1FFEF;
constexpr U32 kAllKeys = 0x1FFFE;
// This and the next two are palette indices, resolved through u_dialog::color when drawing.
constexpr U32 kOutline = 67;
constexpr U32 kFill = 71;
constexpr U32 kText = 68;
constexpr S32 kHeader = 36;

// Head of the queue; guarded by RES_NAV_CONF (recursive).
CONF_INFO_TAG* s_pConf = nullptr;

// Wrapping, measuring and drawing all use this font; a different one in any of them would make the
// text miss its computed place.
const FONT_DEF* font17() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
}
COLOR entry(U32 index) { return u_dialog::color(index); }
// A missing text has width 0, so absent titles and choices take no room.
U32 width_of(const char* text) { return text == nullptr ? 0 : G_TRUETYPE_M_u32GetWidth(text, font17()); }

// Under RES_NAV_CONF.
void remove_head() {
  CONF_INFO_TAG* head = s_pConf;
  if (head == nullptr) return;
  // The head moves on before the node is freed. Keys and layer are given up only when no question
  // follows.
  s_pConf = head->pNext;
  if (s_pConf == nullptr) {
    U_KEYBOARD_bUnregisterKeys(M_NAV, kAllKeys);
    U_VIEW_bUnRegisterLayer(NAV_CONF_LAYER);
  }
  H_MEMORY_vFree(head);
}

}  // namespace

// Title, icon, statement and choices are kept as pointers, not copied, so they must stay valid
// until the question leaves the queue.
void T_NAV_CONF_vShowOptions(const char* pTitle, const ICON* pTitleIcon, const char* pStatement,
                             const char* pLeftChoice, const char* pRightChoice, NAV_CONF_ACTION pfLeftAction,
                             NAV_CONF_ACTION pfRightAction) {
  auto* node = static_cast<CONF_INFO_TAG*>(H_MEMORY_pvMalloc(sizeof(CONF_INFO_TAG)));
  std::memset(node, 0, sizeof *node);
  MutexGuard lock(RES_NAV_CONF);
  node->pTitle = pTitle;
  node->pTitleIcon = pTitleIcon;
  node->pStatement = pStatement;
  node->pLeftChoice = pLeftChoice;
  node->pRightChoice = pRightChoice;
  node->nLang = nCurrentLanguage();
  // The toolkit wraps into up to 20 lines; the question keeps the first ten.
  if (pStatement != nullptr) {
    LINEOFTEXT scratch[U_DIALOG_MAX_LINES] = {};
    const U16 n = U_DIALOG_u16ExtractTextIntoLines(pStatement, scratch, font17(), kWrapWidth, FALSE);
    node->nLines = std::min<int>(n, NAV_CONF_MAX_LINES);
    std::copy(scratch, scratch + node->nLines, node->lines);
  }
  // Left is "no" and right is "yes"; the exit key also runs the left action.
  node->pNo = pfLeftAction;
  node->pYes = pfRightAction;
  node->pNext = nullptr;
  if (s_pConf == nullptr) {
    s_pConf = node;
    U_KEYBOARD_bRegisterKeys(M_NAV, kAllButCursor, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
    U_VIEW_bRegisterLayer(T_NAV_CONF_vRender, NAV_CONF_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  } else {
    // Appended at the end, so questions appear in the order they were asked.
    CONF_INFO_TAG* tail = s_pConf;
    while (tail->pNext != nullptr) tail = tail->pNext;
    tail->pNext = node;
  }
}

// Returns TRUE when the key was used up, including keys answered with a bad click. FALSE means
// that no question is open or the key is not handled here.
BOOLEAN T_NAV_CONF_bHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  MutexGuard lock(RES_NAV_CONF);
  if (s_pConf == nullptr) return FALSE;
  if (pMsg->key == KEY_BIT_EXIT) {
    // The action runs while its question is still the head, so a question it adds queues behind
    // and keys and layer stay registered.
    if (s_pConf->pNo != nullptr) {
      s_pConf->pNo();
    } else {
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    }
    remove_head();
  } else if (pMsg->key == KEY_BIT_CURSOR && (pMsg->cursor == CURSOR_EAST || pMsg->cursor == CURSOR_WEST)) {
    // remove_head frees the node, so the actions are read from a copy. The action runs with its
    // question already gone.
    const CONF_INFO_TAG copy = *s_pConf;
    remove_head();
    const NAV_CONF_ACTION act = pMsg->cursor == CURSOR_EAST ? copy.pYes : copy.pNo;
    if (act != nullptr) {
      act();
    } else {
      // Without an action the click is sounded here; otherwise sounding it is left to the action.
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    }
  } else if (pMsg->key == KEY_BIT_CURSOR || pMsg->key == KEY_BIT_INFO || pMsg->key == KEY_BIT_GOTO ||
             pMsg->key == KEY_BIT_MARK) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  } else {
    return FALSE;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// Positions count upward from the lower edge. With a title and three lines the height is 3 * 24 +
// 42 + 36 = 150; on a bitmap 480 high, y is 165, the separator is at 279 and the lines are at 255,
// 231 and 207.
BOOLEAN T_NAV_CONF_bGeometry(S32 s32BitmapWidth, S32 s32BitmapHeight, NAV_CONF_GEOMETRY* pOut) {
  MutexGuard lock(RES_NAV_CONF);
  const CONF_INFO_TAG* q = s_pConf;
  if (q == nullptr || pOut == nullptr) return FALSE;
  NAV_CONF_GEOMETRY g{};
  g.bHeader = q->pTitle != nullptr || q->pTitleIcon != nullptr ? TRUE : FALSE;
  const S32 iconWidth = q->pTitleIcon != nullptr ? q->pTitleIcon->nWidth : 0;
  const S32 titleText = static_cast<S32>(width_of(q->pTitle));
  // The icon counts twice, so the title stays centred with the icon on its left.
  const S32 T = titleText + 2 * iconWidth;
  const S32 header = g.bHeader ? kHeader : 0;
  g.height = q->nLines * 24 + 42 + header;
  S32 M = 0;
  for (int i = 0; i < q->nLines; ++i) M = std::max<S32>(M, q->lines[i].u16WidthOfLine);
  // Equals the larger of T + 16 and M + 20. For T = 240 and M = 300 the width is 320.
  g.width = T > M + 4 ? T + 16 : M + 20;
  g.width = std::max<S32>(g.width, static_cast<S32>(width_of(q->pLeftChoice) + width_of(q->pRightChoice)));
  // Centred in the area right of the first 160 pixels: width 320 on an 800-pixel bitmap gives x =
  // 320.
  g.x = (s32BitmapWidth - 160 - g.width) / 2 + 160;
  g.y = (s32BitmapHeight - g.height) / 2;
  g.separatorY = g.y + g.height - kHeader;
  g.titleX = g.x + (g.width - titleText) / 2;
  g.titleY = g.y + g.height - 28;
  g.lineX = g.x + 10;
  g.nLines = q->nLines;
  for (int i = 0; i < q->nLines; ++i) g.lineY[i] = g.y + g.height - header - 24 - 24 * i;
  *pOut = g;
  return TRUE;
}

void T_NAV_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  // The wait is limited, and a draw that can't get the lock is skipped. The lock is then held to
  // the end, so the head can't be freed while it is drawn.
  MutexGuard lock(RES_NAV_CONF, 100);
  if (!lock.held()) return;
  NAV_CONF_GEOMETRY g{};
  if (T_NAV_CONF_bGeometry(pBitmap->pixels_wide, pBitmap->pixels_high, &g) == FALSE) return;
  const CONF_INFO_TAG* q = s_pConf;
  const FONT_DEF* font = font17();
  POINT a{g.x, g.y};
  // Two outlines, the second one pixel further in, form the border; the fill starts two pixels in.
  G_BOX_vDrawRounded(pBitmap, entry(kOutline), &a, static_cast<U32>(g.width), static_cast<U32>(g.height), 5);
  a = {g.x + 1, g.y + 1};
  G_BOX_vDrawRounded(pBitmap, entry(kOutline), &a, static_cast<U32>(g.width - 2), static_cast<U32>(g.height - 2), 3);
  a = {g.x + 2, g.y + 2};
  G_BOX_vDrawRoundedFilled(pBitmap, entry(kFill), &a, static_cast<U32>(g.width - 4), static_cast<U32>(g.height - 4),
                           3);
  if (g.bHeader != FALSE) {
    POINT p0{g.x, g.separatorY};
    POINT p1{g.x + g.width - 1, g.separatorY};
    G_LINE_vDraw(pBitmap, entry(kOutline), &p0, &p1);
    if (q->pTitle != nullptr) {
      POINT t{g.titleX, g.titleY};
      G_TRUETYPE_M_vPut(pBitmap, q->pTitle, &t, entry(kText), font);
    }
    if (q->pTitleIcon != nullptr) {
      POINT i{g.titleX - 6 - q->pTitleIcon->nWidth, g.y + g.height - 29};
      G_ICON_vPut(pBitmap, q->pTitleIcon, &i);
    }
  }
  // A 102-byte line buffer: at most 100 bytes and two zero bytes.
  char line[102];
  for (int i = 0; i < g.nLines; ++i) {
    const U32 n = std::min<U32>(q->lines[i].u8NumberOfCharsInLine, 100);
    // A line is given by start and length, not by a terminator, so it is copied into a cleared
    // buffer. Clearing on each pass keeps the tail of a longer line out of a shorter one.
    std::memset(line, 0, sizeof line);
    std::memcpy(line, q->lines[i].pcStartOfText, n);
    POINT p{g.lineX, g.lineY[i]};
    G_TRUETYPE_M_vPut(pBitmap, line, &p, entry(kText), font);
  }
  POINT arrow{g.x + 23, g.y + 5};
  T_VIEW_vDrawArrow(pBitmap, SPLIT_LEFT_WINDOW, &arrow);
  if (q->pLeftChoice != nullptr) {
    POINT p{g.x + 31, g.y + 6};
    G_TRUETYPE_M_vPut(pBitmap, q->pLeftChoice, &p, entry(kText), font);
  }
  arrow = {g.x + g.width - 24, g.y + 5};
  T_VIEW_vDrawArrow(pBitmap, SPLIT_RIGHT_WINDOW, &arrow);
  if (q->pRightChoice != nullptr) {
    // The text ends four pixels before the arrow: with x = 320, width 320 and a 50-pixel choice it
    // starts at 562 and ends at 612, with the arrow at 616.
    POINT p{g.x + g.width - 24 - 4 - static_cast<S32>(width_of(q->pRightChoice)), g.y + 6};
    G_TRUETYPE_M_vPut(pBitmap, q->pRightChoice, &p, entry(kText), font);
  }
}

// Drops all questions without running their actions; removing the last one also gives up keys and
// layer.
void T_NAV_CONF_vReset() {
  MutexGuard lock(RES_NAV_CONF);
  while (s_pConf != nullptr) remove_head();
}

void T_NAV_CONF_vRemoveAllMatching(const char* pStatement) {
  while (s_pConf != nullptr && s_pConf->pStatement == pStatement) remove_head();
  if (s_pConf == nullptr) return;
  // The head doesn't match at this point, so it can serve as the fixed predecessor. Matching
  // compares pointers, so an equal text at another address stays.
  CONF_INFO_TAG* prev = s_pConf;
  while (prev->pNext != nullptr) {
    CONF_INFO_TAG* cur = prev->pNext;
    if (cur->pStatement == pStatement) {
      prev->pNext = cur->pNext;
      H_MEMORY_vFree(cur);
    } else {
      prev = cur;
    }
  }
}

// Goes to the message box, not into this queue. The message box takes the "no" action first, hence
// the swapped order.
void T_NAV_CONF_vSetup(const char* pStatement, NAV_CONF_ACTION pYes, NAV_CONF_ACTION pNo) {
  T_MESSAGEBOX_vSetupConfMessageWithTitle(pStatement, pNo, pYes, TRUE, 0);
}

U32 T_NAV_CONF_u32Count() {
  MutexGuard lock(RES_NAV_CONF);
  U32 n = 0;
  for (const CONF_INFO_TAG* q = s_pConf; q != nullptr; q = q->pNext) ++n;
  return n;
}

// The navigation confirmation queue: yes/no questions the navigation task
// draws itself, one at a time, answered with the cursor pad; and the simple
// confirmation handed to the message-box task.
#pragma once

#include "graphics/g_icon.h"
#include "runtime/types.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

using NAV_CONF_ACTION = void (*)();

// The wrapped lines a question keeps.
inline constexpr int NAV_CONF_MAX_LINES = 10;

struct CONF_INFO_TAG {
  CONF_INFO_TAG* pNext;
  const char* pStatement;
  U32 nLang;
  int nLines;
  LINEOFTEXT lines[NAV_CONF_MAX_LINES];
  NAV_CONF_ACTION pYes;
  NAV_CONF_ACTION pNo;
  const char* pTitle;
  const ICON* pTitleIcon;
  const char* pLeftChoice;
  const char* pRightChoice;
};

void T_NAV_CONF_vShowOptions(const char* pTitle, const ICON* pTitleIcon, const char* pStatement,
                             const char* pLeftChoice, const char* pRightChoice, NAV_CONF_ACTION pfLeftAction,
                             NAV_CONF_ACTION pfRightAction);
BOOLEAN T_NAV_CONF_bHandleKeys(const MSG_KEY_CHANGE* pMsg);
void T_NAV_CONF_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_NAV_CONF_vReset();
void T_NAV_CONF_vRemoveAllMatching(const char* pStatement);
void T_NAV_CONF_vSetup(const char* pStatement, NAV_CONF_ACTION pYes, NAV_CONF_ACTION pNo);

// The layout of the head question on a bitmap of the given size (y up).
struct NAV_CONF_GEOMETRY {
  S32 x, y, width, height;
  BOOLEAN bHeader;
  S32 separatorY;   // y + H - 36 with a header
  S32 titleX, titleY;
  S32 lineX;
  S32 lineY[NAV_CONF_MAX_LINES];
  int nLines;
};
BOOLEAN T_NAV_CONF_bGeometry(S32 s32BitmapWidth, S32 s32BitmapHeight, NAV_CONF_GEOMETRY* pOut);
// Questions queued.
U32 T_NAV_CONF_u32Count();

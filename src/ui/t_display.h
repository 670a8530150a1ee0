// The display task (DISPTASK, mailbox 4 published as "TDSP"): brings the
// screen up, owns the brightness, the palette of the system state and
// display standby, shows full-screen bitmaps on request, blacks the screen
// at shutdown and runs the power-key menu (CONTRAST_LAYER, drawn by
// T_DISPLAY_vDrawLayer in t_display_draw.cpp).
//
// Threads: the task's own thread runs the start and the handlers; the view
// task runs the layer; T_DISPLAY_vStandbyMode may also run in the alarm
// task. The menu, standby and jig-charge state is guarded by the display
// module's one mutex (t_display_state.h).
#pragma once

#include "runtime/bitmap.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_view.h"

enum POWER_KEY_MENU_ITEMS : U32 {
  PwrMnu_Dromel_Controls = 0,
  PwrMnu_Auto_Up = 1,
  PwrMnu_Sonar_Control = 2,
  PwrMnu_Jig_Charge = 3,
  PwrMnu_Backlight_Adj = 4,
  PwrMnu_Contrast_Adj = 5,
  PwrMnu_Standby = 6,
  PwrMnu_Last_Item = 7,
};

enum PALETTE_ID : U32 {
  PALETTE1 = 1,
  PALETTE2 = 2,
  PALETTE3 = 3,
  PALETTE4 = 4,
  DEFAULT_PALETTE = 1,
};

// CMD_ID_DISPLAY_SCREEN: a full-screen bitmap header whose pixels are shown;
// the task frees the header (G_BUFFERS_vFreeFullScreenBitmapHeader).
struct MSG_DISPLAY_SCREEN {
  GENERIC_MESSAGE header;
  BITMAP* pBitmap;
};

// At most this many rows of the menu are visible at once.
inline constexpr U32 T_DISPLAY_VISIBLE_ROWS = 6;
// The retry of the power-key and "CCST" registrations.
inline constexpr U32 T_DISPLAY_RETRY_MS = 100;

// The menu's state as tests see it (a copy taken under the module's mutex).
struct T_DISPLAY_MENU_STATE {
  U32 aMenuItemList[7];
  U32 u32MenuItemCount;
  U32 u32ActiveMenuIndex;
  U32 u32TopMenuIndex;
  U32 u32BottomMenuIndex;
  POWER_KEY_MENU_ITEMS eActiveMenuItem;
  BOOLEAN bMenuOpen;
  BOOLEAN bBacklightChanged;
  BOOLEAN bJigChargeOn;
  U8 u8JigChargeCounter;
  BOOLEAN bRetryTimerRunning;
};

void T_DISPLAY_vMain();
// The start (steps before the loop): screen, "TDSP", the power key, "CCST",
// "DSFB", the defaults, SEMA_DISPINIT_COMPLETE.
void T_DISPLAY_vStart();
// One turn of the loop for a signalled semaphore.
void T_DISPLAY_vHandle(SEMA fired);
// The semaphores the loop waits on (zero-terminated).
const SEMA* T_DISPLAY_psWaitList();

// Standby on (backlight PWM off, every key claimed and swallowed) or off.
// An open menu is closed first.
void T_DISPLAY_vStandbyMode(BOOLEAN bOn);
// Jig charge: starts it with 10 s at full brightness, or adds 10 s (at most 60).
void T_DISPLAY_vJigChargeMode();
// The layer function of CONTRAST_LAYER (t_display_draw.cpp).
void T_DISPLAY_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

T_DISPLAY_MENU_STATE T_DISPLAY_sMenuState();
// Tests: the module's state back to its start.
void T_DISPLAY_vResetForTests();

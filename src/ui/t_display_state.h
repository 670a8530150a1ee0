// The display module's shared state: the power-key menu, standby and jig
// charge, written by the display task, the view task (the layer) and the
// alarm task (standby). Every field is guarded by g_display.mutex, the one
// mutex of the module (recursive: the key handler closes the menu through
// the same steps as standby).
#pragma once

#include <mutex>
#include <optional>

#include "runtime/types.h"
#include "ui/t_display.h"
#include "ui/u_menu_msg.h"

namespace t_display {

struct STATE {
  std::recursive_mutex mutex;
  U32 s_aMenuItemList[PwrMnu_Last_Item] = {};
  U32 s_u32MenuItemCount = 0;
  U32 s_u32ActiveMenuIndex = 0;
  U32 s_u32TopMenuIndex = 0;
  U32 s_u32BottomMenuIndex = 0;
  POWER_KEY_MENU_ITEMS s_eActiveMenuItem = PwrMnu_Dromel_Controls;
  BOOLEAN s_bContrastMenuDisplayed = FALSE;
  BOOLEAN s_bBacklightChanged = FALSE;
  M_SELECTION_BOX_PARAMETERS s_sSonarOnOffParams = {};
  M_SELECTION_BOX_PARAMETERS s_sBoxParameters = {};
  BOOLEAN s_bJigChargeOn = FALSE;
  U8 s_jigChargeCounter = 0;
  U32 s_jigChargeSysTime = 0;
  S32 s_preJigChargeBacklightSetting = 0;
  // The "SPAL" value seen by the previous draw (none before the first).
  std::optional<U32> lastPalette;
};

extern STATE g_display;

// The row list from the database: the accessory rows when a downrigger is
// connected, jig charge in ice mode, the others always. Returns the count.
U32 build_rows(U32 (&rows)[PwrMnu_Last_Item]);
// Keeps the highlight and the top row inside a list of `count` rows and sets
// the bottom visible row and the highlighted row's code. Under the mutex.
void clamp_to_list();
// Ends jig charge and gives the brightness back. Under the mutex.
void end_jig_charge();

inline constexpr U8 kJigChargeStep = 10;
inline constexpr U8 kJigChargeMax = 60;

}  // namespace t_display

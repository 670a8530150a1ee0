// The menu task's state as the view task's tests need it; kept apart from
// ui_env.cpp, which names the view task's own types.
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "ui/t_menu.h"
#include "ui_env.h"

namespace ui_test {

void show_express_menu_of(U32 view) {
  L_MUTEX_LockWait(RES_MENU);
  g_menu.hotMenus[0].view = static_cast<LAYER_ID>(view);
  g_menu.activeHotMenu = 0;
  L_MUTEX_Unlock(RES_MENU);
}

void reset_menu_state() { T_MENU_vResetState(); }

void run_menu_task_start() { T_MENU_vInit(); }

}  // namespace ui_test

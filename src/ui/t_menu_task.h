// Entry of the menu task (MENUTASK 15) for the task roster; the task's
// interface is ui/t_menu.h.
#pragma once

void T_MENU_vMain();

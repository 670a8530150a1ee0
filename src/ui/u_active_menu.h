// The kinds of open menu: the values of "CMNU", which the menu task writes
// and the view task and the view keys read.
#pragma once

#include "runtime/types.h"

enum ACTIVE_MENU : U32 {
  NO_MENU = 0,
  QUICK_SETUP_MENU = 1,
  EXPRESS_MENU = 2,
  MAIN_MENU = 3,
  EXPRESS_SUB_MENU = 4,
  EXPRESS_SUB_MENU1 = 5,
  MAIN_SUB_MENU = 6,
  MAIN_SUB_MENU_1 = 7,
  MAIN_SUB_MENU_2 = 8,
  MAIN_SUB_MENU_3 = 9,
  INFO_MENU = 10,
  FLOATING_MENU = 11,
  SINGLE_CENTERED_MENU = 12,
  INFO_SUB_MENU = 13,
  MAIN_GRP_MENU = 14,
  MAIN_TAB_MENU = 15,
};

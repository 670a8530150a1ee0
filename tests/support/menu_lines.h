// The lines of a menu container as the menu task keeps them: title, kind,
// priority, the setting a line is bound to and its user level, for tests
// that read what was registered.
#pragma once

#include <vector>

#include "ui/t_menu.h"
#include "ui/u_menu.h"

namespace test_support {

struct MenuLine {
  MENU_TITLE title;
  MENU_CONTROL control;
  MENU_PRIORITY priority;
  FOURCHARID item;  // the bound setting, 0 for actions and sub-menus
  MENU_USER_LEVEL level;
  const MENU_ITEM* entry;
};

inline FOURCHARID menu_bound_item(const MENU_ITEM& m) {
  switch (m.control) {
    case M_SLIDER:
    case M_SLIDER_VARIABLE_STEP:
    case M_SLIDER_IMMEDIATE:
      return m.parameters.slider.FourCharId;
    case M_SELECTION_BOX:
      return m.parameters.selector.FourCharId;
    case M_CHECK_MARK:
      return m.parameters.checkMark.FourCharId;
    default:
      return 0;
  }
}

inline std::vector<MenuLine> menu_lines(const MENU_ITEM* head) {
  std::vector<MenuLine> out;
  for (const MENU_ITEM* p = head; p != nullptr; p = p->pNextMenu) {
    out.push_back(MenuLine{p->pMenuTitle, p->control, p->priority, menu_bound_item(*p), p->activeLevel, p});
  }
  return out;
}

}  // namespace test_support

// A double of an area's hook table: a copy of the area's defaults that a
// test changes entry by entry, put in force by install(); the defaults are
// back when the double ends (or on uninstall()). Declare it where it
// outlives every thread that may call the hooks (a fixture member or a
// static), so that the table is not gone while in force.
#pragma once

#include "board/board_hooks.h"
#include "runtime/runtime_hooks.h"
#include "sonar/sonar_hooks.h"
#include "ui/ui_hooks.h"

namespace test_support {

template <class TABLE, const TABLE& (*Defaults)(), void (*Install)(const TABLE*)>
class HookDouble {
 public:
  HookDouble() : table(Defaults()) {}
  ~HookDouble() { uninstall(); }
  HookDouble(const HookDouble&) = delete;
  HookDouble& operator=(const HookDouble&) = delete;

  void install() { Install(&table); }
  // The table back to the defaults and in force: a test then changes the
  // entries it watches.
  void fresh() {
    table = Defaults();
    Install(&table);
  }
  // The defaults in force, and the table back to them.
  void uninstall() {
    Install(nullptr);
    table = Defaults();
  }

  TABLE table;
};

using RuntimeHookDouble = HookDouble<RUNTIME_HOOKS, RUNTIME_defaultHooks, RUNTIME_vSetHooks>;
using BoardHookDouble = HookDouble<BOARD_HOOKS, BOARD_defaultHooks, BOARD_vSetHooks>;
using UiHookDouble = HookDouble<UI_HOOKS, UI_defaultHooks, UI_vSetHooks>;
using SonarHookTable = HookDouble<SONAR_HOOKS, SONAR_defaultHooks, SONAR_vSetHooks>;

// The double of the ui area's hooks that the ui tests share.
inline UiHookDouble& ui_hooks() {
  static UiHookDouble d;
  return d;
}

}  // namespace test_support

// Every ui test leaves the default hook tables of the ui and the areas below
// it in force.
#include "board/board_hooks.h"
#include "runtime/runtime_hooks.h"
#include "support/state_guard.h"
#include "ui/ui_hooks.h"

namespace {

const bool registered_ui = test_state::add_check(
    test_state::Check{"a ui hook table installed: restore it with UI_vSetHooks(nullptr)",
                      [] { return &UI_hooks() == &UI_defaultHooks(); }, [] { UI_vSetHooks(nullptr); }});
const bool registered_board = test_state::add_check(
    test_state::Check{"a board hook table installed: restore it with BOARD_vSetHooks(nullptr)",
                      [] { return &BOARD_hooks() == &BOARD_defaultHooks(); }, [] { BOARD_vSetHooks(nullptr); }});
const bool registered_runtime = test_state::add_check(
    test_state::Check{"a runtime hook table installed: restore it with RUNTIME_vSetHooks(nullptr)",
                      [] { return &RUNTIME_hooks() == &RUNTIME_defaultHooks(); }, [] { RUNTIME_vSetHooks(nullptr); }});

}  // namespace

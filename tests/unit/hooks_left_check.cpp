// Every unit test leaves the product's hook table in force.
#include "support/state_guard.h"
#include "unit/unit_hooks.h"

namespace {

const bool registered = test_state::add_check(
    test_state::Check{"a unit hook table installed: restore it with UNIT_vSetHooks(nullptr)",
                      [] { return &UNIT_hooks() == &UNIT_defaultHooks(); }, [] { UNIT_vSetHooks(nullptr); }});

}  // namespace

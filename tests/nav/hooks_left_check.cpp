// Every nav test leaves the navigation task's hook table in force.
#include "nav/nav_hooks.h"
#include "support/state_guard.h"

namespace {

const bool registered = test_state::add_check(
    test_state::Check{"a nav hook table installed: restore it with NAV_vSetHooks(nullptr)",
                      [] { return &NAV_hooks() == &NAV_defaultHooks(); }, [] { NAV_vSetHooks(nullptr); }});

}  // namespace

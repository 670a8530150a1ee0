// Every navigation overlay test leaves the overlay's hook table in force.
#include "chartoverlay/chartoverlay_hooks.h"
#include "support/state_guard.h"

namespace {

const bool registered = test_state::add_check(test_state::Check{
    "a chartoverlay hook table installed: restore it with CHARTOVERLAY_vSetHooks(nullptr)",
    [] { return &CHARTOVERLAY_hooks() == &CHARTOVERLAY_defaultHooks(); }, [] { CHARTOVERLAY_vSetHooks(nullptr); }});

}  // namespace

// Every sonar history test leaves the product's hook table in force.
#include "sonarview/sonarview_hooks.h"
#include "support/state_guard.h"

namespace {

const bool registered = test_state::add_check(test_state::Check{
    "a sonar history hook table installed: restore it with SONARVIEW_vSetHooks(nullptr)",
    [] { return &SONARVIEW_hooks() == &SONARVIEW_defaultHooks(); }, [] { SONARVIEW_vSetHooks(nullptr); }});

}  // namespace

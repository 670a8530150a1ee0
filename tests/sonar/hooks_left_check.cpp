// Every sonar test leaves the product's hook table in force.
#include "sonar/sonar_hooks.h"
#include "support/state_guard.h"

namespace {

const bool registered = test_state::add_check(
    test_state::Check{"a sonar hook table installed: restore it with SONAR_vSetHooks(nullptr)",
                      [] { return &SONAR_hooks() == &SONAR_defaultHooks(); }, [] { SONAR_vSetHooks(nullptr); }});

}  // namespace
